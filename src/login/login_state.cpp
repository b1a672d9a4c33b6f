#include "login/login_state.h"
#include "chat/gm_chat_socket.h"
#include "core/session_view.h"
#include "login/creation_gumps.h"

#include <cstdio>
#include <cstring>

#include "chat/input_window.h"
#include "gumps/party.h"
#include "core/app.h"
#include "core/config.h"
#include "core/language_manager.h"
#include "core/wide_text.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/settings_files.h"
#include "windows/desktop_layout.h"
#include "gumps/gump_manager.h"
#include "login/igr_save_gump.h"
#include "login/igr_sessions.h"
#include "gumps/login_lists.h"
#include "login/login_screen_gumps.h"
#include "login/remembered_password.h"
#include "login/video_gump.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "gumps/pointer_gump.h"
#include "net/session_builders.h"
#include "platform/events.h"
#include "world/multi_cache.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

LoginScreenStateValues g_login;

void DefaultQuit(int exitCode) { qxp::PostQuitMessage(exitCode); }

template <size_t N>
void CopyField(char (&field)[N], const std::string& value) {
    std::snprintf(field, N, "%s", value.c_str());
}

}  // namespace

// The login connection goes with the screen that used it: its record is dropped so the next
// poll does not report the closed connection as a lost one.
void LoginScreens::DropLoginConnection() {
    NetworkGlobals& net = Net();
    if (CurrentSession().InWorld()) {
        // In the world the main connection is the session itself, not a login connection: a
        // login server's answer that would drop it ends the session, never silently.
        QXReport::message("LoginScreens::DropLoginConnection: a login-phase answer in the world ends the session.\n");
        CloseConnection();
        LoginScreens::ConnectionLost();
        return;
    }
    for (ShardConnection* r = net.connections.First(); r;) {
        ShardConnection* next = net.connections.Next(r);
        if (r->connection == net.mainConnection) {
            r->connection = nullptr;
            if (net.current == r) net.current = nullptr;
            net.connections.Destroy(r);
        }
        r = next;
    }
    CloseConnection();
    net.loginReplyPending = false;
}

namespace {

void BackToFreshMenu() {
    LoginScreens::CreateMainMenu();
    CurrentSession().DropLoginConnection(true);
    LoginScreens::DropLoginConnection();
    CAppCore::SetMainWindowTitle("");
}

// The wait box shown while the server stores the settings, with the text of cliloc 1043327.
void ShowSavingSettingsBox() {
    std::u16string text = u"Saving your settings...";
    if (LanguageManager::isStarted()) {
        CWideString found = LanguageManager::GetClilocString(1043327, 0, 1);
        if (!found.isEmpty()) text.assign(found.GetText(), static_cast<size_t>(found.GetLength()));
    }
    QXReport::message("LoginScreens: waiting box \"saving settings\"\n");
    if (!CGumpManager::IsStarted()) return;
    delete CIGR_SaveGump::Current();
    CGumpManager::AddGump(new CIGR_SaveGump(text), nullptr, 0);
}

void DeleteSavingSettingsBox() { delete CIGR_SaveGump::Current(); }

// The disconnect notice on every open connection, pushed out at once: the process or the
// session ends right after.
void SayGoodbye() {
    NetworkGlobals& net = Net();
    PacketBuffer notice;
    BuildDisconnectNotice(notice);
    bool mainDone = false;
    for (ShardConnection* r = net.connections.First(); r; r = net.connections.Next(r)) {
        CGameSock* sock = r->connection;
        if (!sock || !sock->IsOpen()) continue;
        sock->SendPacket(notice);
        sock->Flush();
        mainDone = mainDone || sock == net.mainConnection;
    }
    if (CGameSock* m = net.mainConnection; m && !mainDone && m->IsOpen()) {
        m->SendPacket(notice);
        m->Flush();
    }
}

void Report(const char* what, const char* text) { QXReport::message("LoginScreens: %s \"%s\"\n", what, text); }

}  // namespace

void (*LoginScreens::QuitHook)(int) = &DefaultQuit;
void (*LoginScreens::ScreensChanged)(LoginScreens::ScreenChange) = nullptr;

namespace {
void Changed(LoginScreens::ScreenChange change = LoginScreens::ScreenChange::Screens) {
    if (LoginScreens::ScreensChanged) LoginScreens::ScreensChanged(change);
}
}  // namespace

LoginScreenStateValues& LoginScreenState() { return g_login; }

void ResetLoginScreenState() {
    g_login = LoginScreenStateValues{};
    LoginScreens::QuitHook = &DefaultQuit;
    VideoKeys::Reset();
}

namespace LoginScreens {

// ---- boxes -------------------------------------------------------------------------------

void OpenWaitingBox(const char* text, BoxOwner owner, BoxClose onClose) {
    g_login.box = LoginBox{true, false, text ? text : "", owner, onClose};
    Report("waiting box", g_login.box.text.c_str());
    Changed();
}

void OpenMessageBox(const char* text, BoxOwner owner, BoxClose onClose) {
    g_login.box = LoginBox{true, true, text ? text : "", owner, onClose};
    Report("message box", g_login.box.text.c_str());
    Changed();
}

void DeleteWaitingBox() {
    g_login.box = LoginBox{};
    Changed();
}

bool WaitingBoxOpen() { return g_login.box.open; }

void CloseWaitingGump() {
    if (!g_login.box.open) return;
    const LoginBox box = g_login.box;
    switch (box.owner) {
    case BoxOwner::MainMenu:
    case BoxOwner::AcctLogin:
        if (g_login.acctLogin) g_login.acctLoginVisible = true;
        break;
    case BoxOwner::CharacterSelection:
    case BoxOwner::None: break;
    }
    g_login.box = LoginBox{};
    Changed();
    if (box.onClose == BoxClose::DisconnectAll) DisconnectAll();
}

// ---- screens -----------------------------------------------------------------------------

void CreateMainMenu() {
    CAppCore::State& s = CAppCore::state();
    ConfigValues& c = Config();
    // A game-room client keeps neither account name nor password.
    if (IsIGREnabled()) {
        s.accountName[0] = 0;
        s.accountPassword[0] = 0;
        s.password.clear();
    }
    CurrentSession().SetInWorld(false);
    // The screen itself (640 x 480, full screen entered again, the drawing context and the
    // window's place) is put back by the main menu window as it opens; the road only keeps the
    // window from being resized meanwhile.
    c.allowWindowResize = 0;

    g_login.mainMenu = true;
    g_login.acctLogin = true;
    g_login.acctLoginVisible = true;
    g_login.accountField = std::string(s.accountName).substr(0, kFieldLength);
    g_login.passwordField = Options().rememberAcctPW ? std::string(s.accountPassword).substr(0, kFieldLength) : "";
    g_login.focusField = 1;  // the account name comes from the configuration
    g_login.rememberChoice = Options().rememberAcctPW != 0;
    if (!Options().rememberAcctPW) {
        c.forgetPassword = true;
        saveMainConfigDirectives(
            {{DirectiveId::RememberAcctPW, "no"}, {DirectiveId::AcctPassword, ""}, {DirectiveId::NumPassTries, "-1"}});
    } else {
        c.forgetPassword = false;
    }
    ++g_login.mainMenusBuilt;
    Changed();
}

void SetAcctLoginVisible(bool visible) {
    if (g_login.acctLogin) g_login.acctLoginVisible = visible;
    Changed();
}

void DeleteServerList() {
    g_login.serverList = false;
    CloseServerListScreen();
}

void DeleteCharacterSelection() {
    CloseCharacterSelectionScreen();
    g_login.characterSelection = false;
    g_login.characters.clear();
}

void DeleteCreationScreens() {
    CloseCreationScreens();
    g_login.profession = false;
    g_login.appearance = false;
    g_login.cityMap = false;
}

void CloseAllScreens() {
    g_login.mainMenu = false;
    g_login.acctLogin = false;
    g_login.acctLoginVisible = false;
    DeleteServerList();
    DeleteCharacterSelection();
    DeleteCreationScreens();
    DeleteWaitingBox();
    DeleteSavingSettingsBox();
}

void CloseEveryWindow() {
    CloseAllScreens();
    Changed(ScreenChange::CloseAll);
}

static void ChooseFirstServer() {
    // Without the gump layer (the road on its own) there is no screen to choose on: the first
    // listed server is chosen at once.
    for (const ServerListEntry& e : ServerList().entries) {
        if (!e.present) continue;
        QXReport::message(
            "LoginScreens: no server list screen; choosing the first server "
            "'%s'.\n",
            e.name.c_str());
        SelectServer(e.id);
        return;
    }
}

void OpenServerChoiceList() {
    g_login.serverList = true;
    SetAcctLoginVisible(false);
    if (OpenServerChoiceScreen()) return;
    ChooseFirstServer();
}

void OpenServerList() {
    g_login.serverList = true;
    SetAcctLoginVisible(false);
    if (OpenServerListScreen()) return;
    ChooseFirstServer();
}

void OpenCharacterSelection(const std::vector<LoginCharacterEntry>& characters) {
    DeleteCharacterSelection();
    SetAcctLoginVisible(false);
    if (characters.empty()) {
        // An account without characters goes straight to character creation.
        g_login.profession = true;
        if (OpenCreationScreens()) return;
        QXReport::warning(
            "LoginScreens::OpenCharacterSelection: the account has no characters and no screen "
            "runs to create one.\n");
        OpenMessageBox("This account has no characters yet.", BoxOwner::None, BoxClose::DisconnectAll);
        return;
    }
    g_login.characterSelection = true;
    g_login.characters = characters;
    if (OpenCharacterSelectionScreen(characters)) return;
    // The player chooses whom to play; without windows there is no one to ask, and playing a
    // character nobody chose would be wrong, so the list waits.
    QXReport::warning(
        "LoginScreens::OpenCharacterSelection: no window layer to show %zu characters; nothing is "
        "played.\n",
        characters.size());
}

// ---- the road ----------------------------------------------------------------------------

void SetCredentials(const char* account, const char* password) {
    constexpr size_t kMax = 180;
    g_login.accountField = std::string(account ? account : "").substr(0, kMax);
    g_login.passwordField = std::string(password ? password : "").substr(0, kMax);
    Changed(ScreenChange::Credentials);
}

void ConnectToLoginServer() {
    CAppCore::State& s = CAppCore::state();
    ConfigValues& c = Config();
    s.accountLastName.clear();
    CopyField(s.accountName, g_login.accountField);
    CopyField(s.accountPassword, g_login.passwordField);
    // The remember-password box of the account login gump decides; it starts as the
    // configuration left it.
    const bool remember = g_login.rememberChoice;
    Options().rememberAcctPW = remember ? 1 : 0;
    c.forgetPassword = !remember;
    Options().globalQueue = 0;
    saveConfigDirective(DirectiveId::GlobalQueue, "off");

    if (!IsGameSocketOpen()) {
        SetAcctLoginVisible(false);
        OpenWaitingBox("Connecting... ", BoxOwner::MainMenu);
        // The connect below blocks: the box goes on the window first.
        Changed(ScreenChange::DrawNow);
        if (!CAppCore::CreateLoginConnection()) {
            DeleteWaitingBox();
            Net().loginReplyPending = false;
            CurrentSession().DropLoginConnection(false);
            OpenMessageBox("Couldn't connect to Tessaly.  Please try again in a few moments.", BoxOwner::AcctLogin);
            return;
        }
        DeleteWaitingBox();
    }
    CAppCore::VerifyAccount(s.accountName, s.accountPassword, CurrentSession().NextLoginKey());
    // A game-room machine is shared: it keeps neither the account name nor the password.
    const bool sharedMachine = IsIGREnabled();
    if (!sharedMachine) saveConfigDirective(DirectiveId::AcctID, s.accountName);
    if (c.forgetPassword || !Options().rememberAcctPW) {
        saveConfigDirectives({{DirectiveId::RememberAcctPW, "no"}, {DirectiveId::AcctPassword, ""}});
    } else {
        // Sealed with this install's own key, never in a form any reader of the file undoes.
        const std::string stored = sharedMachine ? std::string() : RememberedPassword::Protect(s.accountPassword);
        saveConfigDirectives({{DirectiveId::RememberAcctPW, sharedMachine || !stored.empty() ? "yes" : "no"},
                              {DirectiveId::AcctPassword, stored.c_str()}});
    }
    SetAcctLoginVisible(false);
}

void ReturnToMainMenu() {
    g_login.acctLogin = false;
    BackToFreshMenu();
}

void LeaveServerList() {
    // Going back ends the game-room session the login began; the next log-in starts another.
    StopAllIGRSessions();
    DeleteServerList();
    BackToFreshMenu();
}

void LeaveCharacterList() {
    DeleteCharacterSelection();
    PacketBuffer notice;
    BuildDisconnectNotice(notice);
    SendPacket(notice);
    if (CGameSock* m = Net().mainConnection; m && m->IsOpen()) {
        m->SetBlocking();
        m->FlushAll();
        m->SetNonBlocking();
    }
    BackToFreshMenu();
}

void LeaveForIntro() {
    PacketBuffer notice;
    BuildDisconnectNotice(notice);
    SendPacket(notice);
    CloseConnection();
    CurrentSession().BackToLoginScreens();
    EnsureGameConnection();
}

void ReconnectToLoginServer() {
    CAppCore::State& s = CAppCore::state();
    DropLoginConnection();
    OpenWaitingBox("Connecting... ", BoxOwner::CharacterSelection);
    if (!CAppCore::CreateLoginConnection()) {
        DeleteWaitingBox();
        Net().loginReplyPending = false;
        OpenMessageBox("Couldn't connect to Tessaly.  Please try again in a few moments.",
                       BoxOwner::CharacterSelection);
        return;
    }
    DeleteWaitingBox();
    CAppCore::VerifyAccount(s.accountName, s.accountPassword, CurrentSession().NextLoginKey());
}

void SelectServer(uint16_t id) {
    CAppCore::State& s = CAppCore::state();
    std::string name;
    for (const ServerListEntry& e : ServerList().entries) {
        if (e.present && e.id == id) {
            name = e.name;
            break;
        }
    }
    // Trailing blanks go (never past the first character).
    while (name.size() > 1 && name.back() == ' ') name.pop_back();
    s.shardName = name;
    char text[16];
    std::snprintf(text, sizeof text, "%d", id);
    saveConfigDirective(DirectiveId::LastServerID, text);
    Config().lastServerID = id;
    NetworkGlobals& net = Net();
    if (ShardConnection* record = net.current ? net.current : ActiveShardRecord()) record->shardName = name;
    PacketBuffer msg;
    BuildSelectServer(msg, id);
    SendPacket(msg);
    ServerList().currentServerId = id;
    DeleteServerList();
    OpenWaitingBox("Connecting... ", BoxOwner::None);
}

void PlayCharacter(int32_t position, const char* password) {
    CAppCore::State& s = CAppCore::state();
    if (position < 0 || static_cast<size_t>(position) >= g_login.characters.size()) {
        OpenMessageBox("No character to login with.", BoxOwner::CharacterSelection);
        return;
    }
    const LoginCharacterEntry& entry = g_login.characters[static_cast<size_t>(position)];
    CopyField(s.characterName, entry.name);
    const int32_t slot = entry.serverIndex;
    if (slot >= 0 && slot < CAppCore::kCharacterSlots) {
        s.currentSlot = slot;
        s.speechHue = s.slotSpeechHues[slot];
        s.emoteHue = s.slotEmoteHues[slot];
    }
    g_login.selectedCharacter = position;
    char number[16];
    std::snprintf(number, sizeof number, "%d", position);
    saveConfigDirectives({{DirectiveId::PlayerName, s.characterName}, {DirectiveId::DefaultChar, number}});
    saveMainConfigDirectives({{DirectiveId::PlayerName, s.characterName}, {DirectiveId::DefaultChar, number}});
    CAppCore::EnterWorld(s.characterName, password ? password : "", slot);
}

void DisconnectAll() {
    CAppCore::State& s = CAppCore::state();
    NetworkGlobals& net = Net();
    // Every way out of the world (logout, lost connection, relog) comes through here, while
    // the character's names still give its folder: the multi cache is written then, once
    // (not on the first pass that only waits for the settings upload).
    const bool waitsForSettings =
        CServerConfigFiles::IsEnabled() && CurrentSession().InWorld() && IsConnected() && !g_login.logoutPending;
    if (CurrentSession().InWorld() && !waitsForSettings) CMultiCache::Save();
    if (CServerConfigFiles::IsEnabled()) {
        if (CurrentSession().InWorld() && IsConnected()) {
            if (!g_login.logoutPending) {
                CServerConfigFiles::CheckForChanges(1);
                g_login.logoutPending = true;
                PacketBuffer logout;
                if (SendLogoutOk(logout)) SendPacket(logout);
                // The world's windows go now, not when the server answers: only the box stays.
                CloseEveryWindow();
                ShowSavingSettingsBox();
                return;
            }
            g_login.logoutPending = false;
            CServerConfigFiles::SetEnabled(0);
        }
        s.accountName[0] = 0;
    }
    StopAllIGRSessions();

    PacketBuffer notice;
    BuildDisconnectNotice(notice);
    for (ShardConnection* r = net.connections.First(); r; r = net.connections.Next(r)) {
        CGameSock* sock = r->connection;
        if (!sock) continue;
        if (sock->IsOpen()) {
            sock->SendPacket(notice);
            sock->Flush();  // one try: a peer that does not read cannot hold the interface
        }
        sock->Close();
        DeferSocketDelete(sock);
        if (net.mainConnection == sock) net.mainConnection = nullptr;
        r->connection = nullptr;
    }
    net.connections.Clear();
    net.current = nullptr;
    // The main connection may already be on its way out (its close removed its record): a
    // fresh one takes its place, never the one the next poll deletes.
    if (CGameSock* m = net.mainConnection) {
        m->Close();
        DeferSocketDelete(m);
        net.mainConnection = nullptr;
    }

    EnsureGameConnection();
    CurrentSession().BackToLoginScreens();
    net.loginReplyPending = false;
    // The next character's first status message must not be reported as a change.
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) {
        player->strength = -1;
        player->dexterity = -1;
        player->intelligence = -1;
    }
    ShowPointerGump(0, 0, 0);

    CAppCore::EndSession();
    CloseAllScreens();
    Changed(ScreenChange::CloseAll);
    if (CInputWindow* input = GetInputWindow()) input->Redraw();  // out of the world: hidden
    ReplaceGMChatSocket();
    CAppCore::SetMainWindowTitle("");
    s.shardName.clear();
    s.characterName[0] = 0;
    CreateMainMenu();
    Party::Clear();
}

void ConnectionLost() {
    QXReport::message("LoginScreens::ConnectionLost: the connection to the server was lost.\n");
    DisconnectAll();
    OpenMessageBox("Connection lost", BoxOwner::MainMenu);
}

void QuitClient(int exitCode) {
    StopIGRSessionsAndWait();
    QuitHook(exitCode);
}

void QuitWithSettingsUpload(void* requester) {
    CAppCore::State& s = CAppCore::state();
    StopAllIGRSessions();
    if (CServerConfigFiles::IsEnabled()) {
        if (CurrentSession().InWorld() && IsConnected()) {
            if (!g_login.logoutPending) {
                DesktopLayout::SaveDesktop();
                CServerConfigFiles::CheckForChanges(1);
                g_login.logoutPending = true;
                g_login.quitRequester = requester;
                PacketBuffer logout;
                if (SendLogoutOk(logout)) SendPacket(logout);
                // The world's windows go now, not when the server answers: only the box stays.
                CloseEveryWindow();
                ShowSavingSettingsBox();
                return;
            }
            g_login.logoutPending = false;
            CServerConfigFiles::SetEnabled(0);
            CurrentSession().SetInWorld(false);
        }
        s.accountName[0] = 0;
    } else {
        DesktopLayout::SaveDesktop();
    }
    // The server hears that the client goes rather than finding a dead connection later.
    SayGoodbye();
    g_login.quitRequester = nullptr;
    CAppCore::EndSession();
    CloseAllScreens();
    StopIGRSessionsAndWait();
    QuitHook(0);
}

}  // namespace LoginScreens
