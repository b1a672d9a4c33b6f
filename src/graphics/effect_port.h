// What the renderer, the world and the wire ask of the world effects. The effects are windows
// (gumps/missile_gump.h, gumps/effect_sequence.h) and live above them, so they install their
// answers at start-up (InstallClientEffects); until then there are no effects: nothing to draw,
// widen, delete or record, and a request is played rather than recorded.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

class CMissileGump;
class CMobile;

struct EffectPort {
    // The effects attached to a mobile, drawn centred on its rectangle (view pixels) and
    // widening it.
    void (*drawMobileEffects)(const CMissileGump* chain, const ScreenRect& mobileRect, const ScreenRect& clip);
    void (*widenByMobileEffects)(const CMissileGump* chain, ScreenRect& mobileRect);
    // The mobile's destructor: deletes its chain and every effect that follows it.
    void (*deleteEffectsOfMobile)(CMobile* mobile);
    // Deletes every top-level effect; sequences waiting on them end rather than go on.
    void (*deleteAllMissileGumps)();
    // The mobile's animation ended or the mobile is going: its sequence goes on.
    void (*animationEnded)(CMobile* mobile);
    // An animation request or a positioned sound while a sequence is recorded: true when it
    // was recorded (the caller then does not play it).
    bool (*recordActionStep)(const CMobile& mobile, uint16_t action, uint16_t frameCount, uint16_t delay,
                             uint16_t repeatCount, uint16_t backward, uint16_t repeat);
    bool (*recordSoundStep)(uint16_t soundId, int16_t x, int16_t y, int16_t z);
};

// The answers in use (never a null entry).
const EffectPort& Effects();
// Installs `port`; null puts back the answers of a client without effects.
void SetEffectPort(const EffectPort* port);
bool EffectPortInstalled();

// While one lives, deleted effects end their sequences instead of advancing them (deleting all
// effects, shutting down, leaving the world).
class EffectTeardown {
public:
    EffectTeardown();
    ~EffectTeardown();
    EffectTeardown(const EffectTeardown&) = delete;
    EffectTeardown& operator=(const EffectTeardown&) = delete;
    static bool Active();
};
