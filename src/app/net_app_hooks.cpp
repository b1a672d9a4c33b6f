#include "app/net_app_hooks.h"

#include "app/app.h"
#include "chat/gm_chat_socket.h"
#include "gumps/party.h"
#include "gumps/text_manager.h"
#include "gumps/drag_gump.h"
#include "gumps/overhead_text.h"
#include "login/login_state.h"
#include "net/app_hooks.h"

namespace {

// A log-in lost its connection: the dragged item goes, and the "Connection lost" box becomes
// the waiting box; closing it returns to the main menu.
void OpenConnectionLostBox() {
    CDragGump::DeleteCurrent();
    LoginScreens::OpenMessageBox("Connection lost", BoxOwner::None, BoxClose::DisconnectAll);
}

void PollGMChat() {
    if (CGMSSock* socket = GetGMChatSocket()) socket->Poll();
}

void SystemMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text) {
    TextManager::SystemMessageUnicode(hue, font, text, nullptr);
}

void TextOver(CObj* object, const char* text, uint16_t hue, uint16_t font) {
    if (object) AddOverheadText(object, text, hue, font, nullptr, 0);
}

uint8_t PartyLootPermission() { return Party::Get().lootPermission; }
uint32_t PartyInviteLeader() { return Party::Get().inviteLeader; }

}  // namespace

void InstallClientAppHooks() {
    NetAppHooks hooks = DefaultAppHooks();
    hooks.switchShard = &CApp::SwitchShard;
    hooks.waitingBoxOpen = &LoginScreens::WaitingBoxOpen;
    hooks.openConnectionLostBox = &OpenConnectionLostBox;
    hooks.connectionLost = &LoginScreens::ConnectionLost;
    hooks.pollGMChat = &PollGMChat;
    hooks.systemMessageUnicode = &SystemMessageUnicode;
    hooks.textOver = &TextOver;
    hooks.partyLootPermission = &PartyLootPermission;
    hooks.partyInviteLeader = &PartyInviteLeader;
    InstallAppHooks(hooks);
}
