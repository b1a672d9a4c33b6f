// Animation selection: record numbers and frames of mobiles, equipment and corpses.
#include <gtest/gtest.h>

#include "anim_test_support.h"
#include "core/random.h"
#include "world/anim_select.h"

using namespace animtest;

namespace {

// Checks which record, frame, file set and action the selection functions give for living mobiles,
// their equipment and corpses. Each test first builds a ScopedAnimWorld, which resets the body
// tables, turns both features off and loads the remap texts it is given; everything else a test
// sets up must come after that. Most tests then run a table of cases through SelectMobileAnimation
// or SelectCorpseAnimation and compare the result with record numbers worked out by hand. In those
// numbers an action spans five records, one for each direction index. The action is passed by
// pointer and written back, so it is both input and result.
struct MoveCase {
    const char* name;
    // The body to draw, which may differ from facts.ownBody: the mounted rider's equipment asks
    // for 430 with the facts of wearer 400, giving 35000 + 30 x 175 + 25 x 5 = 40375.
    int32_t body;
    int32_t direction;
    // Wraps round within the chosen action: while walking, counter 17 gives frame 8 and 18 gives 0
    // again, and in a mounted walk counter 6 gives frame 2.
    int32_t frameCounter;
    bool running;
    MobileAnimFacts facts;
    int32_t wantRecord;
    int32_t wantFrame;
    // The action written back through the pointer, not only the one implied by the record.
    int32_t wantAction;
};

MobileAnimFacts Moving() {
    MobileAnimFacts f;
    f.ownBody = 400;
    f.moving = true;
    return f;
}

TEST(SelectMobileAnimation, MovementGroups) {
    ScopedAnimWorld world;
    MobileAnimFacts walking = Moving();
    MobileAnimFacts twoHanded = Moving();
    twoHanded.layer2Anim = 611;  // not on the carry list
    MobileAnimFacts carried = Moving();
    carried.layer2Anim = 576;  // on the carry list
    MobileAnimFacts standing;
    standing.ownBody = 400;
    MobileAnimFacts war = standing;
    war.warMode = true;
    // Copied from war, so own body 400 and war mode stay set; the layer 1 weapon alone moves the
    // idle action from 7 to 8.
    MobileAnimFacts warStance = war;
    warStance.layer1Anim = 611;
    // Death outweighs war mode: the same facts give action 7 without this flag and the plain
    // stand, 4, with it.
    MobileAnimFacts warDead = war;
    warDead.dead = true;
    MobileAnimFacts mounted = standing;
    mounted.hasMount = true;
    // Moving and mounted together; the running argument alone then separates action 23 from 24.
    MobileAnimFacts mountedMoving = walking;
    mountedMoving.hasMount = true;
    MobileAnimFacts warWalking = walking;
    warWalking.warMode = true;
    MobileAnimFacts torch = standing;
    torch.layer2Anim = 500;
    // The torch is drawn as body 500, the same number as layer2Anim, while the facts belong to its
    // wearer. Idle, it uses action 0 of its own body instead of the wearer's stand, 4.
    torch.layer2LightSource = true;
    // Also used for bodies 4, 791 and 150, where only the movement matters: the expected records
    // follow the layout of the body drawn, not that of own body 1.
    MobileAnimFacts creatureWalking;
    creatureWalking.ownBody = 1;
    creatureWalking.moving = true;

    const MoveCase cases[] = {
        // Human 400 walking north unarmed: 35000 + 0 x 175 + 0 x 5 + 3.
        {"walk north", 400, 0, 0, false, walking, 35003, 0, 0},
        {"run north-east, two-handed weapon not carried", 400, 1, 0, true, twoHanded, 35000 + 3 * 5 + 2, 0, 3},
        {"run with a carried weapon", 400, 1, 0, true, carried, 35000 + 2 * 5 + 2, 0, 2},
        {"walk holding a weapon", 400, 4, 0, false, twoHanded, 35000 + 1 * 5 + 1, 0, 1},
        {"frame counter 17 walking", 400, 3, 17, false, walking, 35000, 8, 0},
        {"frame counter 18 walking", 400, 3, 18, false, walking, 35000, 0, 0},
        {"stand", 400, 7, 5, false, standing, 35000 + 4 * 5 + 4, 0, 4},
        {"female stands", 401, 3, 0, false, standing, 35175 + 4 * 5, 0, 4},
        {"war idle", 400, 3, 0, false, war, 35000 + 7 * 5, 0, 7},
        {"war stance weapon", 400, 3, 0, false, warStance, 35000 + 8 * 5, 0, 8},
        {"dead in war mode stands", 400, 3, 0, false, warDead, 35000 + 4 * 5, 0, 4},
        {"war walk", 400, 3, 0, false, warWalking, 35000 + 15 * 5, 0, 15},
        {"mounted idle", 400, 3, 0, false, mounted, 35000 + 25 * 5, 0, 25},
        {"mounted walk", 400, 3, 6, false, mountedMoving, 35000 + 23 * 5, 2, 23},
        {"mounted run", 400, 3, 6, true, mountedMoving, 35000 + 24 * 5, 2, 24},
        // Equipment follows the wearer's state; a torch's own frames use the torch groups.
        {"equipment of a mounted rider", 430, 3, 0, false, mounted, 35000 + 30 * 175 + 25 * 5, 0, 25},
        {"torch idle", 500, 3, 12, false, torch, 35000 + 100 * 175, 3, 0},
        // Monster 1 standing outside set C: 0 + 110 + 1 x 5 + index.
        {"monster idle", 1, 3, 9, false, MobileAnimFacts{}, 110 + 5, 0, 1},
        {"monster walk", 1, 5, 3, false, creatureWalking, 110 + 2, 3, 0},
        {"set-C monster idle", 13, 3, 7, false, MobileAnimFacts{}, 13 * 110 + 40, 2, 8},
        {"set-D monster runs", 4, 3, 0, true, creatureWalking, 4 * 110 + 95, 0, 19},
        {"animal idle", 791, 3, 0, false, MobileAnimFacts{}, 22000 + 591 * 65 + 10, 0, 2},
        {"animal runs", 791, 2, 6, true, creatureWalking, 22000 + 591 * 65 + 5 + 1, 2, 1},
        {"set-A animal uses the monster layout", 5, 3, 0, false, MobileAnimFacts{}, 5 * 110 + 5, 0, 1},
        {"sea creature idle", 150, 3, 0, false, MobileAnimFacts{}, 150 * 110 + 10, 0, 2},
        {"sea creature runs", 150, 3, 0, true, creatureWalking, 150 * 110 + 5, 0, 1},
    };
    for (const MoveCase& c : cases) {
        // No case expects 99, so a selection that failed to store its action would be noticed.
        int32_t action = 99;
        // The fourth argument, -1, names no frame, so action and frame come from the facts and the
        // counter. The tests of given actions pass a frame number here.
        AnimSelection s =
            SelectMobileAnimation(c.body, c.direction, c.frameCounter, -1, &action, 0, c.running, &c.facts);
        EXPECT_EQ(s.record, c.wantRecord) << c.name;
        EXPECT_EQ(s.frame, c.wantFrame) << c.name;
        EXPECT_EQ(action, c.wantAction) << c.name;
        // The world has no body conversions loaded and both features off, so the base set is the
        // only possible answer.
        EXPECT_EQ(s.fileSet, 0) << c.name;
    }
}

TEST(SelectMobileAnimation, BodyZeroAndDirectionIndexes) {
    ScopedAnimWorld world;
    int32_t action = 3;
    // Body 0 gives record 0 and frame 0 whatever the direction, counter or action, and needs no
    // facts.
    AnimSelection s = SelectMobileAnimation(0, 2, 5, -1, &action, 0, false, nullptr);
    EXPECT_EQ(s.record, 0);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.body, 0);
    // Eight directions share five indexes: 0 and 6 use index 3, 1 and 5 use 2, 2 and 4 use 1.
    // Mirroring tells the two of a pair apart, while 3 and 7 have an index to themselves.
    const int32_t index[8] = {3, 2, 1, 0, 1, 2, 3, 4};
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(AnimDirectionIndex(d), index[d]);
        EXPECT_EQ(AnimMirrorOf(d), d <= 2 ? AnimMirror::Yes : AnimMirror::No);
    }
}

struct ActionCase {
    const char* name;
    int32_t body;
    int32_t action;
    // Added to the action: 7 with offset 2 must give the record of action 9.
    int32_t offset;
    int32_t wantAction;  // the action in the record
    int32_t wantFrame;
};

TEST(SelectMobileAnimation, ActionsOnTheirOwnBodies) {
    ScopedAnimWorld world;
    const ActionCase cases[] = {
        {"human action", 400, 9, 0, 9, 4},
        {"action offset adds", 400, 7, 2, 9, 4},
        {"action 40 on a human", 400, 40, 0, 0, 0},
        {"action 12 on a monster without it", 1, 12, 0, 4, 4},
        {"action 12 on a monster with it", 4, 12, 0, 12, 4},
        {"humans have action 12", 400, 12, 0, 12, 4},
        {"monster action above 21", 1, 25, 0, 1, 4},
        {"animal action above 12", 791, 15, 0, 2, 4},
        {"sea creature action above 8", 150, 9, 0, 2, 4},
        {"set E: 4 becomes 5", 782, 4, 0, 5, 4},
        {"set G: 9 becomes 4", 22, 9, 0, 4, 4},
        {"set G: 20 becomes 1", 22, 20, 0, 1, 4},
        {"set F: 11 becomes 17", 8, 11, 0, 17, 4},
        {"set I: 21 becomes 10", 12, 21, 0, 10, 4},
        {"set J: 5 becomes 4", 5, 5, 0, 4, 4},
        {"set A: 10 becomes 18", 6, 10, 0, 18, 4},
        {"set A: 8 becomes 2", 6, 8, 0, 2, 4},
        {"set A: 3 becomes 1", 6, 3, 0, 1, 4},
        {"set B: mapped as a monster drawn as an animal", 206, 4, 0, 5, 4},
    };
    for (const ActionCase& c : cases) {
        // A fresh copy for each call, because the selection may overwrite it with the mapped
        // action.
        int32_t action = c.action;
        AnimSelection s = SelectMobileAnimation(c.body, 3, 0, 4, &action, c.offset, false, nullptr);
        // Re-derive the record of the expected action in the body's own layout.
        int32_t stand = 0;
        // Same body, direction and frame as the call above, so the two records differ by the
        // action alone. For body 8, action 11 becomes 17 and must lie 17 x 5 = 85 records higher.
        AnimSelection zero = SelectMobileAnimation(c.body, 3, 0, 4, &stand, 0, false, nullptr);
        // zero uses action 0 (+ possible mapping of 0, which is 0 everywhere): its record is the
        // body's base + index; the wanted record lies wantAction x 5 above it.
        EXPECT_EQ(s.record, zero.record + c.wantAction * 5) << c.name;
        // The frame passed in, 4, is kept even when the action is mapped to another; only action
        // 40 on a human falls back to frame 0 as well.
        EXPECT_EQ(s.frame, c.wantFrame) << c.name;
    }
}

TEST(SelectMobileAnimation, SetAChoosesRandomlyBetweenFiveAndSix) {
    ScopedAnimWorld world;
    int32_t zeroAction = 0;
    // Taken before seeding, so that nothing this call might draw can shift the sequence compared
    // below.
    const int32_t base = SelectMobileAnimation(6, 3, 0, 0, &zeroAction, 0, false, nullptr).record;
    // A second generator with the same seed predicts the draws of the shared one. This holds only
    // while each selection below draws exactly one number.
    LinearRandom mirror;
    SeedRandom(7);
    mirror.Seed(7);
    for (int i = 0; i < 6; ++i) {
        int32_t action = 5;
        AnimSelection s = SelectMobileAnimation(6, 3, 0, 0, &action, 0, false, nullptr);
        // An odd draw gives action 5, an even one 6.
        const int expected = (mirror.Next() % 0x8000) & 1 ? 5 : 6;
        EXPECT_EQ(s.record, base + expected * 5) << i;
    }
}

TEST(SelectMobileAnimation, RemappedBodiesMapActionsAcrossKinds) {
    // Monster 2 drawn as human 400; monster 3 drawn as animal 200; animal 791 drawn as monster 1.
    ScopedAnimWorld world({{ArtTableId::Body, "2 {400} 0\n3 {200} 33\n791 {1} 0\n"}});
    struct Case {
        int32_t body, action, wantRecordAction, wantStored;
        // First record of the body drawn after the remap, not of the body asked for: body 3 with
        // action 2 becomes animal 200 with action 8, record 22000 + 40 = 22040.
        int32_t baseRecord;
    } cases[] = {
        {2, 1, 4, 4, 35000}, {2, 2, 21, 21, 35000}, {2, 25, 4, 4, 35000},  // above 21 (kept by the human kind's limits)
        {3, 2, 8, 8, 22000}, {3, 11, 3, 3, 22000},  {791, 3, 11, 11, 110},
        {791, 8, 2, 2, 110}, {791, 12, 1, 1, 110},  // 12 is missing on monster 1: 4 first, then mapped to 1
    };
    for (const Case& c : cases) {
        int32_t action = c.action;
        AnimSelection s = SelectMobileAnimation(c.body, 3, 0, 2, &action, 0, false, nullptr);
        EXPECT_EQ(s.record, c.baseRecord + c.wantRecordAction * 5) << c.body << " action " << c.action;
        // The caller gets the mapped action back, in the numbering of the body drawn.
        EXPECT_EQ(action, c.wantStored) << c.body << " action " << c.action;
    }
}

TEST(SelectMobileAnimation, PerKindActionRemapTables) {
    // Humans: 9 -> 30 (no further limits); monsters: 5 -> 30 (then the monster limit gives 1).
    ScopedAnimWorld world({{ArtTableId::Anim2, "9 {30} 0\n"}, {ArtTableId::Anim3, "5 {30} 0\n"}});
    int32_t action = 9;
    EXPECT_EQ(SelectMobileAnimation(400, 3, 0, 1, &action, 0, false, nullptr).record, 35000 + 30 * 5);
    // Set again because the previous call may have changed it.
    action = 5;
    EXPECT_EQ(SelectMobileAnimation(1, 3, 0, 1, &action, 0, false, nullptr).record, 110 + 1 * 5);
}

TEST(SelectMobileAnimation, OptionalFileSets) {
    ScopedAnimWorld world;
    // Each line gives a body, its entry in the first set and its entry in the second, with -1 for
    // none. It must be loaded after the world is built, since building clears the conversions.
    BodyConv::LoadFromText("400 12 -1\n1 -1 70\n");
    MobileAnimFacts walking = Moving();
    int32_t action = 0;
    AnimSelection s = SelectMobileAnimation(400, 3, 0, -1, &action, 0, false, &walking);
    EXPECT_EQ(s.fileSet, 0);
    EXPECT_EQ(s.record, 35000);

    // Takes effect at the next selection without reloading the conversions. The flag is static,
    // but the next ScopedAnimWorld turns it off again.
    ScopedAnimWorld::featureOne = true;
    s = SelectMobileAnimation(400, 3, 0, -1, &action, 0, false, &walking);
    EXPECT_EQ(s.fileSet, 1);
    EXPECT_EQ(s.body, 12);
    // The kind and layout still come from body 400; the record body is the set entry.
    EXPECT_EQ(s.record, 35000 + (12 - 400) * 175);

    s = SelectMobileAnimation(1, 3, 0, -1, &action, 0, false, nullptr);
    EXPECT_EQ(s.fileSet, 0);  // the second set needs feature 2
    ScopedAnimWorld::featureTwo = true;
    s = SelectMobileAnimation(1, 3, 0, -1, &action, 0, false, nullptr);
    EXPECT_EQ(s.fileSet, 2);
    // Unlike the first case, an idle monster: entry 70 in the 110-record layout plus action 1, so
    // 7700 + 5 = 7705.
    EXPECT_EQ(s.record, 70 * 110 + 5);
}

TEST(SelectCorpseAnimation, DeathFramesByKind) {
    ScopedAnimWorld world;
    struct Case {
        const char* name;
        // Bit 0x80 of the direction picks the other fall and the low bits stay the direction. For
        // humans and monsters that is the next action, five records on (35106 to 35111); for
        // animals it is action 12 instead of 8, twenty records on.
        int32_t body, direction, record, frame;
    } cases[] = {
        // (400 x 35 - 6979) x 5 + 1 = 35106.
        {"human facing south", 400, 4, 35106, 5},
        {"human, fall variant", 400, 4 | 0x80, 35111, 5},
        {"monster", 1, 3, (1 * 22 + 2) * 5, 3},
        {"monster, fall variant", 1, 3 | 0x80, (1 * 22 + 3) * 5, 3},
        {"animal", 791, 3, 22000 + 591 * 65 + 8 * 5, 5},
        {"animal, fall variant", 791, 3 | 0x80, 22000 + 591 * 65 + 12 * 5, 5},
        {"sea creature", 150, 6, 150 * 110 + 40 + 3, 5},
        {"set-A animal uses the monster rule", 6, 3, (6 * 22 + 2) * 5, 3},
        {"set-B monster uses the animal record", 206, 3, 206 * 65 + 9040, 5},
        {"set-H monster uses the human record", 574, 3, (574 * 35 - 6979) * 5, 5},
    };
    for (const Case& c : cases) {
        AnimSelection s = SelectCorpseAnimation(c.body, c.direction);
        EXPECT_EQ(s.record, c.record) << c.name;
        // The monster rule ends on frame 3, the human, animal and sea creature rules on frame 5.
        EXPECT_EQ(s.frame, c.frame) << c.name;
    }
}

TEST(SelectCorpseAnimation, UsesTheCorpseRemapNotTheBodyRemap) {
    // Both tables remap body 1, to different humans, so the record shows which was used: 401 gives
    // (14035 - 6979) x 5 = 35280, while 400 would give 35105.
    ScopedAnimWorld world({{ArtTableId::Body, "1 {400} 0\n"}, {ArtTableId::Corpse, "1 {401} 0\n"}});
    AnimSelection s = SelectCorpseAnimation(1, 3);
    EXPECT_EQ(s.record, (401 * 35 - 6979) * 5);
}

}  // namespace
