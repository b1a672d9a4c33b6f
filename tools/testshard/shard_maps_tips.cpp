/*
 * Builds the shard's tip, map and system-text messages and follows a client's map plotting. The
 * free functions keep no state: they return finished messages or, for the backpack, change one in
 * place. MapPlotting carries an editing flag and an ordered list of pins from one call to the
 * next, and a pin's number is its position in that list.
 */
#include "testshard/shard_maps_tips.h"

#include <iterator>

#include "mkdata/window_art.h"
#include "testshard/shard_message.h"

namespace testshard {

std::vector<uint8_t> TipAnswer(uint16_t lastTip) {
    // The remainder runs through the texts in a circle while the number sent keeps counting:
    // lastTip 4 with three texts picks index 1 and sends number 5. The sum is made in 32 bits, so
    // 65535 is followed by 65536 and not by 0.
    const std::string text = kTipTexts[lastTip % std::size(kTipTexts)];
    return ShardMessage(0xA6).u8(0).u32(uint32_t(lastTip) + 1).u16(uint32_t(text.size())).chars(text).done();
}

std::vector<uint8_t> CourseMapItem(int32_t x, int32_t y, int32_t z) {
    // The height is sent as one signed byte, so -5 goes out as 0xFB.
    return ShardMessage(0x1A)
        .u32(kCourseMapSerial)
        .u16(mkdata::kItemCourseMap)
        .u16(uint32_t(x))
        .u16(uint32_t(y))
        .u8(uint32_t(uint8_t(int8_t(z))))
        .done();
}

std::vector<uint8_t> CourseMapDetails(int32_t x, int32_t y) {
    // A corner below 0 would wrap to the far side when cut to 16 bits: x = 100 gives a left edge
    // of -300, which would be sent as 65236 and not 0.
    const auto clampWord = [](int32_t v) { return uint32_t(v < 0 ? 0 : v > 0xffff ? 0xffff : v); };
    // The rectangle is 800 by 600 for a picture of 200 by 150, so a picture point stands for 4 map
    // units both ways. Near an edge, clamping makes the rectangle smaller.
    return ShardMessage(0x90)
        .u32(kCourseMapSerial)
        .u16(kCourseMapArt)
        .u16(clampWord(x - 400))
        .u16(clampWord(y - 300))
        .u16(clampWord(x + 400))
        .u16(clampWord(y + 300))
        .u16(kCourseMapWidth)
        .u16(kCourseMapHeight)
        .done();
}

std::vector<std::vector<uint8_t>> MapPlotting::OnPlot(const std::vector<uint8_t>& msg, std::string& note) {
    // The fields reach up to byte 10, so 11 bytes are the least that can be read.
    if (msg.size() < 11) {
        note = "map plot: short";
        return {};
    }
    const uint8_t action = msg[5], pin = msg[6];
    const uint16_t x = uint16_t(msg[7] << 8 | msg[8]), y = uint16_t(msg[9] << 8 | msg[10]);
    note = "map plot " + std::to_string(action) + " pin " + std::to_string(pin) + " at " + std::to_string(x) + "," +
           std::to_string(y);
    switch (action) {
    case 1: pins_.emplace_back(x, y); break;
    case 2:
        // Inserting may use the position just past the last pin, which appends; moving and erasing
        // need a pin that exists. With 2 pins, position 2 is valid here but not in the cases
        // below. A position out of range changes nothing, though the note still reports it.
        if (pin <= pins_.size()) pins_.insert(pins_.begin() + pin, {x, y});
        break;
    case 3:
        if (pin < pins_.size()) pins_[pin] = {x, y};
        break;
    case 4:
        if (pin < pins_.size()) pins_.erase(pins_.begin() + pin);
        break;
    case 5: pins_.clear(); break;
    case 6: {
        // Each request flips the state, so the first is answered with 1 and the second with 0. The
        // answer repeats the serial of the request.
        editing_ = !editing_;
        const uint32_t serial = uint32_t(msg[1]) << 24 | uint32_t(msg[2]) << 16 | uint32_t(msg[3]) << 8 | msg[4];
        return {ShardMessage(0x56).u32(serial).u8(7).u8(editing_ ? 1 : 0).u16(0).u16(0).done()};
    }
    default: break;
    }
    // The editing client has applied its own change already: the shard keeps it and says
    // nothing, or the pin would be applied twice.
    return {};
}

void AsMinimisableBackpack(std::vector<uint8_t>& msg, uint32_t backpackSerial) {
    if (msg.size() != 7 || msg[0] != 0x24) return;
    const uint32_t serial = uint32_t(msg[1]) << 24 | uint32_t(msg[2]) << 16 | uint32_t(msg[3]) << 8 | msg[4];
    if (serial != backpackSerial) return;
    // The two bytes form one big-endian number, here 60.
    msg[5] = 0;
    msg[6] = 60;
}

std::vector<std::vector<uint8_t>> ChatterLines() {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 1; i <= kChatterLines; ++i) {
        const std::string text = "Town crier, line " + std::to_string(i) + ": all is well in the square.";
        out.push_back(ShardMessage(0x1C)
                          .u32(0xFFFFFFFF)
                          .u16(0xFFFF)
                          .u8(0)
                          .u16(0x3B2)
                          .u16(3)
                          .text("System", 30)
                          .cstr(text)
                          .done());
    }
    return out;
}

}  // namespace testshard
