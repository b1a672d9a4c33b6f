// The table of the big indexed data files: one row per file, in a fixed order that the
// callers use as file ids. Each row says how the block cache units its records and
// whether the program can run without the file.
#pragma once
#include <cstdint>

enum DataFileId : int32_t {
    DF_MAP0 = 0,
    DF_STAIDX0 = 1,
    DF_STATICS0 = 2,
    DF_ARTIDX = 3,
    DF_ART = 4,
    DF_ANIMIDX = 5,
    DF_ANIM = 6,
    DF_SOUNDIDX = 7,
    DF_SOUND = 8,
    DF_TEXIDX = 9,
    DF_TEXMAPS = 10,
    DF_GUMPIDX = 11,
    DF_GUMPART = 12,
    DF_MULTIIDX = 13,
    DF_MULTI = 14,
    DF_SKILLSIDX = 15,
    DF_SKILLS = 16,
    DF_STADIFI0 = 17,
    DF_STADIF0 = 18,
    DF_STADIFI1 = 19,
    DF_STADIF1 = 20,
    DF_STADIFI2 = 21,
    DF_STADIF2 = 22,
    DF_STADIFI3 = 23,
    DF_STADIF3 = 24,
    DF_MAPDIF0 = 25,
    DF_MAPDIF1 = 26,
    DF_MAPDIF2 = 27,
    DF_MAPDIF3 = 28,
    DF_MAP2 = 29,
    DF_STAIDX2 = 30,
    DF_STATICS2 = 31,
    DF_ANIM2IDX = 32,
    DF_ANIM2 = 33,
    DF_ANIM3IDX = 34,
    DF_ANIM3 = 35,
    DF_MAP3 = 36,
    DF_STAIDX3 = 37,
    DF_STATICS3 = 38,
    NUM_DATA_FILES = 39,
};

struct DataFileEntry {
    int32_t fileId;          // equal to the row index
    int32_t recordsPerUnit;  // records one cache unit of a CD file holds
    int32_t recordSize;      // bytes per record; -1 for data files of variable-length items
    char name[40];
    uint8_t required;  // 1 when the program cannot run without the file
    uint8_t found;     // set by CDHDCache::Init
};

// The 12-byte record of every index file (little-endian on disk).
struct IndexRecord {
    int32_t offset;  // negative: no item
    int32_t length;
    int32_t extra;
};
static_assert(sizeof(IndexRecord) == 12);

constexpr int32_t kIndexRecordSize = 12;
constexpr int32_t kMapBlockSize = 196;

extern DataFileEntry g_DataFileTable[NUM_DATA_FILES];
extern const uint16_t g_NumDataFiles;

inline bool IsDataFileId(int32_t id) { return id >= 0 && id < NUM_DATA_FILES; }
// True for rows of fixed-size records (index files, map and map-difference files).
inline bool IsFixedRecordFile(int32_t id) { return IsDataFileId(id) && g_DataFileTable[id].recordSize > 0; }

// Reads an index record from 12 little-endian bytes.
IndexRecord ReadIndexRecord(const uint8_t* bytes);
