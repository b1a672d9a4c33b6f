// CDHDCache: the static service through which every subsystem reads the big indexed data
// files (maps, statics, art, animations, sounds, textures, gump art, multis, skills and
// the per-facet difference files). Each file is a row of the data-file table.
//
// Files found in the install folder are memory-mapped whole and read in place. Files
// found only in the CD folder are mapped too, but their records are copied on demand into
// a block cache kept in a memory-mapped disk cache file ("cache0.qx", "cache1.qx" for a
// second running client) with least-recently-used eviction; the cache file is deleted at
// shutdown. Patches of the version file take precedence over both.
//
// Pointers handed out point into a mapping or into the block cache: callers use the bytes
// at once and never free them. They stay valid until the file is remapped (by
// AddVersionedItem) or the cached block is evicted (by a later lookup of a CD file).
//
// Every index record is checked before use: a negative offset or length, or an item whose
// bytes would lie outside its data file, gives "no item" (null, length 0).
#pragma once
#include <cstdint>
#include <map>

#include "core/data_file_table.h"

// The block cache's structures inside the disk cache file (six i32 each).
struct CacheHeader {
    int32_t usedHead;  // most recently used block
    int32_t usedTail;  // least recently used block
    int32_t freeHead;  // free extents in increasing offset order
    int32_t freeTail;
    int32_t spareHead;  // headers that describe nothing
    int32_t spareTail;
};
struct CacheBlockHeader {
    int32_t size;
    int32_t fileId;
    int32_t offset;  // of the block's bytes, from the start of the cache file
    int32_t next;
    int32_t prev;
    int32_t key;  // first record of the cached unit, or the item of a data file
};
static_assert(sizeof(CacheHeader) == 24 && sizeof(CacheBlockHeader) == 24);

class CDHDCache {
public:
    // What Init builds from. Init runs before the configuration file is read, so the
    // program always starts with these built-in values; tests may set others.
    struct Config {
        int32_t cacheSize = 25;  // CacheSize: the disk cache holds cacheSize * 1,000,000 bytes
        bool maxHD = false;      // HdUsage "max": every row must be on the hard disk
        // When set (> 0), override the sizes derived from cacheSize (tests).
        int64_t cacheBytesOverride = 0;
        int32_t blockHeadersOverride = 0;
    };
    static void setConfig(const Config& config);
    static Config getConfig();

    static void startup();
    static void Init();
    static void shutdown();
    static bool isStarted();
    static bool isInitialised();

    // Record n of a fixed-record file (12-byte index records or 196-byte map blocks), or
    // null when the row is missing, n lies outside the file, or a patch removes it.
    static const uint8_t* GetIndexRecord(int32_t file, int32_t n);
    // Item `item` of an index/data pair: its bytes, length and extra word; null for no
    // item (length 0). When either file of the pair was not found: null, and length and
    // extra are left as they were.
    static const uint8_t* GetCacheItem(int32_t indexFile, int32_t dataFile, int32_t item, int32_t* length,
                                       int32_t* extra);
    // Makes the next GetCacheItem for index file 5 use the pair 32/33 (set 1) or 34/35
    // (set 2) when both files of that pair were found; consumed by that call.
    static void SelectAnimFileSet(int32_t set);

    // Writes a server-sent item into the install's index and data files and remaps them.
    // Returns false (with a report) when the item number, length or data are unusable or
    // the files cannot be written (e.g. a read-only install); nothing is changed then.
    static bool AddVersionedItem(int32_t indexFile, int32_t dataFile, int32_t item, int32_t extra, const void* data,
                                 int32_t length);

    // Maps data file `file` again from where Init looks for it, after the file was rewritten,
    // replaced or removed while the cache runs; its units held in the block cache are dropped,
    // and every other file stays mapped as it was. Pointers into the file's old bytes are
    // invalid afterwards. True when the file is found (and mappable) now; false too before Init.
    static bool ReopenFile(int32_t file);

    // Per-facet difference lookups. The counts are the server's patch counts per facet
    // (statics and map separately); values below 0 count as 0.
    static void LoadDiffLookups(const int32_t staticsCounts[4], const int32_t mapCounts[4]);
    // The same with the counts last given to SetDiffCounts.
    static void LoadDiffLookups();
    static void SetDiffCounts(int32_t facet, int32_t staticsCount, int32_t mapCount);
    // The record of the difference file that replaces `block` on `facet`, or -1. A facet
    // outside 0..3 is fatal.
    static int32_t ChunkUsesMapDiff(int32_t block, int32_t facet);
    static int32_t ChunkUsesStaticDiff(int32_t block, int32_t facet);

    // Changes whenever what GetCacheItem gives for some item may have changed (start-up,
    // Init, shutdown, a versioned item written, the version file's patches loaded or dropped),
    // so that a cache of decoded records knows to start afresh. Never 0.
    static uint32_t ContentGeneration();
    static void NoteContentChanged();

    // Set once the program's shutdown has begun: lookups then give no item.
    static void SetShutdownSequenceStarted(bool started);

    // Row state.
    // Lets the system take back the pages of the mapped data files and of the disk cache
    // read so far (the login screens' art, the fonts read at start-up); they are read from
    // the files again when next used.
    static void ReleaseResidentPages();

    static bool isFound(int32_t file);
    static bool isOnHD(int32_t file);
    static const char* cacheFileName();  // "" before startup

    // The block cache's operations (internal; public for tests and diagnostics).
    static const uint8_t* CacheIn(int32_t file, int32_t n);
    // Takes a block of `size` bytes for (file, key); the block index, or -1 when no cache
    // exists or the request can never fit.
    static int32_t GetCacheSpace(int32_t file, int32_t key, int32_t size);
    static int32_t FreeBlock(int32_t block);
    static void TouchBlock(int32_t block);
    static void DropCachedItem(int32_t file, int32_t n);

    // Inspection of the block cache for tests.
    static const CacheHeader* cacheHeader();
    static const CacheBlockHeader* blockHeader(int32_t block);
    static uint8_t* blockData(int32_t block);
    static int32_t numBlockHeaders();
    static int64_t dataAreaSize();
    // Looks up the cached unit (file, key): the block index or -1.
    static int32_t findCachedBlock(int32_t file, int32_t key);
    // Checks every list and the lookup table; false (with the reason) when they disagree.
    static bool checkCacheConsistency(const char** reason);
};
