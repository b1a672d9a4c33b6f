// Macro playback: one action per world step of the session tick, with delays, a wait for the
// server's target cursor and a bounded number of retries; the "Last..." values it replays;
// and the list sent to the automation server. The macro records and their file live in
// core/macros.h. Everything here runs on the main thread.
#pragma once
#include <cstdint>

#include "core/macros.h"

// ---- playback --------------------------------------------------------------------------

// Starts the macro at `index`; while a macro plays, cuts its delay and wait short instead.
void RunMacro(int32_t index);
// One playback step (every world step).
void StepMacro();
// Runs action `index` of `macro`: true when done (also when it did nothing), false when it is
// to be tried again.
bool RunMacroAction(const Macro& macro, int32_t index);
// Whether a macro plays.
bool MacroPlaying();
// Sends the whole list to the automation server.
void ExportMacros();

// Playback state, visible for tests.
struct MacroPlayback {
    bool playing = false;
    int32_t current = -1;  // index into the macro list
    int32_t nextAction = 0;
    int32_t failedTries = 0;
    int32_t waitCounter = 0;
    bool delaying = false;
    int32_t delayCounter = 0;
    int32_t delayLength = 0;
    uint32_t rememberedWeapon[2] = {0, 0};  // left, right hand
    uint32_t targetNext = 0;
};
const MacroPlayback& MacroPlaybackState();
// Playback and remembered values back to start-up (tests, and a new login).
void ResetMacroPlayback();

// ---- what was used last ------------------------------------------------------------------

// What the "Last..." actions replay. Each value is kept by its owner (the object manager's
// last used object, the spell table's last spell, the skill window's last skill, CApp's last
// target); this gathers them.
struct LastActionState {
    uint32_t lastObject = 0;  // 0: none
    int32_t lastSpell = -1;
    int32_t lastSkill = -1;
    int32_t targetKind = 0;  // 1 object, 2 location, 3 static with a graphic
    uint32_t targetSerial = 0;
    int16_t targetX = 0;
    int16_t targetY = 0;
    int16_t targetZ = 0;
    uint16_t targetGraphic = 0;
};
LastActionState CurrentLastActions();

// Gives the macro file the skill and spell names of the running client.
void InstallClientMacroNames();
