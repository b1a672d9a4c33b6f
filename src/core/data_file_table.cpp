/*
 * Supplies the rows that describe the indexed data files, and a decoder for the 12-byte records of
 * their index files. Rows are found by position, since the header's helper uses the file id as the
 * array index, so a row has to sit at the place of its enum value. The first 17 rows are marked
 * required, and `found` starts at 0 throughout.
 */
#include "core/data_file_table.h"

namespace {
// With 12-byte records this makes a unit of 4096 * 12 = 49152 bytes.
constexpr int32_t kIdx = 4096;  // index records one cache unit holds
}

// clang-format off
DataFileEntry g_DataFileTable[NUM_DATA_FILES] = {
    { 0,  1,    196, "map0.mul",     1, 0},
    { 1,  kIdx, 12,  "staidx0.mul",  1, 0},
    { 2,  1,    -1,  "statics0.mul", 1, 0},
    { 3,  kIdx, 12,  "artidx.mul",   1, 0},
    { 4,  1,    -1,  "art.mul",      1, 0},
    { 5,  kIdx, 12,  "anim.idx",     1, 0},
    { 6,  1,    -1,  "anim.mul",     1, 0},
    { 7,  kIdx, 12,  "soundidx.mul", 1, 0},
    { 8,  1,    -1,  "sound.mul",    1, 0},
    { 9,  kIdx, 12,  "texidx.mul",   1, 0},
    {10,  1,    -1,  "texmaps.mul",  1, 0},
    {11,  kIdx, 12,  "gumpidx.mul",  1, 0},
    {12,  1,    -1,  "gumpart.mul",  1, 0},
    {13,  kIdx, 12,  "multi.idx",    1, 0},
    {14,  1,    -1,  "multi.mul",    1, 0},
    {15,  256,  12,  "skills.idx",   1, 0},
    {16,  1,    -1,  "skills.mul",   1, 0},
    {17,  kIdx, 12,  "stadifi0.mul", 0, 0},
    {18,  1,    -1,  "stadif0.mul",  0, 0},
    {19,  kIdx, 12,  "stadifi1.mul", 0, 0},
    {20,  1,    -1,  "stadif1.mul",  0, 0},
    {21,  kIdx, 12,  "stadifi2.mul", 0, 0},
    {22,  1,    -1,  "stadif2.mul",  0, 0},
    {23,  kIdx, 12,  "stadifi3.mul", 0, 0},
    {24,  1,    -1,  "stadif3.mul",  0, 0},
    {25,  1,    196, "mapdif0.mul",  0, 0},
    {26,  1,    196, "mapdif1.mul",  0, 0},
    {27,  1,    196, "mapdif2.mul",  0, 0},
    {28,  1,    196, "mapdif3.mul",  0, 0},
    {29,  1,    196, "map2.mul",     0, 0},
    {30,  kIdx, 12,  "staidx2.mul",  0, 0},
    {31,  1,    -1,  "statics2.mul", 0, 0},
    {32,  kIdx, 12,  "anim2.idx",    0, 0},
    {33,  1,    -1,  "anim2.mul",    0, 0},
    {34,  kIdx, 12,  "anim3.idx",    0, 0},
    {35,  1,    -1,  "anim3.mul",    0, 0},
    {36,  1,    196, "map3.mul",     0, 0},
    {37,  kIdx, 12,  "staidx3.mul",  0, 0},
    {38,  1,    -1,  "statics3.mul", 0, 0},
};
// clang-format on

const uint16_t g_NumDataFiles = NUM_DATA_FILES;

IndexRecord ReadIndexRecord(const uint8_t* b) {
    auto i32 = [](const uint8_t* p) {
        // The bytes are widened to unsigned before shifting, because p[3] << 24 on a plain int
        // could run into the sign bit. FF FF FF FF becomes -1, which as an offset means no item.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    };
    return IndexRecord{i32(b), i32(b + 4), i32(b + 8)};
}
