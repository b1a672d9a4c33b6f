// The session core's server connections: choosing a login server, the login connection, the
// account verification, the relay to a game server, entering the world, and the extra shard
// connections a player may keep open and switch between.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gumps/text_manager.h"
#include "app/app.h"
#include "core/config.h"
#include "app/main_loop.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "core/settings_files.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "login/igr_sessions.h"
#include "login/login_state.h"
#include "login/shard_menu_gump.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/speech_senders.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/events.h"
#include "platform/host_lookup.h"
#include "platform/sockets.h"
#include "platform/window.h"
#include "world/map_manager.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/path_finding.h"
#include "world/update_range.h"

namespace {

constexpr const char* kProductName = "QX";
// Connection attempts to a relayed game server before the player is told it failed.
constexpr int32_t kGameServerTries = 3;

// Every object of the session but the player goes, with the loaded map blocks and the walk
// queue. A shard switch also empties the player's kept layers (a relogin keeps them).
void ClearWorldModel(bool playerLayersToo) {
    // Each manager is asked whether it runs, so this can be called while the world is not up.
    if (CObjectManager::isStarted()) {
        CObjectManager::ClearWorld();
        if (CPlayerMobile* player = CObjectManager::GetPlayer(); player && playerLayersToo) {
            // The loop variable is a reference to the slot itself, so the item is kept in a
            // separate pointer before the slot is emptied. Release comes last, when neither the
            // slot nor the links lead to the item.
            for (CDynamicObj*& item : player->layers) {
                if (!item) continue;
                CDynamicObj* gone = item;
                gone->Unlink();  // clears the slot
                item = nullptr;
                gone->Release();
            }
        }
    }
    if (MapManager::isStarted()) MapManager::InvalidateBlocks();
    if (PathWalk().active) EndPathWalk();
    Movement::ResetWalkQueue();
}

// "a.b.c.d" into a host-order address; 0 when it is not four numbers.
uint32_t DottedAddress(const std::string& text) {
    unsigned a, b, c, d;
    char tail;
    // The extra %c catches trailing text: four numbers alone convert 4 fields, a letter after them
    // makes 5, and three numbers give 3. Only 4 passes.
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return 0;
    if (a > 255 || b > 255 || c > 255 || d > 255) return 0;
    // The first number lands in the highest byte: the parts 1, 2, 3 and 4 give 0x01020304.
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// The address of an entry: numeric entries as stored, host entries looked up now.
uint32_t EntryAddress(const LoginServerEntry& e) {
    if (e.numeric) return DottedAddress(e.host);
    // One counter shared by every lookup walks round the host's addresses.
    const std::vector<uint32_t> addresses = qxp::HostLookupAll(e.host.c_str());
    if (addresses.empty()) return 0;
    // The counter is held by reference, so the increment below lasts. With three addresses and a
    // counter of 2, the third is returned and the counter becomes 3; the next lookup finds it out
    // of range and starts again at 0. A host with fewer addresses resets it the same way.
    uint32_t& next = CApp::session().hostLookupCounter;
    if (next >= addresses.size()) next = 0;
    return addresses[next++];
}

void SendAccountLoginOn(CGameSock* sock, const char* account, const char* password, uint8_t key) {
    SendAccountLogin(sock, account, password, key);
}

void SystemLine(const char* text, int32_t hue) {
    TextManager::SystemMessage(static_cast<uint16_t>(hue), 3, text);
    QXReport::message("%s\n", text);
}

// Finds the record whose connection has this handle, or null. Callers keep the handle rather than
// a record pointer, because records can come and go while a menu is open.
ShardConnection* FindRecordBySocketId(int32_t id) {
    NetworkGlobals& net = Net();
    for (ShardConnection* r = net.connections.First(); r; r = net.connections.Next(r))
        if (r->connection && r->connection->handle == id) return r;
    return nullptr;
}

}  // namespace

void CApp::SetMainWindowTitle(const char* text) {
    // The text is stored even when there is no window; null counts as empty. "Connecting..." shows
    // as "QX - Connecting...".
    CApp::session().windowTitle = text ? text : "";
    if (!qxp::WindowExists()) return;
    std::string title = kProductName;
    if (!CApp::session().windowTitle.empty()) title += " - " + CApp::session().windowTitle;
    qxp::SetWindowTitle(title.c_str());
}

// Leaves its result in the session's chosen address and port. An address of 0 means nothing usable
// was found, and callers test the address, not the port.
void CApp::ChooseServer(int32_t backup) {
    QXReport::message("File:%s, Function:ChooseServer: begin.\n", __FILE__);
    State& s = state();
    NetworkGlobals& net = Net();
    net.keepAliveForced = false;
    // The main connection is dereferenced right below, so it must exist first. It is then put back
    // to its login state, with the game server and game phase flags down.
    EnsureGameConnection();
    net.mainConnection->SetGameServerFlag(false);
    net.mainConnection->SetGamePhase(false);

    const ConfigValues& c = Config();
    if (c.haveEditServer) {
        // A development server: every login goes there, unciphered.
        net.unencryptedAddress = EntryAddress(c.editServer);
        net.unencryptedPort = c.editServer.port;
        CApp::session().chosenLoginAddress = net.unencryptedAddress;
        CApp::session().chosenLoginPort = c.editServer.port;
        return;
    }
    const std::vector<LoginServerEntry>& table = backup ? s.backupLoginServers : s.loginServers;
    const int32_t index = backup ? -1 : s.loginServerIndex;
    // The negative test must precede the cast, which would turn -1 into a huge index.
    // CreateLoginConnection stores -1 when the login table is empty.
    if (index < 0 || static_cast<size_t>(index) >= table.size()) {
        QXReport::warning(
            "ChooseServer: no login server entry to choose; is there a login file with a LoginServer "
            "line?\n");
        CApp::session().quitPending = true;
        CApp::session().chosenLoginAddress = 0;
        CApp::session().chosenLoginPort = 0;
        return;
    }
    const LoginServerEntry& e = table[static_cast<size_t>(index)];
    QXReport::message("ChooseServer: login server %d of %zu.\n", index, table.size());
    CApp::session().chosenLoginAddress = EntryAddress(e);
    // A failed host lookup clears the port as well, so no port of an earlier choice is left
    // behind.
    CApp::session().chosenLoginPort = CApp::session().chosenLoginAddress ? e.port : 0;
}

// Gives true when a login connection is open, either one already there or a new one. Otherwise it
// starts at a random table entry and walks round the table until a server answers; false means
// every attempt failed.
bool CApp::CreateLoginConnection() {
    State& s = state();
    NetworkGlobals& net = Net();
    net.loginReplyPending = true;
    CApp::session().loginConnection = true;
    // An open connection is reused as it is, and no second record is added for it.
    if (IsGameSocketOpen()) return true;

    // A main connection whose deletion is pending cannot carry the login: the poll frees it.
    const auto& doomed = net.deferredDeletes;
    if (std::find(doomed.begin(), doomed.end(), net.mainConnection) != doomed.end()) net.mainConnection = nullptr;
    const int32_t count = static_cast<int32_t>(s.loginServers.size());
    SeedRandom(qxp::TickCount());
    s.loginServerIndex = count > 0 ? RandomInt(count) : -1;
    EnsureGameConnection();
    // One attempt more than there are entries. With three servers and a start at 2, the order is
    // 2, 0, 1, 2. With an empty table the single pass still lets a configured edit server be
    // tried.
    for (int32_t attempt = 0; attempt <= count; ++attempt) {
        ChooseServer(0);
        if (CApp::session().chosenLoginAddress != 0 &&
            ConnectToServer(CApp::session().chosenLoginAddress, CApp::session().chosenLoginPort)) {
            // The login's record has an empty name and becomes the current one, which
            // ConnectGameServer later picks up when the relay arrives.
            ShardConnection* record = net.connections.Add(std::string(), net.mainConnection);
            record->viewRange = ShardConnection::kDefaultViewRange;
            net.current = record;
            return true;
        }
        if (count > 0) s.loginServerIndex = (s.loginServerIndex + 1) % count;
    }
    return false;
}

void CApp::VerifyAccount(const char* account, const char* password, uint8_t loginKey) {
    LoginScreens::DeleteWaitingBox();
    LoginScreens::OpenWaitingBox("Verifying Account... ", BoxOwner::AcctLogin);
    EnsureGameConnection();
    SendAccountLoginOn(Net().mainConnection, account, password, loginKey);
}

void CApp::MakeClientInformation(uint8_t out[30], uint8_t profession) {
    ConfigValues& c = Config();
    // The counter is raised before the block is built, so the saved setting and the block agree: a
    // stored 37 is written as 38 and sent as 38. Each call uses up one number, so call it once per
    // request.
    c.clientLogin += 1;
    char text[16];
    std::snprintf(text, sizeof text, "%d", c.clientLogin);
    saveMainConfigDirective(DirectiveId::ClientLogin, text);
    const ClientInfoBlock block =
        MakeClientInfoBlock(static_cast<uint16_t>(CApp::session().mapFileMask), CServerConfigFiles::GetWillUse(),
                            static_cast<uint32_t>(c.clientLogin), profession);
    // Copies the whole block, so the caller's buffer must hold all of it; EnterWorld passes the
    // bytes of a block of the same type.
    std::memcpy(out, block.bytes, sizeof block.bytes);
}

void CApp::EnterWorld(const char* characterName, const char* /*unused*/, int32_t slot) {
    LoginScreens::DeleteWaitingBox();
    LoginScreens::OpenWaitingBox("Entering Caldmere...", BoxOwner::CharacterSelection);
    ClientInfoBlock info;
    MakeClientInformation(info.bytes, 0);
    PacketBuffer msg;
    // A null name is sent as an empty one, so the builder gets a valid string.
    BuildPlayCharacter(msg, characterName ? characterName : "", info, static_cast<uint32_t>(slot), GetLocalAddress());
    SendPacket(msg);
    Config().allowWindowResize = 1;
}

// Takes one of three roads: a zero address reports a full shard and closes its connection, a shard
// opened by name gets a fresh connection of its own, and otherwise the main connection moves to
// the game server or stays where it is.
void CApp::ConnectGameServer(uint32_t address, uint16_t port) {
    State& s = state();
    NetworkGlobals& net = Net();
    ShardConnection* record = net.current;
    char text[256];
    if (address == 0) {
        std::snprintf(text, sizeof text, "%s is full.", record ? record->shardName.c_str() : "");
        SystemLine(text, 0);
        if (record && record->connection) record->connection->Close();
        return;
    }
    PacketBuffer login;
    // Built once, ahead of the branches, since both the shard road and the main road send this
    // same packet.
    BuildGameLogin(login, net.connectionSeed, s.accountName, s.accountPassword);

    if (record && record->connection && record->connection->shardConnection) {
        // A shard opened by name reconnects its own connection; the main one is left alone.
        CGameSock* old = record->connection;
        auto* sock = new CGameSock;
        sock->SetGameServerFlag(true);
        sock->SetGamePhase(true);
        // The record, and the main connection if it was the old one, point at the new socket
        // before the old one is closed, so neither is left holding a socket due for deletion. The
        // old one's deletion is deferred rather than done here.
        record->connection = sock;
        if (old == net.mainConnection) net.mainConnection = sock;
        old->Close();
        DeferSocketDelete(old);
        const bool connected = sock->Connect(address, port);
        sock->shardConnection = 1;  // Connect resets the connection's flags
        sock->SetGameServerFlag(true);
        sock->SetGamePhase(true);
        // When the connect fails nothing is sent, and the record keeps the closed socket.
        if (connected) {
            sock->SendPacket(login);
            std::snprintf(text, sizeof text, "Logging into %s.", record->shardName.c_str());
            SystemLine(text, 0);
        }
        return;
    }

    SetMainWindowTitle("Connecting...");
    // The relay may name the very server the login connection is on: that connection goes on
    // as the game connection. Only the address and the port together identify it; the same
    // host with another port is another server.
    const bool sameServer = address == GetLocalAddress() && address == CApp::session().chosenLoginAddress &&
                            port == CApp::session().chosenLoginPort && IsGameSocketOpen();
    if (!sameServer) {
        EnsureGameConnection();
        // These two values are saved because reconnecting can reset them; they are put back below
        // whether or not the attempts succeed.
        const int32_t shardFlag = net.mainConnection->shardConnection;
        const int32_t confirmed = net.mainConnection->loginConfirmed;
        CloseConnection();
        bool connected = false;
        for (int32_t attempt = 0; attempt < kGameServerTries && !connected; ++attempt) {
            // Raised again on each pass, because a connect resets the connection's flags.
            SetGameServerFlag(1);
            connected = ConnectToServer(address, port);
        }
        net.mainConnection->shardConnection = shardFlag;
        net.mainConnection->loginConfirmed = confirmed;
        if (!connected) {
            LoginScreens::DeleteWaitingBox();
            CloseConnection();
            // Both login marks are cleared on failure, so the session no longer counts as having a
            // login under way. The message box disconnects everything when closed.
            CApp::session().loginConnection = false;
            net.loginReplyPending = false;
            LoginScreens::OpenMessageBox(
                "The client could not attach to the game server. It must have been taken down, please wait a few "
                "minutes and try again.",
                BoxOwner::None, BoxClose::DisconnectAll);
            return;
        }
        // Keeps the record on the connection now in use, so looking a shard up by handle still
        // finds it.
        if (record) record->connection = net.mainConnection;
    }
    // Both cases meet here: a login connection that is kept is first marked as a game server
    // connection at this point, while a new one has the mark renewed after its connect.
    SetGameServerFlag(1);
    SendPacket(login);
    CApp::session().gameLoginSent = true;
    SetGamePhase(1);
}

void CApp::ResetSession() {
    CApp::session().currentFacet = -1;
    CApp::session().facetCompanion = 0;
    // False keeps the items on the player's layers, unlike ClearWorld, which is for a change of
    // shard.
    ClearWorldModel(false);
    ResetUpdateRange();
}

void CApp::EndSession() {
    ResetSession();
    StopAllIGRSessions();
}

// Empties the world and the player's layers but leaves the facet values alone; SwitchShard
// overwrites them from the new shard's record.
void CApp::ClearWorld() {
    ClearWorldModel(true);
    ResetUpdateRange();
}

// A presetId of -1 means no preset. For a shard already connected, -1 only shows the message,
// while another value is stored and the shard is switched to. A new shard gets its record before
// the connect is tried, so a failed one still has a record.
void CApp::OpenShard(const char* name, int32_t presetId) {
    NetworkGlobals& net = Net();
    State& s = state();
    const std::string shard = name ? name : "";
    if (ShardConnection* existing = net.connections.FindByName(shard)) {
        SystemLine("You are already connected to that shard!", 0);
        if (presetId == -1) return;
        existing->presetIndex = presetId;
        if (existing->connection) SelectShard(existing->connection->handle);
        return;
    }
    auto* sock = new CGameSock;
    ShardConnection* record = net.connections.Add(shard, sock);
    record->viewRange = ShardConnection::kDefaultViewRange;
    record->savedSerial = 0xFFFFFFFFu;
    record->presetIndex = presetId;
    // With no login address chosen the connect is skipped and counts as failed.
    const bool connected = CApp::session().chosenLoginAddress != 0 &&
                           sock->Connect(CApp::session().chosenLoginAddress, CApp::session().chosenLoginPort);
    // Set after the connect, which resets the flags. ConnectGameServer reads this mark to
    // reconnect the shard's own socket and leave the main connection alone.
    sock->shardConnection = 1;
    // A failed connect leaves a closed connection, which the next poll reports and removes.
    if (connected) SendAccountLoginOn(sock, s.accountName, s.accountPassword, CApp::session().nextLoginKey);
}

void CApp::ConnectShard(const char* name) { OpenShard(name, -1); }

void CApp::SelectShard(int32_t id) {
    if (id == -1) id = ShowShardMenu(1);
    // Looked up only after the menu has closed, because the network runs while it is open and the
    // shard may have gone. An unknown id, or the shard already in use, changes nothing.
    ShardConnection* record = FindRecordBySocketId(id);
    if (!record || record->connection == Net().mainConnection) return;
    // The old shard's objects go before the player takes the new shard's serial and view range.
    ClearWorld();
    SwitchShard(record);
}

void CApp::DisconnectShard() {
    const int32_t id = ShowShardMenu(0);
    // Only marks the record; the connection is not closed here.
    if (ShardConnection* record = FindRecordBySocketId(id)) record->closeRequest = 1;
}

// Shows the open shards and gives the chosen connection's handle, or 0 when nothing was picked or
// no menu could be shown. A greyActive of 1 greys the shard in use, for switching; 0 leaves it
// open to choice, for disconnecting.
int32_t CApp::ShowShardMenu(int32_t greyActive) {
    // The active shard's record is brought up to date first, so that a switch made from the menu
    // can be undone later with the player's last place.
    SaveShardPlayerState();
    NetworkGlobals& net = Net();
    // Until the main connection has logged in, no shard can be chosen.
    const bool connecting = net.mainConnection == nullptr || net.mainConnection->loginConfirmed == 0;
    const ShardConnection* active = ActiveShardRecord();
    std::vector<ShardMenuEntry> entries;
    for (ShardConnection* r = net.connections.First(); r; r = net.connections.Next(r)) {
        // A record without a connection has no handle to offer.
        if (!r->connection) continue;
        ShardMenuEntry e;
        e.text = r->shardName;
        e.id = r->connection->handle;
        e.greyed = connecting || (greyActive == 1 && r == active);
        if (connecting) e.text += " (connecting)";
        entries.push_back(std::move(e));
    }
    if (entries.empty() || !CGumpManager::IsStarted()) return 0;
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    auto* menu = new CShardMenuGump(mx, my, std::move(entries));
    // The menu answers before the command goes on: the program runs on (drawing, the network,
    // the pointer) until it is answered, dismissed or the program is told to quit.
    // Gumps come from type-stable storage: a menu deleted meanwhile reads as no longer valid.
    auto alive = [menu] { return CGump::IsAlive(menu); };
    int exitCode = 0;
    bool quit = false;
    // The alive test stands before the answered test because the menu may be deleted during a
    // pass, and its fields may then no longer be read.
    while (CGumpManager::IsStarted() && alive() && !menu->answered) {
        if (!MainLoop::RunPass(exitCode)) {
            quit = true;
            break;
        }
    }
    int32_t chosen = 0;
    // Tested again because the loop also ends when the menu is gone. Only a living menu is read
    // and deleted here; one deleted by something else gives 0.
    if (alive()) {
        chosen = menu->answered ? menu->chosen : 0;
        delete menu;
    }
    if (quit) qxp::PostQuitMessage(exitCode);  // taken from the queue here: the main loop ends on it
    return chosen;
}

void CApp::SaveShardPlayerState() {
    ShardConnection* record = ActiveShardRecord();
    if (!record) return;
    if (const CPlayerMobile* player = CObjectManager::GetPlayer()) {
        record->savedX = static_cast<uint16_t>(player->x);
        record->savedY = static_cast<uint16_t>(player->y);
        // The cast wraps a negative height: -5 is kept as 65531, and SwitchShard casts it back to
        // -5. The full value is kept beside it.
        record->savedZ = static_cast<uint16_t>(player->z);
        record->savedZWord = player->z;
        record->viewRange = player->GetViewRange();
    }
    record->facet = static_cast<uint16_t>(CApp::session().currentFacet);
    record->companionValue = CApp::session().facetCompanion;
    std::memcpy(record->nameBlock, CApp::session().playerNameBlock, sizeof record->nameBlock);
}

void CApp::SwitchShard(ShardConnection* record) {
    if (!record) return;
    State& s = state();
    SystemLine("Switching server!", 0);
    qxp::DebugOutput("Switching Server!\n");
    // The main connection changes first, so what follows, the speech line included, is done with
    // the new shard as the main one.
    Net().mainConnection = record->connection;
    s.playerSerial = record->savedSerial;
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) {
        // The serial is held both in the session state and in the player object, and the two must
        // change together.
        player->serial = record->savedSerial;
        player->SetViewRange(record->viewRange);
    }
    std::memcpy(CApp::session().playerNameBlock, record->nameBlock, sizeof CApp::session().playerNameBlock);
    CApp::session().facetCompanion = record->companionValue;
    CApp::session().currentFacet = record->facet;
    char text[64];
    // Asks the new shard to put the player at the saved place. Saved values 1200, 900 and 65531
    // give "=tp (1200 900 -5)".
    std::snprintf(text, sizeof text, "=tp (%d %d %d)", record->savedX, record->savedY,
                  static_cast<int16_t>(record->savedZ));
    SendSpeechNow(text, static_cast<int32_t>(std::strlen(text)), 0);
    char title[128];
    // A long account or shard name is cut to fit the buffer. SetMainWindowTitle adds the product
    // name in front.
    std::snprintf(title, sizeof title, "%s (%s)", s.accountName, record->shardName.c_str());
    SetMainWindowTitle(title);
}
