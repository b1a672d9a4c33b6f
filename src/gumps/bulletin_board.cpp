/*
 * Runs the bulletin board windows: a board window with a scrolling list of subject lines in
 * threads one level deep, and message windows that show a post or compose one. Announced messages
 * enter through AddMessageLine; a double click on a line requests the message, and the Post
 * callback sends a finished text. World objects keep handles to their windows, which the window
 * destructors withdraw. List changes alter lines, topLine or repliesState first and then call
 * Relayout, which places the rows. Message text is painted over a stored static frame, so a change
 * to it needs RedrawBody.
 */
#include "gumps/bulletin_board.h"
#include "gumps/resize_gump.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "core/app.h"
#include "core/memory_manager.h"
#include "core/wide_text.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/gump_frames.h"
#include "gumps/mouse_manager.h"
#include "gumps/unicode_input.h"
#include "gumps/window_handles.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "platform/clock.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr int32_t kTextFont = 1;
constexpr int32_t kLabelFont = 9;
constexpr int32_t kLabelHue = 902;  // the labels stand dark on the paper
constexpr int32_t kSubjectHue = 8;
// The navigation keys lie above 0xE000, so the default branch of HandleKey cannot take one of them
// for a typed character.
constexpr uint32_t kKeyPageUp = 0xE021, kKeyPageDown = 0xE022, kKeyEnd = 0xE023, kKeyHome = 0xE024;
constexpr uint32_t kKeyLeft = 0xE025, kKeyUp = 0xE026, kKeyRight = 0xE027, kKeyDown = 0xE028;
// Down stops on this row whatever the body holds.
constexpr int32_t kLastDownRow = 248;

// requestPending holds back a second message request while one is open. messageWindows goes up in
// the CBBMsgGump constructor and down in its destructor, so it must not be set anywhere else.
struct BoardState {
    bool requestPending = false;
    uint32_t requestedReplyTo = 0;
    int32_t messageWindows = 0;  // message windows alive
};
BoardState g_board;

// Text is set and measured in unicode font 1; the caller's font comes back afterwards.
struct TextFont {
    // The member initializer runs before the constructor body, so the caller's font is read before
    // it is replaced. Objects of this type must be destroyed in reverse order of creation, which
    // plain local variables guarantee.
    int32_t saved = UnicodeGetFont();
    TextFont() { UnicodeSetFont(kTextFont); }
    ~TextFont() { UnicodeSetFont(saved); }
};

// The limit counts UTF-16 units, not pixels; fitting text to a width is left to the drawing calls
// and to WrapPoint.
std::u16string Cut(const std::u16string& s, size_t limit) { return s.size() > limit ? s.substr(0, limit) : s; }

void SendBoardRequest(uint8_t sub, uint32_t board, uint32_t message) {
    PacketBuffer msg;
    BuildBulletinBoardRequest(msg, sub, board, message);
    SendPacket(msg);
}

// Checked downcast: null and objects that are not dynamic both give null, so callers need one
// test.
CDynamicObj* Dynamic(CObj* o) { return o != nullptr && o->IsDynamic() ? static_cast<CDynamicObj*>(o) : nullptr; }

std::u16string PlayerName() {
    const CAppCore::State& s = CAppCore::state();
    // One unit more than the name field, and zeroed, so there is room for a terminator. The
    // strnlen below bounds the read even if the name fills its field without a closing zero.
    char16_t wide[CAppCore::kNameField + 1] = {};
    Utf8ToWideBounded(wide, CAppCore::kNameField + 1, s.characterName,
                      strnlen(s.characterName, sizeof s.characterName));
    return wide;
}

}  // namespace

// =============================================================================================
// Module state

namespace BulletinBoard {
bool RequestPending() { return g_board.requestPending; }
void SetRequestPending(bool pending) { g_board.requestPending = pending; }
uint32_t RequestedReplyTo() { return g_board.requestedReplyTo; }
void SetRequestedReplyTo(uint32_t serial) { g_board.requestedReplyTo = serial; }
void Reset() {
    // The count outlives a reset because the windows it counts are still alive and will each
    // subtract one when destroyed. Zeroing it would also make BulletinBoardObjectLeaving skip its
    // search for windows to close.
    const int32_t windows = g_board.messageWindows;
    g_board = BoardState{};
    g_board.messageWindows = windows;
}

// Goes through the handle stored on the container and gives null when the object is null, is no
// container or has no board window open.
CBBGump* BoardWindowOf(CObj* board) {
    if (board == nullptr || !board->IsContainer()) return nullptr;
    return WindowHandles::FindAs<CBBGump>(static_cast<CContainerObj*>(board)->openGump);
}
}  // namespace BulletinBoard

// Closes what hangs on an object that leaves. Its subject line goes in any case and so does a
// window reading it, while a window composing to it is closed only when the object is Gone.
void BulletinBoardObjectLeaving(CObj* object, BoardLeaving how) {
    CDynamicObj* d = Dynamic(object);
    if (d == nullptr) return;
    if (auto* l = WindowHandles::FindAs<CBBLineGump>(d->attachedGump)) {
        // A board that is closing removes its lines itself, so the line is left alone then.
        CBBGump* board = l->Board();
        if (board != nullptr && !board->closing) board->RemoveMessageLine(l);
    }
    if (auto* w = WindowHandles::FindAs<CBBMsgGump>(d->messageGump)) {
        if (how == BoardLeaving::Gone || w->mode == CBBMsgGump::Mode::Read) delete w;
    }
    // messageGump holds a single handle, and a later window for the same object overwrites it. The
    // remaining windows are found by walking the open gumps, which is skipped when no message
    // window is alive.
    if (how != BoardLeaving::Gone || g_board.messageWindows == 0) return;
    // Several windows may compose posts to one board; none may outlive it.
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        if (g->IsBBMsgGump() && GumpAs<CBBMsgGump>(g)->object == object) delete g;
    }
}

// Requests the details of a new item while the board's window is open. False means no window was
// found and nothing was sent.
bool BulletinBoardItemAdded(CObj* container, CObj* item) {
    CBBGump* window = BulletinBoard::BoardWindowOf(container);
    if (window == nullptr) return false;
    PacketBuffer msg;
    BuildBulletinBoardRequest(msg, 4, CObj::SerialOf(container), CObj::SerialOf(item));
    CObjectManager::Send(msg);
    return true;
}

// =============================================================================================
// CBBGump

CBBGump::CBBGump(CObj* board, const std::u16string& boardName) : name(Cut(boardName, kNameLimit)) {
    nameTag = "bulletinboard gump";
    owner = board;
    ownerSerial = CObj::SerialOf(board);
    if (board != nullptr && board->IsContainer())
        static_cast<CContainerObj*>(board)->openGump = WindowHandles::Of(this);
    int32_t w = 0, h = 0;
    GetGumpArtSize(kBackgroundArt, w, h);
    // The window takes the size of its background art. The lower bound of 1 keeps the pixel block
    // valid if the art reports no size.
    width = std::clamp(w, 1, 0x7fff);
    height = std::clamp(h, 1, 0x7fff);
    stride = width;
    x = normalX = minimizedX = (WindowWidth() - width) / 2;
    y = normalY = minimizedY = (WindowHeight() - height) / 2;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "bbgump frame");
    // If no pixel block could be had, the window stays unpainted but still gets its thumb and
    // buttons.
    if (uint16_t* block = frames[0]) {
        ClearPixelBlock(block);
        DrawGumpArt(&SpanCopy, kBackgroundArt, 0, 0, PixelBlockPixels(block), width, height);
        TextFont font;
        int32_t tw = 0, th = 0, third = 0;
        UnicodeCalcInfo(name.c_str(), &tw, &th, &third);
        // The name is centred on the point 240, 47: a text 100 wide and 14 high starts at x 190
        // and y 40.
        UnicodeDrawText(PixelBlockPixels(block), width, name.c_str(), 240 - tw / 2, 47 - th / 2, kTextColour,
                        ScreenRect{0, 0, width, height});
    }
    thumb = new CThumbGump(356, 162, true, 316, this, kThumbArt);
    CGumpManager::AddGump(thumb, this, 1);
    // A range of 1 stands in until lines arrive, since a range of 0 would give the thumb nothing
    // to divide by.
    thumb->SetPosition(0, 1);
    CGumpManager::AddGump(new CButtonGump(21, 171, 92, 250, this, kPushButton, 0, &NewPost, false), this, 1);
    CGumpManager::AddGump(new CButtonGump(356, 144, 374, 156, this, kRepeatButton, 0, &ScrollUp, false), this, 1);
    CGumpManager::AddGump(new CButtonGump(356, 320, 374, 334, this, kRepeatButton, 0, &ScrollDown, false), this, 1);
}

CBBGump::~CBBGump() {
    // Set before anything else, so that RemoveMessageLine and BulletinBoardObjectLeaving leave the
    // list alone while the window is being taken down.
    closing = true;
    MouseManager::ReleaseCaptureOf(this);
    if (owner != nullptr) CObj::ForgetWindow(owner, WindowHandles::Of(this));
    // The lines go with the window's children; each releases its message.
    lines.clear();
    topLine = nullptr;
    thumb = nullptr;
}

// A line that is not listed, null included, gives lines.size(). Callers test for that value before
// using the result as an index.
size_t CBBGump::IndexOf(const CBBLineGump* line) const {
    const auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? lines.size() : size_t(it - lines.begin());
}

CBBLineGump* CBBGump::FindLineOf(uint32_t messageSerial) const {
    // Serial 0 stands for no message, so it must not match a line.
    if (messageSerial == 0) return nullptr;
    for (CBBLineGump* l : lines)
        if (l->messageSerial == messageSerial) return l;
    return nullptr;
}

// A thread start is shown at all times; a reply is shown while its thread start is unfolded.
// repliesState is -1 without replies, 0 when folded and 1 when unfolded. A reply whose thread
// start is not listed before it stays hidden.
bool CBBGump::IsShown(const CBBLineGump* line) const {
    if (line == nullptr) return false;
    if (line->parentSerial == 0) return true;
    // Replies hang under a thread start that lies before them in the list.
    const size_t at = IndexOf(line);
    for (size_t i = 0; i < at; ++i) {
        const CBBLineGump* p = lines[i];
        if (p->messageSerial == line->parentSerial && p->parentSerial == 0) return p->repliesState == 1;
    }
    return false;
}

int32_t CBBGump::ShownCount() const {
    int32_t n = 0;
    for (const CBBLineGump* l : lines) n += IsShown(l) ? 1 : 0;
    return n;
}

// Lays the list out again: the shown lines stand one under the other, the top line at the list
// top; a hidden line keeps the place it would take when its thread is unfolded.
void CBBGump::Relayout() {
    // The thread starts that are unfolded, by serial, as the pass meets them.
    std::unordered_map<uint32_t, bool> unfolded;
    // Works out what IsShown would say for the whole list in one pass, instead of searching for
    // the thread start again for each reply.
    std::vector<bool> shown(lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i) {
        const CBBLineGump* l = lines[i];
        if (l->parentSerial == 0) {
            shown[i] = true;
            unfolded[l->messageSerial] = l->repliesState == 1;
        } else {
            const auto it = unfolded.find(l->parentSerial);
            shown[i] = it != unfolded.end() && it->second;
        }
    }
    // lines.size() serves as the mark for no usable top line, here and in the steps below.
    size_t top = topLine != nullptr ? IndexOf(topLine) : lines.size();
    if (top < lines.size() && !shown[top]) {
        // The top line was folded away: its thread start above takes its place.
        while (top > 0 && !shown[top]) --top;
        if (!shown[top]) top = lines.size();
    }
    // Without a usable top line the first shown line takes over. If there is none, topLine becomes
    // null.
    if (top >= lines.size()) {
        top = lines.size();
        for (size_t i = 0; i < lines.size(); ++i)
            if (shown[i]) {
                top = i;
                break;
            }
    }
    topLine = top < lines.size() ? lines[top] : nullptr;
    int32_t above = 0;
    for (size_t i = 0; i < top && i < lines.size(); ++i) above += shown[i] ? 1 : 0;
    // Slots are counted from the top line. With three shown lines above it the first line gets
    // slot -3, and the top line lands on slot 0, which is kListTop.
    int32_t slot = -above;
    for (size_t i = 0; i < lines.size(); ++i) {
        CBBLineGump* l = lines[i];
        l->y = kListTop + kLineHeight * slot;
        // A hidden line does not advance the slot, so it shares its place with the next shown
        // line.
        if (shown[i]) ++slot;
        // A row must lie wholly inside the list to be visible; a row that would be cut at either
        // edge is neither drawn nor clickable.
        l->visible = shown[i] && l->y >= kListTop && l->y + kLineHeight <= kListBottom;
    }
}

// The thumb position is the number of shown lines before the top line. With five shown lines and
// the third on top it is set to 2 of 4, the middle of the track.
void CBBGump::SetThumbFromTop() {
    if (thumb == nullptr) return;
    int32_t index = 0, shownCount = 0;
    for (const CBBLineGump* l : lines) {
        if (!IsShown(l)) continue;
        if (l == topLine) index = shownCount;
        ++shownCount;
    }
    // At least two lines are assumed, so the range is never 0.
    thumb->SetPosition(index, std::max(shownCount - 1, 1));
}

// Relayout has to come before the thumb, because it may replace a top line that is hidden or no
// longer listed.
void CBBGump::ScrollTo(CBBLineGump* newTop) {
    topLine = newTop;
    Relayout();
    SetThumbFromTop();
}

void CBBGump::AddMessageLine(CObj* message, CObj* parent, const std::u16string& poster, const std::u16string& subject,
                             const std::u16string& time) {
    CDynamicObj* m = Dynamic(message);
    if (m == nullptr) return;
    // A message has one subject line: a second announcement replaces the first.
    if (CBBLineGump* old = FindLineOf(m->serial)) RemoveMessageLine(old);
    std::u16string text = Cut(poster, CBBMsgGump::kPosterLimit) + u" - " + Cut(subject, CBBMsgGump::kSubjectLimit) +
                          u" [" + Cut(time, CBBMsgGump::kTimeLimit) + u"]";
    ++lineCount;
    // Parent serial 0 marks a thread start, which is appended to the list at full width.
    const uint32_t parentSerial = parent != nullptr ? CObj::SerialOf(parent) : 0;
    CBBLineGump* line = nullptr;
    if (parentSerial == 0) {
        line = new CBBLineGump(this, message, 0, kListLeft, kListTop, kListRight - kListLeft + 1, text);
        lines.push_back(line);
    } else {
        CBBLineGump* p = FindLineOf(parentSerial);
        // A reply to a reply hangs under the same thread start, on the same level. Lines whose
        // parents name each other (the shard's word only) end the climb after one round.
        for (size_t climbed = 0; p != nullptr && p->parentSerial != 0 && climbed <= lines.size(); ++climbed) {
            CBBLineGump* up = FindLineOf(p->parentSerial);
            if (up == nullptr || up == p) break;
            p = up;
        }
        // When the climb finds a thread start, the reply is tied to it. Otherwise it keeps the
        // serial it came with, goes to the end of the list and stays hidden.
        const uint32_t anchor = p != nullptr && p->parentSerial == 0 ? p->messageSerial : parentSerial;
        line = new CBBLineGump(this, message, anchor, kListLeft + kReplyIndent, kListTop,
                               kListRight - kListLeft + 1 - kReplyIndent, text);
        size_t at = lines.size();
        if (p != nullptr && p->parentSerial == 0) {
            // The first reply turns a plain line into a folded thread, so its icon has to be drawn
            // now.
            if (p->repliesState == -1) {
                p->repliesState = 0;
                p->DrawIcon();
            }
            // The reply goes behind the replies already in the thread. In a list A, a1, a2, B a
            // new reply to A, a1 or a2 gets index 3, just before B.
            at = IndexOf(p) + 1;
            while (at < lines.size() && lines[at]->parentSerial != 0) ++at;
        }
        lines.insert(lines.begin() + std::ptrdiff_t(at), line);
    }
    CGumpManager::AddGump(line, this, 1);
    // The top line changes only if there was none, so new messages do not scroll the list under
    // the reader.
    if (topLine == nullptr && IsShown(line)) topLine = line;
    Relayout();
}

// Unlists and deletes one line. It does nothing while the window closes or for a line it does not
// hold, so the pointer is compared with the list before it is followed.
void CBBGump::RemoveMessageLine(CBBLineGump* line) {
    if (closing || line == nullptr) return;
    const size_t at = IndexOf(line);
    if (at >= lines.size()) return;
    if (line->parentSerial != 0) {
        // When the last reply leaves, the thread start goes back to -1 and loses its fold icon.
        const bool others = std::any_of(lines.begin(), lines.end(), [&](const CBBLineGump* l) {
            return l != line && l->parentSerial == line->parentSerial;
        });
        CBBLineGump* p = FindLineOf(line->parentSerial);
        if (!others && p != nullptr && p != line) {
            p->repliesState = -1;
            p->DrawIcon();
        }
    }
    // The next shown line below becomes the top, or else the nearest one above. The removed line
    // is still listed here, so one of its own unfolded replies may be chosen; Relayout moves on
    // from that reply once its thread start is gone.
    if (line == topLine) {
        CBBLineGump* next = nullptr;
        for (size_t i = at + 1; i < lines.size() && next == nullptr; ++i)
            if (IsShown(lines[i])) next = lines[i];
        for (size_t i = at; next == nullptr && i-- > 0;)
            if (IsShown(lines[i])) next = lines[i];
        topLine = next;
    }
    // The pointer leaves the list before the object is deleted, so nothing that runs during the
    // deletion can find it there.
    lines.erase(lines.begin() + std::ptrdiff_t(at));
    delete line;
    lineCount = std::max(lineCount - 1, 0);
    Relayout();
    SetThumbFromTop();
}

// Flips between folded and unfolded. A line without replies is ignored, as it has no state to
// flip.
void CBBGump::ToggleRepliesOf(CBBLineGump* line) {
    if (line == nullptr || line->repliesState == -1) return;
    line->repliesState = line->repliesState == 1 ? 0 : 1;
    line->DrawIcon();
    Relayout();
    SetThumbFromTop();
}

// The window is tied to the board object, not to a message, so the post goes out with the board's
// serial. Several such windows can be open at once.
void CBBGump::Compose(uint32_t replyTo, const std::u16string& subject) {
    auto* window = new CBBMsgGump(owner, replyTo, PlayerName(), subject, u"-/-", CBBMsgGump::Mode::Compose);
    CGumpManager::AddGump(window, nullptr, 1);
    window->RedrawBody();
}

void CBBGump::NewPost(CGump* g) {
    // A replyTo of 0 starts a new thread.
    if (auto* w = GumpCast<CBBGump>(g)) w->Compose(0, u"");
}

void CBBGump::ScrollUp(CGump* g) {
    auto* b = GumpCast<CBBGump>(g);
    if (b == nullptr) return;
    const size_t at = b->IndexOf(b->topLine);
    // Looks upwards for the nearest shown line, passing over folded replies. The test on at stops
    // the search when there is no top line, since IndexOf then gives lines.size().
    for (size_t i = at; i-- > 0 && at < b->lines.size();)
        if (b->IsShown(b->lines[i])) return b->ScrollTo(b->lines[i]);
}

void CBBGump::ScrollDown(CGump* g) {
    auto* b = GumpCast<CBBGump>(g);
    if (b == nullptr) return;
    const size_t at = b->IndexOf(b->topLine);
    // With no top line the start index is already past the end, so the loop does not run.
    for (size_t i = at + 1; i < b->lines.size(); ++i)
        if (b->IsShown(b->lines[i])) return b->ScrollTo(b->lines[i]);
}

void CBBGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    const int32_t s = ShownCount();
    if (s <= 0 || range <= 0) return;
    int32_t a = int32_t(int64_t(s) * std::clamp(position, 0, range) / range);
    if (a >= s) a = s - 1;
    int32_t k = 0;
    for (CBBLineGump* l : lines) {
        if (!IsShown(l)) continue;
        if (k++ == a) {
            // The thumb is not set from the chosen row here, so it does not jump to row steps
            // during a drag.
            topLine = l;
            Relayout();
            return;
        }
    }
}

void CBBGump::Draw(const ScreenRect& clip) { CGump::Draw(clip); }

bool CBBGump::HitTest(int32_t px, int32_t py) { return SharedPixelHitTest(this, px, py); }

void CBBGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    dragging = true;
    pressX = px;
    pressY = py;
}

void CBBGump::OnLButtonUp(int32_t, int32_t) {
    dragging = false;
    MouseManager::SetCapture(nullptr);
}

void CBBGump::OnRButtonUp(int32_t, int32_t) {
    // Capture is released while the window still exists; after the delete no member may be
    // touched.
    MouseManager::SetCapture(nullptr);
    delete this;
}

void CBBGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (dragging) MoveBy(px - pressX, py - pressY, true, true);
}

// =============================================================================================
// CBBLineGump

CBBLineGump::CBBLineGump(CBBGump* /*board*/, CObj* msg, uint32_t parent, int32_t px, int32_t py, int32_t w,
                         const std::u16string& text)
    : message(msg), messageSerial(CObj::SerialOf(msg)), parentSerial(parent) {
    nameTag = "bbline gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    width = std::clamp(w, 1, 0x7fff);
    height = CBBGump::kLineHeight;
    stride = width;
    // The message remembers its line here, which is how BulletinBoardObjectLeaving finds the line
    // to remove.
    if (CDynamicObj* d = Dynamic(msg)) d->attachedGump = WindowHandles::Of(this);
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "bbline frame");
    if (uint16_t* block = frames[0]) {
        ClearPixelBlock(block);
        uint16_t* px16 = PixelBlockPixels(block);
        // The art starts at x 18, which leaves the columns to the left of it for the fold icon.
        DrawGumpArt(&SpanCopy, kLineArt, 18, 0, px16, width, height);
        TextFont font;
        int32_t aw = 0, ah = 0, third = 0;
        // The height of a tall letter and one with a tail is used for centring, so the text sits
        // at the same height in every row whatever it says.
        UnicodeCalcInfo(u"Aq", &aw, &ah, &third);
        UnicodeDrawTextEllipsis(px16, width, text.c_str(), GumpArtSize(kLineArt).w + 24, (height - ah) / 2,
                                CBBGump::kTextColour, ScreenRect{0, 0, width, height});
    }
    DrawIcon();
}

CBBLineGump::~CBBLineGump() {
    MouseManager::ReleaseCaptureOf(this);
    if (message != nullptr) CObj::ForgetWindow(message, WindowHandles::Of(this));
    message = nullptr;
}

// Gives null when the parent is gone or is no board window, so callers have to test the result.
CBBGump* CBBLineGump::Board() const {
    return CGump::IsAlive(parent) && parent->IsBBGump() ? GumpAs<CBBGump>(parent) : nullptr;
}

void CBBLineGump::DrawIcon() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    int32_t iw = 0, ih = 0;
    GetGumpArtSize(kIconArt, iw, ih);
    uint16_t* px16 = PixelBlockPixels(block);
    // The icon area is wiped first, or the old icon would show through the new one. In state -1
    // nothing is drawn afterwards. The bounds keep the wipe inside the frame if the art is larger
    // than the row.
    for (int32_t yy = 0; yy < std::min(ih, height); ++yy)
        for (int32_t xx = 0; xx < std::min(iw, width); ++xx) px16[size_t(yy) * size_t(width) + size_t(xx)] = 0;
    if (repliesState == 0) DrawGumpArt(&SpanCopy, kFoldedArt, 0, 0, px16, width, height);
    if (repliesState == 1) DrawGumpArt(&SpanCopy, kUnfoldedArt, 0, 0, px16, width, height);
}

void CBBLineGump::ToggleReplies(int32_t px, int32_t py) {
    if (repliesState == -1) return;
    int32_t iw = 0, ih = 0;
    GetGumpArtSize(kIconArt, iw, ih);
    // A click beside the icon changes nothing, so callers may pass any point on the line.
    if (px < 0 || py < 0 || px >= iw || py >= ih) return;
    if (CBBGump* b = Board()) b->ToggleRepliesOf(this);
}

void CBBLineGump::Draw(const ScreenRect& clip) {
    // Relayout clears visible for folded lines and for lines scrolled out of the list. HitTest
    // uses the same flag, so such a line cannot take clicks either.
    if (visible) CGump::Draw(clip);
}

bool CBBLineGump::HitTest(int32_t px, int32_t py) { return visible && px >= 0 && py >= 0 && px < width && py < height; }

void CBBLineGump::OnLButtonDown(int32_t px, int32_t py) { SharedPressDown(Board(), press, px, py); }

void CBBLineGump::OnLButtonUp(int32_t px, int32_t py) {
    press.mouseDown = false;
    MouseManager::SetCapture(nullptr);
    // The end of a drag clears the click state too, so that it does not count as a click.
    if (press.dragging) {
        press.dragging = false;
        press.clickState = 0;
        return;
    }
    if (press.clickState == 2) {
        press.clickState = 0;
        // One request at a time: further double clicks are dropped until the pending flag is
        // cleared.
        if (BulletinBoard::RequestPending()) return;
        BulletinBoard::SetRequestPending(true);
        // The parent serial is kept beside the request and can be read back through
        // RequestedReplyTo; 0 means the message starts a thread.
        BulletinBoard::SetRequestedReplyTo(parentSerial);
        CBBGump* b = Board();
        SendBoardRequest(3, b != nullptr ? CObj::SerialOf(b->Board()) : 0, messageSerial);
    } else if (px < 22) {
        press.clickState = 0;
        ToggleReplies(px, py);
    }
}

void CBBLineGump::OnRButtonUp(int32_t px, int32_t py) {
    if (CBBGump* b = Board()) b->OnRButtonUp(px, py);
}

void CBBLineGump::HandleMouseDrag(int32_t px, int32_t py) { SharedPressDrag(Board(), press, px, py); }

// Settles a first press that was not followed by a second within the double-click time. If the
// button is still down it becomes a drag, otherwise a single click at the press point. With a
// limit of 500 ms and a press at tick 1000, tick 1500 still waits and 1501 acts.
void CBBLineGump::HandleMouseIdle() {
    if (press.clickState != 1) return;
    if (qxp::TickElapsed(qxp::TickCount(), press.firstPressTick) <= GetDoubleClickTime()) return;
    press.clickState = 0;
    if (press.mouseDown)
        press.dragging = true;
    else
        ToggleReplies(press.pressX, press.pressY);
}

// =============================================================================================
// CBBMsgGump

CBBMsgGump::CBBMsgGump(CObj* obj, uint32_t reply, const std::u16string& who, const std::u16string& about,
                       const std::u16string& when, Mode m)
    : object(obj),
      mode(m),
      replyTo(reply),
      poster(Cut(who, kPosterLimit)),
      subject(Cut(about, kSubjectLimit)),
      time(Cut(when, kTimeLimit)) {
    nameTag = "bbmsg gump";
    ++g_board.messageWindows;
    // For a composing window the object is the board. A later window for the same object replaces
    // this handle, so it leads to the newest one only.
    if (CDynamicObj* d = Dynamic(obj)) d->messageGump = WindowHandles::Of(this);
    int32_t w = GumpArtSize(kScrollArt).w;
    width = std::clamp(w > 0 ? w : kBodyRight + 30, 1, 0x7fff);
    height = kHeight;
    stride = width;
    x = normalX = minimizedX = (WindowWidth() - width) / 2;
    // On a display lower than the window the top edge stays at 0, so the header remains in view.
    y = normalY = minimizedY = std::max((WindowHeight() - height) / 2, 0);
    int32_t lw = 0, lh = 0, top = 0;
    FontManager::GetStringExtent(kLabelFont, "Aq", &lw, &lh, &top);
    // At least 1, because the row arithmetic divides by it.
    lineSpacing = std::max(lh, 1);
    // Must be set before DrawStatic, which places the lower separator by it. With a window 400
    // high and a grip 30 high the body ends at 320.
    bodyBottom = height - GumpArtSize(kGripArt).h - 50;
    MakeFrames();
    DrawStatic();
    if (mode == Mode::Compose) {
        int32_t sw = 0, sh = 0, stop = 0;
        FontManager::GetStringExtent(kLabelFont, "Subject:", &sw, &sh, &stop);
        // The field starts 4 pixels after the label: a label 50 wide puts it at x 84.
        const int32_t fx = 30 + sw + 4;
        subjectField = new CUnicodeInputControlGump(CUnicodeInputControlGump::NoArt{}, fx, 76 + top - 2, this,
                                                    kBodyRight - fx, 20, kSubjectField, kSubjectHue, true);
        CGumpManager::AddGump(subjectField, this, 1);
        const std::u16string field = Cut(subject, kSubjectField);
        subjectField->SetText(field.c_str());
        // Moves the caret behind a prefilled subject, so typing continues after it.
        subjectField->HandleKey(kKeyEnd);
        subjectField->Redraw();
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(subjectField);
    }
    RedrawBody();
    thumb = new CThumbGump(254, kBodyTop, true, bodyBottom, this, kThumbArt);
    CGumpManager::AddGump(thumb, this, 1);
    thumb->SetPosition(0, 1);
    const int32_t gripH = GumpArtSize(kGripArt).h;
    grip = new CButtonGump(139, height - gripH - 3, this, kPushButton, 0, &ResizeCallbacks::OnResizeBulletin, kGripArt,
                           kGripArt, false);
    grip->hoverArt = kGripHoverArt;
    CGumpManager::AddGump(grip, this, 1);
    upButton = new CButtonGump(246, 106, this, kRepeatButton, 0, &BodyScrollUp, kUpArt, kUpArt, false);
    CGumpManager::AddGump(upButton, this, 1);
    downButton =
        new CButtonGump(246, bodyBottom - 2, this, kRepeatButton, 0, &BodyScrollDown, kDownArt, kDownArt, false);
    CGumpManager::AddGump(downButton, this, 1);
    // Both modes put their action button in the same place: Post sends the text, Reply opens a new
    // composing window.
    if (mode == Mode::Compose)
        actionButton = new CButtonGump(37, height - gripH - 24, this, kPushButton, 0, &Post, kPostArt, kPostArt, false);
    else
        actionButton =
            new CButtonGump(37, height - gripH - 24, this, kPushButton, 0, &Reply, kReplyArt, kReplyArt, false);
    CGumpManager::AddGump(actionButton, this, 1);
}

CBBMsgGump::~CBBMsgGump() {
    --g_board.messageWindows;
    MouseManager::ReleaseCaptureOf(this);
    if (object != nullptr) CObj::ForgetWindow(object, WindowHandles::Of(this));
    object = nullptr;
    subjectField = nullptr;
    thumb = nullptr;
    grip = upButton = downButton = actionButton = nullptr;
}

// Frame 1 holds the parts that do not change with the text, and frame 0 is the picture on show.
// Later calls free the old blocks first, because a resize changes their size. Both come back
// empty, so DrawStatic and RedrawBody must follow.
void CBBMsgGump::MakeFrames() {
    if (frames == nullptr) {
        AllocFrameTable(2);
    } else {
        for (int32_t i = 0; i < frameCount; ++i) {
            FreePixelBlock(frames[i], "bbmsg frame");
            frames[i] = nullptr;
        }
    }
    for (int32_t i = 0; i < frameCount; ++i) {
        frames[i] = AllocPixelBlock(width, height, "bbmsg frame");
        ClearPixelBlock(frames[i]);
    }
    currentFrame = 0;
}

void CBBMsgGump::DrawArtRow(uint16_t* block, int32_t art, int32_t atY, int32_t fromX, int32_t toX) {
    const int32_t w = GumpArtSize(art).w;
    // A width of 0 would keep the loop below from advancing, so missing art ends the call here.
    if (w <= 0 || block == nullptr) return;
    const ScreenRect clip{fromX, 0, std::min(toX, PixelBlockWidth(block)), PixelBlockHeight(block)};
    // Tiles the art and lets the clip cut the last piece. Art 50 wide, from 30 to 250, is drawn at
    // 30, 80, 130, 180 and 230, the last cut at 250.
    for (int32_t xx = fromX; xx < toX; xx += w)
        DrawGumpArtClipped(&SpanCopyTransparent, art, clip, xx, atY, PixelBlockPixels(block), PixelBlockWidth(block),
                           PixelBlockHeight(block));
}

// Paints frame 1 only. Nothing of it appears until RedrawBody copies it to frame 0.
void CBBMsgGump::DrawStatic() {
    uint16_t* block = frames != nullptr && frameCount > 1 ? frames[1] : nullptr;
    if (block == nullptr) return;
    ClearPixelBlock(block);
    uint16_t* px16 = PixelBlockPixels(block);
    DrawTiledScroll(kScrollArt, 2, block, 0, GumpArtSize(kGripArt).h);
    if (mode == Mode::Compose) DrawGumpArt(&SpanCopyTransparent, kComposeHeaderArt, 97, 12, px16, width, height);
    DrawGumpArt(&SpanCopyTransparent, kSeparatorArt, 30, 34, px16, width, height);
    DrawGumpArt(&SpanCopyTransparent, kSeparatorArt, 30, bodyBottom + 2, px16, width, height);
    int32_t lw = 0, lh = 0, top = 0;
    FontManager::GetStringExtent(kLabelFont, "Aq", &lw, &lh, &top);
    const ScreenRect all{0, 0, width, height};
    struct Row {
        const char* label;
        int32_t y;
        const std::u16string* text;
    };
    const Row rows[] = {{"Author:", 40, &poster}, {"Time:", 58, &time}, {"Subject:", 76, &subject}};
    TextFont font;
    for (const Row& r : rows) {
        FontManager::DrawString(30, r.y + top, kLabelFont, kLabelHue, r.label, px16, width, all);
        // While composing, the input field stands in this place, so printing the stored subject
        // would put a second text under it.
        if (r.text == &subject && mode == Mode::Compose) continue;
        int32_t sw = 0, sh = 0, stop = 0;
        FontManager::GetStringExtent(kLabelFont, r.label, &sw, &sh, &stop);
        UnicodeDrawTextEllipsis(px16, width, r.text->c_str(), 30 + sw + 4, r.y + top, kTextColour,
                                ScreenRect{0, 0, kBodyRight + 1, height});
    }
    DrawArtRow(block, kRuleArt, 110, 30, kBodyRight);
}

int32_t CBBMsgGump::RowsOnView() const {
    // The 1 taken off matches the strict comparison in the loop of RedrawBody, so both agree on
    // the number of rows. With 199 pixels of room and rows 16 high that is 12.
    const int32_t room = bodyBottom - kBodyTop - 1;
    return room > 0 ? std::max(room / std::max(lineSpacing, 1), 0) : 0;
}

void CBBMsgGump::RedrawBody() {
    if (frames == nullptr || frameCount < 2 || frames[0] == nullptr || frames[1] == nullptr) return;
    // Starting from the static frame wipes the old text and caret. Both frames must have the
    // current width and height for this copy.
    std::memcpy(PixelBlockPixels(frames[0]), PixelBlockPixels(frames[1]), size_t(width) * height * sizeof(uint16_t));
    uint16_t* px16 = PixelBlockPixels(frames[0]);
    const ScreenRect body{kBodyLeft, kBodyTop, kBodyRight, std::max(bodyBottom, kBodyTop)};
    // The caret is drawn only while the window itself has the focus, not while the subject field
    // has it.
    const bool focused = CGumpManager::GetFocusGump() == this;
    TextFont font;
    const int32_t n = LineCount();
    int32_t row = std::max(firstShown, 0);
    // Row n is the empty place after the last line. It is included because the caret may stand
    // there before a row exists.
    for (int32_t yy = kBodyTop; yy + lineSpacing < bodyBottom && row <= n; yy += lineSpacing, ++row) {
        if (row < n) UnicodeDrawTextEllipsis(px16, width, lines[size_t(row)].c_str(), kBodyLeft, yy, kTextColour, body);
        if (!focused || row != caretRow) continue;
        int32_t cx = kBodyLeft;
        if (row < n) {
            const int32_t col = std::clamp(caretCol, 0, int32_t(lines[size_t(row)].size()));
            cx += UnicodeCharsWidth(col, lines[size_t(row)].c_str());
        }
        UnicodeDrawText(px16, width, u"_", cx, yy + 3, kTextColour, body);
    }
}

// Rows beyond kMaxLines are dropped and long rows are cut, not wrapped. The window is not
// repainted, so RedrawBody has to follow once the lines are in.
void CBBMsgGump::AddBodyLine(const std::u16string& text) {
    if (LineCount() >= kMaxLines) return;
    lines.push_back(Cut(text, kRowChars));
}

void CBBMsgGump::SetThumb() {
    if (thumb != nullptr) thumb->SetPosition(firstShown, std::max(LineCount(), 1));
}

void CBBMsgGump::KeepCaretOnView() {
    // Scrolls by the least amount that shows the caret. With 10 rows on view from row 0 and the
    // caret on row 12, firstShown becomes 3 and rows 3 to 12 are seen.
    const int32_t rows = std::max(RowsOnView(), 1);
    if (caretRow < firstShown) firstShown = caretRow;
    if (caretRow >= firstShown + rows) firstShown = caretRow - rows + 1;
    firstShown = std::max(firstShown, 0);
}

namespace {

// Where a row is cut: the characters kept and the characters dropped at the cut (the blank
// after a word break). keep == size when the row fits `width` and the row limit.
struct Cut2 {
    size_t keep;
    size_t skip;
};
Cut2 WrapPoint(const std::u16string& row, int32_t width, size_t rowChars) {
    // The break is the index of the last character that stays. For "hello world" and a break at 4,
    // keep is 5 and skip is 1, so the next row begins with "world". A negative result, or one at
    // the last character, leaves the row whole.
    const int32_t b = UnicodeFindLineBreak(row.c_str(), width);
    size_t keep = row.size(), skip = 0;
    if (b >= 0 && size_t(b) + 1 < row.size()) {
        keep = size_t(b) + 1;
        if (row[keep] == u' ') skip = 1;
    }
    // A long word without blanks, or narrow characters: the row is cut by characters.
    if (keep > rowChars) {
        keep = rowChars;
        skip = 0;
    }
    return {keep, skip};
}

}  // namespace

// Pushes what does not fit down to the next row, from the given row on. It stops at the first row
// that fits, because the rows after it have not changed.
void CBBMsgGump::Rewrap(int32_t from) {
    TextFont font;
    for (int32_t i = std::max(from, 0); i < LineCount(); ++i) {
        std::u16string& row = lines[size_t(i)];
        const Cut2 cut = WrapPoint(row, kWrapWidth, kRowChars);
        if (cut.keep >= row.size()) break;
        std::u16string moved = row.substr(cut.keep + cut.skip);
        row.resize(cut.keep);
        // A caret exactly at the cut stays at the end of its row; one beyond it moves along with
        // the text.
        const bool caretMoves = i == caretRow && caretCol > int32_t(cut.keep);
        if (i + 1 < LineCount()) {
            lines[size_t(i) + 1] = moved + lines[size_t(i) + 1];
        } else if (LineCount() < kMaxComposeRows) {
            // This may move the strings in memory, so the reference row must not be used after it.
            lines.push_back(moved);
        } else {
            // No row left: what does not fit is dropped.
            if (i == caretRow) caretCol = std::min(caretCol, int32_t(cut.keep));
            break;
        }
        if (caretMoves) {
            // With 5 characters kept, 1 blank dropped and the caret at 8, it lands at column 2 of
            // the next row. If that row overflows too, the next pass carries the caret on.
            caretCol = std::max(caretCol - int32_t(cut.keep + cut.skip), 0);
            caretRow = i + 1;
        }
    }
}

void CBBMsgGump::InsertChar(char16_t c) {
    const int32_t n = LineCount();
    caretRow = std::clamp(caretRow, 0, n);
    // On the place after the last line a row is created by the first character typed. At the row
    // limit the character is dropped.
    if (caretRow == n) {
        if (n >= kMaxComposeRows) return;
        lines.emplace_back();
    }
    std::u16string& row = lines[size_t(caretRow)];
    caretCol = std::clamp(caretCol, 0, int32_t(row.size()));
    row.insert(row.begin() + caretCol, c);
    ++caretCol;
    // Wrapping can move the caret to another row, so the view is adjusted after it.
    Rewrap(caretRow);
    KeepCaretOnView();
}

// Splits the row at the caret: "abcdef" with the caret at 2 becomes "ab" and "cdef", with the
// caret before the "c". At the row limit the key does nothing. Neither half is longer than the old
// row, so no wrapping is needed.
void CBBMsgGump::Enter() {
    const int32_t n = LineCount();
    if (n >= kMaxComposeRows) return;
    caretRow = std::clamp(caretRow, 0, n);
    if (caretRow == n) {
        lines.emplace_back();
    } else {
        std::u16string& row = lines[size_t(caretRow)];
        caretCol = std::clamp(caretCol, 0, int32_t(row.size()));
        std::u16string tail = row.substr(size_t(caretCol));
        row.resize(size_t(caretCol));
        // The tail was copied out beforehand because inserting may move the rows, after which the
        // reference row is no longer valid.
        lines.insert(lines.begin() + caretRow + 1, std::move(tail));
    }
    ++caretRow;
    caretCol = 0;
    KeepCaretOnView();
    SetThumb();
}

void CBBMsgGump::Backspace() {
    const int32_t n = LineCount();
    caretRow = std::clamp(caretRow, 0, n);
    if (caretRow < n && caretCol > 0) {
        std::u16string& row = lines[size_t(caretRow)];
        caretCol = std::min(caretCol, int32_t(row.size()));
        if (caretCol > 0) row.erase(size_t(caretCol) - 1, 1);
        --caretCol;
    } else if (caretRow > 0) {
        std::u16string& prev = lines[size_t(caretRow) - 1];
        const int32_t oldLength = int32_t(prev.size());
        if (caretRow < n) {
            std::u16string joined = prev + lines[size_t(caretRow)];
            TextFont font;
            // Joins the row with the one above. If the whole does not fit, the upper row takes as
            // much as it can and the rest stays below, so the number of rows is unchanged.
            const Cut2 cut = WrapPoint(joined, kJoinWidth, kRowChars);
            if (cut.keep >= joined.size()) {
                prev = std::move(joined);
                lines.erase(lines.begin() + caretRow);
            } else {
                prev = joined.substr(0, cut.keep);
                lines[size_t(caretRow)] = joined.substr(cut.keep + cut.skip);
            }
        }
        --caretRow;
        // The caret goes to the old seam: joining "abc" and "def" leaves it at column 3. The
        // minimum covers an upper row that became shorter because the break fell before the seam.
        caretCol = std::min(oldLength, int32_t(lines[size_t(caretRow)].size()));
    }
    // A single empty row is removed, so an emptied body has no lines, just like a new one.
    if (LineCount() == 1 && lines[0].empty()) {
        lines.clear();
        caretRow = caretCol = 0;
    }
    KeepCaretOnView();
}

void CBBMsgGump::HandleKey(uint32_t key) {
    if (mode != Mode::Compose) return;
    const int32_t n = LineCount();
    caretRow = std::clamp(caretRow, 0, n);
    // The place after the last line has no string behind it, so its length counts as 0.
    auto rowLength = [this](int32_t r) { return r < LineCount() ? int32_t(lines[size_t(r)].size()) : 0; };
    switch (key) {
    case 13: Enter(); break;
    case 8: Backspace(); break;
    case kKeyHome: caretCol = 0; break;
    case kKeyEnd: caretCol = rowLength(caretRow); break;
    case kKeyLeft:
        if (caretCol > 0) {
            --caretCol;
        } else if (caretRow > 0) {
            --caretRow;
            caretCol = rowLength(caretRow);
        }
        KeepCaretOnView();
        break;
    case kKeyRight:
        if (caretCol < rowLength(caretRow)) {
            ++caretCol;
        } else if (caretRow < n) {
            ++caretRow;
            caretCol = 0;
        }
        KeepCaretOnView();
        break;
    case kKeyUp:
    case kKeyDown:
        if (key == kKeyUp && caretRow > 0) --caretRow;
        // The test comes before the step, so the caret can move down from row 248 to 249 but no
        // further by this key. Row n, after the last line, can be reached.
        if (key == kKeyDown && caretRow < n && caretRow <= kLastDownRow) ++caretRow;
        caretCol = std::min(caretCol, rowLength(caretRow));
        KeepCaretOnView();
        SetThumb();
        break;
    case kKeyPageUp:
    case kKeyPageDown:
        // These keys jump to the first and the last line of the body, not by one view.
        caretRow = key == kKeyPageUp ? 0 : std::max(n - 1, 0);
        caretCol = std::min(caretCol, rowLength(caretRow));
        KeepCaretOnView();
        SetThumb();
        break;
    default:
        // Printable characters only; other control codes and keys are not text.
        if (key < 32 || key == 127 || key >= 0xE000) return;
        InsertChar(char16_t(key));
        break;
    }
    RedrawBody();
}

void CBBMsgGump::Post(CGump* g) {
    auto* w = GumpCast<CBBMsgGump>(g);
    if (w == nullptr) return;
    // These are views into the window's own strings, so the window must stay alive until the
    // packet has been built.
    std::vector<std::u16string_view> rows(w->lines.begin(), w->lines.end());
    const char16_t* text = w->subjectField != nullptr ? w->subjectField->GetText() : u"";
    PacketBuffer msg;
    BuildBulletinBoardPost(msg, 5, CObj::SerialOf(w->object), w->replyTo, text, rows);
    SendPacket(msg);
    MouseManager::SetCapture(nullptr);
    // The window closes as soon as the post is sent, without waiting for an answer; w must not be
    // used after this.
    delete w;
}

void CBBMsgGump::Reply(CGump* g) {
    auto* w = GumpCast<CBBMsgGump>(g);
    if (w == nullptr) return;
    CDynamicObj* m = Dynamic(w->object);
    CBBGump* board = m != nullptr ? BulletinBoard::BoardWindowOf(m->container) : nullptr;
    // A reply needs the board's window, because that window opens the composing one. If it has
    // been closed, the button does nothing.
    if (board == nullptr) return;
    const std::u16string re = Cut(u"RE: " + w->subject, kSubjectField);
    // A reply to a reply goes to the same parent, which keeps threads one level deep: answering
    // message 7 under thread 3 posts to 3, and so does answering 3 itself.
    board->Compose(w->replyTo != 0 ? w->replyTo : m->serial, re);
}

void CBBMsgGump::BodyScrollUp(CGump* g) {
    auto* w = GumpCast<CBBMsgGump>(g);
    if (w == nullptr) return;
    if (w->firstShown > 0) --w->firstShown;
    w->RedrawBody();
    w->SetThumb();
}

void CBBMsgGump::BodyScrollDown(CGump* g) {
    auto* w = GumpCast<CBBMsgGump>(g);
    if (w == nullptr) return;
    // Scrolling may go on until the last line stands at the top: with 20 lines firstShown ends at
    // 19.
    if (w->firstShown + 1 < w->LineCount()) ++w->firstShown;
    w->RedrawBody();
    w->SetThumb();
}

void CBBMsgGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    const int32_t n = LineCount();
    if (n <= 0 || range <= 0) return;
    firstShown = std::min(int32_t(int64_t(n) * std::clamp(position, 0, range) / range), n - 1);
    RedrawBody();
}

void CBBMsgGump::Draw(const ScreenRect& clip) { CGump::Draw(clip); }

bool CBBMsgGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CBBMsgGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    dragging = true;
    pressX = px;
    pressY = py;
    // A press anywhere starts a drag; only a press inside the body of a composing window goes on
    // to set the caret.
    if (mode != Mode::Compose || px < kBodyLeft || px >= kBodyRight || py < kBodyTop || py >= bodyBottom) return;
    CGumpManager::KillFocus();
    // The focus has to be taken before RedrawBody, which draws the caret only for the focused
    // window.
    CGumpManager::SetFocus(this);
    const int32_t n = LineCount();
    // With rows 16 high, firstShown at 3 and a click 40 pixels below the body's top, the caret
    // goes to row 5. Clicks below the text go to the place after the last line.
    caretRow = std::min(firstShown + (py - kBodyTop) / std::max(lineSpacing, 1), n);
    if (caretRow < n) {
        TextFont font;
        caretCol = UnicodeCharsThatFit(lines[size_t(caretRow)].c_str(), px - kBodyLeft);
    } else {
        caretCol = 0;
    }
    RedrawBody();
}

void CBBMsgGump::OnLButtonUp(int32_t, int32_t) {
    dragging = false;
    MouseManager::SetCapture(nullptr);
}

void CBBMsgGump::OnRButtonUp(int32_t, int32_t) {
    // Closing this way sends nothing, so an unfinished post is lost.
    MouseManager::SetCapture(nullptr);
    delete this;
}

void CBBMsgGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (dragging) MoveBy(px - pressX, py - pressY, true, true);
}

// Only the height can change, and it is held to at least 260. An unchanged height returns early
// and avoids rebuilding the frames.
void CBBMsgGump::Resize(int32_t, int32_t newHeight, int32_t) {
    newHeight = std::clamp(newHeight, 260, 0x7fff);
    const int32_t oldHeight = height;
    const int32_t dy = newHeight - oldHeight;
    if (dy == 0) return;
    // Children in the lower half keep their distance to the bottom edge and the others stay put.
    // This compares with the old height, as the children are still placed for it. The thumb is
    // left out because its track is adjusted below.
    for (CGump* c = firstChild; c != nullptr; c = c->nextSibling)
        if (c != thumb && c->y > oldHeight / 2) c->y += dy;
    height = newHeight;
    bodyBottom = height - GumpArtSize(kGripArt).h - 50;
    if (thumb != nullptr) {
        // The track end follows the body but never rises above the track start, and a thumb beyond
        // the new end is pulled back to it.
        thumb->trackEndY = std::max(bodyBottom - thumb->height, thumb->trackStartY);
        thumb->y = std::min(thumb->y, thumb->trackEndY);
    }
    // The order matters: new blocks in the new size, then the static parts in frame 1, then the
    // copy to frame 0 with the text. height and bodyBottom have to be final before this.
    MakeFrames();
    DrawStatic();
    RedrawBody();
}
