// The house piece lists and the validation of a design: the lines the lists keep, the
// support table, and which floors and objects of a grid are legal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gumps/text_manager.h"
#include "core/file_manager.h"
#include "support/journal_lines.h"
#include "world/house_catalogue.h"
#include "world/house_design_grid.h"
#include "support/world_objects_fixture.h"

namespace {

// These eight graphics get their tile flags and height in SetUp and their support flags in
// SupportText, so a new piece needs an entry in both. 0x7777 in the join cases has no row on
// purpose.
constexpr uint16_t kFloor = 0x0600;        // flat
constexpr uint16_t kWall = 0x0601;         // tall, holds the floor above, joins A east and west
constexpr uint16_t kWestWall = 0x0602;     // west-edge, holds
constexpr uint16_t kNorthWall = 0x0603;    // north-edge, holds
constexpr uint16_t kCornerWall = 0x0604;   // corner, west and north edge
constexpr uint16_t kDoor = 0x0605;         // tall, object allowed, joins A west only
constexpr uint16_t kLoose = 0x0606;        // tall, object allowed, joins nothing
constexpr uint16_t kTallSurface = 0x0607;  // tall surface (a table top)

// The two headings are part of the format: records are read from the third line on, so a text
// built without them would lose its first two rows.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out = "heading one\r\nheading two\r\n";
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// name graphic unused allowed nA nB eA eB sA sB wA wB holds west north corner
std::string SupportText() {
    // Writes the graphic in decimal, followed by the fourteen flags in the column order given
    // above. A row with fewer columns is dropped by the table, so each flag string must stay
    // complete.
    auto row = [](const char* name, uint16_t g, const char* flags) {
        return std::string(name) + " " + std::to_string(g) + " " + flags;
    };
    // Nine rows but eight distinct graphics. The closing all-zero wall row would take away the
    // wall's holding flag if a later line could replace an earlier one.
    return Lines({
        row("floor", kFloor, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"), row("wall", kWall, "0 1 0 0 1 0 0 0 1 0 1 0 0 0"),
        row("westwall", kWestWall, "0 1 0 0 1 0 0 0 1 0 1 1 0 0"),
        row("northwall", kNorthWall, "0 1 0 0 1 0 0 0 1 0 1 0 1 0"),
        row("corner", kCornerWall, "0 1 0 0 1 0 0 0 1 0 1 1 1 1"), row("door", kDoor, "0 1 0 0 1 0 0 0 1 0 0 0 0 0"),
        row("loose", kLoose, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"), row("table", kTallSurface, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
        row("wall", kWall, "0 0 0 0 0 0 0 0 0 0 0 0 0 0"),  // a second line: the first counts
    });
}

class HouseGridTest : public ::testing::Test {
protected:
    // Registers flags and height for each graphic, because the flat, surface and tall cases depend
    // on tile data and not on the support rows. For instance, the table top is a surface of height
    // 5, while the walls are blocking and 20 high.
    void SetUp() override {
        using worldtest::ObjectWorld;
        ObjectWorld::Item(kFloor, 0, 0);
        for (uint16_t g : {kWall, kWestWall, kNorthWall, kCornerWall, kDoor, kLoose})
            ObjectWorld::Item(g, kTileBlocking, 20);
        ObjectWorld::Item(kTallSurface, kTileSurface, 5);
        // A grid reads the support file of the install; here there is none.
        FileManager::startup();
    }
    // The support table is a single shared instance, so rows left in it would carry over into the
    // next test.
    void TearDown() override {
        CHouseSupportTable::Instance().Clear();
        FileManager::shutdown();
    }

    // A grid whose house stands at its north-west corner (offsets are columns and rows),
    // 20 x 11 tiles, three floors.
    CHouseDesignGrid Grid(int32_t width = 20) {
        // The far bounds are inclusive: width 20 gives columns 100 to 119, and rows 100 to 110
        // make 11. The grid is built before the table is filled, since a grid looks for the
        // support file itself and the test rows have to be the ones in place afterwards.
        CHouseDesignGrid grid(100, 100, 0, 100, 100 + width - 1, 100, 110, 3);
        CHouseSupportTable::Instance().LoadFromText(SupportText());
        return grid;
    }
    // Takes house offsets and adds the house corner at 100, 100, because IsLegal works on world
    // positions. z passes unchanged as the house stands at height 0.
    static bool FloorLegal(const CHouseDesignGrid& g, int32_t x, int32_t y, int32_t z) {
        return g.IsLegal(
            {kFloor, 0, static_cast<int16_t>(100 + x), static_cast<int16_t>(100 + y), static_cast<int16_t>(z)});
    }
    // Returns -1 when the position has no cell, which keeps that apart from level 0, an object
    // that is not legal. The final true tells WorldToCell that x and y are already offsets.
    static int32_t ObjectLevel(const CHouseDesignGrid& g, int32_t x, int32_t y, int32_t z) {
        const DesignGridCell* c = g.WorldToCell(x, y, z, true);
        return c ? c->objectLegal : -1;
    }

    // As a member it is constructed before SetUp registers tiles and destroyed after TearDown has
    // run.
    worldtest::ObjectWorld world;
};

TEST_F(HouseGridTest, TheSupportTableKeepsTheFirstLineOfAGraphicAndJoinsFacingSides) {
    CHouseSupportTable& t = CHouseSupportTable::Instance();
    // Neither added line may count: the first has too few columns and the second has no number for
    // its graphic. The size therefore stays at 8.
    t.LoadFromText(SupportText() + "short 1 2 3\nword notanumber 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    EXPECT_EQ(t.Size(), 8u);
    EXPECT_TRUE(t.Has(kWall, SupportRecord::HoldsFloorAbove)) << "the first line of a graphic counts";
    EXPECT_TRUE(t.IsCornerPiece(kCornerWall));
    EXPECT_FALSE(t.IsWestEdgePiece(0));
    struct Case {
        uint16_t a, b;
        int32_t dx, dy;
        bool joins;
    };
    // Both sides must agree. Door and wall join along x because their east and west A flags are
    // set; two walls one row apart do not, as their north and south flags are 0. A graphic without
    // a row joins nothing.
    const Case cases[] = {
        {kWall, kWall, -1, 0, true},  {kWall, kWall, 1, 0, true},    {kDoor, kWall, -1, 0, true},
        {kWall, kWall, 0, -1, false}, {kLoose, kWall, -1, 0, false}, {kWall, 0x7777, 1, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(t.Joins(c.a, c.b, c.dx, c.dy), c.joins) << c.a << " " << c.dx << "," << c.dy;
    EXPECT_TRUE(CHouseSupportTable::IsFlatOrSurface(kTallSurface));
    EXPECT_FALSE(CHouseSupportTable::IsFlatOrSurface(kWall));
}

TEST_F(HouseGridTest, CellsOfPositionsAndFloors) {
    CHouseDesignGrid g = Grid();
    struct Case {
        int32_t x, y, z;
        bool cell;
        int32_t floor;
    };
    // Floors are 20 high and start at z 7: 26 is still floor 0, 27 is floor 1, and 67 gives (67 -
    // 7) / 20 = 3. Below 7 there is no cell. Column 32 and column -1 have none either, and in
    // those rows the floor number is only a filler.
    const Case cases[] = {{1, 1, 6, false, 0}, {1, 1, 7, true, 0},  {1, 1, 26, true, 0},  {1, 1, 27, true, 1},
                          {1, 1, 47, true, 2}, {1, 1, 67, true, 3}, {32, 1, 7, false, 0}, {-1, 1, 7, false, 0}};
    for (const Case& c : cases) {
        const DesignGridCell* cell = g.WorldToCell(c.x, c.y, c.z, true);
        EXPECT_EQ(cell != nullptr, c.cell) << c.x << "," << c.y << "," << c.z;
        if (cell) {
            // Compares addresses, so both ways of reaching a cell must lead to the same storage
            // and not merely to equal contents.
            EXPECT_EQ(cell, &g.Cell(c.x, c.y, c.floor));
        }
    }
    EXPECT_EQ(g.WorldToCell(101, 101, 7, false), &g.Cell(1, 1, 0)) << "world positions less the house";
}

TEST_F(HouseGridTest, FloorsOfTheFirstFloorAreLegalAwayFromTheEdges) {
    CHouseDesignGrid g = Grid();
    // Only column 0 and row 0 are refused. The opposite corner, 19, 10, is the last cell of the
    // grid and is legal.
    for (auto [x, y] : {std::pair{0, 3}, {3, 0}, {3, 3}, {19, 10}}) g.SetCell(x, y, 7, kFloor);
    // Legality is worked out here from the cells set so far, so each test places its pieces first,
    // then evaluates, then asks.
    g.Evaluate();
    EXPECT_FALSE(FloorLegal(g, 0, 3, 7));
    EXPECT_FALSE(FloorLegal(g, 3, 0, 7));
    EXPECT_TRUE(FloorLegal(g, 3, 3, 7));
    EXPECT_TRUE(FloorLegal(g, 19, 10, 7));
    EXPECT_TRUE(FloorLegal(g, 3, 3, 3)) << "the foundation level is always legal";
}

TEST_F(HouseGridTest, AnUpperFloorIsCarriedByAHoldingWallAndItsNeighbours) {
    CHouseDesignGrid g = Grid();
    // The run covers columns 4 to 7 with the wall under column 5. Columns 4 and 6 are direct
    // neighbours and are carried; column 7 is two cells away and is not.
    for (int32_t x = 4; x <= 7; ++x) g.SetCell(x, 5, 27, kFloor);
    g.SetCell(12, 5, 27, kFloor);  // over nothing
    g.SetCell(5, 5, 7, kWall);
    // A floor and an object share one cell: setting the floor leaves the wall in place, as the
    // object level of 1 below shows.
    g.SetCell(5, 5, 7, kFloor);
    g.Evaluate();
    EXPECT_EQ(ObjectLevel(g, 5, 5, 7), 1);
    for (int32_t x = 4; x <= 6; ++x) EXPECT_TRUE(FloorLegal(g, x, 5, 27)) << x;
    EXPECT_FALSE(FloorLegal(g, 7, 5, 27)) << "a run reaching out toward nothing is not carried";
    EXPECT_FALSE(FloorLegal(g, 12, 5, 27));
    qxtest::ScopedJournalFonts fonts;
    EXPECT_FALSE(g.Validate());
    EXPECT_TRUE(qxtest::JournalHas("Illegal Floor!"));
}

TEST_F(HouseGridTest, SupportSpreadsEighteenCellsAlongAStraightRun) {
    // Two north-edge walls below carry the cells south of them; the run between them is
    // carried when its ends are at most 18 cells apart.
    struct Case {
        int32_t end;
        bool carried;
    };
    // The ends lie 20 - 2 = 18 and 21 - 2 = 19 cells apart, one on each side of the limit.
    for (const Case c : {Case{20, true}, Case{21, false}}) {
        // Column 20 and column 21 lie outside the default width of 20, hence the wider grid.
        CHouseDesignGrid g = Grid(32);
        g.SetCell(2, 4, 7, kNorthWall);
        g.SetCell(c.end, 4, 7, kNorthWall);
        for (int32_t x = 2; x <= c.end; ++x) g.SetCell(x, 5, 27, kFloor);
        g.Evaluate();
        EXPECT_TRUE(FloorLegal(g, 2, 5, 27));
        EXPECT_TRUE(FloorLegal(g, c.end, 5, 27));
        // The ends are carried in both cases, so only the cells between them are compared. With
        // the end at 21 even column 3, right beside a carried end, is refused.
        for (int32_t x = 3; x < c.end; ++x)
            EXPECT_EQ(FloorLegal(g, x, 5, 27), c.carried) << "end " << c.end << " x " << x;
    }
}

TEST_F(HouseGridTest, EdgeFlagsAndNeighbourJoins) {
    CHouseDesignGrid g = Grid();
    g.SetCell(0, 3, 7, kWall);      // west column without the west-edge flag
    g.SetCell(0, 4, 7, kWestWall);  // with it
    g.SetCell(4, 0, 7, kWestWall);  // north row without the north-edge flag
    g.SetCell(5, 0, 7, kNorthWall);
    g.SetCell(0, 0, 7, kCornerWall);
    // With a floor beside both west column walls, the west-edge flag is what separates the refused
    // piece at row 3 from the legal one at row 4.
    g.SetCell(1, 3, 7, kFloor);
    g.SetCell(1, 4, 7, kFloor);
    g.SetCell(5, 1, 7, kFloor);
    // On the second floor: a wall held by the wall below, a door beside it that joins it, a
    // wall beside the door (not carried by the door), and a piece that joins nothing.
    g.SetCell(8, 8, 7, kWall);
    g.SetCell(8, 8, 27, kWall);
    g.SetCell(9, 8, 27, kDoor);
    g.SetCell(10, 8, 27, kWall);
    g.SetCell(8, 9, 27, kLoose);
    g.Evaluate();
    struct Case {
        int32_t x, y, z, level;
    };
    // Level 1 stands on its own support, level 2 is held only through a joining neighbour, and 0
    // is not legal. The door at 9, 8 gets 2 from the wall at 8, 8; level 2 is not passed on, so
    // the wall at 10, 8 stays at 0 although its flags would join the door.
    const Case cases[] = {{0, 3, 7, 0},  {0, 4, 7, 1},  {4, 0, 7, 0},   {5, 0, 7, 1}, {0, 0, 7, 1},
                          {8, 8, 27, 1}, {9, 8, 27, 2}, {10, 8, 27, 0}, {8, 9, 27, 0}};
    for (const Case& c : cases) EXPECT_EQ(ObjectLevel(g, c.x, c.y, c.z), c.level) << c.x << "," << c.y << "," << c.z;
    qxtest::ScopedJournalFonts fonts;
    EXPECT_FALSE(g.Validate());
    EXPECT_TRUE(qxtest::JournalHas("Illegal Object!"));
}

TEST_F(HouseGridTest, ATallSurfaceBlocksTheCellAboveAndAGridWiderThanThirtyTwoNeverValidates) {
    CHouseDesignGrid g = Grid();
    g.SetCell(6, 6, 7, kTallSurface);
    g.SetCell(6, 6, 27, kFloor);
    g.Evaluate();
    EXPECT_TRUE(g.Cell(6, 6, 1).blocked);
    EXPECT_TRUE(g.Cell(6, 6, 1).underSurface);
    EXPECT_FALSE(FloorLegal(g, 6, 6, 27));

    // Width 33 is one more than the 32 columns a grid has cells for.
    CHouseDesignGrid wide = Grid(33);
    wide.Evaluate();
    qxtest::ScopedJournalFonts fonts;
    EXPECT_FALSE(wide.DimensionsValid());
    EXPECT_FALSE(wide.Validate());
    EXPECT_TRUE(qxtest::JournalLines().empty()) << "refused without a line";
    // A grid with no pieces passes, so the refusal above comes from the width and not from the
    // lack of pieces.
    CHouseDesignGrid empty = Grid();
    empty.Evaluate();
    EXPECT_TRUE(empty.Validate());
}

// ---- piece lists ----

TEST(HouseCatalogue, LinesAfterTheHeadingsWithAllTheirColumns) {
    struct Case {
        const char* what;
        HouseCategory category;
        std::string text;
        size_t records;
    };
    // Fifteen columns, the full count for walls: three leading numbers, eight graphics from 10 to
    // 17, then four alternates from 20 to 23.
    const std::string walls15 = "0 0 1 10 11 12 13 14 15 16 17 20 21 22 23";
    // The 300 blanks push the numbers far along the line. However it is split while reading, it
    // must give exactly one record.
    const std::string longLine = std::string(300, ' ') + "1 2 3 4 5 6 7 8 9";
    const Case cases[] = {
        {"two lines only", HouseCategory::Doors, "a\nb\n", 0},
        {"the third line is the first record", HouseCategory::Doors, Lines({"0 1 2 3 4 5 6 7 8"}), 1},
        {"fourteen numbers are dropped", HouseCategory::Walls, Lines({"0 0 1 10 11 12 13 14 15 16 17 20 21 22"}), 0},
        {"sixteen keep fifteen", HouseCategory::Walls, Lines({walls15 + " 99"}), 1},
        {"text is dropped", HouseCategory::Misc, Lines({"group page icon a b c d e f g h"}), 0},
        {"no line end at the end", HouseCategory::Doors, "a\nb\n0 1 2 3 4 5 6 7 8", 1},
        {"a long line is read in pieces", HouseCategory::Doors, Lines({longLine}), 1},
        {"numbers beyond 32 bits are clamped", HouseCategory::Doors, Lines({"0 99999999999 2 3 4 5 6 7 8"}), 1},
    };
    for (const Case& c : cases) {
        HouseComponentCatalogue cat(c.text, c.category, 0);
        EXPECT_EQ(cat.Size(), c.records) << c.what;
    }
    HouseComponentCatalogue walls(Lines({walls15 + " 99"}), HouseCategory::Walls, 0);
    // The reference points into the catalogue's records, so the catalogue is a named variable that
    // outlives it.
    const HouseCatalogueRecord& r = *walls.Records()[0];
    EXPECT_EQ(r.Graphic(0), 10);
    EXPECT_EQ(r.Graphic(7), 17);
    EXPECT_EQ(r.Alternate(3), 23);
    EXPECT_TRUE(r.IsGroupIcon());
    // Stairs use fourteen columns in another layout: page, block, eight graphics, four multi ids.
    // Graphic(0) is thus the third column here, but the fourth for walls.
    HouseComponentCatalogue stairs(Lines({"3 50 51 52 53 54 55 56 57 58 900 901 902 903"}), HouseCategory::Stairs, 0);
    const HouseCatalogueRecord& s = *stairs.Records()[0];
    EXPECT_EQ(s.Page(), 3);
    EXPECT_EQ(s.StairsBlock(), 50);
    EXPECT_EQ(s.Graphic(0), 51);
    EXPECT_EQ(s.StairsMultiId(3), 903);
    // Doors have one leading number, so the two oversized values land in Graphic(0) and
    // Graphic(1). They stop at the 32-bit limits instead of wrapping round or causing the line to
    // be dropped.
    HouseComponentCatalogue clamped(Lines({"0 99999999999 -99999999999 3 4 5 6 7 8"}), HouseCategory::Doors, 0);
    EXPECT_EQ(clamped.Records()[0]->Graphic(0), INT32_MAX);
    EXPECT_EQ(clamped.Records()[0]->Graphic(1), INT32_MIN);
}

}  // namespace
