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
#include <thread>
#include <vector>

#include "audio/sound_manager.h"
#include "core/app.h"
#include "app/main_window.h"
#include "gumps/gump_manager.h"
#include "graphics/graphic_tables.h"
#include "gumps/map_gump.h"
#include "gumps/map_gump_world.h"
#include "login/yes_no_gump.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "support/live_input.h"
#include "support/running_client.h"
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
            if (ClientMapGumpWorld().ObjectAt(x, y) == object && qxtest::OverGameArea(x, y)) return {o.x + x, o.y + y};
    return {};
}

// The confirmation box the game area opened, if it is the modal gump now.
CYesNoGump* AttackBox() { return dynamic_cast<CYesNoGump*>(CGumpManager::GetModalGump()); }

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
    qxtest::WorldEntry entry;
    enum class Phase { Enter, Aim, PeaceHover, War, WarHover, WarAway, Asked, SaidNo, AskedAgain, Attack, Fight, Done };
    Phase phase = Phase::Enter;
    Seen seen;
    int pass = 0, from = 0;
    Point feet, away;
    auto next = [&](Phase p) {
        phase = p;
        from = pass;
    };
    // The rows over the guard's body, well above the pointer.
    auto capture = [&](Point p) { qxtest::Presented().part = ScreenRect{p.x - 20, p.y - 60, p.x + 20, p.y - 24}; };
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

    const int exitCode = RunProgram(kLimit, seen.timedOut, [&] {
        ++pass;
        qxtest::CapturePresentedFrames();
        switch (phase) {
        case Phase::Enter:
            if (!entry.Drive([] { return Guard() != nullptr; })) return;
            seen.entered = true;
            next(Phase::Aim);
            return;
        case Phase::Aim:
            if (pass < from + 4) return;  // drawn where the picking finds it
            feet = LowestPointOf(Guard());
            if (!feet.found()) {
                next(Phase::Done);
                qxp::PostQuitMessage(1);
                return;
            }
            away = {feet.x, feet.y + 60};
            capture(feet);
            qxp::TranslateMouseMove(feet.x, feet.y);
            next(Phase::PeaceHover);
            return;
        case Phase::PeaceHover:
            if (pass < from + 4) return;
            seen.peaceHovered = qxtest::Presented().rgb;
            qxp::PostMessage(qxp::WM_COMMAND, kCmdToggleWar);
            next(Phase::War);
            return;
        case Phase::War: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            if (!player || player->warMode == 0) return;
            seen.warApplied = true;
            qxp::TranslateMouseMove(feet.x + 1, feet.y);  // the pointer rests on the guard again
            qxp::TranslateMouseMove(feet.x, feet.y);
            next(Phase::WarHover);
            return;
        }
        case Phase::WarHover:
            if (pass < from + 4) return;
            seen.warHovered = qxtest::Presented().rgb;
            if (const CMapGump* area = CMapGump::Instance()) seen.hoveredAtWar = area->HoveredMobileSerial();
            qxp::TranslateMouseMove(away.x, away.y);
            next(Phase::WarAway);
            return;
        case Phase::WarAway:
            if (pass < from + 4) return;
            seen.warAway = qxtest::Presented().rgb;
            // A double click on the guard at war asks first: the guard is innocent.
            doubleClick();
            next(Phase::Asked);
            return;
        case Phase::Asked: {
            CYesNoGump* box = AttackBox();
            if (box == nullptr) return;
            if (boxRect.IsEmpty()) {
                const Point corner = qxtest::ScreenPointOfGump(box, 0, 0);
                boxRect = ScreenRect{corner.x, corner.y, corner.x + box->width, corner.y + box->height};
                qxtest::Presented().part = boxRect;
                seen.question = box->message;
                from = pass;
                return;
            }
            if (pass < from + 4) return;  // presented with the box on it
            boxShown = qxtest::Presented().rgb;
            qxtest::Click(MiddleOf(box->noButton));
            next(Phase::SaidNo);
            return;
        }
        case Phase::SaidNo:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // room for a wrongly sent attack
            if (pass < from + 10) return;
            seen.boxDrawn = AttackBox() == nullptr && !boxShown.empty() && qxtest::Presented().rgb != boxShown;
            seen.attacksAfterNo = attacksSent();
            doubleClick();
            next(Phase::AskedAgain);
            return;
        case Phase::AskedAgain: {
            CYesNoGump* box = AttackBox();
            if (box == nullptr) return;
            seen.boxAskedAgain = true;
            qxtest::Click(MiddleOf(box->yesButton));
            next(Phase::Attack);
            return;
        }
        case Phase::Attack:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (CObjectManager::CurrentOpponent() != ShardWorld::kGuard) return;
            seen.attacked = true;
            seen.opponent = CObjectManager::CurrentOpponent();
            next(Phase::Fight);
            return;
        case Phase::Fight: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Nothing pulls the mix, so each sound stays in its slot once it started.
            seen.swingHeard = seen.swingHeard || Sounding(ShardWorld::kSwingSound);
            seen.hitHeard = seen.hitHeard || Sounding(ShardWorld::kHitSound);
            if (const CMobile* guard = Guard()) {
                if (guard->maxHits != 0) {
                    seen.maxHits = guard->maxHits;
                    seen.lowestHits = std::min(seen.lowestHits, guard->hits);
                }
                return;
            }
            seen.guardGone = true;
            if (const CDynamicObj* corpse = CObjectManager::FindObject(ShardWorld::kFirstCorpse))
                seen.corpseFound = corpse->graphic == ShardWorld::kCorpseGraphic;
            seen.opponentAfter = CObjectManager::CurrentOpponent();
            next(Phase::Done);
            qxp::PostQuitMessage(0);
            return;
        }
        case Phase::Done: return;
        }
    });

    ASSERT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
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
