// ShardCrowd: a busy town round the player, at the rates a crowded server sends. Its mobiles
// walk (each about one step a second), turn, fight in pairs (swings and damage) and talk (one
// line a second among them all); its items lie on the ground and in a few chests, and are
// replaced steadily: one lying item goes into a chest, one in a chest moves to another chest
// or goes for good, and a fresh one appears on the ground. The crowd spreads farther than the
// update range, so its walkers keep entering and leaving the player's view; the shard's view
// (ShardView) decides what the client is sent.
//
// Time comes in as an argument (Tick); every answer is a list of messages in wire form.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testshard {

class ShardCrowd {
public:
    using Message = std::vector<uint8_t>;
    // Whether a mobile may stand on a tile.
    using Blocked = std::function<bool(int32_t x, int32_t y)>;

    static constexpr uint32_t kFirstMobile = 0x00003000;
    static constexpr uint32_t kLastMobile = 0x00003FFF;
    static constexpr uint32_t kFirstItem = 0x40010000;
    static constexpr uint32_t kLastItem = 0x4FFFFFFF;
    static constexpr uint32_t kMaxMobiles = kLastMobile - kFirstMobile + 1;
    static constexpr uint32_t kMaxItems = 100000;
    static constexpr int32_t kChests = 6;
    // How far from the centre the crowd spreads (beyond the largest update range of 18).
    static constexpr int32_t kSpread = 26;

    ShardCrowd(int32_t centreX, int32_t centreY, int32_t z, uint32_t mobiles, uint32_t items, Blocked blocked);

    // Whether a serial belongs to the crowd (its mobiles, chests and items).
    static bool Owns(uint32_t serial) {
        return (serial >= kFirstMobile && serial <= kLastMobile) || (serial >= kFirstItem && serial <= kLastItem);
    }

    // The whole crowd, once: mobiles, chests, the items on the ground and in the chests.
    std::vector<Message> Start(uint64_t nowMs);
    // What happened since the last tick.
    std::vector<Message> Tick(uint64_t nowMs);
    // Everything of the crowd goes (0x1D each).
    std::vector<Message> End();

    // A held crowd stands still and says nothing until it goes on.
    void Hold(bool held) { held_ = held; }
    bool held() const { return held_; }

    // What the crowd did so far, and its rates (per second), for the shard's log.
    struct Counts {
        uint64_t steps = 0, turns = 0, swings = 0, lines = 0, itemsMoved = 0, itemsGone = 0, itemsNew = 0;
    };
    const Counts& counts() const { return counts_; }
    std::string Describe() const;
    uint32_t mobileCount() const { return static_cast<uint32_t>(mobiles_.size()); }
    uint32_t itemCount() const { return static_cast<uint32_t>(items_.size()); }

    // Steps a second in total (about one per mobile), lines a second, items replaced a second
    // (one in sixty of them, at least one).
    double stepRate() const { return static_cast<double>(mobiles_.size()); }
    static constexpr double kLineRate = 1.0;
    double replaceRate() const;

private:
    struct Walker {
        uint32_t serial;
        int32_t x, y;
        uint8_t direction;
        uint16_t hits;
    };
    struct Thing {
        uint32_t serial;
        uint16_t graphic;
        int32_t x, y;        // on the ground: the tile; in a chest: the place in its window
        int32_t chest = -1;  // -1: on the ground
    };
    uint32_t Random();
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : Random() % n; }
    Message MobileMessage(const Walker& w) const;
    Message MoveMessage(const Walker& w) const;
    Message GroundMessage(const Thing& t) const;
    Message ChestMessage(uint32_t serial, int32_t x, int32_t y) const;
    Message IntoChest(const Thing& t) const;
    Thing FreshThing();
    void Walk(Walker& w, std::vector<Message>& out);
    void Swing(std::vector<Message>& out);
    void Talk(std::vector<Message>& out);
    void Replace(std::vector<Message>& out);
    // How many events of a kind are due at `rate` a second since the last tick.
    static uint32_t Due(double rate, double seconds, double& carry);

    int32_t cx_, cy_, z_;
    Blocked blocked_;
    std::vector<Walker> mobiles_;
    std::vector<Thing> items_;
    struct Chest {
        uint32_t serial;
        int32_t x, y;
    };
    std::vector<Chest> chests_;
    uint32_t nextItem_ = kFirstItem + kChests;
    uint32_t state_ = 0x9E3779B9;
    uint64_t lastTick_ = 0;
    bool started_ = false;
    bool held_ = false;
    double stepCarry_ = 0, turnCarry_ = 0, swingCarry_ = 0, lineCarry_ = 0, replaceCarry_ = 0;
    Counts counts_;
};

}  // namespace testshard
