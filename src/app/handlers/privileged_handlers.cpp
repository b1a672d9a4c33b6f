/*
 * Lets a server rewrite tile data, art and versioned data on an editing client, and checks a set
 * of further messages that change nothing. The three writing handlers share one path: read the
 * fixed fields, report a short message, stop quietly unless PrivilegedMode() holds, check ranges
 * and sizes, then hand the bytes to the store. Tile data is also turned from network to file byte
 * order on the way, in a private copy. The remaining handlers only test that their fields are
 * present. RegisterPrivilegedHandlers ties them all to their ids on every kind of client, so the
 * mode test inside each writing handler is what keeps an ordinary client's files unchanged.
 */
#include "app/handlers/privileged_handlers.h"
#include "net/dropped_message.h"

#include <span>
#include <string_view>
#include <vector>

#include "core/byte_reader.h"
#include "core/config.h"
#include "core/data_cache.h"
#include "core/qx_report.h"
#include "world/frame_driver.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "world/tile_data.h"
#include "world/tile_data_write.h"

namespace {

// The versioned data pair 0x94 writes into (the skills index and data files).
constexpr int32_t kVersionedIndexFile = 15;
constexpr int32_t kVersionedDataFile = 16;
// Exclusive upper bound for a group index: groups below kFirstItemGroup hold land records, the
// rest up to 1023 hold item records.
constexpr uint32_t kTileDataGroups = 1024;
// Exclusive upper bound too, so the art ids 0 to 65535 pass.
constexpr uint32_t kArtIds = 65536;
// A length field with this value asks for the art to be cleared; no art bytes are read for it.
constexpr uint32_t kNoArtBytes = 0xFFFFFFFFu;

// Reverses four bytes in place, so 12 34 56 78 becomes 78 56 34 12. The first two bytes are saved
// because they are overwritten before they are needed. Working on bytes also means p needs no
// alignment, which matters for records whose size is not a multiple of four.
void SwapU32At(uint8_t* p) {
    const uint8_t a = p[0], b = p[1];
    p[0] = p[3];
    p[1] = p[2];
    p[2] = b;
    p[3] = a;
}

// The two-byte counterpart: 12 34 becomes 34 12.
void SwapU16At(uint8_t* p) {
    const uint8_t a = p[0];
    p[0] = p[1];
    p[1] = a;
}

// Reads a message that only carries `bytes` bytes of fields; checks they are all there.
void ReadOnly(const uint8_t* msg, size_t bytes, const char* name) {
    // Only a lower bound is checked; bytes beyond the required ones are not looked at.
    ByteReader r = PacketPayload(msg);
    if (!r.skip(bytes)) ReportDroppedMessage(name, "the message is short");
}

}  // namespace

// The configuration is asked on each call and nothing is cached here.
bool PrivilegedMode() { return Config().haveEditServer; }

void ConvertTileDataGroup(uint32_t group, uint8_t* data) {
    // The group's header is stepped over and keeps its bytes as they came; only the records behind
    // it are converted.
    uint8_t* record = data + TileData::kGroupHeaderSize;
    if (group < static_cast<uint32_t>(TileData::kFirstItemGroup)) {
        for (size_t n = 0; n < TileData::kRecordsPerGroup; ++n, record += TileData::kLandRecordSize) {
            // A land record has a 32-bit value at offset 0 and a 16-bit value at offset 4; what
            // follows them is left alone.
            SwapU32At(record);
            SwapU16At(record + 4);
        }
        // Land and item records differ in size and layout, so a land group must not run on into
        // the item loop.
        return;
    }
    for (size_t n = 0; n < TileData::kRecordsPerGroup; ++n, record += TileData::kItemRecordSize) {
        // An item record has 32-bit values at offsets 0 and 6 and 16-bit values at 10, 12 and 14.
        // Bytes 4 and 5 and everything from 16 on stay as they are. Converting the same group
        // twice would put it back into network order.
        SwapU32At(record);
        SwapU32At(record + 6);
        SwapU16At(record + 10);
        SwapU16At(record + 12);
        SwapU16At(record + 14);
    }
}

void HandleTileDataUpdate(const uint8_t* msg) {
    constexpr const char* kName = "HandleTileDataUpdate";
    ByteReader r = PacketPayload(msg);
    const uint32_t group = r.readU32BE();
    if (!r.ok()) return ReportDroppedMessage(kName, "the message is short");
    // The mode is tested before the group's bytes and index, so an ordinary client reports only a
    // message too short for its index.
    if (!PrivilegedMode()) return;
    std::span<const uint8_t> bytes;
    if (!r.tryReadBytes(kTileDataMessageGroupBytes, bytes))
        return ReportDroppedMessage(kName, "the tile-data group is incomplete");
    // This must come before the conversion and the store, which both choose land or items from the
    // index alone.
    if (group >= kTileDataGroups) return ReportDroppedMessage(kName, "the group index is outside the tile data");
    // The conversion works in place and the message is read-only, so it gets a copy of its own.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    ConvertTileDataGroup(group, data.data());
    if (group < static_cast<uint32_t>(TileData::kFirstItemGroup))
        CObjectManager::SetLandTileData(static_cast<int32_t>(group), data.data());
    else
        CObjectManager::SetItemTileData(static_cast<int32_t>(group), data.data());
}

void HandleArtUpdate(const uint8_t* msg) {
    constexpr const char* kName = "HandleArtUpdate";
    ByteReader r = PacketPayload(msg);
    const uint32_t artId = r.readU32BE();
    const uint32_t extra = r.readU32BE();
    const uint32_t lengthField = r.readU32BE();
    if (!r.ok()) return ReportDroppedMessage(kName, "the message is short");
    if (!PrivilegedMode()) return;
    if (artId >= kArtIds) return ReportDroppedMessage(kName, "the art id is outside the art table");
    // The clearing value has to be recognised before the length check below: as a plain number it
    // exceeds any message and would be dropped there.
    if (lengthField == kNoArtBytes) {
        if (!ArtUpdate(nullptr, 0, static_cast<int32_t>(artId), -1, static_cast<int32_t>(extra)))
            QXReport::warning("%s: art 0x%x was not cleared\n", kName, artId);
        return;
    }
    std::span<const uint8_t> art;
    // The length field may be smaller than what is left but not larger. With 120 bytes left, a
    // length of 100 stores the first 100 and a length of 130 is dropped.
    if (!r.tryReadBytes(r.remaining(), art) || art.empty() || lengthField > art.size())
        return ReportDroppedMessage(kName, "the art bytes are missing or shorter than their length");
    // ArtUpdate checks the bytes as land or run-length art before anything is stored.
    if (!ArtUpdate(art.data(), static_cast<int32_t>(lengthField), static_cast<int32_t>(artId),
                   static_cast<int32_t>(lengthField), static_cast<int32_t>(extra)))
        QXReport::warning("%s: art 0x%x was not stored\n", kName, artId);
}

void HandleVersionedDataUpdate(const uint8_t* msg) {
    constexpr const char* kName = "HandleVersionedDataUpdate";
    ByteReader r = PacketPayload(msg);
    const uint8_t item = r.readU8();
    const uint32_t extra = r.readU32BE();
    std::span<const uint8_t> bytes;
    if (!r.ok() || !r.tryReadBytes(r.remaining(), bytes)) return ReportDroppedMessage(kName, "the message is short");
    if (!PrivilegedMode()) return;
    // The cap is inclusive: exactly 32768 bytes still pass.
    if (bytes.size() > kMaxVersionedDataBytes) return ReportDroppedMessage(kName, "the data is larger than allowed");
    if (!CDHDCache::AddVersionedItem(kVersionedIndexFile, kVersionedDataFile, item, static_cast<int32_t>(extra),
                                     bytes.data(), static_cast<int32_t>(bytes.size())))
        QXReport::warning("%s: item %u was not stored\n", kName, item);
}

// From here on the handlers check a message's size and discard its contents, in every mode.
void HandlePrivileged3E(const uint8_t* msg) { ReadOnly(msg, 36, "HandlePrivileged3E"); }

void HandlePrivileged3F(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    r.readU32BE();
    const uint32_t count = r.readU32BE();
    r.readU32BE();
    // Each record takes 7 bytes. The count is compared by division, so a huge count cannot wrap a
    // multiplication: with 30 bytes left, 30 / 7 is 4, so 4 records pass and 5 are refused.
    if (!r.ok() || count > r.remaining() / 7 || !r.skip(size_t{count} * 7))
        ReportDroppedMessage("HandlePrivileged3F", "the records do not fit the message");
}

void HandlePrivileged40(const uint8_t* msg) { ReadOnly(msg, 200, "HandlePrivileged40"); }
void HandlePrivileged43(const uint8_t* msg) { ReadOnly(msg, 552, "HandlePrivileged43"); }
void HandlePrivileged44(const uint8_t* msg) { ReadOnly(msg, 712, "HandlePrivileged44"); }
void HandlePrivileged45(const uint8_t* msg) { ReadOnly(msg, 4, "HandlePrivileged45"); }
void HandleRegionRecord(const uint8_t* msg) { ReadOnly(msg, 109, "HandleRegionRecord"); }
void IgnoreOneByte(const uint8_t* msg) { ReadOnly(msg, 1, "IgnoreOneByte"); }
void IgnoreTwoBytes(const uint8_t* msg) { ReadOnly(msg, 2, "IgnoreTwoBytes"); }
void IgnoreTwoDwords(const uint8_t* msg) { ReadOnly(msg, 8, "IgnoreTwoDwords"); }
void IgnoreByteAndDword(const uint8_t* msg) { ReadOnly(msg, 5, "IgnoreByteAndDword"); }

// Registration does not depend on the mode. Ids that share a function, such as 0x69 and 0x6A, also
// share the name used in its reports.
void RegisterPrivilegedHandlers() {
    PacketManager::RegisterHandler(0x41, &HandleTileDataUpdate, "HandleTileDataUpdate");
    PacketManager::RegisterHandler(0x42, &HandleArtUpdate, "HandleArtUpdate");
    PacketManager::RegisterHandler(0x94, &HandleVersionedDataUpdate, "HandleVersionedDataUpdate");
    PacketManager::RegisterHandler(0x3E, &HandlePrivileged3E, "HandlePrivileged3E");
    PacketManager::RegisterHandler(0x3F, &HandlePrivileged3F, "HandlePrivileged3F");
    PacketManager::RegisterHandler(0x40, &HandlePrivileged40, "HandlePrivileged40");
    PacketManager::RegisterHandler(0x43, &HandlePrivileged43, "HandlePrivileged43");
    PacketManager::RegisterHandler(0x44, &HandlePrivileged44, "HandlePrivileged44");
    PacketManager::RegisterHandler(0x45, &HandlePrivileged45, "HandlePrivileged45");
    PacketManager::RegisterHandler(0x57, &HandleRegionRecord, "HandleRegionRecord");
    PacketManager::RegisterHandler(0x5C, &IgnoreOneByte, "IgnoreOneByte");
    PacketManager::RegisterHandler(0x69, &IgnoreTwoBytes, "IgnoreTwoBytes");
    PacketManager::RegisterHandler(0x6A, &IgnoreTwoBytes, "IgnoreTwoBytes");
    PacketManager::RegisterHandler(0xBB, &IgnoreTwoDwords, "IgnoreTwoDwords");
    PacketManager::RegisterHandler(0xC9, &IgnoreByteAndDword, "IgnoreByteAndDword");
    PacketManager::RegisterHandler(0xCA, &IgnoreByteAndDword, "IgnoreByteAndDword");
}
