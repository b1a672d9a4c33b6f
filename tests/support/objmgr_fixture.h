// Set-up of the object manager tests: the world of the object tests, the object manager
// started, a player placed at the map centre, and every message the object manager sends
// recorded instead of going to a connection.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gumps/drag_gump.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "windows/world_windows_client.h"
#include "net/packet_buffer.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/update_range.h"
#include "world/world_windows.h"
#include "support/world_objects_fixture.h"
#include "support/recording_world_wire.h"

namespace objmgrtest {

constexpr uint32_t kPlayerSerial = 0x00001000;
constexpr int16_t kCentre = 100;

// Graphics of the tests, with their tile data set by the fixture.
constexpr uint16_t kPlain = 0x0e00;
constexpr uint16_t kChest = 0x0e01;      // container
constexpr uint16_t kCoins = 0x0e02;      // stackable
constexpr uint16_t kMapItem = 0x0e03;    // map flag
constexpr uint16_t kTorch = 0x0e04;      // light source
constexpr uint16_t kWall = 0x0e05;       // blocks, 20 high
constexpr uint16_t kRoof = 0x0e06;       // roof with the surface flag
constexpr uint16_t kBackpackG = 0x0e07;  // container worn in layer 21

class ObjMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        CorpseLinks::Clear();
        using worldtest::ObjectWorld;
        ObjectWorld::Item(kPlain, 0, 2);
        ObjectWorld::Item(kChest, kTileContainer, 4);
        ObjectWorld::Item(kCoins, kTileStackable, 1);
        ObjectWorld::Item(kMapItem, kTileMap, 1);
        ObjectWorld::Item(kTorch, kTileLightSource, 2);
        ObjectWorld::Item(kWall, kTileBlocking, 20);
        ObjectWorld::Item(kRoof, kTileRoof | kTileSurface, 3);
        ObjectWorld::Item(kBackpackG, kTileContainer, 2);
        MouseManager::startup();
        CGumpManager::startup();
        InstallClientWorldWindows();
        CObjectManager::startup();
        player = new CPlayerMobile(kPlayerSerial, 400, 0);
        CObjectManager::SetPlayer(player);
        player->PlaceInWorld(kCentre, kCentre, 0);
        ResetUpdateRange();
    }
    void TearDown() override {
        // The windows go first: a container window releases what it shows.
        CGumpManager::shutdown();
        UninstallWorldWindows();
        MouseManager::shutdown();
        CObjectManager::ClearWorld();
        CObjectManager::shutdown();
        CObjectManager::SetPlayer(nullptr);
        player->Unlink();
        delete player;
        CorpseLinks::Clear();
    }

    // A world item (message 0x1A) at (x, y, z).
    CDynamicObj* Item(uint32_t serial, uint16_t graphic, int32_t x = kCentre + 1, int32_t y = kCentre, int8_t z = 0,
                      uint16_t amount = 1, uint16_t hue = 0) {
        CObjectManager::HandleMove(serial, graphic, 0, amount, x, y, z, 0, hue, 0);
        return CObjectManager::FindObject(serial);
    }
    CMobile* Mobile(uint32_t serial, uint16_t body, int32_t x, int32_t y, int8_t z = 0, uint8_t dir = 2) {
        CObjectManager::HandleMove(serial, body, 0, 0, x, y, z, dir, 0, 0);
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }
    // The ids of the messages sent, in order.
    std::vector<uint8_t> SentIds() const {
        std::vector<uint8_t> ids;
        for (const auto& m : sent) ids.push_back(m.empty() ? 0 : m[0]);
        return ids;
    }
    static uint32_t Be32(const std::vector<uint8_t>& m, size_t at) {
        return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
    }
    static uint16_t Be16(const std::vector<uint8_t>& m, size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); }

    worldtest::ObjectWorld world;
    CPlayerMobile* player = nullptr;
    qxtest::RecordingWorldWire wire;
    std::vector<std::vector<uint8_t>>& sent = wire.sent;
};

}  // namespace objmgrtest
