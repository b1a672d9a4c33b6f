// The live tests' scenario helper and frame capture, on the running program at its login panel
// (no shard): the order steps act in, the passes and frames they wait, the queued actions, the
// quit at the end, a failed step and a step that never comes named in the report.
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/running_client.h"

namespace {

using qxtest::Scenario;
using qxtest::StepClock;
using qxtest::Wait;

constexpr auto kLimit = std::chrono::seconds(60);

TEST(ScenarioWait, ConditionsHoldAndNameWhatTheyWaitFor) {
    bool flag = false;
    const Wait flagged = qxtest::Until("the flag", [&] { return flag; });
    struct Case {
        Wait wait;
        StepClock clock;
        bool flag;
        bool holds;
        const char* what;
    };
    const Case cases[] = {
        {qxtest::Now(), {0, 0}, false, true, "nothing"},
        {qxtest::Passes(3), {2, 9}, false, false, "3 passes"},
        {qxtest::Passes(3), {3, 0}, false, true, "3 passes"},
        {qxtest::Frames(2), {9, 1}, false, false, "2 presented frames"},
        {qxtest::Frames(2), {0, 2}, false, true, "2 presented frames"},
        {flagged, {9, 9}, false, false, "the flag"},
        {flagged, {0, 0}, true, true, "the flag"},
        {flagged && qxtest::Passes(2), {1, 0}, true, false, "the flag and 2 passes"},
        {flagged && qxtest::Passes(2), {2, 0}, false, false, "the flag and 2 passes"},
        {flagged && qxtest::Passes(2), {2, 0}, true, true, "the flag and 2 passes"},
        {flagged || qxtest::Frames(1), {0, 0}, false, false, "the flag or 1 presented frames"},
        {flagged || qxtest::Frames(1), {0, 1}, false, true, "the flag or 1 presented frames"},
        {flagged || qxtest::Frames(1), {0, 0}, true, true, "the flag or 1 presented frames"},
    };
    for (const Case& c : cases) {
        flag = c.flag;
        EXPECT_EQ(c.wait.holds(c.clock), c.holds) << c.what << " at " << c.clock.passes << "/" << c.clock.frames;
        EXPECT_EQ(c.wait.what, c.what);
        EXPECT_FALSE(c.wait.network) << c.what;
    }
    // The right one is asked only when the left does not decide.
    int asked = 0;
    const Wait counted = qxtest::Until("counted", [&] { return ++asked > 0; });
    const Wait both = flagged && counted, either = flagged || counted;
    flag = false;
    EXPECT_FALSE(both.holds({}));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(either.holds({}));
    EXPECT_EQ(asked, 1);
    flag = true;
    EXPECT_TRUE(both.holds({}));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(either.holds({}));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(qxtest::Network("an answer", [] { return true; }).network);
    EXPECT_TRUE((flagged && qxtest::Network("an answer", [] { return true; })).network);
    EXPECT_TRUE(qxtest::EnterWorld().network);
    EXPECT_EQ(qxtest::EnterWorld().what, "the world");
    EXPECT_EQ(qxtest::EnterWorld("the menu bar").what, "the world with the menu bar");
}

class ScenarioRun : public qxtest::ProgramOnInstall {};

TEST_F(ScenarioRun, StepsActInTurnOnePerPassAndTheEndQuits) {
    qxtest::DummySdlVideo video;
    Scenario s;
    std::vector<std::string> log;
    auto note = [&](const char* what) { log.push_back(std::string(what) + "@" + std::to_string(s.pass())); };
    size_t framesAtB = 0, framesAtC = 0;
    s.CaptureFrames();
    s.Step("a", qxtest::Passes(3), [&] { note("a"); });
    s.Step("b", qxtest::Frames(2), [&] {
        note("b");
        framesAtB = qxtest::LastPresented().count;
    });
    s.Step("c", qxtest::Now(), [&] {
        note("c");
        framesAtC = qxtest::LastPresented().count;
        s.Later([&] { note("later 1"); });
        s.Later([&] {
            note("later 2");
            s.Later([&] { note("later 3"); });
        });
    });
    s.Step("d", qxtest::Until("the queue's end", [&] { return log.back().rfind("later 3", 0) == 0; }),
           [&] { note("d"); });
    s.Step("e", qxtest::Passes(2), [&] { note("e"); });
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(s.done());
    EXPECT_FALSE(s.failed());
    EXPECT_EQ(s.Where(), "all 5 steps done");
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0], "a@3");
    const int b = std::stoi(log[1].substr(2));
    EXPECT_GT(b, 3);
    EXPECT_EQ(log[2], "c@" + std::to_string(b + 1));
    EXPECT_EQ(log[3], "later 1@" + std::to_string(b + 2));
    EXPECT_EQ(log[4], "later 2@" + std::to_string(b + 3));
    EXPECT_EQ(log[5], "later 3@" + std::to_string(b + 4));
    EXPECT_EQ(log[6], "d@" + std::to_string(b + 5));
    EXPECT_EQ(log[7], "e@" + std::to_string(b + 7));
    EXPECT_GE(framesAtB, 2u);
    EXPECT_GE(framesAtC, framesAtB);
}

TEST_F(ScenarioRun, AFailedStepQuitsWithOneAndIsNamed) {
    qxtest::DummySdlVideo video;
    Scenario s;
    bool ranAfter = false;
    s.Step("first", qxtest::Passes(2));
    s.Step("check the panel", qxtest::Now(), [&] { s.Fail("the panel was not there"); });
    s.Step("after", qxtest::Now(), [&] { ranAfter = true; });
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(s.failed());
    EXPECT_FALSE(s.done());
    EXPECT_FALSE(ranAfter);
    EXPECT_EQ(s.Where(), "step \"check the panel\" failed: the panel was not there");
}

TEST_F(ScenarioRun, AStepLateByItsPassesFailsNamingWhatItWaitedFor) {
    qxtest::DummySdlVideo video;
    Scenario s;
    int asked = 0;
    s.Step("first", qxtest::Passes(2));
    s.Step("the dialog", qxtest::Until("a dialog", [&] { return ++asked > 100; })).Within(4);
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(s.failed());
    // Asked on passes 3 to 7: the fifth is past the four allowed.
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(s.Where(), "step \"the dialog\" failed: it did not come within 4 passes: it waited for a dialog");
}

TEST_F(ScenarioRun, AStepThatNeverComesIsNamedWithWhatItWaitedFor) {
    qxtest::DummySdlVideo video;
    Scenario s;
    s.Step("start", qxtest::Passes(1));
    s.Step("the shard's answer", qxtest::Until("an answer that never comes", [] { return false; }));
    bool timedOut = false;
    const int exitCode = RunProgram(std::chrono::seconds(2), timedOut, s.Runner());
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(s.done());
    EXPECT_EQ(s.current(), "the shard's answer");
    const std::string where = s.Where();
    EXPECT_EQ(where.rfind("step 2 of 2 \"the shard's answer\" did not come: it waited for an answer that never "
                          "comes (from pass 1, ",
                          0),
              0u)
        << where;
}

TEST_F(ScenarioRun, TheWholeFrameCaptureAgreesWithThePartCapture) {
    qxtest::DummySdlVideo video;
    Scenario s;
    s.CaptureFrames();
    const ScreenRect part{100, 80, 260, 200};
    qxtest::Presented().part = part;
    std::vector<uint8_t> whole, cut;
    s.Step("frames", qxtest::Frames(5), [&] {
        whole = qxtest::LastPresented().Rgb(part);
        cut = qxtest::Presented().rgb;
    });
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0);
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    EXPECT_EQ(frame.pixels.size(), size_t(640 * 480));
    EXPECT_EQ(frame.count, qxtest::Presented().count);
    ASSERT_EQ(whole.size(), size_t(part.Width()) * size_t(part.Height()) * 3);
    EXPECT_EQ(whole, cut);
    // The login panel is drawn there: not one colour.
    bool varied = false;
    for (size_t i = 3; i < whole.size() && !varied; ++i) varied = whole[i] != whole[i % 3];
    EXPECT_TRUE(varied);
    EXPECT_TRUE(frame.Rgb(ScreenRect{600, 400, 700, 500}).empty());
    EXPECT_TRUE(frame.Rgb(ScreenRect{-1, 0, 10, 10}).empty());
    qxtest::ResetPresentedFrames();
    EXPECT_TRUE(qxtest::LastPresented().empty());
    EXPECT_EQ(qxtest::Presented().count, 0u);
}

}  // namespace
