#include "app/main_loop.h"

#include "audio/sound_manager.h"
#include "automation/hive_host.h"
#include "app/app.h"
#include "core/app_tick.h"
#include "core/data_cache.h"
#include "app/main_window.h"
#include "core/option_tables.h"
#include "core/settings_files.h"
#include "core/translation_server.h"
#include "core/version_manager.h"
#include "login/login_redraw.h"
#include "net/network.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "world/object_manager.h"
#include "world/objects.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

FixedStepPlan PlanFixedStep(uint32_t now, uint32_t stepClock, uint32_t stepLength, FrameSkipping frameSkipping) {
    FixedStepPlan plan;
    plan.stepClock = stepClock;
    const uint32_t elapsed = TickDelta(now, stepClock);
    // Twice the step length, kept in 64 bits so a huge configured step cannot overflow.
    if (static_cast<uint64_t>(elapsed) >= 2ull * stepLength) {
        plan.catchUpTick = frameSkipping == FrameSkipping::On;
        plan.tick = true;
        plan.stepClock = now;
    } else if (elapsed >= stepLength) {
        plan.tick = true;
        plan.stepClock = stepClock + stepLength;
    }
    return plan;
}

namespace {

struct LoopState {
    uint32_t stepLength = MainLoop::kDefaultStepLength;
    uint32_t stepClock = 0;
    int32_t passCounter = MainLoop::kPlayerSerialRefreshPasses;
    MainLoop::IdleWait idleWait = MainLoop::IdleWait::Wait;
    std::function<void()> observer;
    MainLoop::Counts counts;
    // A message taken by the idle wait, handled first in the next pass.
    bool held = false;
    qxp::Message heldMessage;
    bool wasInWorld = false;
};

LoopState g;

FrameSkipping FrameSkippingOption() { return Options().frameSkipping ? FrameSkipping::On : FrameSkipping::Off; }

void Tick(int catchUp) { CApp::Tick(catchUp); }

// Entering the world leaves the start-up behind: the videos' buffers, the login screens' art
// and fonts read from the mapped files. Their memory goes back to the system once; whatever
// the world draws is read again from the files as it is needed.
void ReleaseStartupMemory() {
    CDHDCache::ReleaseResidentPages();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool NextMessage(qxp::Message& msg) {
    if (g.held) {
        msg = g.heldMessage;
        g.held = false;
        return true;
    }
    return qxp::PeekMessage(msg);
}

}  // namespace

namespace MainLoop {

uint32_t StepLength() { return g.stepLength; }
void SetIdleWait(IdleWait wait) { g.idleWait = wait; }

void Begin() {
    // The session core's start-up sets the step length (50 ms); a missing or broken value
    // would stop or flood the loop, so it falls back to the default.
    const int32_t configured = CApp::session().stepLength;
    g.stepLength = configured > 0 ? static_cast<uint32_t>(configured) : kDefaultStepLength;
    g.stepClock = qxp::TickCount();
    g.passCounter = kPlayerSerialRefreshPasses;
}

namespace {

// With QX_FRAME_TIME_LOG naming a file, the time of each world frame (a normal tick in the
// world: update, composition and presentation) and of the network handling is kept, and once
// a second a summary line is appended: "<seconds since start> frames <n> median_ms <m> p99_ms
// <p> max_ms <x> network_ms <total>". Long runs read it to see whether a frame grows.
class FrameTimeRecord {
public:
    using Clock = std::chrono::steady_clock;
    FrameTimeRecord() {
        if (const char* path = std::getenv("QX_FRAME_TIME_LOG"); path != nullptr && *path != 0) path_ = path;
        start_ = second_ = Clock::now();
    }
    bool on() const { return !path_.empty(); }
    void Frame(Clock::duration d) { frames_.push_back(std::chrono::duration<double, std::milli>(d).count()); }
    void Network(Clock::duration d) { networkMs_ += std::chrono::duration<double, std::milli>(d).count(); }
    void Flush() {
        const Clock::time_point now = Clock::now();
        if (now - second_ < std::chrono::seconds(1)) return;
        second_ = now;
        if (frames_.empty() && networkMs_ == 0) return;  // not in the world
        double median = 0, p99 = 0, most = 0;
        if (!frames_.empty()) {
            std::sort(frames_.begin(), frames_.end());
            median = frames_[frames_.size() / 2];
            p99 = frames_[std::min(frames_.size() - 1, frames_.size() * 99 / 100)];
            most = frames_.back();
        }
        if (FILE* f = std::fopen(path_.c_str(), "a")) {
            std::fprintf(f, "%.1f frames %zu median_ms %.3f p99_ms %.3f max_ms %.3f network_ms %.3f\n",
                         std::chrono::duration<double>(now - start_).count(), frames_.size(), median, p99, most,
                         networkMs_);
            std::fclose(f);
        }
        frames_.clear();
        networkMs_ = 0;
    }

private:
    std::string path_;
    Clock::time_point start_, second_;
    std::vector<double> frames_;
    double networkMs_ = 0;
};

FrameTimeRecord& FrameTimes() {
    static FrameTimeRecord record;
    return record;
}

}  // namespace

bool RunPass(int& exitCode) {
    if (g.observer) g.observer();
    ++g.counts.passes;

    CHiveHost::Instance().GetServer()->Poll();

    if (--g.passCounter <= 0) {
        g.passCounter = kPlayerSerialRefreshPasses;
        // The player object follows the session's serial (a relogin may change it).
        CPlayerMobile* player = CObjectManager::GetPlayer();
        const uint32_t serial = CApp::state().playerSerial;
        if (player && serial != 0 && player->serial != serial) player->serial = serial;
    }
    if (CServerConfigFiles::IsEnabled() && CApp::session().inWorld) CServerConfigFiles::CheckForChanges(0);

    qxp::Message msg;
    while (NextMessage(msg)) {
        if (msg.message == qxp::WM_QUIT) {
            exitCode = static_cast<int>(msg.wParam);
            return false;
        }
        // The accelerator's result is not used: the message is dispatched as well.
        TranslateAccelerator(msg);
        MainWindowProc(msg);
        // Before the world is shown the screens are drawn only when something may have
        // changed them; a handled message may have.
        LoginRedraw::NoteActivity();
        ++g.counts.messages;
        SoundManager::Update();
        LanguageTranslationServer::Packet::update();
    }

    const bool inWorld = CApp::session().inWorld;
    if (inWorld && !g.wasInWorld) ReleaseStartupMemory();
    g.wasInWorld = inWorld;

    FrameTimeRecord& times = FrameTimes();
    const FrameTimeRecord::Clock::time_point networkFrom = FrameTimeRecord::Clock::now();
    PollNetwork();
    if (times.on() && inWorld) times.Network(FrameTimeRecord::Clock::now() - networkFrom);
    // Replies of the translation program must not wait for the next window message.
    LanguageTranslationServer::Packet::update();
    SoundManager::Update();

    const FixedStepPlan plan = PlanFixedStep(qxp::TickCount(), g.stepClock, g.stepLength, FrameSkippingOption());
    if (plan.catchUpTick) {
        Tick(1);
        ++g.counts.catchUpTicks;
    }
    if (plan.tick) {
        const FrameTimeRecord::Clock::time_point tickFrom = FrameTimeRecord::Clock::now();
        Tick(0);
        ++g.counts.ticks;
        if (times.on() && inWorld) times.Frame(FrameTimeRecord::Clock::now() - tickFrom);
    }
    if (times.on()) times.Flush();
    g.stepClock = plan.stepClock;

    if (!plan.tick && g.idleWait == IdleWait::Wait) {
        const uint32_t elapsed = TickDelta(qxp::TickCount(), g.stepClock);
        if (elapsed < g.stepLength && qxp::WaitMessage(g.heldMessage, g.stepLength - elapsed)) g.held = true;
    }
    return true;
}

int Run() {
    int exitCode = 0;
    while (RunPass(exitCode)) {}
    return exitCode;
}

void SetPassObserver(std::function<void()> observer) { g.observer = std::move(observer); }
Counts GetCounts() { return g.counts; }
uint32_t StepClock() { return g.stepClock; }

void Reset() { g = LoopState{}; }

}  // namespace MainLoop
