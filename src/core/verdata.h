// The version file "verdata.mul": records that override single records of the data-file
// table and patch blocks of the animation data, the hue table and the 8-bit fonts. It is
// read once at start-up by LoadVersionFile; for the same (file, block) the last record
// of the file wins.
//
// Index overrides are looked up by CDHDCache. The animation-data, hue and font patches
// are kept here for the tables that own those data: each applies the patches over its
// own table after LoadVersionFile (animDataPatches, huePatches, fontPatches).
#pragma once
#include <cstdint>
#include <map>
#include <vector>

// One record of "verdata.mul" (five little-endian i32).
struct VerdataEntry {
    int32_t fileId;
    int32_t blockId;
    int32_t offset;  // of the patch bytes, from the start of the version file
    int32_t length;
    int32_t extra;
};

// Reads the version file (when UseVerData is on). Its mapping stays open until
// CDHDCache::shutdown.
void LoadVersionFile();

class VersionPatches {
public:
    static constexpr int32_t kAnimDataFileId = 51;
    static constexpr int32_t kHueFileId = 52;
    static constexpr int32_t kFontFileId = 53;
    static constexpr int32_t kAnimDataGroups = 2048;  // 8 entries each
    static constexpr int32_t kHueGroups = 375;        // 8 hues each
    static constexpr int32_t kMaxFonts = 64;          // font ids a patch may name
    static constexpr int32_t kGlyphsPerFont = 224;

    struct AnimDataPatch {
        int8_t frames[64];
        uint8_t unknown;
        uint8_t frameCount;  // at most 64
        uint8_t frameInterval;
        uint8_t startInterval;
    };
    struct HuePatch {
        uint16_t colors[32];
        uint16_t tableStart;
        uint16_t tableEnd;
        char name[20];  // the 20th byte is always 0
    };
    struct FontGlyph {
        uint8_t width;
        uint8_t height;
        uint8_t baseline;
        std::vector<uint16_t> pixels;  // width * height
    };
    struct FontPatch {
        std::vector<FontGlyph> glyphs;  // kGlyphsPerFont
    };

    // UseVerData (configuration key, built-in value on).
    static void SetUseVerData(bool on);
    static bool GetUseVerData();

    static bool isLoaded();
    // The winning record for (fileId, blockId) of a data-file-table row, or null.
    static const VerdataEntry* find(int32_t fileId, int32_t blockId);
    // The patch bytes of a record found by find (inside the mapped version file).
    static const uint8_t* bytes(const VerdataEntry& entry);

    // Patches for other tables, by entry / hue index (0-based) / font id.
    static const std::map<int32_t, AnimDataPatch>& animDataPatches();
    static const std::map<int32_t, HuePatch>& huePatches();
    static const std::map<int32_t, FontPatch>& fontPatches();

    // Drops every entry and unmaps the file (CDHDCache::startup and shutdown).
    static void clear();
    // Parses a version file already in memory (LoadVersionFile's work; tests).
    // `base` must stay valid until clear().
    static void loadFrom(const uint8_t* base, int64_t size);
};
