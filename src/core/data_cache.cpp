/*
 * Maps the game's data files and hands out pointers to their records and items: straight from the
 * mapping for files in the install folder, through a block cache in a temporary file for files on
 * CD. Startup, Init and shutdown run in that order. A lookup asks the version patches first, then
 * the mapped file or the cache. Cache blocks move between three linked lists (used, free, spare),
 * and hash nodes in memory find a block by file and key. A pointer into the cache holds only until
 * a later call reuses its block.
 */
#include "core/data_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file_manager.h"
#include "core/mmf.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/verdata.h"
#include "platform/files.h"

namespace {

// Must stay a power of two, because BucketOf masks the key with kBuckets - 1 instead of dividing.
constexpr int32_t kBuckets = 4096;  // lookup buckets per file
// Ends every list here and also marks an unset file id, key or block. ResetState relies on its
// value being -1.
constexpr int32_t kEnd = -1;
// Largest item AddVersionedItem writes; server-sent multis and skills are far smaller.
constexpr int32_t kMaxVersionedItemLength = 16 * 1024 * 1024;

// One entry of the hash chains that map a file and key to a block header. It repeats the file and
// key so that a search runs over the nodes alone and leaves the mapped block headers untouched.
struct CacheNode {
    int32_t fileId;
    int32_t key;
    int32_t block;
    uint8_t flag;  // always 0
    // Links the bucket's chain, or the list of reusable nodes once the node has been removed.
    int32_t next;
    int32_t prev;
};

// The open mapping of one data file, at the same index as its row in g_DataFileTable. `base` and
// `size` belong to `mmf` and must be renewed or cleared whenever it is reopened or reset.
struct RowState {
    std::unique_ptr<CMMF> mmf;
    const uint8_t* base = nullptr;
    int64_t size = 0;
    // Decides how a lookup answers: true gives pointers straight into the mapping, false copies
    // the bytes into the block cache first.
    bool onHD = false;
};

// Everything the cache holds, in one place so shutdown can drop it and a test can start
// the cache afresh.
struct DataCacheState {
    bool started = false;
    bool initialised = false;
    // While set, GetCacheItem gives no items. ResetState clears it with the rest of the state.
    bool shutdownStarted = false;
    std::string cacheName;
    RowState rows[NUM_DATA_FILES];

    std::unique_ptr<CMMF_Wr> cache;
    uint8_t* cacheBase = nullptr;
    // `header` and `blocks` point into the mapping that `cache` owns, so they are invalid as soon
    // as `cache` is reset. Block offsets count from `cacheBase`, not from the start of the data
    // area.
    CacheHeader* header = nullptr;
    CacheBlockHeader* blocks = nullptr;
    int32_t numBlocks = 0;
    int64_t dataSize = 0;

    // Lookup nodes are made as blocks are cached (up to one per block header), so a cache
    // that is never used costs no memory: `nodes` is reserved for all of them at the start.
    std::vector<CacheNode> nodes;
    int32_t nodeLimit = 0;
    // Head of the list of removed nodes, linked through their `next`. NodeAdd takes from here
    // before it appends to `nodes`.
    int32_t nodeFree = kEnd;
    std::vector<int32_t> buckets;  // heads, NUM_DATA_FILES * kBuckets

    // 0 reads the base animation files, 1 or 2 redirects an animation lookup to the second or
    // third pair. GetCacheItem puts it back to 0 once it has redirected, so a selection serves one
    // redirected lookup.
    int32_t animSet = 0;

    int32_t diffStaticsCounts[4] = {};
    int32_t diffMapCounts[4] = {};
    // Per facet: block number and its position in the difference file, ordered by block, one
    // entry per block (the last position of a block listed twice). Sorted arrays rather than
    // trees: a lookup file holds thousands of blocks, loaded in one go and only searched.
    std::vector<std::pair<uint32_t, int32_t>> staticDiff[4];
    std::vector<std::pair<uint32_t, int32_t>> mapDiff[4];
};

// Even a plain lookup changes this state: it can reorder the used list, evict blocks and consume
// the animation selection.
DataCacheState g;
// Kept apart from the state so that settings made before startup survive the reset that startup
// performs.
CDHDCache::Config g_config;
// Outside the state, which a reset rebuilds: the count must only ever move on.
uint32_t g_contentGeneration = 1;

// Drops everything the cache holds but keeps the lookup table (640 KiB), emptied: every head
// kEnd. The heads are set as bytes (kEnd has every bit set): element by element, a start
// and a stop would cost far more than the rest of them in instrumented builds.
void ResetState() {
    static_assert(kEnd == -1);
    std::vector<int32_t> buckets = std::move(g.buckets);
    if (!buckets.empty()) std::memset(buckets.data(), 0xff, buckets.size() * sizeof(int32_t));
    // The assignment destroys the old mappings and also clears the difference counts and tables.
    // SetDiffCounts and LoadDiffLookups therefore have to come after startup, or their results are
    // lost.
    g = DataCacheState{};
    g.buckets = std::move(buckets);
}

// ---- block cache lists -------------------------------------------------------------

int32_t BucketOf(int32_t file, int32_t key) { return file * kBuckets + (key & (kBuckets - 1)); }

// Takes a block out of the used list only. Its bytes and its lookup node stay as they are, so the
// caller must relink the block or go on to remove the node and free the bytes.
void UsedUnlink(int32_t b) {
    CacheBlockHeader& h = g.blocks[b];
    if (h.prev != kEnd)
        g.blocks[h.prev].next = h.next;
    else
        g.header->usedHead = h.next;
    if (h.next != kEnd)
        g.blocks[h.next].prev = h.prev;
    else
        g.header->usedTail = h.prev;
    h.next = h.prev = kEnd;
}

// The head is the most recently used block and the tail the next to be evicted. The block must be
// on no list when this is called, since its old links are overwritten.
void UsedPushHead(int32_t b) {
    CacheBlockHeader& h = g.blocks[b];
    h.prev = kEnd;
    h.next = g.header->usedHead;
    if (h.next != kEnd)
        g.blocks[h.next].prev = b;
    else
        g.header->usedTail = b;
    g.header->usedHead = b;
}

// Used when an extent is consumed whole or merged into a neighbour. The others keep their order by
// offset, which FreeBlock depends on to find neighbours.
void FreeUnlink(int32_t b) {
    CacheBlockHeader& h = g.blocks[b];
    if (h.prev != kEnd)
        g.blocks[h.prev].next = h.next;
    else
        g.header->freeHead = h.next;
    if (h.next != kEnd)
        g.blocks[h.next].prev = h.prev;
    else
        g.header->freeTail = h.prev;
    h.next = h.prev = kEnd;
}

// A spare header describes no bytes; it waits to be used when an extent is split. Its size and
// offset are cleared, so a caller merging extents must have added the size elsewhere first.
void SparePushHead(int32_t b) {
    CacheBlockHeader& h = g.blocks[b];
    h.size = 0;
    h.offset = 0;
    h.fileId = kEnd;
    h.key = kEnd;
    h.prev = kEnd;
    h.next = g.header->spareHead;
    if (h.next != kEnd)
        g.blocks[h.next].prev = b;
    else
        g.header->spareTail = b;
    g.header->spareHead = b;
}

// Gives a header that is on no list, or kEnd when none is spare. The caller fills in size, offset,
// file and key before linking it anywhere.
int32_t SparePopHead() {
    int32_t b = g.header->spareHead;
    if (b == kEnd) return kEnd;
    CacheBlockHeader& h = g.blocks[b];
    g.header->spareHead = h.next;
    if (h.next != kEnd)
        g.blocks[h.next].prev = kEnd;
    else
        g.header->spareTail = kEnd;
    h.next = h.prev = kEnd;
    return b;
}

// Adds the node at the front of its chain without looking for an existing one. Callers must have
// found the key absent, or two blocks would be registered for the same item.
void NodeAdd(int32_t file, int32_t key, int32_t block) {
    int32_t n = g.nodeFree;
    if (n != kEnd) {
        g.nodeFree = g.nodes[n].next;
    } else if (static_cast<int32_t>(g.nodes.size()) < g.nodeLimit) {
        n = static_cast<int32_t>(g.nodes.size());
        // Stays within the capacity BuildCache reserved, so the vector does not reallocate.
        g.nodes.push_back(CacheNode{kEnd, kEnd, kEnd, 0, kEnd, kEnd});
    } else {
        return;  // never: there are as many nodes as block headers
    }
    int32_t bucket = BucketOf(file, key);
    CacheNode& node = g.nodes[n];
    node = CacheNode{file, key, block, 0, g.buckets[bucket], kEnd};
    if (node.next != kEnd) g.nodes[node.next].prev = n;
    g.buckets[bucket] = n;
}

// Finds the chain from the file and key still stored in the block header, so it has to run before
// FreeBlock wipes them. For a header already wiped it does nothing.
void NodeRemoveForBlock(int32_t block) {
    const CacheBlockHeader& h = g.blocks[block];
    if (!IsDataFileId(h.fileId)) return;
    int32_t bucket = BucketOf(h.fileId, h.key);
    for (int32_t n = g.buckets[bucket]; n != kEnd; n = g.nodes[n].next) {
        CacheNode& node = g.nodes[n];
        // Compares the block and not the key, so exactly this block's node goes.
        if (node.block != block) continue;
        if (node.prev != kEnd)
            g.nodes[node.prev].next = node.next;
        else
            g.buckets[bucket] = node.next;
        if (node.next != kEnd) g.nodes[node.next].prev = node.prev;
        node.next = g.nodeFree;
        node.prev = kEnd;
        node.block = kEnd;
        g.nodeFree = n;
        return;
    }
}

// Needs a non-empty used list: callers check that usedTail is not kEnd. The node goes first
// because FreeBlock erases the file and key that locate it.
void EvictLeastRecentlyUsed() {
    int32_t b = g.header->usedTail;
    NodeRemoveForBlock(b);
    UsedUnlink(b);
    CDHDCache::FreeBlock(b);
}

// The free list is ordered by offset, so this picks the lowest extent that is large enough, not
// the tightest one. For 100 bytes with free extents of 80, 500 and 100 it returns the one of 500.
int32_t FirstFit(int32_t size) {
    for (int32_t e = g.header->freeHead; e != kEnd; e = g.blocks[e].next)
        if (g.blocks[e].size >= size) return e;
    return kEnd;
}

void ReportCacheFilled() {
    QXReport::error(
        "CDHDCache::GetCacheSpace: %s\n",
        "Cache is entirely filled with versioned data.  Please increase your cache size, or buy an updated cd.");
}

// ---- rows --------------------------------------------------------------------------

void CloseRows() {
    for (RowState& r : g.rows) {
        r.mmf.reset();
        r.base = nullptr;
        r.size = 0;
        r.onHD = false;
    }
}

// Replaces the row's mapping and sets the table's `found` flag from the outcome, overriding what
// the caller put there.
bool MapRow(int32_t i, const std::string& path, bool onHD) {
    RowState& r = g.rows[i];
    r.mmf = std::make_unique<CMMF>(path.c_str());
    r.base = r.mmf->Open(g_DataFileTable[i].required != 0);
    r.size = r.mmf->size();
    r.onHD = onHD;
    // A file that exists but cannot be mapped (an empty file, say) is treated as missing:
    // every lookup on it gives no item.
    g_DataFileTable[i].found = r.base ? 1 : 0;
    return r.base != nullptr;
}

// The test every lookup makes before it touches a row: a valid id, marked found, and with a live
// mapping. The id is checked first because it indexes both tables.
bool Usable(int32_t file) { return IsDataFileId(file) && g_DataFileTable[file].found && g.rows[file].base; }

// Whether data file `name` is a file in the install folder; `path` gets its name as spelled on
// disk. A file under its exact name is the usual case and costs one look at the disk.
bool FindInstallFile(const char* name, std::string& path) {
    // `path` is filled in on failure too, so callers can name the missing file in their reports.
    path = qxp::JoinPath(FileManager::getHDPath(), name);
    if (path.find('\\') == std::string::npos && qxp::FileExists(path, qxp::CaseLookup::Exact)) return true;
    std::string resolved;
    // Reached when the exact name is absent or the path holds a backslash. If nothing matches
    // case-blind, `path` keeps the spelling it was built with.
    if (qxp::ResolveCaseBlind(path, resolved)) path = resolved;
    return qxp::FileExists(path);
}

// Looks for data file `i` in the install folder, then in the CD folder, and maps it from
// where it is found; false when it is in neither.
bool OpenRow(int32_t i, const std::string& cdPath) {
    const DataFileEntry& row = g_DataFileTable[i];
    std::string hd;
    const bool onHD = FindInstallFile(row.name, hd);
    QXReport::print("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n", hd.c_str());
    if (onHD) {
        // The result of MapRow is not passed on: true from OpenRow means the file exists, and
        // whether it could be mapped is told by `found`.
        MapRow(i, hd, true);
        return true;
    }
    // An empty CD path means there is no CD to look on.
    if (!cdPath.empty()) {
        std::string cd = qxp::JoinPath(cdPath, row.name);
        std::string resolved;
        if (qxp::ResolveCaseBlind(cd, resolved)) cd = resolved;
        QXReport::print("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n", cd.c_str());
        if (qxp::FileExists(cd)) {
            MapRow(i, cd, false);
            return true;
        }
    }
    return false;
}

// Creates the cache file, laid out as a 24-byte header, 24 bytes per block header, then the data
// area. On any failure `cacheBase` stays null, and the block functions then answer as if nothing
// were cached, so only files in the install folder can be read.
void BuildCache() {
    int32_t size = std::clamp(g_config.cacheSize, 1, 2000);
    int64_t bytes = g_config.cacheBytesOverride > 0 ? g_config.cacheBytesOverride : int64_t{size} * 1000000;
    int32_t headers = g_config.blockHeadersOverride > 0 ? g_config.blockHeadersOverride : size * 4000;
    // With a cacheSize of 1 and no overrides this is 1,000,000 bytes with 4000 headers: 24 +
    // 96,000 bytes go to the tables and 903,976 are left for data.
    int64_t dataSize = bytes - 24 - int64_t{24} * headers;
    // Two headers are the minimum, as one describes the free extent and a split needs another. The
    // upper limit exists because sizes and offsets are stored as 32-bit signed numbers.
    if (headers < 2 || dataSize <= 0 || bytes > INT32_MAX) {
        QXReport::error("CDHDCache::Init(): cache of %lld bytes with %d block headers is unusable; no cache.\n",
                        static_cast<long long>(bytes), headers);
        return;
    }
    g.nodes.clear();
    // One node per header is enough, since a node exists only for a used block.
    g.nodes.reserve(static_cast<size_t>(headers));
    g.nodeLimit = headers;
    g.nodeFree = kEnd;

    QXReport::print("CDHDCache::Init(): making a cache of size %d bytes.\n", static_cast<int>(bytes));
    // A fresh file of zeros; the disk need not hold the zeros (the file is sparse).
    if (!qxp::CreateZeroFile(g.cacheName, bytes)) {
        QXReport::error("CDHDCache::Init(): cannot create cache file '%s'; files on CD cannot be read.\n",
                        g.cacheName.c_str());
        g.nodes.clear();
        g.nodeFree = kEnd;
        return;
    }
    QXReport::print("CDHDCache::Init(): creating cache...\n");
    g.cache = std::make_unique<CMMF_Wr>(g.cacheName.c_str(), bytes);
    QXReport::print("CDHDCache::Init(): opening cache...\n");
    g.cacheBase = g.cache->Open();
    if (!g.cacheBase) {
        g.cache.reset();
        g.nodes.clear();
        g.nodeFree = kEnd;
        return;
    }
    QXReport::print("CDHDCache::Init(): re-interpreting cache memory...\n");
    QXReport::print("CDHDCache::Init(): copying data into cache memory...\n");
    g.header = reinterpret_cast<CacheHeader*>(g.cacheBase);
    g.blocks = reinterpret_cast<CacheBlockHeader*>(g.cacheBase + sizeof(CacheHeader));
    g.numBlocks = headers;
    g.dataSize = dataSize;
    for (int step = 1; step <= 15; ++step) {
        if (step == 12)
            QXReport::print("12. numBlockHeaders=%d\n", headers);
        else
            QXReport::print("%d.\n", step);
    }
    *g.header = CacheHeader{kEnd, kEnd, 0, 0, 1, headers - 1};
    // Header 0 starts as a single free extent over the whole data area. Headers 1 to headers - 1
    // are chained in order as the spare list, so all of them are on a list from the start.
    g.blocks[0] = CacheBlockHeader{static_cast<int32_t>(dataSize), kEnd, 24 + 24 * headers, kEnd, kEnd, kEnd};
    for (int32_t k = 1; k < headers; ++k)
        g.blocks[k] = CacheBlockHeader{0, kEnd, 0, (k + 1 < headers) ? k + 1 : kEnd, (k > 1) ? k - 1 : kEnd, kEnd};

    QXReport::print("CDHDCache::Init(): building cache lookup table...\n");
    for (int32_t b = g.header->usedHead; b != kEnd; b = g.blocks[b].next)
        NodeAdd(g.blocks[b].fileId, g.blocks[b].key, b);
    // The block headers just written fill megabytes; the lists touch only the few in use.
    g.cache->dropResidentPages();
}

// The first record of the group that is cached together, which is the key of the group's block.
// With 8 records per unit, record 21 gives 21 - 5 = 16; files with fewer than 2 per unit use the
// record number itself.
int32_t UnitOf(int32_t file, int32_t n) {
    int32_t perUnit = g_DataFileTable[file].recordsPerUnit;
    return perUnit < 2 ? n : n - n % perUnit;
}

}  // namespace

// ---- lifecycle -----------------------------------------------------------------------

void CDHDCache::setConfig(const Config& config) { g_config = config; }
CDHDCache::Config CDHDCache::getConfig() { return g_config; }

// Prepares empty state and chooses the cache file's name; files are opened later by Init. A second
// call while started changes nothing.
void CDHDCache::startup() {
    QXReport::print("CDHDCache::startup(): begin.\n");
    if (g.started) return;
    NoteContentChanged();
    ResetState();
    const size_t buckets = static_cast<size_t>(NUM_DATA_FILES) * kBuckets;
    if (g.buckets.size() != buckets) g.buckets.assign(buckets, kEnd);
    for (DataFileEntry& row : g_DataFileTable) row.found = 0;
    if (VersionPatches::GetUseVerData()) VersionPatches::clear();
    int32_t instance = QXReport::getInstanceCount();
    if (instance > 1) QXReport::fatal("CDHDCache::startup: currently no support for running >2 god clients.\n");
    // A second running copy of the program gets its own cache file, so the two do not write to the
    // same one.
    g.cacheName = qxp::JoinPath(FileManager::getHDPath(), instance == 1 ? "cache1.qx" : "cache0.qx");
    g.started = true;
    RunningManagers::Mark("CDHDCache");
}

void CDHDCache::Init() {
    if (g.initialised) return;
    if (!g.started) {
        QXReport::warning("CDHDCache::Init(): had to startup CDHDCache.\n");
        startup();
    }
    // Set before any work, so Init runs once per startup even when files are missing. Only
    // shutdown, through ResetState, allows it to run again.
    g.initialised = true;
    NoteContentChanged();
    QXReport::print("CDHDCache::Init(): begin.\n");
    const std::string cdPath = FileManager::getCDPath();

    if (g_config.maxHD) {
        QXReport::print("CDHDCache::Init(): CApp::hdConfig == MaxHD.\n");
        // A full install is checked completely before anything is mapped: the first loop finds
        // every file and stops at a missing required one, the second maps them. No block cache is
        // made, since nothing is read from CD.
        std::vector<std::string> paths(static_cast<size_t>(NUM_DATA_FILES));
        for (int32_t i = 0; i < NUM_DATA_FILES; ++i) {
            std::string& path = paths[static_cast<size_t>(i)];
            if (FindInstallFile(g_DataFileTable[i].name, path)) {
                // Provisional, to tell the second loop which files to map; MapRow then sets the
                // real outcome.
                g_DataFileTable[i].found = 1;
            } else if (g_DataFileTable[i].required) {
                QXReport::error("CDHDCache::Init(): cannot open file '%s'.\n", path.c_str());
                CloseRows();
                QXReport::fatal(
                    "Failed to open '%s' from HD using a maximum install. Either this file is not readable, your system needs to be rebooted, or the file does not exist and you either need to reinstall or switch to a non-maximum install.\n",
                    path.c_str());
            }
        }
        for (int32_t i = 0; i < NUM_DATA_FILES; ++i)
            if (g_DataFileTable[i].found) MapRow(i, paths[static_cast<size_t>(i)], true);
        return;
    }

    // The cache comes before the files and its failure is not fatal: rows from the install folder
    // do not use it.
    BuildCache();

    QXReport::print("CDHDCache::Init(): memory-mapping CD files...\n");
    for (int32_t i = 0; i < NUM_DATA_FILES; ++i) {
        const DataFileEntry& row = g_DataFileTable[i];
        if (OpenRow(i, cdPath)) continue;
        if (row.required) {
            CloseRows();
            QXReport::fatal(
                "CDHDCache::Init(): cannot open file '%s' from either HD or CD. Please insert the Tesslay CD and try again. If the problems persist, try a re-installation of the game. For further information, write to the support address given with your copy of the game.\n",
                row.name);
        }
    }
}

// Can be called at any time, also without a startup before it.
void CDHDCache::shutdown() {
    QXReport::print("CDHDCache::shutdown: shutting down...\n");
    bool wasStarted = g.started;
    // Copied because ResetState clears the name, while the file can be removed only after its
    // mapping is closed.
    std::string name = g.cacheName;
    // Also true when Init ran without keeping a cache, so a file left by a failed mapping is
    // removed too.
    bool hadCache = g.cache != nullptr || g.initialised;
    g.nodes.clear();
    g.cache.reset();  // flushes and unmaps
    CloseRows();
    if (VersionPatches::GetUseVerData()) VersionPatches::clear();
    for (DataFileEntry& row : g_DataFileTable) row.found = 0;
    ResetState();
    NoteContentChanged();
    if (hadCache && !name.empty()) {
        QXReport::print("CDHDCache::shutdown: removing cache file '%s'\n", name.c_str());
        qxp::RemoveFile(name);
    }
    QXReport::print("CDHDCache::shutdown: shut down\n");
    if (wasStarted) RunningManagers::Unmark("CDHDCache");
}

void CDHDCache::ReleaseResidentPages() {
    for (RowState& r : g.rows)
        if (r.mmf) r.mmf->dropResidentPages();
    if (g.cache) g.cache->dropResidentPages();
}

uint32_t CDHDCache::ContentGeneration() { return g_contentGeneration; }
// Lets holders of data derived from these files notice that it may be outdated. The count skips 0
// when it wraps, so 0 is free to mean "nothing seen yet".
void CDHDCache::NoteContentChanged() {
    if (++g_contentGeneration == 0) g_contentGeneration = 1;
}

bool CDHDCache::isStarted() { return g.started; }
bool CDHDCache::isInitialised() { return g.initialised; }
void CDHDCache::SetShutdownSequenceStarted(bool started) { g.shutdownStarted = started; }
bool CDHDCache::isFound(int32_t file) { return Usable(file); }
bool CDHDCache::isOnHD(int32_t file) { return Usable(file) && g.rows[file].onHD; }
const char* CDHDCache::cacheFileName() { return g.cacheName.c_str(); }

// ---- lookups -------------------------------------------------------------------------

const uint8_t* CDHDCache::GetIndexRecord(int32_t file, int32_t n) {
    if (!Usable(file) || n < 0) return nullptr;
    const DataFileEntry& row = g_DataFileTable[file];
    const int32_t rs = row.recordSize;
    if (rs <= 0) return nullptr;
    if (const VerdataEntry* v = VersionPatches::find(file, n)) {
        // A patch shorter than a record would let the caller read past it.
        if (v->length < rs) return nullptr;
        return VersionPatches::bytes(*v);
    }
    const RowState& r = g.rows[file];
    const int64_t at = int64_t{n} * rs;
    // A record must fit whole: with 12-byte records and a file of 100 bytes, record 7 starts at 84
    // and is accepted, record 8 would end at 108 and is refused.
    if (at + rs > r.size) return nullptr;
    if (r.onHD) return r.base + at;
    int32_t unit = UnitOf(file, n);
    int32_t block = findCachedBlock(file, unit);
    if (block != kEnd) {
        TouchBlock(block);
        // The block starts at record `unit`, so record 21 in a unit starting at 16 lies 5 records
        // into it.
        return g.cacheBase + g.blocks[block].offset + int64_t{n - unit} * rs;
    }
    return CacheIn(file, n);
}

// Reads the item's index record for offset and length, then gives a pointer to those bytes in the
// data file. `length` and `extra` may be null. Callers should go by the length as well as the
// pointer, since an empty item can come back as a non-null pointer with length 0.
const uint8_t* CDHDCache::GetCacheItem(int32_t indexFile, int32_t dataFile, int32_t item, int32_t* length,
                                       int32_t* extra) {
    if (!Usable(indexFile) || !Usable(dataFile)) return nullptr;
    int32_t scratchLength = 0;
    int32_t scratchExtra = 0;
    if (!length) length = &scratchLength;
    if (!extra) extra = &scratchExtra;

    // If the chosen pair is not usable, the lookup goes on with the base files.
    if (indexFile == DF_ANIMIDX && g.animSet != 0) {
        if (g.animSet == 1 && Usable(DF_ANIM2IDX) && Usable(DF_ANIM2)) {
            indexFile = DF_ANIM2IDX;
            dataFile = DF_ANIM2;
            g.animSet = 0;
        } else if (g.animSet == 2 && Usable(DF_ANIM3IDX) && Usable(DF_ANIM3)) {
            indexFile = DF_ANIM3IDX;
            dataFile = DF_ANIM3;
            g.animSet = 0;
        }
    }
    if (g.shutdownStarted) {
        QXReport::error(
            "CDHDCache::GetCacheItem: 'shutdownSequenceStarted'. program would probably crash if we did not set '*size = 0' and 'return NULL'!");
        *length = 0;
        return nullptr;
    }
    if (item < 0) {
        *length = 0;
        return nullptr;
    }
    // A patch replaces the index record and the data together, so neither file is read. An empty
    // patch means the item does not exist.
    if (const VerdataEntry* v = VersionPatches::find(dataFile, item)) {
        *length = v->length;
        *extra = v->extra;
        return v->length > 0 ? VersionPatches::bytes(*v) : nullptr;
    }

    const RowState& idx = g.rows[indexFile];
    const RowState& dat = g.rows[dataFile];
    IndexRecord rec{};
    if (idx.onHD && dat.onHD) {
        const int64_t at = int64_t{item} * kIndexRecordSize;
        if (at + kIndexRecordSize > idx.size) {
            *length = 0;
            return nullptr;
        }
        rec = ReadIndexRecord(idx.base + at);
    } else {
        const uint8_t* p = GetIndexRecord(indexFile, item);
        if (!p) {
            QXReport::warning("CDHDCache::GetCacheItem(2): code would have crashed. returning 0 instead.\n");
            *length = 0;
            return nullptr;
        }
        rec = ReadIndexRecord(p);  // copied: taking cache space below may evict the index block
    }
    *length = rec.length;
    *extra = rec.extra;
    // Refuses records that point outside the data file, and those with a negative offset, which
    // mark a missing item. With a file of 1000 bytes, offset 900 and length 200 fail because 200
    // is more than the 100 left.
    if (rec.offset < 0 || rec.length < 0 || rec.offset > dat.size || rec.length > dat.size - rec.offset) {
        *length = 0;
        return nullptr;
    }
    // Empty items return here so that no block of zero bytes is ever requested for them.
    if (dat.onHD || rec.length == 0) return dat.base + rec.offset;

    int32_t block = findCachedBlock(dataFile, item);
    // A cached copy whose size no longer matches the index record is stale and is loaded again.
    if (block != kEnd && g.blocks[block].size != rec.length) {
        DropCachedItem(dataFile, item);
        block = kEnd;
    }
    if (block != kEnd) {
        TouchBlock(block);
        return g.cacheBase + g.blocks[block].offset;
    }
    block = GetCacheSpace(dataFile, item, rec.length);
    if (block == kEnd) {
        *length = 0;
        return nullptr;
    }
    uint8_t* out = g.cacheBase + g.blocks[block].offset;
    std::memcpy(out, dat.base + rec.offset, static_cast<size_t>(rec.length));
    return out;
}

void CDHDCache::SelectAnimFileSet(int32_t set) { g.animSet = (set == 1 || set == 2) ? set : 0; }

// ---- block cache -----------------------------------------------------------------------

const uint8_t* CDHDCache::CacheIn(int32_t file, int32_t n) {
    if (!g.cacheBase) {
        QXReport::warning("CDHDCache::CacheIn: code would have crashed. returning 0 instead.\n");
        return nullptr;
    }
    if (!Usable(file) || n < 0) return nullptr;
    const DataFileEntry& row = g_DataFileTable[file];
    if (row.recordSize <= 0) return nullptr;
    const int32_t unit = UnitOf(file, n);
    const int64_t bytes = int64_t{row.recordsPerUnit} * row.recordSize;
    int32_t block = GetCacheSpace(file, unit, static_cast<int32_t>(bytes));
    if (block == kEnd) return nullptr;
    uint8_t* out = g.cacheBase + g.blocks[block].offset;
    const RowState& r = g.rows[file];
    const int64_t from = int64_t{unit} * row.recordSize;
    // The last unit of a file may be incomplete. Only the bytes that exist are copied and the rest
    // is zeroed, so nothing from the block's previous owner shows through.
    const int64_t avail = std::clamp<int64_t>(r.size - from, 0, bytes);
    if (avail > 0) std::memcpy(out, r.base + from, static_cast<size_t>(avail));
    if (avail < bytes) std::memset(out + avail, 0, static_cast<size_t>(bytes - avail));
    return out + int64_t{n - unit} * row.recordSize;
}

// Reserves `size` bytes, registers them for the file and key, and returns the block, or kEnd. The
// caller fills in the bytes at once, because the block can already be found by a lookup. Any
// earlier pointer into the cache may be invalid afterwards.
int32_t CDHDCache::GetCacheSpace(int32_t file, int32_t key, int32_t size) {
    if (!g.cacheBase) {
        QXReport::warning("CDHDCache::GetCacheSpace: code would have crashed. returning 0 instead.\n");
        return kEnd;
    }
    if (!IsDataFileId(file) || size < 0) return kEnd;
    if (size > g.dataSize) {
        // It could never fit, however much were evicted: the item is not available.
        QXReport::error("CDHDCache::GetCacheSpace: %d bytes for item %d of '%s' exceed the cache.\n", size, key,
                        g_DataFileTable[file].name);
        return kEnd;
    }
    int32_t block = kEnd;
    for (;;) {
        int32_t ext = FirstFit(size);
        // Evicting one block may not free enough adjoining space, so it goes on until an extent
        // fits. Neighbouring free bytes are merged on the way, which is what lets large extents
        // form.
        while (ext == kEnd) {
            if (g.header->usedTail == kEnd) {
                ReportCacheFilled();
                return kEnd;
            }
            EvictLeastRecentlyUsed();
            ext = FirstFit(size);
        }
        CacheBlockHeader& e = g.blocks[ext];
        // An exact fit turns the extent's own header into the block, so no spare header is needed.
        if (e.size == size) {
            FreeUnlink(ext);
            block = ext;
            break;
        }
        if (g.header->spareHead == kEnd) {
            // A split needs a spare header: evict until one is spare, then search again.
            while (g.header->spareHead == kEnd) {
                if (g.header->usedTail == kEnd) {
                    ReportCacheFilled();
                    return kEnd;
                }
                EvictLeastRecentlyUsed();
            }
            // The extent found before cannot be trusted now: an eviction may have merged it into a
            // neighbour and turned its header into a spare.
            continue;
        }
        block = SparePopHead();
        CacheBlockHeader& ex = g.blocks[ext];
        g.blocks[block].size = size;
        // From an extent at offset 1000 of 500 bytes, a request for 120 gets offset 1380 and
        // leaves 380 bytes at 1000. The extent's offset does not change, so its place in the
        // ordered free list stays right.
        g.blocks[block].offset = ex.offset + ex.size - size;  // cut from the end of the extent
        ex.size -= size;
        break;
    }
    CacheBlockHeader& h = g.blocks[block];
    h.fileId = file;
    h.key = key;
    UsedPushHead(block);
    NodeAdd(file, key, block);
    return block;
}

// Returns the block's bytes to the free list and gives the header that now describes them, which
// may be a neighbour's. The block must already be off the used list and without a lookup node,
// since its file, key and links are overwritten here.
int32_t CDHDCache::FreeBlock(int32_t block) {
    if (!g.cacheBase || block < 0 || block >= g.numBlocks) return kEnd;
    CacheBlockHeader& b = g.blocks[block];
    b.fileId = kEnd;
    b.key = kEnd;
    int32_t prev = kEnd;
    int32_t cur = g.header->freeHead;
    // Finds the free extents on either side of the block: `prev` is the last one before it and
    // `cur` the first one after it.
    while (cur != kEnd && g.blocks[cur].offset < b.offset) {
        prev = cur;
        cur = g.blocks[cur].next;
    }
    // With `prev` at 1000 for 200 bytes, the block at 1200 for 300 and `cur` at 1500 for 100,
    // `prev` ends up with 600 bytes and the other two headers become spare.
    if (prev != kEnd && g.blocks[prev].offset + g.blocks[prev].size == b.offset) {
        CacheBlockHeader& p = g.blocks[prev];
        p.size += b.size;
        SparePushHead(block);
        if (cur != kEnd && p.offset + p.size == g.blocks[cur].offset) {
            p.size += g.blocks[cur].size;
            FreeUnlink(cur);
            SparePushHead(cur);
        }
        return prev;
    }
    if (cur != kEnd && b.offset + b.size == g.blocks[cur].offset) {
        // The following extent grows down over the freed bytes.
        CacheBlockHeader& c = g.blocks[cur];
        c.offset = b.offset;
        c.size += b.size;
        SparePushHead(block);
        return cur;
    }
    // With no touching neighbour the block becomes an extent of its own, linked between `prev` and
    // `cur` to keep the order by offset. No header becomes spare in this case.
    b.prev = prev;
    b.next = cur;
    if (prev != kEnd)
        g.blocks[prev].next = block;
    else
        g.header->freeHead = block;
    if (cur != kEnd)
        g.blocks[cur].prev = block;
    else
        g.header->freeTail = block;
    return block;
}

// Drops the file's cached blocks and maps it again, which may find it in a different place than
// before. Returns whether the file is usable afterwards.
bool CDHDCache::ReopenFile(int32_t file) {
    if (!g.initialised || !IsDataFileId(file)) return false;
    if (g.cacheBase) {
        for (int32_t b = g.header->usedHead; b != kEnd;) {
            // Read before the block is freed, because unlinking and freeing overwrite its links.
            const int32_t next = g.blocks[b].next;
            if (g.blocks[b].fileId == file) {
                UsedUnlink(b);
                NodeRemoveForBlock(b);
                FreeBlock(b);
            }
            b = next;
        }
    }
    RowState& r = g.rows[file];
    r.mmf.reset();
    r.base = nullptr;
    r.size = 0;
    r.onHD = false;
    g_DataFileTable[file].found = 0;
    if (g_config.maxHD) {
        std::string path;
        if (FindInstallFile(g_DataFileTable[file].name, path)) MapRow(file, path, true);
    } else {
        OpenRow(file, FileManager::getCDPath());
    }
    return Usable(file);
}

// Marks a block as most recently used. It must be called for blocks on the used list only, as it
// unlinks through that list's head and tail.
void CDHDCache::TouchBlock(int32_t block) {
    if (!g.cacheBase || block < 0 || block >= g.numBlocks || g.header->usedHead == block) return;
    UsedUnlink(block);
    UsedPushHead(block);
}

// Forgets the cached block holding record or item `n`. For a file with several records per unit
// the whole unit goes, and the next lookup loads it again.
void CDHDCache::DropCachedItem(int32_t file, int32_t n) {
    if (!g.cacheBase || !Usable(file) || g.rows[file].onHD || n < 0) return;
    int32_t block = findCachedBlock(file, UnitOf(file, n));
    if (block == kEnd) return;
    UsedUnlink(block);
    NodeRemoveForBlock(block);
    FreeBlock(block);
}

const CacheHeader* CDHDCache::cacheHeader() { return g.header; }
const CacheBlockHeader* CDHDCache::blockHeader(int32_t block) {
    return (g.blocks && block >= 0 && block < g.numBlocks) ? &g.blocks[block] : nullptr;
}
// Meaningful for used blocks and free extents; a spare header has offset 0, which is the start of
// the cache's own header.
uint8_t* CDHDCache::blockData(int32_t block) {
    return (g.blocks && block >= 0 && block < g.numBlocks) ? g.cacheBase + g.blocks[block].offset : nullptr;
}
int32_t CDHDCache::numBlockHeaders() { return g.numBlocks; }
int64_t CDHDCache::dataAreaSize() { return g.dataSize; }

// Gives the block without marking it as used; callers that hand out its data call TouchBlock
// themselves.
int32_t CDHDCache::findCachedBlock(int32_t file, int32_t key) {
    if (!g.cacheBase || !IsDataFileId(file)) return kEnd;
    for (int32_t n = g.buckets[BucketOf(file, key)]; n != kEnd; n = g.nodes[n].next)
        if (g.nodes[n].fileId == file && g.nodes[n].key == key) return g.nodes[n].block;
    return kEnd;
}

// Checks the lists, the data area and the lookup table against each other without changing
// anything. `reason` may be null; otherwise it gets the first problem found, or an empty text.
bool CDHDCache::checkCacheConsistency(const char** reason) {
    const char* dummy = nullptr;
    if (!reason) reason = &dummy;
    *reason = "";
    if (!g.cacheBase) return true;
    std::vector<int> seen(static_cast<size_t>(g.numBlocks), 0);
    // Each header may be visited once over all three lists, which catches a loop in one list as
    // well as a header on two. An empty list passes when both head and tail are kEnd.
    auto walk = [&](int32_t head, int32_t tail, int tag) {
        int32_t prev = kEnd;
        for (int32_t b = head; b != kEnd; b = g.blocks[b].next) {
            if (b < 0 || b >= g.numBlocks || seen[static_cast<size_t>(b)]) return false;
            seen[static_cast<size_t>(b)] = tag;
            if (g.blocks[b].prev != prev) return false;
            prev = b;
        }
        return prev == tail;
    };
    if (!walk(g.header->usedHead, g.header->usedTail, 1)) return *reason = "used list broken", false;
    if (!walk(g.header->freeHead, g.header->freeTail, 2)) return *reason = "free list broken", false;
    if (!walk(g.header->spareHead, g.header->spareTail, 3)) return *reason = "spare list broken", false;
    for (int v : seen)
        if (!v) return *reason = "a header is on no list", false;
    // Extents and blocks tile the data area without overlap; free extents are ordered and
    // no two of them touch.
    std::vector<std::pair<int64_t, int64_t>> spans;
    int64_t lastFreeEnd = -1;
    for (int32_t e = g.header->freeHead; e != kEnd; e = g.blocks[e].next) {
        if (g.blocks[e].size <= 0) return *reason = "empty free extent", false;
        // Equality fails too: an extent ending at 1200 followed by one starting at 1200 should
        // have been merged by FreeBlock.
        if (g.blocks[e].offset <= lastFreeEnd) return *reason = "free extents touch or are out of order", false;
        lastFreeEnd = int64_t{g.blocks[e].offset} + g.blocks[e].size;
        spans.push_back({g.blocks[e].offset, g.blocks[e].size});
    }
    int32_t usedCount = 0;
    for (int32_t b = g.header->usedHead; b != kEnd; b = g.blocks[b].next) {
        spans.push_back({g.blocks[b].offset, g.blocks[b].size});
        ++usedCount;
        // Since the search returns the first match, this also fails when two used blocks share a
        // file and key.
        if (findCachedBlock(g.blocks[b].fileId, g.blocks[b].key) != b)
            return *reason = "used block not in lookup", false;
    }
    std::sort(spans.begin(), spans.end());
    // Sorted by offset, the used blocks and free extents must follow each other from the end of
    // the header tables to the end of the data area.
    int64_t at = 24 + int64_t{24} * g.numBlocks;
    for (const auto& [off, sz] : spans) {
        if (off != at) return *reason = "gap or overlap in the data area", false;
        at += sz;
    }
    if (at != 24 + int64_t{24} * g.numBlocks + g.dataSize) return *reason = "data area not covered", false;
    // Together with the check that each used block can be found, equal counts show that no node is
    // left over for a block that was freed.
    int32_t nodeCount = 0;
    for (int32_t v : g.buckets)
        for (int32_t n = v; n != kEnd; n = g.nodes[n].next) ++nodeCount;
    if (nodeCount != usedCount) return *reason = "lookup nodes differ from used blocks", false;
    return true;
}

// ---- difference lookups ---------------------------------------------------------------

namespace {

// The position of a block in a facet's difference lookup, -1 when it is not listed.
int32_t FindDiff(const std::vector<std::pair<uint32_t, int32_t>>& table, int32_t block) {
    const uint32_t key = static_cast<uint32_t>(block);
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const std::pair<uint32_t, int32_t>& e, uint32_t k) { return e.first < k; });
    return it != table.end() && it->first == key ? it->second : -1;
}

}  // namespace

namespace {

// Orders difference entries by block, keeping the order of entries of one block (their
// positions, which already rise). A byte at a time, as a large table sorts in a few passes; a
// byte every block shares takes no pass.
void SortByBlock(std::vector<std::pair<uint32_t, int32_t>>& table) {
    if (table.size() < 2) return;
    std::vector<std::pair<uint32_t, int32_t>> scratch(table.size());
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[256] = {};
        for (const auto& e : table) ++counts[(e.first >> shift) & 0xFF];
        if (counts[(table[0].first >> shift) & 0xFF] == table.size()) continue;
        // Turns each count into the first position for that byte value: counts of 2, 3 and 1
        // become starts 0, 2 and 5.
        size_t at = 0;
        for (size_t& c : counts) {
            const size_t n = c;
            c = at;
            at += n;
        }
        for (const auto& e : table) scratch[counts[(e.first >> shift) & 0xFF]++] = e;
        table.swap(scratch);
    }
}

}  // namespace

// Only stores the counts; the tables change when LoadDiffLookups is called. A facet outside 0 to 3
// is ignored.
void CDHDCache::SetDiffCounts(int32_t facet, int32_t staticsCount, int32_t mapCount) {
    if (facet < 0 || facet > 3) return;
    g.diffStaticsCounts[facet] = staticsCount;
    g.diffMapCounts[facet] = mapCount;
}

// Loads with the counts last stored, whether by SetDiffCounts or by an earlier load.
void CDHDCache::LoadDiffLookups() {
    int32_t s[4], m[4];
    std::copy(std::begin(g.diffStaticsCounts), std::end(g.diffStaticsCounts), s);
    std::copy(std::begin(g.diffMapCounts), std::end(g.diffMapCounts), m);
    LoadDiffLookups(s, m);
}

// Rebuilds the tables of all four facets from their lookup files, each a plain list of 32-bit
// block numbers. An entry's place in that list is the position returned later. A missing or
// unreadable file leaves its table empty, which means no differences.
void CDHDCache::LoadDiffLookups(const int32_t staticsCounts[4], const int32_t mapCounts[4]) {
    // Up to eight names in one folder, usually none of them there: a name missing as spelled is
    // looked for case-blind in the folder's listing, and one listing serves all eight.
    qxp::FolderListings own;
    qxp::FolderListings* shared = FileManager::scopedListings();
    qxp::FolderListings& listings = shared ? *shared : own;
    for (int facet = 0; facet < 4; ++facet) {
        g.diffStaticsCounts[facet] = staticsCounts[facet];
        g.diffMapCounts[facet] = mapCounts[facet];
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<std::pair<uint32_t, int32_t>>& table = kind == 0 ? g.staticDiff[facet] : g.mapDiff[facet];
            const int32_t count = kind == 0 ? staticsCounts[facet] : mapCounts[facet];
            // Emptied before the count is looked at, so a reload with a count of 0 removes the old
            // entries.
            table.clear();
            // Nothing is read for a count of 0: the file is not looked for (a facet without
            // differences usually has no such file, and looking for a missing one lists the
            // install folder).
            if (count <= 0) continue;
            char name[32];
            std::snprintf(name, sizeof name, kind == 0 ? "stadifl%d.mul" : "mapdifl%d.mul", facet);
            std::string found;
            if (!qxp::FindFile(qxp::JoinPath(FileManager::getHDPath(), name), found, listings)) continue;
            FILE* f = qxp::OpenFile(found, "rb", qxp::CaseLookup::Exact);
            if (!f) continue;
            // Read in large pieces rather than an entry at a time; what is kept never exceeds
            // the count, and a short file gives the whole entries it holds.
            uint8_t bytes[16384];
            bool ordered = true;  // entries usually come in block order; then no sort is needed
            for (int32_t pos = 0; pos < count;) {
                // At most 4096 entries are read at once: a count of 5000 takes one read of 4096
                // and one of 904.
                const size_t want = std::min<size_t>(sizeof bytes / 4, static_cast<size_t>(count - pos));
                const size_t got = std::fread(bytes, 1, want * 4, f) / 4;
                for (size_t k = 0; k < got; ++k, ++pos) {
                    const uint8_t* b = bytes + k * 4;
                    // The file stores the low byte first; putting the number together byte by byte
                    // gives the same value on any machine.
                    uint32_t block = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
                    if (!table.empty() && block < table.back().first) ordered = false;
                    table.emplace_back(block, pos);
                }
                if (got < want) break;
            }
            std::fclose(f);
            // Ordered by block, then position: of the entries of one block the last (a later
            // position of the same block wins) is kept.
            if (!ordered) SortByBlock(table);
            // Compacts in place: (7,0), (7,3), (9,1) becomes (7,3), (9,1). FindDiff needs one
            // entry per block, because its search stops at the first.
            size_t kept = 0;
            for (size_t i = 0; i < table.size(); ++i)
                if (i + 1 == table.size() || table[i + 1].first != table[i].first) table[kept++] = table[i];
            table.resize(kept);
        }
    }
}

// Despite the name, the result is a position and not a yes or no: 0 is a valid hit, and -1 means
// the block has no difference entry.
int32_t CDHDCache::ChunkUsesMapDiff(int32_t block, int32_t facet) {
    if (facet < 0 || facet > 3) QXReport::fatal("CDHDCache::ChunkUsesMapDiff: facet %d is not a valid facet.\n", facet);
    return FindDiff(g.mapDiff[facet], block);
}

int32_t CDHDCache::ChunkUsesStaticDiff(int32_t block, int32_t facet) {
    if (facet < 0 || facet > 3)
        QXReport::fatal("CDHDCache::ChunkUsesStaticDiff: facet %d is not a valid facet.\n", facet);
    return FindDiff(g.staticDiff[facet], block);
}

// ---- server-sent items -------------------------------------------------------------------

namespace {

bool ReadRecordAt(FILE* f, int64_t at, IndexRecord& rec) {
    uint8_t b[kIndexRecordSize];
    if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 || std::fread(b, 1, sizeof b, f) != sizeof b) return false;
    rec = ReadIndexRecord(b);
    return true;
}

// Writes the three fields low byte first, so 0x01020304 is stored as 04 03 02 01. The caller has
// to close the file successfully before the record counts as written.
bool WriteRecordAt(FILE* f, int64_t at, const IndexRecord& rec) {
    uint8_t b[kIndexRecordSize];
    const int32_t v[3] = {rec.offset, rec.length, rec.extra};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) b[i * 4 + k] = static_cast<uint8_t>(static_cast<uint32_t>(v[i]) >> (8 * k));
    return std::fseek(f, static_cast<long>(at), SEEK_SET) == 0 && std::fwrite(b, 1, sizeof b, f) == sizeof b;
}

void ReportNotWritable(const char* path) {
    QXReport::error(
        "CDHDCache::AddVersionedItem: failed to open file '%s' with mode 'r+b'. check file attributes. file should be writable. the item is not stored.\n",
        path);
}

// Opens the mapping again after the file was written, since an appended item makes the file longer
// than the old `size` and lookups would refuse it.
void Remap(int32_t file) {
    RowState& r = g.rows[file];
    if (!r.mmf) return;
    r.base = r.mmf->Open(true);
    r.size = r.mmf->size();
    g_DataFileTable[file].found = r.base ? 1 : 0;
}

}  // namespace

// Stores an item in the data files themselves, so it outlasts this run. Both files must be in the
// install folder; otherwise nothing is written. A length of 0 removes the item. Returns true only
// if every write and close succeeded.
bool CDHDCache::AddVersionedItem(int32_t indexFile, int32_t dataFile, int32_t item, int32_t extra, const void* data,
                                 int32_t length) {
    if (!IsDataFileId(indexFile) || !IsDataFileId(dataFile) ||
        g_DataFileTable[indexFile].recordSize != kIndexRecordSize || g_DataFileTable[dataFile].recordSize != -1) {
        QXReport::error("CDHDCache::AddVersionedItem: files %d/%d are not an index and data pair.\n", indexFile,
                        dataFile);
        return false;
    }
    if (item < 0 || length < 0 || length > kMaxVersionedItemLength || (length > 0 && !data)) {
        QXReport::error("CDHDCache::AddVersionedItem: item %d with length %d is not usable.\n", item, length);
        return false;
    }
    DropCachedItem(dataFile, item);
    if (!isOnHD(indexFile) || !isOnHD(dataFile)) return false;
    DropCachedItem(indexFile, item);

    RowState& idx = g.rows[indexFile];
    RowState& dat = g.rows[dataFile];
    const int64_t at = int64_t{item} * kIndexRecordSize;
    // Existing index records can be changed, but the index file is not extended for a new item
    // number.
    if (at + kIndexRecordSize > idx.size) {
        QXReport::error("CDHDCache::AddVersionedItem: item %d lies outside '%s'.\n", item, idx.mmf->name());
        return false;
    }
    const std::string idxPath = idx.mmf->name();
    const std::string datPath = dat.mmf->name();
    FILE* fi = std::fopen(idxPath.c_str(), "r+b");
    if (!fi) {
        ReportNotWritable(idxPath.c_str());
        return false;
    }
    IndexRecord cur{};
    if (!ReadRecordAt(fi, at, cur)) {
        std::fclose(fi);
        QXReport::error("CDHDCache::AddVersionedItem: cannot read record %d of '%s'.\n", item, idxPath.c_str());
        return false;
    }
    int32_t curLength = cur.length < 0 ? 0 : cur.length;
    // The old bytes can only be overwritten where the old record points inside the file.
    const bool curValid = cur.offset >= 0 && cur.offset <= dat.size && int64_t{curLength} <= dat.size - cur.offset;

    bool ok = true;
    if (length == 0) {
        // The offset of -1 makes GetCacheItem refuse the record, so the item reads as missing. Its
        // old bytes stay in the data file without a record pointing at them.
        ok = WriteRecordAt(fi, at, IndexRecord{-1, 0, extra});
    } else {
        FILE* fd = std::fopen(datPath.c_str(), "r+b");
        if (!fd) {
            std::fclose(fi);
            ReportNotWritable(datPath.c_str());
            return false;
        }
        int64_t offset = cur.offset;
        // An item that fits is written over the old one, a longer one goes to the end of the file.
        // With 100 bytes stored, 80 new bytes keep the offset and 120 are appended.
        if (length > curLength || !curValid) {
            ok = std::fseek(fd, 0, SEEK_END) == 0;
            offset = ok ? static_cast<int64_t>(std::ftell(fd)) : -1;
            // The index record holds a 32-bit signed offset, so the item must also end within that
            // range.
            if (offset < 0 || offset > INT32_MAX - int64_t{length}) ok = false;
        }
        // The bytes first, then the record that points at them.
        ok = ok && std::fseek(fd, static_cast<long>(offset), SEEK_SET) == 0 &&
             std::fwrite(data, 1, static_cast<size_t>(length), fd) == static_cast<size_t>(length);
        // The close comes first in the expression so that it happens even after a failure. It also
        // writes out buffered bytes, so its result counts before the index record is changed.
        ok = (std::fclose(fd) == 0) && ok;
        ok = ok && WriteRecordAt(fi, at, IndexRecord{static_cast<int32_t>(offset), length, extra});
        Remap(dataFile);
    }
    ok = (std::fclose(fi) == 0) && ok;
    Remap(indexFile);
    // Done even when a write failed, as part of the data may have reached the files.
    NoteContentChanged();
    if (!ok) QXReport::error("CDHDCache::AddVersionedItem: writing item %d of '%s' failed.\n", item, datPath.c_str());
    return ok;
}
