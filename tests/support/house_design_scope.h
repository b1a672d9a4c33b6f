// A house being designed, for tests of the code that behaves differently meanwhile: a house
// object without multi data (so the player's place is not tested) adopted by the design
// state with the idle tool. Everything is forgotten again at the end of the scope.
#pragma once
#include <cstdint>

#include "world/house_design.h"
#include "world/objects.h"

namespace qxtest {

class DesigningHouse {
public:
    explicit DesigningHouse(uint32_t serial = 0x4000F00D) : house_(new CDynamicObj(serial, 0x4064, 0)) {
        HouseDesign::AdoptHouse(serial);
        HouseDesign::SetTool(kHouseToolIdle);
    }
    ~DesigningHouse() {
        HouseDesign::Reset();
        house_->Release();
    }
    DesigningHouse(const DesigningHouse&) = delete;
    DesigningHouse& operator=(const DesigningHouse&) = delete;
    CDynamicObj* House() const { return house_; }

private:
    CDynamicObj* house_;
};

}  // namespace qxtest
