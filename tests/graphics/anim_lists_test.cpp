// The animation list: frame sequences of forward, repeating and turning animations, the
// delay, leaving the list, and the hand-over of a dying mobile to its corpse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/anim_lists.h"
#include "gumps/effect_sequence.h"
#include "gumps/window_handles.h"
#include "world/draw_item.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// The animation fields are a mobile's own; the mobiles here are known to the object manager
// but stand nowhere, so re-sorting them in the draw lists does nothing.
class AnimListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        WorldLists::Reset();
        CObjectManager::startup();
    }
    void TearDown() override {
        AnimationLists::Clear();
        CObjectManager::shutdown();
        WorldLists::Reset();
    }

    static CMobile* NewMobile(uint32_t serial) { return new CMobile(serial, 400, 0); }

    // Starts an animation and collects the frames shown until it leaves the list (at most
    // `limit` steps).
    static std::vector<int> Run(CMobile& t, uint16_t frames, uint16_t repeatCount, bool repeat, int limit = 100) {
        t.actionActive = 1;
        t.action.frame = 0;
        t.action.frameCount = frames;
        t.action.repeatCount = repeatCount;
        t.action.repeat = repeat ? 1 : 0;
        t.action.repeatCounter = 0;
        t.action.backward = 0;
        AnimationLists::AddAnimation(&t);
        std::vector<int> shown{t.action.frame};
        for (int i = 0; i < limit && AnimationLists::IsOnList(&t); ++i) {
            AnimationLists::StepAnimation(&t);
            if (AnimationLists::IsOnList(&t)) shown.push_back(t.action.frame);
        }
        return shown;
    }
};

TEST_F(AnimListFixture, FrameSequences) {
    CMobile& t = *NewMobile(0x10);
    EXPECT_EQ(Run(t, 5, 1, false), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(AnimationLists::IsOnList(&t));
    EXPECT_EQ(t.animationSlot, -1);
    EXPECT_EQ(t.actionActive, 0);
    EXPECT_EQ(t.GetActionAnimation(), -1);

    EXPECT_EQ(Run(t, 3, 2, false), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(Run(t, 4, 1, true), (std::vector<int>{0, 1, 2, 3, 2, 1, 0}));
    EXPECT_FALSE(AnimationLists::IsOnList(&t));

    // A repeat count of 0 never matches the counter: the animation keeps going.
    auto endless = Run(t, 3, 0, false, 20);
    EXPECT_EQ(endless.size(), 21u);
    EXPECT_TRUE(AnimationLists::IsOnList(&t));
    EXPECT_FALSE(AnimationLists::RemoveAnimation(&t, 0));
    EXPECT_FALSE(AnimationLists::IsOnList(&t));
}

TEST_F(AnimListFixture, DelayCountsPresentedFrames) {
    for (uint16_t delay : {0, 2}) {
        CMobile& t = *NewMobile(0x10u + delay);
        t.action.frameCount = 50;
        t.action.repeatCount = 1;
        t.action.delay = delay;
        AnimationLists::AddAnimation(&t);
        std::vector<int> advancedAt;
        for (int call = 1; call <= 12; ++call) {
            const uint16_t before = t.action.frame;
            AnimationLists::StepAnimations();
            if (t.action.frame != before) advancedAt.push_back(call);
        }
        const int every = delay + 2;
        ASSERT_FALSE(advancedAt.empty());
        for (size_t i = 0; i < advancedAt.size(); ++i) EXPECT_EQ(advancedAt[i], int(i + 1) * every) << delay;
        AnimationLists::RemoveAnimation(&t, 0);
    }
}

TEST_F(AnimListFixture, AddingTwiceKeepsOneEntryAndOnlyMobilesAnimate) {
    CMobile& a = *NewMobile(0x10);
    CMobile& b = *NewMobile(0x11);
    AnimationLists::AddAnimation(&a);
    AnimationLists::AddAnimation(&b);
    AnimationLists::AddAnimation(&a);
    EXPECT_EQ(AnimationLists::Count(), 2);
    AnimationLists::RemoveAnimation(&a, 0);
    AnimationLists::RemoveAnimation(&b, 0);
    EXPECT_EQ(AnimationLists::Count(), 0);
    EXPECT_EQ(a.animationSlot, -1);

    CDynamicObj* item = new CDynamicObj(0x40000020, 0x0e00, 0);
    AnimationLists::AddAnimation(item);
    EXPECT_EQ(AnimationLists::Count(), 0);
    EXPECT_FALSE(AnimationLists::RemoveAnimation(item, 0));
}

TEST_F(AnimListFixture, DyingMobilesHandOverToTheirCorpse) {
    constexpr uint32_t kCorpse = 0x40000050;

    // The death action ends: the link resolves and the mobile is released.
    CMobile* dying = NewMobile(0x10);
    PlayDeath(dying, kCorpse, false);
    const uint32_t marked = dying->serial;
    ASSERT_EQ(marked, 0x10u | CObjectManager::kDeadMarkBit);
    ASSERT_TRUE(HasCorpseLink(kCorpse, 0));
    // An effect sequence waits for the death action; its end lets the sequence go on (and,
    // with nothing left to play, end).
    auto* waiting = new CSequence();
    waiting->repeatCount = 1;
    dying->animationSequence = WindowHandles::Of(waiting);
    AnimationLists::AddAnimation(dying);
    EXPECT_TRUE(AnimationLists::RemoveAnimation(dying, 0));
    EXPECT_EQ(CSequence::LiveCount(), 0);
    EXPECT_FALSE(HasCorpseLink(kCorpse, 0));
    EXPECT_EQ(CObjectManager::FindObject(marked), nullptr);

    // With the run flag the mobile is kept (it is being destroyed by its owner anyway).
    CMobile* kept = NewMobile(0x11);
    PlayDeath(kept, kCorpse + 1, true);
    AnimationLists::AddAnimation(kept);
    EXPECT_TRUE(AnimationLists::RemoveAnimation(kept, 1));
    EXPECT_FALSE(HasCorpseLink(kCorpse + 1, 0));
    EXPECT_EQ(CObjectManager::FindObject(kept->serial), kept);
    EXPECT_EQ(kept->dying, 0);

    // The player never hands over.
    CPlayerMobile* player = new CPlayerMobile(0x12, 400, 0);
    player->dying = 1;
    AnimationLists::AddAnimation(player);
    EXPECT_FALSE(AnimationLists::RemoveAnimation(player, 0));
    EXPECT_EQ(player->dying, 0);
    EXPECT_EQ(CObjectManager::FindObject(0x12), player);
}

TEST(RadiansToTurns256, QuarterTurnIs64) {
    EXPECT_EQ(RadiansToTurns256(float(M_PI / 2)), 64);
    EXPECT_EQ(RadiansToTurns256(0.0f), 0);
    EXPECT_EQ(RadiansToTurns256(float(M_PI)), 128);
}

}  // namespace
