/*
 * Decides which pieces of a house design are legal. The support table holds flags per graphic,
 * parsed from text; the grid keeps one floor piece and one object piece per cell and turns them
 * into verdicts. Pieces come in through SetCell, then Evaluate works upwards floor by floor,
 * because a floor is carried by the legal objects of the floor below. IsLegal, ValidateFloor and
 * Validate read the stored verdicts, so a changed cell counts only after Evaluate has run again.
 * The table is one shared instance, reloaded whenever a grid is constructed.
 */
#include "world/house_design_grid.h"

#include <algorithm>
#include <utility>

#include "world/house_text_lines.h"
#include "world/multis.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "world/world_files.h"
#include "world/world_windows.h"

namespace {

constexpr uint32_t kSurfaceFlag = 0x200;
constexpr uint16_t kHue = 946;
constexpr uint16_t kFont = 1;
// The furthest a run of floor pieces carries support from one carried piece to another.
constexpr int32_t kSpreadReach = 18;

bool IsTallSurface(uint16_t g) {
    const TileDataItem& t = GetItemTileData(g);
    return t.height > 1 && (t.flags & kSurfaceFlag) != 0;
}

// Both ends are included. Such a floor blocks objects in its own cell only, while a tall surface
// also blocks the cell above.
bool IsBlockingFloor(uint16_t g) { return g >= 6173 && g <= 6184; }

}  // namespace

// ---- support table ----------------------------------------------------------------------

CHouseSupportTable& CHouseSupportTable::Instance() {
    static CHouseSupportTable table;
    return table;
}

void CHouseSupportTable::Load() {
    records_.clear();
    // The table is already empty here, so without the file Has answers false for every graphic and
    // no object can become legal.
    std::optional<std::vector<uint8_t>> bytes = ReadWorldFile("suppinfo.txt");
    if (!bytes) return;
    LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void CHouseSupportTable::LoadFromText(std::string_view text) {
    records_.clear();
    // A line is a word, the graphic and then one number per Flag in enum order, 14 in all, so the
    // order of the enum is the file format. A line that ends early is dropped whole.
    HouseText::ForEachDataLine(text, [this](std::string_view line) {
        std::string_view name;
        int32_t graphic = 0;
        if (!HouseText::ReadWord(line, name) || !HouseText::ReadInt(line, graphic)) return;
        SupportRecord record;
        for (int32_t i = 0; i < SupportRecord::Count; ++i) {
            int32_t v = 0;
            if (!HouseText::ReadInt(line, v)) return;
            record.flags[static_cast<size_t>(i)] = v != 0;
        }
        // Only item graphics can be pieces; the first line of a graphic counts.
        if (graphic < 0 || graphic > 0xFFFF) return;
        records_.emplace(static_cast<uint16_t>(graphic), record);
    });
}

const SupportRecord* CHouseSupportTable::Find(uint16_t graphic) const {
    // Graphic 0 marks an empty slot in a cell, so it has no record even if the text lists one.
    if (graphic == 0) return nullptr;
    auto it = records_.find(graphic);
    return it == records_.end() ? nullptr : &it->second;
}

bool CHouseSupportTable::Has(uint16_t graphic, SupportRecord::Flag flag) const {
    const SupportRecord* r = Find(graphic);
    return r && r->Has(flag);
}

// Compares the side of A that faces B with the opposite side of B. With dx = -1, B lies to the
// west: WestA of A needs EastA of B, or WestB needs EastB; an A side never joins a B side. An
// offset of (0, 0) joins nothing, and dx is looked at before dy.
bool CHouseSupportTable::Joins(uint16_t a, uint16_t b, int32_t dx, int32_t dy) const {
    const SupportRecord* ra = Find(a);
    const SupportRecord* rb = Find(b);
    if (!ra || !rb) return false;
    using F = SupportRecord;
    auto facing = [&](F::Flag aA, F::Flag aB, F::Flag bA, F::Flag bB) {
        return (ra->Has(aA) && rb->Has(bA)) || (ra->Has(aB) && rb->Has(bB));
    };
    if (dx == -1) return facing(F::WestA, F::WestB, F::EastA, F::EastB);
    if (dx == 1) return facing(F::EastA, F::EastB, F::WestA, F::WestB);
    if (dy == -1) return facing(F::NorthA, F::NorthB, F::SouthA, F::SouthB);
    if (dy == 1) return facing(F::SouthA, F::SouthB, F::NorthA, F::NorthB);
    return false;
}

// SetCell uses this to choose between the floor slot and the object slot, and IsLegal repeats it
// to find the same slot again, so the two must keep using one test.
bool CHouseSupportTable::IsFlatOrSurface(uint16_t graphic) {
    const TileDataItem& t = GetItemTileData(graphic);
    return t.height <= 1 || (t.flags & kSurfaceFlag) != 0;
}

// ---- grid -------------------------------------------------------------------------------

CHouseDesignGrid::CHouseDesignGrid(int32_t houseX, int32_t houseY, int32_t houseZ, int32_t minX, int32_t maxX,
                                   int32_t minY, int32_t maxY, int32_t floorCount)
    : width_(maxX - minX + 1),
      depth_(maxY - minY + 1),
      floors_(floorCount),
      houseX_(houseX),
      houseY_(houseY),
      houseZ_(houseZ),
      minX_(minX),
      maxX_(maxX),
      minY_(minY),
      maxY_(maxY) {
    CHouseSupportTable::Instance().Load();
}

// Bounds are inclusive, so minX 100 and maxX 131 give the largest accepted width, 32, and maxX 132
// is refused. When this is false nothing is evaluated: IsLegal answers true and Validate answers
// false.
bool CHouseDesignGrid::DimensionsValid() const {
    return width_ >= 1 && width_ <= kSize && depth_ >= 1 && depth_ <= kSize && floors_ >= 1 && floors_ <= kFloors;
}

// The clamped sizes keep loops inside the cell array even when the dimensions are invalid, which
// matters to ClearCells because it does not check them.
int32_t CHouseDesignGrid::UsedWidth() const { return std::clamp(width_, 0, kSize); }
int32_t CHouseDesignGrid::UsedDepth() const { return std::clamp(depth_, 0, kSize); }
int32_t CHouseDesignGrid::UsedFloors() const { return std::clamp(floors_, 0, kFloors); }

DesignGridCell* CHouseDesignGrid::WorldToCell(int32_t x, int32_t y, int32_t z, bool relative) {
    return const_cast<DesignGridCell*>(std::as_const(*this).WorldToCell(x, y, z, relative));
}

// Offsets are measured from the house, while columns and rows count from the minimum corner: with
// the house at x 100 and minX 97, world x 99 is offset -1 and column 2. Offset z 7 to 26 is floor
// 0, 27 to 46 floor 1, 47 to 66 floor 2 and 67 upwards floor 3; anything below 7 has no cell.
const DesignGridCell* CHouseDesignGrid::WorldToCell(int32_t x, int32_t y, int32_t z, bool relative) const {
    if (!relative) {
        x -= houseX_;
        y -= houseY_;
        z -= houseZ_;
    }
    const int32_t column = x + houseX_ - minX_;
    const int32_t row = y + houseY_ - minY_;
    int32_t floor = -1;
    if (z >= 67)
        floor = 3;
    else if (z >= 47)
        floor = 2;
    else if (z >= 27)
        floor = 1;
    else if (z >= 7)
        floor = 0;
    if (floor < 0 || !InArea(column, row)) return nullptr;
    return &cells_[Index(column, row, floor)];
}

// A later piece of the same kind in the same cell replaces the earlier one. The blocked and
// underSurface flags are only ever raised here, so replacing a piece does not lower them.
void CHouseDesignGrid::SetCell(int32_t offX, int32_t offY, int32_t offZ, uint16_t graphic) {
    DesignGridCell* cell = WorldToCell(offX, offY, offZ, true);
    if (!cell) return;
    if (!CHouseSupportTable::IsFlatOrSurface(graphic)) {
        cell->objectGraphic = graphic;
        return;
    }
    cell->floorGraphic = graphic;
    if (IsBlockingFloor(graphic)) cell->blocked = true;
    if (IsTallSurface(graphic)) {
        cell->blocked = true;
        // The position in the flat array gives back the floor: column 2, row 3 on floor 0 is index
        // 98, 98 / 1024 is 0, and the cell above is 98 + 1024 = 1122.
        const size_t index = static_cast<size_t>(cell - cells_.data());
        const int32_t f = static_cast<int32_t>(index / (kSize * kSize));
        // A tall surface on the last floor has no cell above to mark; EvaluateFloor refuses it
        // there instead.
        if (f + 1 < floors_ && f + 1 < kFloors) {
            DesignGridCell& above = cells_[index + kSize * kSize];
            above.blocked = true;
            above.underSurface = true;
        }
    }
}

// Empties the pieces and the flags SetCell derives from them. It has to run before a refill, or a
// tall surface that is gone would still block its cells. The verdict fields are left alone,
// because EvaluateFloor resets them itself.
void CHouseDesignGrid::ClearCells() {
    for (int32_t f = 0; f < UsedFloors(); ++f)
        for (int32_t y = 0; y < UsedDepth(); ++y)
            for (int32_t x = 0; x < UsedWidth(); ++x) {
                DesignGridCell& c = Cell(x, y, f);
                c.floorGraphic = c.objectGraphic = 0;
                c.underSurface = c.blocked = false;
            }
}

void CHouseDesignGrid::Rebuild(uint32_t houseSerial) {
    CDynamicObj* house = CObjectManager::FindObject(houseSerial);
    if (!house || !house->multiData) return;
    house->multiData->CopyToDesignGrid(*this);
    Evaluate();
}

void CHouseDesignGrid::Evaluate() {
    if (!DimensionsValid()) return;
    // The order matters: seeding floor f reads the object verdicts of floor f - 1.
    for (int32_t f = 0; f < floors_; ++f) EvaluateFloor(f);
}

// Held means an object stands directly below, supported means the support arrives sideways. A held
// cell can take an object without a floor, a supported one cannot. Edge pieces stand in column 0
// or row 0, where floors are not legal, so they pass support one cell inwards.
void CHouseDesignGrid::HeldFromBelow(int32_t x, int32_t y, int32_t f, uint16_t objectBelow) {
    const CHouseSupportTable& table = CHouseSupportTable::Instance();
    DesignGridCell& cell = Cell(x, y, f);
    cell.held = true;
    auto support = [&](int32_t nx, int32_t ny) {
        if (InArea(nx, ny)) Cell(nx, ny, f).supported = true;
    };
    if (table.IsWestEdgePiece(objectBelow))
        support(x + 1, y);
    else if (table.IsNorthEdgePiece(objectBelow))
        support(x, y + 1);
    // A floor piece lying on the object carries its four neighbours too, whether or not they have
    // a floor yet.
    if (cell.floorGraphic != 0) {
        support(x + 1, y);
        support(x - 1, y);
        support(x, y + 1);
        support(x, y - 1);
    }
}

// Walks one direction over unbroken floor pieces and, on reaching a carried cell, marks the cells
// walked as supported. With x 2 and x 6 carried and floors on 3 to 6, the walk from 2 ends at step
// 4 and supports 3 to 6. A gap, the grid's edge or more than 18 steps leaves the cells unchanged.
bool CHouseDesignGrid::Spread(int32_t x, int32_t y, int32_t f, int32_t dx, int32_t dy) {
    int32_t cx = x, cy = y;
    for (int32_t step = 1; step <= kSpreadReach; ++step) {
        cx += dx;
        cy += dy;
        if (!InArea(cx, cy)) return false;
        const DesignGridCell& c = Cell(cx, cy, f);
        if (c.floorGraphic == 0) return false;
        if (c.held || c.supported) {
            for (int32_t i = 1; i <= step; ++i) Cell(x + dx * i, y + dy * i, f).supported = true;
            return true;
        }
    }
    return false;
}

// Column 0 and row 0 take only pieces flagged for that edge, and their shared corner needs all
// three flags. A graphic without a record fails on the edges.
bool CHouseDesignGrid::PassesEdgeRule(int32_t x, int32_t y, uint16_t object) const {
    const CHouseSupportTable& t = CHouseSupportTable::Instance();
    if (x == 0 && y == 0) return t.IsCornerPiece(object) && t.IsWestEdgePiece(object) && t.IsNorthEdgePiece(object);
    if (x == 0) return t.IsWestEdgePiece(object);
    if (y == 0) return t.IsNorthEdgePiece(object);
    return true;
}

// The bounds test lets callers ask for x + 1 or y + 1 from the last column or row.
bool CHouseDesignGrid::FloorLegalAt(int32_t x, int32_t y, int32_t f) const {
    return InArea(x, y) && Cell(x, y, f).floorLegal;
}

void CHouseDesignGrid::EvaluateFloor(int32_t f) {
    const CHouseSupportTable& table = CHouseSupportTable::Instance();
    const int32_t w = UsedWidth(), d = UsedDepth();
    for (int32_t y = 0; y < d; ++y)
        for (int32_t x = 0; x < w; ++x) {
            DesignGridCell& c = Cell(x, y, f);
            c.done = false;
            // The lowest floor counts as carried everywhere; the others start with nothing and
            // earn it below.
            c.held = c.supported = f == 0;
            c.floorLegal = false;
            c.objectLegal = 0;
        }
    // Seed.
    for (int32_t y = 0; y < d; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (f == 0) {
                DesignGridCell& c = Cell(x, y, f);
                c.done = c.held = c.supported = true;
                continue;
            }
            const DesignGridCell& below = Cell(x, y, f - 1);
            // An object that is not legal holds nothing, so one bad wall can make the floor above
            // it illegal as well.
            if (below.objectGraphic != 0 && below.objectLegal > 0 &&
                table.Has(below.objectGraphic, SupportRecord::HoldsFloorAbove))
                HeldFromBelow(x, y, f, below.objectGraphic);
        }
    // Spread until a sweep changes nothing.
    if (f > 0) {
        // A cell passed over early in a sweep may be supported later in it, hence the repeats.
        // Each cell spreads once, as done is then set, so the loop ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (int32_t x = 0; x < w; ++x)
                for (int32_t y = 0; y < d; ++y) {
                    DesignGridCell& c = Cell(x, y, f);
                    if (c.done || !(c.held || c.supported) || c.floorGraphic == 0) continue;
                    changed |= Spread(x, y, f, 0, 1);
                    changed |= Spread(x, y, f, 1, 0);
                    changed |= Spread(x, y, f, -1, 0);
                    changed |= Spread(x, y, f, 0, -1);
                    c.done = true;
                }
        }
    }
    // Legal floors.
    for (int32_t y = 0; y < d; ++y)
        for (int32_t x = 0; x < w; ++x) {
            DesignGridCell& c = Cell(x, y, f);
            // Column 0 and row 0 are kept for edge pieces, and a tall surface may not lie on the
            // last floor.
            const bool topSurface = f == floors_ - 1 && IsTallSurface(c.floorGraphic);
            c.floorLegal = !c.underSurface && c.floorGraphic != 0 && x != 0 && y != 0 && !topSurface &&
                           (f == 0 || c.held || c.supported);
        }
    // Legal objects on their own.
    for (int32_t y = 0; y < d; ++y)
        for (int32_t x = 0; x < w; ++x) {
            DesignGridCell& c = Cell(x, y, f);
            const uint16_t g = c.objectGraphic;
            if (g == 0 || !PassesEdgeRule(x, y, g)) continue;
            if (!table.Has(g, SupportRecord::ObjectAllowed) || c.blocked) continue;
            // An object needs a held cell or a legal floor. Edge pieces have no floor of their
            // own, so they may lean on the cell inside: a corner at (0, 0) looks at (1, 1). On
            // floor 0 each cell is held, so this test passes there.
            if (c.held || c.floorLegal || (table.IsNorthEdgePiece(g) && FloorLegalAt(x, y + 1, f)) ||
                (table.IsWestEdgePiece(g) && FloorLegalAt(x + 1, y, f)) ||
                (table.IsCornerPiece(g) && FloorLegalAt(x + 1, y + 1, f)))
                c.objectLegal = 1;
        }
    // Objects carried by a legal neighbour they join; one sweep, so level 2 does not chain.
    static constexpr int32_t kNeighbours[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    for (int32_t y = 0; y < d; ++y)
        for (int32_t x = 0; x < w; ++x) {
            DesignGridCell& c = Cell(x, y, f);
            const uint16_t g = c.objectGraphic;
            // ObjectAllowed is not asked for here, so a piece without that flag can become legal
            // only through a neighbour.
            if (g == 0 || c.objectLegal != 0 || c.blocked || !PassesEdgeRule(x, y, g)) continue;
            for (const auto& n : kNeighbours) {
                const int32_t nx = x + n[0], ny = y + n[1];
                if (!InArea(nx, ny)) continue;
                const DesignGridCell& other = Cell(nx, ny, f);
                if (other.objectLegal == 1 && table.Joins(g, other.objectGraphic, n[0], n[1])) {
                    c.objectLegal = 2;
                    break;
                }
            }
        }
}

bool CHouseDesignGrid::IsLegal(const HouseComponentPlacement& placed) const {
    if (!DimensionsValid()) return true;
    const DesignGridCell* c = WorldToCell(placed.x, placed.y, placed.z, false);
    if (!c) return true;
    if (CHouseSupportTable::IsFlatOrSurface(placed.graphic) && placed.graphic == c->floorGraphic) return c->floorLegal;
    if (placed.graphic == c->objectGraphic) return c->objectLegal > 0;
    return true;
}

// Stops at the first illegal cell, so one call shows at most one message. An object is tested
// before the floor of the same cell.
bool CHouseDesignGrid::ValidateFloor(int32_t f) const {
    if (!DimensionsValid() || f < 0 || f >= floors_) return false;
    for (int32_t x = 0; x < width_; ++x)
        for (int32_t y = 0; y < depth_; ++y) {
            const DesignGridCell& c = Cell(x, y, f);
            if (c.objectGraphic != 0 && c.objectLegal == 0) {
                WorldTexts::Current().SystemMessage(kHue, kFont, "Illegal Object!");
                return false;
            }
            if (c.floorGraphic != 0 && !c.floorLegal) {
                WorldTexts::Current().SystemMessage(kHue, kFont, "Illegal Floor!");
                return false;
            }
        }
    return true;
}

// Invalid dimensions answer false without a message.
bool CHouseDesignGrid::Validate() const {
    if (!DimensionsValid()) return false;
    for (int32_t f = 0; f < floors_; ++f)
        if (!ValidateFloor(f)) return false;
    return true;
}
