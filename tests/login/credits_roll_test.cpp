// The credits roll: what "credits.dat" makes of its directives and lines, the pacing of the
// frames, the messages that end the roll or change the song, and the scrolling.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "audio/music_manager.h"
#include "core/file_manager.h"
#include "app/main_window.h"
#include "graphics/back_buffer.h"
#include "gumps/hue_gump.h"
#include "login/credits_roll.h"
#include "login/video_gump.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/fake_clock.h"
#include "support/temp_install.h"
#include "support/window_art.h"

namespace {

class CreditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        art.emplace(
            qxtest::WindowArtRequest{.serveArt = false, .installGumpArt = false, .hues = false, .fonts = false});
        ResetCreditsDefaults();
        qxp::ClearMessageQueue();
    }
    void TearDown() override {
        // The key that ended a roll is held as used up: the next test types afresh.
        VideoKeys::Reset();
        ResetCreditsDefaults();
        qxp::ClearMessageQueue();
        TheBackBuffer().Release();
        art.reset();
    }
    qxtest::FakeClock clock{5000};
    std::optional<qxtest::WindowArt> art;
};

struct Expected {
    std::u16string text;
    int32_t colour;
    int32_t font;
};

TEST_F(CreditsTest, DirectivesSetTheNextLineAndLineEndsOfEveryKindSplit) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<Expected> lines;
    } cases[] = {
        {"colour and font for one line", "! color #FF0000 font 3\nA\nB", {{u"A", 0x7C00, 3}, {u"B", 0x7777, 0}}},
        {"unknown word skipped", "! shiny color 5\nX", {{u"X", ParseColour("5"), 0}}},
        {"keyword without value ends the line", "! font\nX", {{u"X", 0x7777, 0}}},
        {"first token split at '='", "!=font 2\nX", {{u"X", 0x7777, 2}}},
        {"not a directive", "!! font 2\nX", {{u"!! font 2", 0x7777, 0}, {u"X", 0x7777, 0}}},
        {"every line end, a final one adds an empty line",
         "a\r\nb\n\rc\rd\n",
         {{u"a", 0x7777, 0}, {u"b", 0x7777, 0}, {u"c", 0x7777, 0}, {u"d", 0x7777, 0}, {u"", 0x7777, 0}}},
        {"empty lines are lines", "\n\nx", {{u"", 0x7777, 0}, {u"", 0x7777, 0}, {u"x", 0x7777, 0}}},
        {"8-bit text widens", "caf\xe9", {{u"caf\u00e9", 0x7777, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreditsRoll roll;
        ASSERT_TRUE(roll.LoadFromText(c.file));
        ASSERT_EQ(roll.lines.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(roll.lines[i].text, c.lines[i].text) << i;
            EXPECT_EQ(roll.lines[i].colour, c.lines[i].colour) << i;
            EXPECT_EQ(roll.lines[i].font, c.lines[i].font) << i;
        }
    }
}

TEST_F(CreditsTest, AFileWithoutCreditLinesPlaysNothing) {
    for (const char* file : {"", "! song 3\n! color 5", "! font 2"}) {
        CreditsRoll roll;
        EXPECT_FALSE(roll.LoadFromText(file)) << file;
    }
    qxtest::TempInstall install;
    FileManager::startup();
    CreditsRoll roll;
    EXPECT_FALSE(roll.Play());  // no "credits.dat"
    FileManager::shutdown();
}

TEST_F(CreditsTest, DefaultsOutliveTheRollThatSetThem) {
    {
        CreditsRoll first;
        ASSERT_TRUE(first.LoadFromText("! defaultfont 2 defaultcolor #00FF00\nA\n! font 1\nB\nC"));
        EXPECT_EQ(first.lines[0].font, 2);
        EXPECT_EQ(first.lines[0].colour, 0x03E0);
        EXPECT_EQ(first.lines[1].font, 1);
        EXPECT_EQ(first.lines[2].font, 2);
    }
    CreditsRoll second;
    ASSERT_TRUE(second.LoadFromText("D"));
    EXPECT_EQ(second.lines[0].font, 2);
    EXPECT_EQ(second.lines[0].colour, 0x03E0);
}

TEST_F(CreditsTest, SongsPastThirtyTwoAreIgnoredAndTheEndOfASongStartsTheNext) {
    std::string file;
    for (int i = 0; i < 40; ++i) file += "! song " + std::to_string(i) + "\n";
    file += "x";
    CreditsRoll many;
    ASSERT_TRUE(many.LoadFromText(file));
    EXPECT_EQ(many.songs.count, 32);
    EXPECT_EQ(many.songs.songs[31], 31);

    CreditsRoll roll;
    ASSERT_TRUE(roll.LoadFromText("! song 8 song 9\nx"));
    qxp::Message ended;
    ended.message = MM_MCINOTIFY;
    roll.HandleMessage(ended);
    EXPECT_EQ(MusicManager::LastSongCall().song, 9);
    roll.HandleMessage(ended);
    EXPECT_EQ(MusicManager::LastSongCall().song, 8);
    EXPECT_FALSE(roll.done);
}

TEST_F(CreditsTest, KeysAndButtonsEndTheRollAndClosingTheWindowIsReported) {
    struct Case {
        uint32_t message;
        bool done;
        bool closed;
    } cases[] = {
        {qxp::WM_KEYDOWN, true, false},     {qxp::WM_LBUTTONDOWN, true, false}, {qxp::WM_LBUTTONUP, true, false},
        {qxp::WM_RBUTTONDOWN, true, false}, {qxp::WM_RBUTTONUP, true, false},   {qxp::WM_CLOSE, true, true},
        {qxp::WM_DESTROY, true, true},      {qxp::WM_QUIT, true, true},         {qxp::WM_MOUSEMOVE, false, false},
        {qxp::WM_CHAR, false, false},       {qxp::WM_KEYUP, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CreditsRoll roll;
        qxp::Message m;
        m.message = c.message;
        roll.HandleMessage(m);
        EXPECT_EQ(roll.done, c.done);
        EXPECT_EQ(roll.WindowClosed(), c.closed);
    }
}

// The key that ends the roll is the roll's: its character, its repeats and its release reach
// no window after it; the next key pressed afresh is the user's.
TEST_F(CreditsTest, TheKeyThatEndsTheRollIsUsedUpWhole) {
    CreditsRoll roll;
    qxp::Message m;
    m.message = qxp::WM_KEYDOWN;
    m.wParam = qxp::VK_SPACE;
    roll.HandleMessage(m);
    ASSERT_TRUE(roll.done);
    EXPECT_TRUE(VideoKeys::Consume(qxp::WM_CHAR, u' ', 1));
    EXPECT_TRUE(VideoKeys::Consume(qxp::WM_KEYDOWN, qxp::VK_SPACE, qxp::kKeyPreviousBit | 1));
    EXPECT_TRUE(VideoKeys::Consume(qxp::WM_CHAR, u' ', qxp::kKeyPreviousBit | 1));
    EXPECT_TRUE(VideoKeys::Consume(qxp::WM_KEYUP, qxp::VK_SPACE, int64_t{3} << 30 | 1));
    EXPECT_FALSE(VideoKeys::Consume(qxp::WM_KEYDOWN, 'A', 1));
    EXPECT_FALSE(VideoKeys::Consume(qxp::WM_CHAR, u'a', 1));
    EXPECT_FALSE(VideoKeys::Consume(qxp::WM_KEYUP, 'A', int64_t{3} << 30 | 1));
}

// The last video played to its end: a key within a second is the user still skipping it (and
// types nothing), a key after that is the user's own. A key between two videos is meant for the
// first only for a shorter moment, so the next video can still be skipped at once.
TEST_F(CreditsTest, AKeySoonAfterTheLastVideoPlayedThroughTypesNothing) {
    ASSERT_LT(VideoKeys::kLateKeyMs, VideoKeys::kSkipRunMs);
    struct Case {
        uint32_t after;
        bool usedUp;
    };
    for (const Case c : {Case{VideoKeys::kLateKeyMs + 100, true}, Case{VideoKeys::kSkipRunMs - 50, true},
                         Case{VideoKeys::kSkipRunMs + 50, false}}) {
        SCOPED_TRACE(c.after);
        VideoKeys::Reset();
        VideoKeys::ChainEnded(false, true);
        clock.advance(c.after);
        EXPECT_EQ(VideoKeys::Consume(qxp::WM_KEYDOWN, qxp::VK_SPACE, 1), c.usedUp);
        EXPECT_EQ(VideoKeys::Consume(qxp::WM_CHAR, u' ', 1), c.usedUp);
        EXPECT_EQ(VideoKeys::Consume(qxp::WM_KEYUP, qxp::VK_SPACE, int64_t{3} << 30 | 1), c.usedUp);
    }
}

TEST_F(CreditsTest, ALateFrameAdvancesByTheFramesMissedAndSpareTimeIsSleptInSlices) {
    ASSERT_TRUE(TheBackBuffer().Create(640, 480));
    CreditsRoll roll;
    ASSERT_TRUE(roll.LoadFromText("a\nb"));
    for (CreditLine& l : roll.lines) l.height = 18;

    // 100 ms of frame against 33: the next frame moves three pixels and keeps -1 of the debt.
    roll.frameTimer.balance = -67;
    roll.Step();
    EXPECT_EQ(roll.scrollOffset, -27);
    EXPECT_EQ(roll.frameTimer.balance, -1 + 33);  // the frame itself took no time

    // Ahead by 45 ms: slept as 20, 20 and 5, and a key waiting ends the roll in the first slice.
    roll.frameTimer.balance = 45;
    const uint32_t before = qxp::TickCount();
    qxp::PostMessage(qxp::WM_KEYDOWN, 0x20);
    roll.Step();
    EXPECT_TRUE(roll.done);
    EXPECT_EQ(qxp::TickCount() - before, 20u);
    EXPECT_EQ(roll.scrollOffset, -27);

    CreditsRoll quick;
    ASSERT_TRUE(quick.LoadFromText("a"));
    quick.frameTimer.balance = 45;
    const uint32_t start = qxp::TickCount();
    quick.Step();
    EXPECT_EQ(qxp::TickCount() - start, 45u);
    EXPECT_EQ(quick.scrollOffset, -29);
}

TEST_F(CreditsTest, TheTopLineLeavesAtItsHeightAboveTheScreenAndTheLastOneEndsTheRoll) {
    ASSERT_TRUE(TheBackBuffer().Create(640, 480));
    CreditsRoll roll;
    ASSERT_TRUE(roll.LoadFromText("a\nb"));
    roll.lines[0].height = 10;
    roll.lines[1].height = 20;
    roll.scrollOffset = 488;
    roll.Step();
    EXPECT_EQ(roll.topLine, 0);
    roll.Step();  // 490 = 10 + 480: the next line is on top, where it stood
    EXPECT_EQ(roll.topLine, 1);
    EXPECT_EQ(roll.scrollOffset, 480);
    EXPECT_FALSE(roll.done);
    roll.scrollOffset = 499;
    roll.Step();
    EXPECT_TRUE(roll.done);
    EXPECT_EQ(roll.topLine, 1);
}

}  // namespace
