// A live test's script: a list of steps, each "wait until <condition>, then do <action>", run
// one pass of the program's main loop at a time. It replaces the hand-written step machines
// (an enum of phases and a switch in the pass callback).
//
//     qxtest::Scenario s;
//     s.CaptureFrames();                                   // when the test looks at pixels
//     s.LogIn();                                           // the login panel: tester / secret
//     s.Step("enter the world", qxtest::EnterWorld("the menu bar", [] { return Bar() != nullptr; }));
//     s.Step("open the backpack", qxtest::Passes(4), [&] { qxtest::Click(...); });
//     s.Step("the backpack's window", qxtest::Until("its window", [&] { return Window() != nullptr; }),
//            [&] { seen = ...; });
//     const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
//     EXPECT_FALSE(timedOut) << s.Where();
//     EXPECT_EQ(exitCode, 0) << s.Where();
//
// Rules of a run:
// - Each pass, the EachPass actions run first, always. Then a queued action (Later) runs, one
//   per pass, and nothing else happens that pass. Otherwise the current step's condition is
//   asked; when it holds its action runs and the next step begins, to be asked on the next
//   pass: at most one step acts per pass.
// - Passes(n) and Frames(n) count from the pass where the step began (the pass where the step
//   before it acted; the first step begins at pass 0), so Passes(5) as the first condition holds
//   on the fifth pass, and Frames(1) holds once the first frame drawn after the step before it
//   acted has been presented.
// - A condition marked as a network wait (EnterWorld, ShardReceived, ShardNoted, Network) gives
//   the shard's thread a moment (2 ms) on each pass it is asked: a courtesy to the loopback
//   shard, never a timing the test relies on.
// - When the last step has acted the program is told to quit with code 0 (QuitWhenDone(false)
//   leaves the ending to the last step). Fail(why) stops the scenario and quits with code 1
//   (or the code given).
// - The one timeout is RunProgram's limit; when it strikes, Where() names the step that did not
//   come and what it waited for. Whatever the shard's thread (or another thread or process)
//   must do is awaited for as long as the run may last: a fully loaded machine can starve that
//   thread for any number of the client's passes, so a count of passes never bounds it (a
//   network wait ignores Within).
// - A check that something did NOT happen between the client and the shard reads the state
//   after RoundTrip(), never after a count of passes, which a starved shard could outlast.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/live_input.h"

namespace testshard {
class TestShard;
}

namespace qxtest {

// Where the current step stands: passes and presented frames since it began.
struct StepClock {
    int passes = 0;
    size_t frames = 0;
};

// What a step waits for, with the words the failure report uses.
struct Wait {
    std::string what;
    std::function<bool(const StepClock&)> holds;
    bool network = false;  // the answer comes from the shard's thread
};

// A condition of the program's state.
Wait Until(std::string what, std::function<bool()> holds);
// The same, answered by the shard: the pass gives its thread a moment first.
Wait Network(std::string what, std::function<bool()> holds);
// At once (on the pass after the step before acted).
Wait Now();
// `n` passes of the main loop since the step began.
Wait Passes(int n);
// `n` presented frames since the step began (the scenario captures frames: CaptureFrames()).
Wait Frames(size_t n);
// Both, or either, asked left to right as C++ asks them: the right one only when the left
// does not already decide (a condition with side effects, such as EnterWorld's driving of the
// login screens, goes first or is left out of the pass where it must not act). The report
// names both.
Wait operator&&(Wait a, Wait b);
Wait operator||(Wait a, Wait b);

// The login road after the panel: the server list and the character selection take their
// preselected entries (each once), until the player is in the world and `also` (when given)
// holds. In the world means the world screen is up: the login completion has been handled (the
// layout, the macros and the character's settings are read), not only the login confirmation,
// which a server may send a segment before it. `what` names what else is awaited.
Wait EnterWorld(std::string what = {}, std::function<bool()> also = {});
// The shard received the message (0xBF: with that sub-command) on some connection.
Wait ShardReceived(const testshard::TestShard& shard, uint8_t id, uint16_t sub = 0);
// The shard noted at least `count` messages whose note starts with `prefix`.
Wait ShardNoted(const testshard::TestShard& shard, std::string prefix, size_t count = 1);

// Input for actions.
// Typed straight to the window procedure as characters, then Enter: a line of speech.
void Say(const char* words);
// The window point of the middle of the gump.
Point CentreOf(CGump* gump);

class Scenario {
public:
    using Action = std::function<void()>;

    Scenario() = default;
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Adds a step: wait, then act (no action: the step only waits).
    Scenario& Step(std::string name, Wait wait, Action action = {});
    // The step just added fails the scenario when its condition still does not hold after
    // `passes` passes: for what the program does by itself. On a network wait it has no effect:
    // the answer of a starved shard may take any number of passes, and the run's limit bounds it.
    Scenario& Within(int passes);
    // Two steps: the client sends a keep-alive, which the shard echoes, then the scenario waits
    // until the client has handled the echo. Each way is one ordered connection, so by then the
    // shard has logged everything the client sent before, and the client has handled what the
    // shard sent in answer to it. A check that something did NOT happen (was not sent, was not
    // answered) reads the state after this: a count of passes could end while the shard's
    // thread still waits for the machine.
    Scenario& RoundTrip();
    // The login panel's step: after the first passes (the panel is up), the pointer moved to
    // `pointer` when one is given, the shard's tester account and password typed, and Enter.
    Scenario& LogIn(Point pointer = {});

    // Each pass makes the program present through the frame capture (LastPresented()), which
    // starts empty.
    Scenario& CaptureFrames();
    // Runs at the start of every pass, before queued actions and steps, also once the
    // scenario is over (work the program needs from its driver on each pass).
    Scenario& EachPass(Action action);
    // Whether the end of the last step quits the program (code 0); on by default.
    Scenario& QuitWhenDone(bool quit);

    // From an action (or a condition): runs `action` alone on a coming pass, one per pass and
    // in the order queued, before any step is asked again.
    void Later(Action action);
    // A press, a release and the pointer's move to the point first, each on a pass of its own.
    void ClickOverPasses(Point p);
    // Stops the scenario where it is and quits the program with the code (1 unless given);
    // Where() tells why.
    void Fail(std::string why, int exitCode = 1);

    // The pass callback for RunProgram.
    std::function<void()> Runner();
    // One pass; RunProgram's callback calls it.
    void Pass();

    bool done() const { return finished_ && failure_.empty(); }
    bool failed() const { return !failure_.empty(); }
    // The pass count of the run, from 1.
    int pass() const { return pass_; }
    // Passes since the current step began.
    int passesInStep() const { return pass_ - stepFrom_; }
    // The name of the step now waiting ("" once done).
    std::string current() const;
    // For the failure report: the step that did not come and what it waited for, or why the
    // scenario failed; "all N steps done" at the end.
    std::string Where() const;

private:
    struct Entry {
        std::string name;
        Wait wait;
        Action action;
        int within = -1;
    };
    void Begin();

    std::vector<Entry> steps_;
    std::vector<Action> later_;
    std::vector<Action> eachPass_;
    size_t next_ = 0;
    size_t laterAt_ = 0;
    int pass_ = 0;
    int stepFrom_ = 0;
    size_t framesFrom_ = 0;
    bool capture_ = false;
    bool quitWhenDone_ = true;
    bool finished_ = false;
    std::string failure_;
};

}  // namespace qxtest
