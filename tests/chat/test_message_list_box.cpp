// The messenger's message and address list boxes and their rows, over the real message store
// filled from service payloads, on the speech tests' world with art sizes of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chat/gm_chat_socket.h"
#include "chat/message_list_box.h"
#include "chat/message_store.h"
#include "chat_fixture.h"
#include "core/memory_manager.h"
#include "graphics/pixel_format.h"
#include "gumps/html_box.h"
#include "platform/sockets.h"
#include "support/golden_image.h"
#include "support/world_fixture.h"
#include "graphics/gump_art.h"

namespace {

using namespace MessageListLook;

// Null is checked first, then the object's validity word against the live bit pattern. TearDown
// and the tests that replace the box ask this before a delete, so a pointer that is null or whose
// word differs is left alone.
bool Live(const CGump* g) {
    return g != nullptr && CGump::ValidityWordOf(g) == MemoryManager::VALID_OBJECT_BIT_PATTERN;
}

// Widens char by char with no decoding, which is right for the ASCII text used here. UTF-8 bytes
// above 0x7F would become separate code units.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The window the boxes sit in: it keeps the commands the boxes raise.
class RecordingWindow : public ChatWidget {
public:
    // The window sits at (100, 50) and not at the origin, so screen coordinates differ from those
    // inside the window and a mix-up of the two shows in the mouse and picture tests.
    RecordingWindow() {
        nameTag = "RecordingWindow";
        x = 100;
        y = 50;
        width = stride = 420;
        height = 320;
        NewBlock(1, 1, "RecordingWindow frame0");
    }
    // Commands are kept in order with nothing carried out, so a test can compare the whole vector
    // and also notice a command raised twice or by the wrong click.
    void HandleButtonPress(int32_t command) override { commands.push_back(command); }
    // Counts the presses that rows hand on after acting on them themselves.
    void OnLButtonDown(int32_t, int32_t) override { ++presses; }
    // The window paints nothing of its own, so the picture test shows the box alone.
    void Draw(const ScreenRect& clip) override { DrawWithChildren(clip); }
    std::vector<int32_t> commands;
    int32_t presses = 0;
};

// The tests fill this by position, as in {7, "Bob", "Zoe", "s"}, so the order of the fields
// matters. Leaving out the last two gives a read message of day 1.
struct Msg {
    int32_t number;
    std::string to, from, subject;
    int32_t day = 1;   // day of January 2003: the order inside a group
    int32_t read = 1;  // the "Read: " character is '0' + read
};

// Builds the service's text form, so the store's own parser fills the list. An empty recipient
// still yields a To line with an empty quoted name, which is how the grouping cases reach the
// sender's name.
std::u16string ListPayload(const std::vector<Msg>& messages) {
    std::string text;
    for (const Msg& m : messages) {
        text += std::to_string(m.number) + "\n";
        text += "To: <" + m.to + "@mail> \"" + m.to + "\"\n";
        text += "From: <" + m.from + "@mail> \"" + m.from + "\"\n";
        text += "Subject: " + m.subject + "\n";
        text += "Date: Mon, Jan " + std::to_string(m.day) + " 10:00:00 2003 GMT\n";
        // One character carries the value: 0 gives '0' for unread, 1 gives '1', and -15 gives '!'
        // because 48 - 15 = 33.
        text += "Read: " + std::string(1, char('0' + m.read)) + "\n";
    }
    return U(text);
}

// Owns the surroundings a box needs: time zone, socket, message store, art sizes, Shift probe and
// parent window. SetUp puts them in place and TearDown takes them away again. The helpers read the
// box's built rows, so they see what is on screen and not the whole message list.
class MessageListBoxTest : public chattest::SpeechWorld {
protected:
    void SetUp() override {
        SpeechWorld::SetUp();
        // The old value is copied into a string at once, because the setenv below may change the
        // storage getenv points to.
        const char* tz = std::getenv("TZ");
        savedTz = tz ? tz : "";
        hadTz = tz != nullptr;
        // With a fixed zone, the message dates come out the same on any machine.
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ; TearDown does the same after restoring it.
        tzset();
        ResetGMChatModule();
        ResetMessageStoreModule();
        // Frame pieces 6 wide and 8 high: the list area starts at (6, 8); the scroll track is 14.
        const std::map<int32_t, std::pair<int32_t, int32_t>> sizes = {{252, {14, 12}}, {250, {14, 12}}, {251, {14, 12}},
                                                                      {253, {14, 12}}, {254, {14, 10}}, {256, {14, 8}}};
        // The table is captured by value since the hook is called long after SetUp's local map is
        // gone. Art ids outside the table get the 6 by 8 frame size.
        GumpArtTestSeam().size = [sizes](int32_t id, int32_t& w, int32_t& h) {
            const auto it = sizes.find(id);
            w = it != sizes.end() ? it->second.first : 6;
            h = it != sizes.end() ? it->second.second : 8;
            return true;
        };
        SetGMChatSocket(new CGMSSock);
        // A real TCP handle makes the socket count as connected. With an invalid one, a redraw
        // shows the not-available text and puts the list state back to 0.
        GetGMChatSocket()->handle = qxp::TcpCreate();
        // The probe reads the fixture's flag at the moment of a click, so tests hold Shift by
        // setting a bool. It captures this, which is why TearDown must remove it.
        HTMLBox::SetShiftProbe([this] { return shift; });
        window = new RecordingWindow;
        CGumpManager::AddGump(window, nullptr, 0);
    }
    void TearDown() override {
        // The window goes first, while the store and the chat socket are still set up.
        if (Live(window)) delete window;
        HTMLBox::SetShiftProbe(nullptr);
        ResetMessageStoreModule();
        ResetGMChatModule();
        // A variable that was unset must be unset again, since setting it to an empty string would
        // leave a different environment for the tests that follow.
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        SpeechWorld::TearDown();
    }

    // A "/s" as the socket handles it: the list replaced, state 2.
    void Load(const std::vector<Msg>& messages) {
        // The reset keeps messages of an earlier Load from mixing with the new ones.
        MessageStore::ResetMessages();
        MessageStore::ParseMessageList(ListPayload(messages));
        SetMessageListState(2);
        // The parse ran before the state was set, and the state chooses between a text and the
        // rows, so the box is redrawn once more. The check lets Load run before a box is made.
        if (box) box->Redraw();
    }
    // With the default rectangle the list area is x 6 to 380 and y 8 to 292, which the numbers in
    // the scrolling tests rest on. A column of -1 asks for the box's default. The pointer is
    // overwritten, so a test that makes a second box deletes the first beforehand.
    CMessageListBox* MakeBox(const ScreenRect& rect = {0, 0, 400, 300}, int32_t fromX = -1, int32_t subjectX = -1,
                             int32_t dateX = -1) {
        box = new CMessageListBox(window);
        box->SetRect(rect, fromX, subjectX, dateX);
        return box;
    }

    // Joins the headers up to and including the open group with those after it, which gives screen
    // order from top to bottom. With no group open they are all in the first list.
    std::vector<std::u16string> HeaderTexts() const {
        std::vector<std::u16string> out;
        for (const auto& h : box->HeadersBefore()) out.push_back(h->text);
        for (const auto& h : box->HeadersAfter()) out.push_back(h->text);
        return out;
    }
    // Looks in the first list alone, because the open group's header is its last possible place
    // there. An empty string means that no group is open, or that its header is scrolled out of
    // view.
    std::u16string OpenHeader() const {
        for (const auto& h : box->HeadersBefore())
            if (h->openGroup) return h->text;
        return u"";
    }
    // Gives the rows that are built: those of the open group that lie inside the list area. The
    // result is empty when no group is open.
    std::vector<int32_t> RowNumbers() const {
        std::vector<int32_t> out;
        for (const auto& r : box->MessageRows()) out.push_back(r->messageNumber);
        return out;
    }
    // Reads the flags of the rows themselves, while SelectedMessageNumbers asks the box. Comparing
    // both shows whether the screen agrees with the selection.
    std::vector<int32_t> SelectedRowNumbers() const {
        std::vector<int32_t> out;
        for (const auto& r : box->MessageRows())
            if (r->selected) out.push_back(r->messageNumber);
        return out;
    }
    // The text must match in full, count included, so a header is no longer found under its old
    // text once its group has gained or lost a message.
    CMessageGroupRowGump* Header(const std::u16string& text) const {
        for (const auto* list : {&box->HeadersBefore(), &box->HeadersAfter()})
            for (const auto& h : *list)
                if (h->text == text) return h;
        return nullptr;
    }
    // Null means that the row is not built: the message is gone, its group is closed, or it is
    // scrolled out of view. One test scrolls until this is no longer null.
    CMessageRowGump* Row(int32_t number) const {
        for (const auto& r : box->MessageRows())
            if (r->messageNumber == number) return r;
        return nullptr;
    }
    // The header is looked up afresh for each click, so no row pointer is kept across a redraw. A
    // failed ASSERT leaves this helper but not the calling test.
    void ClickHeader(const std::u16string& text) {
        CMessageGroupRowGump* h = Header(text);
        ASSERT_NE(h, nullptr) << std::string(text.begin(), text.end());
        // Calls the row's handler directly with a point inside the row, bypassing the mouse
        // manager. The path through the mouse has its own test below.
        h->OnLButtonDown(20, 5);
    }
    void ClickRow(int32_t number, bool withShift = false) {
        CMessageRowGump* r = Row(number);
        ASSERT_NE(r, nullptr) << number;
        // Shift is held just for the duration of the click, so a later click without it is a plain
        // one.
        shift = withShift;
        r->OnLButtonDown(40, 5);
        shift = false;
    }

    // Numbers run from 1 for Ann and from 100 for Bob, so a number tells its group. Days rise with
    // the numbers, which makes the order inside a group the number order: (5, 2) gives 1 to 5,
    // then 100 and 101. The day bounds a group to 31 messages.
    std::vector<Msg> AnnAndBob(int32_t ann, int32_t bob) const {
        std::vector<Msg> out;
        for (int32_t i = 0; i < ann; ++i) out.push_back({1 + i, "Ann", "Zoe", "a" + std::to_string(i), 1 + i});
        for (int32_t i = 0; i < bob; ++i) out.push_back({100 + i, "Bob", "Zoe", "b" + std::to_string(i), 1 + i});
        return out;
    }

    bool shift = false;
    std::string savedTz;
    // Tells an unset TZ from one set to an empty string, as savedTz is empty in both cases.
    bool hadTz = false;
    RecordingWindow* window = nullptr;
    // Made by MakeBox as a child of the window; null until then.
    CMessageListBox* box = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Grouping

TEST_F(MessageListBoxTest, MessagesAreGroupedByRecipientOrSenderWithCountedHeaders) {
    struct Case {
        const char* what;
        std::vector<Msg> messages;
        std::vector<std::u16string> headers;
    };
    // A recipient name decides the group and the sender counts only when there is none. Groups
    // follow in code-unit order of the name, so 'Z' (0x5A) comes before 'a' (0x61).
    const Case cases[] = {
        {"five to Ann, two to Bob", AnnAndBob(5, 2), {u"5 Messages for Ann", u"2 Messages for Bob"}},
        {"one message", {{7, "Bob", "Zoe", "s"}}, {u"1 Message for Bob"}},
        {"no recipient name: grouped by sender",
         {{1, "", "Cat", "x", 1}, {2, "", "Cat", "y", 2}, {3, "", "Cat", "z", 3}},
         {u"3 Messages from Cat"}},
        {"no recipient name and two senders",
         {{1, "", "Cat", "x"}, {2, "", "Dan", "y"}},
         {u"1 Message from Cat", u"1 Message from Dan"}},
        {"one recipient, two senders: one group",
         {{1, "Ann", "Cat", "x"}, {2, "Ann", "Dan", "y", 2}},
         {u"2 Messages for Ann"}},
        {"arrival order does not split a group",
         {{1, "Ann", "Zoe", "x", 1}, {2, "Bob", "Zoe", "y"}, {3, "Ann", "Zoe", "z", 2}},
         {u"2 Messages for Ann", u"1 Message for Bob"}},
        {"code-unit order: Zed before ann",
         {{1, "ann", "Zoe", "x"}, {2, "Zed", "Zoe", "y"}},
         {u"1 Message for Zed", u"1 Message for ann"}},
    };
    // One box serves all cases, since Load replaces the messages and redraws it. Nothing is
    // selected at any point, so no group opens and each header lands in HeadersBefore.
    MakeBox();
    for (const Case& c : cases) {
        Load(c.messages);
        EXPECT_EQ(HeaderTexts(), c.headers) << c.what;
        EXPECT_TRUE(box->MessageRows().empty()) << c.what << ": no group is open without a selection";
        EXPECT_TRUE(box->HeadersAfter().empty()) << c.what;
    }
}

TEST_F(MessageListBoxTest, HeaderTextsReadAsTheWindowShowsThem) {
    struct Case {
        int32_t count;
        const char16_t* to;
        const char16_t* from;
        const char16_t* want;
    };
    // The sender "Zoe" must not appear while a recipient is given. The singular is for a count of
    // 1 alone.
    const Case cases[] = {
        {2, u"Ann", u"Zoe", u"2 Messages for Ann"},
        {1, u"Bob", u"Zoe", u"1 Message for Bob"},
        {12, u"", u"Cat", u"12 Messages from Cat"},
        {1, u"", u"Cat", u"1 Message from Cat"},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageGroupHeaderText(c.count, c.to, c.from), c.want);
}

TEST_F(MessageListBoxTest, OneGroupOpensAtATimeAndASecondClickReads) {
    MakeBox();
    Load(AnnAndBob(5, 2));

    ClickHeader(u"2 Messages for Bob");
    // Opening a group is done by selecting: a click on a closed header selects the group's first
    // message, and the group that holds the selection is the open one.
    EXPECT_EQ(box->SelectedMessageNumbers(), std::vector<int32_t>{100}) << "the group's first message";
    EXPECT_EQ(OpenHeader(), u"2 Messages for Bob");
    EXPECT_EQ(RowNumbers(), (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(SelectedRowNumbers(), std::vector<int32_t>{100});
    EXPECT_TRUE(box->HeadersAfter().empty());
    EXPECT_TRUE(window->commands.empty());
    EXPECT_GT(window->presses, 0) << "the press goes on to the window";

    // The header click already selected message 100, so the first click on its row counts as the
    // second click and raises the read command.
    ClickRow(100);
    EXPECT_EQ(window->commands, std::vector<int32_t>{kReadCommand}) << "a second click on the selected message reads";

    // Message 101 was not selected yet, so this click moves the selection and the number of
    // commands stays at 1.
    ClickRow(101);
    EXPECT_EQ(box->SelectedMessageNumbers(), std::vector<int32_t>{101});
    EXPECT_EQ(window->commands.size(), 1u);

    // Ann's group comes before Bob's in the list, so his header now falls behind the open group
    // and moves to HeadersAfter, while his rows disappear.
    ClickHeader(u"5 Messages for Ann");
    EXPECT_EQ(OpenHeader(), u"5 Messages for Ann");
    EXPECT_EQ(RowNumbers(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(box->HeadersAfter().size(), 1u);
    EXPECT_EQ(box->HeadersAfter()[0]->text, u"2 Messages for Bob");
    EXPECT_FALSE(box->HeadersAfter()[0]->openGroup);

    // The same header clicked while open clears the selection, which closes the group, and raises
    // no command.
    ClickHeader(u"5 Messages for Ann");
    EXPECT_FALSE(box->HasSelection()) << "the open header closes its group";
    EXPECT_TRUE(box->MessageRows().empty());
    EXPECT_EQ(OpenHeader(), u"");
    EXPECT_EQ(window->commands.size(), 1u);
}

// Goes through the mouse manager and not straight to the handlers. The point hits a text box
// inside the row, and the click must still take effect on the row.
TEST_F(MessageListBoxTest, ARowsBoxesPassTheClickThroughTheMouseToTheRow) {
    MakeBox();
    Load(AnnAndBob(2, 1));
    CMessageGroupRowGump* bob = Header(u"1 Message for Bob");
    ASSERT_NE(bob, nullptr);
    // The call turns a local point into a screen point in place, so both start at 0 to mean the
    // box's top left corner and are set back to 0 before the second use.
    int32_t sx = 0, sy = 0;
    bob->box->GumpToScreenCoords(sx, sy);
    MouseManager::OnLButtonDown(sx + 3, sy + 3);
    MouseManager::OnLButtonUp(sx + 3, sy + 3);
    EXPECT_EQ(box->SelectedMessageNumbers(), std::vector<int32_t>{100});
    EXPECT_EQ(RowNumbers(), std::vector<int32_t>{100});

    // Fetched after the first click, because Bob's message row exists only once his group is open.
    CMessageRowGump* row = Row(100);
    ASSERT_NE(row, nullptr);
    sx = sy = 0;
    // Box 1 is the subject column. Message 100 is selected by the header click, so this press is
    // the one that reads.
    row->boxes[1]->GumpToScreenCoords(sx, sy);
    MouseManager::OnLButtonDown(sx + 3, sy + 3);
    MouseManager::OnLButtonUp(sx + 3, sy + 3);
    EXPECT_EQ(window->commands, std::vector<int32_t>{kReadCommand});
}

TEST_F(MessageListBoxTest, ShiftClicksSelectRangesFromTheFirstSelectedMessage) {
    struct Case {
        const char* what;
        // Clicks are applied in order. For {2}, {6, Shift}, {4, Shift} the selection goes {2},
        // then 2 to 6, then 2 to 4, as the first selected message stays one end. For {4}, {6,
        // Shift}, {1, Shift} it goes 4 to 6, then 1 to 4, so 5 and 6 drop out.
        std::vector<std::pair<int32_t, bool>> clicks;  // message number, Shift held
        std::vector<int32_t> selected;
    };
    // Seven messages to Ann, numbered 1..7 in list order.
    const Case cases[] = {
        {"Shift below the first: from the row to the old first", {{5, false}, {2, true}}, {2, 3, 4, 5}},
        {"Shift above the first: from the first to the row", {{3, false}, {6, true}}, {3, 4, 5, 6}},
        {"Shift inside a range moves its last end", {{2, false}, {6, true}, {4, true}}, {2, 3, 4}},
        {"Shift below a range keeps its first as the far end", {{4, false}, {6, true}, {1, true}}, {1, 2, 3, 4}},
        {"Shift on the selected row alone", {{3, false}, {3, true}}, {3}},
        {"a plain click after a range selects the row alone", {{2, false}, {5, true}, {4, false}}, {4}},
    };
    MakeBox();
    std::vector<Msg> seven;
    // The day equals the number, so the messages are listed as 1 to 7 and the expected ranges can
    // be read straight from the numbers.
    for (int32_t i = 1; i <= 7; ++i) seven.push_back({i, "Ann", "Zoe", "s", i});
    for (const Case& c : cases) {
        Load(seven);
        // The selection follows message numbers, and these are the same in all cases. Left in
        // place, it would keep the group open and the header click below would close it.
        box->ClearSelection();
        box->Redraw();
        // Opens the group and selects message 1. The plain click that starts each case replaces
        // that choice, and none of them lands on 1, which would read it.
        ClickHeader(u"7 Messages for Ann");
        for (const auto& [number, withShift] : c.clicks) ClickRow(number, withShift);
        EXPECT_EQ(box->SelectedMessageNumbers(), c.selected) << c.what;
        EXPECT_EQ(SelectedRowNumbers(), c.selected) << c.what;
        // Neither a Shift-click on the selected row nor a plain click inside a range of several
        // messages counts as a reading click.
        EXPECT_TRUE(window->commands.empty()) << c.what;
    }
}

TEST_F(MessageListBoxTest, ShiftWithoutASelectionSelectsTheRowAlone) {
    MakeBox();
    Load(AnnAndBob(3, 0));
    // The first click opens the group and the second closes it, which leaves no selection.
    ClickHeader(u"3 Messages for Ann");
    ClickHeader(u"3 Messages for Ann");
    ASSERT_FALSE(box->HasSelection());
    // The group is closed again: select by number to reopen it without a selection anchor.
    box->SelectMessages({2});
    box->Redraw();
    // No redraw follows, so the rows stay on screen although nothing is selected. That is the one
    // state in which a row can be Shift-clicked without a range start.
    box->ClearSelection();
    ClickRow(2, true);
    EXPECT_EQ(box->SelectedMessageNumbers(), std::vector<int32_t>{2});
}

TEST_F(MessageListBoxTest, HeadersOfGroupsHoldingUnreadMessagesAreItalic) {
    struct Case {
        const char* what;
        // Read values in list order: entry i belongs to message i + 1.
        std::vector<int32_t> reads;
        int32_t headerFlags;
    };
    // Unread means exactly 0. In the group {-15, 0} the lowest value is -15, so a check of the
    // minimum would miss the unread message.
    const Case cases[] = {
        {"all read", {1, 1}, kReadFlags},
        {"one unread", {1, 0}, kUnreadFlags},
        {"all unread", {0, 0}, kUnreadFlags},
        {"read values above 1 are read", {2, 5}, kReadFlags},
        // A read character below '0' gives a negative value; it must not hide the unread one.
        {"an unread beside a negative read value", {-15, 0}, kUnreadFlags},
        {"a negative read value alone is read", {-15}, kReadFlags},
    };
    MakeBox();
    for (const Case& c : cases) {
        std::vector<Msg> messages;
        for (size_t i = 0; i < c.reads.size(); ++i)
            messages.push_back({int32_t(i + 1), "Ann", "Zoe", "s", int32_t(i + 1), c.reads[i]});
        Load(messages);
        // All messages go to Ann, so there is a single header whatever the number of messages.
        ASSERT_EQ(box->HeadersBefore().size(), 1u) << c.what;
        EXPECT_EQ(box->HeadersBefore()[0]->box->flags, c.headerFlags) << c.what;

        // Opened, each message row is italic exactly when that message is unread.
        box->SelectMessages({1});
        box->Redraw();
        ASSERT_EQ(box->MessageRows().size(), c.reads.size()) << c.what;
        // All three text boxes of a row carry the style, so the whole line is italic or upright
        // together.
        for (size_t i = 0; i < c.reads.size(); ++i)
            for (HTMLBox* b : box->MessageRows()[i]->boxes)
                EXPECT_EQ(b->flags, c.reads[i] == 0 ? kUnreadFlags : kReadFlags) << c.what << " row " << i;
        // Message 1 exists in the next case too, so without this the group would still be open
        // when the next list loads.
        box->ClearSelection();
    }
}

// ---------------------------------------------------------------------------------------------
// The state texts

TEST_F(MessageListBoxTest, TheListStateDecidesBetweenATextAndTheRows) {
    struct Case {
        const char* what;
        bool connected;
        int32_t state;
        bool messages;
        int32_t stateAfter;
        // Given as a 15-bit colour and converted below when the screen format is 565.
        int32_t colour;  // a pixel of this colour is painted
        size_t headers;
    };
    // The unconnected case asks for state 2 with messages present, which would show rows if
    // connected. It must end in state 0 with no rows.
    const Case cases[] = {
        {"unconnected: not available, whatever the state", false, 2, true, 0, kNotAvailableColour, 0},
        {"waiting", true, 1, true, 1, kStateColour, 0},
        {"processing", true, 3, true, 3, kStateColour, 0},
        {"no messages", true, 2, false, 2, 1, 0},
        {"messages: column titles and rows", true, 2, true, 2, kStateColour, 2},
    };
    MakeBox();
    for (const Case& c : cases) {
        // The list is loaded while connected and in state 2, so rows really are built first. The
        // redraw further down then has something to remove.
        Load(c.messages ? AnnAndBob(2, 1) : std::vector<Msg>{});
        ASSERT_EQ(box->HeadersBefore().size(), c.messages ? 2u : 0u) << c.what;
        if (!c.connected) {
            // The handle is closed and then marked invalid, as it is the handle that tells the box
            // whether there is a connection.
            qxp::SocketClose(GetGMChatSocket()->handle);
            GetGMChatSocket()->handle = qxp::kInvalidSocket;
        }
        SetMessageListState(c.state);
        box->Redraw();
        EXPECT_EQ(MessageListState(), c.stateAfter) << c.what;
        EXPECT_EQ(HeaderTexts().size(), c.headers) << c.what << ": rows of an earlier list do not stay";
        const uint16_t want = PixelFormat::Is565() ? PixelFormat::To565(uint16_t(c.colour)) : uint16_t(c.colour);
        const uint16_t* px = PixelBlockPixels(box->frames[0]);
        // The whole picture is searched, so the check holds wherever the text is placed but says
        // nothing about its position.
        const size_t n = size_t(PixelBlockWidth(box->frames[0])) * size_t(PixelBlockHeight(box->frames[0]));
        EXPECT_NE(std::find(px, px + n, want), px + n) << c.what;
        // Restores the connection for the cases that follow.
        if (!c.connected) GetGMChatSocket()->handle = qxp::TcpCreate();
    }
    // An empty list has a content height of 1 and not 0; a list that fits entirely gives the same
    // value.
    Load({});
    EXPECT_EQ(box->contentHeight(), 1);
}

// Each title's rule runs to its column's end and no further: it stops short of the next title
// (a gap between columns) and of the scroll bar, for the default columns and for columns set by
// the caller. It lies clear of the letters: a rule touching their feet makes "From" read "Erom".
TEST_F(MessageListBoxTest, EachTitlesUnderlineEndsWhereItsColumnEnds) {
    struct Case {
        const char* what;
        ScreenRect rect;
        int32_t fromX, subjectX, dateX;
    };
    const Case cases[] = {
        {"default columns", {0, 0, 400, 300}, -1, -1, -1},
        {"narrow columns set by the caller", {0, 0, 400, 300}, 10, 60, 120},
        {"a wide window", {0, 0, 620, 300}, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // Columns and size differ between cases, so the box is made anew. The old one is deleted
        // before MakeBox overwrites the pointer.
        if (Live(box)) delete box;
        MakeBox(c.rect, c.fromX, c.subjectX, c.dateX);
        Load(AnnAndBob(2, 1));
        SetMessageListState(2);
        box->Redraw();
        const uint16_t title = PixelFormat::Is565() ? PixelFormat::To565(uint16_t(kStateColour)) : kStateColour;
        const uint16_t* px = PixelBlockPixels(box->frames[0]);
        const int32_t w = PixelBlockWidth(box->frames[0]);
        // Pixels lie row by row without gaps, so (x, y) is at y * w + x. The colour compared is
        // that of the titles, in the current pixel format.
        auto inked = [&](int32_t y, int32_t x) { return px[size_t(y) * size_t(w) + size_t(x)] == title; };
        // The rule: the first row under the titles inked along the whole "From" column.
        int32_t row = -1;
        // Letters leave gaps between them, so the first pixel row that is inked across the column
        // must be the rule. The scan starts 2 pixels in, because the rule starts after the gap at
        // the column's left edge.
        for (int32_t y = box->ListArea().top; y < box->ListArea().top + kRowHeight && row < 0; ++y) {
            bool full = true;
            for (int32_t x = box->fromX() + 2; x < box->subjectX() && full; ++x) full = inked(y, x);
            if (full) row = y;
        }
        ASSERT_GE(row, 0) << c.what << ": no rule under the titles";
        auto ruled = [&](int32_t x) { return inked(row, x); };
        // The pixel row directly above the rule must be blank along the whole column.
        for (int32_t x = box->fromX(); x < box->subjectX(); ++x)
            ASSERT_FALSE(inked(row - 1, x)) << c.what << ": \"From\" stands clear of its rule at " << x;
        const ScreenRect& list = box->ListArea();
        // Each column ends where the next begins, and the last one ends at the list's right edge.
        const struct {
            int32_t left, end;
        } columns[] = {{box->fromX(), box->subjectX()}, {box->subjectX(), box->dateX()}, {box->dateX(), list.right}};
        // With the columns 10, 60 and 120, the "From" rule is inked at 59, blank at 60 and 61, and
        // the "Subject" rule is inked at 62.
        for (const auto& col : columns) {
            EXPECT_TRUE(ruled(col.left + 2)) << c.what << ": the rule starts under the title at " << col.left;
            EXPECT_TRUE(ruled(col.end - 1)) << c.what << ": the rule runs to the column end " << col.end;
            EXPECT_FALSE(ruled(col.end)) << c.what << ": the rule stops at " << col.end;
            EXPECT_FALSE(ruled(col.end + 1)) << c.what << ": a gap before what follows " << col.end;
        }
        // For the box 400 wide this covers the pixels from 380 on, the strip taken by the scroll
        // track and the frame.
        for (int32_t x = list.right; x < w; ++x)
            ASSERT_FALSE(ruled(x)) << c.what << ": nothing ruled past the list, under the scroll bar, at " << x;
    }
}

// ---------------------------------------------------------------------------------------------
// Scrolling and visible rows

TEST_F(MessageListBoxTest, ScrollingMovesIn18sWithinTheContentHeight) {
    // Thirty messages in the open group: 31 rows under the titles; the list is 284 high, so the
    // content height is (31 + 1) x 18 - 284 = 292, rounded up to 306.
    MakeBox();
    Load(AnnAndBob(30, 0));
    // Selecting by number opens the group without a click; the redraw then builds its rows.
    box->SelectMessages({1});
    box->Redraw();
    // The box is 300 high less 8 for the frame at the top and 8 at the bottom.
    ASSERT_EQ(box->ListArea().bottom - box->ListArea().top, 284);
    ASSERT_EQ(box->contentHeight(), 306);

    struct Step {
        const char* what;
        int32_t downSteps, upSteps;
        int32_t thumbPosition, thumbRange;  // range 0: no thumb move
        int32_t offset;
    };
    // A thumb move gives position x 306 / range, rounded down to a whole row: 50 of 100 gives 153,
    // then 8 x 18 = 144; 5 of 100 gives 15, then 0. Forty steps would be 720 and are held at 306.
    const Step steps[] = {
        {"one step down", 1, 0, 0, 0, 18},
        {"steps past the end stop at the content height", 40, 0, 0, 0, 306},
        {"a step up from the end", 40, 1, 0, 0, 288},
        {"steps up past the top stop at 0", 3, 10, 0, 0, 0},
        {"thumb half way: 153 rounded down", 0, 0, 50, 100, 144},
        {"thumb at the end", 0, 0, 100, 100, 306},
        {"thumb near the top: 21 rounded down", 0, 0, 7, 100, 18},
        {"thumb below a row: 0", 0, 0, 5, 100, 0},
        {"a zero range leaves the offset", 2, 0, 50, 0, 36},
    };
    for (const Step& s : steps) {
        // Puts the list back to the top, so each case starts from offset 0.
        box->ThumbMoved(0, 100, nullptr);
        ASSERT_EQ(box->scrollOffset(), 0);
        // Direction 1 scrolls down and 0 scrolls up, 18 pixels at a time.
        for (int32_t i = 0; i < s.downSteps; ++i) box->ScrollStep(1, nullptr);
        for (int32_t i = 0; i < s.upSteps; ++i) box->ScrollStep(0, nullptr);
        // The cases that only step have both values at 0 and skip the thumb. The last case has
        // position 50 with range 0, so it does reach the division by range that the box has to
        // avoid.
        if (s.thumbPosition != 0 || s.thumbRange != 0) box->ThumbMoved(s.thumbPosition, s.thumbRange, nullptr);
        EXPECT_EQ(box->scrollOffset(), s.offset) << s.what;
        // A whole number of rows keeps the first visible row flush under the titles.
        EXPECT_EQ(box->scrollOffset() % kRowHeight, 0) << s.what;
    }
}

TEST_F(MessageListBoxTest, OnlyRowsInsideTheListAreaAreBuilt) {
    MakeBox();
    Load(AnnAndBob(30, 0));
    box->SelectMessages({1});
    box->Redraw();
    struct Case {
        // At offset 0 the header is at y 26 and message n at 44 + 18 x (n - 1). Message 13 ends at
        // 278 and fits, while 14 would end at 296, past 292. At 144, message 8 is the first to
        // reach y 26.
        int32_t offset;
        bool header;
        int32_t firstMessage, lastMessage;  // numbers of the first and last row built
    };
    // Rows sit 18 apart from y = 8 + 18 - offset; only y >= 26 and y + 18 <= 292 are built.
    const Case cases[] = {
        {0, true, 1, 13},
        {18, false, 1, 14},
        {144, false, 8, 21},
        {306, false, 17, 30},
    };
    for (const Case& c : cases) {
        // Starts again from the top, since the loop below can only move down.
        box->ThumbMoved(0, 100, nullptr);
        while (box->scrollOffset() < c.offset) box->ScrollStep(1, nullptr);
        ASSERT_EQ(box->scrollOffset(), c.offset);
        // One step of 18 already puts the header at y 8, where the column titles are, so it is not
        // built.
        EXPECT_EQ(box->HeadersBefore().size(), c.header ? 1u : 0u) << c.offset;
        ASSERT_FALSE(box->MessageRows().empty()) << c.offset;
        EXPECT_EQ(box->MessageRows().front()->messageNumber, c.firstMessage) << c.offset;
        EXPECT_EQ(box->MessageRows().back()->messageNumber, c.lastMessage) << c.offset;
        for (const auto& r : box->MessageRows()) {
            // The first 18 pixels of the list area belong to the titles, which do not scroll, so
            // no row may reach into them.
            EXPECT_GE(r->y, box->ListArea().top + kRowHeight) << c.offset;
            EXPECT_LE(r->y + r->height, box->ListArea().bottom) << c.offset;
        }
    }
}

TEST_F(MessageListBoxTest, AShorterListBringsTheScrollOffsetBack) {
    MakeBox();
    Load(AnnAndBob(30, 0));
    box->SelectMessages({1});
    box->Redraw();
    // Twenty steps would be 360, so the offset is held at the content height of 306.
    for (int32_t i = 0; i < 20; ++i) box->ScrollStep(1, nullptr);
    ASSERT_EQ(box->scrollOffset(), 306);
    Load(AnnAndBob(3, 1));
    // Message 1 is in the new list too, so Ann's group stays open: titles, two headers and three
    // messages take 6 x 18 = 108 of 284, and there is nothing to scroll.
    EXPECT_EQ(box->contentHeight(), 1);
    EXPECT_EQ(box->scrollOffset(), 0);
    EXPECT_EQ(HeaderTexts().size(), 2u) << "the shorter list is on screen, not scrolled away";
}

TEST_F(MessageListBoxTest, ARebuildCreatesAtMost500RowsPerArray) {
    // A box as tall as a block may be shows 1800 rows; the open group holds 520.
    MakeBox(ScreenRect{0, 0, 400, 0x7fff});
    std::vector<Msg> many;
    // The remainder keeps the day between 1 and 28 for all 520 messages. Their order does not
    // matter here, as only the number of rows is checked.
    for (int32_t i = 1; i <= 520; ++i) many.push_back({i, "Ann", "Zoe", "s", 1 + i % 28});
    Load(many);
    box->SelectMessages({1});
    box->Redraw();
    EXPECT_EQ(box->MessageRows().size(), size_t(kMaxRows));
    EXPECT_EQ(box->contentHeight(), 1) << "every row fits; only the building stops at 500";
}

// ---------------------------------------------------------------------------------------------
// The selection follows the messages, not their list positions

TEST_F(MessageListBoxTest, TheSelectionSurvivesANewListAndDeletesByNumber) {
    MakeBox();
    Load(AnnAndBob(3, 2));
    ClickHeader(u"2 Messages for Bob");
    ClickRow(101);
    ASSERT_EQ(box->SelectedMessageNumbers(), std::vector<int32_t>{101});
    // Ann's three messages have the places 0 to 2 and message 100 has place 3, so 101 is at 4.
    ASSERT_EQ(box->FirstSelectedIndex(), 4);

    // A new list with one more message to Ann moves Bob's messages one place down.
    std::vector<Msg> more = AnnAndBob(3, 2);
    // Day 20 puts message 50 last in Ann's group, at place 3. Bob's messages move to 4 and 5, and
    // a selection kept by place would now point at 100.
    more.push_back({50, "Ann", "Zoe", "new", 20});
    Load(more);
    EXPECT_EQ(box->SelectedMessageNumbers(), std::vector<int32_t>{101});
    EXPECT_EQ(box->FirstSelectedIndex(), 5);
    EXPECT_EQ(OpenHeader(), u"2 Messages for Bob");
    EXPECT_EQ(SelectedRowNumbers(), std::vector<int32_t>{101});

    // Deleting a neighbour keeps the chosen message.
    ASSERT_TRUE(MessageStore::DeleteMessageNumber(100));
    // With 100 gone, message 101 is back at place 4, while its number has not changed.
    box->Redraw();
    EXPECT_EQ(box->SelectedMessageNumbers(), std::vector<int32_t>{101});
    EXPECT_EQ(box->FirstSelectedIndex(), 4);
    EXPECT_EQ(SelectedRowNumbers(), std::vector<int32_t>{101});

    // Deleting the chosen one drops the selection instead of moving it to a neighbour.
    ASSERT_TRUE(MessageStore::DeleteMessageNumber(101));
    EXPECT_FALSE(box->HasSelection()) << "asked before any redraw";
    EXPECT_TRUE(box->SelectedMessageNumbers().empty());
    // With the selection gone the redraw finds no group to open, so the message rows disappear as
    // well.
    box->Redraw();
    EXPECT_TRUE(box->MessageRows().empty());
    EXPECT_EQ(OpenHeader(), u"");
}

TEST_F(MessageListBoxTest, ARangeLosesOnlyTheDeletedMessages) {
    struct Case {
        const char* what;
        int32_t messages;  // to Ann, numbered 1..n
        int32_t rangeEnd;  // the range 1..rangeEnd is chosen with Shift
        std::vector<int32_t> deleted;
        std::vector<int32_t> left;
        int32_t firstIndex;
    };
    // Gives the numbers from the first to the last, both included, without the excepted ones:
    // span(2, 19, {7}) is 2 to 6 and 8 to 19.
    auto span = [](int32_t from, int32_t to, std::vector<int32_t> except) {
        std::vector<int32_t> out;
        for (int32_t n = from; n <= to; ++n)
            if (std::find(except.begin(), except.end(), n) == except.end()) out.push_back(n);
        return out;
    };
    const Case cases[] = {
        {"a short range", 5, 4, {2, 1}, {3, 4}, 0},
        {"a long range", 25, 20, {1, 7, 20}, span(2, 19, {7}), 0},
        {"deletes outside the range", 25, 20, {22, 24}, span(1, 20, {}), 0},
        {"the range's head and neighbours", 8, 6, {1, 2, 3, 7}, {4, 5, 6}, 0},
    };
    MakeBox();
    for (const Case& c : cases) {
        Load(AnnAndBob(c.messages, 0));
        // The numbers start at 1 in each case, so a selection from the case before would carry
        // over and the header click would close the group.
        box->ClearSelection();
        box->Redraw();
        // The text is built with the same function the headers are checked against, so its count
        // fits the list. The sender can be empty because a recipient is given.
        ClickHeader(MessageGroupHeaderText(c.messages, u"Ann", u""));
        // The header click selected message 1, which is the start of the range. At the top of the
        // list rows 1 to 13 are built, so a range to 20 is first drawn to 13 and then extended.
        ClickRow(c.rangeEnd > 13 ? 13 : c.rangeEnd, true);
        if (c.rangeEnd > 13) {
            // Further rows are scrolled into view and Shift-clicked.
            while (Row(c.rangeEnd) == nullptr) box->ScrollStep(1, nullptr);
            // A second Shift-click keeps message 1 as the start and moves the other end from 13 to
            // 20. The start itself may be scrolled out of view by then.
            ClickRow(c.rangeEnd, true);
        }
        ASSERT_EQ(box->SelectedMessageNumbers(), span(1, c.rangeEnd, {})) << c.what;
        for (int32_t n : c.deleted) ASSERT_TRUE(MessageStore::DeleteMessageNumber(n)) << c.what;
        // The box has not been redrawn since the deletes, so the answer must already leave out
        // messages that are gone from the store.
        EXPECT_EQ(box->SelectedMessageNumbers(), c.left) << c.what << ": before a redraw";
        box->Redraw();
        EXPECT_EQ(box->SelectedMessageNumbers(), c.left) << c.what;
        EXPECT_EQ(box->FirstSelectedIndex(), c.firstIndex) << c.what;
        for (const auto& r : box->MessageRows()) {
            // Rows outside the range count too: in the first case message 5 is on screen beside 3
            // and 4 and must not be marked.
            const bool want = std::find(c.left.begin(), c.left.end(), r->messageNumber) != c.left.end();
            EXPECT_EQ(bool(r->selected), want) << c.what << " row " << r->messageNumber;
        }
        // The long ranges leave the list scrolled down, and the next case needs its header and
        // first rows in view.
        box->ThumbMoved(0, 100, nullptr);
    }
}

TEST_F(MessageListBoxTest, AParsedListRedrawsTheBoxByItself) {
    MakeBox();
    Load(AnnAndBob(1, 0));
    ASSERT_EQ(HeaderTexts().size(), 1u);
    MessageStore::ResetMessages();
    // Set before the parse, because the parse redraws the box at once and the state decides
    // whether rows are shown. The test does without Load, whose own redraw would hide a missing
    // one.
    SetMessageListState(2);
    MessageStore::ParseMessageList(ListPayload(AnnAndBob(2, 3)));
    EXPECT_EQ(HeaderTexts(), (std::vector<std::u16string>{u"2 Messages for Ann", u"3 Messages for Bob"}));
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST_F(MessageListBoxTest, RowsPlaceTheirColumnsFromTheBoxColumns) {
    struct Case {
        const char* what;
        int32_t boxWidth;
        int32_t fromX, subjectX, dateX;           // given to SetRect
        int32_t wantFrom, wantSubject, wantDate;  // -1: the default, checked by relation
    };
    // In the box 40 wide the list runs from 6 to 20, less than the width of a date. The default
    // columns would fall left of 0, so subject and date are held at 1 and 2.
    const Case cases[] = {
        {"explicit columns", 400, 10, 150, 300, 10, 150, 300},
        {"default columns", 400, -1, -1, -1, 6, -1, -1},
        {"a box too narrow for the defaults", 40, -1, -1, -1, 6, 1, 2},
    };
    // Measured in text style 2, and the style is put back before anything is drawn.
    const int32_t dateWidth = [] {
        UnicodeSetStyle(2);
        const int32_t w = UnicodeStringWidth(u"12/30/99    ");
        UnicodeRestoreStyle();
        return w;
    }();
    // Ensures that the narrow case really is too narrow: the list's right edge is 20, so the date
    // column would be negative.
    ASSERT_GT(dateWidth, 20);
    for (const Case& c : cases) {
        if (Live(box)) delete box;
        MakeBox(ScreenRect{0, 0, c.boxWidth, 300}, c.fromX, c.subjectX, c.dateX);
        Load(AnnAndBob(2, 0));
        const ScreenRect& list = box->ListArea();
        EXPECT_EQ(list.left, 6) << c.what;
        // The scroll track takes 14 and the frame 6, so a box 400 wide has its list end at 380.
        EXPECT_EQ(list.right, c.boxWidth - 14 - 6) << c.what;
        EXPECT_EQ(box->fromX(), c.wantFrom) << c.what;
        // The default subject column lies midway between the list's left edge and the default date
        // column.
        EXPECT_EQ(box->subjectX(), c.wantSubject >= 0 ? c.wantSubject : (list.left + list.right - dateWidth) / 2)
            << c.what;
        EXPECT_EQ(box->dateX(), c.wantDate >= 0 ? c.wantDate : list.right - dateWidth) << c.what;

        ClickHeader(u"2 Messages for Ann");
        ASSERT_EQ(box->MessageRows().size(), 2u) << c.what;
        CMessageRowGump* row = box->MessageRows()[0];
        EXPECT_EQ(row->x, list.left) << c.what;
        EXPECT_EQ(row->y, list.top + 2 * kRowHeight) << c.what << ": under the titles and the header";
        EXPECT_EQ(row->width, std::max(list.right - list.left, 1)) << c.what;
        EXPECT_EQ(row->height, kRowHeight) << c.what;
        // Row positions count from the list's left edge, and the sender is indented by 30 more.
        // Columns 10, 150 and 300 give 34, 144 and 294.
        const int32_t cols[3] = {box->fromX() - list.left + 30, box->subjectX() - list.left, box->dateX() - list.left};
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(row->boxes[k]->x, cols[k]) << c.what << " column " << k;
            const int32_t right = k < 2 ? cols[k + 1] : row->width;
            // Each box stops 2 pixels before the next one and is at least 1 wide. For 34, 144 and
            // 294 in a row 374 wide, the widths are 108, 148 and 78. In the narrow case the first
            // would be -5 - 30 - 2 = -37 and becomes 1.
            EXPECT_EQ(row->boxes[k]->width, std::max(right - cols[k] - 2, 1)) << c.what << " column " << k;
            EXPECT_EQ(row->boxes[k]->height, kRowHeight) << c.what;
        }
        CMessageGroupRowGump* header = box->HeadersBefore()[0];
        EXPECT_EQ(header->y, list.top + kRowHeight) << c.what;
        EXPECT_EQ(header->box->x, 15) << c.what;
        // The header's text is indented by 15 and leaves 2 free at the right, which makes 17.
        EXPECT_EQ(header->box->width, std::max(header->width - 17, 1)) << c.what;
    }
}

TEST_F(MessageListBoxTest, ASelectedRowIsHighlightedFromItsFromColumnOn) {
    MakeBox(ScreenRect{0, 0, 400, 300}, 10, 150, 300);
    Load(AnnAndBob(2, 0));
    ClickHeader(u"2 Messages for Ann");
    CMessageRowGump* selected = Row(1);
    CMessageRowGump* other = Row(2);
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(selected->selected);
    // The sender column as the row itself holds it, so the check does not repeat the indent
    // computed elsewhere.
    const int32_t from = selected->columns[0];
    const uint16_t* px = PixelBlockPixels(selected->frames[0]);
    const int32_t w = PixelBlockWidth(selected->frames[0]);
    for (int32_t row = 0; row < kRowHeight; ++row) {
        // A clear pixel is 0 and turns to 1 when highlighted. The three positions checked on each
        // pixel row are just left of the column, at its start, and at the right edge.
        EXPECT_EQ(px[row * w + from - 1], 0) << "left of the from column stays clear";
        EXPECT_EQ(px[row * w + from], 1) << "the highlight starts at the from column";
        EXPECT_EQ(px[row * w + w - 1], 1);
    }
    // The text boxes have a highlight flag of their own, which must agree with the row's.
    for (HTMLBox* b : selected->boxes) EXPECT_TRUE(b->highlight);
    for (HTMLBox* b : other->boxes) EXPECT_FALSE(b->highlight);
    const uint16_t* clear = PixelBlockPixels(other->frames[0]);
    EXPECT_EQ(clear[5 * w + w - 1], 0);
}

TEST_F(MessageListBoxTest, EscapeGivesUpTheKeyboardFocus) {
    MakeBox();
    // The box has to hold the focus first, or the check after the key would pass without the key
    // doing anything.
    CGumpManager::SetFocus(box);
    ASSERT_EQ(CGumpManager::GetFocusGump(), box);
    // Key code 27 is Escape.
    box->HandleKey(27);
    EXPECT_NE(CGumpManager::GetFocusGump(), box);
}

// ---------------------------------------------------------------------------------------------
// HTMLBox::InvertRect

TEST_F(MessageListBoxTest, InvertRectTurnsClearPixelsDarkAndInvertsTheRest) {
    // In 15-bit format 0x1234 becomes 0x6DCB. 0x7FFF would become 0, which means clear, so it is
    // made 1; a clear pixel also becomes 1. In 565 format all 16 bits are inverted, so 0x8000
    // gives 0x7FFF.
    struct Case {
        bool is565;
        uint16_t in[5];
        uint16_t out[5];
    };
    // The rectangle covers columns 1..3; columns 0 and 4 stay as they are.
    const Case cases[] = {
        {false, {0, 0, 0x7FFF, 0x1234, 0}, {0, 1, 1, uint16_t(~0x1234 & 0x7FFF), 0}},
        {false, {7, 1, 0x3C00, 0x0421, 7}, {7, 0x7FFE, uint16_t(~0x3C00 & 0x7FFF), uint16_t(~0x0421 & 0x7FFF), 7}},
        {true, {0, 0, 0xFFFF, 0x8000, 0}, {0, 1, 1, 0x7FFF, 0}},
    };
    for (const Case& c : cases) {
        PixelFormat::Set565(c.is565);
        uint16_t* block = AllocPixelBlock(5, 2, "invert test");
        ASSERT_NE(block, nullptr);
        uint16_t* px = PixelBlockPixels(block);
        for (int32_t row = 0; row < 2; ++row)
            for (int32_t i = 0; i < 5; ++i) px[row * 5 + i] = c.in[i];
        // The right edge is exclusive, so 1 to 4 covers columns 1 to 3. The bottom of 9 lies below
        // the block's 2 rows, so the call also has to clip to the block.
        HTMLBox::InvertRect(block, ScreenRect{1, 1, 4, 9});
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(px[i], c.in[i]) << "row 0 lies outside, column " << i;
            EXPECT_EQ(px[5 + i], c.out[i]) << "column " << i;
        }
        FreePixelBlock(block, "invert test");
    }
    // The pixel format is shared by all tests, so it is put back to 15 bits.
    PixelFormat::Set565(false);
}

// ---------------------------------------------------------------------------------------------
// The address list

class AddressListBoxTest : public MessageListBoxTest {
protected:
    // There is no redraw here, because parsing a book redraws an address box by itself.
    void LoadBook(const std::u16string& payload) {
        MessageStore::ResetAddresses();
        MessageStore::ParseAddressList(payload);
    }
    CAddressListBox* MakeAddressBox(const ScreenRect& rect = {0, 0, 400, 300}) {
        addresses = new CAddressListBox(window);
        addresses->SetRect(rect);
        return addresses;
    }
    std::vector<std::u16string> RowTexts() const {
        std::vector<std::u16string> out;
        for (const auto& r : addresses->Rows()) out.push_back(r->text);
        return out;
    }
    // Finds a row by address and not by name or place, since the address is what the selection
    // follows.
    CAddressRowGump* RowOf(const std::u16string& address) const {
        for (const auto& r : addresses->Rows())
            if (r->address == address) return r;
        return nullptr;
    }
    CAddressListBox* addresses = nullptr;
};

TEST_F(AddressListBoxTest, RowsShowTheNameAndAnyDescriptionOfOrdinaryEntries) {
    struct Case {
        const char16_t* name;
        const char16_t* description;
        bool system;
        const char16_t* want;
    };
    // The description is shown in brackets when there is one and the entry is not a system entry.
    // Guide has a description, yet the name stands alone.
    const Case cases[] = {
        {u"Ann", u"my sister", false, u"Ann (my sister)"},
        {u"Bob", u"", false, u"Bob"},
        {u"Guide", u"\x03help desk", true, u"Guide"},
        {u"", u"", false, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(AddressRowText(c.name, c.description, c.system), c.want);

    MakeAddressBox();
    // The box exists before the book is parsed, so the rows can only come from the parse's own
    // redraw. Guide comes last in the text but first on screen. The description beginning with the
    // code 3 marks it as a system entry.
    LoadBook(u"<ann@x> \"Ann\" (my sister)\r\n<bob@x> \"Bob\"\r\n<g@x> \"Guide\" (\x03help desk)\r\n.\r\n");
    EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"Guide", u"Ann (my sister)", u"Bob"}))
        << "the book redraws itself when parsed; system entries come first";
    for (const auto& r : addresses->Rows()) EXPECT_EQ(r->box->flags, kReadFlags);
}

TEST_F(AddressListBoxTest, AClickSelectsAnEntryAndTheSelectionFollowsItsAddress) {
    MakeAddressBox();
    LoadBook(u"<ann@x> \"Ann\"\r\n<bob@x> \"Bob\"\r\n<cat@x> \"Cat\"\r\n");
    EXPECT_FALSE(addresses->HasSelection());
    CAddressRowGump* bob = RowOf(u"bob@x");
    ASSERT_NE(bob, nullptr);
    bob->OnLButtonDown(5, 5);
    EXPECT_EQ(addresses->SelectedAddress(), u"bob@x");
    EXPECT_EQ(addresses->SelectedIndex(), 1);
    EXPECT_GT(window->presses, 0);
    // Looked up again, since the click redraws the list and the earlier pointer may not be used
    // any more.
    ASSERT_NE(RowOf(u"bob@x"), nullptr);
    EXPECT_TRUE(RowOf(u"bob@x")->selected);
    EXPECT_TRUE(RowOf(u"bob@x")->box->highlight);
    EXPECT_FALSE(RowOf(u"ann@x")->selected);

    // An entry before it goes: the selection stays on Bob.
    MessageStore::DeleteAddress(0);
    // Unlike a parse, the delete is followed by an explicit redraw here. Bob moves from place 1 to
    // 0 when Ann goes.
    addresses->Redraw();
    EXPECT_EQ(addresses->SelectedIndex(), 0);
    EXPECT_EQ(addresses->SelectedAddress(), u"bob@x");
    EXPECT_TRUE(RowOf(u"bob@x")->selected);

    // A new book without Bob: nothing is selected, Cat is not chosen in his place.
    LoadBook(u"<cat@x> \"Cat\"\r\n<dan@x> \"Dan\"\r\n");
    // Cat now has the place 0 that Bob had, so a selection kept by place would have picked her.
    EXPECT_FALSE(addresses->HasSelection());
    EXPECT_EQ(addresses->SelectedAddress(), u"");
    for (const auto& r : addresses->Rows()) EXPECT_FALSE(r->selected);
}

TEST_F(AddressListBoxTest, OnlyVisibleEntriesGetRowsAndTheBookScrollsIn18s) {
    // 40 entries in a list 284 high: rows from y = 8 while y + 18 <= 292 (15 rows);
    // content height 40 x 18 - 284 = 436, rounded up to 450.
    MakeAddressBox();
    std::u16string book;
    // Two digits keep the names in number order when sorted as text, so N09 comes before N10.
    for (int32_t i = 0; i < 40; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "N%02d", i);
        book += U(std::string("<") + name + "@x> \"" + name + "\"\r\n");
    }
    LoadBook(book);
    EXPECT_EQ(addresses->contentHeight(), 450);
    struct Case {
        int32_t downSteps;
        int32_t offset;
        const char16_t* first;
        size_t rows;
    };
    // Fifteen rows fit because the last starts at 8 + 14 x 18 = 260 and ends at 278; one more
    // would end at 296. A hundred steps stop at 450, which is 25 rows, so N25 to N39 are shown.
    const Case cases[] = {
        {0, 0, u"N00", 15},
        {1, 18, u"N01", 15},
        {100, 450, u"N25", 15},
    };
    for (const Case& c : cases) {
        addresses->ThumbMoved(0, 100, nullptr);
        for (int32_t i = 0; i < c.downSteps; ++i) addresses->ScrollStep(1, nullptr);
        EXPECT_EQ(addresses->scrollOffset(), c.offset);
        ASSERT_EQ(addresses->Rows().size(), c.rows) << c.offset;
        EXPECT_EQ(addresses->Rows().front()->text, c.first) << c.offset;
        for (const auto& r : addresses->Rows()) {
            EXPECT_GE(r->y, addresses->ListArea().top);
            EXPECT_LE(r->y + r->height, addresses->ListArea().bottom);
            // The text starts 2 pixels in and runs to the row's right edge.
            EXPECT_EQ(r->box->x, 2);
            EXPECT_EQ(r->box->width, r->width - 2);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The picture

class MessageListBoxPicture : public MessageListBoxTest {
protected:
    void SetUp() override {
        MessageListBoxTest::SetUp();
        // The real gump art the install writer makes, in place of the test's art sizes.
        GumpArtTestSeam().size = nullptr;
        // Static, so the art is written and loaded once for the whole test process and later tests
        // use what is in memory.
        static bool loaded = false;
        if (!loaded) {
            // The process id keeps test processes running at the same time from writing into the
            // same directory.
            const auto dir =
                std::filesystem::temp_directory_path() / ("qx_msglist_gumps_" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            mkdata::WriteGumpArt(dir.string());
            qxgfxtest::MemoryDataFiles::Get().Load(ArtFiles::kGumpIndex, dir / mkdata::gfx::kGumpIndexFile,
                                                   dir / mkdata::gfx::kGumpFile);
            // The files are needed only until they are loaded into memory.
            std::filesystem::remove_all(dir);
            loaded = true;
        }
        // Set for each test, outside the block that runs once, because TearDown takes the source
        // away again.
        SetDataItemSource(&qxgfxtest::MemoryDataFiles::Source);
        PixelFormat::Set565(false);
        TheBackBuffer().Create(640, 480);
    }
    void TearDown() override {
        // The drawing surface and the data source go before the base class takes down the window
        // and the modules.
        TheBackBuffer().Release();
        SetDataItemSource(nullptr);
        MessageListBoxTest::TearDown();
    }
};

TEST_F(MessageListBoxPicture, TwoGroupsWithTheFirstOpenAndOneMessageSelected) {
    MakeBox(ScreenRect{0, 0, 360, 170});
    // Three messages cover the looks side by side: an upright row, a selected unread one in
    // italics, and a closed group. Days 6 and 9 fix the order of Ann's two.
    Load({{1, "Ann", "Zoe", "Lunch on Friday", 6, 1},
          {2, "Ann", "Max", "Your order has shipped", 9, 0},
          {3, "Bob", "Zoe", "Minutes of the meeting", 7, 1}});
    box->SelectMessages({2});
    box->Redraw();
    // The rows are checked before drawing, so a wrong list is reported as such and not just as a
    // differing picture.
    ASSERT_EQ(HeaderTexts(), (std::vector<std::u16string>{u"2 Messages for Ann", u"1 Message for Bob"}));
    ASSERT_EQ(RowNumbers(), (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(SelectedRowNumbers(), std::vector<int32_t>{2});
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, false);
    // The box fills the window's top left corner, so the part compared runs from (100, 50) to
    // (460, 220) on the screen.
    const ScreenRect part{window->x, window->y, window->x + 360, window->y + 170};
    qxgfxtest::ExpectGolden("message_list_box.png", part);
}

}  // namespace
