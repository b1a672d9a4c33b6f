#include "world/objects.h"

#include <algorithm>

#include "core/config.h"
#include "core/flat_index.h"
#include "core/language_manager.h"
#include "core/memory_manager.h"
#include "audio/sound_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "world/anim_lists.h"
#include "world/big_mob_component.h"
#include "graphics/dirty_rects.h"
#include "world/draw_map.h"
#include "graphics/graphic_tables.h"
#include "world/light.h"
#include "world/effect_port.h"
#include "world/mobile_draw.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "world/world_figures.h"
#include "platform/clock.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/content_features.h"
#include "world/containers.h"
#include "world/mobile_motion.h"
#include "world/movement.h"
#include "world/multis.h"
#include "world/obj_pools.h"
#include "world/object_manager.h"
#include "world/object_handles.h"
#include "world/world_windows.h"
#include "world/season_remap.h"
#include "world/tile_data.h"

namespace WorldLists {
ObjList<CObj> placed;
ObjList<CDynamicObj> dynamic;
ObjList<CMobile> mobiles;
ObjList<CObj> lights;
ObjList<CObj> animated;
ObjList<CObj> foliage;
ObjList<CObj> multiComponents;
int32_t personalLightSum = 0;

namespace {
// The dynamic list's members by serial. It follows the list: an object enters as it is linked,
// leaves as it is unlinked and moves when its serial changes. Serials are unique in a sane
// stream; where members share one (every object is linked before its serial is set), which of
// them is nearest the list's front is found by a walk, and only when that serial is looked up.
struct SerialEntry {
    CDynamicObj* front = nullptr;  // null: not known, walk when asked
    uint32_t members = 0;
};
// Keyed by the serial plus one, so that serial 0 (an object not yet given its own) has a key.
FlatIndex<SerialEntry, 64>& BySerial() {
    static FlatIndex<SerialEntry, 64> index;
    return index;
}
uint64_t KeyOf(uint32_t serial) { return uint64_t(serial) + 1; }

void Enter(CDynamicObj* object, bool atFront) {
    object->indexedSerial = object->serial;
    SerialEntry& e = BySerial().Get(KeyOf(object->serial));
    // Linked at the front, or the only one: it is the front-most; else it may or may not be.
    e.front = ++e.members == 1 || atFront ? object : nullptr;
}

void Leave(CDynamicObj* object, uint32_t serial) {
    SerialEntry* const e = BySerial().Find(KeyOf(serial));
    if (!e) return;
    if (--e->members == 0)
        BySerial().Erase(KeyOf(serial));
    else if (e->front == object)
        e->front = nullptr;
}
}  // namespace

CDynamicObj* FindDynamic(uint32_t serial) {
    SerialEntry* const e = BySerial().Find(KeyOf(serial));
    if (!e) return nullptr;
    if (!e->front)
        for (CDynamicObj* o = dynamic.head; o; o = o->dynNext)
            if (o->indexedSerial == serial) {
                e->front = o;
                break;
            }
    return e->front;
}

// Called as an object joins the list at its front, leaves it, or takes another serial in it.
void Linked(CDynamicObj* object) { Enter(object, true); }
void Unlinked(CDynamicObj* object) { Leave(object, object->indexedSerial); }
void SerialChanged(CDynamicObj* object) {
    Leave(object, object->indexedSerial);
    Enter(object, false);
}

void Reset() {
    placed = {};
    dynamic = {};
    mobiles = {};
    lights = {};
    animated = {};
    foliage = {};
    multiComponents = {};
    personalLightSum = 0;
    BySerial().Clear();
}

size_t IndexCapacity() { return BySerial().Capacity(); }
}  // namespace WorldLists

bool g_quietTeardown = false;

namespace {

constexpr const char* kBadThisText =
    "CObj::CObj: either pointer 'this' is not valid, or the data it points to is not valid. the program may crash!\n";

void CheckValid(const CDrawItem* item) {
    if (!item->IsValid()) QXReport::error("%s", kBadThisText);
}

// The draw graphic of a graphic: its art remap (item art is 0x4000 + graphic) when the art
// table has one.
uint16_t RemappedDrawGraphic(uint16_t graphic) {
    return static_cast<uint16_t>(RemapId(ArtTableId::Art, static_cast<uint16_t>(graphic + 0x4000)) & 0x3fff);
}

bool IsLightGraphic(int32_t graphic) {
    return (graphic >= 15874 && graphic <= 15883) || (graphic >= 14612 && graphic <= 14633);
}

// The art rectangle of an image standing on the object's tile (view pixels).
ScreenRect ArtRect(const CDrawItem& item, const RleImage* image, bool doubled) {
    if (!image) {
        int32_t left = item.columnKey * 22, top = item.rowKey * 22 - item.z * 4;
        return ScreenRect{left, top, left + 44, top + 44};
    }
    int32_t w = image->Width(), h = image->Height();
    if (doubled) {
        w += 5;
        h += 5;
    }
    int32_t bottom = item.rowKey * 22 - item.z * 4 + 43;
    int32_t left = item.columnKey * 22 - (w >> 1);
    return ScreenRect{left, bottom - h, left + w, bottom};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CObj

CObj::CObj() {
    x = -1;
    y = -1;
    z = 0;
    CheckValid(this);
}

CObj::~CObj() {
    ForgetObjectHandles(this);
    if (!g_quietTeardown) {
        if (!detached) CObj::Unlink();
        WorldTexts::Current().DeleteOverheadTexts(this);
        if (IsMultiComponent()) Multis::Remove(WorldLists::multiComponents, this);
    }
    placedNext = placedPrev = lightNext = lightPrev = animNext = animPrev = nullptr;
    foliageNext = foliagePrev = multiNext = multiPrev = contentsNext = contentsPrev = nullptr;
    overheadTexts = nullptr;
}

void CObj::ResetObjFields() {
    if (inList) CDrawItem::RemoveFromDrawList();
    x = -1;
    y = -1;
    z = 0;
    graphic = drawGraphic = 0;
    graphicIncrement = 0;
    amount = hue = drawHue = 0;
    placedNext = placedPrev = lightNext = lightPrev = animNext = animPrev = nullptr;
    foliageNext = foliagePrev = multiNext = multiPrev = contentsNext = contentsPrev = nullptr;
    overheadTexts = nullptr;
    detached = 1;
    inLightList = 0;
    direction = 0;
    drawable = 1;
    lightId = 0;
    underRoof = 0;
    objectFlags = 0;
    drawMode = 0;
}

void CObj::Release() {
    if (!ReleaseStaticObj(this)) delete this;
}

uint32_t CObj::GetTileFlags() const { return GetItemTileData(graphic + graphicIncrement).flags; }

int32_t CObj::GetHeight() const { return GetItemTileData(graphic + graphicIncrement).height; }

int32_t CObj::GetLightIndex() const { return GetItemTileData(graphic + graphicIncrement).lightIndex; }

int32_t CObj::GetTopZ() const {
    int32_t height = GetHeight();
    if (GetTileFlags() & kTileHalfHeight) height /= 2;
    return z + height;
}

bool CObj::HasAmountArt() const { return HasAmountArtGraphic(graphic); }

bool CObj::IsDrawnDoubled() const { return (GetTileFlags() & kTileStackable) && !HasAmountArt() && amount > 1; }

uint32_t CObj::SerialOf(const CObj* object) {
    return object != nullptr && object->IsDynamic() ? static_cast<const CDynamicObj*>(object)->serial : 0;
}

void CObj::ForgetWindow(CObj* object, WindowHandle g) {
    if (object == nullptr || !g || !object->IsDynamic()) return;
    auto* dynamic = static_cast<CDynamicObj*>(object);
    if (dynamic->attachedGump == g) dynamic->attachedGump.Reset();
    if (dynamic->messageGump == g) dynamic->messageGump.Reset();
    if (dynamic->amountGump == g) dynamic->amountGump.Reset();
    if (object->IsContainer()) {
        auto* container = static_cast<CContainerObj*>(object);
        if (container->openGump == g) container->openGump.Reset();
    }
    if (object->IsMobile()) {
        auto* mobile = static_cast<CMobile*>(object);
        if (mobile->tradeGump == g) mobile->tradeGump.Reset();
    }
}

int32_t CObj::ObjectArtId() const {
    if (drawGraphic > 0x4000) return -1;
    // Censored flesh shows the one covering image instead.
    if (Config().censorFlesh && IsFleshGraphic()) return kCensoredFleshArt;
    if (HasAmountArt()) return 0x4000 + drawGraphic + (amount < 2 ? 0 : amount <= 5 ? 1 : 2);
    return 0x4000 + drawGraphic + graphicIncrement;
}

const RleImage* CObj::GetObjectArt() const {
    int32_t id = ObjectArtId();
    return id < 0 ? nullptr : GetArtImage(id);
}

void CObj::ComputeBounds() { rect = ArtRect(*this, GetObjectArt(), IsDrawnDoubled()); }

void CObj::AddToDrawList() {
    if (detached || !drawable) {
        if (inList) RemoveFromDrawList();
        return;
    }
    int32_t key = z;
    if (GetTileFlags() & kTileSortLower) key -= 1;
    if (GetHeight() > 0) key += 1;
    InsertSorted(key);
}

void CObj::PlaceInWorld(int16_t atX, int16_t atY, int16_t atZ) {
    // A linked object leaves its draw cell before its place changes: the cell is found from
    // the place, and the new one would send the removal looking through every cell.
    if (inList) RemoveFromDrawList();
    Placed::Remove(WorldLists::placed, this);  // never linked twice
    Placed::Append(WorldLists::placed, this);
    x = atX;
    y = atY;
    z = atZ;
    detached = 0;
    AddToDrawList();

    if ((GetItemTileData(graphic).flags & kTileAnimated) && !Animated::Contains(WorldLists::animated, this))
        Animated::PushFront(WorldLists::animated, this);

    const uint32_t flags = GetTileFlags();
    if (flags & kTileFoliage) {
        if (!Foliage::Contains(WorldLists::foliage, this)) Foliage::PushFront(WorldLists::foliage, this);
        const int season = GetSeason();
        if ((season == 3 || season == 4) && !Options().treeCanopies && graphic != 1 &&
            !(graphic >= 15935 && graphic <= 16108) && inList)
            RemoveFromDrawList();  // bare trees in those seasons
    }
    if (((flags & kTileLightSource) || IsLightGraphic(graphic)) && !inLightList) {
        inLightList = 1;
        Lights::PushFront(WorldLists::lights, this);
        InvalidateObjectLight(this);
    }
    if (IsPlayer()) {
        auto* self = static_cast<CDynamicObj*>(this);
        if (self->personalLight != 0) {
            WorldLists::personalLightSum += self->personalLight;
            WorldViews::Current().RadarChanged();
            InvalidateScreen();
        }
    }
}

void CObj::MoveTo(int16_t atX, int16_t atY, int16_t atZ) {
    if (!detached) Unlink();
    PlaceInWorld(atX, atY, atZ);
}

void CObj::Unlink() {
    if (inList) RemoveFromDrawList();
    Animated::Remove(WorldLists::animated, this);
    if (inLightList) {
        inLightList = 0;
        Lights::Remove(WorldLists::lights, this);
        InvalidateObjectLight(this);
    }
    Foliage::Remove(WorldLists::foliage, this);
    Placed::Remove(WorldLists::placed, this);
    detached = 1;
}

bool CObj::IsWithinRangeOf(int32_t range, int32_t atX, int32_t atY) const {
    if (IsPlayer()) return true;
    const CObj* reference = this;
    while (CObj* outer = reference->ContainerOf()) reference = outer;
    int32_t refX = reference->x, refY = reference->y;
    if (IsMobile()) {
        auto* mobile = static_cast<const CMobile*>(this);
        if (mobile->queuedSteps > 0 && mobile->queuedSteps <= CMobile::kQueueSize) {
            refX = mobile->stepQueue[mobile->queuedSteps - 1].x;
            refY = mobile->stepQueue[mobile->queuedSteps - 1].y;
        }
    }
    if (IsDynamic()) {
        if (const CMultiCompList* multi = static_cast<const CDynamicObj*>(this)->multiData) range += multi->extent;
    }
    return std::abs(refX - atX) <= range && std::abs(refY - atY) <= range;
}

bool CObj::IsInUpdateRange() const {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return IsWithinRange(player ? player->GetViewRange() : CPlayerMobile::kDefaultViewRange);
}

const char* CObj::GetTileName() const {
    const bool plural = (GetTileFlags() & kTileStackable) && amount > 1;
    return FormatTileName(graphic + graphicIncrement, plural);
}

bool CObj::IsInside(const CObj* target) const {
    for (const CObj* c = ContainerOf(); c; c = c->ContainerOf())
        if (c == target) return true;
    return false;
}

CObj* CObj::GetOutermost() {
    CObj* outer = this;
    while (CObj* c = outer->ContainerOf()) outer = c;
    return outer;
}

bool CObj::IsFleshGraphic() const { return ::IsFleshGraphic(graphic + graphicIncrement); }
bool CObj::IsBloodGraphic() const { return ::IsBloodGraphic(graphic + graphicIncrement); }

int32_t CObj::PlaceMultiComponents(int16_t atX, int16_t atY, int16_t atZ) {
    if (!IsDynamic() || !static_cast<CDynamicObj*>(this)->multiData) return 0;
    static_cast<CDynamicObj*>(this)->multiData->Place(atX, atY, atZ);
    return 1;
}

// ---------------------------------------------------------------------------------------
// CDynamicObj

CDynamicObj::CDynamicObj() {
    Dynamic::PushFront(WorldLists::dynamic, this);
    WorldLists::Linked(this);
    CheckValid(this);
}

CDynamicObj::CDynamicObj(uint32_t newSerial, uint16_t newGraphic, int8_t increment) : CDynamicObj() {
    SetIdentity(newSerial, newGraphic, increment);
}

CDynamicObj::~CDynamicObj() {
    if (!g_quietTeardown) {
        shopDescription.clear();
        delete multiData;
        multiData = nullptr;
    }
    // The amount gump of a pile that goes has nothing left to pick up.
    if (const WindowHandle stack = amountGump) {
        amountGump = nullptr;
        ObjectWindows::Current().DeleteWindowOf(stack, this);
    }
    // The board windows let go of the object before it goes.
    ContainerWindows::Current().BoardObjectLeaving(this, true);
    ObjectWindows::Current().ObjectGone(this);
    attachedGump = messageGump = nullptr;
    if (!detached || container) CDynamicObj::Unlink();
    if (Dynamic::Remove(WorldLists::dynamic, this)) WorldLists::Unlinked(this);
}

void CDynamicObj::SetSerial(uint32_t newSerial) {
    serial = newSerial;
    if (indexedSerial != newSerial && Dynamic::Contains(WorldLists::dynamic, this)) WorldLists::SerialChanged(this);
}

void CDynamicObj::SetIdentity(uint32_t newSerial, uint16_t newGraphic, int8_t increment) {
    SetSerial(newSerial);
    graphic = newGraphic & 0x3fff;
    graphicIncrement = increment;
    drawGraphic = RemappedDrawGraphic(graphic);
}

bool CDynamicObj::EnsureMultiData(uint16_t multiGraphic) {
    if (!multiData) MzoroVanager::LoadMultiData(multiGraphic, this);
    return multiData != nullptr;
}

void CDynamicObj::ResetDynamicFields() {
    SetSerial(0);
    container = nullptr;
    attachedGump = messageGump = amountGump = nullptr;
    multiData = nullptr;
    serverFlags = 0;
    layer = 0;
    personalLight = 0;
    shopDescription.clear();
    shopPrice = 0;
}

void CDynamicObj::Release() {
    if (!ReleaseDynamicObj(this)) delete this;
}

namespace {
// While an item of a vendor's stock is put back into the same stock (an update of a ware the
// shop lists), its unlink is no departure: the shop hears of it once, after the placement.
bool g_restocking = false;
}  // namespace

void UnlinkForRestock(CDynamicObj* item) {
    g_restocking = true;
    item->Unlink();
    g_restocking = false;
}

void CDynamicObj::Unlink() {
    CObj* stock = nullptr;
    if (container && container->IsContainer() && !container->IsMobile() &&
        static_cast<CObj*>(container)->graphic == kVendorStockGraphic && !g_restocking)
        stock = container;
    if (container) {
        if (container->IsMobile()) {
            auto* mobile = static_cast<CMobile*>(container);
            InvalidateDrawItem(mobile);
            for (int32_t layerIndex = 0; layerIndex < CMobile::kLayers; ++layerIndex) {
                if (mobile->layers[layerIndex] != this) continue;
                mobile->layers[layerIndex] = nullptr;
                if (layerIndex == 1 || layerIndex == 2) mobile->armed = 0;
                if (layerIndex == 25) mobile->mounted = 0;
                WorldViews::Current().PaperdollsChanged(mobile);
            }
        } else if (!container->IsContainer() || container->IsCorpse()) {
            InvalidateDrawItem(container);
        }
        if (container->IsContainer()) {
            auto* box = static_cast<CContainerObj*>(container);
            if (contentsPrev)
                contentsPrev->contentsNext = contentsNext;
            else if (box->contents == this)
                box->contents = contentsNext;
            if (contentsNext) contentsNext->contentsPrev = contentsPrev;
            contentsNext = contentsPrev = nullptr;
        }
        // The container's window repaints where the item lay, now that it is gone.
        if (!container->IsMobile() && container->IsContainer())
            ContainerWindows::Current().ContainerItemLeft(container, this);
        container = nullptr;
        // A message leaving its board leaves the board's list, and its window closes.
        if (attachedGump || messageGump) ContainerWindows::Current().BoardObjectLeaving(this, false);
    } else if (personalLight != 0 && Placed::Contains(WorldLists::placed, this)) {
        // The player's own light leaves the world with it.
        WorldLists::personalLightSum -= personalLight;
        WorldViews::Current().RadarChanged();
        InvalidateScreen();
    }
    CObj::Unlink();
    if (stock != nullptr) ContainerWindows::Current().VendorStockChanged(stock, serial);
    if (g_quietTeardown) return;
    // The windows that showed the object where it was go with it: a mobile's status bar (the
    // player's and a party member's stay), and the amount window of a pile.
    if (IsMobile() && ObjectWindows::Current().MobileLeftWorld(static_cast<CMobile*>(this))) return;
    if (const WindowHandle stack = amountGump) {
        amountGump = nullptr;
        ObjectWindows::Current().DeleteWindowOf(stack, this);
    }
}

bool CDynamicObj::IsEquipped() const {
    if (!container || !container->IsMobile()) return false;
    const auto* mobile = static_cast<const CMobile*>(container);
    return std::find(std::begin(mobile->layers), std::end(mobile->layers), this) != std::end(mobile->layers);
}

bool CDynamicObj::IsMovable() const {
    return (serverFlags & ServerFlags::kMovable) || GetItemTileData(graphic + graphicIncrement).weight <= 90;
}

void CDynamicObj::GetScreenAnchor(int32_t* outX, int32_t* outY) const {
    *outX = rect.left + (rect.right - rect.left) / 2;
    *outY = rect.top + (rect.bottom - rect.top) / 2;
}

// ---------------------------------------------------------------------------------------
// CMapObj

CMapObj::CMapObj(uint32_t newSerial, uint16_t newGraphic, int8_t increment, int32_t keep)
    : CDynamicObj(newSerial, newGraphic, increment) {
    if (!keep && Dynamic::Remove(WorldLists::dynamic, this)) WorldLists::Unlinked(this);
}

CMapObj::~CMapObj() {
    EditPins(kRemoveAll, 0, 0, 0);
    // The map's window goes with the map: the windows close it (ObjectWindows::ObjectGone).
    mapGump = nullptr;
}

bool CMapObj::RaiseMapGump() { return ObjectWindows::Current().RaiseWindowIfLive(mapGump); }

int32_t CMapObj::EditPins(int32_t operation, int32_t index, uint16_t pinX, uint16_t pinY) {
    // The link that points at pin `index` (the end link for index == count).
    auto linkAt = [this](int32_t at) -> Pin** {
        if (at < 0 || at > pinCount) return nullptr;
        Pin** link = &pins;
        for (int32_t i = 0; i < at && *link; ++i) link = &(*link)->next;
        return link;
    };
    switch (operation) {
    case kAppend:
    case kInsert: {
        Pin** link = linkAt(operation == kAppend ? pinCount : index);
        if (!link) break;
        *link = new Pin{pinX, pinY, *link};
        ++pinCount;
        break;
    }
    case kChange: {
        Pin** link = linkAt(index);
        if (link && *link) {
            (*link)->x = pinX;
            (*link)->y = pinY;
        }
        break;
    }
    case kRemove: {
        Pin** link = linkAt(index);
        if (link && *link) {
            Pin* gone = *link;
            *link = gone->next;
            delete gone;
            --pinCount;
        }
        break;
    }
    case kRemoveAll:
        while (pins) {
            Pin* gone = pins;
            pins = gone->next;
            delete gone;
        }
        pinCount = 0;
        break;
    default: break;
    }
    return pinCount;
}

// ---------------------------------------------------------------------------------------
// CContainerObj, CCorpse, CSpellbookObj

CContainerObj::CContainerObj() = default;

CContainerObj::CContainerObj(uint32_t newSerial, uint16_t newGraphic, int8_t increment, int32_t keep)
    : CDynamicObj(newSerial, newGraphic, increment) {
    if (!keep && Dynamic::Remove(WorldLists::dynamic, this)) WorldLists::Unlinked(this);
}

CContainerObj::~CContainerObj() {
    if (!detached) CDynamicObj::Unlink();
    ReleaseBigImagePieces(this);
    // The container's window goes with it; the contents are released below.
    if (const WindowHandle window = openGump) {
        openGump = nullptr;
        ObjectWindows::Current().DeleteWindowOf(window, this);
    }
    while (CObj* item = contents) {
        // Releasing unlinks it from this chain; one that was not linked properly is cut
        // out by hand.
        CObj* next = item->contentsNext;
        item->Release();
        if (contents == item) contents = next;
    }
}

int32_t CContainerObj::CountContents() const {
    int32_t n = 0;
    for (const CObj* c = contents; c; c = c->contentsNext) ++n;
    return n;
}

int32_t CountContents(const CContainerObj* container) { return container ? container->CountContents() : 0; }

CCorpse::CCorpse(uint32_t newSerial, uint16_t newGraphic) {
    direction = 0;
    SetIdentity(newSerial, newGraphic, 0);
}

CCorpse::~CCorpse() {
    if (!detached) CDynamicObj::Unlink();
}

namespace {
const char* const kCorpseRemoveAssertText =
    "CCorpse::RemoveFromDrawList: code would have asserted because 'DrawMapThingie::table[locY][locX] == this' "
    "evaluates to 0. Game masters meet this one often (items moved by hand while the cell changed).\n";
const char* const kMobileRemoveAssertText =
    "CMobile::RemoveFromDrawList(): code would have asserted because 'DrawMapThingie::table[locY][locX] == this' "
    "evaluates to 0\n";
}  // namespace

void CCorpse::AddToDrawList() {
    if (detached || !drawable) {
        if (inList) RemoveFromDrawList();
        return;
    }
    // A container's bounds come first: they give the big-image cell offset.
    if (inList) RemoveFromDrawList();
    rowKey = x + y;
    columnKey = x - y + GraphicManager::GetMapWidth();
    ComputeBounds();
    InsertIntoCell(z + 1, x + drawCellShift, y - drawCellShift, InsertRule::AfterEqualKeys);
    AddBigImagePieces(this, x + drawCellShift, y - drawCellShift);
}

void CCorpse::RemoveFromDrawList() {
    ReleaseBigImagePieces(this);
    RemoveFromCell(x + drawCellShift, y - drawCellShift, kCorpseRemoveAssertText);
}

CSpellbookObj::CSpellbookObj(uint32_t newSerial, uint16_t newGraphic, int8_t increment, int32_t keep)
    : CContainerObj(newSerial, newGraphic, increment, keep) {}

int32_t CSpellbookObj::GetSpellCount() const {
    if (GetContentFeatures().NewerContent()) return static_cast<int32_t>(spellIds.size());
    return CountContents();
}

int32_t CSpellbookObj::GetSpell(int32_t n) const {
    if (n < 0) return -1;
    if (GetContentFeatures().NewerContent())
        return n < static_cast<int32_t>(spellIds.size()) ? spellIds[size_t(n)] : -1;
    for (const CObj* item = contents; item; item = item->contentsNext)
        if (n-- == 0) return item->amount;
    return -1;
}

// ---------------------------------------------------------------------------------------
// CMobile, CPlayerMobile

namespace {

struct BodyArt {
    uint16_t body;
    int32_t artId;
};
constexpr BodyArt kBodyArt[] = {{5, 24861},   {6, 24858},   {200, 24863}, {201, 24859}, {204, 24868}, {205, 24869},
                                {211, 24856}, {212, 24862}, {214, 24857}, {217, 24860}, {225, 24866}, {226, 24864},
                                {228, 24865}, {238, 24867}, {291, 24870}, {292, 24871}};

int32_t SubstituteArtId(uint16_t body) {
    for (const BodyArt& b : kBodyArt)
        if (b.body == body) return b.artId;
    return -1;
}

}  // namespace

CMobile::CMobile() { InitMobile(); }

CMobile::CMobile(uint32_t newSerial, uint16_t body, int8_t increment) {
    InitMobile();
    SetIdentity(newSerial, body, increment);
}

void CMobile::InitMobile() {
    animationSlot = -1;
    stamina = 10;
    lastMoveTime = qxp::TickCount();
    Mobiles::PushFront(WorldLists::mobiles, this);
    CheckValid(this);
}

CMobile::~CMobile() {
    if (animationSlot != -1) AnimationLists::Forget(this);
    // A death still waiting for its end hands over to its corpse now: the corpse is shown
    // lying as the mobile fell, and no link is left to hide it.
    if (!g_quietTeardown && (serial & CObjectManager::kDeadMarkBit)) ResolveCorpseLinks(0, serial, true);
    // The player stops following a mobile that is gone.
    if (CPlayerMobile* player = CObjectManager::GetPlayer();
        player && player != this && player->followMode != 0 &&
        (player->followedSerial & ~CObjectManager::kDeadMarkBit) == (serial & ~CObjectManager::kDeadMarkBit)) {
        player->followMode = 0;
        player->followedSerial = 0;
    }
    // The trade window with this mobile goes first; its panes then forget their containers.
    // The server hears that the trade is off, as it would from the window's own cancel.
    if (const WindowHandle window = tradeGump) {
        tradeGump = nullptr;
        if (!g_quietTeardown) ObjectWindows::Current().TradePartnerLeaving(window);
        ObjectWindows::Current().DeleteWindowOf(window, this);
    }
    if (!detached) CDynamicObj::Unlink();
    for (auto*& slot : layers) {
        CDynamicObj* item = slot;
        if (!item) continue;
        slot = nullptr;
        if (item->container == this) item->Release();
    }
    Mobiles::Remove(WorldLists::mobiles, this);
    // No effect keeps a pointer to a mobile that is gone; a sequence waiting for its
    // animation goes on (its later steps no longer find this mobile).
    Effects().DeleteEffectsOfMobile(this);
}

const RleImage* CMobile::GetObjectArt() const {
    int32_t id = SubstituteArtId(graphic);
    return id < 0 ? nullptr : GetArtImage(id);
}

namespace {

// The cell a mobile is drawn from: while it walks, the tile it is drawn over on its way (the
// player: the tile it walks into; other mobiles, which stand on their destination already:
// the tile they come from), when that one lies in front; else its own tile.
void DrawCellOf(const CMobile& m, int32_t* cellX, int32_t* cellY) {
    if (m.IsPlayer())
        PlayerFrontCell(m.x, m.y, m.direction, Movement::Queue().playerWalking, cellX, cellY);
    else
        MobileFrontCell(m.x, m.y, m.direction, m.stepsLeft != 0, cellX, cellY);
    *cellX += m.drawCellShift;
    *cellY -= m.drawCellShift;
}

}  // namespace

void CMobile::AddToDrawList() {
    if (detached || !drawable) {
        if (inList) RemoveFromDrawList();
        return;
    }
    // Inserting after equal keys takes the bounds as they are, and the bounds give the
    // big-image cell offset, so they are computed before the cell is chosen. They are those
    // of a linked mobile (a seated one sits only while linked).
    if (inList) RemoveFromDrawList();
    rowKey = x + y;
    columnKey = x - y + GraphicManager::GetMapWidth();
    inList = 1;
    ComputeBounds();
    inList = 0;
    int32_t cellX = x, cellY = y;
    DrawCellOf(*this, &cellX, &cellY);
    InsertIntoCell(z + (GetHeight() > 0 ? 1 : 0), cellX, cellY, InsertRule::AfterEqualKeys);
    AddBigImagePieces(this, cellX, cellY);
    PlayFootstepSound();
}

bool CMobile::LinkedWhereAddingWouldLink(int32_t* cellX, int32_t* cellY) const {
    if (detached || !drawable || !inList || bigMobComponents) return false;
    if (rowKey != x + y || columnKey != x - y + GraphicManager::GetMapWidth()) return false;
    if (drawKey != z + (GetHeight() > 0 ? 1 : 0)) return false;
    *cellX = x;
    *cellY = y;
    DrawCellOf(*this, cellX, cellY);
    if (next && next->drawKey <= drawKey) return false;
    const CDrawItem* first = this;
    for (const CDrawItem* item = prev; item; item = item->prev) {
        if (item->drawKey > drawKey) return false;
        first = item;
    }
    return DrawMapThingie::table[*cellY & 63][*cellX & 63] == first;
}

void CMobile::RemoveFromDrawList() {
    // Pieces may outlive a link the draw window's flush undid without asking; they go too.
    ReleaseBigImagePieces(this);
    if (!inList) return;
    int32_t cellX = x, cellY = y;
    DrawCellOf(*this, &cellX, &cellY);
    if (!prev && DrawMapThingie::table[cellY & 63][cellX & 63] != this) {
        // The walking state may have changed since the mobile was put in (the walk code marks
        // the player walking or resting before it re-sorts it): it then heads the other of its
        // two cells, its own tile or the one walking gives.
        int32_t walkX = x, walkY = y;
        if (IsPlayer())
            PlayerFrontCell(x, y, direction, true, &walkX, &walkY);
        else
            MobileFrontCell(x, y, direction, true, &walkX, &walkY);
        const int32_t candidates[2][2] = {{x, y}, {walkX, walkY}};
        for (const auto& c : candidates) {
            const int32_t cx = c[0] + drawCellShift, cy = c[1] - drawCellShift;
            if (DrawMapThingie::table[cy & 63][cx & 63] == this) {
                cellX = cx;
                cellY = cy;
                break;
            }
        }
    }
    RemoveFromCell(cellX, cellY, kMobileRemoveAssertText);
}

void CMobile::ComputeBounds() {
    MobileFigure figure;
    if (!FigureOfWorldObject(this, &figure)) return;
    int32_t cellShift = 0;
    rect = IsFigureSeated(figure, this) ? ComputeSeatedFigureBounds(figure) : ComputeFigureBounds(figure, &cellShift);
    anchorY = figure.storedAnchorY;
    drawCellShift = cellShift;
}

void CMobile::Draw(const ScreenRect& clip) {
    MobileFigure figure;
    if (!FigureOfWorldObject(this, &figure)) return;
    if (IsFigureSeated(figure, this))
        DrawSeated(clip);
    else
        DrawFigure(figure, clip, IsDrawingBigImagePiece() ? FigurePiece::BigImagePiece : FigurePiece::Whole);
}

void CMobile::GetScreenAnchor(int32_t* outX, int32_t* outY) const {
    *outX = columnKey * 22 - pixelOffsetX + 1;
    *outY = rowKey * 22 - drawZ * 4 - pixelOffsetY + 20;
}

void CMobile::ComputeAnimBounds(ScreenRect* out) {
    MobileFigure figure;
    if (!FigureOfWorldObject(this, &figure)) return;
    if (IsFigureSeated(figure, this)) {
        *out = ComputeSeatedFigureBounds(figure);
        return;
    }
    if (ComputeFigureAnimBounds(figure, out)) anchorY = figure.storedAnchorY;
}
uint16_t CMobile::SeatedPixelAt(int32_t viewX, int32_t viewY) const {
    MobileFigure figure;
    if (!FigureOfWorldObject(this, &figure) || !IsFigureSeated(figure, this)) return 0;
    return SeatedFigurePixelAt(figure, viewX, viewY);
}
int32_t CMobile::GetActionAnimation() const { return actionActive ? action.frame : -1; }
void CMobile::UpdateStepZ() { MobileMotion::UpdateDrawnZ(*this); }
bool CMobile::IsDead() const { return graphic == 402 || graphic == 403 || dead != 0; }
void CMobile::PlayFootstepSound() {
    if (graphic >= 1000 || IsDead() || idle || (serverFlags & ServerFlags::kHidden)) return;
    // Only human bodies make footsteps.
    if (!Options().footsteps || !BodyTypeTable::IsHuman(graphic)) return;
    const bool player = IsPlayer();
    const WalkQueue& queue = Movement::Queue();
    const bool run = player ? queue.currentRun != 0 : running != 0;
    const int32_t counter = player ? queue.animationCounter : stepFrameCounter;
    int32_t group = 0;
    int32_t frame = 0;
    if (actionActive) {
        group = action.id + action.repeatCounter;
        frame = action.frame;
    } else {
        int32_t cycle = 10;
        if (GetLayerItem(25)) {
            group = run ? 24 : 23;
            cycle = 5;
        } else {
            // A light source carried in the first hand changes the walk.
            const CDynamicObj* hand = player ? GetLayerItem(1) : nullptr;
            const bool light = hand && (GetItemTileData(hand->graphic).flags & 0x800000) != 0;
            group = run ? (light ? 6 : 4) : (light ? 2 : 0);
        }
        frame = counter % (cycle - 1);
    }
    int32_t sound = -1;
    if ((group >= 0 && group <= 7) || group == 23) {
        if (frame == 1) sound = 299;
        if (frame == 6) sound = 300;
    } else if (group == 24) {
        if (frame == 1) sound = 297;
        if (frame == 3) sound = 298;
    }
    if (sound < 0) return;
    if (player) {
        SoundManager::PlaySound(sound, 0, -1000, 0, 14, 1);
    } else {
        const SoundPosition at{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
        SoundManager::PlaySoundAt(sound, at, 1.0f, 0, 14, 1);
    }
}
void CMobile::GetMountBounds(ScreenRect* out) const {
    const CDynamicObj* mount = GetLayerItem(25);
    int32_t anchorX = 0, anchorY = 0;
    GetScreenAnchor(&anchorX, &anchorY);
    *out = ::GetMountBounds(mount ? mount->graphic : 0, anchorX, anchorY);
}

void CMobile::SetNotoriety(int32_t value) {
    notoriety = value;
    InvalidateDrawItem(this);
}

namespace {
bool g_attackWarning = true;
}  // namespace

bool AttackWarningFlag() { return g_attackWarning; }
void SetAttackWarningFlag(bool on) { g_attackWarning = on; }

int32_t CMobile::GetNotoriety() const {
    if (notoriety >= 100) g_attackWarning = false;
    return notoriety % 100;
}

bool CMobile::IsNotInnocent() const { return GetNotoriety() != 1; }

bool CMobile::IsNotCriminal() const {
    int32_t code = GetNotoriety();
    return code != 4 && code != 5 && code != 6;
}

void CMobile::SetDeadFlag(uint8_t value) {
    dead = value;
    InvalidateDrawItem(this);
}

CDynamicObj* GetLayerItem(const CMobile* mobile, int32_t layer) {
    return mobile ? mobile->GetLayerItem(layer) : nullptr;
}

CPlayerMobile::CPlayerMobile(uint32_t newSerial, uint16_t body, int8_t increment) {
    warMode = 0;
    SetIdentity(newSerial, body, increment);
}

CPlayerMobile::~CPlayerMobile() {
    // Left while still the player, so that its own windows are kept as the player's.
    if (!detached) CDynamicObj::Unlink();
    if (CObjectManager::GetPlayer() == this) CObjectManager::SetPlayer(nullptr);
}

void CPlayerMobile::UpdateStepZ() { Movement::PlayerObject::Current().UpdatePlayerStepZ(); }

void CPlayerMobile::SetNotoriety(int32_t value) {
    notoriety = value;
    for (CMobile* m = WorldLists::mobiles.head; m; m = m->mobNext) InvalidateDrawItem(m);
}

// ---------------------------------------------------------------------------------------
// Services

void SetServerFlags(CObj* object, uint8_t flags) {
    if (!object || !object->IsDynamic()) return;
    auto* dynamicObj = static_cast<CDynamicObj*>(object);
    if (!object->IsMobile()) {
        dynamicObj->serverFlags = flags;
        return;
    }
    auto* mobile = static_cast<CMobile*>(object);
    if (!mobile->IsPlayer() && (flags & ServerFlags::kHidden) && !(mobile->serverFlags & ServerFlags::kHidden))
        ObjectWindows::Current().DeleteGumpsOwnedBy(mobile);
    mobile->warMode = (flags & ServerFlags::kWarMode) ? 1 : 0;
    mobile->serverFlags = flags;
    if (mobile->IsDead()) mobile->warMode = 0;
}

void SetPersonalLight(CDynamicObj* object, int32_t level) {
    if (!object || !object->IsPlayer()) return;
    if (CObj::Placed::Contains(WorldLists::placed, object)) {
        WorldLists::personalLightSum += level - object->personalLight;
        WorldViews::Current().RadarChanged();
        InvalidateScreen();
    }
    object->personalLight = level;
}

const char16_t* GetDisplayName(const CObj* object) {
    static std::u16string name;
    name.clear();
    if (!object) return name.c_str();
    const CWideString text = LanguageManager::GetClilocString(1020000 + object->graphic, 0, 1);
    if (text.GetText() != nullptr) name = text.GetText();
    if ((object->GetTileFlags() & kTileStackable) && object->amount > 1) {
        name += u" : ";
        for (char c : std::to_string(object->amount)) name += static_cast<char16_t>(c);
    }
    return name.c_str();
}
