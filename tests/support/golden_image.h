// Golden images of the render tests: a part of the back buffer compared with a small stored
// PNG under tests/data/golden/, written by the test's own first run (then checked by eye).
// Only for a look that has settled: a window whose look is still being tuned is checked by what
// it must show (tests/app/window_look.h), so tuning it does not mean redrawing its image.
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/back_buffer.h"
#include "graphics/screen_rect.h"

namespace qxgfxtest {

// PNG of 8-bit RGB rows, every row with filter 0 (what we write and all we read back).
inline void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

inline std::vector<uint8_t> EncodePng(int w, int h, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + size_t(y) * w * 3, rgb.begin() + size_t(y + 1) * w * 3);
    }
    uLongf zlen = compressBound(raw.size());
    std::vector<uint8_t> z(zlen);
    compress2(z.data(), &zlen, raw.data(), raw.size(), 9);
    z.resize(zlen);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        PutBe32(png, uint32_t(data.size()));
        size_t at = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        PutBe32(png, uint32_t(crc32(0, png.data() + at, uInt(png.size() - at))));
    };
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    for (uint8_t b : {8, 2, 0, 0, 0}) ihdr.push_back(b);
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

inline bool DecodePng(const std::vector<uint8_t>& png, int w, int h, std::vector<uint8_t>* rgb) {
    std::vector<uint8_t> z;
    size_t at = 8;
    auto be32 = [&](size_t o) {
        return uint32_t(png[o]) << 24 | uint32_t(png[o + 1]) << 16 | png[o + 2] << 8 | png[o + 3];
    };
    while (at + 12 <= png.size()) {
        uint32_t len = be32(at);
        if (at + 12 + len > png.size()) return false;
        std::string type(png.begin() + at + 4, png.begin() + at + 8);
        if (type == "IHDR" && (int(be32(at + 8)) != w || int(be32(at + 12)) != h)) return false;
        if (type == "IDAT") z.insert(z.end(), png.begin() + at + 8, png.begin() + at + 8 + len);
        at += 12 + len;
    }
    std::vector<uint8_t> raw(size_t(h) * (w * 3 + 1));
    uLongf rawLen = raw.size();
    if (uncompress(raw.data(), &rawLen, z.data(), z.size()) != Z_OK || rawLen != raw.size()) return false;
    rgb->clear();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = raw.data() + size_t(y) * (w * 3 + 1);
        if (row[0] != 0) return false;
        rgb->insert(rgb->end(), row + 1, row + 1 + w * 3);
    }
    return true;
}

// Compares a part of the screen with the stored golden image, writing it when missing.
// The back buffer's pixels of `part` as 8-bit RGB rows.
inline std::vector<uint8_t> CaptureRgb(const ScreenRect& part) {
    const BackBuffer& bb = TheBackBuffer();
    std::vector<uint8_t> rgb;
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) {
            uint16_t p = bb.Pixels()[bb.IndexOf(x, y)];
            rgb.push_back(uint8_t(((p >> 10) & 31) << 3));
            rgb.push_back(uint8_t(((p >> 5) & 31) << 3));
            rgb.push_back(uint8_t((p & 31) << 3));
        }
    return rgb;
}

#define QX_GOLDEN_ACTUAL_HINT "the temporary folder's qx-golden-actual/"

// Compares captured pixels (width x height) with the golden image; writes it when missing. A
// mismatch leaves the drawn picture in the temporary folder's "qx-golden-actual".
inline void ExpectGoldenRgb(const char* name, int width, int height, const std::vector<uint8_t>& rgb) {
    ASSERT_EQ(rgb.size(), size_t(width) * size_t(height) * 3) << name;
    const std::filesystem::path path = std::filesystem::path(QX_TEST_DATA_DIR) / "golden" / name;
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        auto png = EncodePng(width, height, rgb);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        GTEST_SKIP() << "wrote the golden image " << path << "; check it by eye";
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> want;
    ASSERT_TRUE(DecodePng(png, width, height, &want)) << path;
    size_t differing = 0;
    for (size_t i = 0; i < want.size(); ++i) differing += want[i] != rgb[i];
    if (differing != 0) {
        // What was drawn instead, for a look beside the golden image.
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / "qx-golden-actual";
        std::filesystem::create_directories(dir, ec);
        auto actual = EncodePng(width, height, rgb);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(actual.data()), std::streamsize(actual.size()));
    }
    EXPECT_EQ(differing, 0u) << name << " (what was drawn: " << QX_GOLDEN_ACTUAL_HINT << name << ")";
}

inline void ExpectGolden(const char* name, const ScreenRect& part) {
    ExpectGoldenRgb(name, part.Width(), part.Height(), CaptureRgb(part));
}

}  // namespace qxgfxtest
