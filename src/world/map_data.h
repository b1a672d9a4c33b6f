// The map and statics file records of a facet: a map block is 8 by 8 cells of land
// {graphic, z} after a 4-byte header; the statics of a block are 7-byte records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct MapCell {
    uint16_t graphic = 0;
    int8_t z = 0;
};

struct MapBlock {
    static constexpr size_t kHeaderSize = 4;
    static constexpr size_t kCellSize = 3;
    static constexpr int kCells = 64;
    static constexpr size_t kSize = kHeaderSize + kCells * kCellSize;  // 196
    uint32_t header = 0;
    MapCell cells[kCells];
};

struct StaticRecord {
    static constexpr size_t kSize = 7;
    uint16_t graphic = 0;
    uint8_t x = 0;  // 0..7 within the block in a sound file; not checked here
    uint8_t y = 0;
    int8_t z = 0;
    uint16_t hue = 0;
};

// Block number of tile (x, y) on a map `mapHeight` tiles high, and the cell within it.
constexpr int MapBlockNumber(int x, int y, int mapHeight) { return (x / 8) * (mapHeight / 8) + (y / 8); }
constexpr int MapCellNumber(int x, int y) { return (y % 8) * 8 + (x % 8); }

// Decodes a map block from at least MapBlock::kSize bytes; false when fewer are given.
[[nodiscard]] bool DecodeMapBlock(const uint8_t* data, size_t size, MapBlock& out);
// Decodes the statics of one block: length / 7 records; a partial record at the end is
// ignored. Returns the number decoded.
[[nodiscard]] size_t DecodeStatics(const uint8_t* data, size_t size, std::vector<StaticRecord>& out);
