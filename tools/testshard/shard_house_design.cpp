#include "testshard/shard_house_design.h"

#include "mkdata/art_ids.h"
#include "testshard/shard_message.h"
#include "testshard/shard_multis.h"

namespace testshard {

const std::vector<DesignPart>& HouseDesignParts() {
    namespace art = mkdata::art;
    // A small walled yard: a west-east wall with a door, two posts and a north-south wall,
    // nothing like the install's own house.
    static const std::vector<DesignPart> parts = {
        {art::kItemWallPost, -2, -2, 0}, {art::kItemWallWE, -1, -2, 0}, {art::kItemDoorWE, 0, -2, 0},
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
    m.u16(static_cast<uint32_t>(parts.size())).u16(static_cast<uint32_t>(parts.size() * 5));
    for (const DesignPart& p : parts) {
        m.u16(p.graphic);
        m.u8(static_cast<uint8_t>(p.x)).u8(static_cast<uint8_t>(p.y)).u8(static_cast<uint8_t>(p.z));
    }
    return m.done();
}

}  // namespace testshard
