// The live tests' scenario helper and frame capture, on the running program at its login panel
// (no shard): the order steps act in, the passes and frames they wait, the queued actions, the
// quit at the end, a failed step and a step that never comes named in the report; and on the
// loopback shard, the round trip that stands between a message and a check that it was not sent.
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/qx_report.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "support/running_client.h"
#include "testshard/test_shard.h"

namespace {

using qxtest::Scenario;
using qxtest::StepClock;
using qxtest::Wait;

constexpr auto kLimit = std::chrono::seconds(60);

// No program runs here: each Wait's condition is called directly with a hand-made clock.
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
    // In the plain Passes and Frames rows that must not hold, the other counter is set high, such
    // as 9 frames against Passes(3), which shows that each condition reads its own counter.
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
    // Holds whenever it is asked, so asked changes only when the condition is really called.
    const Wait counted = qxtest::Until("counted", [&] { return ++asked > 0; });
    // With flag false, && stops at the left and asked stays 0, while || needs the right and makes
    // it 1. With flag true the roles swap: && makes it 2 and || leaves it there.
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

// Each action logs its name and pass, such as a@3. The pass on which b acts depends on when frames
// are presented, so the later entries are checked relative to it.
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
    // c queues two actions and the second queues a third, so the queue grows while it is being
    // worked off. They take the three passes after c, during which step d is not asked.
    s.Step("c", qxtest::Now(), [&] {
        note("c");
        framesAtC = qxtest::LastPresented().count;
        s.Later([&] { note("later 1"); });
        s.Later([&] {
            note("later 2");
            s.Later([&] { note("later 3"); });
        });
    });
    // By the first ask the three queued actions have run, so d acts on that very pass, b + 5. log
    // cannot be empty here, since a, b and c have written to it.
    s.Step("d", qxtest::Until("the queue's end", [&] { return log.back().rfind("later 3", 0) == 0; }),
           [&] { note("d"); });
    // Two passes after d at b + 5 gives b + 7; no entry falls on b + 6, where e is asked and does
    // not hold.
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
    // A step without an action only waits: it completes on pass 2, so the check below fails on
    // pass 3.
    s.Step("first", qxtest::Passes(2));
    s.Step("check the panel", qxtest::Now(), [&] { s.Fail("the panel was not there"); });
    // Fail leaves next_ on the failing step, which gives the report its name and keeps this action
    // from running.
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

// Within bounds what the program does by itself; a wait for the shard's thread (a network
// wait) is bounded by the run's limit alone, since a loaded machine may starve that thread for
// any number of passes.
TEST_F(ScenarioRun, WithinFailsALateStepOfTheProgramButNeverAWaitForTheShard) {
    qxtest::DummySdlVideo video;
    struct Case {
        const char* name;
        bool network;
        int within;
        int comesOnAsk;  // the condition holds from this ask on
        int exitCode;
        int asked;
        const char* where;
    };
    // The first step acts on pass 2, so the dialog is first asked on pass 3. Ask 11 comes within
    // the 20 allowed in the second row. The network rows succeed on asks 11 and 31 although they
    // allow 4 and 0 passes, because the bound is skipped for them.
    const Case cases[] = {
        // Asked on passes 3 to 7: the fifth is past the four allowed.
        {"late", false, 4, 101, 1, 5,
         "step \"the dialog\" failed: it did not come within 4 passes: it waited for a dialog"},
        {"in time", false, 20, 11, 0, 11, "all 2 steps done"},
        {"the shard's answer, late", true, 4, 11, 0, 11, "all 2 steps done"},
        {"the shard's answer, later still", true, 0, 31, 0, 31, "all 2 steps done"},
    };
    for (const Case& c : cases) {
        qxtest::ResetProgramState();
        QXReport::resetForTests();
        Scenario s;
        int asked = 0;
        // Counts its asks, which checks how long the scenario kept asking as well as how it ended.
        // Both captures by reference stay alive through RunProgram below.
        auto comes = [&asked, &c] { return ++asked >= c.comesOnAsk; };
        s.Step("first", qxtest::Passes(2));
        s.Step("the dialog", c.network ? qxtest::Network("a dialog", comes) : qxtest::Until("a dialog", comes))
            .Within(c.within);
        bool timedOut = false;
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        EXPECT_FALSE(timedOut) << c.name << ": " << s.Where();
        EXPECT_EQ(exitCode, c.exitCode) << c.name;
        EXPECT_EQ(s.failed(), c.exitCode != 0) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(s.Where(), c.where) << c.name;
    }
}

TEST_F(ScenarioRun, AStepThatNeverComesIsNamedWithWhatItWaitedFor) {
    qxtest::DummySdlVideo video;
    Scenario s;
    s.Step("start", qxtest::Passes(1));
    s.Step("the shard's answer", qxtest::Until("an answer that never comes", [] { return false; }));
    bool timedOut = false;
    // A short limit of its own, since this run ends only by reaching it.
    const int exitCode = RunProgram(std::chrono::seconds(2), timedOut, s.Runner());
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(s.done());
    EXPECT_EQ(s.current(), "the shard's answer");
    const std::string where = s.Where();
    // Only the start is compared: the text goes on with the pass the run ended at, which depends
    // on how many passes fit into the limit.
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
    // Both copies are taken in one action, so no pass lies between them and they can be compared
    // byte for byte.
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
    // Three bytes a pixel. A wrong or empty copy stops the test here, since two empty ones would
    // compare equal.
    ASSERT_EQ(whole.size(), size_t(part.Width()) * size_t(part.Height()) * 3);
    EXPECT_EQ(whole, cut);
    // The login panel is drawn there: not one colour.
    bool varied = false;
    // Compares each byte with the same channel of the first pixel, for example byte 7 with byte 1.
    // A flat area shows no difference, even in a colour whose three channels differ.
    for (size_t i = 3; i < whole.size() && !varied; ++i) varied = whole[i] != whole[i % 3];
    EXPECT_TRUE(varied);
    // The first rectangle reaches past the right and bottom edges of the 640 by 480 frame and the
    // second starts left of it; such a part gives no bytes, not a clipped copy.
    EXPECT_TRUE(frame.Rgb(ScreenRect{600, 400, 700, 500}).empty());
    EXPECT_TRUE(frame.Rgb(ScreenRect{-1, 0, 10, 10}).empty());
    qxtest::ResetPresentedFrames();
    EXPECT_TRUE(qxtest::LastPresented().empty());
    EXPECT_EQ(qxtest::Presented().count, 0u);
}

TEST_F(ScenarioRun, ARoundTripWithoutAConnectionFailsTheRun) {
    qxtest::DummySdlVideo video;
    Scenario s;
    bool after = false;
    s.Step("the panel", qxtest::Passes(2));
    // Adds the keep-alive step and the echo step. The first calls Fail when there is no
    // connection, so the run ends with code 1 instead of waiting for an echo.
    s.RoundTrip();
    s.Step("after", qxtest::Now(), [&] { after = true; });
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(after);
    EXPECT_EQ(s.Where(), "step \"send a keep-alive\" failed: no connection took the round trip's keep-alive");
}

class ScenarioOnShard : public qxtest::ClientOnShard {};

// Whatever the client sent before the round trip is in the shard's log when the step after it
// begins, however the shard's thread was scheduled; each trip waits for its own echo.
TEST_F(ScenarioOnShard, ARoundTripEndsOnlyOnceTheShardHasLoggedWhatWasSentBeforeIt) {
    StartShard(TesterShard());
    qxtest::DummySdlVideo video;
    Scenario s;
    auto renames = [this] {
        std::vector<std::string> out;
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.id == 0x75) out.push_back(m.note);
        return out;
    };
    auto echoes = [] {
        const CGameSock* connection = Net().mainConnection;
        return connection != nullptr ? connection->messageStats[0].Get(0x73).count : uint64_t{0};
    };
    // Filled by the steps during the run, because the shard's log at the end could no longer show
    // when a rename arrived.
    std::vector<std::vector<std::string>> seen;
    std::vector<uint64_t> echoesSeen;
    auto send = [](const char* name) {
        PacketBuffer msg;
        BuildRenameRequest(msg, 1, name);
        SendPacket(msg);
    };
    s.LogIn();
    // Both renames go out before the trip's keep-alive on the same connection, so its echo means
    // that the shard has already read them.
    s.Step("enter the world", qxtest::EnterWorld(), [&] {
        send("first");
        send("second");
    });
    s.RoundTrip();
    // Now() gives the shard no extra time, so the snapshot tests the round trip itself.
    s.Step("after the first trip", qxtest::Now(), [&] {
        seen.push_back(renames());
        echoesSeen.push_back(echoes());
        // Sent after the snapshot, so it must be absent from the first list and present in the
        // second.
        send("third");
    });
    s.RoundTrip();
    s.Step("after the second trip", qxtest::Now(), [&] {
        seen.push_back(renames());
        echoesSeen.push_back(echoes());
    });
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    const std::vector<std::vector<std::string>> want = {
        {"rename 1 to 'first'", "rename 1 to 'second'"},
        {"rename 1 to 'first'", "rename 1 to 'second'", "rename 1 to 'third'"}};
    EXPECT_EQ(seen, want);
    ASSERT_EQ(echoesSeen.size(), 2u);
    // At least one rather than exactly one, since the client may send keep-alives of its own that
    // are echoed too.
    EXPECT_GE(echoesSeen[0], 1u);
    EXPECT_GT(echoesSeen[1], echoesSeen[0]) << "the second trip waited for its own echo";
}

}  // namespace
