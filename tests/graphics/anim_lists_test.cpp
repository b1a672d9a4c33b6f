// The animation list: frame sequences of forward, repeating and turning animations, the
// delay, and leaving the list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/anim_lists.h"
#include "graphics/draw_item.h"
#include "graphics/pending_services.h"

namespace {

class AnimatedThing : public CDrawItem {
public:
    explicit AnimatedThing(bool player = false) : player_(player) {}
    void Release() override {}
    void Draw(const ScreenRect&) override {}
    void ComputeBounds() override {}
    bool IsPlayer() const override { return player_; }
    ObjectAnimation anim;

private:
    bool player_;
};

class AnimListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pendingsvc::Reset();
        pendingsvc::Get().objectAnimation = [](CDrawItem* o) { return &static_cast<AnimatedThing*>(o)->anim; };
    }
    void TearDown() override {
        AnimationLists::Clear();
        pendingsvc::Reset();
    }

    // Starts an animation and collects the frames shown until it leaves the list (at most
    // `limit` steps).
    static std::vector<int> Run(AnimatedThing& t, uint16_t frames, uint16_t repeatCount, bool repeat, int limit = 100) {
        t.anim.actionActive = true;
        t.anim.frame = 0;
        t.anim.frameCount = frames;
        t.anim.repeatCount = repeatCount;
        t.anim.repeat = repeat ? 1 : 0;
        t.anim.repeatCounter = 0;
        t.anim.backward = 0;
        AnimationLists::AddAnimation(&t);
        std::vector<int> shown{t.anim.frame};
        for (int i = 0; i < limit && AnimationLists::IsOnList(&t); ++i) {
            AnimationLists::StepAnimation(&t);
            if (AnimationLists::IsOnList(&t)) shown.push_back(t.anim.frame);
        }
        return shown;
    }
};

TEST_F(AnimListFixture, FrameSequences) {
    AnimatedThing t;
    EXPECT_EQ(Run(t, 5, 1, false), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(AnimationLists::IsOnList(&t));
    EXPECT_EQ(t.anim.listFlag, -1);
    EXPECT_FALSE(t.anim.actionActive);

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
        AnimatedThing t;
        t.anim.frameCount = 50;
        t.anim.repeatCount = 1;
        t.anim.delay = delay;
        AnimationLists::AddAnimation(&t);
        std::vector<int> advancedAt;
        for (int call = 1; call <= 12; ++call) {
            const uint16_t before = t.anim.frame;
            AnimationLists::StepAnimations();
            if (t.anim.frame != before) advancedAt.push_back(call);
        }
        const int every = delay + 2;
        ASSERT_FALSE(advancedAt.empty());
        for (size_t i = 0; i < advancedAt.size(); ++i) EXPECT_EQ(advancedAt[i], int(i + 1) * every) << delay;
        AnimationLists::RemoveAnimation(&t, 0);
    }
}

TEST_F(AnimListFixture, AddingTwiceKeepsOneEntry) {
    AnimatedThing a, b;
    AnimationLists::AddAnimation(&a);
    AnimationLists::AddAnimation(&b);
    AnimationLists::AddAnimation(&a);
    EXPECT_EQ(AnimationLists::Count(), 2);
    AnimationLists::RemoveAnimation(&a, 0);
    AnimationLists::RemoveAnimation(&b, 0);
    EXPECT_EQ(AnimationLists::Count(), 0);
    EXPECT_EQ(a.anim.listFlag, -1);
}

TEST_F(AnimListFixture, DyingObjectsGoToTheirCorpseLink) {
    std::vector<std::pair<CDrawItem*, int32_t>> handed;
    pendingsvc::Get().handToCorpseLink = [&](CDrawItem* o, int32_t run) { handed.push_back({o, run}); };
    int released = 0;
    pendingsvc::Get().releaseEffectSequence = [&](CDrawItem*) { ++released; };

    AnimatedThing dying;
    dying.anim.dying = true;
    dying.anim.sequence = &dying;  // any attached sequence
    AnimationLists::AddAnimation(&dying);
    EXPECT_TRUE(AnimationLists::RemoveAnimation(&dying, 1));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(dying.anim.sequence, nullptr);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].first, &dying);
    EXPECT_EQ(handed[0].second, 1);
    EXPECT_FALSE(dying.anim.dying);

    AnimatedThing player(true);
    player.anim.dying = true;
    AnimationLists::AddAnimation(&player);
    EXPECT_FALSE(AnimationLists::RemoveAnimation(&player, 0));
    EXPECT_FALSE(player.anim.dying);
    EXPECT_EQ(handed.size(), 1u);
}

TEST(RadiansToTurns256, QuarterTurnIs64) {
    EXPECT_EQ(RadiansToTurns256(float(M_PI / 2)), 64);
    EXPECT_EQ(RadiansToTurns256(0.0f), 0);
    EXPECT_EQ(RadiansToTurns256(float(M_PI)), 128);
}

}  // namespace
