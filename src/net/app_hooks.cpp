/*
 * Supplies the network layer's default clock and redraw, and answers its questions about the
 * session by reading the application state or the current session afresh on each call, so nothing
 * is cached here.
 */
#include "net/app_hooks.h"

#include "core/session_view.h"
#include "world/frame_driver.h"
#include "platform/clock.h"

// Integer division drops the part second: 1999 ms gives 1.
uint64_t NetAppHooks::CurrentSeconds() { return qxp::WallTimeMillis() / 1000; }

// The screen goes on showing the lost-connection box while the connection is retried.
void NetAppHooks::RedrawScreen() { GraphicManager::DrawFrame(); }

namespace NetSession {
uint16_t SpeechHue() { return CAppCore::state().speechHue; }
uint16_t EmoteHue() { return CAppCore::state().emoteHue; }
uint16_t SpeechFont() { return CAppCore::state().speechFont; }
uint16_t EmoteFont() { return CAppCore::state().emoteFont; }
uint32_t PlayerSerial() { return CAppCore::state().playerSerial; }
bool InWorld() { return CurrentSession().InWorld(); }
bool LoginConnection() { return CurrentSession().LoginConnection(); }
bool QuitPending() { return CurrentSession().QuitPending(); }
}  // namespace NetSession
