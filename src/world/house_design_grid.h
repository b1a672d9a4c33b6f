// The house design grid: the components of the house being customised, as the design tools
// see them (offsets from the house's point and the graphic). The customisation views are
// built on it; for now it holds what the house's component list copies into it.
#pragma once
#include <cstdint>
#include <vector>

class HouseDesignGrid {
public:
    struct Cell {
        int16_t x = 0;
        int16_t y = 0;
        int16_t z = 0;
        uint16_t graphic = 0;
        bool operator==(const Cell&) const = default;
    };

    void Reset() { cells_.clear(); }
    void Add(int16_t x, int16_t y, int16_t z, uint16_t graphic) { cells_.push_back(Cell{x, y, z, graphic}); }
    const std::vector<Cell>& Cells() const { return cells_; }

    // The grid of the design in progress.
    static HouseDesignGrid& Current();

private:
    std::vector<Cell> cells_;
};
