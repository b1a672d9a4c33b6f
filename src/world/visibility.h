// Visibility: the world view hides what would block the player's view: the roofs and upper
// floors of the building the player stands in (roof cut-off), everything above the player
// under the land (below-land cut-off), foliage in front of the player (drawn translucent) and
// other mobiles under a roof while the player is outside.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

class CObj;
class CMobile;
class CDrawItem;

namespace Visibility {
constexpr int32_t kNoCutoff = 127;
int32_t RoofCutoff();
int32_t RoofFloodZ();
// Both levels back to none (start-up, tests).
void Reset();

// The below-land cut-off: while the land of the map centre's cell lies above the player's
// head, everything above that height is hidden and the ground is drawn only below it. The
// map manager sets it as the player moves; any mode but 0 is on.
void SetBelowLandCutoff(int32_t mode, int32_t height);
int32_t BelowLandMode();
int32_t BelowLandHeight();
inline bool BelowLandCutoffOn() { return BelowLandMode() != 0; }
}  // namespace Visibility

// Recomputes the roof cut-off from the player's place, re-evaluates the foliage and redraws the
// whole screen when a level changed. After each step of the player, on entering the world and
// on a season change.
void ComputeRoofCutoff();
// The lowest roof z connected to (x, y) at about z (steps of at most 6).
int32_t FloodRoof(int32_t minZ, int32_t x, int32_t y, int32_t z);

// IsHidden of the object classes.
bool ObjectIsHidden(const CObj* object);
bool MobileIsHidden(const CMobile* mobile);

// A hidden foliage object is drawn translucent.
void DrawTranslucentFoliage(CDrawItem* item, const ScreenRect& clip);
