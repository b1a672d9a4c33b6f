#include "world/world_figures.h"

#include "world/containers.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

void FillLayer(FigureItem& out, const CObj* item) {
    if (!item) return;
    out.present = true;
    out.graphic = item->graphic;
    out.hue = item->drawHue;
    if (item->IsDynamic()) out.serial = static_cast<const CDynamicObj*>(item)->serial;
}

// A worn item is always dynamic: no need to ask.
void FillLayer(FigureItem& out, const CDynamicObj* item) {
    if (!item) return;
    out.present = true;
    out.graphic = item->graphic;
    out.hue = item->drawHue;
    out.serial = item->serial;
}

}  // namespace

bool FigureOfWorldObject(const CDrawItem* item, MobileFigure* f) {
    if (!item || !item->IsValid()) return false;
    *f = MobileFigure{};
    // The kinds are asked of the object rather than found by a cast, which costs more than
    // the rest of this for every mobile drawn.
    if (item->IsObject() && static_cast<const CObj*>(item)->IsCorpse()) {
        const auto* corpse = static_cast<const CCorpse*>(item);
        f->kind = MobileFigure::Kind::Corpse;
        f->serial = corpse->serial;
        f->body = corpse->amount;  // a corpse's amount holds the dead body
        f->direction = corpse->direction;
        f->tileX = corpse->x;
        f->tileY = corpse->y;
        f->z = corpse->z;
        f->drawZ = corpse->z;
        f->columnKey = corpse->columnKey;
        f->rowKey = corpse->rowKey;
        f->hue = corpse->drawHue;
        f->hidden = (corpse->serverFlags & ServerFlags::kHidden) != 0;
        f->inWorld = !corpse->detached;
        f->linked = corpse->inList != 0;
        // Only the items that still lie in the corpse are drawn on the body.
        for (int l = 1; l < MobileFigure::kLayers; ++l) FillLayer(f->layers[l], CorpseLayerItem(corpse, l));
        return true;
    }
    if (!item->IsMobile()) return false;
    const auto* m = static_cast<const CMobile*>(item);
    // The worn items lie elsewhere in memory, one or two cache lines each: they are asked for
    // together now and read below, instead of one miss after the other.
    for (int l = 1; l < MobileFigure::kLayers; ++l)
        if (const CDynamicObj* worn = m->GetLayerItem(l)) {
            __builtin_prefetch(&worn->graphic);
            __builtin_prefetch(&worn->drawHue);
            __builtin_prefetch(&worn->serial);
        }
    const bool player = m->IsPlayer();
    f->kind = player ? MobileFigure::Kind::Player : MobileFigure::Kind::Mobile;
    f->serial = m->serial;
    f->body = m->graphic;
    f->direction = m->direction & 7;
    f->tileX = m->x;
    f->tileY = m->y;
    f->z = m->z;
    f->drawZ = m->drawZ;
    f->columnKey = m->columnKey;
    f->rowKey = m->rowKey;
    if (player) {
        // The player walks on the walk queue, not on the mobile's own step state.
        const WalkQueue& q = Movement::Queue();
        f->offsetX = q.stepOffsetX;
        f->offsetY = q.stepOffsetY;
        f->frameCounter = q.animationCounter;
        f->running = q.currentRun != 0;
        f->moving = q.playerWalking;
        f->stepAnimating = q.frame != 0 || m->stepsLeft > 0;
    } else {
        f->offsetX = m->pixelOffsetX;
        f->offsetY = m->pixelOffsetY;
        f->frameCounter = m->stepFrameCounter;
        f->running = m->running != 0;
        f->moving = m->stepsLeft > 0 || m->queuedSteps > 0;
        f->stepAnimating = m->stepsLeft > 0;
    }
    f->effects = m->effectChain;
    f->itemRect = m->rect;
    f->actionFrame = m->GetActionAnimation();
    f->action = m->action.id;
    f->actionOffset = m->action.repeatCounter;
    f->idle = m->idle != 0;
    f->warMode = m->warMode != 0;
    f->dead = m->IsDead();
    f->hidden = (m->serverFlags & ServerFlags::kHidden) != 0;
    f->inWorld = !m->detached;
    f->linked = m->inList != 0;
    f->hue = m->drawHue;
    f->notoriety = m->GetNotoriety();
    // A mobile whose death was announced (its serial carries the mark) still plays its death;
    // the server may already have moved its clothes to the corpse, which lends them back.
    const CCorpse* corpse = nullptr;
    if (m->serial & CObjectManager::kDeadMarkBit) {
        CObj* linked = FindLinkedCorpse(m->serial);
        if (linked && linked->IsCorpse()) corpse = static_cast<const CCorpse*>(linked);
    }
    for (int l = 1; l < MobileFigure::kLayers; ++l) {
        if (const CDynamicObj* worn = m->GetLayerItem(l))
            FillLayer(f->layers[l], worn);
        else if (corpse && l < CCorpse::kLayers)
            FillLayer(f->layers[l], CorpseLayerItem(corpse, l));
    }
    return true;
}

bool PickInfoOfWorldObject(const CDrawItem* item, ObjectPickInfo* info) {
    if (!item || !item->IsValid()) return false;
    const auto* obj = dynamic_cast<const CObj*>(item);
    if (!obj) return false;
    *info = ObjectPickInfo{};
    info->graphic = obj->graphic;
    const int32_t artId = obj->ObjectArtId();
    info->artGraphic = artId >= 0x4000 ? artId - 0x4000 : -1;
    info->drawModeBits = static_cast<uint32_t>(obj->drawMode);
    info->drawnDoubled = obj->IsDrawnDoubled();
    info->isCorpse = obj->IsCorpse();
    return true;
}
