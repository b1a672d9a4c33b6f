#pragma once
// Arbitrary bytes through the receive path of the game connection into the client's own
// message handlers (every one the application registers), over a small world: the
// player and another mobile, on a back buffer with the draw lists running. The first byte
// picks the mode:
//   bit 0  compressed (the game phase's Huffman decoding)    bit 1  ciphered (receive pad)
//   bits 2-7  chunk size of the receives
// The rest is the stream. Every input starts from the same world over an empty scratch
// install, and whatever the messages made is cleared afterwards.
//
// Most inputs change the world, and it is cleared and made again after them; an input whose
// bytes reached no handler leaves it as it was, and the next input starts from it as it is.
// Between the two, an input whose handlers left the two mobiles byte for byte as they were
// made (and nothing else in the world) has them taken out of the world and placed again, as
// new ones are placed, instead of released and made anew; when they lie just where placing
// them would link them, they stay linked, and only what their unlinking and placing would do
// besides is done.
// The connection likewise is renewed for the next input unless the input closed or replaced
// it. Either way the next input starts from the state a new world and connection have.
//
// Each input has at most kMostOfOneKind messages of one kind handled; the rest of that kind
// still go through the whole receive path (reassembly, decoding, deciphering, framing and
// dispatch) and are then dropped. A kind is a message id, and for the general-information
// message (0xBF, many messages under one id) the id with its subcommand. Without the cap a
// few kinds dominate the run: a login-complete message reloads the character's settings and
// layout and re-makes the back buffer (about a millisecond each), and the fuzzer keeps inputs
// that hold hundreds of them. Login complete is held to one per input: its first one builds
// the whole game screen from the scratch install, and a second one in the same input only
// does that again over what the first made, a millisecond other inputs could have had.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "app/client_ports.h"
#include "app/handlers/server_handlers.h"
#include "chat/gm_chat_socket.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "graphics/font_manager.h"
#include "graphics/hue_manager.h"
#include "graphics/unicode_font.h"
#include "support/world_fixture.h"
#include "login/login_state.h"
#include "login/ping_monitor.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/mkdata_writers.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "gumps/skill_table.h"
#include "windows/target_gump.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"
#include "gumps/weather.h"
#include "gumps/effect_sequence.h"
#include "gumps/missile_gump.h"
#include "graphics/dirty_rects.h"
#include "core/config.h"
#include "core/hive_handles.h"
#include "core/language_manager.h"
#include "core/option_tables.h"
#include "gumps/text_popup_gump.h"
#include "world/draw_cell_bounds.h"
#include "world/effect_port.h"
#include "world/item_property_cache.h"
#include "world/multi_cache.h"
#include "world/tile_data.h"

#include "fuzz_coverage_counters.h"
#include "fuzz_install_fonts.h"
#include "fuzz_scratch_install.h"
#include "platform/clock.h"

namespace networld {

constexpr uint32_t kPlayer = 0x1000;

// The most messages of one kind an input has handled (see the top of the file). Four reaches
// the fuzzer's hit-count bucket of 4 to 7 repeats, so repetition still counts as new
// behaviour. Eight ran about a third fewer inputs a second over the same corpus.
constexpr uint32_t kMostOfOneKind = 4;

// Login complete (see the top of the file): the first one in an input is handled, later ones
// are dropped before the handler.
constexpr uint8_t kLoginComplete = 0x55;
constexpr uint32_t kMostLoginCompletes = 1;

constexpr uint32_t MostOfKind(uint8_t id) { return id == kLoginComplete ? kMostLoginCompletes : kMostOfOneKind; }

std::array<ServerMessageHandler, 256>& RealHandlers() {
    static std::array<ServerMessageHandler, 256> handlers{};
    return handlers;
}

// Messages handled in this input, per kind (see KindOf): one count per message id, then one
// per general-information subcommand. A table made once: counts kept in nodes made during an
// input would be memory the input ends holding, and the fuzzer runs every such input a second
// time looking for a leak.
constexpr size_t kKinds = 256 + 65536;

std::array<uint8_t, kKinds>& HandledOfKind() {
    static std::array<uint8_t, kKinds> counts{};
    return counts;
}

// The kinds this input has counted, so that only their counts are cleared for the next one
// (the table is 64 KiB; an input meets a few dozen kinds). Reserved once, for the same reason.
std::vector<uint32_t>& CountedKinds() {
    static std::vector<uint32_t> kinds = [] {
        std::vector<uint32_t> v;
        v.reserve(kKinds);
        return v;
    }();
    return kinds;
}

void ClearCounts() {
    for (uint32_t kind : CountedKinds()) HandledOfKind()[kind] = 0;
    CountedKinds().clear();
}

size_t KindOf(uint8_t id, const uint8_t* msg) {
    if (id != 0xBF) return id;
    // Variable length: bytes 1-2 hold the whole length in host order, the subcommand follows.
    uint16_t length = 0;
    std::memcpy(&length, msg + 1, sizeof length);
    if (length < 5) return id;
    return 256 + ((size_t(msg[3]) << 8) | msg[4]);
}

template <uint8_t Id>
void HandleCapped(const uint8_t* msg) {
    const size_t kind = KindOf(Id, msg);
    uint8_t& handled = HandledOfKind()[kind];
    if (handled >= MostOfKind(Id)) return;
    if (handled == 0) CountedKinds().push_back(uint32_t(kind));
    ++handled;
    RealHandlers()[Id](msg);
}

// Puts the cap in front of every handler the application registered.
template <size_t... Ids>
void CapEveryKind(std::index_sequence<Ids...>) {
    auto cap = [](auto id, ServerMessageHandler capped) {
        const PacketManager::Entry& entry = PacketManager::GetEntry(id);
        if (!entry.handler) return;
        RealHandlers()[id] = entry.handler;
        PacketManager::RegisterHandler(id, capped, entry.name);
    };
    (cap(uint8_t(Ids), &HandleCapped<uint8_t(Ids)>), ...);
}

// The connection the next input runs on: the last input's, when it is still fit for it (see
// the end of an input), else a new one. The next input's connection and world are made at the
// end of the input before (the first ones by the set-up), so that an input frees as much as
// it makes, as it did when it made and freed its own: an input that ends holding more is run
// a second time by the fuzzer, looking for a leak.
CGameSock*& NextSocket() {
    static CGameSock* sock = nullptr;
    return sock;
}

// The two mobiles every input starts with.
struct World {
    CPlayerMobile* player = nullptr;
    CMobile* other = nullptr;
};

World& TheWorld() {
    static World world;
    return world;
}

// The mobiles as the world was made or placed again (their bytes), and what else of the world
// their making leaves: an input that changed none of it leaves mobiles the clear only takes out
// of the world and places again, as a new pair would be placed, without releasing and making
// them (and about a quarter of the coverage counters a ping alone touches with them).
struct WorldAsMade {
    alignas(CPlayerMobile) unsigned char player[sizeof(CPlayerMobile)];
    alignas(CMobile) unsigned char other[sizeof(CMobile)];
    uint32_t playerLastMove, otherLastMove;
    int32_t placed, dynamic, mobiles, lights, animated, foliage, multiComponents, personalLightSum;
    uint32_t handles;
    // The room of the index that finds objects by serial: it grows with the objects alive at
    // once and shrinks only as it empties, and an input that made and removed many would leave
    // the next one a larger index (its growth unseen) than a new world has.
    size_t serialIndexRoom;
};

WorldAsMade& AsMade() {
    static WorldAsMade made{};
    return made;
}

// What of the world lies outside the mobiles' bytes.
void ListsNow(WorldAsMade& w) {
    w.placed = WorldLists::placed.count;
    w.dynamic = WorldLists::dynamic.count;
    w.mobiles = WorldLists::mobiles.count;
    w.lights = WorldLists::lights.count;
    w.animated = WorldLists::animated.count;
    w.foliage = WorldLists::foliage.count;
    w.multiComponents = WorldLists::multiComponents.count;
    w.personalLightSum = WorldLists::personalLightSum;
    w.handles = HiveHandles::Count();
    w.serialIndexRoom = WorldLists::IndexCapacity();
}

void RememberWorld() {
    const World& world = TheWorld();
    WorldAsMade& made = AsMade();
    std::memcpy(made.player, static_cast<const void*>(world.player), sizeof made.player);
    std::memcpy(made.other, static_cast<const void*>(world.other), sizeof made.other);
    made.playerLastMove = world.player->lastMoveTime;
    made.otherLastMove = world.other->lastMoveTime;
    ListsNow(made);
}

// Whether the world is as it was made: nothing but the two mobiles, byte for byte as they were
// (their last move aside, which every input sets as it starts), and nothing of theirs held
// elsewhere (a handle to one of them). Their draw and list links, layers, texts over them,
// windows and animations they hold, serials, places and looks are all in their bytes.
//
// The tests are combined without branches: each branch of this check would be coverage of its
// own, and inputs the fuzzer keeps only for failing it at another test.
bool WorldAsItWasMade() {
    const World& world = TheWorld();
    const WorldAsMade& made = AsMade();
    WorldAsMade now;
    ListsNow(now);
    const CPlayerMobile* const player = CObjectManager::GetPlayer();
    const bool listsAsMade = (player == world.player) & (now.placed == made.placed) & (now.dynamic == made.dynamic) &
                             (now.mobiles == made.mobiles) & (now.lights == made.lights) &
                             (now.animated == made.animated) & (now.foliage == made.foliage) &
                             (now.multiComponents == made.multiComponents) &
                             (now.personalLightSum == made.personalLightSum) & (now.handles == made.handles) &
                             (now.serialIndexRoom == made.serialIndexRoom);
    // Still the two that were made (a handler may have released one and made another): only
    // then are they looked at.
    const bool theSameTwo = (WorldLists::mobiles.head == world.other) & (WorldLists::mobiles.tail == world.player) &
                            (WorldLists::dynamic.head == world.other) & (WorldLists::dynamic.tail == world.player) &
                            (WorldLists::placed.head == world.player) & (WorldLists::placed.tail == world.other);
    if (!(listsAsMade & theSameTwo)) return false;
    world.player->lastMoveTime = made.playerLastMove;
    world.other->lastMoveTime = made.otherLastMove;
    const bool playerAsMade = std::memcmp(static_cast<const void*>(world.player), made.player, sizeof made.player) == 0;
    const bool otherAsMade = std::memcmp(static_cast<const void*>(world.other), made.other, sizeof made.other) == 0;
    return playerAsMade & otherAsMade;
}

// The counters the harness's making of a world (and its resets of the client's state) touch.
// That work is the same for every input, whatever its bytes said: the world it makes is the same
// one every time, from the same cleared state. Its counters are put back after it as they were
// before it, so that they say only what the input did; the code runs just as before, and only
// its coverage is left out (as for the harness's other code, see coverage_ignore.txt, which can
// not leave out client code the message handlers run too). Counters it touched that are not
// among those it was seen to touch at set-up stay as they are.
struct QuietCounters {
    std::vector<uint32_t> offsets;  // into the counters, ascending
    std::vector<uint8_t> saved;     // one for each offset
};

QuietCounters& Quiet() {
    static QuietCounters quiet;
    return quiet;
}

// Runs f, then puts the quiet counters back as they were before it.
template <class F>
void RunQuietly(F&& f) {
    QuietCounters& quiet = Quiet();
    const std::span<uint8_t> counters = qxfuzz::CoverageCounters();
    if (quiet.offsets.empty() || counters.empty()) {
        f();
        return;
    }
    for (size_t i = 0; i < quiet.offsets.size(); ++i) quiet.saved[i] = counters[quiet.offsets[i]];
    f();
    for (size_t i = 0; i < quiet.offsets.size(); ++i) counters[quiet.offsets[i]] = quiet.saved[i];
}

// Runs f (at set-up, outside any input) with every counter cleared, and adds those it touched to
// the quiet ones.
template <class F>
void LearnQuiet(F&& f) {
    QuietCounters& quiet = Quiet();
    const std::span<uint8_t> counters = qxfuzz::CoverageCounters();
    if (counters.empty()) {
        f();
        return;
    }
    std::fill(counters.begin(), counters.end(), uint8_t{0});
    f();
    for (size_t i = 0; i < counters.size(); ++i)
        if (counters[i] != 0) quiet.offsets.push_back(uint32_t(i));
    std::fill(counters.begin(), counters.end(), uint8_t{0});
    std::sort(quiet.offsets.begin(), quiet.offsets.end());
    quiet.offsets.erase(std::unique(quiet.offsets.begin(), quiet.offsets.end()), quiet.offsets.end());
    quiet.saved.assign(quiet.offsets.size(), 0);
}

// The app state of a new world.
void StartWorldState() {
    CApp::resetState();
    KeptTexts::Clear();
    CApp::state().playerSerial = kPlayer;
    CApp::session().inWorld = true;
}

void MakeWorld() {
    StartWorldState();
    auto* player = new CPlayerMobile(kPlayer, 400, 0);
    CObjectManager::SetPlayer(player);
    player->PlaceInWorld(100, 100, 0);
    auto* other = new CMobile(0x2002, 401, 0);
    other->PlaceInWorld(102, 101, 0);
    TheWorld() = World{player, other};
    RememberWorld();
}

// Kept mobiles that lie in the draw table just where placing them again would link them stay
// linked (see ClearWorld): the cells they are drawn from, player first.
struct StayingLinked {
    bool stay = false;
    int32_t cells[2][2] = {};
};

StayingLinked& Staying() {
    static StayingLinked staying;
    return staying;
}

// Whether the last input's kept mobiles stayed linked (tests look at it).
inline bool& StayedLinked() {
    static bool stayed = false;
    return stayed;
}

// What placing a mobile that stays linked does besides linking it and making its figure (which
// gives the bounds it has): its cell's box, the screen under it, its footstep.
void PlaceLinked(CMobile* m, const int32_t cell[2]) {
    DrawCellBounds::NoteLinked(cell[0], cell[1], m->rect);
    m->MarkDirtyUnlessHidden();
    m->PlayFootstepSound();
}

// The kept mobiles placed as MakeWorld places new ones.
void PlaceWorldAgain() {
    StartWorldState();
    const World& world = TheWorld();
    CObjectManager::SetPlayer(world.player);
    StayingLinked& staying = Staying();
    // Nothing since the clear moved them; asked again all the same, so that a mobile that did
    // move is placed rather than left where it lay.
    int32_t playerCell[2], otherCell[2];
    const bool stillThere = staying.stay && world.player->LinkedWhereAddingWouldLink(&playerCell[0], &playerCell[1]) &&
                            world.other->LinkedWhereAddingWouldLink(&otherCell[0], &otherCell[1]) &&
                            std::equal(playerCell, playerCell + 2, staying.cells[0]) &&
                            std::equal(otherCell, otherCell + 2, staying.cells[1]);
    StayedLinked() = stillThere;
    if (stillThere) {
        PlaceLinked(world.player, staying.cells[0]);
        PlaceLinked(world.other, staying.cells[1]);
    } else {
        if (staying.stay) {
            world.player->Unlink();
            world.other->Unlink();
        }
        world.player->PlaceInWorld(100, 100, 0);
        world.other->PlaceInWorld(102, 101, 0);
    }
    staying = StayingLinked{};
    // Each is found by its serial as a new one is (the front of its serial).
    WorldLists::FindDynamic(world.player->serial);
    WorldLists::FindDynamic(world.other->serial);
    RememberWorld();
}

// The client's settings as the set-up left them, put back by every clear (see ClearWorldResets).
struct SettingsAsSetUp {
    ConfigValues config;
    OptionValues options;
};

SettingsAsSetUp& SetUpSettings() {
    static SettingsAsSetUp settings;
    return settings;
}

// The resets of the client's state that end every clear.
void ClearWorldResets() {
    KeptTexts::Clear();
    // A login refusal ends every connection: it leaves the login road's screens and box
    // state and a fresh messenger socket behind, which the next input must not start with.
    ResetLoginScreenState();
    ResetGMChatModule();
    // The journal the speech messages wrote to: lines kept from one input to the next would
    // also make every input look like a leak to the fuzzer's heap scan.
    TextManager::shutdown();
    // The houses and the item properties the messages described. Kept, they would give a later
    // input that names the same serial another way through its handlers (a house already known,
    // properties not asked for again), and they are memory an input ends holding: every input
    // that described a new one would be run a second time by the fuzzer, looking for a leak.
    CMultiCache::Clear();
    CItemPropertyCache::Reset();
    CApp::resetState();
    // The settings the messages changed: the tip last asked for and the tips' version, the tip
    // window's "don't show again", the window made resizable and the new desktop of a first
    // entry into the world, the server chosen. Kept, they would send a later input another way
    // (another tip asked for, a setting saved or not). Two small records copied back, no file
    // read; through a fresh copy, so that a text an input lengthened gives its room back.
    Config() = ConfigValues(SetUpSettings().config);
    Options() = SetUpSettings().options;
    // The help popups' language check decides once, setting whether the popups show; with
    // that option put back it must decide again for the next input that asks, as it did for
    // the first.
    ResetLanguageCheck();
}

// Clears what the input left; true when the mobiles were kept (see WorldAsMade), out of the
// world (or staying linked, see Staying), for PlaceWorldAgain. A full clear (keep false)
// releases them too.
bool ClearWorld(bool keepUnchanged = false) {
    // The effects go first, as when the client shuts down: an effect sequence the server
    // opened would otherwise still be recording in the next input (which would then see none
    // of its own effects, sounds and animations), and weather particles would fall on. With no
    // weather, effect or sequence left the shutdown would change nothing.
    const bool weatherLeft = !WeatherManager::IsClear();
    const int32_t missiles = CountMissileGumps(), sequences = CSequence::LiveCount();
    const bool recording = CSequence::IsRecording(), sequenceOpen = CSequence::Current() != nullptr;
    const bool effectsLeft = weatherLeft | (missiles != 0) | (sequences != 0) | recording | sequenceOpen;
    if (effectsLeft) {
        WeatherManager::shutdown();
        WeatherManager::startup();
    }
    // Then the windows: a container window releases what it shows. With none open only the
    // screen is reset.
    if (CGumpManager::GetFrontGump())
        CGumpManager::CloseAllGumps();
    else
        ResetScreen();
    while (!TargetGumpList().empty()) delete TargetGumpList().front();
    SkillTable::Free();
    World& world = TheWorld();
    const bool keep = keepUnchanged && WorldAsItWasMade();
    if (keep) {
        // What CObjectManager::ClearWorld does to a world of these two alone, but the release.
        // Mobiles that lie just where placing them again would link them (a resting player, in
        // no list but the placed and found ones) stay linked: their unlinking and placing would
        // change nothing else but their cells' boxes and the screen under them, which is done
        // without them, and placing them would make their figures again for the bounds they
        // have (see PlaceWorldAgain). Combined without branches, as in WorldAsItWasMade.
        StayingLinked& staying = Staying();
        const bool playerThere = world.player->LinkedWhereAddingWouldLink(&staying.cells[0][0], &staying.cells[0][1]);
        const bool otherThere = world.other->LinkedWhereAddingWouldLink(&staying.cells[1][0], &staying.cells[1][1]);
        staying.stay = playerThere & otherThere & !Movement::Queue().playerWalking & (WorldLists::animated.count == 0) &
                       (WorldLists::lights.count == 0) & (WorldLists::foliage.count == 0) &
                       (world.player->personalLight == 0);
        {
            EffectTeardown effectTeardown;
            if (staying.stay) {
                // What their unlinking does besides unlinking them.
                for (int i = 0; i < 2; ++i) {
                    CMobile* m = i == 0 ? world.player : world.other;
                    m->MarkDirtyUnlessHidden();
                    DrawCellBounds::NoteUnlinked(staying.cells[i][0], staying.cells[i][1]);
                }
            } else {
                if (!world.player->detached) world.player->Unlink();
                if (!world.other->detached) world.other->Unlink();
            }
            CObjectManager::ClearWorldBookkeeping();
        }
        Movement::ResetWalkQueue();
        CObjectManager::SetPlayer(nullptr);
    } else {
        CObjectManager::ClearWorld();
        Movement::ResetWalkQueue();
        if (CPlayerMobile* player = CObjectManager::GetPlayer()) {
            CObjectManager::SetPlayer(nullptr);
            player->Release();
        }
        world = World{};
    }
    RunQuietly(ClearWorldResets);
    return keep;
}

// What the next input starts from: an empty scratch install, no counts, the world made (or
// the kept one placed again).
void PrepareSteps(bool kept) {
    qxfuzz::ScratchInstall::Clear();
    ClearCounts();
    if (kept)
        PlaceWorldAgain();
    else
        MakeWorld();
}

void Prepare(bool kept = false) {
    RunQuietly([kept] { PrepareSteps(kept); });
}

// A connection for the harness: its buffers are all made at once, so that no input makes one
// its connection lacks (memory the input would end holding, as a leak would) and a renewal
// keeps them (see EndInput).
inline CGameSock* NewSocket() {
    auto* sock = new CGameSock;
    sock->MakeBuffers();
    return sock;
}

inline bool Setup() {
    // Entering the world reads and writes settings and layouts: in a scratch install emptied
    // before every input that follows one that reached a handler, never beside the harness or
    // in the user's folders.
    qxfuzz::ScratchInstall::Make("qx-world-fuzz");
    // Kept for the whole run: the draw lists and back buffer the handlers draw into.
    static qxgfxtest::WorldFixture* view = new qxgfxtest::WorldFixture();
    view->UseInstallArt();
    // The install's fonts, hues and tile data, as the client loads them at start-up: windows the
    // messages open draw text.
    qxfuzz::LoadInstallFonts();
    // The languages, as the client starts them: a help text's check of the language (see
    // ClearWorldResets) finds them started, instead of the first input that asks starting them
    // from the files it wrote, and holding them for the rest of the run.
    LanguageManager::startup();
    const std::vector<uint8_t> hues = mkdata::MakeHuesMul();
    HueManager::LoadFromBytes(hues.data(), hues.size());
    const std::vector<uint8_t> tiles = mkdata::BuildTileData();
    TileData::LoadFromBytes(tiles.data(), tiles.size());
    MouseManager::startup();
    CGumpManager::startup();
    // The server list's ping monitor has its rounds run by the caller, as in the tests, and the
    // harness runs none: a thread of its own would probe the addresses an input listed, and run
    // beside the inputs that follow, counting coverage that no input of its own made (the same
    // input would not run the same way twice). Starting and joining one was also dearer than
    // the input that opened the list.
    PingMonitorOptions pings = GetPingMonitorOptions();
    pings.rounds = PingMonitorOptions::Rounds::CallerPolls;
    SetPingMonitorOptions(pings);
    WeatherManager::startup();
    // The lower floors reach the floors above them as in the running client.
    InstallClientPorts();
    PacketManager::startup();
    RegisterServerMessageHandlers();
    CapEveryKind(std::make_index_sequence<256>());
    NextSocket() = NewSocket();
    // Every input starts from these settings (see ClearWorldResets).
    SetUpSettings() = SettingsAsSetUp{Config(), Options()};
    // The first world, one made after a clear (of objects the first one's release keeps for
    // reuse), and the placing again after an input that left the world alone: the counters
    // they touch, and those of the clear's resets, are the quiet ones.
    LearnQuiet(ClearWorldResets);
    LearnQuiet([] { PrepareSteps(false); });
    ClearWorld();
    LearnQuiet([] { PrepareSteps(false); });
    const bool kept = ClearWorld(true);
    LearnQuiet([kept] { PrepareSteps(kept); });
    return true;
}

// Called with the input's connection once its bytes went through, before anything is cleared
// (tests look at what an input made there). Empty in the harness.
inline std::function<void(CGameSock*)>& AfterMessages() {
    static std::function<void(CGameSock*)> look;
    return look;
}

// Whether the last input's clear kept the mobiles (tests look at it).
inline bool& KeptMobiles() {
    static bool kept = false;
    return kept;
}

// The start of an input: its connection, made or renewed when the input before ended, becomes
// the main one. What the connection keeps of the clock is of this input's start, as for a
// connection made here, and the mobiles, made when the input before ended or kept through
// inputs that left them alone, last moved now, as mobiles made here.
inline CGameSock* StartInput() {
    KeptMobiles() = false;
    StayedLinked() = false;
    CGameSock* sock = std::exchange(NextSocket(), nullptr);
    sock->byteRates[0].Restart();
    sock->byteRates[1].Restart();
    const uint32_t now = qxp::TickCount();
    TheWorld().player->lastMoveTime = now;
    TheWorld().other->lastMoveTime = now;
    Net().mainConnection = sock;
    return sock;
}

// Whether a connection waits in the deferred deletes.
inline bool DeferredDelete(const CGameSock* sock) {
    for (const CSocketBase* s : Net().deferredDeletes)
        if (s == sock) return true;
    return false;
}

// Whether the connection still takes the input's bytes: no handler closed, replaced or handed
// it to the deferred deletes.
inline bool StillReceiving(CGameSock* sock, uint64_t closes) {
    return Net().mainConnection == sock && sock->closeCount() == closes && !DeferredDelete(sock);
}

// The end of an input: the connection and world for the next one. Returns false when the input
// left the world as it found it (nothing reached a handler, and the connection was neither
// closed nor replaced).
inline bool EndInput(CGameSock* sock, uint64_t closes) {
    NetworkGlobals& net = Net();
    if (const auto& look = AfterMessages()) look(sock);
    net.current = nullptr;
    net.dispatching = nullptr;
    // A connection the messages neither opened, replaced, handed to the deletes nor named in a
    // record is renewed for the next input instead of deleted: the same state as a new one,
    // without making its buffers again. A closed one too: a close leaves nothing of it but its
    // own state, which the renewal resets.
    bool keep = net.mainConnection == sock && !sock->IsOpen() && !DeferredDelete(sock);
    for (ShardConnection* r = net.connections.First(); r && keep; r = net.connections.Next(r))
        keep = r->connection != sock;
    if (keep) net.mainConnection = nullptr;
    // Nothing reached a handler and nothing closed the connection: the receive path changed
    // the connection alone, and the world and everything else are as they were made. The next
    // input starts from them as they are.
    if (keep && sock->closeCount() == closes && sock->totals[0].messageCount == 0) {
        sock->Renew();
        NextSocket() = sock;
        return false;
    }
    // Whatever the messages left: a replaced main connection, deferred deletes, records.
    if (!keep && net.mainConnection != sock && !DeferredDelete(sock)) DeferSocketDelete(sock);
    if (net.connections.First()) {
        std::vector<CGameSock*> others;
        for (ShardConnection* r = net.connections.First(); r; r = net.connections.Next(r))
            if (r->connection && r->connection != net.mainConnection) others.push_back(r->connection);
        net.connections.Clear();
        for (CGameSock* s : others)
            if (!DeferredDelete(s)) DeferSocketDelete(s);
    }
    // With no connection left to close or delete, closing them all would change nothing.
    if (net.mainConnection || !net.deferredDeletes.empty()) CloseAllSockets();
    const bool kept = KeptMobiles() = ClearWorld(true);
    if (keep) {
        sock->Renew();
        NextSocket() = sock;
    } else {
        NextSocket() = NewSocket();
    }
    Prepare(kept);
    return true;
}

// One input: the mode byte, then the stream. Returns false when the input left the world as it
// found it (nothing reached a handler, and the connection was neither closed nor replaced).
inline bool RunInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 100000) return false;
    const uint8_t mode = data[0];
    ++data;
    --size;
    // On the heap: a logout or server change hands the connection to the deferred deletes.
    CGameSock* sock = StartInput();
    sock->SetGamePhase(mode & 1);
    if (mode & 2) sock->PrepareCipherForTest(0x7F000001);
    const size_t chunk = (mode >> 2) * 64 + 1;
    const uint64_t closes = sock->closeCount();
    while (size > 0 && StillReceiving(sock, closes)) {
        const size_t n = sock->InjectReceived(data, size < chunk ? size : chunk);
        if (n == 0) break;
        data += n;
        size -= n;
        sock->ProcessReceived();
    }
    return EndInput(sock, closes);
}

}  // namespace networld
