#include "net/session_handlers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/config.h"
#include "core/language_manager.h"
#include "core/option_tables.h"
#include "core/pending_services.h"
#include "core/qx_report.h"
#include "core/settings_files.h"
#include "core/version_manager.h"
#include "graphics/display.h"
#include "graphics/graphic_manager.h"
#include "graphics/graphic_tables.h"
#include "login/feature_flags.h"
#include "login/login_state.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "net/session_builders.h"
#include "world/map_manager.h"
#include "world/pending_world_services.h"

namespace {

void Drop(const char* handler, const char* why) { QXReport::warning("%s: %s; message dropped\n", handler, why); }

void SystemLine(const char* text, int32_t hue) {
    // FIXME: TextManager::SystemMessage once the journal exists.
    PendingServices::SystemMessage(text, hue, 3);
    QXReport::message("%s\n", text);
}

void DebugLine(const char* text) {
    if (Config().runtimeDebugMsg) SystemLine(text, 33);
}

// The configured screen size "<width>x<height>"; 640 x 480 when it does not read.
void ScreenSize(uint32_t& width, uint32_t& height) {
    int w = 0, h = 0;
    if (std::sscanf(Options().gamePlayWindowSize, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
        width = static_cast<uint32_t>(w);
        height = static_cast<uint32_t>(h);
        return;
    }
    width = 640;
    height = 480;
}

// The user's three-letter language code ("enu" before the language manager has started).
std::string UserLanguageCode() {
    const char* code = LanguageManager::isStarted() ? LanguageManager::getUserLanguageCodeString() : nullptr;
    return std::string(code && code[0] ? code : "enu").substr(0, 3);
}

struct LoginConfirm {
    uint32_t serial, valueA;
    uint16_t body, x, y, z;
    uint8_t direction, facet;
    uint32_t valueB;
    uint16_t left, top, width, height;
};

}  // namespace

void HandleLoginConfirm(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    LoginConfirm m{};
    m.serial = r.readU32BE();
    m.valueA = r.readU32BE();
    m.body = r.readU16BE();
    m.x = r.readU16BE();
    m.y = r.readU16BE();
    m.z = r.readU16BE();
    m.direction = r.readU8();
    m.facet = r.readU8();
    m.valueB = r.readU32BE();
    m.left = r.readU16BE();
    m.top = r.readU16BE();
    m.width = r.readU16BE();
    m.height = r.readU16BE();
    if (!r.ok()) return Drop("HandleLoginConfirm", "the message is short");

    CApp::State& s = CApp::state();
    NetworkGlobals& net = Net();
    ShardConnection* record = net.current;
    {
        const std::string title = std::string(s.characterName) + " (" + s.shardName + ")";
        CApp::SetMainWindowTitle(title.c_str());
        char line[128];
        std::snprintf(line, sizeof line, "Login confirm on %s", record ? record->shardName.c_str() : "");
        SystemLine(line, 55);
    }
    if (record) {
        record->savedSerial = m.serial;
        record->savedX = m.x;
        record->savedY = m.y;
        record->savedZ = m.z;
        record->savedZWord = static_cast<int16_t>(m.z);
        record->direction = m.direction;
        record->facet = m.facet;
        if (record->connection) record->connection->loginConfirmed = 1;
        if (record->presetIndex != -1 && record->connection) CApp::SelectShard(record->connection->handle);
        if (record->connection != net.mainConnection) return;  // a further shard remembers its place only
    }

    s.mapBounds[0] = m.left;
    s.mapBounds[1] = m.top;
    s.mapBounds[2] = m.width;
    s.mapBounds[3] = m.height;
    s.playerSerial = m.serial;
    // FIXME: the player mobile takes the serial, its three status values become -1 and its body
    // (and the remapped display body) is set, once the world model exists.
    s.playerBody = m.body & 0x3FFF;
    CApp::ResetSession();
    s.playerDirection = m.direction;
    s.playerZ = static_cast<int16_t>(m.z);
    s.playerX = m.x;
    s.playerY = m.y;
    s.currentFacet = m.facet;
    // FIXME: CObjectManager creates the player mobile with the serial and body here and places
    // it at (x, y, z) (with the object manager, branch of the world model); until then only the
    // map follows the player.
    if (MapManager::isStarted()) {
        MapManager::SetFacet(m.facet);
        // The view centres on the standing player. FIXME: CPlayerMobile::UpdateStepZ keeps the
        // view position (with the step offsets and the drawn z) once walking is in.
        const int32_t width = MapManager::GetMapWidth();
        GraphicManager::SetProjection(width, (m.x - m.y + width) * 22 - (GraphicManager::GetScreenCenterX() - 1),
                                      (m.x + m.y) * 22 - static_cast<int16_t>(m.z) * 4 -
                                          (GraphicManager::GetScreenCenterY() - 23));
        MapManager::SetCenter(m.x, m.y, static_cast<int16_t>(m.z), m.facet);
        // Without the player object SetCenter does not load the window around the centre.
        if (!pendingworld::PlayerInWorld()) MapManager::RefreshWindow();
    }

    s.loginScreens = false;
    LoginScreens::CloseAllScreens();  // no login screen exists in the world
    SystemLine("Welcome to Tessaly!", 0);
    // FIXME: ComputeRoofCutoff once the renderer's world view exists.
    s.inWorld = true;

    PacketBuffer out;
    if (Config().showTips) {
        BuildTipRequest(out, static_cast<uint16_t>(Config().lastTip), 1);
        SendPacket(out);
    }
    BuildStatusRequest(out = PacketBuffer(), 5, m.serial);
    SendPacket(out);
    // FIXME: SetSkillGumpRequested (false) once the skill gump exists.
    const char* version = CVersionManager::GetVersionString();
    BuildVersionText(out = PacketBuffer(), version);
    SendPacket(out);

    uint32_t width, height;
    ScreenSize(width, height);
    const uint8_t size[8] = {static_cast<uint8_t>(width >> 24),  static_cast<uint8_t>(width >> 16),
                             static_cast<uint8_t>(width >> 8),   static_cast<uint8_t>(width),
                             static_cast<uint8_t>(height >> 24), static_cast<uint8_t>(height >> 16),
                             static_cast<uint8_t>(height >> 8),  static_cast<uint8_t>(height)};
    BuildGeneralInfo(out = PacketBuffer(), 5, size);
    SendPacket(out);

    const std::string language = UserLanguageCode();
    uint8_t code[4] = {};
    std::memcpy(code, language.data(), language.size() < 3 ? language.size() : 3);
    BuildGeneralInfo(out = PacketBuffer(), 11, code);
    SendPacket(out);

    const uint8_t mask = static_cast<uint8_t>(s.mapFileMask & 0xFF);
    const uint8_t maps[5] = {10, 0, 0, 0, mask};
    BuildGeneralInfo(out = PacketBuffer(), 15, maps);
    if (net.mainConnection) net.mainConnection->SendPacket(out);
    // FIXME: automation event 5 with the thirteen values once the automation host exists.
}

void HandleLoginComplete(const uint8_t* /*msg*/) {
    QXReport::message("HandleLoginComplete: login complete\n");
    // The world display: the character's settings, the desktop and the screen mode.
    SwitchScreenMode();
}

void HandleGameError(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t reason = r.readU8(0xFF);
    LoginScreenStateValues& screens = LoginScreenState();
    CApp::State& s = CApp::state();

    LoginScreens::DeleteWaitingBox();
    screens.profession = screens.appearance = screens.cityMap = false;
    LoginScreens::DeleteServerList();
    const bool selection = screens.characterSelection;
    const BoxOwner selectionOwner = selection ? BoxOwner::CharacterSelection : BoxOwner::AcctLogin;
    switch (reason) {
    case 0:
        if (selection)
            LoginScreens::OpenMessageBox("Incorrect password.", BoxOwner::CharacterSelection);
        else
            LoginScreens::OpenMessageBox("You entered an incorrect password.  Closing...", BoxOwner::None,
                                         BoxClose::DisconnectAll);
        break;
    case 1:
        if (selection) {
            const int32_t at = screens.selectedCharacter;
            if (at >= 0 && static_cast<size_t>(at) < screens.characters.size())
                screens.characters.erase(screens.characters.begin() + at);
            screens.selectedCharacter = at > 0 ? at - 1 : 0;
            LoginScreens::OpenMessageBox("This character does not exist anymore.  You will have to recreate it.",
                                         BoxOwner::CharacterSelection);
        } else {
            // A server message never ends the process: the session ends instead.
            LoginScreens::OpenMessageBox("Character does not exist.\n Closing...", BoxOwner::None,
                                         BoxClose::DisconnectAll);
        }
        break;
    case 2:
        LoginScreens::OpenMessageBox("This character already exists.\nPlaying...", BoxOwner::CharacterSelection);
        break;
    case 5:
        screens.cityMap = false;
        LoginScreens::OpenMessageBox(
            "Another character from this account is currently online in this world.  You must either log in as that "
            "character or wait for it to time out.",
            BoxOwner::AcctLogin, BoxClose::DisconnectAll);
        s.gameLoginSent = false;
        s.loginConnection = false;
        LoginScreens::DropLoginConnection();
        break;
    case 6:
        LoginScreens::OpenMessageBox(
            "An error has occurred in the synchronization between the login servers and this world.  Please close "
            "your client and try again.",
            BoxOwner::CharacterSelection);
        break;
    case 7:
        LoginScreens::OpenMessageBox(
            "You have been idle for too long.  If you do not do anything in the next minute, you will be logged out.",
            BoxOwner::CharacterSelection);
        break;
    default:
        LoginScreens::OpenMessageBox(
            "The client could not attach to the game server. It must have been taken down, please wait a few "
            "minutes and try again.",
            selectionOwner);
        break;
    }
}

void HandleGameTime(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t hour = r.readU8(), minute = r.readU8(), tick = r.readU8();
    if (!r.ok()) return Drop("HandleGameTime", "the message is short");
    CApp::State& s = CApp::state();
    s.gameHour = hour;
    s.gameMinute = minute;
    s.gameTick = tick;
}

void HandleServerChange(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    r.skip(6);
    const uint8_t facet = r.readU8();
    int32_t bounds[4];
    for (int32_t& b : bounds) b = r.readU16BE();
    if (!r.ok()) return Drop("HandleServerChange", "the message is short");
    CApp::State& s = CApp::state();
    std::memcpy(s.mapBounds, bounds, sizeof bounds);
    // FIXME: MapManager::SetCenter (-1, -1, -1, facet) once the map manager exists.
    s.currentFacet = facet;
    s.inWorld = true;
}

void HandleVersionRequest(const uint8_t* /*msg*/) {
    PacketBuffer out;
    BuildVersionText(out, CVersionManager::GetVersionString());
    SendReplyPacket(out);
}

void HandleVersionQuery(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint32_t value = r.readU32BE();
    if (!r.ok()) return Drop("HandleVersionQuery", "the message is short");
    PacketBuffer out;
    BuildVersionAnswer(out, value, CVersionManager::GetVersionString());
    SendReplyPacket(out);
}

void HandleFeatureFlags(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint16_t word = r.readU16BE();
    if (!r.ok()) return Drop("HandleFeatureFlags", "the message is short");
    if (word & 0x8000) {
        SetFeatureFlags(word & 0x7FFF);
    } else {
        // The older two-bit form.
        SetFeatureFlags(((word & 1) ? 0x02u : 0u) | ((word & 2) ? 0x08u : 0u));
    }
}

void HandleUpdateRange(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t range = r.readU8(18);
    // FIXME: ApplyViewRange (range, 1) drops the objects beyond it once the world model exists.
    CApp::state().playerViewRange = range;
}

void HandleSeason(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t received = r.readU8();
    const uint8_t force = r.readU8();
    if (!r.ok()) return Drop("HandleSeason", "the message is short");
    CApp::State& s = CApp::state();
    int32_t season = s.currentSeason;
    if (received <= 3) season = received;
    else if (received == 4) season = Options().desolation ? 4 : s.currentSeason;
    else season = 0;

    NetworkGlobals& net = Net();
    ShardConnection* record = net.current;
    if (record && record->connection && record->connection != net.mainConnection) {
        if (s.currentSeason == 4 && (record->savedSeason != 4 || force == 0)) return;
        if (received != 4 || Options().desolation) record->savedSeason = static_cast<uint32_t>(season);
        return;
    }
    if (s.currentSeason == 4 && force == 0) return;  // desolation is left only by force
    if (received == s.currentSeason) return;
    s.currentSeason = season;
    ++s.seasonResets;
    // FIXME: the light levels, the released statics and land tiles, the forgotten map-block
    // window, the walk queue and the replaced player, and sound 581 for desolation, once the
    // world model and the renderer exist.
}

void HandleConfigFile(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t kind = r.readU8();
    if (!r.ok()) return Drop("HandleConfigFile", "the message is short");
    const std::span<const uint8_t> bytes = r.rest();
    if (CServerConfigFiles::IsEnabled())
        CServerConfigFiles::Receive(kind, bytes.data(), static_cast<int32_t>(bytes.size()));
    char text[64];
    std::snprintf(text, sizeof text, "Got config file packet from server!  File %d.", kind);
    DebugLine(text);
}

void HandleLogoutOk(const uint8_t* msg) {
    DebugLine("Got Logout OK packet!");
    ByteReader r = PacketPayload(msg);
    r.readU8();
    CServerConfigFiles::SetWillUse(0);
    // FIXME: the settings object's checked-once flag and last check time are cleared here.
    LoginScreenStateValues& screens = LoginScreenState();
    if (void* requester = screens.quitRequester) {
        LoginScreens::QuitWithSettingsUpload(requester);
        return;
    }
    LoginScreens::DisconnectAll();
}

void RegisterSessionHandlers() {
    PacketManager::RegisterHandler(0x1B, &HandleLoginConfirm, "HandleLoginConfirm");
    PacketManager::RegisterHandler(0x55, &HandleLoginComplete, "HandleLoginComplete");
    PacketManager::RegisterHandler(0x53, &HandleGameError, "HandleGameError");
    PacketManager::RegisterHandler(0x5B, &HandleGameTime, "HandleGameTime");
    PacketManager::RegisterHandler(0x76, &HandleServerChange, "HandleServerChange");
    PacketManager::RegisterHandler(0xBD, &HandleVersionRequest, "HandleVersionRequest");
    PacketManager::RegisterHandler(0xBE, &HandleVersionQuery, "HandleVersionQuery");
    PacketManager::RegisterHandler(0xB9, &HandleFeatureFlags, "HandleFeatureFlags");
    PacketManager::RegisterHandler(0xC8, &HandleUpdateRange, "HandleUpdateRange");
    PacketManager::RegisterHandler(0xBC, &HandleSeason, "HandleSeason");
    PacketManager::RegisterHandler(0xD0, &HandleConfigFile, "HandleConfigFile");
    PacketManager::RegisterHandler(0xD1, &HandleLogoutOk, "HandleLogoutOk");
}
