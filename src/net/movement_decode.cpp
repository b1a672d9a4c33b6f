// Decoding of the movement and player messages into their records (no world change here).
#include "core/byte_reader.h"
#include "net/movement_messages.h"
#include "net/packet_buffer.h"

namespace MoveMsg {

// The reads must stay in wire order: 18 payload bytes, serial first, z last. One ok() at the end
// answers for them all, so a false return can leave out partly filled; look at the result before
// using the record.
bool DecodePlayerUpdate(const uint8_t* msg, PlayerUpdate& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.body = r.readU16BE();
    // Read only to step over its byte; without it hue and every later field would shift by one.
    out.unused = r.readU8();
    out.hue = r.readU16BE();
    out.flags = r.readU8();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    out.facet = r.readU16BE();
    out.direction = r.readU8();
    out.z = r.readI8();
    return r.ok();
}

// Direction comes before z here, while DecodeMobileMoving reads z first; the two layouts can't
// share code.
bool DecodeMoveReject(const uint8_t* msg, MoveReject& out) {
    ByteReader r = PacketPayload(msg);
    out.sequence = r.readU8();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    out.direction = r.readU8();
    out.z = r.readI8();
    return r.ok();
}

bool DecodeMoveAck(const uint8_t* msg, MoveAck& out) {
    ByteReader r = PacketPayload(msg);
    out.sequence = r.readU8();
    out.notoriety = r.readU8();
    return r.ok();
}

// One decoder for both ids works because the reader already starts after the header, so the id
// byte plays no part.
bool DecodeMobileMoving(const uint8_t* msg, MobileMoving& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.body = r.readU16BE();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    out.z = r.readI8();
    out.direction = r.readU8();
    out.hue = r.readU16BE();
    out.flags = r.readU8();
    out.notoriety = r.readU8();
    return r.ok();
}

bool DecodeServerStep(const uint8_t* msg, uint8_t& direction) {
    ByteReader r = PacketPayload(msg);
    direction = r.readU8();
    return r.ok();
}

bool DecodePathfind(const uint8_t* msg, Pathfind& out) {
    ByteReader r = PacketPayload(msg);
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    // A signed 16-bit height, unlike the 8-bit z of the other records: 0xFFFB reads as -5.
    out.z = r.readI16BE();
    return r.ok();
}

bool DecodeFollow(const uint8_t* msg, Follow& out) {
    ByteReader r = PacketPayload(msg);
    out.first = r.readU32BE();
    out.followed = r.readU32BE();
    return r.ok();
}

// Bytes after the serial are not looked at, so a longer message decodes too.
bool DecodeSerial(const uint8_t* msg, uint32_t& serial) {
    ByteReader r = PacketPayload(msg);
    serial = r.readU32BE();
    return r.ok();
}

bool DecodeAnimation(const uint8_t* msg, Animation& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.action = r.readU16BE();
    out.valueA = r.readU16BE();
    out.valueB = r.readU16BE();
    out.flagA = r.readU8();
    out.flagB = r.readU8();
    out.valueC = r.readU8();
    return r.ok();
}

bool DecodeWarMode(const uint8_t* msg, WarMode& out) {
    ByteReader r = PacketPayload(msg);
    out.war = r.readU8();
    // The loop takes its count from the size of status: three bytes, four with war.
    for (uint8_t& b : out.status) b = r.readU8();
    return r.ok();
}

}  // namespace MoveMsg
