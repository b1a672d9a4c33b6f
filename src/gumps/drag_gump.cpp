/*
 * Carries a picked-up item on the mouse and turns its release into a drop or equip message; a
 * second gump lets the player choose an amount from a pile. CDragGump renders the held item once,
 * from the object manager's DragState, keeps the mouse capture, and on a left release hands over
 * to the branch for the kind of gump under the mouse. A branch ends in Done, which deletes the
 * gump, or in taking the capture again, with or without a refusal, so the item stays held.
 * CStackGump keeps number, text and slider in step and passes the chosen amount to
 * CObjectManager::GetObject. Done and Accept delete their own object, so callers must return
 * without touching a member.
 */
#include "gumps/drag_gump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/sound_manager.h"
#include "core/config.h"
#include "core/qx_report.h"
#include "world/draw_item.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "world/picking.h"
#include "graphics/pixel_format.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "graphics/text_align.h"
#include "gumps/container_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump.h"
#include "gumps/map_gump_world.h"
#include "gumps/mouse_manager.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/feature_flags.h"
#include "gumps/text_manager.h"
#include "gumps/window_handles.h"
#include "net/client_builders.h"
#include "world/containers.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"

namespace {

// Set by the constructor and cleared by the destructor; Current drops it if the gump it refers to
// is no longer valid.
GumpRef<CDragGump> g_current;

// The paperdoll windows the dragged item passes over: the worn layer under a point (its own
// coordinates; the backpack counts, so an item dropped on it goes in), and the target slot shown
// while a wearable item hovers.
int32_t LayerUnder(CGump* paperdoll, int32_t x, int32_t y) {
    // Callers treat a worn layer as greater than 0, so -1 falls through their range checks as no
    // layer.
    if (paperdoll == nullptr || !paperdoll->IsPaperdollGump()) return -1;
    return GumpAs<CPaperdollGump>(paperdoll)->LayerAt(x, y, true);
}
void ShowSlot(CGump* paperdoll, int32_t layer) {
    if (paperdoll != nullptr && paperdoll->IsPaperdollGump()) GumpAs<CPaperdollGump>(paperdoll)->SetShownLayer(layer);
}

constexpr int32_t kRefusalSound = 81;
constexpr int32_t kReach = 3;
// Added to the player's z to give the starting height of the line of sight for a ground drop.
constexpr int32_t kEyeHeight = 12;

void Send(const PacketBuffer& msg) { CObjectManager::Send(msg); }

bool IsSpellScroll(uint16_t graphic) {
    return (graphic >= 3827 && graphic <= 3833) || (graphic >= 7981 && graphic <= 8044);
}

bool IsBoardPiece(uint16_t graphic) { return graphic >= 13700 && graphic <= 13729; }

}  // namespace

bool CanJoinPile(const CObj* pile, const DragState& held) {
    if (pile == nullptr || pile->amount == 0 || held.amount == 0) return false;
    // The pile's stackable flag comes from tile data, the held item's from the flags stored with
    // the hold. The mask keeps the table index within 0 to 16383.
    if ((GetItemTileData(pile->graphic & 0x3fff).flags & kTileStackable) == 0) return false;
    if ((held.tileFlags & kTileStackable) == 0) return false;
    return pile->graphic == held.graphic && pile->hue == held.hue;
}

int32_t DragArtGraphic(uint16_t graphic, uint16_t amount) {
    // With 3821, an amount of 1 shows 3821, 2 to 5 show 3822, and 6 or more show 3823. A result
    // that differs from the graphic also tells the constructor not to draw the image twice.
    if (graphic == 654 || graphic == 3821 || graphic == 3824) {
        if (amount < 2) return graphic;
        if (amount < 6) return graphic + 1;
        return graphic + 2;
    }
    return graphic;
}

// The layer is normally the tile's quality field; with older content a few animation numbers
// override it. The result is not range-checked here, so callers compare it with CMobile::kLayers
// before using it as an index.
int32_t DragWearLayer(uint16_t graphic) {
    const TileDataItem& t = GetItemTileData(graphic & 0x3fff);
    if (!IsNewerContent()) {
        if (t.animation >= 921 && t.animation <= 925) return 5;
        if (t.animation == 926) return 23;
        if (t.animation == 529) return 24;
    }
    return t.quality;
}

bool GroundDropInReach(int32_t playerX, int32_t playerY, int32_t tileX, int32_t tileY) {
    return std::abs(tileX - playerX) <= kReach && std::abs(tileY - playerY) <= kReach;
}

// Integer division drops the fraction: corners 5 and 10 give 7, and -5 and 0 give -2.
int32_t LandDropZ(int32_t corner1, int32_t corner3) { return (corner1 + corner3) / 2; }

bool GroundDropZ(const CDrawItem* spot, int32_t& z) {
    // A cell's links may hold the freed-memory patterns when an item went mid-frame.
    auto freed = [](const CDrawItem* p) {
        const auto v = reinterpret_cast<uintptr_t>(p);
        return v == CDrawItem::kFreedPattern || v == 0xdddddddd;
    };
    // Set before the walk, so running out of things below the spot succeeds with height 0.
    z = 0;
    for (const CDrawItem* at = spot; at != nullptr && !freed(at); at = at->prev) {
        if (at->IsLand()) {
            const int8_t* corners = MapManager::GetTileCornerHeights(at->x, at->y);
            // Without corner heights the land tile's own z is used. Land ends the walk either way,
            // so nothing beneath it is looked at.
            z = corners != nullptr ? LandDropZ(corners[1], corners[3]) : at->z;
            return true;
        }
        // Missiles and things that are not objects neither hold nor stop the item, so the walk
        // goes on to what lies below them.
        if (!at->IsObject() || at->IsMissile()) continue;
        const uint32_t flags = at->GetTileFlags();
        // Tested before the blocking flag, so a thing with both flags takes the item on top
        // instead of refusing it. A surface at z 5 with height 6 gives 11.
        if (flags & kTileSurface) {
            z = at->z + static_cast<const CObj*>(at)->GetHeight();
            return true;
        }
        if (flags & kTileBlocking) return false;
    }
    return true;
}

const char* DropRefusalText(DropRefusal why) {
    // The first two say what the server says when it refuses a pick-up for the same reasons.
    switch (why) {
    case DropRefusal::TooFar: return "That is too far away.";
    case DropRefusal::OutOfSight: return "That is out of sight.";
    case DropRefusal::SlotTaken: return "You are already wearing something there.";
    case DropRefusal::SlotTakenOnOther: return "Something is already worn there.";
    case DropRefusal::Unsaid: break;
    }
    return nullptr;
}

// Asked after IsInRange has already failed: an object beyond kReach is reported as too far, and
// one within it, or a null object, as out of sight.
DropRefusal ReachRefusal(const CObj* object) {
    if (object != nullptr && !object->IsWithinRange(kReach)) return DropRefusal::TooFar;
    return DropRefusal::OutOfSight;
}

// ---------------------------------------------------------------------------------------------
// CDragGump

CDragGump* CDragGump::Current() {
    // The gump may have been destroyed elsewhere, so the reference is checked at each request and
    // forgotten once invalid.
    if (g_current != nullptr && !CGump::IsValid(g_current, __FILE__, __LINE__)) g_current = nullptr;
    return g_current;
}

void CDragGump::Create() {
    // A gump left over from an earlier hold goes without touching the new hold.
    if (CDragGump* old = Current()) {
        // Otherwise the destructor would call ReleaseHeld and end the hold that the new gump is
        // about to be built from.
        old->releasesHold = false;
        delete old;
    }
    // Without a gump layer (a world run headless) there is nothing to carry the item.
    if (!CGumpManager::IsStarted()) return;
    // The pointer need not be kept: the constructor records itself in g_current and adds itself to
    // the gump manager.
    new CDragGump();
}

void CDragGump::DeleteCurrent() {
    if (CDragGump* g = Current()) delete g;
}

// The drag state must be filled in before this runs, because graphic, hue and amount are read here
// once and the image is not redrawn later.
CDragGump::CDragGump() {
    nameTag = "drag gump";
    g_current = this;
    MouseManager::SetCapture(this);
    AllocFrameTable(1);
    const DragState& s = CObjectManager::GetDragState();
    // A drawGraphic of 0 means that the item looks like its real graphic.
    const uint16_t g = s.drawGraphic ? s.drawGraphic : s.graphic;
    const uint32_t flags = GetItemTileData(g & 0x3fff).flags;
    const bool hued = s.drawHue != 0;
    // Hues in the drag state count from 1 and 0 means none, so hue 1 selects index 0.
    SpanHueIndex = hued ? int32_t(s.drawHue) - 1 : 0;
    SpanOp op = !hued ? &SpanCopy : ((flags & kTilePartialHue) ? &SpanPartialHue : &SpanHue);
    // Replaces the operation chosen above, so censored blood ignores the item's hue.
    if (Config().censorBlood && IsBloodGraphic(g & 0x3fff)) op = &SpanCensorBlood;
    // Board pieces are drawn from gump art instead of item art, straight into the frame block, so
    // neither the doubling nor the 555 conversion below applies to them.
    if (IsBoardPiece(g)) {
        artId = int32_t(g) - CContainerGump::kBoardArtBase;
        GetGumpArtSize(artId, &width, &height);
        frames[0] = AllocPixelBlock(std::max(width, 1), std::max(height, 1), "drag gump");
        if (frames[0] != nullptr)
            DrawGumpArt(hued ? &SpanHueTransparent : &SpanCopyTransparent, artId, 0, 0, PixelBlockPixels(frames[0]),
                        PixelBlockWidth(frames[0]), PixelBlockHeight(frames[0]));
    } else {
        const int32_t art = DragArtGraphic(g, s.amount);
        // A stackable pile without amount art of its own is drawn twice, the second copy 5 pixels
        // right and down. The block grows to match: a 44 by 44 image needs 49 by 49.
        const bool doubled = art == g && s.amount > 1 && (flags & kTileStackable) != 0;
        // Censored flesh is carried as the one covering image.
        const bool censored = art == g && Config().censorFlesh && IsFleshGraphic(g & 0x3fff);
        // Item art follows the first 0x4000 entries of the art index; an item without an image
        // falls back to the first item entry.
        const RleImage* image = GetArtImage(censored ? kCensoredFleshArt : 0x4000 + art);
        if (image == nullptr) image = GetArtImage(0x4000);
        width = (image ? image->Width() : 1) + (doubled ? 5 : 0);
        height = (image ? image->Height() : 1) + (doubled ? 5 : 0);
        frames[0] = AllocPixelBlock(width, height, "drag gump");
        if (frames[0] != nullptr && image != nullptr) {
            // Item art is 555: a 565 display gets it converted.
            std::vector<uint16_t> drawn(size_t(width) * size_t(height), 0);
            uint16_t* saved = nullptr;
            int32_t savedPitch = 0, savedHeight = 0;
            // The blit target is shared state, so the current one is saved here and put back once
            // the item has been drawn into the temporary buffer.
            GetBlitTarget(&saved, &savedPitch, &savedHeight);
            SetBlitTarget(drawn.data(), width, height);
            const ScreenRect all{0, 0, width, height};
            BlitRleClipped(op, image, all, 0, 0);
            if (doubled) BlitRleClipped(op, image, all, 5, 5);
            SetBlitTarget(saved, savedPitch, savedHeight);
            if (PixelFormat::Is565())
                MergeAs565(PixelBlockPixels(frames[0]), drawn.data(), drawn.size());
            else
                std::copy(drawn.begin(), drawn.end(), PixelBlockPixels(frames[0]));
        }
    }
    stride = width;
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    // Centres the image on the mouse; HandleMouseDrag keeps that relation on later moves.
    x = normalX = mx - width / 2;
    y = normalY = my - height / 2;
    CGumpManager::AddGump(this, nullptr, 1);
    MouseManager::SetCursor(MouseManager::kPlainPointer);
    // Runs one drag step at the gump's own centre, which moves it nowhere but shows the target
    // slot at once if a paperdoll already lies under the mouse.
    int32_t lx = mx, ly = my;
    ScreenToGumpCoords(lx, ly);
    HandleMouseDrag(lx, ly);
}

// Clears g_current before ReleaseHeld, so anything reached from there that asks for the current
// gump gets null and not one being destroyed. The paperdoll is validated first because it may have
// closed while the item hovered.
CDragGump::~CDragGump() {
    if (g_current == this) g_current = nullptr;
    if (releasesHold) CObjectManager::ReleaseHeld();
    MouseManager::ReleaseCaptureOf(this);
    if (hoverPaperdoll != nullptr && CGump::IsValid(hoverPaperdoll, __FILE__, __LINE__)) ShowSlot(hoverPaperdoll, -1);
    hoverPaperdoll = nullptr;
}

void CDragGump::Draw(const ScreenRect& clip) {
    if (visible && frames != nullptr && frames[0] != nullptr) DrawFrameBlock(this, frames[0], clip);
}

// Passes this gump to the lookup and accepts nothing but a map gump, so idle and right-button
// events are not forwarded to other windows.
CGump* CDragGump::GameAreaAt(int32_t sx, int32_t sy) {
    CGump* t = CGumpManager::GetGumpAt(sx, sy, this, true);
    return t != nullptr && t->IsMapGump() ? t : nullptr;
}

// A plain move is handled like a drag, so the item follows the mouse with no button held.
void CDragGump::HandleMouseMove(int32_t px, int32_t py) {
    MouseManager::SetCapture(this);
    HandleMouseDrag(px, py);
}

void CDragGump::HandleMouseDrag(int32_t px, int32_t py) {
    // The point is relative to the gump, so the difference from the centre is the distance to
    // move: with a width of 40, a px of 25 moves it 5 to the right.
    MoveBy(px - width / 2, py - height / 2, true, false);
    int32_t sx = x + width / 2, sy = y + height / 2;
    CGump* under = CGumpManager::GetGumpAt(sx, sy, this, true);
    const DragState& s = CObjectManager::GetDragState();
    if (under != nullptr && under->IsPaperdollGump()) {
        // The slot is looked up when the item comes over a paperdoll not yet recorded. Recording
        // requires a wearable item and an empty layer, which is why DropOnPaperdoll takes a match
        // with hoverPaperdoll as leave to equip.
        if (s.active && under != hoverPaperdoll && (GetItemTileData(s.graphic & 0x3fff).flags & kTileWearable) != 0) {
            const int32_t layer = DragWearLayer(s.graphic);
            CDynamicObj* o = CObjectManager::FindObject(under->ownerSerial);
            if (o != nullptr && o->IsMobile() && layer > 0 && layer < CMobile::kLayers &&
                static_cast<CMobile*>(o)->layers[layer] == nullptr) {
                if (hoverPaperdoll != nullptr) ShowSlot(hoverPaperdoll, -1);
                hoverPaperdoll = under;
                ShowSlot(under, layer);
            }
        }
    } else if (hoverPaperdoll != nullptr) {
        ShowSlot(hoverPaperdoll, -1);
        hoverPaperdoll = nullptr;
    }
    // This gump has the capture, so drag steps made with the right button down are passed on to
    // the map in the map's own coordinates.
    if (rightDown && under != nullptr && under->IsMapGump()) {
        int32_t lx = sx, ly = sy;
        under->ScreenToGumpCoords(lx, ly);
        under->HandleMouseDrag(lx, ly);
    }
}

void CDragGump::HandleMouseIdle() {
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    if (CGump* area = GameAreaAt(mx, my)) area->HandleMouseIdle();
}

void CDragGump::OnRButtonDown(int32_t, int32_t) {
    rightDown = true;
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    if (CGump* area = GameAreaAt(mx, my)) {
        int32_t lx = mx, ly = my;
        area->ScreenToGumpCoords(lx, ly);
        // The area is given the current position before the button event, because mouse moves have
        // been going to this gump.
        area->HandleMouseMove(lx, ly);
        area->OnRButtonDown(lx, ly);
    }
}

void CDragGump::OnRButtonUp(int32_t, int32_t) {
    // Cleared before the area is looked up, so a release over another window also stops the
    // forwarding in HandleMouseDrag.
    rightDown = false;
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    if (CGump* area = GameAreaAt(mx, my)) {
        int32_t lx = mx, ly = my;
        area->ScreenToGumpCoords(lx, ly);
        area->HandleMouseMove(lx, ly);
        area->OnRButtonUp(lx, ly);
    }
    // The item stays on the mouse.
    MouseManager::SetCapture(this);
}

// Leaves the gump and the hold alone, so the player can try another place. Unsaid has no text and
// gives the sound alone.
void CDragGump::Refuse(DropRefusal why) {
    SoundManager::PlaySound(kRefusalSound, 0, 0, 0, 0, 0);
    // The sound alone does not tell the player what to do about it.
    if (const char* text = DropRefusalText(why)) TextManager::SystemMessage(0, 3, text);
    MouseManager::SetCapture(this);
}

// Call this after sending the message: the destructor releases the hold, and the message needs the
// serial stored there.
void CDragGump::Done() {
    MouseManager::ReleaseCaptureOf(this);
    delete this;
}

void CDragGump::OnLButtonUp(int32_t px, int32_t py) {
    int32_t sx = px, sy = py;
    GumpToScreenCoords(sx, sy);
    CGump* t = CGumpManager::GetGumpAt(sx, sy, this, true);
    const DragState& s = CObjectManager::GetDragState();
    // Releasing over nothing, or over a gump that takes no drops, is not a refusal: there is no
    // sound and the item simply stays on the mouse.
    if (t == nullptr || !t->IsDropTarget()) {
        MouseManager::SetCapture(this);
        return;
    }
    if (!s.active) {
        // Nothing held: only a world object under the item ends the gump.
        if (t->IsMapGump()) {
            // The same offset as for a ground drop, based on the image's size: a 60 by 50 image
            // shifts the point by 8 and 3.
            int32_t lx = sx + width / 2 - 22, ly = sy + height / 2 - 22;
            t->ScreenToGumpCoords(lx, ly);
            if (ClientGameAreaObjects().ObjectAt(lx, ly) != nullptr) return Done();
        }
        MouseManager::SetCapture(this);
        return;
    }
    if (t->IsMapGump()) return DropOnGameArea(t, sx, sy);
    if (t->IsPaperdollGump()) return DropOnPaperdoll(t, sx, sy);
    if (t->IsContainerGump()) {
        auto* window = GumpAs<CContainerGump>(t);
        CContainerObj* box = window->Container();
        int32_t lx = sx, ly = sy;
        t->ScreenToGumpCoords(lx, ly);
        // Range is checked before DropItem is tried, so a container out of reach gets its reason
        // told. A window without a container is refused with the sound alone.
        if (box != nullptr && !IsInRange(box)) return Refuse(ReachRefusal(box));
        if (box != nullptr && window->DropItem(lx, ly)) return Done();
        return Refuse();
    }
    if (t->IsSpellbookGump()) {
        if (IsSpellScroll(s.graphic)) {
            PacketBuffer msg;
            // Drops into something pass 0xffff for both coordinates and name the receiver by
            // serial, here the spellbook's owner.
            BuildDropItem(msg, s.serial, 0xffff, 0xffff, 0, t->ownerSerial);
            Send(msg);
            return Done();
        }
        return Refuse();
    }
    Refuse();
}

// Tries the object under the mouse first: a mobile or container receives the item, a matching pile
// is joined, and another object must be a surface. A surface, or no object at all, leads on to the
// ground drop, which picks its own spot and checks the reach again.
void CDragGump::DropOnGameArea(CGump* area, int32_t sx, int32_t sy) {
    const DragState& s = CObjectManager::GetDragState();
    int32_t lx = sx, ly = sy;
    area->ScreenToGumpCoords(lx, ly);
    CObj* o = ClientGameAreaObjects().ObjectAt(lx, ly);
    PacketBuffer msg;
    if (o != nullptr) {
        if (!IsInRange(o)) return Refuse(ReachRefusal(o));
        const uint32_t serial = o->IsDynamic() ? static_cast<CDynamicObj*>(o)->serial : 0;
        if (o->IsMobile() || (o->IsDynamic() && o->IsContainer())) {
            BuildDropItem(msg, s.serial, 0xffff, 0xffff, 0, serial);
            Send(msg);
            return Done();
        }
        if (o->IsDynamic() && CanJoinPile(o, s)) {
            // Joining a pile sends the pile's own position along with its serial, unlike a drop
            // into a container.
            BuildDropItem(msg, s.serial, static_cast<uint16_t>(o->x), static_cast<uint16_t>(o->y),
                          static_cast<uint8_t>(o->z), serial);
            Send(msg);
            return Done();
        }
        // A surface is not a receiver itself; GroundDropZ later finds its top as the landing
        // height.
        if ((o->GetTileFlags() & kTileSurface) == 0) return Refuse();
    }
    // The ground: the spot under the item's lower middle.
    int32_t gx = sx + width / 2 - 22, gy = sy + height / 2 - 22;
    area->ScreenToGumpCoords(gx, gy);
    CDrawItem* spot = PickObjectAtScreenPoint(gx, gy, PickLand::Include);
    // The picked item is validated before its fields are read; without a usable spot the item
    // stays held and nothing is said.
    if (spot == nullptr || !ValidateDrawItem(spot, "CDragGump::OnLButtonUp")) {
        MouseManager::SetCapture(this);
        return;
    }
    const int32_t cx = MapManager::GetCenterX(), cy = MapManager::GetCenterY();
    const int32_t tx = spot->x, ty = spot->y;
    if (!GroundDropInReach(cx, cy, tx, ty)) return Refuse(DropRefusal::TooFar);
    CPlayerMobile* player = CObjectManager::GetPlayer();
    const int32_t pz = player != nullptr ? player->z : 0;
    // The line of sight starts at the map centre, kEyeHeight above the player: at z 5 it starts
    // from 17. It ends at height 0 on the target tile, before the landing height is known.
    const MapPoint3 from{static_cast<int16_t>(cx), static_cast<int16_t>(cy), static_cast<int16_t>(pz + kEyeHeight)};
    const MapPoint3 to{static_cast<int16_t>(tx), static_cast<int16_t>(ty), 0};
    if (!MapManager::IsPathClear(from, to, kTileBlocking)) return Refuse(DropRefusal::OutOfSight);
    int32_t z = 0;
    if (!GroundDropZ(spot, z)) return Refuse();
    // 0xffffffff in place of a receiver's serial marks a drop on the ground. The height is sent as
    // one byte, so -5 goes out as 251.
    BuildDropItem(msg, s.serial, static_cast<uint16_t>(tx), static_cast<uint16_t>(ty), static_cast<uint8_t>(z),
                  0xffffffff);
    Send(msg);
    Done();
}

// Checks in order: a worn container under the mouse takes the item, then a paperdoll showing the
// free slot equips it, and otherwise the drop is refused.
void CDragGump::DropOnPaperdoll(CGump* paperdoll, int32_t sx, int32_t sy) {
    const DragState& s = CObjectManager::GetDragState();
    int32_t lx = sx, ly = sy;
    paperdoll->ScreenToGumpCoords(lx, ly);
    const int32_t layer = LayerUnder(paperdoll, lx, ly);
    CDynamicObj* mobile = CObjectManager::FindObject(paperdoll->ownerSerial);
    PacketBuffer msg;
    if (layer > 0 && layer < CMobile::kLayers && mobile != nullptr && mobile->IsMobile()) {
        CDynamicObj* worn = static_cast<CMobile*>(mobile)->layers[layer];
        // Comes before the equip case, so releasing a wearable item over the backpack puts it
        // inside even while its slot is shown.
        if (worn != nullptr && worn->IsContainer()) {
            BuildDropItem(msg, s.serial, 0xffff, 0xffff, 0, worn->serial);
            Send(msg);
            if (hoverPaperdoll != nullptr) ShowSlot(hoverPaperdoll, -1);
            hoverPaperdoll = nullptr;
            return Done();
        }
    }
    if (paperdoll == hoverPaperdoll) {
        ShowSlot(hoverPaperdoll, -1);
        hoverPaperdoll = nullptr;
        BuildEquipItem(msg, s.serial, static_cast<uint8_t>(DragWearLayer(s.graphic)), paperdoll->ownerSerial);
        Send(msg);
        return Done();
    }
    // A wearable item whose slot is taken: the player must take the worn one off first.
    const int32_t wear = DragWearLayer(s.graphic);
    // Reached when the slot was not being offered. The range test guards the layers array, and the
    // owner decides which of the two wordings is shown.
    if ((GetItemTileData(s.graphic & 0x3fff).flags & kTileWearable) != 0 && wear > 0 && wear < CMobile::kLayers &&
        mobile != nullptr && mobile->IsMobile() && static_cast<CMobile*>(mobile)->layers[wear] != nullptr)
        return Refuse(mobile->IsPlayer() ? DropRefusal::SlotTaken : DropRefusal::SlotTakenOnOther);
    Refuse();
}

// ---------------------------------------------------------------------------------------------
// CStackGump

CGump* OpenAmountGump(CObj* pile) {
    if (!CGumpManager::IsStarted()) return nullptr;
    CGump* g = CGumpManager::OpenGump(pile, 49, nullptr, false, false);
    if (g == nullptr || !g->IsStackGump()) return nullptr;
    auto* stack = GumpAs<CStackGump>(g);
    // Starts as if the gump had been pressed at its centre, so HandleMouseDrag moves it by its
    // middle until OnLButtonUp clears the flag.
    stack->dragging = true;
    stack->pressX = stack->width / 2;
    stack->pressY = stack->height / 2;
    MouseManager::SetCapture(stack);
    return stack;
}

namespace {
// Accept deletes the parent, so nothing may use it after this call.
void StackOk(CGump* parent) {
    if (parent != nullptr && parent->IsStackGump()) GumpAs<CStackGump>(parent)->Accept();
}
}  // namespace

CStackGump::CStackGump(int32_t px, int32_t py, CObj* pile) {
    nameTag = "stack gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    owner = pile;
    if (pile != nullptr && pile->IsDynamic()) {
        auto* d = static_cast<CDynamicObj*>(pile);
        ownerSerial = d->serial;
        // Stored as a handle on the pile; the destructor clears it if it still names this gump, so
        // a newer gump's handle is left alone.
        d->amountGump = WindowHandles::Of(this);
    }
    artId = kBackgroundArt;
    GetGumpArtSize(kBackgroundArt, width, height);
    // Rounds the width up to a multiple of 8: 101 becomes 104.
    width = (width + 7) & ~7;
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(std::max(width, 1), std::max(height, 1), "stack frame0 pBMP");
    // The whole pile is the starting choice, so accepting at once takes everything; a null pile
    // gives 0.
    maximum = amount = pile != nullptr ? pile->amount : 0;
    std::snprintf(text, sizeof text, "%d", amount);

    slider = new CThumbGump(28, 16, false, kTrackEnd, this, kThumbArt);
    slider->hoverArt = kThumbPressedArt;
    CGumpManager::AddGump(slider, this, 1);
    // The range is at least 1, even for an empty pile, while the position starts at its end.
    slider->SetPosition(maximum, std::max(maximum, 1));
    auto* ok = new CButtonGump(102, 37, this, kPushButton, 0, &StackOk, kOkArt, kOkPressedArt, false);
    ok->hoverArt = kOkHoverArt;
    CGumpManager::AddGump(ok, this, 1);
    CGumpManager::SetFocus(this);
    // Redrawn after taking the focus, because the underscore caret is drawn for the focused gump
    // alone.
    RedrawAmount();
}

CStackGump::~CStackGump() {
    MouseManager::ReleaseCaptureOf(this);
    if (owner != nullptr && owner->IsDynamic()) {
        auto* d = static_cast<CDynamicObj*>(owner);
        if (d->amountGump == WindowHandles::Of(this)) d->amountGump = nullptr;
    }
}

void CStackGump::RedrawAmount(bool) {
    if (frames == nullptr || frames[0] == nullptr) return;
    uint16_t* block = frames[0];
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    uint16_t* pixels = PixelBlockPixels(block);
    // The background is drawn with transparency, so without clearing, old pixels would show
    // through where it has none.
    std::fill(pixels, pixels + size_t(bw) * size_t(bh), uint16_t{0});
    DrawGumpArt(&SpanCopyTransparent, kBackgroundArt, 0, 0, pixels, bw, bh);
    const ScreenRect clip{0, 0, bw, bh};
    const int32_t baseline = 0;
    FontManager::DrawstringBuf(29, 42 + baseline, 1, 902, text, bw - 29, pixels, bw, clip, 0, 0, TextAlign::Left);
    if (CGumpManager::GetFocusGump() == this) {
        const int32_t textWidth = FontManager::GetStringWidth(1, int32_t(std::strlen(text)), text);
        // The number starts at 29 and the caret one pixel past its end: a text 20 pixels wide puts
        // it at 50.
        FontManager::DrawstringBuf(textWidth + 30, 42 + baseline, 1, 902, "_", 16, pixels, bw, clip, 0, 0,
                                   TextAlign::Left);
    }
}

void CStackGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    if (frames != nullptr && frames[0] != nullptr) DrawFrameBlock(this, frames[0], clip);
    // Walks from the last child backwards, so the first child is drawn last and ends up on top.
    for (CGump* child = lastChild; child != nullptr; child = child->prevSibling) child->Draw(clip);
}

// The whole rectangle counts, including transparent parts of the background.
bool CStackGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CStackGump::OnLButtonDown(int32_t px, int32_t py) {
    pressX = px;
    pressY = py;
    dragging = true;
    BringToFront(false);
    CGumpManager::SetFocus(this);
    RedrawAmount();
}

void CStackGump::OnLButtonUp(int32_t, int32_t) {
    dragging = false;
    MouseManager::ReleaseCaptureOf(this);
}

// Closes the gump without taking anything from the pile.
void CStackGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    delete this;
}

void CStackGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (dragging) MoveBy(px - pressX, py - pressY, true, true);
}

void CStackGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (range <= 0) return;
    // Scales the thumb's position to the pile, rounding down: 34 of 136 with a pile of 60 gives
    // 15. The product is computed in 64 bits so that it cannot overflow first.
    amount = int32_t(int64_t(maximum) * position / range);
    std::snprintf(text, sizeof text, "%d", amount);
    RedrawAmount();
}

void CStackGump::SetAmountFromText() {
    // An emptied text counts as 0, with which Accept merely closes the gump.
    amount = text[0] == 0 ? 0 : std::atoi(text);
    RedrawAmount();
    if (slider != nullptr && maximum > 0) slider->SetPosition(amount, maximum);
}

// Handles Enter (13), Backspace (8) and digits, and ignores other keys. Accept deletes the gump,
// hence the immediate return.
void CStackGump::HandleKey(uint32_t key) {
    if (key == 13) return Accept();
    const bool digit = key >= '0' && key <= '9';
    if (!digit && key != 8) return;
    // The first key replaces the number shown: with 50 displayed, typing 7 gives 7, not 507. A
    // first Backspace empties the text as well.
    if (!typed) {
        typed = true;
        text[0] = 0;
    }
    size_t n = std::strlen(text);
    if (key == 8) {
        if (n > 0) text[n - 1] = 0;
    } else if (!(key == '0' && n == 0) && n + 1 < sizeof text) {
        text[n] = static_cast<char>(key);
        text[n + 1] = 0;
        // A digit that makes the number exceed the pile is taken back.
        if (std::atoll(text) > maximum) text[n] = 0;
    }
    SetAmountFromText();
}

// Amount and pile are copied to locals because the gump is deleted before they are used. Deleting
// first also clears the pile's amountGump before the pick-up starts.
void CStackGump::Accept() {
    const int32_t chosen = amount;
    CObj* pile = owner != nullptr && owner->IsDynamic() ? owner : nullptr;
    MouseManager::ReleaseCaptureOf(this);
    delete this;
    if (chosen > 0 && pile != nullptr) CObjectManager::GetObject(pile, static_cast<uint16_t>(chosen));
}
