/*
 * Moves mobiles frame by frame and plays their action animations. StepMobile takes a mobile off
 * its draw list, ends its action, lets AdvanceStep use up a frame or begin a queued step, and
 * links it again after the drawn height is updated. Gliding and drawn height get their frame count
 * through the same replaceable source, so both divide a step alike. PlayAction and
 * StartIdleAnimation fill the action fields and hand the mobile to the animation list, which
 * StopAction makes it leave.
 */
#include "world/mobile_motion.h"

#include "core/qx_report.h"
#include "world/draw_map.h"
#include "graphics/graphic_tables.h"
#include "world/mobile_draw.h"
#include "platform/clock.h"
#include "core/random.h"
#include "world/anim_lists.h"
#include "world/effect_port.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/view_position.h"
#include "world/house_design.h"

namespace MobileMotion {
namespace {

int32_t DefaultFrames(uint16_t body, bool running) {
    const AnimInfoPair pair = AnimInfoTable::Get(body);
    return running ? pair.runFrames : pair.walkFrames;
}

struct State {
    FrameSource source = &DefaultFrames;
    bool zeroReported = false;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

// The result is at least 1, because callers divide by it or subtract 1 from it. With 0 frames
// AdvanceStep sets stepsLeft to 1 - 1 = 0, and the mobile lands on its tile without gliding.
int32_t SafeFramesPerTile(int32_t frames) {
    if (frames > 0) return frames;
    if (!S().zeroReported) {
        S().zeroReported = true;
        QXReport::error("UpdateMovement: a body has zero frames per tile; its steps take one frame\n");
    }
    return 1;
}

void SetFrameSource(FrameSource source) { S().source = source ? source : &DefaultFrames; }

int32_t MobileFramesPerTile(uint16_t body, bool running, bool descending, int32_t drop) {
    const uint16_t b = BodyForFrames(body);
    // A descent uses the walk count even when running. With 8 walk frames and a drop of 25 it
    // lasts 8 + (25 / 11) * 2 = 12 frames; the rest of the division is lost.
    return FramesPerTile(S().source(b, false), S().source(b, true), descending, drop, running);
}

namespace {

int32_t FramesOf(uint16_t body, bool running, bool descending, int32_t drop) {
    return MobileFramesPerTile(body, running, descending, drop);
}

}  // namespace

ViewPosition::StandingObject ObjectStoodOn(int32_t x, int32_t y, int32_t z) {
    ViewPosition::StandingObject on;
    for (CDrawItem* item = DrawMapThingie::table[y & 63][x & 63]; item; item = item->next) {
        // A cell holds tiles whose coordinates agree in the low six bits, so x = 5 and x = 69
        // share one and the full coordinates must be compared. The IsObject test also has to pass
        // before the cast to CObj below.
        if (item->x != x || item->y != y || !item->IsObject() || item->GetTopZ() != z) continue;
        on.found = true;
        on.tileFlags = item->GetTileFlags();
        on.z = item->z;
        on.height = static_cast<CObj*>(item)->GetHeight();
        on.topZ = item->GetTopZ();
        break;
    }
    return on;
}

// Reads stepsLeft and the previous position as AdvanceStep leaves them, so it belongs after that
// call within a frame.
void UpdateDrawnZ(CMobile& m) {
    const int32_t n = SafeFramesPerTile(FramesOf(m.graphic, m.running != 0, m.descending != 0, m.drop));
    const ViewPosition::StepTile tile = ViewPosition::MobileStepTile(m.x, m.y, m.z, m.previousX, m.previousY,
                                                                     m.previousZ, m.direction & 7, m.stepsLeft, n);
    m.drawZ = ViewPosition::MobileDrawZ(tile, ObjectStoodOn(tile.x, tile.y, tile.z), m.z, m.descending != 0, m.drop,
                                        m.stepsLeft, n);
}

bool StepMobile(CMobile& m, bool* released) {
    if (released) *released = false;
    if (m.stepsLeft <= 0 && m.queuedSteps <= 0) return false;
    m.lastMoveTime = qxp::TickCount();
    m.idle = 0;
    const bool linked = m.inList != 0;
    // Worn lights are marked where they fall before the figure moves, and again after.
    RefreshEquipmentLight(&m);
    if (linked) m.RemoveFromDrawList();
    // A step ends any action the mobile was playing; the animation list lets go of it too, or
    // it would go on turning frames of an action no longer shown. A death cut short this way
    // hands the mobile over to its corpse, and the mobile is gone.
    if (StopAction(m)) {
        if (released) *released = true;
        return false;
    }
    ++m.stepFrameCounter;
    MobileStep taken;
    bool tookStep = false;
    const bool stepped = AdvanceStep(m, &FramesOf, &taken, &tookStep);
    if (tookStep) {
        // The step may have brought another body, so the draw graphic is looked up again. Body 400
        // is looked up as 16784; an entry mapping to itself is masked back to 400.
        m.drawGraphic =
            static_cast<uint16_t>(RemapId(ArtTableId::Art, static_cast<uint16_t>(m.graphic + 0x4000)) & 0x3fff);
        // The flags travel in the queue with their step and take effect when it begins, not when
        // it arrives.
        SetServerFlags(&m, taken.serverFlags);
    }
    m.UpdateStepZ();
    // A mobile that was in no draw list stays out of it during glide frames, but beginning a step
    // links it in any case.
    if (linked || tookStep) m.AddToDrawList();
    if (stepped) RefreshEquipmentLight(&m);
    return stepped;
}

ActionRequest IdleAction(int32_t bodyType, uint16_t body, int32_t choice) {
    ActionRequest r;
    const bool first = choice == 0;
    switch (bodyType) {
    case kBodyMonster:
        r.action = first ? 18 : 17;
        r.frameCount = 5;
        r.repeat = body == 21;
        break;
    case kBodySeaCreature:
        r.action = first ? 4 : 3;
        r.frameCount = first ? 20 : 15;
        break;
    case kBodyAnimal:
        // Body 5 gets action 9 for either choice.
        if (first && body != 5) {
            r.action = 10;
            r.frameCount = 3;
        } else {
            r.action = 9;
            r.frameCount = 5;
        }
        break;
    default:
        r.action = first ? 6 : 5;
        r.frameCount = 5;
        r.repeat = !first;
        break;
    }
    return r;
}

void PlayAction(CMobile& m, const ActionRequest& r) {
    // While the server records an effect sequence the request becomes one of its steps.
    if (Effects().RecordActionStep(m, r.action, r.frameCount, r.delay, r.repeatCount, r.backward ? 1 : 0,
                                   r.repeat ? 1 : 0))
        return;
    // This also restarts the wait in StartIdleAnimation, so one idle action is not directly
    // followed by another.
    m.lastMoveTime = qxp::TickCount();
    const bool linked = m.inList != 0;
    if (linked) m.RemoveFromDrawList();
    m.action.id = r.action;
    m.actionActive = 1;
    // Backward play starts at the last frame, 4 for a count of 5. The tests for a count above 0
    // keep the unsigned fields from wrapping to 65535.
    m.action.frame = r.backward && r.frameCount > 0 ? static_cast<uint16_t>(r.frameCount - 1) : 0;
    m.action.repeatCounter = r.backward && r.repeatCount > 0 ? static_cast<uint16_t>(r.repeatCount - 1) : 0;
    m.action.backward = r.backward ? 1 : 0;
    m.action.repeatCount = r.repeatCount;
    m.action.repeat = r.repeat ? 1 : 0;
    m.action.delay = r.delay;
    m.action.frameCount = r.frameCount;
    m.action.timer = 0;
    if (linked) m.AddToDrawList();
    AnimationLists::AddAnimation(&m);
}

bool StopAction(CMobile& m) {
    if (!m.actionActive) return false;
    return AnimationLists::RemoveAnimation(&m, 0);
}

bool StartIdleAnimation(CMobile& m) {
    constexpr int32_t kMaxMobiles = 20;
    constexpr uint32_t kStillMs = 15000;
    if (m.GetLayerItem(25) || WorldLists::mobiles.count > kMaxMobiles || HouseDesign::IsActive()) return false;
    if (qxp::TickElapsed(qxp::TickCount(), m.lastMoveTime) <= kStillMs) return false;
    const int32_t r = RandomValue();
    const int32_t odds = WorldLists::mobiles.count * 4 + 120;
    // Choices 0 and 1 start an action. With 5 mobiles the odds are 2 in 140, with 20 they are 2 in
    // 200.
    const int32_t choice = r % odds;
    if (choice > 1) return false;
    const uint16_t body = RemapId(ArtTableId::Body, m.graphic);
    PlayAction(m, IdleAction(BodyTypeTable::GetBodyType(body), body, choice));
    return true;
}

}  // namespace MobileMotion
