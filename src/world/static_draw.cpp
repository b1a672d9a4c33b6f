/*
 * Settles how statics, items and corpses look and puts them on the screen. For a static or item,
 * LookOf derives hue, mode and span operation from tile flags, house design, range, hidden state
 * and highlight, and DrawWorldObject then chooses a plain, clipped or circle blit. A corpse is
 * built from animation frames instead: CCorpse::ComputeBounds and DrawCorpseObject use the same
 * anchor and frame loader, so its rectangle and picture agree. The highlight serials, one held
 * here and one on the player, are read at draw time, so a change shows once the object is redrawn.
 */
#include "world/static_draw.h"

#include <algorithm>

#include "core/config.h"
#include "core/option_tables.h"
#include "graphics/anim_frames.h"
#include "world/anim_select.h"
#include "world/big_mob_component.h"
#include "world/draw_item.h"
#include "graphics/graphic_tables.h"
#include "world/mobile_draw.h"
#include "graphics/land_tile.h"
#include "graphics/skip_draw_handler.h"
#include "world/transparency_circle.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "world/update_range.h"
#include "world/house_design.h"
#include "world/content_features.h"

namespace {
uint32_t g_gameAreaHighlight = 0;

// Replaces an object's own hue when it is hidden, out of update range or seen by a dead player.
constexpr int32_t kHiddenHue = 995;
// Goes into the span index as it stands, while an ordinary hue n is stored there as n - 1.
constexpr int32_t kHighlightHue = 53;
// A stored draw hue above this marks an object that is not drawn. It is read before the hue is
// normalised, which would fold every such value into hue 1.
constexpr int32_t kMaxDrawnHue = 60000;

bool PlayerIsDead() {
    CPlayerMobile* p = CObjectManager::GetPlayer();
    return p && p->IsDead();
}
uint32_t SerialOf(const CObj* o) { return o->IsDynamic() ? static_cast<const CDynamicObj*>(o)->serial : 0; }

// The item under the game area's pointer, or the object the player singled out (a menu of it
// is open): both are drawn in the highlight hue.
bool IsHighlighted(const CObj* o) {
    const uint32_t serial = SerialOf(o);
    // Serial 0 also means "no highlight", so without this test every static would match the empty
    // highlight and light up.
    if (serial == 0) return false;
    const CPlayerMobile* p = CObjectManager::GetPlayer();
    return serial == g_gameAreaHighlight || (p != nullptr && serial == p->HoverHighlightSerial);
}
}  // namespace

// Stores the serial without redrawing anything; invalidating the old and the new object is left to
// the caller.
void SetGameAreaHighlight(uint32_t serial) { g_gameAreaHighlight = serial; }
uint32_t GameAreaHighlightSerial() { return g_gameAreaHighlight; }

// The serial is cleared before the object is invalidated, so the next look at it is already plain.
// An object that has since been removed is simply not found.
void ClearGameAreaHighlight() {
    const uint32_t serial = g_gameAreaHighlight;
    g_gameAreaHighlight = 0;
    if (serial == 0) return;
    if (CDynamicObj* o = CObjectManager::FindObject(serial)) InvalidateDrawItem(o);
}

uint32_t PlayerHighlightedSerial() {
    const CPlayerMobile* p = CObjectManager::GetPlayer();
    return p != nullptr ? p->HoverHighlightSerial : 0;
}

// The object is looked up while the player still holds its serial; once that is cleared, nothing
// here names it.
void ClearPlayerHighlight() {
    CPlayerMobile* p = CObjectManager::GetPlayer();
    if (p == nullptr) return;
    if (CDynamicObj* o = CObjectManager::FindObject(p->HoverHighlightSerial)) InvalidateDrawItem(o);
    p->HoverHighlightSerial = 0;
    p->HoverHighlightGump = nullptr;
}

bool IsNeverDrawnGraphic(uint16_t g) { return g == 1 || (g >= 8600 && g <= 8610) || g == 8612 || g == 8636; }

// Modes are matched as whole values, not bit by bit, and a combination without a case is copied
// plainly. A tile flagged 0x40000 with a hue gives 0x40002, partial hue; 0x8 with a hue gives 0xA,
// hued and blended.
SpanOp SpanOpForMode(int32_t mode) {
    switch (mode) {
    case 0x2:
    case 0x20002: return &SpanHue;
    case 0x8:
    case 0x40008: return &SpanBlend75;
    case 0xA: return &SpanHueBlend75;
    case 0x10: return &SpanCensorBlood;
    case 0x20008:
    case 0x60008: return &SpanBlend25;
    case 0x40002:
    case 0x60002: return &SpanPartialHue;
    case 0x4000A: return &SpanPartialHueBlend75;
    default: return &SpanCopy;
    }
}

// Later hue rules override earlier ones: the design hue replaces the object's own, and kHiddenHue
// replaces both. An early return leaves drawn false, except for the placeholder. The highlight
// changes the span index and mode but not look.hue.
ObjectLook LookOf(const CObj* o) {
    ObjectLook look;
    int32_t hue = MakeHue(o->drawHue) & 0x3fff;
    if (IsNeverDrawnGraphic(o->drawGraphic)) return look;
    // House design: a marked or illegal component takes the design's hue, and its own
    // translucency gives way so the hue shows plainly.
    const int32_t designHue = HouseDesign::GetComponentHue(o);
    if (designHue != -1) hue = designHue;
    const bool dim =
        (o->IsDynamic() && (static_cast<const CDynamicObj*>(o)->serverFlags & ServerFlags::kHidden)) || PlayerIsDead();
    look.dim = dim;
    const uint32_t flags = o->GetTileFlags();
    if (flags & kTileNoDraw) return look;
    const RleImage* image = o->GetObjectArt();
    if (!image) {
        look.drawn = true;
        look.placeholder = true;
        return look;
    }
    // A design hue stands in for the stored one in this test, so a marked component shows even if
    // its stored hue is over the limit.
    if ((designHue != -1 ? designHue : o->drawHue) > kMaxDrawnHue) return look;
    bool outOfRange = false;
    if (GetColorOutOfRange() && !o->IsInUpdateRange()) {
        hue = kHiddenHue;
        outOfRange = true;
    }
    if (dim && !outOfRange) hue = kHiddenHue;
    const bool highlighted = IsHighlighted(o);
    look.spanHueIndex = highlighted ? kHighlightHue : hue - 1;
    // Dim and design-hued objects drop the tile's blend and partial-hue bits, so the hue covers
    // the whole shape.
    int32_t mode = dim || designHue != -1 ? 0 : static_cast<int32_t>(flags & 0x60008);
    if (hue != 0 || highlighted) mode |= 2;
    // Assigned rather than or-ed, because 0x10 has a case only on its own. Blood that has a hue
    // keeps it and is not censored.
    if (hue == 0 && o->IsBloodGraphic() && Config().censorBlood) mode = 0x10;
    mode |= o->drawMode;
    if (mode & 0x4) return look;
    look.drawn = true;
    look.hue = hue;
    look.mode = mode;
    look.op = SpanOpForMode(mode);
    look.image = image;
    return look;
}

void DrawWorldObject(CObj* o, const ScreenRect& clip) {
    const ObjectLook look = LookOf(o);
    if (!look.drawn) return;
    const ScreenRect r = o->ScreenRectOf();
    if (look.placeholder) {
        if (look.dim)
            DrawLandTileGrey(0, r.left, r.top, clip);
        else
            DrawLandTile(0, r.left, r.top, clip);
        return;
    }
    const RleImage* image = look.image;
    const bool doubled = o->IsDrawnDoubled();
    // The plain blit takes no clip rectangle, so it is kept for art lying fully inside. A doubled
    // object counts as clipped even then, since its second copy lands 5 pixels right and down and
    // may cross the edge.
    const bool clipped =
        r.left < clip.left || r.top < clip.top || r.right > clip.right || r.bottom > clip.bottom || doubled;
    // Shared with the span operations, which get no hue through the blit calls, so it must be set
    // before them.
    SpanHueIndex = look.spanHueIndex;
    const bool circle =
        !HouseDesign::IsActive() && Options().useCircleTrans && look.op != &SpanBlend25 && IsUnderTransparencyCircle(o);
    if (circle) {
        BlitRleCircle(look.op, image, clip, r.left, r.top);
        if (doubled) BlitRleCircle(look.op, image, clip, r.left + 5, r.top + 5);
    } else if (clipped) {
        BlitRleClipped(look.op, image, clip, r.left, r.top);
        if (doubled) BlitRleClipped(look.op, image, clip, r.left + 5, r.top + 5);
    } else {
        BlitRle(look.op, image, r.left, r.top);
    }
}

namespace {

constexpr uint32_t kPartialHueTileFlag = 0x40000;
constexpr uint16_t kPartialHueWord = 0x8000;

// A death frame: the body's (or an equipment animation's) frame of the fall the corpse shows.
struct DeathFrame {
    // Kept beside the frame because the palette is read from it when the frame is drawn.
    AnimRecord record;
    AnimFrame frame;
    AnimMirror mirror = AnimMirror::No;
};

// False when the frame cannot be loaded or is not valid; the mirror is set even then, so the
// result must be checked before *out is used.
bool LoadDeathFrame(int32_t body, int32_t direction, DeathFrame* out) {
    const AnimSelection s = SelectCorpseAnimation(body, direction);
    out->mirror = AnimMirrorOf(direction);
    return LoadAnimFrame(s.fileSet, s.record, s.frame, &out->record, &out->frame) && out->frame.Valid();
}

// The frame's rectangle at an anchor (view pixels); a frame reaching below its anchor keeps
// its whole height.
ScreenRect DeathFrameRect(const DeathFrame& d, int32_t ax, int32_t ay) {
    // Mirroring swaps the distances to the two sides: with width 60 and centerX 20, left is ax -
    // 20 plain and ax - 40 mirrored. With height 50 and centerY -10, the rectangle runs from ay -
    // 40 to ay + 10.
    const AnimFrame& f = d.frame;
    const int32_t left = ax - (d.mirror == AnimMirror::Yes ? f.width - f.centerX : f.centerX);
    return ScreenRect{left, ay - f.centerY - f.height, left + f.width, f.centerY >= 0 ? ay : ay - f.centerY};
}

// Gives view pixels before scrolling: columnKey 10, rowKey 20 and z 5 give (221, 440). One step of
// z lifts the corpse 4 pixels.
void CorpseAnchor(const CCorpse* c, int32_t* ax, int32_t* ay) {
    *ax = c->columnKey * 22 + 1;
    *ay = c->rowKey * 22 - c->z * 4 + 20;
}

int32_t AnimationOf(const CObj* item) { return GetItemTileData(item->graphic).animation; }

const ArtTable* CorpseRemap() { return GetArtTable(ArtTableId::Corpse); }

// The corpse remap's default hue of an id, or 0.
uint16_t CorpseRemapHue(int32_t id) {
    const ArtTable* t = CorpseRemap();
    // The range test comes before the cast, which would otherwise wrap 65536 to entry 0.
    if (!t || id < 0 || id > 0xFFFF || !t->Has(static_cast<uint16_t>(id))) return 0;
    return static_cast<uint16_t>(t->GetHue(static_cast<uint16_t>(id)));
}

LayerOrder CorpseLayerOrder(const CCorpse* c) {
    const CObj* robe = CorpseLayerItem(c, 13);
    if (robe) {
        const int32_t anim = AnimationOf(robe);
        if (anim >= 921 && anim <= 925 && GetContentFeatures().NewerContent()) return LayerOrder::B;
    }
    return LayerOrder::A;
}

}  // namespace

// Starts from an empty rectangle at the anchor, which stays when the body is 1000 or above or has
// no frame. A human body's rectangle then grows to enclose its equipment frames.
void CCorpse::ComputeBounds() {
    int32_t ax = 0, ay = 0;
    CorpseAnchor(this, &ax, &ay);
    anchorY = ay;
    drawCellShift = 0;
    rect = ScreenRect{ax, ay, ax, ay};
    const int32_t body = amount;  // a corpse's amount holds the dead body
    DeathFrame d;
    if (body >= 1000 || !LoadDeathFrame(body, direction, &d)) return;
    rect = DeathFrameRect(d, ax, ay);
    // Counts in 44-pixel cells how far the body reaches right of its anchor: 70 pixels give 92 /
    // 44 = 2, while a reach of exactly 44 gives 0. Equipment is added later and does not change
    // the shift.
    const int32_t reach = rect.right - ax + 22;
    drawCellShift = reach > 44 ? reach / 44 : 0;
    if (!BodyTypeTable::IsHuman(body)) return;
    for (int32_t layer = 1; layer < kLayers; ++layer) {
        if (layer == 21) continue;
        const CObj* item = CorpseLayerItem(this, layer);
        if (!item) continue;
        const int32_t anim = AnimationOf(item);
        if (anim < 400 || anim > 999) continue;
        DeathFrame e;
        if (!LoadDeathFrame(anim, direction, &e)) continue;
        const ScreenRect r = DeathFrameRect(e, ax, ay);
        rect.left = std::min(rect.left, r.left);
        rect.top = std::min(rect.top, r.top);
        rect.right = std::max(rect.right, r.right);
        rect.bottom = std::max(rect.bottom, r.bottom);
    }
}

void DrawCorpseObject(CCorpse* corpse, const ScreenRect& clip) {
    const int32_t body = corpse->amount;
    uint16_t hue = corpse->drawHue;
    if (hue == 0) hue = CorpseRemapHue(body);
    if (body >= 1000) return;
    // The dying mobile plays its death before its corpse is shown.
    if (HasCorpseLink(corpse->serial, 0)) return;
    if (corpse->serverFlags & ServerFlags::kHidden) hue = kHiddenHue;
    int32_t ax = 0, ay = 0;
    CorpseAnchor(corpse, &ax, &ay);
    // The lower part of a tall corpse belongs to its big-image pieces, drawn from the cells
    // further down the screen.
    ScreenRect c = clip;
    // ay is in view pixels and the clip in screen pixels, hence the scroll is subtracted before
    // they are compared.
    if (!IsDrawingBigImagePiece()) c.bottom = std::min(c.bottom, ay - GraphicManager::GetViewScrollY());
    DeathFrame d;
    if (!LoadDeathFrame(body, corpse->direction, &d)) return;
    const bool dead = PlayerIsDead();
    if (dead) hue = kHiddenHue;
    DrawAnimFrame(d.mirror, hue, ax, ay, c, d.record.Palette(), d.frame);
    if (!BodyTypeTable::IsHuman(body)) return;
    // Equipment is painted over the body in this order, so later layers cover earlier ones; the
    // table depends on the facing and on the robe.
    const uint8_t* order = GetLayerOrder(CorpseLayerOrder(corpse), corpse->direction & 7);
    for (int32_t i = 0; i < 25; ++i) {
        const int32_t layer = order[i];
        if (layer == 21 || layer == 25) continue;
        const CObj* item = CorpseLayerItem(corpse, layer);
        if (!item) continue;
        const int32_t anim = AnimationOf(item);
        if (anim < 400 || anim > 999) continue;
        DeathFrame e;
        if (!LoadDeathFrame(anim, corpse->direction, &e)) continue;
        // For a dead player the item stays in this hue without the partial-hue bit, so it is
        // greyed whole.
        uint16_t itemHue = kHiddenHue;
        if (!dead) {
            itemHue = item->drawHue ? item->drawHue : CorpseRemapHue(anim);
            // The top bit travels inside the hue word: hue 0x21 becomes 0x8021.
            if (GetItemTileData(item->graphic).flags & kPartialHueTileFlag) itemHue |= kPartialHueWord;
        }
        DrawAnimFrame(e.mirror, itemHue, ax, ay, c, e.record.Palette(), e.frame);
    }
}

void CObj::Draw(const ScreenRect& clip) { DrawWorldObject(this, clip); }
void CCorpse::Draw(const ScreenRect& clip) { DrawCorpseObject(this, clip); }
