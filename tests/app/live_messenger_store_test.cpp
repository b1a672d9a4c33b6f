// The message store as the running client fills it: the whole program on a generated install
// (SDL's dummy video driver) against the loopback test shard and its line service. After the
// login the GM chat socket connects; the service pushes its message list ("/s") with two
// messages to Ann (one unread), one to Bob and a NEW_ADDRESS notice. The client stores the
// three messages, deletes the notice on the service ("/o 14"), asks for the address book ("/b")
// and stores the book the service answers; the unread message is announced in the journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "chat/gm_chat_socket.h"
#include "chat/message_store.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "world/object_manager.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

struct Seen {
    bool timedOut = false;
    int32_t messages = -1;
    int32_t unread = -1;
    int32_t addresses = -1;
    std::vector<int32_t> numbers;
    std::vector<std::u16string> names;
    bool announced = false;
    int32_t listState = -1;
    std::string where;  // where the scenario stopped
};

bool JournalHas(const std::string& text) {
    for (const JournalLine* line = TextManager::Oldest(); line != nullptr; line = line->next)
        if (line->text == text) return true;
    return false;
}

class LiveMessengerStore : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        o.messenger = true;
        o.stillTown = true;
        StartShard(o, 90000);
        if (HasFatalFailure()) return;
        // The local-only directive points the client at the service's port of this run.
        std::string login;
        {
            std::ifstream in(install.str() + "/login.cfg", std::ios::binary);
            login.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        login += "MessengerPort=" + std::to_string(shard->messenger()->port()) + "\r\n";
        install.write("login.cfg", login);
    }

    std::vector<std::string> ServiceLines() const { return shard->messenger()->Lines(); }

    int Run(Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::Scenario s;
        s.LogIn();
        s.Step("enter the world",
               qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }));
        s.Step("the messenger's socket",
               qxtest::Network("the chat socket and the service's client",
                               [&] { return IsGMChatSocketConnected() && shard->messenger()->clients() != 0; }),
               [&] { shard->messenger()->PushMessageList(); });
        // Done once the list is stored and the book the notice asked for has arrived.
        s.Step("the store",
               qxtest::Network("three messages and three addresses stored",
                               [] { return MessageStore::MessageCount() >= 3 && MessageStore::AddressCount() >= 3; }),
               [&] {
                   seen.messages = MessageStore::MessageCount();
                   seen.unread = MessageStore::CountUnread();
                   seen.addresses = MessageStore::AddressCount();
                   for (const MessengerMessage& m : MessageStore::MessageHeaders()) seen.numbers.push_back(m.number);
                   for (const AddressBookEntry& a : MessageStore::Addresses()) seen.names.push_back(a.name);
                   seen.announced = JournalHas("You have a new message.");
                   seen.listState = MessageListState();
               });
        const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        seen.where = s.Where();
        return exitCode;
    }
};

TEST_F(LiveMessengerStore, TheServicesListLandsInTheStore) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut) << seen.where;
    EXPECT_EQ(exitCode, 0) << seen.where;
    EXPECT_EQ(seen.messages, 3) << "the notice is not stored";
    EXPECT_EQ(seen.unread, 1);
    EXPECT_EQ(seen.listState, 2);
    // Ann's two, the older first, then Bob's.
    EXPECT_EQ(seen.numbers, (std::vector<int32_t>{11, 12, 13}));
    EXPECT_TRUE(seen.announced) << "the unread message is announced";

    // The notice is deleted on the service, and the book asked for after the list was read.
    const std::vector<std::string> lines = ServiceLines();
    const auto notice = std::find(lines.begin(), lines.end(), "/o 14");
    const auto book = std::find(lines.begin(), lines.end(), "/b ");
    ASSERT_NE(notice, lines.end());
    ASSERT_NE(book, lines.end());
    EXPECT_LT(notice - lines.begin(), book - lines.begin());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "/b "), 1);
    // The service applied the delete: its next list has no notice.
    for (const testshard::ShardMailbox::Message& m : shard->messenger()->mailbox().Messages())
        EXPECT_NE(m.number, testshard::ShardMailbox::kNoticeNumber);

    // The book the service answered, its system entry first.
    EXPECT_EQ(seen.addresses, 3);
    EXPECT_EQ(seen.names, (std::vector<std::u16string>{u"Messenger Service", u"Ann", u"Bob"}));
}

}  // namespace
