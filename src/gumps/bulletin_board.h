// The bulletin board: a container of the world whose items are posted messages. The board
// window (CBBGump) lists one subject line (CBBLineGump) per message, replies folded under the
// message they answer; a double click on a line asks the shard for the whole message, which
// opens in a message window (CBBMsgGump). The same message window composes a new post or a
// reply and sends it with Post.
//
// The board window and the message windows refer to world objects; the object code tells this
// module when a message or a board goes (BulletinBoardObjectLeaving), so no window keeps a
// pointer to an object that is gone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CBBGump;
class CBBLineGump;
class CButtonGump;
class CThumbGump;
class CUnicodeInputControlGump;

// The one message request that may wait for its answer at a time, and the serial of the parent
// of the line it was made from (the reply-to of the window that will open).
namespace BulletinBoard {
bool RequestPending();
void SetRequestPending(bool pending);
uint32_t RequestedReplyTo();
void SetRequestedReplyTo(uint32_t serial);
// Back to the state of a fresh start (no request pending).
void Reset();

// The open board window of a board object, or null.
CBBGump* BoardWindowOf(CObj* board);
}  // namespace BulletinBoard

// Called by the object code when a dynamic object leaves its container (Unlinked) or goes
// (Gone): its subject line leaves its board and its message window closes; when it goes, every
// window composing a post to it (a board) closes as well.
enum class BoardLeaving { Unlinked, Gone };
void BulletinBoardObjectLeaving(CObj* object, BoardLeaving how);
// Called by the object code when an item is put into a container whose open window is a board
// window: the board asks the shard for the message's subject line (0x71 sub-command 4).
// True when the container's window is a board window.
bool BulletinBoardItemAdded(CObj* container, CObj* item);

// The resize grip of the message window.
void OnResizeBulletin(CGump* grip);

class CBBGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::BBoard;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBackgroundArt = 2170;
    static constexpr int32_t kThumbArt = 2088;
    static constexpr int32_t kListLeft = 109, kListTop = 159, kListRight = 354, kListBottom = 324;
    static constexpr int32_t kLineHeight = 18;
    static constexpr int32_t kReplyIndent = 20;
    static constexpr uint16_t kTextColour = 0x8842;
    // The board name field of the wire holds 30 bytes.
    static constexpr size_t kNameLimit = 30;

    CBBGump(CObj* board, const std::u16string& name);
    ~CBBGump() override;

    // One subject line; `parent` (may be null) is the message it answers.
    void AddMessageLine(CObj* message, CObj* parent, const std::u16string& poster, const std::u16string& subject,
                        const std::u16string& time);
    void RemoveMessageLine(CBBLineGump* line);
    // Opens a message window in compose mode for this board.
    void Compose(uint32_t replyTo, const std::u16string& subject);

    static void NewPost(CGump* board);
    static void ScrollUp(CGump* board);
    static void ScrollDown(CGump* board);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

    // ---- list queries (also for tests) ----
    const std::vector<GumpRef<CBBLineGump>>& Lines() const { return lines; }
    // A line is shown when it starts a thread or its thread is unfolded.
    bool IsShown(const CBBLineGump* line) const;
    int32_t ShownCount() const;
    CBBLineGump* FindLineOf(uint32_t messageSerial) const;
    // Folds or unfolds the replies that follow `line`.
    void ToggleRepliesOf(CBBLineGump* line);

    CObj* Board() const { return owner; }

    std::u16string name;
    GumpRef<CBBLineGump> topLine;
    int32_t lineCount = 0;
    GumpRef<CThumbGump> thumb;
    bool dragging = false;
    bool closing = false;

private:
    // Lays the list out again from the top line and the folding states.
    void Relayout();
    void SetThumbFromTop();
    void ScrollTo(CBBLineGump* newTop);
    size_t IndexOf(const CBBLineGump* line) const;

    std::vector<GumpRef<CBBLineGump>> lines;  // in list order (top to bottom)
};

class CBBLineGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::BBLine;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kIconArt = 5401;
    static constexpr int32_t kLineArt = 5411;
    static constexpr int32_t kFoldedArt = 55;
    static constexpr int32_t kUnfoldedArt = 56;

    CBBLineGump(CBBGump* board, CObj* message, uint32_t parentSerial, int32_t x, int32_t y, int32_t width,
                const std::u16string& text);
    ~CBBLineGump() override;

    void DrawIcon();
    // Folds or unfolds at a point of the line (only inside the icon).
    void ToggleReplies(int32_t x, int32_t y);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;

    CBBGump* Board() const;

    CObj* message = nullptr;
    uint32_t messageSerial = 0;
    uint32_t parentSerial = 0;  // 0: the line starts a thread
    int32_t repliesState = -1;  // -1 no replies, 0 folded, 1 shown
    GumpPressRecord press;
};

class CBBMsgGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::BBMsg;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kScrollArt = 2080;
    static constexpr int32_t kGripArt = 2094;
    static constexpr int32_t kGripHoverArt = 2095;
    static constexpr int32_t kThumbArt = 2088;
    static constexpr int32_t kUpArt = 2084;
    static constexpr int32_t kDownArt = 2085;
    static constexpr int32_t kSeparatorArt = 2091;
    static constexpr int32_t kRuleArt = 2101;
    static constexpr int32_t kComposeHeaderArt = 2179;
    static constexpr int32_t kReplyArt = 2180;
    static constexpr int32_t kPostArt = 2182;
    static constexpr int32_t kHeight = 300;
    static constexpr int32_t kBodyLeft = 30, kBodyTop = 120, kBodyRight = 245;
    static constexpr int32_t kWrapWidth = kBodyRight - kBodyLeft - 2;  // 213
    static constexpr int32_t kJoinWidth = kBodyRight - kBodyLeft;      // 215
    static constexpr int32_t kMaxLines = 80;
    static constexpr int32_t kMaxComposeRows = 79;
    static constexpr int32_t kRowChars = 80;
    static constexpr int32_t kPosterLimit = 29, kSubjectLimit = 79, kTimeLimit = 39;
    static constexpr int32_t kSubjectField = 60;
    static constexpr uint16_t kTextColour = 0x8842;

    enum class Mode { Read, Compose };

    CBBMsgGump(CObj* object, uint32_t replyTo, const std::u16string& poster, const std::u16string& subject,
               const std::u16string& time, Mode mode);
    ~CBBMsgGump() override;

    // Appends a body line (its first 80 characters).
    void AddBodyLine(const std::u16string& text);
    void RedrawBody();

    static void Post(CGump* window);
    static void Reply(CGump* window);
    static void BodyScrollUp(CGump* window);
    static void BodyScrollDown(CGump* window);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
    void Resize(int32_t width, int32_t height, int32_t) override;
    void HandleKey(uint32_t key) override;

    // The keyboard focus left the window: the caret goes.
    void FocusLost() { RedrawBody(); }

    int32_t BodyBottom() const { return bodyBottom; }
    int32_t LineCount() const { return int32_t(lines.size()); }
    const std::vector<std::u16string>& Body() const { return lines; }
    // Rows the body area shows from the first shown row.
    int32_t RowsOnView() const;

    CObj* object = nullptr;
    Mode mode = Mode::Read;
    uint32_t replyTo = 0;
    std::u16string poster, subject, time;
    int32_t firstShown = 0;
    int32_t caretRow = 0;
    int32_t caretCol = 0;
    int32_t lineSpacing = 18;
    GumpRef<CUnicodeInputControlGump> subjectField;
    GumpRef<CThumbGump> thumb;
    GumpRef<CButtonGump> grip;
    GumpRef<CButtonGump> upButton;
    GumpRef<CButtonGump> downButton;
    GumpRef<CButtonGump> actionButton;
    bool dragging = false;

private:
    void MakeFrames();
    void DrawStatic();
    void DrawArtRow(uint16_t* block, int32_t art, int32_t y, int32_t fromX, int32_t toX);
    void SetThumb();
    void KeepCaretOnView();
    // Re-wraps rows from `row` on; the caret follows text that moves to the next row.
    void Rewrap(int32_t row);
    void InsertChar(char16_t c);
    void Enter();
    void Backspace();

    std::vector<std::u16string> lines;
    int32_t bodyBottom = 0;
};
