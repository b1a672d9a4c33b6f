/*
 * Turns the paperdoll, sign and bulletin board messages into windows. Each handler first decodes
 * its message into a local record, so one that fails to decode is reported and changes nothing. It
 * then looks up the object the message names and raises, fills, replaces or creates the window
 * belonging to it. Board messages share one record whose mode tells which fields were filled: 0
 * opens a board, 1 adds a line to an open board and 2 shows a message. Texts stay bytes in the
 * records and become wide text only when they are handed to a board window.
 */
#include "app/handlers/paperdoll_handlers.h"
#include "gumps/gump_event_value.h"
#include "net/dropped_message.h"

#include <algorithm>
#include <cstring>

#include "core/hive_events.h"
#include "core/byte_reader.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "core/wide_text.h"
#include "gumps/bulletin_board.h"
#include "windows/desktop_layout.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/window_handles.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace PaperdollMsg {
namespace {

// A text of `n` bytes, cut at its first zero and at `limit` characters.
std::string BoundedText(std::span<const uint8_t> bytes, size_t limit) {
    // The scan stops at the end of the span, so a text without a zero is fine. With 10 bytes, a
    // zero at index 6 and a limit of 4, the result has 4 characters.
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(bytes.data()), std::min(n, limit));
}

// Reads a length byte and that many bytes. The reader moves past the full length even when the
// text is cut at a zero or at the limit, so the next field starts at the right place.
bool ReadText8(ByteReader& r, size_t limit, std::string& out) {
    uint8_t n = 0;
    std::span<const uint8_t> bytes;
    if (!r.tryReadU8(n) || !r.tryReadBytes(n, bytes)) return false;
    out = BoundedText(bytes, limit);
    return true;
}

// The same as ReadText8, but with a big-endian 16-bit length in front.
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
    out = OpenPaperdoll{};
    out.serial = r.readU32BE();
    std::span<const uint8_t> title;
    // The title is a fixed field of 60 bytes with no length in front; all 60 are consumed so that
    // the flags byte is read from its place.
    if (!r.tryReadBytes(60, title)) return false;
    // One less than the array's size leaves room for the terminating zero written below.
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

bool DecodeBulletinBoard(const uint8_t* msg, BoardMessage& out) {
    ByteReader r = PacketPayload(msg);
    out = BoardMessage{};
    out.mode = r.readU8();
    out.board = r.readU32BE();
    // The mode decides the layout of the rest. An unknown mode still decodes, with only mode and
    // board filled, and HandleBulletinBoard then ignores it.
    switch (out.mode) {
    case 0: {
        std::span<const uint8_t> name;
        if (!r.tryReadBytes(30, name)) return false;
        out.boardName = BoundedText(name, kBoardNameLimit);
        return r.ok();
    }
    case 1:
        // The reads must keep this order, which is the order on the wire; the && chain runs from
        // left to right and stops at the first text that is cut short.
        out.message = r.readU32BE();
        out.parent = r.readU32BE();
        return ReadText8(r, kTextBytes, out.poster) && ReadText8(r, kTextBytes, out.subject) &&
               ReadText8(r, kTextBytes, out.time) && r.ok();
    case 2: {
        out.message = r.readU32BE();
        if (!ReadText8(r, kTextBytes, out.poster) || !ReadText8(r, kTextBytes, out.subject) ||
            !ReadText8(r, kTextBytes, out.time))
            return false;
        // These words and the pairs stand before the body lines, so they have to be read to reach
        // the line count.
        out.valueA = r.readU16BE();
        out.valueB = r.readU16BE();
        const uint8_t pairs = r.readU8();
        // Checks the whole list before the loop: 3 pairs need 12 bytes, and with only 11 left the
        // message is refused.
        if (!r.ok() || size_t(pairs) * 4 > r.remaining()) return false;
        for (uint8_t i = 0; i < pairs; ++i) {
            const uint16_t a = r.readU16BE();
            const uint16_t b = r.readU16BE();
            out.pairs.emplace_back(a, b);
        }
        // If this byte is missing, the loop does not start and the final r.ok() refuses the
        // message.
        const uint8_t lines = r.readU8();
        for (uint8_t i = 0; i < lines && r.ok(); ++i) {
            std::string line;
            if (!ReadText8(r, kTextBytes, line)) return false;
            // Lines past the body's last are read and dropped.
            if (out.lines.size() < kBodyLines) out.lines.push_back(std::move(line));
        }
        return r.ok();
    }
    default: return r.ok();
    }
}

std::u16string BoardText(const std::string& utf8, size_t limit) {
    // One unit per byte is enough, since UTF-8 never takes fewer bytes than UTF-16 takes units:
    // three bytes give one unit and four give two. The extra unit leaves room for a terminator.
    std::u16string out(utf8.size() + 1, u'\0');
    const int32_t n = Utf8ToWideBounded(out.data(), int32_t(out.size()), utf8.data(), utf8.size());
    // A negative count becomes 0 and so an empty text. The limit counts UTF-16 units, not the
    // bytes of the source.
    out.resize(std::min(size_t(std::max(n, 0)), limit));
    return out;
}

}  // namespace PaperdollMsg

namespace {

// The paperdoll raised or created for the message goes to the automation host.
void PostPaperdollEvent(CGump* doll, const PaperdollMsg::OpenPaperdoll& p) {
    HiveEvents::Server()->PostEvent(50, "iisi", HiveEvents::GumpValue(doll), int32_t(p.serial), p.title,
                                    int32_t(p.flags));
}

}  // namespace

void HandleOpenPaperdoll(const uint8_t* msg) {
    PaperdollMsg::OpenPaperdoll p;
    if (!PaperdollMsg::DecodeOpenPaperdoll(msg, p)) return ReportDroppedMessage("HandleOpenPaperdoll", msg);
    CDynamicObj* obj = CObjectManager::FindObject(p.serial);
    if (obj == nullptr || !obj->IsMobile()) return;
    auto* mobile = static_cast<CMobile*>(obj);
    // A mobile with an open paperdoll gets no second one. The window is restored before it is
    // clamped, so that the clamp works on the restored window.
    if (CGump* open = FindPaperdoll(mobile->serial)) {
        if (open->minimized) open->Restore();
        open->ClampToScreen();
        open->BringToFront(false);
        PostPaperdollEvent(open, p);
        return;
    }
    int32_t w = 0, h = 0;
    GetGumpArtSize(mobile->IsPlayer() ? 10 : 11, w, h);
    // The art's width puts the window flush with the right edge: art 200 wide in a window 800 wide
    // gives x = 600.
    auto* doll = new CPaperdollGump(WindowWidth() - w, 0, nullptr, mobile, 1, w, h, p.title, p.flags);
    CGumpManager::AddGump(doll, nullptr, 1);
    // With the default layout the first paperdoll goes beside the game area.
    if (DesktopLayout::Get().nextGumpAtEdge) {
        doll->PlaceAtGameAreaEdge();
        // Used up by this window; while it stays false, later paperdolls keep the position they
        // were created with.
        DesktopLayout::Get().nextGumpAtEdge = false;
    }
    PostPaperdollEvent(doll, p);
}

void HandleSignGump(const uint8_t* msg) {
    PaperdollMsg::Sign s;
    if (!PaperdollMsg::DecodeSign(msg, s)) return ReportDroppedMessage("HandleSignGump", msg);
    // Serial 0 means a sign without an object. With no object, given or found, the search for an
    // open sign is skipped and each such message opens a new window.
    CDynamicObj* obj = s.serial != 0 ? CObjectManager::FindObject(s.serial) : nullptr;
    if (obj != nullptr) {
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
            if (g->IsSignGump() && g->owner == obj) return;
    }
    if (!CGumpManager::IsStarted()) return;
    CGumpManager::AddGump(new CSignGump(100, 100, s.art, s.first.c_str(), s.second.c_str(), obj), nullptr, 1);
}

void HandleBulletinBoard(const uint8_t* msg) {
    PaperdollMsg::BoardMessage b;
    if (!PaperdollMsg::DecodeBulletinBoard(msg, b)) return ReportDroppedMessage("HandleBulletinBoard", msg);
    CDynamicObj* board = CObjectManager::FindObject(b.board);
    switch (b.mode) {
    case 0: {
        if (board == nullptr) return;
        bool open = false;
        // The loop raises windows while it walks, which can change their order, so it goes through
        // GumpWalk instead of following nextSibling as HandleSignGump does.
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next()) {
            if (!g->IsBBGump() || g->owner != board) continue;
            g->BringToFront(false);
            g->ClampToScreen();
            open = true;
        }
        // If the board already had a window, raising it was the whole answer.
        if (open || !CGumpManager::IsStarted()) return;
        CGumpManager::AddGump(new CBBGump(board, PaperdollMsg::BoardText(b.boardName, CBBGump::kNameLimit)), nullptr,
                              1);
        return;
    }
    case 1: {
        CBBGump* window = BulletinBoard::BoardWindowOf(board);
        CDynamicObj* message = CObjectManager::FindObject(b.message);
        if (window == nullptr || message == nullptr) return;
        // The parent is optional: with serial 0 or an object not known here the line is still
        // added, with a null parent.
        CDynamicObj* parent = b.parent != 0 ? CObjectManager::FindObject(b.parent) : nullptr;
        window->AddMessageLine(message, parent, PaperdollMsg::BoardText(b.poster, CBBMsgGump::kPosterLimit),
                               PaperdollMsg::BoardText(b.subject, CBBMsgGump::kSubjectLimit),
                               PaperdollMsg::BoardText(b.time, CBBMsgGump::kTimeLimit));
        return;
    }
    case 2: {
        // Any answer ends the wait, even one for a message that is not known here: the
        // next double click may ask again.
        BulletinBoard::SetRequestPending(false);
        CDynamicObj* message = CObjectManager::FindObject(b.message);
        if (message == nullptr || !CGumpManager::IsStarted()) return;
        // A message shows in one window: an older one makes room.
        if (auto* old = WindowHandles::FindAs<CBBMsgGump>(message->messageGump)) delete old;
        auto* window = new CBBMsgGump(message, BulletinBoard::RequestedReplyTo(),
                                      PaperdollMsg::BoardText(b.poster, CBBMsgGump::kPosterLimit),
                                      PaperdollMsg::BoardText(b.subject, CBBMsgGump::kSubjectLimit),
                                      PaperdollMsg::BoardText(b.time, CBBMsgGump::kTimeLimit), CBBMsgGump::Mode::Read);
        // The lines go in one by one and the body is redrawn once after the last, before the
        // window is added to the manager.
        for (const std::string& line : b.lines)
            window->AddBodyLine(PaperdollMsg::BoardText(line, CBBMsgGump::kRowChars));
        window->RedrawBody();
        CGumpManager::AddGump(window, nullptr, 1);
        return;
    }
    default: return;
    }
}
