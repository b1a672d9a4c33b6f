// CTooltipGump: the hover tooltip of the gump layer, a borderless box of centred HTML text whose
// width is chosen so that the text block is about twice as wide as high. Its ground is half
// see-through over the world; where the box lies over another window its ground is drawn whole,
// so that the window's own words do not show between the tooltip's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/wide_string.h"
#include "gumps/gump.h"

class HTMLBox;

class CTooltipGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Tooltip;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBackgroundArt = 9274;
    static constexpr int32_t kBoxFlags = 0x8086;  // outline, no frame, no scroll bar, read-only
    static constexpr int32_t kStartWidth = 65;
    static constexpr int32_t kWidthStep = 16;
    // Texts this long are taken as they come (no centring, no font size).
    static constexpr int32_t kRawTextLength = 1000;

    // Builds, sizes and adds itself as a top-level gump.
    CTooltipGump(int32_t x, int32_t y, const CWideString& text);
    ~CTooltipGump() override;

    // The half see-through ground, or the whole one while another window lies under the box.
    void Draw(const ScreenRect& clip) override;
    // The tooltip stands beside the pointer and never takes the mouse from what lies under it.
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    bool IsClosable() override { return false; }

    // The text as the box gets it: wrapped in centring and the font size of `font` (0..2)
    // unless it is kRawTextLength units or longer.
    static std::u16string WrapText(const std::u16string& text, int32_t font);
    // The width search: from kStartWidth on in steps of kWidthStep until the width is at least
    // twice the height the text lays out to at that width. A text that lays out to no height,
    // and the screen's width, end the search too. `layoutHeight` is the height at a width; the
    // height at the chosen width is left in `height`.
    static int32_t FindWidth(const std::function<int32_t(int32_t)>& layoutHeight, int32_t screenWidth, int32_t& height);

    // True when another visible top-level window meets the box on screen.
    bool OverAnotherWindow();

    // The frames: the ground with every other pixel left out, and the same ground whole.
    static constexpr int32_t kSeeThroughFrame = 0;
    static constexpr int32_t kWholeFrame = 1;

    std::u16string text;  // as given, before wrapping
    GumpRef<HTMLBox> box;
    int32_t textWidth = 0;   // the chosen layout width
    int32_t textHeight = 0;  // the text's height at that width
};
