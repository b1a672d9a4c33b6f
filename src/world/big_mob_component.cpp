#include "world/big_mob_component.h"

#include <algorithm>

#include "core/qx_report.h"
#include "graphics/graphic_tables.h"
#include "world/body_tables.h"
#include "world/mobile_draw.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/world_figures.h"

namespace {

TypeStablePool<CBigMobComponent, 64>& Pool() {
    static TypeStablePool<CBigMobComponent, 64> pool;
    return pool;
}

bool g_drawingPiece = false;

// A frame taller than the whole draw window would wrap its pieces round into the owner's own
// cell; the bands stop well before that.
constexpr int32_t kMaxPieces = 48;

}  // namespace

CBigMobComponent* CBigMobComponent::Create(int32_t cellX, int32_t cellY, int32_t top, int32_t bottom,
                                           CContainerObj* owner) {
    if (!owner) {
        QXReport::warning("CBigMobComponent::CBigMobComponent: myOwner == NULL\n");
        return nullptr;
    }
    CBigMobComponent* piece = Pool().New(cellX, cellY, top, bottom, owner);
    piece->AddToDrawList();
    return piece;
}

CBigMobComponent::CBigMobComponent(int32_t cellX, int32_t cellY, int32_t top, int32_t bottom, CContainerObj* pieceOwner)
    : owner(pieceOwner), firstRow(top), lastRow(bottom) {
    x = static_cast<int16_t>(cellX);
    y = static_cast<int16_t>(cellY);
    z = owner->z;
    nextPiece = owner->bigMobComponents;
    if (nextPiece) nextPiece->prevPiece = this;
    owner->bigMobComponents = this;
    rect = ScreenRect{owner->rect.left, top, owner->rect.right, bottom};
    columnKey = owner->columnKey;
    drawKey = owner->drawKey;
}

CBigMobComponent::~CBigMobComponent() {
    if (inList) CDrawItem::RemoveFromDrawList();
    if (prevPiece)
        prevPiece->nextPiece = nextPiece;
    else if (owner && owner->bigMobComponents == this)
        owner->bigMobComponents = nextPiece;
    if (nextPiece) nextPiece->prevPiece = prevPiece;
    nextPiece = prevPiece = nullptr;
    owner = nullptr;
}

void CBigMobComponent::Release() {
    if (!Pool().Delete(this)) delete this;
}

void CBigMobComponent::AddToDrawList() {
    if (!owner) return;
    InsertIntoCell(owner->drawKey, x, y, InsertRule::Sorted);
    // The piece sorts and draws as a column of its owner, whatever cell holds it.
    columnKey = owner->columnKey;
}

bool CBigMobComponent::IsHidden() const { return !owner || owner->IsHidden(); }

void CBigMobComponent::DrawClip(const ScreenRect& clip) {
    if (!owner) return;
    const int32_t sy = GraphicManager::GetViewScrollY();
    ScreenRect band = clip;
    band.top = std::max(band.top, firstRow - sy);
    band.bottom = std::min(band.bottom, lastRow - sy);
    if (band.top >= band.bottom) return;
    const bool was = g_drawingPiece;
    g_drawingPiece = true;
    owner->Draw(band);
    g_drawingPiece = was;
}

void ReleaseBigImagePieces(CContainerObj* owner) {
    if (!owner) return;
    while (CBigMobComponent* piece = owner->bigMobComponents) {
        piece->Release();
        // Destruction moved the chain on; a piece that did not leave it is cut out here so
        // the loop always ends.
        if (owner->bigMobComponents == piece) owner->bigMobComponents = nullptr;
    }
}

void AddBigImagePieces(CContainerObj* owner, int32_t cellX, int32_t cellY) {
    if (!owner) return;
    ReleaseBigImagePieces(owner);
    // Only a creature's body, a creature ridden or a corpse is drawn in pieces. Most mobiles
    // (people on foot) are neither, and are told so without making their figure again; a
    // mobile whose death was announced may ride its corpse's mount, so it is asked in full.
    if (owner->IsMobile()) {
        const auto* mobile = static_cast<const CMobile*>(owner);
        if (!BodyTypeTable::IsCreature(mobile->graphic) && !mobile->GetLayerItem(25) &&
            !(mobile->serial & CObjectManager::kDeadMarkBit))
            return;
    }
    MobileFigure figure;
    if (!owner->inList || !FigureOfWorldObject(owner, &figure)) return;
    const std::vector<BigImagePiece> pieces = ComputeBigImagePieces(figure, owner->rect, cellX, cellY);
    const size_t n = std::min(pieces.size(), size_t(kMaxPieces));
    for (size_t i = 0; i < n; ++i)
        CBigMobComponent::Create(pieces[i].cellX, pieces[i].cellY, pieces[i].top, pieces[i].bottom, owner);
}

int32_t CountBigImagePieces(const CContainerObj* owner) {
    int32_t n = 0;
    for (const CBigMobComponent* p = owner ? owner->bigMobComponents : nullptr; p; p = p->nextPiece) ++n;
    return n;
}

bool IsDrawingBigImagePiece() { return g_drawingPiece; }

int32_t LiveBigImagePieces() { return Pool().LiveCount(); }
