/*
 * Plays the shard's side of two books and the player's profile, turning stored text into messages
 * and parsing what the client sends back. The journal is sent whole by Open, while the sealed book
 * sends only its header there and its pages are built on request in OnBookMessage. Accepted edits
 * replace journal_, journalTitle_, journalAuthor_ or profile_, so the next Open or profile request
 * is built from the new text. Sealed pages are generated from their number and never stored.
 */
#include "testshard/shard_books.h"

#include <algorithm>

#include "mkdata/book_art.h"
#include "testshard/shard_message.h"

namespace testshard {

namespace {

// A zero-terminated text at `at` (or up to the end), moving `at` past it.
std::string CText(const std::vector<uint8_t>& msg, size_t& at) {
    // Without a zero the text runs to the end of the message and `at` stops there. A start at or
    // beyond the end gives an empty string, so calls can be chained without checking between them.
    std::string out;
    while (at < msg.size() && msg[at] != 0) out += char(msg[at++]);
    if (at < msg.size()) ++at;
    return out;
}

std::string Printable(const std::u16string& s) {
    std::string out;
    // A carriage return becomes '|', which keeps a profile of several lines on one log line.
    for (char16_t c : s) out += (c >= 32 && c < 127) ? char(c) : (c == 13 ? '|' : '?');
    return out;
}

}  // namespace

ShardBooks::ShardBooks(int32_t x, int32_t y, int32_t z, uint32_t playerSerial, std::string playerName)
    : x_(x), y_(y), z_(z), player_(playerSerial), playerName_(std::move(playerName)) {
    // Only page 1 has an entry at first. Pages 2 to 4 are missing from the map, and so from what
    // Open sends, until the client writes them.
    journal_[1] = {"Day one:", "the lake is calm."};
}

bool ShardBooks::IsBook(uint32_t serial) {
    // The top bit is dropped before comparing, so 0xC0000C00 matches kJournal (0x40000C00). Open
    // applies the same mask.
    serial &= 0x7FFFFFFF;
    return serial == kJournal || serial == kSealedBook;
}

std::vector<ShardBooks::WireMessage> ShardBooks::WorldItems() const {
    std::vector<WireMessage> out;
    int32_t dx = 0;
    for (auto [serial, graphic] : {std::pair<uint32_t, uint16_t>{kJournal, mkdata::book::kItemBook},
                                   std::pair<uint32_t, uint16_t>{kSealedBook, mkdata::book::kItemReadOnlyBook}}) {
        // z goes through int8_t so that a negative height keeps its two's complement byte: -5 is
        // sent as 0xFB.
        out.push_back(ShardMessage(0x1A)
                          .u32(serial)
                          .u16(graphic)
                          .u16(static_cast<uint32_t>(x_ + dx))
                          .u16(static_cast<uint32_t>(y_))
                          .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
                          .done());
        ++dx;
    }
    return out;
}

std::vector<std::string> ShardBooks::SealedPage(uint16_t page) {
    // Two entries, so the page travels as two lines: page 3 gives "Page 3 of" and "the old road."
    return {"Page " + std::to_string(page) + " of", "the old road."};
}

ShardBooks::WireMessage ShardBooks::PageMessage(uint32_t book, uint16_t page,
                                                const std::vector<std::string>& lines) const {
    ShardMessage m(0x66);
    // The line count must equal the number of strings written after it, since the lines carry no
    // lengths of their own.
    m.u32(book).u16(1).u16(page).u16(static_cast<uint32_t>(lines.size()));
    for (const std::string& l : lines) m.cstr(l);
    return m.done();
}

std::vector<ShardBooks::WireMessage> ShardBooks::Open(uint32_t serial) const {
    serial &= 0x7FFFFFFF;
    std::vector<WireMessage> out;
    if (serial == kJournal) {
        ShardMessage h(0xD4);
        h.u32(kJournal).u8(1).u8(1).u16(kJournalPages);
        // The lengths count the terminating zero, so "Journal" is announced as 8 and an empty
        // author as 1.
        h.u16(static_cast<uint32_t>(journalTitle_.size() + 1)).cstr(journalTitle_);
        h.u16(static_cast<uint32_t>(journalAuthor_.size() + 1)).cstr(journalAuthor_);
        out.push_back(h.done());
        // The map is ordered by page number, so the pages follow the header in ascending order.
        for (const auto& [page, lines] : journal_) out.push_back(PageMessage(kJournal, page, lines));
    } else if (serial == kSealedBook) {
        // The title and author have fixed widths of 60 and 30 bytes, the same widths OnBookMessage
        // uses when it reads a 0x93.
        out.push_back(ShardMessage(0x93)
                          .u32(kSealedBook)
                          .u8(0)
                          .u8(0)
                          .u16(kSealedPages)
                          .text(kSealedTitle, 60)
                          .text(kSealedAuthor, 30)
                          .done());
    }
    return out;
}

std::vector<ShardBooks::WireMessage> ShardBooks::OnBookMessage(const std::vector<uint8_t>& msg, std::string& note) {
    std::vector<WireMessage> out;
    // An empty message gets id 0, which matches no branch, so it yields no answer and leaves
    // `note` alone.
    const uint8_t id = msg.empty() ? 0 : msg[0];
    if (id == 0x66) {
        const uint32_t book = FieldU32(msg, 3);
        const uint16_t page = FieldU16(msg, 9), count = FieldU16(msg, 11);
        // A line count of 0xFFFF marks a page request instead of page text, so it has to be tested
        // before any lines are read.
        if (count == 0xFFFF) {
            note = "book " + std::to_string(book) + " page request " + std::to_string(page);
            if (book == kSealedBook && page >= 1 && page <= kSealedPages)
                out.push_back(PageMessage(kSealedBook, page, SealedPage(page)));
            return out;
        }
        std::vector<std::string> lines;
        size_t at = 13;
        // The loop also stops at the end of the message, so a count larger than the text present
        // yields only the lines that are there.
        for (uint32_t i = 0; i < count && at < msg.size(); ++i) lines.push_back(CText(msg, at));
        note = "book " + std::to_string(book) + " page " + std::to_string(page) + ":";
        for (const std::string& l : lines) note += " '" + l + "'";
        // The whole page is replaced, not merged. Pages outside 1 to 4 are logged but not stored,
        // which keeps the map within the page count the header announces.
        if (book == kJournal && page >= 1 && page <= kJournalPages) journal_[page] = lines;
        return out;
    }
    if (id == 0x93 || id == 0xD4) {
        std::string title, author;
        if (id == 0x93) {
            // Each field ends at its first zero or at its full width, so a title filling all 60
            // bytes needs no terminator.
            for (size_t i = 9; i < 69 && i < msg.size() && msg[i] != 0; ++i) title += char(msg[i]);
            for (size_t i = 69; i < 99 && i < msg.size() && msg[i] != 0; ++i) author += char(msg[i]);
        } else {
            size_t at = 13;
            title = CText(msg, at);
            // Skips the author's length word; both texts are ended by their zeros, not by their
            // lengths. With the title "Log" at 13, `at` is 17 after the zero and the author starts
            // at 19.
            at += 2;
            author = CText(msg, at);
        }
        // The serial is at offset 1 in a 0x93 and at 3 in a 0xD4. New titles for other books are
        // logged only.
        if (FieldU32(msg, id == 0x93 ? 1 : 3) == kJournal) {
            journalTitle_ = title;
            journalAuthor_ = author;
        }
        note = "book " + std::to_string(FieldU32(msg, id == 0x93 ? 1 : 3)) + " title '" + title + "' author '" +
               author + "'";
    }
    return out;
}

std::vector<ShardBooks::WireMessage> ShardBooks::OnProfileMessage(const std::vector<uint8_t>& msg, std::string& note) {
    std::vector<WireMessage> out;
    if (msg.size() < 8) {
        note = "profile: short";
        return out;
    }
    const uint8_t mode = msg[3];
    const uint32_t serial = FieldU32(msg, 4);
    if (mode == 0) {
        note = "profile request " + std::to_string(serial);
        const bool own = serial == player_;
        out.push_back(ShardMessage(0xB8)
                          .u32(serial)
                          .cstr(own ? playerName_ + " of the Lake" : "A stranger")
                          .wideBE(own ? u"Member since day one" : u"")
                          .wideBE(own ? profile_ : u"Nothing is known.")
                          .done());
        return out;
    }
    const uint16_t n = FieldU16(msg, 10);
    std::u16string text;
    // Both bytes of a character must lie inside the message: with n = 3 and a message of 16 bytes,
    // two characters are read.
    for (size_t i = 0; i < n && 12 + i * 2 + 1 < msg.size(); ++i) text += char16_t(FieldU16(msg, 12 + i * 2));
    // An update naming another character is logged but changes nothing.
    if (serial == player_) profile_ = text;
    note = "profile update " + std::to_string(serial) + ": '" + Printable(text) + "'";
    return out;
}

}  // namespace testshard
