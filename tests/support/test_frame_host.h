// A frame host for tests: installed while it lives, it answers the renderer from its fields
// and records what the frame asks of the program around it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/frame_host.h"

namespace qxtest {

class TestFrameHost final : public FrameHost {
public:
    TestFrameHost() { SetFrameHost(this); }
    ~TestFrameHost() override { SetFrameHost(nullptr); }
    TestFrameHost(const TestFrameHost&) = delete;
    TestFrameHost& operator=(const TestFrameHost&) = delete;

    void DrawAllGumps(const ScreenRect& rect, int32_t flag) override {
        ++gumpPasses;
        if (drawAllGumps)
            drawAllGumps(rect, flag);
        else
            FrameHost::DrawAllGumps(rect, flag);
    }
    bool WorldShown() override { return worldShown; }
    void CreateGumpDC() override {
        ++gumpDCs;
        FrameHost::CreateGumpDC();
    }
    bool HaveGameConnection() override { return connection; }
    void SendDeathStatus(int32_t value) override { deathStatuses.push_back(value); }
    uint32_t MouseOverMobileSerial() override { return mouseOverMobile; }
    bool InConnectionSerialSet(uint32_t serial) override {
        for (uint32_t s : connectionSerials)
            if (s == serial) return true;
        return false;
    }

    bool connection = false;
    bool worldShown = true;
    uint32_t mouseOverMobile = 0;
    std::vector<uint32_t> connectionSerials;
    // Unset: the back buffer is presented with no windows over it.
    std::function<void(const ScreenRect&, int32_t)> drawAllGumps;

    int gumpPasses = 0;
    int gumpDCs = 0;
    std::vector<int32_t> deathStatuses;
};

}  // namespace qxtest
