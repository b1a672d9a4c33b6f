/*
 * Routes effect calls through one replaceable table that starts out with do-nothing functions, and
 * counts the teardown scopes alive.
 */
#include "graphics/effect_port.h"

namespace {

void DrawNoEffects(const CMissileGump*, const ScreenRect&, const ScreenRect&) {}
void WidenByNoEffects(const CMissileGump*, ScreenRect&) {}
void NoMobileEffects(CMobile*) {}
void NoEffects() {}
bool RecordNoAction(const CMobile&, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return false; }
bool RecordNoSound(uint16_t, int16_t, int16_t, int16_t) { return false; }

// Entries are positional and must follow EffectPort's field order; NoMobileEffects fills two
// slots.
const EffectPort kNoEffects = {
    &DrawNoEffects, &WidenByNoEffects, &NoMobileEffects, &NoEffects, &NoMobileEffects, &RecordNoAction, &RecordNoSound,
};

const EffectPort* g_port = &kNoEffects;
// A count, so scopes can nest: after two begin and one ends it is 1, still active.
int32_t g_teardownDepth = 0;

}  // namespace

const EffectPort& Effects() { return *g_port; }
// Only the pointer is kept, so the table must outlive its use.
void SetEffectPort(const EffectPort* port) { g_port = port ? port : &kNoEffects; }
bool EffectPortInstalled() { return g_port != &kNoEffects; }

EffectTeardown::EffectTeardown() { ++g_teardownDepth; }
EffectTeardown::~EffectTeardown() { --g_teardownDepth; }
bool EffectTeardown::Active() { return g_teardownDepth > 0; }
