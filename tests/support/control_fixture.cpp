/*
 * Turns 555 pixels into an in-memory PNG and back, beside the small bodies of ControlLayer.
 * EncodePng lays out the rows, deflates them and frames them through Chunk; DecodePng walks the
 * chunks, inflates the joined IDAT data and packs it to 555 again. Colours survive the round trip
 * because Expand5 keeps the five bits on top, where the decoder's shift by 3 finds them.
 */
#include "support/control_fixture.h"

#include <zlib.h>

#include <cstring>

namespace gumptest {

// Runs before the members are destroyed, so the buffer goes while art_ and layer_ still exist.
ControlLayer::~ControlLayer() { TheBackBuffer().Release(); }

void ControlLayer::PutArt(int32_t id, int32_t w, int32_t h, uint16_t colour) { art_.PutGump(id, w, h, colour); }

void ControlLayer::RemoveArt(int32_t id) { art_.RemoveGump(id); }

// ---------------------------------------------------------------------------------------------
// PNG

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    // Taken after the length field, because the CRC covers only type and data.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    Put32(out, uint32_t(crc));
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
// Copies the top bits into the low three, so 31 gives 255 and 16 gives 132.
uint8_t Expand5(uint16_t v) { return uint8_t((v << 3) | (v >> 2)); }
}  // namespace

std::vector<uint8_t> EncodePng(int32_t w, int32_t h, const std::vector<uint16_t>& px) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (size_t(w) * 3 + 1));
    for (int32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t p = px[size_t(y) * size_t(w) + size_t(x)];
            raw.push_back(Expand5((p >> 10) & 31));
            raw.push_back(Expand5((p >> 5) & 31));
            raw.push_back(Expand5(p & 31));
        }
    }
    // In: the capacity of z; out: the bytes written, hence the resize.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    compress2(z.data(), &size, raw.data(), uLong(raw.size()), 9);
    z.resize(size);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, uint32_t(w));
    Put32(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

bool DecodePng(const std::vector<uint8_t>& png, int32_t& w, int32_t& h, std::vector<uint16_t>& px) {
    // 8 signature bytes plus a whole IHDR chunk: 12 of framing and 13 of data.
    if (png.size() < 8 + 25 || std::memcmp(png.data() + 1, "PNG", 3) != 0) return false;
    std::vector<uint8_t> z;
    size_t pos = 8;
    w = h = 0;
    while (pos + 12 <= png.size()) {
        const uint32_t len = Get32(png.data() + pos);
        // The loop condition keeps this subtraction from wrapping below zero.
        if (len > png.size() - pos - 12) return false;
        const uint8_t* type = png.data() + pos + 4;
        const uint8_t* data = type + 4;
        if (std::memcmp(type, "IHDR", 4) == 0 && len >= 13) {
            w = int32_t(Get32(data));
            h = int32_t(Get32(data + 4));
            if (data[8] != 8 || data[9] != 2) return false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            z.insert(z.end(), data, data + len);
        }
        pos += size_t(len) + 12;
    }
    // Also catches a missing IHDR, since both sizes are then still 0.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
    uLongf size = uLongf(h) * (uLongf(w) * 3 + 1);
    std::vector<uint8_t> raw(size);
    if (uncompress(raw.data(), &size, z.data(), uLong(z.size())) != Z_OK || size != raw.size()) return false;
    px.assign(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = raw.data() + size_t(y) * (size_t(w) * 3 + 1);
        // Rows are stored raw, so any other filter type is refused.
        if (row[0] != 0) return false;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* c = row + 1 + x * 3;
            px[size_t(y) * size_t(w) + size_t(x)] = uint16_t((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
        }
    }
    return true;
}

}  // namespace gumptest
