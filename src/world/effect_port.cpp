#include "world/effect_port.h"

namespace {

EffectPort g_none;
EffectPort* g_installed = nullptr;
int32_t g_teardownDepth = 0;

}  // namespace

EffectPort& Effects() { return g_installed != nullptr ? *g_installed : g_none; }
void SetEffectPort(EffectPort* port) { g_installed = port; }
bool EffectPortInstalled() { return g_installed != nullptr; }

EffectTeardown::EffectTeardown() { ++g_teardownDepth; }
EffectTeardown::~EffectTeardown() { --g_teardownDepth; }
bool EffectTeardown::Active() { return g_teardownDepth > 0; }
