// Which worn items hide others: the rule the world figures and the paperdolls share.
#pragma once
#include <cstdint>

// The mobile's layer slots as graphics (index = layer, -1 = empty); slots 0..25 are read.
constexpr int32_t kCoverSlots = 26;
// True when the item of `layer` is hidden by another worn item.
bool IsLayerCovered(int32_t layer, const int32_t layerGraphics[kCoverSlots]);
