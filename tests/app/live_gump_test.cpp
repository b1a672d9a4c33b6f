// A server-described dialog in the running client: the whole program starts on a generated
// install (SDL's dummy video driver) against the loopback test shard, logs in through the window
// procedure and says "dialog"; the shard's dialog (every command of the layout language) is
// checked against a golden image; through the mouse path the test checks a radio of each group
// and the box, flips to the second page and back (nothing is sent), types into the entry and
// releases on the reply button; the shard logs the answer. Then two dialogs of one gump id are
// closed by one close request ("closedialogs"), each answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "app/app.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "gumps/generic_gump.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/running_client.h"
#include "testshard/shard_dialog.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(90);
namespace dlg = testshard::dialog;

struct Point {
    int32_t x = -1, y = -1;
};

Point ScreenOf(CGump* g, int32_t gx, int32_t gy) {
    int32_t sx = gx, sy = gy;
    g->GumpToScreenCoords(sx, sy);
    return Point{sx, sy};
}

void TypeChars(const char* text) {
    for (const char* c = text; *c; ++c) qxp::PostMessage(qxp::WM_CHAR, static_cast<unsigned char>(*c), 1);
}

std::vector<GenericGump*> OpenDialogs() {
    std::vector<GenericGump*> out;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsGenericGump()) out.push_back(static_cast<GenericGump*>(g));
    return out;
}

struct PresentedShot {
    ScreenRect part{};
    bool wanted = false;
    std::vector<uint8_t> rgb;
};
PresentedShot g_shot;

void CapturePresented(const ScreenRect&) {
    if (g_shot.wanted) {
        g_shot.rgb = qxgfxtest::CaptureRgb(g_shot.part);
        g_shot.wanted = false;
    }
    ::PresentBackBuffer();
}

class LiveGump : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 120000);
    }
    std::vector<std::string> ShardNotes(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.note.rfind(prefix, 0) == 0) out.push_back(m.note);
        return out;
    }
};

TEST_F(LiveGump, TheRunningClientShowsAndAnswersTheShardsDialog) {
    qxtest::DummySdlVideo video;
    qxtest::LoginChoices choices;
    bool timedOut = false;
    int pass = 0, step = 0, waitFrom = 0;
    std::deque<std::function<void()>> actions;  // one per pass
    std::vector<uint8_t> shot;
    ScreenRect shotRect{};
    int32_t pageAfterFlip = 0, pageAfterBack = 0;
    size_t repliesAfterFlip = 99;
    std::string entryText;
    int32_t focusedEntries = 0;

    auto click = [&](Point p) {
        actions.push_back([p] { qxp::TranslateMouseMove(p.x, p.y); });
        actions.push_back([p] { qxp::TranslateMouseButton(qxp::MouseButton::Left, true, p.x, p.y); });
        actions.push_back([p] { qxp::TranslateMouseButton(qxp::MouseButton::Left, false, p.x, p.y); });
    };
    auto say = [&](const char* words) {
        actions.push_back([words] {
            TypeChars(words);
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
        });
    };
    auto next = [&] {
        ++step;
        waitFrom = pass;
    };
    auto quit = [&](int code) {
        step = 1000;
        qxp::PostQuitMessage(code);
    };

    g_shot = PresentedShot{};
    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        BackBufferPresentHook() = &CapturePresented;
        if (!actions.empty()) {
            actions.front()();
            actions.pop_front();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the shard's answers
        const std::vector<GenericGump*> open = OpenDialogs();
        switch (step) {
        case 0:  // log in, the pointer waiting in a corner
            if (pass < 5) return;
            qxp::TranslateMouseMove(630, 470);
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            next();
            return;
        case 1:
            if (choices.Drive()) return;
            if (!CApp::state().inWorld || !CObjectManager::GetPlayer()) return;
            if (pass < waitFrom + 10) return;
            say("dialog");
            next();
            return;
        case 2: {  // the dialog: a picture of it once a few frames are drawn
            if (open.size() != 1) return;
            if (pass < waitFrom + 6) return;
            GenericGump* g = open[0];
            if (shot.empty()) {
                if (!g_shot.rgb.empty()) {
                    shot = g_shot.rgb;
                } else if (!g_shot.wanted) {
                    const Point at = ScreenOf(g, 0, 0);
                    shotRect = ScreenRect{at.x, at.y, at.x + g->width, at.y + g->height};
                    g_shot.part = shotRect;
                    g_shot.wanted = true;
                }
                return;
            }
            click(ScreenOf(g, dlg::kRadioSouth.x, dlg::kRadioSouth.y));
            click(ScreenOf(g, dlg::kRadioEast.x, dlg::kRadioEast.y));
            click(ScreenOf(g, dlg::kCheckBox.x, dlg::kCheckBox.y));
            click(ScreenOf(g, dlg::kPageButton.x, dlg::kPageButton.y));
            next();
            return;
        }
        case 3: {  // the second page: nothing was sent; back to the first
            if (open.size() != 1) return quit(3);
            pageAfterFlip = open[0]->currentPage;
            repliesAfterFlip = ShardNotes("dialog reply").size();
            click(ScreenOf(open[0], dlg::kPageButton.x, dlg::kPageButton.y));
            click(ScreenOf(open[0], dlg::kEntry.x, dlg::kEntry.y));
            actions.push_back([] { TypeChars("Rowan"); });
            next();
            return;
        }
        case 4: {
            if (open.size() != 1) return quit(4);
            GenericGump* g = open[0];
            pageAfterBack = g->currentPage;
            focusedEntries = g->focused != nullptr ? 1 : 0;
            if (g->focused != nullptr) entryText.assign(g->focused->text.begin(), g->focused->text.end());
            click(ScreenOf(g, dlg::kReplyButton.x, dlg::kReplyButton.y));
            next();
            return;
        }
        case 5:  // answered and gone; two more dialogs of the same gump id
            if (ShardNotes("dialog reply").empty() || !open.empty()) return;
            say("dialog");
            say("dialog");
            next();
            return;
        case 6:
            if (open.size() != 2) return;
            say("closedialogs");
            next();
            return;
        case 7:
            if (!open.empty() || ShardNotes("dialog reply").size() < 3) return;
            quit(0);
            return;
        default: return;
        }
    });

    EXPECT_FALSE(timedOut) << "stopped at step " << step;
    EXPECT_EQ(exitCode, 0) << "stopped at step " << step;
    EXPECT_EQ(pageAfterFlip, 2);
    EXPECT_EQ(repliesAfterFlip, 0u) << "a page button sends nothing";
    EXPECT_EQ(pageAfterBack, 1);
    EXPECT_EQ(focusedEntries, 1);
    EXPECT_EQ(entryText, "Rowan");
    const std::vector<std::string> replies = ShardNotes("dialog reply");
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0],
              "dialog reply serial 0xD1A0001 gump 0xDEA1 button 5 switches [102,201,301] entries [7:'Rowan']");
    // One close request: both dialogs answer with its button, each with its own serial.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(replies[i].substr(replies[i].find(" gump")),
                  " gump 0xDEA1 button 42 switches [101,202] entries [7:'']");
    std::vector<std::string> serials{replies[1].substr(20, 9), replies[2].substr(20, 9)};
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<std::string>{"0xD1A0002", "0xD1A0003"}));
    ASSERT_FALSE(shot.empty());
    qxgfxtest::ExpectGoldenRgb("live_generic_gump.png", shotRect.Width(), shotRect.Height(), shot);
}

}  // namespace
