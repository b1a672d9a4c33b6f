// The container windows' kinds, keyed by background art: where a kind's items lie and the
// sounds its window makes. A table of its own, so that the window base can place items in a
// container's art without the container window itself.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

// One row of the container kinds: the background art, the rectangle (window coordinates) into
// which dropped items are clamped, and the sounds of opening and closing the window (-1: none).
struct ContainerKind {
    int32_t art;
    ScreenRect itemArea;
    int32_t openSound;
    int32_t closeSound;
};
// The row of a kind from `ContainerKindTable`; a kind without a row gets the area 0, 0, 200,
// 200 and no sounds.
const ContainerKind& FindContainerKind(int32_t art);
