#include "gumps/text_popup_gump.h"

#include <algorithm>
#include <strings.h>

#include "core/config.h"
#include "core/language_manager.h"
#include "core/option_tables.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_services.h"
#include "gumps/mouse_manager.h"

namespace {

constexpr uint16_t kDefaultTextColour = 0x7FFF;
constexpr int32_t kDefaultFont = 1;
constexpr int32_t kLineStep = 14;

struct PopupState {
    uint16_t textColour = kDefaultTextColour;
    int32_t font = kDefaultFont;
    int32_t rememberedX = 0, rememberedY = 0;
    bool languageChecked = false;
};
PopupState g_popup;

int32_t ArtW(int32_t art) {
    int32_t w = 0, h = 0;
    gumpsvc::GetGumpArtSize(art, w, h);
    return std::max(w, 0);
}
int32_t ArtH(int32_t art) {
    int32_t w = 0, h = 0;
    gumpsvc::GetGumpArtSize(art, w, h);
    return std::max(h, 0);
}

// A gump art repeated along one edge of the face, cut at the edge's end.
void TileEdge(int32_t art, bool horizontal, int32_t x, int32_t y, int32_t length, uint16_t* block) {
    const int32_t step = horizontal ? ArtW(art) : ArtH(art);
    if (step <= 0 || length <= 0) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    const ScreenRect clip = horizontal ? ScreenRect{x, y, x + length, bh} : ScreenRect{x, y, bw, y + length};
    for (int32_t at = 0; at < length; at += step)
        DrawGumpArtClipped(&SpanCopy, art, clip, horizontal ? x + at : x, horizontal ? y : y + at,
                           PixelBlockPixels(block), bw, bh);
}

}  // namespace

CTextPopupGump::CTextPopupGump(int32_t px, int32_t py, int32_t w, int32_t h, const std::u16string& value)
    : text(value) {
    nameTag = "text popup gump";
    x = normalX = px;
    y = normalY = py;
    width = stride = std::clamp(w, 1, 0x7fff);
    height = std::clamp(h, 1, 0x7fff);
    const int32_t a = ArtW(kVerticalEdgeArt), b = ArtH(kHorizontalEdgeArt), s = ArtW(kScrollBarArt);
    textRect = ScreenRect{a + s, b, std::max(a + s, width - a), std::max(b, height - b)};
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "text popup frame0");
    Paint();
    CGumpManager::AddGump(this, nullptr, 1);
    dragging = 0;
    if (Options().popupHelpSticky) MoveTo(g_popup.rememberedX, g_popup.rememberedY, true, true);
}

CTextPopupGump::~CTextPopupGump() {
    if (CGumpManager::GetHelpTextGump() == this) CGumpManager::SetHelpTextGump(nullptr);
}

void CTextPopupGump::Paint() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    uint16_t* px = PixelBlockPixels(block);
    std::fill(px, px + size_t(width) * size_t(height), uint16_t(0));
    const int32_t a = ArtW(kVerticalEdgeArt), b = ArtH(kHorizontalEdgeArt);
    TileEdge(kHorizontalEdgeArt, true, 0, 0, width, block);
    TileEdge(kHorizontalEdgeArt, true, 0, height - b, width, block);
    TileEdge(kVerticalEdgeArt, false, 0, b, height - 2 * b, block);
    TileEdge(kVerticalEdgeArt, false, width - a, b, height - 2 * b, block);
    scroll = std::clamp(scroll, 0, maxScroll);
    if (text.empty()) return;
    if (!UnicodeFontsLoaded()) LoadUnicodeFont();
    if (!UnicodeFontsLoaded()) return;
    const int32_t saved = UnicodeGetFont();
    UnicodeSetFont(std::clamp(g_popup.font, 0, 2));
    const int32_t boxW = textRect.right - textRect.left, boxH = textRect.bottom - textRect.top;
    int32_t widest = 0, textH = 0, third = 0;
    UnicodeCalcInfoWrapped(text.c_str(), std::max(boxW, 1), &widest, &textH, &third);
    maxScroll = std::max(textH - boxH, 0);
    scroll = std::clamp(scroll, 0, maxScroll);
    UnicodeDrawTextWrapped(px, std::max(boxW, 1), width, text.c_str(), textRect.left, textRect.top - scroll,
                           g_popup.textColour, textRect, TextAlign::Left);
    UnicodeSetFont(saved);
}

void CTextPopupGump::ThumbMoved(int32_t position, int32_t range) {
    if (range <= 0) return;
    scroll = int32_t(int64_t(maxScroll) * std::clamp(position, 0, range) / range);
    Paint();
}

void CTextPopupGump::ScrollStep(int32_t direction) {
    scroll += direction < 0 ? -kLineStep : kLineStep;
    Paint();
}

void CTextPopupGump::Draw(const ScreenRect& clip) {
    if (visible) DrawFrameZero(this, clip);
}

bool CTextPopupGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CTextPopupGump::OnLButtonDown(int32_t px, int32_t py) {
    dragging = 1;
    dragStartX = px;
    dragStartY = py;
}

void CTextPopupGump::OnLButtonUp(int32_t, int32_t) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
}

void CTextPopupGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (dragging) MoveBy(px - dragStartX, py - dragStartY, true, true);
    g_popup.rememberedX = x;
    g_popup.rememberedY = y;
}

bool CTextPopupGump::KeepsOpen(CGump* gump) {
    auto* popup = dynamic_cast<CTextPopupGump*>(gump);
    return popup != nullptr && popup->dragging != 0;
}

namespace PopupHelp {
void SetSticky(int32_t on) { Options().popupHelpSticky = on != 0 ? 1 : 0; }
void SetTextColour(int32_t colour) { g_popup.textColour = uint16_t(colour & 0x7fff); }
void SetFont(int32_t font) { g_popup.font = std::clamp(font, 0, 2); }
uint16_t TextColour() { return g_popup.textColour; }
int32_t Font() { return g_popup.font; }
void SetRememberedPosition(int32_t px, int32_t py) {
    g_popup.rememberedX = px;
    g_popup.rememberedY = py;
}
void GetRememberedPosition(int32_t& px, int32_t& py) {
    px = g_popup.rememberedX;
    py = g_popup.rememberedY;
}
void Reset() { g_popup = PopupState{}; }
}  // namespace PopupHelp

void CheckLanguageIsEnglish() {
    if (g_popup.languageChecked) return;
    g_popup.languageChecked = true;
    LanguageManager::startup();
    const char* name = LanguageManager::getLanguageName();
    const bool english = name != nullptr && strcasecmp(name, "english") == 0;
    // The configuration's PopupHelpEnabled directive has the last word.
    if (Config().popupHelpActive) return;
    Options().popupHelpEnabled = english ? 0 : 1;
}

void ResetLanguageCheck() { g_popup.languageChecked = false; }
