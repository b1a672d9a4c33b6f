// The spellbook as the running client shows it: the whole program starts on a generated install
// against the loopback test shard, logs in, and has the shard lay its spellbook beside the
// player. A double click on the book (through the window procedure and the real picking) makes
// the shard open it (0x24 with the spellbook window id) and send its spells; the window shows
// the index of the first circles (golden image). A click on an index row turns to the spell's
// spread, a spell dragged off its icon becomes a spell icon on the desktop, and a double click
// on a spell casts it (the shard logs the cast) and minimises the book.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "app/app.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/shard_props.h"
#include "testshard/test_shard.h"
#include "windows/icon_gump.h"
#include "windows/spellbook_gump.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

struct Presented {
    ScreenRect part{};
    std::vector<uint8_t> rgb;
};
Presented g_presented;

// The book's art leaves its lower corners open, and there the world shows through: the player,
// caught in whatever frame of the cast the scheduler gives. Those pixels are not the book's, so
// the comparison blanks them.
void MaskWhereTheWorldShows(std::vector<uint8_t>& rgb, int32_t width, int32_t height) {
    constexpr int32_t kBookArt = 2220;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (GetGumpArtPixel(kBookArt, x, y) != 0) continue;
            const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
            if (at + 2 < rgb.size()) rgb[at] = rgb[at + 1] = rgb[at + 2] = 0;
        }
}

void CapturePresented(const ScreenRect&) {
    if (!g_presented.part.IsEmpty()) g_presented.rgb = qxgfxtest::CaptureRgb(g_presented.part);
    ::PresentBackBuffer();
}

struct Seen {
    bool timedOut = false;
    bool entered = false;
    bool opened = false;
    int32_t type = -1, pageCount = -1, spellCount = -1;
    ScreenRect windowRect{};
    std::vector<uint8_t> windowShot;
    int32_t pageAfterRow = -1;
    bool iconMade = false;
    bool minimisedAfterCast = false;
    int32_t lastSpell = -1;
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
    qxtest::LoginChoices choices;
    Seen seen;
    enum class Phase {
        TypeLogin,
        WaitWorld,
        WaitBookItem,
        UseBook,
        WaitWindow,
        Shoot,
        ClickRow,
        WaitSpread,
        DragPress,
        DragMove,
        DragRelease,
        WaitIcon,
        Cast,
        WaitCast,
        Done
    } phase = Phase::TypeLogin;
    int pass = 0, waitFrom = 0, waits = 0, dragStep = 0;
    qxtest::Point press;

    int failedIn = -1;
    auto fail = [&] {
        failedIn = static_cast<int>(phase);
        phase = Phase::Done;
        qxp::PostQuitMessage(1);
    };
    auto book = [] { return FindOpenSpellbook(1); };

    const int exitCode = RunProgram(kLimit, seen.timedOut, [&] {
        ++pass;
        BackBufferPresentHook() = &CapturePresented;
        switch (phase) {
        case Phase::TypeLogin:
            if (pass < 5) return;
            qxp::TranslateMouseMove(630, 470);
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            phase = Phase::WaitWorld;
            return;
        case Phase::WaitWorld:
            if (choices.Drive()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            if (!CApp::state().inWorld || !CObjectManager::GetPlayer()) return;
            seen.entered = true;
            shard->RequestProps();
            phase = Phase::WaitBookItem;
            return;
        case Phase::WaitBookItem: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CDynamicObj* item = CObjectManager::FindObject(testshard::kPropsBook);
            if (item == nullptr || !item->IsSpellbook()) return;
            waitFrom = pass;
            phase = Phase::UseBook;
            return;
        }
        case Phase::UseBook: {
            if (pass < waitFrom + 4) return;  // drawn where the picking finds it
            const qxtest::Point at = qxtest::ScreenPointOfObject(CObjectManager::FindObject(testshard::kPropsBook));
            if (!at.found()) return fail();
            qxtest::Click(at);
            qxtest::Click(at);
            phase = Phase::WaitWindow;
            return;
        }
        case Phase::WaitWindow: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CSpellbookGump* w = book();
            if (w == nullptr || w->spellCount < 4) {
                if (++waits > 2000) return fail();
                return;
            }
            seen.opened = true;
            seen.type = w->GetBookType();
            seen.pageCount = w->pageCount;
            seen.spellCount = w->spellCount;
            int32_t sx = 0, sy = 0;
            w->GumpToScreenCoords(sx, sy);
            seen.windowRect = ScreenRect{sx, sy, sx + w->width, sy + w->height};
            g_presented.part = seen.windowRect;
            qxp::TranslateMouseMove(5, 5);  // the pointer off the book
            waitFrom = pass;
            phase = Phase::Shoot;
            return;
        }
        case Phase::Shoot:
            if (pass < waitFrom + 3) return;
            seen.windowShot = g_presented.rgb;
            MaskWhereTheWorldShows(seen.windowShot, seen.windowRect.Width(), seen.windowRect.Height());
            g_presented.part = ScreenRect{};
            phase = Phase::ClickRow;
            return;
        case Phase::ClickRow: {
            // The first circle's second row: spell 3, the book's second spell.
            int32_t w = 0, rh = 0, top = 0;
            FontManager::GetStringExtent(9, "Aq", &w, &rh, &top);
            qxtest::Click(qxtest::ScreenPointOfGump(book(), 80, 48 + rh + 1));
            waitFrom = pass;
            phase = Phase::WaitSpread;
            return;
        }
        case Phase::WaitSpread:
            // A single click acts once the double-click time has passed.
            if (book()->currentPage == 1) {
                if (pass > waitFrom + 100) return fail();
                return;
            }
            seen.pageAfterRow = book()->currentPage;
            press = qxtest::ScreenPointOfGump(book(), 56 + 22, 40 + 22);  // the middle of spell 1's icon
            qxtest::Press(press);
            phase = Phase::DragPress;
            return;
        case Phase::DragPress:
            // Past the drag threshold first, then away from the book, pass by pass until the
            // pointer's new place has been seen.
            qxp::TranslateMouseMove(press.x + 8, press.y);
            phase = Phase::DragMove;
            return;
        case Phase::DragMove:
            qxp::TranslateMouseMove(press.x + 8, press.y + 200 + dragStep);
            if (++dragStep < 20 && FindIcon(IconKind::Spell, 1) == nullptr) return;
            phase = Phase::DragRelease;
            return;
        case Phase::DragRelease:
            qxtest::Release({press.x + 8, press.y + 220});
            waitFrom = pass;
            phase = Phase::WaitIcon;
            return;
        case Phase::WaitIcon: {
            CIconGump* icon = FindIcon(IconKind::Spell, 1);
            if (icon == nullptr || icon->dragging) {
                if (pass > waitFrom + 100) return fail();
                return;
            }
            seen.iconMade = true;
            waitFrom = pass;
            phase = Phase::Cast;
            return;
        }
        case Phase::Cast: {
            if (pass < waitFrom + 12) return;  // the drag's press is long forgotten
            const qxtest::Point at = qxtest::ScreenPointOfGump(book(), 223 + 22, 40 + 22);  // spell 3's icon
            qxtest::Click(at);
            qxtest::Click(at);
            waitFrom = pass;
            phase = Phase::WaitCast;
            return;
        }
        case Phase::WaitCast:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!ShardNoted("cast spell 3")) {
                if (pass > waitFrom + 2000) return fail();
                return;
            }
            seen.minimisedAfterCast = book() != nullptr && book()->minimized;
            seen.lastSpell = GetLastSpell();
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        case Phase::Done: return;
        }
    });

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0) << "failed in phase " << failedIn;
    for (const testshard::LoggedMessage& m : shard->Log())
        if (!m.note.empty()) std::printf("LOG %s\n", m.note.c_str());
    ASSERT_TRUE(seen.entered);
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(ShardNoted("use " + std::to_string(testshard::kPropsBook)));
    EXPECT_EQ(seen.type, 1);
    EXPECT_EQ(seen.spellCount, 4);
    EXPECT_EQ(seen.pageCount, 12);
    EXPECT_EQ(seen.pageAfterRow, 9);
    EXPECT_TRUE(seen.iconMade);
    EXPECT_TRUE(seen.minimisedAfterCast);
    EXPECT_EQ(seen.lastSpell, 3);
    ASSERT_FALSE(seen.windowShot.empty());
    qxgfxtest::ExpectGoldenRgb("live_spellbook.png", seen.windowRect.Width(), seen.windowRect.Height(),
                               seen.windowShot);
}

}  // namespace
