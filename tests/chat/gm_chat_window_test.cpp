// The GM chat window, the messenger windows' base and its two boxes, and the service lines that
// open and close them, on the speech tests' world with art sizes of the test's own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chat/gm_chat_gump.h"
#include "chat/gm_chat_socket.h"
#include "chat/messenger_gump.h"
#include "chat_fixture.h"
#include "support/window_as.h"
#include "translation_stand_by.h"
#include "core/memory_manager.h"
#include "gumps/gump_buttons.h"
#include "platform/sockets.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"

namespace {

// A closed window leaves the test's own pointer unchanged, so a null check alone cannot show that
// it is gone. The validity word tells the two apart, and null counts as not live.
bool Live(const CGump* g) {
    return g != nullptr && CGump::ValidityWordOf(g) == MemoryManager::VALID_OBJECT_BIT_PATTERN;
}

// Walks from the front gump along the sibling links, so of several windows with one tag it returns
// the frontmost. Null means that no such window is open, and tests use it to prove that nothing
// appeared.
CGump* FrontNamed(const char* tag) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (std::string(g->nameTag) == tag) return g;
    return nullptr;
}

// Each test gets the speech world, fixed art sizes and a new socket. Service lines go in through
// GMChatHandleLine and the client's own lines are read back from the socket's queue, so no network
// traffic is needed.
class GMChatWindows : public chattest::SpeechWorld {
protected:
    void SetUp() override {
        SpeechWorld::SetUp();
        // The session, the socket and the open window are reached through free functions and not
        // through the fixture, so both resets come first to keep one test's session number or
        // requester out of the next.
        ResetGMChatModule();
        ResetGMChatSessionState();
        // Art id to width and height. The layout numbers in the tests come from these sizes: a 12
        // wide button ends up at w - 12 - 5, and a 10 by 10 grip at w - 10 - 5. Changing a size
        // here changes those expectations too.
        const std::map<int32_t, std::pair<int32_t, int32_t>> sizes = {
            {2700, {8, 4}},   {2701, {5, 8}},   {252, {14, 12}},  {256, {14, 8}},   {250, {14, 12}},
            {253, {14, 12}},  {251, {14, 12}},  {254, {14, 10}},  {2703, {10, 10}}, {2708, {12, 12}},
            {2709, {12, 12}}, {2710, {12, 12}}, {2711, {12, 12}}, {2642, {30, 30}}, {2602, {10, 20}},
            {2601, {10, 20}}, {2603, {10, 10}}, {4001, {40, 40}}, {4000, {40, 40}}};
        // The map is captured by value because the function stays installed after SetUp has
        // returned and its local map is gone.
        GumpArtTestSeam().size = [sizes](int32_t id, int32_t& w, int32_t& h) {
            const auto it = sizes.find(id);
            // Every bar button is 30 by 20.
            w = it != sizes.end() ? it->second.first : 30;
            h = it != sizes.end() ? it->second.second : 20;
            return true;
        };
        // The new socket has no handle yet, so a test starts unconnected until it calls Connect.
        SetGMChatSocket(new CGMSSock);
    }
    void TearDown() override {
        // The chat module is reset before the base world is torn down, the reverse of the order in
        // SetUp.
        ResetGMChatModule();
        SpeechWorld::TearDown();
    }
    // An open handle is all "connected" asks of the socket.
    void Connect() { GetGMChatSocket()->handle = qxp::TcpCreate(); }
    // Reading does not empty the queue: the result is everything queued since the last
    // ClearOutput. Lines are queued without a connection as well, which is why several tests check
    // them without calling Connect.
    std::u16string Sent() const { return GetGMChatSocket()->QueuedUnits(); }
};

TEST_F(GMChatWindows, AnInviteAsksAndAcceptingOpensTheWindowWithOneJoinLine) {
    Connect();
    // The two blanks before the number are skipped, and all that follows the number is the name,
    // its inner blank included.
    GMChatHandleLine(u"/i  17 Ann Lee");
    EXPECT_EQ(GMChatSession().number, 17);
    EXPECT_EQ(GMChatSession().requester, u"Ann Lee");
    auto* box = qxtest::WindowAs<CMessengerConfirmGump>(FrontNamed("MessengerConfirm"));
    ASSERT_NE(box, nullptr);
    // Asked for at 150 by 100 in the middle of the screen; grown for its words about that middle.
    EXPECT_GE(box->width, 150);
    EXPECT_GE(box->height, 100);
    // Growth is shared between both sides. A box that grew from 150 to 170 wide stands 10 pixels
    // further left than the place asked for, so its middle stays where it was.
    EXPECT_EQ(box->x, (WindowWidth() - 150) / 2 - (box->width - 150) / 2);
    EXPECT_EQ(box->y, (WindowHeight() - 100) / 2 - (box->height - 100) / 2);
    EXPECT_EQ(box->messageText, u"A GM is requesting a chat session.");
    // Accepting closes the box first and then opens the chat window from the number and name that
    // the invite left in the session.
    box->HandleButtonPress(kMessengerAnswer);
    EXPECT_FALSE(Live(box));
    CGMChatGump* chat = CGMChatGump::Instance();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->width, 640);
    EXPECT_EQ(chat->height, 480);
    // The zero that ends the line is queued with it. It has to be appended separately, because a
    // string built from a literal stops before the literal's own zero. The exact comparison also
    // proves that the join line went out once.
    EXPECT_EQ(Sent(), std::u16string(u"/i 17 Ann Lee\r\n") + u'\0');

    // A second invite while the window is open does nothing.
    GMChatHandleLine(u"/i  18 Bob");
    // The number is still 17, so the invite is dropped before it can overwrite the running
    // session.
    EXPECT_EQ(GMChatSession().number, 17);
    EXPECT_EQ(FrontNamed("MessengerConfirm"), nullptr);
}

TEST_F(GMChatWindows, NoWindowOpensWhileTheSocketIsNotConnectedOrTheAnswerIsNo) {
    // Connect has not been called here. The question still appears, and the connection only
    // matters once it is answered.
    GMChatHandleLine(u"/i  17 Ann");
    auto* box = qxtest::WindowAs<CMessengerConfirmGump>(FrontNamed("MessengerConfirm"));
    ASSERT_NE(box, nullptr);
    box->HandleButtonPress(kMessengerAnswer);
    EXPECT_EQ(CGMChatGump::Instance(), nullptr);

    Connect();
    // The failed attempt does not block later ones: the same invite asks again.
    GMChatHandleLine(u"/i  17 Ann");
    box = qxtest::WindowAs<CMessengerConfirmGump>(FrontNamed("MessengerConfirm"));
    ASSERT_NE(box, nullptr);
    box->HandleButtonPress(kMessengerCancel);
    EXPECT_FALSE(Live(box));
    EXPECT_EQ(CGMChatGump::Instance(), nullptr);
    // The queue is never cleared in this test, so zero covers both halves: neither the accepted
    // invite without a connection nor the refused one sent a line.
    EXPECT_EQ(GetGMChatSocket()->outputCount(), 0);
}

TEST_F(GMChatWindows, TypedLinesGoOutAndServiceLinesShowTheirText) {
    auto* chat = new CGMChatGump(10, 10, 300, 260, 17, u"Ann");
    // Drops whatever opening the window queued, so that Sent shows the typed line alone.
    GetGMChatSocket()->ClearOutput();
    // The pane already holds its welcome line, so the counts below are taken relative to this one.
    const size_t before = chat->messagePane->Lines().size();
    CGumpManager::SetFocus(chat);
    // The keys go to the window and end up in its input line. Character 13 then sends the text
    // with the session's number and name in front and empties the input.
    for (char16_t c : std::u16string(u"hello")) chat->HandleKey(c);
    chat->HandleKey(13);
    EXPECT_EQ(Sent(), std::u16string(u"/m 17 Ann hello\r\n") + u'\0');
    EXPECT_EQ(chat->messagePane->Lines().size(), before) << "the pane shows only what the service sends";
    EXPECT_EQ(chat->inputLine->GetNewestText(), u"");

    // The service relays the user's own line in the form it was sent: the pane shows it as typed;
    // any other line shows without its command.
    struct Case {
        const char16_t* line;
        const char16_t* shown;
    };
    // The window belongs to number 17 and name Ann, so "17 Ann hi there" loses both, while "GM
    // Kai: hello Ann" loses only its command. The command letter counts in either case, and a bare
    // "/m" still adds a line, an empty one.
    const Case cases[] = {
        {u"/m 17 Ann hi there", u"hi there"},
        {u"/M GM Kai: hello Ann", u"GM Kai: hello Ann"},
        {u"/m 170 Ann x", u"170 Ann x"},  // another session's numbers are text
        {u"/m", u""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        GMChatHandleLine(c.line);
        ASSERT_FALSE(chat->messagePane->Lines().empty());
        EXPECT_EQ(chat->messagePane->Lines().back().text, c.shown) << "case " << i;
        EXPECT_EQ(chat->messagePane->Lines().back().colour, Options().chatColorText);
    }
    // One new line per case, the empty one included.
    EXPECT_EQ(chat->messagePane->Lines().size(), before + std::size(cases));
    delete chat;
}

TEST_F(GMChatWindows, ARightClickClosesTheWindowAndSaysGoodbye) {
    auto* chat = new CGMChatGump(10, 10, 300, 260, 17, u"Ann");
    GetGMChatSocket()->ClearOutput();
    // On the message pane, which hands the release to its window.
    chat->messagePane->OnRButtonUp(5, 5);
    // The pane passes the click on, so the whole window goes, and the goodbye names the session by
    // number and name.
    EXPECT_EQ(CGMChatGump::Instance(), nullptr);
    EXPECT_EQ(Sent(), std::u16string(u"/e 17 Ann\r\n") + u'\0');
}

TEST_F(GMChatWindows, TheServiceEndsTheSessionWithANoticeCentredOnTheWindow) {
    auto* chat = new CGMChatGump(100, 50, 300, 200, 17, u"Ann");
    GetGMChatSocket()->ClearOutput();
    // The command comes without a number and applies to the window that is open.
    GMChatHandleLine(u"/E");
    EXPECT_EQ(CGMChatGump::Instance(), nullptr);
    EXPECT_FALSE(Live(chat));
    // The goodbye goes out even though the service was the one to end the session, since closing
    // the window sends it either way.
    EXPECT_EQ(Sent(), std::u16string(u"/e 17 Ann\r\n") + u'\0');
    auto* notice = qxtest::WindowAs<CMessengerNoticeGump>(FrontNamed("MessengerNotice"));
    ASSERT_NE(notice, nullptr);
    // Centred on the window (asked for at 150 by 100; grown for its words about that middle).
    EXPECT_EQ(notice->x, 100 + 150 - 75 - (notice->width - 150) / 2);
    // The window's middle is at 250 by 150. A notice that stayed at 150 by 100 would therefore
    // stand at 175 by 100, and any growth is taken off half on each side.
    EXPECT_EQ(notice->y, 50 + 100 - 50 - (notice->height - 100) / 2);
    EXPECT_EQ(notice->messageText, u"The GM has ended this chat session.");
    // The notice does not depend on the chat window, which is already gone, and closes by its own
    // button.
    notice->HandleButtonPress(kMessengerAnswer);
    EXPECT_FALSE(Live(notice));
}

TEST_F(GMChatWindows, SystemLinesAndListStatesFollowTheService) {
    GMChatHandleLine(u"/k Server restarts soon\r\nsecond line");
    const JournalLine* newest = TextManager::Newest();
    ASSERT_NE(newest, nullptr);
    // The text is kept as a Unicode line, so it is read from wide and not from text.
    EXPECT_EQ(newest->wide, u"Server restarts soon") << "up to the first line break";
    EXPECT_EQ(newest->hue, 43u);

    // A "/p" moves the list to state 1 and makes the client ask for the list with "/s ". The
    // service's "/s" answer then moves it to state 2.
    GMChatHandleLine(u"/p");
    EXPECT_EQ(MessageListState(), 1);
    EXPECT_EQ(Sent(), std::u16string(u"/s \r\n") + u'\0');
    // Counted after the system line above, so that only a notice caused by the list answer could
    // change it.
    const size_t journal = size_t(TextManager::LineCount());
    GMChatHandleLine(u"/s  1 2 3");
    EXPECT_EQ(MessageListState(), 2);
    EXPECT_EQ(size_t(TextManager::LineCount()), journal) << "no unread message: no notice";
}

TEST_F(GMChatWindows, TheLayoutKeepsTheInputAreaAtNinetyAtLeast) {
    struct Case {
        int32_t w, h, inputTop;
    };
    // The three cases fit one rule: the height less 120, but at least 90. Height 400 gives 280 and
    // 480 gives 360, while 150 would give 30 and is held at 90.
    for (const Case& c : {Case{200, 150, 90}, Case{300, 400, 280}, Case{640, 480, 360}}) {
        SCOPED_TRACE(c.h);
        auto* chat = new CGMChatGump(0, 0, c.w, c.h, 1, u"A");
        EXPECT_EQ(chat->InputTop(), c.inputTop);
        EXPECT_EQ(chat->inputLine->x, 5);
        EXPECT_EQ(chat->inputLine->y, c.inputTop + 4);
        // Four pixels stay free above and below the input. At height 150 that leaves 150 - 8 - 90
        // = 52.
        EXPECT_EQ(chat->inputLine->height, c.h - 8 - c.inputTop);
        EXPECT_EQ(chat->inputLine->width, c.w - 10);
        // Besides the 5 pixel margins, the title leaves 24 pixels for the two 12 wide buttons at
        // its right.
        EXPECT_EQ(chat->titleLine->width, c.w - 10 - 24);
        EXPECT_EQ(chat->scrollBar->width, 16) << "two pixels wider than its track";
        EXPECT_EQ(chat->scrollBar->y, 20);
        EXPECT_EQ(chat->scrollBar->height, c.inputTop - 20);
        // The pane starts where the scroll bar ends: the margin of 5 plus the bar's 16.
        EXPECT_EQ(chat->messagePane->x, 21);
        EXPECT_EQ(chat->messagePane->width, c.w - 10 - 16);
        EXPECT_EQ(chat->closeButton->x, c.w - 12 - 5);
        EXPECT_EQ(chat->minimizeButton->x, c.w - 24 - 5);
        EXPECT_EQ(chat->resizeGrip->x, c.w - 10 - 5);
        EXPECT_EQ(chat->resizeGrip->y, c.h - 10 - 4);
        delete chat;
    }
}

// A new window's panes show their first lines as panes of their size show them: measured at the
// pane's width, the newest at the bottom.
TEST_F(GMChatWindows, ThePanesOpenWithTheirFirstLinesInView) {
    // Several widths are tried because the height of a line depends on how its text wraps in the
    // pane.
    for (const int32_t w : {120, 200, 300, 640}) {
        SCOPED_TRACE(w);
        auto* chat = new CGMChatGump(0, 0, w, 300, 1, u"A");
        const struct {
            GMChatTextBox* pane;
            const char16_t* text;
        } panes[] = {{chat->titleLine, u"TESSALY GM CHAT"},
                     {chat->messagePane, u"Welcome to Tessaly GM chat!"},
                     {chat->inputLine, u""}};
        for (const auto& p : panes) {
            ASSERT_EQ(p.pane->Lines().size(), 1u);
            EXPECT_EQ(p.pane->Lines().back().text, p.text);
            auto* reference = new GMChatTextBox(nullptr, p.pane->wrap, false, 4, 0, 0);
            // The rectangle is set before the line is added, because a line is measured at the
            // width the box has at that moment.
            reference->SetRect(p.pane->x, p.pane->y, p.pane->width, p.pane->height);
            reference->AddLine(p.text, 0);
            EXPECT_EQ(p.pane->Lines().back().height, reference->Lines().back().height) << p.pane->sourceId;
            EXPECT_EQ(p.pane->scrollRange, reference->scrollRange) << p.pane->sourceId;
            // A position equal to the range means scrolled to the very end, where the newest line
            // is.
            EXPECT_EQ(p.pane->scrollPos, p.pane->scrollRange) << p.pane->sourceId;
            delete reference;
        }
        delete chat;
    }
}

TEST_F(GMChatWindows, TheWidgetsAnswerAsTheGMChatFamily) {
    auto* chat = new CGMChatGump(0, 0, 300, 300, 1, u"A");
    // The casts give the list one element type. The window, its input, the scroll bar and an edge
    // each have to answer as GM chat and not as ordinary chat, which is a separate family.
    for (CGump* g : {static_cast<CGump*>(chat), static_cast<CGump*>(chat->inputLine),
                     static_cast<CGump*>(chat->scrollBar), static_cast<CGump*>(chat->edges[0])}) {
        EXPECT_TRUE(g->IsGMChatWidget()) << g->nameTag;
        EXPECT_FALSE(g->IsChatWidget()) << g->nameTag;
    }
    EXPECT_TRUE(chat->IsGMChatGump());
    EXPECT_FALSE(chat->IsChatGump());
    // The focus leaving takes the caret with it.
    CGumpManager::SetFocus(chat);
    // The focus is on the window and not on the input line, so the window has to pass the loss on
    // for the caret to go back to -1, its hidden value.
    chat->inputLine->ShowCaret();
    CGumpManager::KillFocus();
    EXPECT_EQ(chat->inputLine->caret, -1);
    delete chat;
}

// ---- the messenger base ----

class TestMessenger : public CMessengerGump {
public:
    // The bar is given as pairs of kind and placement. The buttons are added first, and Finish
    // then gives the window its position and size.
    TestMessenger(const std::vector<std::pair<int32_t, int32_t>>& bar, int32_t w, int32_t h) {
        for (const auto& [kind, where] : bar) AddButton(kind, where);
        Finish(nullptr, 0, 0, w, h);
    }
    // Records each code it is handed and answers with allowClose. A box that reports here stays
    // open when the answer is false.
    bool HandleCommand(int32_t code, int32_t, int32_t) override {
        commands.push_back(code);
        return allowClose;
    }
    std::vector<int32_t> commands;
    bool allowClose = true;
};

TEST_F(GMChatWindows, BarButtonsArePlacedByTheirCodes) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> bar;  // kind, placement
        std::vector<std::pair<int32_t, int32_t>> at;   // x, y per button
    };
    // For a 320 by 160 window with 30 by 20 buttons the bar stands at y 160 - 20 = 140. Placement
    // 1 is 15 from the left, 5 is 15 from the right (320 - 30 - 15 = 275) and 2 is the middle (290
    // / 2 = 145). Placements 6 to 9 go in steps of 52 from 15. With placement 0 the kind decides:
    // 0, 1 and 2 go to the frame, and 9 goes to the middle of the bar.
    const Case cases[] = {
        {"ends and middle", {{3, 1}, {4, 5}, {5, 2}}, {{15, 140}, {275, 140}, {145, 140}}},
        {"four spread", {{3, 1}, {4, 3}, {5, 4}, {6, 5}}, {{15, 140}, {101, 140}, {189, 140}, {275, 140}}},
        {"six spread",
         {{3, 1}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 5}},
         {{15, 140}, {67, 140}, {119, 140}, {171, 140}, {223, 140}, {275, 140}}},
        {"frame buttons", {{2, 0}, {1, 0}, {0, 0}, {9, 0}}, {{298, 12}, {286, 12}, {310, 150}, {145, 140}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = new TestMessenger(c.bar, 320, 160);
        for (size_t i = 0; i < c.bar.size(); ++i) {
            // Buttons are looked up by kind, not by their order in the bar, while the expected
            // places run in step with the bar list.
            CButtonGump* b = w->button(c.bar[i].first);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->x, c.at[i].first) << "kind " << c.bar[i].first;
            EXPECT_EQ(b->y, c.at[i].second) << "kind " << c.bar[i].first;
        }
        delete w;
    }
}

TEST_F(GMChatWindows, MessengerWindowsKeepTheirMinimumAndCloseOnARightClick) {
    // The size asked for is below the minimum in both directions and is raised to 320 by 160. The
    // list also names kind 3 twice, with two placements, and the first one holds.
    auto* w = new TestMessenger({{3, 1}, {3, 5}, {15, 1}, {-1, 1}}, 100, 50);
    EXPECT_EQ(w->width, 320);
    EXPECT_EQ(w->height, 160);
    EXPECT_EQ(w->placement(3), 1) << "a kind already present is not added again";
    // Each direction has its own limit: the width of 400 is taken, and the height of 90 is raised
    // to 160.
    w->Resize(400, 90, 0);
    EXPECT_EQ(w->width, 400);
    EXPECT_EQ(w->height, 160);
    // The button follows the window's bottom edge, 160 - 20.
    EXPECT_EQ(w->button(3)->y, 140);
    w->HandleKey('a');  // no body box: nothing happens
    // A double click restores the minimised window.
    w->Minimize();
    ASSERT_TRUE(w->minimized);
    // Two presses and releases at the same spot make up the double click.
    w->OnLButtonDown(1, 1);
    w->OnLButtonUp(1, 1);
    w->OnLButtonDown(1, 1);
    w->OnLButtonUp(1, 1);
    EXPECT_FALSE(w->minimized);
    // The right click destroys the window, so this test has no delete at its end.
    w->OnRButtonUp(5, 5);
    EXPECT_FALSE(Live(w));
}

TEST_F(GMChatWindows, BoxesReportToTheirParentWindow) {
    auto* parent = new TestMessenger({}, 320, 160);
    // The 7 is the code that the box reports to its parent. The size of 10 by 10 is below the
    // box's minimum and is raised.
    auto* notice = new CMessengerNoticeGump(parent, 0, 0, 10, 10, 7, u"note");
    EXPECT_EQ(notice->parent, parent);
    EXPECT_EQ(notice->width, 150);
    EXPECT_EQ(notice->button(kMessengerAnswer)->x, (150 - 30) / 2);
    parent->allowClose = false;
    notice->HandleButtonPress(kMessengerAnswer);
    EXPECT_TRUE(Live(notice)) << "the parent kept it open";
    parent->allowClose = true;
    notice->HandleButtonPress(kMessengerAnswer);
    EXPECT_FALSE(Live(notice));
    auto* confirm = new CMessengerConfirmGump(parent, 0, 0, 150, 100, 12, u"sure?");
    confirm->HandleButtonPress(kMessengerAnswer);
    EXPECT_FALSE(Live(confirm));
    // The 7 stands twice because the press that the parent refused was reported as well.
    EXPECT_EQ(parent->commands, (std::vector<int32_t>{7, 7, 12}));
    // The boxes have no grip and do not move.
    auto* fixed = new CMessengerConfirmGump(nullptr, 20, 30, 150, 100, 1, u"q");
    // A press followed by a drag is what moves a window that can move, so an unchanged position
    // shows that the box ignores it.
    fixed->OnLButtonDown(5, 5);
    fixed->HandleMouseDrag(50, 50);
    EXPECT_EQ(fixed->x, 20);
    EXPECT_EQ(fixed->y, 30);
    delete fixed;
    delete parent;
}

TEST_F(GMChatWindows, AClickOnALineInAnotherLanguageAsksForItsTranslationWhileNotAutomatic) {
    chattest::TranslationStandBy translation;
    auto* chat = new CGMChatGump(10, 10, 300, 260, 17, u"Ann");
    // The message carries its language, "fra", with it, which lets a later click know that there
    // is something to translate.
    chat->AddMessage(u"Ann: bonjour", 0, 0, 2, "fra");
    GMChatTextBox* pane = chat->messagePane;
    // Four pixels above the pane's bottom edge lies the newest line. The assertion confirms it, so
    // a missed line cannot pass for a click that did nothing.
    const int32_t lineY = pane->height - 4;
    ASSERT_EQ(pane->LineAt(lineY), int32_t(pane->Lines().size()) - 1);
    // The clicks go to the window, so the pane's own coordinates are shifted by its position.
    const int32_t x = pane->x + 10, y = pane->y + lineY;
    // Automatic translation on (the default): a click translates nothing.
    ASSERT_EQ(Options().translationServerAutomatic, 1);
    chat->OnLButtonDown(x, y);
    chat->OnLButtonUp(x, y);
    EXPECT_EQ(translation.Requests(), 0u);
    // The same click on the same line now makes one request, so the option alone decides.
    Options().translationServerAutomatic = 0;
    chat->OnLButtonDown(x, y);
    chat->OnLButtonUp(x, y);
    EXPECT_EQ(translation.Requests(), 1u);
    Options().translationServerAutomatic = 1;
    delete chat;
}

}  // namespace
