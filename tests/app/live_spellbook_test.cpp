// The spellbook as the running client shows it: the whole program starts on a generated install
// against the loopback test shard, logs in, and has the shard lay its spellbook beside the
// player. A double click on the book (through the window procedure and the real picking) makes
// the shard open it (0x24 with the spellbook window id) and send its spells; the window shows
// the index of the first circles. A click on an index row turns to the spell's
// spread (a drag that starts on a name leaves the book in place, one from the page moves it), a
// spell dragged off its icon becomes a spell icon on the desktop, and a double click on a spell
// casts it (the shard logs the cast) and minimises the book.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_props.h"
#include "testshard/test_shard.h"
#include "windows/icon_gump.h"
#include "gumps/gump_menubar.h"
#include "windows/spellbook_gump.h"
#include "window_look.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

struct Seen {
    bool timedOut = false;
    bool entered = false;
    bool opened = false;
    int32_t type = -1, pageCount = -1, spellCount = -1;
    qxtest::WindowLook look;
    int32_t pageAfterRow = -1;
    // The book's place before and after a drag that started on a spell's name in the index,
    // and after one that started on the page beside the names.
    std::pair<int32_t, int32_t> beforeNameDrag{-1, -1}, afterNameDrag{-2, -2}, afterPageDrag{-3, -3};
    bool iconMade = false;
    bool minimisedAfterCast = false;
    int32_t lastSpell = -1;
    std::u16string tooltip;
};

class LiveSpellbook : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.spellbookContent = true;
        StartShard(options, 90000);
    }
    bool ShardNoted(const std::string& note) const {
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.note == note) return true;
        return false;
    }
};

TEST_F(LiveSpellbook, TheBookOpensWithItsSpellsCastsAndLetsASpellOut) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    const qxtest::TextRecording recording;
    Seen seen;
    int dragStep = 0;
    qxtest::Point press;
    auto book = [] { return FindOpenSpellbook(1); };

    s.CaptureFrames();
    s.LogIn({630, 470});
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [&] {
               seen.entered = true;
               shard->RequestProps();
           });
    s.Step("the book beside the player", qxtest::Network("the spellbook item", [] {
               CDynamicObj* item = CObjectManager::FindObject(testshard::kPropsBook);
               return item != nullptr && item->IsSpellbook();
           }));
    // Drawn where the picking finds it.
    s.Step("use the book", qxtest::Passes(4), [&] {
        const qxtest::Point at = qxtest::ScreenPointOfObject(CObjectManager::FindObject(testshard::kPropsBook));
        if (!at.found()) return s.Fail("the book is not where the picking looks");
        qxtest::Click(at);
        qxtest::Click(at);
    });
    s.Step("the book's window",
           qxtest::Network("the open book with four spells",
                           [&] {
                               CSpellbookGump* w = book();
                               return w != nullptr && w->spellCount >= 4;
                           }),
           [&] {
               CSpellbookGump* w = book();
               seen.opened = true;
               seen.type = w->GetBookType();
               seen.pageCount = w->pageCount;
               seen.spellCount = w->spellCount;
               qxp::TranslateMouseMove(5, 5);  // the pointer off the book
           });
    s.Step("look at the window", qxtest::Passes(3), [&] {
        if (book() == nullptr) return s.Fail("the book went");
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        seen.look = qxtest::LookAt(book(), qxtest::Frame{f.width, f.height, f.pixels});
    });
    // A press on a name is not a handle of the book: dragged, the book stays where it is.
    s.Step("press a spell's name", qxtest::Now(), [&] {
        int32_t w = 0, rh = 0, top = 0;
        FontManager::GetStringExtent(9, "Aq", &w, &rh, &top);
        seen.beforeNameDrag = {book()->x, book()->y};
        press = qxtest::ScreenPointOfGump(book(), 80, 48 + 1);  // the first circle's first row
        qxtest::Press(press);
    });
    s.Step("drag the name", qxtest::Now(), [&] { qxp::TranslateMouseMove(press.x + 30, press.y + 24); });
    s.Step("drag the name on", qxtest::Passes(2), [&] { qxp::TranslateMouseMove(press.x + 45, press.y + 36); });
    s.Step("release the name", qxtest::Passes(2), [&] {
        seen.afterNameDrag = {book()->x, book()->y};
        qxtest::Release({press.x + 45, press.y + 36});
    });
    // The same drag from the page below the names moves the book, as ever.
    s.Step("press the page", qxtest::Passes(12), [&] {
        press = qxtest::ScreenPointOfGump(book(), 120, 150);
        qxtest::Press(press);
    });
    s.Step("drag the page", qxtest::Now(), [&] { qxp::TranslateMouseMove(press.x + 30, press.y + 24); });
    s.Step("drag the page on", qxtest::Passes(2), [&] { qxp::TranslateMouseMove(press.x + 45, press.y + 36); });
    // The drag follows the pointer at the next update, however busy the machine.
    s.Step("release the page",
           qxtest::Until("the book following the drag",
                         [&] {
                             return book()->x == seen.beforeNameDrag.first + 45 &&
                                    book()->y == seen.beforeNameDrag.second + 36;
                         }),
           [&] {
               seen.afterPageDrag = {book()->x, book()->y};
               qxtest::Release({press.x + 45, press.y + 36});
           });
    s.Step("click an index row", qxtest::Passes(12), [&] {  // the drags' presses are long forgotten
        // The first circle's second row: spell 3, the book's second spell.
        int32_t w = 0, rh = 0, top = 0;
        FontManager::GetStringExtent(9, "Aq", &w, &rh, &top);
        qxtest::Click(qxtest::ScreenPointOfGump(book(), 80, 48 + rh + 1));
    });
    // A single click acts once the double-click time has passed.
    s.Step("the spell's spread", qxtest::Until("a page other than the index", [&] { return book()->currentPage != 1; }),
           [&] {
               seen.pageAfterRow = book()->currentPage;
               press = qxtest::ScreenPointOfGump(book(), 56 + 22, 40 + 22);  // the middle of spell 1's icon
               qxp::TranslateMouseMove(press.x, press.y);
           })
        .Within(100);
    // Resting on the icon brings the spell's description up as the tooltip.
    s.Step("the spell's tooltip",
           // A frame drawn with the pointer there first: what showed before the move is gone.
           qxtest::Frames(2) &&
               qxtest::Until("a tooltip over the icon", [] { return !gumpdraw::ShownTooltipText().isEmpty(); }),
           [&] {
               const CWideString& tip = gumpdraw::ShownTooltipText();
               seen.tooltip = tip.GetText() ? std::u16string(tip.GetText()) : std::u16string();
               qxtest::Press(press);
           });
    // Past the drag threshold first, then away from the book, pass by pass until the pointer's
    // new place has been seen.
    s.Step("drag past the threshold", qxtest::Now(), [&] { qxp::TranslateMouseMove(press.x + 8, press.y); });
    s.Step("drag away", qxtest::Until("the spell icon, or twenty moves", [&] {
               qxp::TranslateMouseMove(press.x + 8, press.y + 200 + dragStep);
               return ++dragStep >= 20 || FindIcon(IconKind::Spell, 1) != nullptr;
           }));
    s.Step("release", qxtest::Now(), [&] { qxtest::Release({press.x + 8, press.y + 220}); });
    s.Step("the spell icon",
           qxtest::Until("the spell icon, dropped",
                         [] {
                             CIconGump* icon = FindIcon(IconKind::Spell, 1);
                             return icon != nullptr && !icon->dragging;
                         }),
           [&] { seen.iconMade = true; })
        .Within(100);
    s.Step("cast", qxtest::Passes(12), [&] {  // the drag's press is long forgotten
        const qxtest::Point at = qxtest::ScreenPointOfGump(book(), 223 + 22, 40 + 22);  // spell 3's icon
        qxtest::Click(at);
        qxtest::Click(at);
    });
    s.Step("the cast", qxtest::Network("the shard noting the cast", [&] { return ShardNoted("cast spell 3"); }), [&] {
        seen.minimisedAfterCast = book() != nullptr && book()->minimized;
        seen.lastSpell = GetLastSpell();
    });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    for (const testshard::LoggedMessage& m : shard->Log())
        if (!m.note.empty()) std::printf("LOG %s\n", m.note.c_str());
    ASSERT_TRUE(seen.entered);
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(ShardNoted("use " + std::to_string(testshard::kPropsBook)));
    EXPECT_EQ(seen.type, 1);
    EXPECT_EQ(seen.spellCount, 4);
    EXPECT_EQ(seen.pageCount, 12);
    EXPECT_EQ(seen.afterNameDrag, seen.beforeNameDrag) << "a drag from a spell's name leaves the book in place";
    EXPECT_EQ(seen.afterPageDrag, std::make_pair(seen.beforeNameDrag.first + 45, seen.beforeNameDrag.second + 36))
        << "a drag from the page moves the book";
    EXPECT_EQ(seen.pageAfterRow, 9);
    // The generated install's description of spell 1, the book's first.
    EXPECT_EQ(std::string(seen.tooltip.begin(), seen.tooltip.end()), "Small Light: Lights the ground around you");
    EXPECT_TRUE(seen.iconMade);
    EXPECT_TRUE(seen.minimisedAfterCast);
    EXPECT_EQ(seen.lastSpell, 3);
    // The book's look is still being tuned: what it must show, not how: the index of the first
    // two circles with the first circle's spells the book holds.
    EXPECT_TRUE(seen.look.onScreen) << "the book lies wholly on the screen";
    for (const char16_t* words : {u"INDEX", u"First Circle", u"Second Circle", u"Clumsy", u"Feeblemind", u"Heal"})
        EXPECT_TRUE(qxtest::Shows(seen.look, words))
            << "the book shows \"" << std::string(words, words + std::char_traits<char16_t>::length(words)) << "\"";
    for (const std::string& fault : seen.look.faults) ADD_FAILURE() << fault;
    EXPECT_GT(seen.look.ownPixels, 0u);
    EXPECT_EQ(seen.look.overdrawn, 0u) << "no world over the book, here: " << seen.look.overdrawnAt.left << ","
                                       << seen.look.overdrawnAt.top << " to " << seen.look.overdrawnAt.right << ","
                                       << seen.look.overdrawnAt.bottom;
}

}  // namespace
