// The world draw lists: sorted insertion, removal, the view-cell order, scrolling and
// flushing, range invalidation.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "world/compose.h"
#include "world/draw_item.h"
#include "world/draw_cell_bounds.h"
#include "world/draw_map.h"
#include "support/report_capture.h"
#include "support/world_fixture.h"

namespace {

using qxgfxtest::WorldFixture;

std::vector<std::string>* g_drawLog = nullptr;

// A draw item whose kind is chosen by the test; it records its name when drawn.
class TestItem : public CDrawItem {
public:
    // Land, Player and Mobile choose their own key or cell in AddToDrawList; Plain, Static and
    // BigPiece share the ordinary path and differ only in what the Is... queries answer.
    enum Kind { Plain, Land, Static, Player, BigPiece, Mobile };
    TestItem(std::string name, Kind kind, int16_t tx, int16_t ty, int16_t tz) : name_(std::move(name)), kind_(kind) {
        x = tx;
        y = ty;
        z = tz;
    }
    // Unlinking a still linked item is left to the base destructor. By then virtual calls no
    // longer reach the RemoveFromDrawList override below.
    ~TestItem() override { validity = 0; }
    // Counts instead of freeing, so items on the stack can be flushed and a test can see how often
    // each was let go.
    void Release() override { ++releases; }
    void Draw(const ScreenRect&) override {
        if (g_drawLog) g_drawLog->push_back(name_);
    }
    // The box is a 44 pixel square on a 22 pixel grid, and each unit of z lifts it by 4 pixels. An
    // item at z 20 thus has its top 80 pixels above one at z 0 in the same cell.
    void ComputeBounds() override {
        rect.left = columnKey * 22 - 22;
        rect.right = rect.left + 44;
        rect.top = rowKey * 22 - z * 4;
        rect.bottom = rect.top + 44;
    }
    void AddToDrawList() override {
        if (kind_ == Land) {
            // One below its height, so land at z 0 gets key -1 and sorts under an item lying on it
            // with key 0.
            InsertSorted(z - 1);
        } else if (kind_ == Mobile || kind_ == Player) {
            // A walking item may be linked in a neighbouring cell, so that it is drawn after the
            // ground it is stepping onto. The cell comes from position, direction and moving
            // together, and the two functions give different answers for the same direction.
            int32_t cx, cy;
            ComputeBounds();
            if (kind_ == Player)
                PlayerFrontCell(x, y, direction, moving, &cx, &cy);
            else
                MobileFrontCell(x, y, direction, moving, &cx, &cy);
            // The chosen cell is kept because position, direction or moving may change before
            // removal; working it out again could then name a cell the item is not in.
            cellX = cx;
            cellY = cy;
            InsertIntoCell(z + key, cx, cy, InsertRule::AfterEqualKeys);
        } else {
            InsertSorted(z + key);
        }
    }
    void RemoveFromDrawList() override {
        // Must mirror AddToDrawList: items put into an explicit cell are taken from the remembered
        // one, the rest go by the base class's own lookup.
        if (kind_ == Mobile || kind_ == Player)
            RemoveFromCell(cellX, cellY, kDrawItemRemoveAssertText);
        else
            CDrawItem::RemoveFromDrawList();
    }
    bool IsLand() const override { return kind_ == Land; }
    // Everything but Static counts as dynamic, which is what decides whether a flush releases the
    // item or leaves it in its cell.
    bool IsDynamic() const override { return kind_ != Static; }
    bool IsPlayer() const override { return kind_ == Player; }
    bool IsMobile() const override { return kind_ == Mobile || kind_ == Player; }
    bool IsContainer() const override { return kind_ == Mobile || kind_ == Player; }
    bool IsBigMobComponent() const override { return kind_ == BigPiece; }

    std::string name_;
    Kind kind_;
    int32_t key = 0;  // added to z for the draw key
    int32_t direction = 0;
    bool moving = false;
    // Set by AddToDrawList for Mobile and Player alone; for the other kinds they stay 0 and mean
    // nothing.
    int32_t cellX = 0, cellY = 0;
    int32_t releases = 0;
};

// Lists a cell from its head, which is the order of drawing. Map coordinates are reduced to their
// low six bits, row first, so 100 becomes 36. The cast holds only while the cell contains nothing
// but TestItems.
std::vector<std::string> CellNames(int32_t x, int32_t y) {
    std::vector<std::string> names;
    for (CDrawItem* i = DrawMapThingie::table[y & 63][x & 63]; i; i = i->next)
        names.push_back(static_cast<TestItem*>(i)->name_);
    return names;
}

using Names = std::vector<std::string>;

// Both keys are -1, so the order cannot come from the numbers: the insertion itself has to put
// land first among equals. Adding the pair in both orders shows that arrival does not matter.
TEST(DrawListInsert, LandGoesBeforeObjectsOfEqualKeyWhicheverCameFirst) {
    WorldFixture world;
    TestItem item("item", TestItem::Plain, 100, 100, -1);  // key -1
    TestItem land("land", TestItem::Land, 100, 100, 0);    // key 0 - 1
    item.AddToDrawList();
    land.AddToDrawList();
    EXPECT_EQ(CellNames(100, 100), (Names{"land", "item"}));
    // Both are taken out so that the second round starts from an empty cell.
    land.RemoveFromDrawList();
    item.RemoveFromDrawList();
    item.AddToDrawList();
    land.AddToDrawList();
    EXPECT_EQ(CellNames(100, 100), (Names{"land", "item"}));
}

// The keys are 4 for background, 5 for a and b, and 6 for tall. Tall is added first and background
// last, so a list that merely kept the order of arrival would fail.
TEST(DrawListInsert, EqualKeysDrawInTheOrderAddedAndKeysSortTheRest) {
    WorldFixture world;
    TestItem a("a", TestItem::Plain, 100, 100, 5), b("b", TestItem::Plain, 100, 100, 5);
    TestItem background("background", TestItem::Plain, 100, 100, 5);
    background.key = -1;  // tile data flag 0x1
    TestItem tall("tall", TestItem::Plain, 100, 100, 5);
    tall.key = 1;  // height above 0
    tall.AddToDrawList();
    a.AddToDrawList();
    b.AddToDrawList();
    background.AddToDrawList();
    EXPECT_EQ(CellNames(100, 100), (Names{"background", "a", "b", "tall"}));
    EXPECT_EQ(DrawMapThingie::GetTopItem(100, 100), &tall);
}

// Land and item both have key 0, mobile and tall both have key 1. The mobile goes behind what is
// there with its key, and tall, arriving later with the same key, goes behind the mobile.
TEST(DrawListInsert, MobileGoesAfterEqualKeysAndBeforeTallerItemsAddedLater) {
    WorldFixture world;
    TestItem land("land", TestItem::Land, 100, 100, 1);  // key 0
    TestItem item("item", TestItem::Plain, 100, 100, 0);
    TestItem mobile("mobile", TestItem::Mobile, 100, 100, 0);
    mobile.key = 1;
    TestItem tall("tall", TestItem::Plain, 100, 100, 0);
    tall.key = 1;
    item.AddToDrawList();
    land.AddToDrawList();
    mobile.AddToDrawList();
    tall.AddToDrawList();
    EXPECT_EQ(CellNames(100, 100), (Names{"land", "item", "mobile", "tall"}));
}

TEST(DrawListInsert, WalkingMobileIsDrawnFromItsFrontCell) {
    struct Case {
        TestItem::Kind kind;
        int direction;
        bool moving;
        // Offset of the expected cell from (100, 100). A player moving in direction 3 has (1, 1),
        // so it should head the cell at row 37, column 37.
        int dx, dy;
    };
    const Case cases[] = {
        {TestItem::Mobile, 0, true, 0, 1},  {TestItem::Mobile, 1, true, 0, 1},  {TestItem::Mobile, 5, true, 1, 0},
        {TestItem::Mobile, 6, true, 1, 0},  {TestItem::Mobile, 7, true, 1, 1},  {TestItem::Mobile, 3, true, 0, 0},
        {TestItem::Mobile, 0, false, 0, 0}, {TestItem::Player, 1, true, 1, 0},  {TestItem::Player, 2, true, 1, 0},
        {TestItem::Player, 3, true, 1, 1},  {TestItem::Player, 4, true, 0, 1},  {TestItem::Player, 5, true, 0, 1},
        {TestItem::Player, 6, true, 0, 0},  {TestItem::Player, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        // A new world for each case, so nothing from the previous one can be at the head of the
        // cell.
        WorldFixture world;
        TestItem mobile("m", c.kind, 100, 100, 0);
        mobile.direction = c.direction;
        mobile.moving = c.moving;
        mobile.AddToDrawList();
        EXPECT_EQ(DrawMapThingie::table[(100 + c.dy) & 63][(100 + c.dx) & 63], &mobile)
            << "kind " << c.kind << " direction " << c.direction;
        // Goes through the remembered cell, so the same place must be empty afterwards even when
        // it is not the cell of x and y.
        mobile.RemoveFromDrawList();
        EXPECT_EQ(DrawMapThingie::table[(100 + c.dy) & 63][(100 + c.dx) & 63], nullptr);
    }
}

// The piece asks for key 40 from its own height, but land in the cell has key 4 - 1 = 3. The piece
// takes that 3 and stands just before the land, while the item with key -10 still comes first.
TEST(DrawListInsert, BigMobilePieceTakesTheLandTilesKeyAndGoesBeforeIt) {
    WorldFixture world;
    TestItem land("land", TestItem::Land, 100, 100, 4);
    TestItem item("item", TestItem::Plain, 100, 100, -10);
    TestItem piece("piece", TestItem::BigPiece, 100, 100, 40);
    land.AddToDrawList();
    item.AddToDrawList();
    piece.AddToDrawList();
    EXPECT_EQ(CellNames(100, 100), (Names{"item", "piece", "land"}));
    EXPECT_EQ(piece.drawKey, 3);
}

// The range includes its limit on both axes: (118, 82) is 18 away from (100, 100) each way and
// passes, 119 is 19 away and fails. The items far and high are never linked, so these queries must
// work on unlinked items too.
TEST(DrawItemBasics, HiddenUntilLinkedRangeAndScreenRows) {
    WorldFixture world;
    TestItem item("i", TestItem::Plain, 118, 82, 0);
    EXPECT_TRUE(item.IsHidden());
    item.AddToDrawList();
    EXPECT_FALSE(item.IsHidden());
    EXPECT_TRUE(item.IsWithinRangeOf(18, 100, 100));
    TestItem far("f", TestItem::Plain, 119, 100, 0);
    EXPECT_FALSE(far.IsWithinRangeOf(18, 100, 100));
    TestItem high("h", TestItem::Plain, 118, 82, 10);
    EXPECT_EQ(CDrawItem::GetScreenY(&item) - CDrawItem::GetScreenY(&high), 40);
}

TEST(DrawItemBasics, DestroyingALinkedItemKeepsItsNeighboursLinked) {
    WorldFixture world;
    TestItem a("a", TestItem::Plain, 100, 100, 0), c("c", TestItem::Plain, 100, 100, 2);
    a.AddToDrawList();
    {
        // The inner scope destroys b while it is linked between a and c, without a call to
        // RemoveFromDrawList.
        TestItem b("b", TestItem::Plain, 100, 100, 1);
        b.AddToDrawList();
        EXPECT_EQ(CellNames(100, 100), (Names{"a", "b"}));
        c.AddToDrawList();
    }
    EXPECT_EQ(CellNames(100, 100), (Names{"a", "c"}));
    // Both directions are checked, since CellNames follows next alone and would miss a stale prev.
    EXPECT_EQ(c.prev, &a);
    EXPECT_EQ(a.next, &c);
}

TEST(DrawItemBasics, WrongCellHeadIsReportedAndRepairedByTheWholeTableSearch) {
    WorldFixture world;
    qxtest::ReportCapture reports;
    TestItem a("a", TestItem::Plain, 100, 100, 0);
    a.AddToDrawList();
    // The list still holds the item in column 36 while its x now points to column 37, so the
    // removal finds another head there, reports it and has to search for the real place.
    a.x = 101;  // moved by hand while linked
    a.RemoveFromDrawList();
    EXPECT_TRUE(reports.contains("code would have asserted"));
    EXPECT_EQ(DrawMapThingie::table[100 & 63][100 & 63], nullptr);
}

TEST(DrawItemBasics, InvalidateIgnoresNullAndTheFreedPattern) {
    WorldFixture world;
    DirtyRectList::Empty();
    // Gives the count a known start of nothing marked, so a rectangle added by either call below
    // would show.
    DirtyRectList::SetWholeScreenInvalid(false);
    InvalidateDrawItem(nullptr);
    // This address is a marker and not an object, so the call has to compare the pointer before
    // reading anything through it.
    InvalidateDrawItem(reinterpret_cast<CDrawItem*>(CDrawItem::kFreedPattern));
    EXPECT_EQ(DirtyRectList::Count(), 0);
    TestItem a("a", TestItem::Plain, 100, 100, 0);
    // The counterpart to the zero above: linking a real item does mark something.
    a.AddToDrawList();
    EXPECT_GT(DirtyRectList::Count(), 0);
}

// An entry is row * 64 + column. The first is row 30, column 1 (sum 31) and the last row 34,
// column 63 (sum 97). Sums never fall, and within one sum the column rises strictly, so no cell
// can appear twice.
TEST(ViewCellOrder, RunsDiagonalsTopToBottomLeftToRight) {
    const uint16_t* order = DrawMapThingie::ViewCellOrder();
    EXPECT_EQ(order[0], 30 * 64 + 1);
    EXPECT_EQ(order[DrawMapThingie::kViewCellCount - 1], 34 * 64 + 63);
    for (int i = 1; i < DrawMapThingie::kViewCellCount; ++i) {
        int c0 = order[i - 1] & 63, r0 = order[i - 1] >> 6, c1 = order[i] & 63, r1 = order[i] >> 6;
        ASSERT_TRUE(c0 + r0 < c1 + r1 || (c0 + r0 == c1 + r1 && c0 < c1)) << i;
    }
}

// The coordinate sums are 200 for back, 201 for left and right, and 202 for front. Left goes
// before right because its column is smaller. The items are added in another order, so the walk
// alone decides the log.
TEST(ViewCellOrder, ComposeDrawsCellsBackToFront) {
    WorldFixture world;
    std::vector<std::string> log;
    g_drawLog = &log;
    TestItem front("front", TestItem::Plain, 101, 101, 0);
    TestItem back("back", TestItem::Plain, 100, 100, 0);
    TestItem right("right", TestItem::Plain, 101, 100, 0);
    TestItem left("left", TestItem::Plain, 100, 101, 0);
    front.AddToDrawList();
    right.AddToDrawList();
    left.AddToDrawList();
    back.AddToDrawList();
    ComposeFrame();
    g_drawLog = nullptr;
    EXPECT_EQ(log, (Names{"back", "left", "right", "front"}));
}

// The walk's table places follow the window wherever it moves, across the map's seam too.
TEST(ViewCellOrder, SlotsAreTheViewCellsOfThePresentWindow) {
    WorldFixture world;
    // The window starts 32 tiles before its centre, so (5, 7) and (0, 0) give a start below zero.
    // Coming back to (100, 100) checks that the slots are brought up to date again and not left
    // from the last place.
    const int32_t centres[][2] = {{100, 100}, {101, 100}, {100, 163}, {5, 7}, {0, 0}, {1000, 2000}, {100, 100}};
    for (const auto& c : centres) {
        world.CenterOn(c[0], c[1]);
        const uint16_t* order = DrawMapThingie::ViewCellOrder();
        const uint16_t* slots = DrawMapThingie::ViewCellSlots();
        for (int i = 0; i < DrawMapThingie::kViewCellCount; ++i) {
            // Compares the addresses of the cells and not their contents, so empty cells are
            // checked as well.
            CDrawItem** cell = &DrawMapThingie::ViewCell(order[i]);
            ASSERT_EQ(cell, &DrawMapThingie::table[slots[i] >> 6][slots[i] & 63])
                << "centre " << c[0] << "," << c[1] << " cell " << i;
        }
    }
}

// Counts the cells the last scroll flushed: every cell holds one dynamic item.
struct FlushProbe {
    // Held by pointer because the draw lists link the items by address, and a growing vector would
    // move them.
    std::vector<std::unique_ptr<TestItem>> items;
    void FillWindow() {
        // Destroys the items of the previous round, which also unlinks them, so the new ones start
        // with zero releases.
        items.clear();
        int sx = DrawMapThingie::StartX(), sy = DrawMapThingie::StartY();
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                // 64 consecutive columns and rows hit each table cell once, 4096 items in all.
                // Near the map's seam the coordinates simply run on past the edge.
                items.push_back(std::make_unique<TestItem>("x", TestItem::Plain, int16_t(sx + c), int16_t(sy + r), 0));
                items.back()->AddToDrawList();
            }
    }
    int Flushed() const {
        int n = 0;
        // Adds up releases, not items, so an item released twice in one scroll would spoil the
        // expected count.
        for (auto& i : items) n += i->releases;
        return n;
    }
    // Distinct map columns whose items were flushed.
    std::vector<int> FlushedColumns() const {
        std::vector<int> cols;
        for (auto& i : items)
            if (i->releases && std::find(cols.begin(), cols.end(), i->x) == cols.end()) cols.push_back(i->x);
        return cols;
    }
};

// Moving the centre from 100 to 101 drops the column at 100 - 32 = 68, which is 64 cells. Two
// steps south drop two rows, 128 cells. A jump of 64 leaves nothing of the old window, so all 4096
// go.
TEST(DrawMapScroll, OneColumnPerStepAndEverythingForALongJump) {
    WorldFixture world;
    FlushProbe probe;
    probe.FillWindow();
    world.CenterOn(101, 100);  // one tile east
    EXPECT_EQ(probe.Flushed(), 64);
    EXPECT_EQ(probe.FlushedColumns(), (std::vector<int>{100 - 32}));
    probe.FillWindow();
    world.CenterOn(101, 102);  // two tiles south
    EXPECT_EQ(probe.Flushed(), 128);
    probe.FillWindow();
    world.CenterOn(101 + 64, 102);
    EXPECT_EQ(probe.Flushed(), 4096);
}

TEST(DrawMapScroll, CrossingTheWrapSeamFlushesOneColumnPerStep) {
    WorldFixture world;
    const int32_t rwrap = MapManager::GetRWRAP();
    world.CenterOn(rwrap - 2, 100);
    FlushProbe probe;
    for (int step = 0; step < 3; ++step) {
        probe.FillWindow();
        // Going from the last column to 0 is one step east across the seam. If it were taken for a
        // long jump, 4096 items would be flushed instead of 64.
        int32_t x = (rwrap - 1 + step) % rwrap;  // rwrap - 1, then 0, then 1
        world.CenterOn(x, 100);
        EXPECT_EQ(probe.Flushed(), 64) << "step to x " << x;
        // For x 0 the start is -32: it is not wrapped to the far side of the map.
        EXPECT_EQ(DrawMapThingie::StartX(), x - 32);
    }
}

TEST(DrawMapScroll, FlushKeepsStaticsAndPutsThePlayerBack) {
    WorldFixture world;
    TestItem statik("static", TestItem::Static, 68, 100, 0);
    TestItem land("land", TestItem::Land, 68, 100, 0);
    TestItem player("player", TestItem::Player, 68, 100, 0);
    statik.AddToDrawList();
    land.AddToDrawList();
    player.AddToDrawList();
    ComposeFrame();
    // The column comes first here, while the table is indexed by row first.
    FlushCell(68 & 63, 100 & 63);
    EXPECT_EQ(land.releases, 1);
    EXPECT_EQ(player.releases, 0);
    EXPECT_TRUE(player.inList);
    EXPECT_TRUE(DirtyRectList::WholeScreenInvalid());
    // The player was dynamic and in the flushed cell, yet it is linked again behind the static of
    // equal key, without having been released.
    EXPECT_EQ(CellNames(68, 100), (Names{"static", "player"}));
}

TEST(DrawMapInvalidate, RangeChangesMarkOnlyItemsThatChangeSides) {
    WorldFixture world;
    TestItem near("near", TestItem::Plain, 103, 100, 0);
    TestItem edge("edge", TestItem::Plain, 110, 100, 0);
    near.AddToDrawList();
    edge.AddToDrawList();
    ComposeFrame();
    // Edge is 10 tiles from the centre, inside 12 but outside 5, so it changes sides. Near is 3
    // away and inside both, so one rectangle is expected.
    InvalidateRangeChanges(100, 100, 12, 100, 100, 5, MarkOutside::No);
    ASSERT_EQ(DirtyRectList::Count(), 1);
    ScreenRect r = DirtyRectList::At(0);
    EXPECT_EQ(r.left, edge.ScreenRectOf().left);
    ComposeFrame();
    // Same centre and same range before and after: no item changes sides, so nothing may be
    // marked.
    InvalidateRangeChanges(100, 100, 12, 100, 100, 12, MarkOutside::No);
    EXPECT_EQ(DirtyRectList::Count(), 0);
}

TEST(DrawMapInvalidate, ByGraphicMarksMatchingLandTiles) {
    WorldFixture world;
    world.AddFlat(3, 100, 100, 0);
    world.AddFlat(4, 101, 100, 0);
    ComposeFrame();
    // The graphic is still matched with bit 0x8000 set, and of the two tiles only the one added
    // with 3 is marked.
    InvalidateByGraphic(3 | 0x8000);
    EXPECT_EQ(DirtyRectList::Count(), 1);
}

// The cells' boxes the walk passes cells by: after every change (a link, a move to another
// cell, a re-link with larger bounds, a removal, a destruction, a flush) each of the 4096 boxes
// is exactly the union of its items' rectangles, or empty.
TEST(DrawMapCellBounds, EachBoxIsItsItemsUnionAfterEveryChange) {
    WorldFixture world;
    auto expectExact = [](const char* step) {
        const ScreenRect* boxes = DrawCellBounds::Get();
        for (int32_t place = 0; place < DrawMapThingie::kCells * DrawMapThingie::kCells; ++place) {
            // Starts inside out, so the first item sets all four sides. For an empty cell these
            // values stay as they are, and the stored box must hold exactly the same ones.
            ScreenRect u{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
            for (CDrawItem* i = DrawMapThingie::table[place >> 6][place & 63]; i; i = i->next) {
                u.left = std::min(u.left, i->rect.left);
                u.top = std::min(u.top, i->rect.top);
                u.right = std::max(u.right, i->rect.right);
                u.bottom = std::max(u.bottom, i->rect.bottom);
            }
            const ScreenRect& b = boxes[place];
            // A failure leaves only this lambda; the test goes on with its next step, and the
            // step's name in the message tells where it went wrong.
            ASSERT_TRUE(b.left == u.left && b.top == u.top && b.right == u.right && b.bottom == u.bottom)
                << step << ": cell " << (place & 63) << "," << (place >> 6) << " box " << b.left << "," << b.top << ","
                << b.right << "," << b.bottom;
        }
    };
    TestItem a("a", TestItem::Plain, 100, 100, 0), b("b", TestItem::Plain, 100, 100, 20);
    TestItem land("land", TestItem::Land, 101, 100, 0);
    auto c = std::make_unique<TestItem>("c", TestItem::Plain, 102, 100, 0);
    expectExact("empty");
    a.AddToDrawList();
    b.AddToDrawList();
    land.AddToDrawList();
    c->AddToDrawList();
    expectExact("linked");
    // Its top drops by 20 * 4 = 80 pixels, so the box has to shrink. One that only ever grew would
    // still cover the old area.
    b.z = 0;  // lower: a smaller box than the one the cell had
    b.AddToDrawList();
    expectExact("re-linked lower");
    // The position changes while the item is linked, so adding it again has to take it out of its
    // old cell and correct that cell's box too.
    a.x = 103;  // to a cell that held nothing
    a.AddToDrawList();
    expectExact("moved");
    b.RemoveFromDrawList();
    expectExact("removed");
    c.reset();
    expectExact("destroyed");
    FlushCell(101 & 63, 100 & 63);
    expectExact("flushed");
    a.RemoveFromDrawList();
    // The flush has already taken land out, so this also covers removing an item that is in no
    // list.
    land.RemoveFromDrawList();
    expectExact("all gone");
}

// The walk reads the boxes in its own order: entry i must be the box of view cell i for the
// present window start, after links, moves and removals, and after the window moves (across
// the map's seam too) with items linked before and after the move.
TEST(DrawMapCellBounds, BoxesInWalkOrderAreThoseOfTheViewCells) {
    WorldFixture world;
    auto expectSame = [](const char* step) {
        const ScreenRect* walk = DrawCellBounds::InWalkOrder();
        const ScreenRect* boxes = DrawCellBounds::Get();
        const uint16_t* slots = DrawMapThingie::ViewCellSlots();
        for (int32_t i = 0; i < DrawMapThingie::kViewCellCount; ++i) {
            const ScreenRect& w = walk[i];
            // The boxes lie by table place and the walk by view order; slots translates one into
            // the other.
            const ScreenRect& b = boxes[slots[i]];
            ASSERT_TRUE(w.left == b.left && w.top == b.top && w.right == b.right && w.bottom == b.bottom)
                << step << ": view cell " << i;
        }
    };
    TestItem a("a", TestItem::Plain, 100, 100, 0), b("b", TestItem::Plain, 101, 100, 20);
    TestItem land("land", TestItem::Land, 99, 101, 0);
    expectSame("empty");
    a.AddToDrawList();
    b.AddToDrawList();
    land.AddToDrawList();
    expectSame("linked");
    const int32_t centres[][2] = {{101, 100}, {100, 163}, {5, 7}, {0, 0}, {100, 100}};
    for (const auto& c : centres) {
        world.CenterOn(c[0], c[1]);
        // Checked before any item is touched, so the move of the window alone has to put the
        // walk's copy right.
        expectSame("window moved");
        a.x = static_cast<int16_t>(c[0] + 1);
        a.y = static_cast<int16_t>(c[1]);
        a.AddToDrawList();
        expectSame("moved after the window");
        // Unlike a, b is removed before its position changes, so both ways of moving an item are
        // covered at each centre.
        b.RemoveFromDrawList();
        expectSame("removed");
        b.x = static_cast<int16_t>(c[0]);
        b.y = static_cast<int16_t>(c[1] + 2);
        b.AddToDrawList();
        expectSame("linked after the window");
    }
    a.RemoveFromDrawList();
    b.RemoveFromDrawList();
    land.RemoveFromDrawList();
    expectSame("all gone");
}

// A frame passes over cells whose box misses the screen; an item that moves between frames
// (to a cell that was empty, off the screen and back, higher up) is drawn wherever it is.
TEST(DrawMapCellBounds, AnItemMovedBetweenFramesIsDrawnWhereItIs) {
    WorldFixture world;
    std::vector<std::string> log;
    g_drawLog = &log;
    TestItem mover("mover", TestItem::Plain, 100, 100, 0), still("still", TestItem::Plain, 99, 100, 0);
    mover.AddToDrawList();
    still.AddToDrawList();
    struct Place {
        int16_t x, y, z;
        bool shown;
    };
    // Third comes a place 25 tiles north, off the screen, then one back on it. The fifth lifts the
    // item by 60 * 4 = 240 pixels in the same cell, and the last shares the cell of still.
    const Place places[] = {{100, 100, 0, true}, {104, 98, 0, true},   {100, 75, 0, false},
                            {101, 101, 0, true}, {101, 101, 60, true}, {99, 100, 0, true}};
    for (const Place& p : places) {
        mover.x = p.x;
        mover.y = p.y;
        mover.z = p.z;
        mover.AddToDrawList();
        log.clear();
        // Marks the whole screen, so an item missing from the log was passed over because of its
        // place and not because its area was unchanged.
        DirtyRect(ScreenRect{0, 0, 640, 480});
        ComposeFrame();
        const bool drawn = std::find(log.begin(), log.end(), "mover") != log.end();
        EXPECT_EQ(drawn, p.shown) << p.x << "," << p.y << "," << p.z;
        // Still never moves and must be drawn in each frame, also when mover leaves or joins its
        // cell.
        EXPECT_NE(std::find(log.begin(), log.end(), "still"), log.end()) << p.x << "," << p.y << "," << p.z;
    }
    mover.RemoveFromDrawList();
    log.clear();
    DirtyRect(ScreenRect{0, 0, 640, 480});
    ComposeFrame();
    EXPECT_EQ(std::find(log.begin(), log.end(), "mover"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "still"), log.end());
    g_drawLog = nullptr;
}

}  // namespace
