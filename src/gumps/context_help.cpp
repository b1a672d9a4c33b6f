/*
 * Runs the single help window: a framed, draggable gump holding a read-only HTML box and a row of
 * four buttons. Button presses and clicked links are turned into page requests to
 * ContextHelpManager, which keeps the current page and writes its HTML into a string that ShowPage
 * puts in the box. The button callbacks are plain functions, so they reach the window through the
 * shared ContextHelpWindow pointer. That pointer is set when the window is opened and cleared by
 * its destructor.
 */
#include "gumps/context_help.h"

#include <cstdio>

#include "core/language_manager.h"
#include "core/memory_manager.h"
#include "core/wide_text.h"
#include "graphics/unicode_font.h"
#include "gumps/context_help_manager.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/pixel_format.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "gumps/mouse_manager.h"
#include "gumps/unicode_input.h"

GumpRef<ContextHelp> ContextHelpWindow;

namespace {

constexpr int32_t kNarrowButtonArt = 2445;
constexpr int32_t kWideButtonArt = 2443;
constexpr int32_t kSearchLength = 80;
constexpr int32_t kPageMargin = 4;  // between the page's text and the box's frame

// Gives null both when no window is open and when the pointer fails the gump validity check, so
// callers need only one test.
ContextHelp* LiveWindow() {
    return ContextHelpWindow != nullptr && CGump::IsValid(ContextHelpWindow, __FILE__, __LINE__) ? ContextHelpWindow
                                                                                                 : nullptr;
}

void PressBack(CGump*) {
    if (ContextHelp* w = LiveWindow()) w->HandleButtonPress(0);
}
void PressIndex(CGump*) {
    if (ContextHelp* w = LiveWindow()) w->HandleButtonPress(1);
}
void PressRecent(CGump*) {
    if (ContextHelp* w = LiveWindow()) w->HandleButtonPress(2);
}
void PressSearch(CGump*) {
    if (ContextHelp* w = LiveWindow()) w->HandleButtonPress(3);
}
// The index is the button number that HandleButtonPress switches on, and the constructor uses the
// same index for the caption, so callbacks, captions and cases must stay in one order.
constexpr ButtonCallback kCallbacks[4] = {&PressBack, &PressIndex, &PressRecent, &PressSearch};

// Folds only the letters A to Z. A string shorter than the prefix does not match.
bool StartsWithI(const std::u16string& s, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= s.size()) return false;
        char16_t a = s[i], b = char16_t(static_cast<unsigned char>(prefix[i]));
        if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

ContextHelp::ContextHelp() {
    nameTag = "Context Help";
    width = stride = kWidth;
    height = kHeight;
    x = normalX = (WindowWidth() - kWidth) / 2;
    y = normalY = (WindowHeight() - kHeight) / 2;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(kWidth, kHeight, "ContextHelp frame0");

    htmlBox = new HTMLBox(this, 0, HTMLDocFlags::kSmallFrame | HTMLDocFlags::kReadOnly, 0, true);
    htmlBox->SetHTML(u" ", 1);
    htmlBox->SetRect(20, 42, 362, 216);
    htmlBox->draggable = 0;
    // The box shows whole lines: its text area ends below the last line that fits whole past
    // the page's top margin, so that no line is seen cut by the frame before the reader scrolls.
    {
        ScreenRect& area = htmlBox->textRect;
        // With an area 100 high and a scroll step of 20, (100 - 4) / 20 gives 4 lines and a new
        // height of 84. An area too short for one line is left as it is.
        const int32_t lines = (area.Height() - kPageMargin) / HTMLBox::kScrollStep;
        if (lines > 0) area.bottom = area.top + kPageMargin + lines * HTMLBox::kScrollStep;
    }

    int32_t art = kNarrowButtonArt, w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    // The row starts at 42, so 84 leaves the same margin on both sides. When the first art does
    // not fit, the other is measured again, because the gap and all positions below depend on w.
    if (4 * w + 84 >= kWidth) {
        art = kWideButtonArt;
        GetGumpArtSize(art, w, h);
    }
    // Spreads the row over 4 * 79 = 316 pixels whatever the art's width: with w = 64 the gap is 15
    // * 4 / 3 = 20, and 4 * 64 + 3 * 20 = 316.
    const int32_t gap = (79 - w) * 4 / 3;
    for (int32_t k = 0; k < 4; ++k) {
        auto* b = new CTextButtonGump(42 + k * (w + gap), 260, this, kPushButton, 0, kCallbacks[k], art, art, false);
        b->SetTextFromCliloc(kFirstCaption + k);
        b->hoverArt = art;
        CGumpManager::AddGump(b, this, 1);
        buttons[k] = b;
    }
    int32_t searchW = 0, searchH = 0;
    GetGumpArtSize(kSearchArt, searchW, searchH);
    // The fourth button starts at 3 * (w + gap) + 42, so the field's right edge ends 4 pixels to
    // its left.
    searchX = 3 * (w + gap) + 38 - searchW;
    searchY = 258;

    CGumpManager::AddGump(this, nullptr, 1);
    DrawResizeFrame(0, 0, kWidth, kHeight, kFrameArt, frames[0], FrameOrnaments::Draw);
    ContextHelpManager::StopHelpButtonFlash();
}

ContextHelp::~ContextHelp() {
    // The base destructor deletes the children (box, buttons, search box) and the frame.
    if (ContextHelpWindow == this) ContextHelpWindow = nullptr;
}

void ContextHelp::ShowPage(const std::u16string& page) {
    if (htmlBox == nullptr) return;
    htmlBox->SetHTML(page.c_str(), 1);
    // A page that sets no margins of its own keeps a few pixels from the frame on every side.
    if (HTMLDocument* d = htmlBox->document.get();
        d != nullptr && d->marginTop == 0 && d->marginBottom == 0 && d->marginLeft == 0 && d->marginRight == 0) {
        d->marginTop = d->marginBottom = d->marginLeft = d->marginRight = kPageMargin;
        htmlBox->Redraw();
    }
}

// Buttons 0 to 2 show a page at once. Button 3 works in two steps, told apart by searchBox: the
// first press opens the field, the second runs the search and removes it. Other numbers are
// ignored.
void ContextHelp::HandleButtonPress(int32_t button) {
    std::u16string page;
    switch (button) {
    case 0:
        ContextHelpManager::GoBack(page);
        ShowPage(page);
        return;
    case 1:
        ContextHelpManager::PushPage(kHelpIndexPage, 0, {});
        ContextHelpManager::BuildCurrentPage(page);
        ShowPage(page);
        return;
    case 2:
        ContextHelpManager::BuildRecentTopicsPage(page);
        ShowPage(page);
        return;
    case 3: break;
    default: return;
    }
    if (searchBox == nullptr) {
        searchBox = new CUnicodeInputControlGump(searchX, searchY, this, kSearchArt, kSearchArt, kSearchLength,
                                                 kTextColour, true);
        CGumpManager::AddGump(searchBox, this, 1);
        // The field takes the room left of the search button, so the other three are hidden while
        // it is open.
        for (int32_t k = 0; k < 3; ++k)
            if (buttons[k] != nullptr) buttons[k]->visible = false;
        // Acts as a click just inside the new field, so the player need not click it first.
        searchBox->OnLButtonDown(1, 1);
        searchBox->OnLButtonUp(1, 1);
        return;
    }
    // The words are copied here because the field that holds them is deleted below. A null text
    // becomes an empty search.
    const std::u16string words = searchBox->GetText() != nullptr ? searchBox->GetText() : u"";
    ContextHelpManager::PushPage(kHelpSearchPage, 0, words);
    ContextHelpManager::BuildCurrentPage(page);
    ShowPage(page);
    CUnicodeInputControlGump* box = searchBox;
    // Cleared before the delete so the member never points at a deleted field; null also makes the
    // next press open a new one.
    searchBox = nullptr;
    delete box;
    for (int32_t k = 0; k < 3; ++k)
        if (buttons[k] != nullptr) buttons[k]->visible = true;
}

// Handles three address forms: "?RelatedTopics5" opens the related page for 5, "?Index" the index,
// and anything else is read as a topic number after its first character, so "?37" opens topic 37.
void ContextHelp::HandleLink(const std::u16string& address) {
    std::u16string page;
    if (StartsWithI(address, "?RelatedTopics")) {
        int n = 0;
        std::string narrow;
        // sscanf needs narrow text; characters outside ASCII become '?', which cannot pass for
        // digits.
        for (char16_t c : address) narrow.push_back(c < 0x80 ? char(c) : '?');
        if (std::sscanf(narrow.c_str(), "?RelatedTopics%d", &n) != 1) n = 0;
        ContextHelpManager::PushPage(kHelpRelatedPage, n, {});
    } else if (StartsWithI(address, "?Index")) {
        ContextHelpManager::PushPage(kHelpIndexPage, 0, {});
    } else {
        const int32_t n = address.size() > 1 ? WideToInt(address.c_str() + 1) : 0;
        // Without a topic number the shown page stays and nothing is pushed.
        if (n == 0) return;
        ContextHelpManager::PushPage(kHelpTopicPage, n, {});
    }
    ContextHelpManager::BuildCurrentPage(page);
    ShowPage(page);
}

void ContextHelp::OnLButtonDown(int32_t px, int32_t py) {
    dragging = 1;
    pressX = px;
    pressY = py;
    BringToFront(false);
}

void ContextHelp::OnLButtonUp(int32_t, int32_t) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
}

void ContextHelp::HandleMouseDrag(int32_t px, int32_t py) {
    // The window moves by the pointer's distance from the press point: pressed at 30, 10 and
    // dragged to 35, 12, it moves by 5, 2.
    if (dragging && movable) MoveBy(px - pressX, py - pressY, true, true);
}

void ContextHelp::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    // Must stay the last statement, since no member may be touched after it.
    if (!sticky) delete this;
}

// Paints the frame first, then the children from back to front, so that those in front cover the
// others.
void ContextHelp::Draw(const ScreenRect& clip) {
    if (!visible) return;
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    DrawFrameBlock(this, block, clip);
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!IsValid(child, "gumps", __LINE__)) break;
        if (child->visible) child->Draw(clip);
    }
    // The title goes into the face and reaches the screen with the next draw.
    if (block == nullptr) return;
    if (!UnicodeFontsLoaded()) LoadUnicodeFont();
    // Font and style are shared by all Unicode text drawing, so they are saved here and put back
    // at the end.
    const int32_t savedFont = UnicodeGetFont();
    const int32_t savedStyle = UnicodeGetStyle();
    UnicodeSetFont(0);
    UnicodeSetStyle(0);
    const CWideString title = LanguageManager::GetClilocString(kTitleText, 0, 1);
    // The title takes the colour of the window's label hue (902), as its search field does:
    // the number read as a pixel value is a light green that vanishes on the light frame.
    uint16_t colour = HueManager::GetHue(kTextColour).colors[30];
    // Keeps the title's pixels from being zero, which bitmaps may treat as transparent. This comes
    // before the conversion to 565.
    if (colour == 0) colour = 1;
    if (PixelFormat::Is565()) colour = PixelFormat::To565(colour);
    if (title.GetText() != nullptr)
        UnicodeDrawTextWrapped(PixelBlockPixels(block), kWidth, kWidth, title.GetText(), 0, 20, colour,
                               ScreenRect{0, 20, kWidth, 40}, TextAlign::Centre);
    UnicodeSetFont(savedFont);
    UnicodeSetStyle(savedStyle);
}

// An open window is only moved back on screen and raised, keeping its page. Otherwise a new one
// starts with the manager's current page.
void OpenOrRaiseContextHelp() {
    if (ContextHelp* w = LiveWindow()) {
        w->ClampToScreen();
        w->BringToFront(false);
        return;
    }
    std::u16string page;
    ContextHelpManager::BuildCurrentPage(page);
    ContextHelpWindow = new ContextHelp();
    ContextHelpWindow->ShowPage(page);
}
