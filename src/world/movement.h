// The walk's rules half: the steps, the walk queue, acknowledgements and resynchronisation.
// The client half, which answers the ports below, is gumps/movement_client.{h,cpp}.
//
// Movement: the player's own walking. Every step the player asks for is checked against the
// tiles already loaded, queued in the WalkQueue and sent at once as a walk request with a
// sequence number and a walk key; it is animated locally frame by frame while the server
// decides. The server's acknowledgement (by sequence number) moves the map centre; a
// rejection or any disagreement ends in a resynchronisation that puts the player where
// the server says. Main thread only.
//
// Everything the walk code reads and changes outside itself goes through the classes below
// (the player object, its surroundings, the view, the step rules, the wire, the clock and
// sound), so the rules can be driven by tests on their own; the client installs the ones
// that talk to the player object, the map manager and the connection.
#pragma once
#include <cstdint>

#include "core/port_slot.h"
#include "audio/sound_manager.h"
#include "world/walk_queue.h"

namespace Movement {

// Unit steps of the eight directions (0 north, clockwise to 7 north-west).
constexpr int32_t kStepDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t kStepDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// How RequestStep decides between walking and running.
enum class RunMode : int32_t { Walk = 0, Run = 1, ByMouse = -1 };
// A step that may move, or only a turn on the spot.
enum class StepKind : int32_t { TurnOnly = 0, MayMove = 1 };

// What the walk code reads and changes outside itself, by concern. Each has do-nothing
// defaults (a world with no player and no connection, whose clock and chance are the
// program's) and is installed on its own; the caller keeps an installed object alive while it
// is installed.

// The player's character as the walk moves it.
class PlayerObject : public PortSlot<PlayerObject> {
public:
    virtual ~PlayerObject() = default;

    virtual bool HavePlayer() { return false; }
    virtual void GetPlayerPosition(int32_t* x, int32_t* y, int32_t* z) { *x = *y = *z = 0; }
    virtual void SetPlayerPosition(int32_t, int32_t, int32_t) {}
    virtual uint8_t GetPlayerFacing() { return 0; }
    virtual void SetPlayerFacing(uint8_t) {}
    virtual uint16_t GetPlayerBody() { return 400; }
    virtual bool IsPlayerAlive() { return true; }
    virtual uint32_t GetPlayerStamina() { return 10; }
    virtual bool IsPlayerMounted() { return false; }
    // Off and back on its draw list around every change of its place or look.
    virtual void TakePlayerOffDrawList() {}
    virtual void PutPlayerOnDrawList() {}
    // The frame started: the action animation ends, the light follows, the move time is noted.
    virtual void OnPlayerFrame() {}
    // The player's drawn height for the frame (see view_position.h) and the view it gives.
    virtual void UpdatePlayerStepZ() {}
};

// The objects around the player a step changes or follows.
class Surroundings : public PortSlot<Surroundings> {
public:
    virtual ~Surroundings() = default;

    virtual bool IsFollowing() { return false; }
    virtual void StopFollowing() {}
    // Where the mobile the player fights stands; false when there is none.
    virtual bool CombatantPosition(int32_t*, int32_t*) { return false; }
    // After a step: the bank box closes and containers out of reach close.
    virtual void CloseFarContainers() {}
};

// The screen and the map centre the walk moves, and what it shows over the player.
class View : public PortSlot<View> {
public:
    virtual ~View() = default;

    // The view moved by (dx, dy) view pixels: the screen scrolls or is redrawn, the weather,
    // missiles and speech gumps follow.
    virtual void OnViewMoved(int32_t, int32_t) {}
    virtual void GetViewPosition(int32_t* x, int32_t* y) { *x = *y = 0; }
    virtual void OnPlayerPlaceChanged() {}  // roof cut-off
    virtual void InvalidateScreen() {}
    virtual void ShowOverPlayer(const char*, uint16_t /*hue*/, uint16_t /*font*/) {}
    virtual uint16_t PlayerSpeechHue() { return 0; }
    virtual uint16_t PlayerSpeechFont() { return 3; }
    virtual bool DeathFadeRunning() { return false; }
    virtual void GetMapCenter(int32_t* x, int32_t* y) { *x = *y = 0; }
    virtual void MoveMapCenterBy(int32_t, int32_t, int32_t) {}
    virtual void SetMapCenter(int32_t, int32_t, int32_t) {}
};

// Whether and how a step is taken: the step check, the frames a step lasts, walking or running.
class StepRules : public PortSlot<StepRules> {
public:
    virtual ~StepRules() = default;

    // The step check: may replace the direction (a diagonal blocked at a corner slides) and
    // gives the target z. Called with the queue as it stands.
    virtual bool CheckStep(int32_t* /*direction*/, int32_t* /*z*/, StepKind) { return false; }
    // Walk and run frames of a body (the animation info table).
    virtual int32_t WalkFrames(uint16_t) { return 4; }
    virtual int32_t RunFrames(uint16_t) { return 2; }
    virtual bool MouseNearCenter() { return false; }
    virtual bool AlwaysRun() { return false; }
    // A privileged client walks as the living whatever its body.
    virtual bool PrivilegedClient() { return false; }
};

// The game connection the walk requests leave on.
class Wire : public PortSlot<Wire> {
public:
    virtual ~Wire() = default;

    virtual bool HaveGameConnection() { return false; }
    virtual uint32_t TakeWalkKey() { return 0; }
    virtual void SendWalkRequest(uint8_t /*directionAndRun*/, uint8_t /*sequence*/, uint32_t /*key*/) {}
    virtual void SendResyncRequest() {}
};

// Time, chance and the one sound the walk plays: by default the program's tick, chance and
// sound, and no seconds clock.
class ClockAndSound : public PortSlot<ClockAndSound> {
public:
    virtual ~ClockAndSound() = default;

    // The hurt sound of a fall, when sound is on.
    virtual void PlaySound(int32_t id) { SoundManager::PlaySoundIfEnabled(id, 0, 0); }
    virtual uint64_t SecondsClock() { return 0; }
    virtual uint32_t TickCount();
    virtual int32_t Random(int32_t n);
};

// Puts every concern above back on its default.
void UninstallWorld();

WalkQueue& Queue();
// The player's walk keys.
WalkKeys& Keys();

void ResetWalkQueue();
void RequestStep(int32_t directionCode, RunMode run, StepKind kind);
// Keyboard walking; `keyFlags` bit 0x40000000 marks an auto-repeated key. `run` while Control
// is held.
void StepFromKey(int32_t directionCode, uint32_t keyFlags, bool run);
// Mouse walking in the game area.
void StopFollowAndStep(int32_t directionCode, RunMode run);
void Update();
void OnMoveAck(uint8_t sequence);
// x = -1 keeps the map centre (the player update).
void ResyncPosition(int32_t x, int32_t y, int32_t z);
void OnServerStep(uint8_t direction);
void PathfindTo(int32_t x, int32_t y, int32_t z);
// The idle player in war mode turns to its combatant (not while a walk request is pending or
// within 3 seconds of the last one).
void FaceCombatant();

// The direction code the input handlers pass for a direction: (direction + 1) mod 8.
inline int32_t DirectionCode(int32_t direction) { return (direction + 1) & 7; }
// Frames a step of the player lasts (never below 1).
int32_t FramesForPlayerStep(bool mounted, bool running, int32_t walkFrames, int32_t runFrames, bool falling,
                            int32_t fallStartZ, int32_t fallEndZ);
// The position the queued steps lead to from the map centre and the player's z: every
// queued move that is not yet acknowledged (its map-centre move is still to come).
void ProjectedStart(int32_t* x, int32_t* y, int32_t* z);

}  // namespace Movement
