// House customisation: the design's life through the server's messages, floors and limits,
// the floor markers, the placement rules of each tool, the commands sent, and the tool bar's
// picture field.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/handlers/server_handlers.h"
#include "support/install_fixture.h"
#include "gumps/gump_buttons.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "net/packet_manager.h"
#include "platform/files.h"
#include "support/objmgr_fixture.h"
#include "support/journal_lines.h"
#include "support/report_capture.h"
#include "windows/house_components_gump.h"
#include "world/house_design.h"
#include "world/house_preview_component.h"
#include "world/multi_cache.h"
#include "world/multis.h"
#include "world/targeting.h"

namespace {

using objmgrtest::kCentre;

constexpr uint16_t kFoundation7 = 10;   // 7 x 7 tiles
constexpr uint16_t kFoundation14 = 11;  // 14 x 7 tiles and the steps row
constexpr uint16_t kStaircase = 12;     // one tile wide, four deep
// SetUp writes no multi under this id, so a house made from it has no part data.
constexpr uint16_t kNoData = 13;
constexpr uint32_t kHouseSerial = 0x40000A00;

// SetUp gives these graphics their tile flags and heights, and the list files place them in the
// tool bar's categories. Several tests depend on floors being 0 high and walls 20.
constexpr uint16_t kFloor = 0x0610;
constexpr uint16_t kFloor2 = 0x0611;
constexpr uint16_t kWall = 0x0612;
constexpr uint16_t kWestWall = 0x0613;
constexpr uint16_t kNorthWall = 0x0614;
constexpr uint16_t kCornerWall = 0x0615;
constexpr uint16_t kDoor = 0x0616;
constexpr uint16_t kTeleporter = 0x0617;
constexpr uint16_t kStairBlock = 0x0618;
constexpr uint16_t kStairNorth = 0x0619;  // the first direction
constexpr uint16_t kMisc = 0x061A;
constexpr uint16_t kAltWall = 0x061B;
constexpr uint16_t kBareFloor = 12788;

// Appends one part of a multi as 12 bytes: four 16-bit values and the 32-bit flags. Negative
// offsets pass through the cast as two's complement, so -3 is stored as 0xFFFD.
void Record(std::vector<uint8_t>& out, uint16_t graphic, int16_t x, int16_t y, int16_t z, uint32_t flags) {
    mkdata::PutU16(out, graphic);
    mkdata::PutU16(out, static_cast<uint16_t>(x));
    mkdata::PutU16(out, static_cast<uint16_t>(y));
    mkdata::PutU16(out, static_cast<uint16_t>(z));
    mkdata::PutU32(out, flags);
}

// Builds the smallest multi that still has the wanted bounds. The floor piece at height 7 is the
// single part that a new design counts, which is why the tests start from one component.
std::vector<uint8_t> Foundation(int16_t minX, int16_t minY, int16_t maxX, int16_t maxY) {
    std::vector<uint8_t> out;
    Record(out, 0x64, 0, 0, 0, 0);
    Record(out, 0x1, minX, minY, 0, 0);  // the corners set the bounds; they are no parts
    Record(out, 0x1, maxX, maxY, 0, 0);
    Record(out, kFloor, 0, 0, 7, 1);  // one floor piece of the first floor
    return out;
}

// Writes a list file with two leading lines before the data. Binary mode keeps the line ends
// exactly as built here. A failed assertion leaves only this helper, so SetUp would carry on after
// it.
void WriteText(const std::string& path, const std::vector<std::string>& lines) {
    std::string text = "heading\r\ncolumns\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string N(uint32_t v) { return std::to_string(v); }

// Gives each test an install folder with small multis and piece lists, the object world of the
// base fixture and a live main connection. Tests drive HouseDesign directly or through server
// messages, and read the commands it queued back with Commands.
class HouseDesignTest : public objmgrtest::ObjMgrTest {
protected:
    void SetUp() override {
        const std::string dir = install.install.str();
        mkdata::IdxMulWriter multis(16);
        multis.set(kFoundation7, Foundation(-3, -3, 3, 3));
        multis.set(kFoundation14, Foundation(-7, -3, 6, 3));
        std::vector<uint8_t> stairs;
        // The run rises to the north: the step at y 0 is 15 high, followed by 10, 5 and 0 at y 3.
        for (int16_t y = 0; y < 4; ++y) Record(stairs, kStairNorth, 0, y, static_cast<int16_t>(5 * (3 - y)), 1);
        multis.set(kStaircase, stairs);
        ASSERT_TRUE(multis.write(dir + "/multi.idx", dir + "/multi.mul"));
        ASSERT_TRUE(mkdata::WritePlaceholders(dir));
        // The tool bar's labels lay out text in the Unicode fonts.
        for (int32_t i = 0; i < 3; ++i) {
            const std::vector<uint8_t> font = mkdata::MakeUnifont(i);
            FILE* out = std::fopen((dir + "/" + mkdata::gfx::kUnifontFiles[i]).c_str(), "wb");
            ASSERT_NE(out, nullptr);
            std::fwrite(font.data(), 1, font.size(), out);
            std::fclose(out);
        }
        const std::string w = N(kWall), f = N(kFloor);
        // The first number of a line is the wall group, so group 0 has two pages and group 1 has
        // one. The first line also carries kAltWall as its second alternate, with a 0 for the
        // first.
        WriteText(dir + "/walls.txt", {"0 0 1 " + w + " " + N(kWestWall) + " " + N(kNorthWall) + " " + N(kCornerWall) +
                                           " " + w + " 0 0 0 0 " + N(kAltWall) + " 0 0",
                                       "0 1 0 " + w + " 0 0 0 0 0 0 0 0 0 0 0",
                                       "1 0 1 " + N(kAltWall) + " 0 0 0 " + N(kAltWall) + " 0 0 0 0 0 0 0"});
        // Three lines make the three floor pages. The first page leads with kFloor and the last
        // with kFloor2, which is how the paging test tells them apart.
        WriteText(dir + "/floors.txt",
                  {"0 " + f + " " + N(kFloor2) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                   "1 " + f + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "2 " + N(kFloor2) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"});
        WriteText(dir + "/doors.txt", {"0 " + N(kDoor) + " 0 0 0 0 0 0 0"});
        // The first graphic is the solid block and the second the step facing the first direction.
        // The number near the end is a multi id, not a graphic, and names the whole staircase for
        // that direction.
        WriteText(dir + "/stairs.txt",
                  {"0 " + N(kStairBlock) + " " + N(kStairNorth) + " 0 0 0 0 0 0 0 " + N(kStaircase) + " 0 0 0"});
        WriteText(dir + "/misc.txt", {"0 0 1 0 0 0 0 " + N(kMisc) + " 0 0 0"});
        WriteText(dir + "/teleprts.txt", {"0 " + N(kTeleporter) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"});
        auto row = [](uint16_t g, const char* flags) { return "piece " + N(g) + " " + flags; };
        // The last three flags say which edge a piece may stand on: 1 0 0 for the west wall, 0 1 0
        // for the north wall, 1 1 1 for the corner piece and 0 0 0 for the plain wall.
        WriteText(dir + "/suppinfo.txt",
                  {row(kFloor, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"), row(kFloor2, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                   row(kWall, "0 1 0 0 1 0 0 0 1 0 1 0 0 0"), row(kWestWall, "0 1 0 0 1 0 0 0 1 0 1 1 0 0"),
                   row(kNorthWall, "0 1 0 0 1 0 0 0 1 0 1 0 1 0"), row(kCornerWall, "0 1 0 0 1 0 0 0 1 0 1 1 1 1"),
                   row(kDoor, "0 1 0 0 1 0 0 0 1 0 0 0 0 0")});
        using worldtest::ObjectWorld;
        for (uint16_t g : {kFloor, kFloor2, kBareFloor}) ObjectWorld::Item(g, 0, 0);
        for (uint16_t g : {kWall, kWestWall, kNorthWall, kCornerWall, kDoor, kTeleporter, kMisc, kAltWall})
            ObjectWorld::Item(g, kTileBlocking, 20);
        ObjectWorld::Item(kStairBlock, kTileSurface, 5);
        ObjectWorld::Item(kStairNorth, kTileSurface, 5);
        // The files above must be on disk before the install starts and before the object world is
        // set up on it.
        install.start();
        ObjMgrTest::SetUp();
        // Multis and designs are held in static state, so what an earlier test left is dropped and
        // the lists are read again from this test's files.
        CMultiCache::Clear();
        HouseDesign::Reset();
        HouseDesign::ReloadCatalogues();
        // The network is taken down first so that each test starts with an empty queue. The
        // connection comes last, because Dispatch uses the main connection without checking for
        // null and Commands reads the messages queued on it.
        ShutdownNetwork();
        PacketManager::startup();
        RegisterServerMessageHandlers();
        EnsureGameConnection();
    }
    void TearDown() override {
        // A design still open queues an exit command as it ends, so it ends while the connection
        // and the world exist. The install was started first and is stopped last.
        HouseDesign::End();
        HouseDesign::Reset();
        ShutdownNetwork();
        PacketManager::shutdown();
        ObjMgrTest::TearDown();
        CMultiCache::Clear();
        install.stop();
    }

    CDynamicObj* House(uint16_t id = kFoundation7) {
        // A house is an item whose graphic is 0x4000 plus the multi id, so kFoundation7 becomes
        // 0x400A. It stands at the centre with height 0, which makes world heights and part
        // heights equal.
        return Item(kHouseSerial, static_cast<uint16_t>(0x4000 + id), kCentre, kCentre, 0);
    }
    // Starts the design by a direct call instead of the server's message, for tests that are not
    // about the message itself.
    CDynamicObj* Designing(uint16_t id = kFoundation7) {
        CDynamicObj* house = House(id);
        HouseDesign::Begin(kHouseSerial);
        return house;
    }
    void PlayerZ(int32_t z) { player->z = static_cast<int16_t>(z); }
    // The 0xD7 commands queued, each as its command word and integer values.
    std::vector<std::vector<int32_t>> Commands() const {
        std::vector<std::vector<int32_t>> out;
        for (const auto& m : qxtest::QueuedMainConnectionMessages()) {
            // The command word fills bytes 7 and 8 and at least one more byte follows it, so
            // anything under 10 bytes is passed over.
            if (m[0] != 0xD7 || m.size() < 10) continue;
            std::vector<int32_t> c = {Be16(m, 7)};
            // Each value takes five bytes, a 0 and then the value with its high byte first. The
            // loop ends at the first lead byte that is not 0 or when fewer than five bytes are
            // left. Choosing floor 2 reads back as the command word followed by 2.
            for (size_t at = 9; at + 5 <= m.size() && m[at] == 0; at += 5)
                c.push_back(static_cast<int32_t>(Be32(m, at + 1)));
            out.push_back(c);
        }
        return out;
    }
    // Builds the server's house message, sub-command 0x20 of 0xBF. Uncut it is 17 bytes: 5 of
    // header, 4 of serial, the type, three 16-bit values and the height.
    static std::vector<uint8_t> Customize(uint8_t type, uint16_t graphic = 0, int16_t x = 0, int16_t y = 0,
                                          int8_t z = 0, size_t cut = 0) {
        std::vector<uint8_t> m = {0xBF, 0, 0, 0, 0x20};
        for (int s = 24; s >= 0; s -= 8) m.push_back(static_cast<uint8_t>(kHouseSerial >> s));
        m.push_back(type);
        for (uint16_t v : {graphic, static_cast<uint16_t>(x), static_cast<uint16_t>(y)}) {
            m.push_back(static_cast<uint8_t>(v >> 8));
            m.push_back(static_cast<uint8_t>(v));
        }
        m.push_back(static_cast<uint8_t>(z));
        // The cut is made before the length is written, so a shortened message states its true
        // size. It is then refused for lacking fields and not for a wrong length.
        m.resize(m.size() - cut);
        // Bytes 1-2 as the receive path leaves them for the handler: in host order.
        m[1] = static_cast<uint8_t>(m.size());
        m[2] = static_cast<uint8_t>(m.size() >> 8);
        return m;
    }
    static void Dispatch(const std::vector<uint8_t>& m) { PacketManager::Dispatch(*Net().mainConnection, m.data()); }

    qxtest::CoreInstall install;
};

TEST_F(HouseDesignTest, FloorsFromThePlayersHeight) {
    Designing();
    struct Case {
        int32_t z, floor;
    };
    // The first floor begins at 7 and each floor is 20 high, so 46 gives (46 - 7) / 20 + 1 = 2 and
    // 47 gives 3. Height 67 answers 4 although this foundation has three floors, so the result is
    // not limited to the floor count.
    for (const Case c : {Case{0, 0}, {6, 0}, {7, 1}, {26, 1}, {27, 2}, {46, 2}, {47, 3}, {67, 4}}) {
        PlayerZ(c.z);
        EXPECT_EQ(HouseDesign::GetCurrentFloor(), c.floor) << "z " << c.z;
    }
    int32_t lo = 0, hi = 0;
    HouseDesign::GetFloorZRange(2, &lo, &hi);
    EXPECT_EQ(lo, 27);
    EXPECT_EQ(hi, 46);
    HouseDesign::GetFloorZRange(0, &lo, &hi);
    // The range of floor 0 ends at 6, right below the start of the first floor.
    EXPECT_EQ(hi, 6);
    // Outside the foundation the design is not active and every floor is 0.
    player->x = kCentre + 10;
    EXPECT_FALSE(HouseDesign::IsActive());
    EXPECT_EQ(HouseDesign::GetCurrentFloor(), 0);
}

TEST_F(HouseDesignTest, LimitsOfFoundations) {
    struct Case {
        FoundationBounds b;
        // A 0 in max means that the row checks the floor count alone.
        int32_t floors, max, doors;
    };
    const Case cases[] = {
        {{-3, -3, 3, 4}, 3, 237, 11},  // 7 x 7
        {{-7, -3, 6, 4}, 4, 0, 0},     // 14 x 7 (and the steps row)
        {{0, 0, 12, 13}, 3, 0, 0},     // 13 x 13
        {{0, 0, 12, 14}, 4, 0, 0},     // 13 x 14
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HouseDesign::FloorCountFor(c.b), c.floors) << c.b.Width() << "x" << c.b.Depth();
        if (c.max) {
            EXPECT_EQ(HouseDesign::MaxComponentsFor(c.b), c.max);
            EXPECT_EQ(HouseDesign::MaxComponentsFor(c.b) / 20, c.doors);
        }
    }
    Designing();
    EXPECT_EQ(HouseDesign::GetMaxComponents(), 237);
    EXPECT_EQ(HouseDesign::GetMaxDoors(), 11);
    EXPECT_EQ(HouseDesign::GetFloorCount(), 3);
    // Of the records in the foundation only the floor piece counts as a component. The piece at
    // the origin and the two corners are left out, and the cost of 500 is for that one component.
    EXPECT_EQ(HouseDesign::ComponentCount(), 1);
    EXPECT_EQ(HouseDesign::GetCost(), 500);
    HouseDesign::End();
    Designing(kFoundation14);
    EXPECT_EQ(HouseDesign::GetFloorCount(), 4);
    ASSERT_NE(HouseDesign::Grid(), nullptr);
    EXPECT_EQ(HouseDesign::Grid()->FloorCount(), 4);
}

TEST_F(HouseDesignTest, TheServerBeginsAndEndsTheDesignAndShortMessagesAreDropped) {
    House();
    qxtest::ReportCapture reports;
    // Three bytes off the end leave 14 of the 17, without the height and the y value. The report
    // names the sub-command in decimal, so 0x20 appears as 32.
    Dispatch(Customize(4, 0, 0, 0, 0, 3));
    EXPECT_TRUE(reports.contains("malformed sub-command 32"));
    EXPECT_EQ(CHouseComponentsGump::Instance(), nullptr);
    Dispatch(Customize(9));  // not a type of the design
    EXPECT_EQ(CHouseComponentsGump::Instance(), nullptr);
    Dispatch(Customize(4));
    ASSERT_NE(CHouseComponentsGump::Instance(), nullptr);
    EXPECT_EQ(HouseDesign::GetTool(), kHouseToolIdle);
    EXPECT_TRUE(HouseDesign::IsActive());
    // Types 4 and 5 begin and end the design, and types 1 and 2 add and remove one part. The count
    // goes from 1, the foundation's floor piece, to 2 and back when the same graphic and place are
    // named again.
    Dispatch(Customize(1, kWall, 1, 1, 7));
    EXPECT_EQ(HouseDesign::ComponentCount(), 2);
    Dispatch(Customize(2, kWall, 1, 1, 7));
    EXPECT_EQ(HouseDesign::ComponentCount(), 1);
    Dispatch(Customize(5));
    EXPECT_EQ(CHouseComponentsGump::Instance(), nullptr);
    EXPECT_EQ(HouseDesign::GetTool(), kHouseToolNone);
    EXPECT_EQ(HouseDesign::HouseSerial(), 0u);
    // An end that the server asked for is still answered with one exit command.
    const std::vector<std::vector<int32_t>> want = {{HouseCommand::kExit}};
    EXPECT_EQ(Commands(), want);
}

// A design's start loads its six component lists, each looked for on every search path: in an
// install without them the install folder is read once for all of them (its listing also says
// there is no tutorial folder to look in).
TEST_F(HouseDesignTest, TheStartOfADesignReadsEachFolderOnceForItsLists) {
    // SetUp wrote these lists, so they are removed to make each of the six searches fail and go
    // through every search path.
    for (const char* name : {"walls.txt", "floors.txt", "doors.txt", "misc.txt", "stairs.txt", "teleprts.txt"})
        std::filesystem::remove(install.hd() + name);
    House();
    qxtest::ReportCapture reports;
    // Read after the house was made, so that folder reads needed for the house itself stay out of
    // the difference.
    const uint64_t before = qxp::FolderReads();
    Dispatch(Customize(4));
    ASSERT_NE(CHouseComponentsGump::Instance(), nullptr);
    EXPECT_EQ(qxp::FolderReads() - before, 1u);
}

TEST_F(HouseDesignTest, TheServerTakesThePartsAtAPlaceOutOfTheHousesList) {
    CDynamicObj* house = House();
    ASSERT_NE(house->multiData, nullptr);
    int32_t extent = house->multiData->extent;
    MzoroVanager::AddComponent(house, 1, 1, 7, kWall, &extent, false, 1, 0);
    MzoroVanager::AddComponent(house, 2, 1, 7, kWall, &extent, false, 1, 0);
    house->PlaceMultiComponents(house->x, house->y, house->z);
    // No design is begun in this test, so a message of type 3 must work on the house's own part
    // list. Two equal walls are in it, one tile apart, and only the one at 1, 1 may go.
    const int32_t before = house->multiData->Count();
    Dispatch(Customize(3, kWall, 1, 1, 7));
    EXPECT_EQ(house->multiData->Count(), before - 1);
    EXPECT_EQ(house->multiData->Find(1, 1, 7, kWall), nullptr);
    const CMultiCompList::Node* kept = house->multiData->Find(2, 1, 7, kWall);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->part->x, house->x + 2) << "what is left stands with the house";
    EXPECT_EQ(kept->part->y, house->y + 1);
    EXPECT_EQ(house->multiData->placed, 1);
}

TEST_F(HouseDesignTest, ASecondBeginKeepsTheNewDesignAndClosingTheBarSendsExitOnce) {
    Designing();
    Designing();
    EXPECT_NE(CHouseComponentsGump::Instance(), nullptr);
    EXPECT_EQ(HouseDesign::HouseSerial(), kHouseSerial);
    EXPECT_NE(HouseDesign::Grid(), nullptr);
    EXPECT_FALSE(HouseDesign::FloorMarkers().empty());
    EXPECT_TRUE(Commands().empty()) << "the first bar went without ending anything";
    // A right click closes the bar and with it ends the design. The call to End that follows finds
    // nothing left to end, so a single exit command is expected.
    CHouseComponentsGump::Instance()->OnRButtonUp(5, 5);
    EXPECT_EQ(CHouseComponentsGump::Instance(), nullptr);
    EXPECT_TRUE(HouseDesign::FloorMarkers().empty());
    HouseDesign::End();
    const std::vector<std::vector<int32_t>> want = {{HouseCommand::kExit}};
    EXPECT_EQ(Commands(), want);
}

TEST_F(HouseDesignTest, FloorMarkersFollowTheFloorPiecesOfTheUpperFloors) {
    CDynamicObj* house = Designing();
    // Floors 2 and 3, one tile in from the west and north edges, not on the steps row.
    EXPECT_EQ(HouseDesign::FloorMarkers().size(), 72u);
    // Searches the list afresh for each question. Markers are removed and made again as floor
    // pieces change, so a pointer kept from an earlier call could be stale.
    auto markerAt = [](int32_t x, int32_t y, int32_t z) -> const HousePreviewComponent* {
        for (const HousePreviewComponent* m : HouseDesign::FloorMarkers())
            if (m->x == x && m->y == y && m->z == z) return m;
        return nullptr;
    };
    ASSERT_NE(markerAt(house->x + 1, house->y + 1, 27), nullptr);
    EXPECT_EQ(markerAt(house->x + 1, house->y + 1, 27)->hue, 81);
    EXPECT_EQ(markerAt(house->x + 1, house->y + 1, 47)->hue, 86);
    EXPECT_FALSE(markerAt(house->x + 1, house->y + 1, 27)->IsShown()) << "above the player";
    // Part positions are offsets from the house while markers stand at world positions, so 1, 1
    // here is the marker at house x + 1, y + 1. Height 27 is the base of the second floor. The
    // marker gives way to the floor piece and comes back when the piece is removed.
    HouseDesign::AddComponent(kHouseSerial, {kFloor, 0, 1, 1, 27});
    EXPECT_EQ(markerAt(house->x + 1, house->y + 1, 27), nullptr);
    HouseDesign::RemoveComponent(kHouseSerial, {kFloor, 0, 1, 1, 27});
    ASSERT_NE(markerAt(house->x + 1, house->y + 1, 27), nullptr);
    // The player climbs: the markers of the floor come into the world.
    PlayerZ(27);
    // Changing the player's height is just a write to a field, so the markers have to be brought
    // up to date by this call.
    HouseDesign::UpdateFloorMarkers();
    EXPECT_TRUE(markerAt(house->x + 1, house->y + 1, 27)->IsShown());
    EXPECT_FALSE(markerAt(house->x + 1, house->y + 1, 47)->IsShown());
    // The world's clear releases the placed markers; the design forgets them.
    CObjectManager::ClearWorld();
    EXPECT_LT(HouseDesign::FloorMarkers().size(), 72u);
}

TEST_F(HouseDesignTest, FloorViewsCycleAndChoosingAFloorResetsThem) {
    CDynamicObj* house = Designing();
    HouseDesign::AddComponent(kHouseSerial, {kWall, 0, 1, 1, 7});
    CObj* wall = house->multiData->Find(1, 1, 7, kWall)->part;
    CObj* floor = house->multiData->Find(0, 0, 7, kFloor)->part;
    struct Case {
        int32_t mode, flat, tall;
    };
    // Floor pieces are 0 high and count as flat, while the wall is 20 high and counts as tall. The
    // modes treat the two separately. The seventh step goes from mode 6 back to 0 and restores
    // both pieces.
    const Case cases[] = {{1, 0, 8}, {2, 0, 4}, {3, 8, 0}, {4, 4, 0}, {5, 8, 8}, {6, 4, 4}, {0, 0, 0}};
    for (const Case& c : cases) {
        HouseDesign::CycleFloorView(1);
        EXPECT_EQ(HouseDesign::GetFloorView(1), c.mode);
        EXPECT_EQ(floor->drawMode, c.flat) << "mode " << c.mode;
        EXPECT_EQ(wall->drawMode, c.tall) << "mode " << c.mode;
    }
    // Puts the wall back into a changed draw mode, so that the reset by SelectFloor has something
    // to undo.
    HouseDesign::CycleFloorView(1);
    HouseDesign::SelectFloor(2);
    EXPECT_EQ(HouseDesign::GetFloorView(1), 0);
    EXPECT_EQ(wall->drawMode, 0);
    // Only the choice of a floor reaches the server. The eight view changes before it queued
    // nothing, as they affect the local drawing alone.
    const std::vector<std::vector<int32_t>> want = {{HouseCommand::kSelectFloor, 2}};
    EXPECT_EQ(Commands(), want);
}

TEST_F(HouseDesignTest, PlacementRulesOfEachTool) {
    CDynamicObj* house = Designing();
    PlayerZ(7);
    const int32_t hx = house->x, hy = house->y;  // bounds: x -3..3, y -3..4 (the steps row)
    // Positions are offsets from the house. The player's height picks the floor that is built on,
    // so the same place can be allowed at 7 and refused at 27 or 47. Height 47 is the third and
    // highest floor here, which leaves no floor for a staircase to lead to.
    struct Case {
        const char* what;
        int32_t tool, piece, dx, dy, playerZ;
        bool can;
    };
    // The staircase is four tiles deep from the given point to the south: from y -1 it covers -1
    // to 2 and fits, while from y 1 it covers 1 to 4 and reaches the steps row at 4.
    const Case cases[] = {
        {"a wall inside", kHouseToolWall, kWall, 0, 1, 7, true},
        {"a wall on the west column", kHouseToolWall, kWall, -3, 1, 7, false},
        {"a west-edge wall there", kHouseToolWall, kWestWall, -3, 1, 7, true},
        {"a wall on the north row", kHouseToolWall, kWall, 1, -3, 7, false},
        {"a north-edge wall there", kHouseToolWall, kNorthWall, 1, -3, 7, true},
        {"a west-edge wall in the corner", kHouseToolWall, kWestWall, -3, -3, 7, false},
        {"a corner piece there", kHouseToolWall, kCornerWall, -3, -3, 7, true},
        {"a floor on the steps row", kHouseToolPlace, kFloor, 0, 4, 7, false},
        {"outside the foundation", kHouseToolPlace, kFloor, 4, 0, 7, false},
        {"a stairs piece on the steps row", kHouseToolStairPiece, kStairNorth, 0, 4, 7, true},
        {"not on the west end of it", kHouseToolStairPiece, kStairNorth, -3, 4, 7, false},
        {"not off it", kHouseToolStairPiece, kStairNorth, 0, 3, 7, false},
        {"not from the second floor", kHouseToolStairPiece, kStairNorth, 0, 4, 27, false},
        {"a staircase inside", kHouseToolStairs, kStaircase, 0, -1, 7, true},
        {"a staircase reaching the steps row", kHouseToolStairs, kStaircase, 0, 1, 7, false},
        {"a staircase on the west column", kHouseToolStairs, kStaircase, -3, -1, 7, false},
        {"a staircase from the top floor", kHouseToolStairs, kStaircase, 0, -1, 47, false},
        {"the erase tool places nothing", kHouseToolErase, kFloor, 0, 0, 7, false},
        {"nor the pick tool", kHouseToolPick, kFloor, 0, 0, 7, false},
    };
    for (const Case& c : cases) {
        PlayerZ(c.playerZ);
        HouseDesign::SetTool(c.tool);
        HouseDesign::SetSelected(c.piece);
        EXPECT_EQ(HouseDesign::CanPlaceAt(hx + c.dx, hy + c.dy), c.can) << c.what;
    }
    // A tall piece in the staircase's footprint within the floor's range raised by 20.
    PlayerZ(7);
    // The staircase accepted above at y -1 covers y 1 too, where this wall now stands. The first
    // floor's range of 7 to 26 raised by 20 is 27 to 46, and the wall's height of 30 lies inside
    // it.
    HouseDesign::AddComponent(kHouseSerial, {kWall, 0, 0, 1, 30});
    HouseDesign::SetTool(kHouseToolStairs);
    HouseDesign::SetSelected(kStaircase);
    EXPECT_FALSE(HouseDesign::CanPlaceAt(hx, hy - 1));
    // A door replaces a door whatever the limits; a wall on a stairs piece never goes.
    HouseDesign::AddComponent(kHouseSerial, {kStairNorth, 0, 2, 2, 7});
    HouseDesign::SetTool(kHouseToolWall);
    HouseDesign::SetSelected(kWall);
    EXPECT_FALSE(HouseDesign::CanPlaceAt(hx + 2, hy + 2));
    EXPECT_FALSE(HouseDesign::Grid() == nullptr);
}

TEST_F(HouseDesignTest, TheCommitIsRefusedForAnIllegalDesign) {
    qxtest::ScopedJournalFonts fonts;
    Designing();
    HouseDesign::AddComponent(kHouseSerial, {kWall, 0, -3, 0, 7});  // west column, no edge flag
    // FindHouseComponent takes world positions and AddComponent takes offsets, so the wall added
    // at -3, 0 is looked up at kCentre - 3, kCentre.
    EXPECT_EQ(HouseDesign::GetComponentHue(HouseDesign::FindHouseComponent(kCentre - 3, kCentre, 7, true)),
              HouseMarkHue::kIllegal);
    EXPECT_FALSE(HouseDesign::Commit());
    const std::vector<std::string> lines = qxtest::JournalLines();
    // The size is asserted before the last two lines are read, since an empty or shorter journal
    // would make the index run below zero.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Illegal Object!");
    EXPECT_EQ(lines.back(), "House not legal, not committing!");
    EXPECT_TRUE(Commands().empty());
    // Taking the illegal piece out is enough for the next commit to pass. Of the two attempts only
    // the second queues a command.
    HouseDesign::RemoveComponent(kHouseSerial, {kWall, 0, -3, 0, 7});
    EXPECT_TRUE(HouseDesign::Commit());
    const std::vector<std::vector<int32_t>> want = {{HouseCommand::kCommit}};
    EXPECT_EQ(Commands(), want);
}

TEST_F(HouseDesignTest, WithoutMultiDataTheServerJudgesTheCommit) {
    Item(kHouseSerial, static_cast<uint16_t>(0x4000 + kNoData), kCentre, kCentre, 0);
    HouseDesign::Begin(kHouseSerial);
    // Without parts there are no bounds to build a grid from, so the limits are 0 and no place is
    // allowed. The client has nothing to judge the design by, and Commit sends the command instead
    // of refusing.
    EXPECT_EQ(HouseDesign::Grid(), nullptr);
    EXPECT_EQ(HouseDesign::GetMaxComponents(), 0);
    EXPECT_FALSE(HouseDesign::CanPlaceAt(kCentre, kCentre));
    EXPECT_TRUE(HouseDesign::Commit());
    const std::vector<std::vector<int32_t>> want = {{HouseCommand::kCommit}};
    EXPECT_EQ(Commands(), want);
}

TEST_F(HouseDesignTest, PieceListQueries) {
    int32_t slots[16];
    // The fill of -1 makes it visible which slots a query wrote and which it left alone.
    std::fill(std::begin(slots), std::end(slots), -1);
    // A group and page of -1 ask for the icons of the wall groups, so slot 0 shows group 0 and
    // slot 1 shows group 1.
    HouseDesign::GetWallSlots(-1, -1, false, slots);
    EXPECT_EQ(slots[0], kWall) << "the fifth graphic of the first icon line";
    EXPECT_EQ(slots[1], kAltWall);
    EXPECT_EQ(slots[2], -1) << "slots not filled keep what was there";
    HouseDesign::GetWallSlots(0, 0, true, slots);
    EXPECT_EQ(slots[1], kAltWall) << "the second alternate in slot 2 when the first is 0";
    EXPECT_EQ(slots[0], kWall);
    EXPECT_EQ(HouseDesign::CountWallPages(0), 2);
    EXPECT_EQ(HouseDesign::CountWallPages(5), 0);
    HouseDesign::GetStairsSlots(0, slots, 0);
    // GetStairsSlots writes all 16 slots, zeros included, so the -1 left over in slot 2 must
    // become 0. Slot 4 lies in the upper row and stands for the whole staircase, while 14 and 15
    // lie in the lower row and hold single pieces.
    const int32_t stairs[16] = {0, 0, 0, 0, kStairNorth, 0, 0, 0, 0, 0, 0, 0, 0, 0, kStairBlock, kStairNorth};
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(slots[i], stairs[i]) << i;
    EXPECT_EQ(HouseDesign::GetStairsMultiId(4, 0), kStaircase);
    // Slots run from 0 to 15, so 16 lies past the page and answers 0, as no staircase.
    EXPECT_EQ(HouseDesign::GetStairsMultiId(16, 0), 0);
    struct Case {
        int32_t graphic;
        bool found;
        int32_t category, page;
        bool alternate;
    };
    // kAltWall stands in two wall lines, as an alternate in the first and as a main graphic in the
    // third. The hit is marked as an alternate, so the earlier line wins. A graphic in no list
    // gives a hit with all fields at 0 or false.
    const Case cases[] = {{kWall, true, 1, 0, false},   {kAltWall, true, 1, 0, true},
                          {kFloor2, true, 2, 0, false}, {kStairBlock, true, 4, 0, false},
                          {kMisc, true, 5, 0, false},   {kTeleporter, true, 6, 0, false},
                          {0x7777, false, 0, 0, false}};
    for (const Case& c : cases) {
        const HouseCatalogueHit hit = HouseDesign::FindInCatalogues(c.graphic);
        EXPECT_EQ(hit.found, c.found) << c.graphic;
        EXPECT_EQ(hit.category, c.category) << c.graphic;
        EXPECT_EQ(hit.alternate, c.alternate) << c.graphic;
    }
    EXPECT_TRUE(HouseDesign::IsDoorOrTeleporter(kDoor));
    EXPECT_TRUE(HouseDesign::IsDoorOrTeleporter(kTeleporter));
    EXPECT_FALSE(HouseDesign::IsDoorOrTeleporter(kWall));
    // The solid block is number 0 and the step of the first direction number 1. A graphic that is
    // no stairs piece answers -1, so 0 must not be read as a failure.
    EXPECT_EQ(HouseDesign::StairDirection(kStairBlock), 0);
    EXPECT_EQ(HouseDesign::StairDirection(kStairNorth), 1);
    EXPECT_EQ(HouseDesign::StairDirection(kWall), -1);
}

TEST_F(HouseDesignTest, TheFullDesignKeepsTheFloorViewsAndIsCountedAgain) {
    CDynamicObj* house = Designing();
    HouseDesign::CycleFloorView(1);  // tall pieces of the first floor translucent
    struct Piece {
        uint16_t graphic;
        int8_t x, y, z;
    };
    const Piece pieces[] = {{kFloor, 0, 0, 7}, {kWall, 1, 1, 7}, {kDoor, 2, 1, 7}, {kFloor, 1, 1, 27}};
    std::vector<uint8_t> m = {0xD8, 0, 0, 0, 0};
    for (int s = 24; s >= 0; s -= 8) m.push_back(static_cast<uint8_t>(kHouseSerial >> s));
    for (int s = 24; s >= 0; s -= 8) m.push_back(static_cast<uint8_t>(9u >> s));  // revision
    // The count of parts is 4 and the size of their data 20, both with the high byte first: each
    // part takes 5 bytes, two for the graphic and one each for x, y and z.
    m.push_back(0);
    m.push_back(4);
    m.push_back(0);
    m.push_back(20);
    for (const Piece& p : pieces) {
        m.push_back(static_cast<uint8_t>(p.graphic >> 8));
        m.push_back(static_cast<uint8_t>(p.graphic));
        for (int8_t v : {p.x, p.y, p.z}) m.push_back(static_cast<uint8_t>(v));
    }
    // The length has its low byte first, as Customize writes it, because the handler expects it
    // already in host order.
    m[1] = static_cast<uint8_t>(m.size());
    m[2] = static_cast<uint8_t>(m.size() >> 8);
    Dispatch(m);
    ASSERT_NE(house->multiData->Find(1, 1, 7, kWall), nullptr);
    // The parts are made anew from the message, so the view mode chosen before has to be applied
    // to them again. The wall was not in the house when the mode was set, yet it must show the
    // draw mode for tall pieces.
    EXPECT_EQ(house->multiData->Find(1, 1, 7, kWall)->part->drawMode, 8);
    // The four parts replace the old list instead of being added to it, or the floor piece the
    // foundation began with would make 5.
    EXPECT_EQ(HouseDesign::ComponentCount(), 4);
    EXPECT_EQ(HouseDesign::DoorCount(), 1);
    EXPECT_EQ(HouseDesign::FloorMarkers().size(), 71u) << "the floor piece of the second floor takes a marker's place";
}

// ---- the tool bar ----

TEST(HouseToolBar, SlotOfAPointOfThePictureField) {
    struct Case {
        int32_t x, y;
        bool twoRows;
        int32_t slot;
    };
    // The field starts at x 132 and has eight slots 47 wide, so 178 is still slot 0, 179 is slot
    // 1, 507 is slot 7 and 508 is outside. With two rows the lower one starts at y 96 and adds 8:
    // x 200 gives (200 - 132) / 47 = 1, so slot 9.
    const Case cases[] = {{270, 50, false, 2}, {132, 36, false, 0},  {178, 50, false, 0},  {179, 50, false, 1},
                          {507, 50, false, 7}, {131, 50, false, -1}, {508, 50, false, -1}, {200, 156, false, -1},
                          {200, 95, true, 1},  {200, 96, true, 9},   {200, 96, false, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CHouseComponentsGump::SlotAt(c.x, c.y, c.twoRows), c.slot) << c.x << "," << c.y << " " << c.twoRows;
}

TEST_F(HouseDesignTest, TheToolBarsPagesGroupsAndPieces) {
    Designing();
    CHouseComponentsGump* bar = CHouseComponentsGump::Instance();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->mode, CHouseComponentsGump::kCommands);
    // Floors: three pages that wrap both ways.
    bar->HouseCmdCategory2();
    EXPECT_EQ(bar->pageCount, 3);
    EXPECT_EQ(bar->slots[0], kFloor);
    // From the first page the step back wraps to the last, index 2, and the step on returns to 0.
    // The slots are refilled each time, which the leading graphic shows.
    bar->HouseCmdPrevPage();
    EXPECT_EQ(bar->pages[1], 2);
    EXPECT_EQ(bar->slots[0], kFloor2);
    bar->HouseCmdNextPage();
    EXPECT_EQ(bar->pages[1], 0);
    // Choosing a piece arms the place tool.
    bar->ClickSlot(140, 40);
    EXPECT_EQ(HouseDesign::GetSelected(), kFloor);
    EXPECT_EQ(HouseDesign::GetTool(), kHouseToolPlace);
    EXPECT_TRUE(Targeting::Active());
    // Wall groups: the second icon opens group 1; a group without pages does nothing.
    bar->HouseCmdCategory0();
    EXPECT_TRUE(bar->twoRows);
    // x 187 falls in slot 1, since (187 - 132) / 47 is 1 when rounded down, and that slot holds
    // the icon of group 1.
    bar->ClickSlot(140 + 47, 40);
    EXPECT_EQ(bar->mode, CHouseComponentsGump::kWallPages);
    EXPECT_EQ(bar->group, 1);
    bar->HouseCmdToggleCategory();
    EXPECT_EQ(bar->mode, CHouseComponentsGump::kWallGroups);
    // Written by hand because the list has no group 5. The click finds an icon in the slot but no
    // pages behind it, so the bar must stay on the groups.
    bar->slots[5] = kWall;  // an icon whose group has no line
    bar->ClickSlot(140 + 5 * 47, 40);
    EXPECT_EQ(bar->mode, CHouseComponentsGump::kWallGroups);
    // Picking a stairs piece shows its page and arms nothing.
    HouseDesign::SetTool(kHouseToolPick);
    bar->SelectFromPick(kStairBlock, 4, 0, 0, false);
    EXPECT_EQ(bar->mode, CHouseComponentsGump::kStairs);
    EXPECT_EQ(HouseDesign::GetTool(), kHouseToolPick);
    EXPECT_FALSE(Targeting::Active());
    // The upper row of a stairs page arms the staircase, the lower row a single piece.
    bar->ClickSlot(132 + 4 * 47 + 5, 40);
    EXPECT_EQ(HouseDesign::GetTool(), kHouseToolStairs);
    EXPECT_EQ(HouseDesign::GetSelected(), kStaircase);
    // y 120 is in the lower row, so the sixth offset gives slot 8 + 6 = 14, where the page shows
    // the solid block.
    bar->ClickSlot(132 + 6 * 47 + 5, 120);
    EXPECT_EQ(HouseDesign::GetTool(), kHouseToolStairPiece);
    EXPECT_EQ(HouseDesign::GetSelected(), kStairBlock);
    // Esc: nothing selected, idle.
    bar->CancelSelection();
    EXPECT_EQ(HouseDesign::GetTool(), kHouseToolIdle);
    EXPECT_EQ(HouseDesign::GetSelected(), -1);
    // The erase toggle arms the erase tool and its release idles.
    bar->eraseToggle->checked = true;
    // Setting checked changes only the button's state. The bar learns of it through this call, so
    // the test makes it by hand after each change.
    bar->HandleChildChanged(bar->eraseToggle);
    EXPECT_EQ(HouseDesign::GetTool(), kHouseToolErase);
    bar->eraseToggle->checked = false;
    bar->HandleChildChanged(bar->eraseToggle);
    EXPECT_EQ(HouseDesign::GetTool(), kHouseToolIdle);
    // Three floors: no floor 4 buttons.
    EXPECT_FALSE(bar->floorButtons[0]->visible);
    EXPECT_FALSE(bar->viewButtons[0]->visible);
}

TEST_F(HouseDesignTest, ErasingAFloorPieceOfTheFirstFloorLeavesTheBareFloor) {
    CDynamicObj* house = Designing();
    PlayerZ(7);
    HouseDesign::SetTool(kHouseToolErase);
    CObj* floor = house->multiData->Find(0, 0, 7, kFloor)->part;
    // Erasing takes the part out of the list, so the pointer must not be used afterwards and the
    // checks search the list again.
    HouseDesign::EraseComponent(house, floor);
    EXPECT_EQ(house->multiData->Find(0, 0, 7, kFloor), nullptr);
    EXPECT_NE(house->multiData->Find(0, 0, 7, kBareFloor), nullptr);
    // The command names the erased graphic and its offsets from the house. The bare floor put in
    // its place is a local change and is not sent.
    const std::vector<std::vector<int32_t>> want = {{HouseCommand::kErase, kFloor, 0, 0, 7}};
    EXPECT_EQ(Commands(), want);
}

TEST_F(HouseDesignTest, ErasingAPieceOfAStaircaseTakesItsWholeRunOnTheFloor) {
    CDynamicObj* house = Designing();
    PlayerZ(7);
    // A run rising north: the foot at y 2, each step 5 higher.
    for (int16_t i = 0; i < 4; ++i)
        HouseDesign::AddComponent(kHouseSerial,
                                  {kStairNorth, 0, 1, static_cast<int16_t>(2 - i), static_cast<int16_t>(7 + 5 * i)});
    HouseDesign::AddComponent(kHouseSerial, {kStairNorth, 0, 2, 2, 7});  // beside the run: stays
    HouseDesign::SetTool(kHouseToolErase);
    // The second step is chosen, neither the foot nor the top, so the run has to be followed in
    // both directions from it.
    HouseDesign::EraseComponent(house, house->multiData->Find(1, 1, 12, kStairNorth)->part);
    for (int16_t y = -1; y <= 2; ++y) {
        // The height is worked out from y as the run was built: y 2 gives 7 and y -1 gives 7 + 5 *
        // 3 = 22. The bare floor is always sought at 7, whatever the height of the step that stood
        // there.
        EXPECT_EQ(house->multiData->Find(1, y, static_cast<int16_t>(7 + 5 * (2 - y)), kStairNorth), nullptr) << y;
        EXPECT_NE(house->multiData->Find(1, y, 7, kBareFloor), nullptr) << "the bare floor of the first floor at " << y;
    }
    EXPECT_NE(house->multiData->Find(2, 2, 7, kStairNorth), nullptr);
    const std::vector<std::vector<int32_t>> want = {{HouseCommand::kErase, kStairNorth, 1, 1, 12}};
    EXPECT_EQ(Commands(), want) << "one command: the server takes the run itself";
}

}  // namespace
