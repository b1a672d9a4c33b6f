/*
 * Runs the client's periodic work against the wall clock. Run takes one time reading, then starts
 * GuiStep and WorldStep when more than their own interval has passed since they last ran, so a
 * tick may do both, one or neither. The GUI step comes first, so the mouse and gumps are up to
 * date when the world moves and the frame is drawn. The TickOutcome passed through them records
 * what was done.
 */
#include "app/session_tick.h"

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "audio/video_playback.h"
#include "app/app.h"
#include "core/app_tick.h"
#include "app/macro_playback.h"
#include "app/main_window.h"
#include "world/anim_lists.h"
#include "world/frame_driver.h"
#include "graphics/graphic_tables.h"
#include "graphics/screen_rect.h"
#include "gumps/weather.h"
#include "windows/desktop_layout.h"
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

// The tick's body: it reaches every manager, so it lives with the application; the clocks it
// advances are the base's (core/app_tick.h), which every floor reads.
namespace {

using SessionTick::Clocks;

void GuiStep(TickOutcome& out) {
    Clocks().lastGuiStep = Clocks().millis;
    if (Clocks().millis - Clocks().lastSecond >= SessionTick::kSecondAfter) {
        // Restarts from the current time, not from the moment the second was due, so lateness is
        // not made up: with an interval of 1000, a second noticed at 1030 puts the next at 2030 or
        // later.
        Clocks().lastSecond = Clocks().millis;
        AdvanceGameClock(Clocks().game);
        out.secondPassed = true;
    }
    MouseManager::Update();
    CGumpManager::Update();
    if (out.secondPassed) AgeKeptTexts();
}

void WorldStep(int catchUp, TickOutcome& out) {
    Clocks().lastWorldStep = Clocks().millis;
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
    WeaponAbility::UpdateCurrentWeapon();
    // Counts world steps down and rests at 0; the test keeps it from passing below.
    if (Clocks().actionDelay != 0) --Clocks().actionDelay;
    // A catch-up step skips both the drawing and the animation step, so actions advance only with
    // frames that were really drawn.
    if (catchUp != 1) {
        GraphicManager::DrawFrame();
        // The frame's end: playing actions advance one frame.
        AnimationLists::StepAnimations();
        out.frameDrawn = true;
    }
    SendKeepAlive();
    // Called again on every world step until the layout reports the reopening as done.
    if (!DesktopLayout::Get().reopenDone) DesktopLayout::ReopenSavedContainers();
}

}  // namespace

namespace SessionTick {

TickOutcome Run(int catchUp) {
    TickOutcome out;
    // Both clocks come from this one reading, so they cannot disagree within a tick. The seconds
    // are cut, not rounded: 1999 ms gives 1.
    const uint64_t wall = qxp::WallTimeMillis();
    Clocks().millis = MillisClockFromUnixMillis(wall);
    Clocks().seconds = static_cast<uint32_t>(wall / 1000);

    if (Clocks().millis - Clocks().lastGuiStep > kGuiStepAfter) {
        out.guiStep = true;
        GuiStep(out);
    }
    if (Clocks().millis - Clocks().lastWorldStep > kWorldStepAfter) {
        out.worldStep = true;
        // The video branch is not tried in a tick with a world step, even when a catch-up step
        // drew no frame.
        WorldStep(catchUp, out);
    } else if (IsVideoPlaying()) {
        // The video gump keeps playing between world steps.
        CGumpManager::DrawAllGumps(
            ScreenRect{0, 0, GraphicManager::GetScreenWidth(), GraphicManager::GetScreenHeight()}, true);
        out.gumpsRedrawnForVideo = true;
    }
    return out;
}

}  // namespace SessionTick

// The outcome is dropped here; callers that need it use SessionTick::Run directly.
void CApp::Tick(int32_t catchUp) { SessionTick::Run(catchUp); }
