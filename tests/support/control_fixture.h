// Shared pieces of the control tests: the gump layer started on the install's own gump art
// (the pictures mkdata writes, served from memory), its 8-bit and unicode fonts, and a back
// buffer; plus a parent gump that records every notice its children send.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/gump_fixture.h"
#include "support/window_art.h"

namespace gumptest {

class ControlLayer {
public:
    ControlLayer() = default;
    ~ControlLayer();
    ControlLayer(const ControlLayer&) = delete;
    ControlLayer& operator=(const ControlLayer&) = delete;

    // Adds or replaces one gump art: a w x h picture of one colour (0: none at all).
    void PutArt(int32_t id, int32_t w, int32_t h, uint16_t colour = 0x4210);
    void PutArt(int32_t id, const mkdata::Picture& pic) { art_.PutGump(id, pic); }
    void RemoveArt(int32_t id);
    // Adds or replaces the art of an item graphic: w x h of one colour.
    void PutItem(int32_t graphic, int32_t w, int32_t h, uint16_t colour = 0x4210) {
        art_.PutItem(graphic, w, h, colour);
    }

private:
    GumpLayer layer_;
    qxtest::WindowArt art_;
};

// A window that logs what its children tell it: "changed", "tab", "enter", "escape", "clicked",
// "released", "select", "button 3", "thumb 5/90", "thumbrelease 5/90".
class RecordingParent : public TestGump {
public:
    RecordingParent(int32_t px, int32_t py, int32_t w, int32_t h)
        : TestGump(px, py, w, h, 0x0421, "recording parent") {}
    void HandleChildChanged(CGump*) override { log.push_back("changed"); }
    void HandleTab() override { log.push_back("tab"); }
    void HandleEnter() override { log.push_back("enter"); }
    void HandleEscape() override { log.push_back("escape"); }
    void HandleChildClicked(CGump*) override { log.push_back("clicked"); }
    void HandleChildReleased(CGump*) override { log.push_back("released"); }
    void HandleChildSelect(CGump*) override { log.push_back("select"); }
    void HandleButtonPress(int32_t p) override { log.push_back("button " + std::to_string(p)); }
    void HandleThumbMove(int32_t pos, int32_t range, CGump*) override {
        log.push_back("thumb " + std::to_string(pos) + "/" + std::to_string(range));
    }
    void HandleThumbRelease(int32_t pos, int32_t range, CGump*) override {
        log.push_back("thumbrelease " + std::to_string(pos) + "/" + std::to_string(range));
    }
};

inline RecordingParent* AddParent(int32_t px, int32_t py, int32_t w, int32_t h) {
    auto* p = new RecordingParent(px, py, w, h);
    CGumpManager::AddGump(p, nullptr, 1);
    return p;
}

// Minimal PNG (8-bit RGB, one IDAT, no filtering) over zlib: enough to write and read back the
// golden images this suite makes.
std::vector<uint8_t> EncodePng(int32_t w, int32_t h, const std::vector<uint16_t>& pixels555);
bool DecodePng(const std::vector<uint8_t>& png, int32_t& w, int32_t& h, std::vector<uint16_t>& pixels555);

}  // namespace gumptest
