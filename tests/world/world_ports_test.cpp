// The world's ports to the floors above: what it sends and what it says of objects going goes
// to whatever is installed, and with nothing installed the world runs on by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/objmgr_fixture.h"
#include "world/object_handles.h"
#include "world/world_wire.h"

namespace objmgrtest {
namespace {

// Records each message the world asks for, sends nothing.
class RecordingWire final : public WorldWire {
public:
    RecordingWire() { WorldWire::Install(*this); }
    ~RecordingWire() override { WorldWire::Uninstall(); }
    RecordingWire(const RecordingWire&) = delete;
    RecordingWire& operator=(const RecordingWire&) = delete;

    int Send(const PacketBuffer&) override {
        calls.push_back("send");
        return 1;
    }
    void PickUp(uint32_t serial, uint16_t amount) override {
        calls.push_back("pickup " + std::to_string(serial) + " " + std::to_string(amount));
    }
    void Drop(uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container) override {
        calls.push_back("drop " + std::to_string(serial) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(z) + " " + std::to_string(container));
    }
    void DoubleClick(uint32_t serial) override { calls.push_back("use " + std::to_string(serial)); }

    std::vector<std::string> calls;
};

std::vector<const void*> g_forgotten;
class RecordForget : public ObjectHandlesForget {
public:
    void Forget(const void* object) override { g_forgotten.push_back(object); }
};

TEST_F(ObjMgrTest, PickingUpDroppingAndUsingAskTheInstalledWire) {
    RecordingWire wire;
    CDynamicObj* coins = Item(0x40000001, kCoins, kCentre + 1, kCentre, 0, 10);
    ASSERT_NE(coins, nullptr);
    CObjectManager::GetObject(coins, 3);
    ASSERT_TRUE(CObjectManager::DropAt(kCentre + 1, kCentre + 1, 4, 0x40000009));
    CDynamicObj* plain = Item(0x40000002, kPlain);
    CObjectManager::SendUse(plain);
    EXPECT_EQ(wire.calls, (std::vector<std::string>{"pickup 1073741825 3", "drop 1073741825 101 101 4 1073741833",
                                                    "use 1073741826"}));
    EXPECT_TRUE(sent.empty()) << "the wire builds the messages; the world builds none itself";

    // The send point hands a finished message to the installed wire.
    PacketBuffer msg;
    CObjectManager::Send(msg);
    EXPECT_EQ(wire.calls.back(), "send");
}

TEST_F(ObjMgrTest, WithoutAWireThePickUpStillTakesTheObjectAndNothingLeaves) {
    WorldWire::Uninstall();
    CDynamicObj* plain = Item(0x40000001, kPlain);
    ASSERT_NE(plain, nullptr);
    CObjectManager::GetObject(plain, 0);
    EXPECT_EQ(CObjectManager::FindObject(0x40000001), nullptr);
    EXPECT_TRUE(CObjectManager::GetDragState().active);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ObjMgrTest, AnObjectGoingMakesItsHandlesStale) {
    g_forgotten.clear();
    RecordForget record;
    ObjectHandlesForget::Install(record);
    CDynamicObj* plain = Item(0x40000001, kPlain);
    ASSERT_NE(plain, nullptr);
    const void* address = plain;
    CObjectManager::DeleteObject(0x40000001);
    ObjectHandlesForget::Uninstall();
    EXPECT_NE(std::find(g_forgotten.begin(), g_forgotten.end(), address), g_forgotten.end());

    // With nobody holding handles an object goes all the same.
    g_forgotten.clear();
    ASSERT_NE(Item(0x40000002, kPlain), nullptr);
    CObjectManager::DeleteObject(0x40000002);
    EXPECT_EQ(CObjectManager::FindObject(0x40000002), nullptr);
    EXPECT_TRUE(g_forgotten.empty());
}

}  // namespace
}  // namespace objmgrtest
