// The multi cache: the component lists of customised houses as the server sent them, so
// that a house seen again at the same place and revision need not be sent again. Kept most
// recently used first, at most `HouseCacheSize` entries, and in the character's
// "Multicache.dat" between sessions.
#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "world/multis.h"

inline constexpr const char* kMultiCacheFile = "Multicache.dat";

struct CMultiCacheEntry {
    static constexpr int32_t kMaxUseCount = 50;
    int32_t useCount = 1;
    uint32_t serial = 0;
    int32_t revision = 0;
    int16_t x = 0;  // the multi's point when the entry was made: part of the key
    int16_t y = 0;
    int16_t z = 0;
    std::vector<MultiCacheComponent> components;  // the first is the multi object itself
};

class CMultiCache {
public:
    // The entry of the multi with that serial at its current point (its use count goes up,
    // up to 50, and it moves to the front), or null.
    static CMultiCacheEntry* Find(uint32_t serial);
    // At the front; one entry is evicted when the cache is then over its size.
    static void Insert(CMultiCacheEntry entry);
    // The first entry of the multi at its current point goes.
    static void Remove(uint32_t serial);
    // Drops the least used entry, sparing the most recently used tenth.
    static void Evict();
    // Evicts until the cache fits `HouseCacheSize`.
    static void Trim();
    // Rebuilds the multi's parts from its entry when both exist.
    static void Apply(uint32_t serial);
    // House customisation: a part added to or taken from the entry (revision + 1). Removing
    // a part the entry does not hold changes nothing and answers false.
    static bool AddComponent(uint32_t serial, const MultiCacheComponent& component);
    static bool RemoveComponent(uint32_t serial, const MultiCacheComponent& component);

    // The character's file (else the bare name on the search paths) replaces the cache.
    static void Load();
    // Writes the cache to the character's file; every use count drops by one, never below 1.
    static void Save();
    // The same from and to text (the file's bytes).
    static void LoadFromText(const std::string& text);
    static std::string SaveToText();

    static void Clear();
    static int32_t Size();
    static const std::list<CMultiCacheEntry>& Entries();
};
