/*
 * Decodes the tile-data file into two fixed tables, one for items and one for land, and answers
 * lookups by graphic from them. A load clears the tables first, then reads the land section and
 * the item section with the same group reader. Writes go through two helpers that remember how far
 * each table has been filled, which is what lets a clear stop early. Lookups outside the tables
 * get a shared empty record, and the graphic tests and the name formatter build on those lookups
 * or on fixed graphic ranges.
 */
#include "world/tile_data.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/qx_report.h"
#include "world/le_bytes.h"
#include "world/world_files.h"

namespace {

struct TileDataState {
    std::array<TileDataItem, TileData::kGraphicCount> items;
    std::array<TileDataLand, TileData::kGraphicCount> land;
    // One past the last record written since the last clear: the records after it are still
    // empty, so a clear (the start of every load) empties only those before it.
    int itemsEnd = 0;
    int landEnd = 0;
};

// Built on the first call, so the tables are ready even for code that runs before main.
TileDataState& State() {
    static TileDataState state;
    return state;
}

// Every change to an item record must come through here: a record written past itemsEnd would
// survive the next Clear. Writing graphic 99 raises the mark to 100, and a later write to graphic
// 5 leaves it there. The index is not checked, so callers pass only graphics inside the table.
TileDataItem& WrittenItem(int graphic) {
    TileDataState& s = State();
    if (graphic + 1 > s.itemsEnd) s.itemsEnd = graphic + 1;
    return s.items[size_t(graphic)];
}

TileDataLand& WrittenLand(int graphic) {
    TileDataState& s = State();
    if (graphic + 1 > s.landEnd) s.landEnd = graphic + 1;
    return s.land[size_t(graphic)];
}

// These live as long as the program, so the lookups can hand out references to them.
const TileDataItem kNoItem{};
const TileDataLand kNoLand{};

bool InTable(int graphic) { return graphic >= 0 && graphic < TileData::kGraphicCount; }

struct Range {
    int first;
    int last;
};

template <size_t N>
bool InRanges(int g, const Range (&ranges)[N]) {
    for (const Range& r : ranges)
        if (g >= r.first && g <= r.last) return true;
    return false;
}

// Reads one section: records of `recordSize` bytes, 32 to a group, each group after a
// 4-byte header. Stops at the first record that is not wholly inside the bytes.
template <typename Decode>
size_t ReadSection(const uint8_t* data, size_t size, size_t recordSize, Decode decode) {
    size_t pos = 0;
    size_t records = 0;
    for (int n = 0; n < TileData::kGraphicCount; ++n) {
        if (n % TileData::kRecordsPerGroup == 0) {
            // pos never passes size, so this unsigned subtraction cannot wrap round to a huge
            // value.
            if (size - pos < TileData::kGroupHeaderSize) break;
            pos += TileData::kGroupHeaderSize;
        }
        if (size - pos < recordSize) break;
        decode(n, data + pos);
        pos += recordSize;
        ++records;
    }
    return records;
}

}  // namespace

namespace TileData {

void Clear() {
    TileDataState& s = State();
    std::fill(s.items.begin(), s.items.begin() + s.itemsEnd, TileDataItem{});
    std::fill(s.land.begin(), s.land.begin() + s.landEnd, TileDataLand{});
    s.itemsEnd = 0;
    s.landEnd = 0;
}

// Fields sit at fixed byte offsets without padding, quantity for example at offset 6, so they are
// read bytewise and not through a struct. The name ends the record: 17 + 20 = 37 bytes, all of
// which the caller must supply.
TileDataItem DecodeItemRecord(const uint8_t* p) {
    TileDataItem r;
    r.flags = worldbytes::U32(p);
    r.weight = p[4];
    r.quality = p[5];
    r.quantity = worldbytes::U32(p + 6);
    r.animation = worldbytes::U16(p + 10);
    r.hue = worldbytes::U16(p + 12);
    r.lightIndex = worldbytes::U16(p + 14);
    r.height = p[16];
    worldbytes::CopyName(r.name, p + 17, kTileNameLength);
    return r;
}

TileDataLand DecodeLandRecord(const uint8_t* p) {
    TileDataLand r;
    r.flags = worldbytes::U32(p);
    r.texture = worldbytes::U16(p + 4);
    worldbytes::CopyName(r.name, p + 6, kTileNameLength);
    return r;
}

bool LoadFromBytes(const uint8_t* data, size_t size) {
    Clear();
    // Null data counts as an empty file: both tables end up empty and the answer is false with the
    // warning.
    if (!data) size = 0;
    // The cap keeps the land reader out of the item section, which starts at a fixed offset. With
    // 430000 bytes the land table fills completely and 1968 bytes remain for items: one whole
    // group of 1188, then a header and 20 more records, 52 in all.
    const size_t landBytes = size < kLandSectionSize ? size : kLandSectionSize;
    const size_t land = ReadSection(data, landBytes, kLandRecordSize,
                                    [](int n, const uint8_t* p) { WrittenLand(n) = DecodeLandRecord(p); });
    size_t items = 0;
    if (size > kLandSectionSize) {
        items = ReadSection(data + kLandSectionSize, size - kLandSectionSize, kItemRecordSize,
                            [](int n, const uint8_t* p) { WrittenItem(n) = DecodeItemRecord(p); });
    }
    if (land < static_cast<size_t>(kGraphicCount) || items < static_cast<size_t>(kGraphicCount)) {
        QXReport::warning(
            "TileData::LoadFromBytes: '%s' holds %zu of %zu bytes; %zu land and %zu item "
            "records read, the rest stay empty.\n",
            kFileName, size, kFileSize, land, items);
        return false;
    }
    return true;
}

bool Load() {
    std::optional<std::vector<uint8_t>> bytes = ReadWorldFile(kFileName);
    if (!bytes) {
        // Without this, records from an earlier load would still answer lookups after a failed
        // one.
        Clear();
        QXReport::error("CObjectManager::SetItemTileData: cannot open '%s'.\n", kFileName);
        return false;
    }
    return LoadFromBytes(bytes->data(), bytes->size());
}

// Item groups follow the whole land section: group 513 starts at 428032 + 1188 = 429220.
long ItemGroupFileOffset(int group) {
    if (group < kFirstItemGroup || group >= kFirstItemGroup + static_cast<int>(kGroupCount)) return -1;
    return static_cast<long>(kLandSectionSize + static_cast<size_t>(group - kFirstItemGroup) * kItemGroupSize);
}

long LandGroupFileOffset(int group) {
    if (group < 0 || group >= static_cast<int>(kGroupCount)) return -1;
    return static_cast<long>(static_cast<size_t>(group) * kLandGroupSize);
}

void SetItemRecord(int graphic, const TileDataItem& record) {
    if (!InTable(graphic)) return;
    TileDataItem& r = WrittenItem(graphic);
    r = record;
    // The record comes from the caller, and FormatTileName and other readers rely on a terminated
    // name.
    r.name[kTileNameLength] = '\0';
}

void SetLandRecord(int graphic, const TileDataLand& record) {
    if (!InTable(graphic)) return;
    TileDataLand& r = WrittenLand(graphic);
    r = record;
    r.name[kTileNameLength] = '\0';
}

void ClearItemFlags(int graphic, uint32_t bits) {
    if (InTable(graphic)) WrittenItem(graphic).flags &= ~bits;
}

}  // namespace TileData

// The reference points into the live table, so a later load or SetItemRecord changes what it
// shows. Copy the record to keep old values.
const TileDataItem& GetItemTileData(int graphic) { return InTable(graphic) ? State().items[graphic] : kNoItem; }

const TileDataLand& GetLandTileData(int graphic) { return InTable(graphic) ? State().land[graphic] : kNoLand; }

bool IsContainerGraphic(int graphic) { return (GetItemTileData(graphic).flags & kTileContainer) != 0; }

bool IsMapGraphic(int graphic) { return (GetItemTileData(graphic).flags & kTileMap) != 0; }

bool IsScrollGraphic(int graphic) {
    static constexpr Range kScrolls[] = {{3827, 3833}, {7981, 8044}};
    return InRanges(graphic, kScrolls);
}

bool HasAmountArtGraphic(int graphic) { return graphic == 654 || graphic == 3821 || graphic == 3824; }

bool IsFleshGraphic(int graphic) {
    static constexpr Range kFlesh[] = {{6941, 6942}, {7389, 7408}, {7583, 7588}, {7597, 7602}};
    return InRanges(graphic, kFlesh);
}

bool IsBloodGraphic(int graphic) {
    static constexpr Range kBlood[] = {{3616, 3616}, {3618, 3619}, {4379, 4385}, {4622, 4630},
                                       {4650, 4656}, {4677, 4685}, {4702, 4705}, {4719, 4722},
                                       {4728, 4731}, {7367, 7388}, {7409, 7442}, {7570, 7582}};
    return InRanges(graphic, kBlood);
}

// With the article bit for "a ", the name "loa%ves/f% of bread" gives "a loaf of bread", and in
// the plural "loaves of bread" without an article.
const char* FormatTileName(int graphic, bool plural) {
    // Article (at most 4) + name (at most 20) + terminator.
    static char buffer[32];
    const TileDataItem& tile = GetItemTileData(graphic);
    size_t out = 0;
    auto put = [&](char c) {
        // The last byte stays reserved for the terminator; characters beyond that are dropped.
        if (out + 1 < sizeof(buffer)) buffer[out++] = c;
    };
    if (!plural) {
        const char* article = "";
        switch (tile.flags & (kTileArticleA | kTileArticleAn)) {
        case kTileArticleA: article = "a "; break;
        case kTileArticleAn: article = "an "; break;
        case kTileArticleA | kTileArticleAn: article = "the "; break;
        default: break;
        }
        for (const char* a = article; *a; ++a) put(*a);
    }
    // Outside a section every character is copied; inside one the part before '/' is the
    // plural text and the part after it the singular text.
    enum class Part { Outside, PluralText, SingularText } part = Part::Outside;
    for (size_t i = 0; i < kTileNameLength && tile.name[i] != '\0'; ++i) {
        const char c = tile.name[i];
        if (c == '%') {
            // A '%' closes the section from either half, so "arrow%s%" needs no '/': the singular
            // is simply "arrow". A section left open runs to the end of the name.
            part = part == Part::Outside ? Part::PluralText : Part::Outside;
            continue;
        }
        // Only the first '/' inside a section divides it; outside a section it is copied like
        // other text.
        if (c == '/' && part == Part::PluralText) {
            part = Part::SingularText;
            continue;
        }
        if (part == Part::Outside || (part == Part::PluralText && plural) || (part == Part::SingularText && !plural))
            put(c);
    }
    buffer[out] = '\0';
    return buffer;
}
