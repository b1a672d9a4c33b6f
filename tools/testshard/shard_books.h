// The test shard's books and profiles: a writable journal and a sealed (read-only) book lie
// by the start position. Used, the journal opens with the variable header 0xD4 and its pages
// (0x66); the sealed book opens with the fixed header 0x93 and answers the client's page
// requests one page at a time. What the client sends back (changed pages, a new title) is kept
// and logged. A profile request (0xB8) is answered with the character's profile; an update is
// kept and logged.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testshard {

// Where the journal lies from the start (the sealed book one tile east of it): south-west of the
// player, left of the guard on screen.
constexpr int32_t kBooksDx = -1, kBooksDy = 4;

class ShardBooks {
public:
    using WireMessage = std::vector<uint8_t>;

    static constexpr uint32_t kJournal = 0x40000C00;
    static constexpr uint32_t kSealedBook = 0x40000C01;
    static constexpr uint16_t kJournalPages = 4;
    static constexpr uint16_t kSealedPages = 5;
    static constexpr const char* kSealedTitle = "The Old Road";
    static constexpr const char* kSealedAuthor = "A Traveller";

    // The books lie at (x, y) and (x + 1, y).
    ShardBooks(int32_t x, int32_t y, int32_t z, uint32_t playerSerial, std::string playerName);

    // 0x1A: both books in the world.
    std::vector<WireMessage> WorldItems() const;
    // Whether the serial is one of the books.
    static bool IsBook(uint32_t serial);
    // Used: the book's header and, for the journal, its pages.
    std::vector<WireMessage> Open(uint32_t serial) const;
    // 0x66 from the client (a page request or a changed page), 0x93 or 0xD4 (a new title):
    // the answers, and `note` for the log.
    std::vector<WireMessage> OnBookMessage(const std::vector<uint8_t>& msg, std::string& note);
    // 0xB8 from the client: a request is answered, an update kept.
    std::vector<WireMessage> OnProfileMessage(const std::vector<uint8_t>& msg, std::string& note);

    // The sealed book's page text (one line per page: "Page n of the old road.").
    static std::vector<std::string> SealedPage(uint16_t page);
    const std::map<uint16_t, std::vector<std::string>>& journal() const { return journal_; }
    const std::u16string& profile() const { return profile_; }

private:
    WireMessage PageMessage(uint32_t book, uint16_t page, const std::vector<std::string>& lines) const;

    int32_t x_, y_, z_;
    uint32_t player_;
    std::string playerName_;
    std::string journalTitle_ = "Journal";
    std::string journalAuthor_;
    std::map<uint16_t, std::vector<std::string>> journal_;
    std::u16string profile_ = u"Born by the lake.";
};

}  // namespace testshard
