// Helpers of the graphics tests: a data source serving records from memory in place of the
// data cache, and a hue table set up for a test.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "graphics/art_source.h"
#include "graphics/hue_manager.h"

namespace qxtest {

// While alive, art and gump-art lookups read the records put here.
class MemoryArtSource {
public:
    MemoryArtSource();
    ~MemoryArtSource();
    MemoryArtSource(const MemoryArtSource&) = delete;
    MemoryArtSource& operator=(const MemoryArtSource&) = delete;

    void Put(int32_t indexFile, int32_t item, std::vector<uint8_t> bytes, int32_t extra = 0);
    void PutArt(int32_t artId, std::vector<uint8_t> bytes) { Put(ArtFiles::kArtIndex, artId, std::move(bytes)); }
    void PutGump(int32_t gumpId, std::vector<uint8_t> bytes, int32_t extra) {
        Put(ArtFiles::kGumpIndex, gumpId, std::move(bytes), extra);
    }
    int32_t fetches = 0;

private:
    struct Record {
        std::vector<uint8_t> bytes;
        int32_t extra;
    };
    static DataItem Fetch(int32_t indexFile, int32_t dataFile, int32_t item);
    std::map<std::pair<int32_t, int32_t>, Record> records_;
    static MemoryArtSource* current_;
};

// A hue table whose entry e has ramp colour i = Colour(e, i) (never 0), so a test can
// tell which entry and which index a hued pixel came from. Cleared again at the end.
class TestHues {
public:
    TestHues();
    ~TestHues();
    static uint16_t Colour(int32_t entry, int32_t index) {
        return static_cast<uint16_t>(((entry % 31 + 1) << 10) | ((entry / 31 % 32) << 5) | (index & 31));
    }
};

// A 16-bit pixel surface of a given size, filled with one value.
struct Surface {
    int32_t width, height;
    std::vector<uint16_t> px;
    Surface(int32_t w, int32_t h, uint16_t fill = 0) : width(w), height(h), px(size_t(w) * h, fill) {}
    uint16_t& at(int32_t x, int32_t y) { return px[size_t(y) * width + x]; }
    int32_t CountNot(uint16_t v) const {
        int32_t n = 0;
        for (uint16_t p : px) n += p != v;
        return n;
    }
};

}  // namespace qxtest
