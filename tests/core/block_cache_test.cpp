// The CD block cache against a plain model: first fit over free extents in offset order,
// blocks cut from the end of an extent, least-recently-used eviction, neighbouring free
// extents merged, and a split needing a spare header.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <optional>
#include <random>

#include "core/data_cache.h"
#include "support/install_fixture.h"
#include "support/report_capture.h"

namespace {

// Offsets count from the start of the cache, headers included, so they compare directly with those
// in the cache's own block headers.
struct ModelBlock {
    int32_t file, key;
    int64_t offset, size;
};

// used_ runs from most to least recently used; free_ is sorted by offset and holds no two touching
// extents. A used block and a free extent cost one header apiece, and spare() is what remains of
// headers_.
class Model {
public:
    // The area starts as a single free extent, which already takes one header.
    Model(int64_t start, int64_t size, int32_t headers) : headers_(headers), area_(size) {
        free_.push_back({start, size});
    }

    // Places a new block and returns its offset, or nothing if it cannot fit. It does not look for
    // an existing block, so the caller must have found the pair uncached; otherwise the list would
    // hold it twice.
    std::optional<int64_t> get(int32_t file, int32_t key, int64_t size) {
        // Refusing here keeps a hopeless request from evicting everything first.
        if (size > area_) return std::nullopt;
        int64_t offset = 0;
        for (;;) {
            int idx = firstFit(size);
            // Evictions go on until some extent is large enough. At worst used_ empties and the
            // merged extents form the whole area again, which fits any size let through above.
            while (idx < 0) {
                if (used_.empty()) return std::nullopt;
                evict();
                idx = firstFit(size);
            }
            // An exact fit takes over the extent's header, so it works even with no spare one.
            if (free_[static_cast<size_t>(idx)].second == size) {
                offset = free_[static_cast<size_t>(idx)].first;
                free_.erase(free_.begin() + idx);
                break;
            }
            // A split keeps the remainder as an extent and adds a block, which needs one more
            // header. Evicting merely turns a used header into a free one; a spare appears when
            // the freed block merges with a neighbour, so several evictions may be needed.
            if (spare() == 0) {
                while (spare() == 0) {
                    if (used_.empty()) return std::nullopt;
                    evict();
                }
                // Merging may have moved or enlarged extents, so idx is stale and the search
                // starts over, possibly ending in an exact fit.
                continue;
            }
            auto& e = free_[static_cast<size_t>(idx)];
            // Cutting from the end leaves the extent's offset, and so the list order, unchanged. A
            // 400-byte request on 1000 bytes at 120 gets offset 720 and leaves 600 bytes at 120.
            offset = e.first + e.second - size;
            e.second -= size;
            break;
        }
        used_.push_front({file, key, offset, size});
        return offset;
    }

    bool touch(int32_t file, int32_t key) {
        for (auto it = used_.begin(); it != used_.end(); ++it) {
            if (it->file == file && it->key == key) {
                // splice relinks the node at the front without copying it.
                used_.splice(used_.begin(), used_, it);
                return true;
            }
        }
        return false;
    }

    const std::list<ModelBlock>& used() const { return used_; }
    const std::vector<std::pair<int64_t, int64_t>>& freeExtents() const { return free_; }
    int64_t spare() const { return headers_ - static_cast<int64_t>(used_.size()) - static_cast<int64_t>(free_.size()); }

private:
    // Because free_ is sorted by offset, the first match is the lowest one, not the tightest.
    int firstFit(int64_t size) const {
        for (size_t i = 0; i < free_.size(); ++i)
            if (free_[i].second >= size) return static_cast<int>(i);
        return -1;
    }
    // Needs a non-empty used_, which get checks before each call.
    void evict() {
        ModelBlock b = used_.back();
        used_.pop_back();
        auto it = free_.begin();
        while (it != free_.end() && it->first < b.offset) ++it;
        it = free_.insert(it, {b.offset, b.size});
        // The following extent is merged before the preceding one, so the grown size carries over:
        // freeing {150,30} between {100,50} and {180,20} gives {150,50}, then {100,100}.
        if (it + 1 != free_.end() && it->first + it->second == (it + 1)->first) {
            it->second += (it + 1)->second;
            free_.erase(it + 1);
        }
        if (it != free_.begin() && (it - 1)->first + (it - 1)->second == it->first) {
            (it - 1)->second += it->second;
            free_.erase(it);
        }
    }

    int64_t headers_;
    int64_t area_;
    std::list<ModelBlock> used_;
    std::vector<std::pair<int64_t, int64_t>> free_;
};

// Compares the cache's lists with the model's.
void ExpectSame(const Model& m) {
    // Walking from usedHead compares recency order as well as contents. Links are header indices
    // and -1 ends a list.
    const CacheHeader* h = CDHDCache::cacheHeader();
    auto it = m.used().begin();
    for (int32_t b = h->usedHead; b != -1; b = CDHDCache::blockHeader(b)->next, ++it) {
        // Stops before the iterator is read past the end when the cache lists more blocks than the
        // model; the check after the loop catches fewer.
        ASSERT_NE(it, m.used().end());
        const CacheBlockHeader* bh = CDHDCache::blockHeader(b);
        ASSERT_EQ(bh->fileId, it->file);
        ASSERT_EQ(bh->key, it->key);
        ASSERT_EQ(bh->offset, it->offset);
        ASSERT_EQ(bh->size, it->size);
    }
    ASSERT_EQ(it, m.used().end());
    size_t i = 0;
    for (int32_t e = h->freeHead; e != -1; e = CDHDCache::blockHeader(e)->next, ++i) {
        ASSERT_LT(i, m.freeExtents().size());
        ASSERT_EQ(CDHDCache::blockHeader(e)->offset, m.freeExtents()[i].first);
        ASSERT_EQ(CDHDCache::blockHeader(e)->size, m.freeExtents()[i].second);
    }
    ASSERT_EQ(i, m.freeExtents().size());
    const char* why = nullptr;
    ASSERT_TRUE(CDHDCache::checkCacheConsistency(&why)) << why;
}

// File ids run from 2 to 4, so there are three times keys possible blocks. maxRequest is inclusive
// and must not exceed dataBytes, because the test requires each request to succeed.
struct Workload {
    int32_t headers;
    int64_t dataBytes;
    int32_t maxRequest;
    int32_t keys;
    uint32_t seed;
};

class BlockCacheWorkload : public testing::TestWithParam<Workload> {};

TEST_P(BlockCacheWorkload, MatchesTheModel) {
    const Workload w = GetParam();
    qxtest::CoreInstall inst;
    ASSERT_TRUE(qxtest::WriteGeneratedInstall(inst.install.str()));
    // The size covers a 24-byte cache header, 24 bytes for each block header and the data area.
    // The model must start at the same offset or no comparison holds.
    inst.smallCache(24 + int64_t{24} * w.headers + w.dataBytes, w.headers);
    inst.start();
    ASSERT_EQ(CDHDCache::dataAreaSize(), w.dataBytes);
    Model model(24 + int64_t{24} * w.headers, w.dataBytes, w.headers);
    std::mt19937 rng(w.seed);
    std::map<std::pair<int32_t, int32_t>, uint8_t> stamp;  // what each cached block was filled with
    int evictions = 0, spareShortages = 0;
    for (int op = 0; op < 4000; ++op) {
        const int32_t file = static_cast<int32_t>(rng() % 3) + 2;
        const int32_t key = static_cast<int32_t>(rng() % static_cast<uint32_t>(w.keys));
        int32_t block = CDHDCache::findCachedBlock(file, key);
        if (block >= 0) {
            ASSERT_TRUE(model.touch(file, key));
            CDHDCache::TouchBlock(block);
            // The bytes of a cached block are still the ones written into it.
            const uint8_t* d = CDHDCache::blockData(block);
            const int32_t size = CDHDCache::blockHeader(block)->size;
            const uint8_t s = stamp[{file, key}];
            // First and last byte are enough to notice a neighbour written over either edge.
            ASSERT_TRUE(size == 0 || (d[0] == s && d[size - 1] == s)) << "op " << op;
        } else {
            const int32_t size = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(w.maxRequest));
            // Both values are read before model.get changes the lists.
            const size_t usedBefore = model.used().size();
            const bool noSpare = model.spare() == 0;
            auto expect = model.get(file, key, size);
            block = CDHDCache::GetCacheSpace(file, key, size);
            ASSERT_TRUE(expect.has_value());
            ASSERT_GE(block, 0);
            ASSERT_EQ(CDHDCache::blockHeader(block)->offset, *expect) << "op " << op;
            // A new block adds one entry, so a list that did not grow means at least one eviction.
            if (model.used().size() <= usedBefore) ++evictions;
            if (noSpare) ++spareShortages;
            const uint8_t s = static_cast<uint8_t>(op);
            std::memset(CDHDCache::blockData(block), s, static_cast<size_t>(size));
            stamp[{file, key}] = s;
        }
        ExpectSame(model);
        // A failed ASSERT inside ExpectSame returns from that helper alone; without this check the
        // loop would go on with lists that already differ.
        if (HasFatalFailure()) return;
    }
    // These counts prove that the workload reached the eviction and header shortage paths and did
    // not pass by avoiding them.
    EXPECT_GT(evictions, 0);
    if (w.headers < 16) {
        EXPECT_GT(spareShortages, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Caches, BlockCacheWorkload,
                         testing::Values(Workload{8, 64 * 1024, 9000, 40, 1},  // few headers: splits wait for a spare
                                         Workload{400, 64 * 1024, 3000, 200, 2},  // many small blocks, coalescing
                                         Workload{50, 20000, 20000, 30, 3}));     // requests up to the whole area

TEST(BlockCache, OversizedRequestsAndExactFits) {
    qxtest::CoreInstall inst;
    ASSERT_TRUE(mkdata::WriteInstall(inst.install.str()));
    inst.smallCache(24 + 24 * 4 + 1000, 4);
    inst.start();
    qxtest::ReportCapture reports;
    EXPECT_EQ(CDHDCache::GetCacheSpace(4, 1, 1001), -1);  // could never fit: no item, no stop
    EXPECT_TRUE(reports.contains("exceed the cache"));
    const int32_t a = CDHDCache::GetCacheSpace(4, 1, 400);
    const int32_t b = CDHDCache::GetCacheSpace(4, 2, 600);  // exactly the rest
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The first block was cut from the end, at 720, so the 600 bytes left begin right behind the
    // headers, at 120.
    EXPECT_EQ(CDHDCache::blockHeader(b)->offset, 24 + 24 * 4);
    EXPECT_EQ(CDHDCache::cacheHeader()->freeHead, -1);
    // The whole area evicts both, oldest first, and merges them into one extent.
    const int32_t c = CDHDCache::GetCacheSpace(4, 3, 1000);
    ASSERT_GE(c, 0);
    EXPECT_EQ(CDHDCache::findCachedBlock(4, 1), -1);
    EXPECT_EQ(CDHDCache::findCachedBlock(4, 2), -1);
    EXPECT_EQ(CDHDCache::blockHeader(c)->size, 1000);
    const char* why = nullptr;
    EXPECT_TRUE(CDHDCache::checkCacheConsistency(&why)) << why;
}

}  // namespace
