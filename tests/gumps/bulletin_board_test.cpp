// The bulletin board on the real object manager and gump layer, driven by the board messages as
// the network hands them over: the subject lines and their folding, scrolling, the one message
// request that may wait at a time, the message window's reading, replying and composing (every
// compose key, wrapping, the row limits) and what it posts, and what goes when a message or the
// board goes. The install's own art and fonts are served from memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/objmgr_fixture.h"
#include "app/app.h"
#include "graphics/unicode_font.h"
#include "support/gump_fixture.h"
#include "gumps/bulletin_board.h"
#include "gumps/gump_buttons.h"
#include "gumps/unicode_input.h"
#include "gumps/window_handles.h"
#include "mkdata/board_art.h"
#include "mkdata/graphics_encode.h"
#include "app/handlers/paperdoll_handlers.h"
#include "support/fake_clock.h"
#include "support/window_art.h"
#include "support/window_as.h"
#include "world/containers.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"

namespace {

using namespace objmgrtest;
namespace bd = mkdata::board;

// The expected packets below spell this serial out as the bytes 0x40, 0, 0x09, 0, and kMsg as
// 0x40, 0, 0x09, 0x10. Changing either constant means changing those arrays too.
constexpr uint32_t kBoard = 0x40000900;
constexpr uint32_t kMsg = 0x40000910;  // messages kMsg, kMsg + 1, ...

// A message as the receive path hands it over (a variable one's length in host order).
class M {
public:
    // The message id 0x71 comes first; the two zeros hold the place of the length, which data()
    // fills in once the rest has been appended.
    M() { b_ = {0x71, 0, 0}; }
    // Keeps the low 8 bits and drops the rest. u16 and u32 rely on that: they pass shifted values
    // without masking, so u16(0x0102) pushes 0x01 and then 0x02, high byte first.
    M& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    M& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    M& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    M& bytes(const std::string& s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    // A board text: its length, its bytes and a counted zero.
    M& text(const std::string& s) { return u8(s.size() + 1).bytes(s).u8(0); }
    // Writes the current size over bytes 1 and 2, so it has to be called last: anything appended
    // afterwards is not counted. The pointer goes into b_ and lives as long as the M does; a
    // temporary M lasts until the end of the full expression, which covers the handler call it is
    // passed to.
    const uint8_t* data() {
        const uint16_t n = static_cast<uint16_t>(b_.size());
        std::memcpy(&b_[1], &n, 2);
        return b_.data();
    }

private:
    std::vector<uint8_t> b_;
};

// Keys of the compose tests, one character each: the printable ones are typed as they are.
constexpr char kHome = '\x01', kEnd = '\x02', kLeft = '\x03', kRight = '\x04', kUp = '\x05', kDown = '\x06',
               kPageUp = '\x07', kPageDown = '\x0e';

// Maps a test character to the key code HandleKey gets. The characters chosen for the caret keys
// do not collide with '\b', '\t', '\r' or 0x1b, which fall through to the default and go in as
// their own codes. The cast keeps a char above 0x7f from being sign-extended.
uint32_t KeyCode(char c) {
    switch (c) {
    case kHome: return 0xE024;
    case kEnd: return 0xE023;
    case kLeft: return 0xE025;
    case kRight: return 0xE027;
    case kUp: return 0xE026;
    case kDown: return 0xE028;
    case kPageUp: return 0xE021;
    case kPageDown: return 0xE022;
    default: return uint8_t(c);
    }
}

// Widens char by char without decoding, which is right for the ASCII texts used here; N narrows
// the same way.
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class Board : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        art.emplace();
        // The board gets the container flag because PlaceMessage puts the messages inside it.
        worldtest::ObjectWorld::Item(bd::kItemBoard, kTileContainer, 10);
        worldtest::ObjectWorld::Item(bd::kItemBoardMessage, 0, 1);
        // The player's name; a composed message shows it as its poster, as the reply test checks.
        std::strcpy(CApp::state().characterName, "Tessa");
        // The board code is reached through static calls, so it is reset on both sides of a test;
        // otherwise a request still waiting at the end of one test could hold back the double
        // clicks of the next.
        BulletinBoard::Reset();
    }
    void TearDown() override {
        // The base teardown runs first, while the art is still being served; the art goes after
        // it.
        ObjMgrTest::TearDown();
        art.reset();
        CApp::state().characterName[0] = 0;
        BulletinBoard::Reset();
    }

    CDynamicObj* PlaceBoard() { return Item(kBoard, bd::kItemBoard); }
    // Put into a board whose window is already open, a message also makes the client ask for its
    // subject line, so the order of PlaceMessage and Open decides whether something is sent.
    CObj* PlaceMessage(uint32_t serial) {
        return CObjectManager::AddToContainer(serial, bd::kItemBoardMessage, 0, 1, 20, 20, kBoard, 0);
    }
    static void Open(const std::string& name = "Town Board", uint32_t board = kBoard) {
        std::string field = name;
        // The name is a fixed field of 30 bytes, padded with zeros. A name of 30 characters fills
        // it and leaves no zero at its end.
        field.resize(30, '\0');
        HandleBulletinBoard(M().u8(0).u32(board).bytes(field).data());
    }
    // Sends subcommand 1, one subject line; a parent of 0 starts a thread. On the wire the poster
    // stands before the subject, while the arguments here take the subject first.
    static void Line(uint32_t serial, uint32_t parent, const std::string& subject, const std::string& poster = "Oren",
                     const std::string& time = "Day 1") {
        HandleBulletinBoard(M().u8(1).u32(kBoard).u32(serial).u32(parent).text(poster).text(subject).text(time).data());
    }
    static void Whole(uint32_t serial, const std::string& subject, const std::vector<std::string>& body,
                      const std::string& poster = "Oren", const std::string& time = "Day 1") {
        M m;
        // After the three texts come two 16-bit values, a count of further pairs of such values (0
        // here, so none follow) and the number of body rows, which is a single byte.
        m.u8(2).u32(kBoard).u32(serial).text(poster).text(subject).text(time).u16(1).u16(2).u8(0).u8(body.size());
        for (const std::string& l : body) m.text(l);
        HandleBulletinBoard(m.data());
    }
    // A board with its window open and `threads` thread starts kMsg, kMsg + 1, ...
    CBBGump* OpenBoard(int threads) {
        PlaceBoard();
        // Four messages more than there are threads, so a test can announce replies from kMsg +
        // threads on without placing them itself. They are placed before the window opens, so
        // placing them sends no subject requests.
        for (int i = 0; i < threads + 4; ++i) PlaceMessage(kMsg + uint32_t(i));
        Open();
        CBBGump* w = Window();
        for (int i = 0; i < threads; ++i) Line(kMsg + uint32_t(i), 0, "Thread " + std::to_string(i));
        return w;
    }
    // Goes through the board object, so it is of use while the board exists; tests that delete the
    // board walk the gump list instead.
    static CBBGump* Window() { return BulletinBoard::BoardWindowOf(CObjectManager::FindObject(kBoard)); }
    // Walks the gumps from the front one on, so the result is ordered front to back.
    static std::vector<CBBMsgGump*> MessageWindows() {
        std::vector<CBBMsgGump*> out;
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
            if (g->IsBBMsgGump()) out.push_back(qxtest::WindowAs<CBBMsgGump>(g));
        return out;
    }
    static CBBMsgGump* Composer() {
        for (CBBMsgGump* w : MessageWindows())
            if (w->mode == CBBMsgGump::Mode::Compose) return w;
        return nullptr;
    }
    // Picks the 0x71 messages out of everything recorded so far, in the order sent. Nothing is
    // removed, so a later call returns the earlier ones as well and tests compare against a
    // running count.
    std::vector<std::vector<uint8_t>> BoardSends() const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : net.All())
            if (m[0] == 0x71) out.push_back(m);
        return out;
    }
    // Two press and release pairs with no wait between them. x = 100 is well to the right of the
    // fold icon: a press at x = 5 folds, one at x = 60 already does not.
    static void DoubleClick(CBBLineGump* line) {
        line->OnLButtonDown(100, 5);
        line->OnLButtonUp(100, 5);
        line->OnLButtonDown(100, 5);
        line->OnLButtonUp(100, 5);
    }
    static void Type(CBBMsgGump* w, const std::string& keys) {
        for (char c : keys) w->HandleKey(KeyCode(c));
    }
    static std::vector<std::string> Rows(const CBBMsgGump* w) {
        std::vector<std::string> out;
        for (const std::u16string& r : w->Body()) out.push_back(N(r));
        return out;
    }

    gumptest::SentMessages net;
    // Optional so that SetUp can create it after the base class is ready and TearDown can drop it
    // after the base has finished.
    std::optional<qxtest::WindowArt> art;
};

// ---- the board window and its subject lines ----

TEST_F(Board, TheWindowOpensOnceWithItsNameAndTheBoardRefersToIt) {
    CDynamicObj* board = PlaceBoard();
    Open(std::string(30, 'B'));
    CBBGump* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->name, std::u16string(30, u'B')) << "the name stops at its 30 bytes";
    EXPECT_STREQ(w->nameTag, "bulletinboard gump");
    EXPECT_TRUE(w->IsBBGump());
    EXPECT_EQ(w->Board(), board);
    int32_t bw = 0, bh = 0;
    GetGumpArtSize(bd::kGumpBoard, bw, bh);
    EXPECT_EQ(w->width, bw);
    // Centred across the window by integer division.
    EXPECT_EQ(w->x, (WindowWidth() - bw) / 2);
    // A second opening brings the same window to the front.
    auto* other = gumptest::AddTestGump(0, 0, 10, 10);
    ASSERT_EQ(CGumpManager::GetFrontGump(), other);
    Open("Another name");
    EXPECT_EQ(Window(), w);
    EXPECT_EQ(CGumpManager::GetFrontGump(), w);
    // Counting the board windows shows that the second opening did not leave another one behind
    // the first.
    int windows = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) windows += g->IsBBGump() ? 1 : 0;
    EXPECT_EQ(windows, 1);
    // An unknown board opens nothing.
    Open("x", 0x40009999);
    EXPECT_EQ(CGumpManager::GetFrontGump(), w);
}

TEST_F(Board, ThreeThreadsThenAReplyFoldUnderTheFirst) {
    CBBGump* w = OpenBoard(3);
    ASSERT_NE(w, nullptr);
    Line(kMsg + 3, kMsg, "RE: Thread 0", "Mira");
    ASSERT_EQ(w->Lines().size(), 4u);
    EXPECT_EQ(w->lineCount, 4);
    CBBLineGump* first = w->FindLineOf(kMsg);
    CBBLineGump* reply = w->FindLineOf(kMsg + 3);
    ASSERT_EQ(w->Lines()[1], reply) << "inserted after the first line";
    EXPECT_FALSE(reply->visible);
    // repliesState is -1 for a line without replies, 0 while they are folded away and 1 while they
    // are shown. The first reply takes a thread from -1 to 0, so it arrives hidden.
    EXPECT_EQ(first->repliesState, 0) << "the folded icon";
    EXPECT_EQ(reply->x, CBBGump::kListLeft + 20);
    EXPECT_EQ(w->FindLineOf(kMsg + 1)->y, 159 + 18);
    EXPECT_EQ(w->FindLineOf(kMsg + 2)->y, 159 + 36);

    // Unfolding (a press on the icon) shows the reply and moves the others down.
    first->OnLButtonDown(5, 5);
    first->OnLButtonUp(5, 5);
    EXPECT_EQ(first->repliesState, 1);
    EXPECT_TRUE(reply->visible);
    // The reply takes the slot at 177 that Thread 1 had, and both later threads move down by 18,
    // to 195 and 213.
    EXPECT_EQ(reply->y, 159 + 18);
    EXPECT_EQ(w->FindLineOf(kMsg + 1)->y, 159 + 36);
    EXPECT_EQ(w->FindLineOf(kMsg + 2)->y, 159 + 54);

    // A further reply to the open thread shows at once, after the first reply, and pushes on.
    Line(kMsg + 4, kMsg, "RE: Thread 0", "Rowan");
    CBBLineGump* second = w->FindLineOf(kMsg + 4);
    ASSERT_EQ(w->Lines()[2], second);
    EXPECT_TRUE(second->visible);
    EXPECT_EQ(second->y, 159 + 36);
    EXPECT_EQ(w->FindLineOf(kMsg + 1)->y, 159 + 54);

    // A press beside the icon folds nothing; folding again hides both replies.
    first->OnLButtonDown(60, 5);
    first->OnLButtonUp(60, 5);
    EXPECT_EQ(first->repliesState, 1);
    first->ToggleReplies(5, 5);
    EXPECT_EQ(first->repliesState, 0);
    EXPECT_FALSE(reply->visible);
    EXPECT_FALSE(second->visible);
    EXPECT_EQ(w->FindLineOf(kMsg + 1)->y, 159 + 18);
}

// Replies are kept in one flat list behind their thread's first line, whatever their depth. The
// order here is kMsg, kMsg + 2, kMsg + 3, kMsg + 1, so unfolding puts three lines above the second
// thread: 159 + 3 * 18.
TEST_F(Board, AReplyToAReplyHangsUnderTheSameThread) {
    CBBGump* w = OpenBoard(2);
    Line(kMsg + 2, kMsg, "RE: one");
    Line(kMsg + 3, kMsg + 2, "RE: RE: one");
    ASSERT_EQ(w->Lines().size(), 4u);
    EXPECT_EQ(w->Lines()[2], w->FindLineOf(kMsg + 3));
    EXPECT_EQ(w->FindLineOf(kMsg + 3)->x, CBBGump::kListLeft + 20) << "one level of indent";
    w->ToggleRepliesOf(w->FindLineOf(kMsg));
    EXPECT_TRUE(w->FindLineOf(kMsg + 3)->visible);
    EXPECT_EQ(w->FindLineOf(kMsg + 1)->y, 159 + 54);
}

// Finding a reply's thread means following parents upwards, and two messages naming each other
// give that climb no end of its own. Getting past the third Line at all is half of the check; the
// other half is that the three lines are still kept.
TEST_F(Board, ParentsThatNameEachOtherEndTheClimb) {
    CBBGump* w = OpenBoard(0);
    // A names B before B has a line; B then names A; a reply to A climbs A -> B -> A ...
    Line(kMsg, kMsg + 1, "A");
    Line(kMsg + 1, kMsg, "B");
    Line(kMsg + 2, kMsg, "C");
    EXPECT_EQ(w->Lines().size(), 3u);
    EXPECT_EQ(w->topLine, nullptr) << "none of them starts a thread";
}

// What happens to a line depends on what is known of its parent: a parent message that exists but
// has no line leaves the reply hidden at the end, while a parent serial with no object behind it
// is treated as 0 and the line starts a thread.
TEST_F(Board, LinesNeedAnOpenBoardAndKnownMessages) {
    PlaceBoard();
    for (uint32_t i = 0; i < 3; ++i) PlaceMessage(kMsg + i);
    // Arrives before there is a window and is dropped, not kept for later: the list is still empty
    // after Open.
    Line(kMsg, 0, "before the window");
    Open();
    CBBGump* w = Window();
    EXPECT_TRUE(w->Lines().empty());
    Line(0x40005555, 0, "unknown message");
    EXPECT_TRUE(w->Lines().empty());
    // A reply whose parent message has no line is kept at the end and not shown.
    Line(kMsg, kMsg + 1, "orphan");
    ASSERT_EQ(w->Lines().size(), 1u);
    EXPECT_FALSE(w->Lines()[0]->visible);
    EXPECT_EQ(w->topLine, nullptr);
    // The same message announced again keeps one line.
    Line(kMsg, 0, "again");
    EXPECT_EQ(w->Lines().size(), 1u);
    EXPECT_TRUE(w->Lines()[0]->visible);
    // A parent unknown here starts a thread.
    Line(kMsg + 2, 0x40005556, "unknown parent");
    ASSERT_NE(w->FindLineOf(kMsg + 2), nullptr);
    EXPECT_EQ(w->FindLineOf(kMsg + 2)->parentSerial, 0u);
    EXPECT_TRUE(w->FindLineOf(kMsg + 2)->visible);
}

// Deleting the message object is enough to remove its line; the window is not told separately. The
// counts, the fold icon and the positions have to follow in the same step.
TEST_F(Board, AMessageThatLeavesTakesItsLineAndTheLastReplyClearsTheIcon) {
    CBBGump* w = OpenBoard(2);
    Line(kMsg + 2, kMsg, "RE: 0");
    ASSERT_EQ(w->FindLineOf(kMsg)->repliesState, 0);
    ASSERT_TRUE(CObjectManager::DeleteObject(kMsg + 2));
    EXPECT_EQ(w->FindLineOf(kMsg + 2), nullptr);
    EXPECT_EQ(w->FindLineOf(kMsg)->repliesState, -1);
    EXPECT_EQ(w->lineCount, 2);
    // The top line going hands the top to the next shown line, which moves up.
    ASSERT_TRUE(CObjectManager::DeleteObject(kMsg));
    EXPECT_EQ(w->topLine, w->FindLineOf(kMsg + 1));
    EXPECT_EQ(w->topLine->y, 159);
    EXPECT_TRUE(w->topLine->visible);
}

TEST_F(Board, AnItemPutIntoAnOpenBoardAsksForItsSubjectLine) {
    PlaceBoard();
    Open();
    // Opening the board may have sent something already; clearing leaves just what placing the
    // message causes.
    sent.clear();
    PlaceMessage(kMsg);
    ASSERT_EQ(sent.size(), 1u);
    // Three bytes of header, one of subcommand and two serials of four bytes each: 3 + 1 + 4 + 4 =
    // 12.
    ASSERT_EQ(sent[0].size(), 12u);
    EXPECT_EQ(sent[0][0], 0x71);
    // The comparison starts behind the id and the two length bytes: subcommand 4, then the board's
    // serial, then the message's.
    EXPECT_EQ(std::vector<uint8_t>(sent[0].begin() + 3, sent[0].end()),
              (std::vector<uint8_t>{4, 0x40, 0, 0x09, 0, 0x40, 0, 0x09, 0x10}));
    EXPECT_TRUE(Window()->Lines().empty()) << "the line comes with the shard's answer";
}

TEST_F(Board, ScrollingAndTheThumbMoveTheListByWholeLines) {
    CBBGump* w = OpenBoard(12);
    // A reference to the window's own list, so the checks after each scroll see the current state
    // of the lines.
    const auto& lines = w->Lines();
    auto visibleCount = [&] {
        int n = 0;
        for (CBBLineGump* l : lines) n += l->visible ? 1 : 0;
        return n;
    };
    EXPECT_EQ(visibleCount(), 9) << "nine lines fit in the list";
    EXPECT_TRUE(lines[8]->visible);
    EXPECT_FALSE(lines[9]->visible);
    CBBGump::ScrollDown(w);
    EXPECT_EQ(w->topLine, lines[1]);
    EXPECT_FALSE(lines[0]->visible);
    EXPECT_EQ(lines[1]->y, 159);
    EXPECT_TRUE(lines[9]->visible);
    CBBGump::ScrollUp(w);
    CBBGump::ScrollUp(w);
    EXPECT_EQ(w->topLine, lines[0]) << "nothing above the first line";
    const int32_t start = w->thumb->trackStartY;
    // The thumb's position is given as a part of its range: 100 of 100 picks the last line, index
    // 11, and 0 of 100 the first. The last line can therefore stand alone at the top of the list.
    w->HandleThumbMove(100, 100, w->thumb);
    EXPECT_EQ(w->topLine, lines[11]) << "the end of the track is the last line";
    EXPECT_EQ(lines[11]->y, 159);
    w->HandleThumbMove(0, 100, w->thumb);
    EXPECT_EQ(w->topLine, lines[0]);
    CBBGump::ScrollDown(w);
    EXPECT_GT(w->thumb->y, start);
}

TEST_F(Board, AnEmptyBoardScrollsNowhereWithoutDividingByZero) {
    CBBGump* w = OpenBoard(0);
    CBBGump::ScrollUp(w);
    CBBGump::ScrollDown(w);
    // A range of 0 must not be used as a divisor, whether the position is 0 or, as in the next
    // call, beyond the range.
    w->HandleThumbMove(0, 0, w->thumb);
    w->HandleThumbMove(5, 0, w->thumb);
    EXPECT_EQ(w->topLine, nullptr);
    // One line: the thumb's range is never 0.
    Line(kMsg, 0, "one");
    w->HandleThumbMove(10, 10, w->thumb);
    CBBGump::ScrollDown(w);
    EXPECT_EQ(w->topLine, w->FindLineOf(kMsg));
}

// The wait is shared by the whole board: a double click on a different line is dropped too, not
// queued, and has to be repeated after an answer.
TEST_F(Board, OneMessageRequestWaitsAtATime) {
    CBBGump* w = OpenBoard(2);
    Line(kMsg + 2, kMsg, "RE: 0");
    w->ToggleRepliesOf(w->FindLineOf(kMsg));
    DoubleClick(w->FindLineOf(kMsg + 2));
    DoubleClick(w->FindLineOf(kMsg + 1));
    auto sends = BoardSends();
    ASSERT_EQ(sends.size(), 1u) << "the second double click waits for the first answer";
    // Subcommand 3 with the board's serial and then the message's, kMsg + 2; the length 12 stands
    // high byte first.
    EXPECT_EQ(sends[0], (std::vector<uint8_t>{0x71, 0, 12, 3, 0x40, 0, 0x09, 0, 0x40, 0, 0x09, 0x12}));
    EXPECT_TRUE(BulletinBoard::RequestPending());
    EXPECT_EQ(BulletinBoard::RequestedReplyTo(), kMsg) << "the reply's parent";
    // Any answer ends the wait, even one for a message unknown here (it opens nothing).
    Whole(0x40007777, "lost", {});
    EXPECT_FALSE(BulletinBoard::RequestPending());
    EXPECT_TRUE(MessageWindows().empty());
    DoubleClick(w->FindLineOf(kMsg + 1));
    // Counts from the start of the test: the request for the reply and now this one.
    EXPECT_EQ(BoardSends().size(), 2u);
    // The line starts a thread and so has no parent to remember.
    EXPECT_EQ(BulletinBoard::RequestedReplyTo(), 0u);
}

// A press on a line can become a double click or a drag of the whole board. Time decides: idling
// before the double-click time is over leaves it a press, idling after it starts the drag.
TEST_F(Board, AHeldPressOnALineDragsTheBoardAndAsksForNothing) {
    qxtest::FakeClock clock;
    CBBGump* w = OpenBoard(2);
    CBBLineGump* line = w->FindLineOf(kMsg);
    const int32_t x0 = w->x, y0 = w->y;
    line->OnLButtonDown(100, 5);
    line->HandleMouseIdle();
    EXPECT_FALSE(line->press.dragging) << "still within the double-click time";
    clock.advance(GetDoubleClickTime() + 1);
    line->HandleMouseIdle();
    EXPECT_TRUE(line->press.dragging);
    line->HandleMouseDrag(110, 0);
    // The pointer went from (100, 5) to (110, 0), so the board moves by +10 and -5.
    EXPECT_EQ(w->x, x0 + 10);
    EXPECT_EQ(w->y, y0 - 5);
    line->OnLButtonUp(110, 0);
    EXPECT_FALSE(line->press.dragging);
    // A release after a drag is no click: the next press starts afresh.
    line->OnLButtonDown(100, 5);
    line->OnLButtonUp(100, 5);
    // One press and release after the drag sends nothing, which shows that the press that began
    // the drag did not count as the first half of a double click.
    EXPECT_TRUE(BoardSends().empty());
    // The board window drags by its own press point too, kept on screen.
    w->OnLButtonDown(50, 50);
    w->HandleMouseDrag(45, 48);
    // From (50, 50) to (45, 48) is -5 and -2. On top of the earlier drag that gives x0 + 10 - 5
    // and y0 - 5 - 2.
    EXPECT_EQ(w->x, x0 + 5);
    EXPECT_EQ(w->y, y0 - 7);
    w->OnLButtonUp(45, 48);
    w->HandleMouseDrag(0, 0);
    EXPECT_EQ(w->x, x0 + 5) << "no drag after the release";
}

TEST_F(Board, ARightClickOnALineClosesTheBoardAndFreesTheMessages) {
    CBBGump* w = OpenBoard(2);
    CBBLineGump* line = w->FindLineOf(kMsg);
    line->OnRButtonUp(3, 3);
    EXPECT_EQ(Window(), nullptr);
    // The message outlives its line, so its pointer to the line has to be cleared when the window
    // closes, or it would dangle.
    EXPECT_EQ(CObjectManager::FindObject(kMsg)->attachedGump, nullptr);
    // The board going closes its window.
    Open();
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(CObjectManager::DeleteObject(kBoard));
    // With the board object gone, Window() has nothing to look up, so the gump list itself is
    // searched.
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) EXPECT_FALSE(g->IsBBGump());
}

// ---- the message window ----

TEST_F(Board, AWholeMessageOpensWithItsTextsCutToTheirFields) {
    OpenBoard(1);
    const std::string longTime(60, 't'), longSubject(100, 's'), longLine(120, 'x');
    M m;
    // Built by hand because Whole cannot make these shapes: a poster of length 0, one extra pair
    // of values (3, 4) that has to be skipped, and then four rows.
    m.u8(2).u32(kBoard).u32(kMsg).u8(0).text(longSubject).text(longTime).u16(1).u16(2).u8(1).u16(3).u16(4).u8(4);
    // The four rows: 120 characters, a length of 0 with no bytes after it, "abc" counted as 3
    // without a zero, and "last" counted as 5 with one.
    m.text(longLine).u8(0).u8(3).bytes("abc").text("last");
    HandleBulletinBoard(m.data());
    auto windows = MessageWindows();
    ASSERT_EQ(windows.size(), 1u);
    CBBMsgGump* w = windows[0];
    EXPECT_STREQ(w->nameTag, "bbmsg gump");
    EXPECT_EQ(w->mode, CBBMsgGump::Mode::Read);
    EXPECT_EQ(w->poster, u"") << "a text of length 0 is empty";
    // Of the 100 characters sent 79 are kept, and of the 60 in the time 39.
    EXPECT_EQ(w->subject.size(), 79u);
    EXPECT_EQ(w->time.size(), 39u);
    EXPECT_EQ(Rows(w), (std::vector<std::string>{std::string(80, 'x'), "", "abc", "last"}))
        << "rows keep 80 characters; an empty field is an empty row; a row without its zero keeps every character";
    // The message refers to its window through a handle, which must lead back to this same window.
    EXPECT_EQ(WindowHandles::Find(CObjectManager::FindObject(kMsg)->messageGump), w);
    // The same message again replaces the window.
    Whole(kMsg, "again", {"one"});
    windows = MessageWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->subject, u"again");
    // The message going closes it.
    ASSERT_TRUE(CObjectManager::DeleteObject(kMsg));
    EXPECT_TRUE(MessageWindows().empty());
}

TEST_F(Board, ReplyComposesUnderTheThreadWithRE) {
    CBBGump* w = OpenBoard(1);
    Line(kMsg + 1, kMsg, "RE: Thread 0");
    w->ToggleRepliesOf(w->FindLineOf(kMsg));
    // The double click matters: it is what records the thread's serial, and the answer that
    // follows takes it over as the reader's replyTo.
    DoubleClick(w->FindLineOf(kMsg + 1));
    Whole(kMsg + 1, "RE: Thread 0", {"text"});
    CBBMsgGump* reader = MessageWindows().at(0);
    EXPECT_EQ(reader->replyTo, kMsg);
    CBBMsgGump::Reply(reader);
    CBBMsgGump* composer = Composer();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->replyTo, kMsg) << "the answered message's thread";
    EXPECT_EQ(std::u16string(composer->subjectField->GetText()), u"RE: RE: Thread 0");
    EXPECT_EQ(composer->poster, u"Tessa");
    EXPECT_EQ(composer->time, u"-/-");
    EXPECT_EQ(CGumpManager::GetFocusGump(), composer->subjectField);
    // Closes this composer so that the next Composer() call cannot find it again.
    composer->OnRButtonUp(1, 1);

    // A thread's first message is answered with its own serial; the subject is cut to the
    // field's 60 characters.
    DoubleClick(w->FindLineOf(kMsg));
    Whole(kMsg, std::string(79, 'L'), {});
    CBBMsgGump* first = nullptr;
    // The reader of the first part is still open, so the new window is found by its message and
    // not by its place in the list.
    for (CBBMsgGump* m : MessageWindows())
        if (m->object == CObjectManager::FindObject(kMsg)) first = m;
    ASSERT_NE(first, nullptr);
    CBBMsgGump::Reply(first);
    composer = Composer();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->replyTo, kMsg);
    // "RE: " takes 4 of the 60 characters, which leaves room for 56 of the 79 in the subject.
    EXPECT_EQ(std::u16string(composer->subjectField->GetText()), u"RE: " + std::u16string(56, u'L'));
}

TEST_F(Board, ReplyNeedsTheBoardWindow) {
    CBBGump* w = OpenBoard(1);
    DoubleClick(w->FindLineOf(kMsg));
    Whole(kMsg, "subject", {});
    CBBMsgGump* reader = MessageWindows().at(0);
    // Closes the board window while the reader stays open, so Reply finds no board window to
    // compose from.
    w->OnRButtonUp(1, 1);
    CBBMsgGump::Reply(reader);
    EXPECT_EQ(Composer(), nullptr);
}

TEST_F(Board, PostSendsTheSubjectAndTheRowsAndCloses) {
    struct Case {
        const char* what;
        std::string subject;
        std::string keys;
        std::vector<uint8_t> tail;  // after the reply-to serial
    };
    // An empty subject and an empty row are sent differently: the subject as the single byte 0,
    // the row as length 1 and a zero. Other texts count their closing zero, so "Hi" goes as 3,
    // 'H', 'i', 0. The byte after the subject is the number of rows, 0 when nothing was typed.
    const std::vector<Case> cases = {
        {"empty subject, one empty row", "", "\r", {0, 1, 1, 0}},
        {"nothing typed", "", "", {0, 0}},
        {"subject and two rows", "Hi", "ab\rc", {3, 'H', 'i', 0, 2, 3, 'a', 'b', 0, 2, 'c', 0}},
    };
    for (const Case& c : cases) {
        CBBGump* board = OpenBoard(0);
        // The reply-to serial has four different bytes, so a wrong byte order would show up as
        // something other than 1, 2, 3, 4.
        board->Compose(0x01020304, W(c.subject));
        CBBMsgGump* w = Composer();
        ASSERT_NE(w, nullptr) << c.what;
        Type(w, c.keys);
        const size_t before = BoardSends().size();
        CBBMsgGump::Post(w);
        auto sends = BoardSends();
        ASSERT_EQ(sends.size(), before + 1) << c.what;
        std::vector<uint8_t> want = {0x71, 0, 0, 5, 0x40, 0, 0x09, 0, 1, 2, 3, 4};
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        // The low length byte; the packets here stay far below 256 bytes. The third case has 12
        // bytes of head and 12 of tail, so 24.
        want[2] = uint8_t(want.size());
        EXPECT_EQ(sends.back(), want) << c.what;
        EXPECT_EQ(Composer(), nullptr) << c.what;
        // The next case opens a board with the same serials, so the window, the board and the four
        // messages go first.
        board->OnRButtonUp(0, 0);
        CObjectManager::DeleteObject(kBoard);
        for (int i = 0; i < 4; ++i) CObjectManager::DeleteObject(kMsg + uint32_t(i));
    }
}

TEST_F(Board, ComposeKeys) {
    struct Case {
        const char* what;
        std::string keys;
        std::vector<std::string> rows;
        int32_t row, col;
    };
    // A hex escape takes in all the hex digits after it, so "\x01a" would be one character; here
    // such escapes are followed by another escape, a letter outside a to f, or the end. In the
    // page down case the caret starts at column 2 of "cd", page up cuts it to 1 on "a", and page
    // down keeps that 1: the old column is not remembered. The caret may also stand one row below
    // the last, as after Enter on an empty body.
    const std::vector<Case> cases = {
        {"typing", "ab", {"ab"}, 0, 2},
        {"home then a character", "ab\x01x", {"xab"}, 0, 1},
        {"enter moves the rest down", "abcd\x03\x03\r", {"ab", "cd"}, 1, 0},
        {"enter at the end opens a row", "ab\rcd", {"ab", "cd"}, 1, 2},
        {"enter on an empty body makes one empty row", "\r", {""}, 1, 0},
        {"backspace removes before the caret", "abc\x03\b", {"ac"}, 0, 1},
        {"backspace at a row's start joins it to the row above", "ab\rcd\x01\b", {"abcd"}, 0, 2},
        {"backspace after enter undoes it", "ab\r\b", {"ab"}, 0, 2},
        {"one empty row left over is no row", "a\b", {}, 0, 0},
        {"left at a row's start goes to the row above's end", "ab\rc\x01\x03", {"ab", "c"}, 0, 2},
        {"left at the very start stays", "a\x03\x03\x03", {"a"}, 0, 0},
        {"right at a row's end goes to the next row", "ab\rc\x05\x02\x04", {"ab", "c"}, 1, 0},
        {"up cuts the column to the row", "a\rbcd\x05", {"a", "bcd"}, 0, 1},
        {"down onto the row after the last has column 0", "ab\x06", {"ab"}, 1, 0},
        {"end", "abc\x01\x02", {"abc"}, 0, 3},
        {"page up", "a\rb\rc\x07", {"a", "b", "c"}, 0, 1},
        {"page down", "a\rb\rcd\x07\x0e", {"a", "b", "cd"}, 2, 1},
        {"control characters are no text", "a\x1b\t", {"a"}, 0, 1},
    };
    for (const Case& c : cases) {
        CBBGump* board = OpenBoard(0);
        board->Compose(0, u"");
        CBBMsgGump* w = Composer();
        ASSERT_NE(w, nullptr);
        Type(w, c.keys);
        EXPECT_EQ(Rows(w), c.rows) << c.what;
        EXPECT_EQ(w->caretRow, c.row) << c.what;
        EXPECT_EQ(w->caretCol, c.col) << c.what;
        w->OnRButtonUp(0, 0);
        board->OnRButtonUp(0, 0);
        CObjectManager::DeleteObject(kBoard);
        for (int i = 0; i < 4; ++i) CObjectManager::DeleteObject(kMsg + uint32_t(i));
    }
}

TEST_F(Board, TypingWrapsAtTheBodyWidthAndTheCaretFollows) {
    CBBGump* board = OpenBoard(0);
    board->Compose(0, u"");
    CBBMsgGump* w = Composer();
    std::string text;
    for (int i = 0; i < 12; ++i) text += "word" + std::to_string(i) + " ";
    Type(w, text);
    const auto rows = Rows(w);
    ASSERT_GT(rows.size(), 1u);
    std::string joined;
    // Selects the font the width calls below measure with; the body is wrapped in this same font.
    UnicodeSetFont(1);
    for (const std::string& r : rows) {
        EXPECT_LE(UnicodeStringWidth(W(r).c_str()), CBBMsgGump::kWrapWidth) << r;
        // rfind with position 0 matches at the start of the row and nowhere else.
        EXPECT_NE(r.rfind("word", 0), std::string::npos) << "rows start with a word: " << r;
        joined += r;
    }
    // Only blanks at the cuts may go.
    auto words = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        return t;
    };
    EXPECT_EQ(words(joined), words(text));
    EXPECT_EQ(w->caretRow, int32_t(rows.size()) - 1) << "the caret follows the text";
    EXPECT_EQ(w->caretCol, int32_t(rows.back().size()));
    // A character inserted at the start of the first row pushes a word to the next one.
    const std::string firstBefore = rows[0];
    // Page up and then Home bring the caret to row 0, column 0, where the six characters go in.
    w->HandleKey(0xE021);
    w->HandleKey(0xE024);
    Type(w, "ZZZZZZ");
    EXPECT_EQ(w->caretRow, 0);
    EXPECT_EQ(w->caretCol, 6);
    // If the row had merely grown by the prefix, nothing would have been wrapped again.
    EXPECT_NE(Rows(w)[0], "ZZZZZZ" + firstBefore);
    for (const std::string& r : Rows(w)) EXPECT_LE(UnicodeStringWidth(W(r).c_str()), CBBMsgGump::kWrapWidth) << r;
}

TEST_F(Board, RowsNeverPassEightyCharacters) {
    // A font 1 whose 'i' is one pixel wide: 100 of them fit the width but not the row.
    std::map<uint16_t, mkdata::UniGlyph> glyphs;
    glyphs[u'i'] = mkdata::UniGlyph{0, 0, 1, 8, std::vector<uint8_t>(8, 0x80)};
    const std::vector<uint8_t> narrow = mkdata::EncodeUnifont(glyphs);
    UnicodeSetFontData(1, narrow.data(), narrow.size());
    CBBGump* board = OpenBoard(0);
    board->Compose(0, u"");
    CBBMsgGump* w = Composer();
    Type(w, std::string(100, 'i'));
    ASSERT_EQ(w->LineCount(), 2);
    EXPECT_EQ(Rows(w)[0].size(), 80u);
    EXPECT_EQ(Rows(w)[1].size(), 20u);
    // Joining them again with Backspace keeps the row limit.
    w->HandleKey(0xE024);
    w->HandleKey(8);
    // The joined text is 80 + 20 characters and is split at 80 again, so both rows come out as
    // they were.
    EXPECT_EQ(Rows(w)[0].size(), 80u);
    EXPECT_EQ(w->LineCount(), 2);
    w->OnRButtonUp(0, 0);
    // Puts the usual face back for later tests while the narrow data still exists.
    UnicodeSetFontData(1, qxtest::WindowArt::UnicodeFace(1).data(), qxtest::WindowArt::UnicodeFace(1).size());
}

TEST_F(Board, TheBodyStopsAtSeventyNineRows) {
    CBBGump* board = OpenBoard(0);
    board->Compose(0, u"");
    CBBMsgGump* w = Composer();
    Type(w, std::string(100, '\r'));
    // The first Enter on an empty body makes one row, so 100 of them would ask for 100; the last
    // 21 add none.
    EXPECT_EQ(w->LineCount(), 79);
    // The row after the last takes no character now.
    Type(w, "abc");
    EXPECT_EQ(w->LineCount(), 79);
    // Typing past the end of the last row drops what does not fit.
    w->HandleKey(0xE022);
    Type(w, std::string(200, 'm'));
    EXPECT_EQ(w->LineCount(), 79);
    UnicodeSetFont(1);
    EXPECT_LE(UnicodeStringWidth(w->Body().back().c_str()), CBBMsgGump::kWrapWidth);
    EXPECT_LE(w->caretCol, int32_t(w->Body().back().size()));
    // With n rows on view, the last row, index 78, is visible from firstShown = 79 - n on.
    EXPECT_GE(w->firstShown, 79 - w->RowsOnView()) << "the caret row is on view";
}

TEST_F(Board, AClickInTheBodyPutsTheCaretOnThatRow) {
    CBBGump* board = OpenBoard(0);
    board->Compose(0, u"");
    CBBMsgGump* w = Composer();
    for (int i = 0; i < 20; ++i) Type(w, "row" + std::to_string(i) + "\r");
    ASSERT_GT(w->LineCount(), w->RowsOnView());
    // Typing has scrolled the view along with the caret; starting again from 0 makes the three
    // steps below end at 3.
    w->firstShown = 0;
    CBBMsgGump::BodyScrollDown(w);
    CBBMsgGump::BodyScrollDown(w);
    CBBMsgGump::BodyScrollDown(w);
    ASSERT_EQ(w->firstShown, 3);
    // One pixel inside the third row on view. With three rows scrolled away that is body row 3 + 2
    // = 5.
    w->OnLButtonDown(CBBMsgGump::kBodyLeft + 1, CBBMsgGump::kBodyTop + 2 * w->lineSpacing + 1);
    EXPECT_EQ(w->caretRow, 3 + 2);
    EXPECT_EQ(w->caretCol, 0);
    EXPECT_EQ(CGumpManager::GetFocusGump(), w);
    // Far right of a short row: the caret stands at its end.
    w->OnLButtonUp(0, 0);
    w->OnLButtonDown(CBBMsgGump::kBodyRight - 1, CBBMsgGump::kBodyTop + 1);
    EXPECT_EQ(w->caretRow, 3);
    // Row 3 holds "row3", four characters, so a click far to its right ends at column 4.
    EXPECT_EQ(w->caretCol, 4);
    // Body scrolling stops at both ends; the thumb never divides by zero.
    for (int i = 0; i < 40; ++i) CBBMsgGump::BodyScrollDown(w);
    // Scrolling goes on until the last row is the top one; it does not stop when the last row
    // comes into view.
    EXPECT_EQ(w->firstShown, w->LineCount() - 1);
    for (int i = 0; i < 40; ++i) CBBMsgGump::BodyScrollUp(w);
    EXPECT_EQ(w->firstShown, 0);
    w->HandleThumbMove(10, 0, w->thumb);
    w->HandleThumbMove(100, 100, w->thumb);
    EXPECT_EQ(w->firstShown, w->LineCount() - 1);
}

TEST_F(Board, TheCaretIsDrawnOnlyWhileTheWindowHasTheFocus) {
    CBBGump* board = OpenBoard(0);
    board->Compose(0, u"");
    CBBMsgGump* w = Composer();
    // The click moves the focus into the body, which is where the caret is drawn.
    w->OnLButtonDown(CBBMsgGump::kBodyLeft + 1, CBBMsgGump::kBodyTop + 1);
    ASSERT_EQ(CGumpManager::GetFocusGump(), w);
    // Copies the pixels of the shown image, frame 0, so that the copy stays as it was when the
    // window is redrawn. Frame 1 holds the static image without the text and caret.
    auto shown = [&] {
        return std::vector<uint16_t>(PixelBlockPixels(w->frames[0]),
                                     PixelBlockPixels(w->frames[0]) + size_t(w->width) * w->height);
    };
    const auto withCaret = shown();
    CGumpManager::KillFocus();
    const auto without = shown();
    EXPECT_NE(withCaret, without);
    const auto stat = std::vector<uint16_t>(PixelBlockPixels(w->frames[1]),
                                            PixelBlockPixels(w->frames[1]) + size_t(w->width) * w->height);
    EXPECT_EQ(without, stat) << "an empty body without caret is the static image";
}

TEST_F(Board, ResizeKeepsTheWidthAndMovesTheLowerControls) {
    CBBGump* board = OpenBoard(0);
    board->Compose(0, u"");
    CBBMsgGump* w = Composer();
    const int32_t width = w->width, postY = w->actionButton->y, bottom = w->BodyBottom();
    w->Resize(999, 400, 0);
    EXPECT_EQ(w->width, width);
    EXPECT_EQ(w->height, 400);
    // The lower controls move by the change in height, 100 here, which means the window opens 300
    // high. The requested width of 999 is ignored.
    EXPECT_EQ(w->actionButton->y, postY + 100);
    EXPECT_EQ(w->BodyBottom(), bottom + 100);
    EXPECT_EQ(PixelBlockHeight(w->frames[0]), 400);
    w->Resize(999, 10, 0);
    EXPECT_EQ(w->height, 260) << "no shorter than 260";
}

// Two composers may be open to one board at a time, and deleting the board must close both, since
// neither would have a board left to post to.
TEST_F(Board, TheBoardGoingClosesEveryWindowComposingToIt) {
    CBBGump* board = OpenBoard(0);
    CBBGump::NewPost(board);
    CBBGump::NewPost(board);
    ASSERT_EQ(MessageWindows().size(), 2u);
    ASSERT_TRUE(CObjectManager::DeleteObject(kBoard));
    EXPECT_TRUE(MessageWindows().empty());
}

}  // namespace
