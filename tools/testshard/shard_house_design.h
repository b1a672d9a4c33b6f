// The shard's customised house: the stone house (shard_multis.h) carries a design of its own.
// At the world entry the shard tells the design's revision (0xBF 0x1D); a client without that
// revision in its multi cache asks for it (0xBF 0x1E) and gets the component list (0xD8).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

inline constexpr uint32_t kHouseDesignRevision = 3;

struct DesignPart {
    uint16_t graphic;
    int8_t x, y, z;
};
// The design's parts, offsets from the house's point.
const std::vector<DesignPart>& HouseDesignParts();

// 0xBF 0x1D: the house's serial and design revision.
std::vector<uint8_t> HouseDesignRevision();
// 0xD8 (plain records) with the design, for the house's serial.
std::vector<uint8_t> HouseDesignMessage();

}  // namespace testshard

namespace testshard {

// A house being customised round the player: the word "design" puts a 7 x 7 foundation on
// the ground under the player and lifts the player to its second floor (a house stands on the
// land, and the design finds the tile under the pointer by the land drawn below the floor the
// player is on), begins the design (0xBF 0x20 type 4) and sends the design (0xD8). The design
// commands (0xD7) are answered: a placed piece (6), an erased one (5) and a staircase (13) with the new design,
// leaving (12) with the end of the design (0xBF 0x20 type 5).
inline constexpr const char* kDesignWord = "design";
inline constexpr uint32_t kDesignHouseSerial = 0x40000880;

class DesignSession {
public:
    // `groundZ`: the height of the land the player stands on; the foundation is put there.
    std::vector<std::vector<uint8_t>> Begin(int32_t playerX, int32_t playerY, int32_t groundZ);
    // The height of the floor the player is lifted to by Begin.
    static int32_t StandingZ(int32_t groundZ) { return groundZ + 27; }
    // Answers one 0xD7 from the player; `note` says what it was ("house command 6 ...").
    std::vector<std::vector<uint8_t>> OnCommand(const std::vector<uint8_t>& msg, std::string& note);
    bool Active() const { return active_; }
    // Where the foundation stands; in front of it (this far south of its point) lies open
    // ground, where the player is put down when the design ends.
    int32_t houseX() const { return houseX_; }
    int32_t houseY() const { return houseY_; }
    static constexpr int32_t kFrontDy = 5;

private:
    std::vector<uint8_t> Design() const;
    struct Part {
        uint16_t graphic;
        int16_t x, y, z;
    };
    std::vector<Part> parts_;
    uint32_t revision_ = 1;
    int32_t floor_ = 1;
    bool active_ = false;
    int32_t houseX_ = 0, houseY_ = 0;
};

}  // namespace testshard
