/*
 * Shows the contents of a container object as a window and turns mouse input on it into clicks,
 * pick-ups, drops and window moves. The picture is kept as a pixel block in frames[0]: item
 * changes and hover changes repaint a clipped rectangle of it through DrawItems, and Draw only
 * copies the finished block to the screen. The mouse handlers share the press state and
 * hoverSerial, so a press, the idle ticks and the release together decide between single click,
 * double click and drag. The free functions at the end let world code reach an open window through
 * the container's openGump handle.
 */
#include "gumps/container_gump.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "audio/sound_manager.h"
#include "core/hive_events.h"
#include "core/config.h"
#include "core/app.h"
#include "core/qx_report.h"
#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "gumps/bark_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/button_callbacks.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_event_value.h"
#include "gumps/gump_manager.h"
#include "core/random.h"
#include "gumps/gump_host.h"
#include "gumps/mouse_manager.h"
#include "gumps/object_click.h"
#include "gumps/popup_menu.h"
#include "gumps/trade_gump.h"
#include "gumps/feature_flags.h"
#include "core/option_tables.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "world/containers.h"
#include "world/object_handles.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "gumps/upper_windows.h"
#include "gumps/window_handles.h"
#include "world/targeting.h"

// Set by the constructor for the player's own layer 29 container and cleared by that window's
// destructor, so it is null while no such window is open.
GumpRef<CContainerGump> BankBoxGump;
// Static, so one threshold serves the windows of this class, while the counter compared with it in
// Update is a member.
int32_t CContainerGump::decorationThreshold = 20;

namespace {

constexpr int32_t kBankLayer = 29;
constexpr int32_t kHairLayer = 11;
constexpr int32_t kBeardLayer = 16;
constexpr int32_t kDecorationArt = 69;
constexpr int32_t kDecorationX = 45;
constexpr int32_t kDecorationY = 30;
// The backpack's minimise hot area (inclusive corners).
constexpr ScreenRect kMinimizeArea{103, 161, 123, 180};

// Hair and facial hair lying in a container (a corpse's) are neither drawn nor hit.
bool IsHiddenHair(const CObj* item) {
    // Graphics from 0x4000 up leave before the tile lookup, so they are never treated as hair.
    if (item->drawGraphic >= 0x4000) return false;
    const TileDataItem& t = GetItemTileData(item->drawGraphic);
    return (t.flags & kTileWearable) != 0 && (t.quality == kHairLayer || t.quality == kBeardLayer);
}

// The contents, oldest first (the list keeps the newest first).
std::vector<CObj*> OldestFirst(const CContainerObj* box) {
    // Drawing needs this order so that newer items cover older ones: a list holding C, B, A comes
    // back as A, B, C. ItemAt walks the list unreversed for the same reason, to meet the topmost
    // item first.
    std::vector<CObj*> items;
    if (box == nullptr) return items;
    for (CObj* c = box->contents; c != nullptr; c = c->contentsNext) items.push_back(c);
    std::reverse(items.begin(), items.end());
    return items;
}

void Send(const PacketBuffer& msg) { CObjectManager::Send(msg); }

// Every blit of this window goes to its own bitmap; the world's target is put back afterwards.
class BlitTargetScope {
public:
    BlitTargetScope(uint16_t* pixels, int32_t pitch, int32_t height) {
        // The old target must be read before the new one is set, since the destructor puts back
        // what was read here.
        GetBlitTarget(&pixels_, &pitch_, &height_);
        SetBlitTarget(pixels, pitch, height);
    }
    ~BlitTargetScope() { SetBlitTarget(pixels_, pitch_, height_); }
    BlitTargetScope(const BlitTargetScope&) = delete;
    BlitTargetScope& operator=(const BlitTargetScope&) = delete;

private:
    uint16_t* pixels_ = nullptr;
    int32_t pitch_ = 0;
    int32_t height_ = 0;
};

// Guards the release of a window's contents: the items leaving must not repaint the window
// that is going.
bool g_releasingContents = false;

}  // namespace

void MergeAs565(uint16_t* dst, const uint16_t* src555, size_t count) {
    // Zero in the source means nothing was drawn there, so those pixels keep what dst already
    // holds. The background under the items survives the merge this way.
    for (size_t i = 0; i < count; ++i)
        if (src555[i] != 0) dst[i] = PixelFormat::To565(src555[i]);
}

CContainerGump::CContainerGump(int32_t px, int32_t py, CGump* parentGump, CObj* container, int32_t count, int32_t w,
                               int32_t h, int32_t kind) {
    nameTag = "container gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    artId = kind;
    backgroundOffset = kind == kLoweredBoardKind ? 20 : 0;
    width = std::max(w, 0);
    // The lowered board gets 20 extra rows on top of the given height, and DrawItems starts its
    // art at row 20. A height of 300 makes a block of 320.
    height = std::max(h, 0) + backgroundOffset;
    stride = width;
    parent = nullptr;
    (void)parentGump;  // the creator links the window
    owner = container;
    if (container != nullptr && container->IsDynamic()) ownerSerial = static_cast<CDynamicObj*>(container)->serial;
    // From here on ContainerGumpOf can find this window from the container. The destructor clears
    // the handle again.
    if (container != nullptr && container->IsContainer())
        static_cast<CContainerObj*>(container)->openGump = WindowHandles::Of(this);

    // The backpack needs a second frame for its minimised picture, whatever count the caller
    // passed. Draw and HitTest choose frames[1] only when frameCount is above 1.
    if (kind == kBackpackKind) count = 2;
    AllocFrameTable(std::max(count, 1));
    frames[0] = AllocPixelBlock(width, height, "container frame");
    if (kind == kBackpackKind) {
        int32_t mw = 0, mh = 0;
        GetGumpArtSize(kBackpackMinimizedArt, mw, mh);
        minimizedWidth = mw;
        minimizedHeight = mh;
        frames[1] = AllocPixelBlock(mw, mh, "container frame1");
        if (frames[1] != nullptr)
            DrawGumpArt(&SpanCopyTransparent, kBackpackMinimizedArt, 0, 0, PixelBlockPixels(frames[1]), mw, mh);
        // The hot area is a child button laid over the backpack art, whose callback does the
        // minimising.
        auto* hot = new CButtonGump(kMinimizeArea.left, kMinimizeArea.top, kMinimizeArea.right, kMinimizeArea.bottom,
                                    this, kPushButton, 0, &ButtonCallbacks::Minimize, false);
        CGumpManager::AddGump(hot, this, 1);
    }
    // The first paint reads artId, owner, backgroundOffset and frames[0], so it must come after
    // they are set.
    DrawAllItems();

    if (container != nullptr && container->IsDynamic()) {
        auto* d = static_cast<CDynamicObj*>(container);
        // Being on layer 29 is not enough: the container must also hang directly on the player, so
        // another mobile's layer 29 container does not take over the pointer.
        if (d->layer == kBankLayer && d->container != nullptr && d->container == CObjectManager::GetPlayer())
            BankBoxGump = this;
    }
    SoundManager::PlaySound(FindContainerKind(kind).openSound, 0, 0, 0, 0, 0);
    HiveEvents::Server()->PostEvent(11, "ii", HiveEvents::ObjectValue(container), HiveEvents::GumpValue(this));
}

CContainerGump::~CContainerGump() {
    MouseManager::ReleaseCaptureOf(this);
    // The speech gumps anchored to the window (its items' names) go with it.
    GumpWalk walk(CGumpManager::GetFrontGump());
    // The window itself is in the walk too and is skipped, as it is already being destroyed.
    while (CGump* g = walk.Next()) {
        const auto* speech = g != this ? GumpCast<CBarkGump>(g) : nullptr;
        if (speech != nullptr && speech->anchorGump == this) delete g;
    }
    // The trade window holds a reference to its panes and must drop this one before it goes.
    if (tradeGump != nullptr && tradeGump->IsTradeGump()) GumpAs<CTradeGump>(tradeGump)->ForgetPane(this);
    tradeGump = nullptr;
    CContainerObj* box = Container();
    if (box != nullptr) {
        // Cleared before the contents leave, so ContainerGumpOf no longer leads to this
        // half-destroyed window.
        box->openGump = nullptr;
        // The contents come back from the server when the container is opened again; a
        // corpse keeps what it shows in the world.
        if (!box->IsCorpse() && !g_releasingContents) {
            // The flag also keeps a window destroyed from inside this loop from running a release
            // loop of its own, which would reset the flag while this one is still busy.
            g_releasingContents = true;
            ChildTeardown teardown;
            // The head is read afresh each round, so the loop relies on Unlink taking the item off
            // the list and ends when the list is empty.
            while (CObj* item = box->contents) {
                // The player object is only taken out of the list, never released, because the
                // rest of the client still uses it.
                if (item == CObjectManager::GetPlayer()) {
                    item->Unlink();
                    continue;
                }
                item->Unlink();
                item->Release();
            }
            g_releasingContents = false;
        }
    }
    if (BankBoxGump == this) {
        BankBoxGump = nullptr;
        if (box != nullptr) {
            // The layer 29 container is released together with its window, unlike other
            // containers, which stay in the world. The owner pointer is dropped first, so the
            // window does not point at a released object.
            owner = nullptr;
            box->Unlink();
            box->Release();
        }
    }
    owner = nullptr;
    SoundManager::PlaySound(FindContainerKind(artId).closeSound, 0, 0, 0, 0, 0);
}

CContainerObj* CContainerGump::Container() const {
    if (owner == nullptr || !owner->IsContainer()) return nullptr;
    return static_cast<CContainerObj*>(owner);
}

bool CContainerGump::IsForeignPane() const {
    // A window outside a trade is never foreign. Inside one, any pane the trade window does not
    // confirm as the player's own is, and DropItem and PickUp refuse to act on it.
    if (tradeGump == nullptr) return false;
    return !tradeGump->IsTradeGump() || !GumpAs<CTradeGump>(tradeGump)->IsOwnPane(this);
}

CObj* CContainerGump::HoverItem() const {
    if (hoverSerial == 0) return nullptr;
    // Looked up by serial on each call instead of keeping a pointer, so an item that was deleted
    // or moved to another container gives null and not a stale object.
    CDynamicObj* o = CObjectManager::FindObject(hoverSerial);
    return o != nullptr && o->container == owner ? o : nullptr;
}

bool CContainerGump::ItemRect(const CObj* item, ScreenRect& out) const {
    int32_t w = 0, h = 0;
    if (IsBoardKind()) {
        if (!GetGumpArtSize(int32_t(item->graphic) - kBoardArtBase, &w, &h)) return false;
    } else {
        const RleImage* image = item->GetObjectArt();
        if (image == nullptr) return false;
        w = image->Width();
        h = image->Height();
        // A doubled item is drawn a second time 5 pixels right and down, so its rectangle grows by
        // 5 each way: art of 20 x 10 covers 25 x 15.
        if (item->IsDrawnDoubled()) {
            w += 5;
            h += 5;
        }
    }
    // Right and bottom are exclusive: an item at x 50 with width 20 covers columns 50 to 69. False
    // means there is no art to measure, and callers then leave the item alone.
    out = ScreenRect{item->x, item->y, item->x + w, item->y + h};
    return true;
}

void CContainerGump::RepaintItem(const CObj* item) {
    ScreenRect r;
    if (item != nullptr && ItemRect(item, r)) DrawItems(r);
}

void CContainerGump::DrawAllItems() { DrawItems(ScreenRect{0, 0, width, height}); }

void CContainerGump::DrawItems(const ScreenRect& clipIn) {
    if (g_releasingContents || frames == nullptr || frames[0] == nullptr) return;
    uint16_t* block = frames[0];
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    ScreenRect clip = clipIn.Intersect(ScreenRect{0, 0, bw, bh});
    // For this kind a repaint of a single item redraws the whole block.
    if (artId == kLoweredBoardKind) clip = ScreenRect{0, 0, bw, bh};
    if (clip.IsEmpty()) return;
    uint16_t* pixels = PixelBlockPixels(block);
    // What was drawn there before goes: an item that left must not stay behind on transparent
    // parts of the art.
    for (int32_t row = clip.top; row < clip.bottom; ++row)
        std::fill(pixels + size_t(row) * size_t(bw) + size_t(clip.left),
                  pixels + size_t(row) * size_t(bw) + size_t(clip.right), uint16_t{0});
    DrawGumpArtClipped(&SpanCopyTransparent, artId, clip, 0, backgroundOffset, pixels, bw, bh);
    // Frame 0 shows the plain background; frame 1 lays art 69 + 1 = 70 over it. It is drawn before
    // the items, so they stay on top.
    if (artId == kDefaultKind && decorationFrame != 0)
        DrawGumpArtClipped(&SpanCopyTransparent, kDecorationArt + decorationFrame, clip, kDecorationX, kDecorationY,
                           pixels, bw, bh);

    // Item art is 555; a 565 display gets the items drawn apart and converted as they merge.
    const bool convert = PixelFormat::Is565();
    std::vector<uint16_t> apart;
    // The side buffer has the size of the block, so item coordinates need no shift, and it starts
    // at zero, which MergeAs565 skips.
    if (convert) apart.assign(size_t(bw) * size_t(bh), 0);
    BlitTargetScope target(convert ? apart.data() : pixels, bw, bh);
    const uint32_t hover = hoverSerial;
    for (CObj* item : OldestFirst(Container())) {
        if (IsHiddenHair(item)) continue;
        const bool isHover = hover != 0 && item->IsDynamic() && static_cast<CDynamicObj*>(item)->serial == hover;
        const uint16_t h = item->drawHue;
        const bool hued = isHover || h != 0;
        // Hues count from 1 and the index from 0, so hue 5 gives index 4. Values above 60000 use
        // index 1, and the hover hue wins over the item's own.
        SpanHueIndex = isHover ? kHoverHueIndex : (h > 60000 ? 1 : int32_t(h) - 1);
        if (IsBoardKind()) {
            // Board pieces are written straight into the block, not through the blit target, so
            // they never enter the side buffer and the merge leaves them as they are.
            DrawGumpArtClipped(hued ? &SpanHueTransparent : &SpanCopyTransparent,
                               int32_t(item->graphic) - kBoardArtBase, clip, item->x, item->y, pixels, bw, bh);
            continue;
        }
        const RleImage* image = item->GetObjectArt();
        if (image == nullptr) continue;
        // The art image already stands in the covering image for censored flesh; censored
        // blood is tinted whatever its hue.
        SpanOp op = &SpanCopy;
        if (Config().censorBlood && item->IsBloodGraphic()) {
            op = &SpanCensorBlood;
        } else if (hued) {
            const uint32_t flags = GetItemTileData((item->drawGraphic + item->graphicIncrement) & 0x3fff).flags;
            // Partial hue is used only for the item's own hue. A hovered item is tinted in full,
            // so the highlight shows on partially hued art too.
            op = (!isHover && (flags & kTilePartialHue)) ? &SpanPartialHue : &SpanHue;
        }
        BlitRleClipped(op, image, clip, item->x, item->y);
        if (item->IsDrawnDoubled()) BlitRleClipped(op, image, clip, item->x + 5, item->y + 5);
    }
    // The merge runs over the full block, but outside the clip the side buffer is still zero, so
    // those pixels do not change.
    if (convert) MergeAs565(pixels, apart.data(), size_t(bw) * size_t(bh));
}

CObj* CContainerGump::ItemAt(int32_t px, int32_t py) {
    if (px < 0 || py < 0 || px >= width || py >= height) return nullptr;
    CContainerObj* box = Container();
    if (box == nullptr) return nullptr;
    // The first hit in newest-first order is the item drawn on top. Zero pixels do not count, so a
    // click through a gap in the art reaches the item below.
    for (CObj* item = box->contents; item != nullptr; item = item->contentsNext) {
        if (IsHiddenHair(item)) continue;
        if (IsBoardKind()) {
            if (GetGumpArtPixel(int32_t(item->graphic) - kBoardArtBase, px - item->x, py - item->y) != 0) return item;
            continue;
        }
        const RleImage* image = item->GetObjectArt();
        if (image == nullptr) continue;
        auto hit = [&](int32_t ox, int32_t oy) {
            const int32_t ix = px - ox, iy = py - oy;
            return ix >= 0 && iy >= 0 && ix < image->Width() && iy < image->Height() && RleGetPixel(image, ix, iy) != 0;
        };
        if (hit(item->x, item->y)) return item;
        if (item->IsDrawnDoubled() && hit(item->x + 5, item->y + 5)) return item;
    }
    return nullptr;
}

void CContainerGump::AddItem(CObj* item) {
    if (item == nullptr) return;
    ScreenRect r;
    if (!ItemRect(item, r)) return;
    ScreenRect area;
    GetContainerItemArea(artId, area);
    const int32_t w = r.Width(), h = r.Height();
    int32_t nx = item->x, ny = item->y;
    // An item outside the item area is pulled just inside it. With area.left 44, an item at 40
    // moves to 45; with area.right 100 and width 20, one at 85 moves to 79. The right and bottom
    // tests come last and win when the item is larger than the area.
    if (r.left <= area.left) nx = area.left + 1;
    if (r.right - 1 >= area.right) nx = area.right - 1 - w;
    if (r.top <= area.top) ny = area.top + 1;
    if (r.bottom - 1 >= area.bottom) ny = area.bottom - 1 - h;
    item->x = static_cast<int16_t>(nx);
    item->y = static_cast<int16_t>(ny);
    InvalidateDrawItem(item);
    // While the contents flag is set the item is placed but not painted, so the window needs a
    // later redraw to show it.
    if (!CObjectManager::ContainerContentsFlag()) RepaintItem(item);
}

bool CContainerGump::DropItem(int32_t px, int32_t py) {
    CGump* front = tradeGump != nullptr ? tradeGump : this;
    front->BringToFront(false);
    CDragGump* drag = CDragGump::Current();
    // Raised after the window, so the dragged item stays above the window just brought forward.
    if (drag != nullptr) drag->BringToFront(false);
    if (IsForeignPane()) return false;
    CContainerObj* box = Container();
    if (box == nullptr) return false;
    const DragState& held = CObjectManager::GetDragState();
    // Without a drag gump the size is 0 x 0: the drop point is then used uncentred and the size
    // check for a nested container passes.
    const int32_t w = drag != nullptr ? drag->width : 0;
    const int32_t h = drag != nullptr ? drag->height : 0;
    PacketBuffer msg;
    CObj* t = ItemAt(px, py);
    // A drop on a container goes into that container, with 0xffff for both coordinates in place of
    // a position. If the held art is larger than its item area, nothing is sent and the result is
    // false.
    if (t != nullptr && t->IsContainer()) {
        ScreenRect area;
        GetContainerItemArea(GetContainerGumpId(t->graphic), area);
        if (area.Width() < w || area.Height() < h) return false;
        BuildDropItem(msg, held.serial, 0xffff, 0xffff, 0, static_cast<CDynamicObj*>(t)->serial);
    } else if (t != nullptr && t->IsDynamic() && CanJoinPile(t, held)) {
        // Joining a pile sends the pile's own position and serial, so the target is the item and
        // not this container.
        BuildDropItem(msg, held.serial, static_cast<uint16_t>(t->x), static_cast<uint16_t>(t->y),
                      static_cast<uint8_t>(t->z), static_cast<CDynamicObj*>(t)->serial);
    } else {
        ScreenRect area;
        GetContainerItemArea(GetContainerGumpId(box->graphic), area);
        // The held art is centred on the pointer: at px 100 with width 30 the left edge is 85. The
        // left and top limits are applied last, so art larger than the area starts at its top left
        // corner.
        int32_t nx = px - w / 2, ny = py - h / 2;
        if (nx + w > area.right) nx = area.right - w;
        if (ny + h > area.bottom) ny = area.bottom - h;
        if (nx < area.left) nx = area.left;
        if (ny < area.top) ny = area.top;
        BuildDropItem(msg, held.serial, static_cast<uint16_t>(nx), static_cast<uint16_t>(ny), 0, box->serial);
    }
    Send(msg);
    return true;
}

void CContainerGump::Draw(const ScreenRect& clip) {
    if (!visible || frames == nullptr) return;
    uint16_t* block = minimized && frameCount > 1 ? frames[1] : frames[0];
    if (block != nullptr) DrawFrameBlock(this, block, clip);
    // Children are drawn from last to first, so the first child ends on top.
    for (CGump* child = lastChild; child != nullptr; child = child->prevSibling) child->Draw(clip);
}

bool CContainerGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = frames == nullptr ? nullptr : (minimized && frameCount > 1 ? frames[1] : frames[0]);
    if (block == nullptr || px < 0 || py < 0 || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block))
        return false;
    // Only pixels that are not zero belong to the window, so clicks on transparent parts of the
    // art fall through. The frame tested is the one Draw shows.
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

void CContainerGump::SetHover(uint32_t serial) {
    if (serial == hoverSerial) return;
    // The old item must be looked up before the serial changes, and both repaints must come after,
    // because DrawItems picks the highlighted item by hoverSerial.
    CObj* old = HoverItem();
    hoverSerial = serial;
    if (old != nullptr) RepaintItem(old);
    if (CObj* now = HoverItem()) RepaintItem(now);
}

void CContainerGump::OnLButtonDown(int32_t px, int32_t py) {
    (tradeGump != nullptr ? tradeGump : this)->BringToFront(false);
    press.mouseDown = true;
    // clickState 1 means one press is waiting to become a double click, 2 that the second press
    // has come. The tick is taken only at the first press, so the double-click time runs from
    // there.
    if (press.clickState == 1) {
        press.clickState = 2;
    } else {
        press.clickState = 1;
        press.firstPressTick = qxp::TickCount();
    }
    press.pressX = pressX = px;
    press.pressY = pressY = py;
    uint32_t under = 0;
    if (!minimized) {
        CObj* item = ItemAt(px, py);
        if (item != nullptr && item->IsDynamic()) under = static_cast<CDynamicObj*>(item)->serial;
    }
    SetHover(under);
}

void CContainerGump::OnLButtonUp(int32_t, int32_t) {
    press.mouseDown = false;
    // A release with clickState 1 does nothing here: HandleMouseIdle sends the single click once
    // the double-click time has passed, or HandleMouseMoveAway does so earlier.
    if (press.dragging) {
        press.dragging = false;
        press.clickState = 0;
    } else if (press.clickState == 2) {
        press.clickState = 0;
        if (!Targeting::Active()) {
            if (minimized) {
                Restore();
            } else {
                CPlayerMobile* player = CObjectManager::GetPlayer();
                CObj* item = ClickedObject();
                // A dead player's double click is dropped, but restoring a minimised window still
                // works.
                if (item != nullptr && !(player != nullptr && player->IsDead())) CObjectManager::DoubleClick(item);
            }
        }
    } else if (press.clickState == 0) {
        SingleClick();
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CContainerGump::HandleMouseIdle() {
    if (press.clickState != 1) return;
    if (qxp::TickElapsed(qxp::TickCount(), press.firstPressTick) <= GetDoubleClickTime()) return;
    press.clickState = 0;
    // With the double-click time over, a button already released makes a single click, and one
    // still held starts a pick-up without any movement.
    if (!press.mouseDown) {
        SingleClick();
    } else {
        press.dragging = true;
        PickUp();
    }
}

void CContainerGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!press.mouseDown) return;
    if (HoverItem() == nullptr) {
        // A serial without an item means the pressed item left the container during the drag. The
        // window must not start moving in its place.
        if (hoverSerial != 0) return;
        (tradeGump != nullptr ? tradeGump : this)->MoveBy(px - press.pressX, py - press.pressY, true, true);
        return;
    }
    // Zero means this press has already been settled, for example by the idle timeout, so it must
    // not pick up a second time.
    if (press.clickState == 0) return;
    if (std::abs(px - press.pressX) > kDragSlop || std::abs(py - press.pressY) > kDragSlop) {
        press.dragging = true;
        press.clickState = 0;
        PickUp();
    }
}

void CContainerGump::HandleMouseMoveAway() {
    CObj* old = HoverItem();
    // Cleared before the repaint so the old item loses its highlight. The click or pick-up below
    // then finds its item through the pressed object, as HoverItem now gives null.
    hoverSerial = 0;
    if (old != nullptr) RepaintItem(old);
    GetGumpHost().ItemPropsHide();
    if (press.clickState == 1) {
        press.clickState = 0;
        if (!press.mouseDown) {
            SingleClick();
        } else {
            press.dragging = true;
            PickUp();
        }
    }
}

void CContainerGump::HandleMouseMove(int32_t px, int32_t py) {
    MouseManager::SetCursor(!minimized && Targeting::Active() ? MouseManager::kTargetCursor
                                                              : MouseManager::kPlainPointer);
    if (minimized) return;
    CObj* item = ItemAt(px, py);
    SetHover(item != nullptr && item->IsDynamic() ? static_cast<CDynamicObj*>(item)->serial : 0);
    if (hoverSerial != 0)
        ItemPropertiesDisplay::Current().ShowItemProperties(hoverSerial, false, false);
    else
        GetGumpHost().ItemPropsHide();
}

void CContainerGump::OnRButtonUp(int32_t px, int32_t py) {
    if (tradeGump != nullptr) {
        // The point is in this window's coordinates, so it goes by way of the screen into the
        // trade window's. The trade window handles the release, and a pane never closes alone.
        int32_t sx = px, sy = py;
        GumpToScreenCoords(sx, sy);
        tradeGump->ScreenToGumpCoords(sx, sy);
        tradeGump->OnRButtonUp(sx, sy);
        return;
    }
    closing = true;
    MouseManager::ReleaseCaptureOf(this);
    // Nothing may touch a member after this.
    delete this;
}

CObj* CContainerGump::ClickedObject() const {
    // The object noted at the press comes before the hovered one, so the click goes to what was
    // pressed even if the pointer has moved since. It counts only while it is still in this
    // container.
    if (const uint32_t pressed = MouseManager::GetPressedObject()) {
        CDynamicObj* o = CObjectManager::FindObject(pressed);
        if (o != nullptr && o->container == owner) return o;
    }
    return HoverItem();
}

void CContainerGump::SingleClick() {
    CObj* object = ClickedObject();
    if (Targeting::Active() && Targeting::Receiver() != nullptr) {
        // The pick is passed on even when no item is under the pointer, so the receiver can get
        // null.
        Targeting::Pick(object);
        return;
    }
    if (object == nullptr || !object->IsDynamic()) return;
    const bool shift = MouseManager::WasShiftAtRelease();
    // With the option on, the menu needs shift; with it off, the menu needs shift not held. The
    // ordinary click is sent in both cases.
    if (shift == (Options().shiftForContext != 0)) RequestPopupMenu(static_cast<CDynamicObj*>(object)->serial);
    SendObjectClick(object, &CObjectManager::Send);
}

void CContainerGump::PickUp() {
    if (IsForeignPane()) {
        SetHover(0);
        return;
    }
    // Must be read before the hover and the capture are dropped below, since both can lead to the
    // object.
    CObj* object = ClickedObject();
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (object == nullptr || CObjectManager::GetDragState().active || (player != nullptr && player->IsDead())) return;
    // The press state is reset before the item is taken, so later drag or idle events of the same
    // press do not start another pick-up.
    press.mouseDown = false;
    press.dragging = false;
    press.clickState = 0;
    hoverSerial = 0;
    MouseManager::ReleaseCaptureOf(this);
    CObjectManager::GetObject(object, 0);
}

void CContainerGump::Update() {
    if (artId != kDefaultKind) return;
    if (++decorationCounter != decorationThreshold) return;
    decorationThreshold = 5 + RandomInt(20);
    decorationCounter = 0;
    // Flips between 0 and 1, which DrawItems reads to show or leave out the overlay.
    decorationFrame ^= 1;
    if (frames == nullptr || frames[0] == nullptr) return;
    int32_t w = 0, h = 0;
    GetGumpArtSize(kDecorationArt + decorationFrame, &w, &h);
    // At least one pixel each way, so a missing art size does not give an empty rectangle. Items
    // lying over the spot are redrawn with it.
    DrawItems(ScreenRect{kDecorationX, kDecorationY, kDecorationX + std::max(w, 1), kDecorationY + std::max(h, 1)});
}

// ---------------------------------------------------------------------------------------------

CContainerGump* ContainerGumpOf(CObj* container) {
    if (container == nullptr || !container->IsContainer()) return nullptr;
    // The container stores a handle and not a pointer, so a window that is gone or of another type
    // must be expected as null here.
    return WindowHandles::FindAs<CContainerGump>(static_cast<CContainerObj*>(container)->openGump);
}

void ContainerGumpAddItem(CContainerObj* container, CObj* item) {
    if (CContainerGump* g = ContainerGumpOf(container)) g->AddItem(item);
}

void ContainerGumpRedraw(CObj* container) {
    if (CContainerGump* g = ContainerGumpOf(container)) g->DrawAllItems();
}

void ContainerGumpItemLeft(CObj* container, CObj* item) {
    CContainerGump* g = ContainerGumpOf(container);
    if (g == nullptr || item == nullptr) return;
    const RleImage* image = item->GetObjectArt();
    int32_t w = 0, h = 0;
    if (g->IsBoardKind()) {
        GetGumpArtSize(int32_t(item->graphic) - CContainerGump::kBoardArtBase, &w, &h);
    } else if (image != nullptr) {
        // The 5 pixels for a doubled item are added whether or not it was doubled. The item's x
        // and y must still be its old place in the window, or the wrong spot is wiped.
        w = image->Width() + 5;
        h = image->Height() + 5;
    }
    g->DrawItems(ScreenRect{item->x, item->y, item->x + w, item->y + h});
}

void CloseLayer29ContainerGump() {
    if (BankBoxGump == nullptr) return;
    if (!CGump::IsValid(BankBoxGump, __FILE__, __LINE__)) {
        // A pointer that fails the check is only forgotten; deleting it would touch memory that is
        // no longer a gump.
        BankBoxGump = nullptr;
        return;
    }
    delete BankBoxGump;
}

void CloseFarContainerGumps() {
    // This one closes whatever its distance; the range test below applies to the others.
    CloseLayer29ContainerGump();
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        if (!CGump::IsValid(g, __FILE__, __LINE__)) {
            QXReport::error("CloseFarContainerGumps: invalid gump in the walk, stopping\n");
            return;
        }
        if (!g->IsContainerGump()) continue;
        CContainerObj* container = GumpAs<CContainerGump>(g)->Container();
        // A window without a container has no place to measure from and stays open.
        if (container != nullptr && !IsInRange(container)) delete g;
    }
}

void DeleteGumpOfObject(CGump* gump, CObj* object) {
    if (gump == nullptr || !CGump::IsValid(gump, __FILE__, __LINE__)) return;
    // With owner null the container window's destructor finds no box, so it neither touches the
    // object nor releases its contents. Needed when the object itself is on its way out.
    if (gump->owner == object) gump->owner = nullptr;
    delete gump;
}
