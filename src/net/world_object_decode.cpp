// Decoding of the world object messages into their records (no world change here).
#include <algorithm>

#include "core/byte_reader.h"
#include "net/packet_buffer.h"
#include "net/world_object_messages.h"

namespace WorldMsg {
namespace {

// A fixed message is whole by framing; the reader still bounds every field, and a record is
// good only when every field was there.
bool Done(const ByteReader& r) { return r.ok(); }

bool ReadContainerItem(ByteReader& r, ContainerItem& out) {
    out.serial = r.readU32BE();
    out.graphic = r.readU16BE();
    out.increment = r.readU8();
    out.amount = r.readU16BE();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    out.container = r.readU32BE();
    out.hue = r.readU16BE();
    return r.ok();
}

}  // namespace

bool DecodeWorldItem(const uint8_t* msg, WorldItem& out) {
    ByteReader r = PacketPayload(msg);
    out = WorldItem{};
    const uint32_t serial = r.readU32BE();
    const uint16_t graphic = r.readU16BE();
    out.serial = serial & 0x7FFFFFFF;
    out.graphic = graphic & 0x7FFF;
    if (graphic & 0x8000) out.increment = r.readU8();
    out.amount = (serial & 0x80000000u) ? r.readU16BE() : 1;
    const uint16_t x = r.readU16BE();
    const uint16_t y = r.readU16BE();
    out.x = x & 0x7FFF;
    out.y = (y & 0x4000) ? (y & 0x3FFF) : (y & 0x7FFF);
    if (x & 0x8000) out.direction = r.readU8();
    out.z = r.readI8();
    if (y & 0x8000) out.hue = r.readU16BE();
    if (y & 0x4000) out.flags = r.readU8();
    return Done(r);
}

bool DecodeDeleteObject(const uint8_t* msg, uint32_t& serial) {
    ByteReader r = PacketPayload(msg);
    serial = r.readU32BE();
    return Done(r);
}

bool DecodeAddToContainer(const uint8_t* msg, ContainerItem& out) {
    ByteReader r = PacketPayload(msg);
    return ReadContainerItem(r, out);
}

bool DecodeContainerContents(const uint8_t* msg, std::vector<ContainerItem>& out) {
    ByteReader r = PacketPayload(msg);
    out.clear();
    const uint16_t count = r.readU16BE();
    // The count must fit the bytes that came before anything is made room for.
    if (!r.ok() || static_cast<size_t>(count) * 19 > r.remaining()) return false;
    out.resize(count);
    for (ContainerItem& item : out)
        if (!ReadContainerItem(r, item)) return false;
    return true;
}

bool DecodePickUpRefused(const uint8_t* msg, uint8_t& reason) {
    ByteReader r = PacketPayload(msg);
    reason = r.readU8();
    return Done(r);
}

bool DecodeEquipItem(const uint8_t* msg, EquipItem& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.graphic = r.readU16BE();
    out.increment = r.readU8();
    out.layer = r.readU8();
    out.mobile = r.readU32BE();
    out.hue = r.readU16BE();
    return Done(r) && out.layer < kMobileLayers;
}

bool DecodeMobileIncoming(const uint8_t* msg, MobileIncoming& out) {
    ByteReader r = PacketPayload(msg);
    out = MobileIncoming{};
    out.serial = r.readU32BE();
    out.body = r.readU16BE();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    out.z = r.readI8();
    out.direction = r.readU8();
    out.hue = r.readU16BE();
    out.flags = r.readU8();
    out.notoriety = r.readU8();
    if (msg[0] == 0xD3) r.skip(6);  // three words not used
    if (!r.ok()) return false;
    // Equipment records until a serial of 0; a message that simply ends also ends the list.
    // A record is 7 bytes or more: room for as many as the rest could hold is made at once,
    // up to a dressed mobile's worth, rather than grown record by record.
    out.equipment.reserve(std::min<size_t>(r.remaining() / 7, 2 * kMobileLayers));
    while (r.remaining() >= 4) {
        const uint32_t serial = r.readU32BE();
        if (serial == 0) break;
        MobileEquipment e;
        e.serial = serial;
        const uint16_t graphic = r.readU16BE();
        e.graphic = graphic & 0x7FFF;
        e.layer = r.readU8();
        if (graphic & 0x8000) e.hue = r.readU16BE();
        if (!r.ok() || e.layer >= kMobileLayers) return false;
        out.equipment.push_back(e);
    }
    return r.ok();
}

bool DecodeCorpseEquipment(const uint8_t* msg, CorpseEquipment& out) {
    ByteReader r = PacketPayload(msg);
    out = CorpseEquipment{};
    out.corpse = r.readU32BE();
    if (!r.ok()) return false;
    for (int32_t i = 0; i < kCorpseRecordLimit && r.remaining() > 0; ++i) {
        CorpseEquipment::Entry e;
        e.layer = r.readU8();
        if (e.layer == 0) break;
        e.serial = r.readU32BE();
        if (!r.ok() || e.layer >= kCorpseLayers) return false;
        out.entries.push_back(e);
    }
    return r.ok();
}

bool DecodeSemiVisible(const uint8_t* msg, uint32_t& serial, uint8_t& flag) {
    ByteReader r = PacketPayload(msg);
    serial = r.readU32BE();
    flag = r.readU8();
    return Done(r);
}

bool DecodeDeathAnimation(const uint8_t* msg, DeathAnimation& out) {
    ByteReader r = PacketPayload(msg);
    out.mobile = r.readU32BE();
    out.corpse = r.readU32BE();
    out.value = r.readU32BE();
    return Done(r);
}

bool DecodeFightReport(const uint8_t* msg, FightReport& out) {
    ByteReader r = PacketPayload(msg);
    out.value = r.readU8();
    out.first = r.readU32BE();
    out.second = r.readU32BE();
    return Done(r);
}

}  // namespace WorldMsg
