/*
 * Keeps the land and statics around a centre tile in being as the centre moves. SetCenter and
 * MoveCenterBy change the centre and, once the player is in the world, call RefreshWindow, which
 * scrolls the draw table, swaps statics in and out by 8 by 8 block and makes the land tiles not
 * there yet. Everything works from g_state: SetFacet replaces its bounds, and its slots remember
 * which blocks have their statics placed. Block reads go through the data cache and prefer a
 * difference record over the plain one.
 */
#include "world/map_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/data_cache.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "graphics/clear_buffer.h"
#include "graphics/dirty_rects.h"
#include "world/draw_item.h"
#include "world/draw_map.h"
#include "world/effect_port.h"
#include "world/land_draw_items.h"
#include "world/visibility.h"
#include "world/art_table.h"
#include "world/facet_table.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/obj_pools.h"
#include "world/objects.h"
#include "world/season_remap.h"
#include "world/tile_data.h"
#include "world/update_range.h"
#include "world/world_windows.h"

namespace {

// Everything the map manager knows, in one place so a restart starts afresh. The bounds
// start as facet 0's.
struct State {
    bool started = false;
    int32_t facet = 0;
    int32_t width = 6144;
    int32_t height = 4096;
    // Land left of rwrap and above bwrap wraps round on itself; the strip from rwrap to width does
    // not. For facet 0 that strip is x 5120 to 6143.
    int32_t rwrap = 5120;
    int32_t bwrap = 4096;
    int32_t blocksAcross = 6144 / 8;
    int32_t blocksDown = 4096 / 8;
    int32_t centerX = 0;
    int32_t centerY = 0;
    int32_t playerZ = 0;
    // Numbers of the blocks whose statics are placed, in no particular order; -1 marks a free
    // slot.
    int32_t slots[MapManager::kWindowSlots];
    // The window origin is counted in blocks, not tiles.
    int32_t windowX = MapManager::kNoWindow;
    int32_t windowY = MapManager::kNoWindow;
    int32_t serverIndex = -1;
    int8_t corners[4] = {};

    // 0 is a real block number, so the slots must not start at zero.
    State() { std::fill(std::begin(slots), std::end(slots), -1); }
};

State g_state;

int32_t BlockCount() { return g_state.blocksAcross * g_state.blocksDown; }

// The bytes of map block n of the current facet (its difference record when the difference
// list names one), or null.
const uint8_t* MapBlockBytes(int32_t n) {
    if (n < 0 || n >= BlockCount() || !CDHDCache::isInitialised()) return nullptr;
    // A result of 0 or more is the record's position in the difference file, which replaces the
    // block number in the read.
    const int32_t diff = CDHDCache::ChunkUsesMapDiff(n, g_state.facet);
    if (diff >= 0) return CDHDCache::GetIndexRecord(GetMapDiffFileNumByFacetId(g_state.facet), diff);
    return CDHDCache::GetIndexRecord(GetMapFileNumByFacetId(g_state.facet), n);
}

bool InsideMap(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < g_state.width && y < g_state.height; }

// Cell (x, y) of a map inside the map; false when its block is missing.
bool ReadCell(int32_t x, int32_t y, MapCell& out) {
    // Callers check InsideMap first, as the block and cell sums expect coordinates that are not
    // negative. On facet 0, tile (10, 20) is block 1 * 512 + 2 = 514, cell 4 * 8 + 2 = 34, so its
    // bytes start at 4 + 3 * 34 = 106.
    const uint8_t* block = MapBlockBytes(MapBlockNumber(x, y, g_state.height));
    if (!block) return false;
    const size_t at = MapBlock::kHeaderSize + MapBlock::kCellSize * MapCellNumber(x, y);
    out.graphic = static_cast<uint16_t>(block[at] | (block[at + 1] << 8));
    out.z = static_cast<int8_t>(block[at + 2]);
    return true;
}

// Land graphic of a cell after the season remap; 0x8001 outside the map or when missing.
uint16_t LandGraphicAt(int32_t x, int32_t y) {
    MapCell cell;
    if (!InsideMap(x, y) || !ReadCell(x, y, cell)) return MapManager::kMissingLand;
    return static_cast<uint16_t>(SeasonRemap(cell.graphic));
}

// The corners run round the tile: the cell itself, then its neighbours at +x, at +x +y and at +y.
// Neighbours past the map edge are wrapped by GetLandZ.
void CornerHeights(int32_t x, int32_t y, int8_t out[4]) {
    static constexpr int32_t kDx[4] = {0, 1, 1, 0};
    static constexpr int32_t kDy[4] = {0, 0, 1, 1};
    if (!InsideMap(x, y)) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    for (int i = 0; i < 4; ++i) out[i] = MapManager::GetLandZ(x + kDx[i], y + kDy[i]);
}

// Whether the ground around a textured cell is level: equal corners and every cell of the
// 4 x 4 neighbourhood at the first corner's z (missing blocks count as level). A
// neighbourhood that leaves the map counts as level (the tile stays flat).
bool IsLevel(int32_t x, int32_t y, const int8_t corners[4]) {
    if (corners[0] != corners[1] || corners[0] != corners[2] || corners[0] != corners[3]) return false;
    for (int32_t ny = y - 1; ny <= y + 2; ++ny)
        for (int32_t nx = x - 1; nx <= x + 2; ++nx) {
            // Rows are scanned from the top, so a cell of another height met before the first
            // outside cell has already answered false.
            if (!InsideMap(nx, ny)) return true;
            MapCell cell;
            if (ReadCell(nx, ny, cell) && cell.z != corners[0]) return false;
        }
    return true;
}

// Makes the land tile of cell (x, y), reading the map at source cell (sx, sy); `outside`
// cells get graphic 580 without a map read.
void CreateTileFrom(int32_t x, int32_t y, int32_t sx, int32_t sy, bool outside) {
    uint16_t graphic = outside ? MapManager::kOutsideStripLand : LandGraphicAt(sx, sy);
    // Drops the top bit, so the missing-land value 0x8001 becomes graphic 1 before it is used for
    // the tile data lookup.
    graphic &= 0x7fff;
    int8_t corners[4];
    CornerHeights(sx, sy, corners);
    const bool textured = GetLandTileData(graphic).texture != 0;
    // Land without a texture is made flat whatever its corners are, and a flat tile takes the z of
    // its first corner.
    if (!textured || IsLevel(sx, sy, corners)) {
        CLandTile* tile = CLandTile::Create();
        tile->Init(graphic, static_cast<int16_t>(x), static_cast<int16_t>(y), corners[0]);
        tile->AddToDrawList();
        return;
    }
    // The shift averages the corners and rounds down: 0, 5, 5, 0 gives 10 >> 2 = 2, and -1, 0, 0,
    // 0 gives -1.
    const int32_t z = (corners[0] + corners[1] + corners[2] + corners[3]) >> 2;
    CStretchedLandTile* tile = CStretchedLandTile::Create();
    tile->Init(graphic, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z), corners);
    tile->AddToDrawList();
}

// The tile keeps the unwrapped x and y, so it lies next to its neighbours round the centre; only
// the map read is wrapped. On facet 0, x -3 reads column 5117. A single add or subtract covers
// coordinates less than one wrap length out of bounds.
void CreateWrappedLandTile(int32_t x, int32_t y) {
    int32_t sx = x, sy = y;
    if (sx < 0)
        sx += g_state.rwrap;
    else if (sx >= g_state.rwrap)
        sx -= g_state.rwrap;
    if (sy < 0)
        sy += g_state.bwrap;
    else if (sy >= g_state.bwrap)
        sy -= g_state.bwrap;
    CreateTileFrom(x, y, sx, sy, false);
}

void CreateLandTile(int32_t x, int32_t y) {
    // Used when the centre is in the strip, whose neighbours beyond its bounds are filler rather
    // than wrapped land: on facet 0, x 5119 counts as outside here.
    const bool outside = x < g_state.rwrap || x >= g_state.width || y < 0 || y >= g_state.bwrap;
    CreateTileFrom(x, y, x, y, outside);
}

bool HasLandTileAt(int32_t x, int32_t y) {
    // Positions 64 tiles apart share a list, so x and y must be compared as well. The mask also
    // works for negative coordinates: -3 & 63 is 61.
    for (CDrawItem* item = DrawMapThingie::table[y & 63][x & 63]; item; item = item->next)
        if (item->IsLand() && item->x == x && item->y == y) return true;
    return false;
}

// Both parts have to go: an unchanged origin would make LoadStatics return early, and a block
// still named in a slot would be passed over. The objects themselves are not released here.
void ForgetWindow() {
    g_state.windowX = g_state.windowY = MapManager::kNoWindow;
    std::fill(std::begin(g_state.slots), std::end(g_state.slots), -1);
    g_state.serverIndex = -1;
}

bool InWindow(int32_t bx, int32_t by, int32_t wx, int32_t wy) {
    return bx >= wx && bx < wx + MapManager::kWindowBlocks && by >= wy && by < wy + MapManager::kWindowBlocks;
}

void ReleasePlacedStatics() {
    for (CObj* obj = WorldLists::placed.head; obj;) {
        // The link is read before Release, after which the object may no longer be on the list.
        // Dynamic objects and multi components are left alone.
        CObj* next = obj->placedNext;
        if (!obj->IsDynamic() && !obj->IsMultiComponent()) obj->Release();
        obj = next;
    }
}

// Adds `offset` to every draw item of the window and puts each back into its list (the cell
// stays: the wrap bounds are multiples of 64).
void ShiftDrawItems(int32_t dx, int32_t dy) {
    InvalidateScreen();
    // The items are gathered first because relinking changes the very lists being walked. All
    // positions are then shifted before the first item is relinked, so no list is rebuilt from a
    // mix of old and new positions.
    std::vector<CDrawItem*> items;
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem* head : row)
            for (CDrawItem* item = head; item; item = item->next) items.push_back(item);
    for (CDrawItem* item : items) {
        item->x = static_cast<int16_t>(item->x + dx);
        item->y = static_cast<int16_t>(item->y + dy);
    }
    for (CDrawItem* item : items) {
        if (item->inList) item->RemoveFromDrawList();
        item->AddToDrawList();
    }
}

void UpdateBelowLandCutoff() {
    // Stays 0 when the centre cell has no land item.
    int32_t landZ = 0;
    for (CDrawItem* item = DrawMapThingie::table[g_state.centerY & 63][g_state.centerX & 63]; item; item = item->next)
        if (item->IsLand()) {
            landZ = item->z;
            break;
        }
    const int32_t height = g_state.playerZ + 16;
    // The cutoff is on while the land at the centre is more than 16 above the player. With the
    // player at z 0 the height is 16, so land at 20 turns it on and land at 16 does not.
    if (height < landZ) {
        if (!Visibility::BelowLandCutoffOn()) {
            ClearGameArea();
            Visibility::SetBelowLandCutoff(1, height);
            InvalidateScreen();
        } else if (Visibility::BelowLandHeight() != height) {
            // Already on: the screen is redrawn only because the player's height has changed.
            Visibility::SetBelowLandCutoff(1, height);
            InvalidateScreen();
        }
    } else if (Visibility::BelowLandCutoffOn()) {
        Visibility::SetBelowLandCutoff(0, Visibility::BelowLandHeight());
        InvalidateScreen();
    }
}

void PlaceStaticsOfBlock(int32_t n, int32_t bx, int32_t by) {
    int32_t length = 0, extra = 0;
    const uint8_t* data = MapManager::GetStaticBlock(n, &length, &extra);
    if (!data) return;
    const ArtTable* art = GetArtTable(ArtTableId::Art);
    for (int32_t at = 0; at + static_cast<int32_t>(StaticRecord::kSize) <= length; at += StaticRecord::kSize) {
        const uint8_t* r = data + at;
        uint16_t graphic = static_cast<uint16_t>(r[0] | (r[1] << 8));
        // Keeps the graphic within 14 bits, the range below the 0x4000 offset added for the art id
        // further down.
        if (graphic >= 0x4000) graphic = 1;
        const uint8_t rx = r[2], ry = r[3];
        const int8_t rz = static_cast<int8_t>(r[4]);
        const uint16_t recordHue = static_cast<uint16_t>(r[5] | (r[6] << 8));
        CObj* obj = NewStaticObj(graphic);
        // From here the graphic is read back from the object, not from the record, so the lookups
        // follow whatever the object holds.
        const TileDataItem& tile = GetItemTileData(obj->graphic);
        if (tile.flags & kTileLightSource) obj->lightId = tile.quality;
        obj->hue = recordHue;
        const uint16_t artId = static_cast<uint16_t>(obj->graphic + 0x4000);
        // Only a record without a hue takes the art table's own. Others go through MakeHue, where
        // 3000 becomes 1 and 0x8000 + 3000 becomes 0x8001; obj->hue keeps the record's value
        // either way.
        if (art && art->Has(artId) && recordHue == 0)
            obj->drawHue = static_cast<uint16_t>(art->GetHue(artId));
        else
            obj->drawHue = MakeHue(recordHue);
        // The record holds a position within its block: block 640 with x 3 is tile 5123. Placing
        // comes last, when the hue and light fields are set.
        obj->PlaceInWorld(static_cast<int16_t>(bx * 8 + rx), static_cast<int16_t>(by * 8 + ry), rz);
    }
}

}  // namespace

namespace MapManager {

void startup() {
    QXReport::message("MapManager::startup: begin.\n");
    // A restart drops the facet, centre and slots of the last run and begins with facet 0's
    // bounds.
    g_state = State{};
    g_state.started = true;
    RunningManagers::Mark("MapManager");
}

void shutdown() {
    // A second call, or one without a startup, does nothing.
    if (!g_state.started) return;
    ReleasePlacedStatics();
    DrawMapThingie::FlushAll();
    Visibility::SetBelowLandCutoff(0, Visibility::BelowLandHeight());
    g_state = State{};
    RunningManagers::Unmark("MapManager");
}

bool isStarted() { return g_state.started; }

void SetFacet(int32_t facet) {
    if (!IsValidFacet(facet)) {
        QXReport::error("MapManager::SetFacet: Unknown facet %d.\n", facet);
        return;
    }
    // Setting the facet already in use keeps the window and the walk queue as they are.
    if (facet == g_state.facet) return;
    g_state.facet = facet;
    g_state.width = GetMapWidthByFacet(facet);
    g_state.height = GetMapHeightByFacet(facet);
    g_state.rwrap = GetMapRWRAPByFacet(facet);
    g_state.bwrap = GetMapBWRAPByFacet(facet);
    g_state.blocksAcross = g_state.width / 8;
    g_state.blocksDown = g_state.height / 8;
    // Slot numbers depend on blocksDown, so those of the old facet could name different blocks
    // under the new bounds.
    ForgetWindow();
    DrawMapThingie::FlushAll();
    Movement::ResetWalkQueue();
    CObjectManager::ClearWorldView();
}

int32_t GetFacet() { return g_state.facet; }

void SetCenter(int32_t x, int32_t y, int32_t z, int32_t serverIndex) {
    InvalidateScreen();
    // An x of -1 means the position is unchanged: only the server index is taken over and the
    // screen redrawn, without a window refresh.
    if (x != -1) {
        g_state.centerX = x;
        g_state.centerY = y;
        g_state.playerZ = z;
    }
    if (serverIndex != g_state.serverIndex) g_state.serverIndex = serverIndex;
    if (CObjectManager::PlayerInWorld() && x != -1) {
        RefreshWindow();
        Effects().DeleteAllMissileGumps();
    }
}

// Stores the position and nothing more; tiles and statics follow at the next RefreshWindow.
void PlaceCenter(int32_t x, int32_t y, int32_t z) {
    g_state.centerX = x;
    g_state.centerY = y;
    g_state.playerZ = z;
}

void MoveCenterBy(int32_t dx, int32_t dy, int32_t z) {
    g_state.centerX += dx;
    g_state.centerY += dy;
    // Centre minus step is the old x, so wrapping applies only to a step that began left of rwrap.
    // On facet 0, a step from 5119 to 5120 puts the centre at 0 and shifts the draw items by
    // -5120, which keeps them in place relative to the centre.
    if (g_state.centerX - dx < g_state.rwrap) {
        if (g_state.centerX >= g_state.rwrap) {
            g_state.centerX -= g_state.rwrap;
            ShiftDrawItems(-g_state.rwrap, 0);
        } else if (g_state.centerX < 0) {
            g_state.centerX += g_state.rwrap;
            ShiftDrawItems(g_state.rwrap, 0);
        }
        if (g_state.centerY >= g_state.bwrap) {
            g_state.centerY -= g_state.bwrap;
            ShiftDrawItems(0, -g_state.bwrap);
        } else if (g_state.centerY < 0) {
            g_state.centerY += g_state.bwrap;
            ShiftDrawItems(0, g_state.bwrap);
        }
    }
    g_state.playerZ = z;
    if (CObjectManager::PlayerInWorld()) {
        RefreshWindow();
        // Out-of-range colouring follows the centre: what entered or left the range with this
        // step is drawn again in its new look (a wrap above has redrawn everything already).
        if (GetColorOutOfRange()) {
            const int32_t range = CObjectManager::GetPlayer()->GetViewRange();
            // After a wrap, centre minus step is the old centre in the new coordinates, such as -1
            // instead of 5119, so both ranges lie side by side.
            InvalidateRangeChanges(g_state.centerX - dx, g_state.centerY - dy, range, g_state.centerX, g_state.centerY,
                                   range, MarkOutside::No);
        }
    }
}

void LoadStatics() {
    // The shift rounds down where a division would round towards zero: -3 >> 3 is -1, not 0, so
    // windows reaching past the map edge start at the right block. Steps that leave the origin
    // unchanged end at the test below.
    const int32_t wx = (g_state.centerX - kViewRadius) >> 3;
    const int32_t wy = (g_state.centerY - kViewRadius) >> 3;
    if (wx == g_state.windowX && wy == g_state.windowY) return;

    for (CObj* obj = WorldLists::placed.head; obj;) {
        CObj* next = obj->placedNext;
        // Statics that left the window go together with their slots below. If only one of the two
        // were dropped, a block coming back would be missing its statics or have them twice.
        if (!obj->IsDynamic() && !obj->IsMultiComponent() && !InWindow(obj->x >> 3, obj->y >> 3, wx, wy))
            obj->Release();
        obj = next;
    }
    for (int32_t& slot : g_state.slots)
        if (slot >= 0 && !InWindow(slot / g_state.blocksDown, slot % g_state.blocksDown, wx, wy)) slot = -1;

    for (int32_t by = wy; by < wy + kWindowBlocks; ++by)
        for (int32_t bx = wx; bx < wx + kWindowBlocks; ++bx) {
            if (bx < 0 || by < 0 || bx >= g_state.blocksAcross || by >= g_state.blocksDown) continue;
            const int32_t n = bx * g_state.blocksDown + by;
            // A block still in a slot has its statics in the world; placing it again would double
            // them.
            if (std::find(std::begin(g_state.slots), std::end(g_state.slots), n) != std::end(g_state.slots)) continue;
            PlaceStaticsOfBlock(n, bx, by);
            // A block without statics takes a slot as well, which saves reading it again while it
            // stays in the window.
            int32_t* free = std::find(std::begin(g_state.slots), std::end(g_state.slots), -1);
            if (free != std::end(g_state.slots)) *free = n;
        }
    g_state.windowX = wx;
    g_state.windowY = wy;
}

void RefreshWindow() {
    // Land tiles that are still there are kept, so an ordinary step makes only the newly exposed
    // edge of the square. The centre alone decides for the whole square whether land is read
    // wrapped or with filler.
    DrawMapThingie::Scroll();
    LoadStatics();
    const bool wrapped = g_state.centerX < g_state.rwrap;
    for (int32_t y = g_state.centerY - kViewRadius; y <= g_state.centerY + kViewRadius; ++y)
        for (int32_t x = g_state.centerX - kViewRadius; x <= g_state.centerX + kViewRadius; ++x) {
            if (HasLandTileAt(x, y)) continue;
            if (wrapped)
                CreateWrappedLandTile(x, y);
            else
                CreateLandTile(x, y);
        }
    WorldViews::Current().RadarChanged();
    // Must follow the loop above, since it looks for the land tile under the centre.
    UpdateBelowLandCutoff();
}

// Nothing is rebuilt here; land and statics return with the next RefreshWindow.
void InvalidateBlocks() {
    ForgetWindow();
    DrawMapThingie::FlushAll();
}

int32_t GetCenterX() { return g_state.centerX; }
int32_t GetCenterY() { return g_state.centerY; }
int32_t GetPlayerZ() { return g_state.playerZ; }
int32_t GetServerIndex() { return g_state.serverIndex; }
int32_t GetMapWidth() { return g_state.width; }
int32_t GetMapHeight() { return g_state.height; }
int32_t GetRWRAP() { return g_state.rwrap; }
int32_t GetBWRAP() { return g_state.bwrap; }
int32_t GetBlocksAcross() { return g_state.blocksAcross; }
int32_t GetBlocksDown() { return g_state.blocksDown; }

int32_t GetDistanceTo(MapPoint a, int32_t x, int32_t y) {
    const int32_t rwrap = g_state.rwrap, bwrap = g_state.bwrap;
    // The strip and the wrapping land are separate areas, so no distance is measured between them.
    if ((a.x >= rwrap) != (x >= rwrap)) return kFarDistance;
    int32_t dx = std::abs(a.x - x), dy = std::abs(a.y - y);
    if (a.x < rwrap) {
        // Takes the shorter way round: on facet 0, x 5118 and x 2 are 5116 apart directly but 4
        // across the wrap. The result is the larger of the two axes, so a diagonal step counts as
        // 1.
        dx = std::min(dx, rwrap - dx);
        dy = std::min(dy, bwrap - dy);
    }
    return std::max(dx, dy);
}

int32_t GetDistance(MapPoint a, MapPoint b) { return GetDistanceTo(a, b.x, b.y); }

int8_t GetLandZ(int32_t x, int32_t y) {
    // Wraps once over the full map size, not over rwrap and bwrap: on facet 0, x -1 reads column
    // 6143. Coordinates still outside after that, and missing blocks, give 0.
    if (x < 0) x += g_state.width;
    if (y < 0) y += g_state.height;
    if (x >= g_state.width) x -= g_state.width;
    if (y >= g_state.height) y -= g_state.height;
    MapCell cell;
    if (!InsideMap(x, y) || !ReadCell(x, y, cell)) return 0;
    return cell.z;
}

const int8_t* GetTileCornerHeights(int32_t x, int32_t y) {
    // The four heights live in one shared buffer that the next call overwrites; copy them to keep
    // them.
    CornerHeights(x, y, g_state.corners);
    return g_state.corners;
}

uint16_t GetLandGraphic(int32_t x, int32_t y) { return LandGraphicAt(x, y); }

bool GetMapBlock(int32_t block, MapBlock& out) {
    const uint8_t* bytes = MapBlockBytes(block);
    // The size passed is fixed, so the result depends only on whether the block was found.
    return bytes && DecodeMapBlock(bytes, MapBlock::kSize, out);
}

const uint8_t* GetStaticBlock(int32_t block, int32_t* length, int32_t* extra) {
    int32_t len = 0, ext = 0;
    // Cleared up front so that every null return leaves both outputs at 0.
    if (length) *length = 0;
    if (extra) *extra = 0;
    if (block < 0 || block >= BlockCount() || !CDHDCache::isInitialised()) return nullptr;
    const int32_t f = g_state.facet;
    const int32_t diff = CDHDCache::ChunkUsesStaticDiff(block, f);
    const uint8_t* data = diff >= 0 ? CDHDCache::GetCacheItem(GetStaticDiffIndexFileNumByFacetId(f),
                                                              GetStaticDiffFileNumByFacetId(f), diff, &len, &ext)
                                    : CDHDCache::GetCacheItem(GetStaticIndexFileNumByFacetId(f),
                                                              GetStaticFileNumByFacetId(f), block, &len, &ext);
    if (!data || len <= 0) return nullptr;
    // Whole records only: a trailing partial record is never read.
    len -= len % static_cast<int32_t>(StaticRecord::kSize);
    // Fewer than 7 bytes count as no statics, while 20 bytes are reported as 14.
    if (len == 0) return nullptr;
    if (length) *length = len;
    if (extra) *extra = ext;
    return data;
}

bool IsPathClear(MapPoint3 from, MapPoint3 to, uint32_t mask) {
    if (from.x == to.x && from.y == to.y && from.z == to.z) return true;
    const int64_t n = std::max(std::abs(int64_t{to.x} - from.x), std::abs(int64_t{to.y} - from.y));
    // A purely vertical line counts as clear without a look at what lies between; returning here
    // also keeps n from dividing by zero below.
    if (n == 0) return true;
    // 16.16 fixed point in 64 bits: the products and running sums never overflow.
    const int64_t sx = (int64_t{to.x} - from.x) * 65536 / n;
    const int64_t sy = (int64_t{to.y} - from.y) * 65536 / n;
    const int64_t sz = (int64_t{to.z} - from.z) * 65536 / n;
    int64_t px = int64_t{from.x} * 65536, py = int64_t{from.y} * 65536, pz = int64_t{from.z} * 65536;
    // Takes one step per tile of the longer horizontal axis and leaves both end points untested.
    // From (0, 0, 0) to (4, 2, 8) it looks at (1, 0, 2), (2, 1, 4) and (3, 1, 6), each coordinate
    // rounded down; neighbouring tiles have nothing between them.
    for (int64_t i = 1; i < n; ++i) {
        px += sx;
        py += sy;
        pz += sz;
        CObj* obj = CObjectManager::FindObjectAt(static_cast<int32_t>(px >> 16), static_cast<int32_t>(py >> 16),
                                                 static_cast<int32_t>(pz >> 16));
        if (obj && (obj->GetTileFlags() & mask)) return false;
    }
    return true;
}

int32_t GetBelowLandMode() { return Visibility::BelowLandMode(); }
int32_t GetBelowLandHeight() { return Visibility::BelowLandHeight(); }

int32_t WindowStartX() { return g_state.windowX; }
int32_t WindowStartY() { return g_state.windowY; }
// Points at the live slots, so the contents change with the next load or reset.
const int32_t* WindowSlots() { return g_state.slots; }

}  // namespace MapManager
