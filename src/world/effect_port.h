// What the renderer, the world and the wire ask of the world effects. The effects are windows
// (gumps/missile_gump.h, gumps/effect_sequence.h) and live above them, so they install their
// answer at start-up (InstallClientEffects); until then there are no effects: nothing to draw,
// widen, delete or record, and a request is played rather than recorded. A mobile names its
// effects by weak window handle, which only the effects can follow.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "core/port_slot.h"
#include "core/window_handle.h"
#include "graphics/screen_rect.h"

class CMobile;

class EffectPort : public PortSlot<EffectPort> {
public:
    virtual ~EffectPort() = default;

    // The effects attached to a mobile (its chain, named by the first), drawn centred on its
    // rectangle (view pixels) and widening it.
    virtual void DrawMobileEffects(WindowHandle /*chain*/, const ScreenRect& /*mobileRect*/,
                                   const ScreenRect& /*clip*/) {}
    virtual void WidenByMobileEffects(WindowHandle /*chain*/, ScreenRect& /*mobileRect*/) {}
    // The mobile's destructor: deletes its chain and every effect that follows it.
    virtual void DeleteEffectsOfMobile(CMobile* /*mobile*/) {}
    // Deletes every top-level effect; sequences waiting on them end rather than go on.
    virtual void DeleteAllMissileGumps() {}
    // The mobile's animation ended or the mobile is going: its sequence goes on.
    virtual void AnimationEnded(CMobile* /*mobile*/) {}
    // An animation request or a positioned sound while a sequence is recorded: true when it
    // was recorded (the caller then does not play it).
    virtual bool RecordActionStep(const CMobile& /*mobile*/, uint16_t /*action*/, uint16_t /*frameCount*/,
                                  uint16_t /*delay*/, uint16_t /*repeatCount*/, uint16_t /*backward*/,
                                  uint16_t /*repeat*/) {
        return false;
    }
    virtual bool RecordSoundStep(uint16_t /*soundId*/, int16_t /*x*/, int16_t /*y*/, int16_t /*z*/) { return false; }
};

// The installed effects (a client without effects while none is installed).
inline EffectPort& Effects() { return EffectPort::Current(); }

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
