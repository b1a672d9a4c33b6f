/*
 * Turns book messages into changes to book windows. A header for a known object opens a window or,
 * if that book already has one, passes on only the new title and author. Page contents go only to
 * a window that is already open, so the header has to come first. Nothing is kept here between
 * messages: the serial ties pages to their window.
 */
#include "app/handlers/book_handlers.h"

#include <algorithm>
#include <string_view>

#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "core/wide_text.h"
#include "gumps/book_gump.h"
#include "gumps/gump_manager.h"
#include "net/dropped_message.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace BookMsg {

namespace {

constexpr size_t kMaxLines = BookPage::kLines;

// A counted text of the variable header: u16 length, then that many bytes (the text ends at its
// first zero).
bool ReadCounted(ByteReader& r, std::string& out) {
    uint16_t n = 0;
    std::string_view text;
    // A length that runs past the message fails here, before `out` is touched.
    if (!r.tryReadU16BE(n) || !r.tryReadFixedString(n, text)) return false;
    out.assign(text);
    return true;
}

}  // namespace

bool DecodeHeader(const uint8_t* msg, Header& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.writable = r.readU8() != 0;
    out.editing = r.readU8() != 0;
    out.pageCount = r.readU16BE();
    std::string_view title, author;
    // The fields have fixed widths, 60 bytes then 30. The closing r.ok() also covers the unchecked
    // reads above.
    if (!r.tryReadFixedString(60, title) || !r.tryReadFixedString(30, author) || !r.ok()) return false;
    out.title.assign(title);
    out.author.assign(author);
    return true;
}

bool DecodeHeaderVariable(const uint8_t* msg, Header& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.writable = r.readU8() != 0;
    out.editing = r.readU8() != 0;
    out.pageCount = r.readU16BE();
    if (!r.ok()) return false;
    // The author follows the title directly, so the title must be read first; && keeps that order.
    // After a false result `out` may be half filled.
    return ReadCounted(r, out.title) && ReadCounted(r, out.author);
}

bool DecodePages(const uint8_t* msg, Pages& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    const uint16_t count = r.readU16BE();
    if (!r.ok()) return false;
    out.records.clear();
    for (uint32_t i = 0; i < count; ++i) {
        PageRecord record;
        record.page = r.readU16BE();
        const uint16_t lines = r.readU16BE();
        // A page whose own header is cut off fails the whole message, while missing lines only
        // leave the page shorter.
        if (!r.ok()) return false;
        for (uint32_t l = 0; l < lines; ++l) {
            // The message's end ends the last line; lines announced past it are not there.
            if (r.atEnd()) break;
            const std::span<const uint8_t> rest = r.rest();
            const auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
            // For the bytes 'H', 'i', 0, n is 2 and the skip below takes 3. Without a zero, n is
            // all that remains and the skip is held to that.
            const size_t n = size_t(zero - rest.begin());
            // Only the storing is limited: a surplus line must still be skipped, or the next page
            // record would be read from the middle of the text.
            if (record.lines.size() < kMaxLines) {
                char16_t text[BookPage::kLineChars + 1] = {};
                const int32_t chars =
                    Utf8ToWideBounded(text, BookPage::kLineChars + 1, reinterpret_cast<const char*>(rest.data()), n);
                // A negative result would become a huge size_t, hence the floor of 0.
                record.lines.emplace_back(text, size_t(std::max(chars, 0)));
            }
            r.skip(std::min(n + 1, rest.size()));
        }
        out.records.push_back(std::move(record));
    }
    return r.ok();
}

}  // namespace BookMsg

namespace {

// `version` tells the new window which header form it came from: 1 for the fixed one, 2 for the
// variable one. It has no effect on a window already open.
void OpenOrRefresh(const BookMsg::Header& m, int32_t version) {
    CDynamicObj* book = CObjectManager::FindObject(m.serial);
    if (book == nullptr) return;
    if (CBookGump* open = BookGumpOf(m.serial)) {
        open->SetTitleAndAuthor(m.title, m.author);
        return;
    }
    auto* gump =
        new CBookGump(0, 0, CBookGump::kBookArt, book, m.title, m.author, m.pageCount, m.writable, m.editing, version);
    CGumpManager::AddGump(gump, nullptr, 0);
}

}  // namespace

void HandleBookHeader(const uint8_t* msg) {
    BookMsg::Header m;
    if (!BookMsg::DecodeHeader(msg, m)) {
        ReportDroppedMessage("HandleBookHeader", msg);
        return;
    }
    OpenOrRefresh(m, 1);
}

void HandleBookHeaderVariable(const uint8_t* msg) {
    BookMsg::Header m;
    if (!BookMsg::DecodeHeaderVariable(msg, m)) {
        ReportDroppedMessage("HandleBookHeaderVariable", msg);
        return;
    }
    OpenOrRefresh(m, 2);
}

void HandleBookPages(const uint8_t* msg) {
    BookMsg::Pages m;
    if (!BookMsg::DecodePages(msg, m)) {
        ReportDroppedMessage("HandleBookPages", msg);
        return;
    }
    if (CObjectManager::FindObject(m.serial) == nullptr) return;
    for (const BookMsg::PageRecord& record : m.records) {
        // Each page looks the window up again: a redraw may not close it, but nothing here trusts that.
        CBookGump* gump = BookGumpOf(m.serial);
        if (gump == nullptr) return;
        gump->FillPage(record.page, record.lines);
    }
}
