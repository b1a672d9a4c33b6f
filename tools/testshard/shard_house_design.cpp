/*
 * Sends two kinds of house design in the same 0xD8 form: a fixed one for the start house, and a
 * live one that the player edits. The live session keeps a list of parts, a revision and the
 * current floor. Begin must come first, since commands are only logged until it has made the
 * session active. Each edit changes the list, raises the revision and sends the whole design
 * again.
 */
#include "testshard/shard_house_design.h"

#include "mkdata/art_ids.h"
#include "mkdata/house_design_data.h"
#include "testshard/shard_message.h"
#include "testshard/shard_multis.h"

namespace testshard {

const std::vector<DesignPart>& HouseDesignParts() {
    namespace art = mkdata::art;
    // A small walled yard: a west-east wall with a door, two posts and a north-south wall,
    // nothing like the install's own house.
    static const std::vector<DesignPart> parts = {
        {art::kItemWallPost, -2, -2, 0}, {art::kItemWallWE, -1, -2, 0},  {art::kItemDoorWE, 0, -2, 0},
        {art::kItemWallWE, 1, -2, 0},    {art::kItemWallPost, 2, -2, 0}, {art::kItemWallNS, 2, -1, 0},
        {art::kItemWallNS, 2, 0, 0},     {art::kItemBarrel, 0, 0, 0},
    };
    return parts;
}

std::vector<uint8_t> HouseDesignRevision() {
    return ShardMessage(0xBF).u16(0x1D).u32(kStartHouseSerial).u32(kHouseDesignRevision).done();
}

std::vector<uint8_t> HouseDesignMessage() {
    const std::vector<DesignPart>& parts = HouseDesignParts();
    ShardMessage m(0xD8);
    m.u8(0).u8(0).u32(kStartHouseSerial).u32(kHouseDesignRevision);
    // The part count is followed by the size of the records in bytes, 5 for each part: 8 parts
    // give 40.
    m.u16(static_cast<uint32_t>(parts.size())).u16(static_cast<uint32_t>(parts.size() * 5));
    for (const DesignPart& p : parts) {
        m.u16(p.graphic);
        // Offsets go out as two's complement bytes, so -2 becomes 0xFE.
        m.u8(static_cast<uint8_t>(p.x)).u8(static_cast<uint8_t>(p.y)).u8(static_cast<uint8_t>(p.z));
    }
    return m.done();
}

}  // namespace testshard

namespace testshard {

namespace {

// Reads a big-endian number, or gives 0 when fewer than four bytes are left.
uint32_t U32At(const std::vector<uint8_t>& m, size_t at) {
    return at + 4 <= m.size()
               ? (uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3])
               : 0;
}

std::vector<uint8_t> Customize(uint8_t type) {
    return ShardMessage(0xBF).u16(0x20).u32(kDesignHouseSerial).u8(type).u16(0).u16(0).u16(0).u8(0).done();
}

}  // namespace

std::vector<std::vector<uint8_t>> DesignSession::Begin(int32_t playerX, int32_t playerY, int32_t groundZ) {
    namespace h = mkdata::house;
    parts_.clear();
    // The foundation's first floor: planks inside its west and north edges, down to the steps.
    for (int16_t y = -h::kFoundation7Half + 1; y <= h::kFoundation7Half; ++y)
        for (int16_t x = -h::kFoundation7Half + 1; x <= h::kFoundation7Half; ++x)
            parts_.push_back({h::kItemFloorPlank, x, y, 7});
    // The revision goes on rising from session to session, so a new design is not mistaken for an
    // earlier one with the same serial.
    ++revision_;
    // Floor 2 matches StandingZ: 20 * 2 - 13 = 27 above the foundation.
    floor_ = 2;
    active_ = true;
    houseX_ = playerX;
    houseY_ = playerY;
    // The player stands on the second floor, where the markers of the empty floor show.
    const int32_t houseZ = groundZ;
    std::vector<std::vector<uint8_t>> out;
    // The foundation goes first, because the two messages after it refer to its serial. The masks
    // keep the top bits of x and y clear, which 0x1A uses as flags.
    out.push_back(ShardMessage(0x1A)
                      .u32(kDesignHouseSerial)
                      .u16(0x4000u + h::kFoundation7)
                      .u16(static_cast<uint32_t>(playerX) & 0x7fff)
                      .u16(static_cast<uint32_t>(playerY) & 0x3fff)
                      .u8(static_cast<uint32_t>(static_cast<int8_t>(houseZ)))
                      .done());
    out.push_back(Customize(4));
    out.push_back(Design());
    return out;
}

std::vector<uint8_t> DesignSession::Design() const {
    ShardMessage m(0xD8);
    m.u8(0).u8(0).u32(kDesignHouseSerial).u32(revision_);
    m.u16(static_cast<uint32_t>(parts_.size())).u16(static_cast<uint32_t>(parts_.size() * 5));
    for (const Part& p : parts_) {
        m.u16(p.graphic);
        m.u8(static_cast<uint8_t>(p.x)).u8(static_cast<uint8_t>(p.y)).u8(static_cast<uint8_t>(p.z));
    }
    return m.done();
}

std::vector<std::vector<uint8_t>> DesignSession::OnCommand(const std::vector<uint8_t>& msg, std::string& note) {
    // 0xD7: u16 length, u32 serial, u16 command, then (type 0, u32 value) pairs and the end byte.
    if (msg.size() < 10) return {};
    const uint16_t command = static_cast<uint16_t>(msg[7] << 8 | msg[8]);
    std::vector<int32_t> values;
    // Stops at the end byte, which is not 0, or at a pair that is cut off. Three values take bytes
    // 9 to 23, with the end byte at 24.
    for (size_t at = 9; at + 5 <= msg.size() && msg[at] == 0; at += 5)
        values.push_back(static_cast<int32_t>(U32At(msg, at + 1)));
    note = "house command " + std::to_string(command);
    for (int32_t v : values) note += " " + std::to_string(v);
    // The note is already written here, so a command outside a session is still logged though it
    // gets no answer.
    if (!active_) return {};
    switch (command) {
    case 6:
        if (values.size() >= 3) {
            // Floors are 20 apart and the first is at 7, so floors 1 to 4 give 7, 27, 47 and 67.
            // The height comes from the current floor and not from the command.
            const int16_t z = static_cast<int16_t>(20 * floor_ - 13);
            parts_.push_back({static_cast<uint16_t>(values[0]), static_cast<int16_t>(values[1]),
                              static_cast<int16_t>(values[2]), z});
        }
        ++revision_;
        return {Design()};
    case 5:
        if (values.size() >= 4)
            for (size_t i = 0; i < parts_.size(); ++i) {
                const Part& p = parts_[i];
                // All four values must match, and only the first match goes, so a piece placed
                // twice needs two erasures. Leaving the loop at once also avoids using p after the
                // erase.
                if (p.graphic == values[0] && p.x == values[1] && p.y == values[2] && p.z == values[3]) {
                    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        ++revision_;
        return {Design()};
    case 13: ++revision_; return {Design()};
    case 18:
        // A floor outside 1 to 4 is ignored and the current one stays.
        if (!values.empty() && values[0] >= 1 && values[0] <= 4) floor_ = values[0];
        return {};
    // The parts stay in the list until the next Begin clears them.
    case 12: active_ = false; return {Customize(5)};
    default: return {};
    }
}

}  // namespace testshard
