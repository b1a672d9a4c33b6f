// What the dragged item asks of a paperdoll window beyond the CGump base: the equipment layer
// under a point and the target slot it shows while a wearable item hovers over it.
// FIXME: CPaperdollGump (paperdoll) answers these once it exists; until then no layer is found
// under a point and showing a slot draws nothing.
#pragma once
#include <cstdint>

class CGump;

namespace paperdolllink {

// The equipment layer under a point of the paperdoll (its own coordinates), or -1.
inline int32_t LayerAt(CGump*, int32_t, int32_t) { return -1; }
// Shows layer `layer` as the target slot (-1: none) and redraws the paperdoll.
inline void ShowSlot(CGump*, int32_t) {}

}  // namespace paperdolllink
