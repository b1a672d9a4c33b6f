// A hash table from nonzero 64-bit keys to small values, kept in one array probed linearly.
// Entering and leaving make no allocation: the first kInline entries' room is part of the table
// itself, and a larger array, once made, is reused until the table empties again. A table of
// nodes makes and frees a node for every key that comes and goes, and the registries that use
// this one see a key come and go with every object the server sends.
//
// The key 0 marks an empty entry; callers map their keys to nonzero ones. Values are plain data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

template <class V, size_t kInline = 16>
class FlatIndex {
    static_assert(kInline >= 4 && (kInline & (kInline - 1)) == 0, "the inline room is a power of two");

public:
    FlatIndex() = default;
    FlatIndex(const FlatIndex&) = delete;
    FlatIndex& operator=(const FlatIndex&) = delete;

    // The value of a key, or null.
    V* Find(uint64_t key) {
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (slots_[i].key == 0) return nullptr;
        }
    }

    // The value of a key, entered with a value-initialised one when absent.
    V& Get(uint64_t key) {
        if (V* found = Find(key)) return *found;
        // At most half full, so that a probe meets an empty entry soon.
        if ((count_ + 1) * 2 > mask_ + 1) Resize((mask_ + 1) * 2);
        size_t i = Home(key);
        while (slots_[i].key != 0) i = (i + 1) & mask_;
        slots_[i].key = key;
        slots_[i].value = V{};
        ++count_;
        return slots_[i].value;
    }

    // Removes a key (nothing when absent). Entries after it in its run move back into the gap,
    // so that no probe stops short of them.
    void Erase(uint64_t key) {
        size_t i = Home(key);
        while (slots_[i].key != key) {
            if (slots_[i].key == 0) return;
            i = (i + 1) & mask_;
        }
        for (size_t j = (i + 1) & mask_; slots_[j].key != 0; j = (j + 1) & mask_) {
            // An entry whose home lies cyclically after the gap and up to it stays put.
            if (((j - Home(slots_[j].key)) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i].key = 0;
        if (--count_ == 0) Clear();
    }

    // Empty, with the inline room only.
    void Clear() {
        if (heap_) {
            heap_.reset();
            slots_ = inline_;
            mask_ = kInline - 1;
            shift_ = kInlineShift;
        } else if (count_ != 0) {
            for (Entry& e : inline_) e.key = 0;
        }
        count_ = 0;
    }

    size_t Size() const { return count_; }
    // The number of entries the array has room for (tests, and checks that a table is as new).
    size_t Capacity() const { return mask_ + 1; }

private:
    struct Entry {
        uint64_t key = 0;
        V value{};
    };

    static constexpr unsigned Log2(size_t n) { return n <= 1 ? 0 : 1 + Log2(n / 2); }
    static constexpr unsigned kInlineShift = 64 - Log2(kInline);

    // Fibonacci hashing: the top bits of the key times 2^64 over the golden ratio, which spreads
    // serials counting up and addresses a few bytes apart alike.
    size_t Home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }

    void Resize(size_t capacity) {
        std::unique_ptr<Entry[]> bigger(new Entry[capacity]);
        Entry* const old = slots_;
        const size_t oldCapacity = mask_ + 1;
        slots_ = bigger.get();
        mask_ = capacity - 1;
        shift_ = 64 - Log2(capacity);
        for (size_t k = 0; k < oldCapacity; ++k) {
            if (old[k].key == 0) continue;
            size_t i = Home(old[k].key);
            while (slots_[i].key != 0) i = (i + 1) & mask_;
            slots_[i] = old[k];
        }
        if (!heap_)
            for (Entry& e : inline_) e.key = 0;
        heap_ = std::move(bigger);
    }

    Entry inline_[kInline];
    std::unique_ptr<Entry[]> heap_;
    Entry* slots_ = inline_;
    size_t mask_ = kInline - 1;
    unsigned shift_ = kInlineShift;
    size_t count_ = 0;
};
