#include "world/house_design.h"

#include <algorithm>

#include "core/app.h"
#include "world/draw_item.h"
#include "world/multi_preview.h"
#include "world/house_preview_component.h"
#include "world/multi_cache.h"
#include "world/multis.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "world/world_windows.h"
#include "world/world_wire.h"
#include "world/targeting.h"

namespace {

constexpr int32_t kUnknownZ = -999;
constexpr int32_t kCostPerComponent = 500;
constexpr uint16_t kMessageHue = 946;
constexpr uint16_t kMessageFont = 1;

// Per floor view mode: the draw mode of flat and of tall pieces (0 normal, 8 translucent,
// 4 hidden).
constexpr int32_t kFlatDrawMode[kFloorViewCount] = {0, 0, 0, 8, 4, 8, 4};
constexpr int32_t kTallDrawMode[kFloorViewCount] = {0, 8, 4, 0, 0, 8, 4};

// The catalogues in the order they are kept and read.
constexpr HouseCategory kCatalogueOrder[6] = {HouseCategory::Walls, HouseCategory::Floors, HouseCategory::Doors,
                                              HouseCategory::Misc,  HouseCategory::Stairs, HouseCategory::Teleporters};

struct State {
    std::unique_ptr<CHouseDesignGrid> grid;
    std::array<std::unique_ptr<HouseComponentCatalogue>, 6> catalogues;
    int32_t tool = kHouseToolNone;
    int32_t selected = -1;
    int32_t foundationZ = kUnknownZ;
    std::array<int32_t, 4> floorViews{};
    uint32_t serial = 0;
    std::vector<HouseComponentPlacement> marks;
    std::vector<HousePreviewComponent*> markers;
    int32_t count = 0;
    int32_t doorCount = 0;
    int32_t lastCount = -1;
    int32_t lastDoorCount = -1;
    FoundationBounds bounds;
    bool boundsCached = false;
};

State& S() {
    static State state;
    return state;
}

size_t CatalogueIndex(HouseCategory c) {
    for (size_t i = 0; i < 6; ++i)
        if (kCatalogueOrder[i] == c) return i;
    return 0;
}

void EnsureCatalogues() {
    if (!S().catalogues[0]) HouseDesign::ReloadCatalogues();
}

CPlayerMobile* Player() { return CObjectManager::GetPlayer(); }

CMultiCompList* ListOf(CDynamicObj* house) { return house ? house->multiData : nullptr; }

void Redraw(const CDrawItem* item) {
    if (item && item->inList) InvalidateDrawItem(item);
}

void MoveAndPlace(CDynamicObj* house) {
    house->MoveTo(house->x, house->y, house->z);
    house->PlaceMultiComponents(house->x, house->y, house->z);
}

void DeleteMarkers() {
    // Each marker leaves the list in its destructor.
    while (!S().markers.empty()) delete S().markers.back();
}

void ClearDesignState() {
    State& s = S();
    s.serial = 0;
    s.count = s.doorCount = 0;
    s.lastCount = s.lastDoorCount = -1;
    s.boundsCached = false;
    s.bounds = FoundationBounds{};
    s.grid.reset();
    DeleteMarkers();
}

// The z of the house the floors count from: learnt lazily, else the house's own.
int32_t FoundationZOrHouse(const CDynamicObj* house) {
    return S().foundationZ != kUnknownZ ? S().foundationZ : house->z;
}

bool InRange(int32_t z, int32_t low, int32_t high) { return z >= low && z <= high; }

void RangeFrom(int32_t fz, int32_t floor, int32_t* low, int32_t* high) {
    if (floor <= 0) {
        *low = fz;
        *high = fz + 6;
    } else {
        *low = fz + 20 * floor - 13;
        *high = fz + 20 * floor + 6;
    }
}

void TargetCallbackTrampoline(CDrawItem* picked) { HouseDesign::OnTargetClick(picked); }

void ArmTargeting() {
    Targeting::Cancel();
    Targeting::Request().flags = 0;
    HouseDesign::ClearMarks();
    Targeting::Begin();
    Targeting::Request().kind = 0;
    Targeting::Request().id = 0;
    Targeting::SetReceiver(&TargetCallbackTrampoline);
}

}  // namespace

bool IsFlatHousePiece(uint16_t graphic) { return GetItemTileData(graphic).height < 2; }

// ---- life -------------------------------------------------------------------------------

void HouseDesign::Begin(uint32_t serial) {
    State& s = S();
    // A design begun while another's tool bar is open: the old bar goes without ending
    // anything, so the new design is set up on a clean slate and stays.
    if (HouseBarWindows::Current().HouseBarOpen()) {
        SetFloorView(0, kFloorViewNormal, true);
        ClearMarks();
        HouseBarWindows::Current().CloseHouseBarQuietly();
        ClearDesignState();
    }
    ReloadCatalogues();
    s.serial = serial;
    s.count = s.doorCount = 0;
    s.lastCount = s.lastDoorCount = -1;
    s.boundsCached = false;
    s.grid.reset();
    CDynamicObj* house = CObjectManager::FindObject(serial);
    FoundationBounds b;
    if (house && FoundationBoundsOf(house, &b))
        s.grid = std::make_unique<CHouseDesignGrid>(house->x, house->y, house->z, b.minX, b.maxX, b.minY, b.maxY,
                                                    FloorCountFor(b));
    CountComponents();
    if (s.grid) s.grid->Rebuild(serial);
    HouseBarWindows::Current().OpenHouseBar(50, 50);
    BuildFloorMarkers();
}

void HouseDesign::End() {
    HouseBarWindows::Current().DeleteHouseBar();
    ClearDesignState();
}

void HouseDesign::ExitDesign() {
    ClearDesignState();
    if (Player()) SendCommand(HouseCommand::kExit, {});
}

void HouseDesign::Reset() {
    State& s = S();
    ClearDesignState();
    s.marks.clear();
    s.tool = kHouseToolNone;
    s.selected = -1;
    s.foundationZ = kUnknownZ;
    s.floorViews = {};
}

// ---- state ------------------------------------------------------------------------------

uint32_t HouseDesign::HouseSerial() { return S().serial; }
void HouseDesign::ForgetHouse() { S().serial = 0; }

void HouseDesign::AdoptHouse(uint32_t serial) {
    if (S().serial == serial) return;
    S().serial = serial;
    S().boundsCached = false;
}

CDynamicObj* HouseDesign::House() { return S().serial ? CObjectManager::FindObject(S().serial) : nullptr; }

bool HouseDesign::IsActive() {
    const State& s = S();
    if (s.serial == 0 || s.tool == kHouseToolNone) return false;
    CDynamicObj* house = House();
    if (!house) return false;
    if (house->multiData && house->multiData->owner) {
        const CPlayerMobile* player = Player();
        if (!player) return false;
        FoundationBounds b;
        if (GetFoundationBounds(&b) &&
            (player->x < b.minX || player->x > b.maxX || player->y < b.minY || player->y > b.maxY))
            return false;
    }
    return true;
}

int32_t HouseDesign::GetTool() { return S().tool; }

void HouseDesign::SetTool(int32_t tool) {
    State& s = S();
    s.tool = tool;
    if (tool != kHouseToolNone) return;
    SetFloorView(0, kFloorViewNormal, true);
    ClearMarks();
    Targeting::Cancel();
    Targeting::Request().flags = 0;
    if (Targeting::Receiver() == &TargetCallbackTrampoline) Targeting::SetReceiver(nullptr);
    ClearMarks();
    s.foundationZ = kUnknownZ;
    s.selected = -1;
    s.serial = 0;
}

int32_t HouseDesign::GetSelected() { return S().selected; }
void HouseDesign::SetSelected(int32_t piece) { S().selected = piece; }
CHouseDesignGrid* HouseDesign::Grid() { return S().grid.get(); }

// ---- tools ------------------------------------------------------------------------------

void HouseDesign::ArmPlaceTool() {
    const State& s = S();
    if ((s.tool != kHouseToolPlace && s.tool != kHouseToolWall && s.tool != kHouseToolStairPiece) || s.selected < 0)
        return;
    ArmTargeting();
    if (CMultiPreview* preview = CMultiPreview::Instance()) {
        const int32_t record[5] = {s.selected, 0, 0, 0, 0};
        preview->LoadFromList(1, record, 0, 0, 0);
    }
    TrackMouse(1);
}

void HouseDesign::ArmStairsTool() {
    const State& s = S();
    if (s.tool != kHouseToolStairs || s.selected <= 0) return;
    ArmTargeting();
    if (CMultiPreview* preview = CMultiPreview::Instance()) preview->LoadFromMulti(s.selected, 0, 0, 0);
    TrackMouse(1);
}

void HouseDesign::ArmEraseTool() {
    if (S().tool != kHouseToolErase) return;
    ArmTargeting();
}

void HouseDesign::ArmPickTool() {
    if (S().tool != kHouseToolPick) return;
    ArmTargeting();
}

bool HouseDesign::ToolActsOnPress() {
    const int32_t tool = S().tool;
    return Targeting::Active() && Targeting::Receiver() == &TargetCallbackTrampoline &&
           (tool == kHouseToolPlace || tool == kHouseToolWall || tool == kHouseToolStairPiece);
}

void HouseDesign::Disarm() {
    Targeting::Cancel();
    Targeting::Request().flags = 0;
    if (Targeting::Receiver() == &TargetCallbackTrampoline) Targeting::SetReceiver(nullptr);
    ClearMarks();
}

void HouseDesign::ClearMarks() {
    State& s = S();
    if (s.marks.empty()) return;
    if (CMultiCompList* list = ListOf(House())) {
        for (const HouseComponentPlacement& m : s.marks)
            for (CMultiCompList::Node* n = list->head; n; n = n->next)
                if (n->part && n->part->x == m.x && n->part->y == m.y && n->part->z == m.z &&
                    n->part->graphic == m.graphic)
                    Redraw(n->part);
    }
    s.marks.clear();
}

const std::vector<HouseComponentPlacement>& HouseDesign::Marks() { return S().marks; }

// ---- components -------------------------------------------------------------------------

void HouseDesign::AddComponent(uint32_t serial, const HouseComponentPlacement& placed) {
    CDynamicObj* house = CObjectManager::FindObject(serial);
    CMultiCompList* list = ListOf(house);
    if (!list || list->Find(placed.x, placed.y, placed.z, placed.graphic)) return;
    int32_t extent = list->extent;
    MzoroVanager::AddComponent(house, placed.x, placed.y, placed.z, placed.graphic, &extent, false, 1, placed.hue);
    list->extent = extent;
    CMultiCache::AddComponent(serial, MultiCacheComponent{placed.graphic, placed.hue, placed.x, placed.y, placed.z});
    if (IsFlatHousePiece(placed.graphic))
        RemoveFloorMarkersAt(house->x + placed.x, house->y + placed.y, house->z + placed.z);
    MoveAndPlace(house);
    State& s = S();
    ++s.count;
    if (IsDoorOrTeleporter(placed.graphic)) ++s.doorCount;
    if (s.grid) s.grid->Rebuild(serial);
}

void HouseDesign::RemoveComponent(uint32_t serial, const HouseComponentPlacement& placed) {
    CDynamicObj* house = CObjectManager::FindObject(serial);
    CMultiCompList* list = ListOf(house);
    const MultiCacheComponent c{placed.graphic, placed.hue, placed.x, placed.y, placed.z};
    if (!list || !list->RemoveComponent(c)) return;
    CMultiCache::RemoveComponent(serial, c);
    if (IsFlatHousePiece(placed.graphic))
        CreateFloorMarker(house->x + placed.x, house->y + placed.y, house->z + placed.z);
    MoveAndPlace(house);
    State& s = S();
    --s.count;
    if (IsDoorOrTeleporter(placed.graphic)) --s.doorCount;
    if (s.grid) s.grid->Rebuild(serial);
}

void HouseDesign::CountComponents() {
    State& s = S();
    s.lastCount = s.lastDoorCount = -1;
    s.count = s.doorCount = 0;
    CMultiCompList* list = ListOf(House());
    if (!list) return;
    for (const CMultiCompList::Node* n = list->head; n; n = n->next) {
        if (!n->part || n->part->graphic <= 1) continue;
        ++s.count;
        if (IsDoorOrTeleporter(n->part->graphic)) ++s.doorCount;
    }
}

bool HouseDesign::CountsChanged() {
    State& s = S();
    if (s.count == s.lastCount && s.doorCount == s.lastDoorCount) return false;
    s.lastCount = s.count;
    s.lastDoorCount = s.doorCount;
    return true;
}

int32_t HouseDesign::ComponentCount() { return S().count; }
int32_t HouseDesign::DoorCount() { return S().doorCount; }

// ---- floor markers ----------------------------------------------------------------------

void HouseDesign::BuildFloorMarkers() {
    CDynamicObj* house = House();
    CMultiCompList* list = ListOf(house);
    if (!list) return;
    DeleteMarkers();
    FoundationBounds b;
    if (!GetFoundationBounds(&b)) return;
    const int32_t fz = FoundationZOrHouse(house);
    const int32_t floors = FloorCountFor(b);
    for (int32_t z = fz + 27; z <= fz + 20 * floors - 13; z += 20)
        for (int32_t y = b.minY + 1; y <= b.maxY - 1; ++y)
            for (int32_t x = b.minX + 1; x <= b.maxX; ++x) CreateFloorMarker(x, y, z);
    for (const CMultiCompList::Node* n = list->head; n; n = n->next)
        if (n->part && IsFlatHousePiece(n->part->graphic)) RemoveFloorMarkersAt(n->part->x, n->part->y, n->part->z);
}

void HouseDesign::CreateFloorMarker(int32_t x, int32_t y, int32_t z) {
    CDynamicObj* house = House();
    if (!house) return;
    const int32_t fz = FoundationZOrHouse(house);
    int32_t lo = 0, hi = 0;
    uint16_t hue = 0;
    static constexpr uint16_t kHues[5] = {0, 0, 81, 86, 91};
    for (int32_t floor = 4; floor >= 2; --floor) {
        RangeFrom(fz, floor, &lo, &hi);
        if (InRange(z, lo, hi)) {
            hue = kHues[floor];
            break;
        }
    }
    auto* marker =
        new HousePreviewComponent(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z), hue);
    S().markers.push_back(marker);
    const CPlayerMobile* player = Player();
    if (player && player->z >= z)
        Redraw(marker);
    else
        marker->Hide();
}

void HouseDesign::RemoveFloorMarkersAt(int32_t x, int32_t y, int32_t z) {
    std::vector<HousePreviewComponent*> victims;
    for (HousePreviewComponent* m : S().markers)
        if (m->x == x && m->y == y && m->z == z) victims.push_back(m);
    for (HousePreviewComponent* m : victims) delete m;
}

void HouseDesign::UpdateFloorMarkers() {
    const CPlayerMobile* player = Player();
    if (!player) return;
    for (HousePreviewComponent* m : S().markers) {
        if (m->z > player->z)
            m->Hide();
        else if (!m->IsShown())
            m->Show();
    }
}

const std::vector<HousePreviewComponent*>& HouseDesign::FloorMarkers() { return S().markers; }

void HouseDesign::ForgetMarker(HousePreviewComponent* marker) {
    auto& v = S().markers;
    v.erase(std::remove(v.begin(), v.end(), marker), v.end());
}

// ---- floors and views -------------------------------------------------------------------

int32_t HouseDesign::GetCurrentFloor() {
    if (!IsActive()) return 0;
    State& s = S();
    CDynamicObj* house = House();
    if (s.foundationZ == kUnknownZ && house) s.foundationZ = house->z;
    const CPlayerMobile* player = Player();
    if (!player || s.foundationZ == kUnknownZ) return 0;
    const int32_t d = player->z - s.foundationZ;
    if (d < 7) return 0;
    if (d < 27) return 1;
    if (d < 47) return 2;
    if (d < 67) return 3;
    return 4;
}

int32_t HouseDesign::FoundationZ() { return S().foundationZ; }

void HouseDesign::GetFloorZRange(int32_t floor, int32_t* low, int32_t* high) {
    if (S().foundationZ == kUnknownZ) GetCurrentFloor();
    if (S().foundationZ == kUnknownZ) {
        *low = *high = 0;
        return;
    }
    RangeFrom(S().foundationZ, floor, low, high);
}

int32_t HouseDesign::GetFloorBaseZ(int32_t floor) {
    int32_t lo = 0, hi = 0;
    GetFloorZRange(floor, &lo, &hi);
    return lo;
}

int32_t HouseDesign::GetFloorCount() {
    FoundationBounds b;
    return GetFoundationBounds(&b) ? FloorCountFor(b) : 3;
}

int32_t HouseDesign::GetFloorPixelOffset() {
    const CPlayerMobile* player = Player();
    if (!player || S().foundationZ == kUnknownZ) return 0;
    return (player->z - S().foundationZ) * 4;
}

void HouseDesign::SetFloorView(int32_t floor, int32_t mode, bool all) {
    if (mode < 0 || mode >= kFloorViewCount) return;
    if (floor == -1) floor = GetCurrentFloor();
    if ((floor < 1 || floor > 4) && !all) return;
    CMultiCompList* list = ListOf(House());
    if (!list) return;
    int32_t lo = 0, hi = 0;
    if (!all) GetFloorZRange(floor, &lo, &hi);
    for (CMultiCompList::Node* n = list->head; n; n = n->next) {
        CObj* part = n->part;
        if (!part) continue;
        if (!all && !InRange(part->z, lo, hi)) continue;
        const size_t m = static_cast<size_t>(mode);
        part->drawMode = IsFlatHousePiece(part->graphic) ? kFlatDrawMode[m] : kTallDrawMode[m];
        Redraw(part);
    }
}

void HouseDesign::CycleFloorView(int32_t floor) {
    if (floor < 1 || floor > 4) return;
    int32_t& v = S().floorViews[static_cast<size_t>(floor - 1)];
    v = (v + 1) % kFloorViewCount;
    SetFloorView(floor, v, false);
}

void HouseDesign::ApplyFloorViews() {
    for (int32_t n = 1; n <= 4; ++n) SetFloorView(n, S().floorViews[static_cast<size_t>(n - 1)], false);
}

void HouseDesign::ResetFloorViews() {
    S().floorViews = {};
    SetFloorView(0, kFloorViewNormal, true);
}

void HouseDesign::SelectFloor(int32_t floor) {
    if (floor < 1 || floor > 4) return;
    SendCommand(HouseCommand::kSelectFloor, {floor});
    S().floorViews = {};
    SetFloorView(0, kFloorViewNormal, true);
}

int32_t HouseDesign::GetFloorView(int32_t floor) {
    return floor >= 1 && floor <= 4 ? S().floorViews[static_cast<size_t>(floor - 1)] : 0;
}

// ---- bounds and limits ------------------------------------------------------------------

bool HouseDesign::FoundationBoundsOf(const CDynamicObj* house, FoundationBounds* out) {
    if (!house || !house->multiData) return false;
    const uint8_t* records = nullptr;
    int32_t count = 0;
    if (!MzoroVanager::GetComponentCount(house->multiData->multiId, &records, &count) || count <= 0) return false;
    FoundationBounds b;
    for (int32_t i = 0; i < count; ++i) {
        const MultiComponent c = MzoroVanager::ReadRecord(records, i);
        if (i == 0) {
            b = {c.x, c.y, c.x, c.y};
            continue;
        }
        b.minX = std::min<int32_t>(b.minX, c.x);
        b.minY = std::min<int32_t>(b.minY, c.y);
        b.maxX = std::max<int32_t>(b.maxX, c.x);
        b.maxY = std::max<int32_t>(b.maxY, c.y);
    }
    b.maxY += 1;  // the steps row in front of the house
    b.minX += house->x;
    b.maxX += house->x;
    b.minY += house->y;
    b.maxY += house->y;
    *out = b;
    return true;
}

bool HouseDesign::GetFoundationBounds(FoundationBounds* out) {
    State& s = S();
    if (!s.boundsCached) {
        FoundationBounds b;
        if (!FoundationBoundsOf(House(), &b)) return false;
        s.bounds = b;
        s.boundsCached = true;
    }
    *out = s.bounds;
    return true;
}

int32_t HouseDesign::FloorCountFor(const FoundationBounds& b) { return b.Width() > 13 || b.Depth() > 13 ? 4 : 3; }

int32_t HouseDesign::MaxComponentsFor(const FoundationBounds& b) {
    const int64_t w = b.Width(), d = b.Depth(), f = FloorCountFor(b);
    const int64_t inner = (w - 1) * (d - 1);
    const int64_t max = f * (inner + 2 * (w + d) - 4) + (f * inner) / 4 + 2 * d + 3 * w - 5;
    return static_cast<int32_t>(std::clamp<int64_t>(max, 0, INT32_MAX));
}

int32_t HouseDesign::GetMaxComponents() {
    FoundationBounds b;
    return GetFoundationBounds(&b) ? MaxComponentsFor(b) : 0;
}

int32_t HouseDesign::GetMaxDoors() { return GetMaxComponents() / 20; }
int32_t HouseDesign::GetCost() { return S().count * kCostPerComponent; }

CDynamicObj* HouseDesign::FindHouseAt(int32_t x, int32_t y) {
    for (CDynamicObj* o = WorldLists::dynamic.head; o; o = o->dynNext) {
        if (!o->multiData || !o->multiData->owner) continue;
        FoundationBounds b;
        if (FoundationBoundsOf(o, &b) && x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY)
            return o->multiData->owner;
    }
    return nullptr;
}

// ---- drawing ----------------------------------------------------------------------------

int32_t HouseDesign::GetComponentHue(const CObj* object) {
    const State& s = S();
    if (s.tool == kHouseToolNone || !object) return -1;
    if (!s.marks.empty() && IsActive()) {
        for (const HouseComponentPlacement& m : s.marks)
            if (m.x == object->x && m.y == object->y && m.z == object->z && m.graphic == object->graphic) return m.hue;
    }
    // Without a grid nothing can be judged, so nothing is flagged.
    if (!s.grid) return -1;
    const HouseComponentPlacement placed{object->graphic, 0, object->x, object->y, object->z};
    return s.grid->IsLegal(placed) ? -1 : HouseMarkHue::kIllegal;
}

// ---- commands ---------------------------------------------------------------------------

void HouseDesign::SendCommand(uint16_t command, std::initializer_list<int32_t> values) {
    const CPlayerMobile* player = Player();
    if (!player) return;
    GetWorldWire().HouseCommand(player->serial, command, values.begin(), values.size());
}

void HouseDesign::Backup() { SendCommand(HouseCommand::kBackup, {}); }
void HouseDesign::Restore() { SendCommand(HouseCommand::kRestore, {}); }
void HouseDesign::Synch() { SendCommand(HouseCommand::kSynch, {}); }
void HouseDesign::Clear() { SendCommand(HouseCommand::kClear, {}); }
void HouseDesign::Revert() { SendCommand(HouseCommand::kRevert, {}); }

bool HouseDesign::Commit() {
    // Without a grid (the house's multi data was missing) the server is left to judge.
    if (S().grid && !S().grid->Validate()) {
        WorldTexts::Current().SystemMessage(kMessageHue, kMessageFont, "House not legal, not committing!");
        return false;
    }
    SendCommand(HouseCommand::kCommit, {});
    return true;
}

// ---- messages of the server -------------------------------------------------------------

void HouseDesign::OnCustomizeMessage(uint32_t serial, int32_t type, uint16_t graphic, int16_t x, int16_t y, int16_t z) {
    switch (type) {
    case 1: AddComponent(serial, {graphic, 0, x, y, z}); break;
    case 2: RemoveComponent(serial, {graphic, 0, x, y, z}); break;
    case 4: Begin(serial); break;
    case 5: End(); break;
    default: break;  // type 3 is the world model's; others are not known
    }
}

void HouseDesign::OnRevision(uint32_t serial) {
    if (!IsActive() || serial != S().serial) return;
    ApplyFloorViews();
    UpdateFloorMarkers();
    HouseBarWindows::Current().RebuildHouseBar();
}

void HouseDesign::OnFullDesign(uint32_t serial) {
    if (!IsActive() || serial != S().serial) return;
    ApplyFloorViews();
    CountComponents();
    if (S().grid) S().grid->Rebuild(serial);
    BuildFloorMarkers();
}

void HouseDesign::OnPlayerStep() {
    if (!IsActive()) return;
    UpdateFloorMarkers();
    HouseBarWindows::Current().RebuildHouseBar();
}

// ---- piece lists ------------------------------------------------------------------------

void HouseDesign::ReloadCatalogues() {
    for (size_t i = 0; i < 6; ++i) {
        S().catalogues[i].reset();
        S().catalogues[i] =
            std::make_unique<HouseComponentCatalogue>(HouseCatalogueFile(kCatalogueOrder[i]), kCatalogueOrder[i]);
    }
}

const HouseComponentCatalogue& HouseDesign::Catalogue(HouseCategory category) {
    EnsureCatalogues();
    return *S().catalogues[CatalogueIndex(category)];
}

int32_t HouseDesign::GetPageGraphics(int32_t page, int32_t category, int32_t* out) {
    const auto c = static_cast<HouseCategory>(category);
    int32_t n = 8;
    if (c == HouseCategory::Floors || c == HouseCategory::Stairs || c == HouseCategory::Teleporters) n = 16;
    std::fill(out, out + n, 0);
    if (c != HouseCategory::Floors && c != HouseCategory::Doors && c != HouseCategory::Stairs &&
        c != HouseCategory::Teleporters)
        return 8;
    const HouseCatalogueRecord* r = Catalogue(c).FindPage(page);
    if (!r) return n;
    for (int32_t i = 0; i < r->GraphicCount(); ++i) out[i] = r->Graphic(i);
    if (c == HouseCategory::Stairs) out[8] = r->StairsBlock();
    return n;
}

int32_t HouseDesign::CountPages(int32_t category) {
    const auto c = static_cast<HouseCategory>(category);
    if (category < 1 || category > 6) return 0;
    return static_cast<int32_t>(Catalogue(c).Size());
}

namespace {
int32_t GroupIcons(const HouseComponentCatalogue& cat, int32_t* out) {
    int32_t n = 0;
    for (const auto& r : cat.Records()) {
        if (n >= 16) break;
        if (r->IsGroupIcon()) out[n++] = r->Graphic(4);
    }
    return 16;
}

int32_t CountGroup(const HouseComponentCatalogue& cat, int32_t group) {
    int32_t n = 0;
    for (const auto& r : cat.Records())
        if (r->Group() == group) ++n;
    return n;
}
}  // namespace

int32_t HouseDesign::GetWallSlots(int32_t group, int32_t page, bool alternate, int32_t* out) {
    const HouseComponentCatalogue& cat = Catalogue(HouseCategory::Walls);
    if (group == -1 || page == -1) return GroupIcons(cat, out);
    std::fill(out, out + 8, 0);
    const HouseCatalogueRecord* r = cat.FindPage(page, group);
    if (!r) return 8;
    for (int32_t i = 0; i < 8; ++i) out[i] = r->Graphic(i);
    if (alternate) {
        if (r->Alternate(0) != 0) {
            for (int32_t i = 0; i < 4; ++i)
                if (r->Alternate(i) != 0) out[2 * i] = r->Alternate(i);
        } else {
            if (r->Alternate(1) != 0) out[1] = r->Alternate(1);
            if (r->Alternate(2) != 0) out[5] = r->Alternate(2);
        }
    }
    return 8;
}

int32_t HouseDesign::CountWallPages(int32_t group) { return CountGroup(Catalogue(HouseCategory::Walls), group); }

int32_t HouseDesign::GetMiscSlots(int32_t group, int32_t page, int32_t* out) {
    const HouseComponentCatalogue& cat = Catalogue(HouseCategory::Misc);
    if (group == -1 || page == -1) return GroupIcons(cat, out);
    std::fill(out, out + 8, 0);
    if (const HouseCatalogueRecord* r = cat.FindPage(page, group))
        for (int32_t i = 0; i < 8; ++i) out[i] = r->Graphic(i);
    return 8;
}

int32_t HouseDesign::CountMiscPages(int32_t group) { return CountGroup(Catalogue(HouseCategory::Misc), group); }

int32_t HouseDesign::GetStairsSlots(int32_t page, int32_t* out, int32_t variant) {
    std::fill(out, out + 16, 0);
    const HouseCatalogueRecord* r = Catalogue(HouseCategory::Stairs).FindPage(page);
    if (!r || variant < 0 || variant > 1) return 16;
    if (variant == 1) {
        for (int32_t i = 0; i < 4; ++i) out[4 + i] = r->StairsMultiId(i);
        return 16;
    }
    for (int32_t i = 0; i < 4; ++i) out[4 + i] = r->Graphic(i);
    for (int32_t i = 0; i < 4; ++i) out[10 + i] = r->Graphic(4 + i);
    out[14] = r->StairsBlock();
    out[15] = r->Graphic(0);
    return 16;
}

int32_t HouseDesign::GetStairsMultiId(int32_t slot, int32_t page) {
    if (slot < 0 || slot > 15) return 0;
    int32_t slots[16];
    GetStairsSlots(page, slots, 1);
    return slots[slot];
}

int32_t HouseDesign::CountStairsPages() { return static_cast<int32_t>(Catalogue(HouseCategory::Stairs).Size()); }

HouseCatalogueHit HouseDesign::FindInCatalogues(int32_t graphic) {
    HouseCatalogueHit hit;
    if (graphic <= 0) return hit;
    static constexpr HouseCategory kSearch[6] = {HouseCategory::Walls, HouseCategory::Floors,
                                                 HouseCategory::Doors, HouseCategory::Stairs,
                                                 HouseCategory::Misc,  HouseCategory::Teleporters};
    for (HouseCategory c : kSearch) {
        for (const auto& r : Catalogue(c).Records()) {
            bool found = false, alternate = false;
            for (int32_t i = 0; i < r->GraphicCount() && !found; ++i) found = r->Graphic(i) == graphic;
            if (!found && c == HouseCategory::Stairs) found = r->StairsBlock() == graphic;
            if (!found && c == HouseCategory::Walls)
                for (int32_t i = 0; i < 4 && !found; ++i) alternate = found = r->Alternate(i) == graphic;
            if (!found) continue;
            hit.found = true;
            hit.category = static_cast<int32_t>(c);
            hit.page = r->Page();
            hit.group = r->Group();
            hit.alternate = alternate;
            return hit;
        }
    }
    return hit;
}

bool HouseDesign::IsDoorOrTeleporter(int32_t graphic) {
    if (graphic <= 0) return false;
    for (HouseCategory c : {HouseCategory::Doors, HouseCategory::Teleporters})
        for (const auto& r : Catalogue(c).Records())
            for (int32_t i = 0; i < r->GraphicCount(); ++i)
                if (r->Graphic(i) == graphic) return true;
    return false;
}

int32_t HouseDesign::StairDirection(int32_t graphic) {
    if (graphic <= 0) return -1;
    for (const auto& r : Catalogue(HouseCategory::Stairs).Records()) {
        if (r->StairsBlock() == graphic) return 0;
        for (int32_t i = 0; i < 4; ++i)
            if (r->Graphic(i) == graphic) return i + 1;
    }
    return -1;
}

bool HouseDesign::IsStairsGraphic(int32_t graphic) {
    if (graphic <= 0) return false;
    for (const auto& r : Catalogue(HouseCategory::Stairs).Records()) {
        if (r->StairsBlock() == graphic) return true;
        for (int32_t i = 0; i < 8; ++i)
            if (r->Graphic(i) == graphic) return true;
    }
    return false;
}
