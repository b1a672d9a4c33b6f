/*
 * Shows a multi, or a list of parts, as temporary objects in the world. LoadFromMulti or
 * LoadFromList first fills the component list with offsets from a base point; PlaceAt then makes
 * one preview object per component at a tile. Each object links itself into the global list when
 * built and leaves it when destroyed, and DeleteAll works from that list alone. PlaceAt adds to
 * whatever already stands, so moving a preview takes a DeleteAll before the next PlaceAt.
 */
#include "world/multi_preview.h"

#include "world/draw_item.h"
#include "world/art_table.h"
#include "world/multis.h"
#include "world/object_manager.h"
#include "world/house_design.h"

namespace {

ObjList<CMultiPreviewObj> g_previews;
CMultiPreview* g_instance = nullptr;

using Previews = ListOps<CMultiPreviewObj, &CMultiPreviewObj::previewNext, &CMultiPreviewObj::previewPrev>;

constexpr uint32_t kTranslucentFlag = 0x8;

// The item before an object in its cell list is drawn over by it: its rectangle is redrawn.
void InvalidatePredecessor(const CDrawItem* item) {
    if (item->inList && item->prev) InvalidateDrawItem(item->prev);
}

}  // namespace

ObjList<CMultiPreviewObj>& PreviewObjects::List() { return g_previews; }

CMultiPreviewObj::CMultiPreviewObj(uint16_t newGraphic, int16_t atX, int16_t atY, int16_t atZ, uint16_t newHue,
                                   int32_t newKind)
    : kind(newKind) {
    Previews::PushFront(g_previews, this);
    graphic = newGraphic;
    graphicIncrement = 0;
    hue = newHue;
    drawHue = newHue;
    // The art table is asked with the graphic raised by 0x4000 and its answer is lowered again. If
    // 0x4010 maps to 0x4020, graphic 0x0010 is drawn as 0x0020 while `graphic` keeps 0x0010.
    drawGraphic =
        static_cast<uint16_t>((RemapId(ArtTableId::Art, static_cast<uint16_t>(newGraphic + 0x4000)) - 0x4000) & 0x3fff);
    PlaceInWorld(atX, atY, atZ);
}

CMultiPreviewObj::~CMultiPreviewObj() {
    // An object already detached is not unlinked again. It leaves the preview list in either case,
    // which is what lets the loop in DeleteAll end.
    if (!detached) Unlink();
    Previews::Remove(g_previews, this);
}

// Answers differently while Draw runs. Outside it the tile's ordinary flags are given; inside it a
// kind with a non-zero low byte adds the translucent bit, so 0x40 becomes 0x48, and any other kind
// gives no flags at all.
uint32_t CMultiPreviewObj::GetTileFlags() const {
    if (!drawing_) return CObj::GetTileFlags();
    return (kind & 0xff) ? (CObj::GetTileFlags() | kTranslucentFlag) : 0;
}

void CMultiPreviewObj::Draw(const ScreenRect& clip) {
    drawing_ = true;
    CObj::Draw(clip);
    drawing_ = false;
}

// ---------------------------------------------------------------------------------------

CMultiPreview* CMultiPreview::Instance() { return g_instance; }

void CMultiPreview::Create() {
    if (!g_instance) g_instance = new CMultiPreview;
}

// The preview objects hang on the global list, not on the instance, so they must be deleted
// separately.
void CMultiPreview::Destroy() {
    if (!g_instance) return;
    DeleteAll();
    g_instance->Shutdown();
    delete g_instance;
    g_instance = nullptr;
}

bool CMultiPreview::LoadFromMulti(int32_t multiId, int32_t baseX, int32_t baseY, int32_t baseZ) {
    const uint8_t* records = nullptr;
    int32_t count = 0;
    // A refusal comes before the old components are cleared, so they stay loaded.
    if (!MzoroVanager::GetComponentCount(multiId, &records, &count) || count <= 0) return false;
    components_.clear();
    components_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Every record, whatever its flags: the preview shows what the data holds.
        const MultiComponent r = MzoroVanager::ReadRecord(records, i);
        components_.push_back({static_cast<int16_t>(r.x - baseX), static_cast<int16_t>(r.y - baseY),
                               static_cast<int16_t>(r.z - baseZ), r.graphic, 0, 0});
    }
    lastX_ = -1;
    // Lets the next Clear really empty the list.
    pending_ = 1;
    return true;
}

// Each record is five integers: graphic, hue, x, y, z. Unlike LoadFromMulti, a count of 0 is
// accepted, even with null records, and leaves an empty list.
bool CMultiPreview::LoadFromList(int32_t count, const int32_t* records, int32_t baseX, int32_t baseY, int32_t baseZ) {
    if (count < 0 || (count > 0 && !records)) return false;
    components_.clear();
    components_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* r = records + static_cast<size_t>(i) * 5;
        // Narrowing to 16 bits before the subtraction restores the sign: 0xffff is read as -1, not
        // 65535.
        components_.push_back({static_cast<int16_t>(static_cast<int16_t>(r[2]) - baseX),
                               static_cast<int16_t>(static_cast<int16_t>(r[3]) - baseY),
                               static_cast<int16_t>(static_cast<int16_t>(r[4]) - baseZ), static_cast<uint16_t>(r[0]),
                               static_cast<uint16_t>(r[1]), 0});
    }
    lastX_ = -1;
    pending_ = 1;
    return true;
}

// Finds one base height for the whole preview and adds each component's own z: with zBase_ 0 and a
// top z of 10 at the tile, a part of z 5 stands at 15. The height is taken at the given tile only,
// so the parts keep their heights relative to each other on uneven ground.
void CMultiPreview::PlaceAt(int32_t tileX, int32_t tileY) {
    int32_t base = 0;
    int32_t kind = kPreviewForPlacement;
    const int32_t tool = HouseDesign::GetTool();
    if (tool == kHouseToolPlace || tool == kHouseToolWall || tool == kHouseToolStairs || tool == kHouseToolStairPiece) {
        // The current floor's base; a single stairs piece stands on the foundation where it
        // may go (the steps row) and shows on the floor's base elsewhere.
        const bool onFoundation = tool == kHouseToolStairPiece && HouseDesign::CanPlaceAt(tileX, tileY);
        base = zBase_ + HouseDesign::GetFloorBaseZ(onFoundation ? 0 : HouseDesign::GetCurrentFloor());
        kind = kPreviewForDesign;
    } else {
        base = zBase_ + CObjectManager::GetTopZAt(tileX, tileY);
    }
    for (const MultiPreviewComponent& c : components_) {
        componentZ_ = base + c.z;
        // The pointer is not kept here: the constructor has put the object on the preview list,
        // and DeleteAll frees it from there.
        auto* obj =
            new CMultiPreviewObj(c.graphic, static_cast<int16_t>(tileX + c.x), static_cast<int16_t>(tileY + c.y),
                                 static_cast<int16_t>(componentZ_), c.hue, kind);
        InvalidatePredecessor(obj);
    }
    lastX_ = tileX;
    lastY_ = tileY;
    lastZ_ = base;
}

// The predecessor is invalidated while the object is still in its cell list; after the delete that
// link is gone. The head is read anew each round because the destructor removes it.
void CMultiPreview::DeleteAll() {
    while (CMultiPreviewObj* obj = g_previews.head) {
        InvalidatePredecessor(obj);
        delete obj;
    }
}

// True means that components are loaded and were kept. With pending_ set they are dropped, the
// heights reset, and the answer is false, as for a list that was already empty.
bool CMultiPreview::Clear() {
    if (components_.empty()) return false;
    if (!pending_) return true;
    components_.clear();
    components_.shrink_to_fit();
    zBase_ = 0;
    componentZ_ = 0;
    pending_ = 0;
    return false;
}

// Changes only the loaded components. Preview objects already standing keep their hue until
// PlaceAt builds new ones.
void CMultiPreview::SetHue(uint16_t newHue) {
    for (MultiPreviewComponent& c : components_) c.hue = newHue;
}

// Unlike Clear, it empties the list whatever pending_ says and leaves that flag alone. Placed
// objects are not touched.
void CMultiPreview::Shutdown() {
    components_.clear();
    components_.shrink_to_fit();
    zBase_ = 0;
    componentZ_ = 0;
}
