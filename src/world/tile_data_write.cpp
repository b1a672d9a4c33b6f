/*
 * Stores an edited group of tile data first in the file and then in the tables, and finally
 * refreshes the objects that depend on it. A bad group number, null data or a failed open or write
 * returns before the tables change. The item path compares old and new records to decide which
 * graphics to refresh and whether the light and animated lists must be rebuilt; the land path only
 * looks for changed textures.
 */
#include "world/tile_data_write.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/file_manager.h"
#include "core/qx_report.h"
#include "world/draw_map.h"
#include "world/light.h"
#include "platform/files.h"
#include "world/objects.h"
#include "world/tile_data.h"

namespace {

using namespace TileData;

// The two flags that decide list membership; a change in either one makes the lists stale.
constexpr uint32_t kListBits = kTileLightSource | kTileAnimated;

bool IsLampGraphic(int32_t graphic) {
    return (graphic >= 15874 && graphic <= 15883) || (graphic >= 14612 && graphic <= 14633);
}

// Opens the install folder's tile data for rewriting. Only the install folder is written,
// never a CD folder or another search path.
FILE* OpenForRewrite(const char* reportName) {
    const std::string path = qxp::JoinPath(FileManager::getHDPath(), kFileName);
    // This mode updates an existing file in place: it neither truncates the other groups nor
    // creates a missing file.
    FILE* file = qxp::OpenFile(path, "r+b");
    if (!file) QXReport::error("%s: cannot open '%s'.\n", reportName, kFileName);
    return file;
}

// Writes one group's bytes at `offset`; false (reported) when the file refuses them.
bool WriteGroup(FILE* file, long offset, const uint8_t* data, size_t size, const char* reportName) {
    // The flush belongs to the test because fwrite may only have filled a buffer; a full disk
    // would otherwise show up after the tables had changed.
    const bool ok =
        std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
    if (!ok) QXReport::error("%s: writing '%s' failed; the group is not stored.\n", reportName, kFileName);
    return ok;
}

// After a light-source or animated bit changed: both lists are built afresh from the placed
// objects, with the new flags.
void RebuildLightAndAnimatedLists() {
    // Starts from the head each time, because Remove unlinks the object just visited.
    while (CObj* o = WorldLists::lights.head) {
        o->inLightList = 0;
        CObj::Lights::Remove(WorldLists::lights, o);
        InvalidateObjectLight(o);
    }
    while (CObj* o = WorldLists::animated.head) CObj::Animated::Remove(WorldLists::animated, o);
    for (CObj* o = WorldLists::placed.head; o; o = o->placedNext) {
        if (GetItemTileData(o->graphic).flags & kTileAnimated) CObj::Animated::PushFront(WorldLists::animated, o);
        // Lamp graphics join the light list even without the light-source flag.
        if ((o->GetTileFlags() & kTileLightSource) || IsLampGraphic(o->graphic)) {
            o->inLightList = 1;
            CObj::Lights::PushFront(WorldLists::lights, o);
            InvalidateObjectLight(o);
        }
    }
}

}  // namespace

namespace CObjectManager {

bool SetItemTileData(int32_t group, const uint8_t* data) {
    constexpr const char* kName = "CObjectManager::SetItemTileData";
    const long offset = ItemGroupFileOffset(group);
    if (offset < 0 || !data) {
        QXReport::error("%s: group %d is not an item group; nothing written.\n", kName, group);
        return false;
    }
    FILE* file = OpenForRewrite(kName);
    if (!file) return false;
    const bool written = WriteGroup(file, offset, data, kItemGroupSize, kName);
    std::fclose(file);
    if (!written) return false;

    bool listBitsChanged = false;
    for (size_t n = 0; n < kRecordsPerGroup; ++n) {
        // Group 513 with n = 3 gives graphic 1 * 32 + 3 = 35.
        const int graphic = static_cast<int>(static_cast<size_t>(group - kFirstItemGroup) * kRecordsPerGroup + n);
        const TileDataItem record = DecodeItemRecord(data + kGroupHeaderSize + n * kItemRecordSize);
        // A copy, not a reference: SetItemRecord overwrites the table entry before the flags and
        // hue are compared below.
        const TileDataItem old = GetItemTileData(graphic);
        if ((record.flags ^ old.flags) & kListBits) listBitsChanged = true;
        SetItemRecord(graphic, record);
        if (record.flags != old.flags || record.hue != old.hue) RefreshItemsOfTile(graphic);
    }
    // Runs once, after all 32 records are stored, so the rebuild sees the final flags of the whole
    // group.
    if (listBitsChanged) RebuildLightAndAnimatedLists();
    return true;
}

bool SetLandTileData(int32_t group, const uint8_t* data) {
    constexpr const char* kName = "CObjectManager::SetLandTileData";
    const long offset = LandGroupFileOffset(group);
    if (offset < 0 || !data) {
        QXReport::error("%s: group %d is not a land group; nothing written.\n", kName, group);
        return false;
    }
    FILE* file = OpenForRewrite(kName);
    if (!file) return false;
    const bool written = WriteGroup(file, offset, data, kLandGroupSize, kName);
    std::fclose(file);
    if (!written) return false;

    for (size_t n = 0; n < kRecordsPerGroup; ++n) {
        const int graphic = static_cast<int>(static_cast<size_t>(group) * kRecordsPerGroup + n);
        const TileDataLand record = DecodeLandRecord(data + kGroupHeaderSize + n * kLandRecordSize);
        // Must be worked out before SetLandRecord replaces the old texture.
        const bool textureChanged = record.texture != GetLandTileData(graphic).texture;
        SetLandRecord(graphic, record);
        if (textureChanged) InvalidateByGraphic(graphic);
    }
    return true;
}

}  // namespace CObjectManager
