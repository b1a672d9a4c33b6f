/*
 * Puts a house-design marker into the world and takes it out again, with `detached` telling Hide,
 * Show and the destructor which state it is in, and reports the tile as translucent only while its
 * own Draw runs.
 */
#include "world/house_preview_component.h"

#include "world/draw_item.h"
#include "world/art_table.h"
#include "world/house_design.h"

namespace {
constexpr uint32_t kTranslucentFlag = 0x8;
constexpr uint16_t kMarkerArt = 0x4000 + HousePreviewComponent::kGraphic;
}  // namespace

HousePreviewComponent::HousePreviewComponent(int16_t atX, int16_t atY, int16_t atZ, uint16_t markerHue) {
    graphic = kGraphic;
    graphicIncrement = 0;
    drawGraphic = static_cast<uint16_t>(RemapId(ArtTableId::Art, kMarkerArt) & 0x3FFF);
    hue = markerHue;
    drawHue = markerHue;
    PlaceInWorld(atX, atY, atZ);
}

HousePreviewComponent::~HousePreviewComponent() {
    if (!detached) {
        InvalidateDrawItem(this);
        Unlink();
    }
    HouseDesign::ForgetMarker(this);
}

uint32_t HousePreviewComponent::GetTileFlags() const {
    const uint32_t flags = CObj::GetTileFlags();
    return drawing_ ? flags | kTranslucentFlag : flags;
}

void HousePreviewComponent::Draw(const ScreenRect& clip) {
    // GetTileFlags adds the translucent bit only between these two assignments, so a caller asking
    // for the flags outside a draw gets the base flags unchanged.
    drawing_ = true;
    CObj::Draw(clip);
    drawing_ = false;
}

void HousePreviewComponent::Hide() {
    if (detached) return;
    InvalidateDrawItem(this);
    Unlink();
}

void HousePreviewComponent::Show() {
    if (!detached) {
        InvalidateDrawItem(this);
        return;
    }
    PlaceInWorld(x, y, z);
    InvalidateDrawItem(this);
}
