/*
 * Turns a world object's state into a drawing decision and then into pixels. LookOf settles
 * whether the object shows, its hue and its mode bits, and SpanOpForMode maps those bits to a span
 * operation. DrawWorldObject passes that operation to one of three blitters, after storing the
 * ramp index in the shared SpanHueIndex that the hue operations read. Corpses pass two extra tests
 * first.
 */
#include "graphics/static_draw.h"

#include "core/config.h"
#include "core/option_tables.h"
#include "graphics/graphic_tables.h"
#include "graphics/land_tile.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/transparency_circle.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/pending_world_services.h"
#include "world/tile_data.h"
#include "world/update_range.h"

namespace {
// Not owned, and only compared by address here; it stays set until the next SetHighlightedObject
// call.
const CObj* g_highlighted = nullptr;

constexpr int32_t kHiddenHue = 995;
constexpr int32_t kHighlightHue = 53;
constexpr int32_t kMaxDrawnHue = 60000;

bool PlayerIsDead() {
    CPlayerMobile* p = CObjectManager::GetPlayer();
    return p && p->IsDead();
}
}  // namespace

void SetHighlightedObject(const CObj* object) { g_highlighted = object; }
const CObj* GetHighlightedObject() { return g_highlighted; }

bool IsNeverDrawnGraphic(uint16_t g) {
    return g == 1 || (g >= 8600 && g <= 8610) || g == 8612 || g == 8636;
}

// The switch matches the whole mode, not single bits: tile bit 0x8 plus hue bit 2 gives 0xA, the
// hued blend. An unlisted sum, such as 0x40000 on an unhued object, copies the pixels.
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

ObjectLook LookOf(const CObj* o) {
    ObjectLook look;
    int32_t hue = MakeHue(o->drawHue) & 0x3fff;
    if (IsNeverDrawnGraphic(o->drawGraphic)) return look;
    const bool dim =
        (o->IsDynamic() && (static_cast<const CDynamicObj*>(o)->serverFlags & ServerFlags::kHidden)) || PlayerIsDead();
    // Stored before the art test so that a placeholder can still choose the grey land tile.
    look.dim = dim;
    const uint32_t flags = o->GetTileFlags();
    if (flags & kTileNoDraw) return look;
    if (!o->GetObjectArt()) {
        look.drawn = true;
        look.placeholder = true;
        return look;
    }
    if (hue > kMaxDrawnHue) return look;
    bool outOfRange = false;
    if (GetColorOutOfRange() && !o->IsInUpdateRange()) {
        hue = kHiddenHue;
        outOfRange = true;
    }
    if (dim && !outOfRange) hue = kHiddenHue;
    const bool highlighted = o == g_highlighted;
    // Hue 995 becomes index 994, while the highlight value is used as the index unchanged.
    look.spanHueIndex = highlighted ? kHighlightHue : hue - 1;
    // A dim object drops its tile bits, so hue 995 makes it mode 2, a full recolour. One that is
    // merely out of range keeps them.
    int32_t mode = dim ? 0 : static_cast<int32_t>(flags & 0x60008);
    if (hue != 0 || highlighted) mode |= 2;
    // Replaces the mode instead of adding to it, so 0x10 also wins over a highlight. Dim or
    // out-of-range blood has hue 995 by now and is not censored.
    if (hue == 0 && o->IsBloodGraphic() && Config().censorBlood) mode = 0x10;
    mode |= o->drawMode;
    if (mode & 0x4) return look;
    look.drawn = true;
    look.hue = hue;
    look.mode = mode;
    look.op = SpanOpForMode(mode);
    return look;
}

void DrawWorldObject(CObj* o, const ScreenRect& clip) {
    const ObjectLook look = LookOf(o);
    if (!look.drawn) return;
    const ScreenRect r = o->ScreenRectOf();
    if (look.placeholder) {
        if (look.dim) DrawLandTileGrey(0, r.left, r.top, clip);
        else DrawLandTile(0, r.left, r.top, clip);
        return;
    }
    const RleImage* image = o->GetObjectArt();
    const bool doubled = o->IsDrawnDoubled();
    // A doubled object has to count as clipped, because the unclipped branch draws one copy only.
    const bool clipped = r.left < clip.left || r.top < clip.top || r.right > clip.right || r.bottom > clip.bottom ||
                         doubled;
    SpanHueIndex = look.spanHueIndex;
    const bool circle = !pendingworld::HouseDesignActive() && Options().useCircleTrans && look.op != &SpanBlend25 &&
                        IsUnderTransparencyCircle(o);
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

void DrawCorpseObject(CCorpse* corpse, const ScreenRect& clip) {
    if (corpse->amount >= 1000) return;
    // The dying mobile plays its death before its corpse is shown.
    if (HasCorpseLink(corpse->serial, 0)) return;
    // FIXME: corpses are drawn from the dead body's death frame with the equipment lying in
    // them once the animation frames exist; until then the corpse's item art stands in.
    DrawWorldObject(corpse, clip);
}

void CObj::Draw(const ScreenRect& clip) { DrawWorldObject(this, clip); }
void CCorpse::Draw(const ScreenRect& clip) { DrawCorpseObject(this, clip); }
