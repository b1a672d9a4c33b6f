/*
 * Decides which land, objects and mobiles are hidden around the player. ComputeRoofCutoff scans
 * the cells at and next to the player, follows connected roof pieces with FloodRoof and leaves the
 * resulting levels in g_vis, where the IsHidden tests read them. It also re-evaluates foliage,
 * whose result is cached in each object's underRoof. It therefore has to run again after the
 * player moves, or the tests work with old levels. The below-land cut-off is separate state, set
 * through SetBelowLandCutoff.
 */
#include "world/visibility.h"

#include <cstdlib>
#include <cstring>

#include "graphics/dirty_rects.h"
#include "world/draw_map.h"
#include "world/land_draw_items.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"

namespace {

struct VisibilityState {
    int32_t roofCutoff = Visibility::kNoCutoff;
    int32_t roofFloodZ = Visibility::kNoCutoff;
    // Set only while ComputeRoofCutoff walks the foliage list; ObjectIsHidden then computes the
    // foliage result instead of reading the cached one.
    bool foliagePass = false;
    // Cells already visited by FloodRoof, indexed by the low six bits of y and x like the draw
    // table.
    bool flooded[64][64] = {};
};
VisibilityState g_vis;

struct GraphicGroup {
    uint16_t first, last;
};
// Foliage whose pieces form one tree.
constexpr GraphicGroup kFoliageGroups[] = {{3397, 3404}, {3405, 3411}, {3420, 3426}, {3427, 3433}, {3443, 3449},
                                           {3450, 3455}, {3463, 3467}, {3468, 3472}, {4798, 4807}};

// Index of the group containing g, both ends included, or -1 for foliage that stands alone.
int32_t GroupOf(uint16_t g) {
    for (size_t i = 0; i < sizeof kFoliageGroups / sizeof kFoliageGroups[0]; ++i)
        if (g >= kFoliageGroups[i].first && g <= kFoliageGroups[i].last) return static_cast<int32_t>(i);
    return -1;
}

// Ends a cell walk at null and also at a link holding the freed pattern, which must not be
// followed.
bool IsBadPointer(const CDrawItem* p) { return !p || reinterpret_cast<uintptr_t>(p) == CDrawItem::kFreedPattern; }

uint32_t ItemFlags(const CDrawItem* item) {
    if (!item->IsObject()) return 0;
    const auto* o = static_cast<const CObj*>(item);
    return GetItemTileData((o->graphic + o->graphicIncrement) & 0x3fff).flags;
}

// Strict comparisons: rectangles that merely share an edge do not overlap.
bool Overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

CPlayerMobile* LinkedPlayer() {
    CPlayerMobile* p = CObjectManager::GetPlayer();
    return p && p->inList ? p : nullptr;
}

// Whether a land tile before `item` in its cell reaches the below-land cut-off.
bool LandAboveCutoffBefore(const CDrawItem* item, bool orEqual) {
    const int32_t height = Visibility::BelowLandHeight();
    // Looks only at items ahead of this one in the cell's chain, so the result depends on the
    // chain's order.
    for (CDrawItem* i = DrawMapThingie::table[item->y & 63][item->x & 63]; !IsBadPointer(i) && i != item; i = i->next) {
        if (!i->IsLand()) continue;
        if (orEqual ? i->z >= height : i->z > height) return true;
    }
    return false;
}

bool FoliageHidden(const CObj* o, const CPlayerMobile* player) {
    const ScreenRect pr = player->rect;
    const int32_t group = GroupOf(o->graphic);
    // A single piece counts when it covers the player's rectangle and lies in front, meaning a
    // larger x + y.
    if (group < 0) return Overlaps(o->rect, pr) && player->x + player->y < o->x + o->y;
    // For a tree, one piece covering the player is enough to hide the others, so the whole tree
    // changes together.
    for (CObj* f = WorldLists::foliage.head; f; f = f->foliageNext) {
        if (!f->inList || GroupOf(f->graphic) != group) continue;
        if (!Overlaps(f->rect, pr)) continue;
        if (f->x + f->y <= player->x + player->y) continue;
        if (f->x + f->y != o->x + o->y) continue;
        const int32_t distance = MapManager::GetDistance(MapPoint{o->x, o->y}, MapPoint{f->x, f->y});
        // Pieces of one tree lie on the same x + y, as far apart as their graphics: 3397 and 3399
        // match only at distance 2. This keeps neighbouring trees of the same kind apart.
        if (distance == std::abs(int32_t(f->graphic) - int32_t(o->graphic))) return true;
    }
    return false;
}

}  // namespace

namespace Visibility {
int32_t RoofCutoff() { return g_vis.roofCutoff; }
int32_t RoofFloodZ() { return g_vis.roofFloodZ; }
void Reset() { g_vis = VisibilityState{}; }

namespace {
// Kept apart from the roof state: a roof reset (new world, tests) leaves the cut-off that the
// map manager set alone.
struct BelowLand {
    int32_t mode = 0;
    int32_t height = 0;
} g_belowLand;
}  // namespace

void SetBelowLandCutoff(int32_t mode, int32_t height) {
    g_belowLand.mode = mode;
    g_belowLand.height = height;
}
int32_t BelowLandMode() { return g_belowLand.mode; }
int32_t BelowLandHeight() { return g_belowLand.height; }
}  // namespace Visibility

// Recursive fill that carries the lowest roof z found so far. Each cell is entered once, which
// ends the recursion, so the flooded marks must be cleared before a new fill.
int32_t FloodRoof(int32_t minZ, int32_t x, int32_t y, int32_t z) {
    bool& seen = g_vis.flooded[y & 63][x & 63];
    if (seen) return minZ;
    seen = true;
    const CDrawItem* roof = nullptr;
    for (CDrawItem* i = DrawMapThingie::table[y & 63][x & 63]; !IsBadPointer(i); i = i->next) {
        if (!i->IsObject() || i->IsMobile()) continue;
        // z is the height of the roof piece just left, not of the start, so a slope can be
        // followed from 30 to 24 to 18.
        if (!(ItemFlags(i) & kTileRoof) || std::abs(z - i->z) > 6) continue;
        roof = i;
        break;
    }
    if (!roof) return minZ;
    const int32_t rz = roof->z;
    int32_t r = FloodRoof(minZ < rz ? minZ : rz, x - 1, y, rz);
    r = FloodRoof(r, x + 1, y, rz);
    r = FloodRoof(r, x, y - 1, rz);
    return FloodRoof(r, x, y + 1, rz);
}

void ComputeRoofCutoff() {
    const int32_t oldCutoff = g_vis.roofCutoff, oldFlood = g_vis.roofFloodZ;
    g_vis.roofCutoff = Visibility::kNoCutoff;
    g_vis.roofFloodZ = Visibility::kNoCutoff;
    CPlayerMobile* player = LinkedPlayer();
    if (!player) return;
    const int32_t px = player->x, py = player->y, pz = player->z;

    // Finds the lowest object more than 14 above the player in the player's own cell: with the
    // player at 0 and floors at 20 and 40, the level is 20.
    for (CDrawItem* i = DrawMapThingie::table[py & 63][px & 63]; !IsBadPointer(i); i = i->next) {
        if (i->IsLand() || i->IsMobile() || !i->IsObject()) continue;
        if (i->z >= g_vis.roofCutoff || i->z <= pz + 14) continue;
        const uint32_t f = ItemFlags(i);
        if (f & (kTileFoliage | kTileDrawModeA)) continue;
        // Roof pieces that are not surfaces are left to the second scan.
        if ((f & kTileRoof) && !(f & kTileSurface)) continue;
        g_vis.roofCutoff = i->z;
    }
    g_vis.roofFloodZ = g_vis.roofCutoff;

    // The diagonal neighbour is searched only for such roof pieces, and only below the level found
    // so far.
    for (CDrawItem* i = DrawMapThingie::table[(py + 1) & 63][(px + 1) & 63]; !IsBadPointer(i); i = i->next) {
        if (i->IsLand() || i->IsMobile() || !i->IsObject()) continue;
        if (i->z >= g_vis.roofCutoff || i->z <= pz + 14) continue;
        const uint32_t f = ItemFlags(i);
        if (!(f & kTileRoof) || (f & (kTileSurface | kTileDrawModeA))) continue;
        g_vis.roofCutoff = i->z;
        g_vis.roofFloodZ = i->z;
        // Marks left by an earlier fill would stop this one at its first cell.
        std::memset(g_vis.flooded, 0, sizeof g_vis.flooded);
        g_vis.roofFloodZ = FloodRoof(i->z, i->x, i->y, i->z);
    }

    g_vis.foliagePass = true;
    for (CObj* f = WorldLists::foliage.head; f; f = f->foliageNext) {
        if (!f->inList) continue;
        // Read first, because ObjectIsHidden overwrites underRoof during this pass.
        const int32_t before = f->underRoof;
        const bool now = ObjectIsHidden(f);
        if (int32_t(now) != before) InvalidateDrawItem(f);
    }
    g_vis.foliagePass = false;

    g_vis.roofCutoff = g_vis.roofFloodZ;
    // The flood can run down low eaves. With the player at 0, a roof followed from 30 down to 12
    // would cut at 12; the limit keeps the cut-off at 16.
    if (g_vis.roofCutoff < pz + 16) g_vis.roofCutoff = pz + 16;
    if (g_vis.roofCutoff != oldCutoff || g_vis.roofFloodZ != oldFlood) InvalidateScreen();
}

bool ObjectIsHidden(const CObj* o) {
    if (!o->inList || !CObjectManager::GetPlayer()) return true;
    if (Visibility::BelowLandMode() != 0) {
        if (o->z >= Visibility::BelowLandHeight() || LandAboveCutoffBefore(o, true)) return true;
    }
    const uint32_t f = o->GetTileFlags();
    // Under any cut-off, every roof piece is hidden, even one below the level.
    if ((f & kTileRoof) && g_vis.roofCutoff != Visibility::kNoCutoff) return true;
    if (o->z >= g_vis.roofCutoff) return true;
    if (f & kTileNoDraw) return true;
    if (!(f & kTileFoliage)) return false;
    // Outside the foliage pass, the answer is the one stored by the last pass.
    if (!g_vis.foliagePass) return o->underRoof != 0;
    CPlayerMobile* player = LinkedPlayer();
    const bool hidden = player && FoliageHidden(o, player);
    const_cast<CObj*>(o)->underRoof = hidden ? 1 : 0;
    return hidden;
}

bool MobileIsHidden(const CMobile* m) {
    if (!m->inList) return true;
    if (m->IsPlayer()) return false;
    if (m->z >= g_vis.roofCutoff) return true;
    if (Visibility::BelowLandMode() != 0 && LandAboveCutoffBefore(m, false)) return true;
    static constexpr int32_t kCover[5][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 2}};
    // The mobile is hidden only when all five cells are covered; a single open cell shows it.
    for (const auto& d : kCover) {
        bool covered = false;
        for (CDrawItem* i = DrawMapThingie::table[(m->y + d[1]) & 63][(m->x + d[0]) & 63]; !IsBadPointer(i);
             i = i->next) {
            // Cover starts 20 above the mobile, and hidden items give none, so a roof that is cut
            // away does not hide those beneath it. IsMobile is tested before IsHidden, which keeps
            // this function from calling itself through another mobile.
            if (i->z < m->z + 20 || i->IsMobile() || i->IsLand() || i->IsBigMobComponent() || i->IsHidden()) continue;
            if (ItemFlags(i) & (kTileRoof | kTileSurface)) {
                covered = true;
                break;
            }
        }
        if (!covered) return false;
    }
    return true;
}

void DrawTranslucentFoliage(CDrawItem* item, const ScreenRect& clip) {
    if (!item->IsObject()) {
        item->Draw(clip);
        return;
    }
    auto* o = static_cast<CObj*>(item);
    // The translucent mode for this one drawing; foliage with it draws a quarter over the ground.
    const int32_t saved = o->drawMode;
    o->drawMode |= kTileDrawModeB;
    o->Draw(clip);
    // Without this the object would stay translucent in later drawings.
    o->drawMode = saved;
}

bool CLandTile::IsHidden() const {
    // Land exactly at the cut-off height stays visible, while an object at that height is hidden.
    return inList == 0 || (Visibility::BelowLandCutoffOn() && z > Visibility::BelowLandHeight());
}
bool CStretchedLandTile::IsHidden() const {
    if (inList == 0) return true;
    if (!Visibility::BelowLandCutoffOn()) return false;
    const int32_t cut = Visibility::BelowLandHeight();
    // Sloped land goes only when both marked corners are above the cut-off; with one at or below
    // it, the tile is still drawn.
    return cornerZ[firstMarkedCorner] > cut && cornerZ[secondMarkedCorner] > cut;
}
bool CObj::IsHidden() const { return ObjectIsHidden(this); }
bool CMobile::IsHidden() const { return MobileIsHidden(this); }
