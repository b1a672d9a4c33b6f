#include "world/compose.h"

#include <cstring>

#include "graphics/back_buffer.h"
#include "graphics/dirty_rects.h"
#include "world/draw_item.h"
#include "world/draw_map.h"
#include "graphics/graphic_tables.h"
#include "core/option_tables.h"
#include "world/light.h"
#include "graphics/frame_host.h"
#include "world/multi_preview.h"
#include "world/visibility.h"
#include "graphics/skip_draw_handler.h"

namespace {

constexpr uint32_t kFoliageFlag = 0x20000;

bool IsPointerPattern(const CDrawItem* p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return v == CDrawItem::kFreedPattern || v == 0xdddddddd;
}

// The base pointer that makes screen pixel (x, y) of `rect` sit at base + y * W + x without
// wrapping: rectangles in the list never straddle the ring's wrap point.
uint16_t* RingBaseFor(BackBuffer& bb, const ScreenRect& rect) {
    const int64_t w = bb.Width();
    const int64_t total = bb.PixelCount();
    int64_t offset = bb.RingOffset();
    if (int64_t(rect.top) * w + rect.left >= total - bb.RingOffset()) offset -= total;
    // Kept as an address computation: the rectangle's own pixels are all inside the buffer.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uintptr_t>(bb.Pixels()) +
                                       static_cast<uintptr_t>(offset * int64_t(sizeof(uint16_t))));
}

}  // namespace

void DrawWorldRect(const ScreenRect& rect) {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.Pixels()) return;
    SetBlitTarget(RingBaseFor(bb, rect), bb.Pitch(), 0);

    const int32_t sx = GraphicManager::GetViewScrollX();
    const int32_t sy = GraphicManager::GetViewScrollY();
    const ScreenRect view{rect.left + sx, rect.top + sy, rect.right + sx, rect.bottom + sy};

    if (Visibility::BelowLandCutoffOn()) {
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            bb.ForRowSegment(rect.left, y, rect.Width(), [](uint16_t* dst, int32_t, int32_t n) {
                std::memset(dst, 0, sizeof(uint16_t) * static_cast<size_t>(n));
            });
    }

    const uint16_t* order = DrawMapThingie::ViewCellOrder();
    for (int32_t i = 0; i < DrawMapThingie::kViewCellCount; ++i) {
        for (CDrawItem* item = DrawMapThingie::ViewCell(order[i]); item && !IsPointerPattern(item); item = item->next) {
            const ScreenRect& r = item->rect;
            if (r.top > view.bottom || r.bottom < view.top || r.left > view.right || r.right < view.left) continue;
            if (!item->IsHidden()) {
                item->Draw(rect);
            } else if (item->IsObject() && (item->GetTileFlags() & kFoliageFlag)) {
                DrawTranslucentFoliage(item, rect);
            }
        }
    }
}

void ComposeFrame() {
    CMultiPreview* preview = CMultiPreview::Instance();
    if (preview != nullptr && preview->HasSet()) {
        int32_t tx = 0, ty = 0;
        if (GetFrameHost().PreviewTileUnderMouse(tx, ty)) preview->PlaceAt(tx, ty);
    }

    BackBuffer& bb = TheBackBuffer();
    const ScreenRect screen{0, 0, GraphicManager::GetScreenWidth(), GraphicManager::GetScreenHeight()};
    if (bb.Pixels()) {
        for (int32_t i = 0; i < DirtyRectList::Count(); ++i) {
            ScreenRect r = DirtyRectList::At(i).Intersect(screen).Intersect(bb.Bounds());
            if (r.IsEmpty()) continue;
            DrawWorldRect(r);
            if (Options().coloredLighting)
                ColoredLightPass(r);
            else
                MonochromeLightPass(r);
        }
        SetBlitTarget(bb.Pixels(), bb.Pitch(), bb.Height());
    }
    DirtyRectList::SetWholeScreenInvalid(false);
    DirtyRectList::Empty();

    if (preview != nullptr && preview->HasSet()) {
        DirtyRectList::SetPreviewRedraw(true);
        CMultiPreview::DeleteAll();
        DirtyRectList::SetPreviewRedraw(false);
    }
}
