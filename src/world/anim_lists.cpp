#include "world/anim_lists.h"

#include <algorithm>
#include <list>

#include "world/draw_item.h"
#include "world/effect_port.h"
#include "world/containers.h"
#include "world/objects.h"

namespace {

std::list<CDrawItem*> g_list;

// The object whose animation fields the list reads, or null.
CMobile* Animated(CDrawItem* object) { return object ? dynamic_cast<CMobile*>(object) : nullptr; }

// Removes the object from its cell and adds it again, so its bounds, cell and dirty
// rectangles follow a changed frame. Objects not in a cell stay out.
void Reinsert(CMobile* object, uint16_t newFrame, bool* wasLinked) {
    *wasLinked = object->inList != 0;
    if (*wasLinked) object->RemoveFromDrawList();
    object->action.frame = newFrame;
    object->action.timer = 0;
}

void Readd(CDrawItem* object, bool wasLinked) {
    if (wasLinked) object->AddToDrawList();
}

}  // namespace

namespace AnimationLists {

void AddAnimation(CDrawItem* object) {
    CMobile* anim = Animated(object);
    if (!anim || anim->animationSlot != -1) return;
    g_list.push_back(object);
    anim->animationSlot = 1;
}

bool RemoveAnimation(CDrawItem* object, int32_t runFlag) {
    CMobile* anim = Animated(object);
    if (!anim) return false;
    if (anim->animationSlot != -1) {
        if (anim->actionActive) {
            const bool linked = object->inList != 0;
            if (linked) object->RemoveFromDrawList();
            anim->actionActive = 0;
            if (linked) object->AddToDrawList();
        }
        Effects().AnimationEnded(anim);
        auto it = std::find(g_list.begin(), g_list.end(), object);
        if (it != g_list.end()) g_list.erase(it);
        anim->animationSlot = -1;
    }
    if (anim->dying && !object->IsPlayer()) {
        anim->dying = 0;
        // The corpse takes the dying mobile's place. The mobile goes even when no link names it
        // any more (a war-mode request freed the links, or no corpse was announced): its serial
        // carries the dead mark, so no later message could find it to remove it.
        ResolveCorpseLinks(0, anim->serial, true);
        if (runFlag == 0) {
            anim->Unlink();
            anim->Release();
        }
        return true;
    }
    anim->dying = 0;
    return false;
}

void StepAnimation(CDrawItem* object) {
    CMobile* anim = Animated(object);
    if (!anim) return;
    CMobile::Action& a = anim->action;
    bool linked = false;
    if (a.backward) {
        if (a.frame != 0 && a.frame <= a.frameCount) {
            Reinsert(anim, static_cast<uint16_t>(a.frame - 1), &linked);
        } else if (a.repeatCounter != 0) {
            --a.repeatCounter;
            Reinsert(anim, static_cast<uint16_t>(a.frameCount - 1), &linked);
        } else if (a.repeat) {
            a.backward = 0;
            a.repeat = 0;
            Reinsert(anim, static_cast<uint16_t>(a.frame + 1), &linked);
        } else {
            RemoveAnimation(object, 0);
            return;
        }
    } else {
        if (a.frame < a.frameCount - 1) {
            Reinsert(anim, static_cast<uint16_t>(a.frame + 1), &linked);
        } else if (a.repeatCounter != static_cast<uint16_t>(a.repeatCount - 1)) {
            ++a.repeatCounter;
            Reinsert(anim, 0, &linked);
        } else if (a.repeat) {
            a.backward = 1;
            a.repeat = 0;
            Reinsert(anim, static_cast<uint16_t>(a.frame - 1), &linked);
        } else {
            RemoveAnimation(object, 0);
            return;
        }
    }
    Readd(object, linked);
}

void StepAnimations() {
    for (auto it = g_list.begin(); it != g_list.end();) {
        CDrawItem* object = *it;
        auto next = std::next(it);
        if (!ValidateDrawItem(object, "AnimationLists::StepAnimations")) {
            g_list.erase(it);
            it = next;
            continue;
        }
        CMobile* anim = Animated(object);
        if (!anim) {
            g_list.erase(it);
            it = next;
            continue;
        }
        const uint16_t before = anim->action.timer++;
        if (before > anim->action.delay) StepAnimation(object);
        it = next;
    }
}

void Forget(const CDrawItem* object) {
    auto it = std::find(g_list.begin(), g_list.end(), object);
    if (it != g_list.end()) g_list.erase(it);
}

bool IsOnList(const CDrawItem* object) { return std::find(g_list.begin(), g_list.end(), object) != g_list.end(); }

int32_t Count() { return static_cast<int32_t>(g_list.size()); }

void Clear() { g_list.clear(); }

}  // namespace AnimationLists

int32_t RadiansToTurns256(float angle) {
    return static_cast<int32_t>(static_cast<double>(angle) * 128.0 * 0.31831724770174946);
}
