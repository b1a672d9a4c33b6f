#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_frame_host.h"
#include "app/client_gump_host.h"
#include "app/client_ports.h"
#include "gumps/display_client.h"
#include "gumps/map_gump.h"
#include "gumps/map_gump_world.h"
#include "gumps/movement_client.h"
#include "net/session_builders.h"
#include "support/test_frame_host.h"
#include "world/world_wire.h"

namespace {

// What the start-up steps that make the late ports' objects install, as they install it.
void InstallLatePortsAsStartUpDoes() {
    InstallClientGumpHost();
    InstallClientDisplayLockAndCursor();
    InstallClientFrameHost();
    InstallSettingsFileSender();
    Movement::InstallClientWorld();
    InstallClientGameArea();
}

// Leaves the ports as every test starts with them.
class ClientPortsTest : public testing::Test {
protected:
    void TearDown() override {
        UninstallClientPorts();
        InstallClientPorts();
    }
};

TEST_F(ClientPortsTest, StartUpLeavesNoPortOnItsDefaultAndUninstallPutsEveryOneBack) {
    UninstallClientPorts();
    const std::vector<std::string> all = ClientPortNames();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(MissingClientPorts(), all);

    InstallClientPorts();
    // Only the ones their start-up steps install are still missing.
    EXPECT_EQ(MissingClientPorts(),
              (std::vector<std::string>{
                  "SettingsFileSender", "DisplayLock", "SoftwareCursor", "FrameHost", "Movement::PlayerObject",
                  "Movement::Surroundings", "Movement::View", "Movement::StepRules", "Movement::Wire",
                  "Movement::ClockAndSound", "StandingZSource", "GumpHost", "GameAreaObjects", "GameAreaPlayer",
                  "GameAreaTargeting", "GameAreaSettings", "GameAreaMessages", "GameAreaWindows"}));

    InstallLatePortsAsStartUpDoes();
    EXPECT_EQ(MissingClientPorts(), std::vector<std::string>{});

    UninstallClientPorts();
    EXPECT_EQ(MissingClientPorts(), all);
}

TEST_F(ClientPortsTest, APortTakenOverOrDroppedIsNamed) {
    InstallClientPorts();
    InstallLatePortsAsStartUpDoes();

    WorldWire::Uninstall();
    EXPECT_EQ(MissingClientPorts(), std::vector<std::string>{"WorldWire"});
    InstallClientPorts();
    EXPECT_EQ(MissingClientPorts(), std::vector<std::string>{});

    // The frame's own default presents the frame, so only the client's host counts.
    {
        qxtest::TestFrameHost host;
        EXPECT_EQ(MissingClientPorts(), std::vector<std::string>{"FrameHost"});
    }
    EXPECT_EQ(MissingClientPorts(), std::vector<std::string>{"FrameHost"});
}

}  // namespace
