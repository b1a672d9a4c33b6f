/*
 * Sizes, paints and shows a tooltip that the mouse passes through. The constructor wraps the text
 * in HTML, lets FindWidth try layouts until the shape is right, paints the ground in two versions
 * and puts an HTMLBox on top. Each Draw then only picks one of the two ready frames, depending on
 * what OverAnotherWindow finds.
 */
#include "gumps/tooltip_gump.h"

#include <algorithm>

#include "core/option_tables.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/gump_simple.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "graphics/display.h"

std::u16string CTooltipGump::WrapText(const std::u16string& text, int32_t font) {
    if (int64_t(text.size()) >= kRawTextLength) return text;
    std::u16string out;
    switch (font) {
    case 0: out = u"<CENTER><BASEFONT SIZE 7>"; break;
    case 2: out = u"<CENTER><BASEFONT SIZE 1>"; break;
    default: out = u"<CENTER><BASEFONT SIZE 4>"; break;
    }
    out += text;
    out += u"</CENTER>";
    return out;
}

int32_t CTooltipGump::FindWidth(const std::function<int32_t(int32_t)>& layoutHeight, int32_t screenWidth,
                                int32_t& height) {
    int32_t b = kStartWidth;
    for (;;) {
        height = layoutHeight(b);
        if (height <= 0) break;
        // Integer division makes this true once the width is at least twice the height. At a
        // height of 40, 65 / 40 is 1, so the search goes on, and 81 / 40 is 2 and ends it. The
        // check for no height must come first, to avoid dividing by zero.
        if (b / height > 1) break;
        // The next step is refused before it is taken, so the height always belongs to the
        // returned width: on a screen 80 wide the result stays 65.
        if (b + kWidthStep > std::max(screenWidth, kStartWidth)) break;
        b += kWidthStep;
    }
    return b;
}

CTooltipGump::CTooltipGump(int32_t px, int32_t py, const CWideString& shown) {
    nameTag = "tooltip gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    text = shown.GetText() ? std::u16string(shown.GetText()) : std::u16string();
    const std::u16string html = WrapText(text, Options().toolTipFont);
    const int32_t colour = Options().toolTipTextColor & 0x7FFF;

    // Without the unicode fonts (a layer started without them) the box stays one empty line.
    const bool fonts = UnicodeFontsLoaded();
    // The measuring document gets the same markup, flags and colour as the box below, so that the
    // measured size suits what is shown.
    HTMLDocument measure(html.c_str(), kBoxFlags, colour);
    textWidth = FindWidth(
        [&](int32_t b) {
            if (!fonts) return int32_t(HTMLDocument::kLineHeight);
            int32_t widest = 0, h = 0;
            measure.Measure(b, &widest, &h, 0, 0, false);
            return h;
        },
        WindowWidth(), textHeight);

    width = stride = textWidth + 6;
    height = std::max(textHeight, 0) + 2;
    AllocFrameTable(2);
    frames[kSeeThroughFrame] = AllocPixelBlock(width, height, "tooltip frame0");
    DrawTiledRect(0, 0, width, height, kBackgroundArt, frames[kSeeThroughFrame], TileMode::Checker);
    frames[kWholeFrame] = AllocPixelBlock(width, height, "tooltip frame1");
    DrawTiledRect(0, 0, width, height, kBackgroundArt, frames[kWholeFrame], TileMode::Plain);

    box = new HTMLBox(this, 0, kBoxFlags, 0, true);
    if (fonts) box->SetHTML(html.c_str(), colour);
    box->SetRect(2, 2, std::max(width - 4, 1), std::max(height - 4, 1));
    CGumpManager::AddGump(this, nullptr, 1);
}

CTooltipGump::~CTooltipGump() { gumpdraw::ForgetTooltip(this); }

bool CTooltipGump::OverAnotherWindow() {
    int32_t ox = 0, oy = 0;
    GumpToScreenCoords(ox, oy);
    const ScreenRect own{ox, oy, ox + width, oy + height};
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (g == this || !g->visible) continue;
        int32_t sx = 0, sy = 0;
        g->GumpToScreenCoords(sx, sy);
        // Bounding rectangles are compared, not pixels, so a window's transparent corner is enough
        // to count.
        if (RectsOverlap(own, ScreenRect{sx, sy, sx + g->width, sy + g->height})) return true;
    }
    return false;
}

void CTooltipGump::Draw(const ScreenRect& clip) {
    // Half see-through, the box would let the words of a window under it show between its
    // own, and the two texts would read as one.
    currentFrame = OverAnotherWindow() ? kWholeFrame : kSeeThroughFrame;
    CGump::Draw(clip);
}

bool CTooltipGump::HitTest(int32_t, int32_t) { return false; }

void CTooltipGump::OnLButtonDown(int32_t, int32_t) { BringToFront(false); }

void CTooltipGump::OnRButtonUp(int32_t px, int32_t py) { CloseOnRightClick(this, px, py); }
