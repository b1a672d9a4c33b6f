#include "graphics/art_source.h"

namespace {

// FIXME: fetch through CDHDCache::GetCacheItem (index file, data file, item) once the data
// cache is available; until then only an installed source gives records.
DataItem CacheSource(int32_t, int32_t, int32_t) { return DataItem{}; }

DataItemSource g_source = &CacheSource;
uint32_t g_generation = 1;

}  // namespace

void SetDataItemSource(DataItemSource source) {
    g_source = source ? source : &CacheSource;
    ForgetValidatedArt();
}

DataItem FetchDataItem(int32_t indexFile, int32_t dataFile, int32_t item) {
    DataItem d = g_source(indexFile, dataFile, item);
    if (!d.data || d.length <= 0) return DataItem{};
    return d;
}

void ForgetValidatedArt() { ++g_generation; }

void ForgetValidatedArtItem(int32_t) { ++g_generation; }

uint32_t ValidatedArtGeneration() { return g_generation; }
