/*
 * Turns the paperdoll, sign and bulletin board messages into window actions in two stages. A
 * decoder first copies the whole message into a local record, texts included, so nothing kept
 * there points into the message. If it returns false, the handler reports through Dropped and
 * changes nothing. Otherwise the handler looks up the object and opens or raises a gump, or, for
 * the board, leaves a note in PendingWindows.
 */
#include "net/paperdoll_handlers.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"
#include "gumps/gump_services.h"
#include "gumps/paperdoll_gump.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "net/pending_window_calls.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace PaperdollMsg {
namespace {

// A text of `n` bytes, cut at its first zero and at `limit` characters.
std::string BoundedText(std::span<const uint8_t> bytes, size_t limit) {
    // The first zero ends the text before the limit is applied: "abc", a zero and "def" give "abc"
    // with limit 5 and "ab" with limit 2.
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(bytes.data()), std::min(n, limit));
}

// A length byte, then that many bytes. The whole field is consumed even when the text is cut, so
// the next read starts at the right place; on failure out is left as it was.
bool ReadText8(ByteReader& r, size_t limit, std::string& out) {
    uint8_t n = 0;
    std::span<const uint8_t> bytes;
    if (!r.tryReadU8(n) || !r.tryReadBytes(n, bytes)) return false;
    out = BoundedText(bytes, limit);
    return true;
}

// As ReadText8, but with a big-endian 16-bit length.
bool ReadText16(ByteReader& r, size_t limit, std::string& out) {
    uint16_t n = 0;
    std::span<const uint8_t> bytes;
    if (!r.tryReadU16BE(n) || !r.tryReadBytes(n, bytes)) return false;
    out = BoundedText(bytes, limit);
    return true;
}

}  // namespace

bool DecodeOpenPaperdoll(const uint8_t* msg, OpenPaperdoll& out) {
    ByteReader r = PacketPayload(msg);
    // Clears what a reused record may hold from an earlier message.
    out = OpenPaperdoll{};
    out.serial = r.readU32BE();
    std::span<const uint8_t> title;
    // The field is always 60 bytes on the wire, however short the title, and flags follows it.
    if (!r.tryReadBytes(60, title)) return false;
    // One less than the array, so the terminator written at t.size() stays inside it.
    const std::string t = BoundedText(title, sizeof out.title - 1);
    std::memcpy(out.title, t.data(), t.size());
    out.title[t.size()] = 0;
    out.flags = r.readU8();
    return r.ok();
}

bool DecodeSign(const uint8_t* msg, Sign& out) {
    ByteReader r = PacketPayload(msg);
    out = Sign{};
    out.serial = r.readU32BE();
    out.art = r.readU16BE();
    if (!ReadText16(r, kSignTextLimit, out.first)) return false;
    if (!ReadText16(r, kSignTextLimit, out.second)) return false;
    return r.ok();
}

// The mode byte picks the layout after the board serial. An unknown mode still decodes, with only
// these two fields set, and the handler then does nothing with it.
bool DecodeBulletinBoard(const uint8_t* msg, BoardMessage& out) {
    ByteReader r = PacketPayload(msg);
    out = BoardMessage{};
    out.mode = r.readU8();
    out.board = r.readU32BE();
    switch (out.mode) {
        case 0: {
            std::span<const uint8_t> name;
            // A fixed 30-byte field here, without the length byte that the texts of the other
            // modes have.
            if (!r.tryReadBytes(30, name)) return false;
            out.boardName = BoundedText(name, kBoardNameLimit);
            return r.ok();
        }
        case 1:
            out.message = r.readU32BE();
            out.parent = r.readU32BE();
            // The && chain runs in wire order and stops at the first text that does not fit.
            return ReadText8(r, kPosterLimit, out.poster) && ReadText8(r, kSubjectLimit, out.subject) &&
                   ReadText8(r, kSubjectLimit, out.time) && r.ok();
        case 2: {
            // Unlike mode 1, no parent follows the message serial here.
            out.message = r.readU32BE();
            if (!ReadText8(r, kPosterLimit, out.poster) || !ReadText8(r, kSubjectLimit, out.subject) ||
                !ReadText8(r, kSubjectLimit, out.time))
                return false;
            out.valueA = r.readU16BE();
            out.valueB = r.readU16BE();
            const uint8_t pairs = r.readU8();
            // Each pair takes 4 bytes, so the count is checked before the loop: 5 pairs need 20
            // bytes, and with 19 left the message is refused before any pair is stored.
            if (!r.ok() || size_t(pairs) * 4 > r.remaining()) return false;
            for (uint8_t i = 0; i < pairs; ++i) {
                const uint16_t a = r.readU16BE();
                const uint16_t b = r.readU16BE();
                out.pairs.emplace_back(a, b);
            }
            const uint8_t lines = r.readU8();
            // Lines vary in length, so their count can't be checked up front; each read checks
            // itself. If the count byte was missing, ok() is already false and the loop does not
            // run.
            for (uint8_t i = 0; i < lines && r.ok(); ++i) {
                std::string line;
                // 255 is the most a length byte can say, so this limit never cuts a line.
                if (!ReadText8(r, 255, line)) return false;
                // Lines past the body's last are read and dropped.
                if (out.lines.size() < kBodyLines) out.lines.push_back(std::move(line));
            }
            return r.ok();
        }
        default:
            return r.ok();
    }
}

}  // namespace PaperdollMsg

namespace {

void Dropped(const char* handler, const uint8_t* msg) {
    QXReport::warning("%s: malformed message 0x%02X (%u bytes); dropped\n", handler, msg[0], GetPacketLength(msg));
}

}  // namespace

void HandleOpenPaperdoll(const uint8_t* msg) {
    PaperdollMsg::OpenPaperdoll p;
    if (!PaperdollMsg::DecodeOpenPaperdoll(msg, p)) return Dropped("HandleOpenPaperdoll", msg);
    CDynamicObj* obj = CObjectManager::FindObject(p.serial);
    // An unknown serial or a non-mobile is ignored without a report, since the message itself was
    // well formed. The mobile test must stay ahead of the static_cast.
    if (obj == nullptr || !obj->IsMobile()) return;
    auto* mobile = static_cast<CMobile*>(obj);
    // One paperdoll per mobile: an open one is restored and raised, but the title and flags of
    // this message are not applied to it and no event is posted.
    if (CGump* open = FindPaperdoll(mobile->serial)) {
        if (open->minimized) open->Restore();
        open->ClampToScreen();
        open->BringToFront(false);
        return;
    }
    int32_t w = 0, h = 0;
    gumpsvc::GetGumpArtSize(mobile->IsPlayer() ? 10 : 11, w, h);
    // Puts the window flush with the right edge: a window width of 800 and art 260 wide give x =
    // 540. The art size must therefore be fetched first.
    auto* doll = new CPaperdollGump(gumpsvc::WindowWidth() - w, 0, nullptr, mobile, 1, w, h, p.title, p.flags);
    CGumpManager::AddGump(doll, nullptr, 1);
    // FIXME: the gump layer's next-gump-at-edge flag (CGumpManager) places the new window at
    // the game-area edge (CGump::PlaceAtGameAreaEdge) once the flag exists.
    // FIXME: the automation host (CHiveHost) takes event 50 ("iisi": gump, serial, title, flags).
    PendingWindows::PostEvent(50, "iisi", {int64_t(p.serial), int64_t(p.flags)});
}

void HandleSignGump(const uint8_t* msg) {
    PaperdollMsg::Sign s;
    if (!PaperdollMsg::DecodeSign(msg, s)) return Dropped("HandleSignGump", msg);
    // The object is optional: for serial 0 or an unknown one the sign still opens, without an
    // owner and without the search for an open copy.
    CDynamicObj* obj = s.serial != 0 ? CObjectManager::FindObject(s.serial) : nullptr;
    if (obj != nullptr) {
        // A sign already open for the same object stays as it is, and the new message is
        // discarded.
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
            if (g->IsSignGump() && g->owner == obj) return;
    }
    if (!CGumpManager::IsStarted()) return;
    CGumpManager::AddGump(new CSignGump(100, 100, s.art, s.first.c_str(), s.second.c_str(), obj), nullptr, 1);
}

void HandleBulletinBoard(const uint8_t* msg) {
    PaperdollMsg::BoardMessage b;
    if (!PaperdollMsg::DecodeBulletinBoard(msg, b)) return Dropped("HandleBulletinBoard", msg);
    // FIXME: the bulletin board windows (CBBGump, CBBMsgGump; server dialogs): mode 0 opens or
    // raises the board, mode 1 adds a subject line, mode 2 shows a message with its body lines.
    switch (b.mode) {
        case 0: PendingWindows::Note("BulletinBoard(" + std::to_string(b.board) + ")"); break;
        case 1: PendingWindows::Note("BulletinBoardLine(" + std::to_string(b.message) + ")"); break;
        case 2:
            // The second number is the lines kept, at most kBodyLines, not the count the server
            // sent.
            PendingWindows::Note("BulletinBoardMessage(" + std::to_string(b.message) + "," +
                                 std::to_string(b.lines.size()) + ")");
            break;
        default: break;
    }
}
