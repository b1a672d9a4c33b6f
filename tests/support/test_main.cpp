// Test entry for every suite: a fatal report fails the running test instead of ending the
// process, and a test that leaves a manager started fails (and the mark is cleared so the
// next test starts clean).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/qx_report.h"
#include "core/running_managers.h"
#include "app/client_ports.h"

namespace {

void FailOnFatal(const char* text) { ADD_FAILURE() << "fatal report: " << (text ? text : ""); }

class ManagerLeakListener : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        auto left = RunningManagers::List();
        if (left.empty()) return;
        std::string names;
        for (const auto& n : left) {
            names += n + " ";
            RunningManagers::Unmark(n.c_str());
        }
        ADD_FAILURE() << info.test_suite_name() << "." << info.name() << " left managers running: " << names;
    }
};

// Each test starts with the lower floors wired to the floors above as the program wires them.
class ClientPortsListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { InstallClientPorts(); }
};

// Every suite keeps its settings store (the hardware profile and the other stored values) in
// a folder of its own, never the user's.
class SettingsFolder {
public:
    SettingsFolder() {
        if (std::getenv("QX_CONFIG_HOME")) return;
        char name[] = "/tmp/qx-test-settings-XXXXXX";
        if (!mkdtemp(name)) return;
        folder_ = name;
        setenv("QX_CONFIG_HOME", name, 1);
        // The report files go to the user's state folder: this suite's own, too.
        setenv("XDG_STATE_HOME", (folder_ + "/state").c_str(), 1);
    }
    ~SettingsFolder() {
        if (folder_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

private:
    std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
    SettingsFolder settings;
    // The logo videos of a generated install would play at every start of the program; suites
    // run it with the null video layer (the chain goes straight to the main menu) and their
    // installs without the videos, and the video tests ask for both.
    setenv("QX_MOVIE", "null", 0);
    setenv("QX_MKDATA_VIDEOS", "off", 0);
    testing::InitGoogleTest(&argc, argv);
    QXReport::setFatalHandler(&FailOnFatal);
    testing::UnitTest::GetInstance()->listeners().Append(new ManagerLeakListener);
    testing::UnitTest::GetInstance()->listeners().Append(new ClientPortsListener);
    int result = RUN_ALL_TESTS();
    // ctest runs a whole suite per process and reports it skipped by this code when every
    // test it ran skipped (on a machine without what they need).
    const auto* unit = testing::UnitTest::GetInstance();
    const char* skippedExit = std::getenv("QX_TEST_ALL_SKIPPED_EXIT");
    if (result == 0 && skippedExit && unit->skipped_test_count() > 0 && unit->successful_test_count() == 0)
        return std::atoi(skippedExit);
    return result;
}
