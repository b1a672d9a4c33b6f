#include "world/effect_port.h"

namespace {

int32_t g_teardownDepth = 0;

}  // namespace

EffectTeardown::EffectTeardown() { ++g_teardownDepth; }
EffectTeardown::~EffectTeardown() { --g_teardownDepth; }
bool EffectTeardown::Active() { return g_teardownDepth > 0; }
