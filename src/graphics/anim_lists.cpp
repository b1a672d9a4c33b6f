/*
 * Keeps the draw items whose animation is running and moves their frames on, one timer tick for
 * each call of StepAnimations. AddAnimation enters an object, StepAnimation picks its next frame
 * once the delay has passed, and RemoveAnimation ends the run when no frame, pass or reversal is
 * left. A frame changes only while the object is out of its cell, so a step takes it out, sets the
 * frame and puts it back.
 */
#include "graphics/anim_lists.h"

#include <algorithm>
#include <list>

#include "graphics/draw_item.h"
#include "graphics/pending_services.h"

namespace {

std::list<CDrawItem*> g_list;

// Removes the object from its cell and adds it again, so its bounds, cell and dirty
// rectangles follow a changed frame. Objects not in a cell stay out.
void Reinsert(CDrawItem* object, ObjectAnimation& anim, uint16_t newFrame, bool* wasLinked) {
    *wasLinked = object->inList != 0;
    if (*wasLinked) object->RemoveFromDrawList();
    // The object stays out of its cell on return; the caller must pass wasLinked on to Readd.
    anim.frame = newFrame;
    anim.timer = 0;
}

void Readd(CDrawItem* object, bool wasLinked) {
    if (wasLinked) object->AddToDrawList();
}

}  // namespace

namespace AnimationLists {

void AddAnimation(CDrawItem* object) {
    ObjectAnimation* anim = pendingsvc::ObjectAnimationOf(object);
    // A listFlag of -1 means not entered, so a second add does nothing.
    if (!anim || anim->listFlag != -1) return;
    g_list.push_back(object);
    anim->listFlag = 1;
}

// Returns true only when a dying object other than the player was handed to the corpse link. The
// dying test runs even for an object that was not listed.
bool RemoveAnimation(CDrawItem* object, int32_t runFlag) {
    ObjectAnimation* anim = pendingsvc::ObjectAnimationOf(object);
    if (!anim) return false;
    if (anim->listFlag != -1) {
        if (anim->actionActive) {
            const bool linked = object->inList != 0;
            if (linked) object->RemoveFromDrawList();
            anim->actionActive = false;
            if (linked) object->AddToDrawList();
        }
        if (anim->sequence) {
            pendingsvc::ReleaseEffectSequence(object);
            anim->sequence = nullptr;
        }
        auto it = std::find(g_list.begin(), g_list.end(), object);
        if (it != g_list.end()) g_list.erase(it);
        anim->listFlag = -1;
    }
    if (anim->dying && !object->IsPlayer()) {
        anim->dying = false;
        pendingsvc::HandToCorpseLink(object, runFlag);
        return true;
    }
    anim->dying = false;
    return false;
}

void StepAnimation(CDrawItem* object) {
    ObjectAnimation* anim = pendingsvc::ObjectAnimationOf(object);
    if (!anim) return;
    ObjectAnimation& a = *anim;
    bool linked = false;
    if (a.backward) {
        if (a.frame != 0 && a.frame <= a.frameCount) {
            Reinsert(object, a, static_cast<uint16_t>(a.frame - 1), &linked);
        } else if (a.repeatCounter != 0) {
            // The forward passes left repeatCounter at repeatCount - 1, so counting it down gives
            // as many passes back.
            --a.repeatCounter;
            Reinsert(object, a, static_cast<uint16_t>(a.frameCount - 1), &linked);
        } else if (a.repeat) {
            a.backward = 0;
            a.repeat = 0;
            Reinsert(object, a, static_cast<uint16_t>(a.frame + 1), &linked);
        } else {
            RemoveAnimation(object, 0);
            return;
        }
    } else {
        // With frameCount 5 and repeatCount 2, frames 0 to 4 play twice; if repeat is set, 3 to 0
        // and then 4 to 0 follow.
        if (a.frame < a.frameCount - 1) {
            Reinsert(object, a, static_cast<uint16_t>(a.frame + 1), &linked);
        } else if (a.repeatCounter != static_cast<uint16_t>(a.repeatCount - 1)) {
            ++a.repeatCounter;
            Reinsert(object, a, 0, &linked);
        } else if (a.repeat) {
            a.backward = 1;
            a.repeat = 0;
            Reinsert(object, a, static_cast<uint16_t>(a.frame - 1), &linked);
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
        // Taken before the step, which may erase this object's node through RemoveAnimation.
        auto next = std::next(it);
        if (!ValidateDrawItem(object, "AnimationLists::StepAnimations")) {
            g_list.erase(it);
            it = next;
            continue;
        }
        ObjectAnimation* anim = pendingsvc::ObjectAnimationOf(object);
        if (!anim) {
            g_list.erase(it);
            it = next;
            continue;
        }
        const uint16_t before = anim->timer++;
        // The value before the increment is compared, so a delay of 2 steps on every fourth call.
        if (before > anim->delay) StepAnimation(object);
        it = next;
    }
}

bool IsOnList(const CDrawItem* object) {
    return std::find(g_list.begin(), g_list.end(), object) != g_list.end();
}

int32_t Count() { return static_cast<int32_t>(g_list.size()); }

void Clear() { g_list.clear(); }

}  // namespace AnimationLists

int32_t RadiansToTurns256(float angle) {
    // The last factor is about 1/pi: pi gives 128 and a quarter turn 64. Fractions are cut toward
    // zero, and the result is not wrapped to 0-255.
    return static_cast<int32_t>(static_cast<double>(angle) * 128.0 * 0.31831724770174946);
}
