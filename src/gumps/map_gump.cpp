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
    MapGumpWorld nullWorld;
    MapGumpWorld* world = nullptr;
};

MapGumpState& S() {
    static MapGumpState s;
    return s;
}

constexpr int32_t kDragSlop = 4;
constexpr int32_t kTargetCursor = MouseManager::kTargetCursor;
constexpr uint32_t kItemSerialBit = 0x40000000;

bool FarFrom(int32_t x, int32_t y, int32_t px, int32_t py) {
    return std::abs(x - px) > kDragSlop || std::abs(y - py) > kDragSlop;
}

bool NoStepUnderWay() {
    const WalkQueue& q = Movement::Queue();
    return !q.resyncPending && q.count == 0;
}

}  // namespace

int32_t DirectionOfStep(int32_t dx, int32_t dy) {
    for (int32_t d = 0; d < 8; ++d)
        if (Movement::kStepDx[d] == dx && Movement::kStepDy[d] == dy) return d;
    return -1;
}

CMapGump::CMapGump() {
    QXReport::message("CMapGump::CMapGump(): begin.\n");
    nameTag = "map gump";
    AllocFrameTable(1);
    S().instance = this;
    CGumpManager::AddGump(this, nullptr, 1);
    if (Config().allowWindowResize) CreateGameAreaEdgeGumps();
}

CMapGump::~CMapGump() {
    QXReport::message("CMapGump::~CMapGump()\n");
    hoveredMobileSerial_ = 0;
    SetGameAreaHighlight(0);
    if (S().instance == this) S().instance = nullptr;
}

CMapGump* CMapGump::Instance() { return S().instance; }
void CMapGump::SetWorld(MapGumpWorld* world) { S().world = world; }
MapGumpWorld& CMapGump::World() { return S().world ? *S().world : S().nullWorld; }

CObj* CMapGump::HoveredItem() const { return Hovered(GameAreaHighlightSerial()); }

void CMapGump::ForgetObject(CObj* object) {
    if (object == nullptr) return;
    const uint32_t serial = World().SerialOf(object);
    if (serial == 0) return;
    if (hoveredMobileSerial_ == serial) hoveredMobileSerial_ = 0;
    if (GameAreaHighlightSerial() == serial) SetGameAreaHighlight(0);
}

bool CMapGump::HitTest(int32_t px, int32_t py) {
    return px >= 0 && py >= 0 && px < GraphicManager::GetScreenWidth() && py < GraphicManager::GetScreenHeight();
}

void CMapGump::OnLButtonDown(int32_t px, int32_t py) {
    MapGumpWorld& w = World();
    CGumpManager::KillFocus();
    // A placement preview that the clear removes swallows the press.
    if (CMultiPreview* preview = CMultiPreview::Instance(); preview && preview->Clear()) return;
    leftDown = 1;
    if (leftClickState == 1) {
        leftClickState = 2;
    } else {
        leftClickState = 1;
        firstPressTime = qxp::TickCount();
        CObj* obj = w.ObjectAt(px, py);
        pressedSerial = (obj && w.IsDynamic(obj)) ? w.SerialOf(obj) : 0;
    }
    pressX = px;
    pressY = py;
    if (HouseDesign::ToolActsOnPress()) HouseDesign::OnTargetClick(nullptr);
}

namespace {
// The target cursor in either cursor set: outside war mode the normal set's copy shows.
bool ShowsTargetCursor() { return MouseManager::GetCurrentCursor() % MouseManager::kNormalSetOffset == kTargetCursor; }
}  // namespace

void CMapGump::OnLButtonUp(int32_t px, int32_t py) {
    MapGumpWorld& w = World();
    leftDown = 0;
    if (dragFlag) {
        dragFlag = 0;
        leftClickState = 0;
    } else if (leftClickState == 2) {
        leftClickState = 0;
        CObj* obj = pressedSerial ? w.FindObject(pressedSerial) : nullptr;
        if (!obj) obj = w.ObjectAt(px, py);
        DoubleClickWorldObject(obj);
        pressedSerial = 0;
    } else if ((!dragBegun && leftClickState == 0) || ShowsTargetCursor()) {
        leftClickState = 0;
        SingleClick(px, py);
    }
    dragBegun = 0;
    MouseManager::SetCapture(nullptr);
}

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
    if (rightClickState == 2) {
        rightClickState = 0;
        PathfindToPoint(px, py);
    } else if (rightStepPending && rightClickState == 0 && NoStepUnderWay()) {
        rightStepPending = 0;
        Movement::StopFollowAndStep(MouseManager::GetDirection(false), Movement::RunMode::ByMouse);
    }
    CGump* capture = MouseManager::GetCapture();
    if (capture && !capture->IsDragGump()) MouseManager::SetCapture(nullptr);
}

void CMapGump::CompletePendingLeftClick() {
    leftClickState = 0;
    pressedSerial = 0;
    if (leftDown) {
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
    if (leftClickState == 1 && qxp::TickElapsed(now, firstPressTime) > doubleClick) CompletePendingLeftClick();
}

void CMapGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (dragFlag && HouseDesign::ToolActsOnPress()) HouseDesign::OnTargetClick(nullptr);
    if (rightDown && rightClickState > 0 && FarFrom(px, py, rightPressX, rightPressY)) rightClickState = 0;
    if (leftDown && leftClickState > 0 && FarFrom(px, py, pressX, pressY)) {
        dragFlag = 1;
        leftClickState = 0;
        BeginDrag(pressX, pressY);
    }
    lastX = px;
    lastY = py;
}

void CMapGump::HandleMouseMoveAway() {
    HouseDesign::TrackMouse(0);
    MapGumpWorld& w = World();
    if (CObj* mobile = HoveredMobile()) w.Redraw(mobile);
    hoveredMobileSerial_ = 0;
    if (GameAreaHighlightSerial() != 0) {
        if (CObj* item = HoveredItem()) w.Redraw(item);
        w.HideItemProperties();
    }
    SetGameAreaHighlight(0);
    if (leftClickState == 1) CompletePendingLeftClick();
}

void CMapGump::HandleMouseMove(int32_t px, int32_t py) {
    HouseDesign::TrackMouse(0);
    MapGumpWorld& w = World();
    MouseManager::SetCursor(w.Targeting() ? kTargetCursor : 0);
    lastX = px;
    lastY = py;
    CObj* obj = w.ObjectAt(px, py);
    if (w.PlayerWarMode() || w.Targeting()) {
        CObj* candidate = (obj && w.IsMobile(obj) && !w.IsPlayer(obj)) ? obj : nullptr;
        CObj* hovered = HoveredMobile();
        if (candidate != hovered) {
            if (hovered) w.Redraw(hovered);
            hoveredMobileSerial_ = candidate ? w.SerialOf(candidate) : 0;
            if (candidate) w.Redraw(candidate);
        }
    }
    CObj* described = obj && w.IsDescribed(obj) ? obj : nullptr;
    if (!described) {
        if (w.ItemPropertiesShown()) w.HideItemProperties();
    } else if (w.ItemPropertiesShown()) {
        w.ShowItemProperties(described);
    } else if (w.IsDynamic(described)) {
        // Asked once per object: the display's own clock then shows it after the hover delay.
        const uint32_t serial = w.SerialOf(described);
        if (serial != w.ItemPropertiesShownSerial() && serial != w.ItemPropertiesPendingSerial())
            w.ShowItemProperties(described);
    }
    // Compared by serial: a highlight whose object the server released is dropped too, so the
    // object does not come back highlighted under a pointer that has left it.
    CObj* item = (described && w.IsMovable(described)) ? described : nullptr;
    const uint32_t serial = item ? w.SerialOf(item) : 0;
    if (serial != GameAreaHighlightSerial()) {
        if (CObj* hovered = HoveredItem()) w.Redraw(hovered);
        SetGameAreaHighlight(serial);
        if (item) w.Redraw(item);
    }
}

void CMapGump::SingleClick(int32_t px, int32_t py) {
    MapGumpWorld& w = World();
    if (w.Targeting() && w.HasTargetHandler()) {
        const uint32_t pressed = MouseManager::GetPressedObject();
        CObj* target = pressed ? w.FindObject(pressed) : nullptr;
        if (!target) target = w.PickAt(px, py, w.TargetKind() != 1);
        if (target && w.NotorietyQuery() && w.IsMobile(target)) {
            const int32_t mode = w.CriminalCheckMode();
            if ((mode == 1 && w.IsInnocent(target)) || (mode == 2 && w.IsCriminal(target))) {
                w.EndTargeting();
                hoveredMobileSerial_ = 0;
                w.Redraw(target);
                w.ConfirmCriminalAction(w.SerialOf(target));
                return;
            }
        }
        // The handler may delete the object (the house design's erase tool): its rectangle is
        // marked for redrawing first.
        if (target) w.Redraw(target);
        w.CallTargetHandler(target);
        return;
    }
    CObj* obj = w.ObjectAt(px, py);
    if (!obj) return;
    if (w.AltDown() && !w.CtrlDown() && w.IsMobile(obj)) {
        if (w.IsPlayer(obj)) {
            w.ShowOverPlayer(w.PlayerFollowing() ? "Stopped following." : "Not following.");
            w.SetFollow(nullptr);
            EndPathWalk();
        } else {
            w.ShowOverPlayer("Now following.");
            w.SetFollow(obj);
        }
        return;
    }
    if (!w.IsDynamic(obj)) {
        w.ShowNameLabel(obj);
        return;
    }
    if (w.ShiftAtPress() == w.ShiftForContext() && w.ContextMenusAllowed()) w.RequestPopupMenu(w.SerialOf(obj));
    w.SendObjectClick(obj);
}

void DoubleClickWorldObject(CObj* object) {
    MapGumpWorld& w = CMapGump::World();
    if (!object || !w.IsDynamic(object) || w.Targeting()) return;
    const uint32_t serial = w.SerialOf(object);
    if (w.IsPlayer(object) || (w.IsMobile(object) && !w.PlayerWarMode())) {
        if (w.IsPlayer(object) && w.PlayerPaperdollState() == 0)
            w.RequestOwnPaperdoll();
        else
            w.SendUse(serial);
        return;
    }
    if (serial & kItemSerialBit) {
        if (w.IsCorpse(object)) {
            for (CObj* corpse : w.CorpsePile(object)) w.UseItem(corpse);
        } else {
            w.UseItem(object);
        }
        return;
    }
    // A mobile in war mode.
    if (w.UsesNotorietyQueryHere() && w.NotorietyQuery() && w.NotorietyHue(object) == 89)
        w.ConfirmAttack(serial);
    else
        w.SendAttack(serial);
}

void CMapGump::BeginDrag(int32_t px, int32_t py) {
    MapGumpWorld& w = World();
    dragBegun = 1;
    const uint32_t pressed = MouseManager::GetPressedObject();
    CObj* obj = pressed ? w.FindObject(pressed) : nullptr;
    if (!obj) obj = w.ObjectAt(px, py);
    if (!obj) return;
    if (w.PlayerDead() && !(w.IsMobile(obj) && w.IsPartyMember(w.SerialOf(obj)))) {
        dragFlag = 0;
        leftClickState = 0;
        return;
    }
    if (w.IsMobile(obj)) {
        if (w.PullStatusBar(obj)) w.SendStatusRequest(w.SerialOf(obj));
        return;
    }
    if (!w.Dragging() && w.IsMovable(obj)) {
        w.PickUp(obj);
        dragFlag = 0;
        leftClickState = 0;
    }
}

void CMapGump::PathfindToPoint(int32_t px, int32_t py) {
    MapGumpWorld& w = World();
    if (!w.AllowPathfind() || PathWalk().active || !NoStepUnderWay()) return;
    int32_t gx = 0, gy = 0, gz = 0;
    if (!w.SpotAt(px, py, &gx, &gy, &gz)) return;
    int32_t sx = 0, sy = 0, sz = 0;
    Movement::ProjectedStart(&sx, &sy, &sz);
    PathNode* goal = PathManager::FindPath(sx, sy, sz, gx, gy, gz, 500, 0);
    if (!goal) goal = PathManager::FindPath(sx, sy, sz, gx, gy, gz, 500, 1);
    if (!goal) {
        PathManager::FreeLists();
        w.ShowOverPlayer("Can't get there");
        return;
    }
    BeginPathWalk(goal, Movement::PlayerObject::Current().GetPlayerFacing());
    w.ShowOverPlayer("Pathfinding!");
    MouseManager::SetCapture(nullptr);
}

void CMapGump::StepPathWalk() {
    PathWalkState& walk = PathWalk();
    if (!walk.active || !walk.current || Movement::Queue().count >= 3) return;
    PathNode* node = walk.current;
    walk.x = node->x;
    walk.y = node->y;
    walk.facing = node->direction;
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
    node->direction = direction;
    walk.facing = direction;
    if (direction != -1)
        Movement::RequestStep(Movement::DirectionCode(direction), Movement::RunMode::ByMouse,
                              Movement::StepKind::MayMove);
}
