// A crowded town as the running client meets it: the whole program on a generated install
// (SDL's dummy video driver) against the loopback test shard, whose crowd (brought by a spoken
// word) walks, fights and talks round the player while its items come and go, in and out of
// the update range.
//
// The client keeps exactly what the shard's view of it says it has: held still, the crowd's
// walkers and lying items on the client's map are the ones the shard has sent and not taken
// back; taken away, nothing of it stays (no object the shard deleted lingers). In the middle of
// it all the player still walks: the step the user asks for is sent and accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/events_translate.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_crowd.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using testshard::ShardCrowd;
using testshard::TestShard;

constexpr auto kLimit = std::chrono::seconds(120);
constexpr uint32_t kMobiles = 40;
constexpr uint32_t kItems = 300;

// The crowd's serials on the client's map (walkers and what lies on the ground), sorted.
std::vector<uint32_t> CrowdOnMap() {
    std::vector<uint32_t> out;
    for (CObj* o = WorldLists::placed.head; o != nullptr; o = o->placedNext) {
        if (!o->IsDynamic()) continue;
        const uint32_t serial = static_cast<CDynamicObj*>(o)->serial;
        if (ShardCrowd::Owns(serial)) out.push_back(serial);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every crowd object the client keeps, placed, worn or contained.
int32_t CrowdKept() {
    int32_t n = 0;
    for (CDynamicObj* o = WorldLists::dynamic.head; o != nullptr; o = o->dynNext)
        if (ShardCrowd::Owns(o->serial & 0x7FFFFFFF)) ++n;
    return n;
}

int32_t CrowdMobiles() {
    int32_t n = 0;
    for (CMobile* m = WorldLists::mobiles.head; m != nullptr; m = m->mobNext)
        if (ShardCrowd::Owns(m->serial)) ++n;
    return n;
}

class LiveCrowd : public qxtest::ClientOnShard {
protected:
    size_t AcceptedWalks() const {
        size_t n = 0;
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.game && m.id == 0x02 && m.note.find("accepted") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(LiveCrowd, TheClientKeepsWhatTheShardsViewSaysAndStillWalks) {
    qxtest::DummySdlVideo video;
    testshard::ShardOptions options = TesterShard();
    options.crowdMobiles = kMobiles;
    options.crowdItems = kItems;
    StartShard(options, 120000);
    qxtest::Scenario s;
    bool timedOut = false;
    int32_t baseline = -1;
    int32_t mostKept = 0, mostMobiles = 0;
    size_t walksBefore = 0;
    uint64_t stepsSeen = 0;
    std::vector<uint32_t> shardSent, clientHas;
    int32_t keptAfterEnd = -1, dynamicAfterEnd = -1;
    bool walked = false;
    bool held = false;
    // South-east of the player, who stands in the middle of the game area: the right button
    // held there walks east.
    const qxtest::Point walkTo{320 + 100, 240 + 100};

    s.CaptureFrames();
    s.EachPass([&] {
        mostKept = std::max(mostKept, CrowdKept());
        mostMobiles = std::max(mostMobiles, CrowdMobiles());
    });
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }));
    s.Step("the town as it is", qxtest::Frames(5));
    s.RoundTrip();
    s.Step("bring the crowd", qxtest::Now(), [&] {
        baseline = WorldLists::dynamic.count;
        qxtest::Say(TestShard::kCrowdWord);
    });
    s.Step("the crowd round the player",
           qxtest::Network("the shard's crowd walking and the client holding some of it", [&] {
               return shard->Crowd().running && shard->Crowd().steps >= kMobiles && CrowdMobiles() > 0;
           }));
    s.Step("walk east in the crowd", qxtest::Frames(2), [&] {
        walksBefore = AcceptedWalks();
        qxp::TranslateMouseMove(walkTo.x, walkTo.y);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, walkTo.x, walkTo.y);
        held = true;
    });
    s.Step("a step accepted",
           qxtest::Network("an accepted walk while the crowd goes on",
                           [&] {
                               qxp::TranslateMouseMove(walkTo.x, walkTo.y);
                               return AcceptedWalks() > walksBefore;
                           }),
           [&] {
               qxp::TranslateMouseButton(qxp::MouseButton::Right, false, walkTo.x, walkTo.y);
               held = false;
               walked = true;
           });
    // Everything of the walk (its last steps and their answers) is over on both sides.
    s.Step("the walk ends", qxtest::Frames(20));
    s.RoundTrip();
    s.Step("more of the crowd",
           qxtest::Network("two more seconds of crowd steps", [&] { return shard->Crowd().steps >= 3 * kMobiles; }),
           [&] {
               stepsSeen = shard->Crowd().steps;
               qxtest::Say(TestShard::kHushWord);
           });
    s.Step("the crowd held", qxtest::Network("the shard holding its crowd", [&] { return shard->Crowd().held; }));
    s.RoundTrip();
    s.Step("compare", qxtest::Now(), [&] {
        shardSent = shard->Crowd().sent;
        std::sort(shardSent.begin(), shardSent.end());
        clientHas = CrowdOnMap();
        qxtest::Say(TestShard::kCrowdWord);
    });
    s.Step("the crowd goes",
           qxtest::Network("the shard took its crowd away", [&] { return shard->Crowd().ends == 1; }));
    s.RoundTrip();
    s.Step("after the crowd", qxtest::Frames(2), [&] {
        keptAfterEnd = CrowdKept();
        dynamicAfterEnd = WorldLists::dynamic.count;
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    if (held) qxp::TranslateMouseButton(qxp::MouseButton::Right, false, walkTo.x, walkTo.y);

    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(walked);
    EXPECT_GE(stepsSeen, 3u * kMobiles);
    // Some of the crowd stood outside the update range all along: never all of it at once.
    EXPECT_GT(mostMobiles, 0);
    EXPECT_LT(mostMobiles, static_cast<int32_t>(kMobiles));
    // Walkers, their shirts, the items and the chests: the client never kept more than that.
    EXPECT_LE(mostKept, static_cast<int32_t>(2 * kMobiles + kItems + ShardCrowd::kChests));
    // Held still, the client's map holds the crowd the shard's view says it sent.
    EXPECT_FALSE(shardSent.empty());
    EXPECT_EQ(clientHas, shardSent);
    // Taken away, nothing of the crowd stays, and the town is as it was.
    EXPECT_EQ(keptAfterEnd, 0);
    EXPECT_EQ(dynamicAfterEnd, baseline);
}

}  // namespace
