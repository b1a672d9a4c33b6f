#include "net/app_hooks.h"

#include "chat/gm_chat_socket.h"
#include "graphics/frame_driver.h"
#include "gumps/drag_gump.h"
#include "login/login_state.h"
#include "platform/clock.h"

namespace {

uint64_t CurrentSeconds() { return qxp::WallTimeMillis() / 1000; }

void OpenConnectionLostBox() {
    CDragGump::DeleteCurrent();
    LoginScreens::OpenMessageBox("Connection lost", BoxOwner::None, BoxClose::DisconnectAll);
}

// The screen goes on showing the lost-connection box while the connection is retried.
void RedrawScreen() { GraphicManager::DrawFrame(); }
void PollGMChat() {
    if (CGMSSock* socket = GetGMChatSocket()) socket->Poll();
}

const NetAppHooks kDefaults = {
    &CApp::ConnectGameServer,
    &CApp::ClearWorld,
    &CApp::SwitchShard,
    &CurrentSeconds,
    &LoginScreens::WaitingBoxOpen,
    &OpenConnectionLostBox,
    &LoginScreens::ConnectionLost,
    &RedrawScreen,
    &PollGMChat,
};

NetAppHooks g_hooks = kDefaults;

}  // namespace

NetAppState& AppState() { return CApp::state(); }
NetAppHooks& AppHooks() { return g_hooks; }

void ResetAppHooks() { g_hooks = kDefaults; }
