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

#include "../graphics/golden_image.h"
#include "chat/gm_chat_socket.h"
#include "chat/message_list_box.h"
#include "chat/message_store.h"
#include "chat/messenger_gump.h"
#include "chat/messenger_windows.h"
#include "core/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "world/object_manager.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(90);

std::string PlusLine(const std::u16string& text) {
    std::string out = "+";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xff));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out + "\r\n";
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x100 ? char(c) : '?');
    return out;
}

// The created header rows of the list, in order.
std::vector<std::string> Headers(CMessageListBox* box) {
    std::vector<std::string> out;
    for (CMessageGroupRowGump* row : box->HeadersBefore()) out.push_back(Narrow(row->text));
    for (CMessageGroupRowGump* row : box->HeadersAfter()) out.push_back(Narrow(row->text));
    return out;
}

CMessageGroupRowGump* HeaderRow(CMessageListBox* box, const std::string& text) {
    for (CMessageGroupRowGump* row : box->HeadersBefore())
        if (Narrow(row->text) == text) return row;
    for (CMessageGroupRowGump* row : box->HeadersAfter())
        if (Narrow(row->text) == text) return row;
    return nullptr;
}

CMessageRowGump* MessageRow(CMessageListBox* box, int32_t number) {
    for (CMessageRowGump* row : box->MessageRows())
        if (row->messageNumber == number) return row;
    return nullptr;
}

qxtest::Point Middle(CGump* g) { return qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2); }

struct Seen {
    bool timedOut = false;
    std::vector<std::string> headers, headersAfterDelete;
    std::u16string readBody;
    std::u16string mail;
    std::u16string sender;
    int32_t account = -1;
    bool rowGone = false;
    bool aaronArrived = false;
    std::vector<uint8_t> listShot;
    ScreenRect listRect{};
};

class LiveMessenger : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        install.write("macros.txt", "F10 0 0 0\r\n" + PlusLine(u"Open Mail") + "########\r\n");
        testshard::ShardOptions o = TesterShard();
        o.messenger = true;
        o.stillTown = true;
        StartShard(o, 120000);
        if (HasFatalFailure()) return;
        // Bob's message has a body here (the mailbox's DEAD answer is another test's).
        shard->messenger()->mailbox().GiveBody(testshard::ShardMailbox::kDeadNumber,
                                               u"Dear Bob,\r\nthe bridge is mended.\r\n.\r\n");
        std::string login;
        {
            std::ifstream in(install.str() + "/login.cfg", std::ios::binary);
            login.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        login += "MessengerPort=" + std::to_string(shard->messenger()->port()) + "\r\n";
        install.write("login.cfg", login);
    }

    std::vector<std::string> ServiceLines() const { return shard->messenger()->Lines(); }
    bool ServiceGot(const std::string& line) const {
        const std::vector<std::string> lines = ServiceLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t ServiceCount(const std::string& line) const {
        const std::vector<std::string> lines = ServiceLines();
        return size_t(std::count(lines.begin(), lines.end(), line));
    }

    int Run(Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::WorldEntry entry;
        enum class Phase {
            Enter,
            WaitSocket,
            PressMail,
            WaitList,
            Shoot,
            ClickBob,
            WaitBobOpen,
            ClickMessage,
            WaitRead,
            Reply,
            WaitCompose,
            FocusBody,
            TypeBody,
            Send,
            WaitSent,
            CloseRead,
            WaitReadClosed,
            ClickAnn,
            WaitAnnOpen,
            ClickAnnRow,
            Delete,
            WaitQuestion,
            PushList,
            WaitList2,
            Answer,
            WaitDeleted,
            Done
        } phase = Phase::Enter;
        int pass = 0, waitFrom = 0;
        auto fail = [&](const char* why) {
            ADD_FAILURE() << "stopped: " << why;
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };  // a network wait
        auto late = [&](int passes) { return pass > waitFrom + passes; };
        auto next = [&](Phase p) {
            waitFrom = pass;
            phase = p;
        };
        return RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            qxtest::CapturePresentedFrames();
            CMessageListGump* list = CMessageListGump::Instance();
            CMessageListBox* box = list != nullptr ? list->listBox() : nullptr;
            switch (phase) {
            case Phase::Enter:
                if (!entry.Drive()) return;
                next(Phase::WaitSocket);
                return;
            case Phase::WaitSocket:
                wait();
                if (!IsGMChatSocketConnected() || shard->messenger()->clients() == 0)
                    return late(3000) ? fail("no messenger connection") : void();
                next(Phase::PressMail);
                return;
            case Phase::PressMail:
                if (!late(3)) return;
                qxtest::PostKey(qxp::VK_F10, 0);
                next(Phase::WaitList);
                return;
            case Phase::WaitList:
                wait();
                if (box == nullptr || MessageListState() != 2 || !ServiceGot("/b ") ||
                    MessageStore::AddressCount() == 0)
                    return late(3000) ? fail("no list") : void();
                seen.headers = Headers(box);
                // The top of the window: the column titles and the two group headers (lower down the
                // world's fading system lines show through the game area's edge).
                seen.listRect = ScreenRect{list->x, list->y, list->x + list->width, list->y + 100};
                qxtest::Presented().part = seen.listRect;
                qxp::TranslateMouseMove(630, 470);
                next(Phase::Shoot);
                return;
            case Phase::Shoot:
                if (!late(4)) return;
                seen.listShot = qxtest::Presented().rgb;
                qxtest::Presented().part = ScreenRect{};
                next(Phase::ClickBob);
                return;
            case Phase::ClickBob: {
                CMessageGroupRowGump* bob = box != nullptr ? HeaderRow(box, "1 Message for Bob") : nullptr;
                if (bob == nullptr) return fail("no header for Bob");
                qxtest::Click(Middle(bob));
                next(Phase::WaitBobOpen);
                return;
            }
            case Phase::WaitBobOpen:
                if (box == nullptr || MessageRow(box, 13) == nullptr) return late(200) ? fail("Bob's group") : void();
                if (!late(3)) return;
                next(Phase::ClickMessage);
                return;
            case Phase::ClickMessage:
                qxtest::Click(Middle(MessageRow(box, 13)));
                next(Phase::WaitRead);
                return;
            case Phase::WaitRead: {
                wait();
                CReadMessageGump* read = CReadMessageGump::Instance();
                if (read == nullptr || !ServiceGot("/j 13 1")) return late(3000) ? fail("no read window") : void();
                if (read->bodyBox != nullptr && read->bodyBox->document && read->bodyBox->document->RunCount() > 0)
                    seen.readBody = read->bodyBox->document->runs[0]->text;
                next(Phase::Reply);
                return;
            }
            case Phase::Reply: {
                if (!late(3)) return;
                CReadMessageGump* read = CReadMessageGump::Instance();
                CButtonGump* reply = read != nullptr ? read->button(kMessengerReply) : nullptr;
                if (reply == nullptr) return fail("no reply button");
                qxtest::Click(Middle(reply));
                next(Phase::WaitCompose);
                return;
            }
            case Phase::WaitCompose:
                if (CMessengerComposeBase::Instance() == nullptr) return late(200) ? fail("no reply window") : void();
                if (!late(3)) return;
                next(Phase::FocusBody);
                return;
            case Phase::FocusBody: {
                CMessengerComposeBase* compose = CMessengerComposeBase::Instance();
                if (compose == nullptr || compose->bodyBox == nullptr) return fail("reply window went");
                HTMLBox* body = compose->bodyBox;
                qxtest::Click(qxtest::ScreenPointOfGump(body, body->textRect.left + 4, body->textRect.top + 4));
                next(Phase::TypeBody);
                return;
            }
            case Phase::TypeBody:
                if (!late(2)) return;
                qxtest::Type("See you at noon");
                next(Phase::Send);
                return;
            case Phase::Send: {
                if (!late(3)) return;
                CMessengerComposeBase* compose = CMessengerComposeBase::Instance();
                CButtonGump* send = compose != nullptr ? compose->button(kMessengerWrite) : nullptr;
                if (send == nullptr) return fail("no send button");
                qxtest::Click(Middle(send));
                next(Phase::WaitSent);
                return;
            }
            case Phase::WaitSent: {
                wait();
                const auto sent = shard->messenger()->mailbox().SentMail();
                if (sent.empty()) return late(3000) ? fail("no mail sent") : void();
                for (const std::string& l : ServiceLines())
                    if (l.rfind("/x", 0) == 0) seen.mail = std::u16string(l.begin(), l.end());
                seen.sender = MessengerSenderName(false);
                seen.account = MessengerAccountNumber();
                next(Phase::CloseRead);
                return;
            }
            case Phase::CloseRead: {
                // The read window lies over the list: a right click closes it (its close button
                // sits under the menu bar at the top of the screen).
                if (!late(3)) return;
                CReadMessageGump* read = CReadMessageGump::Instance();
                if (read == nullptr) return fail("no read window to close");
                qxtest::RightClick(Middle(read));
                next(Phase::WaitReadClosed);
                return;
            }
            case Phase::WaitReadClosed:
                if (CReadMessageGump::Instance() != nullptr) return late(200) ? fail("read window stays") : void();
                next(Phase::ClickAnn);
                return;
            case Phase::ClickAnn: {
                if (!late(3)) return;
                CMessageGroupRowGump* ann = box != nullptr ? HeaderRow(box, "2 Messages for Ann") : nullptr;
                if (ann == nullptr) return fail("no header for Ann");
                qxtest::Click(Middle(ann));
                next(Phase::WaitAnnOpen);
                return;
            }
            case Phase::WaitAnnOpen:
                if (box == nullptr || MessageRow(box, 12) == nullptr) return late(200) ? fail("Ann's group") : void();
                if (!late(3)) return;
                next(Phase::ClickAnnRow);
                return;
            case Phase::ClickAnnRow:
                qxtest::Click(Middle(MessageRow(box, 12)));
                next(Phase::Delete);
                return;
            case Phase::Delete: {
                if (!late(3)) return;
                const std::vector<int32_t> chosen =
                    box != nullptr ? box->SelectedMessageNumbers() : std::vector<int32_t>{};
                if (chosen != std::vector<int32_t>{12}) return fail("message 12 is not the selection");
                CButtonGump* del = list->button(kMessengerDelete);
                qxtest::Click(Middle(del));
                next(Phase::WaitQuestion);
                return;
            }
            case Phase::WaitQuestion: {
                bool asked = false;
                for (CGump* c = list != nullptr ? list->firstChild : nullptr; c != nullptr; c = c->nextSibling)
                    asked = asked || std::string(c->nameTag) == "MessengerConfirm";
                if (!asked) return late(200) ? fail("no question") : void();
                next(Phase::PushList);
                return;
            }
            case Phase::PushList:
                // A message to Aaron sorts before every other: each message moves one place down.
                shard->messenger()->Send(shard->messenger()->mailbox().ListLine() +
                                         u"20\r\nTo: <aaron@messenger.invalid> \"Aaron\" (x)\r\n"
                                         u"From: <bob@messenger.invalid> \"Bob\" (x)\r\n"
                                         u"Date: Mon, Mar 3 10:00:00 2003 GMT\r\nSubject: Hi\r\nRead: 1\r\n");
                next(Phase::WaitList2);
                return;
            case Phase::WaitList2:
                wait();
                if (MessageStore::FindMessage(20) < 0) return late(3000) ? fail("the pushed list") : void();
                seen.aaronArrived = MessageStore::FindMessage(20) == 0;
                next(Phase::Answer);
                return;
            case Phase::Answer: {
                if (!late(3)) return;
                CMessengerConfirmGump* q = nullptr;
                for (CGump* c = list != nullptr ? list->firstChild : nullptr; c != nullptr; c = c->nextSibling)
                    if (std::string(c->nameTag) == "MessengerConfirm") q = static_cast<CMessengerConfirmGump*>(c);
                if (q == nullptr || q->button(kMessengerAnswer) == nullptr) return fail("the question went");
                qxtest::Click(Middle(q->button(kMessengerAnswer)));
                next(Phase::WaitDeleted);
                return;
            }
            case Phase::WaitDeleted:
                wait();
                if (!ServiceGot("/o 12")) return late(3000) ? fail("no delete") : void();
                if (!late(3)) return;
                seen.rowGone = box != nullptr && MessageRow(box, 12) == nullptr && MessageStore::FindMessage(12) < 0;
                if (box != nullptr) seen.headersAfterDelete = Headers(box);
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
                return;
            case Phase::Done: return;
            }
        });
    }
};

TEST_F(LiveMessenger, TheMailMacroListsReadsRepliesAndDeletesTheChosenMessage) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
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
    EXPECT_FALSE(seen.sender.empty());
    EXPECT_TRUE(seen.aaronArrived) << "the pushed list moved every message one place down";
    EXPECT_TRUE(ServiceGot("/o 12")) << "the chosen message is deleted, not its new neighbour";
    EXPECT_FALSE(ServiceGot("/o 11"));
    EXPECT_TRUE(seen.rowGone);
    EXPECT_EQ(seen.headersAfterDelete,
              (std::vector<std::string>{"1 Message for Aaron", "1 Message for Ann", "1 Message for Bob"}));
    ASSERT_FALSE(seen.listShot.empty());
    qxgfxtest::ExpectGoldenRgb("live_messenger_list.png", seen.listRect.Width(), seen.listRect.Height(), seen.listShot);
}

}  // namespace
