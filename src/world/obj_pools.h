// The object pools: statics (CObj, 512 a block) and plain server items (CDynamicObj, 64 a
// block) come from type-stable pools that grow by whole blocks and never shrink while the
// program runs; the land tiles have their own pools of 128 a block (land_draw_items.h).
// Taking an object constructs it afresh, so a reused object never carries a field of its
// previous use; releasing destroys it in place and keeps the memory for the next taker.
#pragma once
#include <cstdint>

class CObj;
class CDynamicObj;

namespace ObjPools {
constexpr int32_t kStaticsPerBlock = 512;
constexpr int32_t kItemsPerBlock = 64;

struct Counts {
    int32_t live = 0;       // taken and not yet released
    int32_t allocated = 0;  // objects ever made room for (whole blocks)
};
Counts Statics();
Counts Items();
}  // namespace ObjPools

// A static for `graphic` (after the static season remap): amount and hue from its tile data,
// draw graphic and draw hue through the art remap. Detached, at (-1, -1, 0).
CObj* NewStaticObj(uint16_t graphic);
// A plain server item, linked at the front of the dynamic-object list, with serial,
// graphic and increment set; every other field at its creation value.
CDynamicObj* NewDynamicObj(uint32_t serial, uint16_t graphic, int8_t increment);

// Used by Release: give the object back (it is destroyed in place). False, without a
// report, for an object that is not a live member of that pool (the caller deletes it).
bool ReleaseStaticObj(CObj* object);
bool ReleaseDynamicObj(CDynamicObj* object);
