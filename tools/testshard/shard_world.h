// ShardWorld: what the test shard knows of the world around its one player: where the player
// stands and faces, the sequence number it expects next, the items and mobiles it puts around
// the player, and the mobile that walks a loop. It answers the player's walk requests
// (acknowledging or rejecting them by sequence number, refusing blocked tiles of the
// generated world), resynchronisation requests, and single and double clicks.
//
// Every answer is a list of server messages in wire form; the shard sends them in order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

using WireMessage = std::vector<uint8_t>;

class ShardWorld {
public:
    struct Object {
        uint32_t serial;
        uint16_t graphic;
        int32_t x, y, z;
        std::string name;
        bool mobile;
    };

    ShardWorld(uint32_t playerSerial, int32_t x, int32_t y, int32_t z, int32_t facet);

    // The items and mobiles around the player, after the login confirmation.
    std::vector<WireMessage> Populate();
    // 0x02: acknowledged (0x22) or rejected (0x21). `note` says what happened, for the log.
    std::vector<WireMessage> OnMoveRequest(uint8_t directionAndRun, uint8_t sequence, std::string& note);
    // 0x22 from the client: the player update puts it where the shard has it.
    std::vector<WireMessage> OnResyncRequest();
    // 0x34 from the client: the player's status (full hits, mana and stamina); nothing for
    // another serial.
    std::vector<WireMessage> OnStatusRequest(uint32_t serial);
    std::vector<WireMessage> OnSingleClick(uint32_t serial);
    std::vector<WireMessage> OnDoubleClick(uint32_t serial);
    // Moves the looping mobile one step every `kLoopStepMs` of `nowMs`.
    std::vector<WireMessage> Tick(uint64_t nowMs);

    // Whether the player may stand on a tile of the generated world (water, holes, house
    // walls and the town's fixed furniture are blocked).
    bool Blocked(int32_t x, int32_t y) const;

    int32_t playerX() const { return x_; }
    int32_t playerY() const { return y_; }
    int32_t playerZ() const { return z_; }
    uint8_t facing() const { return facing_; }
    uint8_t expectedSequence() const { return expected_; }
    const std::vector<Object>& objects() const { return objects_; }

    static constexpr uint64_t kLoopStepMs = 600;
    static constexpr uint32_t kLoopMobile = 0x00002001;

private:
    WireMessage PlayerUpdate() const;
    const Object* Find(uint32_t serial) const;

    uint32_t playerSerial_;
    int32_t x_, y_, z_;
    int32_t facet_;
    int32_t originX_, originY_;  // where the player came in; the loop is laid out from here
    uint8_t facing_ = 0;
    uint8_t expected_ = 0;
    std::vector<Object> objects_;
    size_t loopIndex_ = 0;
    uint64_t lastLoopStep_ = 0;
};

}  // namespace testshard
