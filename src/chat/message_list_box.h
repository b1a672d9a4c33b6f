// The messenger's two scrolling list boxes and their rows.
//
// `CMessageListBox` shows the received messages grouped by recipient (or by sender when the
// recipient name is empty), one group open at a time; `CAddressListBox` is the flat address
// book. Both rebuild their rows from the message store each time they redraw, and only the
// rows that fall inside the list area are created (every row is 18 pixels high, the content
// scrolls in steps of 18).
//
// The rows are small chat widgets holding read-only one-line HTML boxes: `CMessageRowGump`
// (from, subject and date columns), `CMessageGroupRowGump` (a group header such as
// "2 Messages for Ann") and `CAddressRowGump`. A row's click goes to its list box.
//
// The selection is kept as what the user chose, not as store positions: message numbers for
// the message list and the entry's address for the address book. A new list from the service
// or a delete between the click and a command therefore keeps the chosen message selected, or
// drops it when it is gone, but never moves the selection onto a neighbour.
//
// The boxes listen to the store themselves: a parsed message list redraws every message list
// box, a parsed address book every address list box.
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "graphics/screen_rect.h"
#include "gumps/chat_widget.h"

class CMessageRowGump;
class CMessageGroupRowGump;
class CAddressRowGump;
class HTMLBox;

namespace MessageListLook {
constexpr int32_t kRowHeight = 18;
constexpr int32_t kMaxRows = 500;    // per row array
constexpr int32_t kFrameArt = 3500;  // nine pieces, 3500..3508
constexpr int32_t kScrollTrackArt = 252;
constexpr int32_t kReadFlags = 439;     // one read-only plain line, "..." when too long
constexpr int32_t kUnreadFlags = 4535;  // the same, every run italic
constexpr int32_t kReadCommand = 49;    // sent to the window on a second click
constexpr int32_t kNotAvailableColour = 0x3C00;
// The column titles and the waiting texts lie on the list's paper above the rows' black names:
// a dark grey (9 of 31 in each channel) keeps them apart from the names and readable on that
// paper, where the half grey 0x3DEF cannot reach 4.5:1 against any background the names also
// read on.
constexpr int32_t kStateColour = 0x2529;
}  // namespace MessageListLook

// How a click on a message row selects: the row alone, or (Shift held without Ctrl or Alt, as
// `HTMLBox::ShiftOnly` tells) the range from the present selection to the row.
enum class RowClickMode { kSingle, kRange };

class CMessageListBox : public ChatWidget {
public:
    static constexpr GumpKind kKind = GumpKind::MessageListBox;
    const GumpKindMark<kKind> kindMark_{this};
    // Builds the box with no rows and no selection and adds it to `owner`.
    explicit CMessageListBox(CGump* owner);
    ~CMessageListBox() override;

    // Positions the box (in the owner's coordinates). A column x below 0 takes its default.
    void SetRect(const ScreenRect& rect, int32_t fromX = -1, int32_t subjectX = -1, int32_t dateX = -1);
    // Repaints the frame and the state text and rebuilds the rows.
    void Redraw();
    // Rebuilds the visible rows from the store (under the store's lock).
    void RebuildRows();

    void ThumbMoved(int32_t position, int32_t range, ChatScrollBar* bar) override;
    // direction: 0 up, 1 down.
    void ScrollStep(int32_t direction, ChatScrollBar* bar) override;

    void Draw(const ScreenRect& clip) override;
    void HandleKey(uint32_t key) override;

    // ---- clicks from the rows ----
    // A click on the row of message `number` (its list position when the row was built).
    void MessageRowClicked(int32_t number, RowClickMode mode);
    // A click on the header of the group whose first message is `firstNumber`.
    void GroupRowClicked(int32_t firstNumber, bool openGroup);

    // ---- the selection, for the message list window ----
    // The selected messages still in the store, in list order (empty: none).
    std::vector<int32_t> SelectedMessageNumbers() const;
    // The list position of the first selected message still in the store, or -1.
    int32_t FirstSelectedIndex() const;
    bool HasSelection() const { return FirstSelectedIndex() >= 0; }
    // Selects exactly the messages whose numbers are given (unknown numbers are kept out).
    void SelectMessages(const std::vector<int32_t>& numbers);
    void ClearSelection() { selection_.clear(); }

    // ---- state read by tests and the rows ----
    const ScreenRect& ListArea() const { return list_; }
    int32_t fromX() const { return fromX_; }
    int32_t subjectX() const { return subjectX_; }
    int32_t dateX() const { return dateX_; }
    int32_t contentHeight() const { return contentHeight_; }
    int32_t scrollOffset() const { return scrollOffset_; }
    // Header rows up to and including the open group's, the open group's message rows, and the
    // headers after it (created rows only).
    const std::vector<GumpRef<CMessageGroupRowGump>>& HeadersBefore() const { return before_; }
    const std::vector<GumpRef<CMessageRowGump>>& MessageRows() const { return rows_; }
    const std::vector<GumpRef<CMessageGroupRowGump>>& HeadersAfter() const { return after_; }

    int32_t frameArts[9] = {};
    GumpRef<ChatScrollBar> scrollBar;

private:
    void DeleteRows();
    void PaintFrame();
    void SetThumb();
    bool IsSelected(int32_t number) const;
    void SetSelection(std::vector<int32_t> numbers);
    std::vector<std::pair<int32_t, int32_t>> LiveSelection() const;
    static constexpr size_t kLookupLimit = 16;

    std::vector<GumpRef<CMessageGroupRowGump>> before_;
    std::vector<GumpRef<CMessageRowGump>> rows_;
    std::vector<GumpRef<CMessageGroupRowGump>> after_;
    std::vector<int32_t> selection_;  // message numbers, sorted
    ScreenRect list_{};
    int32_t fromX_ = 0, subjectX_ = 1, dateX_ = 2;
    int32_t contentHeight_ = 1;
    int32_t scrollOffset_ = 0;
    int32_t observer_ = -1;
};

class CAddressListBox : public ChatWidget {
public:
    explicit CAddressListBox(CGump* owner);
    ~CAddressListBox() override;

    void SetRect(const ScreenRect& rect);
    void Redraw();
    void RebuildRows();
    void ThumbMoved(int32_t position, int32_t range, ChatScrollBar* bar) override;
    void ScrollStep(int32_t direction, ChatScrollBar* bar) override;

    void Draw(const ScreenRect& clip) override;
    void HandleKey(uint32_t key) override;

    // A click on the row of the entry with this address.
    void AddressRowClicked(const std::u16string& address);

    // ---- the selection, for the address book and picker windows ----
    bool HasSelection() const { return SelectedIndex() >= 0; }
    // The selected entry's address (empty when nothing is selected).
    std::u16string SelectedAddress() const;
    // The store position of the selected entry, or -1 when none is selected or it is gone.
    int32_t SelectedIndex() const;
    void SelectAddress(const std::u16string& address);
    void ClearSelection();

    const ScreenRect& ListArea() const { return list_; }
    int32_t contentHeight() const { return contentHeight_; }
    int32_t scrollOffset() const { return scrollOffset_; }
    const std::vector<GumpRef<CAddressRowGump>>& Rows() const { return rows_; }

    int32_t frameArts[9] = {};
    GumpRef<ChatScrollBar> scrollBar;

private:
    void DeleteRows();
    void SetThumb();

    std::vector<GumpRef<CAddressRowGump>> rows_;
    bool hasSelection_ = false;
    std::u16string selected_;
    ScreenRect list_{};
    int32_t contentHeight_ = 1;
    int32_t scrollOffset_ = 0;
    int32_t observer_ = -1;
};

// One message: from, subject and date columns (box codes 0, 1, 2).
class CMessageRowGump : public ChatWidget {
public:
    CMessageRowGump(CMessageListBox* list, int32_t messageIndex, int32_t messageNumber, const std::u16string& from,
                    const std::u16string& subject, const std::u16string& date, int32_t readValue);
    ~CMessageRowGump() override;

    // The row takes `rect` (in the list box's coordinates); the boxes sit at the column x
    // positions (in the row's coordinates).
    void SetColumns(const ScreenRect& rect, int32_t fromX, int32_t subjectX, int32_t dateX);
    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int32_t x, int32_t y) override;

    int32_t messageIndex = -1;
    int32_t messageNumber = 0;
    GumpRef<HTMLBox> boxes[3] = {};
    int32_t columns[3] = {};
    uint8_t selected = 0;

private:
    void Paint();
    GumpRef<CMessageListBox> list_;
};

// A group header: "N Messages for NAME" and its kin.
class CMessageGroupRowGump : public ChatWidget {
public:
    CMessageGroupRowGump(CMessageListBox* list, int32_t firstIndex, int32_t firstNumber, const std::u16string& text,
                         int32_t lowestReadValue);
    ~CMessageGroupRowGump() override;

    // The row takes `rect` (in the list box's coordinates).
    void SetRow(const ScreenRect& rect);
    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int32_t x, int32_t y) override;

    int32_t firstIndex = -1;
    int32_t firstNumber = 0;
    GumpRef<HTMLBox> box;
    uint8_t openGroup = 0;
    std::u16string text;

private:
    GumpRef<CMessageListBox> list_;
};

class CAddressRowGump : public ChatWidget {
public:
    CAddressRowGump(CAddressListBox* list, int32_t entryIndex, const std::u16string& address,
                    const std::u16string& text);
    ~CAddressRowGump() override;

    void SetRow(const ScreenRect& rect);
    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int32_t x, int32_t y) override;

    int32_t entryIndex = -1;
    std::u16string address;
    std::u16string text;
    GumpRef<HTMLBox> box;
    uint8_t selected = 0;

private:
    void Paint();
    GumpRef<CAddressListBox> list_;
};

// The header text of a group of `count` messages: "2 Messages for Ann", "1 Message from Bob".
std::u16string MessageGroupHeaderText(int32_t count, const std::u16string& toName, const std::u16string& fromName);
// An address row's text: the name, then " (description)" unless the description is empty or
// the entry is a system entry.
std::u16string AddressRowText(const std::u16string& name, const std::u16string& description, bool systemEntry);
