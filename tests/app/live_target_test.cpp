// The server's choices in the running client: the whole program starts on a generated install
// (SDL's dummy video driver) against the loopback test shard, logs in through the window
// procedure, and answers what the shard asks: a target by clicking an item and another by
// Escape, a UTF-16 prompt, both pickers, a number query, a hue, and the context menu of the
// shard's guard (its short form, the "more" button, then a row of the full form). The shard
// logs every answer decoded; the test reads its log.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "chat/input_window.h"
#include "app/app.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "world/draw_item.h"
#include "world/picking.h"
#include "graphics/skip_draw_handler.h"
#include "gumps/gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/hue_gump.h"
#include "gumps/gump_input.h"
#include "gumps/picker_gumps.h"
#include "gumps/popup_menu.h"
#include "app/handlers/target_handlers.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_choices.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "window_look.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

// Drives the running client through a chain of questions from the shard and compares the answers
// in the shard's log with what was clicked or typed. The scenario's steps form the chain: a step
// waits for a condition, then acts on the gump or world object it finds, and the step that sees an
// answer logged asks the next question. Actions take their click points from live gumps and drawn
// objects, and save what they read in locals of the test. The expectations run after the program
// has ended, on those locals and the log.
constexpr auto kLimit = std::chrono::seconds(60);
// Both serials must exist in the shard's world: the first step waits until the client knows them.
// They come back in the expected notes, the item in the prompt's answer and the guard as 0x2002 in
// the menu's.
constexpr uint32_t kItem = 0x40000101;
constexpr uint32_t kGuard = 0x00002002;

using testshard::Choice;

// Starts out invalid at -1, so a search that finds nothing can return a default Point, and callers
// test valid() before clicking.
struct Point {
    int32_t x = -1, y = -1;
    bool valid() const { return x >= 0; }
};

// A window point where the world picks the object (searched over its drawn rectangle).
Point PointOnObject(CObj* object) {
    // The rectangle is only where to look: transparent parts or another object in front may own a
    // point in it, so the picking itself decides. The scan starts a third of the way down and
    // takes the first hit, row by row. Picking works in game area coordinates, so the offsets are
    // added for the window.
    const ScreenRect r = object->ScreenRectOf();
    for (int32_t y = r.top + (r.bottom - r.top) / 3; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            if (PickObjectAtScreenPoint(x, y, PickLand::Ignore) == object)
                return Point{x + GameAreaOffsetX(), y + GameAreaOffsetY()};
    return {};
}

// The centre of a gump, or of a point inside it, in window coordinates.
Point ScreenOf(CGump* g, int32_t gx, int32_t gy) {
    // GumpToScreenCoords rewrites its arguments in place, hence the copies.
    int32_t sx = gx, sy = gy;
    g->GumpToScreenCoords(sx, sy);
    return Point{sx, sy};
}
Point CentreOf(CGump* g) { return ScreenOf(g, g->width / 2, g->height / 2); }

template <class T>
T* Find(const char* nameTag) {
    // The cast is unchecked: T must be the class of the gump registered under that name. The steps
    // wait until the result is not null before their actions use it.
    return static_cast<T*>(CGumpManager::FindGumpByName(nameTag));
}

class LiveTarget : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the shard would still be started on a broken fixture.
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        o.contextMenus = true;
        StartShard(o, 120000);
    }

    // The note of the shard's first logged message whose note starts with `prefix`, or empty.
    std::string ShardNote(const std::string& prefix) const {
        // rfind with position 0 can match only at the start of the note, which makes it a prefix
        // test.
        for (const auto& m : shard->Log())
            if (m.note.rfind(prefix, 0) == 0) return m.note;
        return {};
    }
    // Counts over the whole log since the shard started, not since the last question.
    size_t ShardNotes(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& m : shard->Log()) n += m.note.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(LiveTarget, TheRunningClientAnswersTheShardsChoices) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    // The steps capture these locals by reference and fill them while the program runs, so they
    // must outlive RunProgram.
    bool timedOut = false;
    std::string itemNote;
    qxtest::WindowLook shortMenuLook;
    const qxtest::TextRecording recording;
    int32_t shortRows = -1, fullRows = -1;
    bool moreShown = false;
    uint16_t pickedHue = 0;
    std::string unnamedLabel;

    auto click = [&](Point p) { s.ClickOverPasses(qxtest::Point{p.x, p.y}); };
    // The shard's answer, noted in its log; then its next question.
    auto answered = [&](const std::string& prefix) {
        // Holds as soon as one such note exists, so every prefix waited for must be new to the
        // log: "picker 0x7C01" and "picker 0x7C02" are told apart by their ids. The prefix is
        // captured by value because the condition is tested long after this call.
        return qxtest::Network("the shard's note \"" + prefix + "\"",
                               [this, prefix] { return ShardNotes(prefix) > 0; });
    };
    // Returns an action rather than asking at once: the question goes out when its step is
    // reached, not while the scenario is being built.
    auto ask = [this](Choice choice) { return [this, choice] { shard->RequestChoice(choice); }; };
    auto up = [](const char* what, std::function<bool()> holds) { return qxtest::Network(what, std::move(holds)); };

    // The gumps are drawn over the world for the presentation only (what lies under them is put
    // back afterwards): a shot of them is taken as the frame goes to the window.
    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the item and the guard",
                              [] {
                                  return CObjectManager::FindObject(kItem) != nullptr &&
                                         CObjectManager::FindObject(kGuard) != nullptr;
                              }) &&
               qxtest::Passes(10),  // a few frames drawn: the world can be picked
           ask(Choice::Target));
    s.Step("a target: click the item", up("targeting", [] { return Targeting::Active(); }), [&] {
        CDynamicObj* item = CObjectManager::FindObject(kItem);
        const Point p = PointOnObject(item);
        if (!p.valid()) return s.Fail("the item is not where the picking looks", 2);
        // The expected note is built from the client's own view of the item at the moment of the
        // click, so the later comparison also checks that client and shard agree on position and
        // graphic. The id is appended there.
        char note[96];
        std::snprintf(note, sizeof note, "target object 0x%X at %d,%d,%d graphic 0x%X", kItem, item->x, item->y,
                      item->z, item->graphic);
        itemNote = note;
        click(p);
    });
    s.Step("the target answered", answered("target object"), ask(Choice::Target));
    s.Step("a second target: Escape", up("targeting", [] { return Targeting::Active(); }),
           [] { qxtest::PostKey(qxp::VK_ESCAPE, 0x1B); });
    s.Step("the target cancelled", answered("target cancel"), ask(Choice::UnicodePrompt));
    // Waiting for the pending flag matters: typed earlier, the text would be an ordinary chat
    // line.
    s.Step("the prompt", up("the prompt pending", [] { return TextPrompt().pending; }), [] {
        // Typed into the chat input line: Enter answers the prompt instead of speaking.
        qxtest::Type("Rex");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    s.Step("the prompt answered", answered("uprompt"), ask(Choice::StringPicker));
    s.Step("the string picker: the second box, then OK",
           up("the string picker", [] { return Find<CStringPickerGump>("stringpicker gump") != nullptr; }), [&] {
               auto* picker = Find<CStringPickerGump>("stringpicker gump");
               // The count is checked before boxes[1] is used, and being modal is part of what is
               // tested.
               if (picker->boxes.size() != 3 || CGumpManager::GetModalGump() != picker)
                   return s.Fail("the string picker is not a modal window of three boxes", 8);
               click(CentreOf(picker->boxes[1]));
               // A point inside the OK button, measured up from the bottom edge because the
               // window's height is not fixed here.
               click(ScreenOf(picker, 160 + 20, picker->height - 44 + 10));
           });
    s.Step("the string picker answered", answered("picker 0x7C01"), ask(Choice::ObjectPicker));
    s.Step("the object picker: the pointer on its second picture, sent without a name",
           up("the object picker", [] { return Find<CObjPickerGump>("objpicker gump") != nullptr; }), [&] {
               auto* picker = Find<CObjPickerGump>("objpicker gump");
               // The pictures stand side by side from kStripLeft, so the second begins one picture
               // width further on; 3 more pixels land inside it. A missing image counts as zero
               // width.
               const RleImage* first = GetArtImage(0x4000 + picker->graphics[0]);
               const Point p = ScreenOf(picker, CObjPickerGump::kStripLeft + (first ? first->Width() : 0) + 3,
                                        CObjPickerGump::kStripBottom - 3);
               s.Later([p] { qxp::TranslateMouseMove(p.x, p.y); });
           });
    s.Step("the object picker: a double press on its third picture",
           up("the second picture named",
              [] {
                  auto* picker = Find<CObjPickerGump>("objpicker gump");
                  // hovered counts from 0, so 1 is the second picture. The label is read in this
                  // step, before the pointer moves on and the name changes.
                  return picker != nullptr && picker->hovered == 1;
              }),
           [&] {
               auto* picker = Find<CObjPickerGump>("objpicker gump");
               unnamedLabel = picker->label != nullptr ? picker->label->GetText() : "";
               int32_t at = CObjPickerGump::kStripLeft;
               // Adds up the widths of the first two pictures to reach the third: with widths of
               // 44 and 30 it starts 74 pixels from kStripLeft, and the press falls at 77.
               for (int i = 0; i < 2; ++i) {
                   const RleImage* image = GetArtImage(0x4000 + picker->graphics[size_t(i)]);
                   at += image ? image->Width() : 0;
               }
               const Point p = ScreenOf(picker, at + 3, CObjPickerGump::kStripBottom - 3);
               s.Later([p] { qxp::TranslateMouseMove(p.x, p.y); });
               // Queued separately after the move, so the pointer is already on the third picture
               // when the two press and release pairs arrive together as a double press.
               s.Later([p] {
                   qxp::TranslateMouseButton(qxp::MouseButton::Left, true, p.x, p.y);
                   qxp::TranslateMouseButton(qxp::MouseButton::Left, false, p.x, p.y);
                   qxp::TranslateMouseButton(qxp::MouseButton::Left, true, p.x, p.y);
                   qxp::TranslateMouseButton(qxp::MouseButton::Left, false, p.x, p.y);
               });
           });
    s.Step("the object picker answered", answered("picker 0x7C02"), ask(Choice::Query));
    s.Step("the query: 42 and Enter",
           up("the query window", [] { return Find<CStringQueryGump>("Stringquery gump") != nullptr; }), [] {
               qxtest::Type("42");
               qxtest::PostKey(qxp::VK_RETURN, u'\r');
           });
    s.Step("the query answered", answered("query"), ask(Choice::Hue));
    s.Step("the hue picker: row 1, column 2, then OK",
           up("the hue picker", [] { return Find<CHueGump>("hue gump") != nullptr; }), [&] {
               auto* hue = Find<CHueGump>("hue gump");
               // Grid cells are 8 pixels square and counted from 0: column 2 has its centre at 2 *
               // 8 + 4 = 20, row 1 at 8 + 4 = 12. The hue is read from the gump at the very point
               // clicked next, to be compared with the shard's answer.
               pickedHue = hue->HueAt(CHueGump::kGridLeft + 2 * 8 + 4, CHueGump::kGridTop + 8 + 4);
               click(ScreenOf(hue, CHueGump::kGridLeft + 2 * 8 + 4, CHueGump::kGridTop + 8 + 4));
               click(ScreenOf(hue, 208 + 20, 138 + 12));
           });
    s.Step("the guard's context menu", answered("hue"), [&] {
        const Point p = PointOnObject(CObjectManager::FindObject(kGuard));
        if (!p.valid()) return s.Fail("the guard is not where the picking looks", 15);
        click(p);
    });
    // Tests the pointer as well as the open flag, because the actions that follow dereference the
    // menu.
    auto menuOpen = [] { return IsPopupMenuOpen() && PopupMenuData().menu != nullptr; };
    s.Step("the short menu", up("the context menu", menuOpen) && qxtest::Passes(6),  // drawn a few times
           [&] {
               CPopupMenuMgr* menu = PopupMenuData().menu;
               shortRows = menu->rowCount;
               moreShown = menu->moreButton;
           });
    s.Step(
        "look at the short menu", up("the context menu presented", [&] { return menuOpen(); }) && qxtest::Frames(1),
        [&] {
            // The look is taken here, from a presented frame, while the short menu is still up;
            // the next step replaces it.
            const qxtest::PresentedFrame& f = qxtest::LastPresented();
            // The guard offers no hiring: that entry is shown greyed, as it cannot be chosen.
            shortMenuLook = qxtest::LookAt(PopupMenuData().menu, qxtest::Frame{f.width, f.height, f.pixels}, {u"Hire"});
        });
    s.Step("more", up("the context menu", menuOpen), [&] {
        CPopupMenuMgr* menu = PopupMenuData().menu;
        if (!menu->firstChild) return s.Fail("the short menu has no more button", 16);
        click(CentreOf(menu->firstChild));  // "more"
    });
    s.Step("the full menu",
           up("the full context menu",
              [] {
                  // An open menu is not enough, as the short one is open too: the mode tells them
                  // apart. The null test covers passes with no menu while it is being reopened.
                  CPopupMenuMgr* menu = PopupMenuData().menu;
                  return menu != nullptr && menu->mode == PopupMenuMode::Full;
              }),
           [&] {
               CPopupMenuMgr* menu = PopupMenuData().menu;
               fullRows = menu->rowCount;
               // The fifth row of the full menu: "Sell", tag 5.
               click(ScreenOf(menu, CPopupMenuMgr::kMargin + 4,
                              CPopupMenuMgr::kMargin + 4 * menu->rowHeight + menu->rowHeight / 2));
           });
    s.Step("the menu answered", answered("menu choice"));
    // Up to here the steps were only registered; this call runs the client and the scenario
    // together until the end or the time limit.
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    // Not fatal, so after a timeout the checks below still show which answers reached the shard.
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();

    EXPECT_EQ(ShardNote("target object"), itemNote + " id 0x7A12");
    EXPECT_EQ(ShardNote("target cancel"), "target cancel id 0x7A12");
    EXPECT_EQ(ShardNote("uprompt"), "uprompt 0x40000101 id 0xBEF0 type 1 text 'Rex'");
    // The logged index counts from 1: boxes[1] was clicked and 2 is reported. The object picker's
    // third picture likewise gives index 3.
    EXPECT_EQ(ShardNote("picker 0x7C01"), "picker 0x7C01 menu 7 index 2 graphic 0x31 hue 0");
    EXPECT_EQ(ShardNote("picker 0x7C02"), "picker 0x7C02 menu 8 index 3 graphic 0x30 hue 33");
    EXPECT_EQ(unnamedLabel, "a wooden chest") << "an entry sent without a name takes its tile data name";
    EXPECT_EQ(ShardNote("query"), "query 0xAB01 id 42 button 1 length 3 text '42'");
    // Row 1, column 2 in rows of 20 is cell 22, and 22 * 5 + 1 + 2 = 113. This pins the gump's own
    // mapping; the next check pins what was sent.
    EXPECT_EQ(pickedHue, (1 * 20 + 2) * 5 + 1 + 2);
    EXPECT_EQ(ShardNote("hue"), "hue 0x9501 word 0xE77 hue " + std::to_string(pickedHue));
    EXPECT_EQ(ShardNote("menu request"), "menu request 0x2002");
    EXPECT_EQ(ShardNotes("menu request"), 1u) << "the more button reopens without asking again";
    EXPECT_EQ(ShardNote("menu choice"), "menu choice 0x2002 tag 5");
    EXPECT_EQ(shortRows, 4);
    EXPECT_TRUE(moreShown);
    EXPECT_EQ(fullRows, 6);
    // The menu's look is still being tuned: what it must show, not how.
    EXPECT_TRUE(shortMenuLook.onScreen) << "the menu lies wholly on the screen";
    for (const char16_t* shown : {u"Talk", u"Hire", u"Bank", u"Train"})
        EXPECT_TRUE(qxtest::Shows(shortMenuLook, shown))
            << "the menu shows \"" << std::string(shown, shown + std::char_traits<char16_t>::length(shown)) << "\"";
    // Each fault becomes a separate failure that does not stop the test, so they are reported
    // together.
    for (const std::string& fault : shortMenuLook.faults) ADD_FAILURE() << fault;
    // Keeps the next check meaningful: a menu that drew nothing would have no overdrawn pixels
    // either.
    EXPECT_GT(shortMenuLook.ownPixels, 0u);
    EXPECT_EQ(shortMenuLook.overdrawn, 0u)
        << "no world over the menu, here: " << shortMenuLook.overdrawnAt.left << "," << shortMenuLook.overdrawnAt.top
        << " to " << shortMenuLook.overdrawnAt.right << "," << shortMenuLook.overdrawnAt.bottom;
}

}  // namespace
