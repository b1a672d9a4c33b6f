// Server-described dialogs on their own: the layout parser (letter case, whole words, groups,
// missing and huge numbers, hostile sizes), hit tests across pages and groups, the presses of
// buttons, check boxes and radios, the keys of a text entry, cropped texts, the virtue
// pictures, the reply's order and folding, the close request, and the 0xB0 decoder with the
// malformed messages kept under tests/data/malformed/generic_gump. Art comes from memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/language_manager.h"
#include "graphics/unicode_font.h"
#include "support/gump_fixture.h"
#include "gumps/generic_gump.h"
#include "gumps/html_box.h"
#include "mkdata/write_language.h"
#include "app/handlers/generic_gump_handler.h"
#include "app/handlers/general_info_handlers.h"
#include "net/packet_buffer.h"
#include "support/fake_clock.h"
#include "support/hive_event_recorder.h"
#include "support/report_capture.h"
#include "support/temp_install.h"
#include "support/window_art.h"
#include "support/window_as.h"
#include "world/art_table.h"
#include "support/world_objects_fixture.h"

namespace {

using E = GenericGumpElement;

// Arts of the tests: 2000 a 20 by 10 button face, 2001 its pressed face, 2010/2011 a 12 by 12
// box off and on, 2020/2021 a radio off and on, 108 and 105 virtue pictures of 30 by 30.
constexpr int32_t kButton = 2000, kButtonDown = 2001, kBoxOff = 2010, kBoxOn = 2011, kRadioOff = 2020, kRadioOn = 2021;

// A font of one 5 by 9 block glyph for printable ASCII.
std::vector<uint8_t> BlockFont() {
    // The first 65536 * 4 bytes are a table with one 4-byte offset for each 16-bit character. An
    // offset left at 0 means the character has no glyph here.
    std::vector<uint8_t> font(65536 * 4, 0);
    // The glyph follows directly after the table, so its offset is 65536 * 4 = 262144.
    const uint32_t at = uint32_t(font.size());
    for (uint8_t b : {1, 2, 5, 9}) font.push_back(b);
    // Nine rows of one byte each. 0xF8 sets the five highest bits, which gives the full width of
    // five pixels.
    for (int r = 0; r < 9; ++r) font.push_back(0xF8);
    // Characters 0x20 to 0x7E share the one glyph. The offset is written lowest byte first,
    // whatever the byte order of the machine.
    for (uint32_t c = 0x20; c < 0x7F; ++c)
        for (int k = 0; k < 4; ++k) font[c * 4 + uint32_t(k)] = uint8_t(at >> (8 * k));
    return font;
}

// The constructor body runs after the members below are built, so Put can already use the art
// member. The destructor body runs before any member is destroyed, so the dialogs can still reach
// the captured connection while they go.
class GenericGumps : public testing::Test {
protected:
    GenericGumps() {
        Put(kButton, 20, 10, 0x001F);
        Put(kButtonDown, 20, 10, 0x03E0);
        Put(kBoxOff, 12, 12, 0x4210);
        Put(kBoxOn, 12, 12, 0x7C00);
        Put(kRadioOff, 12, 12, 0x4210);
        Put(kRadioOn, 12, 12, 0x7C00);
        Put(108, 30, 30, 0x2108);
        Put(105, 30, 30, 0x2108);
        Put(110, 30, 30, 0x2108);
        Put(3000, 8, 8, 0x1111);
        // The call names no dialog: what it resets belongs to none of them and would otherwise
        // carry over from one test to the next.
        ResetGenericGumpMousePoint();
    }
    ~GenericGumps() override {
        CGumpManager::shutdown();  // the dialogs go while the connection still exists
        // The members, the layer among them, are destroyed after this body, so the manager is left
        // started and not shut down.
        CGumpManager::startup();
        // The table is shared by the whole process. Without this, texts loaded by one test would
        // be found by the next.
        LanguageManager::clilocTable().clear();
    }
    void Put(int32_t id, int32_t w, int32_t h, uint16_t colour) { art.PutGump(id, w, h, colour); }
    // The new dialog puts itself into the manager's list, where IsOpen finds it. The caller
    // deletes it, unless a press, a right click or a close request has closed it already; deleting
    // it then would free it twice.
    static GenericGump* Open(const std::string& layout, std::vector<std::u16string> texts = {},
                             uint32_t serial = 0x1234, uint32_t gumpId = 77) {
        return new GenericGump(0, 0, layout, texts, serial, gumpId);
    }
    // Picks the messages that start with 0xB1 from all that were sent since the test began.
    // Nothing is taken out, so a second call returns the earlier replies again and a test has to
    // count the running total.
    std::vector<std::vector<uint8_t>> Replies() const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : sent.All())
            if (m[0] == 0xB1) out.push_back(m);
        return out;
    }
    // Highest byte first, as on the wire. There is no range check, so the caller must know that
    // four bytes follow the offset.
    static uint32_t Be32(const std::vector<uint8_t>& m, size_t at) {
        return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
    }
    // Highest byte first: the bytes 01 F4 give 1 * 256 + 244 = 500.
    static uint16_t Be16(const std::vector<uint8_t>& m, size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); }
    // The reply's fields: button, switch ids, then the entries as id and text.
    struct Reply {
        uint32_t serial = 0, gumpId = 0, button = 0;
        std::vector<uint32_t> switches;
        std::vector<std::pair<uint16_t, std::u16string>> entries;
    };
    // Walks a full reply: the id byte, the length at 1, the serial at 3, the dialog id at 7, the
    // button at 11 and the switch count at 15. Without switches and entries that makes 15 + 4 + 4
    // = 23 bytes. The short reply of a virtue picture ends at byte 15, before the counts, and must
    // not be passed here.
    static Reply Read(const std::vector<uint8_t>& m) {
        Reply r;
        EXPECT_EQ(Be16(m, 1), m.size());
        r.serial = Be32(m, 3);
        r.gumpId = Be32(m, 7);
        r.button = Be32(m, 11);
        size_t at = 15;
        const uint32_t switches = Be32(m, at);
        at += 4;
        // Each switch is a 4-byte id, and the loop header moves the offset on, so afterwards it
        // stands at the entry count.
        for (uint32_t i = 0; i < switches; ++i, at += 4) r.switches.push_back(Be32(m, at));
        const uint32_t entries = Be32(m, at);
        at += 4;
        for (uint32_t i = 0; i < entries; ++i) {
            // An entry is its 2-byte id and a 2-byte count of characters, not of bytes; each
            // character then takes two bytes.
            const uint16_t id = Be16(m, at), n = Be16(m, at + 2);
            at += 4;
            std::u16string t;
            for (uint16_t k = 0; k < n; ++k, at += 2) t.push_back(char16_t(Be16(m, at)));
            r.entries.emplace_back(id, t);
        }
        // The walk must end exactly at the last byte, so bytes left over after the counted fields
        // fail the test too.
        EXPECT_EQ(at, m.size());
        return r;
    }
    // Press and release at one point, counted from the dialog's own corner and not from the
    // screen's. A reply button closes the dialog on release, so after such a click the pointer
    // must not be used again, except with IsOpen.
    static void Click(GenericGump* g, int32_t px, int32_t py) {
        g->OnLButtonDown(px, py);
        g->OnLButtonUp(px, py);
    }
    // Only compares addresses along the manager's list and never reads through the pointer, so it
    // can be asked about a dialog that is already gone. Ask before opening another one, which
    // could be given the same address.
    static bool IsOpen(GenericGump* g) {
        for (CGump* t = CGumpManager::GetFrontGump(); t != nullptr; t = t->nextSibling)
            if (t == g) return true;
        return false;
    }

    // Members are built in this order and destroyed in reverse. Time moves only when a test
    // advances this clock, which makes the double click test repeatable.
    qxtest::FakeClock clock{50000};
    worldtest::ObjectWorld world;
    gumptest::GumpLayer layer;
    gumptest::SentMessages sent;
    qxtest::WindowArt art{{.installGumpArt = false, .fonts = false, .unicodeFaces = 1}};
};

// ---- the parser ------------------------------------------------------------------------------

TEST_F(GenericGumps, KeywordsAreCaseBlindWholeWordsAndNumbersAreChecked) {
    // Each layout is opened with the single text "zero". A number that does not fit 32 bits drops
    // its whole command: of the two buttons in the 99999999999 row only the second remains,
    // although it has fewer arguments. In the same way {page 5000000000} is dropped, so the text
    // after it stays on the page that was current.
    struct Case {
        const char* layout;
        std::vector<int32_t> kinds;  // of every element in pre-order
    } cases[] = {
        {"{GumpPic 1 2 2000}", {E::kPicture}},
        {"{ BUTTON 1 2 2000 2001 1 0 5 }", {E::kButton}},
        {"{texts 1 2 3 0}{textentr 1 1 10 10 0 1 0}", {}},
        {"{textentry 1 1 10 10 0 1 0}{text 1 1 0 0}", {E::kTextEntry, E::kText}},
        {"{croppedtext 0 0 50 18 0 0}{checkertrans 0 0 5 5}{gumppictiled 0 0 9 9 3000}{resizepic 0 0 3000 40 40}",
         {E::kCroppedText, E::kChecker, E::kTiledPicture, E::kFrame}},
        {"{htmlgump 0 0 50 50 0 1 1}{xmfhtmlgump 0 0 50 50 1000 0 0}{xmfhtmlgumpcolor 0 0 5 5 1 0 0 31}",
         {E::kHtml, E::kHtml, E::kHtml}},
        {"{checkbox 0 0 2010 2011 1 7}{radio 0 0 2020 2021 0 8}{tilepichue 0 0 1 5}",
         {E::kCheckBox, E::kRadio, E::kTilePicture}},
        {"{unknown 1 2 3}{gumppic 1 2}", {}},                                       // unknown, too few words
        {"{button 1 2 2000 2001 1 0 99999999999}{button 1 2 2000}", {E::kButton}},  // a number past 32 bits
        {"{text 1 2 0 -2147483649}{page 5000000000}{text 1 1 0 0}", {E::kText}},
        {"no braces at all", {}},
        {"{group 1}{group 2}{text 0 0 0 0}{group 0}{text 0 0 0 0}",
         {E::kGroup, E::kGroup, E::kText, E::kGroup, E::kText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        GenericGump* g = Open(c.layout, {u"zero"});
        std::vector<int32_t> kinds;
        // The list holds the elements inside groups as well as those at the root, and a group
        // comes before its content.
        for (GenericGumpElement* e : g->AllElements()) kinds.push_back(e->kind);
        EXPECT_EQ(kinds, c.kinds);
        delete g;
    }
}

// The list has one text, so index 9 lies outside it and gives an empty text, while the element
// itself is still made. A button needs no more than its position; the arguments after that read as
// 0.
TEST_F(GenericGumps, ArgumentsMissingReadZeroAndTextsOutsideTheListAreEmpty) {
    GenericGump* g = Open(
        "{button 10 20}{text 5 6 33 9}{gumppic 1 2 2000 HUE=5 hue=7 class=virtuegumpitem}"
        "{button 0 0 2000 2001 1 0 4294967295}{tilepic 3 4 1,9}",
        {u"only"});
    const auto all = g->AllElements();
    // An ASSERT, because the lines below index the list up to 4 and would read past its end if a
    // command had been dropped.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0]->x, 10);
    EXPECT_EQ(all[0]->y, 20);
    EXPECT_EQ(all[0]->value1, 0);
    EXPECT_EQ(all[0]->id, 0);
    EXPECT_EQ(all[0]->flags, 0);
    EXPECT_EQ(all[1]->text, u"");
    EXPECT_EQ(all[1]->value1, 33);
    EXPECT_EQ(all[2]->hue, 7);  // the capital key is no key
    EXPECT_NE(dynamic_cast<VirtueGumpItem*>(all[2]), nullptr);
    // The layout gives a picture no size: 20 is the width of art 2000.
    EXPECT_EQ(all[2]->width, 20);
    EXPECT_EQ(all[3]->id, -1);  // an unsigned 32-bit id keeps its bits
    // The comma parts words as a space does, so "1,9" is read as item 1 and then hue 9.
    EXPECT_EQ(all[4]->value1, 1);
    EXPECT_EQ(all[4]->hue, 9);
    delete g;
}

// A new number nests in the current group even when it is lower, as 8 does in 9. A number used
// before makes another group element, but what follows goes into the first group with that number.
// {group 0} leads back to the root.
TEST_F(GenericGumps, GroupsNestAndReusedNumbersGoToTheFirstElementOfTheGroup) {
    GenericGump* g = Open(
        "{radio 0 0 2020 2021 0 1}{group 1}{radio 0 0 2020 2021 0 2}{group 2}"
        "{radio 0 0 2020 2021 0 3}{group 1}{radio 0 0 2020 2021 0 4}{group 0}"
        "{radio 0 0 2020 2021 0 5}{group 9}{group 8}{radio 0 0 2020 2021 0 6}");
    // root: r1, G1 { r2, G2 { r3, G1' }, r4, G0 }, r5, G9 { G8 { r6 } }: a group opens inside
    // the first element of the group current before it.
    GenericGumpElement* r = g->root;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, 1);
    GenericGumpElement* g1 = r->next;
    ASSERT_EQ(g1->kind, E::kGroup);
    std::vector<std::pair<int32_t, int32_t>> inG1;
    // Follows the siblings only, so what lies in the nested group 2 does not show up in this list.
    for (GenericGumpElement* c = g1->firstChild; c != nullptr; c = c->next) inG1.emplace_back(c->kind, c->id);
    EXPECT_EQ(inG1, (std::vector<std::pair<int32_t, int32_t>>{
                        {E::kRadio, 2}, {E::kGroup, 0}, {E::kRadio, 4}, {E::kGroup, 0}}));
    GenericGumpElement* g2 = g1->firstChild->next;
    EXPECT_EQ(g2->group, 2);
    EXPECT_EQ(g2->firstChild->id, 3);
    EXPECT_EQ(g2->firstChild->next->group, 1);             // the reused number's group element
    EXPECT_EQ(g2->firstChild->next->firstChild, nullptr);  // r4 went to the first of group 1
    // {group 0} also leaves an element, and it hangs in the group that was current when the
    // command came. Only the commands after it go to the root.
    EXPECT_EQ(g1->firstChild->next->next->next->group, 0);
    EXPECT_EQ(g1->next->id, 5);
    GenericGumpElement* g9 = g1->next->next;
    ASSERT_EQ(g9->group, 9);
    ASSERT_NE(g9->firstChild, nullptr);
    EXPECT_EQ(g9->firstChild->group, 8);
    EXPECT_EQ(g9->firstChild->firstChild->id, 6);
    delete g;
}

TEST_F(GenericGumps, TooltipsNameTheElementMadeLastAndCommandsAreCutAt1024Bytes) {
    // Longer than the 1024 bytes kept of a command. In the second text the index 1 stands before
    // the padding and survives; in the third it stands behind it and is cut off, so that element
    // shows text 0.
    const std::string padding(1100, ' ');
    GenericGump* g =
        Open("{tooltip 5}{text 0 0 0 0}{tooltip 1011}{text 0 20 0 1" + padding + "}{text 0 40 0" + padding + "1}",
             {u"a", u"b"});
    const auto all = g->AllElements();
    ASSERT_EQ(all.size(), 3u);
    // {tooltip 5} comes before any element and has nothing to name, so it must not wait for the
    // text that follows.
    EXPECT_EQ(all[0]->tooltip, 1011);
    EXPECT_EQ(all[1]->tooltip, E::kNoTooltip);
    EXPECT_EQ(all[1]->text, u"b");
    EXPECT_EQ(all[2]->text, u"a");  // its index lay past the cut: 0
    // Once the layout is read, no element counts as the last one made, so a tooltip at the start
    // of a later layout cannot reach into this dialog.
    EXPECT_EQ(LastCreatedGenericGumpElement(), nullptr);
    delete g;
}

TEST_F(GenericGumps, ElementsAndGroupNestingAreBoundedWithOneReport) {
    qxtest::ReportCapture reports;
    std::string many;
    // Fifty more than the limit. They must all be dropped with a single report between them, not
    // one report each.
    for (int i = 0; i < GenericGump::kMaxElements + 50; ++i) many += "{checkertrans 0 0 1 1}";
    GenericGump* g = Open(many);
    EXPECT_EQ(g->ElementCount(), GenericGump::kMaxElements);
    EXPECT_EQ(reports.count("more than 10000 elements"), 1u);
    delete g;

    std::string deep;
    // Forty new numbers in a row ask for forty levels, eight more than the limit.
    for (int i = 1; i <= 40; ++i) deep += "{group " + std::to_string(i) + "}";
    deep += "{text 0 0 0 0}";
    g = Open(deep);
    int32_t depth = 0;
    // Each group's first child is the next deeper level, so following first children from the root
    // counts the levels, the root element included.
    for (GenericGumpElement* e = g->root; e != nullptr; e = e->firstChild) ++depth;
    EXPECT_EQ(depth, GenericGump::kMaxGroupDepth);
    EXPECT_EQ(reports.count("nested deeper than 32"), 1u);
    delete g;
}

// The picture is 20 by 10 at -10, -5, so only its right ten columns and lower five rows lie in the
// block. Column 9 of row 4 is the last pixel that shows, and row 5 is empty again. The checker's
// huge size asks for far more than 2048 pixels each way.
TEST_F(GenericGumps, TheBlockStaysWithin2048PixelsAndNegativePositionsAreClipped) {
    GenericGump* g = Open("{gumppic -10 -5 2000}{checkertrans 100 100 99999 99999}");
    EXPECT_EQ(g->width, 2048);
    EXPECT_EQ(g->height, 2048);
    const uint16_t* px = PixelBlockPixels(g->Block());
    EXPECT_EQ(px[0], 0x001F);  // the picture's part inside the block
    EXPECT_EQ(px[size_t(4) * 2048 + 9], 0x001F);
    EXPECT_EQ(px[size_t(5) * 2048], 0);
    delete g;
    g = Open("{gumppic 3 4 2000}");
    // The dialog reaches to the far edges of its content: 3 + 20 = 23 and 4 + 10 = 14.
    EXPECT_EQ(g->width, 23);
    EXPECT_EQ(g->height, 14);
    delete g;
}

TEST_F(GenericGumps, ACheckerClearsEveryOtherPixelFromItsOwnCornerAndOnlyInsideTheBlock) {
    // Over a 16 by 16 ground of art 3000: which pixels a checker clears depends on the parity
    // of the distance from its own corner, also where that corner lies outside the block.
    struct Case {
        int32_t x, y, w, h;
    };
    for (const Case c : {Case{0, 0, 5, 5}, Case{3, -2, 9, 12}, Case{-3, 5, 8, 3}, Case{7, 1, 20, 1}, Case{0, 0, 16, 16},
                         Case{1, 3, 14, 7}, Case{-5, -4, 30, 30}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        GenericGump* g = Open("{gumppictiled 0 0 16 16 3000}{checkertrans " + std::to_string(c.x) + " " +
                              std::to_string(c.y) + " " + std::to_string(c.w) + " " + std::to_string(c.h) + "}");
        const int32_t bw = g->width, bh = g->height;
        // The checker enlarges the dialog like any other element: the one at 7, 1 of 20 by 1 makes
        // it 27 wide, while the height stays at the ground's 16.
        EXPECT_EQ(bw, std::max(16, c.x + c.w));
        EXPECT_EQ(bh, std::max(16, c.y + c.h));
        const uint16_t* px = PixelBlockPixels(g->Block());
        // Mismatches are counted and checked once, so a failure gives one line per case and not
        // one per pixel.
        int32_t wrong = 0;
        for (int32_t row = 0; row < bh; ++row)
            for (int32_t col = 0; col < bw; ++col) {
                const bool ground = row < 16 && col < 16;
                const bool inside = col >= c.x && col < c.x + c.w && row >= c.y && row < c.y + c.h;
                // The test for inside comes first, so both distances are at least 0 when the
                // remainder is taken. For the checker at 3, -2 the pixel in column 3 of row 0 is 2
                // + 0 = 2 steps from the corner and is cleared, though the corner itself lies
                // above the block.
                const bool cleared = inside && ((row - c.y) + (col - c.x)) % 2 == 0;
                // Outside the 16 by 16 ground nothing was drawn, so a pixel there must be 0
                // whether the checker covers it or not.
                const uint16_t want = cleared || !ground ? 0 : 0x1111;
                if (px[size_t(row) * size_t(bw) + size_t(col)] != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        delete g;
    }
}

TEST_F(GenericGumps, TilePicturesFollowTheRemapTableAndItsHue) {
    // Items 100, 101 and 200 share one grey picture.
    for (int32_t graphic : {100, 101, 200}) art.PutItem(graphic, 10, 10, 0x4210);
    // Reads the pixel in the middle of the 10 by 10 picture. The width check tells a missing
    // picture apart from one in the wrong hue.
    auto pixel = [](const std::string& layout) {
        GenericGump* g = Open(layout);
        EXPECT_EQ(g->width, 10) << layout;
        const uint16_t p = PixelBlockPixels(g->Block())[5 * g->width + 5];
        delete g;
        return p;
    };
    qxtest::TempInstall install;
    // An entry for an item without a picture of its own: 200 stands for the missing 150, hue 33.
    install.write("art.def", std::string("16534 {16584} 33\n"));
    // The table counts items from 16384: 16534 is item 150 and 16584 is item 200.
    LoadArtTablesFrom(install.str() + "/");
    EXPECT_EQ(pixel("{tilepic 0 0 150}"), pixel("{tilepichue 0 0 200 33}"));  // the entry's hue
    // For a borrowed picture a hue in the command wins over the entry's 33; the entry's hue fills
    // in only when the command gives none.
    EXPECT_EQ(pixel("{tilepichue 0 0 150 5}"), pixel("{tilepichue 0 0 200 5}"));
    // Without this the two checks above could pass merely because both hues give the same colour.
    EXPECT_NE(pixel("{tilepichue 0 0 200 5}"), pixel("{tilepichue 0 0 200 33}"));
    // The entry changes what 150 shows and leaves item 200 itself in its own grey.
    EXPECT_EQ(pixel("{tilepic 0 0 200}"), 0x4210);
    // Freed before the second table is loaded, so that nothing of the first entry can affect what
    // follows.
    FreeArtTables();

    // An entry kept for an item that has a picture: drawn in the entry's hue whatever the
    // command asked for.
    SetArtTableProbes(nullptr, [](uint16_t) { return false; });
    install.write("art.def", std::string("16484 {} 33\n"));
    // 16484 is item 100, which has a picture. Item 101 has the same picture and no entry, so in
    // hue 33 it shows what the entry must make of item 100, the 5 in the command notwithstanding.
    LoadArtTablesFrom(install.str() + "/");
    EXPECT_EQ(pixel("{tilepichue 0 0 100 5}"), pixel("{tilepichue 0 0 101 33}"));
    FreeArtTables();
    // The probes are shared by all tests, so they are taken out again.
    SetArtTableProbes(nullptr, nullptr);
}

// 0x03E0 is full green with five bits per colour. Left unconverted on a display with six bits of
// green it would show at about half strength.
TEST_F(GenericGumps, On565DisplaysThePixelsAreConverted) {
    art.PutItem(100, 10, 10, 0x03E0);
    struct Case {
        const char* layout;
        uint16_t want555;
    } cases[] = {{"{gumppic 0 0 2001}", 0x03E0}, {"{tilepic 0 0 100}", 0x03E0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        for (bool is565 : {false, true}) {
            // Set before the dialog is opened and painted, because the pixels are converted for
            // the format in force.
            PixelFormat::Set565(is565);
            GenericGump* g = Open(c.layout);
            EXPECT_EQ(PixelBlockPixels(g->Block())[5 * g->width + 5],
                      is565 ? PixelFormat::To565(c.want555) : c.want555);
            delete g;
        }
    }
    // The loop ends with 565 switched on, and the format is shared by all tests.
    PixelFormat::Set565(false);
}

// ---- pages, groups and hit tests ---------------------------------------------------------------

TEST_F(GenericGumps, HitTestsFollowThePageOfTheGumpAndOfTheGroup) {
    // In a button the fifth number chooses what it does: 0 turns to the page given by the sixth,
    // anything else replies with the seventh. Here both buttons turn to page 2, one at the root
    // and one inside group 4, which has a page of its own.
    GenericGump* g = Open(
        "{page 0}{resizepic 0 0 3000 200 100}{page 1}{button 10 10 2000 2001 0 2 1}"
        "{page 2}{text 50 50 0 0}{page 1}{group 4}{button 100 10 2000 2001 0 2 2}"
        "{page 2}{text 100 50 0 0}",
        {u"shown"});
    struct Case {
        int32_t x, y;
        int32_t wantKind;  // -1: nothing but the frame
    };
    // Does at the root level what a hit test does: only elements shown on the current page are
    // asked, and the last one hit wins, since later elements lie on top. A group answers with the
    // element hit inside it. The result -2 means that nothing was hit.
    auto kindAt = [&](int32_t px, int32_t py) {
        GenericGumpElement* found = nullptr;
        for (GenericGumpElement* e = g->root; e != nullptr; e = e->next)
            if (e->ShowsOn(g->currentPage))
                if (GenericGumpElement* hit = e->HitTest(px, py)) found = hit;
        return found ? found->kind : -2;
    };
    EXPECT_EQ(kindAt(12, 12), E::kButton);
    EXPECT_EQ(kindAt(55, 55), E::kFrame);
    EXPECT_EQ(kindAt(105, 12), E::kButton);
    EXPECT_EQ(kindAt(105, 55), E::kFrame);  // page 2 inside a group still on page 1
    EXPECT_EQ(kindAt(300, 300), -2);
    EXPECT_FALSE(g->HitTest(300, 300));

    // The page button inside the group turns the group's page only.
    Click(g, 105, 12);
    // The dialog stays on page 1 while group 4 is now on its page 2, so the text in the group
    // shows beside the button at the root.
    EXPECT_EQ(g->currentPage, 1);
    EXPECT_EQ(kindAt(105, 55), E::kText);
    EXPECT_EQ(kindAt(12, 12), E::kButton);
    // The root page button turns the gump's page: its button goes, the text shows.
    Click(g, 12, 12);
    EXPECT_EQ(g->currentPage, 2);
    EXPECT_EQ(kindAt(12, 12), E::kFrame);
    EXPECT_EQ(kindAt(55, 55), E::kText);
    // Turning a page is settled within the dialog and sends nothing, so the two clicks leave no
    // message behind.
    EXPECT_TRUE(Replies().empty());
    delete g;
}

TEST_F(GenericGumps, TheSizeIsKnownAtOnceAndTheBlockIsMadeWhenFirstPainted) {
    // A large dialog that is laid out (and laid out again) but never drawn clears no pixels.
    GenericGump* g =
        Open("{page 0}{button 0 0 2000 2001 0 2 0}{page 1}{gumppic 1000 900 2011}{page 2}{gumppic 30 0 2000}");
    // Page 1 reaches to 1000 + 12 by 900 + 12. Page 2 is left out of this, as only what shows on
    // the current page counts.
    EXPECT_EQ(g->width, 1012);
    EXPECT_EQ(g->height, 912);
    ASSERT_NE(g->frames, nullptr);
    // The entry for the block exists but stays null until Block is called, so the size must not be
    // taken as a sign that there are pixels.
    EXPECT_EQ(g->frames[0], nullptr);
    // The dialog answers the pointer from its elements before it has pixels.
    EXPECT_TRUE(g->HitTest(5, 5));
    EXPECT_FALSE(g->HitTest(500, 500));
    Click(g, 5, 5);
    ASSERT_EQ(g->currentPage, 2);
    // Page 2 keeps the button of page 0 and adds a picture at 30 of width 20, so the dialog
    // shrinks to 50 by 10 at once, still without painting.
    EXPECT_EQ(g->width, 50);
    EXPECT_EQ(g->height, 10);
    EXPECT_EQ(g->frames[0], nullptr);
    uint16_t* block = g->Block();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PixelBlockWidth(block), 50);
    EXPECT_EQ(PixelBlockHeight(block), 10);
    EXPECT_EQ(PixelBlockPixels(block)[size_t(5) * 50 + 5], 0x001F);   // the button
    EXPECT_EQ(PixelBlockPixels(block)[size_t(5) * 50 + 35], 0x001F);  // page 2's picture
    // Columns 20 to 29 are the gap between button and picture, and a fresh block must be empty
    // there.
    EXPECT_EQ(PixelBlockPixels(block)[size_t(5) * 50 + 25], 0);
    delete g;
}

TEST_F(GenericGumps, ARedrawOfTheSameSizeKeepsNothingOfThePageBefore) {
    // Pages 1 and 2 need the same 32 by 12 block: after the flip, the red box of page 1 is gone
    // also where the checker of page 2 leaves pixels alone.
    GenericGump* g = Open(
        "{page 0}{button 0 0 2000 2001 0 2 0}{page 1}{gumppic 20 0 2011}"
        "{page 2}{checkertrans 20 0 12 12}");
    // The box at 20 is 12 wide and so is the checker, which gives 32 by 12 on both pages. With the
    // same size the block could be used again, so the old pixels have to be cleared on purpose.
    ASSERT_EQ(g->width, 32);
    ASSERT_EQ(g->height, 12);
    const auto pixel = [&](int32_t px, int32_t py) {
        return PixelBlockPixels(g->Block())[size_t(py) * 32 + size_t(px)];
    };
    EXPECT_EQ(pixel(21, 0), 0x7C00);
    Click(g, 5, 5);
    ASSERT_EQ(g->currentPage, 2);
    ASSERT_EQ(g->width, 32);
    ASSERT_EQ(g->height, 12);
    // The checker clears half of the 144 pixels in this square. If the box of page 1 had survived
    // the flip, 72 of them would still be red.
    int32_t left = 0;
    for (int32_t py = 0; py < 12; ++py)
        for (int32_t px = 20; px < 32; ++px)
            if (pixel(px, py) != 0) ++left;
    EXPECT_EQ(left, 0);
    EXPECT_EQ(pixel(5, 5), 0x001F);  // the button, drawn again
    delete g;
}

TEST_F(GenericGumps, EveryPixelDrawnLiesInsideTheInkThatARedrawClears) {
    // A redraw clears only the ink (where the elements may have drawn), and a checker works
    // only inside it: a pixel drawn outside it would outlive the press that should remove it.
    const std::vector<uint8_t> font = BlockFont();
    // The vector is declared before the dialogs and stays alive until UnicodeResetFonts at the
    // end, so the face can be used throughout the test.
    UnicodeSetFontData(0, font.data(), font.size());
    art.PutItem(100, 10, 10, 0x4210);
    Put(2002, 30, 16, 0x03E0);  // a pressed face larger than the normal one
    struct Point {
        int32_t x, y;
    };
    struct Case {
        const char* layout;
        std::vector<Point> presses;
    } cases[] = {
        {"{gumppic 5 5 2000 hue=33}{checkertrans 0 0 400 300}", {{6, 6}, {200, 200}}},
        {"{button 10 10 2000 2002 0 0 0}{checkertrans 0 0 60 60}", {{12, 12}, {50, 50}, {12, 12}}},
        {"{checkbox 0 0 2010 2011 0 7}{radio 20 0 2020 2021 0 8}{checkertrans 5 5 30 10}", {{3, 3}, {22, 3}, {3, 3}}},
        {"{resizepic 0 0 3000 64 48}{gumppictiled 70 0 20 20 3000}{tilepic 100 5 100}{checkertrans 0 0 120 100}",
         {{5, 5}}},
        {"{text 3 3 0 0}{croppedtext 0 20 40 18 0 1}{textentry 0 40 100 20 0 5 0}{checkertrans 0 0 50 30}",
         {{5, 45}, {5, 25}, {5, 45}}},
        {"{gumppic 0 0 108 hue=2403 class=VirtueGumpItem}{checkertrans 0 0 300 300}", {{5, 5}, {250, 250}}},
        {"{page 0}{button 0 0 2000 2001 0 2 0}{page 1}{gumppic 20 30 2011}{page 2}{gumppic 40 0 2010}", {{5, 5}}},
        // Without art a frame and a tiled picture draw nothing, however large.
        {"{resizepic 0 0 9000 2048 2048}{gumppictiled 0 0 2048 2048 9000}{checkertrans 0 0 2048 2048}", {{5, 5}}},
    };
    // Counts painted pixels that lie outside the ink. The right and bottom edges of the ink are
    // not part of it, so an element 20 wide at 0 needs an ink of 0 to 20.
    const auto outside = [](GenericGump* g) {
        const uint16_t* px = PixelBlockPixels(g->Block());  // painted first: the ink is the painting's
        const ScreenRect ink = g->Ink();
        int32_t n = 0;
        for (int32_t row = 0; row < g->height; ++row)
            for (int32_t col = 0; col < g->width; ++col)
                if (px[size_t(row) * size_t(g->width) + size_t(col)] != 0 &&
                    !(col >= ink.left && col < ink.right && row >= ink.top && row < ink.bottom))
                    ++n;
        return n;
    };
    // Returns a copy, because the next Redraw writes over or replaces the pixels it would be
    // compared with.
    const auto block = [](GenericGump* g) {
        const uint16_t* px = PixelBlockPixels(g->Block());
        return std::vector<uint16_t>(px, px + size_t(g->width) * size_t(g->height));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        GenericGump* g = Open(c.layout, {u"label", u"a cropped text too long for its box", u"entry"});
        EXPECT_EQ(outside(g), 0);
        // The buttons in these layouts have 0 as their fifth number and only turn pages, so no
        // press closes the dialog and the pointer stays valid through the loop.
        for (const Point& p : c.presses) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            g->HandleMouseMove(p.x, p.y);
            EXPECT_EQ(outside(g), 0);
            g->OnLButtonDown(p.x, p.y);
            EXPECT_EQ(outside(g), 0);
            g->OnLButtonUp(p.x, p.y);
            EXPECT_EQ(outside(g), 0);
            // The key reaches a text entry that the press has given the focus; the entry then
            // grows, and its ink with it.
            g->HandleKey('a');
            EXPECT_EQ(outside(g), 0);
            // What shows is what the dialog is: drawing it again from its ink changes nothing.
            const std::vector<uint16_t> shown = block(g);
            // If a press or key had left a stale pixel behind, or had missed one, this full redraw
            // would change the block.
            g->Redraw();
            EXPECT_EQ(block(g), shown);
        }
        delete g;
    }
    // The last case on its own: the elements still count towards the size, 2048 by 2048, though
    // without art they draw nothing. The ink is therefore empty, and even the checker has nothing
    // to do.
    GenericGump* g = Open(cases[std::size(cases) - 1].layout);
    EXPECT_EQ(g->width, 2048);
    EXPECT_TRUE(g->Ink().IsEmpty());
    const std::vector<uint16_t> empty = block(g);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), 2048 * 2048);
    delete g;
    UnicodeResetFonts();
}

TEST_F(GenericGumps, GroupedHtmlBoxesHideWithTheirPageAndGroupedHoversEnd) {
    // An HTML box inside a group shown on page 1: leaving the page hides it too.
    GenericGump* g = Open(
        "{page 1}{group 1}{htmlgump 0 0 50 50 0 1 1}{group 0}"
        "{button 60 0 2000 2001 0 2 0}{page 2}{text 0 0 0 0}",
        {u"html"});
    // The root's first element is the group, and the box is its first child. {group 0} puts the
    // button back at the root, so that it turns the page of the dialog and not that of the group.
    auto* html = static_cast<GenericGumpHtmlElement*>(g->root->firstChild);
    ASSERT_TRUE(html->IsHtml());
    EXPECT_TRUE(html->box->visible);
    Click(g, 65, 5);
    EXPECT_EQ(g->currentPage, 2);
    // The box is an object of its own with its own visible flag, so the page change has to reach
    // into the group and switch it off.
    EXPECT_FALSE(html->box->visible);
    delete g;

    // A virtue picture inside a group loses its hover text when the pointer leaves it.
    g = Open("{group 1}{gumppic 0 0 108 hue=2403 class=VirtueGumpItem}");
    auto* v = static_cast<VirtueGumpItem*>(g->root->firstChild);
    g->HandleMouseMove(5, 5);
    ASSERT_NE(v->hoverText, nullptr);
    EXPECT_FALSE(v->hoverText->text.empty());
    g->HandleMouseMove(250, 250);
    // The hover element stays and only its text is emptied, so the pointer to it is still valid
    // here.
    EXPECT_TRUE(v->hoverText->text.empty());
    delete g;
}

TEST_F(GenericGumps, HtmlBoxesShowTheSameAsABoxGivenItsTextFirst) {
    const std::vector<uint8_t> font = BlockFont();  // the texts lay out over several rows
    UnicodeSetFontData(0, font.data(), font.size());
    const std::u16string longText =
        u"<basefont color=#FF0000>many words that wrap</basefont> over rows <br>and rows<br>and more rows "
        u"until the box must scroll to show the last of them";
    struct Case {
        const char* layout;
        int32_t w, h, colour;
        bool background, scrollBar;
    };
    const Case cases[] = {
        {"{htmlgump 3 4 120 60 0 1 1}", 120, 60, 0, true, true},
        {"{htmlgump 0 0 120 60 0 0 1}", 120, 60, 0, false, true},
        {"{htmlgump 0 0 90 200 0 1 0}", 90, 200, 0, true, false},
        {"{htmlgump 0 0 60 30 0 0 0}", 60, 30, 0, false, false},
        {"{htmlgump 0 0 1 1 0 1 1}", 1, 1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        GenericGump* g = Open(c.layout, {longText});
        auto* html = static_cast<GenericGumpHtmlElement*>(g->root);
        ASSERT_TRUE(html->IsHtml());
        // The box as it is when its text comes before its size.
        const int32_t base = c.scrollBar && !c.background ? 0x7BDE : 1;
        // Without a background the style gains 0x80, and without a scroll bar it gains 4. These
        // values and the base colour have to match what the dialog gives its own box, or the
        // comparison below tells nothing.
        int32_t style = c.background ? 0x2002 : 0x2082;
        if (!c.scrollBar) style |= 4;
        auto* reference = new HTMLBox(nullptr, 0, style, 0, false);
        // The text goes in before the box has its size, and SetRect then has to lay it out. Size,
        // scroll range and pixels must come out the same as in the dialog's box.
        reference->SetHTML(longText.c_str(), base);
        reference->SetRect(html->x, html->y, c.w, c.h);
        const HTMLBox& box = *html->box;
        EXPECT_EQ(box.width, reference->width);
        EXPECT_EQ(box.height, reference->height);
        EXPECT_EQ(box.maxScroll, reference->maxScroll);
        EXPECT_EQ(box.scroll, reference->scroll);
        const size_t n = size_t(reference->width) * size_t(reference->height);
        const uint16_t* got = PixelBlockPixels(box.frames[0]);
        const uint16_t* want = PixelBlockPixels(reference->frames[0]);
        EXPECT_TRUE(std::equal(got, got + n, want));
        // A box of 1 by 1 has no room for text. For the others this makes sure that two empty
        // boxes do not pass as equal.
        if (c.w > 1) {
            EXPECT_TRUE(std::any_of(want, want + n, [](uint16_t p) { return p != 0; }));  // text shows
        }
        // The reference was made by the test and belongs to no dialog, so deleting the dialog
        // would not free it.
        delete reference;
        delete g;
    }
    UnicodeResetFonts();
}

// ---- presses -----------------------------------------------------------------------------------

TEST_F(GenericGumps, ButtonsReplyOrFlipOrComeBackWhenReleasedOutside) {
    GenericGump* g =
        Open("{button 0 0 2000 2001 0 2 1}{button 0 20 2000 2001 5 3 9}{page 2}{text 0 40 0 0}", {u"page two"});
    // Pressed then released outside: the normal face again, nothing sent, same page.
    g->OnLButtonDown(5, 5);
    // The pressed face is green, 0x03E0, and the normal one red or blue by format, 0x001F; the
    // same pixel tells which of them is shown.
    EXPECT_EQ(PixelBlockPixels(g->Block())[5 * g->width + 5], 0x03E0);
    g->OnLButtonUp(50, 5);
    EXPECT_EQ(PixelBlockPixels(g->Block())[5 * g->width + 5], 0x001F);
    EXPECT_EQ(g->currentPage, 1);
    EXPECT_EQ(g->pressed, nullptr);
    // A reply button with a page replies and closes; the page flip does not happen.
    Click(g, 5, 25);
    EXPECT_FALSE(IsOpen(g));
    const auto replies = Replies();
    // One reply in all also shows that the press released outside the first button sent nothing.
    ASSERT_EQ(replies.size(), 1u);
    const Reply r = Read(replies[0]);
    EXPECT_EQ(r.serial, 0x1234u);
    EXPECT_EQ(r.gumpId, 77u);
    EXPECT_EQ(r.button, 9u);
}

// A press, its release and a key paint the dialog once, when it is next drawn: what the screen
// shows at each frame is the dialog as it stands.
TEST_F(GenericGumps, EachFrameShowsTheDialogAsItStands) {
    gumptest::MakeBackBuffer(640, 480, 0);
    GenericGump* g = Open("{button 0 0 2000 2001 0 2 1}{checkbox 0 20 2010 2011 0 7}", {});
    g->x = 30;
    g->y = 40;
    const ScreenRect screen{0, 0, 640, 480};
    // Draws one frame and reads two screen pixels. With the dialog at 30, 40 the point 35, 45 is
    // its pixel 5, 5 on the button, and 35, 65 is 5, 25 on the check box.
    auto frame = [&] {
        g->Draw(screen);
        return std::pair{gumptest::BackPixel(35, 45), gumptest::BackPixel(35, 65)};
    };
    const auto first = frame();
    g->OnLButtonDown(5, 5);
    const auto pressed = frame();
    EXPECT_NE(pressed.first, first.first) << "the pressed face shows";
    EXPECT_EQ(pressed.second, first.second);
    // Three events without a frame between them: the next frame must show the outcome of them all,
    // the button up and the box checked.
    g->OnLButtonUp(50, 5);
    g->OnLButtonDown(5, 25);
    g->OnLButtonUp(5, 25);
    const auto checked = frame();
    EXPECT_EQ(checked.first, first.first) << "released outside: the normal face again";
    EXPECT_NE(checked.second, first.second) << "the box shows checked";
    delete g;
}

TEST_F(GenericGumps, CheckBoxesAndRadiosChangeOnlyWhenReleasedOnThem) {
    GenericGump* g = Open(
        "{checkbox 0 0 2010 2011 0 1}{group 1}{radio 20 0 2020 2021 1 11}{radio 40 0 2020 2021 0 12}"
        "{group 2}{radio 20 20 2020 2021 0 21}{radio 40 20 2020 2021 1 22}");
    const auto all = g->AllElements();
    // The states in layout order: check box 1, then radios 11, 12, 21 and 22. Groups are left out,
    // and the list taken above stays good because presses do not make elements anew.
    auto states = [&] {
        std::vector<int32_t> s;
        for (GenericGumpElement* e : all)
            if (e->kind != E::kGroup) s.push_back(e->state);
        return s;
    };
    g->OnLButtonDown(5, 5);
    g->OnLButtonUp(100, 100);  // outside: kept
    EXPECT_EQ(states(), (std::vector<int32_t>{0, 1, 0, 0, 1}));
    Click(g, 5, 5);
    EXPECT_EQ(states(), (std::vector<int32_t>{1, 1, 0, 0, 1}));
    EXPECT_EQ(PixelBlockPixels(g->Block())[5 * g->width + 5], 0x7C00);
    Click(g, 45, 5);  // group 1's other radio: group 2 keeps its own
    EXPECT_EQ(states(), (std::vector<int32_t>{1, 0, 1, 0, 1}));
    Click(g, 45, 5);  // a checked radio stays checked
    EXPECT_EQ(states(), (std::vector<int32_t>{1, 0, 1, 0, 1}));
    // Group 2 lies inside group 1, yet checking 21 clears only 22. Radio 12 in the outer group
    // keeps its mark.
    Click(g, 25, 25);
    EXPECT_EQ(states(), (std::vector<int32_t>{1, 0, 1, 1, 0}));
    // Called directly, this sends the reply and leaves the dialog open, so it still has to be
    // deleted below.
    g->SendReply(3);
    const auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    // A switch is listed only while it is checked, under the id from the layout's last number: the
    // box 1, then 12 and 21.
    EXPECT_EQ(Read(replies[0]).switches, (std::vector<uint32_t>{1, 12, 21}));
    delete g;
}

TEST_F(GenericGumps, RightClickClosesWithButtonZeroUnlessTheLayoutForbidsIt) {
    GenericGump* kept = Open("{noclose}{nodispose}{nomove}{gumppic 0 0 2000}");
    EXPECT_FALSE(kept->IsClosable());
    EXPECT_FALSE(kept->movable);
    kept->OnRButtonUp(1, 1);
    EXPECT_TRUE(IsOpen(kept));
    // Neither the right click nor the closing of all item dialogs may remove a dialog whose layout
    // forbids both.
    CGumpManager::CloseItemGumps();
    EXPECT_TRUE(IsOpen(kept));

    GenericGump* g = Open("{gumppic 0 0 2000}");
    g->OnRButtonUp(1, 1);
    EXPECT_FALSE(IsOpen(g));
    // With the serial 0 the right click still closes the dialog, but no reply is sent for it.
    GenericGump* silent = Open("{gumppic 0 0 2000}", {}, 0);
    silent->OnRButtonUp(1, 1);
    EXPECT_FALSE(IsOpen(silent));
    const auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);  // a serial of 0 never answers
    EXPECT_EQ(Read(replies[0]).button, 0u);
    delete kept;
}

TEST_F(GenericGumps, TheDialogIsDraggedByItsFaceButNotByAPressedElement) {
    GenericGump* g = Open("{gumppic 0 0 108}{button 40 0 2000 2001 0 2 1}");
    g->x = 100;
    g->y = 100;
    g->OnLButtonDown(5, 5);
    // The pointer went from 5, 5 to 15, 12, so the dialog moves by the difference of 10 and 7,
    // from 100, 100 to 110, 107.
    g->HandleMouseDrag(15, 12);
    EXPECT_EQ(g->x, 110);
    EXPECT_EQ(g->y, 107);
    g->OnLButtonUp(15, 12);
    g->OnLButtonDown(45, 5);
    // The press landed on the button, which holds it until the release, so the same kind of drag
    // leaves the dialog where it is.
    g->HandleMouseDrag(60, 20);
    EXPECT_EQ(g->x, 110);
    g->OnLButtonUp(45, 5);
    delete g;
}

// ---- text entries and texts ----------------------------------------------------------------------

TEST_F(GenericGumps, APressMovingTheFocusDrawsTheDialogAsItIsAfterThePress) {
    const std::vector<uint8_t> font = BlockFont();
    UnicodeSetFontData(0, font.data(), font.size());
    // The entries cover rows 0 to 19 and 30 to 49, and the label starts at 60. The presses below
    // therefore hit the first entry at 5, the second at 35, the label at 65 and nothing at 90; the
    // last two take the focus away.
    GenericGump* g = Open("{textentry 0 0 100 20 0 4 0}{textentry 0 30 100 20 0 5 1}{text 0 60 0 2}",
                          {u"first", u"second", u"label"});
    GenericGumpElement* first = g->root;
    GenericGumpElement* second = first->next;
    struct Press {
        int32_t y;
        GenericGumpElement* marked;  // null: no entry keeps the focus
    } presses[] = {{5, first}, {35, second}, {35, second}, {5, first}, {65, nullptr}, {35, second}, {90, nullptr}};
    for (const Press& p : presses) {
        SCOPED_TRACE(p.y);
        const size_t before = size_t(g->width) * size_t(g->height);
        // Copied before the click, because the press paints the dialog again.
        const std::vector<uint16_t> was(PixelBlockPixels(g->Block()), PixelBlockPixels(g->Block()) + before);
        const bool wasMarked = g->focused != nullptr;
        Click(g, 5, p.y);
        EXPECT_EQ(g->focused, p.marked);
        // The manager's focus and the dialog's own focused entry have to change together: the
        // dialog holds the keyboard exactly while one of its entries is marked.
        EXPECT_EQ(CGumpManager::GetFocusGump() == g, p.marked != nullptr);
        // The entry being edited shows an underscore after its text, and no other entry may show
        // one.
        for (GenericGumpElement* e : {first, second}) EXPECT_EQ(e->ShownText().back() == u'_', e == p.marked);
        // The block shows what the dialog is now: drawing it again changes nothing.
        const size_t n = size_t(g->width) * size_t(g->height);
        const std::vector<uint16_t> shown(PixelBlockPixels(g->Block()), PixelBlockPixels(g->Block()) + n);
        g->Redraw();
        // An ASSERT, since the comparison below reads as many pixels from the new block as the old
        // one had.
        ASSERT_EQ(size_t(g->width) * size_t(g->height), n);
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), PixelBlockPixels(g->Block())));
        // A mark that went shows at once.
        if (wasMarked && p.marked == nullptr) {
            // The sizes are compared first, so the pixels are only looked at when both copies are
            // equally long. A changed size counts as a visible change too.
            EXPECT_FALSE(n == before && std::equal(was.begin(), was.end(), shown.begin()));
        }
    }
    // Focus taken by something else unmarks the entry and draws the dialog at once.
    Click(g, 5, 5);
    const size_t n = size_t(g->width) * size_t(g->height);
    const std::vector<uint16_t> marked(PixelBlockPixels(g->Block()), PixelBlockPixels(g->Block()) + n);
    // Here no press reaches the dialog. The manager tells it of the loss, and the entry must drop
    // its mark and its state all the same.
    CGumpManager::KillFocus();
    EXPECT_EQ(first->state, 0);
    EXPECT_FALSE(std::equal(marked.begin(), marked.end(), PixelBlockPixels(g->Block())));
    delete g;
    UnicodeResetFonts();
}

TEST_F(GenericGumps, TextEntryKeys) {
    // One character short of the limit of 239, so the first key below still fits and the second
    // does not.
    GenericGump* g = Open("{textentry 0 0 300 20 0 4 0}", {std::u16string(238, u'a')});
    GenericGumpElement* entry = g->root;
    g->OnLButtonDown(5, 5);
    g->OnLButtonUp(5, 5);
    EXPECT_EQ(CGumpManager::GetFocusGump(), g);
    EXPECT_EQ(g->focused, entry);
    EXPECT_EQ(entry->ShownText().back(), u'_');
    // The steps build on each other. Key 8 and 0xE02E both take the last character off, while
    // 0xE025, 0xE028 and 9 leave the text alone, so the length goes 239, 239, 238, 237 and stays
    // there until the space.
    struct Step {
        uint32_t key;
        size_t length;
        char16_t last;
    } steps[] = {
        {'b', 239, u'b'}, {'c', 239, u'b'},  // full at 239
        {8, 238, u'a'},   {0xE02E, 237, u'a'}, {0xE025, 237, u'a'}, {0xE028, 237, u'a'},
        {9, 237, u'a'},   {' ', 238, u' '},    {0xE021, 238, u' '},  // no glyph for that key
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        g->HandleKey(s.key);
        EXPECT_EQ(entry->text.size(), s.length);
        EXPECT_EQ(entry->text.back(), s.last);
    }
    // Key 13 ends the editing and gives up the focus without adding a character.
    g->HandleKey(13);
    EXPECT_EQ(g->focused, nullptr);
    EXPECT_EQ(entry->state, 0);
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr);
    EXPECT_NE(entry->ShownText().back(), u'_');
    // Focus moved elsewhere ends the editing too.
    Click(g, 5, 5);
    EXPECT_EQ(entry->state, 1);
    CGumpManager::KillFocus();
    EXPECT_EQ(entry->state, 0);
    EXPECT_EQ(g->focused, nullptr);
    delete g;
}

TEST_F(GenericGumps, CroppedTextsEndInDotsOnlyWhenTheyDoNotFit) {
    // Measured with the face in use, so the cases sit right at the edge of fitting whatever the
    // glyph widths are.
    const int32_t four = UnicodeStringWidth(u"abcd");
    struct Case {
        int32_t boxWidth;
        bool cut;
    } cases[] = {{four + 10, false}, {four, false}, {four - 1, true}, {4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxWidth);
        // The layout asks for two pixels less than the width under test, as a cropped text has two
        // more than its box: with a box of four - 2 the text still fits uncut.
        GenericGump* g = Open("{croppedtext 0 0 " + std::to_string(c.boxWidth - 2) + " 18 0 0}", {u"abcd"});
        const std::u16string shown = g->root->ShownText();
        EXPECT_EQ(shown.size() >= 3 && shown.substr(shown.size() - 3) == u"...", c.cut)
            << std::string(shown.begin(), shown.end());
        if (c.cut) {
            const size_t kept = shown.size() - 3;
            // Characters are kept until they and the dots together reach the width. The next check
            // shows that one character fewer would not have reached it, so the count kept is the
            // smallest that does.
            EXPECT_GE(UnicodeCharsWidth(int32_t(kept), u"abcd") + UnicodeStringWidth(u"..."), c.boxWidth);
            // With nothing kept there is no shorter text to measure.
            if (kept > 0) {
                EXPECT_LT(UnicodeCharsWidth(int32_t(kept) - 1, u"abcd") + UnicodeStringWidth(u"..."), c.boxWidth);
            }
        }
        delete g;
    }
}

// ---- virtues -------------------------------------------------------------------------------------

TEST_F(GenericGumps, VirtuePicturesShowTheirLevelText) {
    // Only two of the ids in the table below have a text here, which shows that VirtueCliloc works
    // from the picture and its hue and does not need the text to exist.
    const std::vector<uint8_t> cliloc = mkdata::BuildCliloc({{1051016, "Compassion, level 2"}, {1051002, "Honor"}});
    LanguageManager::clilocTable().load(cliloc.data(), cliloc.size(), "cliloc.enu");
    // For picture 108 the hues lead to ids 8 apart: 5 gives 1051000, 1153 gives 1051008, 2403
    // gives 1051016 and 2405 gives 1051024. A picture that stands for no virtue, such as 104,
    // gives -1.
    struct Case {
        int32_t art, hue, cliloc;
    } cases[] = {{108, 2403, 1051016}, {108, 1153, 1051008}, {108, 2405, 1051024}, {108, 5, 1051000},
                 {105, 0, 1051002},    {106, 97, 1051031},   {104, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.art * 10000 + c.hue);
        GenericGump* g =
            Open("{gumppic 0 0 " + std::to_string(c.art) + " hue=" + std::to_string(c.hue) + " class=VirtueGumpItem}");
        auto* v = dynamic_cast<VirtueGumpItem*>(g->root);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->VirtueCliloc(), c.cliloc);
        delete g;
    }
    GenericGump* g = Open("{gumppic 0 0 108 hue=2403 class=VirtueGumpItem}");
    g->HandleMouseMove(5, 5);
    auto* v = static_cast<VirtueGumpItem*>(g->root);
    ASSERT_NE(v->hoverText, nullptr);
    // The text is shown with a space in front of it.
    EXPECT_EQ(v->hoverText->text, u" Compassion, level 2");
    EXPECT_EQ(v->hoverText->boxed, 1);
    EXPECT_EQ(v->hoverText->value1, 2403);
    // The hover text is centred on column 155, whatever its width.
    EXPECT_EQ(v->hoverText->x + v->hoverText->width / 2, 155);
    // The picture is only 30 wide, so the dialog has to grow until the hover text fits into it.
    EXPECT_GE(g->width, v->hoverText->x + v->hoverText->width);
    g->HandleMouseMove(200, 200);
    EXPECT_TRUE(v->hoverText->text.empty());
    EXPECT_EQ(v->hoverText->width, 0);
    delete g;
}

// The presses come at 0, 100 and 200 ms. The first two make a pair and send; the third may not
// pair with the second, or three presses would send twice. The fourth comes too late after the
// third to pair with it.
TEST_F(GenericGumps, TwoQuickPressesOnAVirtueSendTheShortReply) {
    gumptest::ScopedPlayer player(0x00ABCDEF);
    GenericGump* g = Open("{gumppic 0 0 110 class=VirtueGumpItem}");
    g->OnLButtonDown(5, 5);
    clock.advance(100);
    g->OnLButtonDown(5, 5);
    clock.advance(100);
    g->OnLButtonDown(5, 5);  // starts a new pair
    auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    // The id byte, the length and three 4-byte numbers: 3 + 12 = 15, without the counts of
    // switches and entries.
    EXPECT_EQ(replies[0].size(), 15u);
    // The serial is the player's and the dialog id is always 461 here, not the 0x1234 and 77 the
    // dialog was opened with. The picture's number stands in the place of the button.
    EXPECT_EQ(Be32(replies[0], 3), 0x00ABCDEFu);
    EXPECT_EQ(Be32(replies[0], 7), 461u);
    EXPECT_EQ(Be32(replies[0], 11), 110u);
    clock.advance(GetDoubleClickTime() + 1);
    g->OnLButtonDown(5, 5);
    EXPECT_EQ(Replies().size(), 1u);
    EXPECT_TRUE(IsOpen(g));
    delete g;
}

TEST_F(GenericGumps, TheTooltipIsTheGumpTextOfTheFirstElementWithOneUnderThePoint) {
    const std::vector<uint8_t> cliloc = mkdata::BuildCliloc({{500123, "Press to answer"}});
    LanguageManager::clilocTable().load(cliloc.data(), cliloc.size(), "cliloc.enu");
    // Only 500123 has a text in the table. The second picture has no tooltip, the third has -1 and
    // the fourth an id that is not in the table; all three must give an empty text.
    GenericGump* g = Open(
        "{gumppic 0 0 2000}{tooltip 500123}{gumppic 0 20 2000}{gumppic 0 40 2000}{tooltip -1}"
        "{gumppic 0 60 2000}{tooltip 500999}");
    // GetTooltipText takes screen points, unlike the presses. With the dialog at 100, 50 the point
    // 105, 75 is its pixel 5, 25, on the second picture.
    g->x = 100;
    g->y = 50;
    struct Case {
        int32_t screenX, screenY;
        std::u16string want;
    } cases[] = {{105, 55, u"Press to answer"}, {105, 75, u""}, {105, 95, u""}, {105, 115, u""}, {300, 300, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenY);
        CWideString text;
        g->GetTooltipText(text, c.screenX, c.screenY);
        // With no tooltip the string may hold a null pointer, which is read as empty here.
        EXPECT_EQ(std::u16string(text.GetText() ? text.GetText() : u""), c.want);
    }
    delete g;
}

// ---- the reply -----------------------------------------------------------------------------------

TEST_F(GenericGumps, TheReplyListsSwitchesAndEntriesInSubtreeOrderOnEveryPage) {
    GenericGump* g = Open(
        "{checkbox 0 0 2010 2011 1 1}{textentry 0 0 10 10 0 100 0}{group 1}"
        "{checkbox 0 0 2010 2011 1 2}{textentry 0 0 10 10 0 101 1}{group 2}"
        "{page 3}{checkbox 0 0 2010 2011 1 3}{textentry 0 0 10 10 0 102 2}{group 0}"
        "{checkbox 0 0 2010 2011 1 4}{checkbox 0 0 2010 2011 0 5}",
        {u"one", std::u16string(300, u'x'), u""});
    g->SendReply(6);
    const auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    const Reply r = Read(replies[0]);
    EXPECT_EQ(r.button, 6u);
    // cb1 and te100 at the root; group 1 holds cb2, te101 and group 2 (cb3 and te102 on page 3,
    // which is not shown); cb4 and cb5 back at the root.
    EXPECT_EQ(r.switches, (std::vector<uint32_t>{1, 2, 3, 4}));
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.entries[0], (std::pair<uint16_t, std::u16string>{100, u"one"}));
    // The text had 300 characters and is sent with the 239 that an entry can hold.
    EXPECT_EQ(r.entries[1], (std::pair<uint16_t, std::u16string>{101, std::u16string(239, u'x')}));
    // An empty entry is still listed, with a length of 0.
    EXPECT_EQ(r.entries[2], (std::pair<uint16_t, std::u16string>{102, u""}));
    delete g;
}

TEST_F(GenericGumps, AReplyPastTheMessageLengthDropsTheLastEntriesWithAReport) {
    std::string layout;
    const int32_t entries = 200;  // 200 x (4 + 478) bytes pass 65535
    for (int32_t i = 0; i < entries; ++i) layout += "{textentry 0 0 10 10 0 " + std::to_string(i) + " 0}";
    GenericGump* g = Open(layout, {std::u16string(239, u'y')});
    // Created after the dialog is open, so it captures only what building the reply reports.
    qxtest::ReportCapture reports;
    PacketBuffer msg;
    // Dropping entries is no failure: the message is still built, and its counts fit what it
    // holds.
    ASSERT_TRUE(g->BuildReply(1, msg));
    std::vector<uint8_t> bytes(msg.data(), msg.data() + msg.length());
    std::swap(bytes[1], bytes[2]);  // the length as the wire has it
    const Reply r = Read(bytes);
    // The fixed part takes 23 bytes, which leaves 65512. Divided by 482 bytes for each entry that
    // is 135, as 136 entries would need 65552. The ids count from 0, so the last one kept is 134.
    const size_t fit = (65535 - 23) / (4 + 478);
    EXPECT_EQ(r.entries.size(), fit);
    EXPECT_EQ(r.entries.back().first, fit - 1);
    EXPECT_TRUE(reports.contains("pass the message length"));
    delete g;
}

TEST_F(GenericGumps, OneCloseRequestClosesEveryDialogOfItsGumpId) {
    GenericGump* a = Open("{gumppic 0 0 2000}", {}, 0x10, 500);
    GenericGump* b = Open("{gumppic 0 0 2000}", {}, 0x11, 500);
    GenericGump* other = Open("{gumppic 0 0 2000}", {}, 0x12, 501);
    // After the id and length come the sub-command 0x0004, the dialog id 0x000001F4 = 500 and the
    // button 7, 13 bytes in all.
    std::vector<uint8_t> host{0xBF, 0, 0, 0x00, 0x04, 0x00, 0x00, 0x01, 0xF4, 0x00, 0x00, 0x00, 0x07};
    // The handlers expect the length in the byte order of the machine, while the other fields stay
    // highest byte first.
    WriteHostWord(host.data() + 1, uint16_t(host.size()));
    HandleGeneralInfo(host.data());
    EXPECT_FALSE(IsOpen(a));
    EXPECT_FALSE(IsOpen(b));
    EXPECT_TRUE(IsOpen(other));
    const auto replies = Replies();
    // Both dialogs with the id 500 answer, each under its own serial, with the button from the
    // request.
    ASSERT_EQ(replies.size(), 2u);
    std::vector<uint32_t> serials;
    for (const auto& m : replies) {
        const Reply r = Read(m);
        EXPECT_EQ(r.gumpId, 500u);
        EXPECT_EQ(r.button, 7u);
        serials.push_back(r.serial);
    }
    // Sorted, so that the test does not depend on the order in which the manager finds the
    // dialogs.
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<uint32_t>{0x10, 0x11}));
    // The other two were closed by the request and must not be deleted here.
    delete other;
}

// ---- the message ---------------------------------------------------------------------------------

std::vector<uint8_t> DialogMessage(const std::string& layout, const std::vector<std::u16string>& texts,
                                   int32_t countOverride = -1) {
    // Builds a dialog message: serial, dialog id, position, the layout with its length, then the
    // count of texts and each text with its length in characters. The length of the whole is left
    // at 0 until the end.
    std::vector<uint8_t> m{0xB0, 0, 0};
    auto u16 = [&](uint32_t v) {
        m.push_back(uint8_t(v >> 8));
        m.push_back(uint8_t(v));
    };
    auto u32 = [&](uint32_t v) {
        u16(v >> 16);
        u16(v);
    };
    u32(0x4455);
    u32(900);
    u32(30);
    u32(40);
    u16(uint32_t(layout.size()));
    m.insert(m.end(), layout.begin(), layout.end());
    // An override puts a false count in front of the real texts, to test a message that promises
    // more than it holds.
    u16(countOverride >= 0 ? uint32_t(countOverride) : uint32_t(texts.size()));
    for (const auto& t : texts) {
        u16(uint32_t(t.size()));
        for (char16_t c : t) u16(c);
    }
    // Only now is the total known. It is stored in the byte order of the machine, as the decoder
    // expects it.
    WriteHostWord(m.data() + 1, uint16_t(m.size()));
    return m;
}

TEST_F(GenericGumps, TheDialogMessageBuildsTheGumpAndChecksItsCounts) {
    qxtest::ReportCapture reports;
    qxtest::HiveEventRecorder hive;
    // The temporary message lives until the call returns. The dialog it opens is left to the
    // fixture, whose destructor shuts the manager down.
    HandleGenericGump(DialogMessage("{text 0 0 0 1}", {u"zero", u"one"}).data());
    auto* g = qxtest::WindowAs<GenericGump>(CGumpManager::FindGumpByName("generic gump"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->serial, 0x4455u);
    EXPECT_EQ(g->gumpId, 900u);
    EXPECT_EQ(g->x, 30);
    EXPECT_EQ(g->y, 40);
    EXPECT_EQ(g->root->text, u"one");
    EXPECT_EQ(CGumpManager::GetFrontGump(), g);
    EXPECT_EQ(hive.Count(51), 1u);

    GenericGumpMsg::Dialog d;
    // The count says 60000 but one text follows, so decoding must stop and fail when the message
    // runs out.
    EXPECT_FALSE(GenericGumpMsg::DecodeDialog(DialogMessage("{x}", {u"a"}, 60000).data(), d));
    std::vector<uint8_t> cut = DialogMessage("{x}", {u"abc"});
    // Two bytes are the last character of "abc", while the text's own length still says 3.
    cut.resize(cut.size() - 2);
    // The outer length is set to the shortened size, so the text's length is the only thing wrong
    // and has to be what the decoder notices.
    WriteHostWord(cut.data() + 1, uint16_t(cut.size()));
    EXPECT_FALSE(GenericGumpMsg::DecodeDialog(cut.data(), d));
    HandleGenericGump(cut.data());
    EXPECT_TRUE(reports.contains("HandleGenericGump: malformed message 0xB0"));
}

TEST_F(GenericGumps, MalformedDialogMessagesAreDropped) {
    const std::filesystem::path dir = std::filesystem::path(QX_TEST_DATA_DIR) / "malformed" / "generic_gump";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The length is written to bytes 1 and 2, so a shorter file cannot be used.
        ASSERT_GE(bytes.size(), 3u);
        // Whatever length the file holds is replaced by its true size, so the decoder is never
        // told of more bytes than the buffer has.
        WriteHostWord(bytes.data() + 1, uint16_t(bytes.size()));
        GenericGumpMsg::Dialog d;
        const bool ok = GenericGumpMsg::DecodeDialog(bytes.data(), d);
        // Either result is accepted. What counts is that decoding ends normally and that a dialog
        // made from such a message keeps to its limits.
        if (ok) {
            // A message that decodes still makes a bounded dialog.
            GenericGump* g = new GenericGump(d.x, d.y, d.layout, d.texts, d.serial, d.gumpId);
            EXPECT_LE(g->width, GenericGump::kMaxSide);
            EXPECT_LE(g->ElementCount(), GenericGump::kMaxElements);
            delete g;
        }
        ++files;
    }
    // An empty directory would otherwise pass without testing anything.
    EXPECT_GE(files, 1u);
}

}  // namespace
