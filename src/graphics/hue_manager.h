// The hue table: 3000 ramps of 32 15-bit colours read from "hues.mul" at start-up. Hue
// number h (1 and above, as servers and settings give it) is entry h - 1; hue 0 means "no
// hue" everywhere. After loading (and after every patch) no ramp colour is 0, because the
// blitters treat 0 as transparent.
#pragma once
#include <cstddef>
#include <cstdint>

struct HueEntry {
    uint16_t colors[32];  // darkest (0) to brightest (31)
    uint16_t startColor;
    uint16_t endColor;
    char name[20];
};
static_assert(sizeof(HueEntry) == 88, "a hue entry is 44 16-bit words in memory and in the file");

class HueManager {
public:
    static constexpr int32_t kHueCount = 3000;
    static constexpr int32_t kEntriesPerBlock = 8;
    static constexpr size_t kEntryBytes = 88;
    static constexpr size_t kBlockBytes = 4 + kEntriesPerBlock * kEntryBytes;  // 708
    static constexpr int32_t kBlockCount = kHueCount / kEntriesPerBlock;       // 375

    // Loads "hues.mul" through the file manager. A missing file is reported and leaves a
    // table of near-black ramps (every colour 1).
    static void startup();
    static void shutdown();

    // Fills the table from the bytes of a hues.mul. A short file fills what it holds; the
    // rest stays zero before the zero-colour fix. Returns the number of whole entries read.
    static int32_t LoadFromBytes(const uint8_t* data, size_t size);

    // A version patch of one block of 8 entries: 4 bytes (skipped), then 8 entries. Blocks
    // outside 0..374 and short data are ignored (returns false). The patched entries get the
    // same zero-colour fix as loaded ones, and the name is kept terminated.
    static bool PatchBlock(int32_t blockId, const uint8_t* data, size_t size);

    // Applies the hue patches of the version file (after LoadVersionFile), each entry with
    // the same zero-colour fix. Returns the number of entries patched.
    static int32_t ApplyVersionPatches();

    // Hue number (1..3000) to entry; any number outside that range gives entry 0, the
    // same fallback the hue span operation uses for an index of 3000 or more.
    static const HueEntry& GetHue(int32_t hueNumber);
    // Zero-based entry; any index outside 0..2999 gives entry 0.
    static const HueEntry& GetEntry(int32_t index);
    // Direct access for the pixel routines (3000 entries).
    static const HueEntry* Table();

    // Clears the table to the state before loading (all zero). Used by startup and tests.
    static void Clear();
};
