/*
 * Decodes a customised house's component list and puts it in the multi cache in place of the old
 * one. The header is read twice: first for the serial alone, because the house must be found and
 * its box measured before grid planes can be placed, then again with the body. Decode picks a
 * reader by the data form, and each reader appends to the same Decoded, up to its count. The
 * handler then moves the components into a cache entry, applies it, and answers the server if the
 * message asked for a reply.
 */
#include "app/handlers/custom_house_handler.h"

#include <zlib.h>

#include <algorithm>
#include <span>

#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "net/message_length_table.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "world/multi_cache.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/house_design.h"

namespace {
// The encoded command that tells the server its house design arrived.
constexpr uint16_t kAcknowledgeCommand = 15;
}  // namespace

namespace CustomHouse {
namespace {

struct Header {
    uint8_t form = 0;
    uint8_t reply = 0;
    uint32_t serial = 0;
    uint32_t revision = 0;
    uint16_t count = 0;
    std::span<const uint8_t> data;
};

bool ReadHeader(const uint8_t* msg, Header& h) {
    ByteReader r = PacketPayload(msg);
    h.form = r.readU8();
    h.reply = r.readU8();
    h.serial = r.readU32BE();
    h.revision = r.readU32BE();
    h.count = r.readU16BE();
    const uint16_t length = r.readU16BE();
    // `data` is a view and not a copy, so a Header must not outlive the message it was read from.
    return r.ok() && r.tryReadBytes(length, h.data);
}

// Reads a byte of a run, 0 past its end (a cut-off record keeps what it has).
struct Run {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    // `at` moves on even past the end, so a cut-off record still ends the caller's loop.
    uint8_t U8() { return at < bytes.size() ? bytes[at++] : (at++, 0); }
    uint16_t U16() {
        // The high byte is taken in a statement of its own because C++ does not fix the order of
        // two calls within one expression. The bytes 0x01, 0x2C give 300.
        const uint16_t hi = U8();
        return static_cast<uint16_t>((hi << 8) | U8());
    }
    int8_t S8() { return static_cast<int8_t>(U8()); }
};

// Components 1 .. count - 1 from 5-byte records {graphic, x, y, z}, as many as the data holds:
// a count beyond the data (up to 65,535 from a few bytes) would otherwise make that many
// components of nothing, all on the house's own tile, and placing them there one after another
// takes minutes.
void ReadPlainRecords(std::span<const uint8_t> bytes, Decoded& out) {
    Run run{bytes};
    // The size is already 1 for the house's own component and `count` is one more than the
    // message's, so a message count of 3 admits three records. Twelve bytes of data also give
    // three: two whole ones, and a third with its graphic and zero offsets.
    while (static_cast<int32_t>(out.components.size()) < out.count && run.at < bytes.size()) {
        MultiCacheComponent c;
        c.graphic = run.U16();
        c.x = run.S8();
        c.y = run.S8();
        c.z = run.S8();
        out.components.push_back(c);
    }
}

void Add(Decoded& out, uint16_t graphic, int16_t x, int16_t y, int16_t z) {
    if (static_cast<int32_t>(out.components.size()) >= out.count) return;  // no room past N + 1
    out.components.push_back({graphic, 0, x, y, z});
}

void ReadPlanes(std::span<const uint8_t> data, const Box& box, Decoded& out) {
    ByteReader r(data.data(), data.size());
    const uint8_t planes = r.readU8();
    for (int p = 0; p < planes && r.ok(); ++p) {
        const uint8_t b0 = r.readU8(), b1 = r.readU8(), b2 = r.readU8(), b3 = r.readU8();
        if (!r.ok()) break;
        const int32_t kind = b0 >> 4, floorType = b0 & 0x0f;
        // b3 lends four high bits to each length: its upper half to the inflated length, its lower
        // half to the compressed one, so neither exceeds 4095. With b1 = 0x10, b2 = 0x80 and b3 =
        // 0x21 the inflated length is 0x210 (528) and the compressed length 0x180 (384).
        const uint32_t length = b1 | ((b3 & 0xf0u) << 4);
        const uint32_t compressed = b2 | ((b3 & 0x0fu) << 8);
        std::span<const uint8_t> packed;
        if (!r.tryReadBytes(compressed, packed)) {
            QXReport::warning("HandleCustomHouse: plane %d runs past the data; the rest is dropped\n", p);
            break;
        }
        // Damaged data gives a shorter plane, and the loops below stop at its last whole record. A
        // kind other than 0, 1 or 2 adds nothing.
        const std::vector<uint8_t> plane = Inflate(packed.data(), compressed, length);
        const int16_t z = FloorZ(floorType);
        // Kind 0 records carry their own z in a fifth byte; the other kinds take it from the floor
        // type.
        if (kind == 0) {
            for (size_t at = 0; at + 5 <= plane.size(); at += 5)
                Add(out, static_cast<uint16_t>((plane[at] << 8) | plane[at + 1]), static_cast<int8_t>(plane[at + 2]),
                    static_cast<int8_t>(plane[at + 3]), static_cast<int8_t>(plane[at + 4]));
        } else if (kind == 1) {
            for (size_t at = 0; at + 4 <= plane.size(); at += 4)
                Add(out, static_cast<uint16_t>((plane[at] << 8) | plane[at + 1]), static_cast<int8_t>(plane[at + 2]),
                    static_cast<int8_t>(plane[at + 3]), z);
        } else if (kind == 2) {
            // Kind 2 holds graphics only, and the position follows from the order: down each
            // column in y, then on to the next x. Floor types 1 to 4 start one tile in from the
            // box's minimum, and type 0 runs one row past maxY. In a box with minX and minY -3 and
            // maxY 3, type 1 starts at (-2, -2) with six cells a column, so the seventh graphic
            // lands at (-1, -2).
            const int32_t inset = (floorType >= 1 && floorType <= 4) ? 1 : 0;
            const int32_t lastY = box.maxY + (floorType == 0 ? 1 : 0);
            int32_t x = box.minX + inset, y = box.minY + inset;
            for (size_t at = 0; at + 2 <= plane.size(); at += 2) {
                const uint16_t graphic = static_cast<uint16_t>((plane[at] << 8) | plane[at + 1]);
                // A zero graphic is an empty cell: it adds no component but must still advance the
                // position.
                if (graphic != 0) Add(out, graphic, static_cast<int16_t>(x), static_cast<int16_t>(y), z);
                if (++y > lastY) {
                    ++x;
                    y = box.minY + inset;
                }
            }
        }
    }
}

}  // namespace

// Types 1 to 4 and 5 to 8 share the same four heights, 20 apart from 7 up; type 0 and unknown
// types lie at 0.
int16_t FloorZ(int32_t floorType) {
    switch (floorType) {
    case 1:
    case 5: return 7;
    case 2:
    case 6: return 27;
    case 3:
    case 7: return 47;
    case 4:
    case 8: return 67;
    default: return 0;
    }
}

std::vector<uint8_t> Inflate(const uint8_t* data, uint32_t compressedLength, uint32_t length) {
    std::vector<uint8_t> out(length);
    if (length == 0 || compressedLength == 0) return {};
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return {};
    // zlib declares its input pointer non-const by default, but inflate does not write through it.
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = compressedLength;
    s.next_out = out.data();
    s.avail_out = length;
    inflate(&s, Z_FINISH);
    // The result of inflate is not consulted: total_out counts the bytes really written, so the
    // buffer is trimmed to those whether the stream ended, failed or filled it.
    out.resize(s.total_out);
    inflateEnd(&s);
    return out;
}

bool DecodeSerial(const uint8_t* msg, uint32_t& serial) {
    Header h;
    if (!ReadHeader(msg, h)) return false;
    serial = h.serial;
    return true;
}

bool Decode(const uint8_t* msg, const Box& box, Decoded& out) {
    Header h;
    if (!ReadHeader(msg, h) || h.form > 3) return false;
    out.form = h.form;
    out.reply = h.reply;
    out.serial = h.serial;
    out.revision = h.revision;
    // One more for the house's own component, held in 32 bits because 65,535 + 1 does not fit in
    // 16.
    out.count = static_cast<int32_t>(h.count) + 1;
    out.components.clear();
    out.components.push_back({1, 0, 0, 0, 0});
    switch (h.form) {
    case 0: ReadPlainRecords(h.data, out); break;
    case 1: {
        ByteReader r(h.data.data(), h.data.size());
        const uint16_t length = r.readU16BE();
        const uint16_t compressed = r.readU16BE();
        std::span<const uint8_t> packed;
        // A compressed length past the data rejects the message here, whereas a plane that does so
        // costs only itself and the planes after it.
        if (!r.ok() || !r.tryReadBytes(compressed, packed)) return false;
        const std::vector<uint8_t> plain = Inflate(packed.data(), compressed, length);
        ReadPlainRecords(plain, out);
        break;
    }
    // Form 2 adds no parts, so the list holds the house's own component alone.
    case 2: break;
    case 3: ReadPlanes(h.data, box, out); break;
    }
    return true;
}

}  // namespace CustomHouse

bool BuildEmptyEncodedCommand(PacketBuffer& msg, uint32_t serial, uint16_t command) {
    PacketBegin(msg, 0xD7);
    PacketWriteDword(msg, serial);
    PacketWriteWord(msg, command);
    PacketWriteByte(msg, 7);  // end of the value list
    return !msg.overflowed();
}

namespace {

// The box of the house's own multi: every record of its multi data, else its parts.
CustomHouse::Box HouseBox(const CDynamicObj* house) {
    CustomHouse::Box box;
    bool first = true;
    auto take = [&](int32_t x, int32_t y) {
        // The first point seeds the box. Starting from the zero box instead would always take in
        // (0, 0): parts at x 2 to 5 would give minX 0 and not 2. A house without any parts keeps
        // the zero box.
        if (first) {
            box = {x, y, x, y};
            first = false;
            return;
        }
        box.minX = std::min(box.minX, x);
        box.minY = std::min(box.minY, y);
        box.maxX = std::max(box.maxX, x);
        box.maxY = std::max(box.maxY, y);
    };
    const CMultiCompList* list = house->multiData;
    const uint8_t* records = nullptr;
    int32_t count = 0;
    if (list && MzoroVanager::GetComponentCount(list->multiId, &records, &count)) {
        for (int32_t i = 0; i < count; ++i) {
            const MultiComponent c = MzoroVanager::ReadRecord(records, i);
            take(c.x, c.y);
        }
    } else if (list) {
        for (const CMultiCompList::Node* n = list->head; n; n = n->next) take(n->x, n->y);
    }
    return box;
}

}  // namespace

void HandleCustomHouse(const uint8_t* msg) {
    uint32_t serial = 0;
    if (!CustomHouse::DecodeSerial(msg, serial)) {
        QXReport::warning("HandleCustomHouse: malformed message (%u bytes); dropped\n", GetPacketLength(msg));
        return;
    }
    CDynamicObj* house = CObjectManager::FindObject(serial);
    // An unknown house gets no acknowledgement either.
    if (!house) return;
    CustomHouse::Decoded d;
    if (!CustomHouse::Decode(msg, HouseBox(house), d)) {
        QXReport::warning("HandleCustomHouse: malformed message or unknown data form (%u bytes); dropped\n",
                          GetPacketLength(msg));
        return;
    }
    CMultiCacheEntry entry;
    entry.serial = d.serial;
    entry.revision = static_cast<int32_t>(d.revision);
    entry.x = house->x;
    entry.y = house->y;
    entry.z = house->z;
    entry.components = std::move(d.components);
    // The old entry goes before the new one is inserted, and Apply, which is given only the
    // serial, has to come after both.
    if (CMultiCache::Find(serial)) CMultiCache::Remove(serial);
    CMultiCache::Insert(std::move(entry));
    CMultiCache::Apply(serial);
    HouseDesign::OnFullDesign(serial);
    if (d.reply) {
        CPlayerMobile* player = CObjectManager::GetPlayer();
        PacketBuffer reply;
        // The acknowledgement carries the player's serial, not the house's, and goes out only once
        // the design has been applied.
        if (player && BuildEmptyEncodedCommand(reply, player->serial, kAcknowledgeCommand)) SendPacket(reply);
    }
}

void RegisterCustomHouseHandler() { PacketManager::RegisterHandler(0xD8, &HandleCustomHouse, "HandleCustomHouse"); }
