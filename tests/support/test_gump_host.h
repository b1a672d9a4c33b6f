// A windows' host for tests: installed while it lives (the host installed before it comes back
// after it), it answers the windows from its fields and records the requests they make of the
// program around them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gumps/gump_host.h"

namespace qxtest {

class TestGumpHost final : public GumpHost {
public:
    TestGumpHost() : before_(GumpHost::Installed() ? &GumpHost::Current() : nullptr) { GumpHost::Install(*this); }
    ~TestGumpHost() override {
        if (before_ != nullptr)
            GumpHost::Install(*before_);
        else
            GumpHost::Uninstall();
    }
    TestGumpHost(const TestGumpHost&) = delete;
    TestGumpHost& operator=(const TestGumpHost&) = delete;

    bool ApplicationClosing() override { return closing; }
    bool MouseOption() override { return mouseOption; }
    uint16_t CombatHueColor() override { return combatHue; }
    CObj* HelpCandidateAt(int32_t x, int32_t y) override {
        return objectUnderPointer ? objectUnderPointer(x, y) : nullptr;
    }
    void RedrawInputLine() override { requests.push_back("RedrawInputLine"); }
    void ItemPropsHide() override { requests.push_back("ItemPropsHide"); }
    void RequestOwnPaperdoll() override { requests.push_back("RequestOwnPaperdoll"); }
    void OpenBackpack() override { requests.push_back("OpenBackpack"); }
    void RequestSkills() override { requests.push_back("RequestSkills"); }
    void DisconnectAll() override {
        requests.push_back("DisconnectAll");
        if (disconnectAll) disconnectAll();
    }

    bool closing = false;
    bool mouseOption = false;
    uint16_t combatHue = 0;
    // What the game area shows under a window point; unset: nothing.
    std::function<CObj*(int32_t x, int32_t y)> objectUnderPointer;
    // Run on DisconnectAll after it is recorded (a test's stand-in for the login road).
    std::function<void()> disconnectAll;

    std::vector<std::string> requests;

private:
    GumpHost* before_;  // null: none was installed
};

}  // namespace qxtest
