#include "world/house_design_grid.h"

HouseDesignGrid& HouseDesignGrid::Current() {
    static HouseDesignGrid grid;
    return grid;
}
