// The messenger as the running client plays it: the whole program on a generated install (SDL's
// dummy video driver) against the loopback test shard and its mail service, input through the
// window procedure. The "Mail" macro key opens the message list, which asks for the list; the
// service's list shows Ann's two messages and Bob's one, and its NEW_ADDRESS notice is deleted
// and the address book asked for. Bob's message is opened with two clicks, read (and marked
// read), answered with a typed reply; then one of Ann's messages is deleted while a new list
// from the service moves every message of the store, and the chosen one still goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "chat/gm_chat_socket.h"
#include "chat/message_list_box.h"
#include "chat/message_store.h"
#include "chat/messenger_gump.h"
#include "chat/messenger_windows.h"
#include "core/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "gumps/text_manager.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "window_look.h"
#include "world/object_manager.h"

namespace {

// The bound for the whole scenario from start to exit, handed to RunProgram, which reports through
// seen.timedOut when it runs out. Single steps that need no network set tighter bounds of their
// own with Within.
constexpr auto kLimit = std::chrono::seconds(90);

// Builds one text line of macros.txt: a plus sign, then each UTF-16 code unit as two bytes, low
// byte first, then a plain two-byte CR LF. "Open Mail" has 9 units, so its line is 1 + 18 + 2 = 21
// bytes, and every second byte of the text is zero. The result must therefore stay a std::string
// with its length; passed on as a C string it would end after the 'O'.
std::string PlusLine(const std::u16string& text) {
    std::string out = "+";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xff));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out + "\r\n";
}

// Keeps the length: each code unit below 0x100 becomes one byte, any other a question mark. That
// is enough for comparing with plain literals and for printing failures, but a question mark in
// the result may stand for either.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x100 ? char(c) : '?');
    return out;
}

// The created header rows of the list, in order.
std::vector<std::string> Headers(CMessageListBox* box) {
    // The box hands out its headers in two runs, and joining them in this order gives the order
    // the test compares, so the two loops must not be swapped. The box must not be null.
    std::vector<std::string> out;
    for (CMessageGroupRowGump* row : box->HeadersBefore()) out.push_back(Narrow(row->text));
    for (CMessageGroupRowGump* row : box->HeadersAfter()) out.push_back(Narrow(row->text));
    return out;
}

// Matches the whole header text, count included. Once one of Ann's two messages is gone, "2
// Messages for Ann" finds nothing, because the header then reads "1 Message for Ann". Returns null
// when no header matches, which callers turn into a failed step.
CMessageGroupRowGump* HeaderRow(CMessageListBox* box, const std::string& text) {
    for (CMessageGroupRowGump* row : box->HeadersBefore())
        if (Narrow(row->text) == text) return row;
    for (CMessageGroupRowGump* row : box->HeadersAfter())
        if (Narrow(row->text) == text) return row;
    return nullptr;
}

// Looks the row up by message number and not by its place, since a new list from the service moves
// the places. Null means there is no such row now, so waits can poll it, both for a group that is
// opening and for a row that should vanish.
CMessageRowGump* MessageRow(CMessageListBox* box, int32_t number) {
    for (CMessageRowGump* row : box->MessageRows())
        if (row->messageNumber == number) return row;
    return nullptr;
}

// The point is worked out at the moment of the call, so it belongs right before the click or move
// that uses it. The gump must not be null.
qxtest::Point Middle(CGump* g) { return qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2); }

// A tooltip without text gives a null pointer here, which becomes an empty string, so the waits
// below only have to test for empty.
std::u16string ShownTooltip() {
    const CWideString& text = gumpdraw::ShownTooltipText();
    return text.GetText() ? std::u16string(text.GetText()) : std::u16string();
}

// Whether one of the newest journal lines reads `text`.
bool RecentJournalLine(const char* text) {
    // Walks back from the newest line and looks at 20 lines at most. Unicode lines are never a
    // match but still count toward the 20, so call this soon after the line is expected.
    int n = 0;
    for (const JournalLine* l = TextManager::Newest(); l != nullptr && n < 20; l = l->prev, ++n)
        if (!l->unicode && l->text == text) return true;
    return false;
}

// What the steps read while the client runs, kept for the checks made after it has exited, when
// its windows can no longer be asked. The defaults of the flags and strings the test requires are
// the failing values, so a step that is never reached shows up as a failed check.
struct Seen {
    bool timedOut = false;
    std::vector<std::string> headers, headersAfterDelete;
    std::u16string readBody;
    std::u16string mail;
    std::u16string sender;
    int32_t account = -1;
    bool rowGone = false;
    // True only if Aaron's message stands at index 0 of the store; merely being present is not
    // enough.
    bool aaronArrived = false;
    bool sentToldToUser = false;
    bool composeClosed = false;
    std::u16string minimizeTip, closeTip;
    qxtest::WindowLook listLook;
    std::string where;  // where the scenario stopped
};

// SetUp prepares the install and the shard, Run plays the scenario and fills a Seen, and the
// Service helpers search the lines the mail service received. The service outlives the client's
// run, so the helpers work both inside a step and in the test body afterwards.
class LiveMessenger : public qxtest::ClientOnShard {
protected:
    // The order matters. The base class comes first, and the messenger's port can only be asked
    // for once StartShard has run. Both files must be written before Run starts the client. A
    // fatal assertion leaves only the function it stands in, hence the HasFatalFailure checks
    // after each call that may contain one.
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        // Binds the macro to the key that Run presses later; the two must be changed together.
        install.write("macros.txt", "F10 0 0 0\r\n" + PlusLine(u"Open Mail") + "########\r\n");
        testshard::ShardOptions o = TesterShard();
        o.messenger = true;
        o.stillTown = true;
        StartShard(o, 120000);
        if (HasFatalFailure()) return;
        // Bob's message has a body here (the mailbox's DEAD answer is another test's).
        shard->messenger()->mailbox().GiveBody(testshard::ShardMailbox::kDeadNumber,
                                               u"Dear Bob,\r\nthe bridge is mended.\r\n.\r\n");
        // The whole file is read, one line is added at its end and all of it is written back, so
        // the settings already there survive. The inner scope closes the reading stream before the
        // same file is written, and binary mode leaves the line ends as they are.
        std::string login;
        {
            std::ifstream in(install.str() + "/login.cfg", std::ios::binary);
            login.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        login += "MessengerPort=" + std::to_string(shard->messenger()->port()) + "\r\n";
        install.write("login.cfg", login);
    }

    std::vector<std::string> ServiceLines() const { return shard->messenger()->Lines(); }
    // Compares whole lines, so the trailing space in "/s " and "/b " counts. A line once received
    // stays in the record: true says that it came at some time, not that it came just now or only
    // once.
    bool ServiceGot(const std::string& line) const {
        // One local copy, because both iterators must come from the same vector; two calls of
        // ServiceLines would give two.
        const std::vector<std::string> lines = ServiceLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t ServiceCount(const std::string& line) const {
        const std::vector<std::string> lines = ServiceLines();
        return size_t(std::count(lines.begin(), lines.end(), line));
    }

    // Each step waits for its condition and then runs its action, after which the next step's wait
    // begins. The lambdas capture locals by reference, which holds because RunProgram returns
    // before Run does. Actions that find a window missing call Fail and return, so that they never
    // go on to use a null pointer.
    int Run(Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::Scenario s;
        const qxtest::TextRecording recording;
        // The windows are looked up afresh at each use. They can close between two steps, so no
        // gump pointer is kept from one step to the next.
        auto list = [] { return CMessageListGump::Instance(); };
        auto box = [] {
            CMessageListGump* l = CMessageListGump::Instance();
            return l != nullptr ? l->listBox() : nullptr;
        };
        // The question is a child of the list window and is known by its name tag. The result is
        // null when the list window is gone or no question is open; with several, the last child
        // found wins.
        auto question = [&]() -> CMessengerConfirmGump* {
            CMessengerConfirmGump* q = nullptr;
            for (CGump* c = list() != nullptr ? list()->firstChild : nullptr; c != nullptr; c = c->nextSibling)
                if (std::string(c->nameTag) == "MessengerConfirm") q = qxtest::WindowAs<CMessengerConfirmGump>(c);
            return q;
        };
        // A few passes drawn after the step before.
        const auto settled = [] { return qxtest::Passes(4); };

        s.CaptureFrames();
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld());
        // Both ends are checked, since the client may see its socket connected before the service
        // has counted it as a client.
        s.Step("the messenger's socket", qxtest::Network("the chat socket and the service's client", [&] {
                   return IsGMChatSocketConnected() && shard->messenger()->clients() != 0;
               }));
        s.Step("press the mail key", settled(), [] { qxtest::PostKey(qxp::VK_F10, 0); });
        s.Step("the list",
               qxtest::Network("the list window, its list and the address book",
                               [&] {
                                   // Seeing "/b " at the service proves only the request. The
                                   // address count shows that the answer has arrived too, which
                                   // the reply needs for its recipient. The null check on the box
                                   // also covers the use of box() in the action.
                                   return box() != nullptr && MessageListState() == 2 && ServiceGot("/b ") &&
                                          MessageStore::AddressCount() != 0;
                               }),
               [&] {
                   // Read while no group has been opened yet. The pointer then goes to the lower
                   // right, and the next step lets four passes go by before it looks at the
                   // window.
                   seen.headers = Headers(box());
                   qxp::TranslateMouseMove(630, 470);
               });
        s.Step("look at the list", settled(), [&] {
            if (list() == nullptr) return s.Fail("the list window went");
            const qxtest::PresentedFrame& f = qxtest::LastPresented();
            seen.listLook = qxtest::LookAt(list(), qxtest::Frame{f.width, f.height, f.pixels});
        });
        s.Step("click Bob's group", qxtest::Now(), [&] {
            CMessageGroupRowGump* bob = box() != nullptr ? HeaderRow(box(), "1 Message for Bob") : nullptr;
            if (bob == nullptr) return s.Fail("no header for Bob");
            qxtest::Click(Middle(bob));
        });
        s.Step(
             "Bob's group open",
             qxtest::Until("Bob's message row", [&] { return box() != nullptr && MessageRow(box(), 13) != nullptr; }) &&
                 settled())
            .Within(200);
        // MessageRow is not checked for null here because the step before ends only once row 13
        // exists. The same holds for row 12 further down.
        s.Step("click Bob's message", qxtest::Now(), [&] { qxtest::Click(Middle(MessageRow(box(), 13))); });
        s.Step("the read window",
               qxtest::Network("the read window, the message marked read",
                               [&] { return CReadMessageGump::Instance() != nullptr && ServiceGot("/j 13 1"); }),
               [&] {
                   // Only the first run of the document is read. Without a body box, a document or
                   // a run the text stays empty, and the comparison in the test fails instead of
                   // the step crashing.
                   CReadMessageGump* read = CReadMessageGump::Instance();
                   if (read->bodyBox != nullptr && read->bodyBox->document && read->bodyBox->document->RunCount() > 0)
                       seen.readBody = read->bodyBox->document->runs[0]->text;
               });
        s.Step("reply", settled(), [&] {
            CReadMessageGump* read = CReadMessageGump::Instance();
            CButtonGump* reply = read != nullptr ? read->button(kMessengerReply) : nullptr;
            if (reply == nullptr) return s.Fail("no reply button");
            qxtest::Click(Middle(reply));
        });
        s.Step("the reply window",
               qxtest::Until("the reply window", [] { return CMessengerComposeBase::Instance() != nullptr; }) &&
                   settled())
            .Within(200);
        s.Step("focus the body", qxtest::Now(), [&] {
            CMessengerComposeBase* compose = CMessengerComposeBase::Instance();
            if (compose == nullptr || compose->bodyBox == nullptr) return s.Fail("reply window went");
            HTMLBox* body = compose->bodyBox;
            // The click lands four pixels inside the upper left corner of the text. The typed
            // words have to come before the quoted message, as the expected mail has "See you at
            // noon" ahead of the quote.
            qxtest::Click(qxtest::ScreenPointOfGump(body, body->textRect.left + 4, body->textRect.top + 4));
        });
        s.Step("type the body", qxtest::Passes(3), [] { qxtest::Type("See you at noon"); });
        s.Step("send", settled(), [&] {
            CMessengerComposeBase* compose = CMessengerComposeBase::Instance();
            CButtonGump* send = compose != nullptr ? compose->button(kMessengerWrite) : nullptr;
            if (send == nullptr) return s.Fail("no send button");
            qxtest::Click(Middle(send));
        });
        s.Step("the mail sent",
               qxtest::Network("the service's sent mail",
                               [&] { return !shard->messenger()->mailbox().SentMail().empty(); }),
               [&] {
                   // Searching backward from position 0 tests the start of the line only. The mail
                   // is one entry in the service's record with its line breaks inside, so the
                   // whole text can be compared at once. If several were sent, the last one is
                   // kept.
                   for (const std::string& l : ServiceLines())
                       if (l.rfind("/x", 0) == 0) seen.mail = std::u16string(l.begin(), l.end());
                   // The test builds the expected From line out of these two, so they are read
                   // while the client is still logged in.
                   seen.sender = MessengerSenderName(false);
                   seen.account = MessengerAccountNumber();
                   seen.sentToldToUser = RecentJournalLine(CMessengerComposeBase::kMailSentText);
                   seen.composeClosed = CMessengerComposeBase::Instance() == nullptr;
               });
        // The read window lies over the list: a right click closes it (its close button sits
        // under the menu bar at the top of the screen).
        s.Step("close the read window", settled(), [&] {
            CReadMessageGump* read = CReadMessageGump::Instance();
            if (read == nullptr) return s.Fail("no read window to close");
            qxtest::RightClick(Middle(read));
        });
        s.Step("the read window closed",
               qxtest::Until("the read window gone", [] { return CReadMessageGump::Instance() == nullptr; }))
            .Within(200);
        s.Step("click Ann's group", settled(), [&] {
            CMessageGroupRowGump* ann = box() != nullptr ? HeaderRow(box(), "2 Messages for Ann") : nullptr;
            if (ann == nullptr) return s.Fail("no header for Ann");
            qxtest::Click(Middle(ann));
        });
        s.Step(
             "Ann's group open",
             qxtest::Until("Ann's message row", [&] { return box() != nullptr && MessageRow(box(), 12) != nullptr; }) &&
                 settled())
            .Within(200);
        s.Step("click Ann's message", qxtest::Now(), [&] { qxtest::Click(Middle(MessageRow(box(), 12))); });
        s.Step("delete", settled(), [&] {
            // The selection must be exactly message 12: an empty one or one with a second message
            // would make the later checks meaningless. The list window needs no check of its own
            // below, because a box, and so a selection, can only come from an existing list.
            const std::vector<int32_t> chosen =
                box() != nullptr ? box()->SelectedMessageNumbers() : std::vector<int32_t>{};
            if (chosen != std::vector<int32_t>{12}) return s.Fail("message 12 is not the selection");
            qxtest::Click(Middle(list()->button(kMessengerDelete)));
        });
        // The question has to be open before the new list is pushed, and it is answered only after
        // that list is stored. In any other order the places would not shift between choosing and
        // deleting.
        s.Step("the question", qxtest::Until("the question", [&] { return question() != nullptr; })).Within(200);
        // A message to Aaron sorts before every other: each message moves one place down.
        s.Step("push a list", qxtest::Now(), [&] {
            // The pushed line holds the mailbox's present messages plus number 20. Messages 11, 12
            // and 13 stood at places 0, 1 and 2; with Aaron's in front they stand at 1, 2 and 3.
            // Place 1, where 12 was chosen, now holds 11, so a delete that remembered the place
            // would send "/o 11", which the test rules out.
            shard->messenger()->Send(shard->messenger()->mailbox().ListLine() +
                                     u"20\r\nTo: <aaron@messenger.invalid> \"Aaron\" (x)\r\n"
                                     u"From: <bob@messenger.invalid> \"Bob\" (x)\r\n"
                                     u"Date: Mon, Mar 3 10:00:00 2003 GMT\r\nSubject: Hi\r\nRead: 1\r\n");
        });
        // FindMessage gives the place in the store, or a negative value when the number is not
        // there. The wait asks only for presence and the action then checks the place, so a wrong
        // order fails a check instead of running into the time limit.
        s.Step("the pushed list",
               qxtest::Network("Aaron's message in the store", [] { return MessageStore::FindMessage(20) >= 0; }),
               [&] { seen.aaronArrived = MessageStore::FindMessage(20) == 0; });
        s.Step("answer", settled(), [&] {
            CMessengerConfirmGump* q = question();
            if (q == nullptr || q->button(kMessengerAnswer) == nullptr) return s.Fail("the question went");
            qxtest::Click(Middle(q->button(kMessengerAnswer)));
        });
        s.Step("the delete", qxtest::Network("the service's delete", [&] { return ServiceGot("/o 12"); }) && settled(),
               [&] {
                   // The box must still exist, or a closed list window would pass for a deleted
                   // row. The row and the store are checked separately because the service hears
                   // of the delete on its own path.
                   seen.rowGone =
                       box() != nullptr && MessageRow(box(), 12) == nullptr && MessageStore::FindMessage(12) < 0;
                   if (box() != nullptr) seen.headersAfterDelete = Headers(box());
                   CButtonGump* minimize = list() != nullptr ? list()->button(kMessengerMinimize) : nullptr;
                   if (minimize == nullptr) return s.Fail("no minimise button on the list");
                   // The pointer rests on the minimise button, then on the close button beside it.
                   qxp::TranslateMouseMove(Middle(minimize).x, Middle(minimize).y);
               });
        // Fifty-millisecond passes: a hundred frames are five seconds of resting.
        s.Step(
            "the minimise button's tooltip",
            qxtest::Wait{"the minimise button's tooltip, or a hundred frames",
                         [](const qxtest::StepClock& clock) { return !ShownTooltip().empty() || clock.frames > 100; }},
            [&] {
                // May be empty when the hundred frames ran out. The wait ends either way, and the
                // test's search for the word then fails with the scenario still running to its
                // end.
                seen.minimizeTip = ShownTooltip();
                CButtonGump* close = list() != nullptr ? list()->button(kMessengerClose) : nullptr;
                if (close == nullptr) return s.Fail("no close button on the list");
                qxp::TranslateMouseMove(Middle(close).x, Middle(close).y);
            });
        s.Step("the close button's tooltip",
               qxtest::Wait{"the close button's tooltip, or a hundred frames",
                            [&](const qxtest::StepClock& clock) {
                                // The minimise button's tooltip can still be up just after the
                                // pointer has moved, so a text that is merely present is not
                                // enough; it must also differ from the first one.
                                const std::u16string shown = ShownTooltip();
                                return (!shown.empty() && shown != seen.minimizeTip) || clock.frames > 100;
                            }},
               [&] { seen.closeTip = ShownTooltip(); });
        const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        // A non-fatal failure, so Run still fills in where and returns the exit code, and the test
        // goes on to report its other checks.
        if (s.failed()) ADD_FAILURE() << "stopped: " << s.Where();
        seen.where = s.Where();
        return exitCode;
    }
};

// Only EXPECT checks are used, so one failure does not hide the others. The texts come from Seen,
// while the service's record is asked directly.
TEST_F(LiveMessenger, TheMailMacroListsReadsRepliesAndDeletesTheChosenMessage) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut) << seen.where;
    EXPECT_EQ(exitCode, 0) << seen.where;
    EXPECT_TRUE(ServiceGot("/s ")) << "the list window asks for the list";
    EXPECT_EQ(seen.headers, (std::vector<std::string>{"2 Messages for Ann", "1 Message for Bob"}));
    EXPECT_TRUE(ServiceGot("/o 14")) << "the NEW_ADDRESS notice is deleted on the service";
    EXPECT_TRUE(ServiceGot("/b ")) << "and the address book asked for";
    EXPECT_EQ(ServiceCount("/r 13"), 1u) << "the second click on Bob's message asks for its body once";
    EXPECT_TRUE(ServiceGot("/j 13 1")) << "the read window marks it read";
    EXPECT_EQ(Narrow(seen.readBody), "Dear Bob,\nthe bridge is mended.")
        << "the body, its closing full stop cut, its line ends shown as line feeds";
    // The reply goes to Bob's message's sender, found in the address book, and quotes it.
    EXPECT_EQ(Narrow(seen.mail), "/x\r\nTo: <ann@messenger.invalid> \"Ann\" (Friend)\r\nFrom: <" +
                                     std::to_string(seen.account) + "@messenger.invalid> \"" + Narrow(seen.sender) +
                                     "\"\r\nSubject: Re: Old news\r\n\r\nSee you at noon<BQ>\nDear Bob,\n"
                                     "the bridge is mended.\n\n\n</BQ>");
    // The expected From line above is built from this same value, so an empty name would match
    // itself there; this check closes that gap.
    EXPECT_FALSE(seen.sender.empty());
    EXPECT_TRUE(seen.composeClosed);
    EXPECT_TRUE(seen.sentToldToUser) << "the user hears that the mail went";
    EXPECT_TRUE(seen.aaronArrived) << "the pushed list moved every message one place down";
    EXPECT_TRUE(ServiceGot("/o 12")) << "the chosen message is deleted, not its new neighbour";
    EXPECT_FALSE(ServiceGot("/o 11"));
    EXPECT_TRUE(seen.rowGone);
    // Deleting 12 leaves Ann with message 11, so her header goes from two to one and changes to
    // the singular. Aaron's group comes first, like his message in the store.
    EXPECT_EQ(seen.headersAfterDelete,
              (std::vector<std::string>{"1 Message for Aaron", "1 Message for Ann", "1 Message for Bob"}));
    // The two buttons side by side at the top right say which one minimises.
    EXPECT_NE(seen.minimizeTip.find(u"Minimize"), std::u16string::npos);
    EXPECT_NE(seen.closeTip.find(u"Close"), std::u16string::npos);
    // The list window's look is still being tuned: what it must show, not how.
    EXPECT_TRUE(seen.listLook.onScreen) << "the list window lies wholly on the screen";
    // The look was taken before any group was opened, so only the column titles and the group
    // headers can be asked for, not the message rows.
    for (const char16_t* words :
         {u"Messages", u"From", u"Subject", u"Date", u"2 Messages for Ann", u"1 Message for Bob"})
        EXPECT_TRUE(qxtest::Shows(seen.listLook, words))
            << "the list window shows \"" << std::string(words, words + std::char_traits<char16_t>::length(words))
            << "\"";
    // Each fault becomes a failure of its own, so one run names them all.
    for (const std::string& fault : seen.listLook.faults) ADD_FAILURE() << fault;
    EXPECT_GT(seen.listLook.ownPixels, 0u);
    // No world over the window. Its scroll bar's thumb reaches the frame one column off its pixel
    // block, so the frame may differ from the block in one column, no more.
    EXPECT_LE(seen.listLook.overdrawnAt.Width(), 1)
        << "no world over the list window, here: " << seen.listLook.overdrawnAt.left << ","
        << seen.listLook.overdrawnAt.top << " to " << seen.listLook.overdrawnAt.right << ","
        << seen.listLook.overdrawnAt.bottom;
}

}  // namespace
