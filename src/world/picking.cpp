/*
 * Finds the draw item under a screen point by walking the view cells against the draw order and
 * asking each candidate whether its own pixels cover the point. Both searches first add the view
 * scroll, because item rectangles are held in view pixels. In the object search a rectangle test
 * rejects most items cheaply, then ItemHit picks the pixel test by kind: the diamond for land,
 * animation frames for corpses and figures, the art image for other objects. The land search needs
 * no pixel test and compares distances to rectangle centres instead.
 */
#include "world/picking.h"

#include <cstdlib>

#include "graphics/anim_frames.h"
#include "world/anim_select.h"
#include "world/draw_item.h"
#include "world/draw_map.h"
#include "graphics/graphic_tables.h"
#include "world/mobile_draw.h"
#include "core/option_tables.h"
#include "world/transparency_circle.h"
#include "world/visibility.h"
#include "world/world_figures.h"
#include "world/objects.h"
#include "graphics/skip_draw_handler.h"
#include "world/house_design.h"

namespace {

// Matches two fixed pointer values that the list walks treat as the end of a list and never
// dereference. Null is not matched, so callers test for it separately.
bool IsPointerPattern(const CDrawItem* p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return v == CDrawItem::kFreedPattern || v == 0xdddddddd;
}

// Left and top edges count as inside, right and bottom do not: a span of 10 to 54 covers the 44
// columns 10..53, and adjoining rectangles share no pixel.
bool Contains(const ScreenRect& r, int32_t px, int32_t py) {
    return r.left <= px && px < r.right && r.top <= py && py < r.bottom;
}

bool HitCorpse(const MobileFigure& f, int32_t px, int32_t py) {
    if (f.body >= 1000) return false;
    const AnimSelection s = SelectCorpseAnimation(f.body, f.direction);
    AnimRecord rec;
    AnimFrame frame;
    if (!LoadAnimFrame(s.fileSet, s.record, s.frame, &rec, &frame)) return false;
    // Cells lie 22 pixels apart and each step of z lifts the frame by 4 pixels: rowKey 10 with z 5
    // gives 220 - 20 + 20 = 220.
    const int32_t ax = f.columnKey * 22 + 1;
    const int32_t ay = f.rowKey * 22 - f.z * 4 + 20;
    return HitTestAnimFrame(px, py, AnimMirrorOf(f.direction), ax, ay, frame);
}

bool HitItemArt(const CDrawItem* item, const ObjectPickInfo& info, int32_t px, int32_t py) {
    if (IsNeverDrawnGraphic(info.graphic)) return false;
    const int32_t dx = px - item->rect.left, dy = py - item->rect.top;
    const RleImage* image =
        info.artGraphic >= 0 && info.artGraphic < 0x4000 ? GetArtImage(0x4000 + info.artGraphic) : nullptr;
    // With no art image to test, the item answers to the land diamond at its rectangle's corner.
    if (!image) return InLandDiamond(dx, dy);
    if (RleGetPixel(image, dx, dy) != 0) return true;
    // A doubled item has a second copy 5 pixels right and down, so the point (12, 9) also hits
    // when image pixel (7, 4) is set.
    return info.drawnDoubled && RleGetPixel(image, dx - 5, dy - 5) != 0;
}

// The item's own pixel test; `px`, `py` in view pixels inside its rectangle.
bool ItemHit(CDrawItem* item, int32_t px, int32_t py, PickLand land) {
    if (item->IsLand()) {
        if (land == PickLand::Ignore) return false;
        // Land exactly at the cutoff height can still be picked; only higher land is passed over.
        if (Visibility::BelowLandCutoffOn() && item->z > Visibility::BelowLandHeight()) return false;
        const int32_t dx = static_cast<uint16_t>(px - item->rect.left);
        const int32_t dy = static_cast<uint16_t>(py - item->rect.top);
        return InLandDiamond(dx, dy);
    }
    if (!item->IsObject()) return false;
    ObjectPickInfo info;
    const bool haveInfo = PickInfoOfWorldObject(item, &info);
    const auto* object = dynamic_cast<const CObj*>(item);
    if (object && !HouseDesign::IsActive() && Options().useCircleTrans && IsUnderTransparencyCircle(object))
        return false;
    if (haveInfo && (info.drawModeBits == 8 || info.drawModeBits == 4)) return false;

    MobileFigure figure;
    if (FigureOfWorldObject(item, &figure)) {
        if (figure.kind == MobileFigure::Kind::Corpse) return HitCorpse(figure, px, py);
        if (figure.body >= 1000) return false;
        // The seated test must come before the pixel lookup, which uses the seat row that test
        // found.
        if (IsFigureSeated(figure, item)) return SeatedFigurePixelAt(figure, px, py) != 0;
        return FigureHitTest(figure, px, py);
    }
    return haveInfo && HitItemArt(item, info, px, py);
}

}  // namespace

bool IsNeverDrawnGraphic(int32_t graphic) {
    return graphic == 1 || (graphic >= 8600 && graphic <= 8610) || graphic == 8612 || graphic == 8636;
}

// The bounds are exclusive. Row 0 keeps only columns 21 and 22, while rows 21 and 22 keep all 44
// columns, 0..43.
bool InLandDiamond(int32_t dx, int32_t dy) {
    const int32_t sum = dx + dy, diff = dy - dx;
    return 20 < sum && sum < 66 && -23 < diff && diff < 23;
}

CDrawItem* PickObjectAtScreenPoint(int32_t x, int32_t y, PickLand land) {
    const int32_t px = x + GraphicManager::GetViewScrollX();
    const int32_t py = y + GraphicManager::GetViewScrollY();
    const uint16_t* order = DrawMapThingie::ViewCellOrder();
    // The order array lists cells as they are drawn, so counting down meets the topmost cell first
    // and the first hit is the answer.
    for (int32_t i = DrawMapThingie::kViewCellCount - 1; i >= 0; --i) {
        CDrawItem* item = DrawMapThingie::ViewCell(order[i]);
        if (!item || IsPointerPattern(item)) continue;
        // From the last drawn (topmost) item of the cell back to the first.
        int32_t guard = 0;
        while (item->next && !IsPointerPattern(item->next) && ++guard < 100000) item = item->next;
        for (; item && !IsPointerPattern(item); item = item->prev) {
            if (!Contains(item->rect, px, py)) continue;
            if (item->IsHidden() || item->IsBigMobComponent() || item->IsMissile()) continue;
            if (ItemHit(item, px, py, land)) return item;
        }
    }
    return nullptr;
}

CDrawItem* GetLandTileAtScreenPoint(int32_t x, int32_t y) {
    const int32_t px = x + GraphicManager::GetViewScrollX();
    const int32_t py = y + GraphicManager::GetViewScrollY();
    const uint16_t* order = DrawMapThingie::ViewCellOrder();
    CDrawItem* best = nullptr;
    int32_t bestDistance = 9999;
    for (int32_t i = DrawMapThingie::kViewCellCount - 1; i >= 0; --i) {
        for (CDrawItem* item = DrawMapThingie::ViewCell(order[i]); item && !IsPointerPattern(item); item = item->next) {
            if (!item->IsLand() || !Contains(item->rect, px, py)) continue;
            const ScreenRect& r = item->rect;
            const int32_t d = std::abs(px - ((r.left + r.right) >> 1)) + std::abs(py - ((r.top + r.bottom) >> 1));
            // The strict comparison keeps the tile met first when distances are equal. For a
            // rectangle 100..144 by 200..244 the centre is (122, 222), so the point (130, 220) is
            // 8 + 2 = 10 away.
            if (d < bestDistance) {
                bestDistance = d;
                best = item;
            }
        }
    }
    return best;
}
