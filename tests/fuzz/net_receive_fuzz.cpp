// Arbitrary bytes through the receive path of a server connection: receive pad, Huffman
// decoding, message splitting, 0x33 grouping and dispatch. The first byte picks the mode:
//   bit 0  game phase (decompression)       bit 1  ciphered (receive pad)
//   bit 2  a secondary connection            bits 3-7  chunk size for the receives
// Every id gets a handler that walks its payload with the bounded readers.
#include <cstddef>
#include <cstdint>

#include "app/handlers/server_handlers.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"

namespace {

volatile uint32_t g_sink;

void ReadEverything(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    uint32_t sum = 0;
    while (!r.atEnd()) sum += r.readU8();
    std::string_view s;
    r.seek(0);
    (void)r.tryReadCString(s);  // s stays empty on failure
    sum += static_cast<uint32_t>(s.size());
    uint32_t pos = 0, d = 0;
    uint16_t w = 0;
    const char* text = nullptr;
    const uint8_t* run = nullptr;
    PacketReadDword(msg, pos, d);
    PacketReadWord(msg, pos, w);
    PacketFindString(msg, pos, text);
    PacketReadBytes(msg, pos, run, 3);
    g_sink = sum + d + w;
}

bool Setup() {
    PacketManager::startup();
    RegisterServerMessageHandlers();
    for (int id = 0; id < 0xD9; ++id)
        if (id != 0x33) PacketManager::RegisterHandler(static_cast<uint8_t>(id), &ReadEverything, "fuzz");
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
    const uint8_t mode = data[0];
    ++data;
    --size;

    CGameSock sock;
    NetworkGlobals& net = Net();
    if (!(mode & 4)) net.mainConnection = &sock;
    sock.SetGamePhase(mode & 1);
    if (mode & 2) sock.PrepareCipherForTest(0x7F000001);
    const size_t chunk = (mode >> 3) + 1;
    const uint64_t closes = sock.closeCount();
    while (size > 0 && sock.closeCount() == closes) {
        const size_t n = sock.InjectReceived(data, size < chunk ? size : chunk);
        if (n == 0) break;
        data += n;
        size -= n;
        sock.ProcessReceived();
    }
    net.mainConnection = nullptr;
    net.current = nullptr;
    net.dispatching = nullptr;
    return 0;
}
