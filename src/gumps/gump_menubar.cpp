#include "gumps/gump_menubar.h"

#include <algorithm>
#include <string_view>

#include "core/app.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "core/session_view.h"
#include "graphics/unicode_font.h"
#include "gumps/context_help.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "gumps/gump_host.h"
#include "gumps/gump_simple.h"
#include "gumps/mouse_manager.h"
#include "net/speech_senders.h"
#include "platform/clock.h"

GumpRef<CTextButtonGump> MenuBarHelpButton;

namespace {

constexpr int32_t kBarWidth = 610;
constexpr int32_t kBarHeight = 27;
constexpr int32_t kStubWidth = 30;
constexpr int32_t kBarFrameArt = 5054;

GumpRef<CMenuBarGump> g_menuBar;

struct TooltipTracking {
    GumpRef<CGump> lastGump;
    CWideString lastText;
    uint32_t since = 0;
    // A mouse button was pressed since the pointer came to this gump and text: the tooltip
    // stays away until the pointer leaves them.
    bool dismissed = false;
    // The text of the tooltip the last draw call made, empty when it made none.
    CWideString shown;
    // The tooltip window kept on screen while the hover lasts.
    GumpRef<CTooltipGump> kept;
};
TooltipTracking g_tooltip;

void OpenRadar(CGump*) { CGumpManager::OpenGump(nullptr, 5010, nullptr, false, false); }
void OpenPaperdoll(CGump*) { GetGumpHost().RequestOwnPaperdoll(); }
void OpenBackpack(CGump*) { GetGumpHost().OpenBackpack(); }
void OpenJournal(CGump*) { CGumpManager::OpenGump(nullptr, 7, nullptr, false, false); }
void OpenSkills(CGump*) { GetGumpHost().RequestSkills(); }
void AskForHelp(CGump*) { SendHelpRequest(); }
void OpenHelp(CGump*) { OpenOrRaiseContextHelp(); }

struct BarButton {
    int32_t art;
    int32_t cliloc;  // 0: the caption "< ? >"
    ButtonCallback action;
};
// Each button has a tooltip of its own (CMenuBarGump::kFirstTooltip + its place): four of them
// share one art and three another, so the art's text could not say what any of them does.
constexpr BarButton kButtons[7] = {
    {2443, 3000430, &OpenRadar},   {2445, 3001020, &OpenPaperdoll}, {2445, 3000431, &OpenBackpack},
    {2445, 3000129, &OpenJournal}, {2443, 3000130, &OpenSkills},    {2443, 3000134, &AskForHelp},
    {2443, 0, &OpenHelp},
};

}  // namespace

CMenuBarGump* CMenuBarGump::Current() { return g_menuBar; }

CMenuBarGump::CMenuBarGump() {
    nameTag = "menubar";
    width = kBarWidth;
    height = kBarHeight;
    stride = width;
    visible = CurrentSession().InWorld();
    AllocFrameTable(2);
    frames[0] = AllocPixelBlock(kBarWidth, kBarHeight, "dumb frame0");
    frames[1] = AllocPixelBlock(kStubWidth, kBarHeight, "dumb frame1");
    DrawResizeFrameSurface(kBarFrameArt, frames[0], FrameOrnaments::Draw);
    DrawResizeFrameSurface(kBarFrameArt, frames[1], FrameOrnaments::Draw);

    expand = new CToggleControlGump(5, 3, this, 5537, 5540, 0, 902, "", true, 5537, 5540);
    expand->tooltipTextNumber = kFoldTooltip;
    CGumpManager::AddGump(expand, this, 1);
    int32_t bx = 30;
    int32_t tooltip = kFirstTooltip;
    for (const BarButton& b : kButtons) {
        auto* button = new CTextButtonGump(bx, 1, this, kPushButton, 0, b.action, b.art, b.art, false);
        button->hoverArt = b.art;
        button->tooltipTextNumber = tooltip++;
        if (b.cliloc != 0)
            button->SetTextFromCliloc(b.cliloc);
        else
            button->SetText(CWideString(u"< ? >"));
        CGumpManager::AddGump(button, this, 1);
        int32_t w = 0, h = 0;
        GetGumpArtSize(b.art, w, h);
        bx += w;
        if (b.cliloc == 0) MenuBarHelpButton = button;
    }
    g_menuBar = this;
}

CMenuBarGump::~CMenuBarGump() {
    if (g_menuBar == this) g_menuBar = nullptr;
    MenuBarHelpButton = nullptr;
}

void CMenuBarGump::Draw(const ScreenRect& clip) {
    if (!CurrentSession().InWorld()) {
        visible = false;
        return;
    }
    visible = true;
    const bool expanded = expand == nullptr || !CGump::IsAlive(expand) || expand->checked;
    currentFrame = expanded ? 0 : 1;
    width = expanded ? kBarWidth : kStubWidth;
    uint16_t* block = CurrentFrameBlock();
    if (block == nullptr) return;
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    const ScreenRect r{sx, sy, sx + PixelBlockWidth(block), sy + PixelBlockHeight(block)};
    if (!RectsOverlap(r, clip)) return;
    // The face (or the folded stub), then the children (or only the toggle when folded).
    DrawFrameBlock(this, block, clip);
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!IsValid(child, "gumps", __LINE__)) break;
        if (expanded || child == expand) child->Draw(clip);
    }
}

bool CMenuBarGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = CurrentFrameBlock();
    if (block == nullptr || px < 0 || py < 0 || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block))
        return false;
    if (!HasTransparency()) return true;
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

void CMenuBarGump::OnLButtonUp(int32_t, int32_t) {
    if (MouseManager::GetCapture() == this) MouseManager::SetCapture(nullptr);
}

void CMenuBarGump::OnRButtonUp(int32_t px, int32_t py) { CloseOnRightClick(this, px, py); }

namespace gumpdraw {

void KeepMenuBar() {
    const bool disabled = Options().disableMenubar != 0;
    if (g_menuBar == nullptr && !disabled) {
        CGumpManager::AddGump(new CMenuBarGump(), nullptr, 1);
    } else if (g_menuBar != nullptr && disabled) {
        delete g_menuBar;
    }
    if (g_menuBar != nullptr) g_menuBar->BringToFront(true);
}

namespace {

// Where the tooltip would stand now, and its text; false when none is due.
struct Hover {
    CWideString text;
    int32_t px = 0, py = 0, cursorWidth = 0;
};

// The gump under the pointer and the tooltip text it has there.
CGump* PointedGump(int32_t px, int32_t py, CWideString& text) {
    CGump* g = CGumpManager::GetGumpAt(px, py, nullptr, false);
    text = CWideString(u"");
    if (g != nullptr && std::string_view(g->nameTag) != "tutorial gump") g->GetTooltipText(text, px, py);
    if (text.GetText() == nullptr) text = CWideString(u"");
    return g;
}

// Starts the hover over `g` and `text` when it is not the one already followed; true when it
// is new.
bool FollowHover(CGump* g, const CWideString& text) {
    if (g == g_tooltip.lastGump && text == g_tooltip.lastText) return false;
    g_tooltip.lastGump = g;
    g_tooltip.lastText = text;
    g_tooltip.since = qxp::TickCount();
    g_tooltip.dismissed = false;
    return true;
}

bool DueTooltip(Hover& h) {
    g_tooltip.shown = CWideString(u"");
    if (Options().useToolTips == 0) return false;
    int32_t ch = 0;
    MouseManager::GetPosition(h.px, h.py);
    MouseManager::GetCursorSize(h.cursorWidth, ch);
    CWideString text;
    CGump* g = PointedGump(h.px, h.py, text);
    const uint32_t now = qxp::TickCount();
    if (FollowHover(g, text)) return false;
    if (g_tooltip.dismissed) return false;
    if (uint32_t(now - g_tooltip.since) <= uint32_t(std::max(Options().toolTipPreDelay, 0)) || text.isEmpty())
        return false;
    h.text = text;
    return true;
}

// Beside the pointer: left of it on the right half of the screen, else right of the cursor;
// above it on the lower half. False when that lies off the screen.
bool PlaceTooltip(CGump* tip, const Hover& h) {
    int32_t tx, ty;
    if (h.px > 320)
        tx = h.px - tip->width;
    else if (h.cursorWidth <= 250)
        tx = h.px + h.cursorWidth;
    else
        tx = h.px;
    ty = h.py > 240 ? h.py - tip->height : h.py;
    if (tx >= WindowWidth() || ty >= WindowHeight()) return false;
    tip->x = tx;
    tip->y = ty;
    g_tooltip.shown = h.text;
    return true;
}

void DropKeptTooltip() {
    if (g_tooltip.kept != nullptr && CGump::IsAlive(g_tooltip.kept)) delete g_tooltip.kept;
    g_tooltip.kept = nullptr;
}

}  // namespace

CGump* MakeTooltip() {
    Hover h;
    if (!DueTooltip(h)) return nullptr;
    auto* tip = new CTooltipGump(0, 0, h.text);
    if (PlaceTooltip(tip, h)) return tip;
    delete tip;
    return nullptr;
}

void KeepTooltip() {
    Hover h;
    if (!DueTooltip(h)) {
        DropKeptTooltip();
        return;
    }
    const std::u16string text = h.text.GetText() ? std::u16string(h.text.GetText()) : std::u16string();
    if (g_tooltip.kept != nullptr && g_tooltip.kept->text != text) DropKeptTooltip();
    if (g_tooltip.kept == nullptr) g_tooltip.kept = new CTooltipGump(0, 0, h.text);
    if (!PlaceTooltip(g_tooltip.kept, h)) {
        DropKeptTooltip();
        return;
    }
    // Windows opened or raised since (the menu bar is raised every frame) stay behind it.
    g_tooltip.kept->BringToFront(true);
}

CTooltipGump* KeptTooltip() { return g_tooltip.kept; }

void ForgetTooltip(const CTooltipGump* tip) {
    if (g_tooltip.kept == tip) g_tooltip.kept = nullptr;
}

void ResetTooltip() {
    DropKeptTooltip();
    g_tooltip = TooltipTracking{};
}

void DismissTooltip() {
    // The press belongs to what is under the pointer now, even when no frame has followed the
    // pointer there yet: else the hover that begins after the press would bring the tooltip.
    int32_t px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    CWideString text;
    FollowHover(PointedGump(px, py, text), text);
    g_tooltip.dismissed = true;
}

const CWideString& ShownTooltipText() { return g_tooltip.shown; }

}  // namespace gumpdraw
