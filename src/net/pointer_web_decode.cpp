/*
 * Turns the 0xBA and 0xA5 messages into plain values and applies nothing, leaving the caller to
 * act on or drop them.
 */
#include "net/pointer_web_messages.h"

#include "core/byte_reader.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"

namespace PointerWebMsg {

bool DecodePointer(const uint8_t* msg, Pointer& out) {
    ByteReader r = PacketPayload(msg);
    out.show = r.readU8();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    // Checked once after all three reads; on false the fields of out were still assigned.
    return r.ok();
}

bool DecodeWebPage(const uint8_t* msg, std::string& address) {
    ByteReader r = PacketPayload(msg);
    if (!r.ok()) return false;
    address.clear();
    while (r.remaining() > 0) {
        const uint8_t c = r.readU8();
        if (c == 0) break;
        address.push_back(static_cast<char>(c));
    }
    return true;
}

}  // namespace PointerWebMsg
