// "verdata.mul": a record table {i32 count, count x {file, block, offset, length, extra}}
// followed by the patch bytes the records point at.
#include <cstring>

#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

// The stored offset counts from the start of the payload, because the table in front of it grows
// with every further record; bytes() adds the table's size. It must be read before the insert
// below, while payload_.size() is still where these bytes will begin.
void VerdataWriter::add(int32_t fileId, int32_t blockId, const std::vector<uint8_t>& bytes, int32_t extra) {
    records_.push_back(Record{fileId, blockId, static_cast<int32_t>(payload_.size()),
                              static_cast<int32_t>(bytes.size()), extra, false});
    payload_.insert(payload_.end(), bytes.begin(), bytes.end());
}

// Appends no payload. The raw mark makes bytes() write the offset unchanged, so here it counts
// from the start of the file, and neither it nor the length is checked.
void VerdataWriter::addRaw(int32_t fileId, int32_t blockId, int32_t offset, int32_t length, int32_t extra) {
    records_.push_back(Record{fileId, blockId, offset, length, extra, true});
}

void VerdataWriter::addAnimDataBlock(int32_t block, const AnimEntry (&entries)[8]) {
    std::vector<uint8_t> b;
    // A zero u32 heads the group, ahead of its eight entries; addHueBlock does the same.
    PutU32(b, 0);
    for (const AnimEntry& e : entries) {
        for (int8_t f : e.frames) PutU8(b, static_cast<uint8_t>(f));
        PutU8(b, e.unknown);
        PutU8(b, e.frameCount);
        PutU8(b, e.frameInterval);
        PutU8(b, e.startInterval);
    }
    add(51, block, b);
}

void VerdataWriter::addHueBlock(int32_t block, const Hue (&hues)[8]) {
    std::vector<uint8_t> b;
    PutU32(b, 0);
    for (const Hue& h : hues) {
        for (uint16_t c : h.colors) PutU16(b, c);
        PutU16(b, h.tableStart);
        PutU16(b, h.tableEnd);
        // The whole name array goes out, zero padding included, so each hue takes the same number
        // of bytes.
        for (char c : h.name) PutU8(b, static_cast<uint8_t>(c));
    }
    add(52, block, b);
}

// No length is stored per glyph, so a reader can find the next one only from width and height; the
// caller must supply matching pixels.
void VerdataWriter::addFont(int32_t font, const std::vector<Glyph>& glyphs) {
    std::vector<uint8_t> b;
    for (const Glyph& g : glyphs) {
        PutU8(b, g.width);
        PutU8(b, g.height);
        PutU8(b, g.baseline);
        for (uint16_t p : g.pixels) PutU16(b, p);
    }
    add(53, font, b);
}

std::vector<uint8_t> VerdataWriter::bytes() const {
    std::vector<uint8_t> out;
    // A u32 count plus five u32 fields per record: with two records the table is 44 bytes, so
    // payload offset 0 is written as 44.
    const uint32_t table = 4 + 20 * static_cast<uint32_t>(records_.size());
    PutU32(out, static_cast<uint32_t>(records_.size()));
    for (const Record& r : records_) {
        PutU32(out, static_cast<uint32_t>(r.fileId));
        PutU32(out, static_cast<uint32_t>(r.blockId));
        PutU32(out, r.raw ? static_cast<uint32_t>(r.offset) : table + static_cast<uint32_t>(r.offset));
        PutU32(out, static_cast<uint32_t>(r.length));
        PutU32(out, static_cast<uint32_t>(r.extra));
    }
    out.insert(out.end(), payload_.begin(), payload_.end());
    return out;
}

bool VerdataWriter::write(const std::string& path) const { return WriteFile(path, bytes()); }

bool WriteVerdata(const std::string& folder) {
    VerdataWriter w;
    // The last hue group: eight grey ramps named after their number.
    VerdataWriter::Hue hues[8] = {};
    for (int i = 0; i < 8; ++i) {
        for (int c = 0; c < 32; ++c) {
            uint16_t v = static_cast<uint16_t>(c);
            // Equal 5-bit channels: c = 1 gives 0x0421 and c = 31 gives 0x7fff, while c = 0 gives
            // 1 instead of 0.
            hues[i].colors[c] = static_cast<uint16_t>((v << 10) | (v << 5) | v | (c == 0 ? 1 : 0));
        }
        hues[i].tableStart = hues[i].colors[0];
        hues[i].tableEnd = hues[i].colors[31];
        // 2992 is 374 * 8, the number of this block's first hue.
        std::snprintf(hues[i].name, sizeof hues[i].name, "Patched grey %d", 2992 + i);
    }
    w.addHueBlock(374, hues);
    // The last animation-data group: a four-frame cycle for each entry.
    VerdataWriter::AnimEntry anim[8] = {};
    for (auto& a : anim) {
        for (int f = 0; f < 4; ++f) a.frames[f] = static_cast<int8_t>(f);
        a.frameCount = 4;
        a.frameInterval = 2;
        a.startInterval = 0;
    }
    w.addAnimDataBlock(2047, anim);
    return w.write(folder + "/verdata.mul");
}

}  // namespace mkdata
