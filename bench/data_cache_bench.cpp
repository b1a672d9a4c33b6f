// GetCacheItem for items of mapped files: it should cost little more than reading the
// index record itself.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/data_cache.h"
#include "core/data_file_table.h"
#include "core/file_manager.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "platform/settings_store.h"

namespace {

// Times fetching art items by number, through the cache and then straight from the index, over a
// temporary install on disk. The fixture writes the files and sets the folders, then starts the
// file manager before the cache; its destructor stops them in reverse order and deletes the
// folder. Both loops walk the items in the same scattered order, so the gap between their times is
// what the cache adds to the record lookup.
constexpr int32_t kItems = 65536;

class BenchInstall {
public:
    BenchInstall() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxbench-XXXXXX").string();
        // mkdtemp fills in the X's in place, so the pattern must be writable and afterwards holds
        // the real path.
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        setenv("QX_INSTALL", root_.c_str(), 1);
        qxp::SettingsStore::SetFolderOverride(root_ + "/.cfg");
        mkdata::WriteInstall(root_);
        mkdata::IdxMulWriter art(kItems);
        // Item 300 is filled with 44, its low byte. The 21846 items present take about 1.4 MB,
        // more than the 1 MB given to the cache below.
        for (int32_t i = 0; i < kItems; i += 3)
            art.set(static_cast<uint32_t>(i), std::vector<uint8_t>(64, static_cast<uint8_t>(i)), i);
        art.write(root_ + "/artidx.mul", root_ + "/art.mul");
        CDHDCache::Config c;
        c.cacheBytesOverride = 1 << 20;
        c.blockHeadersOverride = 256;
        CDHDCache::setConfig(c);
        FileManager::startup();
        CDHDCache::startup();
        CDHDCache::Init();
    }
    ~BenchInstall() {
        CDHDCache::shutdown();
        FileManager::shutdown();
        std::error_code ec;
        // The error_code overload keeps a failed delete from throwing out of the destructor.
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::string root_;
};

void BM_GetCacheItemMapped(benchmark::State& state) {
    BenchInstall install;
    int32_t item = 0;
    int32_t wrong = 0;
    for (auto _ : state) {
        int32_t len = 0, extra = 0;
        const uint8_t* p = CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, item, &len, &extra);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(len);
        // Every third item holds 64 bytes of its own number (and that number as its extra);
        // the others are absent.
        if (item % 3 == 0 ? !p || len != 64 || p[63] != static_cast<uint8_t>(item) || extra != item : p != nullptr)
            ++wrong;
        // An odd step over a power of two reaches every item before repeating; 63352 + 7919 =
        // 71271 wraps to 5735.
        item = (item + 7919) & (kItems - 1);
    }
    if (wrong) state.SkipWithError("the cache gave wrong bytes for some items");
}
BENCHMARK(BM_GetCacheItemMapped);

// The floor: reading the same index records straight from the mapping.
void BM_IndexRecordOnly(benchmark::State& state) {
    BenchInstall install;
    int32_t item = 0;
    int32_t wrong = 0;
    for (auto _ : state) {
        const uint8_t* r = CDHDCache::GetIndexRecord(DF_ARTIDX, item);
        IndexRecord rec = ReadIndexRecord(r);
        benchmark::DoNotOptimize(rec);
        if (item % 3 == 0 && rec.length != 64) ++wrong;
        item = (item + 7919) & (kItems - 1);
    }
    if (wrong) state.SkipWithError("the index gave wrong records for some items");
}
BENCHMARK(BM_IndexRecordOnly);

}  // namespace

BENCHMARK_MAIN();
