// A fight in the running client: the whole program starts on a generated install (SDL's dummy
// video, the sound device in manual-step mode) against the loopback test shard, with the
// town standing still. Everything goes through the window procedure and is read through the
// real managers: war mode from the window's command, the guard drawn in its notoriety hue once
// the pointer rests on it at war (and not in peace), a double click on it that attacks, the
// shard's swings heard where they happen, its hits going down, and its fall leaving a corpse.
// The guard is innocent, so the double click first asks in a Yes/No box: No attacks nobody,
// Yes sends the attack.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "core/app.h"
#include "app/main_window.h"
#include "gumps/gump_manager.h"
#include "graphics/graphic_tables.h"
#include "gumps/map_gump.h"
#include "gumps/map_gump_world.h"
#include "gumps/yes_no_gump.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_world.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;
using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);

CMobile* Guard() {
    CDynamicObj* o = CObjectManager::FindObject(ShardWorld::kGuard);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// The lowest window point over the object as the real picking finds it: its feet, so that the
// rows above it show the figure without the pointer on them.
Point LowestPointOf(const CObj* object) {
    const Point o = qxtest::GameAreaOrigin();
    for (int32_t y = GraphicManager::GetScreenHeight() - 8; y >= 8; y -= 2)
        for (int32_t x = 8; x < GraphicManager::GetScreenWidth() - 8; x += 2)
            if (ClientGameAreaObjects().ObjectAt(x, y) == object && qxtest::OverGameArea(x, y))
                return {o.x + x, o.y + y};
    return {};
}

// The confirmation box the game area opened, if it is the modal gump now.
CYesNoGump* AttackBox() { return GumpCast<CYesNoGump>(CGumpManager::GetModalGump()); }

// A window point in the middle of a button as it is drawn.
Point MiddleOf(CGump* button) { return qxtest::ScreenPointOfGump(button, button->width / 2, button->height / 2); }

// Whether a sound slot holds the sound now.
bool Sounding(uint32_t id) {
    for (int i = 0; i < SoundManager::kSlotCount; ++i)
        if (const CStreamBuf* s = SoundManager::Slot(i); s && s->soundId == id) return true;
    return false;
}

struct Seen {
    bool timedOut = false;
    bool entered = false;
    std::vector<uint8_t> peaceHovered, warHovered, warAway;
    uint32_t hoveredAtWar = 0;
    bool warApplied = false;
    std::string question;
    bool boxDrawn = false;
    size_t attacksAfterNo = 99;
    bool boxAskedAgain = false;
    bool attacked = false;
    uint32_t opponent = 0;
    bool swingHeard = false, hitHeard = false;
    uint32_t lowestHits = 0xFFFFFFFF;
    uint32_t maxHits = 0;
    bool guardGone = false;
    bool corpseFound = false;
    uint32_t opponentAfter = 1;
};

using LiveFight = qxtest::ClientOnShard;

TEST_F(LiveFight, AtWarThePointedMobileIsHighlightedAndTheShardsFightIsSeenAndHeard) {
    qxtest::DummySdlVideo sdl;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    testshard::ShardOptions options = TesterShard();
    options.stillTown = true;
    StartShard(options, 90000);
    Seen seen;
    qxtest::Scenario s;
    Point feet, away;
    // The rows over the guard's body, well above the pointer.
    ScreenRect body{};
    auto doubleClick = [&] {
        qxtest::Press(feet);
        qxtest::Release(feet);
        qxtest::Press(feet);
        qxtest::Release(feet);
    };
    auto attacksSent = [&] {
        size_t n = 0;
        for (const auto& m : shard->Log()) n += m.id == 0x05;
        return n;
    };
    std::vector<uint8_t> boxShown;
    ScreenRect boxRect{};

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the guard", [] { return Guard() != nullptr; }),
           [&] { seen.entered = true; });
    s.Step("aim", qxtest::Passes(4), [&] {  // drawn where the picking finds it
        feet = LowestPointOf(Guard());
        if (!feet.found()) return s.Fail("the guard is not on screen");
        away = {feet.x, feet.y + 60};
        body = ScreenRect{feet.x - 20, feet.y - 60, feet.x + 20, feet.y - 24};
        qxp::TranslateMouseMove(feet.x, feet.y);
    });
    s.Step("hover in peace", qxtest::Passes(4), [&] {
        seen.peaceHovered = qxtest::LastPresented().Rgb(body);
        qxp::PostMessage(qxp::WM_COMMAND, kCmdToggleWar);
    });
    s.Step("war",
           qxtest::Network("war mode",
                           [] {
                               const CPlayerMobile* player = CObjectManager::GetPlayer();
                               return player && player->warMode != 0;
                           }),
           [&] {
               seen.warApplied = true;
               qxp::TranslateMouseMove(feet.x + 1, feet.y);  // the pointer rests on the guard again
               qxp::TranslateMouseMove(feet.x, feet.y);
           });
    s.Step("hover at war", qxtest::Passes(4), [&] {
        seen.warHovered = qxtest::LastPresented().Rgb(body);
        if (const CMapGump* area = CMapGump::Instance()) seen.hoveredAtWar = area->HoveredMobileSerial();
        qxp::TranslateMouseMove(away.x, away.y);
    });
    s.Step("away at war", qxtest::Passes(4), [&] {
        seen.warAway = qxtest::LastPresented().Rgb(body);
        // A double click on the guard at war asks first: the guard is innocent.
        doubleClick();
    });
    s.Step("the question", qxtest::Until("the attack's question", [] { return AttackBox() != nullptr; }), [&] {
        CYesNoGump* box = AttackBox();
        const Point corner = qxtest::ScreenPointOfGump(box, 0, 0);
        boxRect = ScreenRect{corner.x, corner.y, corner.x + box->width, corner.y + box->height};
        seen.question = box->message;
    });
    s.Step("say no", qxtest::Until("the attack's question", [] { return AttackBox() != nullptr; }) && qxtest::Passes(4),
           [&] {  // presented with the box on it
               boxShown = qxtest::LastPresented().Rgb(boxRect);
               qxtest::Click(MiddleOf(AttackBox()->noButton));
           });
    // Room for a wrongly sent attack: ten passes for No to act, then a keep-alive there and
    // back, after which the shard has logged anything the client sent before it.
    s.Step("No acted", qxtest::Passes(10));
    s.RoundTrip();
    s.Step("said no", qxtest::Now(), [&] {
        seen.boxDrawn = AttackBox() == nullptr && !boxShown.empty() && qxtest::LastPresented().Rgb(boxRect) != boxShown;
        seen.attacksAfterNo = attacksSent();
        doubleClick();
    });
    s.Step("asked again", qxtest::Until("the attack's question", [] { return AttackBox() != nullptr; }), [&] {
        seen.boxAskedAgain = true;
        qxtest::Click(MiddleOf(AttackBox()->yesButton));
    });
    s.Step("the attack",
           qxtest::Network("the guard as the opponent",
                           [] { return CObjectManager::CurrentOpponent() == ShardWorld::kGuard; }),
           [&] {
               seen.attacked = true;
               seen.opponent = CObjectManager::CurrentOpponent();
           });
    // The guard's remains come in a message of their own before his removal; a pass that reads
    // the one apart from the other sees the guard gone before his remains lie there, or the
    // other way round: both are awaited.
    s.Step("the fight",
           qxtest::Network("the guard's death and his remains",
                           [&] {
                               // Nothing pulls the mix, so each sound stays in its slot once it started.
                               seen.swingHeard = seen.swingHeard || Sounding(ShardWorld::kSwingSound);
                               seen.hitHeard = seen.hitHeard || Sounding(ShardWorld::kHitSound);
                               if (const CMobile* guard = Guard()) {
                                   if (guard->maxHits != 0) {
                                       seen.maxHits = guard->maxHits;
                                       seen.lowestHits = std::min(seen.lowestHits, guard->hits);
                                   }
                                   return false;
                               }
                               return CObjectManager::FindObject(ShardWorld::kFirstCorpse) != nullptr;
                           }),
           [&] {
               seen.guardGone = true;
               if (const CDynamicObj* corpse = CObjectManager::FindObject(ShardWorld::kFirstCorpse))
                   seen.corpseFound = corpse->graphic == ShardWorld::kCorpseGraphic;
           });
    // The shard clears the opponent in the message after the guard's removal, which a pass may
    // read apart from it: a few passes for it.
    s.Step("the opponent cleared", qxtest::Network("no current opponent", [&] {
               seen.opponentAfter = CObjectManager::CurrentOpponent();
               return seen.opponentAfter == 0;
           }));
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    ASSERT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.entered);
    EXPECT_TRUE(seen.warApplied);
    // In peace the pointer changes nothing of the figure; at war the pointed guard takes its
    // notoriety hue, and loses it when the pointer leaves.
    ASSERT_FALSE(seen.peaceHovered.empty());
    EXPECT_EQ(seen.hoveredAtWar, ShardWorld::kGuard);
    EXPECT_TRUE(seen.warHovered != seen.peaceHovered) << "the guard kept its own colours at war";
    EXPECT_TRUE(seen.warAway == seen.peaceHovered) << "the guard stayed highlighted without the pointer";
    EXPECT_EQ(seen.question, "This may flag you criminal!");
    EXPECT_TRUE(seen.boxDrawn) << "the box never reached the screen, or stayed after No";
    EXPECT_EQ(seen.attacksAfterNo, 0u) << "No attacked";
    EXPECT_TRUE(seen.boxAskedAgain);
    EXPECT_TRUE(seen.attacked);
    EXPECT_TRUE(ShardSaw(0x05));
    EXPECT_TRUE(seen.swingHeard);
    EXPECT_TRUE(seen.hitHeard);
    EXPECT_GT(seen.maxHits, 0u);
    EXPECT_LT(seen.lowestHits, seen.maxHits);
    EXPECT_TRUE(seen.guardGone);
    EXPECT_TRUE(seen.corpseFound);
    EXPECT_EQ(seen.opponentAfter, 0u);
}

}  // namespace
