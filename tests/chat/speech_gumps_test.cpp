// Speech gumps: the system stack at the bottom left, stacks taller than the screen, lifetimes,
// texts over items in closed and open containers, clicks (targeting a speaker, the criminal
// warning, double clicks, drags), the outline and the damage numbers.
#include <gtest/gtest.h>

#include "app/app.h"
#include "chat_fixture.h"
#include "graphics/graphic_tables.h"
#include "gumps/container_gump.h"
#include "gumps/map_gump.h"
#include "gumps/map_gump_world.h"
#include "world/obj_pools.h"
#include "gumps/bark_gump.h"
#include "world/targeting.h"
#include "support/outline_rule.h"

namespace {

using chattest::SpeechWorld;

class SpeechGumps : public SpeechWorld {};

TEST_F(SpeechGumps, ThreeSystemLinesStackUpFromTheBottomLeft) {
    CBarkGump* first = TextManager::SystemMessage(0, 3, "first");
    CBarkGump* second = TextManager::SystemMessage(0, 3, "second");
    // Read before the third line arrives, since its arrival moves the older ones up.
    const int32_t firstBefore = first->y;
    CBarkGump* third = TextManager::SystemMessage(0, 3, "third");
    ASSERT_NE(third, nullptr);
    const int32_t screenH = GraphicManager::GetScreenHeight();
    EXPECT_EQ(third->x, 0);
    // The newest line's lower edge stays 45 rows above the screen's bottom. The older ones rise by
    // its height, so the second ends where the third begins.
    EXPECT_EQ(third->y, screenH - 45 - third->height);
    EXPECT_EQ(first->y, firstBefore - third->height);
    EXPECT_EQ(second->y, third->y - second->height);
    EXPECT_EQ(SystemBarkList(), third);
    EXPECT_EQ(BarkTexts(nullptr), (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_TRUE(third->IsInGameArea());
    EXPECT_FALSE(third->IsClosable());
}

// A text is drawn faded only under a text of another stack: the UTF-16 system line, based
// three rows higher than an 8-bit one, reaches into the older line above it, which stays whole.
TEST_F(SpeechGumps, OnlyAnotherStacksTextLaidOverALineFadesIt) {
    CBarkGump* older = TextManager::SystemMessage(0, 3, "older");
    ASSERT_NE(older, nullptr);
    CBarkGump* newer = TextManager::SystemMessageUnicode(0, 3, u"newer", nullptr);
    ASSERT_NE(newer, nullptr);
    ASSERT_EQ(SystemBarkList(), newer);
    ASSERT_LT(newer->y, older->y + older->height) << "the two frames overlap";
    EXPECT_FALSE(older->IsCovered());
    EXPECT_FALSE(newer->IsCovered());
    // The player's speech moved onto the system lines is another stack's text over them.
    CBarkGump* speech = MakeBarkGump(player, "over the line", 0, 3, nullptr, 0);
    ASSERT_NE(speech, nullptr);
    speech->x = older->x;
    speech->y = older->y;
    EXPECT_TRUE(older->IsCovered());
    EXPECT_FALSE(speech->IsCovered()) << "the newest text lies in front";
}

TEST_F(SpeechGumps, AStackTallerThanTheScreenLosesItsOldestButNeverTheNewest) {
    CBarkGump* newest = nullptr;
    for (int i = 0; i < 80; ++i) newest = TextManager::SystemMessage(0, 3, ("line " + std::to_string(i)).c_str());
    int64_t sum = 0;
    int count = 0;
    // SystemBarkList is the newest line and older leads on to the last one kept. Their heights
    // together must fit in the screen height less one.
    for (CBarkGump* g = SystemBarkList(); g; g = g->older) {
        sum += g->height;
        ++count;
    }
    EXPECT_EQ(SystemBarkList(), newest);
    EXPECT_LE(sum, GraphicManager::GetScreenHeight() - 1);
    EXPECT_LT(count, 80);
    // The journal keeps its own count, so a line trimmed from the screen is still counted there.
    EXPECT_EQ(TextManager::LineCount(), 80) << "every line was journaled";
}

// Trimming keeps exactly the newest lines that fit, in order, and the stack stays linked both
// ways: a tall line that arrives last pushes out as many old ones as its rows need at once.
TEST_F(SpeechGumps, ATrimmedStackKeepsTheNewestLinesThatFitLinkedBothWays) {
    struct Case {
        const char* name;
        bool tallLast;
    };
    std::string tall;
    for (int i = 0; i < 150; ++i) tall += "word ";
    for (int i = 0; i < 80; ++i) TextManager::SystemMessage(0, 3, ("line " + std::to_string(i)).c_str());
    // The second stage adds the tall line on top of the first stage's stack.
    for (const Case& c : {Case{"one-row lines", false}, Case{"a tall line last", true}}) {
        SCOPED_TRACE(c.name);
        if (c.tallLast) {
            ASSERT_NE(TextManager::SystemMessage(0, 3, tall.c_str()), nullptr);
        }
        const int32_t bottom = GraphicManager::GetScreenHeight() - 1;
        std::vector<CBarkGump*> kept;
        int64_t sum = 0;
        for (CBarkGump* g = SystemBarkList(); g; g = g->older) {
            kept.push_back(g);
            sum += g->height;
        }
        ASSERT_GE(kept.size(), 2u);
        EXPECT_LE(sum, bottom);
        // One more old line of a row's height would not have fitted.
        EXPECT_GT(sum + kept.back()->height, bottom);
        // Both ends must be closed: if the last kept line still pointed to a trimmed one, the walk
        // along older would run past the end of the stack.
        EXPECT_EQ(kept.front()->newer, nullptr);
        EXPECT_EQ(kept.back()->older, nullptr);
        for (size_t i = 0; i + 1 < kept.size(); ++i) EXPECT_EQ(kept[i + 1]->newer, kept[i]);
        const std::vector<std::string> texts = BarkTexts(nullptr);
        const size_t firstNumbered = c.tallLast ? 1 : 0;
        if (c.tallLast) {
            EXPECT_GT(kept.front()->height, kept.back()->height) << "the tall line wraps";
        }
        for (size_t i = firstNumbered; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], "line " + std::to_string(79 - (i - firstNumbered)));
    }
}

TEST_F(SpeechGumps, LifetimesAndExpiry) {
    // A line is worth 4000, so three give 12000. With scaling off the height no longer counts, and
    // the modifier is a percentage: two lines at 50 make 2 * 4000 * 50 / 100 = 4000.
    EXPECT_EQ(BarkLifetime(1), 4000u);
    EXPECT_EQ(BarkLifetime(3), 12000u);
    EXPECT_EQ(BarkLifetime(0), 4000u) << "a text lower than a line shows for a line's time";
    Options().scaleBarkTimes = 0;
    EXPECT_EQ(BarkLifetime(3), 4000u);
    Options().scaleBarkTimes = 1;
    Options().barkTimeModifier = 50;
    EXPECT_EQ(BarkLifetime(2), 4000u);
    Options().barkTimeModifier = 100;

    CBarkGump* line = TextManager::SystemMessage(0, 3, "short-lived");
    ASSERT_NE(line, nullptr);
    // Expiry takes strictly more than the lifetime: the text stays at exactly that age and goes
    // one tick later. The check follows UpdateBarks, which is what takes expired texts away.
    clock.advance(line->lifetime);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(SystemBarkList(), line) << "not past its lifetime yet";
    clock.advance(1);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(SystemBarkList(), nullptr);
}

TEST_F(SpeechGumps, TextOverAnItemInAClosedContainerIsJournaledButNotShown) {
    CDynamicObj* pack = NewDynamicObj(0x40000010, 0x0E75, 0);
    CDynamicObj* coin = NewDynamicObj(0x40000011, 0x0EED, 0);
    // The pack has no window, so there is no place on the screen for a text over the coin, and
    // MakeBarkGump returns null. Callers must be ready for that even though the line was
    // journaled.
    coin->container = pack;
    TextManager::SetSpeaker(TextManager::kLabel, "");
    EXPECT_EQ(MakeBarkGump(coin, "a coin", 0, 3, nullptr, 0), nullptr);
    EXPECT_EQ(coin->overheadTexts, nullptr);
    EXPECT_EQ(qxtest::JournalText(*TextManager::Newest()), "You see: a coin");
    // The label mode holds for one text: it gives the "You see: " prefix and then falls back to
    // plain, so the next line is not labelled.
    EXPECT_EQ(TextManager::SpeakerMode, TextManager::kPlain);
    coin->container = nullptr;
    coin->Release();
    pack->Release();
}

TEST_F(SpeechGumps, OnlyTextsOfMobilesAndCorpsesTakeClicksAndARightClickDismisses) {
    // One text of each sort: over a mobile, over an item, and with no speaker at all, which is a
    // system line. Of these three only the first takes clicks.
    CBarkGump* overPlayer = MakeBarkGump(player, "me", 0, 3, nullptr, 0);
    CDynamicObj* item = NewDynamicObj(0x40000012, 0x0E75, 0);
    CBarkGump* overItem = MakeBarkGump(item, "it", 0, 3, nullptr, 0);
    CBarkGump* system = TextManager::SystemMessage(0, 3, "sys");
    EXPECT_TRUE(IsBarkClickable(overPlayer));
    EXPECT_FALSE(IsBarkClickable(overItem));
    EXPECT_FALSE(IsBarkClickable(system));
    EXPECT_EQ(CBarkGump::AnchorOf(overPlayer), nullptr);
    overPlayer->OnRButtonUp(1, 1);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(player->overheadTexts, nullptr);
    item->Release();  // takes its text with it
    EXPECT_EQ(SystemBarkList(), system);
}

TEST_F(SpeechGumps, TheOutlineRingsEveryLitPixelOnce) {
    std::vector<uint16_t> px(25, 0);
    // Index 12 is row 2, column 2. Its eight neighbours, diagonals included, are 6, 7, 8, 11, 13,
    // 16, 17 and 18, and those take the colour 1.
    px[12] = 0x7FFF;  // the middle of 5 x 5
    DrawPixelOutline(px.data(), 5, 5, 1);
    int ones = 0;
    for (uint16_t p : px) ones += p == 1;
    EXPECT_EQ(ones, 8);
    EXPECT_EQ(px[0], 0) << "the corners are two steps away";
    EXPECT_EQ(px[12], 0x7FFF);
}

// The outline against the plain rule (every empty neighbour of a lit pixel that is not the
// outline colour takes it, in reading order) on blocks of many widths, so that empty stretches
// passed over at once start and end at every column.
TEST_F(SpeechGumps, TheOutlineMatchesThePlainRuleOnBlocksOfEveryShape) {
    // A fixed seed gives the same blocks on each run, so a mismatch can be reproduced from its
    // size and round.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential step whose unsigned overflow is well defined. The upper half is
        // returned because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    struct Case {
        int32_t width, height;
        uint32_t litOneIn;  // about one pixel in this many is lit
        uint16_t colour;
    };
    // The last case outlines in 0x7FFF, which is also one of the colours lit pixels get, so more
    // of its pixels must be left without a ring.
    const Case cases[] = {{3, 3, 2, 1},   {4, 5, 3, 1},    {5, 4, 7, 1},       {6, 6, 5, 1},
                          {7, 3, 4, 1},   {9, 8, 11, 1},   {10, 4, 3, 1},      {13, 9, 17, 1},
                          {33, 20, 9, 1}, {64, 18, 40, 1}, {12, 12, 6, 0x7FFF}};
    for (const Case& c : cases) {
        for (int round = 0; round < 20; ++round) {
            std::vector<uint16_t> px(size_t(c.width * c.height), 0);
            // About a quarter of the lit pixels get the outline colour itself, which must not be
            // ringed. The others get one of eight values from 0x7FF8 to 0x7FFF.
            for (uint16_t& p : px)
                if (next() % c.litOneIn == 0) p = next() % 4 == 0 ? c.colour : uint16_t(0x7FFF - next() % 8);
            std::vector<uint16_t> expected = px;
            qxtest::PlainOutline(expected, c.width, c.height, c.colour);
            DrawPixelOutline(px.data(), c.width, c.height, c.colour);
            ASSERT_EQ(px, expected) << c.width << " x " << c.height << ", round " << round;
        }
    }
}

TEST_F(SpeechGumps, DamageNumbersOnOneMobileDoNotOverlap) {
    player->rect = ScreenRect{300, 200, 340, 260};
    CDamageNumbersGump* first = ShowDamageNumber(chattest::kPlayer, 12);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hue, 52) << "the player's own";
    CDamageNumbersGump* second = ShowDamageNumber(chattest::kPlayer, 5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->y, first->y + 20);
    EXPECT_EQ(ShowDamageNumber(chattest::kPlayer, 0), nullptr) << "nothing for 0";
    EXPECT_EQ(ShowDamageNumber(0x2002, 3)->hue, 33);
    EXPECT_EQ(FirstDamageNumber(), first);
    clock.advance(1501);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(FirstDamageNumber(), nullptr);
}

TEST_F(SpeechGumps, ALabelOverAnItemInAnOpenContainerHangsAtTheLastClickInItsWindow) {
    auto* pack = new CContainerObj(0x40000010, 0x0E75, 0);
    auto* window = new CContainerGump(120, 80, nullptr, pack, 1, 180, 150, CContainerGump::kDefaultKind);
    CGumpManager::AddGump(window, nullptr, 1);
    CDynamicObj* coin = NewDynamicObj(0x40000011, 0x0EED, 0);
    coin->container = pack;

    // The click is given in the window's own coordinates. With the window at 120, 80 the anchor is
    // 120 + 40 = 160 and 80 + 55 = 135; the label is centred on it and has its lower edge there.
    window->OnLButtonDown(40, 55);
    window->OnLButtonUp(40, 55);
    TextManager::SetSpeaker(TextManager::kLabel, "");
    CBarkGump* label = MakeBarkGump(coin, "a coin", 0, 3, nullptr, 0);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->overContainer);
    EXPECT_FALSE(label->IsInGameArea());
    EXPECT_EQ(label->anchorX, 160);
    EXPECT_EQ(label->anchorY, 135);
    EXPECT_EQ(label->x, 160 - label->width / 2);
    EXPECT_EQ(label->y, 135 - label->height);

    // The window moved and the player clicked elsewhere in it: the next text hangs there.
    window->MoveBy(10, -20, true, false);
    // The window now stands at 130, 60, so the click at 5, 100 gives the anchor 130 + 5 = 135 and
    // 60 + 100 = 160.
    window->OnLButtonDown(5, 100);
    window->OnLButtonUp(5, 100);
    CBarkGump* next = MakeBarkGump(coin, "still a coin", 0, 3, nullptr, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->anchorX, 135);
    EXPECT_EQ(next->anchorY, 160);

    coin->container = nullptr;
    coin->Release();
    delete pack;  // its window goes with it
}

// A game-area world with the answers each case gives; it records what the speech gump asked
// of it.
class ClickWorld : public GameAreaObjects,
                   public GameAreaPlayer,
                   public GameAreaTargeting,
                   public GameAreaSettings,
                   public GameAreaMessages,
                   public GameAreaWindows {
public:
    // One object answers through six interfaces, and each has its own Install, so each is set
    // separately. The object must stay alive until UninstallGameAreaWorld.
    void Install() {
        GameAreaObjects::Install(*this);
        GameAreaPlayer::Install(*this);
        GameAreaTargeting::Install(*this);
        GameAreaSettings::Install(*this);
        GameAreaMessages::Install(*this);
        GameAreaWindows::Install(*this);
    }
    // The defaults are a ready target cursor with warnings on; a case changes them before the
    // click. The fields handed, confirmed and ended only record what was called.
    bool targeting = true, handler = true, query = true, queryHere = true;
    int32_t mode = 0;
    bool innocent = false, criminal = false;
    CObj* handed = nullptr;
    uint32_t confirmed = 0;
    bool ended = false;

    bool IsDynamic(CObj* o) override { return o->IsDynamic(); }
    bool IsMobile(CObj* o) override { return o->IsMobile(); }
    bool IsCorpse(CObj* o) override { return o->IsCorpse(); }
    bool IsInnocent(CObj*) override { return innocent; }
    bool IsCriminal(CObj*) override { return criminal; }
    // The cast holds only for a dynamic object, so IsDynamic is asked first; anything else answers
    // 0, the same value that confirmed starts from.
    uint32_t SerialOf(CObj* o) override { return o->IsDynamic() ? static_cast<CDynamicObj*>(o)->serial : 0; }
    bool Targeting() override { return targeting; }
    bool HasTargetHandler() override { return handler; }
    int32_t CriminalCheckMode() override { return mode; }
    void CallTargetHandler(CObj* o) override { handed = o; }
    void EndTargeting() override { ended = true; }
    bool NotorietyQuery() override { return query; }
    bool UsesNotorietyQueryHere() override { return queryHere; }
    void ConfirmCriminalAction(uint32_t serial) override { confirmed = serial; }
};

TEST_F(SpeechGumps, ASingleClickAnswersATargetWithTheSpeakerOrAsksBeforeACriminalAct) {
    enum Speaker { kMobile, kCorpse, kItem };
    struct Case {
        const char* name;
        Speaker speaker;
        bool targeting, handler, query, queryHere;
        int32_t mode;
        bool innocent, criminal;
        bool handed, confirmed;
    };
    // Mode 1 is a harmful target and mode 2 a helpful one. The question comes only for a mobile,
    // with both query switches on, when harm meets an innocent or help meets a criminal. The
    // corpse row has mode 1 and an innocent yet goes straight through. In no row is a speaker both
    // handed over and asked about.
    const Case cases[] = {
        {"a mobile while targeting", kMobile, true, true, true, true, 0, false, false, true, false},
        {"a corpse while targeting", kCorpse, true, true, true, true, 1, true, false, true, false},
        {"an item never", kItem, true, true, true, true, 0, false, false, false, false},
        {"no target cursor", kMobile, false, true, true, true, 0, false, false, false, false},
        {"a cursor without a handler", kMobile, true, false, true, true, 0, false, false, false, false},
        {"harm to an innocent asks", kMobile, true, true, true, true, 1, true, false, false, true},
        {"harm to a non-innocent", kMobile, true, true, true, true, 1, false, true, true, false},
        {"help to a criminal asks", kMobile, true, true, true, true, 2, false, true, false, true},
        {"help to an innocent", kMobile, true, true, true, true, 2, true, false, true, false},
        {"the warning switched off", kMobile, true, true, false, true, 1, true, false, true, false},
        {"a facet without warnings", kMobile, true, true, true, false, 1, true, false, true, false},
    };
    auto* mobile = new CMobile(0x2001, 400, 0);
    auto* corpse = new CCorpse(0x40000020, 0x2006);
    CDynamicObj* item = NewDynamicObj(0x40000021, 0x0E75, 0);
    for (const Case& c : cases) {
        ClickWorld world;
        world.targeting = c.targeting;
        world.handler = c.handler;
        world.query = c.query;
        world.queryHere = c.queryHere;
        world.mode = c.mode;
        world.innocent = c.innocent;
        world.criminal = c.criminal;
        world.Install();
        CObj* who = c.speaker == kMobile ? static_cast<CObj*>(mobile) : c.speaker == kCorpse ? corpse : item;
        CBarkGump* text = MakeBarkGump(who, "hail", 0, 3, nullptr, 0);
        ASSERT_NE(text, nullptr) << c.name;
        text->OnLButtonDown(2, 2);
        text->OnLButtonUp(2, 2);
        // A first click might still become a double click, so idling now must not act. Only an
        // idle call after the double-click time carries the click out.
        text->HandleMouseIdle();
        EXPECT_EQ(world.handed, nullptr) << c.name << ": not before the double-click time";
        clock.advance(GetDoubleClickTime() + 1);
        text->HandleMouseIdle();
        EXPECT_EQ(world.handed, c.handed ? who : nullptr) << c.name;
        // The question is asked by serial, not by object; the cases that ask use the mobile,
        // 0x2001.
        EXPECT_EQ(world.confirmed, c.confirmed ? 0x2001u : 0u) << c.name;
        // When the question is put, the cursor ends without a target. When the speaker is handed
        // over, the gump calls the handler and does not end targeting itself.
        EXPECT_EQ(world.ended, c.confirmed) << c.name << ": the warning ends the target cursor";
        // Back at 0, so a later idle call cannot carry out the same click again.
        EXPECT_EQ(text->press.clickState, 0) << c.name;
        delete text;
        // The world is a local of this loop, so it has to be uninstalled before it goes out of
        // scope; the text goes first, while the world can still be asked.
        UninstallGameAreaWorld();
    }
    item->Release();
    delete corpse;
    delete mobile;
}

TEST_F(SpeechGumps, ClicksOnASpeakersTextActOnTheSpeakerThroughTheGameArea) {
    InstallClientGameArea();
    auto* mobile = new CMobile(0x2001, 400, 0);
    CDynamicObj* item = NewDynamicObj(0x40000021, 0x0E75, 0);
    CBarkGump* overMobile = MakeBarkGump(mobile, "hail", 0, 3, nullptr, 0);
    CBarkGump* overItem = MakeBarkGump(item, "a box", 0, 3, nullptr, 0);
    ASSERT_NE(overMobile, nullptr);
    ASSERT_NE(overItem, nullptr);
    // The clock stands still between the two clicks, so they fall within the double-click time.
    auto doubleClick = [](CBarkGump* g) {
        g->OnLButtonDown(2, 2);
        g->OnLButtonUp(2, 2);
        g->OnLButtonDown(2, 2);
        g->OnLButtonUp(2, 2);
    };

    // A double click uses the mobile as one in the game area would; on an item's text nothing.
    doubleClick(overMobile);
    // After the id come the four bytes of the serial, high byte first: 0x2001 is 0, 0, 0x20, 0x01.
    const auto used = server.WithId(0x06);
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ((std::vector<uint8_t>(used[0].begin() + 1, used[0].begin() + 5)),
              (std::vector<uint8_t>{0, 0, 0x20, 0x01}));
    doubleClick(overItem);
    EXPECT_EQ(server.WithId(0x06).size(), 1u);
    clock.advance(GetDoubleClickTime() + 1);
    overMobile->HandleMouseIdle();

    // The application's target cursor takes the speaker from a single click.
    static CDrawItem* picked = nullptr;
    Targeting::Begin();
    // The receiver captures nothing and can set picked only because picked is static.
    Targeting::SetReceiver([](CDrawItem* o) { picked = o; });
    overMobile->OnLButtonDown(2, 2);
    overMobile->OnLButtonUp(2, 2);
    clock.advance(GetDoubleClickTime() + 1);
    overMobile->HandleMouseIdle();
    EXPECT_EQ(picked, mobile);

    // A press held past the double-click time is a drag: its release clicks nothing.
    picked = nullptr;
    overMobile->OnLButtonDown(2, 2);
    // No release came in this time, and that is what makes the press a drag at the next idle call.
    clock.advance(GetDoubleClickTime() + 1);
    overMobile->HandleMouseIdle();
    EXPECT_TRUE(overMobile->press.dragging);
    overMobile->OnLButtonUp(2, 2);
    overMobile->HandleMouseIdle();
    EXPECT_EQ(picked, nullptr);
    EXPECT_FALSE(overMobile->press.dragging);

    // Leaving the text forgets a pending click.
    overMobile->OnLButtonDown(2, 2);
    overMobile->OnLButtonUp(2, 2);
    // Without this the idle call below would find a pending click past its time and pick the
    // speaker.
    overMobile->HandleMouseMoveAway();
    clock.advance(GetDoubleClickTime() + 1);
    overMobile->HandleMouseIdle();
    EXPECT_EQ(picked, nullptr);

    // The target cursor, its receiver and the installed world are shared state that would outlast
    // this test.
    Targeting::Cancel();
    Targeting::SetReceiver(nullptr);
    UninstallGameAreaWorld();
    item->Release();
    delete mobile;
}

}  // namespace
