// Arbitrary payloads through the privileged editing handlers and the read-only ids, as an
// editing client receives them. The first byte picks the id; the rest is the payload (cut or
// padded to the length of a fixed-length id). The tile data they write lies in a scratch
// install.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/handlers/server_handlers.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "net/message_length_table.h"
#include "net/packet_manager.h"
#include "app/handlers/privileged_handlers.h"
#include "world/tile_data.h"

namespace {

constexpr uint8_t kIds[] = {0x41, 0x42, 0x92, 0x94, 0x3E, 0x3F, 0x40, 0x43, 0x44,
                            0x45, 0x57, 0x5C, 0x69, 0x6A, 0xBB, 0xC9, 0xCA};

bool Setup() {
    char folder[] = "/tmp/qx-privileged-fuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    setenv("QX_INSTALL", folder, 1);
    const std::string tiles = std::string(folder) + "/tiledata.mul";
    FILE* f = std::fopen(tiles.c_str(), "wb");
    if (!f) std::abort();
    const std::vector<uint8_t> zeros(TileData::kFileSize, 0);
    std::fwrite(zeros.data(), 1, zeros.size(), f);
    std::fclose(f);
    FileManager::startup();
    PacketManager::startup();
    RegisterServerMessageHandlers();
    Config().haveEditServer = true;
    return true;
}

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t id = kIds[data[0] % sizeof kIds];
    ++data;
    --size;
    const PacketManager::Entry& entry = PacketManager::GetEntry(id);
    if (!entry.handler) std::abort();
    std::vector<uint8_t> msg;
    if (entry.lengthRule == kVariableLengthMark) {
        if (size > 0xFFFF - 3) size = 0xFFFF - 3;
        msg.assign(3 + size, 0);
        msg[0] = id;
        msg[1] = static_cast<uint8_t>(msg.size());
        msg[2] = static_cast<uint8_t>(msg.size() >> 8);
        std::copy(data, data + size, msg.begin() + 3);
    } else {
        msg.assign(entry.lengthRule, 0);
        msg[0] = id;
        for (size_t i = 1; i < msg.size() && i - 1 < size; ++i) msg[i] = data[i - 1];
    }
    entry.handler(msg.data());
    return 0;
}
