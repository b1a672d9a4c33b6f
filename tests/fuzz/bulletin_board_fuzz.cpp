// Arbitrary 0x71 payloads through the board handler with a board and its messages in the world
// and the gump layer running: each input is split into messages at 0xFF 0x71 marks, and every
// message that decodes opens, fills or shows a board window. The windows are closed between
// inputs, so state from one input never reaches the next.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/client_ports.h"
#include "gumps/bulletin_board.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "app/handlers/paperdoll_handlers.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "support/recording_world_wire.h"

namespace {

constexpr uint32_t kBoard = 0x40000900;
constexpr uint16_t kBoardGraphic = 0x0B40;
constexpr uint16_t kMessageGraphic = 0x0B41;
constexpr uint32_t kTileContainer = 0x200000;

// What the world sends is kept here instead of going onto a connection; each input starts with
// nothing kept.
qxtest::RecordingWorldWire& Wire() {
    static qxtest::RecordingWorldWire wire;
    return wire;
}

void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    TileDataItem box;
    box.flags = kTileContainer;
    TileData::SetItemRecord(kBoardGraphic, box);
    TileData::SetItemRecord(kMessageGraphic, TileDataItem{});
    MouseManager::startup();
    CGumpManager::startup();
    // The lower floors reach the floors above them as in the running client.
    InstallClientPorts();
    CObjectManager::startup();
    Wire();
}

void Feed(const uint8_t* payload, size_t n) {
    if (n > 0xFFF0) return;
    std::vector<uint8_t> msg(3 + n);
    msg[0] = 0x71;
    const uint16_t total = static_cast<uint16_t>(msg.size());
    std::memcpy(&msg[1], &total, 2);  // as the receive path hands it over
    if (n) std::memcpy(msg.data() + 3, payload, n);
    // Aimed at the board and its messages, so the windows open and fill: the board serial is
    // set, and the message and parent serials name one of the messages when their last byte
    // says so.
    uint8_t* p = msg.data() + 3;
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    if (n >= 5) put(1, kBoard);
    if (n >= 9 && (p[8] & 1)) put(5, kBoard + 1 + (p[8] >> 1) % 5);
    if (n >= 13 && p[0] == 1 && (p[12] & 1)) put(9, kBoard + 1 + (p[12] >> 1) % 5);
    HandleBulletinBoard(msg.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    Wire().sent.clear();
    CObjectManager::HandleMove(kBoard, kBoardGraphic, 0, 1, 100, 100, 0, 0, 0, 0);
    for (uint32_t i = 1; i <= 5; ++i)
        CObjectManager::AddToContainer(kBoard + i, kMessageGraphic, 0, 1, 20, 20, kBoard, 0);
    size_t start = 0;
    for (size_t i = 0; i + 1 < size; ++i) {
        if (data[i] != 0xFF || data[i + 1] != 0x71) continue;
        Feed(data + start, i - start);
        start = i + 2;
    }
    if (start <= size) Feed(data + start, size - start);
    // A post composed on the board that came up, the input's bytes as its keys (the highest
    // ones as the navigation keys), then everything closes.
    if (CBBGump* board = BulletinBoard::BoardWindowOf(CObjectManager::FindObject(kBoard))) {
        CBBGump::NewPost(board);
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) {
            if (!g->IsBBMsgGump()) continue;
            for (size_t i = 0; i < size && i < 512; ++i)
                g->HandleKey(data[i] >= 0xF8 ? 0xE021u + (data[i] & 7u) : data[i] == 0 ? 13u : data[i]);
            break;
        }
    }
    CGumpManager::CloseAllGumps();
    CObjectManager::DeleteObject(kBoard);
    BulletinBoard::Reset();
    return 0;
}
