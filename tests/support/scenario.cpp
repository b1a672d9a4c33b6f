/*
 * Drives a live test's script from the program's main loop. Runner() hands out Pass() as the
 * callback, and a pass runs one queued action, or else asks the current step's condition and, once
 * it holds, runs the step's action and moves on. Conditions are Wait values that receive the
 * passes and frames counted since Begin() last set its marks. The end of the script and Fail()
 * both set finished_, after which a pass still runs only the frame capture and the EachPass
 * actions.
 */
#include "support/scenario.h"

#include <chrono>
#include <thread>
#include <utility>

#include "app/app.h"
#include "gumps/gump.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/running_client.h"
#include "testshard/test_shard.h"

namespace qxtest {

Wait Until(std::string what, std::function<bool()> holds) {
    return Wait{std::move(what), [holds = std::move(holds)](const StepClock&) { return holds(); }};
}

Wait Network(std::string what, std::function<bool()> holds) {
    Wait w = Until(std::move(what), std::move(holds));
    w.network = true;
    return w;
}

Wait Now() {
    return Wait{"nothing", [](const StepClock&) { return true; }};
}

Wait Passes(int n) {
    return Wait{std::to_string(n) + " passes", [n](const StepClock& c) { return c.passes >= n; }};
}

Wait Frames(size_t n) {
    return Wait{std::to_string(n) + " presented frames", [n](const StepClock& c) { return c.frames >= n; }};
}

// A network condition on either side marks the whole wait, so Within does not bound the
// combination even while it is the other side that is missing.
Wait operator&&(Wait a, Wait b) {
    Wait w;
    w.what = a.what + " and " + b.what;
    w.network = a.network || b.network;
    w.holds = [a = std::move(a.holds), b = std::move(b.holds)](const StepClock& c) { return a(c) && b(c); };
    return w;
}

Wait operator||(Wait a, Wait b) {
    Wait w;
    w.what = a.what + " or " + b.what;
    w.network = a.network || b.network;
    w.holds = [a = std::move(a.holds), b = std::move(b.holds)](const StepClock& c) { return a(c) || b(c); };
    return w;
}

Wait EnterWorld(std::string what, std::function<bool()> also) {
    auto choices = std::make_shared<LoginChoices>();
    Wait w;
    w.what = what.empty() ? std::string("the world") : "the world with " + what;
    w.network = true;
    w.holds = [choices, also = std::move(also)](const StepClock&) {
        if (choices->Drive()) return false;  // a choice made this pass: the screen goes
        // The login completion's world screen, not only the confirmation a segment before it.
        return CApp::session().inWorld && CApp::session().worldShown && (!also || also());
    };
    return w;
}

// The whole log is searched, so a receipt from before the step began counts too. The sub-command
// is compared even when it is 0. The shard is held by reference and must outlive the run.
Wait ShardReceived(const testshard::TestShard& shard, uint8_t id, uint16_t sub) {
    std::string what = "the shard's receipt of message " + std::to_string(id);
    if (sub != 0) what += " sub-command " + std::to_string(sub);
    return Network(std::move(what), [&shard, id, sub] {
        for (const testshard::LoggedMessage& m : shard.Log())
            if (m.id == id && m.subCommand == sub) return true;
        return false;
    });
}

Wait ShardNoted(const testshard::TestShard& shard, std::string prefix, size_t count) {
    std::string what = std::to_string(count) + " shard notes starting \"" + prefix + "\"";
    return Network(std::move(what), [&shard, prefix = std::move(prefix), count] {
        size_t n = 0;
        // Counted over the whole log on each ask: with two matching notes already there, a count
        // of 3 waits for one more.
        for (const testshard::LoggedMessage& m : shard.Log())
            if (m.note.rfind(prefix, 0) == 0) ++n;
        return n >= count;
    });
}

void Say(const char* words) {
    for (const char* c = words; *c; ++c) qxp::PostMessage(qxp::WM_CHAR, static_cast<unsigned char>(*c), 1);
    PostKey(qxp::VK_RETURN, u'\r');
}

Point CentreOf(CGump* gump) {
    if (gump == nullptr) return {};
    return ScreenPointOfGump(gump, gump->width / 2, gump->height / 2);
}

Scenario& Scenario::Step(std::string name, Wait wait, Action action) {
    steps_.push_back(Entry{std::move(name), std::move(wait), std::move(action)});
    return *this;
}

Scenario& Scenario::Within(int passes) {
    if (!steps_.empty()) steps_.back().within = passes;
    return *this;
}

Scenario& Scenario::RoundTrip() {
    // The keep-alives the client has sent on the connection, its own included: the shard echoes
    // each, so the echo of this one is in once as many have come back.
    auto sent = std::make_shared<uint64_t>(0);
    Step("send a keep-alive", Now(), [this, sent] {
        CGameSock* connection = Net().mainConnection;
        PacketBuffer msg;
        BuildKeepAlive(msg, 0);
        if (connection == nullptr || !connection->IsOpen() || connection->SendPacket(msg) == 0)
            return Fail("no connection took the round trip's keep-alive");
        *sent = connection->messageStats[1].Get(0x73).count;
    });
    return Step("the round trip", Network("the shard's echo of the keep-alive", [sent] {
                    const CGameSock* connection = Net().mainConnection;
                    return connection != nullptr && connection->messageStats[0].Get(0x73).count >= *sent;
                }));
}

Scenario& Scenario::LogIn(Point pointer) {
    return Step("type the login", Passes(5), [pointer] {
        if (pointer.found()) qxp::TranslateMouseMove(pointer.x, pointer.y);
        TypeAccountAndPassword("tester", "secret");
        PostKey(qxp::VK_RETURN, u'\r');
    });
}

Scenario& Scenario::CaptureFrames() {
    capture_ = true;
    ResetPresentedFrames();
    return *this;
}

Scenario& Scenario::EachPass(Action action) {
    eachPass_.push_back(std::move(action));
    return *this;
}

Scenario& Scenario::QuitWhenDone(bool quit) {
    quitWhenDone_ = quit;
    return *this;
}

void Scenario::Later(Action action) { later_.push_back(std::move(action)); }

void Scenario::ClickOverPasses(Point p) {
    Later([p] { qxp::TranslateMouseMove(p.x, p.y); });
    Later([p] { qxp::TranslateMouseButton(qxp::MouseButton::Left, true, p.x, p.y); });
    Later([p] { qxp::TranslateMouseButton(qxp::MouseButton::Left, false, p.x, p.y); });
}

void Scenario::Fail(std::string why, int exitCode) {
    if (!failure_.empty() || finished_) return;
    failure_ = "step \"" + current() + "\" failed: " + std::move(why);
    finished_ = true;
    later_.clear();
    laterAt_ = 0;
    qxp::PostQuitMessage(exitCode);
}

std::function<void()> Scenario::Runner() {
    return [this] { Pass(); };
}

// Pass() calls this on the pass where a step acted: after an action on pass 7, Passes(2) holds on
// pass 9. The first step has no such call and counts from the members' zeros.
void Scenario::Begin() {
    stepFrom_ = pass_;
    framesFrom_ = LastPresented().count;
}

void Scenario::Pass() {
    ++pass_;
    if (capture_) CapturePresentedFrames();
    // An EachPass action must not add another one, since growing the vector would invalidate this
    // loop. It may call Fail, which the check of finished_ below catches.
    for (const Action& each : eachPass_) each();
    if (finished_) return;
    if (laterAt_ < later_.size()) {
        // Moved out first: the action may queue more.
        Action action = std::move(later_[laterAt_++]);
        // Emptied before the action runs, so whatever it queues lands at index 0 and runs on the
        // next pass. Fail may clear the queue as well, because the running action is held in the
        // local.
        if (laterAt_ == later_.size()) {
            later_.clear();
            laterAt_ = 0;
        }
        action();
        return;
    }
    // Reached by an empty script, or once the last step's queued actions have run: if that step
    // acts on pass 10 and queues two, they run on 11 and 12 and the end comes on 13.
    if (next_ >= steps_.size()) {
        finished_ = true;
        if (quitWhenDone_) qxp::PostQuitMessage(0);
        return;
    }
    // A reference into steps_, so neither the condition nor the action may add a step: the vector
    // could move its entries.
    Entry& step = steps_[next_];
    if (step.wait.network) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the shard's turn
    const StepClock clock{pass_ - stepFrom_, LastPresented().count - framesFrom_};
    if (!step.wait.holds || !step.wait.holds(clock) || finished_) {
        // The bound is checked only after a refusal and is strict: Within(4) lets a condition that
        // holds on the fifth pass through, and a refusal there fails.
        if (!finished_ && step.within >= 0 && !step.wait.network && clock.passes > step.within)
            Fail("it did not come within " + std::to_string(step.within) + " passes: it waited for " + step.wait.what);
        return;
    }
    if (step.action) step.action();
    if (finished_) return;  // the action failed the scenario
    ++next_;
    Begin();
    // With actions still queued the end is left to a later pass, so that they run before the quit.
    if (next_ == steps_.size() && later_.empty()) {
        finished_ = true;
        if (quitWhenDone_) qxp::PostQuitMessage(0);
    }
}

std::string Scenario::current() const { return next_ < steps_.size() ? steps_[next_].name : std::string(); }

std::string Scenario::Where() const {
    if (!failure_.empty()) return failure_;
    if (next_ >= steps_.size()) {
        std::string s = "all " + std::to_string(steps_.size()) + " steps done";
        if (!later_.empty()) s += ", " + std::to_string(later_.size() - laterAt_) + " queued actions left";
        return s;
    }
    return "step " + std::to_string(next_ + 1) + " of " + std::to_string(steps_.size()) + " \"" + steps_[next_].name +
           "\" did not come: it waited for " + steps_[next_].wait.what + " (from pass " + std::to_string(stepFrom_) +
           ", the run ended at pass " + std::to_string(pass_) + ")";
}

}  // namespace qxtest
