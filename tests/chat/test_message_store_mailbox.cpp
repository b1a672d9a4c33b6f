// The test shard's mailbox against the message store: its answers parse into the store as the
// live runs expect, and the lines a client sends change the mailbox the way the next answers
// show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "chat/gm_chat_socket.h"
#include "chat/message_store.h"
#include "testshard/shard_mailbox.h"

namespace {

using testshard::ShardMailbox;

// Cuts the four units of the command prefix, such as "/h  ", because StoreMessageBody takes what
// follows it. A line of four units or fewer gives an empty string, so substr is not asked to start
// past the end.
std::u16string Payload(const std::u16string& line) { return line.size() > 4 ? line.substr(4) : std::u16string(); }

std::vector<int32_t> MailboxNumbers(const ShardMailbox& box) {
    std::vector<int32_t> out;
    for (const ShardMailbox::Message& m : box.Messages()) out.push_back(m.number);
    return out;
}

class MailboxStoreTest : public ::testing::Test {
protected:
    // Pins the zone to UTC so that the expected date text "1/7/03" does not depend on the machine
    // that runs the test.
    void SetUp() override {
        // Copied into a string before setenv below, which may overwrite the storage that getenv
        // points to.
        if (const char* old = std::getenv("TZ")) oldZone_ = old;
        // Kept apart from the value so that TearDown can tell a zone that was unset from one set
        // to an empty string.
        hadZone_ = std::getenv("TZ") != nullptr;
        setenv("TZ", "UTC0", 1);
        // The C library goes by the new TZ once tzset has read it, which is why TearDown calls it
        // again after restoring the old value.
        tzset();
        ResetGMChatModule();
        ResetMessageStoreModule();
        SetGMChatSocket(new CGMSSock);
    }
    void TearDown() override {
        ResetGMChatModule();
        ResetMessageStoreModule();
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The lines the client queued since the last call, each without its CR LF.
    std::vector<std::u16string> Queued() {
        // Each queued line ends in a zero unit, so the text is split there: "/o 14\r\n", zero, "/b
        // \r\n", zero gives "/o 14" and "/b ". Units after the last zero are not returned, yet
        // ClearOutput drops them too.
        std::vector<std::u16string> out;
        const std::u16string units = GetGMChatSocket()->QueuedUnits();
        size_t at = 0;
        // The step moves past the zero first and searches from there second; the other way round,
        // find would meet the same zero again.
        for (size_t end = units.find(u'\0'); end != std::u16string::npos; at = end + 1, end = units.find(u'\0', at)) {
            std::u16string line = units.substr(at, end - at);
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, u"\r\n") == 0) line.resize(line.size() - 2);
            out.push_back(line);
        }
        GetGMChatSocket()->ClearOutput();
        return out;
    }
    ShardMailbox box;
    std::string oldZone_;
    bool hadZone_ = false;
};

TEST_F(MailboxStoreTest, TheMailboxAnswersFillTheStore) {
    const std::vector<std::u16string> list = box.Answer(u"/s ");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], box.ListLine());
    GMChatHandleLine(list[0]);
    // The mailbox starts with four messages, 11 to 14, but 14 is the notice: the client answers it
    // with "/o 14" and does not store it.
    EXPECT_EQ(MessageStore::MessageCount(), 3);
    EXPECT_EQ(MessageStore::CountUnread(), 1);
    MessengerMessage m;
    ASSERT_TRUE(MessageStore::GetMessage(12, m));
    EXPECT_EQ(m.toName, u"Ann");
    EXPECT_EQ(m.fromName, u"Carl");
    EXPECT_EQ(m.subject, u"Lunch");
    EXPECT_EQ(m.dateText, u"1/7/03");
    EXPECT_EQ(m.readValue, 0);
    // The notice is answered; each answer goes back to the mailbox as the service gets it.
    const std::vector<std::u16string> sent = Queued();
    EXPECT_EQ(sent, (std::vector<std::u16string>{u"/o 14", u"/b "}));
    // Feeding both lines back removes 14 without a reply, while "/b " brings the address book,
    // hence the single reply below.
    std::vector<std::u16string> replies;
    for (const std::u16string& line : sent)
        for (const std::u16string& r : box.Answer(line)) replies.push_back(r);
    EXPECT_EQ(MailboxNumbers(box), (std::vector<int32_t>{11, 12, 13}));
    ASSERT_EQ(replies.size(), 1u);
    GMChatHandleLine(replies[0]);
    std::vector<std::u16string> names;
    for (const AddressBookEntry& a : MessageStore::Addresses()) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Messenger Service", u"Ann", u"Bob"}));
    AddressBookEntry service;
    ASSERT_TRUE(MessageStore::GetAddressAt(0, service));
    EXPECT_EQ(service.systemFlag, 1);

    // Bodies: one with its closing full stop trimmed, one DEAD that asks for the list again.
    EXPECT_EQ(MessageStore::StoreMessageBody(Payload(box.Answer(u"/r 11").at(0))), MessageStore::FindMessage(11));
    ASSERT_TRUE(MessageStore::GetMessage(11, m));
    EXPECT_EQ(m.body, u"Hello Ann,\r\nthe harvest is in.");
    // The DEAD body is refused with -1, and the same call queues the "/s " checked next.
    EXPECT_EQ(MessageStore::StoreMessageBody(Payload(box.Answer(u"/r 13").at(0))), -1);
    EXPECT_EQ(Queued(), std::vector<std::u16string>{u"/s "});
    GMChatHandleLine(box.Answer(u"/s ").at(0));
    EXPECT_EQ(MessageStore::FindMessage(13), -1) << "the dead message is gone from the next list";
}

TEST_F(MailboxStoreTest, ClientLinesChangeTheMailbox) {
    struct Case {
        const char* name;
        std::u16string line;
        std::vector<int32_t> numbers;
        // Parallel to numbers: the first value belongs to the first number, and so on.
        std::vector<int32_t> read;  // the read values of those messages
        size_t addresses;
    };
    // Each case runs on a fresh mailbox.
    const Case cases[] = {
        {"delete a message", u"/o 11", {12, 13, 14}, {0, 1, 0}, 3},
        {"mark one read", u"/j 12 1", {11, 12, 13, 14}, {1, 1, 1, 0}, 3},
        {"delete a greeting card",
         u"/v <bob@messenger.invalid> \"Bob\" (Neighbour)",
         {11, 12, 13, 14},
         {1, 0, 1, 0},
         2},
        {"delete an address", u"/d <ann@messenger.invalid> \"Ann\" (Friend)", {11, 12, 13, 14}, {1, 0, 1, 0}, 2},
        {"an unknown number changes nothing", u"/o 99", {11, 12, 13, 14}, {1, 0, 1, 0}, 3},
        {"a chat line changes nothing", u"/m 17 Ann hi", {11, 12, 13, 14}, {1, 0, 1, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShardMailbox fresh;
        // None of these lines gets a reply, so what they did is read from the mailbox itself. The
        // rows that change nothing also list its starting state.
        EXPECT_TRUE(fresh.Answer(c.line).empty());
        EXPECT_EQ(MailboxNumbers(fresh), c.numbers);
        std::vector<int32_t> read;
        for (const ShardMailbox::Message& m : fresh.Messages()) read.push_back(m.read);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(fresh.AddressBook().size(), c.addresses);
    }

    box.Answer(u"/a <-1@messenger.invalid> <ann@messenger.invalid> \"Ann\" (Best friend)");
    // Entry 1 is Ann, as the book opens with Messenger Service, Ann, Bob; "/a" replaced her
    // description in place.
    EXPECT_EQ(box.AddressBook().at(1).description, u"Best friend");
    box.Answer(
        u"/x\r\nTo: <bob@messenger.invalid> \"Bob\" (Neighbour)\r\nFrom: <-1@messenger.invalid> \"Tessa of QX\"\r\n"
        u"Subject: Hi\r\n\r\nBody\r\nline");
    ASSERT_EQ(box.SentMail().size(), 1u);
    EXPECT_EQ(box.SentMail()[0].to, u"<bob@messenger.invalid> \"Bob\" (Neighbour)");
    EXPECT_EQ(box.SentMail()[0].subject, u"Hi");
    // The empty line ends the header fields, and the CR LF inside the body survives.
    EXPECT_EQ(box.SentMail()[0].body, u"Body\r\nline");
    box.Answer(u"/y ");
    EXPECT_EQ(box.listsClosed(), 1);
    const std::u16string page = box.Answer(u"/g http://messenger.invalid/default.htm").at(0);
    EXPECT_EQ(page.substr(0, 4), u"/h  ");
    EXPECT_NE(page.find(u"HREF=\"http://"), std::u16string::npos);
    EXPECT_NE(page.find(u"<A INT "), std::u16string::npos);
}

}  // namespace
