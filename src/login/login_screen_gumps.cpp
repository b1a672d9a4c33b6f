#include "login/login_screen_gumps.h"

#include "core/app.h"
#include "core/config.h"
#include "gumps/gump_manager.h"
#include "login/char_select_gumps.h"
#include "login/feature_flags.h"
#include "login/login_lists.h"
#include "login/ping_monitor.h"
#include "login/server_list_gump.h"

namespace {

void SelectServer(uint16_t id) { LoginScreens::SelectServer(id); }
void LeaveServerList() { LoginScreens::LeaveServerList(); }

void Play(int32_t position, int32_t, const char*, const char* password) {
    LoginScreens::PlayCharacter(position, password);
}
void Back() { LoginScreens::ReconnectToLoginServer(); }
void Escape() { LoginScreens::LeaveCharacterList(); }
std::string PasswordOf(int32_t serverIndex) {
    if (serverIndex < 0 || serverIndex >= CharacterSlotValues::kSlots) return {};
    return CharacterSlots().passwords[serverIndex];
}

std::vector<CharacterSlotList::Slot> SlotsOf(const std::vector<LoginCharacterEntry>& characters) {
    std::vector<CharacterSlotList::Slot> slots;
    for (const LoginCharacterEntry& c : characters) slots.push_back({c.name, c.serverIndex});
    return slots;
}

}  // namespace

std::vector<ServerColumns> ServerColumnsOf(const ServerListValues& list) {
    std::vector<ServerColumns> out;
    out.reserve(list.entries.size());
    for (const ServerListEntry& e : list.entries) {
        ServerColumns c;
        // An entry that came without a name stays empty whatever its slot holds.
        if (e.present) {
            c.present = true;
            c.id = e.id;
            c.name = e.name;
            c.percentFull = e.percentFull;
            c.timeZone = e.timeZone;
            c.timeZoneDistance = e.timeZoneDistance;
            c.address = e.address;
        }
        out.push_back(std::move(c));
    }
    return out;
}

bool OpenServerListScreen() {
    if (!CGumpManager::IsStarted()) return false;
    CloseServerListScreen();
    std::vector<ServerColumns> servers = ServerColumnsOf(ServerList());
    ServerListPingTargets().Start(servers);
    ServerListScreenActions() = {&SelectServer, &LeaveServerList};
    auto* screen = new CServerListGump(std::move(servers), Config().lastServerID);
    CGumpManager::AddGump(screen, nullptr, 0);
    return true;
}

void CloseServerListScreen() {
    delete CServerListGump::Current();
    StopPingMonitor();
    ServerListPingTargets().Clear();
}

bool OpenCharacterSelectionScreen(const std::vector<LoginCharacterEntry>& characters) {
    if (!CGumpManager::IsStarted()) return false;
    CloseCharacterSelectionScreen();
    CharacterSelectionActions& actions = CharacterSelectionScreenActions();
    actions = {};
    actions.play = &Play;
    actions.back = &Back;
    actions.escape = &Escape;
    actions.passwordOf = &PasswordOf;
    // FIXME: the creation screens join here; until then New leaves the screen as it is.
    auto* screen = new CLoginGump(CharacterSlotMaximum() == 1, CApp::state().currentSlot);
    for (const LoginCharacterEntry& c : characters) screen->AddCharacter(c.name.c_str(), c.serverIndex);
    CGumpManager::AddGump(screen, nullptr, 0);
    return true;
}

void CloseCharacterSelectionScreen() { delete CLoginGump::Current(); }

void RefreshCharacterSelectionScreen(const std::vector<LoginCharacterEntry>& characters) {
    if (CLoginGump* screen = CLoginGump::Current()) screen->SetCharacters(SlotsOf(characters));
}

void EndCharacterDeleteWait() {
    if (CLoginGump* screen = CLoginGump::Current()) screen->EndDeleteWait();
}
