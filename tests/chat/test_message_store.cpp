// The messenger's message store: parsing the message list, bodies and the address book, the
// sort orders, the service notices, full lists, the mail date and its zones (with TZ pinned),
// the 64-bit date key, lookups by number after deletes, header field cleaning, and the socket's
// "/s", "/b" and "/r" lines reaching the store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "chat/gm_chat_socket.h"
#include "chat/message_store.h"
#include "support/report_capture.h"

namespace {

// Counts overlapping matches too, since each search resumes one unit after the last hit: "aa" is
// found twice in "aaa".
size_t Count(const std::u16string& haystack, const std::u16string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::u16string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// One listed message as the service writes it.
std::u16string Listed(int number, const std::u16string& to, const std::u16string& date, int read = 0,
                      const std::u16string& subject = u"S") {
    // The digits are ASCII, so widening them unit by unit through the iterator pair gives the same
    // number in UTF-16. An empty date leaves the whole Date line out, and read must stay within 0
    // to 9 because it is added to '0' to make a single character.
    const std::string n = std::to_string(number);
    return std::u16string(n.begin(), n.end()) + u"\r\nTo: <" + to + u"@x> \"" + to +
           u"\" (c)\r\nFrom: <f@x> \"F\" (c)\r\n" + (date.empty() ? u"" : u"Date: " + date + u"\r\n") + u"Subject: " +
           subject + u"\r\nRead: " + char16_t(u'0' + read) + u"\r\n";
}

// Gives the message numbers in the order the store holds them, so comparing the result with a list
// checks the sort order and the contents at once.
std::vector<int32_t> Numbers() {
    std::vector<int32_t> out;
    for (const MessengerMessage& m : MessageStore::MessageHeaders()) out.push_back(m.number);
    return out;
}

// The address book's counterpart of Numbers(): names in stored order, duplicates included.
std::vector<std::u16string> Names() {
    std::vector<std::u16string> out;
    for (const AddressBookEntry& a : MessageStore::Addresses()) out.push_back(a.name);
    return out;
}

// Pins the time zone for the test and puts the one it found back.
class PinnedZone {
public:
    // The old value is copied into a string before Set runs, because the pointer from getenv may
    // no longer be valid once setenv has changed the variable. had_ keeps an unset TZ apart from
    // one set to an empty string, so the destructor can restore either.
    explicit PinnedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        Set(zone);
    }
    // Runs even when an ASSERT ends the test early, so a changed zone does not leak into the next
    // test. The closing tzset makes the C library take up the restored value.
    ~PinnedZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Static, so the constructor uses it without any saved state being touched. setenv alone
    // changes only the variable; tzset makes the C library's zone data follow it.
    static void Set(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// Each test gets a fresh fixture. zone_ is a member, so it is built before SetUp and destroyed
// after TearDown, and the whole test, resets included, runs under UTC0 unless the test changes TZ
// itself.
class MessageStoreTest : public ::testing::Test {
protected:
    // Both modules keep state outside the fixture, so they are reset first and the new socket goes
    // in last, where the resets can't affect it. Tests can then read from that socket what the
    // store queues.
    void SetUp() override {
        ResetGMChatModule();
        ResetMessageStoreModule();
        SetGMChatSocket(new CGMSSock);
    }
    void TearDown() override {
        ResetGMChatModule();
        ResetMessageStoreModule();
    }
    // Everything queued since the socket was made or last cleared, as one string. Each line in it
    // ends with CR LF and a zero unit, so expected values have to carry those units too.
    std::u16string Sent() const { return GetGMChatSocket()->QueuedUnits(); }
    PinnedZone zone_{"UTC0"};
};

// ---- the message list ----

TEST_F(MessageStoreTest, ListedMessagesKeepTheirHeaderFields) {
    // Each payload is a single message: a number line, then header lines in any letter case.
    // Absent headers must leave empty fields. Read is stored as its character minus '0', so 'x'
    // gives 120 - 48 = 72, which is not zero and therefore counts as read.
    struct Case {
        const char* name;
        std::u16string payload;
        int32_t number;
        std::u16string toName, toAddress, fromName, fromAddress, subject, dateText;
        int32_t read;
    };
    // Longer than the 255 units a field may hold, so the bounded case shows the cut in the
    // address, the name and the subject.
    const std::u16string longText(400, u'a');
    const Case cases[] = {
        {"only To and Subject", u"3\r\nTo: <x> \"Ann\"\r\nSubject: Hi\r\n", 3, u"Ann", u"x", u"", u"", u"Hi", u"", 0},
        {"every header, prefixes in any case",
         u"7\r\nto: <t@x> \"Tom\" (c)\r\nFROM: <f@x> \"Fay\" (d)\r\n"
         u"DATE: Fri, Mar 7 10:00:00 2003 GMT\r\nsubject: Re: Hi\r\nREAD: 1\r\n",
         7, u"Tom", u"t@x", u"Fay", u"f@x", u"Re: Hi", u"3/7/03", 1},
        {"line feeds alone", u"4\nTo: <a> \"A\"\nSubject: s\nRead: 1\n", 4, u"A", u"a", u"", u"", u"s", u"", 1},
        {"unknown lines skipped", u"5\r\nX-Thing: 9\r\nSubject: s\r\n\r\n", 5, u"", u"", u"", u"", u"s", u"", 0},
        {"Read 0 is unread", u"6\r\nRead: 0\r\n", 6, u"", u"", u"", u"", u"", u"", 0},
        {"any other Read character is read", u"8\r\nRead: x\r\n", 8, u"", u"", u"", u"", u"", u"", 'x' - '0'},
        {"an empty Read line is unread", u"9\r\nRead: \r\nSubject: s\r\n", 9, u"", u"", u"", u"", u"s", u"", 0},
        {"fields stop at their line", u"2\r\nTo: <abc\r\nFrom: \"Fay\r\n", 2, u"", u"abc", u"Fay", u"", u"", u"", 0},
        {"fields bounded at 255 units",
         u"1\r\nTo: <" + longText + u"> \"" + longText + u"\"\r\nSubject: " + longText + u"\r\n", 1,
         longText.substr(0, 255), longText.substr(0, 255), u"", u"", longText.substr(0, 255), u"", 0},
        {"a bad date leaves an empty date text", u"10\r\nDate: yesterday\r\n", 10, u"", u"", u"", u"", u"", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ParseMessageList adds to what is already stored, so without this reset the count of 1
        // below would fail from the second case on.
        MessageStore::ResetMessages();
        MessageStore::ParseMessageList(c.payload);
        ASSERT_EQ(MessageStore::MessageCount(), 1);
        MessengerMessage m;
        ASSERT_TRUE(MessageStore::GetMessage(c.number, m));
        EXPECT_EQ(m.toName, c.toName);
        EXPECT_EQ(m.toAddress, c.toAddress);
        EXPECT_EQ(m.fromName, c.fromName);
        EXPECT_EQ(m.fromAddress, c.fromAddress);
        EXPECT_EQ(m.subject, c.subject);
        EXPECT_EQ(m.dateText, c.dateText);
        EXPECT_EQ(m.readValue, c.read);
        EXPECT_EQ(m.bodyLoaded, 0);
        EXPECT_TRUE(m.body.empty());
        // A missing or unreadable date must leave the key at 0 as well as the text empty, which
        // makes such messages sort before dated ones with the same To name. Keys of readable dates
        // are checked in DateTextsAndKeysOfParsedDates.
        if (c.dateText.empty()) {
            EXPECT_EQ(m.dateKey, 0);
        }
    }
}

// A message needs a number line holding a value above zero and ended by a line feed. A header line
// in that place gives no such number, so the headers after it are not stored either.
TEST_F(MessageStoreTest, NumberLinesOfZeroOrLessAndATrailingNumberStoreNothing) {
    const std::u16string payloads[] = {
        u"0\r\nTo: <a> \"A\"\r\n",
        u"-4\r\nTo: <a> \"A\"\r\n",
        u"To: <a> \"A\"\r\nSubject: s\r\n",
        u"12",  // no line feed after the number
        u"",
    };
    // No reset between payloads: each one must leave the list empty, so a message stored by
    // mistake also fails the checks that follow it.
    for (const std::u16string& p : payloads) {
        MessageStore::ParseMessageList(p);
        EXPECT_EQ(MessageStore::MessageCount(), 0);
    }
}

// Names compare by code unit, so 'Z' (0x5A) comes before 'a' (0x61). Within one name the smaller
// date key goes first, and full ties keep their arrival order. In the mixed case Ann's two
// messages come first, 6 January (4) before 7 January (2), followed by Bo (3) and Cy (1).
TEST_F(MessageStoreTest, MessagesSortByToNameByCodeUnitThenOlderFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, std::u16string>> listed;  // To name, date; numbered from 1
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {"same name: the older first",
         {{u"Ann", u"Tue, Jan 7 10:00:00 2003 GMT"}, {u"Ann", u"Mon, Jan 6 10:00:00 2003 GMT"}},
         {2, 1}},
        {"Ann before Bob whatever the dates",
         {{u"Bob", u"Mon, Jan 6 10:00:00 2003 GMT"}, {u"Ann", u"Mon, Jan 6 10:00:00 2020 GMT"}},
         {2, 1}},
        {"code units: Zed before ann", {{u"ann", u""}, {u"Zed", u""}}, {2, 1}},
        {"equal name and date keep arrival order", {{u"Ann", u""}, {u"Ann", u""}, {u"Ann", u""}}, {1, 2, 3}},
        {"a date past 2038 sorts after one before it",
         {{u"Ann", u"Mon, Jan 1 00:00:00 2100 GMT"}, {u"Ann", u"Mon, Jan 1 00:00:00 2030 GMT"}},
         {2, 1}},
        {"three names mixed",
         {{u"Cy", u""},
          {u"Ann", u"Tue, Jan 7 10:00:00 2003 GMT"},
          {u"Bo", u""},
          {u"Ann", u"Mon, Jan 6 10:00:00 2003 GMT"}},
         {4, 2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageStore::ResetMessages();
        std::u16string payload;
        // Messages are numbered from 1 in arrival order, so the expected order reads as a list of
        // arrival positions.
        for (size_t i = 0; i < c.listed.size(); ++i)
            payload += Listed(int(i + 1), c.listed[i].first, c.listed[i].second);
        MessageStore::ParseMessageList(payload);
        EXPECT_EQ(Numbers(), c.order);
    }
}

// A notice is known by its From line as written plus a subject starting with NEW_ADDRESS, both in
// any letter case. The same three parts in another order, as in message 17, make an ordinary
// message. Each notice is answered with "/o" and its number, and one "/b " follows at the end
// however many notices the list held.
TEST_F(MessageStoreTest, ANewAddressNoticeIsAnsweredAndNeverStored) {
    struct Case {
        const char* name;
        std::u16string payload;
        std::vector<int32_t> stored;
        std::vector<std::u16string> sent;  // lines, each queued with CR LF and a zero unit
    };
    // Shared by two cases, once between ordinary messages and once ahead of a second notice.
    const std::u16string notice = u"14\r\nTo: <a> \"Ann\" (0)\r\nFrom: \"0\"<0@0>(0)\r\nSubject: NEW_ADDRESS Carl\r\n";
    const Case cases[] = {
        {"a notice among messages",
         Listed(11, u"Ann", u"") + notice + Listed(12, u"Bob", u""),
         {11, 12},
         {u"/o 14", u"/b "}},
        {"the sender's case does not matter",
         u"15\r\nFrom: \"0\"<0@0>(0) more\r\nSubject: new_address\r\n",
         {},
         {u"/o 15", u"/b "}},
        {"two notices ask for the book once",
         notice + u"16\r\nFrom: \"0\"<0@0>(0)\r\nSubject: NEW_ADDRESS Dee\r\n",
         {},
         {u"/o 14", u"/o 16", u"/b "}},
        {"the subject from anyone else is a message",
         u"17\r\nFrom: <0@0> \"0\" (0)\r\nSubject: NEW_ADDRESS\r\n",
         {17},
         {}},
        {"the service's other subjects are messages", u"18\r\nFrom: \"0\"<0@0>(0)\r\nSubject: Welcome\r\n", {18}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageStore::ResetMessages();
        // Drops the answers queued by the case before, so that Sent() holds only what this payload
        // caused.
        GetGMChatSocket()->ClearOutput();
        MessageStore::ParseMessageList(c.payload);
        EXPECT_EQ(Numbers(), c.stored);
        std::u16string queued;
        // The zero unit is appended as a character because a string literal passed as a pointer
        // would end at it, and the unit would be lost from the expected text.
        for (const std::u16string& line : c.sent) queued += line + u"\r\n" + u'\0';
        EXPECT_EQ(Sent(), queued);
        // The flag must be up exactly when a notice was answered. The last two cases follow ones
        // that raised it, so they also show that it comes down again.
        EXPECT_EQ(MessageStore::AddressBookChanged(), !c.sent.empty());
    }
}

// Six messages more than the list can hold are offered. The report is made once for the whole
// payload and gives the number dropped; the notice at the end is not part of that number.
TEST_F(MessageStoreTest, AFullMessageListDropsTheRestWithOneReport) {
    std::u16string payload;
    for (int n = 1; n <= MessageStore::kMaxEntries + 6; ++n) payload += Listed(n, u"Ann", u"");
    // A notice past the last place is still answered: it would never be stored anyway.
    payload += u"9000\r\nFrom: \"0\"<0@0>(0)\r\nSubject: NEW_ADDRESS\r\n";
    // Has to exist before the parse, since the report is made during it.
    qxtest::ReportCapture reports;
    MessageStore::ParseMessageList(payload);
    EXPECT_EQ(MessageStore::MessageCount(), MessageStore::kMaxEntries);
    EXPECT_EQ(reports.count("full"), 1u);
    EXPECT_TRUE(reports.contains("6 messages dropped"));
    EXPECT_EQ(Count(Sent(), u"/o 9000\r\n"), 1u);
    // All messages share one name and have no date, so they stay in arrival order and number n
    // sits at index n - 1. The last one to fit is therefore at kMaxEntries - 1, and the next
    // number is not found.
    EXPECT_EQ(MessageStore::FindMessage(MessageStore::kMaxEntries), MessageStore::kMaxEntries - 1);
    EXPECT_EQ(MessageStore::FindMessage(MessageStore::kMaxEntries + 1), -1);
}

// ---- bodies ----

TEST_F(MessageStoreTest, BodiesAreStoredTrimmedOrRefused) {
    // The body starts after the first blank line, and a closing CR LF, full stop, CR LF is cut
    // only at the very end. Those are five units: "Hello" with them is ten units and keeps five,
    // the five alone leave an empty body, and "Hi" is too short to hold them. A second line that
    // is exactly DEAD, in any case, means there is no body, and the list is asked for again.
    struct Case {
        const char* name;
        std::u16string payload;
        int32_t index;  // of the answer; -1 refused
        std::u16string body;
        bool asksForList;
    };
    const Case cases[] = {
        {"a body with the closing full stop", u"2\r\nTo: x\r\n\r\nHello\r\n.\r\n", 1, u"Hello", false},
        {"a body of fewer than five units", u"2\r\nTo: x\r\n\r\nHi", 1, u"Hi", false},
        {"only the closing full stop", u"2\r\nTo: x\r\n\r\n\r\n.\r\n", 1, u"", false},
        {"a full stop not at the end stays", u"2\r\nTo: x\r\n\r\nA\r\n.\r\nB", 1, u"A\r\n.\r\nB", false},
        {"no blank line: empty", u"2\r\nTo: x\r\nHello", 1, u"", false},
        {"no line break at all: empty", u"2 Hello", 1, u"", false},
        {"the first message listed", u"1\r\n\r\nFirst", 0, u"First", false},
        {"DEAD asks for the list", u"2\r\nDEAD\r\n", -1, u"", true},
        {"dead in any case", u"2\r\ndead\r\nrest", -1, u"", true},
        {"DEADLY is a body", u"2\r\nDEADLY\r\n\r\nB", 1, u"B", false},
        {"an unknown number", u"7\r\n\r\nBody", -1, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageStore::ResetMessages();
        // Ann sorts before Bob, so number 1 is at index 0 and number 2 at index 1, the indices the
        // cases expect back.
        MessageStore::ParseMessageList(Listed(1, u"Ann", u"") + Listed(2, u"Bob", u""));
        // The two DEAD cases each queue a "/s " line, which would otherwise still be there for the
        // cases after them.
        GetGMChatSocket()->ClearOutput();
        EXPECT_EQ(MessageStore::StoreMessageBody(c.payload), c.index);
        MessengerMessage m;
        for (int32_t number : {1, 2}) {
            ASSERT_TRUE(MessageStore::GetMessage(number, m));
            // Only the message the answer names may change. A refused answer, with index -1, must
            // leave both messages unloaded and empty.
            const bool answered = c.index >= 0 && MessageStore::FindMessage(number) == c.index;
            EXPECT_EQ(m.bodyLoaded, answered ? 1 : 0) << number;
            EXPECT_EQ(m.body, answered ? c.body : u"") << number;
        }
        EXPECT_EQ(Sent(), c.asksForList ? std::u16string(u"/s \r\n") + u'\0' : u"");
    }
}

// ---- the address book ----

TEST_F(MessageStoreTest, AddressLinesGiveTheirFieldsAndSystemFlag) {
    // Each field is looked for on its own from its opening mark, so an unclosed field can overlap
    // the next: the address in the last case runs to the end of the line and takes in the quote
    // that also opens the name. A description whose first unit is 1 to 5 marks a system entry, and
    // that unit stays in the stored description.
    struct Case {
        const char* name;
        std::u16string line;
        std::u16string address, nameText, description;
        uint8_t system;
    };
    const Case cases[] = {
        {"all three fields", u"<a@x> \"Ann\" (Friend)", u"a@x", u"Ann", u"Friend", 0},
        {"description code 1", u"<s@x> \"Svc\" (\u0001Service)", u"s@x", u"Svc", u"\u0001Service", 1},
        {"description code 5", u"<s@x> \"Svc\" (\u0005)", u"s@x", u"Svc", u"\u0005", 1},
        {"description code 6 is not a system entry", u"<s@x> \"Svc\" (\u0006)", u"s@x", u"Svc", u"\u0006", 0},
        {"missing pieces are empty", u"\"Only\"", u"", u"Only", u"", 0},
        {"unclosed fields end with the line", u"<a@x \"N", u"a@x \"N", u"N", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The one entry parsed below must land at index 0, where GetAddressAt looks for it.
        MessageStore::ClearAddresses();
        ASSERT_TRUE(MessageStore::ParseAddressLine(c.line));
        AddressBookEntry a;
        ASSERT_TRUE(MessageStore::GetAddressAt(0, a));
        EXPECT_EQ(a.address, c.address);
        EXPECT_EQ(a.name, c.nameText);
        EXPECT_EQ(a.description, c.description);
        EXPECT_EQ(a.systemFlag, c.system);
    }
}

// The list mixes CR LF and bare LF endings and holds a blank line, which is skipped. A line with
// only a full stop ends it, so the entry after that line is not read. System entries lead; the
// rest sort by name in code units, which puts "ann" after "Zed".
TEST_F(MessageStoreTest, TheAddressBookSortsSystemEntriesFirstThenByNameAndDescription) {
    MessageStore::ParseAddressList(
        u"<b@x> \"Bob\" (Zz)\r\n"
        u"<a@x> \"Ann\" (Friend)\r\n"
        u"\r\n"
        u"<s@x> \"Svc\" (\u0003Service)\r\n"
        u"<b2@x> \"Bob\" (Aa)\r\n"
        u"<h@x> \"Help\" (\u0001Help)\r\n"
        u"<z@x> \"Zed\" (q)\n"
        u"<l@x> \"ann\" (q)\n"
        u".\r\n"
        u"<after@x> \"After\" (not read)\r\n");
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Help", u"Svc", u"Ann", u"Bob", u"Bob", u"Zed", u"ann"}));
    AddressBookEntry a;
    // Index 3 is the first of the two Bobs. "Aa" was listed after "Zz", so finding it here shows
    // that the description settles equal names.
    ASSERT_TRUE(MessageStore::GetAddressAt(3, a));
    EXPECT_EQ(a.description, u"Aa");
    EXPECT_EQ(MessageStore::FindAddress(u"after@x"), -1);
}

TEST_F(MessageStoreTest, AFullAddressBookRefusesFurtherLinesWithOneReport) {
    std::u16string payload;
    // Addresses repeat every ten lines under one name, so filling the book relies on repeated
    // lines taking places of their own instead of being merged.
    for (int n = 0; n < MessageStore::kMaxEntries + 2; ++n)
        payload += u"<a" + std::u16string(1, char16_t(u'0' + n % 10)) + u"> \"N\" (d)\r\n";
    qxtest::ReportCapture reports;
    MessageStore::ParseAddressList(payload);
    EXPECT_EQ(MessageStore::AddressCount(), MessageStore::kMaxEntries);
    EXPECT_EQ(reports.count("full"), 1u);
    EXPECT_TRUE(reports.contains("2 entries dropped"));
    // The limit also holds for a single line added later: it is refused with false while the book
    // is full.
    EXPECT_FALSE(MessageStore::ParseAddressLine(u"<x> \"X\" (y)"));
}

// ---- lookups, deletes and changes ----

TEST_F(MessageStoreTest, LookupsByNumberAndAddressFollowDeletes) {
    // Messages 30 and 32 are unread and 31 is read, so each delete or mark below changes the
    // unread count in a way that can be worked out: 2, then 1 once 30 is gone, then 0 when 32 is
    // marked.
    MessageStore::ParseMessageList(Listed(30, u"Ann", u"", 0) + Listed(31, u"Bob", u"", 1) + Listed(32, u"Cy", u"", 0));
    MessageStore::ParseAddressList(u"<a@x> \"Ann\" (1)\r\n<b@x> \"Bob\" (2)\r\n<b@x> \"Bob2\" (3)\r\n");
    EXPECT_EQ(MessageStore::CountUnread(), 2);

    // Deleting index 0 of three leaves the former 1 and 2 at 0 and 1.
    MessageStore::DeleteMessage(0);
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{31, 32}));
    EXPECT_EQ(MessageStore::FindMessage(30), -1);
    // Number 32 started at index 2. Indices shift on every delete, so code that keeps a message
    // across changes should hold its number and look the index up again.
    EXPECT_EQ(MessageStore::FindMessage(32), 1);
    MessengerMessage m;
    // A marker value, to show that a failed lookup leaves the caller's object as it was.
    m.number = -7;
    EXPECT_FALSE(MessageStore::GetMessage(30, m));
    EXPECT_EQ(m.number, -7);  // untouched
    EXPECT_TRUE(MessageStore::GetMessage(32, m));
    EXPECT_EQ(m.toName, u"Cy");
    EXPECT_EQ(MessageStore::CountUnread(), 1);

    // -1 is below the range, 2 is one past the end of the two messages left, and 1000 is far
    // outside. All are ignored without a change.
    for (int32_t bad : {-1, 2, 1000}) MessageStore::DeleteMessage(bad);
    EXPECT_EQ(MessageStore::MessageCount(), 2);
    EXPECT_FALSE(MessageStore::DeleteMessageNumber(30));
    EXPECT_FALSE(MessageStore::MarkRead(30));
    EXPECT_TRUE(MessageStore::MarkRead(32));
    EXPECT_EQ(MessageStore::CountUnread(), 0);
    EXPECT_TRUE(MessageStore::DeleteMessageNumber(31));
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{32}));

    // Two entries share the address b@x. The address alone finds the first, at index 1; adding a
    // name selects between them, and a name that matches neither gives -1 although the address
    // exists.
    EXPECT_EQ(MessageStore::FindAddress(u"b@x"), 1);
    EXPECT_EQ(MessageStore::FindAddress(u"b@x", u"Bob2"), 2);
    EXPECT_EQ(MessageStore::FindAddress(u"b@x", u"Nobody"), -1);
    // Changing a description applies the same bound of 255 units as parsing does.
    EXPECT_TRUE(MessageStore::SetAddressDescription(u"b@x", std::u16string(300, u'd')));
    AddressBookEntry a;
    ASSERT_TRUE(MessageStore::GetAddress(u"b@x", a));
    EXPECT_EQ(a.description.size(), 255u);
    // The argument is an address, despite the method's name. Removing a@x at index 0 moves Bob2
    // from 2 to 1.
    EXPECT_TRUE(MessageStore::DeleteAddressNamed(u"a@x"));
    EXPECT_EQ(MessageStore::FindAddress(u"b@x", u"Bob2"), 1);
    // Past the end of the two entries left, so nothing is removed.
    MessageStore::DeleteAddress(5);
    EXPECT_EQ(MessageStore::AddressCount(), 2);
    EXPECT_FALSE(MessageStore::SetAddressDescription(u"a@x", u"gone"));
    EXPECT_FALSE(MessageStore::GetAddress(u"a@x", a));
}

TEST_F(MessageStoreTest, ResetsAndClearsEmptyTheirOwnList) {
    MessageStore::ParseMessageList(Listed(1, u"Ann", u""));
    MessageStore::ParseAddressList(u"<a> \"A\" (d)\r\n");
    // Set to a value other than the one ResetMessages leaves behind, so the checks can tell which
    // of the two resets touches the state: clearing the addresses keeps 2, and clearing the
    // messages makes it 3.
    SetMessageListState(2);
    MessageStore::ResetAddresses();
    EXPECT_EQ(MessageListState(), 2);
    EXPECT_EQ(MessageStore::AddressCount(), 0);
    EXPECT_EQ(MessageStore::MessageCount(), 1);
    MessageStore::ResetMessages();
    EXPECT_EQ(MessageListState(), 3);
    EXPECT_EQ(MessageStore::MessageCount(), 0);
}

// ---- through the socket's lines ----

TEST_F(MessageStoreTest, ServiceLinesReplaceTheListsAndTellTheObservers) {
    std::vector<MessageStoreEvent> events;
    // The callback holds a reference to the local events, so it has to be removed before that
    // vector goes away.
    const int32_t id = AddMessageStoreObserver([&](MessageStoreEvent e) { events.push_back(e); });
    // An observer that leaves during a notification is harmless to the others.
    int32_t selfId = 0;
    int selfCalls = 0;
    // selfId is captured by reference because the id is known only once the call returns. The
    // callback first runs on a later notification, when the variable already holds it.
    selfId = AddMessageStoreObserver([&](MessageStoreEvent) {
        ++selfCalls;
        RemoveMessageStoreObserver(selfId);
    });

    GMChatHandleLine(u"/s  " + Listed(1, u"Ann", u"") + Listed(2, u"Bob", u""));
    EXPECT_EQ(MessageStore::MessageCount(), 2);
    EXPECT_EQ(MessageListState(), 2);
    // A second "/s" replaces the list instead of adding to it, unlike direct calls to
    // ParseMessageList: messages 1 and 2 are gone, and the one left is already read.
    GMChatHandleLine(u"/s  " + Listed(3, u"Cy", u"", 1));
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{3}));
    EXPECT_EQ(MessageStore::CountUnread(), 0);

    GMChatHandleLine(u"/b  <a> \"A\" (d)\r\n<b> \"B\" (d)\r\n.\r\n");
    // The command letter is matched in either case, and this list too replaces the one before it.
    GMChatHandleLine(u"/B  <c> \"C\" (d)\r\n");
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"C"});

    // Bodies wait for the message list window.
    GMChatHandleLine(u"/r  3\r\n\r\nBody");
    MessengerMessage m;
    ASSERT_TRUE(MessageStore::GetMessage(3, m));
    EXPECT_EQ(m.bodyLoaded, 0);

    // Each "/s" gives a parsed event and then a refresh, and each "/b" gives one event, which
    // makes six. The "/r" line adds none, as its body was not stored.
    EXPECT_EQ(events, (std::vector<MessageStoreEvent>{MessageStoreEvent::kMessagesParsed, MessageStoreEvent::kRefresh,
                                                      MessageStoreEvent::kMessagesParsed, MessageStoreEvent::kRefresh,
                                                      MessageStoreEvent::kAddressesParsed,
                                                      MessageStoreEvent::kAddressesParsed}));
    // One call for six events: the observer removed itself during the first, and the recording
    // observer still saw them all.
    EXPECT_EQ(selfCalls, 1);
    RemoveMessageStoreObserver(id);
    GMChatHandleLine(u"/s  " + Listed(4, u"Dee", u""));
    // Still six after another "/s", so a removed observer hears nothing more.
    EXPECT_EQ(events.size(), 6u);

    // A new socket in place of the old one (login refusal, logout) empties both lists.
    ReplaceGMChatSocket();
    EXPECT_EQ(MessageStore::MessageCount(), 0);
    EXPECT_EQ(MessageStore::AddressCount(), 0);
}

// ---- dates ----

TEST_F(MessageStoreTest, MailDatesParseWithTheirZones) {
    // A result of 0 means parsed, -1 no text to read, -2 text of the wrong form and -3 numbers
    // that give no usable date. Zones are taken off to reach universal time: 10:00 at +0130 is
    // 08:30, and at -0500 it is 15:00. A sign other than '-' counts as plus, so x0015 gives 09:45.
    // 23:30 at -0100 crosses midnight to 00:30 on the 7th. Months count from 0 and years from
    // 1900, as in std::tm.
    struct Case {
        const char* text;
        int32_t result;
        int hour, minute;  // universal time (the pinned zone) when parsed
        int mon = 0, mday = 0, year = 0;
    };
    const Case cases[] = {
        {"Mon, Jan 6 10:00:00 2003 EST", 0, 15, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 EDT", 0, 14, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 CST", 0, 16, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 cdt", 0, 15, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 MST", 0, 17, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 MDT", 0, 16, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 PST", 0, 18, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 PDT", 0, 17, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 GMT", 0, 10, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 Z", 0, 10, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 UT", 0, 10, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003", 0, 10, 0, 0, 6, 103},
        {"   Mon, Jan 6 10:00:00 2003 GMT", 0, 10, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 +0130", 0, 8, 30, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 -0500", 0, 15, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 x0015", 0, 9, 45, 0, 6, 103},
        {"Mon, Jan 6 23:30:00 2003 -0100", 0, 0, 30, 0, 7, 103},
        {"Mon,Jan 6 10:00:00 2003 GMT", 0, 10, 0, 0, 6, 103},
        {"Mon, Jan 6 10:00:00 2003 GMT trailing words", 0, 10, 0, 0, 6, 103},
        {"Sun, Dec 31 23:59:59 2099 GMT", 0, 23, 59, 11, 31, 199},
        {"Mon, 6 Jan 2003 10:00:00 -0500", -2, 0, 0},
        {"Mon, Jan 6 10:00:00 2003 ABCD", -2, 0, 0},
        {"Mon, Jan 6 10:00:00 2003 ABCDEF", -2, 0, 0},
        {"Mon, Jan 6 10:00:00 2003 J", -2, 0, 0},
        {"Mon, Jan 6 10:00:00 2003 1", -2, 0, 0},
        {"Mon, Jan 6 10:00:00 2003 QST", -2, 0, 0},
        {"Mon, Jan 6 10:00:00 2003 +01a0", -2, 0, 0},
        {"Mon, Xan 6 10:00:00 2003 GMT", -2, 0, 0},
        {"Mon, Jan 6 10:00:00", -2, 0, 0},
        {"Mon, Jan 6 10 :00:00 2003", -2, 0, 0},
        {"Mon,", -2, 0, 0},
        {"Mon", -2, 0, 0},
        {"", -1, 0, 0},
        {"   \t ", -1, 0, 0},
        {"Mon, Dec 2147483647 10:00:00 2147483647 GMT", -3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Left uninitialised on purpose, with an impossible hour set below. The refused cases
        // expect zeros, so the function has to clear the fields before it gives up.
        std::tm t;
        t.tm_hour = 99;
        EXPECT_EQ(ParseMessageDate(&t, c.text), c.result);
        EXPECT_EQ(t.tm_hour, c.hour);
        EXPECT_EQ(t.tm_min, c.minute);
        EXPECT_EQ(t.tm_mon, c.mon);
        EXPECT_EQ(t.tm_mday, c.mday);
        EXPECT_EQ(t.tm_year, c.year);
    }
    // A null result pointer or a null text gets the same -1 as an empty text, without being
    // dereferenced.
    EXPECT_EQ(ParseMessageDate(nullptr, "Mon, Jan 6 10:00:00 2003 GMT"), -1);
    std::tm t{};
    EXPECT_EQ(ParseMessageDate(&t, nullptr), -1);
}

// Only the letters that tell months apart matter, in any case. Axx is read as August because
// nothing in it marks April; Jxn is June because of its last letter, and Mxr is March for the same
// reason. The first letter must still begin a month: the table above refuses Xan.
TEST_F(MessageStoreTest, MonthsAreKnownByTheirLetters) {
    const std::pair<const char*, int> months[] = {
        {"Jan", 0}, {"Feb", 1}, {"Mar", 2},  {"Apr", 3},  {"May", 4}, {"Jun", 5}, {"Jul", 6}, {"Aug", 7},
        {"Sep", 8}, {"Oct", 9}, {"Nov", 10}, {"Dec", 11}, {"jAN", 0}, {"Axx", 7}, {"Jxn", 5}, {"Mxr", 2},
    };
    for (const auto& [name, month] : months) {
        SCOPED_TRACE(name);
        // The weekday is fixed at Wed for every month, though 9 January 2004 was a Friday, so the
        // text also relies on the weekday not being checked against the date.
        const std::string text = std::string("Wed, ") + name + " 9 12:00:00 2004 GMT";
        std::tm t{};
        ASSERT_EQ(ParseMessageDate(&t, text.c_str()), 0);
        EXPECT_EQ(t.tm_mon, month);
    }
}

// The text is month/day/year without padding, except for a two-digit year, so 2000 and 2100 both
// show as 1/1/00 and only the key separates them. Expected keys are seconds with 365 days to every
// year since 1900 and no leap days, so they order dates but are not Unix times. 7 March 2003 is
// day 65 of its year counted from 0: (365 * 103 + 65) days.
TEST_F(MessageStoreTest, DateTextsAndKeysOfParsedDates) {
    struct Case {
        const char* date;
        std::u16string text;
        int64_t key;
    };
    // A 64-bit type, so that the products below are worked out in 64 bits. The first key is 37660
    // * 86400 = 3253824000, already too large for an int.
    const int64_t day = 24 * 3600;
    const Case cases[] = {
        {"Fri, Mar 7 00:00:00 2003 GMT", u"3/7/03", (365 * 103 + 65) * day},
        {"Sun, Dec 12 01:02:03 2010 GMT", u"12/12/10", (365 * 110 + 345) * day + 3723},
        {"Sat, Jan 1 00:00:00 2000 GMT", u"1/1/00", 365 * 100 * day},
        // Past 2038 the key needs more than 32 bits.
        {"Fri, Jan 1 00:00:00 2100 GMT", u"1/1/00", 365 * 200 * day},
        {"Tue, Jan 19 03:14:08 2038 GMT", u"1/19/38", (365 * 138 + 18) * day + 3 * 3600 + 14 * 60 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        std::tm t{};
        ASSERT_EQ(ParseMessageDate(&t, c.date), 0);
        EXPECT_EQ(MessageDateText(t), c.text);
        EXPECT_EQ(MessageDateKey(t), c.key);
        // The same date now goes through the store as a Date header, and must give the text and
        // key that the direct calls gave.
        MessageStore::ResetMessages();
        MessageStore::ParseMessageList(
            Listed(1, u"Ann", std::u16string(c.date, c.date + std::char_traits<char>::length(c.date))));
        MessengerMessage m;
        ASSERT_TRUE(MessageStore::GetMessage(1, m));
        EXPECT_EQ(m.dateText, c.text);
        EXPECT_EQ(m.dateKey, c.key);
    }
    // Checks the premise of the 2100 case: 73000 * 86400 is 6307200000, well above 2147483647.
    EXPECT_GT(365 * 200 * day, int64_t(INT32_MAX));
}

TEST_F(MessageStoreTest, TheStoreReadsTheZoneFromTheEnvironmentForEachMessage) {
    // A date is read as standard time of the local zone; in a zone's summer the local calendar
    // then shows it an hour later. Changed without tzset: the store refreshes the zone itself.
    const std::u16string summer = u"Mon, Jul 7 23:30:00 2003 GMT";
    MessageStore::ParseMessageList(Listed(1, u"Ann", summer));
    // By this rule daylight time runs from the first Sunday of April to the last Sunday of
    // October, so the July date falls inside it. The fixture's zone_ puts TZ back after the test.
    setenv("TZ", "EST5EDT,M4.1.0,M10.5.0", 1);
    // Added beside message 1, whose text was made when it was parsed and so stays 7/7/03 after the
    // zone change. For this one the extra hour takes 23:30 to 00:30 on the 8th.
    MessageStore::ParseMessageList(Listed(2, u"Ann", summer));
    MessengerMessage m;
    ASSERT_TRUE(MessageStore::GetMessage(1, m));
    EXPECT_EQ(m.dateText, u"7/7/03");
    ASSERT_TRUE(MessageStore::GetMessage(2, m));
    EXPECT_EQ(m.dateText, u"7/8/03");
    // Units above 127 are left out of the date before it is read.
    MessageStore::ParseMessageList(Listed(3, u"Ann", u"Mon, Jan 6 12:00:00 2003\u00e9 GMT"));
    ASSERT_TRUE(MessageStore::GetMessage(3, m));
    EXPECT_EQ(m.dateText, u"1/6/03");
}

// ---- delimited parts and header fields ----

TEST_F(MessageStoreTest, ExtractDelimitedCopiesOneFieldOfTheFirstLine) {
    // The closing mark follows from the opening one: brackets close with their partner, while a
    // quote or a bar closes with itself. max counts one unit more than can be returned, so 4 gives
    // three units, and both 1 and 0 give none.
    struct Case {
        std::u16string text;
        char16_t open;
        size_t max;
        std::u16string out;
    };
    const Case cases[] = {
        {u"a <b> c", u'<', 256, u"b"},
        {u"(x) [y] {z} \"q\"", u'[', 256, u"y"},
        {u"(x) [y] {z} \"q\"", u'{', 256, u"z"},
        {u"(x) [y] {z} \"q\"", u'"', 256, u"q"},
        {u"(x) [y] {z} |q|", u'|', 256, u"q"},
        {u"no opening", u'<', 256, u""},
        {u"line\r\n<late>", u'<', 256, u""},
        {u"<open to the end", u'<', 256, u"open to the end"},
        {u"<stops\nhere>", u'<', 256, u"stops"},
        {u"<abcdef>", u'<', 4, u"abc"},
        {u"<abc>", u'<', 1, u""},
        {u"<abc>", u'<', 0, u""},
    };
    for (const Case& c : cases) {
        // Starts with old text, so the cases that find nothing show that the output is emptied and
        // not left alone.
        std::u16string out = u"old";
        ExtractDelimited(out, c.text, c.open, c.max);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(MessageStoreTest, SanitizedFieldsCannotEndTheirFieldOrForgeAnother) {
    // Control characters are dropped from every kind; the other marks depend on where the field
    // stands. Address and name lose quotes and brackets, because a later field is found by its
    // first opening mark in the line. The description comes last and loses only round brackets. A
    // subject has its own line, so it keeps its marks but not CR or LF. The cut at 255 units does
    // not split a surrogate pair: 254 letters and an emoji leave 254.
    struct Case {
        HeaderFieldKind kind;
        std::u16string text;
        std::u16string out;
    };
    const Case cases[] = {
        {HeaderFieldKind::kAddress, u"a@x> \"Evil\" (\u0001)", u"a@x Evil "},
        {HeaderFieldKind::kAddress, u"a@x> \"Evil\" (d)", u"a@x Evil d"},
        {HeaderFieldKind::kName, u"Ann\" (\u0001sys) <z", u"Ann sys z"},
        {HeaderFieldKind::kDescription, u"\u0003Friend) \"x\" <y>", u"Friend \"x\" <y>"},
        {HeaderFieldKind::kSubject, std::u16string(u"Hi\r\nFrom: <0@0>\0x", 17), u"HiFrom: <0@0>x"},
        {HeaderFieldKind::kSubject, u"Tab\there", u"Tabhere"},
        {HeaderFieldKind::kSubject, std::u16string(300, u's'), std::u16string(255, u's')},
        {HeaderFieldKind::kName, std::u16string(254, u'n') + u"\U0001F600", std::u16string(254, u'n')},
        {HeaderFieldKind::kName, u"Jos\u00e9", u"Jos\u00e9"},
    };
    // The case with a zero unit passes its length, 17, because a plain literal would end at that
    // zero and the x after it would not be tested.
    for (const Case& c : cases) EXPECT_EQ(SanitizeHeaderField(c.kind, c.text), c.out);
    // A sanitised entry read back as an address line keeps every field in its place.
    const std::u16string line = u"<" + SanitizeHeaderField(HeaderFieldKind::kAddress, u"e@x> \"Boss\" (\u0001") +
                                u"> \"" + SanitizeHeaderField(HeaderFieldKind::kName, u"N\" (\u0002") + u"\" (" +
                                SanitizeHeaderField(HeaderFieldKind::kDescription, u"\u0001d)(e") + u")";
    // The line built above reads <e@x Boss > "N " (de): one pair of marks for each field, so each
    // parses back to exactly its cleaned text.
    ASSERT_TRUE(MessageStore::ParseAddressLine(line));
    AddressBookEntry a;
    ASSERT_TRUE(MessageStore::GetAddressAt(0, a));
    EXPECT_EQ(a.address, u"e@x Boss ");
    EXPECT_EQ(a.name, u"N ");
    EXPECT_EQ(a.description, u"de");
    // The leading code 1 was removed from the description, so text typed by a user can't give an
    // entry the system flag or its place at the top of the book.
    EXPECT_EQ(a.systemFlag, 0);
}

}  // namespace
