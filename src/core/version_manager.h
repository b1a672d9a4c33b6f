// The client version text, the item numbering of the versioned data kinds, and the
// difference of two millisecond tick counts.
#pragma once
#include <cstdint>

class CVersionManager {
public:
    // The versioned data kinds, each owning a range of item numbers.
    enum Kind : int32_t {
        KindArt,
        KindTileData,  // blocks of 32 entries
        KindAnimData,  // blocks of 8 entries
        KindHues,      // blocks of 8 hues
        KindRegions,
        KindSkills,
        KindMultis,
        KindMapBlocks,  // map and statics blocks, to the end of the space
        KindCount
    };

    static void startup();
    static void shutdown();

    // The base item number of a kind (0 before startup); -1 for an unknown kind.
    static int32_t GetBase(Kind kind);

    // The client version text "3.0.8Z": the same buffer on every call.
    static const char* GetVersionString();
};

// now - earlier on the wrapping 32-bit millisecond tick; when the counter has wrapped
// (earlier > now) the result is one less: (0xFFFFFFFF - earlier) + now.
uint32_t TickDelta(uint32_t now, uint32_t earlier);
