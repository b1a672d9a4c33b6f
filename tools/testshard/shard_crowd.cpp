/*
 * Plays a busy town for the client: walkers that step, turn, fight and talk, and small items that
 * move between the ground and chests. The constructor lays everything out, Start sends it, Tick
 * turns elapsed time into events, and End removes it from the client. Due decides how many events
 * of each kind a tick owes; Walk, Swing, Talk and Replace then change the state and append the
 * matching messages together, which keeps the client's picture in step. The layout and the events
 * draw on one random sequence, so adding or reordering a draw changes all that follows.
 */
#include "testshard/shard_crowd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "mkdata/anim_ids.h"
#include "mkdata/container_art_ids.h"
#include "mkdata/graphics_ids.h"
#include "testshard/shard_message.h"

namespace testshard {
namespace {

// Steps by direction number, clockwise from north with y growing southwards: 0 is (0, -1), 2 is
// (1, 0), 3 is (1, 1).
constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr uint16_t kCrowdHue = 0x8000 | 725;
constexpr uint16_t kSwingAction = 9;
constexpr uint16_t kMaxHits = 40;
constexpr uint16_t kChestGraphic = mkdata::container::kItemWoodenChest;
// What lies about: the install's small items, none of which blocks a step.
constexpr uint16_t kThings[] = {mkdata::gfx::kItemCoins, mkdata::gfx::kItemSword, mkdata::gfx::kItemBottle,
                                mkdata::gfx::kItemFlowers};
constexpr const char* kLines[] = {"Fresh bread!",    "Hail, friend.", "Mind the horse.",
                                  "Who goes there?", "A fine day.",   "Guards! Guards!"};

}  // namespace

// Only prepares the state; nothing reaches the client before Start. The requested counts are
// capped, and the chests come first because items may refer to them by index.
ShardCrowd::ShardCrowd(int32_t centreX, int32_t centreY, int32_t z, uint32_t mobiles, uint32_t items, Blocked blocked)
    : cx_(centreX), cy_(centreY), z_(z), blocked_(std::move(blocked)) {
    mobiles = std::min(mobiles, kMaxMobiles);
    items = std::min(items, kMaxItems);
    // The index gives column and row: chests 0, 1 and 2 stand at x offsets -3, 1 and 5 in the row
    // 4 tiles up, the later ones in the row 4 tiles down.
    for (int32_t i = 0; i < kChests; ++i) {
        // Round the centre, a few tiles out, where the player sees them from the start.
        const int32_t x = cx_ + (i % 3 - 1) * 4 + 1, y = cy_ + (i / 3 == 0 ? -4 : 4);
        chests_.push_back({kFirstItem + static_cast<uint32_t>(i), x, y});
    }
    for (uint32_t i = 0; i < mobiles; ++i) {
        Walker w{kFirstMobile + i, 0, 0, static_cast<uint8_t>(Below(8)), kMaxHits};
        int32_t tries = 0;
        // Tries up to 20 places and then keeps the last one even if it is blocked, so a crowded
        // map cannot hang the start. Without a blocked test the first place is taken.
        do {
            w.x = cx_ - kSpread + static_cast<int32_t>(Below(2 * kSpread + 1));
            w.y = cy_ - kSpread + static_cast<int32_t>(Below(2 * kSpread + 1));
        } while (blocked_ && blocked_(w.x, w.y) && ++tries < 20);
        mobiles_.push_back(w);
    }
    for (uint32_t i = 0; i < items; ++i) items_.push_back(FreshThing());
}

// The state must not start at 0: shifts and exclusive-ors of zero stay zero for good.
uint32_t ShardCrowd::Random() {
    // xorshift: the same town on every run.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

// One replacement a second for every 60 items, and at least one: 600 items give 10 a second, 30
// items give 1.
double ShardCrowd::replaceRate() const { return std::max(1.0, static_cast<double>(items_.size()) / 60.0); }

ShardCrowd::Thing ShardCrowd::FreshThing() {
    Thing t;
    t.serial = nextItem_++;
    // On reaching the end of the range the numbering starts again behind the chests, whose serials
    // come first and stay in use.
    if (nextItem_ > kLastItem) nextItem_ = kFirstItem + kChests;
    t.graphic = kThings[Below(sizeof kThings / sizeof kThings[0])];
    // A third of them start in a chest.
    if (Below(3) == 0) {
        // The coordinates depend on where the item is: inside a chest they are a position in its
        // window (30 to 129, 60 to 119), on the ground a map tile. A negative chest index means
        // the ground.
        t.chest = static_cast<int32_t>(Below(kChests));
        t.x = 30 + static_cast<int32_t>(Below(100));
        t.y = 60 + static_cast<int32_t>(Below(60));
    } else {
        t.x = cx_ - kSpread + static_cast<int32_t>(Below(2 * kSpread + 1));
        t.y = cy_ - kSpread + static_cast<int32_t>(Below(2 * kSpread + 1));
    }
    return t;
}

// Sends the whole walker with its one worn item; the zero after the shirt ends the list of worn
// items. Shirt serials count down from the top of the item range: walker 0 wears kLastItem, walker
// 5 kLastItem - 5. The top bit of the shirt's graphic announces the hue that follows the layer.
ShardCrowd::Message ShardCrowd::MobileMessage(const Walker& w) const {
    const mkdata::anim::Wearable& shirt = mkdata::anim::kWearables[2];
    return ShardMessage(0x78)
        .u32(w.serial)
        .u16(mkdata::anim::kBodyHumanMale)
        .u16(static_cast<uint32_t>(w.x))
        .u16(static_cast<uint32_t>(w.y))
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
        .u8(w.direction)
        .u16(kCrowdHue)
        .u8(0)
        .u8(1)
        // A shirt of its own: worn items come and go with their mobile.
        .u32(kLastItem - (w.serial - kFirstMobile))
        .u16(shirt.graphic | 0x8000u)
        .u8(shirt.layer)
        .u16(static_cast<uint32_t>(2 + (w.serial % 40)))
        .u32(0)
        .done();
}

// Carries position and direction but no worn items, for a mobile the client already knows. It
// reads the walker as it is now, so the walker must be changed first.
ShardCrowd::Message ShardCrowd::MoveMessage(const Walker& w) const {
    return ShardMessage(0x77)
        .u32(w.serial)
        .u16(mkdata::anim::kBodyHumanMale)
        .u16(static_cast<uint32_t>(w.x))
        .u16(static_cast<uint32_t>(w.y))
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
        .u8(w.direction)
        .u16(kCrowdHue)
        .u8(0)
        .u8(1)
        .done();
}

// The serial goes out without its top bit, so no amount follows and the client takes it as a
// single item.
ShardCrowd::Message ShardCrowd::GroundMessage(const Thing& t) const {
    return ShardMessage(0x1A)
        .u32(t.serial)
        .u16(t.graphic)
        .u16(static_cast<uint32_t>(t.x))
        .u16(static_cast<uint32_t>(t.y))
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
        .done();
}

ShardCrowd::Message ShardCrowd::ChestMessage(uint32_t serial, int32_t x, int32_t y) const {
    return ShardMessage(0x1A)
        .u32(serial)
        .u16(kChestGraphic)
        .u16(static_cast<uint32_t>(x))
        .u16(static_cast<uint32_t>(y))
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
        .done();
}

// Valid only for an item with a chest index of 0 or more, because the index selects the serial
// sent; the callers check or set it first.
ShardCrowd::Message ShardCrowd::IntoChest(const Thing& t) const {
    return ShardMessage(0x25)
        .u32(t.serial)
        .u16(t.graphic)
        .u8(0)
        .u16(1)
        .u16(static_cast<uint32_t>(t.x))
        .u16(static_cast<uint32_t>(t.y))
        .u32(chests_[static_cast<size_t>(t.chest)].serial)
        .u16(0)
        .done();
}

// Chests are sent before the items that name them as their container. The clock starts here, so
// the first Tick counts only the time since this call.
std::vector<ShardCrowd::Message> ShardCrowd::Start(uint64_t nowMs) {
    std::vector<Message> out;
    started_ = true;
    lastTick_ = nowMs;
    for (const Chest& c : chests_) out.push_back(ChestMessage(c.serial, c.x, c.y));
    for (const Walker& w : mobiles_) out.push_back(MobileMessage(w));
    for (const Thing& t : items_) out.push_back(t.chest < 0 ? GroundMessage(t) : IntoChest(t));
    return out;
}

// Returns the whole events that are due and keeps the fraction in carry, so short ticks lose
// nothing. At 2.5 a second and ticks of half a second the results are 1, 1, 1, 2, with 0.25, 0.5,
// 0.75 and 0 left over. Each kind of event needs a carry of its own.
uint32_t ShardCrowd::Due(double rate, double seconds, double& carry) {
    carry += rate * seconds;
    const double whole = carry < 0 ? 0 : static_cast<double>(static_cast<uint64_t>(carry));
    carry -= whole;
    return static_cast<uint32_t>(whole);
}

void ShardCrowd::Walk(Walker& w, std::vector<Message>& out) {
    // Mostly on in the way it faces, sometimes round a corner; never out of the crowd's square.
    uint8_t d = w.direction;
    // One time in four the walker veers by one direction; adding 7 modulo 8 is one step
    // anticlockwise without going below zero.
    if (Below(4) == 0) d = static_cast<uint8_t>((d + (Below(2) ? 1 : 7)) % 8);
    for (int32_t tries = 0; tries < 8; ++tries) {
        const int32_t x = w.x + kDx[d], y = w.y + kDy[d];
        const bool inside = std::abs(x - cx_) <= kSpread && std::abs(y - cy_) <= kSpread;
        if (inside && !(blocked_ && blocked_(x, y))) {
            if (d != w.direction) {
                // A turn is a move of its own before the step.
                w.direction = d;
                out.push_back(MoveMessage(w));
                ++counts_.turns;
            }
            w.x = x;
            w.y = y;
            out.push_back(MoveMessage(w));
            ++counts_.steps;
            return;
        }
        // 3 and 8 share no factor, so eight tries reach every direction: from 0 they are 0, 3, 6,
        // 1, 4, 7, 2, 5. If all are closed the walker stays as it was and nothing is sent.
        d = static_cast<uint8_t>((d + 3) % 8);
    }
}

void ShardCrowd::Swing(std::vector<Message>& out) {
    if (mobiles_.size() < 2) return;
    Walker& a = mobiles_[Below(static_cast<uint32_t>(mobiles_.size()))];
    Walker& b = mobiles_[Below(static_cast<uint32_t>(mobiles_.size()))];
    // Both draws may hit the same walker; that swing is dropped, so the real rate lies a little
    // under the planned one.
    if (&a == &b) return;
    out.push_back(ShardMessage(0x6E).u32(a.serial).u16(kSwingAction).u16(7).u16(1).u8(0).u8(0).u8(0).done());
    const uint8_t damage = static_cast<uint8_t>(1 + Below(6));
    // Hits never reach 0, so no walker dies: with 10 left, damage 4 gives 6; with 4 left, it gives
    // 40 again.
    b.hits = b.hits > damage ? static_cast<uint16_t>(b.hits - damage) : kMaxHits;  // healed at once, fights on
    out.push_back(ShardMessage(0xBF).u16(0x22).u8(1).u32(b.serial).u8(damage).done());
    out.push_back(ShardMessage(0xA1).u32(b.serial).u16(kMaxHits).u16(b.hits).done());
    ++counts_.swings;
}

void ShardCrowd::Talk(std::vector<Message>& out) {
    if (mobiles_.empty()) return;
    const Walker& w = mobiles_[Below(static_cast<uint32_t>(mobiles_.size()))];
    char name[16];
    std::snprintf(name, sizeof name, "Towner %u", static_cast<unsigned>(w.serial - kFirstMobile));
    out.push_back(ShardMessage(0x1C)
                      .u32(w.serial)
                      .u16(mkdata::anim::kBodyHumanMale)
                      .u8(0)
                      .u16(0x3B2)
                      .u16(3)
                      .text(name, 30)
                      .cstr(kLines[Below(sizeof kLines / sizeof kLines[0])])
                      .done());
    ++counts_.lines;
}

// Makes two independent draws, so one call can move an item, replace one, do both or do nothing.
// The number of items stays the same.
void ShardCrowd::Replace(std::vector<Message>& out) {
    if (items_.empty()) return;
    // One lying item is put in a chest.
    const size_t a = Below(static_cast<uint32_t>(items_.size()));
    if (items_[a].chest < 0) {
        items_[a].chest = static_cast<int32_t>(Below(kChests));
        items_[a].x = 30 + static_cast<int32_t>(Below(100));
        items_[a].y = 60 + static_cast<int32_t>(Below(60));
        out.push_back(IntoChest(items_[a]));
        ++counts_.itemsMoved;
    }
    // One in a chest moves to another chest, or goes for good and a fresh one takes its place.
    const size_t b = Below(static_cast<uint32_t>(items_.size()));
    if (items_[b].chest < 0) return;
    if (Below(2) == 0) {
        // Adds between 1 and kChests - 1 before wrapping, so the new chest always differs from the
        // old one. With six chests, number 4 could become 5, 0, 1, 2 or 3.
        items_[b].chest = static_cast<int32_t>((static_cast<uint32_t>(items_[b].chest) + 1 + Below(kChests - 1)) %
                                               static_cast<uint32_t>(kChests));
        out.push_back(IntoChest(items_[b]));
        ++counts_.itemsMoved;
        return;
    }
    // The old serial is deleted before the fresh item is shown, and the fresh one takes over the
    // same slot in items_.
    out.push_back(ShardMessage(0x1D).u32(items_[b].serial).done());
    ++counts_.itemsGone;
    Thing fresh = FreshThing();
    out.push_back(fresh.chest < 0 ? GroundMessage(fresh) : IntoChest(fresh));
    ++counts_.itemsNew;
    items_[b] = fresh;
}

std::vector<ShardCrowd::Message> ShardCrowd::Tick(uint64_t nowMs) {
    std::vector<Message> out;
    // The difference below is unsigned, so a clock that stands still or runs backwards has to be
    // turned away here.
    if (!started_ || nowMs <= lastTick_) return out;
    // At most one second is made up: after a pause of 5 seconds the client gets one second's worth
    // of events instead of a flood.
    const double seconds = std::min(1.0, static_cast<double>(nowMs - lastTick_) / 1000.0);
    lastTick_ = nowMs;
    // The clock has already been moved on, so time spent held is not made up afterwards.
    if (held_) return out;
    for (uint32_t n = Due(stepRate(), seconds, stepCarry_); n > 0 && !mobiles_.empty(); --n)
        Walk(mobiles_[Below(static_cast<uint32_t>(mobiles_.size()))], out);
    // A tenth as many turns on the spot as steps.
    for (uint32_t n = Due(stepRate() / 10, seconds, turnCarry_); n > 0 && !mobiles_.empty(); --n) {
        Walker& w = mobiles_[Below(static_cast<uint32_t>(mobiles_.size()))];
        w.direction = static_cast<uint8_t>(Below(8));
        out.push_back(MoveMessage(w));
        ++counts_.turns;
    }
    // A fight's swing every 700 ms for every tenth mobile.
    for (uint32_t n = Due(static_cast<double>(mobiles_.size()) / 10 / 0.7, seconds, swingCarry_); n > 0; --n)
        Swing(out);
    for (uint32_t n = Due(kLineRate, seconds, lineCarry_); n > 0; --n) Talk(out);
    for (uint32_t n = Due(replaceRate(), seconds, replaceCarry_); n > 0; --n) Replace(out);
    return out;
}

// Deletes the walkers, the items on the ground and the chests on the client, then empties the
// first two lists. The chest list is kept, and Tick returns nothing once started_ is false.
std::vector<ShardCrowd::Message> ShardCrowd::End() {
    std::vector<Message> out;
    for (const Walker& w : mobiles_) out.push_back(ShardMessage(0x1D).u32(w.serial).done());
    for (const Thing& t : items_)
        if (t.chest < 0) out.push_back(ShardMessage(0x1D).u32(t.serial).done());
    // A chest takes what it holds with it.
    for (const Chest& c : chests_) out.push_back(ShardMessage(0x1D).u32(c.serial).done());
    mobiles_.clear();
    items_.clear();
    started_ = false;
    return out;
}

// The rates repeat the formulas used in Tick, so a change there has to be made here too.
std::string ShardCrowd::Describe() const {
    char line[320];
    std::snprintf(
        line, sizeof line,
        "crowd of %zu mobiles and %zu items: %.0f steps/s, %.0f turns/s, %.1f swings/s, %.0f line/s, "
        "%.0f items replaced/s; so far %llu steps, %llu turns, %llu swings, %llu lines, %llu items "
        "moved, %llu gone, %llu new",
        mobiles_.size(), items_.size(), stepRate(), stepRate() / 10, static_cast<double>(mobiles_.size()) / 10 / 0.7,
        kLineRate, replaceRate(), static_cast<unsigned long long>(counts_.steps),
        static_cast<unsigned long long>(counts_.turns), static_cast<unsigned long long>(counts_.swings),
        static_cast<unsigned long long>(counts_.lines), static_cast<unsigned long long>(counts_.itemsMoved),
        static_cast<unsigned long long>(counts_.itemsGone), static_cast<unsigned long long>(counts_.itemsNew));
    return line;
}

}  // namespace testshard
