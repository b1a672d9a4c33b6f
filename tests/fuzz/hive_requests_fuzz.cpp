// Automation requests from arbitrary bytes, sent to every entry of the operation table against
// a small world: the player, an item, a container, a mobile, a static, two gumps and a block.
// The first byte picks the entry; the rest is the request. A request word whose first byte is
// 0xFE is replaced by the handle of fixture object (its last byte modulo the fixture's size),
// so the fuzzer reaches the object operations without guessing handles. Every reply must
// start with the words 1, 1 and a status of 0 or 1, and nothing may end the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/client_ports.h"
#include "automation/hive_stub.h"
#include "automation/hive_table.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "support/recording_world_wire.h"

#include "fuzz_install_fonts.h"

namespace {

void IgnoreExit(uint32_t) {}

// What the world sends is kept here instead of going onto a connection; each input starts with
// nothing kept.
qxtest::RecordingWorldWire& Wire() {
    static qxtest::RecordingWorldWire wire;
    return wire;
}

bool Setup() {
    // The install's fonts, as the client loads them at start-up: windows that entry 124 opens
    // draw text.
    qxfuzz::LoadInstallFonts();
    MouseManager::startup();
    CGumpManager::startup();
    // The lower floors reach the floors above them as in the running client.
    InstallClientPorts();
    Wire();
    SetHiveExit(&IgnoreExit);
    return true;
}

struct Fixture {
    Fixture() {
        CObjectManager::startup();
        player = new CPlayerMobile(0x1000, 400, 0);
        CObjectManager::SetPlayer(player);
        auto* item = new CDynamicObj(0x40000011, 0x0e00, 0);
        auto* box = new CContainerObj(0x40000012, 0x0e01, 0);
        auto* mobile = new CMobile(0x13, 401, 0);
        statik = new CObj();
        gumps[0] = new CGump(10, 20, nullptr, nullptr, 1, 30, 40);
        // Owned by the static: no request releases a static, and a gump's owner must outlive it.
        gumps[1] = new CGump(0, 0, gumps[0], statik, 1, 8, 8);
        handles = {HiveHandleOf(static_cast<CObj*>(player)),
                   HiveHandleOf(item),
                   HiveHandleOf(box),
                   HiveHandleOf(mobile),
                   HiveHandleOf(statik),
                   HiveHandleOf(gumps[0]),
                   HiveHandleOf(gumps[1]),
                   HiveBlocks::Allocate(64),
                   HiveBlocks::Allocate(2)};
    }
    ~Fixture() {
        // Windows a request opened or linked (entry 124 may give them fixture objects as
        // owners) go first, while their owners still live.
        CGumpManager::CloseAllGumps();
        // What the request did not delete goes now; the handles tell what still lives.
        if (HiveHandles::Resolve(handles[6], HiveHandleKind::Gump)) delete gumps[1];
        if (HiveHandles::Resolve(handles[5], HiveHandleKind::Gump)) delete gumps[0];
        if (HiveHandles::Resolve(handles[4], HiveHandleKind::Object)) delete statik;
        CObjectManager::shutdown();
        CObjectManager::SetPlayer(nullptr);
        player->Unlink();
        delete player;
        HiveBlocks::Reset();
        HiveHandles::Reset();
    }
    CPlayerMobile* player = nullptr;
    CObj* statik = nullptr;
    CGump* gumps[2] = {};
    std::vector<uint32_t> handles;
};

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 70000) return 0;
    const int32_t entry = data[0] % kHiveEntryCount;
    Wire().sent.clear();
    Fixture world;
    std::vector<uint8_t> request(data + 1, data + size);
    for (size_t at = 0; at + 4 <= request.size(); at += 4) {
        if (request[at] != 0xFE) continue;
        const uint32_t h = world.handles[request[at + 3] % world.handles.size()];
        request[at] = static_cast<uint8_t>(h >> 24);
        request[at + 1] = static_cast<uint8_t>(h >> 16);
        request[at + 2] = static_cast<uint8_t>(h >> 8);
        request[at + 3] = static_cast<uint8_t>(h);
    }
    CXDRBuffer b;
    b.Append(request.data(), static_cast<uint32_t>(request.size()));
    HiveStubTable()[entry].stub(&b);
    if (b.GetLength() < 12) std::abort();
    int32_t one = 0, two = 0, status = -1;
    b.PopInt(&one).PopInt(&two).PopInt(&status);
    if (one != 1 || two != 1 || (status != 0 && status != 1)) std::abort();
    if (status == 1 && b.GetLength() != 0) std::abort();
    return 0;
}
