/*
 * Shows the messenger's message list and address book as scrolling lists of fixed-height rows and
 * turns clicks on those rows into selections. A redraw paints the frame, copies the store's
 * contents, deletes the old row widgets, creates new ones for the visible part and then places the
 * scroll bar's thumb. Scrolling, row clicks, a new rectangle and parsed store data lead into that
 * same redraw; the scroll offset and the selection are the state carried from one redraw to the
 * next. A click can delete the row that received it, so rows copy what they need first and call
 * their list box last. Until SetRect has run, the list area is empty and no row fits in it.
 */
#include "chat/message_list_box.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "chat/gm_chat_socket.h"
#include "chat/message_store.h"
#include "core/memory_manager.h"
#include "graphics/pixel_format.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "graphics/gump_art.h"
#include "gumps/html_box.h"

namespace {

using namespace MessageListLook;

// A 15-bit colour in the screen's pixel format.
uint16_t ScreenColour(int32_t colour) { return PixelFormat::ForScreen(uint16_t(colour & 0x7FFF)); }

// Ties a font style to a block of code: the constructor sets it and the destructor restores the
// former one, so each exit from the block leaves the style as it was.
class StyleScope {
public:
    explicit StyleScope(int32_t style) {
        // The fonts are loaded on first use, before the style is set and before the enclosing
        // block measures or draws text.
        if (!UnicodeFontsLoaded()) LoadUnicodeFont();
        UnicodeSetStyle(style);
    }
    ~StyleScope() { UnicodeRestoreStyle(); }
    // A copy would restore the style a second time when it is destroyed.
    StyleScope(const StyleScope&) = delete;
    StyleScope& operator=(const StyleScope&) = delete;
};

// Rows are made from sizes the server's data decides (the window the box sits in); keep the
// pixel blocks to what a screen can show.
int32_t BlockSize(int32_t v) { return std::clamp(v, 1, 0x7fff); }

// Content height: the pixels the rows take beyond the list area, 1 when they all fit, else a
// multiple of the row height.
int32_t ContentHeight(int64_t contentPixels, int32_t areaHeight) {
    // With 10 rows (180 pixels) in a 100 pixel area, 80 pixels are over, which round up to 5 rows,
    // or 90. Rounding up lets the last row come fully into view at the largest offset.
    const int64_t over = contentPixels - areaHeight;
    if (over <= 0) return 1;
    const int64_t rounded = (over + kRowHeight - 1) / kRowHeight * kRowHeight;
    // The cap is itself a multiple of the row height, so even a capped result stays on a row
    // boundary.
    return int32_t(std::min<int64_t>(rounded, INT32_MAX / kRowHeight * kRowHeight));
}

// The scroll offset after a change: kept within 0..content height, on a row boundary.
int32_t ClampOffset(int64_t offset, int32_t content) {
    // The division then rounds down: 40 becomes 36. A content height of 1, meaning that everything
    // fits, always ends as offset 0.
    offset = std::clamp<int64_t>(offset, 0, std::max(content, 0));
    return int32_t(offset / kRowHeight * kRowHeight);
}

// Two neighbouring messages share a group when they go to the same name, and, when that name
// is empty, come from the same name.
bool SameGroup(const MessengerMessage& a, const MessengerMessage& b) {
    // When the recipient is named, the sender is ignored, so messages from different people to one
    // name stay together. The list is not sorted by this: equal names that are not neighbours form
    // separate groups.
    return a.toName == b.toName && (!a.toName.empty() || a.fromName == b.fromName);
}

// The list geometry shared by both boxes: the frame's left and top pieces inset the list, the
// scroll bar's track takes the right edge.
ScreenRect ListAreaOf(const int32_t arts[9], int32_t width, int32_t height) {
    // The same insets serve the opposite sides as well. With a left piece 10 wide, a top piece 12
    // high and a track 16 wide, a 300 by 200 box gets a list from (10, 12) to (274, 188).
    const int32_t left = GumpArtSize(arts[3]).w;
    const int32_t top = GumpArtSize(arts[1]).h;
    return ScreenRect{left, top, width - GumpArtSize(kScrollTrackArt).w - left, height - top};
}

// The row just below the lowest foot of the column titles' letters, counted from the row they are
// written at (the tail of the "j" in "Subject" included).
int32_t HeadingFeet() {
    // Characters without a glyph are passed over, and with no glyphs at all the result is 0. The
    // caller holds the title style while this runs, so the letters are measured in the setting
    // they are drawn in.
    int32_t feet = 0;
    for (char16_t c : std::u16string_view(u"FromSubjectDate")) {
        int32_t xo = 0, yo = 0, w = 0, h = 0;
        if (UnicodeGetGlyph(c, &xo, &yo, &w, &h) != nullptr) feet = std::max(feet, yo + h);
    }
    return feet;
}

// Puts a widget at the rectangle's corner in its normal and minimized positions alike. The size is
// held to at least 1 by 1, so an empty or inverted rectangle still gives a valid block size;
// callers should read width and height back instead of trusting the rectangle.
void PlaceBox(CGump* self, const ScreenRect& rect) {
    self->x = self->normalX = self->minimizedX = rect.left;
    self->y = self->normalY = self->minimizedY = rect.top;
    self->width = BlockSize(rect.Width());
    self->height = BlockSize(rect.Height());
    self->stride = self->width;
}

void PlaceScrollBar(ChatScrollBar* bar, int32_t boxWidth, int32_t boxHeight, int32_t listTop) {
    // Twice the list's top is the space taken by the upper and lower insets. A box no higher than
    // that has no list to scroll, and the bar keeps the height it had.
    if (!CGump::IsAlive(bar) || boxHeight <= 2 * listTop) return;
    bar->SetHeight(boxWidth - GumpArtSize(kScrollTrackArt).w, 0, boxHeight);
}

// The nine-piece frame over the box less the scroll bar's width.
void PaintListFrame(uint16_t* block, const int32_t arts[9], int32_t width, int32_t height) {
    if (block == nullptr) return;
    DrawResizeFrame(0, 0, width - GumpArtSize(kScrollTrackArt).w, height, arts[0], block, FrameOrnaments::None);
}

HTMLBox* MakeRowBox(CGump* row, int32_t code, int32_t flags, const std::u16string& text) {
    auto* box = new HTMLBox(row, code, flags, 0, true);
    box->SetHTML(text.c_str(), 1);
    return box;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts

std::u16string MessageGroupHeaderText(int32_t count, const std::u16string& toName, const std::u16string& fromName) {
    std::u16string text;
    // Decimal digits are plain ASCII, so widening them one character at a time is exact.
    for (char c : std::to_string(count)) text += char16_t(c);
    // A count of 1 takes the singular, as in "1 Message for Ann"; 2 and more take the plural.
    const bool many = count > 1;
    if (!toName.empty()) {
        text += many ? u" Messages for " : u" Message for ";
        text += toName;
    } else {
        text += many ? u" Messages from " : u" Message from ";
        text += fromName;
    }
    return text;
}

std::u16string AddressRowText(const std::u16string& name, const std::u16string& description, bool systemEntry) {
    std::u16string text = name;
    if (!description.empty() && !systemEntry) text += u" (" + description + u")";
    return text;
}

// ---------------------------------------------------------------------------------------------
// CMessageListBox

CMessageListBox::CMessageListBox(CGump* owner) {
    nameTag = "MessageListBox";
    width = height = stride = 1;
    for (int32_t i = 0; i < 9; ++i) frameArts[i] = kFrameArt + i;
    // A one-pixel block stands in until SetRect gives the box its real size.
    NewBlock(1, 1, "MessageListBox frame0");
    scrollBar = new ChatScrollBar(this);
    if (CGump::IsAlive(owner)) CGumpManager::AddGump(this, owner, 1);
    // The callback holds a bare pointer to this box, so the registration must end before the box
    // does; the destructor uses the stored id for that.
    observer_ = AddMessageStoreObserver([this](MessageStoreEvent event) {
        if (event == MessageStoreEvent::kMessagesParsed) Redraw();
    });
}

CMessageListBox::~CMessageListBox() {
    // Unregistering comes first, so that no store event can redraw a box that is being torn down.
    // The focus is then given up if this box still holds it.
    RemoveMessageStoreObserver(observer_);
    if (CGumpManager::GetFocusGump() == this) CGumpManager::KillFocus();
}

void CMessageListBox::SetRect(const ScreenRect& rect, int32_t fromX, int32_t subjectX, int32_t dateX) {
    PlaceBox(this, rect);
    // PlaceBox has to come first, because the list area is worked out from the clamped width and
    // height it stores, and the scroll bar in turn needs the list's top.
    list_ = ListAreaOf(frameArts, width, height);
    PlaceScrollBar(scrollBar, width, height, list_.top);
    int32_t dateWidth = 0;
    {
        StyleScope style(2);
        // The sample date with its trailing blanks sets the width reserved for the date column,
        // measured in the style that is active in this block.
        dateWidth = UnicodeStringWidth(u"12/30/99    ");
    }
    // Column positions are in the box's coordinates. For a list from 10 to 310 and a date width of
    // 60, the defaults are 10 for the sender, (10 + 310 - 60) / 2 = 130 for the subject and 250
    // for the date.
    fromX_ = fromX >= 0 ? fromX : list_.left;
    subjectX_ = subjectX >= 0 ? subjectX : (list_.left + list_.right - dateWidth) / 2;
    dateX_ = dateX >= 0 ? dateX : list_.right - dateWidth;
    // A list narrower than the date text can push the defaults below 0; these small values keep
    // the columns in order in that case.
    if (subjectX_ < 0) subjectX_ = 1;
    if (dateX_ < 0) dateX_ = 2;
    Redraw();
}

void CMessageListBox::PaintFrame() {
    uint16_t* block = NewBlock(width, height, "MessageListBox frame0");
    PaintListFrame(block, frameArts, width, height);
}

// The order matters: the frame goes into a fresh block, the texts are drawn over it, the rows are
// rebuilt, and the thumb comes last because rebuilding can change both the content height and the
// scroll offset.
void CMessageListBox::Redraw() {
    PaintFrame();
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    // A lost connection overrides whatever state was stored, so the list gives way to the "not
    // available" text.
    if (!IsGMChatSocketConnected()) SetMessageListState(0);
    const int32_t state = MessageListState();
    const char16_t* stateText = nullptr;
    int32_t stateColour = kStateColour;
    switch (state) {
    case 0:
        stateText = u"Tessaly Messenger not available";
        stateColour = kNotAvailableColour;
        break;
    case 1: stateText = u"Waiting for messages..."; break;
    case 3: stateText = u"Processing..."; break;
    default: break;
    }
    // Without a block the sizes are 0 and nothing is drawn, but the rows and the thumb are still
    // brought up to date.
    const int32_t bw = block ? PixelBlockWidth(block) : 0;
    const int32_t bh = block ? PixelBlockHeight(block) : 0;
    uint16_t* px = block ? PixelBlockPixels(block) : nullptr;
    const ScreenRect clip{0, 0, bw, bh};
    if (stateText != nullptr) {
        // No rows in these states: what an earlier list showed must not stay.
        DeleteRows();
        // Deleting the rows leaves the selection and the scroll offset alone, so the list can come
        // back at the same place when the state changes again.
        if (px != nullptr) {
            StyleScope style(4);
            UnicodeDrawText(px, bw, stateText, fromX_ + 2, list_.top, ScreenColour(stateColour), clip);
        }
    } else {
        if (px != nullptr) {
            if (MessageStore::MessageCount() > 0) {
                // Each title is ruled across its whole column, and the rule stops where the column
                // does: past it, it would run under the next title and under the scroll bar. The
                // rule runs a clear row below the letters' feet: the underline style's row is the
                // one the install's letters stand on, and "From" ruled there reads "Erom".
                StyleScope style(4);
                struct Column {
                    const char16_t* title;
                    int32_t left, right;
                };
                // The rule keeps a blank row below the feet and stays in the titles' row; where the
                // font's tails reach too low for that, the titles are lifted instead.
                const int32_t feet = HeadingFeet();
                // The titles' row has 18 pixel rows, numbered 0 to 17. Feet of 12 need no lift and
                // put the rule at row 14; feet of 18 lift the titles by 18 + 1 - 17 = 2, and the
                // rule lands on row 17, the last one.
                const int32_t lift = std::max(0, feet + 1 - (kRowHeight - 1));
                const int32_t titleTop = list_.top - lift;
                const int32_t ruleRow = std::max(titleTop + feet + 1, list_.top + 14);
                const uint16_t colour = ScreenColour(kStateColour);
                for (const Column& c : {Column{u"From", fromX_, subjectX_}, Column{u"Subject", subjectX_, dateX_},
                                        Column{u"Date", dateX_, list_.right}}) {
                    // A title is cut at the next column's left edge and at the list's right edge,
                    // and intersecting with the block's own area keeps the direct pixel writes
                    // below inside the block.
                    const ScreenRect columnClip =
                        clip.Intersect(ScreenRect{c.left, 0, std::min(c.right, list_.right), bh});
                    UnicodeDrawText(px, bw, c.title, c.left + 2, titleTop, colour, columnClip);
                    if (ruleRow >= columnClip.top && ruleRow < columnClip.bottom)
                        for (int32_t x = std::max(c.left + 2, columnClip.left); x < columnClip.right; ++x)
                            px[size_t(ruleRow) * size_t(bw) + size_t(x)] = colour;
                }
            } else {
                StyleScope style(4);
                UnicodeDrawText(px, bw, u"You have no messages.", fromX_ + 2, list_.top, ScreenColour(1), clip);
            }
        }
        // This also runs for an empty store, where it removes the old rows and brings the content
        // height and offset back to their unscrolled values.
        RebuildRows();
    }
    SetThumb();
}

void CMessageListBox::SetThumb() {
    if (CGump::IsAlive(scrollBar)) scrollBar->SetThumbPosition(scrollOffset_, contentHeight_);
}

void CMessageListBox::DeleteRows() {
    // The liveness check skips rows that were already destroyed elsewhere, and the vectors are
    // emptied afterwards so that no reference to a deleted row remains.
    for (auto* rows : {&before_, &after_})
        for (CMessageGroupRowGump* row : *rows)
            if (CGump::IsAlive(row)) delete row;
    for (CMessageRowGump* row : rows_)
        if (CGump::IsAlive(row)) delete row;
    before_.clear();
    rows_.clear();
    after_.clear();
}

// The selection is kept sorted (a range can hold the whole list, and every row asks).
bool CMessageListBox::IsSelected(int32_t number) const {
    // The binary search depends on the sorted order that SetSelection establishes; code that
    // writes selection_ directly may store at most one number or must sort.
    return std::binary_search(selection_.begin(), selection_.end(), number);
}

// Sorts and removes duplicates, which IsSelected needs for its search and the click handlers need
// when they compare the size with 1.
void CMessageListBox::SetSelection(std::vector<int32_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    selection_ = std::move(numbers);
}

// Walks the whole list to lay out each header and message row, but creates widgets just for those
// inside the list area. The group holding the first selected message is the open one, so the
// selection alone decides what is unfolded.
void CMessageListBox::RebuildRows() {
    DeleteRows();
    // A copy taken under the store's lock: the walk below sees one consistent list.
    const std::vector<MessengerMessage> messages = MessageStore::MessageHeaders();
    const int32_t count = int32_t(messages.size());

    // Numbers that left the store leave the selection.
    int32_t firstSelected = -1;
    {
        // The survivors are gathered apart because IsSelected still reads the old selection during
        // the loop. A number missing at this moment is dropped for good, even if the message
        // returns later.
        std::vector<int32_t> kept;
        for (int32_t i = 0; i < count; ++i)
            if (IsSelected(messages[size_t(i)].number)) {
                if (firstSelected < 0) firstSelected = i;
                kept.push_back(messages[size_t(i)].number);
            }
        SetSelection(std::move(kept));
    }

    // Two passes at most: when the list got shorter than the scroll offset, the offset comes
    // back to the last page and the rows are built again.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) DeleteRows();
        // The first row slot belongs to the column titles, so the rows start one row lower. The
        // sum is 64-bit because a long, scrolled list can place rows far outside the box.
        int64_t y = int64_t(list_.top) - scrollOffset_ + kRowHeight;
        int64_t counted = 0;
        auto visible = [&](int64_t rowY) {
            // A row must fit completely and stay clear of the titles. With a list from 20 to 100,
            // rows may start from 38 to 82, which gives 38, 56 and 74.
            return rowY >= list_.top + kRowHeight && rowY + kRowHeight <= list_.bottom;
        };
        const ScreenRect rowSpan{list_.left, 0, list_.right, kRowHeight};

        int32_t groupStart = 0;
        bool groupUnread = false;
        // Starting at 10 caps the value handed to the header at 10. The header distinguishes just
        // zero from non-zero, so the cap does not alter how it looks.
        int32_t groupLowest = 10;
        // openNext says that the group being collected holds the first selected message; afterOpen
        // says that the open group has already been laid out.
        bool openNext = false, afterOpen = false;
        // The extra step at i == count closes the last group with the same code as the others. A
        // header needs its group's size, so it is laid out when the next group begins: for Ann,
        // Ann, Bob with Bob's message selected, step 2 lays out "2 Messages for Ann", and step 3
        // "1 Message for Bob" with its message row.
        for (int32_t i = 0; i <= count; ++i) {
            const bool boundary = i == count || (i > 0 && !SameGroup(messages[size_t(i - 1)], messages[size_t(i)]));
            if (i > 0 && boundary) {
                const MessengerMessage& last = messages[size_t(i - 1)];
                const bool isOpen = openNext;
                // The open group's own header still goes into before_, because afterOpen is set
                // after the header has been made.
                auto& headers = afterOpen ? after_ : before_;
                if (visible(y) && int32_t(headers.size()) < kMaxRows) {
                    // A group holding an unread message is headed in italics, whatever the
                    // other messages' read values are.
                    const int32_t readValue = groupUnread ? 0 : groupLowest;
                    auto* header = new CMessageGroupRowGump(
                        this, groupStart, messages[size_t(groupStart)].number,
                        MessageGroupHeaderText(i - groupStart, last.toName, last.fromName), readValue);
                    header->openGroup = isOpen ? 1 : 0;
                    header->SetRow(ScreenRect{rowSpan.left, int32_t(y), rowSpan.right, int32_t(y) + kRowHeight});
                    headers.push_back(header);
                }
                // Position and count advance whether or not a widget was made; otherwise the
                // content height would depend on the scroll offset.
                y += kRowHeight;
                ++counted;
                groupLowest = 10;
                groupUnread = false;
                // Just one group unfolds. Selected messages in other groups stay selected without
                // a row of their own.
                if (openNext) {
                    openNext = false;
                    afterOpen = true;
                    for (int32_t k = groupStart; k < i; ++k) {
                        const MessengerMessage& m = messages[size_t(k)];
                        if (visible(y) && int32_t(rows_.size()) < kMaxRows) {
                            auto* row =
                                new CMessageRowGump(this, k, m.number, m.fromName, m.subject, m.dateText, m.readValue);
                            // This must be set before SetColumns, which paints the row and reads
                            // the flag.
                            row->selected = IsSelected(m.number) ? 1 : 0;
                            // The columns are shifted from box to row coordinates by taking off
                            // the list's left edge. The sender gets 30 pixels more, which indents
                            // the messages under their header.
                            row->SetColumns(
                                ScreenRect{rowSpan.left, int32_t(y), rowSpan.right, int32_t(y) + kRowHeight},
                                fromX_ - list_.left + 30, subjectX_ - list_.left, dateX_ - list_.left);
                            rows_.push_back(row);
                        }
                        y += kRowHeight;
                        ++counted;
                    }
                }
                groupStart = i;
            }
            // The end step must leave here, since the lines below read messages[i].
            if (i == count) break;
            if (i == firstSelected) openNext = true;
            groupLowest = std::min(groupLowest, messages[size_t(i)].readValue);
            if (messages[size_t(i)].readValue == 0) groupUnread = true;
        }
        // The extra row stands for the titles. With 12 rows in a 100 pixel area, 13 * 18 - 100 =
        // 134 rounds up to 144; at that offset the last row ends 90 pixels below the list's top,
        // just inside the area.
        contentHeight_ = ContentHeight((counted + 1) * kRowHeight, list_.bottom - list_.top);
        // The content height does not depend on the offset, so a second pass finds the corrected
        // offset unchanged and the rows match it.
        const int32_t clamped = ClampOffset(scrollOffset_, contentHeight_);
        if (clamped == scrollOffset_) break;
        scrollOffset_ = clamped;
    }
}

void CMessageListBox::ThumbMoved(int32_t position, int32_t range, ChatScrollBar*) {
    if (contentHeight_ <= 0 || range <= 0) return;
    // Scales the thumb's place to the content, then rounds down to a row: position 50 of 100 with
    // a content height of 90 gives 45, which becomes 36. The product is 64-bit so that it cannot
    // overflow.
    scrollOffset_ = ClampOffset(int64_t(position) * contentHeight_ / range, contentHeight_);
    SetThumb();
    Redraw();
}

void CMessageListBox::ScrollStep(int32_t direction, ChatScrollBar*) {
    const int32_t next = ClampOffset(int64_t(scrollOffset_) + (direction ? kRowHeight : -kRowHeight), contentHeight_);
    // At either end of the list the offset does not move, and the rebuild is saved.
    if (next == scrollOffset_) return;
    scrollOffset_ = next;
    SetThumb();
    Redraw();
}

void CMessageListBox::Draw(const ScreenRect& clip) { DrawWithChildren(clip); }

void CMessageListBox::HandleKey(uint32_t key) {
    if (key == 27) CGumpManager::KillFocus();
}

// The selected messages still in the store as (list position, number), in list order. The
// windows ask before every draw: a few selected numbers are looked up one by one, a long
// range walks one copy of the list.
std::vector<std::pair<int32_t, int32_t>> CMessageListBox::LiveSelection() const {
    std::vector<std::pair<int32_t, int32_t>> live;
    if (selection_.size() <= kLookupLimit) {
        // The selection is in number order, so the pairs found here are sorted afterwards by list
        // position. A number that is no longer in the store yields a negative position and is left
        // out.
        for (int32_t n : selection_)
            if (const int32_t i = MessageStore::FindMessage(n); i >= 0) live.emplace_back(i, n);
        std::sort(live.begin(), live.end());
        return live;
    }
    const std::vector<MessengerMessage> messages = MessageStore::MessageHeaders();
    for (size_t i = 0; i < messages.size(); ++i)
        if (IsSelected(messages[i].number)) live.emplace_back(int32_t(i), messages[i].number);
    return live;
}

std::vector<int32_t> CMessageListBox::SelectedMessageNumbers() const {
    std::vector<int32_t> numbers;
    // Walking the whole list can yield one number twice if two messages carry it, so repeats are
    // dropped here and the list order is kept.
    for (const auto& [index, number] : LiveSelection())
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
    return numbers;
}

int32_t CMessageListBox::FirstSelectedIndex() const {
    if (selection_.empty()) return -1;
    const auto live = LiveSelection();
    return live.empty() ? -1 : live.front().first;
}

// Changes the selection without redrawing; the caller must call Redraw for the rows and the open
// group to follow.
void CMessageListBox::SelectMessages(const std::vector<int32_t>& numbers) {
    std::vector<int32_t> known;
    for (int32_t n : numbers)
        if (MessageStore::FindMessage(n) >= 0) known.push_back(n);
    SetSelection(std::move(known));
}

void CMessageListBox::MessageRowClicked(int32_t number, RowClickMode mode) {
    const std::vector<MessengerMessage> messages = MessageStore::MessageHeaders();
    // m is the clicked message's position and first is that of the topmost selected message, both
    // in the same copy of the list, so the range below cannot mix two versions of it.
    int32_t m = -1, first = -1;
    for (int32_t i = 0; i < int32_t(messages.size()); ++i) {
        const int32_t n = messages[size_t(i)].number;
        if (m < 0 && n == number) m = i;
        if (first < 0 && IsSelected(n)) first = i;
    }
    // The message went away since the row was built: the list shows the present store.
    if (m < 0) {
        Redraw();
        return;
    }
    // The range runs from the topmost selected message, not from the last click. With position 5
    // selected, a range click on 2 selects 2 to 5, and another on 7 then selects 2 to 7. With no
    // selected message left in the list, the click selects the single row.
    if (mode == RowClickMode::kRange && first >= 0) {
        const int32_t from = m < first ? m : first;
        const int32_t to = m < first ? first : m;
        std::vector<int32_t> range;
        for (int32_t i = from; i <= to; ++i) range.push_back(messages[size_t(i)].number);
        SetSelection(std::move(range));
        Redraw();
        return;
    }
    if (selection_.size() == 1 && selection_[0] == number) {
        // A second click on the one selected message reads it.
        if (CGump::IsAlive(parent) && parent->IsChatWidget()) parent->HandleButtonPress(kReadCommand);
        return;
    }
    selection_.assign(1, number);
    Redraw();
}

// Opening and closing work through the selection: clearing it folds the open group, and choosing a
// closed group's first message unfolds that group at the next rebuild.
void CMessageListBox::GroupRowClicked(int32_t firstNumber, bool openGroup) {
    if (openGroup) {
        selection_.clear();
    } else if (selection_.size() == 1 && selection_[0] == firstNumber) {
        if (CGump::IsAlive(parent) && parent->IsChatWidget()) parent->HandleButtonPress(kReadCommand);
    } else {
        selection_.assign(1, firstNumber);
    }
    // The read command may have closed the window and this box with it.
    if (CGump::IsAlive(this)) Redraw();
}

// ---------------------------------------------------------------------------------------------
// CAddressListBox

CAddressListBox::CAddressListBox(CGump* owner) {
    nameTag = "AddressListBox";
    width = height = stride = 1;
    for (int32_t i = 0; i < 9; ++i) frameArts[i] = kFrameArt + i;
    NewBlock(1, 1, "AddressListBox frame0");
    scrollBar = new ChatScrollBar(this);
    if (CGump::IsAlive(owner)) CGumpManager::AddGump(this, owner, 1);
    // As with the message list, the callback captures this box and the destructor has to
    // unregister it; here just a parsed address book causes a redraw.
    observer_ = AddMessageStoreObserver([this](MessageStoreEvent event) {
        if (event == MessageStoreEvent::kAddressesParsed) Redraw();
    });
}

CAddressListBox::~CAddressListBox() {
    RemoveMessageStoreObserver(observer_);
    if (CGumpManager::GetFocusGump() == this) CGumpManager::KillFocus();
}

void CAddressListBox::SetRect(const ScreenRect& rect) {
    PlaceBox(this, rect);
    // Reads the clamped size that PlaceBox has just stored, so the two calls cannot change places.
    list_ = ListAreaOf(frameArts, width, height);
    PlaceScrollBar(scrollBar, width, height, list_.top);
    Redraw();
}

// There is no connection state and no title row here, so the rows are rebuilt each time and may
// start at the very top of the list area.
void CAddressListBox::Redraw() {
    uint16_t* block = NewBlock(width, height, "AddressListBox frame0");
    PaintListFrame(block, frameArts, width, height);
    RebuildRows();
    SetThumb();
}

void CAddressListBox::SetThumb() {
    if (CGump::IsAlive(scrollBar)) scrollBar->SetThumbPosition(scrollOffset_, contentHeight_);
}

void CAddressListBox::DeleteRows() {
    for (CAddressRowGump* row : rows_)
        if (CGump::IsAlive(row)) delete row;
    rows_.clear();
}

void CAddressListBox::RebuildRows() {
    DeleteRows();
    const std::vector<AddressBookEntry> entries = MessageStore::Addresses();
    const int32_t count = int32_t(entries.size());
    int32_t selectedIndex = -1;
    if (hasSelection_) {
        // The search stops at the first match, so one row at most is highlighted even if two
        // entries share an address.
        for (int32_t j = 0; j < count && selectedIndex < 0; ++j)
            if (entries[size_t(j)].address == selected_) selectedIndex = j;
        // The entry left the book: nothing is selected any more.
        if (selectedIndex < 0) ClearSelection();
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) DeleteRows();
        for (int32_t j = 0; j < count && int32_t(rows_.size()) < kMaxRows; ++j) {
            // Row j lies j * 18 pixels below the list's top, less the scroll offset; rows that do
            // not fit completely are skipped.
            const int64_t y = int64_t(list_.top) - scrollOffset_ + int64_t(kRowHeight) * j;
            if (y < list_.top || y + kRowHeight > list_.bottom) continue;
            const AddressBookEntry& e = entries[size_t(j)];
            auto* row =
                new CAddressRowGump(this, j, e.address, AddressRowText(e.name, e.description, e.systemFlag != 0));
            // Set before SetRow, because SetRow paints the row according to this flag.
            row->selected = j == selectedIndex ? 1 : 0;
            row->SetRow(ScreenRect{list_.left, int32_t(y), list_.right, int32_t(y) + kRowHeight});
            rows_.push_back(row);
        }
        // No extra title row is counted: 10 entries in a 100 pixel area give 80 pixels over,
        // rounded up to 90. If the book has shrunk below the present offset, the offset is
        // corrected and the second pass rebuilds the rows.
        contentHeight_ = ContentHeight(int64_t(count) * kRowHeight, list_.bottom - list_.top);
        const int32_t clamped = ClampOffset(scrollOffset_, contentHeight_);
        if (clamped == scrollOffset_) break;
        scrollOffset_ = clamped;
    }
}

void CAddressListBox::ThumbMoved(int32_t position, int32_t range, ChatScrollBar*) {
    if (contentHeight_ <= 0 || range <= 0) return;
    scrollOffset_ = ClampOffset(int64_t(position) * contentHeight_ / range, contentHeight_);
    SetThumb();
    Redraw();
}

void CAddressListBox::ScrollStep(int32_t direction, ChatScrollBar*) {
    const int32_t next = ClampOffset(int64_t(scrollOffset_) + (direction ? kRowHeight : -kRowHeight), contentHeight_);
    if (next == scrollOffset_) return;
    scrollOffset_ = next;
    SetThumb();
    Redraw();
}

void CAddressListBox::Draw(const ScreenRect& clip) { DrawWithChildren(clip); }

void CAddressListBox::HandleKey(uint32_t key) {
    if (key == 27) CGumpManager::KillFocus();
}

// The redraw deletes the clicked row, so the address passed in must not be a reference into that
// row.
void CAddressListBox::AddressRowClicked(const std::u16string& address) {
    SelectAddress(address);
    Redraw();
}

std::u16string CAddressListBox::SelectedAddress() const { return SelectedIndex() >= 0 ? selected_ : std::u16string(); }

// Asks the store on each call, so an entry that has left the book counts as unselected even before
// the next rebuild clears it.
int32_t CAddressListBox::SelectedIndex() const { return hasSelection_ ? MessageStore::FindAddress(selected_) : -1; }

// The address is not checked against the store here; the next rebuild drops it if no entry has it.
// The separate flag tells "nothing selected" apart from a selected entry whose address is empty.
void CAddressListBox::SelectAddress(const std::u16string& address) {
    hasSelection_ = true;
    selected_ = address;
}

void CAddressListBox::ClearSelection() {
    hasSelection_ = false;
    selected_.clear();
}

// ---------------------------------------------------------------------------------------------
// Rows

CMessageRowGump::CMessageRowGump(CMessageListBox* list, int32_t index, int32_t number, const std::u16string& from,
                                 const std::u16string& subject, const std::u16string& date, int32_t readValue)
    : messageIndex(index), messageNumber(number), list_(list) {
    nameTag = "MessageRow";
    width = height = stride = 1;
    NewBlock(1, 1, "MessageRow frame0");
    // A read value of 0 means unread and gives all three columns the italic flags.
    const int32_t flags = readValue == 0 ? kUnreadFlags : kReadFlags;
    const std::u16string* texts[3] = {&from, &subject, &date};
    for (int32_t k = 0; k < 3; ++k) boxes[k] = MakeRowBox(this, k, flags, *texts[k]);
    if (CGump::IsAlive(list)) CGumpManager::AddGump(this, list, 1);
}

CMessageRowGump::~CMessageRowGump() = default;

// Stores the row-relative column positions before painting, since Paint derives the box widths
// from them. Set selected before calling this.
void CMessageRowGump::SetColumns(const ScreenRect& rect, int32_t fromX, int32_t subjectX, int32_t dateX) {
    PlaceBox(this, rect);
    columns[0] = fromX;
    columns[1] = subjectX;
    columns[2] = dateX;
    Paint();
}

void CMessageRowGump::Paint() {
    uint16_t* block = NewBlock(width, height, "MessageRow frame0");
    for (int32_t k = 0; k < 3; ++k) {
        if (!CGump::IsAlive(boxes[k])) continue;
        // Each box ends 2 pixels before the next column. Columns at 30, 150 and 260 in a 300 wide
        // row give widths of 118, 108 and 38.
        const int32_t right = k < 2 ? columns[k + 1] : width;
        boxes[k]->highlight = selected;
        boxes[k]->SetRect(columns[k], 0, right - columns[k] - 2, height);
    }
    // The inversion starts at the sender column, so the indentation to its left stays unmarked.
    if (selected) HTMLBox::InvertRect(block, ScreenRect{columns[0], 0, width, height});
}

void CMessageRowGump::Draw(const ScreenRect& clip) { DrawWithChildren(clip); }

void CMessageRowGump::OnLButtonDown(int32_t px, int32_t py) {
    // The list, the number and the Shift state are taken before the click is forwarded, so that
    // nothing has to be read from the row afterwards.
    CMessageListBox* list = list_;
    const int32_t number = messageNumber;
    const RowClickMode mode = HTMLBox::ShiftOnly() ? RowClickMode::kRange : RowClickMode::kSingle;
    ForwardLButtonDown(px, py);
    // The click rebuilds the rows, this one included: nothing of the row is touched after it.
    if (CGump::IsAlive(list)) list->MessageRowClicked(number, mode);
}

CMessageGroupRowGump::CMessageGroupRowGump(CMessageListBox* list, int32_t first, int32_t number,
                                           const std::u16string& headerText, int32_t lowestReadValue)
    : firstIndex(first), firstNumber(number), text(headerText), list_(list) {
    nameTag = "MessageGroupRow";
    width = height = stride = 1;
    NewBlock(1, 1, "MessageGroupRow frame0");
    // The value 0 selects the italic flags; the list passes 0 whenever the group holds an unread
    // message.
    box = MakeRowBox(this, 0, lowestReadValue != 0 ? kReadFlags : kUnreadFlags, text);
    if (CGump::IsAlive(list)) CGumpManager::AddGump(this, list, 1);
}

CMessageGroupRowGump::~CMessageGroupRowGump() = default;

void CMessageGroupRowGump::SetRow(const ScreenRect& rect) {
    PlaceBox(this, rect);
    NewBlock(width, height, "MessageGroupRow frame0");
    // The text starts 15 pixels in and stops 2 before the right edge: in a 300 wide row it spans
    // 15 to 298. Message rows are indented further, which sets them apart from their header.
    if (CGump::IsAlive(box)) box->SetRect(15, 0, width - 17, height);
}

void CMessageGroupRowGump::Draw(const ScreenRect& clip) { DrawWithChildren(clip); }

void CMessageGroupRowGump::OnLButtonDown(int32_t px, int32_t py) {
    CMessageListBox* list = list_;
    const int32_t number = firstNumber;
    // The open state is copied as well, because handling the click rebuilds the headers and
    // destroys this one.
    const bool open = openGroup != 0;
    ForwardLButtonDown(px, py);
    if (CGump::IsAlive(list)) list->GroupRowClicked(number, open);
}

CAddressRowGump::CAddressRowGump(CAddressListBox* list, int32_t index, const std::u16string& entryAddress,
                                 const std::u16string& rowText)
    : entryIndex(index), address(entryAddress), text(rowText), list_(list) {
    nameTag = "AddressRow";
    width = height = stride = 1;
    NewBlock(1, 1, "AddressRow frame0");
    box = MakeRowBox(this, 0, kReadFlags, text);
    if (CGump::IsAlive(list)) CGumpManager::AddGump(this, list, 1);
}

CAddressRowGump::~CAddressRowGump() = default;

void CAddressRowGump::SetRow(const ScreenRect& rect) {
    PlaceBox(this, rect);
    Paint();
}

void CAddressRowGump::Paint() {
    uint16_t* block = NewBlock(width, height, "AddressRow frame0");
    if (CGump::IsAlive(box)) {
        // Passes the selection on to the text box; the inversion below covers the full row, unlike
        // a message row, which leaves its indentation out.
        box->highlight = selected;
        box->SetRect(2, 0, width - 2, height);
    }
    if (selected) HTMLBox::InvertRect(block, ScreenRect{0, 0, width, height});
}

void CAddressRowGump::Draw(const ScreenRect& clip) { DrawWithChildren(clip); }

void CAddressRowGump::OnLButtonDown(int32_t px, int32_t py) {
    CAddressListBox* list = list_;
    // A real copy is needed: the list's redraw deletes this row while the address is still in use
    // as the argument.
    const std::u16string chosen = address;
    ForwardLButtonDown(px, py);
    if (CGump::IsAlive(list)) list->AddressRowClicked(chosen);
}
