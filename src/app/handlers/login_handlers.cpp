/*
 * Applies the messages of the login phase, from the server and character lists to relay, refusal
 * and session record. The list handlers decode into locals first and return with a report when a
 * required field is short, so the shared server list, character slots and session change only
 * after that. Two ways then part: a current shard connection goes on by itself, choosing its
 * server and later its first character, while an ordinary login is led through the login screens.
 * RegisterLoginHandlers ties each handler to its message id.
 */
#include "app/handlers/login_handlers.h"
#include "gumps/gump_event_value.h"
#include "net/dropped_message.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/hive_events.h"
#include "chat/gm_chat_socket.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "core/config.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "login/char_select_gumps.h"
#include "login/creation_gumps.h"
#include "gumps/feature_flags.h"
#include "login/hardware_profile.h"
#include "login/igr_sessions.h"
#include "login/login_gumps.h"
#include "login/login_screen_gumps.h"
#include "login/login_state.h"
#include "login/server_list_gump.h"
#include "net/client_builders.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/packet_manager.h"

namespace {

// 2 bytes of id, 32 of name, 1 of fullness, 1 of time zone and 4 of address. It has to match the
// reads in HandleServerList, whose bounds check multiplies it by the count.
constexpr size_t kServerEntrySize = 40;
// The character messages carry this many name and password pairs, empty ones included, so an
// entry's position is its slot number.
constexpr size_t kCharacterEntries = 5;
// 1 index byte, 31 bytes of city and 31 of area, as ReadCities reads them.
constexpr size_t kCityEntrySize = 63;
constexpr const char* kRegistrationSite = "https://accounts.qx.invalid/";
constexpr const char* kServersDown = "The Tessaly servers are currently down.  Please try again in a few moments.";

struct CharacterEntry {
    std::string name;
    std::string password;
};

// A text shorter than n is copied whole, since substr stops at the end by itself.
std::string Cut(std::string_view text, size_t n) { return std::string(text.substr(0, n)); }

// Reads the fixed 60-byte pairs; on false the earlier entries of `out` are already filled. The
// texts are cut to what a slot keeps, but the reader still moves over 30 bytes for each, so the
// next field stays aligned.
bool ReadCharacters(ByteReader& r, CharacterEntry (&out)[kCharacterEntries]) {
    for (CharacterEntry& e : out) {
        std::string_view name, password;
        if (!r.tryReadFixedString(30, name) || !r.tryReadFixedString(30, password)) return false;
        e.name = Cut(name, CharacterSlotValues::kTextLength);
        e.password = Cut(password, CharacterSlotValues::kTextLength);
    }
    return true;
}

// A city as sent. The index is the server's own number for it and travels with the text, because
// skipping and shuffling change the position in the list.
struct CityEntry {
    uint8_t index = 0;
    std::string city, area;
};

// Reads `count` city entries; false when they are not all in the message.
bool ReadCities(ByteReader& r, size_t count, std::vector<CityEntry>& out) {
    // Checked before the resize, so a count the message can't hold allocates nothing: 9 cities
    // need 567 bytes.
    if (count > StartingCityValues::kMaxCities || count * kCityEntrySize > r.remaining()) return false;
    out.resize(count);
    for (CityEntry& c : out) {
        std::string_view city, area;
        c.index = r.readU8();
        // A short field leaves its text empty and sets the flag that r.ok() answers below.
        (void)r.tryReadFixedString(31, city);
        (void)r.tryReadFixedString(31, area);
        c.city = std::string(city);
        c.area = std::string(area);
    }
    return r.ok();
}

// ShuffleCityGroups and the group limit in HandleShardList search for this ": " to get the city
// name back, so the separator must change in all three places together.
std::string CityText(const CityEntry& c) { return c.city + ": " + c.area; }

// Gives the same text to the player and to the log. The log gets it through "%s", so a percent
// sign in a shard name isn't taken as a format.
void SystemLine(const char* text, int32_t hue) {
    TextManager::SystemMessage(static_cast<uint16_t>(hue), 3, text);
    QXReport::message("%s\n", text);
}

// The window title of the lists: account, blank, `AcctLastName`, and the shard once the game
// login has been sent.
void SetListTitle() {
    const CApp::State& s = CApp::state();
    std::string title = std::string(s.accountName) + " " + s.accountLastName;
    if (CApp::session().gameLoginSent) title += " (" + s.shardName + ")";
    CAppCore::SetMainWindowTitle(title.c_str());
}

// Keeps the key in the session and in the configuration. An 8-bit value needs at most three digits
// and the closing zero, so the buffer is large enough.
void StoreLoginKey(uint8_t key) {
    CApp::session().nextLoginKey = key;
    char text[8];
    std::snprintf(text, sizeof text, "%d", key);
    saveConfigDirective(DirectiveId::NextLoginKey, text);
}

// Ends a login whose list held no servers. The message takes the place of the account login gump
// only if that gump exists; the connection is dropped either way, so callers return right after
// it.
void ServersDown() {
    LoginScreens::DeleteWaitingBox();
    if (LoginScreenState().acctLogin) {
        LoginScreens::SetAcctLoginVisible(false);
        LoginScreens::OpenWaitingBox(kServersDown, BoxOwner::AcctLogin);
    }
    LoginScreens::DropLoginConnection();
}

// The local time zone in hours (truncated toward zero), as the hardware survey found it.
int32_t LocalTimeZoneHours() { return GetLocalTimeZone(); }

// Reports the machine to the login server when it changed since the last report; the survey
// also sets the local time zone the distances are measured from.
void HardwareProfileStep(bool throughRecord) {
    PacketBuffer profile;
    if (!HardwareProfileCheck(profile)) return;
    ShardConnection* record = Net().current;
    // The report goes out on the current record's own connection when the caller wants that and
    // there is one; otherwise the plain SendPacket chooses the way.
    if (throughRecord && record && record->connection)
        record->connection->SendPacket(profile);
    else
        SendPacket(profile);
}

// Gives the smaller of the direct difference and the way round, in hours. For zone 10 and local -8
// the difference is 18 and the way round is -8 - 10 + 24 = 6, so the result is 6.
uint8_t TimeZoneDistance(int8_t zone, int32_t local) {
    int32_t d = zone - local;
    if (d < 0) d = -d;
    // The way round the other side of the globe, measured from the listed zone's side.
    int32_t wrap = zone > 0 ? local - zone + 24 : zone - local + 24;
    // Zones more than a day apart would give a negative way round: its length is what counts.
    if (wrap < 0) wrap = -wrap;
    return static_cast<uint8_t>(std::min(d, wrap));
}

// Folds only the ASCII letters A to Z, so the result doesn't depend on the locale and other bytes
// must match exactly. Comparing the sizes first lets one index serve both strings.
bool SameNameCaseBlind(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// Null unless the current record has a connection marked as a shard connection. The list handlers
// take a non-null result as the sign to go on without screens, and may use its `connection`
// without another test.
ShardConnection* CurrentShardRecord() {
    ShardConnection* r = Net().current;
    return (r && r->connection && r->connection->shardConnection) ? r : nullptr;
}

}  // namespace

// The result is a literal or, for reason 2, the buffer of a static string that the next call with
// that reason rewrites: use it at once and don't free it. Reason 254 gives null, which callers
// must handle before showing a box.
const char* LoginRefusalText(uint8_t reason) {
    static std::string blocked;
    switch (reason) {
    case 0:
        return "Either the Account Name or Password you provided were incorrect.  If this is a new account your "
               "account may not be active yet.  Please try again shortly.";
    case 1: return "Someone is already using this account.";
    case 2:
        blocked = std::string("Your account has been blocked. Please visit ") + kRegistrationSite +
                  " for information on reactivating your account.";
        return blocked.c_str();
    case 3: return "Your account credentials are invalid. Check your user ID and password and try again.";
    case 5: return "The IGR concurrency limit has been met.";
    case 6: return "The IGR time limit has been met.";
    case 7: return "A general IGR authentication failure has occured.";
    case 254: return nullptr;
    default: return "There is some problem communicating with Brenholt. Please restart Tessaly and try again.";
    }
}

// Not for the reasons a player answers at the account login gump: someone else on the account,
// a blocked account, wrong credentials, the game-room limits.
bool RefusalBoxDisconnects(uint8_t reason) {
    // Reasons not listed here, 0 among them, take the default and disconnect when their box
    // closes.
    switch (reason) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7: return false;
    default: return true;
    }
}

// Puts the city groups in random order while each group's cities stay together and in their own
// order. The index in each entry is untouched, so the server's numbering survives the shuffle.
void ShuffleCityGroups(std::vector<StartingCity>& cities) {
    // Runs of equal city names (the text before ": ") form the groups.
    std::vector<std::vector<StartingCity>> groups;
    auto cityOf = [](const StartingCity& c) { return c.text.substr(0, c.text.find(": ")); };
    for (const StartingCity& c : cities) {
        // Only the latest group is compared, so equal names that aren't neighbours form separate
        // groups. The empty test has to come first, because back() needs an element.
        if (groups.empty() || cityOf(groups.back().front()) != cityOf(c)) groups.emplace_back();
        groups.back().push_back(c);
    }
    std::vector<size_t> left(groups.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = i;
    std::vector<StartingCity> out;
    out.reserve(cities.size());
    for (size_t n = left.size(); n > 0; --n) {
        // Draws without repeats by filling the drawn place from the end. With groups A, B, C a
        // first draw of 0 emits A and moves C into place 0, so the next draw is between C and B.
        const size_t k = static_cast<size_t>(RandomInt(static_cast<int>(n)));
        for (const StartingCity& c : groups[left[k]]) out.push_back(c);
        left[k] = left[n - 1];
    }
    cities = std::move(out);
}

// Once the list is decoded there are three ways on: an empty list ends the login, a shard
// connection picks its server by name, and otherwise the server list screen opens.
void HandleServerList(const uint8_t* msg) {
    struct Entry {
        uint16_t id;
        std::string name;
        uint8_t percentFull;
        int8_t timeZone;
        uint32_t address;
    };
    ByteReader r = PacketPayload(msg);
    const uint8_t key = r.readU8();
    // Only the low byte of the 16-bit count is used: 0x0102 gives 2 entries.
    size_t count = r.readU16BE() & 0xFF;
    if (!r.ok()) return ReportDroppedMessage("HandleServerList", "the header is short");
    if (count > ServerListValues::kMaxServers) {
        QXReport::warning("HandleServerList: %zu servers listed; the first %zu are used\n", count,
                          ServerListValues::kMaxServers);
        count = ServerListValues::kMaxServers;
    }
    // Tests the count after the limit was applied, so entries past the limit needn't be complete.
    // 10 servers need 400 bytes.
    if (count * kServerEntrySize > r.remaining())
        return ReportDroppedMessage("HandleServerList", "the server entries run past its end");
    std::vector<Entry> entries(count);
    for (Entry& e : entries) {
        std::string_view name;
        e.id = r.readU16BE();
        (void)r.tryReadFixedString(32, name);  // a short entry sets the flag checked below
        e.name = Cut(name, ServerListValues::kNameLength);
        e.percentFull = r.readU8();
        e.timeZone = r.readI8();
        uint8_t a[4] = {};
        (void)r.tryCopyBytes(a, 4);  // zero-filled when short; the flag is checked below
        // The address bytes come lowest first: 01 02 03 04 gives 0x04030201.
        e.address = (uint32_t{a[3]} << 24) | (uint32_t{a[2]} << 16) | (uint32_t{a[1]} << 8) | a[0];
    }
    if (!r.ok()) return ReportDroppedMessage("HandleServerList", "the server entries are short");

    // Has to run before the local zone is read further down, since the survey is what sets it.
    HardwareProfileStep(true);
    SetListTitle();
    StoreLoginKey(key);
    NetworkGlobals& net = Net();
    // The reply has come even if it lists nothing, so the flag is cleared ahead of the early
    // return.
    net.loginReplyPending = false;
    if (count == 0) return ServersDown();

    ServerListValues& list = ServerList();
    // Fresh entries drop the previous list. A server without a name leaves its entry at the
    // defaults, so positions still match the message and readers have to test `present`.
    list.entries.assign(count, ServerListEntry{});
    // The ping monitor starts with the server list screen, one target per named server.
    const int32_t localZone = LocalTimeZoneHours();
    for (size_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        if (e.name.empty()) continue;
        ServerListEntry& out = list.entries[i];
        out.present = true;
        out.id = e.id;
        out.name = e.name;
        out.percentFull = e.percentFull;
        out.timeZone = e.timeZone;
        out.timeZoneDistance = TimeZoneDistance(e.timeZone, localZone);
        out.address = e.address;
    }

    if (ShardConnection* record = CurrentShardRecord()) {
        // A shard opened by name logs in by itself: choose its server or give the shard up.
        for (const ServerListEntry& e : list.entries) {
            if (!e.present || !SameNameCaseBlind(e.name, record->shardName)) continue;
            PacketBuffer choice;
            BuildSelectServer(choice, e.id);
            record->connection->SendPacket(choice);
            return;
        }
        char text[128];
        std::snprintf(text, sizeof text, "%s is not in the server list!", record->shardName.c_str());
        SystemLine(text, 33);
        CGameSock* sock = record->connection;
        // The record and the main connection let go of the socket before it is closed and queued
        // for deletion, so neither keeps a pointer to it. The record is destroyed after its
        // shardName went into the text above, and `current` is cleared because it pointed to that
        // record.
        record->connection = nullptr;
        if (net.mainConnection == sock) net.mainConnection = nullptr;
        sock->Close();
        DeferSocketDelete(sock);
        net.connections.Destroy(record);
        net.current = nullptr;
        return;
    }

    LoginScreens::DeleteWaitingBox();
    LoginScreens::DeleteCharacterSelection();
    LoginScreens::SetAcctLoginVisible(false);
    LoginScreens::OpenServerList();
    // Posted after the list opened, so that Current() can give the new gump. The count includes
    // servers without a name.
    HiveEvents::Server()->PostEvent(1, "iii", int32_t(count), HiveEvents::GumpValue(CServerListGump::Current()),
                                    int32_t(Config().autoLogIn != 0 ? 1 : 0));
}

namespace {
// The character selection as built (none for a login server's shard list) and the profession
// screen that an empty list opens (else whichever exists).
void PostCharacterListEvent(size_t characterCount) {
    HiveEvents::Server()->PostEvent(6, "iii", int32_t(characterCount), HiveEvents::GumpValue(CLoginGump::Current()),
                                    HiveEvents::GumpValue(ProfessionGump::Current()));
}
}  // namespace

// One message layout serves two uses: a character list, or a list of servers to choose from. Both
// are decoded in full the same way and differ in what is stored and which screen opens.
void HandleShardList(const uint8_t* msg) {
    const bool gameServer = CApp::session().gameLoginSent;
    const bool unciphered = Config().haveEditServer;
    // With haveEditServer set and no game login sent, both the character branch and the
    // `!gameServer` branches run, so one message then fills the character slots, the server list
    // and the cities.
    const bool characterForm = gameServer || unciphered;

    ByteReader r = PacketPayload(msg);
    const uint8_t characterCount = r.readU8();
    const uint8_t key = r.readU8();
    CharacterEntry characters[kCharacterEntries];
    if (!r.ok() || !ReadCharacters(r, characters))
        return ReportDroppedMessage("HandleShardList", "the character entries are short");
    const size_t serverCount = r.readU8();
    // 17 is one id byte and a 16-byte name, so 6 servers need 102 bytes.
    if (!r.ok() || serverCount > ServerListValues::kMaxServers || serverCount * 17 > r.remaining())
        return ReportDroppedMessage("HandleShardList", "the server entries are out of bounds");
    std::vector<std::pair<uint8_t, std::string>> servers(serverCount);
    for (auto& sv : servers) {
        std::string_view name;
        sv.first = r.readU8();
        (void)r.tryReadFixedString(16, name);  // a short entry sets the flag checked below
        sv.second = Cut(name, ServerListValues::kNameLength);
    }
    const size_t cityCount = r.readU8();
    std::vector<CityEntry> cities;
    if (!r.ok() || !ReadCities(r, cityCount, cities))
        return ReportDroppedMessage("HandleShardList", "the city entries are out of bounds");

    // Cities: an entry must carry a name and its own position as index; the others are skipped.
    std::vector<StartingCity> cityList;
    for (size_t i = 0; i < cities.size(); ++i) {
        if (cities[i].city.empty() || cities[i].index != i) {
            QXReport::warning("HandleShardList: city entry %zu is malformed; skipped\n", i);
            continue;
        }
        cityList.push_back({CityText(cities[i]), cities[i].index});
    }
    // At most kMaxGroups runs of equal names: the cities past them are left out.
    {
        // `keep` ends as the number of cities to hold. With a limit of 2 and the names A, A, B, C,
        // the loop stops at C with `keep` at 3. The group test comes before `keep` goes up, so the
        // first city of the surplus group is left out too.
        size_t groups = 0, keep = 0;
        std::string last;
        for (; keep < cityList.size(); ++keep) {
            std::string city = cityList[keep].text.substr(0, cityList[keep].text.find(": "));
            if (keep == 0 || city != last) ++groups;
            if (groups > StartingCityValues::kMaxGroups) break;
            last = city;
        }
        if (keep < cityList.size()) {
            QXReport::warning("HandleShardList: more than %zu city groups; the rest are left out\n",
                              StartingCityValues::kMaxGroups);
            cityList.resize(keep);
        }
    }

    // The machine report and the login key belong to the login server's step; a list from the game
    // server leaves both alone.
    if (!gameServer) HardwareProfileStep(false);
    SetListTitle();
    std::vector<LoginCharacterEntry> listed;
    // Kept as sent; it may differ from the number of named characters, which is what `listed`
    // holds.
    if (characterForm) CharacterSlots().count = characterCount;
    if (!gameServer) StoreLoginKey(key);
    if (characterForm) {
        for (size_t i = 0; i < kCharacterEntries; ++i) {
            CharacterSlots().names[i] = characters[i].name;
            CharacterSlots().passwords[i] = characters[i].password;
            // The slot goes along with the name because empty slots are left out: names in slots 0
            // and 3 become list positions 0 and 1 but still carry 0 and 3.
            if (!characters[i].name.empty()) listed.push_back({characters[i].name, static_cast<int32_t>(i)});
        }
    }
    Net().loginReplyPending = false;
    // Servers matter here only when there are no characters to choose from; the character form
    // goes on with a server count of zero.
    if (!characterForm && serverCount == 0) return ServersDown();
    if (!gameServer) {
        ServerListValues& list = ServerList();
        list.entries.assign(serverCount, ServerListEntry{});
        for (size_t i = 0; i < serverCount; ++i) {
            if (servers[i].second.empty()) continue;
            list.entries[i].present = true;
            list.entries[i].id = servers[i].first;
            list.entries[i].name = servers[i].second;
        }
        // Shuffled before it is stored, so the screens read the cities in the mixed order. The
        // move gives the list away: cityList must not be read after it.
        ShuffleCityGroups(cityList);
        StartingCityList().cities = std::move(cityList);
    }

    LoginScreens::DeleteWaitingBox();
    LoginScreens::DeleteCharacterSelection();
    LoginScreens::SetAcctLoginVisible(false);
    if (!characterForm) {
        LoginScreens::OpenServerChoiceList();
    } else {
        // The selection has to be open before autoLogIn can act on it below, and with no named
        // character nothing is played automatically.
        LoginScreens::OpenCharacterSelection(listed);
        // With autoLogIn the selected character is played at once, as Enter would.
        if (Config().autoLogIn && !listed.empty())
            if (CLoginGump* selection = CLoginGump::Current()) selection->HandleEnter();
    }
    PostCharacterListEvent(listed.size());
}

// Stores the slots, then either plays the first named character on a shard connection or opens the
// selection. The cities and flags are applied only on the second way, as the first returns before
// them.
void HandleCharacterList(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t count = r.readU8();
    CharacterEntry characters[kCharacterEntries];
    if (!r.ok() || !ReadCharacters(r, characters))
        return ReportDroppedMessage("HandleCharacterList", "the character entries are short");
    const size_t cityCount = r.readU8();
    std::vector<CityEntry> cities;
    if (!r.ok() || !ReadCities(r, cityCount, cities))
        return ReportDroppedMessage("HandleCharacterList", "the city entries are out of bounds");
    const uint32_t flags = r.readU32BE(0);  // an older list ends before the flags

    CApp::State& s = CApp::state();
    NetworkGlobals& net = Net();
    SetListTitle();
    // Slots are written by message position, empty ones included, so names from an earlier list
    // are overwritten.
    CharacterSlots().count = count;
    for (size_t i = 0; i < kCharacterEntries; ++i) {
        CharacterSlots().names[i] = characters[i].name;
        CharacterSlots().passwords[i] = characters[i].password;
    }

    if (ShardConnection* record = CurrentShardRecord()) {
        // A shard opened by name plays its first character by itself.
        char text[160];
        size_t slot = 0;
        while (slot < kCharacterEntries && characters[slot].name.empty()) ++slot;
        // No slot had a name. The record is only marked for closing; its connection isn't closed
        // here, while its message is still being handled.
        if (slot == kCharacterEntries) {
            std::snprintf(text, sizeof text, "You have no characters on %s!", record->shardName.c_str());
            SystemLine(text, 0);
            record->closeRequest = 1;
            return;
        }
        // snprintf cuts a long name to the buffer and still ends it with a zero.
        std::snprintf(s.characterName, sizeof s.characterName, "%s", characters[slot].name.c_str());
        s.currentSlot = static_cast<int32_t>(slot);
        // The hues are kept per slot, so they have to change together with the slot chosen.
        s.speechHue = s.slotSpeechHues[slot];
        s.emoteHue = s.slotEmoteHues[slot];
        record->characterName = characters[slot].name;
        ClientInfoBlock info = MakeClientInfoBlock(static_cast<uint16_t>(CApp::session().mapFileMask), 0, 0, 0);
        info.bytes[9] = 0;
        PacketBuffer play;
        BuildPlayCharacter(play, s.accountName, info, static_cast<uint32_t>(slot), GetLocalAddress());
        record->connection->SendPacket(play);
        // If no game socket is open, this shard's connection becomes the main one; otherwise the
        // existing main connection keeps that place.
        if (!IsGameSocketOpen()) {
            // The unopened connection this one replaces belongs to no record: it goes at the
            // next poll.
            CGameSock* old = net.mainConnection;
            net.mainConnection = record->connection;
            // The old socket goes only if it is a different one and no record holds it; otherwise
            // a pointer still in use would be left dangling.
            if (old && old != record->connection && !net.connections.FindByConnection(old)) DeferSocketDelete(old);
        }
        std::snprintf(text, sizeof text, "Connected to %s with %s", record->shardName.c_str(), s.characterName);
        SystemLine(text, 0);
        return;
    }

    std::vector<LoginCharacterEntry> listed;
    for (size_t i = 0; i < kCharacterEntries; ++i)
        if (!characters[i].name.empty()) listed.push_back({characters[i].name, static_cast<int32_t>(i)});
    // A message without cities keeps the stored list. Unlike in HandleShardList, the cities stay
    // in the order sent and an index needn't equal its position.
    if (cityCount != 0) {
        std::vector<StartingCity>& list = StartingCityList().cities;
        list.clear();
        for (const CityEntry& c : cities)
            if (!c.city.empty()) list.push_back({CityText(c), c.index});
    }
    // Set before the slot maximum is asked for below, since that limit follows the flags.
    SetCharacterListFlags(flags);
    // The single-slot flag limits what the selection lists.
    if (listed.size() > static_cast<size_t>(CharacterSlotMaximum())) listed.resize(CharacterSlotMaximum());
    LoginScreens::DeleteWaitingBox();
    LoginScreens::SetAcctLoginVisible(false);
    LoginScreens::OpenCharacterSelection(listed);
    PostCharacterListEvent(listed.size());
}

// Replaces the slots and the shown characters while the selection is open. Without that screen the
// message is ignored and the slots stay as they were.
void HandleCharacterListUpdate(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t count = r.readU8();
    CharacterEntry characters[kCharacterEntries];
    if (!r.ok() || !ReadCharacters(r, characters))
        return ReportDroppedMessage("HandleCharacterListUpdate", "the character entries are short");
    LoginScreenStateValues& screens = LoginScreenState();
    if (!screens.characterSelection) return;
    // Cleared first because the loop skips empty names, which would otherwise leave a removed
    // character in its slot.
    CharacterSlots() = CharacterSlotValues{};
    CharacterSlots().count = count;
    screens.characters.clear();
    for (size_t i = 0; i < kCharacterEntries; ++i) {
        if (characters[i].name.empty()) continue;
        CharacterSlots().names[i] = characters[i].name;
        CharacterSlots().passwords[i] = characters[i].password;
        // The limit applies to the shown list only. With a maximum of 1 and names in slots 0 and
        // 2, both are stored but only slot 0 is shown.
        if (screens.characters.size() < static_cast<size_t>(CharacterSlotMaximum()))
            screens.characters.push_back({characters[i].name, static_cast<int32_t>(i)});
    }
    LoginScreens::DeleteWaitingBox();
    RefreshCharacterSelectionScreen(screens.characters);
}

// There are three outcomes: in the world the session ends at the main menu with a box; during
// login a reason with a text opens a box for the account login; one without a text closes the
// windows and builds the main menu again. The last two both end by dropping the login connection.
void HandleLoginRefused(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    // A missing reason byte reads as 0xFF and gets the default text, so even an empty message
    // counts as a refusal.
    const uint8_t reason = r.readU8(0xFF);
    const char* text = LoginRefusalText(reason);
    CApp::State& s = CApp::state();

    if (CApp::session().inWorld) {
        // A refusal in the world ends the session: back to the main menu, with the reason.
        QXReport::message("HandleLoginRefused: reason %d in the world; the session ends.\n", reason);
        CloseConnection();
        LoginScreens::DisconnectAll();
        // Reason 254 has no text of its own, so the box falls back to fixed words instead of
        // getting null.
        LoginScreens::OpenMessageBox(text ? text : "Connection lost", BoxOwner::MainMenu);
        return;
    }
    LoginScreens::DeleteWaitingBox();
    if (text) {
        if (reason >= 5 && reason <= 7)
            QXReport::message("QXIGR: IGR acct login fail reason %d.  IsIGREnabled(%d)\n", reason,
                              IsIGREnabled() ? 1 : 0);
        LoginScreens::OpenMessageBox(text, BoxOwner::AcctLogin,
                                     RefusalBoxDisconnects(reason) ? BoxClose::DisconnectAll : BoxClose::CloseOnly);
    } else {
        LoginScreens::CloseEveryWindow();
        CAppCore::SetMainWindowTitle("");
        s.shardName.clear();
        s.characterName[0] = 0;
        ReplaceGMChatSocket();
        LoginScreens::CreateMainMenu();
    }
    LoginGumps::FocusAcctLogin();
    // With this cleared, the next list title leaves out the shard name and HandleShardList no
    // longer takes its message as one from the game server.
    CApp::session().gameLoginSent = false;
    LoginScreens::DropLoginConnection();
}

// Ends the wait for a character deletion and tells the player why it failed. It does nothing when
// the selection is closed, and a missing reason byte gets the general text.
void HandleDeleteRefused(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint8_t reason = r.readU8(0xFF);
    if (!LoginScreenState().characterSelection) return;
    const char* text;
    switch (reason) {
    case 0: text = "That character password is invalid."; break;
    case 1: text = "That character does not exist."; break;
    case 2: text = "That character is being played right now."; break;
    case 3:
        text =
            "That character is not old enough to delete. The character must be 7 days old before it can be "
            "deleted.";
        break;
    case 4: text = "That character is currently queued for backup and cannot be deleted."; break;
    default: text = "Couldn't carry out your request."; break;
    }
    LoginScreens::DeleteWaitingBox();
    EndCharacterDeleteWait();
    LoginScreens::OpenMessageBox(text, BoxOwner::CharacterSelection);
}

// Passes the login server's redirection on. The seed is stored before the connect is requested, so
// it is in place for the new connection; a short message changes nothing.
void HandleRelay(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    // Read highest byte first, unlike the addresses in the server list.
    const uint32_t address = r.readU32BE();
    const uint16_t port = r.readU16BE();
    const uint32_t key = r.readU32BE();
    if (!r.ok()) return ReportDroppedMessage("HandleRelay", "the message is short");
    Net().connectionSeed = key;
    RequestRelayConnect(address, port);
}

void HandleIGRSessionRecord(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    IGRSessionRecord record;
    record.port = r.readU32BE();
    record.interval = r.readU32BE();
    std::string_view igrId, context;
    // A short field leaves its text empty and sets the flag checked below.
    (void)r.tryReadFixedString(kIGRIdLength, igrId);
    (void)r.tryReadFixedString(kIGRContextLength, context);
    record.serviceId = r.readU32BE();
    // One check covers all the fixed fields and has to come before the two strings, whose absence
    // is tolerated.
    if (!r.ok()) return ReportDroppedMessage("HandleIGRSessionRecord", "the message is short");
    // The host and the path are empty when their terminators are missing; each is cut to 256.
    std::string_view host, path;
    if (!r.tryReadCString(host)) host = {};
    if (r.ok() && !r.tryReadCString(path)) path = {};
    // The views don't own their bytes, so the texts are copied into the record before it is handed
    // on.
    record.igrId.assign(igrId);
    record.contextId.assign(context);
    record.host.assign(host.substr(0, kIGRHostLength));
    record.path.assign(path.substr(0, kIGRPathLength));
    const char* account = CApp::state().accountName;
    // With no account name set, the record goes under "default".
    record.userName = account[0] != 0 ? std::string(account) : std::string("default");
    SetIGRId(record);
}

// A handler gets only the raw message pointer and trusts its layout, so each id has to stay paired
// with the function that decodes it.
void RegisterLoginHandlers() {
    PacketManager::RegisterHandler(0xA8, &HandleServerList, "HandleServerList");
    PacketManager::RegisterHandler(0x81, &HandleShardList, "HandleShardList");
    PacketManager::RegisterHandler(0xA9, &HandleCharacterList, "HandleCharacterList");
    PacketManager::RegisterHandler(0x86, &HandleCharacterListUpdate, "HandleCharacterListUpdate");
    PacketManager::RegisterHandler(0x82, &HandleLoginRefused, "HandleLoginRefused");
    PacketManager::RegisterHandler(0x85, &HandleDeleteRefused, "HandleDeleteRefused");
    PacketManager::RegisterHandler(0x8C, &HandleRelay, "HandleRelay");
    PacketManager::RegisterHandler(0xCE, &HandleIGRSessionRecord, "HandleIGRSessionRecord");
}
