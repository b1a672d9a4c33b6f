// The test shard's town: what a player gets on entering (clothes with a backpack, status,
// walk keys), the backpack, the paperdoll, a fight that ends in a corpse, and season, light and
// facet on request. The shard's messages are read back with the client's own decoders; the
// last tests talk to a running shard over loopback as a bare client.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "mkdata/anim_ids.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/world_layout.h"
#include "net/general_info_messages.h"
#include "net/huffman.h"
#include "net/message_length_table.h"
#include "net/movement_messages.h"
#include "support/net_test_support.h"
#include "net/status_messages.h"
#include "net/world_object_messages.h"
#include "platform/sockets.h"
#include "testshard/shard_world.h"
#include "testshard/test_shard.h"

namespace {

using testshard::ShardWorld;
using testshard::WireMessage;
namespace layout = mkdata::world;
using nettest::Bytes;

constexpr uint32_t kPlayer = 0x1000;

ShardWorld AtStart() { return ShardWorld(kPlayer, layout::kStartX, layout::kStartY, layout::kStartZ, 0, "Tessa"); }

// A message in wire form as a handler holds it (a variable id's length in host order).
std::vector<uint8_t> InMemory(WireMessage m) {
    // A fixed-length message has no length field; swapping its bytes 1 and 2 would spoil its first
    // field.
    if (IsVariableLengthId(m[0])) {
        const uint16_t n = static_cast<uint16_t>((m[1] << 8) | m[2]);
        std::memcpy(m.data() + 1, &n, 2);
    }
    // The message came in by value, so the caller's copy keeps its wire order and can be passed
    // here again.
    return m;
}

// Returns a pointer into the given list, which must therefore outlive it, or null when there are
// too few matches. The && makes nth count down on messages of the wanted id alone: with nth = 1
// the first match is passed over and the second returned.
const WireMessage* FindId(const std::vector<WireMessage>& all, uint8_t id, size_t nth = 0) {
    for (const WireMessage& m : all)
        if (m[0] == id && nth-- == 0) return &m;
    return nullptr;
}

TEST(ShardTown, ThePlayerEntersDressedWithABackpackAndGetsItsStatus) {
    ShardWorld w = AtStart();
    const std::vector<WireMessage> all = w.Populate();

    // The first 0x78 of the town must be the player's own; the other mobiles come after it.
    const WireMessage* self = FindId(all, 0x78);
    ASSERT_NE(self, nullptr);
    WorldMsg::MobileIncoming mob;
    ASSERT_TRUE(WorldMsg::DecodeMobileIncoming(InMemory(*self).data(), mob));
    EXPECT_EQ(mob.serial, kPlayer);
    ASSERT_EQ(mob.equipment.size(), w.playerWorn().size());
    bool backpack = false;
    for (const auto& e : mob.equipment) {
        // The backpack is recognised by its layer and then has to carry the known serial. It is
        // left out of the wearables check below, because it is not looked up among the drawn
        // clothes.
        if (e.layer == ShardWorld::kBackpackLayer) backpack = e.serial == ShardWorld::kBackpack;
        if (e.layer == ShardWorld::kBackpackLayer) continue;
        // Everything else is one of the wearables the generated install draws.
        const bool drawn = std::any_of(std::begin(mkdata::anim::kWearables), std::end(mkdata::anim::kWearables),
                                       [&](const auto& k) { return k.graphic == e.graphic && k.layer == e.layer; });
        EXPECT_TRUE(drawn) << std::hex << e.graphic;
    }
    EXPECT_TRUE(backpack);

    // The status answers the client's request.
    const std::vector<WireMessage> status = w.OnStatusRequest(kPlayer);
    // One message answers the request, and it must carry the name given to the constructor.
    ASSERT_EQ(status.size(), 1u);
    StatusMsg::MobileStatus st;
    ASSERT_TRUE(StatusMsg::DecodeMobileStatus(InMemory(status[0]).data(), st));
    EXPECT_EQ(st.serial, kPlayer);
    EXPECT_STREQ(st.record.name, "Tessa");
    EXPECT_NE(st.record.maxStamina, 0);

    // Every other mobile is dressed too; every item decodes.
    for (const WireMessage& m : all) {
        // Populate mixes several kinds of messages, so they are picked by id; those that are
        // neither mobiles nor items are passed over.
        if (m[0] == 0x78) {
            ASSERT_TRUE(WorldMsg::DecodeMobileIncoming(InMemory(m).data(), mob));
            EXPECT_FALSE(mob.equipment.empty()) << mob.serial;
        } else if (m[0] == 0x1A) {
            WorldMsg::WorldItem item;
            EXPECT_TRUE(WorldMsg::DecodeWorldItem(InMemory(m).data(), item));
        }
    }
}

TEST(ShardTown, TheTownsMobilesGiveTheirNameAndHitsAndThePlayersNumbersChangeOnWords) {
    ShardWorld w = AtStart();
    w.Populate();
    // The guard is asked by serial, as the player was in the test before, and has a name and hits
    // of its own.
    const std::vector<WireMessage> guard = w.OnStatusRequest(ShardWorld::kGuard);
    ASSERT_EQ(guard.size(), 1u);
    StatusMsg::MobileStatus st;
    ASSERT_TRUE(StatusMsg::DecodeMobileStatus(InMemory(guard[0]).data(), st));
    EXPECT_EQ(st.serial, ShardWorld::kGuard);
    EXPECT_STREQ(st.record.name, "Oren the Guard");
    EXPECT_EQ(st.form, 0);
    // Checked before the comparison below, since hits equal to a maximum of zero would prove
    // nothing.
    EXPECT_NE(st.record.maxHits, 0);
    EXPECT_EQ(st.record.hits, st.record.maxHits) << "unhurt";
    EXPECT_TRUE(w.OnStatusRequest(0x40000101).empty()) << "an item has no status";
    EXPECT_TRUE(w.OnStatusRequest(0x7777).empty()) << "nor has a serial the town does not know";

    const std::vector<WireMessage> wounds = w.WoundPlayer();
    ASSERT_EQ(wounds.size(), 3u);
    // The order is part of the check: hits in 0xA1, then mana in 0xA2, then stamina in 0xA3,
    // matching the values in the next line one to one.
    const uint8_t ids[3] = {0xA1, 0xA2, 0xA3};
    const uint16_t values[3] = {ShardWorld::kWoundHits, ShardWorld::kWoundMana, ShardWorld::kWoundStamina};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(wounds[i][0], ids[i]);
        StatusMsg::StatPair pair;
        ASSERT_TRUE(StatusMsg::DecodeStatPair(InMemory(wounds[i]).data(), pair));
        EXPECT_EQ(pair.serial, kPlayer);
        EXPECT_EQ(pair.maximum, ShardWorld::kWoundMax);
        EXPECT_EQ(pair.current, values[i]);
    }
    StatusMsg::Attributes rest;
    // Resting sends the three pairs in one message, where wounding sent three separate ones.
    ASSERT_TRUE(StatusMsg::DecodeAttributes(InMemory(w.RestPlayer()).data(), rest));
    EXPECT_EQ(rest.serial, kPlayer);
    EXPECT_EQ(rest.maxHits, ShardWorld::kRestMax);
    EXPECT_EQ(rest.hits, ShardWorld::kRestHits);
    EXPECT_EQ(rest.mana, ShardWorld::kRestMana);
    EXPECT_EQ(rest.stamina, ShardWorld::kRestStamina);
}

TEST(ShardTown, WalkKeysAreUsedOnceAndASetOutlivesTheNextOneOnly) {
    ShardWorld w = AtStart();
    GeneralInfo::Record first;
    ASSERT_EQ(GeneralInfo::Decode(InMemory(w.IssueWalkKeys()).data(), first), GeneralInfo::DecodeResult::Ok);
    EXPECT_EQ(first.subCommand, GeneralInfo::kWalkKeySet);
    // Zero is refused as a key further down, so a set that contained one would hold a key that
    // cannot be used.
    for (uint32_t key : first.walkKeys) EXPECT_NE(key, 0u);
    // The third key is taken first: the keys of a set can be used in another order than the one
    // they were sent in.
    EXPECT_TRUE(w.TakeWalkKey(first.walkKeys[2]));
    EXPECT_FALSE(w.TakeWalkKey(first.walkKeys[2]));  // used up
    EXPECT_FALSE(w.TakeWalkKey(0));
    EXPECT_FALSE(w.TakeWalkKey(0x12345678));

    GeneralInfo::Record added;
    ASSERT_EQ(GeneralInfo::Decode(InMemory(w.AddWalkKey()).data(), added), GeneralInfo::DecodeResult::Ok);
    EXPECT_EQ(added.subCommand, GeneralInfo::kWalkKeyAdd);
    // A single added key arrives in the first place of walkKeys and is as good as one from a set.
    EXPECT_TRUE(w.TakeWalkKey(added.walkKeys[0]));

    // From here on the age of a set is tested. The first set is followed by a second, which leaves
    // its unused keys valid, and then by a third, which ends them.
    GeneralInfo::Record second, third;
    ASSERT_EQ(GeneralInfo::Decode(InMemory(w.IssueWalkKeys()).data(), second), GeneralInfo::DecodeResult::Ok);
    EXPECT_TRUE(w.TakeWalkKey(first.walkKeys[0]));  // still good: it may be on its way
    ASSERT_EQ(GeneralInfo::Decode(InMemory(w.IssueWalkKeys()).data(), third), GeneralInfo::DecodeResult::Ok);
    // Key 1 of the first set was never used, so its refusal can come from its age alone and not
    // from an earlier use.
    EXPECT_FALSE(w.TakeWalkKey(first.walkKeys[1]));  // lapsed
    // The second set is now the one before the newest, the place the first set had a moment ago,
    // and so its keys still count.
    EXPECT_TRUE(w.TakeWalkKey(second.walkKeys[1]));
    EXPECT_TRUE(w.TakeWalkKey(third.walkKeys[4]));
}

TEST(ShardTown, TheBackpackOpensWithItsContentsAndThePlayerItsPaperdoll) {
    ShardWorld w = AtStart();
    const std::vector<WireMessage> pack = w.OnDoubleClick(ShardWorld::kBackpack);
    // Two messages in this order: 0x24 opens the container's window, and the next one fills it.
    ASSERT_EQ(pack.size(), 2u);
    EXPECT_EQ(pack[0][0], 0x24);
    ASSERT_EQ(pack[0].size(), GetMessageLength(0x24));
    std::vector<WorldMsg::ContainerItem> items;
    ASSERT_TRUE(WorldMsg::DecodeContainerContents(InMemory(pack[1]).data(), items));
    ASSERT_EQ(items.size(), w.backpackContents().size());
    // An item names the container it lies in; with another serial there it would not belong to the
    // window just opened.
    for (const auto& i : items) EXPECT_EQ(i.container, ShardWorld::kBackpack);

    // The client marks the paperdoll request with bit 31.
    const std::vector<WireMessage> doll = w.OnDoubleClick(kPlayer | 0x80000000u);
    ASSERT_EQ(doll.size(), 1u);
    ASSERT_EQ(doll[0].size(), 66u);
    EXPECT_EQ(doll[0].size(), GetMessageLength(0x88));
    EXPECT_EQ(doll[0][0], 0x88);
    // The answer names the player without bit 31, although the request had it set.
    EXPECT_EQ((doll[0][1] << 24) | (doll[0][2] << 16) | (doll[0][3] << 8) | doll[0][4], static_cast<int>(kPlayer));
    // The string is read from byte 5 up to the first zero, so the name must be closed by a zero
    // inside the message.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&doll[0][5])), "Tessa, the Wanderer");
}

TEST(ShardTown, AnAttackedMobileFightsThenLeavesItsCorpseWithItsClothes) {
    ShardWorld w = AtStart();
    std::string note;
    // Only mobiles fight.
    std::vector<WireMessage> answer = w.OnAttack(0x40000101, note);
    // An attack on an item is still answered, with opponent zero, so the client learns that no
    // fight began.
    ASSERT_EQ(answer.size(), 1u);
    // Starts at 1 so that the zero expected below must have been written by the decoder.
    uint32_t opponent = 1;
    ASSERT_TRUE(StatusMsg::DecodeCurrentOpponent(answer[0].data(), opponent));
    EXPECT_EQ(opponent, 0u);

    // A copy, not a reference: the guard leaves the town's objects when it dies, and its place,
    // body and clothes are needed after that.
    const ShardWorld::Object guard = *std::find_if(w.objects().begin(), w.objects().end(),
                                                   [](const auto& o) { return o.serial == ShardWorld::kGuard; });
    answer = w.OnAttack(ShardWorld::kGuard, note);
    ASSERT_EQ(answer.size(), 1u);
    ASSERT_TRUE(StatusMsg::DecodeCurrentOpponent(answer[0].data(), opponent));
    EXPECT_EQ(opponent, ShardWorld::kGuard);

    // The fight's messages (the walker goes on walking its loop meanwhile).
    auto fight = [&w](uint64_t now) {
        // Tick also moves the walker, whose 0x77 messages may come at any of these times. They are
        // taken out so that the counts and positions below hold for the fight alone.
        std::vector<WireMessage> out = w.Tick(now);
        out.erase(std::remove_if(out.begin(), out.end(), [](const WireMessage& m) { return m[0] == 0x77; }), out.end());
        return out;
    };
    // The starting time is arbitrary; the first tick after the attack sets the moment from which
    // swings are counted.
    uint64_t now = 10000;
    EXPECT_TRUE(fight(now).empty());  // the fight starts with the next swing
    // At the top of each round now is the time of the last blow, or of the first tick. One
    // millisecond before the interval is over nothing may happen; at its end one full exchange of
    // five messages comes.
    for (int swing = 0; swing < ShardWorld::kSwings; ++swing) {
        EXPECT_TRUE(fight(now + ShardWorld::kSwingMs - 1).empty()) << swing;
        now += ShardWorld::kSwingMs;
        const std::vector<WireMessage> blows = fight(now);
        // The player's swing and its sound where the player stands, the guard's and its hit's
        // sound where the guard stands, the guard's hits.
        ASSERT_EQ(blows.size(), 5u) << swing;
        MoveMsg::Animation a;
        ASSERT_TRUE(MoveMsg::DecodeAnimation(blows[0].data(), a));
        EXPECT_EQ(a.serial, kPlayer);
        // Picks id, byte 1, sound and the x and y of the place out of a sound message. Bytes 4, 5,
        // 10 and 11 are left out of the comparison.
        const auto soundAt = [](const WireMessage& m) {
            return std::vector<int>{m[0], m[1], (m[2] << 8) | m[3], (m[6] << 8) | m[7], (m[8] << 8) | m[9]};
        };
        ASSERT_EQ(blows[1].size(), 12u);
        EXPECT_EQ(soundAt(blows[1]), (std::vector<int>{0x54, 1, ShardWorld::kSwingSound, w.playerX(), w.playerY()}));
        ASSERT_TRUE(MoveMsg::DecodeAnimation(blows[2].data(), a));
        EXPECT_EQ(a.serial, ShardWorld::kGuard);
        ASSERT_EQ(blows[3].size(), 12u);
        EXPECT_EQ(soundAt(blows[3]), (std::vector<int>{0x54, 1, ShardWorld::kHitSound, guard.x, guard.y}));
        StatusMsg::StatPair hits;
        // The last message tells the client the guard's hits; the test checks whose they are, not
        // how many are left.
        ASSERT_TRUE(StatusMsg::DecodeStatPair(blows[4].data(), hits));
        EXPECT_EQ(hits.serial, ShardWorld::kGuard);
    }
    // Death comes one more interval after the last exchange: the first tick was at 10000, so it
    // falls at 10000 + (kSwings + 1) * kSwingMs.
    now += ShardWorld::kSwingMs;
    const std::vector<WireMessage> death = fight(now);
    // Five is the count for a guard without clothes: the fall, the corpse, the layers, the removal
    // and the end of the fight. Each worn item adds one more.
    ASSERT_GE(death.size(), 5u);

    WorldMsg::DeathAnimation fall;
    ASSERT_EQ(death[0][0], 0xAF);
    ASSERT_TRUE(WorldMsg::DecodeDeathAnimation(death[0].data(), fall));
    EXPECT_EQ(fall.mobile, ShardWorld::kGuard);
    // The fall already names the corpse that the next message places, so both must use the same
    // serial.
    EXPECT_EQ(fall.corpse, ShardWorld::kFirstCorpse);

    WorldMsg::WorldItem corpse;
    ASSERT_EQ(death[1][0], 0x1A);
    ASSERT_TRUE(WorldMsg::DecodeWorldItem(InMemory(death[1]).data(), corpse));
    EXPECT_EQ(corpse.serial, fall.corpse);
    EXPECT_EQ(corpse.graphic, ShardWorld::kCorpseGraphic);
    EXPECT_EQ(corpse.amount, guard.graphic);  // the body it was
    EXPECT_EQ(corpse.x, guard.x);
    EXPECT_EQ(corpse.y, guard.y);

    // Its clothes move into the corpse, and 0x89 names their layers.
    size_t at = 2;
    // at starts behind the fall and the corpse and moves on by one with each message read. With
    // three worn items, for example, the clothes are at 2 to 4, the layers at 5, the removal at 6
    // and the opponent at 7, which makes 8 messages.
    for (const ShardWorld::Item& worn : guard.worn) {
        ASSERT_LT(at, death.size());
        WorldMsg::ContainerItem in;
        ASSERT_TRUE(WorldMsg::DecodeAddToContainer(death[at++].data(), in));
        EXPECT_EQ(in.serial, worn.serial);
        EXPECT_EQ(in.container, fall.corpse);
    }
    WorldMsg::CorpseEquipment layers;
    // Unlike its neighbours this message has a variable length, so it needs InMemory before
    // decoding.
    ASSERT_TRUE(WorldMsg::DecodeCorpseEquipment(InMemory(death[at++]).data(), layers));
    EXPECT_EQ(layers.corpse, fall.corpse);
    ASSERT_EQ(layers.entries.size(), guard.worn.size());
    // The entries must keep the order in which the guard wore its clothes, as they are compared
    // index by index.
    for (size_t i = 0; i < guard.worn.size(); ++i) {
        EXPECT_EQ(layers.entries[i].layer, guard.worn[i].layer);
        EXPECT_EQ(layers.entries[i].serial, guard.worn[i].serial);
    }
    uint32_t gone = 0;
    // The guard is removed after its corpse and clothes are in place, and the opponent is set to
    // zero last.
    ASSERT_TRUE(WorldMsg::DecodeDeleteObject(death[at++].data(), gone));
    EXPECT_EQ(gone, ShardWorld::kGuard);
    ASSERT_TRUE(StatusMsg::DecodeCurrentOpponent(death[at++].data(), opponent));
    EXPECT_EQ(opponent, 0u);
    // Nothing may follow the last message read, so an extra or doubled one fails here.
    EXPECT_EQ(at, death.size());

    // The guard is gone (and no longer blocks its tile); the corpse opens with the clothes.
    EXPECT_EQ(w.opponent(), 0u);
    // The place comes from the copy made before the fight, as the town no longer has the guard.
    EXPECT_FALSE(w.Blocked(guard.x, guard.y));
    const std::vector<WireMessage> opened = w.OnDoubleClick(fall.corpse);
    // A corpse opens like any other container, with the window first and then the contents.
    ASSERT_EQ(opened.size(), 2u);
    std::vector<WorldMsg::ContainerItem> items;
    ASSERT_TRUE(WorldMsg::DecodeContainerContents(InMemory(opened[1]).data(), items));
    EXPECT_EQ(items.size(), guard.worn.size());
    // Nothing more happens to it.
    EXPECT_TRUE(w.OnAttack(ShardWorld::kGuard, note).size() == 1u);
    // The attack on the dead guard is answered, but it must not begin a new fight with a serial
    // the town no longer has.
    EXPECT_EQ(w.opponent(), 0u);
}

TEST(ShardTown, SeasonLightAndFacet) {
    ShardWorld w = AtStart();
    EXPECT_EQ(w.Season(3), (WireMessage{0xBC, 3, 1}));
    EXPECT_EQ(w.Light(26), (WireMessage{0x4F, 26}));

    EXPECT_TRUE(w.ChangeFacet(0).empty());  // already there
    EXPECT_TRUE(w.ChangeFacet(4).empty());  // no such facet
    // Counted before the change, because afterwards objects() holds the new town; this is how many
    // removals the client must get for the old one.
    const size_t objects = w.objects().size();
    const std::vector<WireMessage> moved = w.ChangeFacet(1);
    EXPECT_EQ(w.facet(), 1);
    // The old town is cleared first, one 0x1D for each object. With 10 objects these are messages
    // 0 to 9, the facet is number 10 and the player's 0x20 number 11.
    for (size_t i = 0; i < objects; ++i) EXPECT_EQ(moved[i][0], 0x1D) << i;
    GeneralInfo::Record facet;
    ASSERT_EQ(GeneralInfo::Decode(InMemory(moved[objects]).data(), facet), GeneralInfo::DecodeResult::Ok);
    EXPECT_EQ(facet.subCommand, GeneralInfo::kFacet);
    EXPECT_EQ(facet.facet, 1);
    EXPECT_EQ(moved[objects + 1][0], 0x20);  // then the player and the town again
    // The town of facet 1 blocks as that of facet 0 does.
    const auto& house = layout::kHouses[0];
    // The house's corner is taken at the same offset from the start as on facet 0, so a blocked
    // tile there shows that the new facet has its own walls.
    EXPECT_TRUE(w.Blocked(layout::kStartX + house.dx, layout::kStartY + house.dy));
}

// The messages of one id among a tick's answers.
std::vector<WireMessage> OfId(const std::vector<WireMessage>& all, uint8_t id) {
    // The matches are copied in their order, so the function can be given a temporary such as the
    // result of Tick and its answer stays valid.
    std::vector<WireMessage> out;
    for (const WireMessage& m : all)
        if (m[0] == id) out.push_back(m);
    return out;
}

TEST(ShardTown, EveryHouseHasAClosedDoorInItsDoorway) {
    ShardWorld w = AtStart();
    // Door i stands in house i: the loop below compares both lists by index and relies on equal
    // counts and the same order.
    ASSERT_EQ(w.doors().size(), std::size(layout::kHouses));
    const std::vector<WireMessage> doors = OfId(w.Populate(), 0x1A);
    for (size_t i = 0; i < w.doors().size(); ++i) {
        const ShardWorld::Door& d = w.doors()[i];
        EXPECT_EQ(d.x, layout::kStartX + layout::kHouses[i].dx + layout::kDoorwayDx);
        EXPECT_EQ(d.y, layout::kStartY + layout::kHouses[i].dy + layout::kDoorwayDy);
        EXPECT_FALSE(d.open);
        EXPECT_TRUE(w.Blocked(d.x, d.y));
        // Doors travel as 0x1A like other items, so this one is searched for among them instead of
        // being expected at a certain position. Serial, graphic and place must all match in one
        // message.
        const bool sent = std::any_of(doors.begin(), doors.end(), [&](const WireMessage& m) {
            WorldMsg::WorldItem item;
            return WorldMsg::DecodeWorldItem(InMemory(m).data(), item) && item.serial == d.serial &&
                   item.graphic == mkdata::gfx::kItemDoorWE && item.x == d.x && item.y == d.y;
        });
        EXPECT_TRUE(sent) << i;
    }
    // A single click names it.
    EXPECT_EQ(w.OnSingleClick(w.doors()[0].serial).size(), 1u);

    // Facet 1 has the same town with its doors closed; the small facets have no houses.
    w.OnDoubleClick(w.doors()[0].serial);
    // The first door was opened just before, so finding it closed after the change shows that its
    // open state is not carried over to the other facet.
    w.ChangeFacet(1);
    ASSERT_EQ(w.doors().size(), std::size(layout::kHouses));
    EXPECT_FALSE(w.doors()[0].open);
    EXPECT_TRUE(w.Blocked(w.doors()[0].x, w.doors()[0].y));
    w.ChangeFacet(2);
    EXPECT_TRUE(w.doors().empty());
    // An empty door list is not enough: no door may be left among the objects, or it would still
    // be sent to the client.
    for (const ShardWorld::Object& o : w.objects()) EXPECT_NE(o.graphic, mkdata::gfx::kItemDoorWE);
}

TEST(ShardTown, AUsedDoorOpensAndClosesAgainWhenTheDoorwayIsClear) {
    // The player stands just south of the first house's doorway, facing north.
    const int32_t doorX = layout::kStartX + layout::kHouses[0].dx + layout::kDoorwayDx;
    const int32_t doorY = layout::kStartY + layout::kHouses[0].dy + layout::kDoorwayDy;
    ShardWorld w(kPlayer, doorX, doorY + 1, 0, 0, "Tessa");
    ASSERT_FALSE(w.doors().empty());
    // A reference on purpose: door.open below has to show the present state. It stays good as long
    // as the list of doors is not rebuilt, so this test must not change the facet.
    const ShardWorld::Door& door = w.doors()[0];
    ASSERT_EQ(door.x, doorX);
    ASSERT_EQ(door.y, doorY);
    std::string note;
    auto walk = [&](uint8_t direction, uint8_t sequence) {
        // Gives the id of the single answer, 0x22 for an accepted step and 0x21 for a refused one,
        // or 0 when the count of answers is not one. The caller passes the sequence, which starts
        // again at 0 after a refusal.
        const std::vector<WireMessage> answer = w.OnMoveRequest(direction, sequence, note);
        return answer.size() == 1 ? answer[0][0] : 0;
    };
    // A door that closes is sent as an item again, so 0x1A is what to look for; other messages of
    // the tick, such as the walker's, are ignored.
    auto closings = [&](uint64_t now) { return OfId(w.Tick(now), 0x1A); };

    // Closed, it stops the step into the doorway.
    EXPECT_EQ(walk(0, 0), 0x21);
    EXPECT_NE(note.find("blocked"), std::string::npos);
    // A refused step must leave the player where it was, or the shard and the client would
    // disagree about the place.
    EXPECT_EQ(w.playerY(), doorY + 1);

    // Used, it goes from the doorway and the step passes; used again while open, nothing.
    const std::vector<WireMessage> opened = w.OnDoubleClick(door.serial);
    ASSERT_EQ(opened.size(), 1u);
    uint32_t gone = 0;
    // The client is not shown an open door; the item is simply removed, and closing places it
    // again under the same serial.
    ASSERT_TRUE(WorldMsg::DecodeDeleteObject(opened[0].data(), gone));
    EXPECT_EQ(gone, door.serial);
    EXPECT_TRUE(door.open);
    EXPECT_FALSE(w.Blocked(doorX, doorY));
    // While open, the door answers neither a double nor a single click, so it cannot be closed by
    // hand.
    EXPECT_TRUE(w.OnDoubleClick(door.serial).empty());
    EXPECT_TRUE(w.OnSingleClick(door.serial).empty());
    EXPECT_EQ(walk(0, 0), 0x22);
    EXPECT_EQ(w.playerY(), doorY);

    // Its time runs from the first tick after it opened; the player in the doorway holds it open.
    constexpr uint64_t t0 = 50000;
    EXPECT_TRUE(closings(t0).empty());
    EXPECT_TRUE(closings(t0 + ShardWorld::kDoorOpenMs - 1).empty());
    // The door is due now but finds the player in the doorway and stays open. It looks again
    // kDoorWaitMs later, at t0 + kDoorOpenMs + kDoorWaitMs.
    EXPECT_TRUE(closings(t0 + ShardWorld::kDoorOpenMs).empty());
    EXPECT_TRUE(door.open);
    EXPECT_TRUE(closings(t0 + ShardWorld::kDoorOpenMs + ShardWorld::kDoorWaitMs - 1).empty());

    // Inside the house the doorway is clear: at the next look the door is back.
    EXPECT_EQ(walk(0, 1), 0x22);
    // One step further north than the doorway, so the tile the door needs is free before its next
    // look.
    EXPECT_EQ(w.playerY(), doorY - 1);
    const std::vector<WireMessage> closed = closings(t0 + ShardWorld::kDoorOpenMs + ShardWorld::kDoorWaitMs);
    ASSERT_EQ(closed.size(), 1u);
    WorldMsg::WorldItem item;
    ASSERT_TRUE(WorldMsg::DecodeWorldItem(InMemory(closed[0]).data(), item));
    // The door keeps its serial when it comes back, so the client can use it again without
    // learning a new one.
    EXPECT_EQ(item.serial, door.serial);
    EXPECT_EQ(item.graphic, mkdata::gfx::kItemDoorWE);
    EXPECT_EQ(item.x, doorX);
    EXPECT_EQ(item.y, doorY);
    EXPECT_FALSE(door.open);
    // Blocking must follow the open flag in both directions; otherwise a closed door could be
    // walked through.
    EXPECT_TRUE(w.Blocked(doorX, doorY));
    // A much later tick brings no second message: once closed, the door has nothing left to wait
    // for.
    EXPECT_TRUE(closings(t0 + 3 * ShardWorld::kDoorOpenMs).empty());  // once

    // Now it keeps the player in: the step out is refused until the door is used again.
    EXPECT_EQ(walk(4, 2), 0x22);  // turn south
    // The request before this one merely turned the player south, so this is the first real step
    // towards the door. Refused here, the sequence starts again at 0 for the step below.
    EXPECT_EQ(walk(4, 3), 0x21);
    EXPECT_EQ(w.OnDoubleClick(door.serial).size(), 1u);
    EXPECT_EQ(walk(4, 0), 0x22);
    // Back in the doorway, this time from the north: the door lets the player through in both
    // directions.
    EXPECT_EQ(w.playerY(), doorY);
}

TEST(ShardTown, AnOpenDoorLeftAloneClosesAfterItsTime) {
    ShardWorld w = AtStart();
    // The second door, with the player still at the town's start, so nobody stands in its doorway.
    const ShardWorld::Door& door = w.doors()[1];
    ASSERT_EQ(w.OnDoubleClick(door.serial).size(), 1u);
    constexpr uint64_t t0 = 7000;
    EXPECT_TRUE(OfId(w.Tick(t0), 0x1A).empty());
    EXPECT_TRUE(OfId(w.Tick(t0 + ShardWorld::kDoorOpenMs - 1), 0x1A).empty());
    EXPECT_TRUE(door.open);
    // With a clear doorway the door closes at the first look, exactly kDoorOpenMs after the first
    // tick and without the extra wait of the test before.
    EXPECT_EQ(OfId(w.Tick(t0 + ShardWorld::kDoorOpenMs), 0x1A).size(), 1u);
    EXPECT_FALSE(door.open);
    // The other doors were never opened.
    for (const ShardWorld::Door& d : w.doors()) EXPECT_FALSE(d.open);
}

// ---- over loopback ------------------------------------------------------------------------

// A bare client: unciphered, so only the game phase's compression stands between it and the
// shard's messages.
class BareClient {
public:
    ~BareClient() {
        // The object owns its socket and closes it once, so it is handed on by reference, as Enter
        // does. The test avoids closing when no socket was ever made.
        if (s_ != qxp::kInvalidSocket) qxp::SocketClose(s_);
    }
    bool Connect(uint16_t port) {
        s_ = qxp::TcpCreate();
        int error = 0;
        // The connection is tried only with a valid socket. The hexadecimal number is the loopback
        // address, so the traffic stays on this machine.
        return s_ != qxp::kInvalidSocket && qxp::TcpConnect(s_, 0x7F000001, port, 2000, &error);
    }
    void Send(const std::vector<uint8_t>& msg) {
        size_t sent = 0;
        // One call may take just a part of the message, so sending goes on from the first unsent
        // byte. On an error it stops quietly, and a later WaitFor then ends with an empty message.
        while (sent < msg.size()) {
            const qxp::IoResult r = qxp::SocketSend(s_, msg.data() + sent, msg.size() - sent);
            if (r.status != qxp::IoStatus::Ok) return;
            sent += r.bytes;
        }
    }
    // Must be called before the first bytes from the game port are read, since Receive decides by
    // this flag whether to decompress. The login connection never sets it.
    void SetGamePhase() { game_ = true; }
    // The next message that satisfies `want` (others are kept in `seen`), or an empty one after
    // the time limit.
    std::vector<uint8_t> WaitFor(const std::function<bool(const std::vector<uint8_t>&)>& want) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            // Messages already decoded are used up before the socket is asked again: one read can
            // bring several, and polling would not report those that are already here.
            while (NextMessage()) {
                // A message is taken out once and a later wait does not look back into seen. Waits
                // therefore have to follow the order in which the shard sends; anything skipped
                // can still be found in seen.
                seen.push_back(current_);
                if (want(current_)) return current_;
            }
            if (std::chrono::steady_clock::now() > end) return {};
            // A short poll, so that the time limit above is looked at again even when the shard is
            // silent.
            if (qxp::SocketPoll(s_, false, 50).readable) Receive();
        }
    }
    std::vector<uint8_t> WaitForId(uint8_t id, uint16_t sub = 0) {
        // 0xBF is shared by many sub-commands, told apart by bytes 3 and 4, so for this id they
        // must match as well. For other ids sub is ignored.
        return WaitFor(
            [=](const std::vector<uint8_t>& m) { return m[0] == id && (id != 0xBF || ((m[3] << 8) | m[4]) == sub); });
    }
    std::vector<std::vector<uint8_t>> seen;

private:
    void Receive() {
        uint8_t buffer[4096];
        const qxp::IoResult r = qxp::SocketReceive(s_, buffer, sizeof buffer);
        // An error adds nothing; the caller notices it when its time limit runs out.
        if (r.status != qxp::IoStatus::Ok) return;
        raw_.insert(raw_.end(), buffer, buffer + r.bytes);
        // Login traffic is not compressed and is moved over as it is.
        if (!game_) {
            plain_.insert(plain_.end(), raw_.begin(), raw_.end());
            raw_.clear();
            return;
        }
        uint8_t out[8192];
        for (;;) {
            // Codes do not end on byte borders. Finished bytes are dropped from raw_, and bit_
            // tells the next call where to go on in the first byte that remains, so a code split
            // between two reads is not lost.
            const HuffmanDecodeResult d = HuffmanDecode(raw_.data(), raw_.size(), bit_, out, sizeof out);
            plain_.insert(plain_.end(), out, out + d.produced);
            raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(d.wholeBytes));
            bit_ = d.bitPosition;
            // A full output buffer may mean that more is waiting, so decoding runs again. 10000
            // decoded bytes, for example, come out as 8192 and then 1808, and the smaller count
            // ends the loop.
            if (d.produced < sizeof out) break;
        }
    }
    bool NextMessage() {
        if (plain_.empty()) return false;
        size_t length = GetMessageLength(plain_[0]);
        if (IsVariableLengthId(plain_[0])) {
            // The length field is in bytes 1 and 2; until three bytes are here it cannot be read.
            if (plain_.size() < 3) return false;
            length = static_cast<size_t>((plain_[1] << 8) | plain_[2]);
        }
        // An incomplete message stays in plain_ until more arrives. A length of zero must not
        // count as a message: nothing would be erased, and the loop in WaitFor would never end.
        if (length == 0 || plain_.size() < length) return false;
        current_.assign(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(length));
        plain_.erase(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(length));
        return true;
    }

    qxp::SocketHandle s_ = qxp::kInvalidSocket;
    bool game_ = false;
    int bit_ = 0;
    // Data moves from left to right: raw_ holds received bytes not yet decoded, plain_ decoded
    // bytes not yet cut into messages, and current_ the last message cut, overwritten by the next.
    std::vector<uint8_t> raw_, plain_, current_;
};

uint32_t U32(const std::vector<uint8_t>& m, size_t at) {
    // The bytes are widened to uint32_t before the shift; as an int, a first byte of 0x80 or more
    // would be shifted into the sign bit.
    return (uint32_t{m[at]} << 24) | (uint32_t{m[at + 1]} << 16) | (uint32_t{m[at + 2]} << 8) | m[at + 3];
}

class ShardLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // The client's decoder needs its tree before the first compressed byte arrives, so it is
        // built before the shard starts.
        BuildHuffmanTree();
        testshard::ShardOptions o;
        // BareClient has no cipher, so the shard must speak plainly too.
        o.ciphered = false;
        o.startX = layout::kStartX;
        o.startY = layout::kStartY;
        shard = std::make_unique<testshard::TestShard>(o);
        // Started before the thread is made, so the ports are there when a test asks for them. If
        // this fails no thread exists, which is why TearDown tests joinable.
        ASSERT_TRUE(shard->Start());
        thread = std::thread([this] { shard->Run(stop, 60000); });
    }
    void TearDown() override {
        // Set before the join, or the join would wait until Run ends for some other reason. The
        // thread uses the fixture's members and has to be finished before they are destroyed.
        stop = true;
        if (thread.joinable()) thread.join();
    }

    // Logs in through the login port, takes the relay to the game port and plays the first
    // character; ends with the walk keys of the login.
    void Enter(BareClient& login, BareClient& game) {
        ASSERT_TRUE(login.Connect(shard->loginPort()));
        // Name and password are fixed fields of 30 bytes, so the message has 1 + 30 + 30 + 1 = 62
        // bytes whatever the text.
        login.Send(Bytes().u8(0x80).text("tester", 30).text("secret", 30).u8(0));
        ASSERT_FALSE(login.WaitForId(0xA8).empty());
        login.Send(Bytes().u8(0xA0).u16(0));
        const std::vector<uint8_t> relay = login.WaitForId(0x8C);
        // The last four of the 11 bytes, from offset 7, are the key that the game port expects
        // back in the 0x91 message below. The port itself is taken from the shard and not from the
        // relay.
        ASSERT_EQ(relay.size(), 11u);
        ASSERT_TRUE(game.Connect(shard->gamePort()));
        // Set between connecting and the first wait, because what this port sends is already
        // compressed.
        game.SetGamePhase();
        game.Send(Bytes().u8(0x91).u32(U32(relay, 7)).text("tester", 30).text("secret", 30));
        ASSERT_FALSE(game.WaitForId(0xA9).empty());
        game.Send(Bytes().u8(0x5D).u32(0xEDEDEDED).text("Tessa", 30).zeros(30).u32(0).zeros(4));
        keys = game.WaitForId(0xBF, GeneralInfo::kWalkKeySet);
        // Five bytes of header and five keys of four bytes: key i starts at 5 + 4 * i, the last
        // one at 21.
        ASSERT_EQ(keys.size(), 25u);
    }

    std::unique_ptr<testshard::TestShard> shard;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::vector<uint8_t> keys;
};

TEST_F(ShardLoopback, WalkRequestsMustCarryAKeyTheShardHandedOut) {
    BareClient login, game;
    Enter(login, game);
    // The keys come after the login confirmation.
    const auto confirm = std::find_if(game.seen.begin(), game.seen.end(), [](const auto& m) { return m[0] == 0x1B; });
    ASSERT_NE(confirm, game.seen.end());
    // Enter stopped waiting as soon as the keys came, so they are the last message seen and the
    // confirmation found above must have arrived before them.
    EXPECT_EQ(game.seen.back(), keys);

    // A step north-east (a turn) with the third key: accepted, and a new key follows.
    game.Send(Bytes().u8(0x02).u8(1).u8(0).u32(U32(keys, 13)));
    // Offset 13 in the request just sent is 5 + 2 * 4, the third key of the set.
    EXPECT_FALSE(game.WaitForId(0x22).empty());
    const std::vector<uint8_t> added = game.WaitForId(0xBF, GeneralInfo::kWalkKeyAdd);
    // One key behind the five header bytes, so it is read from offset 5 below.
    ASSERT_EQ(added.size(), 9u);
    // The same key again: refused with the place, and a fresh set.
    game.Send(Bytes().u8(0x02).u8(1).u8(1).u32(U32(keys, 13)));
    const std::vector<uint8_t> refused = game.WaitForId(0x21);
    ASSERT_EQ(refused.size(), 8u);
    // Byte 1 repeats the sequence of the refused request, which was 1.
    EXPECT_EQ(refused[1], 1);
    // A refusal brings a whole new set. The single key from before is older than this set but
    // stays valid, and the next request relies on that.
    EXPECT_FALSE(game.WaitForId(0xBF, GeneralInfo::kWalkKeySet).empty());
    // The new key is good (numbering starts over after a refusal).
    game.Send(Bytes().u8(0x02).u8(1).u8(0).u32(U32(added, 5)));
    EXPECT_FALSE(game.WaitForId(0x22).empty());

    // The refusal alone could also mean a blocked tile; the shard's log has to name the key as the
    // reason.
    bool wrongKeyLogged = false;
    for (const auto& m : shard->Log())
        wrongKeyLogged = wrongKeyLogged || m.note.find("wrong walk key") != std::string::npos;
    EXPECT_TRUE(wrongKeyLogged);
}

TEST_F(ShardLoopback, RequestsAndWordsInSpeechChangeSeasonLightAndFacet) {
    BareClient login, game;
    Enter(login, game);
    // Asked for from the test's thread, while the shard runs in its own; the answer is awaited at
    // the client and not read from the shard. Season 3 is also the starting point for "next
    // season" below.
    shard->RequestSeason(3);
    EXPECT_EQ(game.WaitForId(0xBC), (std::vector<uint8_t>{0xBC, 3, 1}));
    shard->RequestLight(9);
    EXPECT_EQ(game.WaitForId(0x4F), (std::vector<uint8_t>{0x4F, 9}));

    // 0x03: type, hue, font, the text.
    auto say = [&](const char* text) {
        // The zero after the id holds the place of the length, and the text is closed by a single
        // zero byte.
        game.Send(nettest::WireMessage(Bytes().u8(0x03).u16(0).u8(0).u16(0x3B2).u16(3).raw(text).u8(0)));
    };
    say("Good NIGHT, guard");
    // The word was in capitals and in the middle of a sentence, so neither case nor position may
    // matter. The level differs from the 9 requested before, so an old answer cannot pass for this
    // one.
    EXPECT_EQ(game.WaitForId(0x4F), (std::vector<uint8_t>{0x4F, 26}));
    say("and a fine day");
    EXPECT_EQ(game.WaitForId(0x4F), (std::vector<uint8_t>{0x4F, 0}));
    say("next season please");
    EXPECT_EQ(game.WaitForId(0xBC), (std::vector<uint8_t>{0xBC, 0, 1}));  // after winter, spring
    // 0xAD: UTF-16 text after the language.
    Bytes unicode = Bytes().u8(0xAD).u16(0).u8(0).u16(0x3B2).u16(3).raw("ENU").u8(0);
    // Each letter becomes one 16-bit unit; the cast keeps a negative char from being widened to a
    // wrong value. The closing zero added in the next line is 16 bits wide too.
    for (char c : std::string("facet")) unicode.u16(static_cast<uint8_t>(c));
    game.Send(nettest::WireMessage(unicode.u16(0)));
    const std::vector<uint8_t> facet = game.WaitForId(0xBF, GeneralInfo::kFacet);
    ASSERT_EQ(facet.size(), 6u);
    // The player began on facet 0, so the word moves it on to 1.
    EXPECT_EQ(facet[5], 1);
    // The player is placed again after the facet message, the same order the facet test above
    // checks without a network.
    EXPECT_FALSE(game.WaitForId(0x20).empty());

    // An attack is answered with the opponent.
    game.Send(Bytes().u8(0x05).u32(ShardWorld::kGuard));
    const std::vector<uint8_t> opponent = game.WaitForId(0xAA);
    ASSERT_EQ(opponent.size(), 5u);
    // This attack takes place on facet 1, so the guard must be there again under the same serial.
    EXPECT_EQ(U32(opponent, 1), ShardWorld::kGuard);
}

TEST_F(ShardLoopback, UsingADoorTakesItFromItsDoorway) {
    BareClient login, game;
    Enter(login, game);
    // The doors came with the town.
    const uint32_t door = ShardWorld::kFirstDoor;
    // The town was sent before the walk keys that end Enter, so its items are already in seen. Bit
    // 31 of the serial marks an item sent with an amount and is masked off before comparing.
    const bool placed = std::any_of(game.seen.begin(), game.seen.end(),
                                    [&](const auto& m) { return m[0] == 0x1A && (U32(m, 3) & 0x7FFFFFFF) == door; });
    EXPECT_TRUE(placed);
    game.Send(Bytes().u8(0x06).u32(door));
    const std::vector<uint8_t> gone = game.WaitForId(0x1D);
    ASSERT_EQ(gone.size(), 5u);
    // The removal must name the door itself and carry its serial without the extra bit.
    EXPECT_EQ(U32(gone, 1), door);
}

}  // namespace
