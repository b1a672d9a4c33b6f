// The chat widget family: small child gumps that report to their owner (their parent gump)
// through one interface, ChatWidget. A frame edge (ChatBorder), a vertical scroll bar
// (ChatScrollBar), a multi-line UTF-16 text box with colours, scrolling, line selection and a
// one-line editor (ChatTextBox), and a bordered pop-up list (ChatList). The chat windows, the
// HTML boxes and the message lists are built from them.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "gumps/gump.h"

class ChatScrollBar;
class CButtonGump;
class CThumbGump;

// The chat font settings apply to the chat family; the GM chat windows draw with the same font
// at a space width of 6 and without soft edges.
enum class ChatFontFamily { Chat, GMChat };

class ChatWidget : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::ChatWidget;
    const GumpKindMark<kKind> kindMark_{this};
    ChatWidget();
    ~ChatWidget() override;

    // ---- the notifications a widget sends its owner, after the CGump operations ----
    // A selectable text box's clicked line; a widget that gets one passes it on to its own
    // owner with itself as the child.
    virtual void ItemActivated(const std::u16string& value, CGump* child);
    // A text box's scroll position or range changed.
    virtual void ScrollChanged(int32_t /*position*/, int32_t /*range*/, int32_t /*sourceId*/) {}
    // Enter in a text box; true lets the box start a new empty line.
    virtual bool TextSubmitted(const std::u16string& /*text*/, CGump* /*child*/) { return true; }
    // A scroll bar's thumb is dragged.
    virtual void ThumbMoved(int32_t /*position*/, int32_t /*range*/, ChatScrollBar* /*bar*/) {}
    // A scroll bar's arrow or track: 0 up, 1 down.
    virtual void ScrollStep(int32_t /*direction*/, ChatScrollBar* /*bar*/) {}
    virtual void DialogCancelled(CGump* /*dialog*/) {}
    virtual void DialogAnswered(CGump* /*dialog*/, const std::u16string& /*first*/, const std::u16string& /*second*/) {}
    // The keyboard focus left the widget.
    virtual void FocusLost() {}

    // Presses, releases, right releases, drags and idle notices go on to the owner, the point
    // converted into the owner's coordinates.
    void OnLButtonDown(int32_t x, int32_t y) override { ForwardLButtonDown(x, y); }
    void OnLButtonUp(int32_t x, int32_t y) override { ForwardLButtonUp(x, y); }
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override { ForwardMouseDrag(x, y); }
    void HandleMouseIdle() override;
    // The widget's own tooltip text, else the owner's.
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override;
    bool HasTransparency() override { return false; }

    // The owner when it is a chat widget too (the notifications need one), else null.
    ChatWidget* OwnerWidget() const;

protected:
    void ForwardLButtonDown(int32_t x, int32_t y);
    void ForwardLButtonUp(int32_t x, int32_t y);
    void ForwardMouseDrag(int32_t x, int32_t y);
    // (x, y) of this widget in the owner's coordinates; false without a live owner.
    bool ToOwner(int32_t& x, int32_t& y);
    // Draws the own block (zero pixels transparent) and the children.
    void DrawWithChildren(const ScreenRect& clip);
    // A fresh pixel block of w x h as frame 0 (the frame table made on the first call).
    uint16_t* NewBlock(int32_t w, int32_t h, const char* tag);
};

// One frame edge: a strip of gump art tiled along a length.
class ChatBorder : public ChatWidget {
public:
    static constexpr GumpKind kKind = GumpKind::ChatBorder;
    const GumpKindMark<kKind> kindMark_{this};
    explicit ChatBorder(CGump* owner);
    ~ChatBorder() override;
    // Places the edge and tiles `art` along `length` (horizontal: the width; vertical: the
    // height), cutting the last piece.
    void SetEdge(bool vertical, int32_t art, int32_t x, int32_t y, int32_t length);
    void Draw(const ScreenRect& clip) override { DrawWithChildren(clip); }
};

// A vertical scroll bar: up and down repeat buttons (arts 250/251 and 252/253), a thumb
// (art 254) between them, and a track of art 256.
class ChatScrollBar : public ChatWidget {
public:
    explicit ChatScrollBar(CGump* owner);
    ~ChatScrollBar() override;
    // Width of art 256, the track tiled, the down button at the bottom, the thumb re-made.
    void SetHeight(int32_t x, int32_t y, int32_t height);
    // position x track length / range (range 0 taken as 1).
    void SetThumbPosition(int32_t position, int32_t range);

    void Draw(const ScreenRect& clip) override { DrawWithChildren(clip); }
    // A press on the track goes to the arrow on its side of the thumb, idle ticks repeat it.
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleButtonPress(int32_t parameter) override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

    GumpRef<CButtonGump> upButton;
    GumpRef<CButtonGump> downButton;
    GumpRef<CThumbGump> thumb;
    GumpRef<CButtonGump> routedButton;
    bool trackPressed = false;
};

// One line of a text box.
struct ChatLine {
    std::u16string text;
    int32_t colour = 0;        // 15-bit colour
    int32_t secondColour = 0;  // the colour of characters first..last
    int32_t first = -1, last = -1;
    int32_t height = 18;
    char tag[4] = {};  // language code of the text, or empty
};

class ChatTextBox : public ChatWidget {
public:
    static constexpr int32_t kMinLineHeight = 18;
    static constexpr int32_t kScrollStep = 18;
    // An edited line holds at most this many characters.
    static constexpr int32_t kMaxEditLength = 1023;

    ChatTextBox(CGump* owner, bool wrap, bool selectable, int32_t lineLimit, int32_t sourceId, int32_t background);
    ~ChatTextBox() override;

    // Moves and sizes the box (sizes below 1 taken as 1), re-measures every line and scrolls
    // to the bottom.
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void AddLine(const std::u16string& text, int32_t colour, int32_t secondColour = 0, int32_t first = -1,
                 int32_t last = -1, const char* tag = nullptr);
    // The first line with that text takes the new look; without one the text is added.
    void UpdateLine(const std::u16string& text, int32_t colour, int32_t secondColour = 0, int32_t first = -1,
                    int32_t last = -1, const char* tag = nullptr);
    void RemoveLine(const std::u16string& text);
    void Clear();
    void SetScrollPos(int32_t position);
    // position = a x range / b when both range and b are above 0.
    void ScrollToRatio(int32_t a, int32_t b);
    // 18 pixels, kept within [0, range].
    void ScrollLine(bool down);

    // The one-line editor over the newest line.
    void ShowCaret();
    // Both submit the line (without the "$") when the given text ends with "$".
    void SetNewestText(const std::u16string& text);
    void AppendToNewest(const std::u16string& text);
    std::u16string GetNewestText() const;
    int32_t GetNewestHeight() const;
    // Text width + 4, or 0 for an empty line.
    int32_t GetNewestWidth() const;
    // "name: text" in the chat text colour, tagged with the user's language.
    static void AddNamedLine(ChatTextBox* box, const std::u16string& name, const std::u16string& text);

    // Paints the box's block now: the ground, the lines in view, the caret and the hover. A box
    // that changed is otherwise painted when it is next drawn (a burst of lines into a pane is
    // wrapped and painted once, and a box never drawn is never painted).
    void Redraw();
    void Draw(const ScreenRect& clip) override { DrawWithChildren(clip); }
    void HandleKey(uint32_t key) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void FocusLost() override;

    // The line a click at row y would select, -1 for none (0 = oldest).
    int32_t LineAt(int32_t y) const;
    const std::deque<ChatLine>& Lines() const { return lines; }

    int32_t sourceId = 0;
    bool wrap = false;
    bool selectable = false;
    int32_t lineLimit = 1;
    int32_t scrollRange = 0;
    int32_t scrollPos = 0;
    int32_t caret = -1;
    int32_t background = 0;  // >= 0: a 15-bit colour; < 0: gump art -background tiled
    ChatFontFamily fontFamily = ChatFontFamily::Chat;

private:
    int32_t Measure(const std::u16string& text) const;
    void Notify();
    // After an edit of the newest line: re-measured, the box at the bottom.
    void NewestChanged();
    void Submit();
    // Sets the newest text; true when it ended with "$" (removed) and must be submitted.
    bool TakeDollar(std::u16string& text) const;
    void PaintStale() override { Redraw(); }

    std::deque<ChatLine> lines;  // oldest first
    int32_t hoverY = -1;
};

// The line of the box at row y (the box's own coordinates) as a translation request takes it:
// the speaker's name (the line's second-colour range) and the words after it ("name: " left
// out), with the line's language tag. False for no line there or a line without a tag.
bool LineForTranslation(const ChatTextBox& box, int32_t y, std::u16string& name, std::u16string& text,
                        std::string& tag);

// A pop-up list of items over its owner: four edges, a scroll bar and a selectable text box
// with one line per item. It has no pixels of its own.
class ChatList : public ChatWidget {
public:
    // Items: {label, command}.
    ChatList(CGump* owner, const std::vector<std::pair<std::u16string, std::u16string>>& items, int32_t background);
    ~ChatList() override;
    // Sized and laid out after the owner was resized.
    void FitToOwner();
    // The command of an item's label, or empty.
    std::u16string CommandOf(const std::u16string& label) const;

    void Draw(const ScreenRect& clip) override { DrawWithChildren(clip); }
    bool HitTest(int32_t x, int32_t y) override;
    void ItemActivated(const std::u16string& value, CGump* child) override;
    void ScrollChanged(int32_t position, int32_t range, int32_t sourceId) override;
    void ThumbMoved(int32_t position, int32_t range, ChatScrollBar* bar) override;
    void ScrollStep(int32_t direction, ChatScrollBar* bar) override;

    GumpRef<ChatBorder> edges[4] = {};  // top, bottom, left, right
    GumpRef<ChatScrollBar> scrollBar;
    GumpRef<ChatTextBox> textBox;

private:
    std::vector<std::pair<std::u16string, std::u16string>> items_;
};

// The chat font (ChatFontNumber, ChatSpaceWidth, ChatAntiAlias) for the life of the object;
// the previous unicode font settings come back afterwards.
class ChatFontScope {
public:
    explicit ChatFontScope(ChatFontFamily family = ChatFontFamily::Chat);
    ~ChatFontScope();
    ChatFontScope(const ChatFontScope&) = delete;
    ChatFontScope& operator=(const ChatFontScope&) = delete;

private:
    int32_t font_, spaceWidth_;
};
