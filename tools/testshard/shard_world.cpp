/*
 * Plays a small game world for one client: it holds the player, the objects on the ground, the
 * doors and one fight, and turns requests into the messages that answer them. The request handlers
 * change the state and return their messages in sending order; they do not send themselves. Tick
 * takes the time from its caller and drives what happens unasked: the fight, the gestures, closing
 * doors, the trade and the walking mobile. Populate describes the present state, and ChangeFacet
 * clears the client's objects and runs it again. Steps are numbered against expected_, which
 * returns to 0 whenever the player is placed by an update or a step is rejected.
 */
#include "testshard/shard_world.h"

#include <algorithm>
#include <cstdlib>

#include "mkdata/anim_ids.h"
#include "mkdata/art_ids.h"
#include "mkdata/container_art_ids.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"
#include "net/message_length_table.h"
#include "testshard/shard_message.h"
#include "testshard/shard_paperdoll.h"

namespace testshard {
namespace {

// Tile steps for directions 0 to 7, clockwise from north with y growing southward: 0 is (0, -1), 2
// is (1, 0), 4 is (0, 1). The index is the direction the client sends, so both tables must keep
// this order.
constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// 0x1C: a text over an object (or a system line with serial 0xFFFFFFFF).
WireMessage Speech(uint32_t serial, uint16_t graphic, const std::string& name, const std::string& text) {
    return ShardMessage(0x1C).u32(serial).u16(graphic).u8(6).u16(0x3B2).u16(3).text(name, 30).cstr(text).done();
}

// The label of an item the player wears, by its layer.
std::string WornLabel(uint8_t layer) {
    switch (layer) {
    case 5: return "a linen shirt";
    case 4: return "long pants";
    case 3: return "boots";
    case 11: return "hair";
    default: return "worn gear";
    }
}

// After 255 comes 1, not 0: the number 0 belongs to the first step after a reset of expected_.
uint8_t NextSequence(uint8_t s) { return s == 255 ? 1 : static_cast<uint8_t>(s + 1); }

constexpr uint16_t kMobileHue = ShardWorld::kSkinHue;
constexpr uint16_t kContainerGump = mkdata::gfx::kGumpBackpack;
constexpr uint16_t kSwingAction = 9;  // a one-handed swing of the human body
constexpr uint16_t kGestureAction = 16;
constexpr int32_t kWalkKeySlots = 5;
constexpr uint16_t kMobileMaxHits = 25;

// Clothes from the wearables the generated install draws (hair, shirt, pants, boots).
ShardWorld::Item Wear(uint32_t serial, size_t wearable, uint16_t hue) {
    const mkdata::anim::Wearable& w = mkdata::anim::kWearables[wearable];
    return {serial, w.graphic, w.layer, hue, 1, 0, 0};
}
// Places in mkdata::anim::kWearables, from which Wear takes graphic and layer; they must follow
// the order of that table.
constexpr size_t kHair = 0, kBeard = 1, kShirt = 2, kPants = 3, kBoots = 4;

ShardWorld::Object MakeItem(uint32_t serial, uint16_t graphic, int32_t x, int32_t y, int32_t z, const char* name) {
    // Amount 1 and direction 0 are the values for which WorldItem leaves out its optional fields.
    ShardWorld::Object o{serial, graphic, x, y, z, name, false, 1, 0, {}, {}};
    return o;
}

ShardWorld::Object MakeMobile(uint32_t serial, int32_t x, int32_t y, int32_t z, const char* name,
                              std::vector<ShardWorld::Item> worn) {
    // Mobiles start out facing 2, which is east.
    ShardWorld::Object o{serial, mkdata::anim::kBodyHumanMale, x, y, z, name, true, 1, 2, std::move(worn), {}};
    return o;
}

// 0x6E: one pass of an action, forwards, not repeated.
WireMessage Animation(uint32_t serial, uint16_t action) {
    return ShardMessage(0x6E).u32(serial).u16(action).u16(7).u16(1).u8(0).u8(0).u8(0).done();
}

// 0x54: a sound effect at a place (mode 1).
WireMessage Sound(uint16_t id, int32_t x, int32_t y, int32_t z) {
    return ShardMessage(0x54)
        .u8(1)
        .u16(id)
        .u16(0)
        .u16(static_cast<uint16_t>(x))
        .u16(static_cast<uint16_t>(y))
        .u16(static_cast<uint16_t>(z))
        .done();
}

WireMessage Hits(uint32_t serial, uint16_t maxHits, uint16_t hits) {
    return ShardMessage(0xA1).u32(serial).u16(maxHits).u16(hits).done();
}

// The loop the walking mobile follows: a square of 4 by 4 tiles north-west of the start.
struct LoopPoint {
    int32_t dx, dy;
    uint8_t direction;
};
// Offsets from the start, around the edge of the square. A point carries the direction of the step
// that leaves it: at (-3, -4) the mobile already faces 4, south, for the step to (-3, -3). The
// last point leads back to the first, so the list closes.
constexpr LoopPoint kLoop[] = {{-6, -4, 2}, {-5, -4, 2}, {-4, -4, 2}, {-3, -4, 4}, {-3, -3, 4}, {-3, -2, 4},
                               {-3, -1, 6}, {-4, -1, 6}, {-5, -1, 6}, {-6, -1, 0}, {-6, -2, 0}, {-6, -3, 0}};

}  // namespace

// The start is kept in originX_ and originY_ because the walker's loop stays there while the
// player moves on. The walk keys are seeded from the serial alone, so the same serial gives the
// same run of keys.
ShardWorld::ShardWorld(uint32_t playerSerial, int32_t x, int32_t y, int32_t z, int32_t facet, std::string playerName)
    : playerSerial_(playerSerial),
      x_(x),
      y_(y),
      z_(z),
      facet_(facet),
      originX_(x),
      originY_(y),
      playerName_(std::move(playerName)),
      keyState_(playerSerial * 2654435761u + 0x5EED) {
    objects_ = {
        MakeItem(0x40000101, mkdata::gfx::kItemCoins, x + 1, y + 1, z, "a pile of coins"),
        MakeItem(0x40000102, mkdata::gfx::kItemSword, x - 1, y + 2, z, "a sword"),
        MakeItem(0x40000103, mkdata::gfx::kItemBottle, x + 2, y - 1, z, "a bottle"),
        MakeItem(0x40000104, mkdata::gfx::kItemBarrel, x - 2, y - 1, z, "a barrel"),
        MakeItem(0x40000105, mkdata::gfx::kItemChest, x + 4, y - 2, z, "a wooden chest"),
        LootChest(x + 3, y - 1, z),
        MakeMobile(kGuard, x + 3, y + 3, z, "Oren the Guard",
                   {Wear(0x40000401, kHair, 0x044E), Wear(0x40000402, kShirt, 0x0386), Wear(0x40000403, kPants, 0x0455),
                    Wear(0x40000404, kBoots, 0x0000)}),
        MakeMobile(
            kLoopMobile, x + kLoop[0].dx, y + kLoop[0].dy, z, "Mira the Walker",
            {Wear(0x40000501, kHair, 0x0456), Wear(0x40000502, kShirt, 0x0021), Wear(0x40000503, kPants, 0x01BB)}),
    };
    // The backpack is worn like clothing, on its own layer, so the player's 0x78 tells the client
    // of it; what it holds is kept apart in backpack_.
    playerWorn_ = {Wear(0x40000301, kHair, 0x0451), Wear(0x40000302, kShirt, 0x0035), Wear(0x40000303, kPants, 0x0190),
                   Wear(0x40000304, kBoots, 0x0000),
                   Item{kBackpack, mkdata::gfx::kItemChest, kBackpackLayer, 0, 1, 0, 0}};
    backpack_ = {
        Item{0x40000201, mkdata::gfx::kItemCoins, 0, 0, 250, 45, 65},
        Item{0x40000202, mkdata::gfx::kItemBottle, 0, 0, 1, 70, 60},
        Item{0x40000203, mkdata::gfx::kItemSword, 0, 0, 1, 90, 80},
        Item{kSignItem, mkdata::gfx::kItemSign, 0, 0, 1, 120, 70},
        // A spare shirt to put on from the paperdoll.
        Item{kBackpackShirt, mkdata::container::kItemShirt, 0, 0x0489, 1, 60, 110},
    };
    // Last, because it adds the doors to objects_, and the assignment above would throw them away.
    PlaceDoors();
}

// Takes the present doors out of objects_ and sets closed ones for the current facet. A door
// standing open has no object, so nothing is found to erase for it. Serials count up from
// kFirstDoor in the order of kHouses, which gives a house's door the same serial each time.
void ShardWorld::PlaceDoors() {
    for (const Door& d : doors_) {
        const uint32_t serial = d.serial;
        objects_.erase(
            std::remove_if(objects_.begin(), objects_.end(), [&](const Object& o) { return o.serial == serial; }),
            objects_.end());
    }
    doors_.clear();
    // Houses stand on these two facets alone. Blocked makes the same test, and the two must agree,
    // or there would be walls without doors or doors without walls.
    if (facet_ != mkdata::world::kStartFacet && facet_ != 1) return;
    uint32_t serial = kFirstDoor;
    for (const mkdata::world::House& h : mkdata::world::kHouses) {
        const int32_t x = mkdata::world::kStartX + h.dx + mkdata::world::kDoorwayDx;
        const int32_t y = mkdata::world::kStartY + h.dy + mkdata::world::kDoorwayDy;
        const int32_t z = mkdata::TerrainAt(facet_, x, y).z;
        doors_.push_back(Door{serial, x, y, z});
        objects_.push_back(MakeItem(serial, mkdata::gfx::kItemDoorWE, x, y, z, "a door"));
        ++serial;
    }
}

// Counts the player and the mobiles; an item lying in the doorway does not hold a door open.
bool ShardWorld::SomeoneIn(int32_t x, int32_t y) const {
    if (x_ == x && y_ == y) return true;
    for (const Object& o : objects_)
        if (o.mobile && o.x == x && o.y == y) return true;
    return false;
}

// Void and water stop a step on any facet. On facets without houses the tests end there, so
// mobiles do not block on those.
bool ShardWorld::Blocked(int32_t x, int32_t y) const {
    const mkdata::MapCellInfo land = mkdata::TerrainAt(facet_, x, y);
    if (land.graphic == mkdata::art::kLandVoid || land.graphic == mkdata::art::kLandWater) return true;
    if (facet_ != mkdata::world::kStartFacet && facet_ != 1) return false;
    const int32_t dx = x - mkdata::world::kStartX, dy = y - mkdata::world::kStartY;
    using namespace mkdata::world;
    for (const House& h : kHouses) {
        // Coordinates inside the house, 0 to last; a house of size 7 has its walls at 0 and 6.
        const int32_t hx = dx - h.dx, hy = dy - h.dy, last = kHouseSize - 1;
        if (hx < 0 || hy < 0 || hx > last || hy > last) continue;
        const bool wall = hx == 0 || hy == 0 || hx == last || hy == last;
        const bool doorway = hx == kDoorwayDx && hy == kDoorwayDy;
        // The floor and the doorway fall through to the tests below, where a closed door still
        // blocks the doorway.
        if (wall && !doorway) return true;
    }
    for (const Door& d : doors_)
        if (!d.open && d.x == x && d.y == y) return true;
    if (dx == kFountainDx && dy == kFountainDy) return true;
    if (std::abs(dx) == 5 && std::abs(dy) == 5) return true;  // the lamps of the square
    for (const Object& o : objects_)
        if (o.mobile && o.x == x && o.y == y) return true;
    return false;
}

std::vector<WireMessage> ShardWorld::OnStatusRequest(uint32_t serial) {
    if (serial != playerSerial_) {
        const Object* o = Find(serial);
        if (o == nullptr || !o->mobile) return {};
        // The one fight is the only place where hits are kept; a mobile that is not its target is
        // reported at full hits.
        const uint16_t hits = fight_.target == serial ? fight_.hits : kMobileMaxHits;
        return {ShardMessage(0x11)
                    .u32(serial)
                    .text(o->name, 30)
                    .u16(hits)
                    .u16(kMobileMaxHits)
                    .u8(0)  // no renaming
                    .u8(0)  // name and hits only
                    .done()};
    }
    // The player's figures are constants. WoundPlayer and RestPlayer just send messages and store
    // nothing, so a status asked for after them still shows these.
    constexpr uint32_t kFull = 50;
    return {ShardMessage(0x11)
                .u32(playerSerial_)
                .text("Tessa", 30)
                .u16(kFull)  // hits
                .u16(kFull)
                .u8(0)  // no renaming
                .u8(4)  // the full form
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
                .u16(225)  // stat cap
                .u8(2)     // followers
                .u8(5)
                .u16(10)  // fire, cold, poison and energy resistance
                .u16(20)
                .u16(30)
                .u16(40)
                .u16(7)   // luck
                .u16(14)  // maximum and minimum damage
                .u16(6)
                .u32(0)  // tithing points
                .done()};
}

// One message each for hits, mana and stamina, with the maximum before the present value.
std::vector<WireMessage> ShardWorld::WoundPlayer() const {
    return {Hits(playerSerial_, kWoundMax, kWoundHits),
            ShardMessage(0xA2).u32(playerSerial_).u16(kWoundMax).u16(kWoundMana).done(),
            ShardMessage(0xA3).u32(playerSerial_).u16(kWoundMax).u16(kWoundStamina).done()};
}

std::vector<WireMessage> ShardWorld::PoisonGuard() const {
    for (const Object& o : objects_) {
        if (o.serial != kGuard) continue;
        // A step message with the guard's present place, so the flag byte is what changes. Nothing
        // is stored: the next 0x78 of the guard carries 0 there. When the guard is dead the loop
        // finds nobody and the answer is empty.
        return {ShardMessage(0x77)
                    .u32(o.serial)
                    .u16(o.graphic)
                    .u16(static_cast<uint32_t>(o.x))
                    .u16(static_cast<uint32_t>(o.y))
                    .u8(static_cast<uint8_t>(o.z))
                    .u8(o.direction)
                    .u16(kMobileHue)
                    .u8(kPoisonedFlag)
                    .u8(1)
                    .done()};
    }
    return {};
}

WireMessage ShardWorld::RestPlayer() const {
    return ShardMessage(0x2D)
        .u32(playerSerial_)
        .u16(kRestMax)
        .u16(kRestHits)
        .u16(kRestMax)
        .u16(kRestMana)
        .u16(kRestMax)
        .u16(kRestStamina)
        .done();
}

int32_t ShardWorld::groundZ() const { return mkdata::TerrainAt(facet_, x_, y_).z; }

// The height is taken as given and need not be the ground's; the next accepted step sets it back
// to the terrain.
WireMessage ShardWorld::MovePlayerToZ(int32_t z) {
    z_ = z;
    return SendPlayerUpdate();
}

WireMessage ShardWorld::MovePlayerTo(int32_t x, int32_t y) {
    // A blocked target leaves the player on the same tile, but the update is sent all the same and
    // the height returns to the ground.
    if (!Blocked(x, y)) {
        x_ = x;
        y_ = y;
    }
    z_ = groundZ();
    return SendPlayerUpdate();
}

WireMessage ShardWorld::SendPlayerUpdate() {
    // The client numbers its steps from 0 again after a 0x20. With the old number still expected,
    // its next step would be rejected as out of sequence.
    expected_ = 0;
    return PlayerUpdate();
}

// Sends nothing and leaves expected_ alone; the client learns the place from the next player
// update or Populate. Blocked is not asked.
void ShardWorld::PlacePlayer(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    z_ = mkdata::TerrainAt(facet_, x, y).z;
}

// Builds the worn list anew under the serials the constructor uses, so a piece takes the place of
// the earlier one. The client sees the change when the player is described again.
void ShardWorld::Dress(const Appearance& look) {
    playerBody_ = look.body;
    // Bit 15 is set on the hue, so 0x0123 is kept as 0x8123; a hue of 0 leaves the present one.
    if (look.skinHue != 0) playerHue_ = static_cast<uint16_t>(0x8000 | (look.skinHue & 0x7FFF));
    std::vector<Item> worn;
    if (look.hair) worn.push_back(Wear(0x40000301, kHair, look.hairHue));
    if (look.beard) worn.push_back(Wear(0x40000306, kBeard, look.beardHue));
    worn.push_back(Wear(0x40000302, kShirt, look.shirtHue));
    worn.push_back(Wear(0x40000303, kPants, look.pantsHue));
    worn.push_back(Wear(0x40000304, kBoots, 0x0000));
    // The new list replaces the whole old one, so the backpack has to be put back, or the player
    // would be described without it.
    worn.push_back(Item{kBackpack, mkdata::gfx::kItemChest, kBackpackLayer, 0, 1, 0, 0});
    playerWorn_ = std::move(worn);
}

WireMessage ShardWorld::PlayerUpdate() const {
    return ShardMessage(0x20)
        .u32(playerSerial_)
        .u16(playerBody_)
        .u8(0)
        .u16(playerHue_)
        .u8(0)
        .u16(static_cast<uint32_t>(x_))
        .u16(static_cast<uint32_t>(y_))
        .u16(0)
        .u8(facing_)
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
        .done();
}

// 0x78: a mobile with what it wears (a record's graphic has bit 15 set when a hue follows).
WireMessage ShardWorld::MobileIncoming(uint32_t serial, uint16_t body, int32_t x, int32_t y, int32_t z,
                                       uint8_t direction, const std::vector<Item>& worn, uint16_t hue) const {
    ShardMessage m(0x78);
    m.u32(serial)
        .u16(body)
        .u16(static_cast<uint32_t>(x))
        .u16(static_cast<uint32_t>(y))
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z)))
        .u8(direction)
        .u16(hue)
        .u8(0)
        .u8(1);
    for (const Item& i : worn) {
        m.u32(i.serial).u16(i.hue ? (i.graphic | 0x8000u) : i.graphic).u8(i.layer);
        if (i.hue) m.u16(i.hue);
    }
    // Serial 0 ends the list, so nothing worn may have that serial. An empty list is just this end
    // mark.
    return m.u32(0).done();
}

// 0x1A: an item on the ground; the amount goes along when it is not 1 (a corpse's is its body),
// a direction when it faces somewhere (a corpse lies the way its mobile stood).
static WireMessage WorldItem(const ShardWorld::Object& o) {
    // Optional fields are announced by spare bits: bit 31 of the serial for the amount, bit 15 of
    // x for the direction. At x 1000 (0x03E8) an item with a direction sends 0x83E8. ShardView's
    // ReadWorldItem takes the same bits apart, so both must change together.
    const bool withAmount = o.amount != 1;
    const bool withDirection = o.direction != 0;
    ShardMessage m(0x1A);
    m.u32(withAmount ? (o.serial | 0x80000000u) : o.serial).u16(o.graphic);
    if (withAmount) m.u16(o.amount);
    m.u16(static_cast<uint32_t>(o.x) | (withDirection ? 0x8000u : 0u)).u16(static_cast<uint32_t>(o.y));
    if (withDirection) m.u8(o.direction);
    return m.u8(static_cast<uint8_t>(static_cast<int8_t>(o.z))).done();
}

// 0x3C: every item of a container, 19 bytes each.
WireMessage ShardWorld::ContainerContents(uint32_t container, const std::vector<Item>& items) const {
    ShardMessage m(0x3C);
    m.u16(static_cast<uint32_t>(items.size()));
    for (const Item& i : items)
        m.u32(i.serial).u16(i.graphic).u8(0).u16(i.amount).u16(i.x).u16(i.y).u32(container).u16(i.hue);
    return m.done();
}

// The player's update goes first and restarts the step numbering. Doors standing open are not
// described, because they are out of objects_ until they close.
std::vector<WireMessage> ShardWorld::Populate() {
    std::vector<WireMessage> out;
    out.push_back(SendPlayerUpdate());
    out.push_back(MobileIncoming(playerSerial_, playerBody_, x_, y_, z_, facing_, playerWorn_, playerHue_));
    for (const Object& o : objects_) {
        if (o.mobile)
            out.push_back(MobileIncoming(o.serial, o.graphic, o.x, o.y, o.z, o.direction, o.worn));
        else
            out.push_back(WorldItem(o));
    }
    return out;
}

// Steps a congruential generator and folds the high bits into the low ones. It draws again on 0,
// which TakeWalkKey refuses, and on a key still in the list, so that a key in use stays unique.
uint32_t ShardWorld::NextKey() {
    for (;;) {
        keyState_ = keyState_ * 1103515245u + 12345u;
        const uint32_t key = keyState_ ^ (keyState_ >> 15);
        if (key != 0 && std::find(walkKeys_.begin(), walkKeys_.end(), key) == walkKeys_.end()) return key;
    }
}

WireMessage ShardWorld::IssueWalkKeys() {
    // The set before stays good until the next one: requests already on their way with its
    // keys still pass.
    const size_t keep = std::min(walkKeys_.size(), static_cast<size_t>(kWalkKeySlots));
    // Keeps the newest five at most: of 8 keys the oldest 3 go, and the five new ones bring the
    // list to 10.
    walkKeys_.erase(walkKeys_.begin(), walkKeys_.end() - static_cast<std::ptrdiff_t>(keep));
    ShardMessage m(0xBF);
    m.u16(1);
    for (int32_t i = 0; i < kWalkKeySlots; ++i) {
        walkKeys_.push_back(NextKey());
        m.u32(walkKeys_.back());
    }
    return m.done();
}

WireMessage ShardWorld::AddWalkKey() {
    // The client keeps five; older keys beyond the last two sets' worth would never come back.
    if (walkKeys_.size() >= static_cast<size_t>(2 * kWalkKeySlots)) walkKeys_.erase(walkKeys_.begin());
    // The list stays at ten at most, since a full one has just lost its oldest key.
    walkKeys_.push_back(NextKey());
    return ShardMessage(0xBF).u16(2).u32(walkKeys_.back()).done();
}

// A key passes once: it is erased when found, so the same key in a second request fails.
bool ShardWorld::TakeWalkKey(uint32_t key) {
    const auto it = std::find(walkKeys_.begin(), walkKeys_.end(), key);
    if (key == 0 || it == walkKeys_.end()) return false;
    walkKeys_.erase(it);
    return true;
}

WireMessage ShardWorld::RejectMove(uint8_t sequence) {
    // The client starts its numbering again after a rejection.
    expected_ = 0;
    // Place and facing are the shard's own, untouched by the refused step, so the client can fall
    // back to them.
    return ShardMessage(0x21)
        .u8(sequence)
        .u16(static_cast<uint32_t>(x_))
        .u16(static_cast<uint32_t>(y_))
        .u8(facing_)
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
        .done();
}

// A request in the direction the player already faces is a step, and one in another direction only
// turns. Facing 0, a first request for 2 turns east and a second one moves x by 1. Running shows
// in the note but changes nothing in the result.
std::vector<WireMessage> ShardWorld::OnMoveRequest(uint8_t directionAndRun, uint8_t sequence, std::string& note) {
    const uint8_t direction = directionAndRun & 7;
    const bool running = (directionAndRun & 0x80) != 0;
    note = std::string(running ? "run" : "walk") + " direction " + std::to_string(direction) + " sequence " +
           std::to_string(sequence);
    auto reject = [&](const char* why) {
        note += std::string(" rejected (") + why + ")";
        return std::vector<WireMessage>{RejectMove(sequence)};
    };
    // Tested before any state changes. When step 5 is blocked, expected_ becomes 0, so steps 6 and
    // 7 already on their way are refused too, until the client starts again at 0.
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
    return {ShardMessage(0x22).u8(sequence).u8(1).done()};
}

std::vector<WireMessage> ShardWorld::OnResyncRequest() { return {SendPlayerUpdate()}; }

// The pointer leads into objects_ and is good only until an object is added or erased there; the
// same holds for FindMutable.
const ShardWorld::Object* ShardWorld::Find(uint32_t serial) const {
    for (const Object& o : objects_)
        if (o.serial == serial) return &o;
    return nullptr;
}

ShardWorld::Object* ShardWorld::FindMutable(uint32_t serial) {
    for (Object& o : objects_)
        if (o.serial == serial) return &o;
    return nullptr;
}

WireMessage ShardWorld::BowPlayer() const {
    // The same fields as in Animation, with 3 where that sends 1 for a single pass.
    return ShardMessage(0x6E).u32(playerSerial_).u16(kGestureAction).u16(7).u16(3).u8(0).u8(0).u8(0).done();
}

std::vector<WireMessage> ShardWorld::OnSingleClick(uint32_t serial) {
    if (serial == playerSerial_) return {Speech(serial, 0x0190, "", "yourself")};
    // What the player wears is named by its layer.
    for (const Item& worn : playerWorn_)
        if (worn.serial == serial) return {Speech(serial, worn.graphic, "", WornLabel(worn.layer))};
    // Looks among the objects on the ground and the mobiles; an item lying in the backpack is not
    // found and gets no answer.
    const Object* o = Find(serial);
    if (!o) return {};
    return {Speech(o->serial, o->graphic, o->name, o->name)};
}

std::vector<WireMessage> ShardWorld::OnDoubleClick(uint32_t serial) {
    // The client marks a request for a paperdoll with bit 31.
    serial &= 0x7FFFFFFF;
    if (serial == playerSerial_)
        return {ShardMessage(0x88).u32(playerSerial_).text(playerName_ + ", the Wanderer", 60).u8(0).done()};
    // The window is opened first and its contents follow, in that order for the corpse as well.
    if (serial == kBackpack)
        return {ShardMessage(0x24).u32(kBackpack).u16(kContainerGump).done(), ContainerContents(kBackpack, backpack_)};
    if (serial == kSignItem) return {SignMessage(serial, kSignArt, "The Wanderer's Rest", "Rooms and meals")};
    const Object* o = Find(serial);
    if (!o) return {};
    // From here the order decides: serials with an answer of their own are tested before the
    // general line at the end, which takes whatever is left.
    if (o->serial == kVendor) return OpenShop();
    if (o->mobile) return {Speech(o->serial, o->graphic, o->name, "Greetings, traveller.")};
    if (o->graphic == kCorpseGraphic)
        return {ShardMessage(0x24).u32(o->serial).u16(kContainerGump).done(),
                ContainerContents(o->serial, o->contents)};
    if (o->serial == kLootChest) return OpenContainer(*o);
    for (Door& d : doors_) {
        if (d.serial != serial || d.open) continue;
        // Opening is taking the door away: it leaves objects_, the client deletes it, and Blocked
        // lets the tile pass because of `open`. There is no clock here, so closeAt 0 asks the next
        // Tick to set the time. After the erase `o` no longer points to the door and must not be
        // used.
        d.open = true;
        d.closeAt = 0;
        objects_.erase(
            std::remove_if(objects_.begin(), objects_.end(), [&](const Object& item) { return item.serial == serial; }),
            objects_.end());
        return {ShardMessage(0x1D).u32(serial).done()};
    }
    return {Speech(0xFFFFFFFF, 0xFFFF, "System", "You use " + o->name + ".")};
}

std::vector<WireMessage> ShardWorld::OnAttack(uint32_t serial, std::string& note) {
    const Object* o = Find(serial & 0x7FFFFFFF);
    if (!o || !o->mobile) {
        note = "nothing to fight";
        // A target of 0 tells the client that it is fighting nobody.
        return {ShardMessage(0xAA).u32(0).done()};
    }
    note = "fighting " + o->name;
    // One fight at a time: a new attack drops the one before, and its target starts at full hits
    // even if it was struck earlier. The first Tick afterwards sets the time of the first swing.
    fight_ = Fight{};
    fight_.target = o->serial;
    fight_.swingsLeft = kSwings;
    fight_.hits = kMobileMaxHits;
    return {ShardMessage(0xAA).u32(o->serial).done()};
}

// The mobile falls (0xAF names its corpse), its corpse lies where it stood (0x1A, the body as
// the amount) with its clothes in it (0x25 each, and 0x89 for the layers they were worn in),
// and the mobile goes (0x1D).
std::vector<WireMessage> ShardWorld::Die(Object& mobile) {
    Object corpse = MakeItem(nextCorpse_++, kCorpseGraphic, mobile.x, mobile.y, mobile.z, "");
    corpse.name = "the remains of " + mobile.name;
    corpse.amount = mobile.graphic;
    corpse.direction = mobile.direction;
    // Copied because `mobile` is a reference into objects_, which the erase below shifts; from
    // there on only the copy may be used.
    const uint32_t dead = mobile.serial;
    std::vector<WireMessage> out;
    out.push_back(ShardMessage(0xAF).u32(dead).u32(corpse.serial).u32(0).done());
    // The corpse is described before its layers, because ShardView attaches a 0x89 only to an
    // object it has a record of; the other way round, a return into range would bring the corpse
    // back without them.
    out.push_back(WorldItem(corpse));
    ShardMessage layers(0x89);
    layers.u32(corpse.serial);
    // Clothes lie in a row inside the corpse: x 30, 50, 70 and so on, with y at 60.
    uint16_t place = 30;
    for (const Item& worn : mobile.worn) {
        Item in = worn;
        in.x = place;
        in.y = 60;
        place = static_cast<uint16_t>(place + 20);
        corpse.contents.push_back(in);
        out.push_back(ShardMessage(0x25)
                          .u32(in.serial)
                          .u16(in.graphic)
                          .u8(0)
                          .u16(in.amount)
                          .u16(in.x)
                          .u16(in.y)
                          .u32(corpse.serial)
                          .u16(in.hue)
                          .done());
        layers.u8(worn.layer).u32(worn.serial);
    }
    // Layer 0 closes the list of layer and serial pairs.
    out.push_back(layers.u8(0).done());
    out.push_back(ShardMessage(0x1D).u32(dead).done());
    out.push_back(ShardMessage(0xAA).u32(0).done());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [&](const Object& o) { return o.serial == dead; }),
                   objects_.end());
    objects_.push_back(std::move(corpse));
    return out;
}

// Times are milliseconds from the caller and must not run backwards, since the differences are
// unsigned. A stored time of 0 means not started: the first call starts the clocks, and the walker
// and the gestures wait a full interval from there.
std::vector<WireMessage> ShardWorld::Tick(uint64_t nowMs) {
    if (lastLoopStep_ == 0) lastLoopStep_ = nowMs;
    if (lastGesture_ == 0) lastGesture_ = nowMs;
    std::vector<WireMessage> out;

    // The fight: a swing each (and the mobile's hits going down) until the swings are done,
    // then the mobile dies.
    if (fight_.target) {
        Object* target = FindMutable(fight_.target);
        if (!target || !target->mobile) {
            fight_ = Fight{};
        } else if (fight_.nextSwing == 0) {
            fight_.nextSwing = nowMs + kSwingMs;
        } else if (nowMs >= fight_.nextSwing) {
            if (fight_.swingsLeft > 0) {
                --fight_.swingsLeft;
                // Takes the share of the present hits given by the swings left, after this one is
                // counted. With three swings, 25 would go to 16, then 5, then 0; the last swing
                // gives 0 whatever the start.
                fight_.hits = static_cast<uint16_t>(fight_.hits * fight_.swingsLeft / kSwings);
                fight_.nextSwing = nowMs + kSwingMs;
                out.push_back(Animation(playerSerial_, kSwingAction));
                out.push_back(Sound(kSwingSound, x_, y_, z_));
                out.push_back(Animation(target->serial, kSwingAction));
                out.push_back(Sound(kHitSound, target->x, target->y, target->z));
                out.push_back(Hits(target->serial, kMobileMaxHits, fight_.hits));
            } else {
                // Cleared before Die, so that no fight is left pointing at a mobile that is gone.
                // This comes one swing interval after the last blow.
                fight_ = Fight{};
                for (WireMessage& m : Die(*target)) out.push_back(std::move(m));
            }
        }
    }

    // Now and then the guard makes a gesture (not while it fights).
    if (!still_ && nowMs - lastGesture_ >= kGestureMs) {
        // The clock starts again even when the guard is dead or fighting, so that gesture is
        // skipped and not made up later.
        lastGesture_ = nowMs;
        if (Find(kGuard) && fight_.target != kGuard) out.push_back(Animation(kGuard, kGestureAction));
    }

    // An open door closes when its time is up, unless someone stands in the doorway.
    for (Door& d : doors_) {
        if (!d.open) continue;
        if (d.closeAt == 0) {
            // First tick since the door was opened: the waiting time starts here.
            d.closeAt = nowMs + kDoorOpenMs;
        } else if (nowMs >= d.closeAt) {
            if (SomeoneIn(d.x, d.y)) {
                // Looks again after kDoorWaitMs; closing now would put the door on top of whoever
                // stands there.
                d.closeAt = nowMs + kDoorWaitMs;
                continue;
            }
            d.open = false;
            d.closeAt = 0;
            // The door returns under its old serial, so a double click finds it again and Populate
            // describes it.
            objects_.push_back(MakeItem(d.serial, mkdata::gfx::kItemDoorWE, d.x, d.y, d.z, "a door"));
            out.push_back(WorldItem(objects_.back()));
        }
    }

    for (WireMessage& m : TradeTick(nowMs)) out.push_back(std::move(m));

    // Returns early on ticks when no step is due, so the walker has to stay last: work placed
    // below would be held to its pace and stop with still_.
    if (still_ || nowMs - lastLoopStep_ < kLoopStepMs) return out;
    // Set before the test for a fight, so the steps missed while fighting are not made up
    // afterwards.
    lastLoopStep_ = nowMs;
    // The walker stands still to fight.
    if (fight_.target == kLoopMobile) return out;
    constexpr size_t kPoints = sizeof kLoop / sizeof kLoop[0];
    // Goes around the twelve points: after 11 comes 0.
    loopIndex_ = (loopIndex_ + 1) % kPoints;
    const LoopPoint& p = kLoop[loopIndex_];
    for (Object& o : objects_) {
        if (o.serial != kLoopMobile) continue;
        // Measured from the start and not from the player, so the loop stays in place as the
        // player walks.
        o.x = originX_ + p.dx;
        o.y = originY_ + p.dy;
        o.direction = p.direction;
        out.push_back(ShardMessage(0x77)
                          .u32(o.serial)
                          .u16(o.graphic)
                          .u16(static_cast<uint32_t>(o.x))
                          .u16(static_cast<uint32_t>(o.y))
                          .u8(static_cast<uint8_t>(o.z))
                          .u8(p.direction)
                          .u16(kMobileHue)
                          .u8(0)
                          .u8(1)
                          .done());
        break;
    }
    return out;
}

WireMessage ShardWorld::Season(uint8_t season) { return ShardMessage(0xBC).u8(season).u8(1).done(); }

WireMessage ShardWorld::Light(uint8_t level) { return ShardMessage(0x4F).u8(level).done(); }

std::vector<WireMessage> ShardWorld::ChangeFacet(uint8_t facet) {
    // Only the four facets of the generated install exist.
    if (facet == facet_ || facet > 3) return {};
    std::vector<WireMessage> out;
    // The deletes are made from the list as it stands, before PlaceDoors changes the doors in it;
    // otherwise the client could keep a door of the old facet.
    for (const Object& o : objects_) out.push_back(ShardMessage(0x1D).u32(o.serial).done());
    fight_ = Fight{};
    // Has to be set before PlaceDoors, which reads it to decide whether there are doors and how
    // high they stand.
    facet_ = facet;
    PlaceDoors();
    // The client hears of the new facet before Populate describes anything on it. Items and
    // mobiles keep their coordinates from one facet to the next.
    out.push_back(ShardMessage(0xBF).u16(8).u8(facet).done());
    for (WireMessage& m : Populate()) out.push_back(std::move(m));
    return out;
}

}  // namespace testshard
