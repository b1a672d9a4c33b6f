/*
 * Carries a session from login confirm to logout. Login confirm sets up the player, map and
 * session state, closes the login screens and sends the client's greeting; login complete then
 * switches to the world display. Later messages change the clock, map bounds, feature flags,
 * update range and season, where a season change rebuilds the world view around the player. Game
 * errors and logout lead back to message boxes or a disconnect. Much of the state lives in
 * CApp::session() and in the shard record Net().current, and messages from a shard other than the
 * main connection mostly update that record alone.
 */
#include "app/handlers/session_handlers.h"
#include "net/dropped_message.h"
#include "chat/gm_chat_socket.h"
#include "windows/skill_gump.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/sound_manager.h"
#include "core/hive_events.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "core/app_tick.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/language_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/settings_files.h"
#include "core/version_manager.h"
#include "graphics/clear_buffer.h"
#include "graphics/display.h"
#include "graphics/graphic_manager.h"
#include "graphics/graphic_tables.h"
#include "login/char_select_gumps.h"
#include "gumps/feature_flags.h"
#include "login/login_state.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "net/session_builders.h"
#include "graphics/dirty_rects.h"
#include "world/draw_map.h"
#include "world/visibility.h"
#include "world/art_table.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/movement.h"
#include "world/objects.h"
#include "world/season_remap.h"
#include "world/update_range.h"

namespace {

// Shows a line to the player and writes the same line to the report. The text goes through "%s",
// so a percent sign in it is not taken as a format.
void SystemLine(const char* text, int32_t hue) {
    TextManager::SystemMessage(static_cast<uint16_t>(hue), 3, text);
    QXReport::message("%s\n", text);
}

// With debug messages off the line is neither shown nor reported.
void DebugLine(const char* text) {
    if (Config().runtimeDebugMsg) SystemLine(text, 33);
}

// The configured screen size "<width>x<height>"; 640 x 480 when it does not read.
void ScreenSize(uint32_t& width, uint32_t& height) {
    int w = 0, h = 0;
    // Both numbers must read and be positive: "800x600" gives 800 by 600, while "800" or "0x600"
    // falls through to the default.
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
    // A missing or empty code becomes "enu", and a longer one is cut to its first three
    // characters.
    const char* code = LanguageManager::isStarted() ? LanguageManager::getUserLanguageCodeString() : nullptr;
    return std::string(code && code[0] ? code : "enu").substr(0, 3);
}

// The body the player is drawn with: the art remap's when it has one for the body.
uint16_t PlayerDrawBody(uint16_t body) {
    const ArtTable* art = GetArtTable(ArtTableId::Art);
    // Bodies are looked up in the art table from 0x4000 up, and the mask takes that offset off
    // again: body 0x190 is asked for as 0x4190, and a remap to 0x4191 gives 0x191. Without a table
    // or an entry the body is returned unchanged.
    const uint16_t id = static_cast<uint16_t>(body + 0x4000);
    return art && art->Has(id) ? static_cast<uint16_t>(art->Remap(id, 0) & 0x3FFF) : body;
}

// A new season: the statics and land come back with the season's art. The lights go dark
// until the server sends them again, the map window is loaded afresh around the player and
// the walk queue starts over.
void ReloadWorldForSeason() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    // Lights, the player's place in the world, the statics, the map window and the walk queue.
    if (CObjectManager::isStarted()) CObjectManager::ClearWorldView();
    // Land tiles are released cell by cell over the whole draw map, so that none keeps the old
    // season's art.
    for (int32_t y = 0; y < DrawMapThingie::kCells; ++y)
        for (int32_t x = 0; x < DrawMapThingie::kCells; ++x) ReleaseCellLandTiles(x, y);
    Movement::ResetWalkQueue();
    if (player) {
        // The view was cleared above, so the player has to be placed again; it leaves the draw
        // list first so that it is not still linked there when placed. The map is centred on it
        // afterwards.
        if (player->inList) player->RemoveFromDrawList();
        player->PlaceInWorld(player->x, player->y, player->z);
        if (MapManager::isStarted())
            MapManager::SetCenter(player->x, player->y, player->z, MapManager::GetServerIndex());
    }
    ClearBackBuffer();
    ComputeRoofCutoff();
    InvalidateScreen();
    // Season 4 is desolation. Its sound plays at the player's position, and only once the world
    // has been entered, so a season that arrives during login stays silent.
    if (player && GetSeason() == 4 && CApp::session().inWorld) {
        const SoundPosition at{static_cast<int16_t>(player->x), static_cast<int16_t>(player->y),
                               static_cast<int16_t>(player->z)};
        SoundManager::PlaySoundAt(581, at, 1.0f, 0, 0, 0);
    }
}

// The fields stand in the order the message carries them, 30 bytes in all. Coordinates are kept
// unsigned as read; z is turned into a signed value later, so 0xFFFB becomes -5.
struct LoginConfirm {
    uint32_t serial, valueA;
    uint16_t body, x, y, z;
    uint8_t direction, facet;
    uint32_t valueB;
    uint16_t left, top, width, height;
};

}  // namespace

// Reads every field before changing anything, so a short message leaves the session as it was. The
// order then matters: the shard record is filled first, a further shard stops there, and only the
// main connection goes on to the player, the map, the screens and the greeting.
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
    if (!r.ok()) return ReportDroppedMessage("HandleLoginConfirm", "the message is short");

    CApp::State& s = CApp::state();
    NetworkGlobals& net = Net();
    ShardConnection* record = net.current;
    {
        // Made at its full length at once, rather than grown piece by piece.
        const size_t nameLength = strnlen(s.characterName, sizeof s.characterName);
        std::string title;
        // The 3 covers the space and the two brackets of "Name (Shard)".
        title.reserve(nameLength + s.shardName.size() + 3);
        title.append(s.characterName, nameLength).append(" (").append(s.shardName).append(")");
        CAppCore::SetMainWindowTitle(title.c_str());
        char line[128];
        std::snprintf(line, sizeof line, "Login confirm on %s", record ? record->shardName.c_str() : "");
        SystemLine(line, 55);
    }
    // Without a current record nothing is remembered, and the message is handled as the main
    // session's.
    if (record) {
        record->savedSerial = m.serial;
        record->savedX = m.x;
        record->savedY = m.y;
        record->savedZ = m.z;
        record->savedZWord = static_cast<int16_t>(m.z);
        record->direction = m.direction;
        record->facet = m.facet;
        if (record->connection) record->connection->loginConfirmed = 1;
        if (record->presetIndex != -1 && record->connection) CAppCore::SelectShard(record->connection->handle);
        if (record->connection != net.mainConnection) return;  // a further shard remembers its place only
    }

    CApp::session().mapBounds[0] = m.left;
    CApp::session().mapBounds[1] = m.top;
    CApp::session().mapBounds[2] = m.width;
    CApp::session().mapBounds[3] = m.height;
    s.playerSerial = m.serial;
    // The messenger knows the user by the player's serial; with it the GM chat socket may connect.
    SetMessengerAccountNumber(int32_t(m.serial & 0x7FFFFFFF));
    // The player object exists from start-up; a missing one (a failed start-up) is made now.
    if (!CObjectManager::GetPlayer()) CApp::LoadPlayerFile();
    CPlayerMobile* player = CObjectManager::GetPlayer();
    const int16_t z = static_cast<int16_t>(m.z);
    if (player) {
        player->serial = m.serial;
        // The last session's attributes are not carried over.
        player->strength = player->dexterity = player->intelligence = -1;
        player->SetDeadFlag(0);  // a new session does not inherit the last one's death
        // Only the low 14 bits name the body, which also keeps the lookup id in PlayerDrawBody
        // below 0x8000.
        player->graphic = m.body & 0x3FFF;
        player->drawGraphic = PlayerDrawBody(player->graphic);
    }
    CApp::ResetSession();
    CApp::session().currentFacet = m.facet;
    if (MapManager::isStarted()) MapManager::SetFacet(m.facet);
    if (player) {
        // Only the low three bits are a direction: 0x83 gives 3. The shard record above keeps the
        // whole byte.
        player->direction = m.direction & 7;
        player->z = z;
        player->PlaceInWorld(static_cast<int16_t>(m.x), static_cast<int16_t>(m.y), z);
    }
    if (MapManager::isStarted()) MapManager::SetCenter(m.x, m.y, z, m.facet);
    if (player) player->UpdateStepZ();

    CApp::session().loginScreens = false;
    LoginScreens::CloseAllScreens();  // no login screen exists in the world
    SystemLine("Welcome to Tessaly!", 0);
    // The login screens' pixels must not show beside the first frames of the world.
    ClearBackBuffer();
    CApp::session().inWorld = true;
    // HandleLoginComplete is the step that follows; until then the session counts as in the world
    // while the world screen is not yet shown.
    CApp::session().worldShown = false;  // until the login completion switches to the world screen
    ComputeRoofCutoff();

    // One buffer for the greeting's messages: each builder begins its message afresh in it.
    PacketBuffer out;
    if (Config().showTips) {
        BuildTipRequest(out, static_cast<uint16_t>(Config().lastTip), 1);
        SendPacket(out);
    }
    BuildStatusRequest(out, 5, m.serial);
    SendPacket(out);
    SetSkillGumpRequested(false);
    const char* version = CVersionManager::GetVersionString();
    // The version is sent here unasked; HandleVersionRequest sends the same text again when the
    // server asks.
    BuildVersionText(out, version);
    SendPacket(out);

    uint32_t width, height;
    ScreenSize(width, height);
    // Width and height go out as 32-bit numbers, highest byte first: 800 is 00 00 03 20.
    const uint8_t size[8] = {static_cast<uint8_t>(width >> 24),  static_cast<uint8_t>(width >> 16),
                             static_cast<uint8_t>(width >> 8),   static_cast<uint8_t>(width),
                             static_cast<uint8_t>(height >> 24), static_cast<uint8_t>(height >> 16),
                             static_cast<uint8_t>(height >> 8),  static_cast<uint8_t>(height)};
    BuildGeneralInfo(out, 5, size);
    SendPacket(out);

    // "enu" is sent as 65 6E 75 00; a shorter code leaves more zero bytes at the end.
    const std::string language = UserLanguageCode();
    uint8_t code[4] = {};  // at most three letters: the last byte stays zero
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(code, language.data(), language.size() < 3 ? language.size() : 3);
    BuildGeneralInfo(out, 11, code);
    SendPacket(out);

    // Only the low eight bits of the mask fit the message, as its last byte: 0x103 is sent as 03.
    const uint8_t mask = static_cast<uint8_t>(CApp::session().mapFileMask & 0xFF);
    const uint8_t maps[5] = {10, 0, 0, 0, mask};
    BuildGeneralInfo(out, 15, maps);
    if (net.mainConnection) net.mainConnection->SendPacket(out);
    // The event repeats the message's fields in their order, and is the only use made here of
    // valueA and valueB.
    HiveEvents::Server()->PostEvent(5, "iiiiiiiiiiiii", int32_t(m.serial), int32_t(m.valueA), int32_t(m.body),
                                    int32_t(m.x), int32_t(m.y), int32_t(m.z), int32_t(m.direction), int32_t(m.facet),
                                    int32_t(m.valueB), int32_t(m.left), int32_t(m.top), int32_t(m.width),
                                    int32_t(m.height));
}

// The message's contents are not read; its arrival alone is the signal.
void HandleLoginComplete(const uint8_t* /*msg*/) {
    QXReport::message("HandleLoginComplete: login complete\n");
    // The world display: the character's settings, the desktop and the screen mode. The
    // settings files it looks for (the character's copies, macros, key names) are mostly not
    // there on a character's first entry, some are looked for twice: each folder is read once.
    FileManager::LookupScope lookups;
    SwitchScreenMode();
}

void HandleGameError(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    // An empty message reads as 0xFF and so ends in the default case instead of being dropped.
    const uint8_t reason = r.readU8(0xFF);
    LoginScreenStateValues& screens = LoginScreenState();

    // The waiting box, creation screens and server list go first, whatever the reason, so that the
    // box opened below does not share the screen with them.
    LoginScreens::DeleteWaitingBox();
    LoginScreens::DeleteCreationScreens();
    LoginScreens::DeleteServerList();
    // The same reason can arrive at character selection or elsewhere. At selection the player may
    // try again; elsewhere a wrong password or missing character disconnects.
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
            // The index is checked before erasing, since the selection may not match an entry.
            // With entry 2 of four selected, that entry goes and the selection moves to 1; at 0 it
            // stays 0.
            if (at >= 0 && static_cast<size_t>(at) < screens.characters.size())
                screens.characters.erase(screens.characters.begin() + at);
            screens.selectedCharacter = at > 0 ? at - 1 : 0;
            if (CLoginGump* list = CLoginGump::Current()) list->RemoveSelectedCharacter();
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
        // The login flags are cleared along with dropping the connection, so the session does not
        // go on as if a login were under way.
        CApp::session().gameLoginSent = false;
        CApp::session().loginConnection = false;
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
    // Reasons without a case of their own, 3 and 4 among them, are shown as a failure to reach the
    // game server.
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
    // Declarators in one declaration are evaluated from left to right, so the bytes are read as
    // hour, minute, tick. Reading them inside the SetGameClock call would not promise that order.
    const uint8_t hour = r.readU8(), minute = r.readU8(), tick = r.readU8();
    if (!r.ok()) return ReportDroppedMessage("HandleGameTime", "the message is short");
    SetGameClock(hour, minute, tick);
}

void HandleServerChange(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    r.skip(6);
    const uint8_t facet = r.readU8();
    // The bounds are read into a local array first, so a short message leaves the old ones
    // standing. They are then copied as 16 raw bytes, which requires mapBounds to hold four 32-bit
    // integers.
    int32_t bounds[4];
    for (int32_t& b : bounds) b = r.readU16BE();
    if (!r.ok()) return ReportDroppedMessage("HandleServerChange", "the message is short");
    std::memcpy(CApp::session().mapBounds, bounds, sizeof bounds);
    CApp::session().currentFacet = facet;
    if (MapManager::isStarted()) {
        // The position stays; the facet and its bounds apply (the player's update places it).
        MapManager::SetFacet(facet);
        MapManager::SetCenter(-1, -1, -1, facet);
    }
    CApp::session().inWorld = true;
}

void HandleVersionRequest(const uint8_t* /*msg*/) {
    PacketBuffer out;
    BuildVersionText(out, CVersionManager::GetVersionString());
    SendReplyPacket(out);
}

// The number the server sent is passed on into the answer together with the version.
void HandleVersionQuery(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint32_t value = r.readU32BE();
    if (!r.ok()) return ReportDroppedMessage("HandleVersionQuery", "the message is short");
    PacketBuffer out;
    BuildVersionAnswer(out, value, CVersionManager::GetVersionString());
    SendReplyPacket(out);
}

void HandleFeatureFlags(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint16_t word = r.readU16BE();
    if (!r.ok()) return ReportDroppedMessage("HandleFeatureFlags", "the message is short");
    // The top bit marks the full form, whose other 15 bits are used as they are: 0x8003 sets
    // 0x0003. Without it only two bits count and are moved to their places: 0x0003 sets 0x02 and
    // 0x08, together 0x0A.
    if (word & 0x8000) {
        SetFeatureFlags(word & 0x7FFF);
    } else {
        // The older two-bit form.
        SetFeatureFlags(((word & 1) ? 0x02u : 0u) | ((word & 2) ? 0x08u : 0u));
    }
}

void HandleUpdateRange(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    // A message without its byte gives a range of 18 rather than being dropped.
    SetUpdateRangeFromServer(r.readU8(18));
}

// Works out the season to use, then either remembers it for a further shard or applies it here and
// reloads the world.
void HandleSeason(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t received = r.readU8();
    const uint8_t force = r.readU8();
    if (!r.ok()) return ReportDroppedMessage("HandleSeason", "the message is short");
    int32_t season = GetSeason();
    // Values 0 to 3 are taken as they are. Value 4 counts only if the player's options allow
    // desolation, otherwise the current season stays; anything higher becomes 0.
    if (received <= 3)
        season = received;
    else if (received == 4)
        season = Options().desolation ? 4 : GetSeason();
    else
        season = 0;

    NetworkGlobals& net = Net();
    ShardConnection* record = net.current;
    if (record && record->connection && record->connection != net.mainConnection) {
        // A further shard only has its season remembered, not shown. While the client itself is in
        // desolation, that memory changes only if the shard was also saved as 4 and the message
        // forces it.
        if (GetSeason() == 4 && (record->savedSeason != 4 || force == 0)) return;
        if (received != 4 || Options().desolation) record->savedSeason = static_cast<uint32_t>(season);
        return;
    }
    if (GetSeason() == 4 && force == 0) return;  // desolation is left only by force
    // A repeat of the current season ends here, without a reload.
    if (received == GetSeason()) return;
    SetSeason(season);
    ++CApp::session().seasonResets;
    ReloadWorldForSeason();
}

// Removes the land tiles of one cell and leaves its other items linked. Coordinates outside the
// draw map are ignored.
void ReleaseCellLandTiles(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= DrawMapThingie::kCells || y >= DrawMapThingie::kCells) return;
    for (CDrawItem* item = DrawMapThingie::table[y][x]; item;) {
        // The next item is fetched first, because the current one may be unlinked and released
        // before the loop moves on.
        CDrawItem* next = item->next;
        if (item->IsLand()) {
            item->UnlinkFromCell(x, y, "ReleaseCellLandTiles: a land tile is not in its cell.\n");
            item->Release();
        }
        item = next;
    }
}

void HandleConfigFile(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t kind = r.readU8();
    if (!r.ok()) return ReportDroppedMessage("HandleConfigFile", "the message is short");
    const std::span<const uint8_t> bytes = r.rest();
    // The file is passed on only while server config files are enabled; the debug line below comes
    // either way.
    if (CServerConfigFiles::IsEnabled())
        CServerConfigFiles::Receive(kind, bytes.data(), static_cast<int32_t>(bytes.size()));
    char text[64];
    std::snprintf(text, sizeof text, "Got config file packet from server!  File %d.", kind);
    DebugLine(text);
}

void HandleLogoutOk(const uint8_t* msg) {
    DebugLine("Got Logout OK packet!");
    ByteReader r = PacketPayload(msg);
    // The byte is read but not used, and its absence is not an error: logout goes ahead
    // regardless.
    r.readU8();
    // The config file state is reset before the two ways out part, so both a quit and a plain
    // disconnect leave it cleared.
    CServerConfigFiles::ClearCheck();
    CServerConfigFiles::SetWillUse(0);
    LoginScreenStateValues& screens = LoginScreenState();
    // A pending quit request finishes through the settings upload; without one the client only
    // disconnects.
    if (void* requester = screens.quitRequester) {
        LoginScreens::QuitWithSettingsUpload(requester);
        return;
    }
    LoginScreens::DisconnectAll();
}

// Called from RegisterServerMessageHandlers; a new session message needs its row here.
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
