// The messenger windows on the speech tests' world: their bars, which buttons they enable,
// the lines they send, and that a command acts on the message (or address) the user chose even
// when a new list from the service or a delete moved the store under the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "chat/gm_chat_socket.h"
#include "chat/message_list_box.h"
#include "chat/message_store.h"
#include "chat/messenger_gump.h"
#include "chat/messenger_windows.h"
#include "chat_fixture.h"
#include "core/memory_manager.h"
#include "gumps/gump_buttons.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "platform/sockets.h"
#include "graphics/back_buffer.h"
#include "graphics/gump_art.h"
#include "graphics/text_record.h"
#include "graphics/unicode_font.h"
#include "support/world_fixture.h"
#include "support/window_as.h"

namespace {

// Goes by the validity word as well as the pointer, so a null pointer and a window whose word no
// longer holds the live pattern both count as gone.
bool Live(const CGump* g) {
    return g != nullptr && CGump::ValidityWordOf(g) == MemoryManager::VALID_OBJECT_BIT_PATTERN;
}

// Finds the question among the window's children by its name tag and returns the first match. The
// result is null when the window is gone or asks nothing, so callers check it before pressing a
// button on it.
CMessengerConfirmGump* QuestionIn(CGump* window) {
    if (!Live(window)) return nullptr;
    for (CGump* c = window->firstChild; c != nullptr; c = c->nextSibling)
        if (std::string(c->nameTag) == "MessengerConfirm") return qxtest::WindowAs<CMessengerConfirmGump>(c);
    return nullptr;
}

// One listed message as the service writes it.
std::u16string Listed(int32_t number, const std::u16string& to, const std::u16string& fromAddress,
                      const std::u16string& from, const std::u16string& subject, char16_t read,
                      const std::u16string& date = u"Mon, Jan 6 10:00:00 2003 EST") {
    // The digits are plain ASCII, so widening them char by char into UTF-16 gives the same number.
    const std::string n = std::to_string(number);
    // The number stands alone on the first line, the fields follow one to a line, and each line
    // ends in CR LF, so several messages can simply be joined into one payload. The descriptions t
    // and f are dummies that differ from the address book's, which lets a test tell which of the
    // two a window used.
    return std::u16string(n.begin(), n.end()) + u"\r\nTo: <me@x> \"" + to + u"\" (t)\r\nFrom: <" + fromAddress +
           u"> \"" + from + u"\" (f)\r\nDate: " + date + u"\r\nSubject: " + subject + u"\r\nRead: " + read + u"\r\n";
}

// Two messages to Ann (12 unread, 11 read) and one to Bob (30, from Cid).
std::u16string ThreeMessages() {
    // Message 30 is the one that most tests choose. Its sender cid@x is also in AddressBook below,
    // so replies and greeting cards can be checked against a known entry.
    return Listed(11, u"Ann", u"dee@x", u"Dee", u"Old news", u'1', u"Mon, Jan 6 10:00:00 2003 EST") +
           Listed(12, u"Ann", u"eve@x", u"Eve", u"Hello Ann", u'0', u"Tue, Jan 7 10:00:00 2003 EST") +
           Listed(30, u"Bob", u"cid@x", u"Cid", u"For Bob", u'0');
}

std::u16string AddressBook() {
    // The third entry, whose description opens with \x03, is the one the address book test expects
    // to be open to writing but not to deletion or editing. The escape ends at the s, which is not
    // a hex digit.
    return u"<cid@x> \"Cid\" (friend)\r\n<eve@x> \"Eve\" (neighbour)\r\n<sys@x> \"Service\" (\x03system)\r\n";
}

class MessengerWindows : public chattest::SpeechWorld {
public:
    // Drops whatever opening the window queued, so a test's next call to Sent shows just the lines
    // of its own commands. The sizes are above the list's minimum of 400 by 300 and stay as given.
    CMessageListGump* OpenList() {
        auto* w = new CMessageListGump(0, 0, 500, 400);
        Sent();
        return w;
    }

protected:
    void SetUp() override {
        // The base class goes first. The resets after it clear module state and singletons that
        // outlive a single test, such as the window slots and the visited pages, so that no test
        // starts with another one's leftovers.
        SpeechWorld::SetUp();
        ResetGMChatModule();
        ResetGMChatSessionState();
        ResetMessageStoreModule();
        ResetMessengerWindowSlots();
        VisitedAddressHistory::Get().Reset();
        // Art number to width and height. The layout tests count on some of these numbers, such as
        // the 10 by 20 of art 2602.
        const std::map<int32_t, std::pair<int32_t, int32_t>> sizes = {
            {2700, {8, 4}},   {252, {14, 12}},  {256, {14, 8}},   {250, {14, 12}},  {253, {14, 12}},  {251, {14, 12}},
            {254, {14, 10}},  {2703, {10, 10}}, {2708, {12, 12}}, {2709, {12, 12}}, {2710, {12, 12}}, {2711, {12, 12}},
            {2602, {10, 20}}, {2601, {10, 20}}, {2603, {10, 10}}, {4001, {40, 40}}, {4000, {40, 40}}, {211, {16, 16}},
            {210, {16, 16}},  {3501, {4, 4}},   {3503, {4, 4}}};
        // The map is captured by copy because the function stays installed after SetUp has
        // returned and its local map is gone.
        GumpArtTestSeam().size = [sizes](int32_t id, int32_t& w, int32_t& h) {
            const auto it = sizes.find(id);
            // Every bar button is 30 by 20.
            w = it != sizes.end() ? it->second.first : 30;
            h = it != sizes.end() ? it->second.second : 20;
            return true;
        };
        SetGMChatSocket(new CGMSSock);
        GetGMChatSocket()->handle = qxp::TcpCreate();
        SetMessengerAccountNumber(77);
        std::snprintf(CApp::state().accountName, sizeof CApp::state().accountName, "acct");
        std::snprintf(CApp::state().characterName, sizeof CApp::state().characterName, "Zed");
        CApp::state().shardName = "Isle";
    }
    void TearDown() override {
        ResetGMChatModule();
        SpeechWorld::TearDown();
        ResetMessengerWindowSlots();
        ResetMessageStoreModule();
        VisitedAddressHistory::Get().Reset();
    }

    // Replaces the whole list in the order that windows depend on: the store is emptied and filled
    // first, and the open windows are refreshed last so that they read the new messages. The reset
    // also drops stored bodies, so a test that needs one calls Body again afterwards.
    static void List(const std::u16string& payload) {
        MessageStore::ResetMessages();
        MessageStore::ParseMessageList(payload);
        SetMessageListState(2);
        RefreshMessengerWindows();
    }
    // Unlike List, this does not refresh the open windows. A test can thus change the book under a
    // window that has not been told.
    static void Book(const std::u16string& payload) {
        MessageStore::ResetAddresses();
        MessageStore::ParseAddressList(payload);
    }
    // Builds the payload of a "/r" answer: the number, one dummy header field, an empty line and
    // then the text that is kept. It goes straight to the store and not through GMChatHandleLine,
    // so it prepares a body without playing the service's answer to a request.
    static void Body(int32_t number, const std::u16string& body) {
        const std::string n = std::to_string(number);
        MessageStore::StoreMessageBody(std::u16string(n.begin(), n.end()) + u"\r\nX: y\r\n\r\n" + body);
    }

public:
    // The lines queued since the last call, without their CR LF.
    std::vector<std::u16string> Sent() {
        // Collects units until a zero closes the line, then strips the CR LF. A tail without its
        // zero is not returned, and the queue is cleared at the end, so each call starts from the
        // lines queued after the one before.
        std::vector<std::u16string> lines;
        std::u16string all = GetGMChatSocket()->QueuedUnits(), line;
        for (char16_t c : all) {
            if (c != 0) {
                line.push_back(c);
                continue;
            }
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, u"\r\n") == 0) line.resize(line.size() - 2);
            lines.push_back(line);
            line.clear();
        }
        GetGMChatSocket()->ClearOutput();
        return lines;
    }

    static void Type(HTMLBox* box, const std::u16string& text) {
        // A failed ASSERT leaves this function but not the test that called it, so the caller goes
        // on with the box unchanged.
        ASSERT_TRUE(Live(box) && box->document && box->document->RunCount() > 0);
        // Sets the text of the first run directly and plays no key presses. Other runs, such as a
        // quoted message, stay as they are.
        box->document->runs[0]->text = text;
        // Cleared together with the text, so the box no longer passes for one that still shows its
        // placeholder.
        box->placeholder = 0;
    }

    static bool Enabled(CMessengerGump* w, int32_t kind) {
        // Recomputes the buttons first. The tests change the selection or open a compose window
        // directly, and the disabled flags could otherwise date from before that.
        w->UpdateButtons();
        CButtonGump* b = w->button(kind);
        // A button that the window does not have counts as not enabled, so a false result does not
        // tell a missing button from a disabled one.
        return b != nullptr && !b->disabled;
    }
};

// ---------------------------------------------------------------------------------------------
// Bars

struct BarCase {
    const char* name;
    // Builds the window when its row is run and not when the table is made, so the rows do not
    // hold their windows open at the same time.
    std::function<CMessengerGump*(MessengerWindows&)> open;
    std::u16string title;
    // The complete set of buttons: a kind that is not listed here must be absent from the window.
    std::map<int32_t, int32_t> buttons;  // kind -> placement
    int32_t minWidth, minHeight;
};

TEST_F(MessengerWindows, EachWindowHasItsTitleBarAndMinimum) {
    List(ThreeMessages());
    Book(AddressBook());
    // The read, reply and forward rows open on message 30, so its body has to be in the store
    // before them.
    Body(30, u"Hi Bob");
    const std::vector<BarCase> cases = {
        {"main",
         [](MessengerWindows&) { return new CMessengerMainGump(0, 0, 100, 100); },
         u"LOADING",
         {{2, 0}, {0, 0}, {5, 5}},
         320,
         160},
        {"list",
         [](MessengerWindows&) { return new CMessageListGump(0, 0, 100, 100); },
         u"Messages",
         {{1, 0}, {2, 0}, {0, 0}, {12, 1}, {7, 6}, {9, 7}, {10, 8}, {8, 9}, {13, 5}},
         400,
         300},
        {"book",
         [](MessengerWindows&) { return new CAddressBookGump(nullptr, 0, 0, 100, 100); },
         u"Addresses",
         {{2, 0}, {0, 0}, {6, 1}, {9, 2}, {11, 5}},
         400,
         400},
        {"picker",
         [](MessengerWindows&) { return new CAddressPickerGump(nullptr, 0, 0, 100, 100); },
         u"Addresses",
         {{2, 0}, {0, 0}, {3, 1}, {4, 5}},
         400,
         200},
        {"new mail",
         [](MessengerWindows&) { return new CComposeMessageGump(nullptr, 0, 0, 1, 1, {}, -1, -1); },
         u"Send Message",
         {{1, 0}, {2, 0}, {0, 0}, {6, 1}, {4, 5}},
         450,
         300},
        {"reply",
         [](MessengerWindows&) { return new CComposeMessageGump(nullptr, 0, 0, 1, 1, {}, 30, -1); },
         u"Reply To Message",
         {{1, 0}, {2, 0}, {0, 0}, {14, 1}, {6, 4}, {4, 5}},
         450,
         300},
        {"forward",
         [](MessengerWindows&) { return new CComposeMessageGump(nullptr, 0, 0, 1, 1, {}, -1, 30); },
         u"Forward Message",
         {{1, 0}, {2, 0}, {0, 0}, {6, 1}, {4, 5}},
         450,
         300},
        {"program mail",
         [](MessengerWindows&) {
             return new CNewMessageGump(nullptr, 0, 0, 1, 1, false, u"gm@x", u"GM", false, true, {}, true, {}, {});
         },
         u"Send Message",
         {{1, 0}, {2, 0}, {0, 0}, {6, 1}, {4, 5}},
         450,
         300},
        {"read",
         [](MessengerWindows&) { return new CReadMessageGump(nullptr, 0, 0, 1, 1, 30); },
         u"Read Message",
         {{1, 0}, {2, 0}, {0, 0}, {7, 1}, {10, 3}, {8, 4}, {9, 5}},
         450,
         300},
        {"description",
         [](MessengerWindows&) { return new CEditDescriptionGump(nullptr, 0, 0, 1, 1, 11, u"Cid", u"friend"); },
         u"Edit Description",
         {{3, 1}, {4, 5}},
         150,
         75},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMessengerGump* w = c.open(*this);
        EXPECT_EQ(w->title, c.title);
        // Walks through all the kinds and not just the listed ones, so that a button too many
        // fails as well as one too few.
        for (int32_t kind = 0; kind < CMessengerGump::kButtonKinds; ++kind) {
            const auto it = c.buttons.find(kind);
            if (it == c.buttons.end()) {
                EXPECT_EQ(w->button(kind), nullptr) << "kind " << kind;
                continue;
            }
            ASSERT_NE(w->button(kind), nullptr) << "kind " << kind;
            EXPECT_EQ(w->placement(kind), it->second) << "kind " << kind;
        }
        // Every row opens at 100 by 100 or at 1 by 1, which is below its minimum in width. The
        // main window, for example, goes from 100 to 320.
        EXPECT_EQ(w->width, c.minWidth) << "a smaller size is raised to the minimum";
        EXPECT_EQ(w->height, c.minHeight);
        // The compose windows share the one CMessengerComposeBase::Instance, so each has to go
        // before the next row opens another.
        delete w;
    }
}

TEST_F(MessengerWindows, ButtonsOfOneBarSitWhereTheirPlacementsPutThem) {
    auto* w = new CMessageListGump(0, 0, 600, 400);
    // e = 10 (art 2602), button width 30, D6 = 600 - 20 - 180 - 10 = 390.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {kMessengerNewMessage, 15},         {kMessengerReply, 15 + 30 + 78},    {kMessengerDeleteCard, 15 + 60 + 156},
        {kMessengerForward, 15 + 90 + 234}, {kMessengerDelete, 15 + 120 + 312}, {kMessengerAddressBook, 600 - 30 - 15}};
    // Placements in the left group share out the 390 spare pixels in fifths of 78. With k from 0
    // to 4, the position is 15 + k * (30 + 78), which gives 15, 123, 231, 339 and 447. The address
    // book button is measured from the right edge instead: 600 - 30 - 15 = 555.
    for (const auto& [kind, x] : expected) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(w->button(kind)->x, x);
        // The buttons are 20 high and stand on the bottom edge, so their top is at 380.
        EXPECT_EQ(w->button(kind)->y, 400 - 20);
    }
    // The list box fills the window between the frame's halves, under the top row and above the bar.
    CMessageListBox* box = w->listBox();
    ASSERT_NE(box, nullptr);
    // Half of the frame's 10 is left free on either side, which makes the width 600 - 5 - 5 = 590.
    EXPECT_EQ(box->x, 5);
    EXPECT_EQ(box->y, 25);
    EXPECT_EQ(box->width, 590);
    // This comes to 350. From y = 25 the box reaches down to 375, which leaves 5 pixels above the
    // buttons at 380.
    EXPECT_EQ(box->height, 400 - 20 - 5 - 25);
}

// ---------------------------------------------------------------------------------------------
// Enabled buttons

TEST_F(MessengerWindows, TheMessageListEnablesCommandsBySelectionAndOpenCompose) {
    List(ThreeMessages());
    struct Case {
        std::vector<int32_t> select;
        bool composing;
        bool reply, forward, del, card, write;
    };
    // The order of the rows matters: the fourth opens the compose window and the fifth finds it
    // still open. The rows that are not composing close it again.
    const std::vector<Case> cases = {
        {{}, false, false, false, false, false, true},   {{30}, false, true, true, true, true, true},
        {{11, 12}, false, true, true, true, true, true}, {{30}, true, false, false, true, true, false},
        {{}, true, false, false, false, false, false},
    };
    // One list serves all the rows, so the buttons must follow each change of state in both
    // directions and not just be right on opening.
    CMessageListGump* list = OpenList();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.select.size() << " selected, composing " << c.composing);
        // Replaces the selection of the row before; an empty list selects nothing.
        list->listBox()->SelectMessages(c.select);
        if (c.composing && CMessengerComposeBase::Instance() == nullptr)
            new CComposeMessageGump(nullptr, 0, 0, 0, 0, {}, -1, -1);
        // Deleting a null pointer does nothing, so this also holds for rows in which no mail is
        // open.
        if (!c.composing) delete CMessengerComposeBase::Instance();
        // An open compose window switches off the three commands that would start another mail:
        // reply, forward and new. The two deletes depend on the selection alone, and two selected
        // messages do not stop a reply or a forward.
        EXPECT_EQ(Enabled(list, kMessengerReply), c.reply);
        EXPECT_EQ(Enabled(list, kMessengerForward), c.forward);
        EXPECT_EQ(Enabled(list, kMessengerDelete), c.del);
        EXPECT_EQ(Enabled(list, kMessengerDeleteCard), c.card);
        EXPECT_EQ(Enabled(list, kMessengerNewMessage), c.write);
        EXPECT_TRUE(Enabled(list, kMessengerAddressBook));
    }
}

TEST_F(MessengerWindows, TheAddressBookEnablesChangesOnlyForOrdinaryEntries) {
    Book(AddressBook());
    struct Case {
        std::u16string select;
        bool composing;
        bool write, changes;
    };
    // The row that opens a compose window comes last on purpose: nothing in this loop closes it,
    // so a row after it would still find it open.
    const std::vector<Case> cases = {
        {u"", false, false, false},
        {u"cid@x", false, true, true},
        {u"sys@x", false, true, false},
        {u"cid@x", true, false, true},
    };
    auto* book = new CAddressBookGump(nullptr, 0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.select.begin(), c.select.end()));
        if (c.select.empty())
            book->listBox()->ClearSelection();
        else
            book->listBox()->SelectAddress(c.select);
        if (c.composing && CMessengerComposeBase::Instance() == nullptr)
            new CComposeMessageGump(nullptr, 0, 0, 0, 0, {}, -1, -1);
        // Writing needs a selected entry and no open mail, and a system entry will do. Deleting
        // and editing need an ordinary entry and do not mind an open mail, as the last row shows.
        EXPECT_EQ(Enabled(book, kMessengerWrite), c.write);
        EXPECT_EQ(Enabled(book, kMessengerDeleteCard), c.changes);
        EXPECT_EQ(Enabled(book, kMessengerEditDescription), c.changes);
    }
}

TEST_F(MessengerWindows, SendIsEnabledOnlyWithARecipientAndAnEditedBody) {
    // Puts cid@x in the book but not nobody@x: a recipient address counts towards sending only
    // when the book has it, unless the window was opened with a fixed recipient.
    Book(AddressBook());
    struct Case {
        const char* name;
        std::function<CMessengerComposeBase*()> open;
        std::u16string typed;  // empty: the body stays as it opened
        bool sendable;
    };
    const std::vector<Case> cases = {
        {"no recipient", [] { return new CComposeMessageGump(nullptr, 0, 0, 0, 0, {}, -1, -1); }, u"hi", false},
        {"untouched body", [] { return new CComposeMessageGump(nullptr, 0, 0, 0, 0, u"cid@x", -1, -1); }, u"", false},
        {"recipient and body", [] { return new CComposeMessageGump(nullptr, 0, 0, 0, 0, u"cid@x", -1, -1); }, u"hi",
         true},
        {"unknown recipient", [] { return new CComposeMessageGump(nullptr, 0, 0, 0, 0, u"nobody@x", -1, -1); }, u"hi",
         false},
        {"fixed recipient",
         [] { return new CNewMessageGump(nullptr, 0, 0, 0, 0, false, u"gm@x", u"GM", false, true, {}, true, {}, {}); },
         u"hi", true},
        {"fixed recipient, untouched",
         [] { return new CNewMessageGump(nullptr, 0, 0, 0, 0, false, u"gm@x", u"GM", false, true, {}, true, {}, {}); },
         u"", false},
        {"recipient to pick",
         [] { return new CNewMessageGump(nullptr, 0, 0, 0, 0, true, {}, {}, false, true, {}, true, {}, {}); }, u"hi",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessengerComposeBase* w = c.open();
        // An empty text means that Type is not called at all. Typing an empty string would clear
        // the placeholder mark and so no longer be an untouched body.
        if (!c.typed.empty()) Type(w->bodyBox, c.typed);
        EXPECT_EQ(Enabled(w, kMessengerWrite), c.sendable);
        // Frees the shared compose slot for the window of the next row.
        delete w;
    }
}

TEST_F(MessengerWindows, TheReadWindowAndTheBackButtonFollowTheirState) {
    List(ThreeMessages());
    Body(30, u"Hi Bob");
    auto* read = new CReadMessageGump(nullptr, 0, 0, 0, 0, 30);
    EXPECT_TRUE(Enabled(read, kMessengerReply));
    // Merely being open is enough: the new mail has no recipient and no text, and still the read
    // window's Reply and Forward go off until it is closed.
    auto* compose = new CComposeMessageGump(nullptr, 0, 0, 0, 0, {}, -1, -1);
    EXPECT_FALSE(Enabled(read, kMessengerReply));
    EXPECT_FALSE(Enabled(read, kMessengerForward));
    delete compose;

    auto* main = new CMessengerMainGump(0, 0, 0, 0);
    EXPECT_TRUE(Enabled(main, kMessengerBack)) << "the home page is the first visited page";
    // With no current page there is nothing to go back to. The index is set by hand because the
    // history already holds the home page.
    VisitedAddressHistory::Get().current = -1;
    EXPECT_FALSE(Enabled(main, kMessengerBack));
}

// ---------------------------------------------------------------------------------------------
// Lines

TEST_F(MessengerWindows, TheBackButtonAlternatesBetweenTheNewestTwoPages) {
    auto* main = new CMessengerMainGump(0, 0, 0, 0);
    // Drops what opening the window queued, since each press below has to yield exactly one line.
    Sent();
    VisitedAddressHistory::Get().Add(u"http://x/link.htm");
    // Add is followed by setting the index by hand, so that the newest entry, the link, is the
    // current page when the presses begin.
    VisitedAddressHistory::Get().current = VisitedAddressHistory::Get().count - 1;
    std::vector<std::u16string> pages;
    // With the home page and the link as the two newest entries, the three presses ask for the
    // link, the home page and the link again. Back swaps between two pages and does not walk
    // further into the history.
    for (int i = 0; i < 3; ++i) {
        main->HandleButtonPress(kMessengerBack);
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        pages.push_back(sent[0]);
    }
    EXPECT_EQ(pages[0], u"/g http://x/link.htm");
    EXPECT_EQ(pages[1], u"/g " + std::u16string(u"http://messenger.invalid/default.htm"));
    EXPECT_EQ(pages[2], u"/g http://x/link.htm");
    // The window takes its title from the page's TITLE element, in place of the "LOADING" it opens
    // with.
    main->SetPage(u"<TITLE>Front</TITLE><BODY>hi</BODY>");
    EXPECT_EQ(main->title, u"Front");
    delete main;
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"ECHO: leaving"}) << "leaving while in the world";
}

TEST_F(MessengerWindows, AReadMessageIsMarkedReadAndAReplyCarriesExactHeaders) {
    List(ThreeMessages());
    Book(AddressBook());
    CMessageListGump* list = OpenList();
    list->listBox()->SelectMessages({30});
    // The store has no body for message 30 yet, so the command is held back and a request goes out
    // in place of a window.
    list->HandleButtonPress(kMessengerRead);
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"/r 30"}) << "the body is asked for first";
    EXPECT_EQ(CReadMessageGump::Instance(), nullptr);

    // The answer that was waited for opens the window. Its closing line with a lone full stop is
    // not part of the body, which is shown as "Hi Bob".
    GMChatHandleLine(u"/r  30\r\nX: y\r\n\r\nHi Bob\r\n.\r\n");
    CReadMessageGump* read = CReadMessageGump::Instance();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->number, 30);
    EXPECT_EQ(read->fromText, u"Cid");
    EXPECT_EQ(read->subjectText, u"For Bob");
    ASSERT_TRUE(read->bodyBox->document);
    EXPECT_EQ(read->bodyBox->document->runs[0]->text, u"Hi Bob");
    // Message 30 was listed as unread, so showing it tells the service and also sets the value in
    // the store, without waiting for a new list.
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"/j 30 1"});
    MessengerMessage m;
    ASSERT_TRUE(MessageStore::GetMessage(30, m));
    EXPECT_NE(m.readValue, 0);

    read->HandleButtonPress(kMessengerReply);
    auto* reply = qxtest::WindowAs<CComposeMessageGump>(CMessengerComposeBase::Instance());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->title, u"Reply To Message");
    // The description comes from the address book, where Cid is "friend", and not from the
    // message's own From field, which says "f".
    EXPECT_EQ(reply->toText, u"Cid (friend)");
    EXPECT_EQ(reply->fromText, u"Zed of Isle");
    EXPECT_TRUE(reply->quote);
    // Clears the lines queued so far, so that the check after sending sees the mail alone.
    Sent();
    Type(reply->bodyBox, u"Thanks");
    // The quote is on when a reply opens, so this one press turns it off. That is why the sent
    // body is just "Thanks" with nothing of the original below it.
    reply->HandleButtonPress(kMessengerQuote);  // without the quote
    reply->HandleButtonPress(kMessengerWrite);
    // The mail goes out as one queued line with CR LF inside it: the fields, an empty line, then
    // the body.
    EXPECT_EQ(Sent(), std::vector<std::u16string>{
                          u"/x\r\nTo: <cid@x> \"Cid\" (friend)\r\nFrom: <77@messenger.invalid> \"Zed of Isle\"\r\n"
                          u"Subject: Re: For Bob\r\n\r\nThanks"});
    EXPECT_EQ(CMessengerComposeBase::Instance(), nullptr) << "the window closes once sent";
}

TEST_F(MessengerWindows, BodiesAreShownAndQuotedWithPlainLineFeeds) {
    List(ThreeMessages());
    Book(AddressBook());
    // The text mixes all three kinds of line end. CR LF counts as one break and not two, so each
    // of them becomes a single line feed.
    Body(30, u"one\r\ntwo\rthree\n");
    auto* read = new CReadMessageGump(nullptr, 0, 0, 0, 0, 30);
    ASSERT_TRUE(read->bodyBox->document);
    EXPECT_EQ(read->bodyBox->document->runs[0]->text, u"one\ntwo\nthree\n");
    auto* fwd = new CComposeMessageGump(read, 0, 0, 0, 0, {}, -1, 30);
    ASSERT_TRUE(fwd->bodyBox->document);
    // The quoted text need not be in the first run of the document, so the runs are joined before
    // the search.
    std::u16string all;
    for (const auto& run : fwd->bodyBox->document->runs) all += run->text;
    EXPECT_EQ(all.find(u'\r'), std::u16string::npos);
    EXPECT_NE(all.find(u"one\ntwo\nthree"), std::u16string::npos);
}

TEST_F(MessengerWindows, UserTextCannotForgeHeaderFieldsOrAddressLines) {
    Book(u"<cid@x> \"Cid\" (friend)\r\n");
    auto* compose = new CComposeMessageGump(nullptr, 0, 0, 0, 0, u"cid@x", -1, -1);
    // The line break would start a second To field if it were sent as typed. It is taken out, and
    // the rest stays as harmless text within the subject: "HiTo: <all@x>".
    Type(compose->subjectBox, u"Hi\r\nTo: <all@x>");
    // A break in the body is kept, since it comes after the empty line that ends the header
    // fields.
    Type(compose->bodyBox, u"line one\r\nline two");
    compose->HandleButtonPress(kMessengerWrite);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The empty line directly after the subject is part of the search, so a further field between
    // the subject and the body would fail the test.
    EXPECT_NE(sent[0].find(u"\r\nSubject: HiTo: <all@x>\r\n\r\nline one\r\nline two"), std::u16string::npos)
        << std::string(sent[0].begin(), sent[0].end());

    auto* book = new CAddressBookGump(nullptr, 0, 0, 0, 0);
    book->listBox()->SelectAddress(u"cid@x");
    book->HandleButtonPress(kMessengerEditDescription);
    // Brackets delimit the description in an address line, so they are taken out along with the
    // line break: "pal) (x\r\n" becomes "pal x".
    EXPECT_TRUE(book->HandleCommandText(kMessengerEditDescription, u"pal) (x\r\n"));
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"/a <77@messenger.invalid> <cid@x> \"Cid\" (pal x)"});
    AddressBookEntry e;
    // The store must hold the same cleaned text as the line that was sent, or the book would show
    // something other than what the service was told.
    ASSERT_TRUE(MessageStore::GetAddress(u"cid@x", e));
    EXPECT_EQ(e.description, u"pal x");
}

TEST_F(MessengerWindows, OnlyTheRequestedBodyOpensAWindow) {
    List(ThreeMessages());
    CMessageListGump* list = OpenList();
    list->listBox()->SelectMessages({30});
    list->HandleButtonPress(kMessengerReply);
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"/r 30"});
    // A body for message 12 arrives while the window waits for message 30. It must neither open a
    // reply nor use up the request, as the next answer still has to open one.
    GMChatHandleLine(u"/r  12\r\nX: y\r\n\r\nfor Ann");
    EXPECT_EQ(CMessengerComposeBase::Instance(), nullptr) << "another message's body";
    GMChatHandleLine(u"/r  30\r\nX: y\r\n\r\nfor Bob");
    auto* reply = qxtest::WindowAs<CComposeMessageGump>(CMessengerComposeBase::Instance());
    ASSERT_NE(reply, nullptr);
    // The reply takes its place and width from the message list that asked for it.
    EXPECT_EQ(reply->x, 0);
    EXPECT_EQ(reply->width, list->width);
    EXPECT_EQ(reply->title, u"Reply To Message");
    // The request was used up by the first answer, so the same body coming again leaves the open
    // reply alone and does not replace it.
    GMChatHandleLine(u"/r  30\r\nX: y\r\n\r\nfor Bob");
    EXPECT_EQ(CMessengerComposeBase::Instance(), reply) << "the request was answered once";
}

// ---------------------------------------------------------------------------------------------
// The chosen message, not a position in the store

struct StaleCase {
    const char* name;
    // Opens the window and asks the question (or whatever the command needs).
    std::function<void(MessengerWindows&)> choose;
    // What changes the store between the choice and the answer.
    std::function<void()> between;
    // The answer.
    std::function<void()> answer;
    // What the answer should send, in this order. The lines that choosing queued are dropped
    // before and do not count.
    std::vector<std::u16string> lines;
    // Compared as a set, so a row may give the numbers in any order.
    std::vector<int32_t> left;  // the message numbers left in the store
};

TEST_F(MessengerWindows, CommandsActOnTheChosenMessageAfterTheStoreMoved) {
    // A list in which a new message to Aaron sorts first: every position moves down by one.
    const std::u16string shifted = Listed(5, u"Aaron", u"fay@x", u"Fay", u"New", u'0') + ThreeMessages();
    // A new list without message 30. The answer must then send nothing, and above all must not
    // fall on message 11, which has taken the first position.
    const std::u16string without30 = Listed(11, u"Ann", u"dee@x", u"Dee", u"Old news", u'1');
    // Looks the question up when the answer is given, so it also shows that the question is still
    // there after the store has changed under it. A failed ASSERT leaves the lambda only, and the
    // checks after it still run.
    auto answerList = [] {
        CMessengerConfirmGump* q = QuestionIn(CMessageListGump::Instance());
        ASSERT_NE(q, nullptr);
        q->HandleButtonPress(kMessengerAnswer);
    };
    auto answerRead = [] {
        CMessengerConfirmGump* q = QuestionIn(CReadMessageGump::Instance());
        ASSERT_NE(q, nullptr);
        q->HandleButtonPress(kMessengerAnswer);
    };
    // Returns a function that holds its own copies of the numbers and the command, because the
    // table runs it long after this call has ended.
    auto chooseInList = [](std::vector<int32_t> numbers, int32_t command) {
        return [numbers, command](MessengerWindows& t) {
            CMessageListGump* list = t.OpenList();
            list->listBox()->SelectMessages(numbers);
            list->HandleButtonPress(command);
        };
    };
    const std::vector<StaleCase> cases = {
        {"delete after a new list",
         chooseInList({30}, kMessengerDelete),
         [&] { List(shifted); },
         answerList,
         {u"/o 30"},
         {5, 11, 12}},
        {"delete after the message went",
         chooseInList({30}, kMessengerDelete),
         [&] { List(without30); },
         answerList,
         {},
         {11}},
        {"delete two after a new list",
         chooseInList({11, 30}, kMessengerDelete),
         [&] { List(shifted); },
         answerList,
         {u"/o 11", u"/o 30"},
         {5, 12}},
        {"delete after a neighbour was deleted",
         chooseInList({30}, kMessengerDelete),
         [] { MessageStore::DeleteMessageNumber(11); },
         answerList,
         {u"/o 30"},
         {12}},
        {"greeting card after a new list",
         chooseInList({30}, kMessengerDeleteCard),
         [&] { List(shifted); },
         answerList,
         {u"/v <cid@x> \"Cid\" (friend)", u"/s "},
         {5, 11, 12}},
        {"read window delete after a new list",
         [](MessengerWindows&) {
             // The read window is opened directly and not through the list's Read command, so the
             // body has to be stored first for the message to be shown.
             MessageStore::StoreMessageBody(u"30\r\nX: y\r\n\r\nbody");
             auto* read = new CReadMessageGump(nullptr, 0, 0, 0, 0, 30);
             read->HandleButtonPress(kMessengerDelete);
         },
         [&] { List(shifted); },
         answerRead,
         {u"/o 30"},
         {5, 11, 12}},
        {"read window delete after the message went",
         [](MessengerWindows&) {
             // As in the row above, the window opens directly on a stored body. This time the new
             // list lacks message 30, so the answer has nothing left to delete.
             MessageStore::StoreMessageBody(u"30\r\nX: y\r\n\r\nbody");
             auto* read = new CReadMessageGump(nullptr, 0, 0, 0, 0, 30);
             read->HandleButtonPress(kMessengerDelete);
         },
         [&] { List(without30); },
         answerRead,
         {},
         {11}},
        {"reply from the read window after a delete moved it",
         [](MessengerWindows&) {
             // This row asks no question. Once 11 is deleted, message 30 sits at another position
             // in the store, and the line that the Reply press sends must still name 30.
             MessageStore::StoreMessageBody(u"30\r\nX: y\r\n\r\nbody");
             new CReadMessageGump(nullptr, 0, 0, 0, 0, 30);
         },
         [] { MessageStore::DeleteMessageNumber(11); },
         [] { CReadMessageGump::Instance()->HandleButtonPress(kMessengerReply); },
         {u"/j 30 1"},
         {12, 30}},
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the full list and book, as the row before has changed them.
        List(ThreeMessages());
        Book(AddressBook());
        c.choose(*this);
        // Empties the queue after the choice, so that just the change in the store and the answer
        // count towards the lines.
        Sent();
        c.between();
        c.answer();
        EXPECT_EQ(Sent(), c.lines);
        std::vector<int32_t> left;
        // Reads the store by position to learn what is really there, which also catches a wrong
        // neighbour that was deleted in place of the chosen message.
        for (int32_t i = 0; i < MessageStore::MessageCount(); ++i) {
            MessengerMessage m;
            if (MessageStore::GetMessageAt(i, m)) left.push_back(m.number);
        }
        EXPECT_EQ(std::set<int32_t>(left.begin(), left.end()), std::set<int32_t>(c.left.begin(), c.left.end()));
        // The slots keep their windows between rows, so all of them are closed here. A slot that
        // is empty gives null, and deleting null does nothing.
        delete CMessageListGump::Instance();
        delete CReadMessageGump::Instance();
        delete CMessengerComposeBase::Instance();
        // Closing the message list queues "/y ", which must not turn up among the lines of the
        // next row.
        Sent();
    }
}

TEST_F(MessengerWindows, AReplyOpenedAfterTheStoreMovedQuotesTheChosenMessage) {
    List(ThreeMessages());
    Book(AddressBook());
    Body(30, u"Hi Bob");
    auto* read = new CReadMessageGump(nullptr, 0, 0, 0, 0, 30);
    // Puts message 5 ahead of the others, so the position at which the read window found message
    // 30 now belongs to another message.
    List(Listed(5, u"Aaron", u"fay@x", u"Fay", u"New", u'0') + ThreeMessages());
    // Stored again because List empties the store, bodies included; without it there would be no
    // text for the forward to carry.
    Body(30, u"Hi Bob");
    read->HandleButtonPress(kMessengerForward);
    CMessengerComposeBase* fwd = CMessengerComposeBase::Instance();
    ASSERT_NE(fwd, nullptr);
    EXPECT_EQ(fwd->title, u"Forward Message");
    ASSERT_TRUE(fwd->subjectBox->document);
    // The subject is that of message 30. Had the window kept a position, a neighbour's subject
    // would stand here.
    EXPECT_EQ(fwd->subjectBox->document->runs[0]->text, u"Fwd: For Bob");
}

TEST_F(MessengerWindows, TheAddressBookActsOnTheChosenAddressAfterANewBook) {
    Book(AddressBook());
    struct Case {
        const char* name;
        int32_t command;
        std::u16string newBook;
        std::vector<std::u16string> lines;
    };
    const std::vector<Case> cases = {
        {"delete card after a new book",
         kMessengerDeleteCard,
         u"<abe@x> \"Abe\" (a)\r\n" + AddressBook(),
         {u"/v <cid@x> \"Cid\" (friend)", u"/s "}},
        {"delete card after the entry went", kMessengerDeleteCard, u"<abe@x> \"Abe\" (a)\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from the full book, since the row before has replaced it and deleted
        // from it.
        Book(AddressBook());
        auto* book = new CAddressBookGump(nullptr, 0, 0, 0, 0);
        book->listBox()->SelectAddress(u"cid@x");
        book->HandleButtonPress(c.command);
        CMessengerConfirmGump* q = QuestionIn(book);
        ASSERT_NE(q, nullptr);
        Sent();
        // Changes the book while the question is open. In the first row Abe goes in ahead of Cid
        // and moves him down; in the second Cid is no longer there.
        Book(c.newBook);
        q->HandleButtonPress(kMessengerAnswer);
        // With Cid still in the book the delete names him, although his position has changed, and
        // then asks for the list again. With Cid gone nothing is sent, not even for Abe, who is
        // now the first entry.
        EXPECT_EQ(Sent(), c.lines);
        // Holds in both rows for different reasons: in the first the answer deleted the entry, in
        // the second the new book came without it.
        EXPECT_EQ(MessageStore::FindAddress(u"cid@x"), -1);
        delete book;
    }
}

// ---------------------------------------------------------------------------------------------
// Closing an unsent mail

TEST_F(MessengerWindows, ClosingAnEditedMailAsksFirst) {
    Book(AddressBook());
    enum class How { CloseButton, RightClick, Cancel };
    struct Case {
        const char* name;
        bool newMessage;
        bool edited;
        How how;
        bool asks;
    };
    // The third row is the exception: Cancel asks even when nothing was typed, while the close
    // button and a right click then close the window straight away.
    const std::vector<Case> cases = {
        {"compose, untouched, close button", false, false, How::CloseButton, false},
        {"compose, untouched, right click", false, false, How::RightClick, false},
        {"compose, untouched, cancel", false, false, How::Cancel, true},
        {"compose, edited, close button", false, true, How::CloseButton, true},
        {"compose, edited, right click", false, true, How::RightClick, true},
        {"compose, edited, cancel", false, true, How::Cancel, true},
        {"new message, untouched, right click", true, false, How::RightClick, false},
        {"new message, edited, close button", true, true, How::CloseButton, true},
        {"new message, edited, right click", true, true, How::RightClick, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessengerComposeBase* w = c.newMessage
                                       ? static_cast<CMessengerComposeBase*>(new CNewMessageGump(
                                             nullptr, 0, 0, 0, 0, false, u"gm@x", u"GM", false, true, {}, true, {}, {}))
                                       : new CComposeMessageGump(nullptr, 0, 0, 0, 0, u"cid@x", -1, -1);
        if (c.edited) Type(w->bodyBox, u"draft");
        switch (c.how) {
        case How::CloseButton: {
            CButtonGump* close = w->button(kMessengerClose);
            ASSERT_NE(close, nullptr);
            // Calls the button's own callback, as a click on it would, because HandleButtonPress
            // with Cancel takes the path that asks in any case.
            close->callback(w);
            break;
        }
        case How::RightClick: w->OnRButtonUp(5, 5); break;
        case How::Cancel: w->HandleButtonPress(kMessengerCancel); break;
        }
        if (!c.asks) {
            EXPECT_FALSE(Live(w)) << "nothing to lose: the window goes";
            continue;
        }
        ASSERT_TRUE(Live(w));
        CMessengerConfirmGump* q = QuestionIn(w);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->messageText, u"You have not sent this message. Are you sure you want to discard it?");
        // Asking again does not stack questions.
        w->HandleButtonPress(kMessengerCancel);
        int questions = 0;
        // Counts all the children that carry the tag. QuestionIn stops at the first one and would
        // not notice a second.
        for (CGump* g = w->firstChild; g != nullptr; g = g->nextSibling)
            questions += std::string(g->nameTag) == "MessengerConfirm";
        EXPECT_EQ(questions, 1);
        // Cancel on the question means no: it ends the question and leaves the mail open, so the
        // next Cancel on the mail can ask afresh.
        q->HandleButtonPress(kMessengerCancel);
        EXPECT_TRUE(Live(w)) << "no: the mail stays";
        w->HandleButtonPress(kMessengerCancel);
        // Looks the question up again, since the one that q points to has been answered and this
        // is a new one.
        QuestionIn(w)->HandleButtonPress(kMessengerAnswer);
        EXPECT_FALSE(Live(w)) << "yes: the mail is thrown away";
        EXPECT_EQ(CMessengerComposeBase::Instance(), nullptr);
    }
    EXPECT_TRUE(Sent().empty()) << "nothing is sent by closing";
}

TEST_F(MessengerWindows, TheMessageListTakesItsWindowsWithItAndSaysSo) {
    List(ThreeMessages());
    Book(AddressBook());
    Body(30, u"Hi");
    CMessageListGump* list = OpenList();
    // Opened with the list as its first argument, unlike in most tests here, so that it belongs to
    // the list and goes with it.
    auto* read = new CReadMessageGump(list, 0, 0, 0, 0, 30);
    list->HandleButtonPress(kMessengerNewMessage);
    list->HandleButtonPress(kMessengerAddressBook);
    CMessengerComposeBase* compose = CMessengerComposeBase::Instance();
    ASSERT_NE(compose, nullptr);
    compose->HandleButtonPress(kMessengerChooseRecipient);
    CAddressPickerGump* picker = CAddressPickerGump::Instance();
    ASSERT_NE(picker, nullptr);
    // A press would normally bring the mail forward and hide the picker that it is waiting for.
    compose->OnLButtonDown(5, 5);
    EXPECT_EQ(CGumpManager::GetFrontGump(), picker) << "a press on the mail keeps its picker in front";
    picker->listBox()->SelectAddress(u"eve@x");
    picker->HandleButtonPress(kMessengerAnswer);
    // The choice is kept as an address, while the box shows the entry's name and description.
    EXPECT_EQ(compose->recipientAddress, u"eve@x");
    ASSERT_TRUE(compose->recipientBox->document);
    EXPECT_EQ(compose->recipientBox->document->runs[0]->text, u"Eve (neighbour)");
    Sent();
    // Fetched while the list is still there; after the delete the slot could no longer tell which
    // book had been open.
    CAddressBookGump* book = CAddressBookGump::Instance();
    delete list;
    EXPECT_FALSE(Live(read));
    EXPECT_FALSE(Live(compose));
    EXPECT_FALSE(Live(book));
    // However many windows go with it, closing the list sends the one line "/y " and nothing for
    // the mail that was left unsent.
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"/y "});
    // No request is left waiting, so a body that arrives late finds no command to carry out and
    // opens no window.
    EXPECT_EQ(PendingMessageRequest().command, -1);
}

TEST_F(MessengerWindows, AProgramMailForTheUserOpensOverTheListAndSendsItsFixedRecipient) {
    // The first attempt has no message list to open over and is dropped, not kept for later: after
    // the list is opened, the mail appears through the second call.
    ComposeMessengerMail(false, u"gm@x", u"GM", false, true, u"Help", true, {}, u"Help Email", nullptr);
    EXPECT_EQ(CMessengerComposeBase::Instance(), nullptr) << "no message list: nowhere to open";
    CMessageListGump* list = OpenList();
    // The name contains a quote and brackets, the marks that delimit the parts of an address line.
    // They are taken out, so the To field below reads "GM x".
    ComposeMessengerMail(false, u"gm@x", u"GM \"(x)", false, true, u"Help", true, {}, u"Help Email", nullptr);
    auto* mail = GumpCast<CNewMessageGump>(CMessengerComposeBase::Instance());
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->title, u"Help Email");
    EXPECT_EQ(mail->width, list->width);
    EXPECT_EQ(mail->x, 0);
    // A fixed recipient cannot be changed, so the window has no box for one. The To field is
    // filled from the address and name that were passed in.
    EXPECT_EQ(mail->recipientBox, nullptr);
    Type(mail->bodyBox, u"It broke");
    mail->HandleButtonPress(kMessengerWrite);
    EXPECT_EQ(Sent(), std::vector<std::u16string>{u"/x\r\nTo: <gm@x> \"GM x\" (dummy)\r\nFrom: "
                                                  u"<77@messenger.invalid> \"Zed of Isle\"\r\nSubject: Help\r\n\r\n"
                                                  u"It broke"});
}

// ---------------------------------------------------------------------------------------------
// On the install's own art and fonts

// The windows drawn with the frame art and the unicode fonts the install writer makes, read back
// from the text drawing's record: the lines each window wrote into its frame.
class MessengerOnTheInstall : public MessengerWindows {
protected:
    void SetUp() override {
        MessengerWindows::SetUp();
        // Takes away the sizes that the base class has just installed, so that the layout uses
        // those of the art written below.
        GumpArtTestSeam().size = nullptr;
        // The art is written and loaded once for the whole test process, because the copy in
        // memory stays there between tests.
        static bool loaded = false;
        if (!loaded) {
            // The process number in the name keeps test processes that run at the same time out of
            // each other's files.
            const auto dir =
                std::filesystem::temp_directory_path() / ("qx_messenger_gumps_" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            ASSERT_TRUE(mkdata::WriteGumpArt(dir.string()));
            qxgfxtest::MemoryDataFiles::Get().Load(ArtFiles::kGumpIndex, dir / mkdata::gfx::kGumpIndexFile,
                                                   dir / mkdata::gfx::kGumpFile);
            // The files can go at once, as the tests read from the copy held by MemoryDataFiles.
            std::filesystem::remove_all(dir);
            loaded = true;
        }
        // Set for each test and not just on the first load, since TearDown takes the source away
        // again.
        SetDataItemSource(&qxgfxtest::MemoryDataFiles::Source);
        for (int32_t i = 0; i < 3; ++i) {
            fonts[i] = mkdata::MakeUnifont(i);
            ASSERT_FALSE(fonts[i].empty());
            // The font bytes are members of the fixture, so they remain in place until TearDown
            // has called UnicodeResetFonts.
            UnicodeSetFontData(i, fonts[i].data(), fonts[i].size());
        }
        textrec::Start();
    }
    void TearDown() override {
        textrec::Stop();
        UnicodeResetFonts();
        SetDataItemSource(nullptr);
        MessengerWindows::TearDown();
    }

    // Returns the texts that were drawn into this window's own frame. The record holds the runs of
    // every target since Start, so they are told apart by the pixels they went to. A window
    // without a painted block gives an empty list.
    static std::vector<textrec::TextRun> LinesOf(CMessengerGump* w) {
        std::vector<textrec::TextRun> lines;
        // A window paints its frame when it is first drawn: the frame's texts are those of that
        // paint.
        uint16_t* block = w->PaintedBlock();
        // PaintedBlock above must be called before the record is read, since the call may be what
        // paints the frame and adds its lines.
        const uint16_t* frame = block != nullptr ? PixelBlockPixels(block) : nullptr;
        for (const textrec::TextRun& r : textrec::Runs())
            if (frame != nullptr && r.target == frame) lines.push_back(r);
        return lines;
    }
    static int32_t ArtWidth(int32_t art) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(art, w, h);
        return w;
    }
    // The height of the piece of art that follows the first one of the frame; the tests take it as
    // the lower edge of the title row.
    static int32_t TopRow() {
        int32_t w = 0, h = 0;
        GetGumpArtSize(CMessengerGump::kFrameArt + 1, w, h);
        return h;
    }

    std::vector<uint8_t> fonts[3];
};

TEST_F(MessengerOnTheInstall, TheGMsChatRequestWrapsInTwoLinesInsideItsFrameAboveItsAnswers) {
    // The box the service's request opens, asked for at 150 by 100; a notice of the same size.
    // Each grows as far as its words need to stand clear of the frame's sides and of the buttons.
    struct Case {
        const char* name;
        std::function<CMessengerGump*()> open;
        std::vector<std::u16string> lines;
    };
    const std::vector<Case> cases = {
        {"request",
         [] {
             return new CMessengerConfirmGump(nullptr, 0, 0, 150, 100, CMessengerConfirmGump::kOpenGMChat,
                                              u"A GM is requesting a chat session.");
         },
         {u"A GM is requesting", u"a chat session."}},
        {"ended",
         [] { return new CMessengerNoticeGump(nullptr, 0, 0, 150, 100, 0, u"The GM has ended this chat session."); },
         {u"The GM has ended", u"this chat session."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessengerGump* box = c.open();
        const std::vector<textrec::TextRun> lines = LinesOf(box);
        // Stops the test when the counts differ, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            std::u16string text = lines[i].text;
            while (!text.empty() && text.back() == u' ') text.pop_back();  // a blank the line ends on
            EXPECT_EQ(text, c.lines[i]);
            // A line can hold the right words and still have lost some of its pixel rows, so
            // clipping is checked separately.
            EXPECT_FALSE(lines[i].cut);
            EXPECT_GE(lines[i].layout.top, TopRow()) << "below the frame's top row";
            const int32_t margin = CMessengerGump::kTextMargin;
            // The frame art's side pieces differ in number, +3 on the left and +5 on the right, so
            // each side is measured by its own width plus the margin.
            EXPECT_GE(lines[i].layout.left, ArtWidth(CMessengerGump::kFrameArt + 3) + margin) << "line " << i;
            EXPECT_LE(lines[i].layout.right, box->width - ArtWidth(CMessengerGump::kFrameArt + 5) - margin)
                << "line " << i;
            for (int32_t kind : {kMessengerAnswer, kMessengerCancel}) {
                const CButtonGump* b = box->button(kind);
                // A window need not have both buttons. A kind that is missing sets no limit on how
                // far down the text may reach.
                if (b == nullptr) continue;
                EXPECT_LE(lines[i].layout.bottom + margin, b->y) << "line " << i << ", kind " << kind;
            }
        }
        EXPECT_GE(box->width, 150);
        EXPECT_GE(box->height, 100);
        EXPECT_LE(box->width, 200) << "grown no further than its words need";
        EXPECT_LE(box->height, 140);
        // Grown about the place it was asked for.
        EXPECT_EQ(box->x, -(box->width - 150) / 2);
        EXPECT_EQ(box->y, -(box->height - 100) / 2);
        delete box;
    }
}

TEST_F(MessengerOnTheInstall, TitlesStandWholeInTheFramesTopRow) {
    List(ThreeMessages());
    Body(30, u"Hi Bob");
    const std::vector<std::pair<std::u16string, std::function<CMessengerGump*()>>> cases = {
        {u"Messages", [] { return new CMessageListGump(0, 0, 400, 300); }},
        {u"Read Message", [] { return new CReadMessageGump(nullptr, 0, 0, 450, 300, 30); }},
        {u"Reply To Message", [] { return new CComposeMessageGump(nullptr, 0, 0, 450, 300, {}, 30, -1); }},
        {u"Edit Description", [] { return new CEditDescriptionGump(nullptr, 0, 0, 250, 150, 11, u"Cid", u"friend"); }},
    };
    for (const auto& [title, open] : cases) {
        SCOPED_TRACE(std::string(title.begin(), title.end()));
        CMessengerGump* w = open();
        const std::vector<textrec::TextRun> lines = LinesOf(w);
        const textrec::TextRun* shown = nullptr;
        // Picks the title out of all the texts in the frame, which may hold labels and header
        // lines as well.
        for (const textrec::TextRun& r : lines)
            if (r.text == title) shown = &r;
        ASSERT_NE(shown, nullptr) << "the title is drawn";
        EXPECT_FALSE(shown->cut) << "no row of it clipped away";
        // The title has to end within the top row, or it would run into the window's contents.
        EXPECT_LE(shown->layout.bottom, TopRow());
        // Rules out a layout that fits the row just because it has next to no height.
        EXPECT_GT(shown->layout.Height(), 8);
        delete w;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Painting

// A window paints its frame when it is drawn or hit, not when it is made or laid out again.
// Whatever happened in between, the screen must show what a window painted at once shows, and
// a click before the first frame must find the window where its frame is.
TEST_F(MessengerWindows, AWindowShowsWhenDrawnWhatAWindowPaintedAtOnceShows) {
    List(ThreeMessages());
    Book(AddressBook());
    using Open = CMessengerGump* (*)();
    struct Case {
        const char* what;
        Open open;
        int32_t width, height;  // laid out again at this size after opening; 0: not
    };
    // The lambdas capture nothing, so they convert to the plain function pointer Open. The cast
    // gives all of them the same return type, which that conversion needs.
    const Open question = [] {
        return static_cast<CMessengerGump*>(
            new CMessengerConfirmGump(nullptr, 20, 30, 150, 100, 0, u"A GM is requesting a chat session."));
    };
    const Open notice = [] {
        return static_cast<CMessengerGump*>(
            new CMessengerNoticeGump(nullptr, 20, 30, 150, 100, 0, u"The GM has ended this chat session."));
    };
    const Open reply = [] {
        return static_cast<CMessengerGump*>(new CComposeMessageGump(nullptr, 20, 30, 400, 300, u"", 30, -1));
    };
    const Case cases[] = {
        {"a question", question, 0, 0},
        {"a question made larger", question, 260, 190},
        {"a notice", notice, 0, 0},
        {"a reply with its check box label", reply, 0, 0},
        {"a reply made smaller", reply, 330, 200},
    };
    BackBuffer& bb = TheBackBuffer();
    ASSERT_TRUE(bb.Create(800, 600));
    auto ground = [&bb] {
        // Fills the screen with a pattern of values from 1 to 1000. None is zero, and neighbouring
        // pixels mostly differ, so a pixel that the window leaves out or puts in the wrong place
        // shows up in the comparison.
        for (int32_t i = 0; i < bb.PixelCount(); ++i) bb.Pixels()[i] = uint16_t(1 + (i * 7) % 1000);
    };
    auto screen = [&bb] { return std::vector<uint16_t>(bb.Pixels(), bb.Pixels() + bb.PixelCount()); };
    const ScreenRect all{0, 0, 800, 600};
    // Runs every case twice, as the first thing to reach an unpainted window may be a frame or a
    // click, and either one has to find it painted.
    for (const bool click : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (click ? ", then a click" : ", then a frame"));
            int32_t hitX = -1, hitY = -1;
            if (click) {
                // A frame pixel of a twin painted at once, away from the children.
                CMessengerGump* twin = c.open();
                // Laid out the same way as the window under test, so that a pixel found in the
                // twin's frame is at the same place in the other.
                if (c.width > 0) twin->Relayout(c.width, c.height);
                uint16_t* block = twin->PaintedBlock();
                ASSERT_NE(block, nullptr);
                const int32_t w = PixelBlockWidth(block);
                // Stops at the first pixel that fits: both loops end once hitX is no longer
                // negative.
                for (int32_t y = 0; y < PixelBlockHeight(block) && hitX < 0; ++y)
                    for (int32_t x = 0; x < w && hitX < 0; ++x) {
                        bool onChild = false;
                        // Points over a visible child are passed over, since a hit there could
                        // come from the child and would say nothing about the frame.
                        for (CGump* child = twin->firstChild; child != nullptr; child = child->nextSibling)
                            onChild |= child->visible && x >= child->x && y >= child->y &&
                                       x < child->x + child->width && y < child->y + child->height;
                        // A zero pixel is a gap in the frame and would not do as a place to click.
                        if (!onChild && PixelBlockPixels(block)[size_t(y) * size_t(w) + size_t(x)] != 0) {
                            hitX = x;
                            hitY = y;
                        }
                    }
                // Deleted before the real window opens, because two replies cannot share the one
                // compose slot.
                delete twin;
                ASSERT_GE(hitX, 0) << "the frame has pixels away from the children";
            }
            CMessengerGump* window = c.open();
            if (c.width > 0) window->Relayout(c.width, c.height);
            if (click) {
                // Comes before the first Draw on purpose. The window has a frame to test against
                // just if the hit test sees to the painting itself.
                EXPECT_TRUE(window->HitTest(hitX, hitY)) << hitX << "," << hitY;
            }
            ground();
            // Kept so that the pixels which the window changed can be counted further down.
            const std::vector<uint16_t> before = screen();
            window->Draw(all);
            const std::vector<uint16_t> shown = screen();
            // The reference: the same window painted now, as it was painted at every layout.
            window->DrawFrame();
            // The same ground again, so that both drawings start alike and what lies outside or
            // shows through the window cannot make them differ.
            ground();
            window->Draw(all);
            // Compares within EXPECT_TRUE, so that a failure does not print two lists of 480,000
            // pixels.
            EXPECT_TRUE(shown == screen());
            size_t drawn = 0;
            for (size_t i = 0; i < shown.size(); ++i) drawn += shown[i] != before[i];
            // Two empty screens would also be equal, so the window must have changed a good number
            // of pixels.
            EXPECT_GT(drawn, 100u) << "the window is on the screen";
            // The check box's label is painted right of its box.
            if (CButtonGump* check = window->button(kMessengerCheck); check != nullptr && !window->checkLabel.empty()) {
                const uint16_t* px = PixelBlockPixels(window->frames[0]);
                const int32_t w = PixelBlockWidth(window->frames[0]);
                // The mask leaves the lower 15 bits of the colour, the form in which the label's
                // pixels are compared.
                const uint16_t ink = uint16_t(Options().chatColorInput & 0x7FFF);
                int32_t label = 0;
                // Looks at up to 20 rows from the top of the check box, fewer if the frame ends
                // before that, and from the box's right edge to the end of the frame.
                for (int32_t y = check->y; y < std::min(check->y + 20, PixelBlockHeight(window->frames[0])); ++y)
                    for (int32_t x = check->x + check->width; x < w; ++x)
                        label += px[size_t(y) * size_t(w) + size_t(x)] == ink;
                // A few pixels could match the colour by chance; more than ten are taken as a sign
                // that the label is there.
                EXPECT_GT(label, 10);
            }
            // Frees the compose slot for the next pass and leaves no window behind when the loop
            // ends.
            delete window;
        }
    bb.Release();
}
