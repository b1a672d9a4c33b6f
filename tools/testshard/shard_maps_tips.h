// What the test shard says about tips and maps: it answers the tip request 0xA7 with the tip
// 0xA6 after or before the given one (when asked to), lays a map item beside the start, answers
// its use with the map details 0x90, grants editing on the plot request 0x56 action 6 (answer 7)
// and keeps the pins it is sent; and the word "chatter" makes it send a run of system lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

constexpr uint32_t kCourseMapSerial = 0x40000D00;
// Where the course map lies from the start: east of it, right of the player on screen.
constexpr int32_t kCourseMapDx = 3, kCourseMapDy = -4;
constexpr uint16_t kCourseMapArt = 5021;
constexpr uint16_t kCourseMapWidth = 200;
constexpr uint16_t kCourseMapHeight = 150;
constexpr int kChatterLines = 14;
constexpr const char* kTipText =
    "Tip: the radar shows the land around you.\rDouble-click it to make it larger or smaller.";
// The tips in turn (the first is kTipText): paging through them shows each in its turn, as a
// server's tips do.
constexpr const char* kTipTexts[] = {
    kTipText,
    "Tip: double-click the merchant to see his goods.\rRest the pointer on a ware to read about it.",
    "Tip: say \"sell\" by the merchant to sell him what your backpack holds.",
};

// 0xA6: the tip after `lastTip`.
std::vector<uint8_t> TipAnswer(uint16_t lastTip);
// 0x1A: the map item on the ground at (x, y, z).
std::vector<uint8_t> CourseMapItem(int32_t x, int32_t y, int32_t z);
// 0x90: the map's details, a world rectangle around (x, y).
std::vector<uint8_t> CourseMapDetails(int32_t x, int32_t y);

// The shard's side of a map's plotting: the editing state and the pins it was sent.
class MapPlotting {
public:
    // Reads a client 0x56; fills `note` and returns the answers (action 6: the edit answer 7).
    std::vector<std::vector<uint8_t>> OnPlot(const std::vector<uint8_t>& msg, std::string& note);
    bool editing() const { return editing_; }
    size_t pinCount() const { return pins_.size(); }

private:
    bool editing_ = false;
    std::vector<std::pair<uint16_t, uint16_t>> pins_;
};

// The open-gump message 0x24 of the backpack turned into the backpack kind that has a minimised
// form (60); other messages are left as they are.
void AsMinimisableBackpack(std::vector<uint8_t>& msg, uint32_t backpackSerial);

// The system lines of "chatter", numbered.
std::vector<std::vector<uint8_t>> ChatterLines();

}  // namespace testshard
