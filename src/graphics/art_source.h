// Where the pixel routines get their records: art (data files 3 and 4) and gump art (11
// and 12) come from the data cache. Tests and tools may put a source of their own in its
// place; every record is validated by its decoder whatever the source.
#pragma once
#include <cstdint>

struct DataItem {
    const uint8_t* data = nullptr;  // null: the item has no entry
    int32_t length = 0;
    int32_t extra = 0;
};

using DataItemSource = DataItem (*)(int32_t indexFile, int32_t dataFile, int32_t item);

namespace ArtFiles {
constexpr int32_t kArtIndex = 3;
constexpr int32_t kArtData = 4;
constexpr int32_t kGumpIndex = 11;
constexpr int32_t kGumpData = 12;
}  // namespace ArtFiles

// nullptr restores the data cache. Changing the source forgets every validated record.
void SetDataItemSource(DataItemSource source);
DataItem FetchDataItem(int32_t indexFile, int32_t dataFile, int32_t item);

// Forgets the validated art and gump-art records (after a source change or an art update).
void ForgetValidatedArt();
void ForgetValidatedArtItem(int32_t artId);

// Bumped by every Forget call; the record caches start afresh when it changes.
uint32_t ValidatedArtGeneration();
