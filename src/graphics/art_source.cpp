/*
 * Routes each record request through one replaceable source function and counts invalidations, so
 * a cache that remembers the generation can tell when to start afresh.
 */
#include "graphics/art_source.h"

#include "core/data_cache.h"

namespace {

DataItem CacheSource(int32_t indexFile, int32_t dataFile, int32_t item) {
    if (!CDHDCache::isInitialised()) return DataItem{};
    int32_t length = 0, extra = 0;
    const uint8_t* data = CDHDCache::GetCacheItem(indexFile, dataFile, item, &length, &extra);
    return DataItem{data, data ? length : 0, extra};
}

DataItemSource g_source = &CacheSource;
uint32_t g_generation = 1;

}  // namespace

void SetDataItemSource(DataItemSource source) {
    g_source = source ? source : &CacheSource;
    ForgetValidatedArt();
}

DataItem FetchDataItem(int32_t indexFile, int32_t dataFile, int32_t item) {
    DataItem d = g_source(indexFile, dataFile, item);
    // A null pointer and a length of zero or less both come back as the empty item, leaving
    // callers one case to test.
    if (!d.data || d.length <= 0) return DataItem{};
    return d;
}

void ForgetValidatedArt() { ++g_generation; }

void ForgetValidatedArtItem(int32_t) { ++g_generation; }

uint32_t ValidatedArtGeneration() { return g_generation; }
