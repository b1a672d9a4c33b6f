/*
 * Runs the game area's visual effects: images flying between two points, images standing at a
 * place or on a mobile, and flashes. The factories either build an effect and put it in the window
 * list or, while a sequence is recording, store it as a step. Update then moves the effect,
 * advances its frame and refreshes its drawing until its ticks run out, it arrives or what it
 * depends on is gone. An effect draws through its own draw item, or through the mobile whose chain
 * it is linked into. Its destructor undoes these links before it lets the owning sequence
 * continue.
 */
#include "gumps/missile_gump.h"

#include <cmath>
#include <cstdlib>

#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "world/anim_lists.h"
#include "graphics/back_buffer.h"
#include "gumps/effect_sequence.h"
#include "graphics/graphic_tables.h"
#include "graphics/gump_art.h"
#include "graphics/rotated_blit.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "gumps/gump_manager.h"
#include "gumps/window_handles.h"
#include "world/anim_data.h"
#include "world/objects.h"
#include "world/tile_data.h"

namespace {

// Added to an effect's graphic when its image is fetched. The effects themselves keep the bare
// number, which the animation data and the tile data are looked up by.
constexpr int32_t kItemArtBase = 0x4000;

// The pool is built on first use, so it does not depend on the order in which other static objects
// are set up.
TypeStablePool<CMissileDrawItem, 64>& ItemPool() {
    static TypeStablePool<CMissileDrawItem, 64> pool;
    return pool;
}

// Screen point of a map location: moving effects and effects at a place sit 43 pixels lower
// than lightning and the weather's flashes.
void Project(const MapLocation& l, bool low, int32_t* sx, int32_t* sy) {
    *sx = (l.x - l.y + GraphicManager::GetMapWidth()) * 22 - GraphicManager::GetViewScrollX();
    *sy = (l.x + l.y) * 22 - l.z * 4 - GraphicManager::GetViewScrollY() + (low ? 43 : 0);
}

// The middle of the mobile's rectangle, which is kept in unscrolled pixels; taking off the view
// scroll gives screen pixels. With left 100, right 140 and a scroll of 30, x becomes 120 - 30 =
// 90.
void MobilePoint(const CMobile* m, int32_t* sx, int32_t* sy) {
    *sx = ((m->rect.left + m->rect.right) >> 1) - GraphicManager::GetViewScrollX();
    *sy = ((m->rect.top + m->rect.bottom) >> 1) - GraphicManager::GetViewScrollY();
}

MapLocation LocationOf(const CMobile* m) { return MapLocation{m->x, m->y, m->z}; }

// The direction as a byte, 256 to the full turn, with half a turn added. A move straight right has
// the angle 0 and gives 128; a move straight left gives 128 + 128, which wraps to 0, so the
// unrotated image is the one for flying left.
uint8_t AngleOf(double dy, double dx) {
    return static_cast<uint8_t>(RadiansToTurns256(static_cast<float>(std::atan2(dy, dx))) + 128);
}

// The share of a screen move that one tick covers, for the map position: along x, or along y
// when the horizontal distance is 0; nothing when both are (the effect stays put).
double TickShare(double stepX, double stepY, double distX, double distY) {
    // The step runs along the line to the target, so both axes give the same share. A step of 16
    // over a distance of 160 gives 0.1, and a map distance of 5 cells then advances by 0.5 a tick.
    if (distX != 0) return stepX / distX;
    if (distY != 0) return stepY / distY;
    return 0;
}

// Leaving and re-entering the list makes it take up the mobile's extent anew after its effects
// changed. A mobile that is not in the list stays out of it.
void RefreshMobile(CMobile* m) {
    if (!m || !m->inList) return;
    m->RemoveFromDrawList();
    m->AddToDrawList();
}

// One effect image at an unrotated top-left corner (screen pixels).
void DrawEffectImage(const RleImage* image, int32_t angle, int32_t left, int32_t top, const ScreenRect& clip,
                     uint32_t hue, uint32_t renderMode) {
    if (!image || !image->Valid()) return;
    const BlendMode mode = static_cast<BlendMode>(renderMode);
    const bool opaque = IsOpaqueBlendMode(mode);
    // The blending operations below take no table argument, so the table has to be selected before
    // they run.
    if (!opaque) SelectBlendTable(mode);
    // A hue outside the table falls back to the first record (the hue operations check it).
    const int32_t hueIndex = static_cast<int32_t>(hue & 0x3fff) - 1;
    // The low 14 bits of the hue count from 1, so hue 1 is record 0. Hue 0 means unhued and takes
    // the branches that ignore the index.
    if ((angle & 0xff) != 0) {
        // Rotation about the image's middle can push the bounds past the unrotated corner, so the
        // box may start at negative offsets. Adding them to left and top places the rotated box
        // where the caller's unrotated image would be centred.
        ScreenRect box{0, 0, image->Width(), image->Height()};
        RotateRectBounds(angle, box);
        const int32_t x = left + box.left, y = top + box.top;
        if (hue == 0 && opaque)
            BlitRleRotated(image, box, x, y, angle, clip);
        else if (hue == 0)
            BlitRleRotatedBlend(image, box, x, y, angle, clip);
        else if (opaque)
            BlitRleRotatedHue(image, box, x, y, angle, clip, hueIndex);
        else
            BlitRleRotatedHueBlend(image, box, x, y, angle, clip, hueIndex);
        return;
    }
    SpanOp op = &SpanCopy;
    // The span operation has no hue parameter; it reads the index from the shared SpanHueIndex,
    // which must be set before the blit starts.
    if (hue != 0) {
        SpanHueIndex = hueIndex;
        op = opaque ? &SpanHueByGreen : &SpanHueByGreenBlend;
    } else if (!opaque) {
        op = &SpanBlendTable;
    }
    BlitRleClipped(op, image, clip, left, top);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CMissileDrawItem

CMissileDrawItem::CMissileDrawItem(CMissileGump* o) : owner(o) {}

// Clears the owner's pointer only while it still names this item. An effect at a place or in
// flight that loses its item this way is ended by its next Update; the effect's own destructor
// cuts both pointers first, so nothing is written back then.
CMissileDrawItem::~CMissileDrawItem() {
    if (inList) CDrawItem::RemoveFromDrawList();
    if (owner && CGump::IsAlive(owner) && owner->drawItem == this) owner->drawItem = nullptr;
    owner = nullptr;
}

CMissileDrawItem* CMissileDrawItem::New(CMissileGump* o) { return ItemPool().New(o); }
int32_t CMissileDrawItem::LiveCount() { return ItemPool().LiveCount(); }

// An item the pool does not accept as its own is freed with plain delete, so callers need not know
// where it came from.
void CMissileDrawItem::Release() {
    if (!ItemPool().Delete(this)) delete this;
}

// The image is centred on the effect's x and stands on its y. A 44 by 60 image at (400, 300)
// covers x 378 to 422 and y 240 to 300 before rotation and scroll. Draw must place the image by
// the same rule, or it would leave the rectangle the list knows.
void CMissileDrawItem::ComputeBounds() {
    rect = ScreenRect{};
    if (!owner || !CGump::IsAlive(owner)) return;
    int32_t w = 0, h = 0;
    // Flashes take their frames from the gump art, other effects from the item art; the sizes have
    // to come from the same source that Draw uses.
    if (owner->randomFrames) {
        GetGumpArtSize(owner->currentGraphic, &w, &h);
    } else if (const RleImage* image = GetArtImage(kItemArtBase + owner->currentGraphic)) {
        w = image->Width();
        h = image->Height();
    }
    if (w <= 0 || h <= 0) {
        // Nothing to show: an empty rectangle at the effect's point.
        rect = ScreenRect{owner->x, owner->y, owner->x, owner->y};
    } else {
        rect.left = owner->x - (w >> 1);
        rect.right = rect.left + w;
        rect.top = owner->y - h;
        rect.bottom = owner->y;
        if (owner->angle != 0) RotateRectBounds(owner->angle, rect);
    }
    // The owner's position is in screen pixels, while the rectangles in the draw list are
    // unscrolled, as those of the mobiles are.
    const int32_t sx = GraphicManager::GetViewScrollX(), sy = GraphicManager::GetViewScrollY();
    rect.left += sx;
    rect.right += sx;
    rect.top += sy;
    rect.bottom += sy;
}

void CMissileDrawItem::Draw(const ScreenRect& clip) {
    if (!owner || !CGump::IsAlive(owner)) return;
    const CMissileGump& g = *owner;
    if (g.randomFrames) {
        int32_t w = 0, h = 0;
        // An image without a size is not drawn; ComputeBounds gave it an empty rectangle.
        if (!GetGumpArtSize(g.currentGraphic, &w, &h)) return;
        uint16_t* base = nullptr;
        int32_t pitch = 0, height = 0;
        GetBlitTarget(&base, &pitch, &height);
        if (!base) return;
        // The ring base keeps every row of the clip rectangle inside the buffer.
        DrawGumpArtClipped(&SpanCopyTransparent, g.currentGraphic, clip, g.x - (w >> 1), g.y - h, base, pitch,
                           height > 0 ? height : clip.bottom);
        return;
    }
    const RleImage* image = GetArtImage(kItemArtBase + g.currentGraphic);
    if (!image) return;
    // This is the unrotated corner. DrawEffectImage works out the rotated one itself, so the angle
    // must not be applied here as well.
    DrawEffectImage(image, g.angle, g.x - (image->Width() >> 1), g.y - image->Height(), clip, g.hue, g.renderMode);
}

// ---------------------------------------------------------------------------------------------
// CMissileGump

CMissileGump::CMissileGump() {
    nameTag = "missile gump";
    clickThrough = true;
}

// Chooses between two ways to animate. A graphic with animation data steps through its table of
// offsets; any other runs through a range of consecutive graphics. Without animation data a
// standing effect holds a frame for 11 - speed ticks (speed 10 gives 1, speed 7 gives 4), and a
// moving one changes it at each tick.
void CMissileGump::SetUpFrames(uint16_t graphic, bool moving, bool fixedDirection, uint8_t speed) {
    frameDelay = moving ? 1 : static_cast<uint8_t>(11 - speed);
    frameTick = 0;
    const AnimDataEntry& entry = AnimDataTable::Get(graphic);
    if (entry.frameCount != 0) {
        animationData = true;
        firstGraphic = graphic;
        // With animation data this field is the index of the current frame, not a graphic;
        // StepFrame counts it up and wraps it at the frame count.
        lastGraphic = 0;
        frameDelay = entry.startInterval;
        currentGraphic = static_cast<uint16_t>(graphic + entry.frameOffsets[0]);
        return;
    }
    animationData = false;
    firstGraphic = currentGraphic = graphic;
    // The quality field serves as the number of consecutive graphics: 5 on graphic 100 makes the
    // range 100 to 104.
    lastGraphic = static_cast<uint16_t>(graphic + GetItemTileData(graphic).quality - 1);
    // A moving effect with a fixed direction and no animation data keeps to its one image.
    if (moving && fixedDirection) lastGraphic = graphic;
}

// The item holds its map position twice: whole cells for the draw list, and exact values that
// gather the fractional steps. The effect's x and y must be set before this call, since the item's
// bounds are computed from them.
void CMissileGump::MakeDrawItem(const MapLocation& at) {
    drawItem = CMissileDrawItem::New(this);
    drawItem->x = at.x;
    drawItem->y = at.y;
    drawItem->z = at.z;
    drawItem->exactX = at.x;
    drawItem->exactY = at.y;
    drawItem->exactZ = at.z;
    drawItem->AddToDrawList();
}

void CMissileGump::StandAt(const MapLocation& at, bool low) {
    int32_t sx, sy;
    Project(at, low, &sx, &sy);
    currentX = x = sx;
    currentY = y = sy;
    targetScreenX = sx;
    targetScreenY = sy;
    MakeDrawItem(at);
}

// Sets a flight to a fixed point with a known number of ticks. At speed 5 a step is 2 * 5 + 10 =
// 20 pixels; a distance of (300, 400) is 500 pixels long, so n is 25, the step is (12, 16) and
// ticksLeft is 26. The tick beyond n lets the effect be seen at its target before it ends.
void CMissileGump::AimAtLocation(int32_t sx, int32_t sy, int32_t tx, int32_t ty, const MapLocation& fromMap,
                                 const MapLocation& toMap, uint8_t speed, bool fixedDirection) {
    currentX = sx;
    currentY = sy;
    x = sx;
    y = sy;
    targetScreenX = tx;
    targetScreenY = ty;
    const double dx = tx - sx, dy = ty - sy;
    const int32_t n = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy)) / (2 * speed + 10);
    // Closer than one step: the effect stays where it starts and ends after its one tick.
    stepX = n > 0 ? dx / n : 0;
    stepY = n > 0 ? dy / n : 0;
    ticksLeft = static_cast<uint8_t>(n + 1);
    // Without steps the direction is taken from the raw distance, since both steps are 0 and would
    // lose it.
    angle = fixedDirection ? 0 : (n > 0 ? AngleOf(stepY, stepX) : AngleOf(dy, dx));
    trackDirection = !fixedDirection;
    // The map position covers its own distance in the same n ticks, so that the item is sorted
    // into the world where it appears: 10 cells in 25 ticks is 0.4 a tick. This needs the draw
    // item to exist already.
    if (drawItem && n > 0) {
        drawItem->stepX = double(toMap.x - fromMap.x) / n;
        drawItem->stepY = double(toMap.y - fromMap.y) / n;
        drawItem->stepZ = double(toMap.z - fromMap.z) / n;
    }
}

// Sets a flight towards targetMobile, which the caller must have set. No tick count is possible
// because the mobile may move, so the flight has a speed in pixels per tick and ends on arrival.
void CMissileGump::AimAtMobile(int32_t sx, int32_t sy, const MapLocation& fromMap, uint8_t speed, bool fixedDirection) {
    CMobile* m = targetMobile;
    currentX = sx;
    currentY = sy;
    x = sx;
    y = sy;
    MobilePoint(m, &targetScreenX, &targetScreenY);
    // Kept so that Update can tell when the mobile has moved and the course must be set again.
    target = LocationOf(m);
    ticksLeft = 0;
    // Speed 5 gives 16 pixels a tick. The result is cut to a byte, so speed 125 gives 256 and
    // becomes 0, which Update treats as the end of the effect.
    pixelSpeed = static_cast<uint8_t>(2 * speed + 6);
    const double dx = targetScreenX - sx, dy = targetScreenY - sy;
    angle = fixedDirection ? 0 : AngleOf(dy, dx);
    trackDirection = !fixedDirection;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The distance is scaled to the length of pixelSpeed. A mobile exactly at the start gives
    // length 0, and the test avoids dividing by it.
    stepX = length > 0 ? dx / length * pixelSpeed : 0;
    stepY = length > 0 ? dy / length * pixelSpeed : 0;
    if (drawItem) {
        const double share = TickShare(stepX, stepY, dx, dy);
        drawItem->stepX = (target.x - fromMap.x) * share;
        drawItem->stepY = (target.y - fromMap.y) * share;
        drawItem->stepZ = (target.z - fromMap.z) * share;
    }
}

// Builds the part common to the four kinds of flight. The result has no position and no draw item
// yet; it must get both before its first Update, which would otherwise delete it.
CMissileGump* CMissileGump::NewMoving(uint16_t graphic, uint8_t speed, uint8_t fixedDirection, uint8_t explodeFlag,
                                      uint32_t h, uint32_t mode) {
    auto* g = new CMissileGump();
    g->hue = h;
    g->renderMode = mode;
    g->explode = explodeFlag != 0;
    g->SetUpFrames(graphic, true, fixedDirection != 0, speed);
    return g;
}

CMissileGump* CMissileGump::MovingLocToLoc(const MapLocation& from, const MapLocation& to, uint16_t graphic,
                                           uint8_t speed, uint8_t fixedDirection, uint8_t explodeFlag, uint32_t h,
                                           uint32_t mode) {
    CMissileGump* g = NewMoving(graphic, speed, fixedDirection, explodeFlag, h, mode);
    g->target = to;
    int32_t sx, sy, tx, ty;
    Project(from, true, &sx, &sy);
    Project(to, true, &tx, &ty);
    // The first call sets the screen position that the new draw item computes its bounds from.
    g->AimAtLocation(sx, sy, tx, ty, from, to, speed, fixedDirection != 0);
    g->MakeDrawItem(from);
    // The second call gives the draw item its map steps, which the first could not do because the
    // item did not exist yet. The other three flights are built in the same order for the same
    // reason.
    g->AimAtLocation(sx, sy, tx, ty, from, to, speed, fixedDirection != 0);
    return g;
}

// The mobile must not be null. It gives the starting point only and is not remembered, so the
// flight goes on whatever becomes of it.
CMissileGump* CMissileGump::MovingObjToLoc(CMobile* from, const MapLocation& to, uint16_t graphic, uint8_t speed,
                                           uint8_t fixedDirection, uint8_t explodeFlag, uint32_t h, uint32_t mode) {
    CMissileGump* g = NewMoving(graphic, speed, fixedDirection, explodeFlag, h, mode);
    g->target = to;
    int32_t sx, sy, tx, ty;
    MobilePoint(from, &sx, &sy);
    Project(to, true, &tx, &ty);
    const MapLocation start = LocationOf(from);
    g->AimAtLocation(sx, sy, tx, ty, start, to, speed, fixedDirection != 0);
    g->MakeDrawItem(start);
    g->AimAtLocation(sx, sy, tx, ty, start, to, speed, fixedDirection != 0);
    return g;
}

CMissileGump* CMissileGump::MovingLocToObj(const MapLocation& from, CMobile* to, uint16_t graphic, uint8_t speed,
                                           uint8_t fixedDirection, uint8_t explodeFlag, uint32_t h, uint32_t mode) {
    CMissileGump* g = NewMoving(graphic, speed, fixedDirection, explodeFlag, h, mode);
    g->targetMobile = to;
    // A serial other than 0 makes Update follow the mobile instead of counting ticks. It also lets
    // FollowedMobile notice when the pointer no longer stands for the same mobile.
    g->targetSerial = to->serial;
    int32_t sx, sy;
    Project(from, true, &sx, &sy);
    g->AimAtMobile(sx, sy, from, speed, fixedDirection != 0);
    g->MakeDrawItem(from);
    g->AimAtMobile(sx, sy, from, speed, fixedDirection != 0);
    return g;
}

CMissileGump* CMissileGump::MovingObjToObj(CMobile* from, CMobile* to, uint16_t graphic, uint8_t speed,
                                           uint8_t fixedDirection, uint8_t explodeFlag, uint32_t h, uint32_t mode) {
    CMissileGump* g = NewMoving(graphic, speed, fixedDirection, explodeFlag, h, mode);
    g->targetMobile = to;
    g->targetSerial = to->serial;
    int32_t sx, sy;
    MobilePoint(from, &sx, &sy);
    // The screen path starts at the middle of the mobile's image, the map path at its cell.
    const MapLocation start = LocationOf(from);
    g->AimAtMobile(sx, sy, start, speed, fixedDirection != 0);
    g->MakeDrawItem(start);
    g->AimAtMobile(sx, sy, start, speed, fixedDirection != 0);
    return g;
}

// The effect stays for duration ticks, whatever its frames do; they repeat or bounce within that
// time.
CMissileGump* CMissileGump::AtLocation(const MapLocation& at, uint16_t graphic, uint8_t speed, uint8_t duration,
                                       uint8_t reverseFlag, uint8_t bounceFlag, uint32_t h, uint32_t mode) {
    auto* g = new CMissileGump();
    g->hue = h;
    g->renderMode = mode;
    g->stationary = true;
    g->target = at;
    g->reverse = reverseFlag != 0;
    g->bounce = bounceFlag != 0;
    g->SetUpFrames(graphic, false, false, speed);
    g->ticksLeft = duration;
    g->StandAt(at, true);
    return g;
}

// Such an effect gets no draw item. It is linked into the mobile's chain, and the mobile's drawing
// shows it through DrawMobileEffects, so it moves along with the mobile.
CMissileGump* CMissileGump::OnMobile(CMobile* on, uint16_t graphic, uint8_t speed, uint8_t duration,
                                     uint8_t reverseFlag, uint8_t bounceFlag, uint32_t h, uint32_t mode) {
    auto* g = new CMissileGump();
    g->hue = h;
    g->renderMode = mode;
    g->stationary = true;
    g->targetMobile = on;
    g->targetSerial = on->serial;
    g->target = LocationOf(on);
    g->reverse = reverseFlag != 0;
    g->bounce = bounceFlag != 0;
    g->SetUpFrames(graphic, false, false, speed);
    g->ticksLeft = duration;
    // New effects go to the end of the mobile's chain (a closed one ends it).
    if (CMissileGump* last = WindowHandles::FindAs<CMissileGump>(on->effectChain)) {
        while (last->nextOnMobile && CGump::IsAlive(last->nextOnMobile)) last = last->nextOnMobile;
        last->nextOnMobile = g;
    } else {
        on->effectChain = WindowHandles::Of(g);
    }
    // The mobile's extent may now have to cover the new image, so it is listed again.
    RefreshMobile(on);
    return g;
}

// The flash stands where the mobile is now. The mobile is not remembered, so the flash does not
// follow it and outlives it without harm.
CMissileGump* CMissileGump::Lightning(CMobile* on, uint32_t h, uint32_t mode) {
    auto* g = WeatherFlash(LocationOf(on));
    g->hue = h;
    g->renderMode = mode;
    return g;
}

// A flash picks a random frame from the lightning range at each tick and ends in its sixth Update.
// Its first image is the first of the range.
CMissileGump* CMissileGump::WeatherFlash(const MapLocation& at) {
    auto* g = new CMissileGump();
    g->stationary = true;
    g->randomFrames = true;
    g->target = at;
    g->firstGraphic = g->currentGraphic = kLightningFirst;
    g->lastGraphic = kLightningLast;
    g->frameDelay = 1;
    g->ticksLeft = 6;
    // The position must be complete before this call, which also creates the draw item.
    g->StandAt(at, false);
    return g;
}

// The order matters: the draw item goes first, then the link to the mobile, and the sequence is
// told last, because going on may create new effects that must find the lists in order.
CMissileGump::~CMissileGump() {
    if (CMissileDrawItem* item = drawItem) {
        // Both pointers are cut before the release, so that the item's destructor does not reach
        // back into this half-destroyed effect.
        drawItem = nullptr;
        item->owner = nullptr;
        item->Release();
    }
    // Flights also hold a targetMobile but are not in its chain, so only standing effects are
    // unlinked. DeleteEffectsOfMobile clears the pointer beforehand to skip this part.
    if (stationary && targetMobile) {
        CMobile* m = targetMobile;
        targetMobile = nullptr;
        CMissileGump* first = WindowHandles::FindAs<CMissileGump>(m->effectChain);
        if (first == this) {
            // The first effect hands the head of the chain to its successor; for a later one the
            // loop finds the predecessor and links it past this effect.
            m->effectChain = WindowHandles::Of(nextOnMobile);
        } else {
            for (CMissileGump* g = first; g && g->nextOnMobile; g = g->nextOnMobile) {
                if (!CGump::IsAlive(g->nextOnMobile)) break;
                if (g->nextOnMobile == this) {
                    g->nextOnMobile = nextOnMobile;
                    break;
                }
            }
        }
        // After unlinking, so that the mobile's extent is taken without this effect.
        RefreshMobile(m);
    }
    nextOnMobile = nullptr;
    targetMobile = nullptr;
    if (CSequence* s = owningSequence) {
        // During a teardown the sequence is ended instead of advanced; otherwise deleting one
        // effect could start the next while the list is being emptied.
        owningSequence = nullptr;
        if (EffectTeardown::Active())
            s->End();
        else
            s->Next();
    }
}

// The serial is compared as well because a valid mobile at the same address may be a different
// one.
CMobile* CMissileGump::FollowedMobile() const {
    CMobile* m = targetMobile;
    if (!m || !m->IsValid() || m->serial != targetSerial) return nullptr;
    return m;
}

// Starts a standing effect at the last known target, with this effect's hue and blend mode. Speed
// 10 holds a frame for 11 - 10 = 1 tick unless the graphic has animation data. The caller deletes
// the flight afterwards.
void CMissileGump::Explode(uint16_t graphic, uint8_t duration, int16_t zLift) {
    MapLocation at = target;
    at.z = static_cast<int16_t>(at.z + zLift);
    CGumpManager::AddGump(AtLocation(at, graphic, 10, duration, 0, 0, hue, renderMode), nullptr, 0);
}

// Counts ticks and changes the frame when frameDelay is reached; a delay of 0 or 1 changes it at
// each tick. What lastGraphic means depends on the mode: a frame index with animation data, the
// end of the range otherwise.
void CMissileGump::StepFrame() {
    if (++frameTick < frameDelay) return;
    frameTick = 0;
    if (animationData) {
        const AnimDataEntry& entry = AnimDataTable::Get(firstGraphic);
        frameDelay = entry.frameInterval;
        // With firstGraphic 100 and the three offsets 0, 1 and 2, the images run 100, 101, 102 and
        // then 100 again.
        lastGraphic = static_cast<uint16_t>(lastGraphic + 1);
        if (lastGraphic >= entry.frameCount) lastGraphic = 0;
        // The frame count comes from data and may exceed the offset table, so an index past its
        // end falls back to the first offset.
        const int32_t index = lastGraphic < AnimDataEntry::kMaxFrames ? lastGraphic : 0;
        currentGraphic = static_cast<uint16_t>(firstGraphic + entry.frameOffsets[index]);
    } else if (randomFrames) {
        // The + 1 makes the last graphic of the range a possible choice too.
        currentGraphic = static_cast<uint16_t>(firstGraphic + RandomInt(lastGraphic - firstGraphic + 1));
    } else if (reverse) {
        // Bouncing turns around without showing the end image twice: the range 10 to 13 runs 10,
        // 11, 12, 13, 12, 11, 10, 11. Without bouncing, a reversed effect jumps from the first
        // graphic back to the last.
        if (currentGraphic <= firstGraphic) {
            if (bounce) {
                currentGraphic = static_cast<uint16_t>(firstGraphic + 1);
                reverse = false;
            } else {
                currentGraphic = lastGraphic;
            }
        } else {
            --currentGraphic;
        }
    } else {
        if (currentGraphic >= lastGraphic) {
            // With a single image there is nothing to turn back to; lastGraphic - 1 would lie
            // outside the range.
            if (bounce && lastGraphic > firstGraphic) {
                currentGraphic = static_cast<uint16_t>(lastGraphic - 1);
                reverse = true;
            } else {
                currentGraphic = firstGraphic;
            }
        } else {
            ++currentGraphic;
        }
    }
}

// Brings the draw list up to date after a change of position or frame. The new frame may differ in
// size, so even an effect that stays put has to be listed again.
void CMissileGump::RefreshDrawing(bool moveDrawItem) {
    if (drawItem) {
        CMissileDrawItem* d = drawItem;
        if (moveDrawItem) {
            d->exactX += d->stepX;
            d->exactY += d->stepY;
            d->exactZ += d->stepZ;
        }
        // The item leaves the list before its cell changes, so that the list does not hold it
        // under a position it no longer has.
        if (d->inList) d->RemoveFromDrawList();
        d->x = static_cast<int16_t>(d->exactX);
        d->y = static_cast<int16_t>(d->exactY);
        d->z = static_cast<int16_t>(d->exactZ);
        d->AddToDrawList();
    } else if (targetMobile) {
        RefreshMobile(targetMobile);
    }
}

// One tick: check what the effect depends on, move it, then advance the frame. Several paths
// delete the effect, and each returns at once because no member may be touched afterwards.
void CMissileGump::Update() {
    const uint16_t onEntry = currentGraphic;
    if (!drawItem) {
        // The draw-list window let go of the effect's cell: the effect ends.
        if (!(stationary && targetMobile)) {
            delete this;
            return;
        }
    } else if (stationary) {
        // Only the frame changes.
    } else if (targetSerial == 0) {
        // The fractions gather in currentX and currentY; adding to the whole-pixel x and y instead
        // would lose them and bend the path.
        currentX += stepX;
        currentY += stepY;
        x = static_cast<int32_t>(currentX);
        y = static_cast<int32_t>(currentY);
        if (--ticksLeft == 0) {
            // The explosion is created first, as it reads this effect's target, hue and blend
            // mode.
            if (explode) Explode(kExplosionAtLocation, 13, 0);
            delete this;
            return;
        }
    } else {
        CMobile* m = FollowedMobile();
        // A speed that wraps to 0 pixels per tick could never arrive.
        if (!m || pixelSpeed == 0) {
            delete this;
            return;
        }
        // The course is set again only when the mobile's map position changed, not at each tick.
        // It starts from the effect's present place, so the path bends towards the mobile without
        // a jump.
        if (m->x != target.x || m->y != target.y || m->z != target.z) {
            target = LocationOf(m);
            MobilePoint(m, &targetScreenX, &targetScreenY);
            const double dx = targetScreenX - currentX, dy = targetScreenY - currentY;
            const double length = std::sqrt(dx * dx + dy * dy);
            stepX = length > 0 ? dx / length * pixelSpeed : 0;
            stepY = length > 0 ? dy / length * pixelSpeed : 0;
            const double share = TickShare(stepX, stepY, dx, dy);
            // The remaining map distance is measured from the item's exact position, to match the
            // screen distance measured from the effect's present point.
            drawItem->stepX = (target.x - drawItem->exactX) * share;
            drawItem->stepY = (target.y - drawItem->exactY) * share;
            drawItem->stepZ = (target.z - drawItem->exactZ) * share;
            if (trackDirection) angle = AngleOf(dy, dx);
        }
        // Steps of a fixed length seldom land on the exact pixel, so being close on both axes
        // counts as arrival. The test comes before the move, so an effect that starts close enough
        // ends in its first Update.
        if (std::abs(targetScreenX - x) <= kArrivalDistance && std::abs(targetScreenY - y) <= kArrivalDistance) {
            if (explode) Explode(kExplosionAtMobile, 9, 1);
            delete this;
            return;
        }
        currentX += stepX;
        currentY += stepY;
        x = static_cast<int32_t>(currentX);
        y = static_cast<int32_t>(currentY);
    }

    StepFrame();
    // A flight changed its position even if its frame stayed the same, so it is refreshed at each
    // tick.
    if (!stationary) {
        RefreshDrawing(true);
        return;
    }
    // The lifetime counts calls of Update, not frames: a duration of 6 ends in the sixth call.
    if (--ticksLeft == 0) {
        delete this;
        return;
    }
    // Listing the item or the mobile again is needed only when another image is shown.
    if (currentGraphic != onEntry) RefreshDrawing(false);
}

// ---------------------------------------------------------------------------------------------
// Factories

namespace {

// Mobiles are stored by serial, with 0 for none, because a recorded step may be played after the
// pointers have gone stale.
CSequence::EffectStep StepOf(CMobile* source, CMobile* target, uint16_t graphic, const MapLocation& from,
                             const MapLocation& to, uint8_t speed, uint8_t duration, uint8_t reverse, uint8_t bounce,
                             uint8_t fixedDirection, uint8_t explode, uint32_t hue, uint32_t renderMode) {
    CSequence::EffectStep s;
    s.sourceSerial = source ? source->serial : 0;
    s.targetSerial = target ? target->serial : 0;
    s.graphic = graphic;
    s.sourceX = from.x;
    s.sourceY = from.y;
    s.sourceZ = from.z;
    s.targetX = to.x;
    s.targetY = to.y;
    s.targetZ = to.z;
    s.speed = speed;
    s.duration = duration;
    s.reverse = reverse;
    s.bounce = bounce;
    s.fixedDirection = fixedDirection;
    s.explode = explode;
    s.hue = hue;
    s.renderMode = renderMode;
    return s;
}

// The step type of a kind and the mobiles given (plain types; hued ones are 9 more).
int32_t StepTypeOf(uint8_t kind, CMobile* source, CMobile* target) {
    switch (kind) {
    case 0:
        if (source && target) return CSequence::kMovingObjToObj;
        if (source) return CSequence::kMovingObjToLoc;
        if (target) return CSequence::kMovingLocToObj;
        return CSequence::kMovingLocToLoc;
    case 1: return CSequence::kLightning;
    case 2: return CSequence::kAtLocation;
    case 3: return CSequence::kOnMobile;
    // An unknown kind makes Create do nothing, whether or not a sequence is recording.
    default: return -1;
    }
}

// Turns a request into a recorded step or a live effect. The type is worked out first, so that
// both ways accept the same kinds.
void Create(bool hued, uint8_t kind, CMobile* source, CMobile* target, uint16_t graphic, const MapLocation& from,
            const MapLocation& to, uint8_t speed, uint8_t duration, uint8_t reverse, uint8_t bounce,
            uint8_t fixedDirection, uint8_t explode, uint32_t hue, uint32_t renderMode) {
    const int32_t type = StepTypeOf(kind, source, target);
    if (type < 0) return;
    if (CSequence::IsRecording()) {
        if (CSequence* s = CSequence::Current()) {
            const CSequence::EffectStep step =
                StepOf(source, target, graphic, from, to, speed, duration, reverse, bounce, fixedDirection, explode,
                       hued ? hue : 0, hued ? renderMode : 0);
            // The step type says whether the step is hued: 9 is added for a hued one, and a plain
            // one is stored with hue and blend mode 0.
            s->AddStep(static_cast<uint32_t>(type + (hued ? 9 : 0)), &step, sizeof step);
        }
        // While recording, no live effect is created, even if there is no current sequence to take
        // the step.
        return;
    }
    if (!hued) hue = renderMode = 0;
    CMissileGump* g = nullptr;
    switch (kind) {
    case 0:
        if (source && target)
            g = CMissileGump::MovingObjToObj(source, target, graphic, speed, fixedDirection, explode, hue, renderMode);
        else if (source)
            g = CMissileGump::MovingObjToLoc(source, to, graphic, speed, fixedDirection, explode, hue, renderMode);
        else if (target)
            g = CMissileGump::MovingLocToObj(from, target, graphic, speed, fixedDirection, explode, hue, renderMode);
        else
            g = CMissileGump::MovingLocToLoc(from, to, graphic, speed, fixedDirection, explode, hue, renderMode);
        break;
    case 1:
        // Lightning and attached effects need the source mobile; without one nothing is created.
        if (source) g = CMissileGump::Lightning(source, hue, renderMode);
        break;
    case 2: g = CMissileGump::AtLocation(from, graphic, speed, duration, reverse, bounce, hue, renderMode); break;
    case 3:
        if (source) g = CMissileGump::OnMobile(source, graphic, speed, duration, reverse, bounce, hue, renderMode);
        break;
    default: break;
    }
    if (g) CGumpManager::AddGump(g, nullptr, 0);
}

// The window list holds the effect from here on, and the effect may delete itself in an Update, so
// the returned pointer must not be relied on beyond that.
CMissileGump* Added(CMissileGump* g) {
    CGumpManager::AddGump(g, nullptr, 0);
    return g;
}

}  // namespace

void CreateGraphicEffect(uint8_t kind, CMobile* source, CMobile* target, uint16_t graphic, const MapLocation& from,
                         const MapLocation& to, uint8_t speed, uint8_t duration, uint8_t reverse, uint8_t bounce,
                         uint8_t fixedDirection, uint8_t explode) {
    Create(false, kind, source, target, graphic, from, to, speed, duration, reverse, bounce, fixedDirection, explode, 0,
           0);
}

void CreateEffect(uint8_t kind, CMobile* source, CMobile* target, uint16_t graphic, const MapLocation& from,
                  const MapLocation& to, uint8_t speed, uint8_t duration, uint8_t reverse, uint8_t bounce,
                  uint8_t fixedDirection, uint8_t explode, uint32_t hue, uint32_t renderMode) {
    Create(true, kind, source, target, graphic, from, to, speed, duration, reverse, bounce, fixedDirection, explode,
           hue, renderMode);
}

// Unlike the two general factories, this and the three below do not look at the recording state:
// they create the effect at once and return it.
CMissileGump* CreateMovingEffectLocToLoc(uint16_t graphic, const MapLocation& from, const MapLocation& to,
                                         uint8_t speed, uint8_t fixedDirection, uint8_t explode) {
    return Added(CMissileGump::MovingLocToLoc(from, to, graphic, speed, fixedDirection, explode));
}
CMissileGump* CreateMovingEffectLocToObj(uint16_t graphic, const MapLocation& from, CMobile* to, uint8_t speed,
                                         uint8_t fixedDirection, uint8_t explode) {
    return Added(CMissileGump::MovingLocToObj(from, to, graphic, speed, fixedDirection, explode));
}
CMissileGump* CreateMovingEffectObjToLoc(uint16_t graphic, CMobile* from, const MapLocation& to, uint8_t speed,
                                         uint8_t fixedDirection, uint8_t explode) {
    return Added(CMissileGump::MovingObjToLoc(from, to, graphic, speed, fixedDirection, explode));
}
CMissileGump* CreateMovingEffectObjToObj(uint16_t graphic, CMobile* from, CMobile* to, uint8_t speed,
                                         uint8_t fixedDirection, uint8_t explode) {
    return Added(CMissileGump::MovingObjToObj(from, to, graphic, speed, fixedDirection, explode));
}

// ---------------------------------------------------------------------------------------------
// Whole-list operations

void ShiftMissileGumps(int32_t dx, int32_t dy) {
    // Effects keep screen positions, so they have to be moved when the view scrolls. The exact
    // position must shift together with x and y, or the next Update would undo the shift, and the
    // target must shift too, or the flight would miss it. Steps are differences and stay as they
    // are.
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        if (!g->IsMissileGump()) continue;
        auto* m = GumpAs<CMissileGump>(g);
        m->x += dx;
        m->y += dy;
        m->currentX += dx;
        m->currentY += dy;
        m->targetScreenX += dx;
        m->targetScreenY += dy;
    }
}

void DeleteAllMissileGumps() {
    // Has to live through the whole loop: while it exists, each deleted effect ends its sequence
    // instead of advancing it.
    EffectTeardown teardown;
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next())
        if (g->IsMissileGump()) delete g;
}

int32_t CountMissileGumps() {
    int32_t n = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
        if (g->IsMissileGump()) ++n;
    return n;
}

// The rectangle is in unscrolled pixels, and only its top-left corner is used; the size comes from
// the image itself.
void DrawMissileArt(uint16_t graphic, int32_t angle, const ScreenRect& rect, const ScreenRect& clip, uint32_t hue,
                    uint32_t renderMode) {
    const RleImage* image = GetArtImage(kItemArtBase + graphic);
    if (!image) return;
    DrawEffectImage(image, angle, rect.left - GraphicManager::GetViewScrollX(),
                    rect.top - GraphicManager::GetViewScrollY(), clip, hue, renderMode);
}

namespace {

// The rectangle (view pixels) of an attached effect's image, centred on the mobile's.
bool EffectRect(const CMissileGump* g, const ScreenRect& mobileRect, ScreenRect* out) {
    const RleImage* image = GetArtImage(kItemArtBase + g->currentGraphic);
    if (!image) return false;
    // Centred on both axes, unlike an effect at a place, which stands on its point. For a mobile
    // covering (100, 200) to (140, 260), a 30 by 20 image gets its top-left corner at (105, 220).
    const int32_t cx = (mobileRect.left + mobileRect.right) >> 1;
    const int32_t cy = (mobileRect.top + mobileRect.bottom) >> 1;
    out->left = cx - (image->Width() >> 1);
    out->top = cy - (image->Height() >> 1);
    out->right = out->left + image->Width();
    out->bottom = out->top + image->Height();
    return true;
}

}  // namespace

// Draws from the oldest effect to the newest, so newer ones lie on top. A link to a closed effect
// ends the chain.
void DrawMobileEffects(const CMissileGump* chain, const ScreenRect& mobileRect, const ScreenRect& clip) {
    for (const CMissileGump* g = chain; g && CGump::IsAlive(g); g = g->nextOnMobile) {
        ScreenRect r;
        if (EffectRect(g, mobileRect, &r)) DrawMissileArt(g->currentGraphic, g->angle, r, clip, g->hue, g->renderMode);
    }
}

void WidenByMobileEffects(const CMissileGump* chain, ScreenRect& mobileRect) {
    // The images are centred on the rectangle as it was passed in. Measuring from the widened one
    // would shift each later effect away from its place.
    const ScreenRect base = mobileRect;
    for (const CMissileGump* g = chain; g && CGump::IsAlive(g); g = g->nextOnMobile) {
        ScreenRect r;
        if (!EffectRect(g, base, &r)) continue;
        mobileRect.left = std::min(mobileRect.left, r.left);
        mobileRect.top = std::min(mobileRect.top, r.top);
        mobileRect.right = std::max(mobileRect.right, r.right);
        mobileRect.bottom = std::max(mobileRect.bottom, r.bottom);
    }
}

void DeleteEffectsOfMobile(CMobile* mobile) {
    if (!mobile) return;
    // The chain first: each is taken off the mobile before it goes, so no effect touches the
    // mobile being destroyed.
    CMissileGump* g = WindowHandles::FindAs<CMissileGump>(mobile->effectChain);
    // The chain's head is cleared before the first deletion, so nothing can reach the effects
    // through the mobile while they go.
    mobile->effectChain = nullptr;
    while (g) {
        if (!CGump::IsValid(g, __FILE__, __LINE__)) break;
        // The successor is read before the links are cut and the effect is freed. With
        // targetMobile null, the destructor neither searches the chain nor lists the dying mobile
        // again.
        CMissileGump* next = g->nextOnMobile;
        g->nextOnMobile = nullptr;
        g->targetMobile = nullptr;
        delete g;
        g = next;
    }
    // Then every effect that follows it.
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* top = walk.Next()) {
        if (!top->IsMissileGump()) continue;
        auto* m = GumpAs<CMissileGump>(top);
        // What is left here are mainly flights towards the mobile. They end without an explosion,
        // since they did not arrive.
        if (m->targetMobile != mobile) continue;
        m->targetMobile = nullptr;
        delete m;
    }
    // The animation cannot finish any more, so the sequence tied to it is told that it has ended.
    if (mobile->animationSequence) CSequence::OnAnimationEnded(mobile);
}

namespace {

// Connects the effect port to the functions above. The members bear the same names as the free
// functions, so the leading :: is needed; without it they would call themselves. A chain handle
// that finds no effect becomes null, and the loops then do nothing.
class ClientEffects final : public EffectPort {
public:
    void DrawMobileEffects(WindowHandle chain, const ScreenRect& mobileRect, const ScreenRect& clip) override {
        ::DrawMobileEffects(WindowHandles::FindAs<CMissileGump>(chain), mobileRect, clip);
    }
    void WidenByMobileEffects(WindowHandle chain, ScreenRect& mobileRect) override {
        ::WidenByMobileEffects(WindowHandles::FindAs<CMissileGump>(chain), mobileRect);
    }
    void DeleteEffectsOfMobile(CMobile* mobile) override { ::DeleteEffectsOfMobile(mobile); }
    void DeleteAllMissileGumps() override { ::DeleteAllMissileGumps(); }
    void AnimationEnded(CMobile* mobile) override { CSequence::OnAnimationEnded(mobile); }
    bool RecordActionStep(const CMobile& mobile, uint16_t action, uint16_t frameCount, uint16_t delay,
                          uint16_t repeatCount, uint16_t backward, uint16_t repeat) override {
        return ::RecordActionStep(mobile, action, frameCount, delay, repeatCount, backward, repeat);
    }
    bool RecordSoundStep(uint16_t soundId, int16_t x, int16_t y, int16_t z) override {
        return ::RecordSoundStep(soundId, x, y, z);
    }
};

}  // namespace

// The object is static because the port is given a reference to it, which must stay good after
// this function returns. A second call installs the same object again.
void InstallClientEffects() {
    static ClientEffects effects;
    EffectPort::Install(effects);
}
