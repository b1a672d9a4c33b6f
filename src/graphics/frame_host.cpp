/*
 * Keeps a single installed host pointer and falls back to a static base-class host, so
 * GetFrameHost yields an object even after uninstalling.
 */
#include "graphics/frame_host.h"

#include "graphics/back_buffer.h"
#include "graphics/display.h"

namespace {
FrameHost g_none;
FrameHost* g_installed = nullptr;
}  // namespace

void FrameHost::DrawAllGumps(const ScreenRect&, int32_t) { PresentBackBuffer(); }

void FrameHost::CreateGumpDC() { CreateBackBuffer(); }

void SetFrameHost(FrameHost* host) { g_installed = host; }
FrameHost& GetFrameHost() { return g_installed != nullptr ? *g_installed : g_none; }
