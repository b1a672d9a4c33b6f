// ShardMailbox: the mail side of the test shard's line service. It keeps one user's mailbox and
// answers the messenger lines a client sends:
//   "/s"  the message list: two messages to Ann (11 read, 12 unread), one to Bob (13) and the
//         service's NEW_ADDRESS notice (14);
//   "/r"  one message with its body; message 13 answers DEAD (it is gone afterwards);
//   "/b"  the address book: a system entry, Ann and Bob;
//   "/g"  a page with an http link and an internal link.
// The changes a client asks for are applied: "/o" deletes a message, "/j" marks one read, "/v"
// and "/d" delete an address-book entry, "/a" gives one a new description, "/x" keeps the mail
// in the sent list, "/y" counts a closed list window. Lines are whole service lines without
// their zero unit; a reply's payload starts at its fifth character.
//
// All calls may come from any thread.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace testshard {

class ShardMailbox {
public:
    struct Message {
        int32_t number = 0;
        std::u16string toName, toAddress, fromName, fromAddress, date, subject, body;
        int32_t read = 0;
        bool dead = false;  // "/r" answers DEAD and the message leaves the mailbox
    };
    struct Address {
        std::u16string address, name, description;
    };
    struct Sent {
        std::u16string to, from, subject, body;
    };

    static constexpr int32_t kNoticeNumber = 14;
    static constexpr int32_t kDeadNumber = 13;

    ShardMailbox();

    // The reply lines for one client line (none for the lines that only change the mailbox).
    std::vector<std::u16string> Answer(const std::u16string& line);
    // The "/s" line the mailbox would answer now (tests push it at a moment of their choosing).
    std::u16string ListLine() const;

    // The message gets this body and "/r" answers with it, not DEAD (a test that reads it).
    void GiveBody(int32_t number, const std::u16string& body);

    // What the mailbox holds now.
    std::vector<Message> Messages() const;
    std::vector<Address> AddressBook() const;
    std::vector<Sent> SentMail() const;
    int32_t listsClosed() const;

private:
    std::u16string ListLineLocked() const;
    std::u16string BodyLine(int32_t number);
    std::u16string AddressLine() const;
    void DeleteAddress(const std::u16string& line);
    void SetDescription(const std::u16string& line);
    void StoreSent(const std::u16string& mail);

    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::vector<Address> addresses_;
    std::vector<Sent> sent_;
    int32_t listsClosed_ = 0;
};

}  // namespace testshard
