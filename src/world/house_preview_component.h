// A floor marker of house design: a translucent tile standing where an upper floor of the
// foundation has no floor piece yet. The design state owns the markers; a marker leaves the
// design's list when it is destroyed, whoever destroys it (the world's clear releases the
// placed ones).
#pragma once
#include <cstdint>

#include "world/objects.h"

class HousePreviewComponent : public CObj {
public:
    static constexpr uint16_t kGraphic = 1174;
    // Placed in the world at once.
    HousePreviewComponent(int16_t atX, int16_t atY, int16_t atZ, uint16_t markerHue);
    ~HousePreviewComponent() override;
    // Drawn as any object, but always translucent.
    void Draw(const ScreenRect& clip) override;
    uint32_t GetTileFlags() const override;

    // Out of the draw lists, and back to its own place.
    void Hide();
    void Show();
    bool IsShown() const { return !detached; }

private:
    bool drawing_ = false;
};
