/*
 * Turns the raw bytes of map and statics records into plain structs, reading every field at a
 * fixed byte offset so that struct padding plays no part.
 */
#include "world/map_data.h"

#include "world/le_bytes.h"

bool DecodeMapBlock(const uint8_t* data, size_t size, MapBlock& out) {
    if (!data || size < MapBlock::kSize) return false;
    out.header = worldbytes::U32(data);
    for (int i = 0; i < MapBlock::kCells; ++i) {
        const uint8_t* c = data + MapBlock::kHeaderSize + i * MapBlock::kCellSize;
        out.cells[i].graphic = worldbytes::U16(c);
        // The byte is taken as signed: 0xFB becomes z -5.
        out.cells[i].z = static_cast<int8_t>(c[2]);
    }
    return true;
}

size_t DecodeStatics(const uint8_t* data, size_t size, std::vector<StaticRecord>& out) {
    out.clear();
    if (!data) return 0;
    // 20 bytes give 2 records; the last 6 bytes are left unread.
    const size_t count = size / StaticRecord::kSize;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * StaticRecord::kSize;
        StaticRecord r;
        r.graphic = worldbytes::U16(p);
        r.x = p[2];
        r.y = p[3];
        r.z = static_cast<int8_t>(p[4]);
        r.hue = worldbytes::U16(p + 5);
        out.push_back(r);
    }
    return count;
}
