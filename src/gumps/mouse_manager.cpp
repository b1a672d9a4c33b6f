/*
 * Turns mouse events and GUI ticks into calls on the gumps, and keeps the capture, press, hover
 * and cursor state behind them. A press picks a capture gump when none is held; that gump then
 * gets the drag notices and the release, in its own coordinates. Update runs once per GUI tick: it
 * publishes a view of the world for the timer thread, runs the help popup's wait, then sends drag,
 * move, leave and idle notices. The timer thread works from that view, and the cursor index and
 * raw position it shares with the main thread are each read and written here under their own lock.
 */
#include "gumps/mouse_manager.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/memory_manager.h"
#include "core/app.h"
#include "core/language_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "world/draw_item.h"
#include "world/picking.h"
#include "world/static_draw.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "gumps/gump_host.h"
#include "gumps/mouse_state.h"
#include "gumps/window_handles.h"
#include "gumps/window_openers.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "world/objects.h"
#include "world/map_manager.h"
#include "world/object_manager.h"

namespace mousestate {

namespace {
State g_mouse;
std::atomic<int32_t> g_requested{0};
std::atomic<int32_t> g_changed{1};
std::atomic<bool> g_visible{false};

// The published view, one atomic per value: the timer reads them once per tick, and a tick
// that mixes two publications is set right by the next.
struct PublishedValues {
    std::atomic<bool> warMode{false};
    std::atomic<int32_t> facet{0};
    std::atomic<int32_t> areaX{0}, areaY{0}, areaWidth{0}, areaHeight{0};
    std::atomic<bool> closing{false}, drawBetweenFrames{true};
};
PublishedValues g_view;
}  // namespace

State& Get() { return g_mouse; }

void Reset() {
    // Replaces the whole state, capture and hover object included, so anything that must outlast a
    // reset has to be set after it.
    g_mouse = State{};
    g_requested.store(0);
    g_changed.store(1);
    g_visible.store(false);
    PublishView(WorldView{});
}

// The locks are function-local statics: each is built on first use, so code that runs before
// startup can already take them.
qxp::CriticalSection& DisplayLock() {
    static qxp::CriticalSection lock;
    return lock;
}
qxp::CriticalSection& PositionLock() {
    static qxp::CriticalSection lock;
    return lock;
}
qxp::CriticalSection& CursorIndexLock() {
    static qxp::CriticalSection lock;
    return lock;
}
qxp::CriticalSection& ImageBoundsLock() {
    static qxp::CriticalSection lock;
    return lock;
}
std::atomic<int32_t>& RequestedCursor() { return g_requested; }
std::atomic<int32_t>& CursorChanged() { return g_changed; }
std::atomic<bool>& SoftwareCursorVisible() { return g_visible; }

// Asks the managers and the host directly, so it belongs to the main thread; the timer thread
// takes PublishedView instead.
WorldView LiveView() {
    WorldView world;
    world.warMode = CObjectManager::PlayerInWarMode();
    world.facet = MapManager::GetFacet();
    world.areaX = GameAreaOffsetX();
    world.areaY = GameAreaOffsetY();
    world.areaWidth = GraphicManager::GetScreenWidth();
    world.areaHeight = GraphicManager::GetScreenHeight();
    world.closing = GetGumpHost().ApplicationClosing();
    world.drawBetweenFrames = GetGumpHost().MouseOption();
    return world;
}

// A field added to WorldView must be stored here and loaded in PublishedView, or the timer thread
// goes on seeing its default.
void PublishView(const WorldView& world) {
    g_view.warMode.store(world.warMode);
    g_view.facet.store(world.facet);
    g_view.areaX.store(world.areaX);
    g_view.areaY.store(world.areaY);
    g_view.areaWidth.store(world.areaWidth);
    g_view.areaHeight.store(world.areaHeight);
    g_view.closing.store(world.closing);
    g_view.drawBetweenFrames.store(world.drawBetweenFrames);
}

WorldView PublishedView() {
    WorldView world;
    world.warMode = g_view.warMode.load();
    world.facet = g_view.facet.load();
    world.areaX = g_view.areaX.load();
    world.areaY = g_view.areaY.load();
    world.areaWidth = g_view.areaWidth.load();
    world.areaHeight = g_view.areaHeight.load();
    world.closing = g_view.closing.load();
    world.drawBetweenFrames = g_view.drawBetweenFrames.load();
    return world;
}

}  // namespace mousestate

using mousestate::State;

namespace {

constexpr const char* kSourceFile = "gumps";
constexpr const char* kManagerName = "MouseManager";

State& S() { return mousestate::Get(); }

// Callers pass their own __LINE__, so the check is given the place of the call and not of this
// wrapper.
bool Valid(const CGump* g, int line) { return CGump::IsValid(g, kSourceFile, line); }

// The object help request for the item or mobile the pointer rests on, in the user's language.
void SendObjectHelpRequest(const CObj* object) {
    const uint32_t serial = CObj::SerialOf(object);
    if (serial == 0) return;
    const char* code = LanguageManager::getLanguageCode();
    // A null code becomes an empty view, since a string_view must not be built from a null
    // pointer.
    const std::string_view language(code != nullptr ? code : "", code != nullptr ? std::strlen(code) : 0);
    PacketBuffer msg;
    // At most three characters go out: a five-letter code is cut to its first three, a shorter one
    // is sent whole.
    BuildObjectHelpRequest(msg, serial, 0, language.substr(0, 3));
    SendPacket(msg);
}

// The serial of the item or mobile drawn at a screen point; 0 for a static, land or nothing.
uint32_t DynamicObjectSerialAt(int32_t x, int32_t y) {
    CDrawItem* item = PickObjectAtScreenPoint(x, y, PickLand::Ignore);
    // IsObject has to be asked before the cast to CObj below, because the picker can also return
    // draw items that are not objects.
    if (item == nullptr || !item->IsObject()) return 0;
    if (!ValidateDrawItem(item, "CObjectManager::GetObjAtScreenLoc")) return 0;
    const auto* object = static_cast<const CObj*>(item);
    return object->IsDynamic() ? CObj::SerialOf(object) : 0;
}

// A capture that fails validation is dropped with the caller's report.
CGump* ValidCapture(const char* report, int line) {
    // Null comes back both for no capture and for a dropped one; the report is written only in the
    // second case.
    CGump* capture = S().capture;
    if (capture != nullptr && !Valid(capture, line)) {
        QXReport::error("%s", report);
        S().capture = nullptr;
        return nullptr;
    }
    return capture;
}

// Raw position minus the current cursor's hotspot, as SetPosition stores it.
void StoreRawPosition(int32_t x, int32_t y) {
    int32_t hx = 0, hy = 0;
    int32_t current;
    {
        // The index lock is held just for the copy and released before GetHotspot and the position
        // lock, so the two locks are never held together here and need no order between them.
        qxp::CriticalSectionLock guard(mousestate::CursorIndexLock());
        current = S().currentCursor;
    }
    MouseManager::GetHotspot(current, hx, hy);
    qxp::CriticalSectionLock guard(mousestate::PositionLock());
    // GetPosition adds the hotspot back: with a hotspot of 5, x = 100 is stored as 95 and reported
    // as 100 while the cursor stays the same.
    S().rawX = x - hx;
    S().rawY = y - hy;
}

// The start every button handler shares; gives the reported position.
void ButtonStart(int32_t x, int32_t y, int32_t& px, int32_t& py) {
    // The position is stored first because GetPosition reads it back, and an open popup menu is
    // dealt with before the handler turns to the gumps.
    StoreRawPosition(x, y);
    MouseManager::GetPosition(px, py);
    GetWindowOpeners().ClosePopupMenuOutside(px, py);
}

void Local(CGump* g, int32_t px, int32_t py, int32_t& lx, int32_t& ly) {
    // ScreenToGumpCoords converts in place, so it works on copies and the caller keeps its screen
    // point for later tests.
    lx = px;
    ly = py;
    g->ScreenToGumpCoords(lx, ly);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void MouseManager::startup() {
    QXReport::message("MouseManager::startup: begin.\n");
    mousestate::Reset();
    mousestate::InitCursorTable();
    // Set after Reset, which would otherwise overwrite it with the default.
    S().started = true;
    RunningManagers::Mark(kManagerName);
}

void MouseManager::shutdown() {
    // Held over both steps, so code taking the same lock cannot run between the freeing of the
    // images and the reset of the state.
    qxp::CriticalSectionLock display(mousestate::DisplayLock());
    mousestate::FreeCursorImages();
    mousestate::Reset();
    RunningManagers::Unmark(kManagerName);
}

qxp::CriticalSection& MouseManager::DisplayLock() { return mousestate::DisplayLock(); }

// ---------------------------------------------------------------------------------------------
// Capture and position

void MouseManager::SetCapture(CGump* gump) {
    // Null is a valid argument and simply ends the capture; an invalid gump is reported and then
    // treated as null.
    if (gump != nullptr && !Valid(gump, __LINE__)) {
        QXReport::error(
            "MouseManager::SetCapture: either pointer 'pCapture' is not valid, or the data it points to is not "
            "valid. setting 'pCapture = 0'.\n");
        gump = nullptr;
    }
    S().capture = gump;
}

CGump* MouseManager::GetCapture() { return S().capture; }

void MouseManager::ReleaseCaptureOf(CGump* gump) {
    // Does nothing when another gump holds the capture, so one gump cannot take it from another by
    // accident.
    if (S().capture == gump) S().capture = nullptr;
}

void MouseManager::SetPosition(int32_t x, int32_t y) {
    StoreRawPosition(x, y);
    UpdateCursorShape();
}

// Draws only when the reported position or the cursor has changed. The shape is updated before the
// old position is read, because another shape can bring another hotspot and shift the reported
// point without any movement; it is updated again once the new position is stored.
void MouseManager::TimerTick(int32_t x, int32_t y) {
    // Timer thread: the shape and the image set come from what the last GUI tick published.
    const mousestate::WorldView world = mousestate::PublishedView();
    mousestate::UpdateShape(world);
    int32_t oldX, oldY;
    GetPosition(oldX, oldY);
    StoreRawPosition(x, y);
    mousestate::UpdateShape(world);
    int32_t newX, newY;
    GetPosition(newX, newY);
    if (newX != oldX || newY != oldY || IsCursorChanged()) mousestate::DrawOnScreen(world, true);
}

void MouseManager::GetPosition(int32_t& x, int32_t& y) {
    int32_t current;
    {
        qxp::CriticalSectionLock guard(mousestate::CursorIndexLock());
        current = S().currentCursor;
    }
    int32_t hx = 0, hy = 0;
    GetHotspot(current, hx, hy);
    qxp::CriticalSectionLock guard(mousestate::PositionLock());
    // The hotspot is that of the current cursor, the same one StoreRawPosition subtracts.
    x = S().rawX + hx;
    y = S().rawY + hy;
}

void MouseManager::GetPressPosition(int32_t& x, int32_t& y) {
    // Screen coordinates of the last left press; right presses do not change them.
    x = S().pressX;
    y = S().pressY;
}

uint32_t MouseManager::GetPressedObject() { return S().pressedObject; }
bool MouseManager::IsLeftDown() { return S().leftDown; }
bool MouseManager::IsRightDown() { return S().rightDown; }
bool MouseManager::WasShiftAtRelease() { return S().shiftAtRelease; }

namespace {
// 64-bit, so that the doubled and squared offsets below cannot overflow: 9 * 20000 * 20000 is
// already too large for 32 bits.
struct Area {
    int64_t x, y, width, height;
};

Area AreaOf(const mousestate::WorldView& world) {
    return Area{world.areaX, world.areaY, world.areaWidth, world.areaHeight};
}

void CenterOffset(const Area& area, int64_t& dx, int64_t& dy) {
    int32_t px, py;
    MouseManager::GetPosition(px, py);
    // Positive dx is right of the centre and positive dy below it. In an 800 by 600 area at 0, 0
    // the centre is 400, 300.
    dx = int64_t(px) - (area.x + area.width / 2);
    dy = int64_t(py) - (area.y + area.height / 2);
}
}  // namespace

// Gives the direction from the area's centre to the pointer, 0 for up and then clockwise to 7 for
// up-left, or -1 when the pointer is outside and that is not allowed. The sectors are parted by
// lines of slope 2 and 1/2, tested without division, which makes the straight directions wider
// than the diagonals.
int32_t mousestate::DirectionIn(const WorldView& world, bool allowOutside) {
    const Area area = AreaOf(world);
    if (!allowOutside) {
        int32_t px, py;
        MouseManager::GetPosition(px, py);
        // The right and bottom edges are outside: an area 800 wide at 0 takes 0 to 799.
        if (px < area.x || py < area.y || px >= area.x + area.width || py >= area.y + area.height) return -1;
    }
    int64_t dx, dy;
    CenterOffset(area, dx, dy);
    // For dx = 100, dy = -50 lies exactly on a border and gives 2 (right), while dy = -51 gives 1
    // (up-right), since -102 is below -100.
    if (dx > 0) {
        if (dy < -2 * dx) return 0;
        if (2 * dy < -dx) return 1;
        if (2 * dy < dx) return 2;
        if (dy < 2 * dx) return 3;
        return 4;
    }
    // Here dx is zero or negative, so the signs are mirrored. Straight below the centre gives 4;
    // the exact centre passes every test and ends as 0.
    if (dy > -2 * dx) return 4;
    if (2 * dy > -dx) return 5;
    if (2 * dy > dx) return 6;
    if (dy > 2 * dx) return 7;
    return 0;
}

bool mousestate::NearCenterIn(const WorldView& world) {
    int64_t dx, dy;
    CenterOffset(AreaOf(world), dx, dy);
    // An ellipse, border included: it reaches 213 pixels to each side (640 / 3) and 160 up and
    // down (640 / 4).
    return 9 * dx * dx + 16 * dy * dy <= 409600;
}

int32_t MouseManager::GetDirection(bool allowOutside) {
    return mousestate::DirectionIn(mousestate::LiveView(), allowOutside);
}

bool MouseManager::IsNearCenter() { return mousestate::NearCenterIn(mousestate::LiveView()); }

void MouseManager::GetWorldPositionAt(int32_t x, int32_t y, int32_t& worldX, int32_t& worldY) {
    const CDrawItem* land = GetLandTileAtScreenPoint(x, y);
    // Both coordinates are -1 when no land tile is drawn at the point.
    worldX = land ? land->x : -1;
    worldY = land ? land->y : -1;
}

// ---------------------------------------------------------------------------------------------
// Buttons

void MouseManager::OnLButtonDown(int32_t x, int32_t y) {
    S().leftDown = true;
    GetWindowOpeners().DismissTooltip();
    int32_t px, py;
    ButtonStart(x, y, px, py);
    S().pressedObject = 0;
    // A capture already held is kept, so the press goes to its holder even when the pointer is
    // over another gump.
    if (S().capture == nullptr) S().capture = CGumpManager::GetGumpAt(px, py, nullptr, true);
    // This local copy also records whether a gump took the press. It stays set when the handler
    // lets the capture go or deletes the gump, so the world behind is not searched for a pressed
    // object.
    CGump* capture = ValidCapture(
        "MouseManager::OnLButtonDown: either pointer 'pCapture' is not valid, or the data "
        "it points to is not valid. setting 'pCapture = 0'.\n",
        __LINE__);
    if (capture != nullptr) {
        int32_t lx, ly;
        Local(capture, px, py, lx, ly);
        capture->OnLButtonDown(lx, ly);
        // The press may have deleted the window; it is asked again only while it lives.
        if (S().capture == capture && Valid(capture, __LINE__) && capture->IsContainerGump()) {
            CObj* item = GetWindowOpeners().ContainerItemAt(capture, lx, ly);
            if (item != nullptr) S().pressedObject = CObj::SerialOf(item);
        }
    }
    // Stored in screen coordinates after the gump's handler has run, so during that handler
    // GetPressPosition still gives the previous press.
    S().pressX = px;
    S().pressY = py;
    // A press on no window at all: the pressed object is the item or mobile drawn there.
    if (capture == nullptr) S().pressedObject = DynamicObjectSerialAt(px, py);
}

void MouseManager::OnLButtonUp(int32_t x, int32_t y) {
    S().leftDown = false;
    // Sampled at the release itself, so WasShiftAtRelease gives the same answer later, even if the
    // key has been let go meanwhile.
    S().shiftAtRelease = (qxp::KeyState(qxp::VK_SHIFT) & qxp::kKeyDownBit) != 0;
    int32_t px, py;
    ButtonStart(x, y, px, py);
    CGump* capture = ValidCapture(
        "MouseManager::OnLButtonUp: either pointer 'pCapture' is not valid, or the data it "
        "points to is not valid. setting 'pCapture = 0'.\n",
        __LINE__);
    // A release with no capture reaches no gump, even if one lies under the pointer.
    if (capture == nullptr) return;
    CGump* help = CGumpManager::GetHelpTextGump();
    if (help != nullptr && capture->parent == help) {
        // The help popup's children take screen coordinates.
        S().capture = nullptr;
        capture->OnLButtonUp(px, py);
        return;
    }
    int32_t lx, ly;
    Local(capture, px, py, lx, ly);
    capture->OnLButtonUp(lx, ly);  // the gump releases the capture itself
}

CGump* MouseManager::GetRightClickGump(int32_t px, int32_t py) {
    // A modal gump shuts out all others: a point outside it gives null instead of reaching the
    // gumps behind.
    if (CGump* modal = CGumpManager::GetModalGump()) {
        if (!Valid(modal, __LINE__)) return nullptr;
        int32_t lx, ly;
        Local(modal, px, py, lx, ly);
        return modal->HitTest(lx, ly) ? modal->GetGumpAt(lx, ly, nullptr) : nullptr;
    }
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        // An invalid gump ends the search, because its link to the next sibling cannot be relied
        // on either.
        if (!Valid(g, __LINE__)) return nullptr;
        if (!g->visible || g->IsBarkGump()) continue;
        int32_t lx, ly;
        Local(g, px, py, lx, ly);
        // Front to back, the first visible gump hit decides alone: if it offers no gump at the
        // point, the ones behind it are not asked.
        if (g->HitTest(lx, ly)) return g->GetGumpAt(lx, ly, nullptr);
    }
    return nullptr;
}

void MouseManager::OnRButtonDown(int32_t x, int32_t y) {
    S().rightDown = true;
    GetWindowOpeners().DismissTooltip();
    int32_t px, py;
    ButtonStart(x, y, px, py);
    // Both buttons share one capture, so a right press during a left drag goes to the gump being
    // dragged.
    if (S().capture == nullptr) S().capture = GetRightClickGump(px, py);
    if (S().capture == nullptr) return;
    if (CGump* capture = ValidCapture("MouseManager::OnRButtonDown: either pointer 'pCapture' is not valid, or the "
                                      "data it points to is not valid. setting 'pCapture = 0'.\n",
                                      __LINE__)) {
        int32_t lx, ly;
        Local(capture, px, py, lx, ly);
        capture->OnRButtonDown(lx, ly);
    }
}

void MouseManager::OnRButtonUp(int32_t x, int32_t y) {
    S().rightDown = false;
    int32_t px, py;
    ButtonStart(x, y, px, py);
    if (S().capture != nullptr) {
        CGump* help = CGumpManager::GetHelpTextGump();
        if (help != nullptr && S().capture->parent == help) {
            // For a child of the help popup only the capture is dropped. This must come before the
            // popup is deleted below, or the capture would point into a deleted window.
            S().capture = nullptr;
        } else if (CGump* capture = ValidCapture("MouseManager::OnRButtonUp: either pointer 'pCapture' is not valid, "
                                                 "or the data it points to is not valid. setting 'pCapture = 0'.\n",
                                                 __LINE__)) {
            int32_t lx, ly;
            Local(capture, px, py, lx, ly);
            capture->OnRButtonUp(lx, ly);
        }
    }
    // Fetched again, because the gump's release handler may have closed or replaced the popup.
    CGump* help = CGumpManager::GetHelpTextGump();
    if (help != nullptr && Valid(help, __LINE__)) {
        // A right release inside the popup closes it. The borders do not count: at x = 100 and
        // width 50, the pointer must be from 101 to 149.
        if (help->x < px && px < help->x + help->width && help->y < py && py < help->y + help->height) {
            delete help;
            CGumpManager::SetHelpTextGump(nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Per tick

void MouseManager::Update() {
    // Each GUI tick the timer thread gets what changed in the world and the layout; the main
    // thread itself always reads them live.
    mousestate::PublishView(mousestate::LiveView());
    UpdateHelpHovering();
    int32_t px, py;
    GetPosition(px, py);
    static constexpr const char* kCaptureReport =
        "MouseManager::Update: either pointer 'pCapture' is not valid, or the data it points to is not valid. "
        "setting 'pCapture = 0'.\n";

    // The capture gump gets a drag notice every tick it holds the capture, moved or not.
    if (CGump* capture = ValidCapture(kCaptureReport, __LINE__)) {
        int32_t lx, ly;
        Local(capture, px, py, lx, ly);
        capture->HandleMouseDrag(lx, ly);
    }

    CGump* g = CGumpManager::GetGumpAt(px, py, nullptr, false);
    // The gump the pointer was over last tick is looked up again by its old position, not kept as
    // a pointer, so one deleted since then cannot be used.
    CGump* previous = CGumpManager::GetGumpAt(S().lastX, S().lastY, nullptr, true);
    if (previous != nullptr && previous != g && previous->IsGenericGump()) {
        previous->HandleMouseMove(-1, -1);                    // the server-described gump learns the pointer left it
        g = CGumpManager::GetGumpAt(px, py, nullptr, false);  // the notice may have changed the screen
    }
    S().lastX = px;
    S().lastY = py;
    // The pointer over another gump than the one that set the player's hover highlight: the
    // object is drawn plain again.
    if (const CPlayerMobile* player = CObjectManager::GetPlayer();
        player != nullptr && player->HoverHighlightGump && player->HoverHighlightGump != WindowHandles::Of(g)) {
        ClearPlayerHighlight();
    }

    if (g != nullptr && !Valid(g, __LINE__)) {
        QXReport::error(
            "MouseManager::Update: either pointer 'pGump' is not valid, or the data it points to is not valid. "
            "setting 'pGump = 0'.\n");
        g = nullptr;
    }
    if (CGump* over = CGumpManager::GetMouseonGump()) {
        if (!Valid(over, __LINE__)) {
            QXReport::error(
                "MouseManager::Update: either pointer 'CGumpManager::mouseonGump' is not valid, or the data it "
                "points to is not valid. setting 'CGumpManager::mouseonGump = 0'.\n");
            CGumpManager::SetMouseonGump(nullptr);
        } else if (over != g) {
            // The old gump hears that the pointer left before the new one gets its move notice.
            over->HandleMouseMoveAway();
            // Leaving may have deleted the gump now under the pointer.
            if (g != nullptr && !CGump::IsAlive(g)) g = nullptr;
        }
    }
    // Set before the move notice, since the check after that notice relies on it to tell whether g
    // was deleted.
    CGumpManager::SetMouseonGump(g);
    if (g != nullptr) {
        int32_t lx, ly;
        Local(g, px, py, lx, ly);
        g->HandleMouseMove(lx, ly);
        // The gump's destructor clears the mouse-over gump: a move notice that deleted it ends here.
        if (CGumpManager::GetMouseonGump() == g) g->HandleMouseIdle();
    }
    // Checked afresh, because the notices above may have deleted the capture gump or changed the
    // capture.
    if (CGump* capture = ValidCapture(kCaptureReport, __LINE__)) capture->HandleMouseIdle();
}

// Moves through five states, at most one per tick: 0 looks for an object, 1 waits for the pointer
// to rest, 2 sends the request, 3 waits for the popup, and the last holds until a new search may
// start. The popup's own closing is checked on every tick, whatever the state.
void MouseManager::UpdateHelpHovering() {
    const uint32_t now = qxp::TickCount();
    int32_t px, py;
    GetPosition(px, py);
    State& s = S();
    CObj* candidate = GetGumpHost().HelpCandidateAt(px, py);
    // Leaving the object forgets it, so coming back to it later can ask for its help again.
    if (candidate == nullptr) s.hoverObject = nullptr;
    switch (s.hoverState) {
    case 0:
        s.hoverStart = now;
        // An object already asked about is skipped while the pointer stays on it; otherwise its
        // request would be repeated over and over.
        if (candidate != nullptr && candidate != s.hoverObject) {
            s.hoverObject = candidate;
            s.hoverState = 1;
        }
        break;
    case 1:
        // Moving does not restart the wait; resting on the same spot ends it.
        if (px == s.hoverX && py == s.hoverY &&
            qxp::TickElapsed(now, s.hoverStart) >= uint32_t(std::max(Options().popupHelpPreDelay, 0))) {
            // The delay counts from when the object was found. With a delay of 500 ms, a pointer
            // that moves for 600 ms and then stops gets its request on the next tick that finds it
            // at the same spot as the tick before. A negative delay counts as 0, as it would turn
            // into a huge unsigned wait.
            s.hoverState = 2;
        } else {
            s.hoverX = px;
            s.hoverY = py;
        }
        break;
    case 2:
        // The object remembered at the start of the wait may have been released since;
        // it is only used while it is still the one drawn under the pointer, which the
        // picking has just checked.
        if (s.hoverObject != nullptr && s.hoverObject != candidate) s.hoverObject = nullptr;
        if (s.hoverObject != nullptr && Options().popupHelpEnabled) SendObjectHelpRequest(s.hoverObject);
        // Set even when nothing was sent, as state 3 measures its limit from here.
        s.requestTime = now;
        s.hoverState = 3;
        break;
    case 3:
        // Goes on as soon as a popup exists, or after 2000 ms, so an unanswered request cannot
        // hold up the search for good.
        if (CGumpManager::GetHelpTextGump() != nullptr || qxp::TickElapsed(now, s.requestTime) >= 2000)
            s.hoverState = 4;
        break;
    default:
        // With the persistent option on, no new search starts until the popup is gone; with it
        // off, the search starts again at once.
        if (!Options().popupHelpPersistant || CGumpManager::GetHelpTextGump() == nullptr) s.hoverState = 0;
        break;
    }

    CGump* help = CGumpManager::GetHelpTextGump();
    if (help == nullptr) return;
    if (!Valid(help, __LINE__)) {
        QXReport::error(
            "MouseManager::UpdateHelpHovering: either pointer 'CGumpManager::helpTextGump' is not valid, or the "
            "data it points to is not valid. the program may crash!\n");
        // Only the pointer is forgotten; a popup that fails validation is not deleted.
        CGumpManager::SetHelpTextGump(nullptr);
        return;
    }
    const bool inside = help->x < px && px < help->x + help->width && help->y < py && py < help->y + help->height;
    // While one of the popup's children holds the capture, a drag may leave the popup without
    // closing it.
    const bool captureIsChild = S().capture != nullptr && S().capture->parent == help;
    if (!inside && !captureIsChild && !GetWindowOpeners().HelpTextKeepsOpen(help)) {
        delete help;
        // Cleared together with the deletion, because the states above and the button handlers
        // look at this pointer on later calls.
        CGumpManager::SetHelpTextGump(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Double clicks

uint32_t GetDoubleClickTime() { return qxp::DoubleClickTime(); }

int32_t GumpClickCounter::Press() {
    const uint32_t now = qxp::TickCount();
    // The limit itself still counts. With a limit of 500 ms, presses at 0, 300 and 600 return 1, 2
    // and 1: a third press starts a new count rather than making another double click.
    if (count == 1 && qxp::TickElapsed(now, pressTime) <= GetDoubleClickTime()) {
        count = 2;
    } else {
        count = 1;
        pressTime = now;
    }
    return count;
}

void GumpClickCounter::Idle() {
    // Ends a lone press once the time for a second one has run out, at the same limit as Press
    // uses. A count of 2 is left alone and lasts until the next press.
    if (count == 1 && qxp::TickElapsed(qxp::TickCount(), pressTime) > GetDoubleClickTime()) count = 0;
}
