#include "core/app_tick.h"

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "audio/video_playback.h"
#include "core/app.h"
#include "core/macros.h"
#include "core/main_window.h"
#include "graphics/anim_lists.h"
#include "graphics/frame_driver.h"
#include "graphics/graphic_tables.h"
#include "gumps/weather.h"
#include "graphics/screen_rect.h"
#include "gumps/desktop_layout.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump.h"
#include "gumps/mouse_manager.h"
#include "net/network.h"
#include "platform/clock.h"
#include "windows/weapon_ability.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"
#include "world/update_range.h"

namespace {

// Milliseconds from 1601-01-01 (the file-time epoch) to 1970-01-01.
constexpr uint64_t kFileTimeEpochOffsetMillis = 11644473600000ull;

struct TickState {
    uint32_t millis = 0;
    uint32_t seconds = 0;
    GameClock game;
    int32_t actionDelay = 0;
    // Millisecond-clock values of the last steps; 0 at start, so the first tick runs all.
    uint32_t lastGuiStep = 0;
    uint32_t lastSecond = 0;
    uint32_t lastWorldStep = 0;
};

TickState g;

void GuiStep(TickOutcome& out) {
    g.lastGuiStep = g.millis;
    if (g.millis - g.lastSecond >= SessionTick::kSecondAfter) {
        g.lastSecond = g.millis;
        AdvanceGameClock(g.game);
        out.secondPassed = true;
    }
    MouseManager::Update();
    CGumpManager::Update();
    if (out.secondPassed) AgeKeptTexts();
}

void WorldStep(int catchUp, TickOutcome& out) {
    g.lastWorldStep = g.millis;
    CApp::DecaySpeechBudget();
    CApp::ReleaseQueuedSpeech();
    CMapGump::StepPathWalk();
    MusicManager::Update();
    SoundManager::Update();
    Movement::Update();
    if (CObjectManager::isStarted()) CObjectManager::UpdateMovement();
    WeatherManager::Update();
    StepMacro();
    UpdateRangeTick();
    UpdateCurrentWeapon();
    if (g.actionDelay != 0) --g.actionDelay;
    if (catchUp != 1) {
        GraphicManager::DrawFrame();
        // The frame's end: playing actions advance one frame.
        AnimationLists::StepAnimations();
        out.frameDrawn = true;
    }
    SendKeepAlive();
    if (!DesktopLayout::Get().reopenDone) DesktopLayout::ReopenSavedContainers();
}

}  // namespace

uint32_t GetCurrentMillis() { return g.millis; }
uint32_t GetCurrentSeconds() { return g.seconds; }

GameClock GetGameClock() { return g.game; }

void SetGameClock(int32_t hours, int32_t minutes, int32_t ticks) {
    g.game.hours = hours;
    g.game.minutes = minutes;
    g.game.ticks = ticks;
}

void AdvanceGameClock(GameClock& clock) {
    if (++clock.ticks < 20) return;
    clock.ticks = 0;
    if (++clock.minutes < 60) return;
    clock.minutes = 0;
    if (++clock.hours < 24) return;
    clock.hours = 0;
}

int32_t GetActionDelay() { return g.actionDelay; }
void SetActionDelay(int32_t steps) { g.actionDelay = steps; }

uint32_t MillisClockFromUnixMillis(uint64_t unixMillis) {
    return static_cast<uint32_t>(unixMillis + kFileTimeEpochOffsetMillis);
}

namespace SessionTick {

TickOutcome Run(int catchUp) {
    TickOutcome out;
    const uint64_t wall = qxp::WallTimeMillis();
    g.millis = MillisClockFromUnixMillis(wall);
    g.seconds = static_cast<uint32_t>(wall / 1000);

    if (g.millis - g.lastGuiStep > kGuiStepAfter) {
        out.guiStep = true;
        GuiStep(out);
    }
    if (g.millis - g.lastWorldStep > kWorldStepAfter) {
        out.worldStep = true;
        WorldStep(catchUp, out);
    } else if (IsVideoPlaying()) {
        // The video gump keeps playing between world steps.
        CGumpManager::DrawAllGumps(
            ScreenRect{0, 0, GraphicManager::GetScreenWidth(), GraphicManager::GetScreenHeight()}, true);
        out.gumpsRedrawnForVideo = true;
    }
    return out;
}

void Reset() { g = TickState{}; }

}  // namespace SessionTick

void CApp::Tick(int32_t catchUp) { SessionTick::Run(catchUp); }
