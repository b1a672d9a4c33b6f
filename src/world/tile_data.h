// Tile data: one record per land graphic and per item graphic, read once from
// "tiledata.mul" and looked up everywhere by graphic. Beside the tables live the
// graphic-class tests that other parts of the world model ask.
#pragma once
#include <cstddef>
#include <cstdint>

// Bits of an item record's flags, named by what the client does with them.
enum TileFlags : uint32_t {
    kTileSortLower = 0x1,         // draw key lowered by one: sorts below others at its height
    kTileDrawModeA = 0x4,         // drawing mode; also does not block light
    kTileDrawModeB = 0x8,         // drawing mode
    kTileBlocking = 0x40,         // blocks walking
    kTileSurface = 0x200,         // can be stood on; roof and visibility tests read it too
    kTileHalfHeight = 0x400,      // its top counts half its height
    kTileStackable = 0x800,       // a pile: plural names and amount labels
    kTileArticleA = 0x4000,       // "a "
    kTileArticleAn = 0x8000,      // "an " (both bits: "the ")
    kTileNoDraw = 0x10000,        // not drawn, counts as hidden
    kTileFoliage = 0x20000,       // foliage list; bare in winter seasons
    kTilePartialHue = 0x40000,    // hued only in its grey pixels
    kTileMap = 0x100000,          // objects of this graphic are map objects
    kTileContainer = 0x200000,    // objects of this graphic are containers
    kTileWearable = 0x400000,     // worn on the layer its quality field names
    kTileLightSource = 0x800000,  // light-source list
    kTileAnimated = 0x1000000,    // animated-tile list
    kTileRoof = 0x10000000,       // roof cut-off
    kTileStairA = 0x40000000,     // stair tests of the step height
    kTileStairB = 0x80000000,
};

constexpr size_t kTileNameLength = 20;  // the fixed name field of both record kinds

struct TileDataLand {
    uint32_t flags = 0;
    uint16_t texture = 0;                 // texture of the stretched drawing; 0 = none
    char name[kTileNameLength + 1] = {};  // always terminated
};

struct TileDataItem {
    uint32_t flags = 0;
    uint8_t weight = 0;
    uint8_t quality = 0;    // layer of a wearable item; light id of a light source
    uint32_t quantity = 0;  // low 16 bits: a static's amount
    uint16_t animation = 0;
    uint16_t hue = 0;
    uint16_t lightIndex = 0;
    uint8_t height = 0;
    char name[kTileNameLength + 1] = {};  // always terminated
};

namespace TileData {

constexpr int kGraphicCount = 0x4000;
constexpr size_t kGroupHeaderSize = 4;
constexpr size_t kRecordsPerGroup = 32;
constexpr size_t kGroupCount = 512;
constexpr size_t kLandRecordSize = 26;
constexpr size_t kItemRecordSize = 37;
constexpr size_t kLandGroupSize = kGroupHeaderSize + kRecordsPerGroup * kLandRecordSize;  // 836
constexpr size_t kItemGroupSize = kGroupHeaderSize + kRecordsPerGroup * kItemRecordSize;  // 1188
constexpr size_t kLandSectionSize = kGroupCount * kLandGroupSize;                         // 428032
constexpr size_t kItemSectionSize = kGroupCount * kItemGroupSize;
constexpr size_t kFileSize = kLandSectionSize + kItemSectionSize;
constexpr int kFirstItemGroup = 512;  // item groups are numbered 512..1023 in the write-back
constexpr const char* kFileName = "tiledata.mul";

// Empties both tables (every record zero).
void Clear();

// Fills both tables from the bytes of a whole "tiledata.mul". A short file fills what it
// holds (complete records only) and leaves the rest zero; the answer is false then, with a
// warning. Records are read in file order, skipping the 4-byte header before each group.
bool LoadFromBytes(const uint8_t* data, size_t size);

// Reads "tiledata.mul" through the file manager. A missing file leaves the tables empty
// and reports "CObjectManager::SetItemTileData: cannot open 'tiledata.mul'.".
bool Load();

// Decoding of one record in file layout (kItemRecordSize / kLandRecordSize bytes).
[[nodiscard]] TileDataItem DecodeItemRecord(const uint8_t* record);
[[nodiscard]] TileDataLand DecodeLandRecord(const uint8_t* record);

// File offsets of a group for the write-back: item groups 512..1023, land groups 0..511;
// -1 for a group outside its range.
long ItemGroupFileOffset(int group);
long LandGroupFileOffset(int group);

// Replaces one record (out-of-range graphics are ignored).
void SetItemRecord(int graphic, const TileDataItem& record);
void SetLandRecord(int graphic, const TileDataLand& record);
// Clears bits in an item record's flags (the art table's partial-hue pass).
void ClearItemFlags(int graphic, uint32_t bits);

}  // namespace TileData

// The records, by graphic 0..0x3fff. A graphic outside the table answers an empty record,
// so a server graphic plus increment can never index past the end.
const TileDataItem& GetItemTileData(int graphic);
const TileDataLand& GetLandTileData(int graphic);

// Graphic-class tests.
bool IsContainerGraphic(int graphic);
bool IsMapGraphic(int graphic);
bool IsScrollGraphic(int graphic);
bool HasAmountArtGraphic(int graphic);
bool IsFleshGraphic(int graphic);
bool IsBloodGraphic(int graphic);
template <typename... Args>
constexpr bool AlwaysTrue(Args&&...) {
    return true;
}

// The display name of an item graphic with its article and plural markers resolved
// ("%plural/singular%" sections). The text lives in one shared buffer that the next call
// overwrites.
const char* FormatTileName(int graphic, bool plural);
