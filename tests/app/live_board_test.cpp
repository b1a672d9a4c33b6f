// The bulletin board as the running client shows it: the whole program starts on a generated
// install (SDL's dummy video driver) against the loopback test shard with its board, and logs in
// through the window procedure. The player double-clicks the board by the start position, which
// opens with the shard's threads (the replies folded); a double click on the first thread asks
// for it once and opens it; Reply, a click in the body, typing and Post send the answer, which
// the shard adds and the board shows; a new post from the board's note goes out with an empty
// subject. The shard's log holds every board message byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "core/app.h"
#include "graphics/display.h"
#include "gumps/bulletin_board.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump_world.h"
#include "gumps/unicode_input.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_board.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Click;
using qxtest::Point;
using qxtest::ScreenPointOfObject;
using testshard::ShardBoard;

// Limit for the whole run. RunProgram reports through seen.timedOut when it is passed.
constexpr auto kLimit = std::chrono::seconds(60);

// Object and window are looked up afresh on each call instead of being kept between steps, so a
// window that has closed shows up as null and not as a stale pointer.
CObj* BoardObject() { return CObjectManager::FindObject(ShardBoard::kBoard); }
CBBGump* BoardWindow() { return BulletinBoard::BoardWindowOf(BoardObject()); }

// Reader and composer share one class and differ by mode, and both can be open at once. The walk
// starts at the front, so the frontmost window of that mode is returned, or null when there is
// none.
CBBMsgGump* MessageWindow(CBBMsgGump::Mode mode) {
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
        if (g->IsBBMsgGump() && qxtest::WindowAs<CBBMsgGump>(g)->mode == mode) return qxtest::WindowAs<CBBMsgGump>(g);
    return nullptr;
}

// Widens char by char, which is right for ASCII text only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Every byte is written with a space before it, so the result can follow the word "bytes"
// directly: 0x71, 0x00 becomes " 71 00". The buffer holds the space, two digits and the
// terminator.
std::string HexBytes(const std::vector<uint8_t>& bytes) {
    std::string out;
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        out += hex;
    }
    return out;
}

// 0x71 sub-command 5 as the client must send it.
std::vector<uint8_t> PostBytes(uint32_t replyTo, const std::string& subject, const std::vector<std::string>& rows) {
    // The two zeros keep room for the message length, which is known only at the end.
    std::vector<uint8_t> m = {0x71, 0, 0, 5};
    // The board's serial, then that of the post answered, each with the high byte first. A replyTo
    // of 0 marks a new thread.
    for (uint32_t v : {ShardBoard::kBoard, replyTo})
        for (int s = 24; s >= 0; s -= 8) m.push_back(uint8_t(v >> s));
    // The length byte counts the closing zero as well: "hi" goes out as 03 68 69 00.
    auto text = [&](const std::string& t) {
        m.push_back(uint8_t(t.size() + 1));
        m.insert(m.end(), t.begin(), t.end());
        m.push_back(0);
    };
    // An empty subject is a single zero byte, not a length of 1 followed by a terminator as the
    // helper would write it.
    if (subject.empty())
        m.push_back(0);
    else
        text(subject);
    m.push_back(uint8_t(rows.size()));
    for (const std::string& r : rows) text(r);
    // The length covers the whole message, high byte first. A new post with no subject and the row
    // "hi" has 4 + 8 + 1 + 1 + 4 = 18 bytes, so these become 00 12.
    m[1] = uint8_t(m.size() >> 8);
    m[2] = uint8_t(m.size());
    return m;
}

class LiveBoard : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before a shard is started on a half-made fixture.
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.board = true;
        StartShard(options, 90000);
    }

    // Keeps the shard's log order, on which the test relies when it takes the first post as the
    // answer and the second as the new one. rfind with position 0 tests for a prefix.
    std::vector<std::string> BoardNotes(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == 0x71 && m.game && m.note.rfind(prefix, 0) == 0) out.push_back(m.note);
        return out;
    }
};

// The steps copy what they see into this while the program runs, and the checks read it after the
// run, when the windows can no longer be asked. Flags that should turn true start false, so a step
// never reached fails its check.
struct Seen {
    bool timedOut = false;
    bool boardFound = false;
    size_t linesAtOpen = 0;
    int visibleAtOpen = 0;
    int foldedThreads = 0;
    std::u16string name;
    ScreenRect windowRect{};
    std::vector<uint8_t> windowShot;
    bool readerOpened = false;
    std::vector<std::u16string> readerBody;
    std::u16string readerSubject;
    bool composerOpened = false;
    std::u16string composerSubject;
    bool composerFocusedBody = false;
    size_t linesAfterPost = 0;
    bool newLineShown = false;
    bool secondComposer = false;
    bool composersClosed = false;
};

// The steps are only queued by the Step calls and run inside RunProgram, each waiting for its
// condition before its action. Their lambdas hold references to seen and s, which therefore have
// to outlive that call.
TEST_F(LiveBoard, TheBoardOpensReadsRepliesAndPosts) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::Scenario s;
    auto composer = [] { return MessageWindow(CBBMsgGump::Mode::Compose); };
    auto reader = [] { return MessageWindow(CBBMsgGump::Mode::Read); };
    // The same button is Reply in the reader and Post in the composer. A missing window stops the
    // scenario with a message instead of being dereferenced.
    auto pressAction = [&](CBBMsgGump* window) {
        if (window == nullptr || window->actionButton == nullptr) return s.Fail("no message window with its button");
        Click(qxtest::CentreOf(window->actionButton));
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the board", [] { return BoardObject() != nullptr; }),
           [&] { seen.boardFound = true; });
    s.Step("use the board", qxtest::Passes(4), [&] {  // drawn where the picking finds it
        const Point at = ScreenPointOfObject(BoardObject());
        if (!at.found()) return s.Fail("the board is not on screen");
        // Two clicks on one point make the double click that uses the board.
        Click(at);
        Click(at);
    });
    // The window alone is not enough: its lines must have arrived too, or the counts below would
    // be taken too early.
    s.Step("the board's window",
           qxtest::Network("the board's window with five lines",
                           [] { return BoardWindow() != nullptr && BoardWindow()->Lines().size() >= 5; }),
           [&] {
               CBBGump* w = BoardWindow();
               seen.linesAtOpen = w->Lines().size();
               seen.name = w->name;
               for (CBBLineGump* l : w->Lines()) {
                   seen.visibleAtOpen += l->visible ? 1 : 0;
                   seen.foldedThreads += l->repliesState == 0 ? 1 : 0;
               }
               // The window's own origin, converted in place to screen coordinates.
               int32_t sx = 0, sy = 0;
               w->GumpToScreenCoords(sx, sy);
               seen.windowRect = ScreenRect{sx, sy, sx + w->width, sy + w->height};
           });
    // Taken before any message window opens, so the picture shows the board alone with its folded
    // thread.
    s.Step("the picture", qxtest::Passes(3), [&] { seen.windowShot = qxtest::LastPresented().Rgb(seen.windowRect); });
    s.Step("open the thread", qxtest::Now(), [&] {
        CBBGump* w = BoardWindow();
        // The line is found by the post's serial, so its place in the list does not matter.
        CBBLineGump* first = w != nullptr ? w->FindLineOf(ShardBoard::kFirstPost) : nullptr;
        if (first == nullptr) return s.Fail("no line of the thread's first post");
        const Point at = qxtest::ScreenPointOfGump(first, 100, 9);
        Click(at);
        Click(at);
    });
    s.Step("the reader", qxtest::Network("the reader", [=] { return reader() != nullptr; }), [&] {
        seen.readerOpened = true;
        seen.readerBody = reader()->Body();
        seen.readerSubject = reader()->subject;
    });
    s.Step("press reply", qxtest::Now(), [&] { pressAction(reader()); });
    s.Step("the composer", qxtest::Until("the composer", [=] { return composer() != nullptr; }), [&] {
        seen.composerOpened = true;
        seen.composerSubject = composer()->subjectField->GetText();
        // This click puts the focus into the body; the next step records whether it did before
        // typing.
        Click(qxtest::ScreenPointOfGump(composer(), CBBMsgGump::kBodyLeft + 4, CBBMsgGump::kBodyTop + 4));
    });
    s.Step("type the body", qxtest::Now(), [&] {
        if (composer() == nullptr) return s.Fail("the composer went");
        seen.composerFocusedBody = CGumpManager::GetFocusGump() == composer();
        qxtest::Type("hello");
        // Return splits the body, so the shard must receive two rows, "hello" and "bye now".
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
        qxtest::Type("bye now");
    });
    s.Step("press post", qxtest::Now(), [&] { pressAction(composer()); });
    s.Step("the new line",
           qxtest::Network("the board's sixth line",
                           [] { return BoardWindow() != nullptr && BoardWindow()->Lines().size() >= 6; }),
           [&] {
               CBBGump* w = BoardWindow();
               seen.linesAfterPost = w->Lines().size();
               // The five posts already there are followed by the answer, expected under the
               // serial kFirstPost + 5. Its parent must be the thread's first post for it to hang
               // there.
               CBBLineGump* added = w->FindLineOf(ShardBoard::kFirstPost + 5);
               seen.newLineShown = added != nullptr && added->parentSerial == ShardBoard::kFirstPost;
           });
    s.Step("a new post",
           qxtest::Until("the reader put away",
                         [&] {
                             // The condition itself acts: while the reader is open it is
                             // right-clicked and the wait goes on. Only true releases the action,
                             // which uses the board's window without a check of its own, so a
                             // missing window must end in false.
                             if (BoardWindow() == nullptr) {
                                 s.Fail("the board's window went");
                                 return false;
                             }
                             // The thread's reader lies over the board's note: the user puts it away first.
                             if (CBBMsgGump* r = reader()) {
                                 qxtest::RightClick(qxtest::ScreenPointOfGump(r, r->width / 2, 20));
                                 return false;
                             }
                             return true;
                         }),
           [] { Click(qxtest::ScreenPointOfGump(BoardWindow(), 50, 200)); });  // the note of a new post
    s.Step("the second composer", qxtest::Until("the composer", [=] { return composer() != nullptr; }), [&] {
        // Both values tell a new post from an answer: a composer left over from the reply would
        // still carry the thread's serial and its "RE:" subject.
        seen.secondComposer = composer()->replyTo == 0 && composer()->subjectField->TextLength() == 0;
        Click(qxtest::ScreenPointOfGump(composer(), CBBMsgGump::kBodyLeft + 4, CBBMsgGump::kBodyTop + 4));
        qxtest::Type("hi");
    });
    s.Step("post the second", qxtest::Now(), [&] { pressAction(composer()); });
    s.Step("the second post",
           qxtest::Network("the board's seventh line",
                           [] { return BoardWindow() != nullptr && BoardWindow()->Lines().size() >= 7; }),
           [&] { seen.composersClosed = composer() == nullptr; });
    // All the queued steps run in here; the checks below see only what they left in seen and in
    // the shard's log.
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.boardFound);
    EXPECT_EQ(seen.name, u"Town Board");
    EXPECT_EQ(seen.linesAtOpen, 5u);
    // Five lines with three visible means that two replies are hidden under the one folded thread.
    EXPECT_EQ(seen.visibleAtOpen, 3) << "three threads, their replies folded";
    EXPECT_EQ(seen.foldedThreads, 1);
    EXPECT_TRUE(seen.readerOpened);
    // The thread's first post as the shard wrote it.
    const ShardBoard written(100, 100, 0);
    // The expected text comes from a board built here, not from the running shard. The reference
    // points into it.
    const ShardBoard::Post& opening = written.posts()[0];
    EXPECT_EQ(seen.readerSubject, Wide(opening.subject));
    std::vector<std::u16string> body;
    for (const std::string& line : opening.body) body.push_back(Wide(line));
    EXPECT_EQ(seen.readerBody, body);
    EXPECT_TRUE(seen.composerOpened);
    EXPECT_EQ(seen.composerSubject, u"RE: " + Wide(opening.subject));
    EXPECT_TRUE(seen.composerFocusedBody);
    EXPECT_EQ(seen.linesAfterPost, 6u);
    EXPECT_TRUE(seen.newLineShown) << "the answer hangs under the thread";
    EXPECT_TRUE(seen.secondComposer);
    EXPECT_TRUE(seen.composersClosed);

    // The shard saw one request for the thread, and both posts byte for byte.
    char first[16];
    // Eight hex digits with leading zeros, the form in which the shard's note is searched for the
    // serial.
    std::snprintf(first, sizeof first, "%08X", ShardBoard::kFirstPost);
    const auto requests = BoardNotes("board 3:");
    // The double click must ask for the message once, not once per click. The assertion also
    // guards the indexing that follows.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find(std::string("message ") + first), std::string::npos) << requests[0];
    const auto posts = BoardNotes("board 5:");
    ASSERT_EQ(posts.size(), 2u);
    const std::string reply =
        HexBytes(PostBytes(ShardBoard::kFirstPost, "RE: " + opening.subject, {"hello", "bye now"}));
    EXPECT_NE(posts[0].find("bytes" + reply), std::string::npos) << posts[0];
    const std::string fresh = HexBytes(PostBytes(0, "", {"hi"}));
    EXPECT_NE(posts[1].find("bytes" + fresh), std::string::npos) << posts[1];
    // Five lines at the opening and one for each of the two posts.
    EXPECT_EQ(BoardNotes("board 4:").size(), 7u) << "every message that came into the open board";

    // An empty picture means that its step never ran, so there is nothing to compare with the
    // golden image.
    ASSERT_FALSE(seen.windowShot.empty());
    qxgfxtest::ExpectGoldenRgb("live_board.png", seen.windowRect.Width(), seen.windowRect.Height(), seen.windowShot);
}

}  // namespace
