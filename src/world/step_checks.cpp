/*
 * Answers whether the player may step in a direction and at what height the step ends. CheckStep
 * starts from the player's position plus the queued steps and asks FindStandingZ about the target
 * tile and, for a diagonal, the tiles on both sides of it. FindStandingZ gets the reachable
 * heights from the tile being left through GetNeighbourHeights, and the layers of the target from
 * CollectTileSurfaces. The walk mode decides what those layers block. GetZVal stands apart and
 * derives heights on a land tile from its four corners.
 */
#include "world/step_checks.h"

#include <algorithm>
#include <cstdlib>

#include "world/draw_item.h"
#include "world/draw_map.h"
#include "world/land_draw_items.h"
#include "platform/message_box.h"
#include "world/map_manager.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "world/house_design.h"

// Directions run clockwise from 0, straight up in y. Even ones are straight and odd ones diagonal,
// which CheckStep relies on when it tests the low bit.
const int32_t kDirDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int32_t kDirDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

namespace {

constexpr int32_t kPlayerHeight = 16;
constexpr int32_t kStepUp = 2;
constexpr uint32_t kLandBlocks = 0x40;
constexpr uint32_t kWaterFlag = 0x80;
constexpr uint32_t kDoorFlag = 0x20000000;
constexpr uint16_t kSeaMountGraphic = 0x3EB3;
constexpr uint16_t kGhostBody = 987;
constexpr int32_t kMountLayer = 25;
constexpr uint8_t kPassesMobiles = 0x10;

bool IsSkippedLand(int32_t graphic) { return graphic == 2 || (graphic >= 430 && graphic <= 437) || graphic == 475; }

bool IsGhostPassable(int32_t graphic) {
    return graphic == 1682 || graphic == 1781 || graphic == 1782 || graphic == 2118 || graphic == 2163;
}

bool IsAlwaysPassableDynamic(int32_t graphic) { return (graphic >= 14662 && graphic <= 14692) || graphic == 130; }

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// False means the array is full and the entry was dropped; the collector then stops and returns
// what it has.
bool Add(TileSurfaceEntry* out, int32_t& count, int16_t kind, int32_t z, int32_t top, int32_t height,
         CDrawItem* object) {
    if (count >= Movement::kMaxSurfaces) return false;
    out[count++] = TileSurfaceEntry{kind, Clamp16(z), Clamp16(top), Clamp16(height), object};
    return true;
}

// Adds or subtracts one map size at most, enough for a position just over the edge: with a width
// of 100, x -1 becomes 99. Nothing is wrapped while the centre itself lies at or beyond rwrap.
void WrapIntoBounds(int32_t& x, int32_t& y) {
    const int32_t rwrap = MapManager::GetRWRAP(), bwrap = MapManager::GetBWRAP();
    if (MapManager::GetCenterX() >= rwrap) return;
    if (x < 0)
        x += rwrap;
    else if (x >= rwrap)
        x -= rwrap;
    if (y < 0)
        y += bwrap;
    else if (y >= bwrap)
        y -= bwrap;
}

}  // namespace

namespace Movement {

WalkMode GetWalkMode() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player) return WalkMode::Normal;
    WalkMode mode = WalkMode::Normal;
    if (player->IsDead()) {
        mode = WalkMode::Ghost;
    } else if (const CDynamicObj* mount = player->GetLayerItem(kMountLayer);
               mount && mount->graphic == kSeaMountGraphic) {
        mode = WalkMode::Water;
    }
    // Tested last, so this body overrides the sea mount as well.
    if (!StepRules::Current().PrivilegedClient() && player->graphic == kGhostBody) mode = WalkMode::Ghost;
    return mode;
}

// Fills out, which must hold kMaxSurfaces entries, in chain order; FindStandingZ does its own
// sorting.
int32_t CollectTileSurfaces(TileSurfaceEntry* out, int32_t x, int32_t y, WalkMode mode) {
    int32_t count = 0;
    for (CDrawItem* item = DrawMapThingie::table[y & 63][x & 63]; item; item = item->next) {
        // The table repeats every 64 tiles, so x 6 and x 70 share a chain and the real coordinates
        // must be compared.
        if (item->x != x || item->y != y || item->IsMissile()) continue;
        if (item->IsLand()) {
            const int32_t graphic = LandGraphicOf(item);
            if (IsSkippedLand(graphic)) continue;
            const uint32_t flags = GetLandTileData(graphic).flags;
            int16_t kind = 0;
            // Water mode turns the land test round: water is walkable and everything else is not.
            if (mode == WalkMode::Water)
                kind = (flags & kWaterFlag) ? 7 : 1;
            else
                kind = (flags & kLandBlocks) ? 1 : 7;
            const int32_t low = item->GetLowZ(), top = item->GetTopZ();
            if (!Add(out, count, kind, low, top, top - low, item)) return count;
            continue;
        }
        // Mobiles are left out here because the list walk further down handles them by its own
        // rules.
        if (!item->IsObject() || item->IsPlayer() || item->IsMobile()) continue;
        auto* obj = static_cast<CObj*>(item);
        const uint32_t f = obj->GetTileFlags();
        int16_t kind = 0;
        if (mode == WalkMode::Water) {
            if (!(f & kWaterFlag)) continue;
            kind = 6;
        } else {
            // A surface also blocks, since nobody can pass up through it; a blocking tile gets no
            // standing bits, so its top is no place to stand.
            if (f & (kTileBlocking | kTileSurface)) kind = TileSurfaceEntry::kBlocks;
            if (!(f & kTileBlocking)) {
                if (f & kTileSurface) kind |= TileSurfaceEntry::kSurface;
                if (f & kTileHalfHeight) kind |= TileSurfaceEntry::kStair;
            }
            const bool dynamicObj = obj->IsDynamic();
            // Clearing just the blocking bit lets a ghost through while a surface can keep its
            // standing bit.
            if (mode == WalkMode::Ghost &&
                (IsGhostPassable(obj->graphic) || (dynamicObj && obj->IsMovable()) || (f & kDoorFlag)))
                kind &= ~TileSurfaceEntry::kBlocks;
            if (dynamicObj && IsAlwaysPassableDynamic(obj->graphic)) kind &= ~TileSurfaceEntry::kBlocks;
        }
        if (kind == 0) continue;
        if (!Add(out, count, kind, obj->z, obj->GetTopZ(), obj->GetHeight(), obj)) return count;
    }

    // Other mobiles stand in the way of a tired player on the first facet.
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (MapManager::GetFacet() != 0 || (player && (player->statusFlags & kPassesMobiles))) return count;
    for (CMobile* m = WorldLists::mobiles.head; m; m = m->mobNext) {
        if (m == player || m->IsPlayer() || m->detached || m->x != x || m->y != y) continue;
        if (mode == WalkMode::Ghost) continue;
        if (mode == WalkMode::Water) {
            if (!Add(out, count, 0, m->z, m->z + kPlayerHeight, kPlayerHeight, nullptr)) return count;
            continue;
        }
        // Anything short of full stamina counts as tired. Dead mobiles and those with the pass
        // flag do not block even then.
        const bool tired = player && player->stamina != player->maxStamina;
        if (tired && !m->IsDead() && !(m->statusFlags & kPassesMobiles))
            if (!Add(out, count, TileSurfaceEntry::kBlocks, m->z, m->z + kPlayerHeight, kPlayerHeight, nullptr))
                return count;
    }
    return count;
}

// x and y name the target tile; stepping back against the direction finds the tile being left. low
// is the highest support there at or below z, and high is the greatest height a step may climb to.
// On flat ground at 0 this gives 0 and 2.
void GetNeighbourHeights(int32_t* low, int32_t* high, int32_t x, int32_t y, int32_t z, int32_t direction,
                         WalkMode mode) {
    const int32_t d = direction & 7;
    TileSurfaceEntry entries[kMaxSurfaces];
    const int32_t n = CollectTileSurfaces(entries, x - kDirDx[d], y - kDirDy[d], mode);
    int32_t lo = -128, hi = z;
    for (int32_t i = 0; i < n; ++i) {
        const TileSurfaceEntry& e = entries[i];
        if (e.object && e.object->IsLand() && e.top <= z) {
            const int32_t edge = e.object->GetEdgeZ(d);
            lo = std::max(lo, edge);
            hi = std::max(hi, edge);
            continue;
        }
        if ((e.kind & TileSurfaceEntry::kBlocks) && e.top <= z) lo = std::max<int32_t>(lo, e.top);
        // Standing on a stair opens its full height: one with z 0, height 10 and top 5, left from
        // z 5, raises high to 12 and lets low drop to 0.
        if ((e.kind & TileSurfaceEntry::kStair) && e.top == z) {
            hi = std::max<int32_t>(hi, e.z + e.height);
            lo = std::min<int32_t>(lo, e.z);
        }
    }
    *low = lo;
    *high = hi + kStepUp;
}

// Looks for a gap of at least 16 between solid layers with a reachable surface or stair under it,
// and takes the one nearest to z. During house design the step is accepted at the current height.
bool FindStandingZ(int32_t x, int32_t y, int32_t z, int32_t direction, WalkMode mode, int32_t* out) {
    if (HouseDesign::IsActive()) {
        *out = z;
        return true;
    }
    int32_t low = 0, high = 0;
    GetNeighbourHeights(&low, &high, x, y, z, direction, mode);
    // z is lifted to the support under the player, so distances are measured from there.
    if (z < low) z = low;

    TileSurfaceEntry entries[kMaxSurfaces + 1];
    int32_t n = CollectTileSurfaces(entries, x, y, mode);
    // The scan below needs the layers from bottom to top, as it compares each blocking layer with
    // the highest top seen before it.
    std::stable_sort(entries, entries + n, [](const TileSurfaceEntry& a, const TileSurfaceEntry& b) {
        return a.z != b.z ? a.z < b.z : a.height < b.height;
    });
    // A closing lid above the highest map z, so open sky is tested as a gap too; the array has one
    // spare slot for it.
    entries[n++] = TileSurfaceEntry{TileSurfaceEntry::kBlocks, 128, 128, 128, nullptr};

    // With low 0 and high 2, take a solid floor at 0 under a roof from 20 to 23. At the roof the
    // gap is 20, so the floor is accepted. With the roof from 10 to 13 the gap is too small, and
    // at the lid the floor lies below the raised floor value, so the step fails.
    int32_t best = 1000000, answer = -128, floor = -128, ceiling = low;
    for (int32_t i = 0; i < n; ++i) {
        const TileSurfaceEntry& e = entries[i];
        if (!(e.kind & TileSurfaceEntry::kBlocks)) continue;
        if (e.z - ceiling >= kPlayerHeight && i != 0) {
            for (int32_t j = i - 1; j >= 0; --j) {
                const TileSurfaceEntry& c = entries[j];
                const bool surface = (c.kind & TileSurfaceEntry::kSurface) != 0;
                const bool stair = (c.kind & TileSurfaceEntry::kStair) != 0;
                if (!surface && !stair) continue;
                if (c.top < floor || e.z - c.top < kPlayerHeight) continue;
                // A surface must have its top within reach, but a stair needs just its base there,
                // so its top may lie above high.
                if (!((surface && c.top <= high) || (stair && c.z <= high))) continue;
                const int32_t distance = std::abs(z - c.top);
                if (distance < best) {
                    best = distance;
                    answer = c.top;
                }
            }
        }
        ceiling = std::max<int32_t>(ceiling, e.top);
        floor = std::max<int32_t>(floor, e.top);
    }
    *out = answer;
    // -128 doubles as "nothing found", so *out holds no usable height when this is false.
    return answer != -128;
}

bool FindStandingZ(int32_t x, int32_t y, int32_t z, int32_t direction, int32_t* out) {
    return FindStandingZ(x, y, z, direction, GetWalkMode(), out);
}

// True means the request is worth making, as a step or as a mere turn. *outZ is written only when
// a step is possible, so a caller must not rely on it after a turn.
bool CheckStep(int32_t* direction, int32_t* outZ, StepCheck check) {
    // The facing the walk queue will leave the player in: its last entry's, else the player's.
    const WalkQueue& queue = Movement::Queue();
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    const int32_t last =
        (queue.count > 0 ? queue.entries[queue.count - 1].direction : (player ? player->direction : 0)) & 7;
    int32_t d = *direction & 7;
    if (check == StepCheck::TurnOnly) return d != last;

    int32_t x = MapManager::GetCenterX(), y = MapManager::GetCenterY(), z = MapManager::GetPlayerZ();
    // Steps the server has not acknowledged yet start the check from where they end.
    for (int32_t i = 0; i < queue.count && i < WalkQueue::kCapacity; ++i) {
        const WalkQueueEntry& e = queue.entries[i];
        // Acknowledged entries are passed over so that they are not counted twice, and turns
        // because they move nobody.
        if (e.acknowledged || !e.IsMove()) continue;
        const int32_t sd = e.direction & 7;
        x += kDirDx[sd];
        y += kDirDy[sd];
        z = e.targetZ;
    }
    WrapIntoBounds(x, y);

    if ((d & 1) == 0) {
        int32_t nz = 0;
        if (FindStandingZ(x + kDirDx[d], y + kDirDy[d], z, d, &nz)) {
            *outZ = nz;
            return true;
        }
        // A blocked step still counts when it turns the player to a new facing.
        return d != last;
    }

    // For direction 7 the sides are 6 and 0. The diagonal needs the target and both sides open, so
    // that corners are not cut; otherwise the player slides to the clockwise side first, then to
    // the other, and *direction is changed to match.
    const int32_t da = (d - 1) & 7, db = (d + 1) & 7;
    int32_t targetZ = 0, sideAZ = 0, sideBZ = 0;
    bool blocked = !FindStandingZ(x + kDirDx[d], y + kDirDy[d], z, d, &targetZ);
    const bool passA = FindStandingZ(x + kDirDx[da], y + kDirDy[da], z, da, &sideAZ);
    if (!passA) blocked = true;
    const bool passB = FindStandingZ(x + kDirDx[db], y + kDirDy[db], z, db, &sideBZ);
    if (passB && !blocked) {
        *outZ = targetZ;
        return true;
    }
    if (passB) {
        *direction = db;
        *outZ = sideBZ;
        return true;
    }
    if (passA) {
        *direction = da;
        *outZ = sideAZ;
        return true;
    }
    return d != last;
}

}  // namespace Movement

// Offset 0 is the centre, 2 the edge or corner in theDir, and 1 halfway between. With corners 0,
// 4, 8, 4, diagonal set and direction 2, the centre is 4, the edge (4 + 8) >> 1 = 6 and the
// halfway point 5.
int32_t GetZVal(const int8_t corners[4], bool diagonal, int32_t theOffset, int32_t theDir) {
    static bool s_offsetReported = false;
    const int32_t centre = diagonal ? (corners[0] + corners[2]) >> 1 : (corners[1] + corners[3]) >> 1;
    if (theOffset == 0) return centre;
    if (theOffset != 1 && theOffset != 2) {
        // This message is shown once per run, while the one for a bad direction appears on each
        // such call.
        if (!s_offsetReported) {
            s_offsetReported = true;
            qxp::ShowMessageBox("Someone tried to call GetZVal with theOffset not between 0 and 2", "Bugger");
        }
        return centre;
    }
    if (theDir < 0 || theDir > 7) {
        qxp::ShowMessageBox("Someone tried to call GetZVal with theDir not between 0 and 7", "Bugger");
        return centre;
    }
    int32_t point = 0;
    // Even directions take the middle of an edge, odd ones a corner. The mask closes the ring:
    // direction 6 uses corners 3 and 0, and direction 7 uses corner 0.
    if ((theDir & 1) == 0)
        point = (corners[theDir / 2] + corners[(theDir / 2 + 1) & 3]) >> 1;
    else
        point = corners[((theDir - 1) / 2 + 1) & 3];
    return theOffset == 2 ? point : (centre + point) >> 1;
}
