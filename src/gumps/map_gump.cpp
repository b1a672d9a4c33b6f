/*
 * Sorts raw mouse events over the game area into clicks, double clicks, drags and walking. The
 * press handlers mostly record where and when a button went down; the idle, drag and move-away
 * handlers then decide by elapsed time, distance or a leaving pointer what the press becomes,
 * while a second press is carried out at its release. The resulting actions reach the world, the
 * player and the windows through the GameArea ports. PathfindToPoint hands a found path to the
 * shared PathWalk state, which StepPathWalk consumes one request per call as the movement queue
 * drains.
 */
#include "gumps/map_gump.h"

#include <cstdlib>

#include "core/config.h"
#include "core/qx_report.h"
#include "world/multi_preview.h"
#include "gumps/game_area_gumps.h"
#include "gumps/gump_manager.h"
#include "graphics/graphic_tables.h"
#include "gumps/mouse_manager.h"
#include "platform/clock.h"
#include "world/movement.h"
#include "world/path_finding.h"
#include "world/house_design.h"
#include "world/static_draw.h"

namespace {

struct MapGumpState {
    GumpRef<CMapGump> instance;
};

MapGumpState& S() {
    static MapGumpState s;
    return s;
}

constexpr int32_t kDragSlop = 4;
constexpr int32_t kTargetCursor = MouseManager::kTargetCursor;
// Set in item serials and clear in those of mobiles: 0x40001234 is an item, 0x00001234 a mobile.
constexpr uint32_t kItemSerialBit = 0x40000000;

// Each axis is measured on its own and exactly 4 pixels still counts as near. From a press at
// (100, 100), a pointer at (104, 104) keeps the click alive, while (105, 100) turns it into a
// drag.
bool FarFrom(int32_t x, int32_t y, int32_t px, int32_t py) {
    return std::abs(x - px) > kDragSlop || std::abs(y - py) > kDragSlop;
}

// A pending resync counts as a step under way even with an empty queue, so neither the release
// step nor a path search starts during one.
bool NoStepUnderWay() {
    const WalkQueue& q = Movement::Queue();
    return !q.resyncPending && q.count == 0;
}

}  // namespace

// Searches the movement step tables, so the index returned is the one those tables use. A
// difference that is in neither table, such as (2, 0) between nodes that do not touch, gives -1,
// which callers must check before building a step request.
int32_t DirectionOfStep(int32_t dx, int32_t dy) {
    for (int32_t d = 0; d < 8; ++d)
        if (Movement::kStepDx[d] == dx && Movement::kStepDy[d] == dy) return d;
    return -1;
}

CMapGump::CMapGump() {
    QXReport::message("CMapGump::CMapGump(): begin.\n");
    nameTag = "map gump";
    AllocFrameTable(1);
    // Registered before the gump is added and the edge gumps are made, so code they run can
    // already find it through Instance().
    S().instance = this;
    CGumpManager::AddGump(this, nullptr, 1);
    if (Config().allowWindowResize) CreateGameAreaEdgeGumps();
}

CMapGump::~CMapGump() {
    QXReport::message("CMapGump::~CMapGump()\n");
    hoveredMobileSerial_ = 0;
    SetGameAreaHighlight(0);
    // Cleared only while it still names this gump: if another map gump was built in the meantime,
    // destroying the older one must not unregister the newer.
    if (S().instance == this) S().instance = nullptr;
}

CMapGump* CMapGump::Instance() { return S().instance; }
// With the defaults back, ObjectAt and SpotAt find nothing, so clicks, drags and path searches end
// early without touching the world.
void UninstallGameAreaWorld() {
    GameAreaObjects::Uninstall();
    GameAreaPlayer::Uninstall();
    GameAreaTargeting::Uninstall();
    GameAreaSettings::Uninstall();
    GameAreaMessages::Uninstall();
    GameAreaWindows::Uninstall();
}

CObj* CMapGump::HoveredItem() const { return Hovered(GameAreaHighlightSerial()); }

// Matches by serial, so it has to run while the object can still report one. Objects without a
// serial are never highlighted and are ignored. No redraw is requested here, unlike in the mouse
// handlers.
void CMapGump::ForgetObject(CObj* object) {
    if (object == nullptr) return;
    const uint32_t serial = GameAreaObjects::Current().SerialOf(object);
    if (serial == 0) return;
    if (hoveredMobileSerial_ == serial) hoveredMobileSerial_ = 0;
    if (GameAreaHighlightSerial() == serial) SetGameAreaHighlight(0);
}

bool CMapGump::HitTest(int32_t px, int32_t py) {
    return px >= 0 && py >= 0 && px < GraphicManager::GetScreenWidth() && py < GraphicManager::GetScreenHeight();
}

// leftClickState is 0 when no click is pending, 1 after a first press that may still become a
// double click, and 2 once the second press has come. Only the first press sets the time and the
// object; the press position is updated by both.
void CMapGump::OnLButtonDown(int32_t px, int32_t py) {
    GameAreaObjects& areaObjects = GameAreaObjects::Current();
    CGumpManager::KillFocus();
    // A placement preview that the clear removes swallows the press.
    if (CMultiPreview* preview = CMultiPreview::Instance(); preview && preview->Clear()) return;
    leftDown = 1;
    if (leftClickState == 1) {
        leftClickState = 2;
    } else {
        leftClickState = 1;
        firstPressTime = qxp::TickCount();
        CObj* obj = areaObjects.ObjectAt(px, py);
        // Remembered so that a double click acts on what was first pressed, even if a mobile has
        // walked out from under the pointer by the second release. Statics have no serial and
        // leave 0 here.
        pressedSerial = (obj && areaObjects.IsDynamic(obj)) ? areaObjects.SerialOf(obj) : 0;
    }
    pressX = px;
    pressY = py;
    if (HouseDesign::ToolActsOnPress()) HouseDesign::OnTargetClick(nullptr);
}

namespace {
// The target cursor in either cursor set: outside war mode the normal set's copy shows.
bool ShowsTargetCursor() { return MouseManager::GetCurrentCursor() % MouseManager::kNormalSetOffset == kTargetCursor; }
}  // namespace

// A release after a first press normally does nothing: leftClickState stays 1 and HandleMouseIdle
// performs the click once no second press can come. With the target cursor up the click acts here
// at once. dragBegun suppresses the ordinary click after a drag that BeginDrag has already
// finished by clearing dragFlag, as when an item was picked up.
void CMapGump::OnLButtonUp(int32_t px, int32_t py) {
    GameAreaObjects& areaObjects = GameAreaObjects::Current();
    leftDown = 0;
    if (dragFlag) {
        dragFlag = 0;
        leftClickState = 0;
    } else if (leftClickState == 2) {
        leftClickState = 0;
        CObj* obj = pressedSerial ? areaObjects.FindObject(pressedSerial) : nullptr;
        // The object first pressed may be gone or may have had no serial; what lies under the
        // pointer now is used instead.
        if (!obj) obj = areaObjects.ObjectAt(px, py);
        DoubleClickWorldObject(obj);
        pressedSerial = 0;
    } else if ((!dragBegun && leftClickState == 0) || ShowsTargetCursor()) {
        leftClickState = 0;
        SingleClick(px, py);
    }
    dragBegun = 0;
    MouseManager::SetCapture(nullptr);
}

// Uses the same 0, 1, 2 counting as the left button. rightStepPending guarantees a step for a tap
// that begins and ends between two idle calls, since the next idle call honours it even with the
// button already up.
void CMapGump::OnRButtonDown(int32_t px, int32_t py) {
    rightDown = 1;
    if (rightClickState == 1) {
        rightClickState = 2;
    } else {
        rightClickState = 1;
        rightFirstPressTime = qxp::TickCount();
    }
    rightPressX = px;
    rightPressY = py;
    rightStepPending = 1;
}

void CMapGump::OnRButtonUp(int32_t px, int32_t py) {
    rightDown = 0;
    // The path search waits for the second release. The other branch covers a quick press whose
    // pointer moved too far to count as a click, before any idle call could take the pending step.
    if (rightClickState == 2) {
        rightClickState = 0;
        PathfindToPoint(px, py);
    } else if (rightStepPending && rightClickState == 0 && NoStepUnderWay()) {
        rightStepPending = 0;
        Movement::StopFollowAndStep(MouseManager::GetDirection(false), Movement::RunMode::ByMouse);
    }
    CGump* capture = MouseManager::GetCapture();
    // A drag gump keeps the capture, so a right click made while carrying an item does not cut it
    // off from the mouse.
    if (capture && !capture->IsDragGump()) MouseManager::SetCapture(nullptr);
}

// Settles a first press that did not become a double click: still held, it becomes a drag; already
// released, it becomes a single click. Both use the press position, not the current one.
void CMapGump::CompletePendingLeftClick() {
    leftClickState = 0;
    pressedSerial = 0;
    if (leftDown) {
        // Set before BeginDrag, which clears it again when it picks up an item or refuses the
        // drag. Setting it afterwards would leave a finished drag marked as running.
        dragFlag = 1;
        BeginDrag(pressX, pressY);
    } else {
        SingleClick(pressX, pressY);
    }
}

void CMapGump::HandleMouseIdle() {
    const uint32_t now = qxp::TickCount();
    const uint32_t doubleClick = GetDoubleClickTime();
    if (rightDown || rightStepPending) {
        rightStepPending = 0;
        // Holding the right button keeps the player walking toward the pointer, one request
        // per tick as the walk queue allows.
        Movement::StopFollowAndStep(MouseManager::GetDirection(true), Movement::RunMode::ByMouse);
    }
    if (rightClickState == 1 && qxp::TickElapsed(now, rightFirstPressTime) > doubleClick) rightClickState = 0;
    // With a double-click time of 500 and a press at tick 1000, the press is still pending at 1500
    // and is settled at 1501. State 2 never times out here, as it waits for its release.
    if (leftClickState == 1 && qxp::TickElapsed(now, firstPressTime) > doubleClick) CompletePendingLeftClick();
}

void CMapGump::HandleMouseDrag(int32_t px, int32_t py) {
    // While a drag is running, the house design tool is applied again on every drag event, so it
    // works along the pointer's path.
    if (dragFlag && HouseDesign::ToolActsOnPress()) HouseDesign::OnTargetClick(nullptr);
    if (rightDown && rightClickState > 0 && FarFrom(px, py, rightPressX, rightPressY)) rightClickState = 0;
    if (leftDown && leftClickState > 0 && FarFrom(px, py, pressX, pressY)) {
        dragFlag = 1;
        // Leaving the pending state makes the drag start once per press; later drag events no
        // longer pass the test above.
        leftClickState = 0;
        BeginDrag(pressX, pressY);
    }
    lastX = px;
    lastY = py;
}

void CMapGump::HandleMouseMoveAway() {
    HouseDesign::TrackMouse(0);
    GameAreaObjects& areaObjects = GameAreaObjects::Current();
    GameAreaWindows& areaWindows = GameAreaWindows::Current();
    // Redrawn before the serial is cleared, because the lookup goes through that serial and would
    // find nothing afterwards.
    if (CObj* mobile = HoveredMobile()) areaObjects.Redraw(mobile);
    hoveredMobileSerial_ = 0;
    if (GameAreaHighlightSerial() != 0) {
        if (CObj* item = HoveredItem()) areaObjects.Redraw(item);
        areaWindows.HideItemProperties();
    }
    SetGameAreaHighlight(0);
    // The idle timer is not waited for once the pointer leaves; the pending press is settled
    // immediately at the place it was made.
    if (leftClickState == 1) CompletePendingLeftClick();
}

void CMapGump::HandleMouseMove(int32_t px, int32_t py) {
    HouseDesign::TrackMouse(0);
    GameAreaObjects& areaObjects = GameAreaObjects::Current();
    GameAreaPlayer& areaPlayer = GameAreaPlayer::Current();
    GameAreaTargeting& areaTargeting = GameAreaTargeting::Current();
    GameAreaWindows& areaWindows = GameAreaWindows::Current();
    MouseManager::SetCursor(areaTargeting.Targeting() ? kTargetCursor : 0);
    lastX = px;
    lastY = py;
    CObj* obj = areaObjects.ObjectAt(px, py);
    if (areaPlayer.PlayerWarMode() || areaTargeting.Targeting()) {
        // Mobiles are highlighted only in war mode or while targeting, and never the player's own
        // character. Both the old and the new mobile are redrawn, and only when the highlight
        // changes.
        CObj* candidate = (obj && areaObjects.IsMobile(obj) && !areaObjects.IsPlayer(obj)) ? obj : nullptr;
        CObj* hovered = HoveredMobile();
        if (candidate != hovered) {
            if (hovered) areaObjects.Redraw(hovered);
            hoveredMobileSerial_ = candidate ? areaObjects.SerialOf(candidate) : 0;
            if (candidate) areaObjects.Redraw(candidate);
        }
    }
    CObj* described = obj && areaObjects.IsDescribed(obj) ? obj : nullptr;
    if (!described) {
        if (areaWindows.ItemPropertiesShown()) areaWindows.HideItemProperties();
    } else if (areaWindows.ItemPropertiesShown()) {
        // Once the display is up it follows the pointer from object to object without the
        // once-per-serial check below.
        areaWindows.ShowItemProperties(described);
    } else if (areaObjects.IsDynamic(described)) {
        // Asked once per object: the display's own clock then shows it after the hover delay.
        const uint32_t serial = areaObjects.SerialOf(described);
        if (serial != areaWindows.ItemPropertiesShownSerial() && serial != areaWindows.ItemPropertiesPendingSerial())
            areaWindows.ShowItemProperties(described);
    }
    // Compared by serial: a highlight whose object the server released is dropped too, so the
    // object does not come back highlighted under a pointer that has left it.
    CObj* item = (described && areaObjects.IsMovable(described)) ? described : nullptr;
    const uint32_t serial = item ? areaObjects.SerialOf(item) : 0;
    if (serial != GameAreaHighlightSerial()) {
        if (CObj* hovered = HoveredItem()) areaObjects.Redraw(hovered);
        SetGameAreaHighlight(serial);
        if (item) areaObjects.Redraw(item);
    }
}

// While a target handler is set the click belongs to it, even when nothing was hit. Without one,
// even with targeting on, the click is handled as an ordinary one: follow with Alt, a name label
// for objects without a serial, or a request to the server.
void CMapGump::SingleClick(int32_t px, int32_t py) {
    GameAreaObjects& areaObjects = GameAreaObjects::Current();
    GameAreaPlayer& areaPlayer = GameAreaPlayer::Current();
    GameAreaTargeting& areaTargeting = GameAreaTargeting::Current();
    GameAreaSettings& areaSettings = GameAreaSettings::Current();
    GameAreaMessages& areaMessages = GameAreaMessages::Current();
    GameAreaWindows& areaWindows = GameAreaWindows::Current();
    if (areaTargeting.Targeting() && areaTargeting.HasTargetHandler()) {
        const uint32_t pressed = MouseManager::GetPressedObject();
        CObj* target = pressed ? areaObjects.FindObject(pressed) : nullptr;
        // The client's pick also sets a land tile aside for the handler, so a null target can
        // still mean that ground was chosen.
        if (!target) target = areaObjects.PickAt(px, py, areaTargeting.TargetKind() != 1);
        if (target && areaSettings.NotorietyQuery() && areaObjects.IsMobile(target)) {
            const int32_t mode = areaTargeting.CriminalCheckMode();
            // Mode 1 asks before targeting an innocent and mode 2 before targeting a criminal.
            // Targeting ends before the question is shown, and the handler is not called from
            // here.
            if ((mode == 1 && areaObjects.IsInnocent(target)) || (mode == 2 && areaObjects.IsCriminal(target))) {
                areaTargeting.EndTargeting();
                hoveredMobileSerial_ = 0;
                areaObjects.Redraw(target);
                areaMessages.ConfirmCriminalAction(areaObjects.SerialOf(target));
                return;
            }
        }
        // The handler may delete the object (the house design's erase tool): its rectangle is
        // marked for redrawing first.
        if (target) areaObjects.Redraw(target);
        areaTargeting.CallTargetHandler(target);
        return;
    }
    CObj* obj = areaObjects.ObjectAt(px, py);
    if (!obj) return;
    if (areaSettings.AltDown() && !areaSettings.CtrlDown() && areaObjects.IsMobile(obj)) {
        if (areaObjects.IsPlayer(obj)) {
            // The message is chosen before SetFollow(nullptr), which clears the state that
            // PlayerFollowing reads.
            areaPlayer.ShowOverPlayer(areaPlayer.PlayerFollowing() ? "Stopped following." : "Not following.");
            areaPlayer.SetFollow(nullptr);
            EndPathWalk();
        } else {
            areaPlayer.ShowOverPlayer("Now following.");
            areaPlayer.SetFollow(obj);
        }
        return;
    }
    if (!areaObjects.IsDynamic(obj)) {
        areaWindows.ShowNameLabel(obj);
        return;
    }
    if (areaSettings.ShiftAtPress() == areaSettings.ShiftForContext() && areaSettings.ContextMenusAllowed())
        areaMessages.RequestPopupMenu(areaObjects.SerialOf(obj));
    // Sent whether or not a popup menu was requested. The menu needs the Shift state to equal the
    // option: with the option off a plain click asks for it, with it on only a Shift click does.
    areaMessages.SendObjectClick(obj);
}

// Ignored while targeting and for objects without a serial. The player's own character, and other
// mobiles in peace mode, are used; items are used or opened; what is left is a mobile in war mode,
// which is attacked, after a confirmation when the notoriety options and its hue call for one.
void DoubleClickWorldObject(CObj* object) {
    GameAreaObjects& areaObjects = GameAreaObjects::Current();
    GameAreaPlayer& areaPlayer = GameAreaPlayer::Current();
    GameAreaTargeting& areaTargeting = GameAreaTargeting::Current();
    GameAreaSettings& areaSettings = GameAreaSettings::Current();
    GameAreaMessages& areaMessages = GameAreaMessages::Current();
    GameAreaWindows& areaWindows = GameAreaWindows::Current();
    if (!object || !areaObjects.IsDynamic(object) || areaTargeting.Targeting()) return;
    const uint32_t serial = areaObjects.SerialOf(object);
    if (areaObjects.IsPlayer(object) || (areaObjects.IsMobile(object) && !areaPlayer.PlayerWarMode())) {
        if (areaObjects.IsPlayer(object) && areaPlayer.PlayerPaperdollState() == 0)
            areaMessages.RequestOwnPaperdoll();
        else
            areaMessages.SendUse(serial);
        return;
    }
    if (serial & kItemSerialBit) {
        if (areaObjects.IsCorpse(object)) {
            for (CObj* corpse : areaObjects.CorpsePile(object)) areaWindows.UseItem(corpse);
        } else {
            areaWindows.UseItem(object);
        }
        return;
    }
    // A mobile in war mode.
    if (areaSettings.UsesNotorietyQueryHere() && areaSettings.NotorietyQuery() &&
        areaObjects.NotorietyHue(object) == 89)
        areaMessages.ConfirmAttack(serial);
    else
        areaMessages.SendAttack(serial);
}

void CMapGump::BeginDrag(int32_t px, int32_t py) {
    GameAreaObjects& areaObjects = GameAreaObjects::Current();
    GameAreaPlayer& areaPlayer = GameAreaPlayer::Current();
    GameAreaMessages& areaMessages = GameAreaMessages::Current();
    GameAreaWindows& areaWindows = GameAreaWindows::Current();
    // Set even when nothing draggable is found, so the release that follows is not taken for a
    // click.
    dragBegun = 1;
    const uint32_t pressed = MouseManager::GetPressedObject();
    CObj* obj = pressed ? areaObjects.FindObject(pressed) : nullptr;
    if (!obj) obj = areaObjects.ObjectAt(px, py);
    if (!obj) return;
    // A dead player may drag only mobiles in the party, to pull out their status bars. Anything
    // else cancels the drag.
    if (areaPlayer.PlayerDead() &&
        !(areaObjects.IsMobile(obj) && areaPlayer.IsPartyMember(areaObjects.SerialOf(obj)))) {
        dragFlag = 0;
        leftClickState = 0;
        return;
    }
    if (areaObjects.IsMobile(obj)) {
        if (areaWindows.PullStatusBar(obj)) areaMessages.SendStatusRequest(areaObjects.SerialOf(obj));
        return;
    }
    // Only one item can be carried at a time. Clearing both fields ends this gump's part in the
    // drag.
    if (!areaWindows.Dragging() && areaObjects.IsMovable(obj)) {
        areaWindows.PickUp(obj);
        dragFlag = 0;
        leftClickState = 0;
    }
}

// Refused while a path is being walked or steps are outstanding, so the search starts from a
// settled position.
void CMapGump::PathfindToPoint(int32_t px, int32_t py) {
    GameAreaObjects& areaObjects = GameAreaObjects::Current();
    GameAreaPlayer& areaPlayer = GameAreaPlayer::Current();
    GameAreaSettings& areaSettings = GameAreaSettings::Current();
    if (!areaSettings.AllowPathfind() || PathWalk().active || !NoStepUnderWay()) return;
    int32_t gx = 0, gy = 0, gz = 0;
    if (!areaObjects.SpotAt(px, py, &gx, &gy, &gz)) return;
    int32_t sx = 0, sy = 0, sz = 0;
    Movement::ProjectedStart(&sx, &sy, &sz);
    PathNode* goal = PathManager::FindPath(sx, sy, sz, gx, gy, gz, 500, 0);
    // The second search differs only in its last argument and runs only when the first finds
    // nothing.
    if (!goal) goal = PathManager::FindPath(sx, sy, sz, gx, gy, gz, 500, 1);
    if (!goal) {
        // The lists are freed here only on failure; a found path is passed on to BeginPathWalk,
        // which still needs its nodes.
        PathManager::FreeLists();
        areaPlayer.ShowOverPlayer("Can't get there");
        return;
    }
    BeginPathWalk(goal, Movement::PlayerObject::Current().GetPlayerFacing());
    areaPlayer.ShowOverPlayer("Pathfinding!");
    MouseManager::SetCapture(nullptr);
}

// Waits while three or more steps are queued. A turn costs a call of its own: from (10, 10) to
// (11, 10) while facing elsewhere, the first call requests the turn and the second the move.
void CMapGump::StepPathWalk() {
    PathWalkState& walk = PathWalk();
    if (!walk.active || !walk.current || Movement::Queue().count >= 3) return;
    PathNode* node = walk.current;
    walk.x = node->x;
    walk.y = node->y;
    walk.facing = node->direction;
    // The last node has nothing to step to. Its position and facing were copied above, so the walk
    // ends with them recorded.
    if (!node->next) {
        EndPathWalk();
        return;
    }
    const int32_t direction = DirectionOfStep(node->next->x - node->x, node->next->y - node->y);
    // Facing the next node already: this request moves onto it; otherwise it turns first.
    if (direction == node->direction) {
        walk.current = node->next;
        node = walk.current;
        walk.x = node->x;
        walk.y = node->y;
    }
    // Stored on the node so the next call sees the facing just requested. Without it, a turn would
    // be requested again and again and the walk would never advance.
    node->direction = direction;
    walk.facing = direction;
    // Nodes that are not one step apart yield -1, which has no direction code, so nothing is
    // requested.
    if (direction != -1)
        Movement::RequestStep(Movement::DirectionCode(direction), Movement::RunMode::ByMouse,
                              Movement::StepKind::MayMove);
}
