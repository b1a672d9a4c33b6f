// Standing height and step checks: a table of steps from the tile (100, 100) over flat
// ground with walls, ceilings, platforms, stairs, doors and other mobiles in the way, and the
// height queries the checks read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "world/map_manager.h"
#include "world/movement.h"
#include "world/obj_pools.h"
#include "world/step_checks.h"
#include "support/world_objects_fixture.h"
#include "support/house_design_scope.h"

namespace {

using worldtest::ObjectWorld;

constexpr uint16_t kGrass = 3;
constexpr uint16_t kWater = 168;
constexpr int kWall = 0x0e00;       // blocks, 20 high
constexpr int kBeam = 0x0e01;       // blocks, 5 high
constexpr int kPlatform3 = 0x0e02;  // surface, 3 high
constexpr int kPlatform2 = 0x0e03;  // surface, 2 high
constexpr int kStairs = 0x0e04;     // surface and stair, 10 high (top counts half)
constexpr int kDoor = 0x0e05;       // blocks, a door, 20 high

// Sets up the tile kinds and a living player at (100, 100, 0) for one case. The ground is left
// out, so a test that needs it calls Ground. Objects made through Static and Mobile are kept in a
// list, which the destructor uses to release them.
class StepWorld {
public:
    StepWorld() {
        ObjectWorld::Land(kGrass, 0, 0);
        ObjectWorld::Land(kWater, kTileBlocking | 0x80, 0);
        ObjectWorld::Item(kWall, kTileBlocking, 20);
        ObjectWorld::Item(kBeam, kTileBlocking, 5);
        ObjectWorld::Item(kPlatform3, kTileSurface, 3);
        ObjectWorld::Item(kPlatform2, kTileSurface, 2);
        ObjectWorld::Item(kStairs, kTileSurface | kTileHalfHeight, 10);
        // The door matches the wall in height and blocking, so this extra flag is what lets a
        // ghost through the one and not the other.
        ObjectWorld::Item(kDoor, kTileBlocking | 0x20000000, 20);
        // The map manager's centre only: the ground is made by hand below.
        MapManager::PlaceCenter(100, 100, 0);
        player = new CPlayerMobile(1, 400, 0);
        player->direction = 0;
        // Stamina stays below its maximum because the cases with another mobile depend on it: a
        // player at full stamina would pass.
        player->maxStamina = 10;
        player->stamina = 5;
        player->PlaceInWorld(100, 100, 0);
        CObjectManager::SetPlayer(player);
    }
    // Gives up the objects and the player, then puts the map manager's centre, which is shared
    // state, back to 0.
    ~StepWorld() {
        for (CObj* o : objects) o->Release();
        player->Release();
        MapManager::PlaceCenter(0, 0, 0);
    }
    // A copy would release the same objects and player a second time.
    StepWorld(const StepWorld&) = delete;
    StepWorld& operator=(const StepWorld&) = delete;

    // Flat grass at z 0 around the start, with `land` in place of it where given.
    void Ground(std::function<void(int x, int y, uint16_t& g, int& z)> land = nullptr) {
        // The patch reaches three tiles from the start each way, enough for two queued steps and
        // the one being checked.
        for (int y = 97; y <= 103; ++y)
            for (int x = 97; x <= 103; ++x) {
                uint16_t g = kGrass;
                int z = 0;
                // The graphic and height are passed by reference, already set to grass at 0, so
                // the callback changes just the tiles it is about.
                if (land) land(x, y, g, z);
                world.view.AddFlat(g, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z));
            }
    }
    // The world keeps the object and releases it at its end; the caller must not release the
    // returned pointer.
    CObj* Static(int graphic, int x, int y, int z) {
        CObj* o = NewStaticObj(static_cast<uint16_t>(graphic));
        o->PlaceInWorld(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z));
        objects.push_back(o);
        return o;
    }
    CObj* Mobile(int x, int y, int z) {
        // The serial follows from the number of objects so far, so two mobiles in one world
        // differ.
        auto* m = new CMobile(0x50 + static_cast<uint32_t>(objects.size()), 400, 0);
        m->PlaceInWorld(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z));
        objects.push_back(m);
        return m;
    }

    // Being the first member, it exists before the constructor's body registers tiles and is
    // destroyed after the destructor's body has released the objects.
    ObjectWorld world;
    CPlayerMobile* player = nullptr;
    std::vector<CObj*> objects;
};

// Turn is an allowed move that changes the facing alone: the direction stays as asked and no
// height is written. Step may come back with another direction.
enum class Outcome { Step, Turn, Refused };

// build gets a fresh StepWorld and lays the ground itself. wantDirection is separate from
// direction because a blocked diagonal may slide to one side.
struct StepCase {
    const char* name;
    std::function<void(StepWorld&)> build;
    int direction;
    Outcome outcome;
    int wantDirection;  // Step only
    int wantZ;          // Step only
};

// North of (100, 100) is (100, 99); north-east (101, 99); east (101, 100).
const StepCase kCases[] = {
    {"flat land", [](StepWorld& w) { w.Ground(); }, 0, Outcome::Step, 0, 0},
    {"a wall",
     [](StepWorld& w) {
         w.Ground();
         w.Static(kWall, 100, 99, 0);
     },
     0, Outcome::Refused, 0, 0},
    {"blocked, but a turn",
     [](StepWorld& w) {
         w.Ground();
         // The player faces 0 and asks for 2, so turning is still possible. In the case before,
         // the player already faces the wall and nothing is left to do.
         w.Static(kWall, 101, 100, 0);
     },
     2, Outcome::Turn, 0, 0},
    {"low ceiling: a beam 15 above the ground",
     [](StepWorld& w) {
         w.Ground();
         // The gap under the beam is 15, one less than the 16 that the next case shows to be
         // enough.
         w.Static(kBeam, 100, 99, 15);
     },
     0, Outcome::Refused, 0, 0},
    {"a beam 16 above the ground leaves room",
     [](StepWorld& w) {
         w.Ground();
         w.Static(kBeam, 100, 99, 16);
     },
     0, Outcome::Step, 0, 0},
    {"+2 rule: a platform 3 high is too high",
     [](StepWorld& w) {
         w.Ground();
         w.Static(kPlatform3, 100, 99, 0);
     },
     0, Outcome::Refused, 0, 0},
    {"+2 rule: a platform 2 high is stepped onto",
     [](StepWorld& w) {
         w.Ground();
         w.Static(kPlatform2, 100, 99, 0);
     },
     0, Outcome::Step, 0, 2},
    {"stairs whose base is within reach",
     [](StepWorld& w) {
         w.Ground();
         // Stairs count half their height, 10 / 2 = 5. That is more than the 2 a plain platform
         // may rise, but the base at 0 is what has to be within reach.
         w.Static(kStairs, 100, 99, 0);
     },
     0, Outcome::Step, 0, 5},
    {"stairs whose base is out of reach",
     [](StepWorld& w) {
         w.Ground();
         // The same stairs raised by 5: now the base itself is too high, so the step is refused.
         w.Static(kStairs, 100, 99, 5);
     },
     0, Outcome::Refused, 0, 0},
    {"down to lower ground",
     [](StepWorld& w) {
         w.Ground([](int x, int y, uint16_t&, int& z) {
             // The limit holds for climbing alone: a drop of 10 passes where a rise of 3 was
             // refused.
             if (y < 100 && x >= 100) z = -10;
         });
     },
     0, Outcome::Step, 0, -10},
    {"water land blocks",
     [](StepWorld& w) {
         w.Ground([](int x, int y, uint16_t& g, int&) {
             if (x == 100 && y == 99) g = kWater;
         });
     },
     0, Outcome::Refused, 0, 0},
    {"diagonal, the west side blocked: slides east",
     [](StepWorld& w) {
         w.Ground();
         // Direction 1 lies between 0, the tile (100, 99), and 2, the tile (101, 100). With the
         // first one blocked the step becomes 2.
         w.Static(kWall, 100, 99, 0);
     },
     1, Outcome::Step, 2, 0},
    {"diagonal, the east side blocked: slides north",
     [](StepWorld& w) {
         w.Ground();
         w.Static(kWall, 101, 100, 0);
     },
     1, Outcome::Step, 0, 0},
    {"diagonal, the target blocked, both sides free: slides to direction + 1",
     [](StepWorld& w) {
         w.Ground();
         // Both sides are open here, so the case fixes the preference: 1 + 1 = 2 is taken before 1
         // - 1 = 0.
         w.Static(kWall, 101, 99, 0);
     },
     1, Outcome::Step, 2, 0},
    {"diagonal, both sides blocked: a turn",
     [](StepWorld& w) {
         w.Ground();
         // The target (101, 99) is free, yet the diagonal needs its sides as well. The player
         // faces 0 and asked for 1, so a turn remains.
         w.Static(kWall, 100, 99, 0);
         w.Static(kWall, 101, 100, 0);
     },
     1, Outcome::Turn, 0, 0},
    {"diagonal, all free", [](StepWorld& w) { w.Ground(); }, 1, Outcome::Step, 1, 0},
    {"a closed door stops the living",
     [](StepWorld& w) {
         w.Ground();
         w.Static(kDoor, 100, 99, 0);
     },
     0, Outcome::Refused, 0, 0},
    {"a ghost walks through the door",
     [](StepWorld& w) {
         w.Ground();
         w.Static(kDoor, 100, 99, 0);
         w.player->SetDeadFlag(1);
     },
     0, Outcome::Step, 0, 0},
    {"a ghost still meets walls",
     [](StepWorld& w) {
         w.Ground();
         w.Static(kWall, 100, 99, 0);
         w.player->SetDeadFlag(1);
     },
     0, Outcome::Refused, 0, 0},
    {"another mobile blocks a tired player",
     [](StepWorld& w) {
         w.Ground();
         w.Mobile(100, 99, 0);
     },
     0, Outcome::Refused, 0, 0},
    {"at full stamina the player passes",
     [](StepWorld& w) {
         w.Ground();
         w.Mobile(100, 99, 0);
         // This equals maxStamina; with the 5 from the set-up the same mobile blocks.
         w.player->stamina = 10;
     },
     0, Outcome::Step, 0, 0},
    {"a dead mobile never blocks",
     [](StepWorld& w) {
         w.Ground();
         w.Mobile(100, 99, 0)->direction = 0;
         // Mobile has just added the new object to the list, so it is the last one there.
         static_cast<CMobile*>(w.objects.back())->SetDeadFlag(1);
     },
     0, Outcome::Step, 0, 0},
};

TEST(StepChecks, StepsFromFlatGround) {
    for (const StepCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new world, so its objects, stamina and dead flag do not reach the next
        // one.
        StepWorld world;
        c.build(world);
        int32_t direction = c.direction;
        // No case expects this height, so finding it afterwards proves that CheckStep did not
        // write one.
        int32_t z = 999;
        const bool allowed = Movement::CheckStep(&direction, &z, Movement::StepCheck::Full);
        switch (c.outcome) {
        case Outcome::Step:
            EXPECT_TRUE(allowed);
            EXPECT_EQ(direction, c.wantDirection);
            EXPECT_EQ(z, c.wantZ);
            break;
        case Outcome::Turn:
            EXPECT_TRUE(allowed);
            EXPECT_EQ(direction, c.direction);
            EXPECT_EQ(z, 999) << "a turn has no new height";
            break;
        case Outcome::Refused: EXPECT_FALSE(allowed); break;
        }
    }
}

TEST(StepChecks, TurnOnlyChecksAllowAnyNewDirection) {
    StepWorld world;
    int32_t direction = 0, z = 0;
    // The player faces 0, so asking for 0 is no turn and fails, while 3 is one and passes. No
    // ground was laid: the tiles do not matter to this check.
    EXPECT_FALSE(Movement::CheckStep(&direction, &z, Movement::StepCheck::TurnOnly));
    direction = 3;
    EXPECT_TRUE(Movement::CheckStep(&direction, &z, Movement::StepCheck::TurnOnly));
}

TEST(StepChecks, UnacknowledgedStepsMoveTheStart) {
    StepWorld world;
    world.Ground();
    world.Static(kWall, 100, 97, 0);
    // A queued move north the server has not answered yet.
    WalkQueue& queue = Movement::Queue();
    // The queue is shared state, so it is emptied before use and again at the end.
    queue.Reset();
    WalkQueueEntry north;
    // The facing before equals the direction, which makes the entry a step and not a turn.
    north.direction = north.facingBefore = 0;
    queue.entries[queue.count++] = north;
    // From (100, 99) north is (100, 98): free. Two steps ahead it meets the wall.
    int32_t direction = 0, z = 0;
    EXPECT_TRUE(Movement::CheckStep(&direction, &z, Movement::StepCheck::Full));
    queue.entries[queue.count++] = north;
    EXPECT_FALSE(Movement::CheckStep(&direction, &z, Movement::StepCheck::Full));
    // An acknowledged step is where the check starts already: only the other one counts.
    queue.entries[0].acknowledged = 1;
    // One entry is pending again, so the check runs from (100, 99) to (100, 98) and does not reach
    // the wall at y 97.
    EXPECT_TRUE(Movement::CheckStep(&direction, &z, Movement::StepCheck::Full));
    queue.Reset();
}

TEST(StepChecks, WalkModes) {
    StepWorld world;
    EXPECT_EQ(Movement::GetWalkMode(), WalkMode::Normal);
    world.player->graphic = 987;
    EXPECT_EQ(Movement::GetWalkMode(), WalkMode::Ghost);
    // No privileged mode: a ghost body walks as a ghost whatever else holds.
    world.player->graphic = 0x190;
    EXPECT_EQ(Movement::GetWalkMode(), WalkMode::Normal);
    // With this graphic in layer 25 the player's mode becomes Water. The link is made by hand in
    // both directions, from mount to player and from player to layer.
    CDynamicObj* mount = NewDynamicObj(0x40000100, 0x3EB3, 0);
    mount->container = world.player;
    world.player->layers[25] = mount;
    EXPECT_EQ(Movement::GetWalkMode(), WalkMode::Water);
    // The mount is still in place, so this shows that being dead outranks it.
    world.player->SetDeadFlag(1);
    EXPECT_EQ(Movement::GetWalkMode(), WalkMode::Ghost);
    // Both links are cut before the release, so that the player does not keep a pointer to the
    // mount when the world releases him.
    world.player->layers[25] = nullptr;
    mount->container = nullptr;
    mount->Release();
}

TEST(StepChecks, SurfacesOfATileAreListedWithTheirKinds) {
    StepWorld world;
    world.Ground();
    world.Static(kStairs, 100, 99, 0);
    world.Static(kWall, 100, 99, 10);
    TileSurfaceEntry entries[Movement::kMaxSurfaces];
    // The land comes first, then the stairs with half of 10 as their top, then the wall, which
    // stands at 10 and is 20 high, so its top is 30.
    const int32_t n = Movement::CollectTileSurfaces(entries, 100, 99, WalkMode::Normal);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(entries[0].kind, 7) << "passable land: block, surface and stair";
    EXPECT_EQ(entries[1].kind, 7) << "a surface with the half-height flag";
    EXPECT_EQ(entries[1].top, 5);
    EXPECT_EQ(entries[2].kind, 1);
    EXPECT_EQ(entries[2].top, 30);
    EXPECT_EQ(Movement::CollectTileSurfaces(entries, 100, 99, WalkMode::Water), 1) << "water mode lists only water";
}

TEST(StepChecks, TheStandingHeightWhileDesigningAHouseIsTheGivenHeight) {
    StepWorld world;
    qxtest::DesigningHouse designing;
    ASSERT_TRUE(HouseDesign::IsActive());
    int32_t z = 0;
    // No ground was laid and z starts at 0, so the 7 can come only from the height passed in.
    EXPECT_TRUE(Movement::FindStandingZ(50, 50, 7, 0, &z));
    EXPECT_EQ(z, 7);
}

TEST(StepChecks, HeightsInsideASlopedTile) {
    // Opposite corners are 0 and 20, the other two 10. The midpoint of an edge is the mean of its
    // ends: (0 + 10) / 2 = 5 and (10 + 20) / 2 = 15.
    const int8_t corners[4] = {0, 10, 20, 10};
    EXPECT_EQ(GetZVal(corners, true, 0, 0), 10);
    EXPECT_EQ(GetZVal(corners, true, 2, 0), 5) << "north edge midpoint";
    EXPECT_EQ(GetZVal(corners, true, 2, 1), 10) << "the east corner";
    EXPECT_EQ(GetZVal(corners, true, 1, 3), 15);
    EXPECT_EQ(GetZVal(corners, false, 2, 4), 15);
}

}  // namespace
