// The tools of house design: the marks that follow the mouse, the placement rules and what a
// click of each tool does to the house (sent to the server and shown locally at once).
#include <algorithm>

#include "graphics/display.h"
#include "world/draw_item.h"
#include "world/multi_preview.h"
#include "world/picking.h"
#include "world/house_design.h"
#include "world/multis.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/world_windows.h"

namespace {

// What the tracking saw last, so a mouse that stays on one tile (or object) costs nothing.
int32_t g_lastTileX = -1;
int32_t g_lastTileY = -1;
// Compared by address only and never dereferenced, since the object may have been removed in the
// meantime.
const CDrawItem* g_lastErased = nullptr;

void Redraw(const CDrawItem* item) {
    if (item && item->inList) InvalidateDrawItem(item);
}

// Null for a missing house as well as a missing list, so callers need one test for both.
CMultiCompList* ListOf(CDynamicObj* house) { return house ? house->multiData : nullptr; }

// A mark is known by world position and graphic, not by hue, so two identical components on one
// spot share a mark. The pointer goes into the vector and is good only until a mark is added or
// erased.
HouseComponentPlacement* FindMark(std::vector<HouseComponentPlacement>& marks, const CObj* o) {
    for (HouseComponentPlacement& m : marks)
        if (m.x == o->x && m.y == o->y && m.z == o->z && m.graphic == o->graphic) return &m;
    return nullptr;
}

// Changes made through this reference land directly in the list that Marks() refers to.
std::vector<HouseComponentPlacement>& MutableMarks() {
    return const_cast<std::vector<HouseComponentPlacement>&>(HouseDesign::Marks());
}

// Marks with the illegal hue stay, because the tracking calls this for each component the mouse
// does not affect and would otherwise wipe them as the mouse moves.
void Unmark(const CObj* o) {
    auto& marks = MutableMarks();
    HouseComponentPlacement* m = FindMark(marks, o);
    if (!m || m->hue == HouseMarkHue::kIllegal) return;
    marks.erase(marks.begin() + (m - marks.data()));
    Redraw(o);
}

// Reuses an existing mark and changes its hue, which keeps the list to one mark per position and
// graphic.
void Mark(const CObj* o, uint16_t hue) {
    auto& marks = MutableMarks();
    if (HouseComponentPlacement* m = FindMark(marks, o))
        m->hue = hue;
    else
        marks.push_back({o->graphic, hue, o->x, o->y, o->z});
    Redraw(o);
}

// The footprint of a staircase multi at a tile: the multi's component bounds (without the
// steps row a foundation has) moved to the tile.
bool StairsFootprint(int32_t multiId, int32_t tx, int32_t ty, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1,
                     int32_t* count) {
    const uint8_t* records = nullptr;
    int32_t n = 0;
    // The count must be above 0, or the extreme start values below would be returned as bounds. On
    // failure the outputs are left untouched.
    if (multiId <= 0 || !MzoroVanager::GetComponentCount(multiId, &records, &n) || n <= 0) return false;
    int32_t a = INT32_MAX, b = INT32_MAX, c = INT32_MIN, d = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        const MultiComponent r = MzoroVanager::ReadRecord(records, i);
        a = std::min<int32_t>(a, r.x);
        b = std::min<int32_t>(b, r.y);
        c = std::max<int32_t>(c, r.x);
        d = std::max<int32_t>(d, r.y);
    }
    *x0 = a + tx;
    *y0 = b + ty;
    *x1 = c + tx;
    *y1 = d + ty;
    *count = n;
    return true;
}

bool Flat(uint16_t graphic) { return IsFlatHousePiece(graphic); }

// Goes through the whole component list, marks what the selected piece would affect at the tile
// under the mouse and unmarks the rest, then tints the preview. The house and its list must exist;
// TrackMouse checks that first.
void UpdatePlacementMarks(CDynamicObj* house, int32_t px, int32_t py, int32_t force) {
    int32_t tx = -1, ty = -1;
    HouseDesign::TileUnderPoint(px, py, &tx, &ty);
    // A nonzero force gets past this when the house has changed while the mouse stayed on its
    // tile.
    if (tx == g_lastTileX && ty == g_lastTileY && force == 0) return;
    g_lastTileX = tx;
    g_lastTileY = ty;
    const int32_t tool = HouseDesign::GetTool();
    const int32_t floor = HouseDesign::GetCurrentFloor();
    int32_t lo = 0, hi = 0;
    // A stair piece on floor 1 is looked up in the range of floor 0, because PlaceSelected puts it
    // at the base of floor 0.
    HouseDesign::GetFloorZRange(tool == kHouseToolStairPiece && floor == 1 ? 0 : floor, &lo, &hi);
    // Stairs reach into the storey above; CanPlaceAt widens its box by the same 20.
    if (tool == kHouseToolStairs) hi += 20;
    const int32_t selected = HouseDesign::GetSelected();
    // With the stairs tool the selection is a multi id and not a graphic, so it must not be tested
    // as one.
    const bool flatSelected = tool != kHouseToolStairs && selected > 0 && Flat(static_cast<uint16_t>(selected));
    int32_t fx0 = 0, fy0 = 0, fx1 = -1, fy1 = -1, n = 0;
    // Without a footprint the box is made empty, its right end before its left, so no component is
    // hit.
    if (tool == kHouseToolStairs && !StairsFootprint(selected, tx, ty, &fx0, &fy0, &fx1, &fy1, &n)) fx1 = fx0 - 1;
    for (CMultiCompList::Node* node = house->multiData->head; node; node = node->next) {
        CObj* part = node->part;
        if (!part) continue;
        const bool flatComp = part->GetHeight() <= 1;
        // Outside the stairs tool only tall components under a tall selection are marked. A flat
        // part, or any part while a flat piece is selected, loses its mark.
        if ((flatComp || flatSelected) && tool != kHouseToolStairs) {
            Unmark(part);
            continue;
        }
        bool hit = false;
        if (tool == kHouseToolStairs)
            hit =
                part->x >= fx0 && part->x <= fx1 && part->y >= fy0 && part->y <= fy1 && part->z >= lo && part->z <= hi;
        else
            hit = part->x == tx && part->y == ty && part->z >= lo && part->z <= hi && part->graphic != selected;
        if (!hit) {
            Unmark(part);
            continue;
        }
        auto& marks = MutableMarks();
        HouseComponentPlacement* m = HouseDesign::IsActive() ? FindMark(marks, part) : nullptr;
        if (!m) {
            Mark(part, HouseMarkHue::kReplaced);
        } else if (m->hue != HouseMarkHue::kDisplaced && !flatComp && tool == kHouseToolStairs) {
            m->hue = HouseMarkHue::kDisplaced;
            Redraw(part);
        } else if (m->hue != HouseMarkHue::kReplaced && (flatComp || tool != kHouseToolStairs)) {
            m->hue = HouseMarkHue::kReplaced;
            Redraw(part);
        }
    }
    // The preview asks the same CanPlaceAt as the click, so its hue tells beforehand whether the
    // click will be accepted.
    if (CMultiPreview* preview = CMultiPreview::Instance())
        preview->SetHue(HouseDesign::CanPlaceAt(tx, ty) ? 0 : HouseMarkHue::kDisplaced);
}

// At most the picked component is marked, and only inside the height range; the others are
// unmarked. With nothing under the mouse the item is null and matches no part, which clears the
// marks.
void UpdateEraseMark(CDynamicObj* house, int32_t px, int32_t py, int32_t force) {
    CDrawItem* item = PickObjectAtScreenPoint(px, py, PickLand::Ignore);
    if (item == g_lastErased && force == 0) return;
    g_lastErased = item;
    const int32_t floor = HouseDesign::GetCurrentFloor();
    int32_t lo = 0, hi = 0;
    HouseDesign::GetFloorZRange(floor, &lo, &hi);
    // Floors 0 and 1 share an upper limit counted from the base of floor 0, the same one
    // EraseComponent uses.
    if (floor <= 1) hi = HouseDesign::GetFloorBaseZ(0) + 26;
    for (CMultiCompList::Node* node = house->multiData->head; node; node = node->next) {
        CObj* part = node->part;
        if (!part) continue;
        if (part == item && part->z >= lo && part->z <= hi)
            Mark(part, HouseMarkHue::kDisplaced);
        else
            Unmark(part);
    }
}

}  // namespace

void HouseDesign::MousePoint(int32_t* px, int32_t* py) {
    int32_t mx = 0, my = 0;
    HouseBarWindows::Current().MousePosition(mx, my);
    *px = mx - GameAreaOffsetX();
    *py = my - GameAreaOffsetY();
}

// The point is shifted by the floor's pixel offset before the lookup, so the tile found belongs to
// the floor being edited. Both coordinates start at -1, which stands for no tile; both outputs are
// written even when the answer is false.
bool HouseDesign::TileUnderPoint(int32_t px, int32_t py, int32_t* tx, int32_t* ty) {
    int32_t x = -1, y = -1;
    HouseBarWindows::Current().WorldTileAt(px, py + GetFloorPixelOffset(), x, y);
    *tx = x;
    *ty = y;
    return x >= 0 && y >= 0;
}

void HouseDesign::TrackMouse(int32_t force) {
    CDynamicObj* house = House();
    if (!ListOf(house)) return;
    int32_t px = 0, py = 0;
    MousePoint(&px, &py);
    switch (GetTool()) {
    // Force is not passed on here: the erase mark is worked out again when the picked item differs
    // from g_lastErased, which EraseComponent resets.
    case kHouseToolErase: UpdateEraseMark(house, px, py, 0); break;
    case kHouseToolPlace:
    case kHouseToolWall:
    case kHouseToolStairs:
    case kHouseToolStairPiece: UpdatePlacementMarks(house, px, py, force); break;
    default: break;
    }
}

// Sends a click to the action of the current tool. Without a house serial there is no design and
// the click is ignored.
void HouseDesign::OnTargetClick(CDrawItem* clicked) {
    if (HouseSerial() == 0) return;
    CDynamicObj* house = House();
    if (!house) {
        // The house is gone: the design has nothing left to act on.
        ForgetHouse();
        return;
    }
    switch (GetTool()) {
    case kHouseToolPlace:
    case kHouseToolWall:
    case kHouseToolStairPiece: PlaceSelected(house); break;
    case kHouseToolErase: EraseComponent(house, clicked); break;
    case kHouseToolStairs: PlaceStairs(house); break;
    case kHouseToolPick:
        // The picked object need not belong to the house; its graphic only has to be found in the
        // catalogues. The cast is valid only after IsObject.
        if (clicked && clicked->IsObject()) {
            const auto* o = static_cast<const CObj*>(clicked);
            const HouseCatalogueHit hit = FindInCatalogues(o->graphic);
            if (hit.found)
                HouseBarWindows::Current().SelectHouseBarPiece(o->graphic, hit.category, hit.group, hit.page,
                                                               hit.alternate);
        }
        break;
    default: break;
    }
}

// Tells the server first and then makes the same change locally. The tool is armed before any
// check, so this happens for a refused click too.
void HouseDesign::PlaceSelected(CDynamicObj* house) {
    ArmPlaceTool();
    int32_t px = 0, py = 0, tx = -1, ty = -1;
    MousePoint(&px, &py);
    TileUnderPoint(px, py, &tx, &ty);
    if (!CanPlaceAt(tx, ty)) {
        // The mouse has not moved, so force is needed to bring marks and preview up to date.
        TrackMouse(1);
        return;
    }
    // Tiles are world coordinates, while the component list and the commands use offsets from the
    // house.
    const int32_t offX = tx - house->x, offY = ty - house->y;
    const int32_t z = GetTool() == kHouseToolStairPiece ? GetFloorBaseZ(0) : GetFloorBaseZ(GetCurrentFloor());
    const int32_t offZ = z - house->z;
    CMultiCompList* list = ListOf(house);
    const uint16_t graphic = static_cast<uint16_t>(GetSelected());
    // The identical piece at the same offsets is already there, so nothing is sent.
    if (!list ||
        list->Find(static_cast<int16_t>(offX), static_cast<int16_t>(offY), static_cast<int16_t>(offZ), graphic))
        return;
    SendCommand(HouseCommand::kPlace, {graphic, offX, offY});
    PlaceLocal(house, offX, offY, offZ, graphic, 0, 20);
    house->MoveTo(house->x, house->y, house->z);
    house->PlaceMultiComponents(house->x, house->y, house->z);
}

// Clears the place for a piece, then adds it. Only components of the same kind, flat or not flat,
// give way, so a wall leaves the floor under it alone. The range is z to z + extent - 1: z 7 with
// extent 20 covers 7 to 26.
void HouseDesign::PlaceLocal(CDynamicObj* house, int32_t x, int32_t y, int32_t z, uint16_t graphic, uint16_t hue,
                             int32_t extent) {
    bool flatKind = Flat(graphic);
    // Stairs remove flat pieces over two storeys, 7 to 46 for z 7. Tall ones need no removal,
    // since CanPlaceAt has refused a box that holds any, and the tall parts of the same staircase
    // survive the calls for its later parts.
    if (GetTool() == kHouseToolStairs) {
        flatKind = true;
        extent += 20;
    }
    // The node just removed cannot be followed, so the list is fetched again and walked from its
    // head until a pass removes nothing.
    for (bool again = true; again;) {
        again = false;
        CMultiCompList* list = ListOf(house);
        if (!list) return;
        for (CMultiCompList::Node* n = list->head; n; n = n->next) {
            if (!n->part || n->x != x || n->y != y || n->z < z || n->z > z + extent - 1) continue;
            if (Flat(n->part->graphic) != flatKind) continue;
            RemoveComponent(HouseSerial(), {n->part->graphic, n->part->hue, n->x, n->y, n->z});
            again = true;
            break;
        }
    }
    AddComponent(HouseSerial(),
                 {graphic, hue, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)});
}

// The server receives the multi id once, while the local design gets the multi's components one by
// one.
void HouseDesign::PlaceStairs(CDynamicObj* house) {
    ArmStairsTool();
    int32_t px = 0, py = 0, tx = -1, ty = -1;
    MousePoint(&px, &py);
    TileUnderPoint(px, py, &tx, &ty);
    if (!CanPlaceAt(tx, ty)) {
        TrackMouse(1);
        return;
    }
    const int32_t offX = tx - house->x, offY = ty - house->y;
    const int32_t offZ = GetFloorBaseZ(GetCurrentFloor()) - house->z;
    const int32_t multiId = GetSelected();
    SendCommand(HouseCommand::kStairs, {multiId, offX, offY});
    if (!IsActive()) return;
    const uint8_t* records = nullptr;
    int32_t n = 0;
    if (!MzoroVanager::GetComponentCount(multiId, &records, &n)) return;
    for (int32_t i = 0; i < n; ++i) {
        const MultiComponent r = MzoroVanager::ReadRecord(records, i);
        // Record positions are relative to the clicked tile: a component at (0, -1, 5) with
        // offsets (3, 4, 7) goes to (3, 3, 12).
        PlaceLocal(house, offX + r.x, offY + r.y, offZ + r.z, r.graphic, 0, 20);
    }
}

// Removes a clicked component of the house, along with the rest of the staircase if it belonged to
// one.
void HouseDesign::EraseComponent(CDynamicObj* house, CDrawItem* clicked) {
    if (!clicked || !clicked->IsObject()) return;
    ArmEraseTool();
    auto* object = static_cast<CObj*>(clicked);
    const int32_t floor = GetCurrentFloor();
    int32_t lo = 0, hi = 0;
    GetFloorZRange(floor, &lo, &hi);
    if (floor <= 1) {
        lo = GetFloorBaseZ(0);
        hi = lo + 26;
    }
    CMultiCompList* list = ListOf(house);
    if (!list || object->z < lo || object->z > hi) return;
    bool held = false;
    // The click may have hit something that is not part of the house, so the object must be found
    // in the list before a command is sent.
    for (CMultiCompList::Node* n = list->head; n && !held; n = n->next) held = n->part == object;
    if (!held) return;
    const HouseComponentPlacement record{object->graphic, object->hue, static_cast<int16_t>(object->x - house->x),
                                         static_cast<int16_t>(object->y - house->y),
                                         static_cast<int16_t>(object->z - house->z)};
    // The record and this coordinate are copied now, because they are still needed after the
    // removal.
    const int32_t worldY = object->y;
    SendCommand(HouseCommand::kErase, {record.graphic, record.x, record.y, record.z});
    RemoveComponent(HouseSerial(), record);  // `object` is gone from here on
    // A forgotten address could be given to a new object, which the tracking would then take for
    // the one already marked.
    g_lastErased = nullptr;
    FoundationBounds b;
    const bool haveBounds = GetFoundationBounds(&b);
    // On floors 0 and 1 the row at maxY is where CanPlaceAt allows single stair pieces, so those
    // are erased alone. Other stairs take their whole run with them.
    if (IsStairsGraphic(record.graphic) && (floor > 1 || !haveBounds || worldY != b.maxY)) RemoveStairsRun(record);
    // On floor 1 an erased flat piece is replaced at once by graphic 12788 at the same offsets.
    if (floor == 1 && Flat(record.graphic)) AddComponent(HouseSerial(), {12788, 0, record.x, record.y, record.z});
}

// Takes world coordinates and an exact z, and returns the first match. With tall set, flat pieces
// are passed over.
CObj* HouseDesign::FindHouseComponent(int32_t x, int32_t y, int32_t z, bool tall) {
    CMultiCompList* list = ListOf(House());
    if (!list) return nullptr;
    for (CMultiCompList::Node* n = list->head; n; n = n->next)
        if (n->part && n->part->x == x && n->part->y == y && n->part->z == z && (!tall || !Flat(n->part->graphic)))
            return n->part;
    return nullptr;
}

// Works out where the staircase starts from one of its pieces, which EraseComponent has already
// removed, and clears its four tiles.
void HouseDesign::RemoveStairsRun(const HouseComponentPlacement& record) {
    CDynamicObj* house = House();
    if (!house) return;
    int32_t dir = StairDirection(record.graphic);
    if (dir < 0) return;
    const int32_t wx = house->x + record.x, wy = house->y + record.y;
    int32_t wz = house->z + record.z;
    const int32_t base = GetFloorBaseZ(GetCurrentFloor());
    // Each step is 5 high, so this counts the steps below the piece: base 7 and z 12 give 1.
    int32_t steps = (wz - base) / 5;
    // Direction 0 does not tell which way the stairs run, so the pieces above on the same tile are
    // tried, up to step 3. If one is missing or is no stairs piece, the rest of the run stays.
    while (dir == 0 && steps < 3) {
        wz += 5;
        ++steps;
        CObj* next = FindHouseComponent(wx, wy, wz, true);
        if (!next || !IsStairsGraphic(next->graphic)) return;
        dir = StairDirection(next->graphic);
    }
    int32_t sx = record.x, sy = record.y, stepX = 0, stepY = 0;
    // Goes back from the piece to the lowest step, then forward in the climbing direction. In
    // direction 1 with y 5 and 2 steps, the run starts at y 7 and covers 7, 6, 5 and 4.
    switch (dir) {
    case 1:
        sy = record.y + steps;
        stepY = -1;
        break;
    case 3:
        sy = record.y - steps;
        stepY = 1;
        break;
    case 2:
        sx = record.x - steps;
        stepX = 1;
        break;
    case 4:
        sx = record.x + steps;
        stepX = -1;
        break;
    default: return;
    }
    const int32_t floor = GetCurrentFloor();
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t x = sx + stepX * i, y = sy + stepY * i;
        // Flat pieces stay; only the tall ones within the current floor's heights go.
        RemoveTallAt(x, y, false);
        if (floor == 1)
            AddComponent(HouseSerial(), {12788, 0, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                         static_cast<int16_t>(GetFloorBaseZ(1) - house->z)});
    }
}

void HouseDesign::RemoveTallAt(int32_t offX, int32_t offY, bool allKinds) {
    const int32_t floor = GetCurrentFloor();
    // Heights are offsets from the house: 0 to 6 for floor 0, 7 to 26 for floor 1, 27 to 46 for
    // floor 2. From floor 1 up, these match the bands of the design grid, whose floor 0 is floor 1
    // here.
    const int32_t lo = floor == 0 ? 0 : 20 * floor - 13, hi = floor == 0 ? 6 : 20 * floor + 6;
    for (bool again = true; again;) {
        again = false;
        CMultiCompList* list = ListOf(House());
        if (!list) return;
        for (CMultiCompList::Node* n = list->head; n; n = n->next) {
            if (!n->part || n->x != offX || n->y != offY || n->z < lo || n->z > hi) continue;
            if (!allKinds && Flat(n->part->graphic)) continue;
            RemoveComponent(HouseSerial(), {n->part->graphic, n->part->hue, n->x, n->y, n->z});
            again = true;
            break;
        }
    }
}

// The box is in world coordinates with both ends included, and one component of any requested kind
// is enough.
bool HouseDesign::HasComponentInBox(bool tall, bool flat, bool stairs, int32_t x0, int32_t y0, int32_t z0, int32_t x1,
                                    int32_t y1, int32_t z1) {
    CMultiCompList* list = ListOf(House());
    if (!list) return false;
    for (CMultiCompList::Node* n = list->head; n; n = n->next) {
        const CObj* p = n->part;
        if (!p || p->x < x0 || p->x > x1 || p->y < y0 || p->y > y1 || p->z < z0 || p->z > z1) continue;
        const bool isFlat = Flat(p->graphic);
        if ((tall && !isFlat) || (flat && isFlat) || (stairs && IsStairsGraphic(p->graphic))) return true;
    }
    return false;
}

// Decides for the preview as well as for the click, and changes nothing itself.
bool HouseDesign::CanPlaceAt(int32_t x, int32_t y) {
    FoundationBounds b;
    if (!GetFoundationBounds(&b)) return false;
    const int32_t tool = GetTool();
    const int32_t floor = GetCurrentFloor();
    const int32_t max = GetMaxComponents();
    // Doors have their own limit further down, so they are left out of the general count.
    const int32_t ordinary = ComponentCount() - DoorCount();
    const int32_t selected = GetSelected();
    // Single stair pieces go only on the row at maxY, which the other tools may not use, and not
    // in the column at minX.
    if (tool == kHouseToolStairPiece) return x > b.minX && x <= b.maxX && y == b.maxY && floor <= 1 && ordinary < max;
    if (tool == kHouseToolStairs) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, n = 0;
        // On the highest floor there is no storey for stairs to lead to.
        if (selected <= 0 || floor == GetFloorCount()) return false;
        if (!StairsFootprint(selected, x, y, &x0, &y0, &x1, &y1, &n) || n <= 0) return false;
        // The stairs may fill the limit exactly: with a limit of 500 and 480 in use, 20 components
        // fit and 21 do not.
        if (ordinary + n - 1 >= max) return false;
        if (!(x0 > b.minX && y0 > b.minY && x1 <= b.maxX && y1 < b.maxY)) return false;
        int32_t lo = 0, hi = 0;
        GetFloorZRange(floor, &lo, &hi);
        // Tall components in this storey or the next refuse the stairs; flat ones do not, as
        // PlaceLocal removes them.
        return !HasComponentInBox(true, false, false, x0, y0, lo, x1, y1, hi + 20);
    }
    if (tool != kHouseToolPlace && tool != kHouseToolWall) return false;
    if (x < b.minX || x > b.maxX || y < b.minY || y >= b.maxY) return false;
    CMultiCompList* list = ListOf(House());
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!list || !player || selected <= 0) return false;
    const uint16_t piece = static_cast<uint16_t>(selected);
    const CObj* flatOne = nullptr;
    const CObj* tallOne = nullptr;
    for (CMultiCompList::Node* n = list->head; n; n = n->next) {
        const CObj* p = n->part;
        // Only pieces at exactly the player's height are considered, so the answer depends on
        // where the player stands.
        if (!p || p->x != x || p->y != y || p->z != player->z) continue;
        if (IsStairsGraphic(p->graphic)) return false;
        if (Flat(p->graphic))
            flatOne = p;
        else
            tallOne = p;
    }
    const bool pieceDoor = IsDoorOrTeleporter(piece);
    const bool pieceFlat = CHouseSupportTable::IsFlatOrSurface(piece);
    // Exchanging a piece for one of the same kind does not raise the count, so it is allowed
    // before the limits and edge rules are looked at. A door can replace only a door this way,
    // since the two are counted separately.
    if (flatOne && CHouseSupportTable::IsFlatOrSurface(flatOne->graphic) && pieceFlat &&
        IsDoorOrTeleporter(flatOne->graphic) == pieceDoor)
        return true;
    if (tallOne && !CHouseSupportTable::IsFlatOrSurface(tallOne->graphic) && !pieceFlat &&
        IsDoorOrTeleporter(tallOne->graphic) == pieceDoor)
        return true;
    if (!pieceDoor && ordinary >= max) return false;
    // Doors may reach one twentieth of the limit, rounded down: 500 allows 25.
    if (pieceDoor && DoorCount() >= max / 20) return false;
    const CHouseSupportTable& table = CHouseSupportTable::Instance();
    // The corner tile also matches both edge tests below, so it has to be tested first.
    if (x == b.minX && y == b.minY) return table.IsCornerPiece(piece);
    if (x == b.minX) return table.IsWestEdgePiece(piece);
    if (y == b.minY) return table.IsNorthEdgePiece(piece);
    return true;
}
