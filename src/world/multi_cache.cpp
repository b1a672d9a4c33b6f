/*
 * Holds the component lists of houses in one list ordered by use and carries them to and from a
 * text file. An entry is matched by serial together with the point where the object stands now, so
 * the lookups need that object to be known to CObjectManager. Find is the common way in for Apply,
 * AddComponent and RemoveComponent, and each hit raises the entry's use count and moves it to the
 * front. Evict reads both signs, position and count, to choose what goes. Load and Save wrap
 * LoadFromText and SaveToText, which keep the list order, so recency survives a session.
 */
#include "world/multi_cache.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/char_data.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/settings_io.h"
#include "platform/files.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// Front is the most recently used. Being a std::list, it can reorder entries without moving them
// in memory, so a pointer from Find holds until that entry is erased or the list cleared.
std::list<CMultiCacheEntry> g_entries;

// The lowest file version still read; a higher one is accepted too.
constexpr int32_t kVersion = 5;
constexpr size_t kMaxLine = 255;
// Far above any house: the server's count field is 16 bits.
constexpr long long kMaxComponents = 0x10001;

// A negative option counts as 0. At 0 nothing is kept, because Insert evicts the very entry it has
// just added.
int32_t CacheSize() { return std::max<int32_t>(0, Options().houseCacheSize); }

// All three coordinates count: a house standing elsewhere under the same serial, even one z
// higher, does not match its old entry.
bool AtPoint(const CMultiCacheEntry& e, uint32_t serial, const CDynamicObj* obj) {
    return e.serial == serial && e.x == obj->x && e.y == obj->y && e.z == obj->z;
}

std::list<CMultiCacheEntry>::iterator FindEntry(uint32_t serial, const CDynamicObj* obj) {
    return std::find_if(g_entries.begin(), g_entries.end(),
                        [&](const CMultiCacheEntry& e) { return AtPoint(e, serial, obj); });
}

// Whitespace-separated integers of a line, at most `max`; stops at the first thing that is
// not a number. Values beyond 64 bits clamp.
int ReadNumbers(const std::string& line, long long* out, int max) {
    const char* p = line.c_str();
    int n = 0;
    while (n < max) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(p, &end, 10);
        // strtoll leaves `end` at `p` when it finds no number, which covers both the end of the
        // line and stray text: "12 5 x 7" yields 2 numbers.
        if (end == p) break;
        out[n++] = v;
        p = end;
    }
    return n;
}

// The number after "ver" is required. A bare "ver" is no version line and is then skipped as data,
// since it holds no leading number.
bool IsVersionLine(const std::string& line, long long* version) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 3, "ver") != 0) return false;
    return ReadNumbers(line.substr(at + 3), version, 1) == 1;
}

}  // namespace

const std::list<CMultiCacheEntry>& CMultiCache::Entries() { return g_entries; }
int32_t CMultiCache::Size() { return static_cast<int32_t>(g_entries.size()); }
void CMultiCache::Clear() { g_entries.clear(); }

CMultiCacheEntry* CMultiCache::Find(uint32_t serial) {
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj) return nullptr;
    auto it = FindEntry(serial, obj);
    if (it == g_entries.end()) return nullptr;
    if (it->useCount < CMultiCacheEntry::kMaxUseCount) ++it->useCount;
    // Splicing relinks the node without copying the component vector, and `it` stays valid.
    g_entries.splice(g_entries.begin(), g_entries, it);
    return &g_entries.front();
}

// An older entry with the same key is not looked for. The new one shadows it, because FindEntry
// searches from the front.
void CMultiCache::Insert(CMultiCacheEntry entry) {
    g_entries.push_front(std::move(entry));
    if (Size() > CacheSize()) Evict();
}

void CMultiCache::Evict() {
    if (g_entries.empty()) return;
    // A tenth rounded down, but at least one: size 50 spares 5 entries, size 5 spares 1.
    const int32_t spared = std::max(1, static_cast<int32_t>(CacheSize() * 0.1));
    auto victim = g_entries.end();
    int32_t index = 0;
    for (auto it = g_entries.begin(); it != g_entries.end(); ++it, ++index) {
        if (index < spared) continue;
        // On equal counts the later entry wins, being the one unused for longest. With counts 3,
        // 1, 2, 1 and one spared, the last entry goes, not the second.
        if (victim == g_entries.end() || it->useCount <= victim->useCount) victim = it;
    }
    // Reached when every entry is within the spared part. One must still go, or the loop in Trim
    // would not end.
    if (victim == g_entries.end()) victim = std::prev(g_entries.end());
    g_entries.erase(victim);
}

void CMultiCache::Remove(uint32_t serial) {
    // This serial names no multi; it asks for an ordinary eviction.
    if (serial == 0xffffffffu) return Evict();
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj) return;
    auto it = FindEntry(serial, obj);
    if (it != g_entries.end()) g_entries.erase(it);
}

void CMultiCache::Trim() {
    while (!g_entries.empty() && Size() > CacheSize()) Evict();
}

// Going through Find makes this a use of the entry. An empty component list leaves the object's
// parts as they are.
void CMultiCache::Apply(uint32_t serial) {
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj) return;
    CMultiCacheEntry* entry = Find(serial);
    if (!entry || entry->components.empty()) return;
    MzoroVanager::SetComponentsFromList(obj, static_cast<int32_t>(entry->components.size()), entry->components.data());
}

// The part is appended without a search for an equal one, so adding it twice stores it twice.
bool CMultiCache::AddComponent(uint32_t serial, const MultiCacheComponent& component) {
    CMultiCacheEntry* entry = Find(serial);
    if (!entry) return false;
    ++entry->revision;
    entry->components.push_back(component);
    return true;
}

// Takes out the first equal part and keeps the order of the rest. Even when it answers false for a
// part not held, Find has already counted a use and moved the entry to the front.
bool CMultiCache::RemoveComponent(uint32_t serial, const MultiCacheComponent& component) {
    CMultiCacheEntry* entry = Find(serial);
    if (!entry) return false;
    auto it = std::find(entry->components.begin(), entry->components.end(), component);
    if (it == entry->components.end()) return false;
    ++entry->revision;
    entry->components.erase(it);
    return true;
}

// Alternates between two states: a header line gives the number of parts, then that many part
// lines complete the entry. Only complete entries reach the list, so one cut short by the end of
// the text is dropped.
void CMultiCache::LoadFromText(const std::string& text) {
    g_entries.clear();
    bool inEntry = false;
    CMultiCacheEntry entry;
    size_t wanted = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // A longer line is cut to kMaxLine, and its tail is skipped with it because `start` is
        // taken from the real line end.
        std::string line = text.substr(start, std::min(end - start, kMaxLine));
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;

        long long version = 0;
        if (IsVersionLine(line, &version)) {
            // An older version ends the reading; entries completed before this line stay.
            if (version < kVersion) break;
            continue;
        }
        long long v[7] = {};
        if (!inEntry) {
            const int n = ReadNumbers(line, v, 7);
            // serial, revision, count, x, y, z[, use count]
            if (n < 6 || v[2] <= 0 || v[2] > kMaxComponents) continue;
            if (n == 7 && v[6] < 0) continue;  // a use count below 0 is no entry of ours
            entry = CMultiCacheEntry{};
            // The cast keeps the low 32 bits, so a high serial that was printed as negative where
            // long has 32 bits comes back unchanged.
            entry.serial = static_cast<uint32_t>(v[0]);
            entry.revision = static_cast<int32_t>(v[1]);
            entry.x = static_cast<int16_t>(v[3]);
            entry.y = static_cast<int16_t>(v[4]);
            entry.z = static_cast<int16_t>(v[5]);
            entry.useCount =
                n == 7 ? static_cast<int32_t>(std::min<long long>(v[6], CMultiCacheEntry::kMaxUseCount)) : 1;
            wanted = static_cast<size_t>(v[2]);
            // Only a hint, capped so that a large count in the file does not reserve memory for
            // parts that may not follow.
            entry.components.reserve(std::min<size_t>(wanted, 4096));
            inEntry = true;
            continue;
        }
        if (ReadNumbers(line, v, 5) != 5) continue;
        entry.components.push_back({static_cast<uint16_t>(v[0]), static_cast<uint16_t>(v[1]),
                                    static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3]),
                                    static_cast<int16_t>(v[4])});
        if (entry.components.size() == wanted) {
            g_entries.push_back(std::exchange(entry, CMultiCacheEntry{}));
            inEntry = false;
            // Entries arrive most recently used first, so on equal use counts the one just read is
            // evicted and the earlier ones stay.
            if (Size() > CacheSize()) Evict();
        }
    }
}

// Changes the cache as well as printing it: a use count of 3 is written as 2, and as 1 by the next
// call. Old popularity fades this way unless Find renews it.
std::string CMultiCache::SaveToText() {
    // Must be raised together with kVersion, or LoadFromText would stop at this line and read
    // nothing.
    std::string out = " ver 5\n";
    // Seven 64-bit numbers of up to 20 characters, each with one separator, need 147 bytes and the
    // terminator.
    char line[160];
    for (CMultiCacheEntry& e : g_entries) {
        if (e.useCount > 1) --e.useCount;
        std::snprintf(line, sizeof line, "%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\n", static_cast<long>(e.serial),
                      static_cast<long>(e.revision), static_cast<long>(e.components.size()), static_cast<long>(e.x),
                      static_cast<long>(e.y), static_cast<long>(e.z), static_cast<long>(e.useCount));
        out += line;
        for (const MultiCacheComponent& c : e.components) {
            std::snprintf(line, sizeof line, "%ld\t%ld\t%ld\t%ld\t%ld\n", static_cast<long>(c.graphic),
                          static_cast<long>(c.hue), static_cast<long>(c.x), static_cast<long>(c.y),
                          static_cast<long>(c.z));
            out += line;
        }
    }
    return out;
}

void CMultiCache::Load() {
    // Cleared before the files are tried, so when neither can be read the cache ends up empty.
    g_entries.clear();
    std::vector<uint8_t> bytes;
    const bool found = HaveCharacterNames() && settings_io::Load(CharacterFilePath(kMultiCacheFile), bytes);
    if (!found && !settings_io::Load(kMultiCacheFile, bytes)) return;
    LoadFromText(std::string(bytes.begin(), bytes.end()));
}

void CMultiCache::Save() {
    // Only the character's own copy is written; the bare name in the install is read only.
    if (!HaveCharacterNames()) return;
    const std::string path = CharacterFilePath(kMultiCacheFile);
    if (!settings_io::FolderOfExists(path)) {
        // A character's folder is made on its first way out of the world: without it the
        // houses it has seen would be asked for again at every entry. The path is built from
        // sanitised names, so it stays under the desktop folder.
        const std::string full = settings_io::WritePath(path);
        const size_t slash = full.rfind('/');
        // Leaving before SaveToText also leaves the use counts as they were.
        if (slash == std::string::npos || !qxp::MakeFolders(full.substr(0, slash))) return;
    }
    const std::string text = SaveToText();
    if (!settings_io::WriteAtomic(path, text.data(), text.size()))
        QXReport::warning("CMultiCache::Save: could not write %s.\n", path.c_str());
}
