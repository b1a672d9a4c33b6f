/*
 * Opens, refreshes and closes the server list and character selection screens, and turns their
 * buttons into calls to LoginScreens. The open functions return false without the gump layer,
 * which lets the road go on without a screen; otherwise they close the earlier screen first and
 * build a new one. Choices travel back through small adapter functions stored in the screens'
 * action tables, or through CShardChoiceGump::Choose for the combined list. The road may close a
 * screen from inside such a call.
 */
#include "login/login_screen_gumps.h"

#include "core/app.h"
#include "core/config.h"
#include "gumps/gump_manager.h"
#include "login/char_select_gumps.h"
#include "login/choice_gumps.h"
#include "login/creation_gumps.h"
#include "login/login_gumps.h"
#include "login/main_menu_gump.h"
#include "gumps/feature_flags.h"
#include "gumps/login_lists.h"
#include "login/ping_monitor.h"
#include "login/server_list_gump.h"

namespace {

void SelectServer(uint16_t id) { LoginScreens::SelectServer(id); }
void LeaveServerList() { LoginScreens::LeaveServerList(); }

// Only the position counts, because PlayCharacter looks the entry up in the state's character
// list. The screen must therefore show the characters in that list's order.
void Play(int32_t position, int32_t, const char*, const char* password) {
    LoginScreens::PlayCharacter(position, password);
}
void Back() { LoginScreens::ReconnectToLoginServer(); }
void Escape() { LoginScreens::LeaveCharacterList(); }
void NewCharacter() { OpenCreationScreens(); }
std::string PasswordOf(int32_t serverIndex) {
    // An index outside 0 to kSlots - 1, such as -1, gives an empty password instead of reading
    // past the array.
    if (serverIndex < 0 || serverIndex >= CharacterSlotValues::kSlots) return {};
    return CharacterSlots().passwords[serverIndex];
}

std::vector<CharacterSlotList::Slot> SlotsOf(const std::vector<LoginCharacterEntry>& characters) {
    std::vector<CharacterSlotList::Slot> slots;
    slots.reserve(characters.size());
    for (const LoginCharacterEntry& c : characters) slots.push_back({c.name, c.serverIndex});
    return slots;
}

// The shard list of a login server's combined list: a plain choice list whose chosen row is
// the server choice of the login road.
class CShardChoiceGump final : public CScrollChoiceGump {
public:
    explicit CShardChoiceGump(CGump* menu) : CScrollChoiceGump(menu, 3500, 100, 100, 100, 100, nullptr, false, false) {}
    ~CShardChoiceGump() override;

    void Choose(int32_t px, int32_t py) override {
        // The road takes the choice, not the menu that owns the list.
        CGump* owner = ownerGump;
        // With no owner set, the base class cannot pass the choice to the menu. The owner is put
        // back before the road is called.
        ownerGump = nullptr;
        CScrollChoiceGump::Choose(px, py);
        ownerGump = owner;
        const int32_t row = ChosenRow();
        // No valid row was chosen, so the list stays open and the road hears nothing.
        if (row < 0 || row >= rows.count) return;
        // The choice deletes this list (the road closes its server list): nothing after it.
        LoginScreens::SelectServer(static_cast<uint16_t>(rows.ids[row]));
    }
};

GumpRef<CShardChoiceGump> g_shardChoice;

// Clears the global pointer whichever path deletes the list, so a later close does not delete it
// twice.
CShardChoiceGump::~CShardChoiceGump() {
    if (g_shardChoice == this) g_shardChoice = nullptr;
}

}  // namespace

CScrollChoiceGump* ServerChoiceScreen() { return g_shardChoice; }

bool OpenServerChoiceScreen() {
    if (!CGumpManager::IsStarted()) return false;
    CloseServerListScreen();
    const std::vector<ServerColumns> servers = ServerColumnsOf(ServerList());
    auto* list = new CShardChoiceGump(LoginGumps::MainMenu());
    g_shardChoice = list;
    ServerListOrder order;
    order.SortServersByTimeZone(servers);
    // No ping monitor runs for this list, so the targets are empty. Entries that came without a
    // name have blank columns and are left out.
    for (const ServerRow& r : order.Rows(servers, nullptr, ServerPingTargets{}))
        if (!r.name.empty()) list->AddRow(r.id, r.name.c_str(), 0, nullptr, nullptr);
    list->Fill();
    // The list shows as the screen opens: its rows are painted now, once.
    list->PaintedBlock();
    CGumpManager::AddGump(list, nullptr, 1);
    CGumpManager::SetModalGump(list);
    return true;
}

// Gives one element per entry, blank ones included, so positions match the list: a named, an
// unnamed and a named entry give three elements with the middle one blank.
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
    // Must come before the std::move below, which takes the servers away from this vector.
    ServerListPingTargets().Start(servers);
    ServerListScreenActions() = {&SelectServer, &LeaveServerList};
    auto* screen = new CServerListGump(std::move(servers), Config().lastServerID);
    CGumpManager::AddGump(screen, nullptr, 0);
    // The window covers the main menu and takes every click on it: the login screens' buttons
    // work here only as its own.
    AddMainMenuButtons(screen);
    return true;
}

// Does no harm when nothing is open, as deleting null has no effect. It can run inside the shard
// list's own Choose, through SelectServer, so that caller must not touch the list afterwards. The
// targets are cleared only after the monitor has been told to stop.
void CloseServerListScreen() {
    delete g_shardChoice;
    delete CServerListGump::Current();
    StopPingMonitor();
    ServerListPingTargets().Clear();
}

bool OpenCharacterSelectionScreen(const std::vector<LoginCharacterEntry>& characters) {
    if (!CGumpManager::IsStarted()) return false;
    CloseCharacterSelectionScreen();
    CharacterSelectionActions& actions = CharacterSelectionScreenActions();
    // Empties the table first, so no action from an earlier screen remains beside those set below.
    actions = {};
    actions.play = &Play;
    actions.back = &Back;
    actions.escape = &Escape;
    actions.passwordOf = &PasswordOf;
    actions.newCharacter = &NewCharacter;
    auto* screen = new CLoginGump(CharacterSlotMaximum() == 1, CAppCore::state().currentSlot);
    // Added in list order, since the position is what Play hands back.
    for (const LoginCharacterEntry& c : characters) screen->AddCharacter(c.name.c_str(), c.serverIndex);
    CGumpManager::AddGump(screen, nullptr, 0);
    return true;
}

void CloseCharacterSelectionScreen() { delete CLoginGump::Current(); }

// Updates the open screen in place, or does nothing without one. The state's own character list is
// not touched here, and it must get the same characters for Play's positions to fit.
void RefreshCharacterSelectionScreen(const std::vector<LoginCharacterEntry>& characters) {
    if (CLoginGump* screen = CLoginGump::Current()) screen->SetCharacters(SlotsOf(characters));
}

void EndCharacterDeleteWait() {
    if (CLoginGump* screen = CLoginGump::Current()) screen->EndDeleteWait();
}
