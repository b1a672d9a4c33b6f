// The validation of a house design: a 32 x 32 x 4 grid of the foundation's upper floors,
// filled from the house's components, and the per-piece properties of "suppinfo.txt" that
// say which pieces may stand where and which carry the floor above.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string_view>

struct HouseComponentPlacement {
    uint16_t graphic = 0;
    uint16_t hue = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    bool operator==(const HouseComponentPlacement&) const = default;
};

struct SupportRecord {
    enum Flag : int32_t {
        Unused = 0,
        ObjectAllowed,
        NorthA,
        NorthB,
        EastA,
        EastB,
        SouthA,
        SouthB,
        WestA,
        WestB,
        HoldsFloorAbove,
        WestEdge,
        NorthEdge,
        Corner,
        Count
    };
    std::array<bool, Count> flags{};
    bool Has(Flag f) const { return flags[static_cast<size_t>(f)]; }
};

class CHouseSupportTable {
public:
    // The program's table.
    static CHouseSupportTable& Instance();
    // Empties the table and reads "suppinfo.txt" again (a missing file leaves it empty).
    void Load();
    // The same from the file's text.
    void LoadFromText(std::string_view text);
    void Clear() { records_.clear(); }
    size_t Size() const { return records_.size(); }

    const SupportRecord* Find(uint16_t graphic) const;
    bool Has(uint16_t graphic, SupportRecord::Flag flag) const;
    // Whether A and its neighbour B at (dx, dy) face each other with matching join kinds.
    bool Joins(uint16_t a, uint16_t b, int32_t dx, int32_t dy) const;
    bool IsWestEdgePiece(uint16_t g) const { return Has(g, SupportRecord::WestEdge); }
    bool IsNorthEdgePiece(uint16_t g) const { return Has(g, SupportRecord::NorthEdge); }
    bool IsCornerPiece(uint16_t g) const { return Has(g, SupportRecord::Corner); }
    // Tile-data height 0 or 1, or the surface flag.
    static bool IsFlatOrSurface(uint16_t graphic);

private:
    std::map<uint16_t, SupportRecord> records_;
};

// Plain fields without initializers: a grid value-initializes its 4,096 cells, which for a
// type with initializers is a clear per cell (thousands of calls under the sanitizers), and
// for this one a single clear of the whole array. Make one with "{}" to have it zeroed.
struct DesignGridCell {
    bool done;
    bool held;
    bool supported;
    bool floorLegal;
    uint8_t objectLegal;  // 0 not legal, 1 on its own, 2 through a neighbour
    uint16_t floorGraphic;
    uint16_t objectGraphic;
    bool underSurface;
    bool blocked;
};

class CHouseDesignGrid {
public:
    static constexpr int32_t kSize = 32;
    static constexpr int32_t kFloors = 4;
    // Clears every cell, keeps the values and reloads the support table.
    CHouseDesignGrid(int32_t houseX, int32_t houseY, int32_t houseZ, int32_t minX, int32_t maxX, int32_t minY,
                     int32_t maxY, int32_t floorCount);

    // Refills the grid from the house's components and evaluates every floor; nothing when
    // the house or its component list is missing.
    void Rebuild(uint32_t houseSerial);
    // Evaluates the cells as they stand (after ClearCells and SetCell).
    void Evaluate();
    // Legal for drawing: true outside the grid or for a piece that is not the cell's.
    bool IsLegal(const HouseComponentPlacement& worldSpec) const;
    // Every floor legal; the first illegal cell shows its system line and answers false.
    bool Validate() const;
    bool ValidateFloor(int32_t floor) const;

    // The cell of a world position (or offsets from the house when `relative`), or null.
    DesignGridCell* WorldToCell(int32_t x, int32_t y, int32_t z, bool relative);
    const DesignGridCell* WorldToCell(int32_t x, int32_t y, int32_t z, bool relative) const;
    void SetCell(int32_t offX, int32_t offY, int32_t offZ, uint16_t graphic);
    void ClearCells();

    DesignGridCell& Cell(int32_t x, int32_t y, int32_t f) { return cells_[Index(x, y, f)]; }
    const DesignGridCell& Cell(int32_t x, int32_t y, int32_t f) const { return cells_[Index(x, y, f)]; }
    int32_t Width() const { return width_; }
    int32_t Depth() const { return depth_; }
    int32_t FloorCount() const { return floors_; }
    bool DimensionsValid() const;

private:
    static size_t Index(int32_t x, int32_t y, int32_t f) { return static_cast<size_t>((f * kSize + y) * kSize + x); }
    static bool InArea(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < kSize && y < kSize; }
    int32_t UsedWidth() const;
    int32_t UsedDepth() const;
    int32_t UsedFloors() const;
    void EvaluateFloor(int32_t f);
    void HeldFromBelow(int32_t x, int32_t y, int32_t f, uint16_t objectBelow);
    bool Spread(int32_t x, int32_t y, int32_t f, int32_t dx, int32_t dy);
    bool PassesEdgeRule(int32_t x, int32_t y, uint16_t object) const;
    bool FloorLegalAt(int32_t x, int32_t y, int32_t f) const;

    // Zeroed as the grid is made.
    std::array<DesignGridCell, kSize * kSize * kFloors> cells_{};
    int32_t width_ = 0, depth_ = 0, floors_ = 0;
    int32_t houseX_ = 0, houseY_ = 0, houseZ_ = 0;
    int32_t minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
};
