/*
 * Checks a multi sent by the server and stores it as a versioned item in the data cache. The
 * payload is two words, item and extra, followed by records of 12 bytes, which are converted
 * before they are stored.
 */
#include "app/handlers/multi_data_handler.h"

#include <span>
#include <vector>

#include "core/byte_reader.h"
#include "core/data_cache.h"
#include "core/qx_report.h"
#include "core/config.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "app/handlers/privileged_handlers.h"
#include "world/multis.h"

namespace {
// The multi data's index and data files.
constexpr int32_t kMultiIndexFile = 13;
constexpr int32_t kMultiDataFile = 14;
}  // namespace

void HandleMultiDataUpdate(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    const uint32_t item = r.readU32BE();
    const uint32_t extra = r.readU32BE();
    std::span<const uint8_t> records;
    // Everything after the two words is taken as records; an empty rest passes here.
    if (!r.ok() || !r.tryReadBytes(r.remaining(), records)) {
        QXReport::message("HandleMultiDataUpdate: message too short; dropped.\n");
        return;
    }
    // Only an editing client writes to the install on a server's word.
    if (!PrivilegedMode()) return;
    // Stands after the privilege check, so other clients return without this report. 24 bytes are
    // two whole records, while 25 leave a remainder of 1 and are dropped.
    if (records.size() % 12 != 0 || records.size() > kMaxMultiRecordBytes) {
        QXReport::message("HandleMultiDataUpdate: the records are not whole or too many; dropped.\n");
        return;
    }
    const std::vector<uint8_t> host = MzoroVanager::ConvertMultiRecords(records.data(), records.size());
    if (!CDHDCache::AddVersionedItem(kMultiIndexFile, kMultiDataFile, static_cast<int32_t>(item),
                                     static_cast<int32_t>(extra), host.data(), static_cast<int32_t>(host.size())))
        QXReport::message("HandleMultiDataUpdate: multi %u was not stored.\n", item);
}

void RegisterMultiDataHandler() {
    PacketManager::RegisterHandler(0x92, &HandleMultiDataUpdate, "HandleMultiDataUpdate");
}
