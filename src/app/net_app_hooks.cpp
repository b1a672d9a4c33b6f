/*
 * Forwards the network layer's requests to the login screens, the GM chat socket, the text
 * manager, overhead texts and the party. One object without data members holds the overrides, and
 * InstallClientAppHooks hands it to NetAppHooks::Install. The state stays with the owners and is
 * looked up again on every call.
 */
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

class ClientNetAppHooks final : public NetAppHooks {
public:
    void SwitchShard(ShardConnection* record) override { CApp::SwitchShard(record); }

    bool WaitingBoxOpen() override { return LoginScreens::WaitingBoxOpen(); }

    // A log-in lost its connection: the dragged item goes, and the "Connection lost" box becomes
    // the waiting box; closing it returns to the main menu.
    void OpenConnectionLostBox() override {
        CDragGump::DeleteCurrent();
        LoginScreens::OpenMessageBox("Connection lost", BoxOwner::None, BoxClose::DisconnectAll);
    }

    void ConnectionLost() override { LoginScreens::ConnectionLost(); }

    void PollGMChat() override {
        // Shutdown deletes the socket and sets the pointer to null, so a poll after that does
        // nothing.
        if (CGMSSock* socket = GetGMChatSocket()) socket->Poll();
    }

    void SystemMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text) override {
        TextManager::SystemMessageUnicode(hue, font, text, nullptr);
    }

    void TextOver(CObj* object, const char* text, uint16_t hue, uint16_t font) override {
        // A null object has nothing to carry the text, so the request is dropped.
        if (object) AddOverheadText(object, text, hue, font, nullptr, 0);
    }

    uint8_t PartyLootPermission() override { return Party::Get().lootPermission; }
    uint32_t PartyInviteLeader() override { return Party::Get().inviteLeader; }
};

ClientNetAppHooks g_hooks;

}  // namespace

void InstallClientAppHooks() { NetAppHooks::Install(g_hooks); }
