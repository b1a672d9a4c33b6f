// The credits roll as the running client plays it: the whole program starts on a generated
// install (SDL's dummy video driver), the credits button is clicked through the window
// procedure, and the roll runs on the program's own clock, which the test injects: every sleep
// of the roll moves it on, and after a number of frames the test reads the screen and presses a
// key (or closes the window).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "audio/music_manager.h"
#include "gumps/gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "login/acct_login_gump.h"
#include "login/credits_roll.h"
#include "login/login_gumps.h"
#include "login/main_menu_gump.h"
#include "mkdata/credits_data.h"
#include "mkdata/graphics_ids.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// Forwards to the test's fake clock and tells the test about every sleep.
class RollClock final : public qxp::ClockSource {
public:
    explicit RollClock(qxp::ClockSource& base) : base_(base) { qxp::SetClockSource(this); }
    ~RollClock() override { qxp::SetClockSource(&base_); }
    uint32_t tickMillis() override { return base_.tickMillis(); }
    uint64_t wallMillis() override { return base_.wallMillis(); }
    void sleepMillis(uint32_t ms) override {
        base_.sleepMillis(ms);
        if (onSleep) onSleep(ms);
    }
    std::function<void(uint32_t)> onSleep;

private:
    qxp::ClockSource& base_;
};

CButtonGump* CreditsButton() {
    for (CGump* parent : {static_cast<CGump*>(LoginGumps::AcctLogin()), static_cast<CGump*>(LoginGumps::MainMenu())})
        for (CGump* c = parent ? parent->firstChild : nullptr; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump() && c->artId == mkdata::gfx::kGumpRowCredits) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

std::vector<uint8_t> ScreenRgb(int width, int height) {
    std::vector<uint16_t> px(size_t(width) * size_t(height));
    qxp::ReadScreenRect(0, 0, width, height, px.data(), width);
    const bool is565 = qxp::ScreenFormat() == qxp::PixelFormat16::Rgb565;
    std::vector<uint8_t> rgb;
    for (uint16_t p : px) {
        if (is565) {
            rgb.push_back(uint8_t(((p >> 11) & 31) << 3));
            rgb.push_back(uint8_t(((p >> 5) & 63) << 2));
        } else {
            rgb.push_back(uint8_t(((p >> 10) & 31) << 3));
            rgb.push_back(uint8_t(((p >> 5) & 31) << 3));
        }
        rgb.push_back(uint8_t((p & 31) << 3));
    }
    return rgb;
}

class LiveCredits : public qxtest::ProgramOnInstall {
protected:
    // Runs the program, clicks the credits button once the menu is up and lets `during` act on
    // every sleep the roll makes (the count of sleeps since the last main-loop pass).
    int Run(const std::function<void(int sleeps)>& during, bool& clicked, bool& timedOut,
            const std::function<bool()>& after) {
        qxtest::DummySdlVideo video;
        RollClock rollClock(clock);
        int sleeps = 0;
        rollClock.onSleep = [&](uint32_t) {
            ++sleeps;
            if (clicked) during(sleeps);
        };
        qxtest::Scenario s;
        s.EachPass([&] { sleeps = 0; });
        s.Step("press the credits button",
               qxtest::Passes(6) && qxtest::Until("the credits button", [] { return CreditsButton() != nullptr; }),
               [&] {
                   clicked = true;
                   qxtest::Click(qxtest::CentreOf(CreditsButton()));
               });
        s.Step("the roll's end", qxtest::Until("the roll's end", after));
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        where = s.Where();
        return exitCode;
    }
    // Where the last run's scenario stopped.
    std::string where;
};

TEST_F(LiveCredits, TheCreditsButtonPlaysTheRollWithItsSongsAndAKeyEndsIt) {
    constexpr int kFrames = 200;  // two sleeps a frame on a clock where drawing takes no time
    std::vector<uint8_t> shot;
    bool clicked = false, timedOut = false, keyPosted = false;
    const int exitCode = Run(
        [&](int sleeps) {
            if (sleeps == 2 * kFrames && !keyPosted) {
                shot = ScreenRgb(640, 480);
                qxtest::PostKey(qxp::VK_SPACE, u' ');
                keyPosted = true;
            }
        },
        clicked, timedOut, [&] { return keyPosted; });
    EXPECT_FALSE(timedOut) << where;
    EXPECT_EQ(exitCode, 0) << where;
    ASSERT_TRUE(keyPosted) << "the roll did not run";
    // The file's songs played (the first, or the second when the first ended meanwhile: the
    // songs run in real time).
    const int song = MusicManager::LastSongCall().song;
    EXPECT_TRUE(song == mkdata::kCreditsSongs[0] || song == mkdata::kCreditsSongs[1]) << song;
    ASSERT_FALSE(shot.empty());
    qxgfxtest::ExpectGoldenRgb("live_credits.png", 640, 480, shot);
}

// The roll takes the key that ends it whole: its character and its release never reach the
// login panel the roll returns to, while the next key typed there does. On the way up the
// lines never cover the roll's frame: the top and bottom rows stay as the background has them.
TEST_F(LiveCredits, TheKeyThatEndsTheRollTypesNothingAndTheLinesStayInsideTheFrame) {
    qxtest::DummySdlVideo video;
    RollClock rollClock(clock);
    int sleeps = 0;
    bool clicked = false, keyPosted = false;
    std::vector<int> frameHitAt;  // the roll's frames whose edge rows differed from the background's
    std::vector<uint16_t> edge(640 * CreditsRoll::kFrameWidth);
    std::vector<uint16_t> reference;
    rollClock.onSleep = [&](uint32_t) {
        ++sleeps;
        if (!clicked || keyPosted) return;
        // Two sleeps a frame, each after a frame was presented: the first lines come up through
        // the bottom edge from frame 30 on.
        if (sleeps % 2 == 0) {
            for (int32_t top : {0, CreditsRoll::kScreenHeight - CreditsRoll::kFrameWidth}) {
                qxp::ReadScreenRect(0, top, 640, CreditsRoll::kFrameWidth, edge.data(), 640);
                if (reference.empty()) reference = edge;  // the frame's own rows, before any line
                if (edge != reference) frameHitAt.push_back(sleeps / 2);
            }
        }
        if (sleeps == 2 * 120) {
            qxtest::PostKey(qxp::VK_SPACE, u' ');
            keyPosted = true;
        }
    };
    auto panel = [] { return LoginGumps::AcctLogin(); };
    std::string afterRoll = "?", account = "?", typedAfter = "?";
    qxtest::Scenario s;
    s.EachPass([&] { sleeps = 0; });
    s.Step("press the credits button",
           qxtest::Passes(6) && qxtest::Until("the credits button", [] { return CreditsButton() != nullptr; }), [&] {
               clicked = true;
               qxtest::Click(qxtest::CentreOf(CreditsButton()));
           });
    s.Step("the menu again", qxtest::Until("the roll's end", [&] { return keyPosted; }) && qxtest::Passes(5), [&] {
        afterRoll = panel()->passwordField->GetText();
        account = panel()->accountField->GetText();
        // The press on the credits button took the keyboard from the field: the user clicks it.
        qxtest::Click(qxtest::CentreOf(panel()->passwordField));
    });
    s.Step("type", qxtest::Passes(2), [] { qxtest::Type("q"); });
    s.Step("typed", qxtest::Passes(3), [&] { typedAfter = panel()->passwordField->GetText(); });
    bool timedOut = false;
    EXPECT_EQ(RunProgram(kLimit, timedOut, s.Runner()), 0) << s.Where();
    EXPECT_FALSE(timedOut) << s.Where();
    ASSERT_TRUE(keyPosted) << "the roll did not run";
    EXPECT_EQ(afterRoll, "");
    EXPECT_EQ(account.find(' '), std::string::npos) << account;
    EXPECT_EQ(typedAfter, "q");
    EXPECT_TRUE(frameHitAt.empty()) << "a line covered the frame at frame " << frameHitAt.front();
}

TEST_F(LiveCredits, ClosingTheWindowDuringTheRollEndsTheProgramWithOne) {
    bool clicked = false, timedOut = false, closed = false;
    const int exitCode = Run(
        [&](int sleeps) {
            if (sleeps == 20 && !closed) {
                qxp::PostMessage(qxp::WM_CLOSE);
                closed = true;
            }
        },
        clicked, timedOut, [] { return false; });
    EXPECT_FALSE(timedOut) << where;
    EXPECT_TRUE(closed);
    EXPECT_EQ(exitCode, 1);
}

}  // namespace
