#include "gumps/tooltip_gump.h"

#include <algorithm>

#include "core/option_tables.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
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
        if (b / height > 1) break;
        if (b + kWidthStep > std::max(screenWidth, kStartWidth)) break;
        b += kWidthStep;
    }
    return b;
}

CTooltipGump::CTooltipGump(int32_t px, int32_t py, const CWideString& text) {
    nameTag = "tooltip gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    const std::u16string raw = text.GetText() ? std::u16string(text.GetText()) : std::u16string();
    const std::u16string html = WrapText(raw, Options().toolTipFont);
    const int32_t colour = Options().toolTipTextColor & 0x7FFF;

    // Without the unicode fonts (a layer started without them) the box stays one empty line.
    const bool fonts = UnicodeFontsLoaded();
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
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "tooltip frame0");
    DrawTiledRect(0, 0, width, height, kBackgroundArt, frames[0], TileMode::Checker);

    box = new HTMLBox(this, 0, kBoxFlags, 0, true);
    if (fonts) box->SetHTML(html.c_str(), colour);
    box->SetRect(2, 2, std::max(width - 4, 1), std::max(height - 4, 1));
    CGumpManager::AddGump(this, nullptr, 1);
}

void CTooltipGump::OnLButtonDown(int32_t, int32_t) { BringToFront(false); }

void CTooltipGump::OnRButtonUp(int32_t px, int32_t py) { CloseOnRightClick(this, px, py); }
