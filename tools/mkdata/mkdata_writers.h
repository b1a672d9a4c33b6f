// The writers of the synthetic install folder. Each data-file family has its own writer
// file; WriteInstall calls them all in a fixed order so the output is deterministic.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mkdata {

// Writes every data file into `folder` (created when missing). Returns false on failure
// and prints why to standard error.
bool WriteInstall(const std::string& folder);

// One writer per data-file family; it writes its files into `folder`.
using WriterFn = bool (*)(const std::string& folder);
struct FamilyWriter {
    const char* family;
    WriterFn write;
};
// The writers in the order WriteInstall calls them. Add a family's writer to the list in
// mkdata_writers.cpp, before "placeholders": the placeholder writer runs last and fills
// only the data-file-table rows whose files no earlier writer made.
const std::vector<FamilyWriter>& InstallWriters();

// ---- version file and difference files (write_verdata.cpp, write_diff_files.cpp) ----
bool WriteVerdata(const std::string& folder);
bool WriteDiffFiles(const std::string& folder);
// ---- settings and speech keywords (write_config.cpp) ----
// "qx.cfg" and "login.cfg" (the login server is the local test shard, shard_defaults.h).
bool WriteConfigFiles(const std::string& folder);
struct SpeechKeywordRecord {
    uint16_t id;
    std::string text;
};
std::vector<uint8_t> SpeechKeywordBytes(const std::vector<SpeechKeywordRecord>& records);
const std::vector<SpeechKeywordRecord>& DefaultSpeechKeywords();
bool WriteSpeechKeywords(const std::string& folder);
// ---- the player's starting files and the patch level (write_user_files.cpp) ----
// "chardata.mul" (every slot with these hues), empty "ignore.lst" and "qxbscene.lst".
constexpr uint16_t kDefaultSpeechHue = 690;
constexpr uint16_t kDefaultEmoteHue = 549;
std::vector<uint8_t> CharDataBytes(uint16_t speechHue, uint16_t emoteHue);
bool WriteUserFiles(const std::string& folder);
// "verinfo": the patch level the login screen's version line shows.
constexpr int kInstallPatchLevel = 1;
bool WriteVersionInfo(const std::string& folder);
// "keynames.txt" and the default desktop layout "desktop.nwb".
bool WriteDesktopFiles(const std::string& folder);
std::string KeyNamesText();
std::vector<uint8_t> DefaultDesktopBytes();
// ---- light shapes (write_light.cpp) ----
// "lightidx.mul" and "light.mul": shapes 0..kLightShapeCount-1, round glows of radius 24 + 8 i.
constexpr int kLightShapeCount = 10;
std::vector<uint8_t> MakeLightShape(int radius);
bool WriteLight(const std::string& folder);
// "multi.idx" and "multi.mul" (write_multis.cpp; ids in multi_ids.h).
bool WriteMultis(const std::string& folder);
// ---- placeholder index/data pairs and facet files (write_placeholders.cpp) ----
bool WritePlaceholders(const std::string& folder);

// Builds a "verdata.mul": records in the order they are added (the last one for the same
// file and block wins when the client reads it).
class VerdataWriter {
public:
    // A record whose patch bytes are `bytes` (length = bytes.size()).
    void add(int32_t fileId, int32_t blockId, const std::vector<uint8_t>& bytes, int32_t extra = 0);
    // A record with explicit offset and length fields (for malformed files in tests).
    void addRaw(int32_t fileId, int32_t blockId, int32_t offset, int32_t length, int32_t extra);
    // 8 animation-data entries {64 frames, unknown, frame count, interval, start delay}.
    struct AnimEntry {
        int8_t frames[64];
        uint8_t unknown;
        uint8_t frameCount;
        uint8_t frameInterval;
        uint8_t startInterval;
    };
    void addAnimDataBlock(int32_t block, const AnimEntry (&entries)[8]);
    struct Hue {
        uint16_t colors[32];
        uint16_t tableStart;
        uint16_t tableEnd;
        char name[20];
    };
    void addHueBlock(int32_t block, const Hue (&hues)[8]);
    struct Glyph {
        uint8_t width;
        uint8_t height;
        uint8_t baseline;
        std::vector<uint16_t> pixels;
    };
    // 224 glyphs expected; the writer stores what it is given.
    void addFont(int32_t font, const std::vector<Glyph>& glyphs);

    std::vector<uint8_t> bytes() const;
    bool write(const std::string& path) const;

private:
    struct Record {
        int32_t fileId, blockId, offset, length, extra;
        bool raw;
    };
    std::vector<Record> records_;
    std::vector<uint8_t> payload_;  // patch bytes, placed after the record table
};

// A difference lookup file: u32 block numbers in order.
bool WriteDiffLookup(const std::string& path, const std::vector<uint32_t>& blocks);
// A file of `size` zero bytes written sparse (the zeros are not written).
bool WriteSparseFile(const std::string& path, int64_t size);

// Facet geometry the placeholder and difference writers share.
struct FacetSize {
    int32_t width;
    int32_t height;
    int64_t blocks() const { return int64_t{width / 8} * (height / 8); }
};
FacetSize FacetOfFile(int32_t dataFileId);  // width 0 when the row is no facet file
// --- World tables and maps -------------------------------------------------------------

// "tiledata.mul" (write_tiledata.cpp).
std::vector<uint8_t> BuildTileData();
// The name of every item graphic the tile data describes, as a label shows it (the cliloc
// table gives them as texts 1020000 + graphic).
std::vector<std::pair<uint16_t, std::string>> ItemTileNames();
bool WriteTileData(const std::string& folder);

// Map and statics files of the four facets (write_maps.cpp). Facets 0 and 1 share
// "map0.mul", "staidx0.mul" and "statics0.mul".
struct MapCellInfo {
    uint16_t graphic;
    int8_t z;
};
int FacetMapWidth(int facet);
int FacetMapHeight(int facet);
// The land of a cell as the map files hold it (graphic 0, z 0 where nothing is written).
MapCellInfo TerrainAt(int facet, int x, int y);
// One 196-byte map block, and the statics data of every block that has some.
std::vector<uint8_t> BuildMapBlock(int facet, int blockX, int blockY);
std::map<int, std::vector<uint8_t>> BuildStaticBlocks(int facet);
bool WriteMaps(const std::string& folder);

// The ten remap ".def" files and "bodyconv.def" (write_defs.cpp).
bool WriteRemapDefs(const std::string& folder);
bool WriteBodyConv(const std::string& folder);

// "animdata.mul" (write_animdata.cpp): the fountain animates with these intervals.
constexpr uint8_t kFountainFrameInterval = 4;
constexpr uint8_t kFountainStartInterval = 0;
std::vector<uint8_t> BuildAnimData();
bool WriteAnimData(const std::string& folder);

// "regions.mul" (write_regions.cpp) in any of its three layouts.
enum class RegionsLayout { Oldest, Middle, Newest };
struct RegionEntry {
    int index;
    std::string name;
    std::string secondName;
    int values[6];
    uint16_t valueA = 0;
    uint16_t valueB = 0;
    uint16_t valueC = 0;
    uint8_t flag = 0;
    uint16_t valueD = 0;
};
std::vector<RegionEntry> SyntheticRegions();
std::vector<uint8_t> BuildRegions(RegionsLayout layout, const std::vector<RegionEntry>& regions);
bool WriteRegions(const std::string& folder);

// Graphics: each writes its files into `folder`.
bool WriteHues(const std::string& folder);
bool WriteArt(const std::string& folder);
bool WriteGumpArt(const std::string& folder);
bool WriteFonts(const std::string& folder);
bool WriteUnifont(const std::string& folder);
bool WritePalette(const std::string& folder);
bool WriteAnimInfo(const std::string& folder);
// Animations: "anim.idx" and "anim.mul" (bodies and equipment of anim_ids.h).
bool WriteAnims(const std::string& folder);
// Sloped-ground textures: "texidx.mul" and "texmaps.mul".
bool WriteTexmaps(const std::string& folder);

// "language\langcode.iff", the language sections and the cliloc files (write_language.h).
bool WriteLanguage(const std::string& folder);

}  // namespace mkdata
