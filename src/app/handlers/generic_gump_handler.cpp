/*
 * Decodes a server-described dialog into a plain record and makes a GenericGump from it only when
 * the whole message was readable, so a truncated one is reported and opens no window.
 */
#include "app/handlers/generic_gump_handler.h"
#include "net/dropped_message.h"

#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "gumps/generic_gump.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"

namespace GenericGumpMsg {

// On false, `out` may be partly filled, since fields are stored as they are read; use it only
// after true.
bool DecodeDialog(const uint8_t* msg, Dialog& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.gumpId = r.readU32BE();
    out.x = r.readI32BE();
    out.y = r.readI32BE();
    const uint16_t layoutLength = r.readU16BE();
    std::span<const uint8_t> layout;
    if (!r.ok() || !r.tryReadBytes(layoutLength, layout)) return false;
    out.layout.clear();
    // The reader has already passed all layoutLength bytes, so stopping at a zero byte doesn't
    // shift the text count that follows.
    for (uint8_t b : layout) {
        if (b == 0) break;
        out.layout.push_back(static_cast<char>(b));
    }
    const uint16_t count = r.readU16BE();
    // Every text takes at least its two count bytes: the count must fit what is left before
    // anything is made for it.
    if (!r.ok() || r.remaining() / 2 < count) return false;
    out.texts.assign(count, std::u16string());
    for (std::u16string& t : out.texts) {
        const uint16_t length = r.readU16BE();
        if (!r.ok() || r.remaining() / 2 < length) return false;
        bool ended = false;
        t.reserve(length);
        for (uint16_t i = 0; i < length; ++i) {
            const char16_t c = static_cast<char16_t>(r.readU16BE());
            // Units after the first zero are still read, because the next text starts only after
            // `length` units.
            if (c == 0) ended = true;
            if (!ended) t.push_back(c);
        }
    }
    return r.ok();
}

}  // namespace GenericGumpMsg

void HandleGenericGump(const uint8_t* msg) {
    GenericGumpMsg::Dialog d;
    if (!GenericGumpMsg::DecodeDialog(msg, d)) {
        ReportDroppedMessage("HandleGenericGump", msg);
        return;
    }
    // The gump adds itself to the gump manager.
    new GenericGump(d.x, d.y, d.layout, d.texts, d.serial, d.gumpId);
}
