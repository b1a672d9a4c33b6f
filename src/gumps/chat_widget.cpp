/*
 * Builds text panes, borders, scroll bars and option lists for the chat windows out of gumps that
 * report upwards to their owner. A ChatTextBox owns its lines and scroll position and tells the
 * owner about scrolling through ScrollChanged; ChatList moves the thumb on that, and sends
 * ScrollStep and ThumbMoved from the bar back to the box. The newest line doubles as the edit
 * field, and Submit offers it to the owner. The scroll range is the total line height less the box
 * height, so a position equal to the range puts the newest line at the bottom edge.
 */
#include "gumps/chat_widget.h"

#include <algorithm>
#include <cstring>

#include "core/config.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "core/translation_server.h"
#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"

namespace {

// These codes arrive in the same parameter as typed characters. HandleKey handles the ones named
// here and drops the rest of 0xE000 to 0xE0FF instead of inserting them.
constexpr uint32_t kKeyEnd = 0xE023;
constexpr uint32_t kKeyHome = 0xE024;
constexpr uint32_t kKeyLeft = 0xE025;
constexpr uint32_t kKeyUp = 0xE026;
constexpr uint32_t kKeyRight = 0xE027;
constexpr uint32_t kKeyDown = 0xE028;
constexpr uint32_t kKeyDelete = 0xE02E;
constexpr uint16_t kWhite = 0x7FFF;

// A 15-bit colour in the screen's pixel format.
uint16_t ScreenColour(int32_t colour) { return PixelFormat::ForScreen(uint16_t(colour & 0x7FFF)); }

// Tiles `art` over the w x h block along one axis from (0, 0).
void TileArt(uint16_t* px, int32_t w, int32_t h, int32_t art, bool vertical) {
    // Should the art report a size of 0, the aw and ah tests skip the loop, whose step would
    // otherwise never advance.
    int32_t aw, ah;
    GetGumpArtSize(art, aw, ah);
    const ScreenRect all{0, 0, w, h};
    if (vertical) {
        for (int32_t y = 0; ah > 0 && y < h; y += ah) DrawGumpArtClipped(&SpanCopy, art, all, 0, y, px, w, h);
    } else {
        for (int32_t x = 0; aw > 0 && x < w; x += aw) DrawGumpArtClipped(&SpanCopy, art, all, x, 0, px, w, h);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ChatFontScope

ChatFontScope::ChatFontScope(ChatFontFamily family) : font_(UnicodeGetFont()), spaceWidth_(UnicodeGetSpaceWidth()) {
    // The GM chat ignores the configured space width and anti-aliasing and gets 6 and hard edges.
    // Elsewhere 6 is the fallback for a configured width of 0 or less.
    UnicodeSetFont(Options().chatFontNumber);
    const bool gm = family == ChatFontFamily::GMChat;
    UnicodeSetSpaceWidth(!gm && Config().chatSpaceWidth > 0 ? Config().chatSpaceWidth : 6);
    UnicodeSetAntiAlias(!gm && Config().chatAntiAlias != 0);
}

// An inner scope also ends by turning anti-aliasing off for the outer one, so a scope should be
// closed before code that opens another, as HandleKey does before NewestChanged.
ChatFontScope::~ChatFontScope() {
    UnicodeSetFont(font_);
    UnicodeSetSpaceWidth(spaceWidth_);
    // Soft edges are the chat's own choice; every other text is drawn without them.
    UnicodeSetAntiAlias(false);
}

// ---------------------------------------------------------------------------------------------
// ChatWidget

ChatWidget::ChatWidget() { nameTag = "ChatWidget"; }

ChatWidget::~ChatWidget() = default;

// The result may be null, as when the parent is gone, so callers test it. Submit is the one that
// carries on without an owner.
ChatWidget* ChatWidget::OwnerWidget() const {
    if (!CGump::IsAlive(parent)) return nullptr;
    return GumpCast<ChatWidget>(parent);
}

// Goes up one level at a time with this widget as the sender, so an owner is told of its direct
// child and not of the box deeper down that was clicked.
void ChatWidget::ItemActivated(const std::u16string& value, CGump*) {
    if (ChatWidget* owner = OwnerWidget()) owner->ItemActivated(value, this);
}

// Rewrites px and py in place, from this gump's coordinates to the parent's by way of the screen.
// On false they are unchanged and there is no parent to forward to.
bool ChatWidget::ToOwner(int32_t& px, int32_t& py) {
    if (!CGump::IsAlive(parent)) return false;
    GumpToScreenCoords(px, py);
    parent->ScreenToGumpCoords(px, py);
    return true;
}

void ChatWidget::ForwardLButtonDown(int32_t px, int32_t py) {
    if (ToOwner(px, py)) parent->OnLButtonDown(px, py);
}
void ChatWidget::ForwardLButtonUp(int32_t px, int32_t py) {
    if (ToOwner(px, py)) parent->OnLButtonUp(px, py);
}
void ChatWidget::ForwardMouseDrag(int32_t px, int32_t py) {
    if (ToOwner(px, py)) parent->HandleMouseDrag(px, py);
}
void ChatWidget::OnRButtonUp(int32_t px, int32_t py) {
    if (ToOwner(px, py)) parent->OnRButtonUp(px, py);
}
void ChatWidget::HandleMouseIdle() {
    if (CGump::IsAlive(parent)) parent->HandleMouseIdle();
}

// A tooltip number of the widget's own wins over the owner's. If its text cannot be found the
// result stays empty, and the owner is still not asked.
void ChatWidget::GetTooltipText(CWideString& result, int32_t px, int32_t py) {
    result = CWideString();
    if (tooltipTextNumber != kNoTooltip && tooltipTextNumber != -1) {
        if (const CWideString* text = GetGumpText(tooltipTextNumber)) result = *text;
        return;
    }
    if (ToOwner(px, py)) parent->GetTooltipText(result, px, py);
}

void ChatWidget::DrawWithChildren(const ScreenRect& clip) {
    if (!visible) return;
    // The GM chat window's panes paint their own backgrounds: its black background is pixel
    // value 0, which must cover what lies behind, not let it show through. (The other members
    // of the family leave pixel value 0 unpainted where their owners draw behind them.)
    if (IsGMChatWidget())
        DrawFrameZeroOpaque(this, clip);
    else
        DrawFrameZero(this, clip);
    // Back to front, so nearer children paint over the ones behind them. A child that is no longer
    // alive ends the walk.
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!CGump::IsAlive(child)) break;
        if (child->visible) child->Draw(clip);
    }
}

// The new block is allocated before the old one is freed, so a failed allocation keeps the old
// picture. The returned block may then differ in size from width and height, or be null, which is
// why callers measure the block itself before drawing.
uint16_t* ChatWidget::NewBlock(int32_t w, int32_t h, const char* tag) {
    if (frames == nullptr) AllocFrameTable(1);
    uint16_t* block = AllocPixelBlock(std::max(w, 1), std::max(h, 1), tag);
    if (block == nullptr) return frames[0];
    if (frames[0] != nullptr) FreePixelBlock(frames[0], tag);
    frames[0] = block;
    // Its pixels are all 0 already, and a large one's pages stay untouched until drawn on.
    return block;
}

// ---------------------------------------------------------------------------------------------
// ChatBorder

ChatBorder::ChatBorder(CGump* owner) {
    nameTag = "ChatBorder";
    width = height = stride = 1;
    NewBlock(1, 1, "ChatBorder frame0");
    if (CGump::IsAlive(owner)) CGumpManager::AddGump(this, owner, 1);
}

ChatBorder::~ChatBorder() = default;

// An edge is as thick as its art and as long as asked; length is held to 1..0x7fff, so a negative
// length from a very small window still gives a valid block.
void ChatBorder::SetEdge(bool vertical, int32_t art, int32_t px, int32_t py, int32_t length) {
    x = normalX = px;
    y = normalY = py;
    int32_t aw, ah;
    GetGumpArtSize(art, aw, ah);
    length = std::clamp(length, 1, 0x7fff);
    width = vertical ? std::max(aw, 1) : length;
    height = vertical ? length : std::max(ah, 1);
    stride = width;
    uint16_t* block = NewBlock(width, height, "ChatBorder frame0");
    if (block != nullptr)
        TileArt(PixelBlockPixels(block), PixelBlockWidth(block), PixelBlockHeight(block), art, vertical);
}

// ---------------------------------------------------------------------------------------------
// ChatScrollBar

ChatScrollBar::ChatScrollBar(CGump* owner) {
    nameTag = "ChatScrollBar";
    width = height = stride = 1;
    NewBlock(1, 1, "ChatScrollBar frame0");
    // The stored parameter comes back in HandleButtonPress and tells the arrows apart: 0 scrolls
    // up, 1 scrolls down.
    upButton = new CButtonGump(0, 0, this, kRepeatButton, 0, &CallHandleButtonPress, 250, 251, false);
    upButton->parameter = 0;
    upButton->storeParameter = true;
    downButton = new CButtonGump(0, 0, this, kRepeatButton, 0, &CallHandleButtonPress, 252, 253, false);
    downButton->parameter = 1;
    downButton->storeParameter = true;
    thumb = new CThumbGump(0, 0, true, 0, this, 254);
    CGumpManager::AddGump(upButton, this, 1);
    CGumpManager::AddGump(downButton, this, 1);
    CGumpManager::AddGump(thumb, this, 1);
    if (CGump::IsAlive(owner)) CGumpManager::AddGump(this, owner, 1);
}

ChatScrollBar::~ChatScrollBar() = default;

// Must run before the first real use, since the constructor leaves a 1 x 1 bar. The thumb is
// rebuilt because its track, from below the up arrow to above the down arrow, is given to its
// constructor. A new thumb knows no position, so the owner has to report one afterwards.
void ChatScrollBar::SetHeight(int32_t px, int32_t py, int32_t h) {
    x = normalX = px;
    y = normalY = py;
    width = std::max(GumpArtSize(256).w, 1);
    height = std::clamp(h, 1, 0x7fff);
    stride = width;
    uint16_t* block = NewBlock(width, height, "ChatScrollBar frame0");
    if (block != nullptr) TileArt(PixelBlockPixels(block), PixelBlockWidth(block), PixelBlockHeight(block), 256, true);
    if (CGump::IsAlive(downButton)) downButton->y = downButton->normalY = height - downButton->height;
    if (CGump::IsAlive(thumb)) delete thumb;
    const int32_t upH = CGump::IsAlive(upButton) ? upButton->height : 0;
    const int32_t downH = CGump::IsAlive(downButton) ? downButton->height : 0;
    thumb = new CThumbGump(0, upH, true, height - downH, this, 254);
    CGumpManager::AddGump(thumb, this, 1);
}

// A text shorter than its box has a negative position, which is shown as 0. A range of 0 is passed
// as 1, so the thumb is not given an empty range.
void ChatScrollBar::SetThumbPosition(int32_t position, int32_t range) {
    if (CGump::IsAlive(thumb)) thumb->SetPosition(std::max(position, 0), range == 0 ? 1 : range);
}

// A press on the bare track acts as a held arrow: above the thumb the up arrow, otherwise the down
// arrow. The button is remembered so that idle repeats and the release reach the same one, even
// after the thumb has moved past the mouse.
void ChatScrollBar::OnLButtonDown(int32_t px, int32_t py) {
    const int32_t thumbTop = CGump::IsAlive(thumb) ? thumb->y : 0;
    routedButton = py < thumbTop ? upButton : downButton;
    if (!CGump::IsAlive(routedButton)) return;
    trackPressed = true;
    routedButton->OnLButtonDown(px - routedButton->x, py - routedButton->y);
}

void ChatScrollBar::HandleMouseIdle() {
    if (trackPressed && CGump::IsAlive(routedButton)) routedButton->HandleMouseIdle();
}

void ChatScrollBar::OnLButtonUp(int32_t px, int32_t py) {
    const bool wasTrack = trackPressed;
    // Cleared before the button hears of the release, so idle calls made from its handler no
    // longer repeat the press.
    trackPressed = false;
    MouseManager::SetCapture(nullptr);
    if (wasTrack && CGump::IsAlive(routedButton)) routedButton->OnLButtonUp(px - routedButton->x, py - routedButton->y);
}

void ChatScrollBar::HandleButtonPress(int32_t parameter) {
    // The bar keeps no scroll position itself; the owner decides what a step moves and reports the
    // new position through SetThumbPosition.
    if (ChatWidget* owner = OwnerWidget()) owner->ScrollStep(parameter ? 1 : 0, this);
}

void ChatScrollBar::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (ChatWidget* owner = OwnerWidget()) owner->ThumbMoved(position, range, this);
}

// ---------------------------------------------------------------------------------------------
// ChatTextBox

ChatTextBox::ChatTextBox(CGump* owner, bool wrapLines, bool selectableLines, int32_t limit, int32_t source,
                         int32_t backgroundValue)
    : sourceId(source),
      wrap(wrapLines),
      selectable(selectableLines),
      lineLimit(std::max(limit, 1)),
      background(backgroundValue) {
    nameTag = "ChatTextBox";
    width = height = stride = 1;
    // An empty text in a box 1 high: 0 - 1 = -1. Both values being equal also means the view
    // counts as being at the bottom, so it follows the first lines.
    scrollRange = scrollPos = -1;
    NewBlock(1, 1, "ChatTextBox frame0");
    if (CGump::IsAlive(owner)) CGumpManager::AddGump(this, owner, 1);
}

ChatTextBox::~ChatTextBox() {
    // Otherwise the focus would stay on a deleted box.
    if (CGumpManager::GetFocusGump() == this) CGumpManager::KillFocus();
}

// The height depends on the current width when wrapping, so width must be set first. The 4 pixels
// taken off are the margins of 2 on each side that Redraw leaves. An empty line still gets
// kMinLineHeight.
int32_t ChatTextBox::Measure(const std::u16string& text) const {
    ChatFontScope font(fontFamily);
    int32_t w = 0, h = 0, third = 0;
    if (wrap)
        UnicodeCalcInfoWrapped(text.c_str(), std::max(width - 4, 1), &w, &h, &third);
    else
        UnicodeCalcInfo(text.c_str(), &w, &h, &third);
    return std::max(h, kMinLineHeight);
}

void ChatTextBox::Notify() {
    if (ChatWidget* owner = OwnerWidget()) owner->ScrollChanged(scrollPos, scrollRange, sourceId);
}

void ChatTextBox::SetRect(int32_t px, int32_t py, int32_t w, int32_t h) {
    x = normalX = px;
    y = normalY = py;
    width = std::clamp(w, 1, 0x7fff);
    height = std::clamp(h, 1, 0x7fff);
    stride = width;
    NewBlock(width, height, "ChatTextBox frame0");
    // A new width can wrap lines differently, so all are measured again and the view goes to the
    // bottom. Lines totalling 300 in a box 100 high give a range and a position of 200. The sum is
    // 64 bits wide so that many tall lines cannot overflow it.
    int64_t total = 0;
    for (ChatLine& line : lines) total += line.height = Measure(line.text);
    scrollRange = int32_t(std::clamp<int64_t>(total - height, INT32_MIN / 2, INT32_MAX / 2));
    scrollPos = scrollRange;
    Notify();
    MarkStale();
}

void ChatTextBox::AddLine(const std::u16string& text, int32_t colour, int32_t secondColour, int32_t first, int32_t last,
                          const char* tag) {
    // Read before the range changes: afterwards the two values differ even for a view that was
    // following the newest line, and it would stop following.
    bool atBottom = scrollPos == scrollRange;
    ChatLine line;
    if (int32_t(lines.size()) >= lineLimit && !lines.empty()) {
        // The oldest goes, even while the user reads it: the view moves up with it.
        const int32_t gone = lines.front().height;
        lines.pop_front();
        scrollRange -= gone;
        scrollPos = std::max(scrollPos - gone, 0);
    }
    line.colour = colour;
    line.secondColour = secondColour;
    line.first = first;
    line.last = last;
    if (tag != nullptr) std::strncpy(line.tag, tag, 3);
    line.text = text;
    line.height = Measure(line.text);
    lines.push_back(std::move(line));
    scrollRange += lines.back().height;
    if (atBottom) scrollPos = scrollRange;
    Notify();
    MarkStale();
}

void ChatTextBox::UpdateLine(const std::u16string& text, int32_t colour, int32_t secondColour, int32_t first,
                             int32_t last, const char* tag) {
    // Restyles the first line with exactly this text, and adds the line if there is none. The text
    // is unchanged, so neither its height nor the scroll range needs work.
    for (ChatLine& line : lines) {
        if (line.text != text) continue;
        line.colour = colour;
        line.secondColour = secondColour;
        line.first = first;
        line.last = last;
        // Without this a null tag would leave the previous tag in place.
        std::memset(line.tag, 0, sizeof line.tag);
        if (tag != nullptr) std::strncpy(line.tag, tag, 3);
        MarkStale();
        return;
    }
    AddLine(text, colour, secondColour, first, last, tag);
}

void ChatTextBox::RemoveLine(const std::u16string& text) {
    // Only the first match goes. The function returns right after the erase, because the iterator
    // is no longer valid.
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (it->text != text) continue;
        const bool atBottom = scrollPos == scrollRange;
        scrollRange -= it->height;
        lines.erase(it);
        if (atBottom || scrollPos > scrollRange) scrollPos = std::max(scrollRange, std::min(scrollPos, 0));
        if (atBottom) scrollPos = scrollRange;
        Notify();
        MarkStale();
        return;
    }
}

void ChatTextBox::Clear() {
    lines.clear();
    // No lines leave a range of 0 - height; equal values keep the view at the bottom for the next
    // AddLine.
    scrollRange = scrollPos = -height;
    if (caret >= 0) caret = 0;
    Notify();
    MarkStale();
}

// Takes the position as given, without limiting it; ScrollToRatio and ScrollLine clamp first. An
// unchanged position causes neither a report nor a repaint.
void ChatTextBox::SetScrollPos(int32_t position) {
    if (position == scrollPos) return;
    scrollPos = position;
    Notify();
    MarkStale();
}

// Maps thumb position a out of b to the text: 3 of 10 with range 200 gives 60. The product is
// formed in 64 bits, and a text that fits its box does not move.
void ChatTextBox::ScrollToRatio(int32_t a, int32_t b) {
    if (scrollRange <= 0 || b <= 0) return;
    SetScrollPos(int32_t(std::clamp<int64_t>(int64_t(a) * scrollRange / b, 0, scrollRange)));
}

void ChatTextBox::ScrollLine(bool down) {
    const int64_t next = int64_t(scrollPos) + (down ? kScrollStep : -kScrollStep);
    SetScrollPos(int32_t(std::clamp<int64_t>(next, 0, std::max(scrollRange, 0))));
}

// ---- the editor over the newest line ----

void ChatTextBox::ShowCaret() {
    // The caret belongs to the newest line, so one is created when the box is empty.
    if (lines.empty()) AddLine(u"", 0x7FFF);
    caret = int32_t(lines.back().text.size());
    MarkStale();
}

// A closing dollar sign stands for Enter in text set by code: "hi$" becomes "hi" and reports true.
// Just one is taken off.
bool ChatTextBox::TakeDollar(std::u16string& text) const {
    if (text.empty() || text.back() != u'$') return false;
    text.pop_back();
    return true;
}

void ChatTextBox::SetNewestText(const std::u16string& given) {
    std::u16string text = given;
    // Taken off before the length cut, so a text that is too long still gets submitted.
    const bool submit = TakeDollar(text);
    if (text.size() > size_t(kMaxEditLength)) text.resize(size_t(kMaxEditLength));
    if (lines.empty()) AddLine(u"", 0x7FFF);
    lines.back().text = text;
    if (caret >= 0) caret = int32_t(text.size());
    NewestChanged();
    if (submit) Submit();
}

void ChatTextBox::AppendToNewest(const std::u16string& given) {
    std::u16string text = given;
    const bool submit = TakeDollar(text);
    if (lines.empty()) AddLine(u"", 0x7FFF);
    // The reference is taken after AddLine, which may have created the line it refers to.
    std::u16string& newest = lines.back().text;
    // The inner min keeps the unsigned subtraction from wrapping round if the line is already
    // longer than the limit; the room is then 0.
    const size_t room = size_t(kMaxEditLength) - std::min(newest.size(), size_t(kMaxEditLength));
    newest += text.substr(0, room);
    if (caret >= 0) caret = int32_t(newest.size());
    NewestChanged();
    if (submit) Submit();
}

std::u16string ChatTextBox::GetNewestText() const { return lines.empty() ? std::u16string() : lines.back().text; }

int32_t ChatTextBox::GetNewestHeight() const { return lines.empty() ? 0 : lines.back().height; }

int32_t ChatTextBox::GetNewestWidth() const {
    if (lines.empty() || lines.back().text.empty()) return 0;
    ChatFontScope font(fontFamily);
    // The 4 added are the left and right margins, to match the width - 4 that Measure wraps to.
    return UnicodeStringWidth(lines.back().text.c_str()) + 4;
}

void ChatTextBox::AddNamedLine(ChatTextBox* box, const std::u16string& name, const std::u16string& text) {
    if (!CGump::IsAlive(box)) return;
    // "Ann" and "hello" give "Ann: hello"; with either part empty the separator is left out. No
    // name span is stored (-1, -1), so LineForTranslation returns such a line whole with an empty
    // name.
    std::u16string line = name;
    if (!name.empty() && !text.empty()) line += u": ";
    line += text;
    box->AddLine(line, Options().chatColorText, 0, -1, -1, LanguageTranslationServer::getUserLanguageCode());
}

// To be called after each edit of the newest line's text. Just the difference in height goes into
// the range, and the view jumps to the bottom so that the edited line is on view.
void ChatTextBox::NewestChanged() {
    if (lines.empty()) return;
    ChatLine& newest = lines.back();
    const int32_t before = newest.height;
    newest.height = Measure(newest.text);
    scrollRange += newest.height - before;
    scrollPos = scrollRange;
    Notify();
    MarkStale();
}

void ChatTextBox::Submit() {
    ChatWidget* owner = OwnerWidget();
    // A copy, because the owner's handler may change the lines or delete this box.
    const std::u16string text = GetNewestText();
    const bool fresh = owner == nullptr || owner->TextSubmitted(text, this);
    // The owner answers false to get no fresh line; in that case no member is touched again. After
    // true the box is checked first, since the handler may have deleted it.
    if (!fresh || !CGump::IsValid(this, "gumps", __LINE__)) return;
    // A copy again: with a line limit of 1, AddLine drops this very line before it reads the
    // colours and the tag passed in.
    const ChatLine look = lines.empty() ? ChatLine{} : lines.back();
    caret = 0;
    AddLine(u"", look.colour, look.secondColour, look.first, look.last, look.tag);
}

void ChatTextBox::HandleKey(uint32_t key) {
    if (caret < 0) ShowCaret();
    std::u16string& text = lines.back().text;
    const int32_t len = int32_t(text.size());
    // The text may have been replaced or shortened since the last key, so the caret is brought
    // back inside it before it is used as an index.
    caret = std::clamp(caret, 0, len);
    switch (key) {
    case 8:
        if (caret == 0) return;
        // The caret moves back first, so the index is that of the character in front of it.
        text.erase(size_t(--caret), 1);
        break;
    case 9: return;
    case 13: Submit(); return;
    case 27: CGumpManager::KillFocus(); return;
    case kKeyEnd:
    case kKeyDown:
        caret = len;
        MarkStale();
        return;
    case kKeyHome:
    case kKeyUp:
        caret = 0;
        MarkStale();
        return;
    case kKeyLeft:
        caret = std::max(caret - 1, 0);
        MarkStale();
        return;
    case kKeyRight:
        caret = std::min(caret + 1, len);
        MarkStale();
        return;
    case kKeyDelete:
        if (caret >= len) return;
        text.erase(size_t(caret), 1);
        break;
    default: {
        // Drops control characters, codes beyond 16 bits and the navigation key range.
        if (key < 32 || key > 0xFFFF || (key >= 0xE000 && key <= 0xE0FF)) return;
        if (len >= kMaxEditLength) return;  // at most 1022 characters take one more
        // A character the chat font cannot draw is refused. The inner block ends the font scope
        // before NewestChanged, where Measure opens its own.
        bool glyph;
        {
            ChatFontScope font(fontFamily);
            glyph = UnicodeHasGlyph(char16_t(key));
        }
        if (!glyph) return;
        text.insert(size_t(caret), 1, char16_t(key));
        ++caret;
        break;
    }
    }
    NewestChanged();
}

// ---- mouse ----

int32_t ChatTextBox::LineAt(int32_t py) const {
    if (py < 0 || py >= height) return -1;
    int64_t bottom = int64_t(scrollRange) + height - scrollPos;
    for (int32_t i = int32_t(lines.size()) - 1; i >= 0; --i) {
        const int64_t top = bottom - lines[size_t(i)].height;
        if (py >= top && py < bottom) return i;
        if (top <= 0) break;
        bottom = top;
    }
    return -1;
}

bool LineForTranslation(const ChatTextBox& box, int32_t y, std::u16string& name, std::u16string& text,
                        std::string& tag) {
    const int32_t at = box.LineAt(y);
    if (at < 0) return false;
    const ChatLine& line = box.Lines()[size_t(at)];
    // The length is bounded by the size of the field, so a tag that fills it needs no closing
    // zero.
    tag.assign(line.tag, strnlen(line.tag, sizeof line.tag));
    if (tag.empty()) return false;
    name.clear();
    text = line.text;
    const int32_t length = int32_t(line.text.size());
    // The span includes both ends. For "Ann: hello" with span 0..2 the name is "Ann", the colon
    // and the blank after it are skipped, and the text is "hello". An invalid span leaves the name
    // empty and the text whole.
    if (line.first >= 0 && line.last >= line.first && line.last < length) {
        name = line.text.substr(size_t(line.first), size_t(line.last - line.first + 1));
        size_t rest = size_t(line.last) + 1;
        while (rest < line.text.size() && (line.text[rest] == u':' || line.text[rest] == u' ')) ++rest;
        text = line.text.substr(rest);
    }
    return true;
}

void ChatTextBox::OnLButtonDown(int32_t px, int32_t py) {
    if (selectable) return;  // a selectable box keeps its presses
    ForwardLButtonDown(px, py);
}

void ChatTextBox::OnLButtonUp(int32_t px, int32_t py) {
    if (!selectable) {
        ForwardLButtonUp(px, py);
        return;
    }
    const int32_t line = LineAt(py);
    // A release below or above the lines chooses nothing and is left to the owner.
    if (line < 0) {
        ForwardLButtonUp(px, py);
        return;
    }
    MouseManager::SetCapture(nullptr);
    // Copied because the owner may clear the list, or close it, while handling the choice.
    const std::u16string value = lines[size_t(line)].text;
    if (ChatWidget* owner = OwnerWidget()) owner->ItemActivated(value, this);
}

void ChatTextBox::HandleMouseMove(int32_t px, int32_t py) {
    CGump::HandleMouseMove(px, py);
    if (!selectable) return;
    // Only the y is kept. Redraw works out the line from it, so the highlight stays right when the
    // text scrolls under a resting mouse.
    hoverY = py;
    MarkStale();
}

void ChatTextBox::HandleMouseMoveAway() {
    if (!selectable) return;
    hoverY = -1;
    MarkStale();
}

void ChatTextBox::HandleMouseDrag(int32_t px, int32_t py) {
    if (!selectable) {
        ForwardMouseDrag(px, py);
        return;
    }
    // The highlight follows the mouse while the button is held, as the choice is made where it is
    // released.
    hoverY = py;
    MarkStale();
}

void ChatTextBox::FocusLost() {
    // -1 means no caret; the next key brings it back at the end of the newest line.
    caret = -1;
    MarkStale();
}

// ---- drawing ----

void ChatTextBox::Redraw() {
    MarkPainted();
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    uint16_t* px = PixelBlockPixels(block);
    // The ground is laid one row at a time.
    if (background >= 0 && w > 0 && h > 0) {
        // A background of 0 or more is a colour: the first row is filled and then copied down.
        std::fill_n(px, size_t(w), ScreenColour(background));
        for (int32_t row = 1; row < h; ++row) std::memcpy(px + size_t(row) * size_t(w), px, size_t(w) * sizeof *px);
    } else if (background < 0) {
        // A negative background names an art: -3000 tiles art 3000. The range test is done in 64
        // bits, so even the lowest int32 value can be negated; numbers past 0xFFFF become art 0.
        const int32_t art = -int64_t(background) > 0xFFFF ? 0 : -background;
        int32_t aw, ah;
        GetGumpArtSize(art, aw, ah);
        std::memset(px, 0, size_t(w) * size_t(h) * sizeof *px);
        const ScreenRect all{0, 0, w, h};
        for (int32_t ty = 0; aw > 0 && ah > 0 && ty < h; ty += ah)
            for (int32_t tx = 0; tx < w; tx += aw) DrawGumpArtClipped(&SpanCopy, art, all, tx, ty, px, w, h);
    }
    ChatFontScope font(fontFamily);
    const ScreenRect clip{0, 0, w, h};
    // Same geometry as LineAt, so that clicks hit the line that is seen. Drawing goes upwards from
    // the newest line and stops at the top edge, which keeps a long history cheap.
    int64_t bottom = int64_t(scrollRange) + h - scrollPos;
    for (int32_t i = int32_t(lines.size()) - 1; i >= 0 && bottom > 0; --i) {
        const ChatLine& line = lines[size_t(i)];
        const int64_t top = bottom - line.height;
        if (top < h) {
            const int32_t ly = int32_t(std::max<int64_t>(top, INT32_MIN / 2));
            const uint16_t colour = ScreenColour(line.colour), second = ScreenColour(line.secondColour);
            if (wrap)
                UnicodeDrawTextWrappedSelected(px, std::max(w - 4, 1), w, line.text.c_str(), 2, ly, colour, clip,
                                               second, line.first, line.last);
            else
                UnicodeDrawTextSelected(px, w, line.text.c_str(), 2, ly, colour, clip, second, line.first, line.last);
            // The caret is an underscore on the newest line. Its place is found with the same wrap
            // width the text was drawn with, or it would land on the wrong row.
            if (caret >= 0 && i == int32_t(lines.size()) - 1) {
                const int32_t at = std::min<int32_t>(caret, int32_t(line.text.size()));
                int32_t cx = 0, cy = 0;
                UnicodeGetCharPos(at, line.text.c_str(), wrap ? std::max(w - 4, 1) : 0x7fff, &cx, &cy);
                UnicodeDrawText(px, w, u"_", 2 + cx, ly + cy, ScreenColour(kWhite), clip);
            }
        }
        bottom = top;
    }
    if (selectable && hoverY >= 0) {
        const int32_t line = LineAt(hoverY);
        if (line >= 0) {
            // Finds the hovered line's span by taking off the heights of the lines below it, then
            // inverts its pixels, text included, between the side margins. The mask keeps the
            // unused top bit clear on 15-bit screens: 0 becomes 0x7FFF.
            int64_t b = int64_t(scrollRange) + h - scrollPos;
            for (int32_t i = int32_t(lines.size()) - 1; i > line; --i) b -= lines[size_t(i)].height;
            const int64_t t = b - lines[size_t(line)].height;
            const uint16_t mask = PixelFormat::Is565() ? 0xFFFF : 0x7FFF;
            for (int64_t yy = std::max<int64_t>(t, 0); yy < std::min<int64_t>(b, h); ++yy)
                for (int32_t xx = 2; xx < w - 2; ++xx) {
                    uint16_t& p = px[size_t(yy) * size_t(w) + size_t(xx)];
                    p = uint16_t(~p & mask);
                }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// ChatList

ChatList::ChatList(CGump* owner, const std::vector<std::pair<std::u16string, std::u16string>>& items,
                   int32_t backgroundColour)
    : items_(items) {
    nameTag = "ChatList";
    width = height = stride = 1;
    AllocFrameTable(1);
    for (GumpRef<ChatBorder>& edge : edges) edge = new ChatBorder(this);
    // Created before the text box, whose first AddLine already reports a scroll position for the
    // bar to show.
    scrollBar = new ChatScrollBar(this);
    textBox = new ChatTextBox(this, false, true, 2048, 0, backgroundColour);
    for (const auto& item : items_) textBox->AddLine(item.first, Options().chatColorMenuOption);
    if (CGump::IsAlive(owner)) CGumpManager::AddGump(this, owner, 1);
    // Runs after the list has been added to its owner, because the owner's size limits its own.
    FitToOwner();
}

ChatList::~ChatList() = default;

void ChatList::FitToOwner() {
    const int32_t wEdge = GumpArtSize(2701).w, hEdge = GumpArtSize(2700).h;
    const int32_t wBar = GumpArtSize(252).w, hArrow = GumpArtSize(252).h, hThumb = GumpArtSize(254).h;
    int32_t widest = 0;
    {
        // The labels have to be measured in the chat font they will be drawn in.
        ChatFontScope font;
        for (const auto& item : items_) widest = std::max(widest, UnicodeStringWidth(item.first.c_str()));
    }
    // Up to 11 items set the height; longer lists scroll.
    const int32_t shown = std::min<int32_t>(int32_t(items_.size()), 11);
    int64_t w = int64_t(widest) + 2 * wEdge + wBar + 4;
    // Each shown item counts 18 pixels: 3 items and an edge 10 high give 2 * (10 + 27) = 74. The
    // other value leaves room for both arrows and the thumb in a very short list.
    int64_t h = std::max<int64_t>(2 * (int64_t(hEdge) + 9 * shown), int64_t(hThumb) + 2 * hEdge + 2 * hArrow);
    if (CGump::IsAlive(parent)) {
        // The list never gets wider than its owner, and stays one edge and one arrow lower than
        // it.
        w = std::min<int64_t>(w, parent->width);
        h = std::min<int64_t>(h, int64_t(parent->height) - hEdge - hArrow);
    }
    width = int32_t(std::clamp<int64_t>(w, 1, 0x7fff));
    height = int32_t(std::clamp<int64_t>(h, 1, 0x7fff));
    stride = width;
    // Top, bottom, left, right; the side edges run between the other two.
    edges[0]->SetEdge(false, 2700, 0, 0, width);
    edges[1]->SetEdge(false, 2700, 0, height - hEdge, width);
    edges[2]->SetEdge(true, 2701, 0, hEdge, height - 2 * hEdge);
    edges[3]->SetEdge(true, 2701, width - wEdge, hEdge, height - 2 * hEdge);
    // The bar sits at the left and goes first: its width places the text box, and the box's
    // SetRect then reports a position to the thumb that SetHeight has just rebuilt.
    scrollBar->SetHeight(wEdge, hEdge, height - 2 * hEdge);
    const int32_t boxX = wEdge + scrollBar->width;
    textBox->SetRect(boxX, hEdge, width - wEdge - boxX, height - 2 * hEdge);
}

std::u16string ChatList::CommandOf(const std::u16string& label) const {
    // With equal labels the first one's command is returned; an unknown label gives an empty
    // string.
    for (const auto& item : items_)
        if (item.first == label) return item.second;
    return {};
}

bool ChatList::HitTest(int32_t px, int32_t py) {
    // The list has no picture of its own, so a point counts as hit only where a visible child
    // claims it.
    for (CGump* child = firstChild; child != nullptr; child = child->nextSibling) {
        if (!CGump::IsAlive(child)) break;
        if (child->visible && child->HitTest(px - child->x, py - child->y)) return true;
    }
    return false;
}

void ChatList::ItemActivated(const std::u16string& value, CGump*) {
    // The value is the label as shown; the owner turns it into the command with CommandOf.
    if (ChatWidget* owner = OwnerWidget()) owner->ItemActivated(value, this);
}

void ChatList::ScrollChanged(int32_t position, int32_t range, int32_t) {
    if (CGump::IsAlive(scrollBar)) scrollBar->SetThumbPosition(position, range);
}

void ChatList::ThumbMoved(int32_t position, int32_t range, ChatScrollBar*) {
    // The thumb is not moved here: the text box changes its position and reports it back through
    // ScrollChanged, which keeps the two in step.
    if (CGump::IsAlive(textBox)) textBox->ScrollToRatio(position, range);
}

void ChatList::ScrollStep(int32_t direction, ChatScrollBar*) {
    if (CGump::IsAlive(textBox)) textBox->ScrollLine(direction != 0);
}
