/*
 * Runs scrolling lists of editable lines, where each line is a child control and the last one
 * serves as the entry line. An edit reaches HandleChildChanged, which adds a fresh entry line when
 * the last one gets text, drops any other line that became empty, and passes the change on to the
 * parent. Adding, removing and scrolling all end in Relayout, which derives positions, visibility,
 * arrows and the background from `lines` and `firstVisible`. `selected` and `savedHue` belong
 * together: the saved value is what the highlighted line gets back when the highlight moves on.
 */
#include "dialogs/edit_lists.h"

#include <algorithm>

#include "core/memory_manager.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/unicode_input.h"
#include "platform/clock.h"

namespace {

constexpr int32_t kUpArt = 2435, kUpHoverArt = 2436, kDownArt = 2437, kDownHoverArt = 2438;
constexpr uint32_t kDeleteKey = 0xE02E;
constexpr uint32_t kEndKey = 0xE023;
constexpr int32_t kLineWidth = 136;
constexpr int32_t kUnicodePitch = 29;

bool ValidParent(CGump* g) { return g->parent != nullptr && CGump::IsValid(g->parent, __FILE__, __LINE__); }

// The result is never 0: a zero table entry is replaced by 1.
uint16_t HueColour(int32_t hue) {
    const uint16_t c = HueManager::GetHue(hue).colors[1];
    return c != 0 ? c : 1;
}

// The arrow buttons take plain function pointers, so these two forward to the member functions and
// ignore a gump that is not an edit list.
void ScrollUpOf(CGump* g) {
    if (auto* w = GumpCast<CEditListBase>(g)) w->ScrollUp();
}
void ScrollDownOf(CGump* g) {
    if (auto* w = GumpCast<CEditListBase>(g)) w->ScrollDown();
}

}  // namespace

// =============================================================================================
// Shared mouse behaviour

void CListMouseGump::MakeArrows(int32_t upX, int32_t upY, int32_t downX, int32_t downY, void (*up)(CGump*),
                                void (*down)(CGump*)) {
    // Both arrows start hidden; Relayout shows each one when there is something to scroll to in
    // its direction.
    upArrow = new CButtonGump(upX, upY, this, kRepeatButton, 0, up, kUpArt, kUpArt, false);
    upArrow->hoverArt = kUpHoverArt;
    upArrow->visible = false;
    CGumpManager::AddGump(upArrow, this, 0);
    downArrow = new CButtonGump(downX, downY, this, kRepeatButton, 0, down, kDownArt, kDownArt, false);
    downArrow->hoverArt = kDownHoverArt;
    downArrow->visible = false;
    CGumpManager::AddGump(downArrow, this, 0);
}

void CListMouseGump::OnLButtonDown(int32_t px, int32_t py) {
    pressX = px;
    pressY = py;
    pressed = 1;
    BringToFront(false);
    // clickState is 0 when idle, 1 after a first press and 2 after a second press that came in
    // time. Only the first press records the time, which HandleMouseIdle uses to let the click
    // expire.
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        clickTime = qxp::TickCount();
    }
}

void CListMouseGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!pressed) return;
    // Up to 4 pixels of movement still counts as a click: from 100, a move to 104 keeps clickState
    // and 105 starts a drag. The window below is moved in either case.
    if (clickState != 0 && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
        dragging = 1;
        clickState = 0;
    }
    // Dragging a list drags the window it belongs to.
    if (ValidParent(this)) parent->MoveBy(px - pressX, py - pressY, true, true);
}

void CListMouseGump::HandleMouseIdle() {
    // The unsigned difference stays right when the tick counter wraps. A press held past the
    // double-click time turns into a drag, so that its release does not leave half a double click
    // behind.
    if (clickState == 1 && uint32_t(qxp::TickCount() - clickTime) > GetDoubleClickTime()) {
        clickState = 0;
        if (pressed) dragging = 1;
    }
}

void CListMouseGump::OnLButtonUp(int32_t, int32_t) {
    pressed = 0;
    if (dragging) {
        dragging = 0;
        clickState = 0;
    }
    // State 1 is kept on purpose after a plain click, so that the next press can raise it to 2.
    if (clickState == 2) clickState = 0;
    MouseManager::SetCapture(nullptr);
}

void CListMouseGump::OnRButtonUp(int32_t px, int32_t py) {
    MouseManager::SetCapture(nullptr);
    if (!ValidParent(this)) return;
    // As a right click on the window (which closes the options window).
    int32_t sx = px, sy = py;
    // The point is local to this list, so it goes through screen coordinates to become local to
    // the parent. The parent's handler comes last because it may close the window, and this list
    // must not be used after that.
    GumpToScreenCoords(sx, sy);
    parent->ScreenToGumpCoords(sx, sy);
    parent->OnRButtonUp(sx, sy);
}

void CListMouseGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    // The list's own image goes first and the children on top of it. A hidden list returns above,
    // so its lines and arrows are not drawn either.
    DrawFrameZero(this, clip);
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!IsValid(child, __FILE__, __LINE__)) break;
        child->Draw(clip);
    }
}

bool CListMouseGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

// =============================================================================================
// CEditListBase

CEditListBase::CEditListBase(int32_t px, int32_t py, int32_t a, int32_t most, int32_t area, int32_t step,
                             int32_t firstY)
    : maxLines(std::max(most, 1)), art(a), areaArt(area), pitch(step), firstLineY(firstY) {
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    int32_t w = 0, h = 0;
    // The background art decides the size, so it must be measured before the pixel block is
    // allocated and the arrows are placed from the right and bottom edges.
    GetGumpArtSize(art, w, h);
    width = std::clamp(w, 0, 0x7fff);
    height = std::clamp(h, 0, 0x7fff);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "edit list frame0");
    MakeArrows(width - 14, 8, width - 14, height - 20, &ScrollUpOf, &ScrollDownOf);
    RedrawImage();
}

CEditListBase::~CEditListBase() {
    // The line controls are children and go with the gump.
    lines.clear();
}

int32_t CEditListBase::RowY(int32_t row) const { return pitch * row + firstLineY; }

int32_t CEditListBase::LineY(int32_t index) const { return RowY(index - firstVisible); }

bool CEditListBase::LineShown(int32_t index) const {
    const int32_t ly = LineY(index);
    // A line counts as shown only when it fits completely. With pitch 29, first row at 7 and
    // height 100, the rows at 7, 36 and 65 fit, while the one at 94 would end at 123 and is
    // hidden.
    return ly >= firstLineY && ly + pitch <= height;
}

int32_t CEditListBase::IndexOf(const CGump* line) const {
    // Only pointers are compared, so a null or unrelated gump is fine here and gives -1.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return int32_t(i);
    return -1;
}

void CEditListBase::RedrawImage() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    uint16_t* px = PixelBlockPixels(block);
    ClearPixelBlock(block);
    DrawGumpArt(&SpanCopyTransparent, art, 0, 0, px, PixelBlockWidth(block), PixelBlockHeight(block));
    const int32_t shown = LineCount() - firstVisible;
    if (shown > 0) {
        // The area art is cut off just below the last used row, so the field appears to grow with
        // the list. Two lines of pitch 29 starting at 7 give 29 * 2 + 7 + 6 = 71 pixels, limited
        // to the list's height.
        const int32_t clipH = std::min(height, pitch * shown + firstLineY + 6);
        DrawGumpArtClipped(&SpanCopyTransparent, areaArt, ScreenRect{0, 0, width, clipH}, 0, 0, px,
                           PixelBlockWidth(block), PixelBlockHeight(block));
    }
}

void CEditListBase::Relayout() {
    for (int32_t i = 0; i < LineCount(); ++i) {
        CGump* line = lines[size_t(i)];
        line->x = line->normalX = lineX;
        line->y = line->normalY = LineY(i);
        line->visible = LineShown(i);
    }
    if (upArrow != nullptr) upArrow->visible = firstVisible > 0;
    // Scrolling down is possible until the last line stands at the top; ScrollDown tests the same
    // condition.
    if (downArrow != nullptr) downArrow->visible = firstVisible + 1 < LineCount();
    RedrawImage();
}

void CEditListBase::AfterLineAdded(CGump* line) {
    lines.push_back(line);
    Relayout();
}

void CEditListBase::ScrollUp() {
    if (firstVisible <= 0) return;
    --firstVisible;
    Relayout();
}

void CEditListBase::ScrollDown() {
    if (firstVisible + 1 >= LineCount()) return;
    ++firstVisible;
    Relayout();
}

void CEditListBase::RemoveLine(int32_t index) {
    if (index < 0 || index >= LineCount()) return;
    if (selected == index)
        selected = -1;
    else if (selected > index)
        --selected;
    CGump* line = lines[size_t(index)];
    lines.erase(lines.begin() + index);
    // Focus must be released before the delete, or the manager would keep a pointer to a destroyed
    // line.
    if (CGumpManager::GetFocusGump() == line) CGumpManager::KillFocus();
    delete line;
    // Removing a line can leave firstVisible past the end: three lines scrolled to 2 become two
    // lines, so it drops to 1. An empty list gives 0.
    firstVisible = std::clamp(firstVisible, 0, std::max(LineCount() - 1, 0));
    Relayout();
    if (ValidParent(this)) parent->HandleChildChanged(this);
}

void CEditListBase::Clear() {
    selected = -1;
    // The old highlight needs no restoring, as every line is deleted. Unlike RemoveLine, this does
    // not tell the parent.
    for (CGump* line : lines) {
        if (CGumpManager::GetFocusGump() == line) CGumpManager::KillFocus();
        delete line;
    }
    lines.clear();
    firstVisible = 0;
    Relayout();
}

void CEditListBase::EndEdit() {
    if (selected < 0 || selected >= LineCount()) {
        selected = -1;
        return;
    }
    CGump* line = lines[size_t(selected)];
    SetLineHue(line, savedHue);
    RedrawLine(line);
    selected = -1;
}

void CEditListBase::HandleChildClicked(CGump* line) {
    const int32_t index = IndexOf(line);
    if (index < 0) return;
    // The old line gets its hue back before the new one's is saved. When the same line is clicked
    // twice, savedHue would otherwise take the highlight as the normal hue.
    if (selected >= 0 && selected < LineCount()) {
        SetLineHue(lines[size_t(selected)], savedHue);
        RedrawLine(lines[size_t(selected)]);
    }
    selected = index;
    savedHue = LineHue(line);
    SetLineHue(line, HighlightValue());
    RedrawLine(line);
    // The list itself takes the focus, not the clicked line, so that keys such as Delete come to
    // the list's HandleKey.
    CGumpManager::SetFocus(this);
}

void CEditListBase::HandleTab() {
    CGump* focus = CGumpManager::GetFocusGump();
    const int32_t index = IndexOf(focus);
    // Nothing happens when the focus is outside the list or already on the last line.
    if (index < 0 || index + 1 >= LineCount()) return;
    CGump* next = lines[size_t(index) + 1];
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(next);
    RedrawLine(next);
    if (LineY(index + 1) + pitch > height) ScrollDown();
}

void CEditListBase::DropEmptiedLine(int32_t index) {
    // The line before takes over; the first line has none, so the one after it does.
    const int32_t neighbour = index > 0 ? index - 1 : index + 1;
    if (neighbour >= 0 && neighbour < LineCount()) {
        CGump* n = lines[size_t(neighbour)];
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(n);
        // The End key puts the cursor behind the neighbour's text, where typing would go on.
        n->HandleKey(kEndKey);
        RedrawLine(n);
        // This is true for the top row as well, so the list moves up one line whenever the
        // neighbour is at or above the top; at firstVisible 0 ScrollUp does nothing. Scrolling
        // leaves indexes alone, so `index` is still right for RemoveLine.
        if (LineY(neighbour) < 8) ScrollUp();
    }
    RemoveLine(index);
}

// =============================================================================================
// CEditListGump

CEditListGump::CEditListGump(int32_t px, int32_t py, int32_t a, int32_t most)
    : CEditListBase(px, py, a, most, a + 1, 17, 3) {
    nameTag = "edit list gump";
}

int32_t CEditListGump::RowY(int32_t row) const {
    // The first rows sit a little apart: 3, 20, 38, 55, 73, then every 17 pixels from 88.
    int32_t v = 17 * row + 3;
    // The shift belongs to the row on screen, not to the line: row 2 gives 17 * 2 + 3 = 37 and
    // becomes 38, whichever line is scrolled there.
    if (v == 37)
        v = 38;
    else if (v == 54)
        v = 55;
    else if (v == 71)
        v = 73;
    return v;
}

CInputControlGump* CEditListGump::LineControl(int32_t index) const { return GumpAs<CInputControlGump>(Line(index)); }

void CEditListGump::AddLine(const char* text, uint32_t number) {
    // A full list ignores the call without a report, so after the last allowed line is filled no
    // new entry line appears.
    if (LineCount() >= maxLines) return;
    auto* line =
        new CInputControlGump(lineX, LineY(LineCount()), this, kLineWidth, 17, kInputText,
                              std::min(lineMaxLength, CInputControlGump::kMaxText), 1, kLineHue, false, false, false);
    line->playerPick = true;
    line->SetText(text != nullptr ? text : "");
    line->numberValue = number;
    line->Redraw();
    CGumpManager::AddGump(line, this, 0);
    AfterLineAdded(line);
}

uint16_t CEditListGump::LineHue(CGump* line) const { return GumpAs<CInputControlGump>(line)->hue; }

void CEditListGump::SetLineHue(CGump* line, uint16_t hue) { GumpAs<CInputControlGump>(line)->hue = hue; }

void CEditListGump::RedrawLine(CGump* line) {
    if (auto* w = GumpCast<CInputControlGump>(line)) w->Redraw();
}

bool CEditListGump::LineEmpty(CGump* line) const { return GumpAs<CInputControlGump>(line)->GetText()[0] == 0; }

void CEditListGump::HandleKey(uint32_t key) {
    // The entry line stays.
    if (key == kDeleteKey && selected >= 0 && selected + 1 < LineCount()) RemoveLine(selected);
}

void CEditListGump::HandleChildChanged(CGump* child) {
    const int32_t index = IndexOf(child);
    if (index >= 0) {
        CInputControlGump* line = LineControl(index);
        // The last line may be empty, as it is the entry line; an empty line anywhere else is
        // removed.
        if (index == LineCount() - 1) {
            if (!LineEmpty(line)) AddEntryLine();
        } else if (LineEmpty(line)) {
            DropEmptiedLine(index);
            // The line has been deleted by now, so the code below must not touch it.
            return;  // RemoveLine told the parent
        }
        // An edited line loses its highlight.
        if (CGump::IsAlive(line) && line->hue != kLineHue) {
            line->hue = kLineHue;
            line->Redraw();
        }
    }
    if (ValidParent(this)) parent->HandleChildChanged(this);
}

// =============================================================================================
// CUnicodeEditListGump

CUnicodeEditListGump::CUnicodeEditListGump(int32_t px, int32_t py, int32_t a, int32_t most, int32_t lineMost)
    : CEditListBase(px, py, a, most, a - 1, kUnicodePitch, 7) {
    nameTag = "unicode edit list gump";
    // The requested length is held to what the line control can store, and a negative one becomes
    // 0.
    lineMaxLength = std::clamp(lineMost, 0, CUnicodeInputControlGump::kMaxText);
}

CUnicodeInputControlGump* CUnicodeEditListGump::LineControl(int32_t index) const {
    return GumpAs<CUnicodeInputControlGump>(Line(index));
}

void CUnicodeEditListGump::AddLine(const char16_t* text) {
    if (LineCount() >= maxLines) return;
    auto* line = new CUnicodeInputControlGump(CUnicodeInputControlGump::NoArt{}, lineX, LineY(LineCount()), this,
                                              kLineWidth, kUnicodePitch, lineMaxLength, kLineHue, true);
    line->SetText(text != nullptr ? text : u"");
    line->Redraw();
    CGumpManager::AddGump(line, this, 0);
    AfterLineAdded(line);
}

void CUnicodeEditListGump::AddLine(const char* text) {
    std::u16string wide;
    // Going through uint8_t keeps bytes above 0x7F positive: 0xE9 becomes U+00E9, where a signed
    // char would give 0xFFE9. A null text adds an empty line.
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) wide.push_back(char16_t(uint8_t(*p)));
    AddLine(wide.c_str());
}

// These lines store a 16-bit colour, not a hue number, so the highlight is converted first, and
// savedHue holds a colour in this list too.
uint16_t CUnicodeEditListGump::HighlightValue() const { return HueColour(kHighlightHue); }

uint16_t CUnicodeEditListGump::LineHue(CGump* line) const { return GumpAs<CUnicodeInputControlGump>(line)->textColour; }

void CUnicodeEditListGump::SetLineHue(CGump* line, uint16_t colour) {
    GumpAs<CUnicodeInputControlGump>(line)->textColour = colour;
}

void CUnicodeEditListGump::RedrawLine(CGump* line) {
    if (auto* w = GumpCast<CUnicodeInputControlGump>(line)) w->Redraw();
}

bool CUnicodeEditListGump::LineEmpty(CGump* line) const {
    return GumpAs<CUnicodeInputControlGump>(line)->GetText()[0] == 0;
}

void CUnicodeEditListGump::HandleChildChanged(CGump* child) {
    const int32_t index = IndexOf(child);
    if (index >= 0) {
        CUnicodeInputControlGump* line = LineControl(index);
        // The same rules as in CEditListGump apply: text in the last line asks for a new entry
        // line, and any other emptied line goes.
        if (index == LineCount() - 1) {
            if (!LineEmpty(line)) AddEntryLine();
        } else if (LineEmpty(line)) {
            DropEmptiedLine(index);
            return;  // RemoveLine told the parent
        }
        // The usual hue has to be converted before the comparison, since textColour holds a
        // colour.
        const uint16_t normal = HueColour(kLineHue);
        if (CGump::IsAlive(line) && line->textColour != normal) {
            line->textColour = normal;
            line->Redraw();
        }
    }
    if (ValidParent(this)) parent->HandleChildChanged(this);
}
