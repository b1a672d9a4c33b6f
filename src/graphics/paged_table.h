// A table of entries indexed by a dense id range whose entries are made only when first used.
// The art caches are indexed by any of 64k ids while a session touches a few hundred: a flat
// array of every entry would cost megabytes of resident memory for nothing. Entries live in
// pages of 256 that are created on first touch, so an entry's address never changes while the
// table lives (callers keep pointers into it), and a lookup is two indexings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

template <typename Entry, int32_t kCount>
class PagedTable {
public:
    static constexpr int32_t kPageBits = 8;
    static constexpr int32_t kPageSize = 1 << kPageBits;
    static constexpr int32_t kPageCount = (kCount + kPageSize - 1) / kPageSize;

    // The entry for `id` (0 <= id < kCount), made with its page when first asked for.
    Entry& At(int32_t id) {
        std::unique_ptr<Entry[]>& page = pages_[static_cast<size_t>(id >> kPageBits)];
        if (!page) page.reset(new Entry[kPageSize]);
        return page[static_cast<size_t>(id & (kPageSize - 1))];
    }

    // Drops every entry (pointers into the table become invalid).
    void Clear() {
        for (auto& page : pages_) page.reset();
    }

private:
    std::unique_ptr<Entry[]> pages_[kPageCount];
};
