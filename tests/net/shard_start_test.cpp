// Where and how the test shard starts a player: a created character in the city it chose,
// dressed as it was made, and the walk numbering that every player update starts again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "mkdata/anim_ids.h"
#include "mkdata/world_layout.h"
#include "testshard/shard_create.h"
#include "testshard/shard_message.h"
#include "testshard/shard_world.h"

namespace {

using testshard::FieldU16;
using testshard::FieldU32;
using testshard::ShardWorld;
namespace world = mkdata::world;

TEST(ShardStart, EveryStartingCityIsOpenGroundOfItsOwn) {
    const ShardWorld town(0x1000, world::kStartX, world::kStartY, world::kStartZ, world::kStartFacet);
    for (size_t i = 0; i < std::size(testshard::kStartingCities); ++i) {
        const testshard::StartingCityEntry& c = testshard::kStartingCities[i];
        SCOPED_TRACE(c.city);
        EXPECT_FALSE(town.Blocked(world::kStartX + c.dx, world::kStartY + c.dy));
        EXPECT_LE(std::max(std::abs(c.dx), std::abs(c.dy)), world::kWrittenRadius - 8);
        // No object of the town lies where a new character stands.
        for (const ShardWorld::Object& o : town.objects())
            EXPECT_FALSE(o.x == world::kStartX + c.dx && o.y == world::kStartY + c.dy) << o.name;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(testshard::kStartingCities[j].dx == c.dx && testshard::kStartingCities[j].dy == c.dy);
    }
    // An index the list does not hold starts on the town square.
    EXPECT_EQ(testshard::StartingCity(200).dx, 0);
    EXPECT_EQ(testshard::StartingCity(200).dy, 0);
}

TEST(ShardStart, ACreatedCharacterStandsAndLooksAsItWasMade) {
    ShardWorld w(0x1000, world::kStartX, world::kStartY, world::kStartZ, world::kStartFacet, "Brom");
    ShardWorld::Appearance look;
    look.body = mkdata::anim::kBodyHumanFemale;
    look.skinHue = 1002;
    look.hair = true;
    look.hairHue = 1102;
    look.shirtHue = 37;
    look.pantsHue = 410;
    w.Dress(look);
    const testshard::StartingCityEntry city = testshard::StartingCity(4);
    w.PlacePlayer(world::kStartX + city.dx, world::kStartY + city.dy);
    const std::vector<testshard::WireMessage> out = w.Populate();
    ASSERT_GE(out.size(), 2u);
    const auto& update = out[0];
    ASSERT_EQ(update[0], 0x20);
    EXPECT_EQ(FieldU16(update, 5), mkdata::anim::kBodyHumanFemale);
    EXPECT_EQ(FieldU16(update, 8), 0x8000 | 1002);
    EXPECT_EQ(FieldU16(update, 11), world::kStartX + city.dx);
    EXPECT_EQ(FieldU16(update, 13), world::kStartY + city.dy);
    // The town stays round its square.
    for (const ShardWorld::Object& o : w.objects()) {
        if (o.serial == ShardWorld::kGuard) {
            EXPECT_EQ(o.x, world::kStartX + 3);
        }
    }
    // What it wears, by layer: hair, shirt and pants in the hues chosen; no beard was asked for.
    const auto& incoming = out[1];
    ASSERT_EQ(incoming[0], 0x78);
    EXPECT_EQ(FieldU16(incoming, 15), 0x8000 | 1002);
    struct Worn {
        uint16_t graphic;
        uint8_t layer;
        uint16_t hue;
    };
    std::vector<Worn> worn;
    for (size_t at = 19; at + 4 <= incoming.size() && FieldU32(incoming, at) != 0;) {
        Worn piece{static_cast<uint16_t>(FieldU16(incoming, at + 4) & 0x7FFF), incoming[at + 6], 0};
        const bool hued = (FieldU16(incoming, at + 4) & 0x8000) != 0;
        if (hued) piece.hue = FieldU16(incoming, at + 7);
        worn.push_back(piece);
        at += hued ? 9 : 7;
    }
    auto hueOf = [&](uint8_t layer) -> int32_t {
        for (const Worn& piece : worn)
            if (piece.layer == layer) return piece.hue;
        return -1;
    };
    EXPECT_EQ(hueOf(mkdata::anim::kWearables[0].layer), 1102);
    EXPECT_EQ(hueOf(mkdata::anim::kWearables[1].layer), -1);
    EXPECT_EQ(hueOf(mkdata::anim::kWearables[2].layer), 37);
    EXPECT_EQ(hueOf(mkdata::anim::kWearables[3].layer), 410);
}

TEST(ShardStart, APlayerUpdateStartsTheWalkNumberingAgain) {
    ShardWorld w(0x1000, world::kStartX, world::kStartY, world::kStartZ, world::kStartFacet);
    std::string note;
    w.OnMoveRequest(2, 0, note);
    w.OnMoveRequest(2, 1, note);
    ASSERT_EQ(w.expectedSequence(), 2);
    // The client takes the update (a lift to another floor) and numbers its next step 0.
    const auto lift = w.MovePlayerToZ(w.groundZ() + 27);
    EXPECT_EQ(lift[0], 0x20);
    EXPECT_EQ(w.expectedSequence(), 0);
    EXPECT_EQ(w.OnMoveRequest(2, 0, note)[0][0], 0x22) << note;
}

}  // namespace
