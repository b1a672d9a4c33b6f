#include "net/app_hooks.h"

#include "login/login_state.h"
#include "platform/clock.h"

namespace {

uint64_t CurrentSeconds() { return qxp::WallTimeMillis() / 1000; }

void OpenConnectionLostBox() {
    // FIXME: the dragged-item gump is deleted here once the inventory windows exist.
    LoginScreens::OpenMessageBox("Connection lost", BoxOwner::None, BoxClose::DisconnectAll);
}

// FIXME: GraphicManager::DrawFrame once the frame composition is in the tree.
void RedrawScreen() {}
// FIXME: the GM chat socket's poll once it exists.
void PollGMChat() {}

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
