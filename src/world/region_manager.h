// The region table read from "regions.mul": named regions with six values and, in the
// newer file layouts, a second name and further values. Nothing else in the client asks
// for them; the table is kept for the data's sake.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

struct RegionRecord {
    static constexpr size_t kNameLength = 40;
    char name[kNameLength + 1] = {};  // always terminated
    int16_t values[6] = {};
    char secondName[kNameLength + 1] = {};  // empty in the oldest layout
    uint16_t valueA = 0;
    uint16_t valueB = 0;
    uint16_t valueC = 0;  // newest layout only
    uint8_t flag = 0;
    uint16_t valueD = 0;  // newest layout only
};

class RegionManager {
public:
    static constexpr int kMaxRegions = 8192;
    static constexpr const char* kFileName = "regions.mul";

    // The layouts, chosen by the file's first two bytes.
    enum class Layout { Oldest, Middle, Newest };
    static constexpr uint16_t kMiddleMark = 0xFACE;
    static constexpr size_t kOldestRecordSize = 58;
    static constexpr size_t kMiddleRecordSize = 103;
    static constexpr size_t kNewestRecordSize = 107;

    static void startup();
    static void shutdown();
    static void readRegionsIntoMemory();
    // The table from the bytes of a "regions.mul"; returns the records stored.
    static int readRegionsFromBytes(const uint8_t* data, size_t size);
    static Layout layoutOf(const uint8_t* data, size_t size);

    // The record at an index, or null.
    static const RegionRecord* GetRegion(int index);
    static int count();
};
