// The test shard's books and profiles as the client reads them: the headers and pages it sends
// decode with the client's own decoders, a page request is answered with that page only, a
// changed page and a new title are kept and logged, and a profile update replaces the profile
// the next request answers with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gumps/paperdoll_gump.h"
#include "gumps/profile_gump.h"
#include "app/handlers/book_handlers.h"
#include "net/client_builders.h"
#include "net/packet_buffer.h"
#include "testshard/shard_books.h"

namespace {

using testshard::ShardBooks;

// The wire form as the receive path hands it over: a variable message's length in host order.
std::vector<uint8_t> AsReceived(std::vector<uint8_t> msg, bool variable = true) {
    if (variable) {
        // The sender wrote the length high byte first in bytes 1 and 2, counting the whole message
        // with its id. It has to be checked here, before the next lines overwrite those two bytes.
        EXPECT_EQ(size_t((msg[1] << 8) | msg[2]), msg.size());
        const uint16_t n = uint16_t(msg.size());
        // Copied with memcpy because offset 1 is not aligned for a uint16_t. A message goes
        // through this function once: on a little-endian host a second pass would read the swapped
        // length and fail the check above.
        std::memcpy(&msg[1], &n, 2);
    }
    return msg;
}

std::vector<uint8_t> Wire(const PacketBuffer& msg) {
    // Goes to the shard as the builder left it, without AsReceived: the host-order length belongs
    // to what the client's decoders read, not to what the shard takes.
    return std::vector<uint8_t>(msg.data(), msg.data() + msg.length());
}

TEST(ShardBooks, OpeningAndPageRequestsDecodeAsTheClientReadsThem) {
    ShardBooks books(100, 100, 0, 0x1000, "Tessa");
    // The journal's serial must still be known as a book with bit 31 set, while an ordinary item
    // serial is turned down.
    EXPECT_TRUE(ShardBooks::IsBook(ShardBooks::kJournal | 0x80000000));
    EXPECT_FALSE(ShardBooks::IsBook(0x40000001));
    EXPECT_EQ(books.WorldItems().size(), 2u);

    const auto journal = books.Open(ShardBooks::kJournal);
    // The journal brings its first page along with the header. The sealed book below sends the
    // header alone, so its pages have to be asked for.
    ASSERT_EQ(journal.size(), 2u);
    BookMsg::Header header;
    // The vector AsReceived returns lives until the end of this statement, so nothing read from
    // header afterwards may point into it.
    ASSERT_TRUE(BookMsg::DecodeHeaderVariable(AsReceived(journal[0]).data(), header));
    EXPECT_EQ(header.serial, ShardBooks::kJournal);
    EXPECT_TRUE(header.writable);
    EXPECT_EQ(header.pageCount, ShardBooks::kJournalPages);
    EXPECT_EQ(header.title, "Journal");
    BookMsg::Pages pages;
    ASSERT_TRUE(BookMsg::DecodePages(AsReceived(journal[1]).data(), pages));
    ASSERT_EQ(pages.records.size(), 1u);
    EXPECT_EQ(pages.records[0].lines, (std::vector<std::u16string>{u"Day one:", u"the lake is calm."}));

    const auto sealed = books.Open(ShardBooks::kSealedBook);
    ASSERT_EQ(sealed.size(), 1u);
    ASSERT_EQ(sealed[0].size(), 99u);
    // Decoded straight from the shard's bytes: this header has a fixed size of 99 and no length
    // field to turn into host order.
    ASSERT_TRUE(BookMsg::DecodeHeader(sealed[0].data(), header));
    EXPECT_FALSE(header.writable);
    EXPECT_EQ(header.title, ShardBooks::kSealedTitle);
    EXPECT_EQ(header.author, ShardBooks::kSealedAuthor);

    PacketBuffer request;
    BuildBookPageRequest(request, ShardBooks::kSealedBook, 3);
    std::string note;
    const auto answer = books.OnBookMessage(Wire(request), note);
    EXPECT_EQ(note, "book " + std::to_string(ShardBooks::kSealedBook) + " page request 3");
    ASSERT_EQ(answer.size(), 1u);
    ASSERT_TRUE(BookMsg::DecodePages(AsReceived(answer[0]).data(), pages));
    // pages still held the journal's record from above, so a count of one also shows that decoding
    // replaces the old records instead of adding to them.
    ASSERT_EQ(pages.records.size(), 1u);
    EXPECT_EQ(pages.records[0].page, 3);
    EXPECT_EQ(pages.records[0].lines, (std::vector<std::u16string>{u"Page 3 of", u"the old road."}));
    // Page 9 is past what the sealed book has; the request gets no message at all, not an empty
    // page.
    BuildBookPageRequest(request, ShardBooks::kSealedBook, 9);
    EXPECT_TRUE(books.OnBookMessage(Wire(request), note).empty()) << "no such page";
}

TEST(ShardBooks, ChangedPagesAndTitlesAreKeptAndLogged) {
    ShardBooks books(100, 100, 0, 0x1000, "Tessa");
    PacketBuffer page;
    // The empty line in the middle must survive building, decoding and storing. If it were
    // dropped, 'third' would move up to the second line of the page.
    const std::vector<std::u16string_view> lines = {u"first", u"", u"third"};
    BuildBookPageText(page, ShardBooks::kJournal, 2, lines);
    std::string note;
    // A changed page is taken without an answer, so the note and the stored journal are the two
    // places where its effect shows.
    EXPECT_TRUE(books.OnBookMessage(Wire(page), note).empty());
    EXPECT_EQ(note, "book " + std::to_string(ShardBooks::kJournal) + " page 2: 'first' '' 'third'");
    // Stored under its page number as narrow strings. at() throws when page 2 was not kept, which
    // fails the test as well.
    EXPECT_EQ(books.journal().at(2), (std::vector<std::string>{"first", "", "third"}));

    PacketBuffer title;
    // The journal's title travels in the variable-length header and the sealed book's, further
    // down, in the fixed one; both must end in the same form of note.
    BuildBookHeaderVariable(title, ShardBooks::kJournal, "New", "Me");
    books.OnBookMessage(Wire(title), note);
    EXPECT_EQ(note, "book " + std::to_string(ShardBooks::kJournal) + " title 'New' author 'Me'");
    BookMsg::Header header;
    ASSERT_TRUE(BookMsg::DecodeHeaderVariable(AsReceived(books.Open(ShardBooks::kJournal)[0]).data(), header));
    EXPECT_EQ(header.title, "New") << "the journal opens with its new title";
    BuildBookHeader(title, ShardBooks::kSealedBook, "Fixed", "Form");
    books.OnBookMessage(Wire(title), note);
    // For the sealed book just the note is checked; the test does not open it again to see which
    // title it shows.
    EXPECT_EQ(note, "book " + std::to_string(ShardBooks::kSealedBook) + " title 'Fixed' author 'Form'");
}

TEST(ShardBooks, ProfilesAreAnsweredAndUpdated) {
    ShardBooks books(100, 100, 0, 0x1000, "Tessa");
    PacketBuffer request;
    BuildProfileRequest(request, 0x1000);
    std::string note;
    auto answer = books.OnProfileMessage(Wire(request), note);
    // Serials are noted in decimal: 0x1000 appears as 4096.
    EXPECT_EQ(note, "profile request 4096");
    ASSERT_EQ(answer.size(), 1u);
    ProfileMsg::Profile profile;
    ASSERT_TRUE(ProfileMsg::DecodeProfile(AsReceived(answer[0]).data(), profile));
    EXPECT_EQ(profile.serial, 0x1000u);
    EXPECT_EQ(profile.title, u"Tessa of the Lake");
    EXPECT_EQ(profile.body, u"Born by the lake.");

    PacketBuffer update;
    // A carriage return separates the lines of a profile. The note shows it as '|' and so stays on
    // one line, while the stored body keeps the character itself.
    BuildProfileUpdate(update, 0x1000, u"Now\ra scribe");
    EXPECT_TRUE(books.OnProfileMessage(Wire(update), note).empty());
    EXPECT_EQ(note, "profile update 4096: 'Now|a scribe'");
    // request still holds the first question, so the same bytes now have to bring back the new
    // body.
    answer = books.OnProfileMessage(Wire(request), note);
    ASSERT_TRUE(ProfileMsg::DecodeProfile(AsReceived(answer[0]).data(), profile));
    EXPECT_EQ(profile.body, u"Now\ra scribe");

    // 0x2000 is not the serial the shard was built with, so the text just stored for the player
    // must not turn up in this answer.
    BuildProfileRequest(request, 0x2000);
    answer = books.OnProfileMessage(Wire(request), note);
    ASSERT_TRUE(ProfileMsg::DecodeProfile(AsReceived(answer[0]).data(), profile));
    EXPECT_EQ(profile.body, u"Nothing is known.") << "another character's profile";
}

}  // namespace
