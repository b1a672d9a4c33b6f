// The world harness's inputs start from the same state whatever ran before them: after every
// input the state the next one starts from is the one the set-up made, and an input makes the
// same things whether it runs first, after itself or after any of the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/option_tables.h"
#include "world/containers.h"
#include "world/draw_cell_bounds.h"
#include "world/draw_map.h"
#include "world/item_property_cache.h"
#include "world/multi_cache.h"
#include "fuzz_coverage_counters.h"
#include "login/ping_monitor.h"
#include "net_world_input.h"
#include "support/net_test_support.h"
#include "testshard/shard_wire.h"

namespace {

using nettest::Bytes;

constexpr uint32_t kPlayer = 0x1000;
constexpr uint32_t kOther = 0x2002;

// What the next input starts from.
struct StartState {
    // The connection: its buffers are all made, whether it is new or kept, and its statistics
    // and held messages are a new one's.
    bool open, gamePhase, cipherEnabled, sendBuffer, decodedBuffer;
    uint32_t received, decoded, sendLength;
    uint64_t closes, padIndex, messages;
    size_t heldRoom, idsSeen;
    uint64_t traffic;
    // The network module.
    bool mainConnection, records, deferred;
    // The world.
    int32_t placed, dynamic, mobiles;
    uint32_t playerSerial, otherSerial;
    int32_t playerX, playerY, playerZ, otherX, otherY, otherZ;
    uint16_t playerBody, otherBody, playerHue, otherHue;
    bool playerInList, otherInList, playerHasLayers, inWorld;
    // Windows, counts, files, the screen.
    int32_t gumps;
    bool targets, counts, installEmpty;
    int32_t dirtyRects;
    bool wholeScreen;
    // The effects, the world's bookkeeping, what is found by serial.
    bool weatherClear;
    int32_t sequences, missiles, corpseLinks;
    bool recording, dragging;
    uint32_t handles;
    size_t serialIndexRoom;
    bool playerFound, otherFound;
    // Where the mobiles are drawn from: their cells, their places in them and the cells' boxes,
    // and their bounds.
    std::array<int32_t, 4> playerLink, otherLink, playerCellBox, otherCellBox, playerRect, otherRect;
    // The houses and item properties the client knows.
    int32_t houses;
    size_t propertyEntries;
    // The settings messages change: the tips asked for and shown, the window's resizing, the
    // server chosen, the password kept or forgotten, a first entry's rule (no obscenity filter)
    // and desktop, the popup help and the screen mode.
    int32_t lastTip, currentVer, lastServerID;
    uint8_t showTips, allowWindowResize, popupHelpActive;
    bool firstLoginsRuleDone, forgetPassword;
    uint8_t obscenityFilter, newbieDesktop, popupHelpEnabled, fullScreen, rememberAcctPW, globalQueue;
    bool operator==(const StartState&) const = default;
};

// The cell holding an item and its place in the cell's list (-1s when in none).
std::array<int32_t, 4> LinkOf(const CDrawItem* item) {
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            int32_t at = 0;
            for (const CDrawItem* i = DrawMapThingie::table[y][x]; i; i = i->next, ++at)
                if (i == item) return {x, y, at, item->drawKey};
        }
    return {-1, -1, -1, item->drawKey};
}

std::array<int32_t, 4> Box(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

std::array<int32_t, 4> CellBoxOf(const std::array<int32_t, 4>& link) {
    if (link[0] < 0) return {};
    return Box(DrawCellBounds::Get()[link[1] * 64 + link[0]]);
}

int32_t CountGumps() {
    int32_t n = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) ++n;
    return n;
}

StartState StartOfNextInput() {
    CGameSock* s = networld::NextSocket();
    const NetworkGlobals& net = Net();
    const networld::World& w = networld::TheWorld();
    EXPECT_NE(s, nullptr);
    EXPECT_NE(w.player, nullptr);
    EXPECT_NE(w.other, nullptr);
    if (!s || !w.player || !w.other) return {};
    EXPECT_EQ(CObjectManager::GetPlayer(), w.player);
    bool layers = false;
    for (CDynamicObj* item : w.player->layers) layers = layers || item;
    const ConfigValues& c = Config();
    const OptionValues& o = Options();
    return StartState{s->IsOpen(),
                      s->gamePhase(),
                      s->cipherEnabled(),
                      s->sendBuffer() != nullptr,
                      s->decodedBuffer() != nullptr,
                      s->receiveLength(),
                      s->decodedLength(),
                      s->sendLength(),
                      s->closeCount(),
                      s->receivePad().index,
                      s->totals[0].messageCount,
                      s->grouped().heldOffsets.capacity(),
                      s->messageStats[0].IdsSeenCount() + s->messageStats[1].IdsSeenCount(),
                      s->byteRates[0].Total() + s->byteRates[1].Total() + s->totals[0].byteTotal +
                          s->totals[1].byteTotal + s->totals[1].messageCount,
                      net.mainConnection != nullptr,
                      const_cast<NetworkGlobals&>(net).connections.First() != nullptr,
                      !net.deferredDeletes.empty(),
                      WorldLists::placed.count,
                      WorldLists::dynamic.count,
                      WorldLists::mobiles.count,
                      w.player->serial,
                      w.other->serial,
                      w.player->x,
                      w.player->y,
                      w.player->z,
                      w.other->x,
                      w.other->y,
                      w.other->z,
                      w.player->graphic,
                      w.other->graphic,
                      w.player->hue,
                      w.other->hue,
                      w.player->inList != 0,
                      w.other->inList != 0,
                      layers,
                      CApp::session().inWorld,
                      CountGumps(),
                      !TargetGumpList().empty(),
                      !networld::CountedKinds().empty(),
                      qxfuzz::ScratchInstall::IsEmpty(),
                      DirtyRectList::Count(),
                      DirtyRectList::WholeScreenInvalid(),
                      WeatherManager::IsClear(),
                      CSequence::LiveCount(),
                      CountMissileGumps(),
                      CorpseLinks::Count(),
                      CSequence::IsRecording(),
                      CObjectManager::GetDragState().active,
                      HiveHandles::Count(),
                      WorldLists::IndexCapacity(),
                      WorldLists::FindDynamic(kPlayer) == w.player,
                      WorldLists::FindDynamic(kOther) == w.other,
                      LinkOf(w.player),
                      LinkOf(w.other),
                      CellBoxOf(LinkOf(w.player)),
                      CellBoxOf(LinkOf(w.other)),
                      Box(w.player->rect),
                      Box(w.other->rect),
                      CMultiCache::Size(),
                      CItemPropertyCache::CountEntries(),
                      c.lastTip,
                      c.currentVer,
                      c.lastServerID,
                      c.showTips,
                      c.allowWindowResize,
                      c.popupHelpActive,
                      c.firstLoginsRuleDone,
                      c.forgetPassword,
                      o.obscenityFilter,
                      o.newbieDesktop,
                      o.popupHelpEnabled,
                      o.fullScreen,
                      o.rememberAcctPW,
                      o.globalQueue};
}

// What an input made, looked at before the clear.
struct Made {
    std::map<uint32_t, int> handled;  // kind -> messages handled
    uint64_t messages = 0, closes = 0;
    int32_t placed = 0, mobiles = 0, gumps = 0;
    bool otherThere = false;
    // The windows' pictures: a window drawn on a pixel block an earlier input's window freed
    // (and the cache kept) looks as it does on a fresh one.
    uint64_t pictures = 0;
    bool weatherClear = true;
    size_t propertyEntries = 0;
    // The server list's ping monitor, and whether it runs rounds of its own.
    bool pingMonitor = false, pingThread = false;
    // Settings: the tip last asked for, the speech filter, whether help popups show.
    int32_t lastTip = 0;
    uint8_t obscenityFilter = 0, popupHelpEnabled = 0;
    bool operator==(const Made&) const = default;
};

uint64_t HashPictures() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) {
        if (g->frames == nullptr) continue;
        for (int32_t i = 0; i < g->frameCount; ++i) {
            uint16_t* block = g->frames[i];
            const size_t n = size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block));
            mix(n);
            const uint16_t* px = PixelBlockPixels(block);
            for (size_t k = 0; k < n; ++k) mix(px[k]);
        }
    }
    return h;
}

Made MadeBy(CGameSock* sock) {
    Made m;
    for (uint32_t kind : networld::CountedKinds()) m.handled[kind] = networld::HandledOfKind()[kind];
    m.messages = sock->totals[0].messageCount;
    m.closes = sock->closeCount();
    m.placed = WorldLists::placed.count;
    m.mobiles = WorldLists::mobiles.count;
    m.gumps = CountGumps();
    m.otherThere = WorldLists::FindDynamic(kOther) != nullptr;
    m.pictures = HashPictures();
    m.weatherClear = WeatherManager::IsClear();
    m.propertyEntries = CItemPropertyCache::CountEntries();
    m.pingMonitor = GetPingMonitor() != nullptr;
    m.pingThread = m.pingMonitor && GetPingMonitor()->ThreadRunning();
    m.lastTip = Config().lastTip;
    m.obscenityFilter = Options().obscenityFilter;
    m.popupHelpEnabled = Options().popupHelpEnabled;
    return m;
}

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;  // the mode byte first
};

std::vector<uint8_t> WithMode(uint8_t mode, std::initializer_list<std::vector<uint8_t>> messages) {
    std::vector<uint8_t> v{mode};
    for (const auto& m : messages) v.insert(v.end(), m.begin(), m.end());
    return v;
}

std::vector<Input> Inputs() {
    const std::vector<uint8_t> speech = Bytes().u8(0x1C).u16(0).u32(0x40000001).raw("hello").u8(0).wireLength();
    const std::vector<uint8_t> anim = Bytes().u8(0x6E).u32(kOther).u16(5).u16(0).u16(1).u8(0).u8(0).u8(1);
    const std::vector<uint8_t> personalLight = Bytes().u8(0x4E).u32(0x1000).u8(5);
    const std::vector<uint8_t> globalLight = Bytes().u8(0x4F).u8(9);
    const std::vector<uint8_t> remove = Bytes().u8(0x1D).u32(kOther);
    const std::vector<uint8_t> status =
        Bytes().u8(0x11).u16(0).u32(0x1000).text("Player", 30).u16(50).u16(60).u8(0).u8(1).wireLength();
    const std::vector<uint8_t> loginComplete = {0x55};
    const std::vector<uint8_t> ping = {0x73, 0x00};
    const std::vector<uint8_t> rain = Bytes().u8(0x65).u8(0).u8(5).u8(10);
    const std::vector<uint8_t> otherMoves =
        Bytes().u8(0x77).u32(kOther).u16(401).u16(103).u16(101).u8(0).u8(2).u16(0).u8(0).u8(1);
    const std::vector<uint8_t> playerDrawn =
        Bytes().u8(0x20).u32(kPlayer).u16(400).u8(0).u16(0x0021).u8(0).u16(99).u16(100).u16(0).u8(4).u8(0);
    const std::vector<uint8_t> death = {0x2C, 0x00};
    const std::vector<uint8_t> anotherMobile = Bytes()
                                                   .u8(0x78)
                                                   .u16(0)
                                                   .u32(kOther + 1)
                                                   .u16(401)
                                                   .u16(102)
                                                   .u16(101)
                                                   .u8(0)
                                                   .u8(0)
                                                   .u16(0)
                                                   .u8(0)
                                                   .u8(1)
                                                   .u32(0)
                                                   .wireLength();
    // Two dressed mobiles, their clothes found by serial beside them, removed again: the world is
    // left as it was made but for the room of the index that found them.
    auto dressed = [](uint32_t serial) {
        Bytes b;
        b.u8(0x78).u16(0).u32(serial).u16(401).u16(104).u16(101).u8(0).u8(0).u16(0).u8(0).u8(1);
        for (uint8_t layer = 1; layer < 30; ++layer) b.u32(serial + 0x100 + layer).u16(0x1517).u8(layer);
        return b.u32(0).wireLength();
    };
    // The properties of an item the world does not hold: the client keeps them all the same.
    Bytes properties;
    properties.u8(0xD6).u16(0).u16(1).u32(0x40000123).u16(0).u32(7).u32(1070101).u16(10);
    for (char16_t c : std::u16string(u"sword")) properties.u8(uint8_t(c & 0xFF)).u8(uint8_t(c >> 8));
    properties.u32(0).wireLength();
    // A login server's list of one game server, on this machine: its screen opens.
    const std::vector<uint8_t> serverList =
        Bytes().u8(0xA8).u16(0).u8(0x5D).u16(1).u16(7).text("Shard", 32).u8(10).u8(0).u32(0x0100007F).wireLength();
    // A tip the player asked for: its window opens, and the settings remember it.
    const std::vector<uint8_t> tip = Bytes().u8(0xA6).u16(0).u8(0).u32(7).u16(9).raw("A tip for").wireLength();
    // A help text over the player: whether help popups show is decided by the language first.
    const std::vector<uint8_t> helpText = Bytes().u8(0xB7).u16(0).u32(kPlayer).u16('h').u16('i').u16(0).wireLength();
    const std::vector<uint8_t> crowd =
        WithMode(0x00, {dressed(0x3000), dressed(0x4000), Bytes().u8(0x1D).u32(0x3000), Bytes().u8(0x1D).u32(0x4000)});
    // The game phase, ciphered: what the server sends after the log-in.
    std::vector<uint8_t> coded;
    for (const auto& m : {speech, anim, globalLight}) shardwire::HuffmanCompress(m, coded);
    shardwire::ServerTransforms server;
    server.Init(0x7F000001, false);
    server.ApplyReceivePad(coded.data(), coded.size());
    std::vector<uint8_t> gamePhase{0x03};
    gamePhase.insert(gamePhase.end(), coded.begin(), coded.end());
    return {
        {"mode byte alone", {0x00}},
        {"a message cut short", WithMode(0x00, {std::vector<uint8_t>(speech.begin(), speech.begin() + 4)})},
        {"speech, animation and lights", WithMode(0x40, {speech, anim, personalLight, globalLight})},
        {"the other mobile removed, the player's status", WithMode(0x00, {remove, status})},
        {"login complete", WithMode(0x00, {loginComplete, speech})},
        {"an id without a length rule", WithMode(0x04, {speech, {0xE0, 0x01, 0x02}})},
        {"compressed and ciphered", gamePhase},
        {"more of one kind than are handled", WithMode(0x00, {speech, speech, speech, speech, speech, speech})},
        {"a ping, which changes nothing in the world", WithMode(0x00, {ping})},
        {"rain over the world as it was", WithMode(0x00, {rain})},
        {"the other mobile moves", WithMode(0x00, {otherMoves})},
        {"the player is drawn elsewhere, in another hue", WithMode(0x00, {playerDrawn})},
        {"the player dies", WithMode(0x00, {death})},
        {"the other mobile removed, another in its place", WithMode(0x00, {remove, anotherMobile})},
        {"two dressed mobiles come and go", crowd},
        {"an item's properties", WithMode(0x00, {properties})},
        {"a server list", WithMode(0x00, {serverList})},
        {"a tip", WithMode(0x00, {tip})},
        {"a help text over the player", WithMode(0x00, {helpText})},
    };
}

class NetWorldInput : public ::testing::Test {
protected:
    void SetUp() override {
        networld::Setup();
        fresh_ = StartOfNextInput();
    }
    // What the harness keeps until the process ends goes, and the managers it started stop.
    void TearDown() override {
        networld::AfterMessages() = nullptr;
        networld::ClearWorld();
        delete std::exchange(networld::NextSocket(), nullptr);
        CloseAllSockets();
        WeatherManager::shutdown();
        CGumpManager::shutdown();
        MouseManager::shutdown();
        PacketManager::shutdown();
        LanguageManager::shutdown();
        DrawManager::shutdown();
        FileManager::shutdown();
    }

    // Runs the inputs in the given order; after each the next input's start must be the fresh
    // one, and what it made the same as when it ran first (recorded then).
    void RunInOrder(const std::vector<Input>& inputs, const std::vector<size_t>& order) {
        for (size_t i : order) {
            SCOPED_TRACE(inputs[i].name);
            Made made;
            networld::AfterMessages() = [&made](CGameSock* sock) { made = MadeBy(sock); };
            const networld::World before = networld::TheWorld();
            const networld::WorldAsMade asMade = networld::AsMade();
            CGameSock* const sockBefore = networld::NextSocket();
            const uint8_t* const decodedBefore = sockBefore->decodedBuffer();
            const uint8_t* const sendBefore = sockBefore->sendBuffer();
            networld::RunInput(inputs[i].bytes.data(), inputs[i].bytes.size());
            networld::AfterMessages() = nullptr;
            EXPECT_TRUE(StartOfNextInput() == fresh_);
            // A kept connection keeps its buffers; whether it is kept depends on the input alone.
            const bool sockKept = networld::NextSocket() == sockBefore;
            if (sockKept) {
                EXPECT_EQ(networld::NextSocket()->decodedBuffer(), decodedBefore);
                EXPECT_EQ(networld::NextSocket()->sendBuffer(), sendBefore);
            }
            auto [sockFirst, sockAdded] = sockKeptOf_.emplace(i, sockKept);
            if (!sockAdded) {
                EXPECT_EQ(sockKept, sockFirst->second);
            }
            // Kept mobiles are placed again exactly as they were.
            const bool kept = networld::KeptMobiles();
            if (kept) {
                EXPECT_EQ(networld::TheWorld().player, before.player);
                EXPECT_EQ(networld::TheWorld().other, before.other);
                EXPECT_EQ(std::memcmp(networld::AsMade().player, asMade.player, sizeof asMade.player), 0);
                EXPECT_EQ(std::memcmp(networld::AsMade().other, asMade.other, sizeof asMade.other), 0);
            }
            auto [keptFirst, keptAdded] = keptOf_.emplace(i, kept);
            if (!keptAdded) {
                EXPECT_EQ(kept, keptFirst->second);
            }
            const bool stayed = networld::StayedLinked();
            EXPECT_TRUE(kept || !stayed);
            auto [stayedFirst, stayedAdded] = stayedOf_.emplace(i, stayed);
            if (!stayedAdded) {
                EXPECT_EQ(stayed, stayedFirst->second);
            }
            auto [first, added] = firstMade_.emplace(i, made);
            if (!added) {
                EXPECT_TRUE(made == first->second);
            }
        }
    }

    StartState fresh_{};
    std::map<size_t, Made> firstMade_;
    std::map<size_t, bool> keptOf_;
    std::map<size_t, bool> stayedOf_;
    std::map<size_t, bool> sockKeptOf_;
};

TEST_F(NetWorldInput, EveryOrderStartsEachInputFromTheSameState) {
    const std::vector<Input> inputs = Inputs();
    std::vector<size_t> forward(inputs.size());
    for (size_t i = 0; i < forward.size(); ++i) forward[i] = i;
    std::vector<size_t> backward(forward.rbegin(), forward.rend());
    std::vector<size_t> twice;
    for (size_t i : forward) twice.insert(twice.end(), {i, i});
    std::vector<size_t> shuffled = forward;
    std::mt19937 random(7);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    RunInOrder(inputs, forward);
    RunInOrder(inputs, backward);
    RunInOrder(inputs, twice);
    RunInOrder(inputs, shuffled);
    // The inputs do different things: some reach no handler, some close the connection, some
    // change the world.
    const Made& alone = firstMade_.at(0);
    EXPECT_EQ(alone.messages, 0u);
    EXPECT_EQ(firstMade_.at(1).messages, 0u);
    EXPECT_GT(firstMade_.at(2).messages, 0u);
    EXPECT_FALSE(firstMade_.at(3).otherThere);
    EXPECT_NE(firstMade_.at(5).closes, 0u);
    EXPECT_EQ(firstMade_.at(6).messages, 3u);
    EXPECT_EQ(firstMade_.at(7).handled.at(0x1C), 4);
    // A ping changes nothing of the world: its mobiles are kept. The rain is cleared (the
    // weather and its windows), the mobiles under it are kept. Moved, redrawn or dead mobiles are
    // made anew, as are those of inputs that made other objects or removed one.
    EXPECT_EQ(firstMade_.at(8).handled.at(0x73), 1);
    EXPECT_TRUE(keptOf_.at(8));
    EXPECT_FALSE(firstMade_.at(9).weatherClear);
    EXPECT_GT(firstMade_.at(9).gumps, 0);
    EXPECT_TRUE(keptOf_.at(9));
    // Both lie where placing them would link them: they stay linked.
    EXPECT_TRUE(stayedOf_.at(8));
    EXPECT_TRUE(stayedOf_.at(9));
    for (size_t changed : {3u, 10u, 11u, 13u}) EXPECT_FALSE(keptOf_.at(changed)) << inputs[changed].name;
    EXPECT_EQ(firstMade_.at(10).handled.at(0x77), 1);
    EXPECT_EQ(firstMade_.at(11).handled.at(0x20), 1);
    EXPECT_EQ(firstMade_.at(12).handled.at(0x2C), 1);
    EXPECT_EQ(firstMade_.at(13).mobiles, 2);
    EXPECT_FALSE(firstMade_.at(13).otherThere);
    // The dressed pair grew the serial index past a new world's: not kept, though all else is
    // as it was made.
    EXPECT_EQ(firstMade_.at(14).handled.at(0x78), 2);
    EXPECT_EQ(firstMade_.at(14).mobiles, 2);
    EXPECT_EQ(firstMade_.at(14).placed, firstMade_.at(8).placed);
    EXPECT_FALSE(keptOf_.at(14));
    // The properties are known until the clear, which forgets them (the fresh start has none).
    EXPECT_EQ(firstMade_.at(15).handled.at(0xD6), 1);
    EXPECT_EQ(firstMade_.at(15).propertyEntries, 1u);
    // The server list opens its screen and the ping monitor, whose rounds run on no thread of
    // its own; the clear stops it.
    EXPECT_EQ(firstMade_.at(16).handled.at(0xA8), 1);
    EXPECT_TRUE(firstMade_.at(16).pingMonitor);
    EXPECT_FALSE(firstMade_.at(16).pingThread);
    EXPECT_EQ(GetPingMonitor(), nullptr);
    // The tip is remembered until the clear, which puts the settings back: the next input
    // starts with none asked for, as the first did.
    EXPECT_EQ(firstMade_.at(17).handled.at(0xA6), 1);
    EXPECT_EQ(firstMade_.at(17).lastTip, 7);
    EXPECT_GT(firstMade_.at(17).gumps, 0);
    EXPECT_EQ(fresh_.lastTip, 0);
    // A first entry into the world turns the obscenity filter off, once: every entry after it
    // would leave the filter as it found it, and speech would be read unfiltered.
    EXPECT_EQ(firstMade_.at(4).handled.at(0x55), 1);
    EXPECT_EQ(firstMade_.at(4).obscenityFilter, 0);
    EXPECT_EQ(fresh_.obscenityFilter, 1);
    EXPECT_FALSE(fresh_.firstLoginsRuleDone);
    EXPECT_EQ(fresh_.allowWindowResize, 0);
    // The help text finds the language English and the popups off, whichever input asked
    // before it: each input's check decides afresh from the settings put back.
    EXPECT_EQ(firstMade_.at(18).handled.at(0xB7), 1);
    EXPECT_EQ(firstMade_.at(18).popupHelpEnabled, 0);
    EXPECT_EQ(firstMade_.at(18).gumps, 0);
    EXPECT_EQ(fresh_.popupHelpEnabled, 1);
    // The connection is kept through every input here: none opened, replaced or deleted it,
    // and one closed it (an id without a length rule), which its renewal undoes.
    for (const auto& [input, sockKept] : sockKeptOf_) EXPECT_TRUE(sockKept) << inputs[input].name;
    EXPECT_TRUE(fresh_.sendBuffer);
    EXPECT_TRUE(fresh_.decodedBuffer);
    // Every input starts with no automation handles, so the handle registry's index holds only
    // its own room then, however many an input made.
    EXPECT_EQ(fresh_.handles, 0u);
}

// A house an input described is forgotten by the clear, as its item properties are (see
// EveryOrderStartsEachInputFromTheSameState): a later input naming the same house at the same
// place finds it unknown, as the first input that named it did.
TEST_F(NetWorldInput, AHouseAnInputDescribedIsForgottenBeforeTheNext) {
    CMultiCacheEntry house;
    house.serial = 0x40000200;
    house.components.push_back(MultiCacheComponent{});
    CMultiCache::Insert(house);
    ASSERT_EQ(CMultiCache::Size(), 1);
    // A ping reaches a handler, so the clear runs; it changes nothing in the world.
    const std::vector<uint8_t> ping = {0x00, 0x73, 0x00};
    networld::RunInput(ping.data(), ping.size());
    EXPECT_TRUE(networld::KeptMobiles());
    EXPECT_EQ(CMultiCache::Size(), 0);
    EXPECT_TRUE(StartOfNextInput() == fresh_);
}

// The making of the next world (and placing the kept one again) leaves the coverage counters
// as they were: those it touched at set-up are put back. It may touch a few others, which stay
// counted: a way through it that depends on the clock, or on what earlier inputs left for
// reuse, that the set-up did not see.
TEST_F(NetWorldInput, MakingTheNextWorldLeavesTheCoverageCountersAsTheyWere) {
    const std::span<uint8_t> counters = qxfuzz::CoverageCounters();
    if (counters.empty()) GTEST_SKIP() << "nothing traced in this build";
    const std::vector<uint32_t>& quiet = networld::Quiet().offsets;
    ASSERT_FALSE(quiet.empty());
    ASSERT_LT(quiet.back(), counters.size());
    struct Case {
        const char* what;
        bool keep;  // the clear keeps the mobiles unchanged
    };
    for (const Case& c : {Case{"made anew", false}, Case{"placed again", true}}) {
        SCOPED_TRACE(c.what);
        const bool kept = networld::ClearWorld(c.keep);
        EXPECT_EQ(kept, c.keep);
        // What an input's handlers counted: the quiet counters among them stay as they were.
        std::fill(counters.begin(), counters.end(), uint8_t{0});
        for (uint32_t at : quiet) counters[at] = 3;
        networld::Prepare(kept);
        std::vector<bool> isQuiet(counters.size());
        for (uint32_t at : quiet) isQuiet[at] = true;
        size_t changed = 0;
        for (size_t i = 0; i < counters.size(); ++i) changed += !isQuiet[i] && counters[i] != 0;
        EXPECT_LE(changed, quiet.size() / 50);
        size_t kept3 = 0;
        for (uint32_t at : quiet) kept3 += counters[at] == 3;
        EXPECT_EQ(kept3, quiet.size());
        EXPECT_TRUE(StartOfNextInput() == fresh_);
    }
    std::fill(counters.begin(), counters.end(), uint8_t{0});
}

}  // namespace
