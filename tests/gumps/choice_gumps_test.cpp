// The server's choice windows on their own: the object picker's scrolling and double presses,
// the string picker's radio boxes, the text query's answer, the hue pickers' numbers and
// drawing bounds, ParseColour, and the popup menu (its forms, placement and the answers it
// ignores). Art comes from memory: the install's gump pictures and item pictures of chosen
// widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/window_as.h"
#include "world/static_draw.h"
#include "support/gump_fixture.h"
#include "graphics/pixel_format.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/hue_gump.h"
#include "gumps/mouse_manager.h"
#include "gumps/picker_gumps.h"
#include "gumps/popup_menu.h"
#include "gumps/feature_flags.h"
#include "gumps/window_handles.h"
#include "app/handlers/general_info_handlers.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "support/window_art.h"
#include "world/tile_data.h"
#include "support/world_objects_fixture.h"

namespace {

// Tests the choice windows by calling their mouse, key and button handlers directly, then reading
// the gump's fields and the messages it sent. Replies are read back byte by byte from the captured
// messages, which pile up over a whole test, so several tests count or take the last one. The
// clock moves only when a test advances it, so two presses in a row count as a double press. Popup
// menus have their own fixture on top of this one, which turns context menus on and hands finished
// packets to the general info handler. Teardown closes windows before the captured connection and
// the world go away.
class ChoiceLayer : public testing::Test {
protected:
    ChoiceLayer() { ResetFeatureFlags(); }
    ~ChoiceLayer() override {
        // The menu is closed while the record still points to it; clearing the record first would
        // lose that pointer.
        ClosePopupMenu();
        PopupMenuData() = PopupMenuDataRecord{};
        CGumpManager::shutdown();  // the gumps answer while the connection still exists
        CGumpManager::startup();
        ResetFeatureFlags();
    }
    // Item graphics whose pictures are as wide as their number says (graphic 44: 44 wide).
    void PutItemPicture(int32_t graphic, int32_t width, int32_t height = 30) { art.PutItem(graphic, width, height); }
    // Returns copies of every message so far whose first byte is the id, oldest first. Nothing is
    // cleared between the cases of one test, so callers compare with an earlier count or use
    // back().
    std::vector<std::vector<uint8_t>> SentWith(uint8_t id) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : sent.All())
            if (m[0] == id) out.push_back(m);
        return out;
    }
    // Reads four bytes, high byte first: 40 00 09 99 gives 0x40000999. Each byte is widened to
    // unsigned before the shift, since a top byte of 0x80 or more would reach the sign bit of an
    // int. The caller must know that the message reaches at + 3.
    static uint32_t Be32(const std::vector<uint8_t>& m, size_t at) {
        return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
    }
    static uint16_t Be16(const std::vector<uint8_t>& m, size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); }

    // Members are built in this order and destroyed in reverse, after the destructor body has run,
    // so the gumps closed there still have a clock, a world and a message sink.
    qxtest::FakeClock clock{50000};
    worldtest::ObjectWorld world;
    gumptest::GumpLayer layer;
    gumptest::SentMessages sent;
    qxtest::WindowArt art{{.unicodeFaces = 1}};
};

// Opens a picker whose serial 0x7C01 and menu id 9 come back in the answer. Without hues each
// entry gets hue 0; given hues must match the graphics in number, as nothing here checks it. The
// picker stays open until a test deletes it, an input closes it or the fixture shuts the manager
// down.
CObjPickerGump* NewPicker(const std::vector<uint16_t>& graphics, const std::vector<uint16_t>& hues = {}) {
    std::vector<std::string> names;
    for (uint16_t g : graphics) names.push_back("item " + std::to_string(g));
    auto* p = new CObjPickerGump(0, 0, "Pick", 0x7C01, 9, graphics,
                                 hues.empty() ? std::vector<uint16_t>(graphics.size(), 0) : hues, names);
    CGumpManager::AddGump(p, nullptr, 1);
    return p;
}

// ---- object picker -------------------------------------------------------------------------

TEST_F(ChoiceLayer, ObjectPickerScrollOffsetsFollowThePictureWidth) {
    PutItemPicture(44, 44);
    PutItemPicture(50, 50);
    // The offsets run until they pass the picture. At 44 wide, five steps of 9 go from 1 to 46, or
    // leftwards from 43 to -2. At 50 wide, four steps of 11 reach 45, then two steps of 3 reach
    // 51.
    struct Case {
        uint16_t graphic;
        bool right;
        std::vector<int32_t> offsets;
    } cases[] = {
        {44, true, {1, 10, 19, 28, 37, 46}},
        {44, false, {43, 34, 25, 16, 7, -2}},
        {50, true, {1, 12, 23, 34, 45, 48, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.graphic) + (c.right ? " right" : " left"));
        // Equal entries, so the expected offsets depend on one width whichever neighbour is
        // measured.
        CObjPickerGump* p = NewPicker({c.graphic, c.graphic, c.graphic});
        // Scrolling left needs an entry before the first visible one, so the picker starts at
        // entry 1 and should end at 0.
        if (!c.right) p->firstVisible = 1;
        (c.right ? CObjPickerGump::ScrollRight : CObjPickerGump::ScrollLeft)(p);
        std::vector<int32_t> seen{p->scrollOffset};
        // The cap of 20 turns a scroll that never ends into a failed comparison instead of a hang.
        while (p->animating && seen.size() < 20) {
            p->Update();
            seen.push_back(p->scrollOffset);
        }
        EXPECT_EQ(seen, c.offsets);
        EXPECT_EQ(p->firstVisible, c.right ? 1 : 0);
        delete p;
    }
}

TEST_F(ChoiceLayer, NarrowPicturesStillScrollToTheirEnd) {
    // Under 10 pixels the design's step truncates to 0: the scroll must still move and end.
    for (int32_t w = 1; w <= 12; ++w) {
        PutItemPicture(100 + w, w);
        for (bool right : {true, false}) {
            SCOPED_TRACE(std::to_string(w) + (right ? " right" : " left"));
            CObjPickerGump* p = NewPicker({uint16_t(100 + w), uint16_t(100 + w)});
            if (!right) p->firstVisible = 1;
            (right ? CObjPickerGump::ScrollRight : CObjPickerGump::ScrollLeft)(p);
            int ticks = 0;
            // At one pixel per tick even the widest picture, 12, is done well before 40 ticks, so
            // reaching the cap means the scroll is stuck.
            while (p->animating && ticks < 40) {
                const int32_t before = p->scrollOffset;
                p->Update();
                // Each tick must move strictly in the scroll's direction; an offset that stays put
                // for one tick already fails.
                EXPECT_TRUE(right ? p->scrollOffset > before : p->scrollOffset < before);
                ++ticks;
            }
            EXPECT_FALSE(p->animating);
            EXPECT_EQ(p->firstVisible, right ? 1 : 0);
            delete p;
        }
    }
}

// With no pictures, redrawing the strip paints exactly its rectangle (bounds included, cut to
// the block) dark and leaves every other pixel as it was.
TEST_F(ChoiceLayer, TheEmptyStripIsDarkExactlyInsideItsBounds) {
    // The block sizes cut the strip in different places. A block of kStripRight + 5 by
    // kStripBottom + 5 leaves four untouched columns and rows beyond the strip, while kStripLeft +
    // 1 by kStripTop + 1 holds just one strip pixel, its top left corner.
    struct Case {
        int32_t w, h;  // 0: the picker's own block
    } cases[] = {{0, 0},    {CObjPickerGump::kStripRight + 5, CObjPickerGump::kStripBottom + 5},
                 {100, 60}, {CObjPickerGump::kStripLeft + 1, CObjPickerGump::kStripTop + 1},
                 {30, 30},  {300, 20}};
    const uint16_t dark = GraphicManager::RGBToPixel(8, 8, 8);
    const uint16_t marker = 0x1234;
    // If the two colours were equal, painted and untouched pixels could not be told apart and the
    // count below would prove nothing.
    ASSERT_NE(dark, marker);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        CObjPickerGump* p = NewPicker({});
        ASSERT_NE(p->frames, nullptr);
        // The old block is freed before the pointer is overwritten, since nothing else here keeps
        // hold of it.
        if (c.w > 0) {
            FreePixelBlock(p->frames[0], "strip test");
            p->frames[0] = AllocPixelBlock(c.w, c.h, "strip test");
        }
        uint16_t* block = p->frames[0];
        ASSERT_NE(block, nullptr);
        // The size is read from the block itself, because after the swap it no longer matches the
        // picker's own.
        const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
        uint16_t* px = PixelBlockPixels(block);
        std::fill_n(px, size_t(bw) * size_t(bh), marker);
        p->DrawStrip();
        int32_t wrong = 0;
        for (int32_t yy = 0; yy < bh; ++yy)
            for (int32_t xx = 0; xx < bw; ++xx) {
                // The bounds are inclusive on all four sides, so the columns kStripLeft and
                // kStripRight are both dark.
                const bool inside = xx >= CObjPickerGump::kStripLeft && xx <= CObjPickerGump::kStripRight &&
                                    yy >= CObjPickerGump::kStripTop && yy <= CObjPickerGump::kStripBottom;
                // Wrong pixels are counted, so a bad fill gives one failure per size and not one
                // for each pixel.
                wrong += px[size_t(yy) * size_t(bw) + size_t(xx)] != (inside ? dark : marker) ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
        delete p;
    }
}

TEST_F(ChoiceLayer, ObjectPickerScrollsNowhereWithOneEntryOrWhileMoving) {
    PutItemPicture(44, 44);
    CObjPickerGump* one = NewPicker({44});
    CObjPickerGump::ScrollRight(one);
    CObjPickerGump::ScrollLeft(one);
    EXPECT_FALSE(one->animating);
    CObjPickerGump* two = NewPicker({44, 44});
    CObjPickerGump::ScrollRight(two);
    CObjPickerGump::ScrollRight(two);  // ignored while animating
    // A right scroll starts at offset 1, and no Update has run since.
    EXPECT_EQ(two->scrollOffset, 1);
}

TEST_F(ChoiceLayer, ADoublePressOnAPictureChoosesItAndTheAnswerCarriesIt) {
    PutItemPicture(44, 44);
    PutItemPicture(50, 50);
    // The index in the answer counts from 1, and 0 means no choice. With pictures 44 and 50 wide,
    // x = kStripLeft + 49 lies 5 pixels into the second picture, which gives index 2, graphic 50
    // and hue 7. The strip's first column belongs to no picture.
    struct Case {
        const char* name;
        int32_t x;
        uint16_t index, graphic, hue;
    } cases[] = {
        {"left edge column", CObjPickerGump::kStripLeft, 0, 0, 0},
        {"first picture", CObjPickerGump::kStripLeft + 10, 1, 44, 0},
        {"second picture", CObjPickerGump::kStripLeft + 44 + 5, 2, 50, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPickerGump* p = NewPicker({44, 50, 44}, {0, 7, 0});
        const int32_t y = CObjPickerGump::kStripTop + 20;
        // The clock stands still between the two presses, so the second falls within the double
        // click time.
        p->OnLButtonDown(c.x, y);
        p->OnLButtonUp(c.x, y);
        p->OnLButtonDown(c.x, y);
        p->OnLButtonUp(c.x, y);  // a choice closes the picker
        // Only the edge column leaves the picker open, so p is used again in that case alone. The
        // right button then closes it, and the answer carries zeros.
        if (c.index == 0) {
            EXPECT_EQ(p->chosen, 0);
            p->OnRButtonUp(0, 0);  // closed without a choice
        }
        const auto answers = SentWith(0x7D);
        ASSERT_FALSE(answers.empty());
        const auto& m = answers.back();
        // The answer's layout: serial at byte 1, menu id at 5, index at 7, graphic at 9 and hue at
        // 11.
        EXPECT_EQ(Be32(m, 1), 0x7C01u);
        EXPECT_EQ(Be16(m, 5), 9);
        EXPECT_EQ(Be16(m, 7), c.index);
        EXPECT_EQ(Be16(m, 9), c.graphic);
        EXPECT_EQ(Be16(m, 11), c.hue);
    }
    EXPECT_EQ(CGumpManager::FindGumpByName("objpicker gump"), nullptr);
}

TEST_F(ChoiceLayer, AHeldPressDragsThePickerAndChoosesNothing) {
    PutItemPicture(44, 44);
    CObjPickerGump* p = NewPicker({44, 44});
    const int32_t x = CObjPickerGump::kStripLeft + 10, y = CObjPickerGump::kStripTop + 10;
    p->OnLButtonDown(x, y);
    // One tick past the double click time the held press becomes a drag. The idle handler makes
    // that change, so it must run after the clock has moved.
    clock.advance(GetDoubleClickTime() + 1);
    p->HandleMouseIdle();
    EXPECT_TRUE(p->press.dragging);
    p->OnLButtonUp(x, y);
    EXPECT_EQ(p->chosen, 0);
    EXPECT_TRUE(SentWith(0x7D).empty());
}

TEST_F(ChoiceLayer, HoveringAPictureNamesIt) {
    PutItemPicture(44, 44);
    CObjPickerGump* p = NewPicker({44, 44});
    // With pictures 44 wide, 50 pixels into the strip is 6 pixels into the second one. hovered
    // counts from 0, unlike the index in the answer, and is -1 over no picture.
    p->HandleMouseMove(CObjPickerGump::kStripLeft + 50, CObjPickerGump::kStripTop + 5);
    EXPECT_EQ(p->hovered, 1);
    EXPECT_STREQ(p->label->GetText(), "item 44");
    p->HandleMouseMove(10, 10);
    EXPECT_EQ(p->hovered, -1);
    EXPECT_STREQ(p->label->GetText(), "");
}

TEST_F(ChoiceLayer, AnEntrySentWithoutANameIsCalledByItsTileName) {
    PutItemPicture(44, 44);
    PutItemPicture(45, 44);
    TileDataItem barrel;
    barrel.flags = 0x4000;  // "a"
    std::strcpy(barrel.name, "barrel");
    // The tile record is in place before the picker is built, so the name is there whenever the
    // picker looks it up.
    TileData::SetItemRecord(45, barrel);
    // Built by hand because NewPicker names every entry, and here the second name must be empty.
    auto* p = new CObjPickerGump(0, 0, "Pick", 0x7C01, 9, {44, 45}, {0, 0}, {"a named thing", ""});
    CGumpManager::AddGump(p, nullptr, 1);
    p->HandleMouseMove(CObjPickerGump::kStripLeft + 50, CObjPickerGump::kStripTop + 5);
    ASSERT_EQ(p->hovered, 1);
    EXPECT_STREQ(p->label->GetText(), "a barrel");
    p->HandleMouseMove(CObjPickerGump::kStripLeft + 5, CObjPickerGump::kStripTop + 5);
    EXPECT_STREQ(p->label->GetText(), "a named thing") << "a sent name stays";
}

// ---- string picker -------------------------------------------------------------------------

TEST_F(ChoiceLayer, StringPickerBoxesActAsRadiosAndAcceptNeedsOne) {
    auto* p = new CStringPickerGump("Choose", 0x55, 3, {0, 0x30, 0}, {"Red", "Green", "Blue"});
    CGumpManager::AddGump(p, nullptr, 1);
    CGumpManager::SetModalGump(p);
    // With no box checked, Accept opens a message box and sends nothing; the picker stays usable
    // for the steps below.
    CStringPickerGump::Accept(p);
    EXPECT_NE(CGumpManager::GetModalGump(), p) << "the message box takes the modal place";
    EXPECT_TRUE(SentWith(0x7D).empty());
    ASSERT_EQ(p->boxes.size(), 3u);
    // A box changes on a full click, so the press and the release both land inside it.
    auto toggle = [](CToggleControlGump* box) {
        box->OnLButtonDown(2, 2);
        box->OnLButtonUp(2, 2);
    };
    toggle(p->boxes[0]);
    toggle(p->boxes[1]);
    EXPECT_FALSE(p->boxes[0]->checked);
    EXPECT_TRUE(p->boxes[1]->checked);
    toggle(p->boxes[1]);  // a choice cannot be withdrawn
    EXPECT_TRUE(p->boxes[1]->checked);
    CStringPickerGump::Accept(p);
    const auto answers = SentWith(0x7D);
    ASSERT_EQ(answers.size(), 1u);
    // Box 1 is answered as 2, since the index counts from 1. The next word is that entry's own
    // value, 0x30, and the last is 0.
    EXPECT_EQ(Be16(answers[0], 7), 2);
    EXPECT_EQ(Be16(answers[0], 9), 0x30);
    EXPECT_EQ(Be16(answers[0], 11), 0);
}

TEST_F(ChoiceLayer, StringPickerCancelAndRightClickAnswerZero) {
    // Empty lists give a picker with no boxes, which must still have its fixed width and be
    // closable.
    auto* p = new CStringPickerGump("Choose", 0x55, 3, {}, {});
    CGumpManager::AddGump(p, nullptr, 1);
    EXPECT_EQ(p->width, CStringPickerGump::kWidth);
    p->OnRButtonUp(1, 1);
    const auto answers = SentWith(0x7D);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Be16(answers[0], 7), 0);
    EXPECT_EQ(CGumpManager::FindGumpByName("stringpicker gump"), nullptr);
}

// ---- text query ----------------------------------------------------------------------------

TEST_F(ChoiceLayer, QueryAnswersByStyle) {
    // Enter answers with button 1, Escape with button 0. Escape is answered only if cancel is 1,
    // and the typed text goes along even then. Style 3 has no input field, so its text is empty.
    struct Case {
        const char* name;
        uint8_t style, cancel;
        bool escape;
        const char* typed;
        uint8_t button;
        std::string text;
        bool answered;
    } cases[] = {
        {"number", 2, 0, false, "42", 1, "42", true},      {"text", 1, 1, false, "Rex", 1, "Rex", true},
        {"escape offered", 1, 1, true, "x", 0, "x", true}, {"escape refused", 1, 0, true, "x", 0, "", false},
        {"no field", 3, 0, false, "", 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = SentWith(0xAC).size();
        auto* q = new CStringQueryGump(0xAB01, 42, "How?", c.cancel, c.style, 100, "0-100");
        CGumpManager::AddGump(q, nullptr, 1);
        q->TakeFocus();
        EXPECT_EQ(CGumpManager::GetModalGump(), q);
        EXPECT_FALSE(q->IsClosable());
        // Keys go straight to the field; the check on input skips the loop for the style without
        // one.
        for (const char* k = c.typed; *k && q->input; ++k) q->input->HandleKey(uint32_t(*k));
        if (c.escape)
            q->HandleEscape();
        else
            q->HandleEnter();
        const auto answers = SentWith(0xAC);
        // A refused Escape leaves the query open, so the test deletes it. On the answered paths q
        // is not touched again.
        if (!c.answered) {
            EXPECT_EQ(answers.size(), before);
            delete q;
            continue;
        }
        ASSERT_EQ(answers.size(), before + 1);
        const auto& m = answers.back();
        EXPECT_EQ(Be32(m, 3), 0xAB01u);
        EXPECT_EQ(Be16(m, 7), 42);
        EXPECT_EQ(m[9], c.button);
        // The length counts the closing zero: "42" is sent as 3 and an empty text as 1. The next
        // check relies on that zero to end the string at byte 12.
        EXPECT_EQ(Be16(m, 10), c.text.size() + 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[12])), c.text);
    }
}

TEST_F(ChoiceLayer, QueryTextLimitIsTheFieldsBuffer) {
    // A limit of 100000 from the server is cut down to what the field can hold.
    auto* q = new CStringQueryGump(1, 2, "Long?", 0, 1, 100000, "");
    CGumpManager::AddGump(q, nullptr, 1);
    ASSERT_NE(q->input, nullptr);
    EXPECT_EQ(q->input->maximum, CInputControlGump::kMaxText);
}

// ---- hue pickers ---------------------------------------------------------------------------

TEST_F(ChoiceLayer, HuePickerNumbers) {
    // A hue is 2 + step + 5 times the swatch's index, with steps 0 to 4. Hue 3 is therefore swatch
    // 0 at step 1.
    auto* h = new CHueGump(0x9501, 0x0E77, 0x30);
    CGumpManager::AddGump(h, nullptr, 1);
    EXPECT_EQ(h->selectedHue, 3);
    EXPECT_EQ(h->step, 1);
    // Hue 3 at step 1: the plus marks row 0, column 0.
    const uint16_t* px = PixelBlockPixels(h->frames[0]);
    EXPECT_EQ(px[size_t(38) * size_t(h->width) + 38], 0x7fff);
    CHueGump::Lighter(h);
    CHueGump::Lighter(h);
    CHueGump::Lighter(h);
    CHueGump::Lighter(h);  // beyond 4: nothing
    EXPECT_EQ(h->step, 4);
    // The last swatch has index 199, so its hue at step 4 is 199 * 5 + 4 + 2 = 1001.
    h->OnLButtonDown(CHueGump::kGridRight, CHueGump::kGridBottom);  // the last swatch
    EXPECT_EQ(h->selectedHue, 995 + 4 + 2);
    EXPECT_TRUE(HueGridDrag());
    h->OnLButtonUp(0, 0);
    // The thumb runs from 0 to 90 and maps onto steps 0 to 4. The swatch stays selected while the
    // step changes, so the hue goes from 1001 to 997 and back.
    h->HandleThumbMove(0, 90, h->slider);
    EXPECT_EQ(h->step, 0);
    EXPECT_EQ(h->selectedHue, 997);
    h->HandleThumbMove(90, 90, h->slider);
    EXPECT_EQ(h->step, 4);
    EXPECT_EQ(h->selectedHue, 1001);
    h->OnRButtonUp(0, 0);  // the server's picker is only confirmed
    EXPECT_EQ(CGumpManager::FindGumpByName("hue gump"), h);
    // The destructor sends the answer, so the message can be read only after the delete.
    delete h;  // the OK button's action
    const auto answers = SentWith(0x95);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Be32(answers[0], 1), 0x9501u);
    EXPECT_EQ(Be16(answers[0], 5), 0x0E77);
    EXPECT_EQ(Be16(answers[0], 7), 1001);
}

TEST_F(ChoiceLayer, TheOptionsPickerClosesOnTheRightButtonWithoutAnswering) {
    auto* h = new CHueGump(100, 100, 120, true, "Sample", 3);
    CGumpManager::AddGump(h, nullptr, 1);
    // With options set, the right button closes the picker, where the server's picker ignores it,
    // and the destructor sends no 0x95.
    h->options = true;
    h->OnRButtonUp(0, 0);
    EXPECT_EQ(CGumpManager::FindGumpByName("hue gump"), nullptr);
    EXPECT_FALSE(HuePickerCancelled()) << "cleared by the destructor";
    EXPECT_TRUE(SentWith(0x95).empty());
}

TEST_F(ChoiceLayer, HuePickerDrawsOnlyInsideItsBlock) {
    // The grid, marker and preview places are fixed; a small or missing background must not let
    // them write outside the block (the sanitizer watches).
    PutItemPicture(0x30, 40, 40);
    // The pair 0, 0 stands for a missing picture, which must give a picker of width 0.
    for (auto [w, h] : {std::pair{20, 20}, std::pair{200, 60}, std::pair{0, 0}}) {
        SCOPED_TRACE(w);
        if (w == 0)
            art.RemoveGump(CHueGump::kArt);
        else
            art.PutGump(CHueGump::kArt, w, h);
        auto* g = new CHueGump(1, 2, 0x30);
        CGumpManager::AddGump(g, nullptr, 1);
        EXPECT_EQ(g->width, w);
        // Hue 1001 is the last swatch, (1001 - 2) / 5 = 199, so the marker is drawn at the grid's
        // far corner, where a small block is most easily overrun.
        g->selectedHue = 1001;
        g->DrawSwatches();
        // The other form of the picker draws a caption and a sample, so it is run against the same
        // small background.
        auto* c = new CHueGump(0, 0, 120, true, "A caption", 500);
        CGumpManager::AddGump(c, nullptr, 1);
        c->DrawSwatches();
        delete g;
        delete c;
    }
}

TEST(HueControlCells, LayoutsAndRowStarts) {
    // Layout 0 counts down the columns: 1001 + row + 8 * column. The last column is the exception,
    // holding 1057 in all eight rows instead of rising to 1064.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(CHueControl::CellValue(0, r, 7), 1057u);
    EXPECT_EQ(CHueControl::CellValue(0, 0, 0), 1001u);
    EXPECT_EQ(CHueControl::CellValue(0, 3, 1), 1001u + 3 + 8);
    EXPECT_EQ(CHueControl::CellValue(1, 7, 5), 1148u);
    EXPECT_EQ(CHueControl::CellValue(9, 0, 0), 1001u) << "an unknown layout is layout 0";
    // The row starts of layout 4 go through 101, 201, 401 and 801 and add one on each round, but
    // row 0 begins at 201. Row 3 therefore opens the next round at 102, and row 7 the one after at
    // 103.
    const uint32_t starts[] = {201, 401, 801, 102, 202, 402, 802, 103, 203};
    for (int r = 0; r < 9; ++r) EXPECT_EQ(CHueControl::CellValue(4, r, 0), starts[r]) << r;
    // Along a row of layout 3 the value grows by 5 per column, so column 19 is 801 + 95 = 896.
    EXPECT_EQ(CHueControl::CellValue(3, 2, 19), 801u + 5 * 19);
    int32_t rows = 0, columns = 0;
    CHueControl::LayoutShape(5, rows, columns);
    EXPECT_EQ(rows, 50);
    EXPECT_EQ(columns, 20);
}

TEST_F(ChoiceLayer, HueControlSelectsAndHidesAfterAClick) {
    gumptest::TestGump* owner = gumptest::AddTestGump(0, 0, 200, 200);
    // Layout 0 has eight columns, so a control 80 wide gets cells of 10. Pick::First selects the
    // first cell, 1001.
    auto* c = new CHueControl(10, 10, 80, 80, 0, owner, 0, CHueControl::Pick::First);
    CGumpManager::AddGump(c, owner, 1);
    EXPECT_EQ(c->selectedValue, 1001);
    EXPECT_EQ(c->cellWidth, 10);
    // 75 / 10 is column 7 and 5 / 10 is row 0, which gives 1001 + 56 = 1057. The click also hides
    // the control.
    c->OnLButtonDown(75, 5);  // column 7
    EXPECT_EQ(c->selectedColumn, 7);
    EXPECT_EQ(c->selectedValue, 1057);
    EXPECT_FALSE(c->visible);
    c->HandleMouseMove(500, 500);  // clamped into the grid
    EXPECT_EQ(c->selectedRow, 7);
    EXPECT_EQ(c->selectedColumn, 7);
}

TEST(ParseColourForms, HashDecimalAndNegative) {
    // Each 8-bit channel keeps its top five bits: FF becomes 31, 80 becomes 16 and 00 stays 0.
    const int32_t orange = (31 << 10) | (16 << 5) | 0;
    // Text after # is read as hex digits and plain text as a decimal number; both end as a 15-bit
    // colour. A negative number comes back unchanged. In "#F" the red channel reads as F0, which
    // shifts down to 30.
    struct Case {
        const char* text;
        int32_t colour;
    } cases[] = {
        {"#FF8000", orange},
        {"#ff8000", orange},
        {"16744448", orange},  // 255 * 65536 + 128 * 256
        {"-42", -42},
        {"#GG8000", 16 << 5},       // a bad digit counts 0
        {"#F", (0xF0 >> 3) << 10},  // the missing digits count 0
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseColour(c.text), c.colour) << c.text;
    EXPECT_EQ(ParseColour(nullptr), 0);
}

// ---- popup menus ---------------------------------------------------------------------------

class PopupMenus : public ChoiceLayer {
protected:
    PopupMenus() {
        // The base constructor has just cleared the flags, so this must come after it; without
        // flag 0x08 a request is refused.
        SetCharacterListFlags(0x08);
        gumptest::MakeBackBuffer(640, 480, 0);
        // The menus below belong to this mobile. It must be in the world, since a menu for an
        // unknown serial is dropped.
        guard = new CMobile(0x2002, 400, 0);
        guard->PlaceInWorld(100, 100, 0);
    }
    // Runs before the base destructor, so a menu still open there is closed after its mobile has
    // gone.
    ~PopupMenus() override { CObjectManager::ClearWorld(); }

    // A 0xBF 0x14 as the handler receives it.
    static std::vector<uint8_t> Menu(uint32_t serial, const std::vector<std::vector<uint16_t>>& entries) {
        std::vector<uint8_t> m = {0xBF, 0, 0, 0, 0x14, 0, 1};
        for (int s = 24; s >= 0; s -= 8) m.push_back(uint8_t(serial >> s));
        m.push_back(uint8_t(entries.size()));
        for (const auto& e : entries)
            for (uint16_t w : e) {
                m.push_back(uint8_t(w >> 8));
                m.push_back(uint8_t(w));
            }
        // The length is written last, when the size is known, and in the machine's own byte order,
        // unlike the words around it, which go high byte first.
        const uint16_t n = uint16_t(m.size());
        std::memcpy(&m[1], &n, 2);
        return m;
    }
    // The handler gets only a pointer, so the length inside the packet must match the vector or it
    // would read past the end.
    void Deliver(const std::vector<uint8_t>& m) { HandleGeneralInfo(m.data()); }

    CMobile* guard = nullptr;
};

TEST_F(PopupMenus, ShortFormLeavesHiddenRowsForTheMoreButton) {
    MouseManager::SetPosition(100, 100);
    ASSERT_EQ(RequestPopupMenu(0x2002), 1);
    const auto requests = SentWith(0xBF);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Be16(requests[0], 3), 0x13);
    EXPECT_EQ(Be32(requests[0], 5), 0x2002u);
    // Flags 0x04 and 0x80 together announce one word, 0x40 another, 0x20 the colour.
    Deliver(
        Menu(0x2002, {{1, 6100, 0}, {2, 6101, 0x02}, {3, 6102, 0x04 | 0x80, 9}, {4, 6103, 0x40 | 0x20, 10, 0x7C00}}));
    ASSERT_TRUE(IsPopupMenuOpen());
    ASSERT_EQ(PopupMenuData().entries.size(), 4u);
    EXPECT_EQ(PopupMenuData().entries[2].fieldA, 9);
    EXPECT_EQ(PopupMenuData().entries[3].fieldB, 10);
    EXPECT_EQ(PopupMenuData().entries[3].colour, 0x7C00);
    // The packet carries a short text number, and 3000000 is added to it: 6100 becomes 3006100.
    EXPECT_EQ(PopupMenuData().entries[0].textNumber, 3006100);
    CPopupMenuMgr* menu = PopupMenuData().menu;
    ASSERT_NE(menu, nullptr);
    // Entry 2 has flag 0x02, which keeps it out of the short form, so three of the four entries
    // get rows and the more button appears.
    EXPECT_EQ(menu->rowCount, 3);
    EXPECT_EQ(menu->tags, (std::vector<uint16_t>{1, 3, 4}));
    ASSERT_TRUE(menu->moreButton);
    // The more button's action only marks the wish; the next tick replaces the menu.
    auto* more = qxtest::WindowAs<CButtonGump>(menu->firstChild);
    more->OnLButtonDown(1, 1);
    more->OnLButtonUp(1, 1);
    EXPECT_EQ(PopupMenuData().menu, menu);
    CGumpManager::Update();
    // The tick replaced the menu, so the pointer must be fetched again; the old one is no longer
    // valid.
    menu = PopupMenuData().menu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->mode, PopupMenuMode::Full);
    EXPECT_EQ(menu->rowCount, 4);
    EXPECT_FALSE(menu->moreButton);
    EXPECT_EQ(SentWith(0xBF).size(), 1u) << "no new request";
    // A row click answers with its tag and closes the menu.
    menu->OnLButtonUp(CPopupMenuMgr::kMargin + 1, CPopupMenuMgr::kMargin + menu->rowHeight + 1);
    const auto choices = SentWith(0xBF);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(Be16(choices[1], 3), 0x15);
    EXPECT_EQ(Be32(choices[1], 5), 0x2002u);
    // The click fell in the second row, index 1. The answer carries the entry's tag, 2, not the
    // row's index; this is the entry the short form left out.
    EXPECT_EQ(Be16(choices[1], 9), 2);
    EXPECT_FALSE(IsPopupMenuOpen());
}

TEST_F(PopupMenus, AnEmptyMenuIsItsMarginsAndAMarginClickChoosesNothing) {
    RequestPopupMenu(0x2002);
    Deliver(Menu(0x2002, {}));
    CPopupMenuMgr* menu = PopupMenuData().menu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->width, 24);
    EXPECT_EQ(menu->height, 24);
    menu->OnLButtonUp(2, 2);
    // The one message is the request itself; the click in the margin closes the menu without
    // sending a choice.
    EXPECT_EQ(SentWith(0xBF).size(), 1u);
    EXPECT_FALSE(IsPopupMenuOpen());
}

TEST_F(PopupMenus, PlacementKeepsTheMenuInsideTheWindow) {
    struct Case {
        int32_t pressX, pressY;
        bool atEdge;
    } cases[] = {{100, 100, false}, {630, 470, true}};
    for (const Case& c : cases) {
        MouseManager::SetPosition(c.pressX, c.pressY);
        RequestPopupMenu(0x2002);
        // The place is set after the request and before the delivery, because the menu is
        // positioned when its packet arrives.
        PopupMenuData().menuX = c.pressX;
        PopupMenuData().menuY = c.pressY;
        Deliver(Menu(0x2002, {{1, 6100, 0}}));
        CPopupMenuMgr* menu = PopupMenuData().menu;
        ASSERT_NE(menu, nullptr);
        if (c.atEdge) {
            // Pressed too near the corner, the menu moves back until its right and bottom edges
            // are 10 pixels inside the window, at 630 and 470.
            EXPECT_EQ(menu->x, 640 - menu->width - 10);
            EXPECT_EQ(menu->y, 480 - menu->height - 10);
        } else {
            EXPECT_EQ(menu->x, c.pressX);
            EXPECT_EQ(menu->y, c.pressY);
        }
        EXPECT_TRUE(PopupMenuHitTest(menu->x + 1, menu->y + 1));
        EXPECT_FALSE(PopupMenuHitTest(menu->x - 1, menu->y));
    }
}

TEST_F(PopupMenus, StaleOrUnknownAnswersAndTruncatedMenusAreIgnored) {
    qxtest::ReportCapture reports;
    RequestPopupMenu(0x2002);
    Deliver(Menu(0x2002, {{1, 6100, 0}}));
    CPopupMenuMgr* first = PopupMenuData().menu;
    ASSERT_NE(first, nullptr);
    RequestPopupMenu(0x40000999);  // a second request closes the first menu at once
    EXPECT_FALSE(IsPopupMenuOpen());
    // Only the latest request counts, so a late answer for 0x2002 no longer matches 0x40000999.
    Deliver(Menu(0x2002, {{1, 6100, 0}}));  // the answer to the first request
    EXPECT_FALSE(IsPopupMenuOpen());
    Deliver(Menu(0x40000999, {{1, 6100, 0}}));  // an object nobody knows
    EXPECT_FALSE(IsPopupMenuOpen());
    RequestPopupMenu(0x2002);
    // The whole packet is 12 + 8 + 6 = 26 bytes. Cut to 23, it has a complete first entry and half
    // of the second, and even so no menu may open.
    std::vector<uint8_t> cut = Menu(0x2002, {{1, 6100, 0x20, 5}, {2, 6101, 0}});
    cut.resize(cut.size() - 3);
    // The length is rewritten to the cut size, so the handler meets a packet that ends too early
    // and not a wrong length.
    const uint16_t n = uint16_t(cut.size());
    std::memcpy(&cut[1], &n, 2);
    Deliver(cut);
    EXPECT_FALSE(IsPopupMenuOpen());
    // One report for the whole test: the stale answer and the unknown object are dropped without
    // being called malformed.
    EXPECT_EQ(reports.count("malformed"), 1u);
}

TEST_F(PopupMenus, ContextMenusOffSendsNothing) {
    ResetFeatureFlags();
    EXPECT_EQ(RequestPopupMenu(0x2002), 0);
    EXPECT_TRUE(SentWith(0xBF).empty());
}

TEST_F(PopupMenus, HoverHighlightsTheRowAgainAfterLeaving) {
    // The hover highlight is kept on the player, so one must exist for as long as the menu does.
    gumptest::ScopedPlayer you;
    RequestPopupMenu(0x2002);
    Deliver(Menu(0x2002, {{1, 6100, 0}, {2, 6101, 0}}));
    CPopupMenuMgr* menu = PopupMenuData().menu;
    ASSERT_NE(menu, nullptr);
    const int32_t y = CPopupMenuMgr::kMargin + menu->rowHeight + 2;
    menu->HandleMouseMove(CPopupMenuMgr::kMargin + 1, y);
    EXPECT_EQ(menu->highlightedRow, 1);
    EXPECT_EQ(you.player->HoverHighlightSerial, 0x2002u) << "the world shows whose menu it is";
    EXPECT_EQ(you.player->HoverHighlightGump, WindowHandles::Of(menu));
    // Counts highlight pixels in the text area of the second row. The block is fetched anew on
    // each call, so a redraw that replaces it does no harm.
    auto highlighted = [&] {
        const uint16_t* px = PixelBlockPixels(menu->frames[0]);
        int32_t n = 0;
        for (int32_t yy = CPopupMenuMgr::kMargin + menu->rowHeight; yy < CPopupMenuMgr::kMargin + 2 * menu->rowHeight;
             ++yy)
            for (int32_t xx = CPopupMenuMgr::kMargin; xx < CPopupMenuMgr::kMargin + menu->maxTextWidth; ++xx)
                n += px[size_t(yy) * size_t(menu->width) + size_t(xx)] == CPopupMenuMgr::kHighlightColour ? 1 : 0;
        return n;
    };
    // The text covers part of the row's background, so more than half the area is asked for and
    // not all of it.
    EXPECT_GT(highlighted(), menu->rowHeight * menu->maxTextWidth / 2);
    menu->HandleMouseMoveAway();
    EXPECT_EQ(menu->highlightedRow, -1);
    EXPECT_EQ(highlighted(), 0);
    // The same point again: leaving must have forgotten the row, or this move would look like no
    // change and draw nothing.
    menu->HandleMouseMove(CPopupMenuMgr::kMargin + 1, y);
    EXPECT_EQ(menu->highlightedRow, 1);
    menu->OnRButtonUp(0, 0);
    EXPECT_FALSE(IsPopupMenuOpen());
    EXPECT_EQ(you.player->HoverHighlightSerial, 0u) << "the closed menu takes its highlight along";
    EXPECT_EQ(you.player->HoverHighlightGump, nullptr);
}

TEST_F(PopupMenus, ThePointerOverAnotherGumpClearsTheHoverHighlight) {
    gumptest::ScopedPlayer you;
    RequestPopupMenu(0x2002);
    Deliver(Menu(0x2002, {{1, 6100, 0}}));
    CPopupMenuMgr* menu = PopupMenuData().menu;
    ASSERT_NE(menu, nullptr);
    // This test goes through the mouse manager instead of calling the menu's handlers, so Update
    // has to notice by itself what the pointer enters and leaves.
    MouseManager::SetPosition(menu->x + CPopupMenuMgr::kMargin + 1, menu->y + CPopupMenuMgr::kMargin + 1);
    MouseManager::Update();
    EXPECT_EQ(you.player->HoverHighlightSerial, 0x2002u) << "the pointer on the menu highlights its object";
    MouseManager::SetPosition(menu->x + menu->width + 40, menu->y + menu->height + 40);
    MouseManager::Update();
    EXPECT_EQ(you.player->HoverHighlightSerial, 0u);
    EXPECT_EQ(you.player->HoverHighlightGump, nullptr);
    EXPECT_TRUE(IsPopupMenuOpen()) << "only the highlight goes; the menu stays open";
}

}  // namespace
