// The item property cache: lists replaced and reordered per serial, revisions, pruning of gone
// objects (never the one in hand), and the name line and property lines as HTML text.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "core/language_manager.h"
#include "core/wide_string.h"
#include "gumps/html_document.h"
#include "mkdata/write_language.h"
#include "support/objmgr_fixture.h"
#include "world/item_property_cache.h"

namespace {

using namespace objmgrtest;
namespace Cache = CItemPropertyCache;

// In the tests that use it, this serial has no object behind it: the cache is keyed by the number
// alone and works for items that are not in the world.
constexpr uint32_t kSword = 0x40000100;
constexpr uint32_t kName = 1070101;
constexpr uint32_t kWeight = 1070102;
constexpr uint32_t kDurability = 1070103;

// Keeps only the low byte of each UTF-16 unit, so the result is right for ASCII text only, which
// is all these tests compare.
std::string Utf8(const CWideString& w) {
    std::string s;
    for (int32_t i = 0; i < w.GetLength(); ++i) s += static_cast<char>(*w.at(i));
    return s;
}

// The property cache and the cliloc table are global, so each test starts with an empty cache and
// a small table of its own, and both are emptied before the base world is torn down.
class ItemPropertyCacheTest : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        Cache::Reset();
        // Arguments are separated by tabs and fill the numbered places in order: the durability
        // line with 20, a tab and 40 becomes "durability 20 / 40". The texts are lower case here,
        // so the capitals in the expected results come from the cache's own formatting.
        const std::vector<uint8_t> cliloc = mkdata::BuildCliloc({
            {1050039, "~1_NUMBER~ ~2_ITEMNAME~"},
            {1061170, "strength requirement ~1_val~"},
            {static_cast<int32_t>(kName), "~1_NAME~"},
            {static_cast<int32_t>(kWeight), "weight: ~1_WEIGHT~ stones"},
            {static_cast<int32_t>(kDurability), "durability ~1_val~ / ~2_val~"},
            {1070104, "blessed"},
        });
        LanguageManager::clilocTable().load(cliloc.data(), cliloc.size(), "cliloc.enu");
    }
    void TearDown() override {
        LanguageManager::clilocTable().clear();
        Cache::Reset();
        ObjMgrTest::TearDown();
    }
    std::string Tooltip(uint32_t serial, bool center = false, bool full = false) {
        CWideString out;
        Cache::BuildTooltip(serial, out, center, full);
        return Utf8(out);
    }
    // Builds the lines below the name. The last flag chooses what a list without such lines gives:
    // an empty string or the "No significant properties..." text.
    std::string Lines(uint32_t serial, bool center = false, bool nothingWhenEmpty = false) {
        CWideString out;
        Cache::BuildPropertyList(serial, out, center, nothingWhenEmpty);
        return Utf8(out);
    }
};

TEST_F(ItemPropertyCacheTest, NameLineOfAnAmountLeavesTheAmountOutUnlessFull) {
    // This number has two places, the amount and the item name. The short name line drops the
    // first argument, 5, and the full one keeps it.
    Cache::AddProperty(kSword, 1, 1050039, u"5\tlong sword");
    EXPECT_EQ(Tooltip(kSword), "Long Sword");
    EXPECT_EQ(Tooltip(kSword, true), "<CENTER>Long Sword</CENTER>");
    EXPECT_EQ(Tooltip(kSword, false, true), "5 Long Sword");
    // Any other name line keeps its whole argument.
    Cache::ClearProperties(kSword);
    Cache::AddProperty(kSword, 1, kName, u"a dagger");
    EXPECT_EQ(Tooltip(kSword), "A Dagger");
    // Without properties: only the centre tags.
    EXPECT_EQ(Tooltip(0x40000999), "");
    EXPECT_EQ(Tooltip(0x40000999, true), "<CENTER></CENTER>");
}

TEST_F(ItemPropertyCacheTest, PropertyLinesFollowTheNameLine) {
    struct Case {
        const char* name;
        int properties;  // 0: no list; 1: the name only; 2 or 3: name and lines
        bool center, nothingWhenEmpty;
        const char* expected;
    };
    // The name does not count as a property line, so a list holding only the name reads like no
    // list at all. When nothing is wanted for an empty list, even the centre tags are left out;
    // when there are lines, that flag changes nothing.
    const Case cases[] = {
        {"no list", 0, false, false, "No significant properties..."},
        {"no list, nothing wanted", 0, true, true, ""},
        {"name only", 1, false, false, "No significant properties..."},
        {"name only, centred", 1, true, false, "<CENTER>No significant properties...</CENTER>"},
        {"name only, nothing wanted", 1, true, true, ""},
        {"one line", 2, false, true, "Weight: 3 Stones"},
        {"two lines, centred", 3, true, false, "<CENTER>Weight: 3 Stones<BR>Durability 20 / 40</CENTER>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache outlives each pass, so it is reset before the list is built up again; a case
        // with fewer properties would otherwise keep the lines of the one before.
        Cache::Reset();
        if (c.properties >= 1) Cache::AddProperty(kSword, 1, kName, u"sword");
        if (c.properties >= 2) Cache::AddProperty(kSword, 1, kWeight, u"3");
        if (c.properties >= 3) Cache::AddProperty(kSword, 1, kDurability, u"20\t40");
        EXPECT_EQ(Lines(kSword, c.center, c.nothingWhenEmpty), c.expected);
    }
}

TEST_F(ItemPropertyCacheTest, AStrengthRequirementAboveThePlayersStrengthIsRed) {
    Cache::AddProperty(kSword, 1, kName, u"sword");
    Cache::AddProperty(kSword, 1, 1061170, u"60");
    // The red line ends by setting the colour to white, so that lines after it do not stay red.
    const std::string red = "<BASEFONT COLOR=#FF0000>Strength Requirement 60<BASEFONT COLOR=#FFFFFF>";
    struct Case {
        int32_t strength;
        std::string expected;
    };
    // The comparison is strict: with 60 required, a strength of 59 is marked red and exactly 60 is
    // enough.
    for (const Case& c : {Case{59, red}, Case{60, "Strength Requirement 60"}, Case{61, "Strength Requirement 60"}}) {
        // Only the player changes between the cases and the cached list stays as it is, so the
        // colour is decided when the text is built.
        player->strength = c.strength;
        EXPECT_EQ(Lines(kSword), c.expected) << c.strength;
    }
}

TEST_F(ItemPropertyCacheTest, ServerArgumentsStayPlainTextInTheHtml) {
    // Whatever the server puts in an argument, the parsed name and property lines have the
    // runs' looks of a plain argument, hold no link, and the lines after it still show.
    struct Look {
        int32_t colour, style, link;
        // The set of looks needs an order; comparing all three fields keeps looks apart that
        // differ in just one of them.
        bool operator<(const Look& o) const {
            return std::tie(colour, style, link) < std::tie(o.colour, o.style, o.link);
        }
    };
    // Puts the same argument into the name, the weight and both places of the durability line,
    // parses the resulting HTML, collects the look of each run and returns the text that would be
    // shown.
    const auto parse = [](const std::u16string& argument, bool tooltip, std::set<Look>& looks) {
        Cache::Reset();
        Cache::AddProperty(kSword, 1, kName, argument);
        Cache::AddProperty(kSword, 1, kWeight, argument);
        Cache::AddProperty(kSword, 1, kDurability, argument + u"\t" + argument);
        CWideString html;
        if (tooltip)
            Cache::BuildTooltip(kSword, html, true, false);
        else
            Cache::BuildPropertyList(kSword, html, true, false);
        HTMLDocument doc(html.GetText(), 0, 0x7FFF);
        std::u16string shown;
        for (const auto& run : doc.runs) {
            looks.insert(Look{run->colour, run->style, run->link});
            shown += run->text;
        }
        // Checked inside the helper, so it holds for the plain argument and for each special one,
        // in both kinds of text.
        EXPECT_EQ(doc.LinkCount(), 0);
        return shown;
    };
    const struct {
        const char* name;
        std::u16string argument;
    } cases[] = {
        {"a colour tag", u"<BASEFONT COLOR=#FF0000>red"},
        {"a link", u"<A HREF=\"http://x\">click</A>"},
        {"bold", u"<B>bold"},
        {"a closing tag that would end the parse", u"</CENTER>tail"},
        {"a backslash swallowing the markup after it", u"name\\"},
        {"escaped-looking text", u"\\<B>bold"},
    };
    for (bool tooltip : {true, false}) {
        // The plain looks are gathered separately for the name line and the property lines, so
        // each kind is compared with its own baseline.
        std::set<Look> plain;
        parse(u"plain", tooltip, plain);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tooltip ? " (name line)" : " (property lines)"));
            std::set<Look> looks;
            const std::u16string shown = parse(c.argument, tooltip, looks);
            // Each look found must also occur with the plain argument. A colour tag that took
            // effect would add a red run and a bold tag a new style, and neither is in the plain
            // set.
            for (const Look& l : looks) EXPECT_EQ(plain.count(l), 1u) << l.colour << " " << l.style << " " << l.link;
            if (!tooltip) {
                // Durability is the last line added, so finding it shows that the arguments in the
                // weight line before it did not cut the parse short.
                EXPECT_NE(shown.find(u"Durability"), std::u16string::npos);
            }
        }
    }
    // The opening bracket and the backslash each get a backslash in front; the closing bracket is
    // left alone, since without an opening one it starts no tag.
    EXPECT_EQ(Cache::EscapeArgumentForHtml(u"a<b\\c>d"), u"a\\<b\\\\c>d");
}

TEST_F(ItemPropertyCacheTest, AKnownNumberMovesToTheEndWithItsNewText) {
    Cache::AddProperty(kSword, 1, kName, u"sword");
    Cache::AddProperty(kSword, 1, kWeight, u"3");
    Cache::AddProperty(kSword, 1, 1070104, u"");
    // The weight is already in the list, so the count stays at 3. The new text takes its place at
    // the end, after the blessed line, not where the old weight stood.
    Cache::AddProperty(kSword, 1, kWeight, u"4");
    EXPECT_EQ(Cache::CountProperties(kSword), 3);
    EXPECT_EQ(Lines(kSword), "Blessed<BR>Weight: 4 Stones");
}

TEST_F(ItemPropertyCacheTest, RevisionsDecideWhetherTheListIsAskedFor) {
    EXPECT_TRUE(Cache::NeedsProperties(kSword, 0));  // no entry
    Cache::AddProperty(kSword, 7, kName, u"sword");
    EXPECT_FALSE(Cache::NeedsProperties(kSword, 7));
    // Only a revision newer than the cached 7 asks for the list: 6 and 7 do not, 8 does.
    EXPECT_FALSE(Cache::NeedsProperties(kSword, 6));
    EXPECT_TRUE(Cache::NeedsProperties(kSword, 8));
    // An emptied list is asked for again; its entry stays.
    Cache::ClearProperties(kSword);
    // Revision 7 was enough before the list was emptied, so an empty list counts as missing
    // whatever its revision.
    EXPECT_TRUE(Cache::NeedsProperties(kSword, 7));
    EXPECT_EQ(Cache::CountEntries(), 1u);
    EXPECT_EQ(Cache::CountProperties(kSword), 0);
}

TEST_F(ItemPropertyCacheTest, AFullCachePrunesGoneObjectsButNeverTheOneInHand) {
    // The lowest serials: an object in hand and one in the world; then objects long gone.
    CDynamicObj* held = Item(0x40000001, kPlain);
    ASSERT_NE(Item(0x40000002, kPlain), nullptr);
    Cache::AddProperty(0x40000001, 1, kName, u"held");
    Cache::AddProperty(0x40000002, 1, kName, u"here");
    CObjectManager::GetObject(held, 0);
    ASSERT_TRUE(CObjectManager::GetDragState().active);
    // Together with the two entries above this makes one more than the cap. The cache may stand
    // one over, because room is made before a new serial is added and only when the count is
    // already above the cap.
    for (uint32_t i = 0; i < Cache::kMaxEntries - 1; ++i) Cache::AddProperty(0x40001000 + i, 1, kName, u"gone");
    ASSERT_EQ(Cache::CountEntries(), Cache::kMaxEntries + 1);

    // A known serial prunes nothing.
    Cache::AddProperty(0x40001000, 2, kName, u"gone");
    EXPECT_EQ(Cache::CountEntries(), Cache::kMaxEntries + 1);
    // A new one first prunes 500 gone objects.
    Cache::AddProperty(0x50000000, 1, kName, u"new");
    EXPECT_EQ(Cache::CountEntries(), Cache::kMaxEntries + 1 - Cache::kPruneCount + 1);
    EXPECT_EQ(Cache::CountProperties(0x40000001), 1);
    EXPECT_EQ(Cache::CountProperties(0x40000002), 1);
    // The gone objects go from the lowest serial up. This one went although its entry had just
    // been changed to revision 2, and the serial 500 higher is the first gone one left.
    EXPECT_EQ(Cache::CountProperties(0x40001000), 0);
    EXPECT_EQ(Cache::CountProperties(0x40001000 + Cache::kPruneCount), 1);
}

TEST_F(ItemPropertyCacheTest, AWorldFullOfObjectsWithPropertiesNeverGrowsTheCachePastItsCap) {
    // A server that puts ever more objects with properties into the world: none is gone, so the
    // pruning of gone objects frees nothing; the oldest entries make room instead, never the
    // object in hand.
    CDynamicObj* held = Item(0x40000001, kPlain);
    Cache::AddProperty(0x40000001, 1, kName, u"held");
    CObjectManager::GetObject(held, 0);
    ASSERT_TRUE(CObjectManager::GetDragState().active);
    const uint32_t total = 3 * static_cast<uint32_t>(Cache::kMaxEntries);
    // Spread over the cells around the player, as a crowded town would be.
    const auto Where = [this](uint32_t serial) {
        // The low 16 bits of the serial pick one of 17 by 17 cells, from 8 below the centre to 8
        // above it: the first serial lands at -8, -8 and the eighteenth at -8, -7.
        const int32_t n = static_cast<int32_t>(serial & 0xffff);
        return Item(serial, kPlain, kCentre - 8 + n % 17, kCentre - 8 + (n / 17) % 17);
    };
    size_t most = 0;
    // The count is taken after each addition, so the peak is caught even if a later pruning would
    // hide it.
    for (uint32_t i = 0; i < total; ++i) {
        const uint32_t serial = 0x40010000 + i;
        ASSERT_NE(Where(serial), nullptr);
        Cache::AddProperty(serial, 1, kName, u"here");
        most = std::max(most, Cache::CountEntries());
    }
    EXPECT_LE(most, Cache::kMaxEntries + 1);
    EXPECT_EQ(Cache::CountProperties(0x40000001), 1) << "the object in hand keeps its entry";
    EXPECT_EQ(Cache::CountProperties(0x40010000 + total - 1), 1) << "the newest stays";
    EXPECT_EQ(Cache::CountProperties(0x40010000), 0) << "the oldest made room";

    // An entry changed lately is younger than its serial: it stays while older ones go.
    uint32_t oldest = 0x40010000;
    while (Cache::CountProperties(oldest) == 0) ++oldest;
    // This is the lowest serial of the first batch that still has an entry. Changing its text
    // renews its age, so the next serial becomes the first to go.
    Cache::AddProperty(oldest, 2, kName, u"renamed");
    // Half a cap of further objects is enough to force room to be made, yet leaves the renewed
    // entry among the younger ones.
    for (uint32_t i = 0; i < Cache::kMaxEntries / 2; ++i) {
        const uint32_t serial = 0x40020000 + i;
        ASSERT_NE(Where(serial), nullptr);
        Cache::AddProperty(serial, 1, kName, u"here");
    }
    EXPECT_EQ(Cache::CountProperties(oldest), 1);
    EXPECT_EQ(Cache::CountProperties(oldest + 1), 0);
}

}  // namespace
