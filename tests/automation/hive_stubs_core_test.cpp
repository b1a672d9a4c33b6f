// The global, world object and object manager entries of the operation table, served through
// the table as the automation server calls them, against real objects of the object manager.
#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <string>
#include <vector>

#include "automation/hive_stub.h"
#include "automation/hive_table.h"
#include "app/app.h"
#include "core/option_tables.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "support/recording_world_wire.h"

namespace {

// Codes passed to the exit hook, in order. SetUp empties the list before installing RecordExit, so
// each test sees just the exits it caused itself.
std::vector<uint32_t> gExits;
void RecordExit(uint32_t code) { gExits.push_back(code); }

// One request through the table.
struct Call {
    // Mode, target and arguments may be chained in whatever order reads best, because Run
    // assembles the request later. A call that names no mode or target goes out as mode 0 on
    // target 0.
    explicit Call(int32_t entry) : entry(entry) {}
    // The length word is sent for mode 2 and for no other mode, so the default of 0 matters there
    // alone.
    Call& Mode(int32_t m, int32_t length = 0) {
        mode = m;
        l = length;
        return *this;
    }
    Call& On(uint32_t handle) {
        target = handle;
        return *this;
    }
    // An argument is two parts, a type word and then its value; the stub can thus tell an integer
    // 8 from the text "8".
    Call& Int(int32_t v) {
        args.PushInt(kHiveArgInteger).PushInt(v);
        return *this;
    }
    Call& Text(const char* t) {
        args.PushInt(kHiveArgText).PushString(t);
        return *this;
    }
    // The bytes go in with no count and no padding, so the caller supplies them complete, as with
    // the eight bytes of a location.
    Call& Raw(const std::vector<uint8_t>& bytes) {
        args.PushInt(kHiveArgBytes);
        args.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return *this;
    }
    // Runs it; the reply words (the raw tail, if any, stays in `tail`).
    std::vector<int32_t> Run() {
        // Request and reply share this one buffer: the stub reads the request out of it and leaves
        // its answer there. The word order is mode, length if the mode is 2, target, then
        // arguments.
        CXDRBuffer b;
        b.PushInt(mode);
        if (mode == 2) b.PushInt(l);
        b.PushInt(static_cast<int32_t>(target));
        b.Append(args.GetData(), static_cast<uint32_t>(args.GetLength()));
        HiveStubTable()[entry].stub(&b);
        std::vector<int32_t> words;
        // Modes 1 and 2 may carry a payload after four header words, so at most four are popped
        // and the payload survives as bytes. A refusal is 12 bytes long and gives min(3, 4) = 3
        // words in these modes as well.
        const int32_t wordCount = (mode == 2 || mode == 1) ? std::min(b.GetLength() / 4, 4) : b.GetLength() / 4;
        for (int32_t i = 0; i < wordCount; ++i) {
            int32_t w = 0;
            b.PopInt(&w);
            words.push_back(w);
        }
        // The popped words are gone from the buffer by now, so this is the payload alone.
        tail.assign(b.GetData(), b.GetData() + b.GetLength());
        return words;
    }
    // The result word of a mode 0 request that must succeed.
    int32_t Value() {
        // A good mode 0 reply has five words, with 0 in the third and the result in the fifth. The
        // size is tested before indexing, since a refusal has three words. The -1 returned on a
        // bad reply comes with a failed expectation, which tells it from a real result of -1.
        const std::vector<int32_t> w = Run();
        EXPECT_EQ(w.size(), 5u) << "entry " << entry;
        EXPECT_EQ(w.size() >= 3 ? w[2] : -1, 0) << "entry " << entry;
        return w.size() == 5 ? w[4] : -1;
    }
    // This runs the request as well, so whatever the stub does happens again on each use. The
    // arguments are copied into a fresh buffer every time, which leaves the call itself reusable.
    bool Refused() { return Run() == std::vector<int32_t>{1, 1, 1}; }

    int32_t entry;
    int32_t mode = 0;
    int32_t l = 0;
    uint32_t target = 0;
    // Kept apart from the header words because the target and mode may still change after
    // arguments were added.
    CXDRBuffer args;
    std::vector<uint8_t> tail;
};

// Handles are what requests carry in place of pointers, both as the target and, cast to an
// integer, as an argument.
uint32_t H(const CObj* o) { return HiveHandleOf(o); }

// Puts a small known world behind the table: a player, a loose item, an empty box, a mobile and a
// bare object. Handles, blocks, option values, application state and the exit hook are shared by
// the whole process, so they are reset before and after each test; otherwise one test's handles or
// settings would show up in the next.
class HiveCoreStubsTest : public ::testing::Test {
protected:
    void SetUp() override {
        HiveHandles::Reset();
        HiveBlocks::Reset();
        ResetOptionValues();
        CApp::resetState();
        gExits.clear();
        SetHiveExit(&RecordExit);
        // The object manager is started before the objects are made, and shut down in TearDown
        // while the wire still exists.
        CObjectManager::startup();
        wire = std::make_unique<qxtest::RecordingWorldWire>();
        player = new CPlayerMobile(kPlayerSerial, 400, 0);
        CObjectManager::SetPlayer(player);
        item = new CDynamicObj(0x40000011, 0x0e00, 0);
        item->amount = 3;
        item->hue = 0x21;
        // The three coordinates differ and z is negative, so a swapped order or a lost sign shows
        // up in the location test.
        item->x = 10;
        item->y = 20;
        item->z = -5;
        box = new CContainerObj(0x40000012, 0x0e01, 0);
        mobile = new CMobile(0x00000013, 401, 0);
        // A plain CObj that is neither dynamic nor a mobile, used as the wrong class for rows that
        // need more than the base.
        statik = new CObj();
    }
    void TearDown() override {
        delete statik;
        CObjectManager::shutdown();
        wire.reset();
        // The manager lets go of the player before it is deleted, so it is not left holding a
        // dangling pointer. The fixture deletes the player and the bare object itself, but not the
        // item, the box or the mobile.
        CObjectManager::SetPlayer(nullptr);
        delete player;
        SetHiveExit(nullptr);
        HiveBlocks::Reset();
        HiveHandles::Reset();
        ResetOptionValues();
        CApp::resetState();
    }

    static constexpr uint32_t kPlayerSerial = 0x00001000;
    CPlayerMobile* player = nullptr;
    CDynamicObj* item = nullptr;
    CContainerObj* box = nullptr;
    CMobile* mobile = nullptr;
    CObj* statik = nullptr;
    std::unique_ptr<qxtest::RecordingWorldWire> wire;
};

// Entry 0 takes no argument and entry 64 takes a serial; both must give the same handle for the
// same object. A serial that is not in the world is a successful answer of 0, whereas a target on
// a global operation is a refusal.
TEST_F(HiveCoreStubsTest, ThePlayerAndObjectLookupAgree) {
    const int32_t viaPlayer = Call(0).Value();
    EXPECT_NE(viaPlayer, 0);
    EXPECT_EQ(Call(64).Int(static_cast<int32_t>(kPlayerSerial)).Value(), viaPlayer);
    EXPECT_EQ(Call(64).Int(0x40000011).Value(), static_cast<int32_t>(H(item)));
    EXPECT_EQ(Call(64).Int(0x4000ffff).Value(), 0) << "an object not in the world";
    EXPECT_TRUE(Call(64).On(5).Int(0x40000011).Refused()) << "a global operation with a target";
}

TEST_F(HiveCoreStubsTest, ObjectFieldsAndQueries) {
    const struct {
        const char* name;
        int32_t entry;
        const CObj* target;
        int32_t expected;
    } cases[] = {
        {"graphic", 33, item, 0x0e00},
        {"amount", 34, item, 3},
        {"hue", 35, item, 0x21},
        {"serial", 45, item, 0x40000011},
        {"serial of a mobile", 45, mobile, 0x13},
        {"is mobile: mobile", 29, mobile, 1},
        {"is mobile: item", 29, item, 0},
        {"is container: box", 30, box, 1},
        {"is container: item", 30, item, 0},
        {"is dynamic: item", 38, item, 1},
        {"is dynamic: static", 38, statik, 0},
        {"is equipped: item on the ground", 39, item, 0},
        {"is at (10, 20)", 27, item, 1},
        {"war mode", 50, mobile, 0},
        {"dead", 51, mobile, 0},
        {"first content of an empty box", 49, box, 0},
        {"container of an item on the ground", 46, item, 0},
    };
    for (const auto& c : cases) {
        Call call(c.entry);
        call.On(H(c.target));
        // Entry 27 is the row in this list that needs arguments, an x and a y; the others are
        // complete with their target.
        if (c.entry == 27) call.Int(10).Int(20);
        EXPECT_EQ(call.Value(), c.expected) << c.name;
    }
    // Just y is off by one here, which shows that both coordinates are compared.
    EXPECT_EQ(Call(27).On(H(item)).Int(10).Int(21).Value(), 0);
    // Changing the field behind the table's back proves that entry 50 reads the live object, and
    // that the 0 seen above was no constant.
    mobile->warMode = 1;
    EXPECT_EQ(Call(50).On(H(mobile)).Value(), 1);
}

TEST_F(HiveCoreStubsTest, RowsRefuseObjectsOfTheWrongClass) {
    const struct {
        const char* name;
        int32_t entry;
        const CObj* target;
    } cases[] = {
        {"serial of a static", 45, statik},      {"container of a static", 46, statik},
        {"shop price of a static", 47, statik},  {"contents of a plain item", 49, item},
        {"war mode of an item", 50, item},       {"dead flag of a box", 51, box},
        {"use request of a static", 43, statik}, {"graphic of nothing", 33, nullptr},
    };
    for (const auto& c : cases) EXPECT_TRUE(Call(c.entry).On(H(c.target)).Refused()) << c.name;
    // Entry 52 is tested outside the list because it takes a layer. Without that argument the
    // refusal could come from the short request instead of the wrong class.
    EXPECT_TRUE(Call(52).On(H(item)).Int(1).Refused()) << "layer of an item";
}

TEST_F(HiveCoreStubsTest, StaleHandlesAreRefusedAfterTheObjectGoes) {
    const uint32_t handle = static_cast<uint32_t>(Call(64).Int(0x40000011).Value());
    // The handle has to work first, or the refusals below would prove nothing about the release.
    ASSERT_EQ(Call(33).On(handle).Value(), 0x0e00);
    item->Release();
    // The object is gone, so the fixture's pointer is cleared and nothing below can touch it.
    item = nullptr;
    EXPECT_TRUE(Call(33).On(handle).Refused());
    EXPECT_TRUE(Call(59).Int(static_cast<int32_t>(handle)).Refused()) << "as an argument";
}

TEST_F(HiveCoreStubsTest, LocationByMode) {
    // Mode 0 has room for one word, so x fills the low 16 bits and y the high ones: 10 + 65536 *
    // 20 = 1310730. The z value is not part of it.
    EXPECT_EQ(Call(21).On(H(item)).Value(), 10 + 65536 * 20);
    Call raw(21);
    raw.Mode(2).On(H(item));
    EXPECT_EQ(raw.Run(), (std::vector<int32_t>{1, 1, 0, 2}));
    // Mode 2 gives x, y and z as 16-bit values, low byte first, and two zero bytes that fill up
    // the second word. The z of -5 is 0xfffb, hence fb ff.
    EXPECT_EQ(raw.tail, (std::vector<uint8_t>{10, 0, 20, 0, 0xfb, 0xff, 0, 0}));
    EXPECT_TRUE(Call(21).Mode(1).On(H(item)).Refused()) << "a location is no text";
}

TEST_F(HiveCoreStubsTest, PlacingInAContainerAndWalkingItsContents) {
    auto* second = new CDynamicObj(0x40000014, 0x0e00, 0);
    // The raw bytes have the layout of a mode 2 location: 5, 0 is x = 5 and 6, 0 is y = 6. The
    // operation has no result, so its success reply ends after the third word.
    EXPECT_EQ(Call(23).On(H(item)).Int(static_cast<int32_t>(H(box))).Raw({5, 0, 6, 0, 0, 0, 0, 0}).Run(),
              (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(Call(23).On(H(second)).Int(static_cast<int32_t>(H(box))).Raw({7, 0, 8, 0, 0, 0, 0, 0}).Run(),
              (std::vector<int32_t>{1, 1, 0}));
    ASSERT_EQ(item->container, box);
    EXPECT_EQ(item->x, 5);
    EXPECT_EQ(item->y, 6);
    EXPECT_EQ(Call(46).On(H(item)).Value(), static_cast<int32_t>(H(box)));
    // Which of the two items comes first is left open. The test follows the chain instead: entry
    // 49 gives the first, entry 36 the one after it, and entry 37 must lead back.
    const auto first = static_cast<uint32_t>(Call(49).On(H(box)).Value());
    ASSERT_NE(first, 0u);
    const auto next = static_cast<uint32_t>(Call(36).On(first).Value());
    EXPECT_NE(next, 0u);
    EXPECT_NE(next, first);
    EXPECT_EQ(Call(37).On(next).Value(), static_cast<int32_t>(first));
    EXPECT_EQ(Call(40).On(H(item)).Int(static_cast<int32_t>(H(box))).Value(), 1);
    // The same pair the other way round, since containment has a direction.
    EXPECT_EQ(Call(40).On(H(box)).Int(static_cast<int32_t>(H(item))).Value(), 0);
    // A container arg that is not a container is refused, and nothing moves.
    EXPECT_TRUE(Call(23).On(H(box)).Int(static_cast<int32_t>(H(item))).Raw({0, 0, 0, 0, 0, 0, 0, 0}).Refused());
}

TEST_F(HiveCoreStubsTest, EquipAndReadTheLayer) {
    EXPECT_EQ(Call(25).On(H(item)).Int(static_cast<int32_t>(H(mobile))).Int(2).Run(), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(Call(52).On(H(mobile)).Int(2).Value(), static_cast<int32_t>(H(item)));
    // An empty layer and a layer out of range both give 0 as a normal answer; neither is a
    // refusal.
    EXPECT_EQ(Call(52).On(H(mobile)).Int(3).Value(), 0);
    EXPECT_EQ(Call(52).On(H(mobile)).Int(-1).Value(), 0) << "a layer beyond the table";
    EXPECT_EQ(Call(39).On(H(item)).Value(), 1);
    EXPECT_TRUE(Call(25).On(H(item)).Int(static_cast<int32_t>(H(box))).Int(2).Refused()) << "a box is no wearer";
}

TEST_F(HiveCoreStubsTest, ObjectManagerQueries) {
    // Entry 61 answers 1 for every spot (see the stub), but it still reads both of its
    // arguments: a request that lacks one is refused rather than answered.
    for (int32_t xy : {0, -1, 12345}) EXPECT_EQ(Call(61).Int(xy).Int(-xy).Value(), 1);
    EXPECT_TRUE(Call(61).Int(7).Refused()) << "the y argument is missing";
    EXPECT_TRUE(Call(61).Int(7).Text("8").Refused()) << "the y argument is text";
    EXPECT_EQ(Call(65).Value(), 0) << "nothing placed";

    // Entries 62 and 63 read the tile data's flags of the graphic they are given.
    TileData::Clear();
    // Each record has a single flag and 0x0e00 has no record, so each entry meets its own flag,
    // the other entry's flag and no flag at all.
    TileDataItem chest{};
    chest.flags = kTileContainer;
    TileData::SetItemRecord(0x0e01, chest);
    TileDataItem map{};
    map.flags = kTileMap;
    TileData::SetItemRecord(0x14eb, map);
    const struct {
        int32_t entry;
        int32_t graphic;
        int32_t expected;
    } cases[] = {
        {62, 0x0e01, 1}, {62, 0x14eb, 0}, {62, 0x0e00, 0}, {63, 0x14eb, 1}, {63, 0x0e01, 0}, {63, 0x0e00, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.entry).Int(c.graphic).Value(), c.expected) << c.entry << " " << c.graphic;
    // The fixture does not reset the tile data, so these records would otherwise stay for later
    // tests.
    TileData::Clear();
}

TEST_F(HiveCoreStubsTest, GlobalStateReads) {
    // Entries 5 to 12 read these eight options in the order they are set here. The on/off values
    // alternate and the two volumes differ, so a row wired to its neighbour's option fails.
    Options().sound = 0;
    Options().music = 1;
    Options().footsteps = 0;
    Options().reverseSpeakers = 1;
    Options().soundVol = 77;
    Options().musicVol = 12;
    Options().allowPathfind = 0;
    Options().notorietyQuery = 1;
    const struct {
        int32_t entry;
        int32_t expected;
    } cases[] = {{5, 0}, {6, 1}, {7, 0}, {8, 1}, {9, 77}, {10, 12}, {11, 0}, {12, 1}, {20, 2}, {2, 0}, {57, 0}};
    for (const auto& c : cases) EXPECT_EQ(Call(c.entry).Value(), c.expected) << "entry " << c.entry;

    // Byte options give one byte and its padding in mode 2 (property form: no size word).
    Call raw(8);
    raw.Mode(2);
    EXPECT_EQ(raw.Run(), (std::vector<int32_t>{1, 1, 0, 2}));
    EXPECT_EQ(raw.tail, (std::vector<uint8_t>{1, 0, 0, 0}));
    // The connection query is a call: the size comes first.
    Call connected(57);
    connected.Mode(2);
    EXPECT_EQ(connected.Run(), (std::vector<int32_t>{1, 1, 0, 2}));
    // The first four bytes are the size, 1, high byte first. The value byte 0 and its three bytes
    // of padding follow.
    EXPECT_EQ(connected.tail, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0}));

    const int32_t window = Call(58).Value();
    EXPECT_NE(window, 0);
    // Asking again must give the same handle, not a new one for each request.
    EXPECT_EQ(Call(58).Value(), window);
}

TEST_F(HiveCoreStubsTest, CharacterNameIsAText) {
    std::strcpy(CApp::state().characterName, "Ann");
    Call name(54);
    name.Mode(1);
    EXPECT_EQ(name.Run(), (std::vector<int32_t>{1, 1, 0, 1}));
    // A text reply is its length, 3, then the characters filled up with zeros to a multiple of
    // four.
    EXPECT_EQ(name.tail, (std::vector<uint8_t>{0, 0, 0, 3, 'A', 'n', 'n', 0}));
    Call bytes(54);
    // In mode 2 the caller names the size. Four bytes cover "Ann" and its ending zero and are
    // granted; five would reach past the ending zero and are refused.
    bytes.Mode(2, 4);
    EXPECT_EQ(bytes.Run(), (std::vector<int32_t>{1, 1, 0, 2}));
    EXPECT_EQ(bytes.tail, (std::vector<uint8_t>{0, 0, 0, 4, 'A', 'n', 'n', 0}));
    EXPECT_TRUE(Call(54).Mode(2, 5).Refused());
}

TEST_F(HiveCoreStubsTest, BlocksServeAsCells) {
    // Entry 13 takes a size in bytes and gives a block handle, which entry 42 accepts as a cell to
    // work with. Sizes 4 and 8 are enough for that, size 2 is not.
    const int32_t cellX = Call(13).Int(4).Value();
    const int32_t cellY = Call(13).Int(8).Value();
    ASSERT_NE(cellX, 0);
    ASSERT_NE(cellY, 0);
    EXPECT_EQ(Call(42).On(H(item)).Int(cellX).Int(cellY).Run(), (std::vector<int32_t>{1, 1, 0}));
    const int32_t small = Call(13).Int(2).Value();
    EXPECT_TRUE(Call(42).On(H(item)).Int(small).Int(cellY).Refused()) << "a cell smaller than a word";
    EXPECT_TRUE(Call(42).On(H(item)).Int(static_cast<int32_t>(H(box))).Int(cellY).Refused()) << "an object is no cell";

    EXPECT_EQ(Call(14).Int(cellX).Run(), (std::vector<int32_t>{1, 1, 0}));
    // The handle dies with the block, so the second free finds nothing to release.
    EXPECT_TRUE(Call(14).Int(cellX).Refused()) << "freed twice";
    EXPECT_TRUE(Call(14).Int(static_cast<int32_t>(H(item))).Refused()) << "not a block";
    // No block is still an answered request: the result is 0 and the reply is not a refusal.
    EXPECT_EQ(Call(13).Int(-1).Value(), 0) << "a size beyond the cap gives no block";
}

TEST_F(HiveCoreStubsTest, OnlyEntryFifteenEndsTheProcessThroughTheExitItIsGiven) {
    // The recorder returns where a real exit would not, which is why a reply can be checked at
    // all.
    EXPECT_EQ(Call(15).Int(7).Run(), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(gExits, (std::vector<uint32_t>{7}));
    EXPECT_TRUE(Call(15).Text("7").Refused());
    // The count is still 1, so the refused request did not reach the exit hook.
    EXPECT_EQ(gExits.size(), 1u);
}

TEST_F(HiveCoreStubsTest, SpeechLengthNeverPassesTheText) {
    // The text has 5 characters, so the lengths cover none, some, all, far too many and a negative
    // one. Each gets the same success reply.
    for (int32_t length : {0, 2, 5, 1000, -3}) {
        EXPECT_EQ(Call(53).Text("hello").Int(length).Int(0).Run(), (std::vector<int32_t>{1, 1, 0})) << length;
    }
}

TEST_F(HiveCoreStubsTest, UseAndPickUpGoThroughTheObjectManager) {
    // The count is taken first so that only messages sent by the use request itself are measured.
    const size_t before = wire->sent.size();
    EXPECT_EQ(Call(43).On(H(item)).Run(), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(wire->sent.size(), before + 1) << "a use message";
    EXPECT_EQ(Call(59).Int(static_cast<int32_t>(H(item))).Run(), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_TRUE(Call(59).Int(0).Refused()) << "no object";
    EXPECT_TRUE(Call(60).Int(0).Int(1).Refused()) << "no object to pick up";
}

TEST_F(HiveCoreStubsTest, EveryCoreRowAnswersAnEmptyRequestWithARefusal) {
    // The list holds 0 to 54, 57 to 65 and 147, which makes 55 + 9 + 1 = 65 rows.
    std::vector<int32_t> rows;
    for (int32_t n = 0; n <= 54; ++n) rows.push_back(n);
    for (int32_t n = 57; n <= 65; ++n) rows.push_back(n);
    rows.push_back(147);
    for (int32_t n : rows) {
        // Call would write at least a mode and a target, so a bare buffer is used to send nothing
        // at all.
        CXDRBuffer b;
        HiveStubTable()[n].stub(&b);
        CXDRBuffer expected;
        expected.PushInt(1).PushInt(1).PushInt(1);
        ASSERT_EQ(b.GetLength(), 12) << n;
        EXPECT_EQ(0, std::memcmp(b.GetData(), expected.GetData(), 12)) << n;
    }
    // Entry 15 is among the rows, and an empty request must not end the process.
    EXPECT_TRUE(gExits.empty());
}

}  // namespace
