// Decoding of the sound and music messages into their records (nothing plays here).
#include "core/byte_reader.h"
#include "net/audio_messages.h"
#include "net/packet_buffer.h"

namespace AudioMsg {

bool DecodeSound(const uint8_t* msg, Sound& out) {
    ByteReader r = PacketPayload(msg);
    out.mode = r.readU8();
    out.id = r.readU16BE();
    out.unused = r.readU16BE();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    out.z = r.readU16BE();
    return r.ok();
}

bool DecodeMusic(const uint8_t* msg, uint16_t& song) {
    ByteReader r = PacketPayload(msg);
    song = r.readU16BE();
    return r.ok();
}

}  // namespace AudioMsg
