/*
 * Applies what the server says about objects to the world, steps the mobiles and keeps the state
 * of a dragged item. HandleMove finds an object by serial or makes one; items and multis are
 * placed at once, while a known mobile normally gets a queued step that UpdateMovement works off
 * later. Objects standing in the world are unlinked before they are released, and their pointers
 * are dead after that. The drag state is a copy, because the picked-up object is released as soon
 * as the drag begins.
 */
#include "world/object_manager.h"

#include <vector>

#include "core/app.h"
#include "core/language_manager.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "world/draw_item.h"
#include "world/light.h"
#include "world/effect_port.h"
#include "world/static_draw.h"
#include "platform/clock.h"
#include "world/multis.h"
#include "world/anim_data.h"
#include "world/art_table.h"
#include "world/containers.h"
#include "world/map_manager.h"
#include "world/mobile_motion.h"
#include "world/movement.h"
#include "world/path_finding.h"
#include "world/objects.h"
#include "world/spell_table.h"
#include "world/obj_pools.h"
#include "world/tile_data.h"
#include "world/update_range.h"
#include "world/world_windows.h"
#include "world/world_wire.h"

namespace {

// Forgotten as a whole at start-up and shutdown. refused counts the messages that were turned
// down, and pickUpPending stays set from a sent pick-up until the drag state or the world is
// cleared.
struct ObjectManagerState {
    bool started = false;
    DragState drag;
    bool pickUpPending = false;
    int32_t refused = 0;
    uint32_t lastUsedSerial = 0;
    uint16_t lastUsedGraphic = 0;
};
ObjectManagerState g_state;
// The player object lives for the whole process (created at start-up, deleted at quit); it is
// kept apart from the state the manager's start-up and shutdown forget.
CPlayerMobile* g_player = nullptr;

constexpr const char* kHandleMoveBad =
    "CObjectManager::HandleMove: either pointer 'pObj' is not valid, or the data it points to is not valid. "
    "the program may crash!\n";
constexpr const char* kDropMultiBad =
    "CObjectManager::UpdateMovement: either pointer 'pMyObj' is not valid, or the data it points to is not "
    "valid. breaking out of loop.\n";
constexpr const char* kDropDynamicBad =
    "CObjectManager::UpdateMovement: either pointer 'pObj' is not valid, or the data it points to is not valid. "
    "skipping it; breaking out of loop.\n";

// Bounds the path search of FollowUpdate, which runs while a server update is being handled.
constexpr int32_t kFollowNodeLimit = 100;

bool IsSpellbookGraphic(uint16_t graphic) { return GetSpellbookType(graphic) != 0; }

uint16_t DrawHueFor(uint16_t graphic, uint16_t hue) { return ObjectDrawHue(graphic, hue); }

}  // namespace

uint16_t ObjectDrawHue(uint16_t graphic, uint16_t hue) {
    // An object's own hue wins. With hue 0 the art table's hue for the graphic is used, and
    // without a table or an entry the 0 itself goes through MakeHue.
    if (hue == 0) {
        if (ArtTable* art = GetArtTable(ArtTableId::Art)) {
            const uint16_t id = static_cast<uint16_t>(0x4000 + (graphic & 0x3fff));
            if (art->Has(id)) return MakeHue(static_cast<uint16_t>(art->GetHue(id)));
        }
    }
    return MakeHue(hue);
}

namespace {

// The lookup id is the 14-bit graphic plus 0x4000; a graphic without an entry is drawn as itself.
uint16_t DrawGraphicFor(uint16_t graphic) {
    graphic &= 0x3fff;
    if (ArtTable* art = GetArtTable(ArtTableId::Art)) {
        const uint16_t id = static_cast<uint16_t>(0x4000 + graphic);
        if (art->Has(id)) return static_cast<uint16_t>(art->Remap(id, 0) & 0x3fff);
    }
    return graphic;
}

}  // namespace

// The address is compared with null and the freed pattern before IsValid is called, because that
// call already reads the object. List walks stop on false: the links of a bad object cannot be
// followed.
bool ValidateWorldObject(const CObj* object, const char* text) {
    const auto raw = reinterpret_cast<uintptr_t>(object);
    if (object && raw != CDrawItem::kFreedPattern && object->IsValid()) return true;
    QXReport::error("%s", text);
    return false;
}

// Makes a new item of the class its serial, graphic and tile data ask for (the class is chosen
// only here: a later update that names another graphic keeps the class).
CDynamicObj* NewItemForGraphic(uint32_t serial, uint16_t graphic, int8_t increment) {
    // The order of the tests decides: a spellbook whose tile is also flagged as a container
    // becomes a CSpellbookObj. Plain items alone come from the pool, the other classes from new.
    if (graphic == CObjectManager::kCorpseGraphic) return new CCorpse(serial, graphic);
    const uint32_t flags = GetItemTileData(graphic & 0x3fff).flags;
    if (flags & kTileMap) return new CMapObj(serial, graphic, increment, 1);
    if (IsSpellbookGraphic(graphic)) return new CSpellbookObj(serial, graphic, increment, 1);
    if (flags & kTileContainer) return new CContainerObj(serial, graphic, increment, 1);
    return NewDynamicObj(serial, graphic, increment);
}

namespace CObjectManager {

void startup() {
    QXReport::message("CObjectManager::startup: begin.\n");
    g_state = ObjectManagerState{};
    CorpseLinks::Clear();
    g_state.started = true;
    RunningManagers::Mark("CObjectManager");
}

void shutdown() {
    // A second shutdown, or one without a start-up, does nothing.
    if (!g_state.started) return;
    // Everything alive but the player (its owner deletes it) goes back to its pool.
    for (;;) {
        CDynamicObj* victim = nullptr;
        for (CDynamicObj* o = WorldLists::dynamic.head; o; o = o->dynNext) {
            // Contained and worn items are passed over, since they go with their holder. The walk
            // starts again at the head after each release, because a release can take other
            // objects off the list with it.
            if (o == GetPlayer() || o->container) continue;
            victim = o;
            break;
        }
        if (!victim) break;
        victim->Unlink();
        victim->Release();
    }
    CorpseLinks::Clear();
    g_state = ObjectManagerState{};
    RunningManagers::Unmark("CObjectManager");
}

bool isStarted() { return g_state.started; }

CPlayerMobile* GetPlayer() { return g_player; }

bool PlayerInWarMode() { return g_player != nullptr && g_player->warMode != 0; }
void SetPlayer(CPlayerMobile* player) { g_player = player; }
bool PlayerInWorld() { return g_player && !g_player->detached; }
uint32_t CurrentOpponent() { return g_player ? g_player->currentOpponent : 0; }

CDynamicObj* FindObject(uint32_t serial) {
    CPlayerMobile* player = GetPlayer();
    if (player && player->serial == serial) return player;
    CDynamicObj* o = WorldLists::FindDynamic(serial);
    // A bad object is reported and then treated as not found, so callers need to handle null
    // alone.
    if (o && !ValidateWorldObject(o, "CObjectManager::FindObject: a bad object in the dynamic-object list.\n"))
        return nullptr;
    return o;
}

CObj* FindObjectAt(int32_t x, int32_t y, int32_t z) {
    // The walk runs from the tail, so of several objects covering the point the one nearest the
    // tail is returned. The height range excludes its upper end: an object at z 5 with height 3
    // covers 5, 6 and 7, and one of height 0 is not found at all.
    for (CObj* o = WorldLists::placed.tail; o; o = o->placedPrev) {
        if (!ValidateWorldObject(o, "CObjectManager::FindObjectAt: a bad object in the placed-object list.\n"))
            return nullptr;
        if (o->x == x && o->y == y && o->z <= z && z < o->z + o->GetHeight()) return o;
    }
    return nullptr;
}

int32_t GetTopZAt(int32_t x, int32_t y) {
    // Without the land the search starts at 0. Otherwise it starts at the mean of two corners,
    // rounded toward zero: corners of 5 and 8 give 6, and an object at z 6 with tile height 6 then
    // raises the top to 12.
    int32_t top = 0;
    if (MapManager::GetBelowLandMode() == 0) {
        const int8_t* corners = MapManager::GetTileCornerHeights(x, y);
        top = (corners[1] + corners[3]) / 2;
    }
    for (CObj* o = WorldLists::placed.head; o; o = o->placedNext) {
        if (o->x != x || o->y != y || o->IsHidden()) continue;
        const int32_t g = (o->graphic + o->graphicIncrement) & 0x3fff;
        const int32_t t = o->z + GetItemTileData(g).height;
        if (t > top) top = t;
    }
    return top == -127 ? 0 : top;
}

namespace {

// Step 1 of an update: positions across the facet's wrap seam are moved next to the centre.
void WrapPosition(int32_t* x, int32_t* y) {
    const int32_t cx = MapManager::GetCenterX(), cy = MapManager::GetCenterY();
    const int32_t w = MapManager::GetMapWidth(), h = MapManager::GetMapHeight();
    // With a map 1000 wide and the centre at 5, a position of 990 becomes -10, 15 tiles to the
    // left; with the centre at 990, a position of 5 becomes 1005. This applies only while the
    // centre lies below the wrap limit.
    if (cx < MapManager::GetRWRAP()) {
        if (cx < 18 && *x > w - 18)
            *x -= w;
        else if (cx >= w - 18 && *x <= 18)
            *x += w;
    }
    if (cy < MapManager::GetBWRAP()) {
        if (cy < 18 && *y > h - 18)
            *y -= h;
        else if (cy >= h - 18 && *y <= 18)
            *y += h;
    }
}

void MobileUpdate(CMobile* m, uint16_t graphic, int32_t x, int32_t y, int8_t z, uint8_t direction, uint16_t hue,
                  uint8_t flags) {
    // Set even when the update changes nothing, so each update restarts the wait after which
    // StepOtherMobile makes the mobile idle.
    m->lastMoveTime = qxp::TickCount();
    if (m->queuedSteps >= CMobile::kQueueSize) {
        // A fifth update: the mobile jumps to where the server says it is.
        const bool linked = m->inList != 0;
        // The mobile is off the draw list while its position and look change, then sorted in anew;
        // one that was not linked stays that way.
        if (linked) m->RemoveFromDrawList();
        m->x = static_cast<int16_t>(x);
        m->y = static_cast<int16_t>(y);
        m->z = z;
        m->drawZ = z;
        // The queue is emptied below, but a step left makes StepOtherMobile call StepMobile for
        // the mobile once more.
        m->stepsLeft = 1;
        m->graphic = graphic & 0x3fff;
        m->direction = direction & 0x7f;
        m->hue = MakeHue(hue);
        m->queuedSteps = 0;
        m->drawGraphic = DrawGraphicFor(m->graphic);
        m->drawHue = DrawHueFor(m->graphic, hue);
        SetServerFlags(m, flags);
        m->idle = 0;
        if (linked) m->AddToDrawList();
    } else {
        // An update wakes an idle mobile, and a linked one is entered in the draw list again with
        // the changed state.
        if (m->idle) {
            m->idle = 0;
            if (m->inList) {
                m->RemoveFromDrawList();
                m->AddToDrawList();
            }
        }
        // The update is compared with where the mobile will end up: the last queued step, or its
        // present state when nothing is queued. If the queue ends at (12, 10), a repeat of that
        // step is dropped, while an update back to (10, 10) is queued although the mobile may
        // still be drawn there.
        int32_t lx = m->x, ly = m->y, lz = m->z, ldir = m->direction & 0x7f, lrun = m->running ? 1 : 0;
        uint16_t lgraphic = m->graphic;
        uint8_t lflags = m->serverFlags;
        if (m->queuedSteps > 0) {
            const MobileStep& last = m->stepQueue[m->queuedSteps - 1];
            lx = last.x;
            ly = last.y;
            lz = last.z;
            ldir = last.direction & 0x7f;
            lrun = (last.direction & 0x80) ? 1 : 0;
            lgraphic = last.graphic;
            lflags = last.serverFlags;
        }
        const int32_t run = (direction & 0x80) ? 1 : 0;
        if (lx != x || ly != y || lz != z || ldir != (direction & 0x7f) || lrun != run || lgraphic != graphic ||
            lflags != flags) {
            MobileStep step;
            step.x = static_cast<int16_t>(x);
            step.y = static_cast<int16_t>(y);
            step.z = z;
            step.graphic = graphic;
            step.direction = direction;
            step.serverFlags = flags;
            MobileMotion::QueueStep(*m, step);
        }
    }
}

// Following: a followed mobile that moved away makes the player search a path to it. False when
// there is no way (the rest of the update is skipped).
bool FollowUpdate(CMobile* m) {
    CPlayerMobile* player = GetPlayer();
    // True lets HandleMove go on, which is also the answer for a mobile the player does not
    // follow.
    if (!player || player == m || !player->followMode || player->followedSerial != m->serial) return true;
    if (m->IsWithinRange(3)) return true;
    int32_t tx = m->x, ty = m->y, tz = m->z;
    // The path leads to the last queued step, where the mobile is heading. The count is checked
    // against the queue size to keep the index in range.
    if (m->queuedSteps > 0 && m->queuedSteps <= CMobile::kQueueSize) {
        const MobileStep& last = m->stepQueue[m->queuedSteps - 1];
        tx = last.x;
        ty = last.y;
        tz = last.z;
    }
    // A walk under way is ended before the search, so the old path is not followed beside the new
    // one.
    if (PathWalk().active) EndPathWalk();
    PathNode* goal = PathManager::isStarted()
                         ? PathManager::FindPath(player->x, player->y, player->z, tx, ty, tz, kFollowNodeLimit, 1)
                         : nullptr;
    if (!goal) {
        WorldTexts::Current().SystemMessage(0, 3, "Can't get there (follow)");
        PathWalk().active = false;
        return false;
    }
    BeginPathWalk(goal, player->direction & 7);
    return true;
}

}  // namespace

void HandleMove(uint32_t serial, uint16_t graphic, int8_t increment, uint16_t amount, int32_t x, int32_t y, int8_t z,
                uint8_t direction, uint16_t hue, uint8_t flags) {
    // Done before any use of the position, so the placement, the step queue and the range test all
    // work with coordinates near the centre.
    WrapPosition(&x, &y);
    // A mobile's direction indexes the 8-entry direction tables of walking and drawing; only
    // the running bit and the three direction bits are kept.
    if (!(serial & kItemSerialBit)) direction &= 0x87;
    // Graphics from the base up carry a multi id: the base plus 100 is multi 100. The object gets
    // graphic 1 until AddComponent gives it that of the first record; -1 marks an ordinary
    // graphic.
    int32_t multiId = -1;
    if (graphic >= kMultiGraphicBase) {
        multiId = graphic - kMultiGraphicBase;
        graphic = 1;
    }

    bool newItem = false;
    CDynamicObj* obj = FindObject(serial);
    if (obj) {
        if (!ValidateWorldObject(obj, kHandleMoveBad)) {
            ++g_state.refused;
            return;
        }
        // Items are taken out and placed anew below. A multi that has its list stays linked,
        // because unlinking it would defeat the early return in UpdateMultiObject. Mobiles stay
        // too, as they move by steps.
        if (!obj->IsMobile() && (!obj->multiData || multiId < 0)) obj->Unlink();
    } else if (serial & kItemSerialBit) {
        obj = NewItemForGraphic(serial, graphic, increment);
        if (!obj) return;
        obj->direction = direction;
        obj->hue = MakeHue(hue);
        obj->drawHue = DrawHueFor(graphic, hue);
        obj->amount = amount;
        SetServerFlags(obj, flags);
        newItem = true;
    } else {
        // A new mobile has no earlier position to walk from, so it is placed at once. Its
        // position, direction and running bit are already set, so MobileUpdate below finds no
        // change in them to queue.
        auto* m = new CMobile(serial, graphic, increment);
        m->pixelOffsetX = 0;
        m->pixelOffsetY = 0;
        m->running = (direction & 0x80) ? 1 : 0;
        m->direction = direction & 0x7f;
        m->hue = MakeHue(hue);
        m->drawHue = DrawHueFor(graphic, hue);
        m->drawZ = z;
        m->PlaceInWorld(static_cast<int16_t>(x), static_cast<int16_t>(y), z);
        SetServerFlags(m, flags);
        m->idle = 0;
        obj = m;
    }
    if (!ValidateWorldObject(obj, kHandleMoveBad)) return;

    if (!obj->IsMobile()) {
        obj->graphicIncrement = increment;
        obj->direction = direction;
        obj->amount = amount;
        SetServerFlags(obj, flags);
        obj->hue = MakeHue(hue);
        if (multiId < 0) {
            obj->graphic = graphic & 0x3fff;
            obj->drawGraphic = DrawGraphicFor(obj->graphic);
            obj->PlaceInWorld(static_cast<int16_t>(x), static_cast<int16_t>(y), z);
        } else {
            MzoroVanager::UpdateMultiObject(obj, static_cast<int16_t>(x), static_cast<int16_t>(y), z, multiId);
        }
        // Comes after the branches, because the hue depends on the graphic and loading a multi can
        // change that.
        obj->drawHue = DrawHueFor(obj->graphic, hue);
    } else {
        auto* m = static_cast<CMobile*>(obj);
        MobileUpdate(m, graphic, x, y, z, direction, hue, flags);
        if (!FollowUpdate(m)) return;
    }

    if (newItem) WorldTexts::Current().RestoreOverheadTexts(obj);
    // An update may carry an object out of range, in which case it goes at once. Nothing may use
    // obj after this block.
    if (obj != GetPlayer() && !obj->IsInUpdateRange() && !obj->IsMultiComponent()) {
        obj->Unlink();
        obj->Release();
    }
}

void DropOutOfRangeObjects() {
    for (CObj* o = WorldLists::multiComponents.head; o;) {
        if (!ValidateWorldObject(o, kDropMultiBad)) break;
        CObj* next = o->multiNext;
        // Parts are moved in and out of the world at their stored point and not released here:
        // their multi's list owns them.
        if (o->IsWithinRange(MapManager::kViewRadius)) {
            if (o->detached) o->PlaceInWorld(o->x, o->y, o->z);
        } else if (!o->detached) {
            o->Unlink();
        }
        o = next;
    }
    // Only objects lying in the world are released; what they hold goes with them, so the list
    // is walked first and the releasing done afterwards.
    std::vector<CDynamicObj*> victims;
    for (CDynamicObj* o = WorldLists::dynamic.head; o; o = o->dynNext) {
        if (!ValidateWorldObject(o, kDropDynamicBad)) break;
        // Contained and worn items are not judged by their own position; they go when their holder
        // goes.
        if (o == GetPlayer() || o->container || o->IsInUpdateRange()) continue;
        victims.push_back(o);
    }
    for (CDynamicObj* o : victims) {
        o->Unlink();
        o->Release();
    }
}

namespace {

// Bodies that glow (and so redraw while standing): a few creatures, and humans holding a light.
bool CarriesLight(const CMobile& m) {
    if (m.graphic == 13 || m.graphic == 15 || m.graphic == 16 || m.graphic == 574) return true;
    if (m.graphic < 400) return false;
    const CDynamicObj* held = m.GetLayerItem(2);
    return held && (held->GetTileFlags() & kTileLightSource);
}

// The counter changes while the mobile is off the draw list, the same order as for a move.
void AdvanceStandingFrame(CMobile& m) {
    const bool linked = m.inList != 0;
    if (linked) m.RemoveFromDrawList();
    ++m.stepFrameCounter;
    if (linked) m.AddToDrawList();
}

void StepPlayer(CPlayerMobile& p) {
    // A player who is still walking is left alone here.
    if (p.detached || !p.idle) return;
    if (CarriesLight(p)) AdvanceStandingFrame(p);
    // In war mode turning to the opponent takes the place of the idle animation.
    if (p.warMode)
        Movement::FaceCombatant();
    else if (!p.actionActive)
        MobileMotion::StartIdleAnimation(p);
}

void StepOtherMobile(CMobile& m) {
    constexpr uint32_t kIdleAfterMs = 2000;
    if (m.stepsLeft > 0 || m.queuedSteps > 0) {
        bool released = false;
        const bool stepped = MobileMotion::StepMobile(m, &released);
        // The step may have released the mobile, so m must not be read again after this.
        if (released) return;
        // What the mobile says walks with it.
        if (stepped && m.overheadTexts) WorldTexts::Current().OverheadTextsFollow(&m);
        return;
    }
    // An idle mobile in war mode, or with an action under way, gets no idle animation, but a
    // glowing one still advances its frame.
    if (m.idle) {
        if (!m.warMode && !m.actionActive) MobileMotion::StartIdleAnimation(m);
        if (CarriesLight(m)) AdvanceStandingFrame(m);
        return;
    }
    // A mobile stays ready to walk for 2000 ms after its last move time and then turns idle;
    // graphics 80 and 81 do so without the wait.
    if (qxp::TickElapsed(qxp::TickCount(), m.lastMoveTime) > kIdleAfterMs || m.graphic == 80 || m.graphic == 81) {
        const bool linked = m.inList != 0;
        if (linked) m.RemoveFromDrawList();
        m.idle = 1;
        m.stepFrameCounter = 3;
        m.UpdateStepZ();
        if (linked) m.AddToDrawList();
    }
}

}  // namespace

// Objects out of range go first, so no step is spent on a mobile that is about to be released.
void UpdateMovement() {
    // Multi components follow the map window; server objects beyond the update range go.
    DropOutOfRangeObjects();
    CPlayerMobile* player = GetPlayer();
    // A step that cuts a death short releases the dying mobile, and an idle action may re-sort
    // it: the next link is read first.
    for (CMobile* m = WorldLists::mobiles.head; m;) {
        if (!ValidateWorldObject(m, kDropDynamicBad)) break;
        CMobile* next = m->mobNext;
        if (m == player)
            StepPlayer(*player);
        else if (!m->detached)
            StepOtherMobile(*m);
        m = next;
    }
    animCrap::Update();
}

void ClearWorld() {
    // Effects that go with the world end their sequences rather than start new effects.
    EffectTeardown effectTeardown;
    CPlayerMobile* player = GetPlayer();
    if (player) {
        // The player object survives the clear: it is only taken out of the world, and the loops
        // below pass over it.
        if (!player->detached) player->Unlink();
        // Worn items below the first kept layer are released and their slots nulled, so no dead
        // pointer stays behind; the layers from there up keep theirs.
        for (int32_t layer = 0; layer < kKeptPlayerLayerFirst; ++layer) {
            if (CDynamicObj* item = player->layers[layer]) {
                item->Unlink();
                item->Release();
                player->layers[layer] = nullptr;
            }
        }
    }
    // The clear releases the placed multi parts itself; the multis only forget them.
    MzoroVanager::KeepAllComponents();
    // Releasing one object may release others (contents, multi components), so the walk
    // starts again from the head after each release.
    for (;;) {
        CObj* victim = nullptr;
        for (CObj* o = WorldLists::placed.head; o; o = o->placedNext) {
            if (o == player) continue;
            victim = o;
            break;
        }
        if (!victim) break;
        // A bad object has to end the loop: it could not be released and would be picked from the
        // head again and again.
        if (!ValidateWorldObject(victim, "CObjectManager::ClearWorld: a bad object in the placed-object list.\n"))
            break;
        victim->Unlink();
        victim->Release();
    }
    // Server objects that lay nowhere (detached, out of range) go too.
    for (;;) {
        CDynamicObj* victim = nullptr;
        for (CDynamicObj* o = WorldLists::dynamic.head; o; o = o->dynNext) {
            // Held items are left to their holder. Those chosen are already detached, so they are
            // released without an Unlink.
            if (o == player || o->container || !o->detached) continue;
            victim = o;
            break;
        }
        if (!victim) break;
        victim->Release();
    }
    ClearWorldBookkeeping();
}

// Releases the parts still in the global component list, so any multi alive at this point must
// have given up its parts through KeepAllComponents, or its nodes would point at dead objects.
void ClearWorldBookkeeping() {
    MzoroVanager::ReleaseStrayComponents();
    CorpseLinks::Clear();
    g_state.drag = DragState{};
    g_state.pickUpPending = false;
}

// Clears what is drawn from the map and keeps what the server sent: placed objects that are
// neither dynamic nor multi parts are released, the others stay placed. The player is taken out of
// the world but not deleted, and the map blocks are invalidated once their objects are gone.
void ClearWorldView() {
    LightMap::ClearInputs();
    CPlayerMobile* player = GetPlayer();
    if (player) {
        player->personalLight = 0;
        if (!player->detached) player->Unlink();
    }
    for (CObj* o = WorldLists::placed.head; o;) {
        CObj* next = o->placedNext;
        if (o != player && !o->IsDynamic() && !o->IsMultiComponent()) {
            o->Unlink();
            o->Release();
        }
        o = next;
    }
    MapManager::InvalidateBlocks();
    Movement::ResetWalkQueue();
}

bool DeleteObject(uint32_t serial) {
    // An unknown serial is no error and does not count as refused.
    CDynamicObj* obj = FindObject(serial);
    if (!obj) return false;
    if (obj == GetPlayer() || obj->IsPlayer()) {
        ++g_state.refused;
        QXReport::warning("CObjectManager::DeleteObject: the server asked to delete the player (0x%08x); ignored.\n",
                          serial);
        return false;
    }
    // A dying mobile plays its death before its corpse takes its place.
    if (obj->IsMobile() && HasCorpseLink(0, serial | kDeadMarkBit)) return false;
    // Releasing a holder takes its contents along, which would include the player.
    if (GetPlayer() && GetPlayer()->IsInside(obj)) {
        ++g_state.refused;
        QXReport::warning("CObjectManager::DeleteObject: 0x%08x holds the player; ignored.\n", serial);
        return false;
    }
    // The texts are saved while the object still exists; HandleMove restores them when it makes a
    // new item.
    WorldTexts::Current().KeepOverheadTexts(obj);
    // A ware gone from a vendor's stock leaves the shopping lists as it is unlinked.
    obj->Unlink();
    obj->Release();
    return true;
}

bool HandleEquip(uint32_t serial, uint16_t graphic, uint8_t layer, uint32_t mobileSerial, uint16_t hue) {
    // The layer indexes the wearer's layer array, so it is checked before anything is looked up or
    // changed.
    if (layer == 0 || layer >= kMobileLayers) {
        ++g_state.refused;
        QXReport::warning("CObjectManager::HandleEquip: layer %u of 0x%08x is outside 1..29; dropped.\n",
                          unsigned(layer), serial);
        return false;
    }
    if (!(serial & kItemSerialBit) || serial == mobileSerial) {
        ++g_state.refused;
        QXReport::warning("CObjectManager::HandleEquip: 0x%08x is not an item; dropped.\n", serial);
        return false;
    }
    CDynamicObj* wearer = FindObject(mobileSerial);
    if (!wearer || !wearer->IsMobile()) return false;
    // A known item is released and made afresh, since its class depends on the graphic. One that
    // holds the wearer is refused, because its release would leave wearer pointing at a dead
    // object.
    if (CDynamicObj* old = FindObject(serial)) {
        if (old->IsMobile() || wearer->IsInside(old)) {
            ++g_state.refused;
            QXReport::warning("CObjectManager::HandleEquip: 0x%08x would wear itself; dropped.\n", serial);
            return false;
        }
        old->Unlink();
        old->Release();
    }
    auto* m = static_cast<CMobile*>(wearer);
    CDynamicObj* item = NewItemForGraphic(serial, graphic & 0x3fff, 0);
    if (!item) return false;
    item->hue = MakeHue(hue);
    item->drawHue = DrawHueFor(item->graphic, hue);
    // Read only now, because releasing the item's earlier self may already have emptied this slot.
    if (CDynamicObj* worn = m->layers[layer]) {
        worn->Unlink();
        worn->Release();
    }
    return Equip(item, m, layer);
}

void GetObject(CObj* object, uint16_t amount) {
    if (!object || !object->IsDynamic()) return;
    auto* d = static_cast<CDynamicObj*>(object);
    if (d == GetPlayer()) return;
    if (!IsInRange(object)) return;
    const int32_t g = (object->graphic + object->graphicIncrement) & 0x3fff;
    const uint32_t tileFlags = GetItemTileData(g).flags;
    // A pile taken with amount 0 just opens the amount window and starts no drag. For a pile of
    // 50, amount 0 asks, while amount 20 goes on and sends 20; a single item goes on with its own
    // amount of 1.
    if (amount == 0 && object->amount > 1 && (tileFlags & kTileStackable)) {
        if (!HandWindows::Current().OpenAmountWindow(object)) {
            QXReport::warning(
                "CObjectManager::GetObject: Prevented client crash by testing for return value from "
                "'(CStackGump*)CGumpManager::OpenGump(pObj, 49, NULL, FALSE);'. It is NULL! Returning from "
                "function.\n");
        }
        return;
    }
    DragState& s = g_state.drag;
    // The fields needed later are copied here, before the object is released below; the drag
    // starts from a blank state, so nothing of an earlier one remains.
    s = DragState{};
    s.active = true;
    s.x = object->x;
    s.y = object->y;
    s.z = object->z;
    s.graphic = object->graphic;
    s.drawGraphic = object->drawGraphic;
    s.increment = object->graphicIncrement;
    s.serial = d->serial;
    s.hue = MakeHue(object->hue);
    s.drawHue = MakeHue(object->drawHue);
    s.amount = amount ? amount : object->amount;
    s.serverFlags = d->serverFlags;
    s.tileFlags = tileFlags;
    // The former holder is noted by serial, not by pointer, so the note stays harmless if the
    // holder goes during the drag. For a mobile the layer is kept as well.
    if (CObj* holder = d->container) {
        if (holder->IsMobile()) {
            auto* m = static_cast<CMobile*>(holder);
            s.previousMobile = m->serial;
            for (int32_t layer = 1; layer < kMobileLayers; ++layer)
                if (m->layers[layer] == d) {
                    s.previousLayer = static_cast<uint16_t>(layer);
                    break;
                }
        } else if (holder->IsContainer()) {
            s.previousContainer = static_cast<CDynamicObj*>(holder)->serial;
        }
    }
    // Copied out because d is gone after Release, and the wire is told after that.
    const uint32_t serial = d->serial;
    const uint16_t sent = s.amount;
    d->Unlink();
    d->Release();

    ClearGameAreaHighlight();
    g_state.pickUpPending = true;
    GetWorldWire().PickUp(serial, sent);
    HandWindows::Current().CreateDragWindow();
}

const DragState& GetDragState() { return g_state.drag; }
// Drops the mark alone: the copied fields stay readable until ClearDragState or the next pick-up
// wipes them.
void ReleaseHeld() { g_state.drag.active = false; }
void ClearDragState() {
    g_state.drag = DragState{};
    g_state.pickUpPending = false;
}

// Goes by the open drag window, where DropAt goes by the active mark. An unknown target or one
// that is no container leaves the drag as it is.
bool DropIntoObject(uint32_t targetSerial) {
    if (!HandWindows::Current().DragWindowOpen()) return false;
    CDynamicObj* target = FindObject(targetSerial);
    if (!target || !target->IsContainer()) return false;
    GetWorldWire().Drop(g_state.drag.serial, 0xffff, 0xffff, 255, targetSerial);
    HandWindows::Current().DeleteDragWindow();
    return true;
}

bool DropAt(int32_t x, int32_t y, int32_t z, uint32_t targetSerial) {
    if (!g_state.drag.active) return false;
    // Coordinates are cut to the width of the message: a z of -5 goes out as the byte 251.
    GetWorldWire().Drop(g_state.drag.serial, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                        static_cast<uint8_t>(z), targetSerial);
    HandWindows::Current().DeleteDragWindow();
    g_state.drag.active = false;
    return true;
}

void SendUse(const CObj* object) {
    if (!object || !object->IsDynamic()) return;
    GetWorldWire().DoubleClick(static_cast<const CDynamicObj*>(object)->serial);
}

void DoubleClick(CObj* object) {
    if (!object || !object->IsDynamic()) return;
    auto* d = static_cast<CDynamicObj*>(object);
    // Noted before the branches, so maps and the graphics handled below count as last used even
    // when no use is sent.
    g_state.lastUsedSerial = d->serial;
    g_state.lastUsedGraphic = d->graphic;
    if (d->IsMap()) {
        // The server is asked only when the map gump could not be raised.
        if (!static_cast<CMapObj*>(d)->RaiseMapGump()) SendUse(d);
        return;
    }
    // The listed graphics go to TargetByText with a number that depends on the group: 3828 passes
    // 1 and 3833 passes 0. Any other graphic, such as 3834, is sent as an ordinary use.
    switch (d->graphic) {
    case 899:
    case 3831:
    case 3832: CAppCore::TargetByText("scroll", 2, static_cast<int32_t>(d->serial)); return;
    case 3827:
    case 3828: CAppCore::TargetByText("scroll", 1, static_cast<int32_t>(d->serial)); return;
    case 3829:
    case 3830:
    case 3833: CAppCore::TargetByText("scroll", 0, static_cast<int32_t>(d->serial)); return;
    default: SendUse(d); return;
    }
}

void ShowNameLabel(CObj* object) {
    // Labels are for objects the server did not send; one that already shows text is left alone,
    // so repeated calls do not pile labels up.
    if (!object || object->IsDynamic() || object->overheadTexts) return;
    WorldTexts::Current().ShowOverheadText(object, GetDisplayName(object), 995, 3,
                                           LanguageManager::getUserLanguageCodeString());
}

uint32_t LastUsedSerial() { return g_state.lastUsedSerial; }
uint16_t LastUsedGraphic() { return g_state.lastUsedGraphic; }

int Send(const PacketBuffer& msg) { return GetWorldWire().Send(msg); }

int32_t RefusedMessages() { return g_state.refused; }

}  // namespace CObjectManager
