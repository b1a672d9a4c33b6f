/*
 * Builds the help text popup out of chat widgets and lets the user scroll and drag it. The popup
 * draws no pixels itself: a text box, a scroll bar and four edges are its children, and it passes
 * scroll notices between the first two. Text colour, font and the one-time language check sit in
 * g_popup, while the sticky flag and the remembered place live in the options and the desktop
 * layout. A drag writes that place, and the constructor of a later popup reads it when the sticky
 * option is on.
 */
#include "gumps/text_popup_gump.h"

#include <algorithm>
#include <strings.h>

#include "core/config.h"
#include "core/language_manager.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "gumps/desktop_state.h"
#include "gumps/gump_manager.h"
#include "graphics/gump_art.h"
#include "gumps/mouse_manager.h"

namespace {

constexpr uint16_t kDefaultTextColour = 0x7FFF;
constexpr int32_t kDefaultFont = 1;
constexpr int32_t kTextBackground = 0;

struct PopupState {
    uint16_t textColour = kDefaultTextColour;
    int32_t font = kDefaultFont;
    bool languageChecked = false;
};
PopupState g_popup;

}  // namespace

CTextPopupGump::CTextPopupGump(int32_t px, int32_t py, int32_t w, int32_t h, const std::u16string& value) {
    nameTag = "text popup gump";
    x = normalX = px;
    y = normalY = py;
    width = stride = std::clamp(w, 1, 0x7fff);
    height = std::clamp(h, 1, 0x7fff);
    AllocFrameTable(1);  // no pixels of its own: only the children are drawn

    // Wrapped, not selectable, one line: the help text.
    textBox = new ChatTextBox(this, true, false, 1, 0, kTextBackground);
    scrollBar = new ChatScrollBar(this);
    topEdge = new ChatBorder(this);
    bottomEdge = new ChatBorder(this);
    leftEdge = new ChatBorder(this);
    rightEdge = new ChatBorder(this);
    textBox->AddLine(value, g_popup.textColour);

    // The edges take their thickness from the art and the text box gets what is left. With a = 4,
    // b = 5, s = 15 and a popup of 160 by 100, the text starts at (19, 5) and is 137 wide and 90
    // high.
    const int32_t a = GumpArtSize(kVerticalEdgeArt).w, b = GumpArtSize(kHorizontalEdgeArt).h,
                  s = GumpArtSize(kScrollBarArt).w;
    topEdge->SetEdge(false, kHorizontalEdgeArt, 0, 0, width);
    bottomEdge->SetEdge(false, kHorizontalEdgeArt, 0, height - b, width);
    leftEdge->SetEdge(true, kVerticalEdgeArt, 0, b, height - 2 * b);
    rightEdge->SetEdge(true, kVerticalEdgeArt, width - a, b, height - 2 * b);
    scrollBar->SetHeight(a, b, height - 2 * b);
    textBox->SetRect(a + s, b, width - 2 * a - s, height - 2 * b);
    textBox->SetScrollPos(0);

    CGumpManager::AddGump(this, nullptr, 1);
    dragging = 0;
    if (Options().popupHelpSticky) {
        // The one remembered place: the desktop layout file saves and loads it.
        const DesktopLayout::State& desk = DesktopLayout::Get();
        MoveTo(desk.helpPopupX, desk.helpPopupY, true, true);
    }
}

// The children go with the popup (the gump layer deletes a gump's children with it).
CTextPopupGump::~CTextPopupGump() {
    // Only the registered popup clears the entry, so deleting some other popup leaves the
    // registration alone.
    if (CGumpManager::GetHelpTextGump() == this) CGumpManager::SetHelpTextGump(nullptr);
}

std::u16string CTextPopupGump::Text() const {
    if (!CGump::IsAlive(textBox) || textBox->Lines().empty()) return {};
    return textBox->Lines().front().text;
}

void CTextPopupGump::ThumbMoved(int32_t position, int32_t range, ChatScrollBar*) {
    if (CGump::IsAlive(textBox)) textBox->ScrollToRatio(position, range);
}

void CTextPopupGump::ScrollStep(int32_t direction, ChatScrollBar*) {
    if (CGump::IsAlive(textBox)) textBox->ScrollLine(direction != 0);
}

void CTextPopupGump::ScrollChanged(int32_t position, int32_t range, int32_t) {
    if (CGump::IsAlive(scrollBar)) scrollBar->SetThumbPosition(position, range);
}

void CTextPopupGump::Draw(const ScreenRect& clip) {
    if (visible) DrawWithChildren(clip);
}

bool CTextPopupGump::HitTest(int32_t px, int32_t py) {
    for (CGump* child = firstChild; child != nullptr; child = child->nextSibling) {
        // The walk ends at a dead child, because its nextSibling could not be trusted either.
        // Points that meet no child miss the popup.
        if (!CGump::IsAlive(child)) break;
        if (child->visible && child->HitTest(px - child->x, py - child->y)) return true;
    }
    return false;
}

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
    // The start point is not advanced after a move, so px and py must be relative to the popup:
    // pressed at 10 and dragged to 14, it moves by 4 and the pointer is over 10 again.
    if (dragging) MoveBy(px - dragStartX, py - dragStartY, true, true);
    PopupHelp::SetRememberedPosition(x, y);
}

bool CTextPopupGump::KeepsOpen(CGump* gump) {
    auto* popup = GumpCast<CTextPopupGump>(gump);
    return popup != nullptr && popup->dragging != 0;
}

namespace PopupHelp {
void SetSticky(int32_t on) { Options().popupHelpSticky = on != 0 ? 1 : 0; }
void SetTextColour(int32_t colour) { g_popup.textColour = uint16_t(colour & 0x7fff); }
void SetFont(int32_t font) { g_popup.font = std::clamp(font, 0, 2); }
uint16_t TextColour() { return g_popup.textColour; }
int32_t Font() { return g_popup.font; }
void SetRememberedPosition(int32_t px, int32_t py) {
    DesktopLayout::State& desk = DesktopLayout::Get();
    desk.helpPopupX = px;
    desk.helpPopupY = py;
}
void GetRememberedPosition(int32_t& px, int32_t& py) {
    const DesktopLayout::State& desk = DesktopLayout::Get();
    px = desk.helpPopupX;
    py = desk.helpPopupY;
}
void Reset() {
    // Replacing the whole state also clears languageChecked, so the next CheckLanguageIsEnglish
    // decides afresh. The sticky option is not touched.
    g_popup = PopupState{};
    SetRememberedPosition(0, 0);
}
}  // namespace PopupHelp

void CheckLanguageIsEnglish() {
    if (g_popup.languageChecked) return;
    g_popup.languageChecked = true;
    LanguageManager::startup();
    const char* name = LanguageManager::getLanguageName();
    const bool english = name != nullptr && strcasecmp(name, "english") == 0;
    // The configuration's PopupHelpEnabled directive has the last word.
    if (Config().popupHelpActive) return;
    // A null language name counts as not English and so turns the help on.
    Options().popupHelpEnabled = english ? 0 : 1;
}

void ResetLanguageCheck() { g_popup.languageChecked = false; }
