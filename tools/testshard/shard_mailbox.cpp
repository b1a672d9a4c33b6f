/*
 * Plays a small mail server held in memory and driven by text lines. Answer is the way in: it
 * takes the lock, picks a branch by the line's first two characters, and either returns a reply or
 * changes the messages, the address book, the sent list or the counter. The private helpers run
 * with that lock already held and must not take it, since a std::mutex cannot be locked twice by
 * one thread. The other public methods lock for themselves, and those that return lists return
 * copies.
 */
#include "testshard/shard_mailbox.h"

#include <algorithm>
#include <string>

namespace testshard {

namespace {

constexpr char16_t kAnnAddress[] = u"ann@messenger.invalid";
constexpr char16_t kBobAddress[] = u"bob@messenger.invalid";
constexpr char16_t kCarlAddress[] = u"carl@messenger.invalid";
// The page of "/g": one link to another page and one internal link.
constexpr char16_t kPage[] =
    u"<HTML><TITLE>Messenger</TITLE><BODY>Welcome to the messenger. "
    u"<A HREF=\"http://messenger.invalid/news.htm\">News</A> "
    u"<A INT HREF=\"mail\">Your mail</A></BODY></HTML>";

// Decimal digits and the minus sign are plain ASCII, so each char widens to one UTF-16 unit
// unchanged.
std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Skips blanks from `at`, then reads digits up to the first other character: "/r  11" read from 2
// gives 11. With no digit the result is -1, which callers can tell from a real 0.
int32_t NumberAt(const std::u16string& text, size_t at) {
    while (at < text.size() && text[at] == u' ') ++at;
    int64_t value = 0;
    bool any = false;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9' && value < 1000000000; ++at) {
        value = value * 10 + (text[at] - u'0');
        any = true;
    }
    return any ? int32_t(value) : -1;
}

// The text between `open` and `close` on the first line, from `from` on; empty when missing.
std::u16string Between(const std::u16string& text, char16_t open, char16_t close, size_t from = 0) {
    // Without a line break find_first_of gives npos, which min turns into the length of the text.
    const size_t end = std::min(text.size(), text.find_first_of(u"\r\n", from));
    const size_t a = text.find(open, from);
    if (a == std::u16string::npos || a >= end) return {};
    const size_t b = text.find(close, a + 1);
    // Only a missing `open` gives an empty result. When `close` is missing or comes after the
    // first line, the rest of that line is taken: "<ann" gives "ann".
    if (b == std::u16string::npos || b >= end) return text.substr(a + 1, end - a - 1);
    return text.substr(a + 1, b - a - 1);
}

// Walks the mail line by line and returns what follows `prefix` on the first line that starts with
// it. The prefix includes the colon and blank, so "To: " on "To: Bob" gives "Bob". The result is
// empty when no header matches.
std::u16string HeaderValue(const std::u16string& mail, const std::u16string& prefix) {
    for (size_t at = 0; at < mail.size();) {
        size_t end = mail.find(u"\r\n", at);
        if (end == std::u16string::npos) end = mail.size();
        if (end == at) break;  // the blank line before the body
        // A prefix without a line break can match only inside one line, so the length computed for
        // substr cannot drop below zero.
        if (mail.compare(at, prefix.size(), prefix) == 0)
            return mail.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 2;
    }
    return {};
}

bool Starts(const std::u16string& line, const char16_t* command) {
    const std::u16string c(command);
    return line.size() >= c.size() && line.compare(0, c.size(), c) == 0;
}

}  // namespace

ShardMailbox::ShardMailbox() {
    // Message 13 starts dead and without a body, so GiveBody has to supply one before "/r" can
    // answer with text. The bodies that have text end with a line holding a single dot.
    messages_ = {
        {11, u"Ann", kAnnAddress, u"Bob", kBobAddress, u"Mon, Jan 6 10:00:00 2003 EST", u"Hello Ann",
         u"Hello Ann,\r\nthe harvest is in.\r\n.\r\n", 1, false},
        {12, u"Ann", kAnnAddress, u"Carl", kCarlAddress, u"Tue, Jan 7 09:30:00 2003 EST", u"Lunch",
         u"Lunch at noon?\r\n.\r\n", 0, false},
        {13, u"Bob", kBobAddress, u"Ann", kAnnAddress, u"Wed, Feb 5 12:00:00 2003 GMT", u"Old news", u"", 1, true},
        {kNoticeNumber, u"0", u"0@0", u"0", u"0@0", u"Thu, Feb 6 08:00:00 2003 GMT", u"NEW_ADDRESS Carl", u"", 0,
         false},
    };
    addresses_ = {
        {u"0@0", u"Messenger Service", std::u16string(1, char16_t(1)) + u"Service"},
        {kAnnAddress, u"Ann", u"Friend"},
        {kBobAddress, u"Bob", u"Neighbour"},
    };
}

std::u16string ShardMailbox::ListLineLocked() const {
    // The two blanks fill the line up to its fifth character, where the payload starts.
    std::u16string line = u"/s  ";
    for (const Message& m : messages_) {
        line += Decimal(m.number) + u"\r\n";
        if (m.number == kNoticeNumber) {
            // The service signs its own notices this way, with no blanks.
            line += u"To: <" + m.toAddress + u"> \"" + m.toName + u"\" (0)\r\n";
            line += u"From: \"0\"<0@0>(0)\r\n";
        } else {
            line += u"To: <" + m.toAddress + u"> \"" + m.toName + u"\" (x)\r\n";
            line += u"From: <" + m.fromAddress + u"> \"" + m.fromName + u"\" (x)\r\n";
        }
        line += u"Date: " + m.date + u"\r\n";
        line += u"Subject: " + m.subject + u"\r\n";
        line += u"Read: " + Decimal(m.read) + u"\r\n";
    }
    return line;
}

std::u16string ShardMailbox::ListLine() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ListLineLocked();
}

// Needs the lock held, and is not const because reading a dead message removes it.
std::u16string ShardMailbox::BodyLine(int32_t number) {
    auto it = std::find_if(messages_.begin(), messages_.end(), [&](const Message& m) { return m.number == number; });
    const std::u16string head = u"/r  " + Decimal(number) + u"\r\n";
    if (it == messages_.end()) return head + u"DEAD\r\n";
    if (it->dead) {
        // Erasing leaves `it` invalid, so the reply uses only `head`. A second request for the
        // same number finds nothing and gets the same DEAD answer.
        messages_.erase(it);
        return head + u"DEAD\r\n";
    }
    return head + u"To: <" + it->toAddress + u"> \"" + it->toName + u"\" (x)\r\nFrom: <" + it->fromAddress + u"> \"" +
           it->fromName + u"\" (x)\r\nSubject: " + it->subject + u"\r\n\r\n" + it->body;
}

std::u16string ShardMailbox::AddressLine() const {
    std::u16string line = u"/b  ";
    for (const Address& a : addresses_)
        line += u"<" + a.address + u"> \"" + a.name + u"\" (" + a.description + u")\r\n";
    // The dot line is added even when the book is empty; the reply is then the four leading
    // characters and the dot line.
    line += u".\r\n";
    return line;
}

// Removes the first entry whose address equals the text in angle brackets exactly. A line without
// brackets gives an empty address, which no entry has, so nothing changes.
void ShardMailbox::DeleteAddress(const std::u16string& line) {
    const std::u16string address = Between(line, u'<', u'>');
    auto it =
        std::find_if(addresses_.begin(), addresses_.end(), [&](const Address& a) { return a.address == address; });
    if (it != addresses_.end()) addresses_.erase(it);
}

void ShardMailbox::SetDescription(const std::u16string& line) {
    // "/a <account@domain> <address> "name" (description)"
    const size_t first = line.find(u'>');
    if (first == std::u16string::npos) return;
    const std::u16string address = Between(line, u'<', u'>', first + 1);
    // The inner find gives the opening quote of the name and the outer one the closing quote, so
    // brackets inside the name are passed over: "Bob (Jr)" (Friend) gives Friend. With no quotes
    // in the line, npos + 1 wraps to 0, the outer search fails too, and the search falls back to
    // `first`.
    const size_t nameEnd = line.find(u'"', line.find(u'"', first) + 1);
    const std::u16string description = Between(line, u'(', u')', nameEnd == std::u16string::npos ? first : nameEnd);
    for (Address& a : addresses_)
        if (a.address == address) a.description = description;
}

void ShardMailbox::StoreSent(const std::u16string& mail) {
    Sent s;
    s.to = HeaderValue(mail, u"To: ");
    s.from = HeaderValue(mail, u"From: ");
    s.subject = HeaderValue(mail, u"Subject: ");
    const size_t blank = mail.find(u"\r\n\r\n");
    // Splits at the first blank line only, so later ones stay in the body. A mail without one is
    // still stored, with an empty body.
    if (blank != std::u16string::npos) s.body = mail.substr(blank + 4);
    sent_.push_back(std::move(s));
}

std::vector<std::u16string> ShardMailbox::Answer(const std::u16string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The branches down to "/r" return their reply at once; the later ones change state and fall
    // through to the empty result, as does an unknown command.
    if (Starts(line, u"/s")) return {ListLineLocked()};
    if (Starts(line, u"/b")) return {AddressLine()};
    if (Starts(line, u"/g")) return {u"/h  " + std::u16string(kPage)};
    if (Starts(line, u"/r")) {
        const int32_t number = NumberAt(line, 2);
        // A line without a number gets no reply at all, while a number that matches no message is
        // answered DEAD.
        if (number >= 0) return {BodyLine(number)};
        return {};
    }
    if (Starts(line, u"/o")) {
        const int32_t number = NumberAt(line, 2);
        // A missing number reads as -1, which no message carries, so nothing is removed.
        messages_.erase(
            std::remove_if(messages_.begin(), messages_.end(), [&](const Message& m) { return m.number == number; }),
            messages_.end());
    } else if (Starts(line, u"/j")) {
        const int32_t number = NumberAt(line, 2);
        for (Message& m : messages_)
            if (m.number == number) m.read = 1;
    } else if (Starts(line, u"/v") || Starts(line, u"/d")) {
        DeleteAddress(line);
    } else if (Starts(line, u"/a")) {
        SetDescription(line);
    } else if (Starts(line, u"/x")) {
        // The mail begins after the first line break. Other text on the "/x" line itself is
        // dropped, and without a line break nothing is stored.
        const size_t start = line.find(u"\r\n");
        if (start != std::u16string::npos) StoreSent(line.substr(start + 2));
    } else if (Starts(line, u"/y")) {
        ++listsClosed_;
    }
    return {};
}

// Works only on messages still in the box: once "/r" has removed a dead message, this does not
// bring it back, so it must be called before the client reads it.
void ShardMailbox::GiveBody(int32_t number, const std::u16string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Message& m : messages_) {
        if (m.number != number) continue;
        m.body = body;
        m.dead = false;
    }
}

std::vector<ShardMailbox::Message> ShardMailbox::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::vector<ShardMailbox::Address> ShardMailbox::AddressBook() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return addresses_;
}

std::vector<ShardMailbox::Sent> ShardMailbox::SentMail() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

int32_t ShardMailbox::listsClosed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listsClosed_;
}

}  // namespace testshard
