#include "testshard/shard_world.h"

#include <cstdlib>

#include "mkdata/art_ids.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "net/message_length_table.h"

namespace testshard {
namespace {

constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// A server message in wire form (network-order length for a variable id).
class Out {
public:
    explicit Out(uint8_t id) {
        b_.push_back(id);
        if (IsVariableLengthId(id)) b_.insert(b_.end(), {0, 0});
    }
    Out& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Out& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Out& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Out& text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    Out& cstr(const std::string& s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return u8(0);
    }
    WireMessage done() {
        if (IsVariableLengthId(b_[0])) {
            b_[1] = static_cast<uint8_t>(b_.size() >> 8);
            b_[2] = static_cast<uint8_t>(b_.size());
        }
        return b_;
    }

private:
    WireMessage b_;
};

// 0x1C: a text over an object (or a system line with serial 0xFFFFFFFF).
WireMessage Speech(uint32_t serial, uint16_t graphic, const std::string& name, const std::string& text) {
    return Out(0x1C).u32(serial).u16(graphic).u8(6).u16(0x3B2).u16(3).text(name, 30).cstr(text).done();
}

uint8_t NextSequence(uint8_t s) { return s == 255 ? 1 : static_cast<uint8_t>(s + 1); }

// The loop the walking mobile follows: a square of 4 by 4 tiles north-west of the start.
struct LoopPoint {
    int32_t dx, dy;
    uint8_t direction;
};
constexpr LoopPoint kLoop[] = {{-6, -4, 2}, {-5, -4, 2}, {-4, -4, 2}, {-3, -4, 4}, {-3, -3, 4}, {-3, -2, 4},
                               {-3, -1, 6}, {-4, -1, 6}, {-5, -1, 6}, {-6, -1, 0}, {-6, -2, 0}, {-6, -3, 0}};

}  // namespace

ShardWorld::ShardWorld(uint32_t playerSerial, int32_t x, int32_t y, int32_t z, int32_t facet)
    : playerSerial_(playerSerial), x_(x), y_(y), z_(z), facet_(facet), originX_(x), originY_(y) {
    objects_ = {
        {0x40000101, mkdata::gfx::kItemCoins, x + 1, y + 1, z, "a pile of coins", false},
        {0x40000102, mkdata::gfx::kItemSword, x - 1, y + 2, z, "a sword", false},
        {0x40000103, mkdata::gfx::kItemBottle, x + 2, y - 1, z, "a bottle", false},
        {0x40000104, mkdata::gfx::kItemBarrel, x - 2, y - 1, z, "a barrel", false},
        {0x00002002, 0x0190, x + 3, y + 3, z, "Oren the Guard", true},
        {kLoopMobile, 0x0190, x + kLoop[0].dx, y + kLoop[0].dy, z, "Mira the Walker", true},
    };
}

bool ShardWorld::Blocked(int32_t x, int32_t y) const {
    const mkdata::MapCellInfo land = mkdata::TerrainAt(facet_, x, y);
    if (land.graphic == mkdata::art::kLandVoid || land.graphic == mkdata::art::kLandWater) return true;
    if (facet_ != mkdata::world::kStartFacet && facet_ != 1) return false;
    const int32_t dx = x - mkdata::world::kStartX, dy = y - mkdata::world::kStartY;
    using namespace mkdata::world;
    for (const House& h : kHouses) {
        const int32_t hx = dx - h.dx, hy = dy - h.dy, last = kHouseSize - 1;
        if (hx < 0 || hy < 0 || hx > last || hy > last) continue;
        const bool wall = hx == 0 || hy == 0 || hx == last || hy == last;
        const bool door = hy == last && hx == kHouseSize / 2;
        if (wall && !door) return true;
    }
    if (dx == kFountainDx && dy == kFountainDy) return true;
    if (std::abs(dx) == 5 && std::abs(dy) == 5) return true;  // the lamps of the square
    for (const Object& o : objects_)
        if (o.mobile && o.x == x && o.y == y) return true;
    return false;
}

std::vector<WireMessage> ShardWorld::OnStatusRequest(uint32_t serial) {
    if (serial != playerSerial_) return {};
    constexpr uint32_t kFull = 50;
    return {Out(0x11)
                .u32(playerSerial_)
                .text("Tessa", 30)
                .u16(kFull)  // hits
                .u16(kFull)
                .u8(0)  // no renaming
                .u8(1)  // the form with the stats
                .u8(0)  // sex
                .u16(40)
                .u16(30)
                .u16(20)
                .u16(kFull)  // stamina
                .u16(kFull)
                .u16(kFull)  // mana
                .u16(kFull)
                .u32(100)  // gold
                .u16(0)    // armour
                .u16(40)   // weight
                .done()};
}

WireMessage ShardWorld::PlayerUpdate() const {
    return Out(0x20)
        .u32(playerSerial_)
        .u16(0x0190)
        .u8(0)
        .u16(0x83EA)
        .u8(0)
        .u16(static_cast<uint32_t>(x_))
        .u16(static_cast<uint32_t>(y_))
        .u16(0)
        .u8(facing_)
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
        .done();
}

std::vector<WireMessage> ShardWorld::Populate() {
    std::vector<WireMessage> out;
    out.push_back(PlayerUpdate());
    for (const Object& o : objects_) {
        if (o.mobile) {
            out.push_back(Out(0x78)
                              .u32(o.serial)
                              .u16(o.graphic)
                              .u16(static_cast<uint32_t>(o.x))
                              .u16(static_cast<uint32_t>(o.y))
                              .u8(static_cast<uint8_t>(o.z))
                              .u8(2)
                              .u16(0x83EA)
                              .u8(0)
                              .u8(1)
                              .u32(0)
                              .done());
        } else {
            out.push_back(Out(0x1A)
                              .u32(o.serial)
                              .u16(o.graphic)
                              .u16(static_cast<uint32_t>(o.x))
                              .u16(static_cast<uint32_t>(o.y))
                              .u8(static_cast<uint8_t>(o.z))
                              .done());
        }
    }
    return out;
}

std::vector<WireMessage> ShardWorld::OnMoveRequest(uint8_t directionAndRun, uint8_t sequence, std::string& note) {
    const uint8_t direction = directionAndRun & 7;
    const bool running = (directionAndRun & 0x80) != 0;
    note = std::string(running ? "run" : "walk") + " direction " + std::to_string(direction) + " sequence " +
           std::to_string(sequence);
    auto reject = [&](const char* why) {
        note += std::string(" rejected (") + why + ")";
        // The client starts its numbering again after a rejection.
        expected_ = 0;
        return std::vector<WireMessage>{Out(0x21)
                                            .u8(sequence)
                                            .u16(static_cast<uint32_t>(x_))
                                            .u16(static_cast<uint32_t>(y_))
                                            .u8(facing_)
                                            .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
                                            .done()};
    };
    if (sequence != expected_) return reject("out of sequence");
    if (direction == facing_) {
        const int32_t tx = x_ + kDx[direction], ty = y_ + kDy[direction];
        if (Blocked(tx, ty)) return reject("blocked");
        x_ = tx;
        y_ = ty;
        z_ = mkdata::TerrainAt(facet_, tx, ty).z;
        note += " to " + std::to_string(x_) + "," + std::to_string(y_);
    } else {
        facing_ = direction;
        note += " turn";
    }
    expected_ = NextSequence(expected_);
    note += " accepted";
    return {Out(0x22).u8(sequence).u8(1).done()};
}

std::vector<WireMessage> ShardWorld::OnResyncRequest() {
    expected_ = 0;
    return {PlayerUpdate()};
}

const ShardWorld::Object* ShardWorld::Find(uint32_t serial) const {
    for (const Object& o : objects_)
        if (o.serial == serial) return &o;
    return nullptr;
}

std::vector<WireMessage> ShardWorld::OnSingleClick(uint32_t serial) {
    if (serial == playerSerial_) return {Speech(serial, 0x0190, "", "yourself")};
    const Object* o = Find(serial);
    if (!o) return {};
    return {Speech(o->serial, o->graphic, o->name, o->name)};
}

std::vector<WireMessage> ShardWorld::OnDoubleClick(uint32_t serial) {
    const Object* o = Find(serial & 0x7FFFFFFF);
    if (!o) return {};
    if (o->mobile) return {Speech(o->serial, o->graphic, o->name, "Greetings, traveller.")};
    return {Speech(0xFFFFFFFF, 0xFFFF, "System", "You use " + o->name + ".")};
}

std::vector<WireMessage> ShardWorld::Tick(uint64_t nowMs) {
    if (lastLoopStep_ == 0) lastLoopStep_ = nowMs;
    if (nowMs - lastLoopStep_ < kLoopStepMs) return {};
    lastLoopStep_ = nowMs;
    constexpr size_t kPoints = sizeof kLoop / sizeof kLoop[0];
    loopIndex_ = (loopIndex_ + 1) % kPoints;
    const LoopPoint& p = kLoop[loopIndex_];
    for (Object& o : objects_) {
        if (o.serial != kLoopMobile) continue;
        o.x = originX_ + p.dx;
        o.y = originY_ + p.dy;
        return {Out(0x77)
                    .u32(o.serial)
                    .u16(o.graphic)
                    .u16(static_cast<uint32_t>(o.x))
                    .u16(static_cast<uint32_t>(o.y))
                    .u8(static_cast<uint8_t>(o.z))
                    .u8(p.direction)
                    .u16(0x83EA)
                    .u8(0)
                    .u8(1)
                    .done()};
    }
    return {};
}

}  // namespace testshard
