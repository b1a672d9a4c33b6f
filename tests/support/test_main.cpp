// Test entry for every suite: a fatal report fails the running test instead of ending the
// process, and a test that leaves a manager started fails (and the mark is cleared so the
// next test starts clean).
#include <gtest/gtest.h>

#include <string>

#include "core/qx_report.h"
#include "core/running_managers.h"

namespace {

void FailOnFatal(const char* text) {
    ADD_FAILURE() << "fatal report: " << (text ? text : "");
}

class ManagerLeakListener : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        auto left = RunningManagers::List();
        if (left.empty()) return;
        std::string names;
        for (const auto& n : left) {
            names += n + " ";
            RunningManagers::Unmark(n.c_str());
        }
        ADD_FAILURE() << info.test_suite_name() << "." << info.name()
                      << " left managers running: " << names;
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QXReport::setFatalHandler(&FailOnFatal);
    testing::UnitTest::GetInstance()->listeners().Append(new ManagerLeakListener);
    return RUN_ALL_TESTS();
}
