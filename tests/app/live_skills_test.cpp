// The skill window as the running client shows it: the whole program starts on a generated
// install (SDL's dummy video driver), logs in to the loopback test shard through the window
// procedure, opens the player's paperdoll from the menu bar and the skill window from the
// paperdoll's skills button; a group is expanded, a skill locked and another used; the shard's
// gain shows as a report line and the new value. A usable skill dragged out of the window becomes
// an icon whose double click uses it again. The word "aa" makes the shard's walker the player's
// opponent, and a target bar hangs under it and follows it; the word "arm" puts a blade in the player's
// hand, whose abilities the world step takes up. Everything is read back through the real
// windows and the shard's log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gumps/text_manager.h"
#include "app/app.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/paperdoll_gump.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "platform/events.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_skills.h"
#include "testshard/shard_world.h"
#include "windows/icon_gump.h"
#include "windows/skill_gump.h"
#include "gumps/skill_table.h"
#include "windows/target_gump.h"
#include "windows/weapon_ability.h"
#include "window_look.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint32_t kWalker = testshard::ShardWorld::kLoopMobile;

ScreenRect ScreenRectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    return ScreenRect{sx, sy, sx + g->width, sy + g->height};
}

void Click(int32_t x, int32_t y) {
    qxp::TranslateMouseMove(x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, true, x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, false, x, y);
}

void ClickCentre(CGump* g) {
    const ScreenRect r = ScreenRectOf(g);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return qxtest::WindowAs<CPaperdollGump>(g);
    return nullptr;
}

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

// The first child of the window that the query picks, in drawing order (top row first).
template <typename Pick>
CGump* LastAdded(CGump* parent, Pick pick) {
    for (CGump* c = parent->lastChild; c != nullptr; c = c->prevSibling)
        if (pick(c)) return c;
    return nullptr;
}

class LiveSkills : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
    }
    bool ShardNoted(uint8_t id, const std::string& note) const {
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.game && m.id == id && m.note == note) return true;
        return false;
    }
    size_t ShardCount(uint8_t id, const std::string& note) const {
        size_t n = 0;
        for (const testshard::LoggedMessage& m : shard->Log()) n += m.game && m.id == id && m.note == note;
        return n;
    }
};

TEST_F(LiveSkills, PaperdollSkillsButtonLockUseGainIconAndOpponentBar) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    int waits = 0;
    bool timedOut = false;
    qxtest::WindowLook look;
    const qxtest::TextRecording recording;
    std::string totalText, firstSkill, firstValue;
    int32_t lockedSkill = -1, usedSkill = -1, iconSkill = -1;
    uint16_t valueBefore = 0, valueAfter = 0, windowValue = 0;
    uint8_t lockAfter = 99;
    std::string reportLine;
    int32_t pressX = 0, pressY = 0, dragStep = 0;
    bool skillsFromPaperdoll = false, iconMade = false, barFound = false, barUnderWalker = false, barFollowed = false;
    std::pair<int32_t, int32_t> walkerFirst, barFirst;
    int32_t barKind = 0;
    uint16_t weapon = 0;
    int32_t primary = 0, secondary = 0;
    const auto barButtons = [] {
        std::vector<CGump*> buttons;
        for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
        return buttons;
    };
    const auto useButton = [](CGump* window) {
        return LastAdded(window, [](CGump* c) { return std::strcmp(c->nameTag, "skill use button") == 0; });
    };

    s.CaptureFrames();
    s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });  // the shard's answers
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the menu bar and the player's skills",
                              [&] {
                                  if (CMenuBarGump::Current() == nullptr || CObjectManager::GetPlayer() == nullptr)
                                      return false;
                                  // The login's own skills request fills the table but opens nothing.
                                  if (SkillTable::Get().value[0] == 0) return false;
                                  if (CSkillGump::Player() != nullptr) {
                                      s.Fail("the login opened the skill window");
                                      return false;
                                  }
                                  return barButtons().size() >= 2;
                              }),
           [&] { ClickCentre(barButtons()[1]); });
    s.Step("the paperdoll", qxtest::Until("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }), [&] {
        CButtonGump* skills = ChildButtonWithArt(PlayerPaperdoll(), 2015);
        if (skills == nullptr) return s.Fail("the paperdoll has no skills button");
        ClickCentre(skills);
    });
    s.Step("the skill window",
           qxtest::Until("the player's skill window", [] { return CSkillGump::Player() != nullptr; }), [&] {
               CSkillGump* g = CSkillGump::Player();
               skillsFromPaperdoll = !IsSkillGumpRequested();
               // Out of the paperdoll's way, then the first group's expander.
               g->MoveTo(290, 30, true, true);
               const ScreenRect r = ScreenRectOf(g);
               Click(r.left + 35, r.top + CSkillGump::kListTop + 2 + 6);
           });
    s.Step("expand",
           qxtest::Until("the first group expanded",
                         [&] {
                             CSkillGump* g = CSkillGump::Player();
                             if (g == nullptr) {
                                 s.Fail("the skill window went");
                                 return false;
                             }
                             return g->expanded[0] != 0;
                         }),
           [] { qxp::TranslateMouseMove(5, 470); });
    s.Step("look at the window, then lock a skill", qxtest::Frames(4), [&] {
        const qxtest::PresentedFrame& frame = qxtest::LastPresented();
        CSkillGump* g = CSkillGump::Player();
        look = qxtest::LookAt(g, qxtest::Frame{frame.width, frame.height, frame.pixels});
        char tenths[16];
        CSkillGump::FormatTenths(g->Total(), tenths, sizeof tenths);
        totalText = tenths;
        // The first skill line under the expanded group's heading.
        const std::vector<CSkillGump::Row> rows = g->Rows();
        if (rows.size() < 2 || rows[1].header) return s.Fail("the first group shows no skill");
        const int32_t first = SkillTable::Get().order[rows[1].position];
        firstSkill = SkillTable::Name(first);
        CSkillGump::FormatTenths(g->ShownValue(first), tenths, sizeof tenths);
        firstValue = tenths;
        // The first line's lock button.
        CGump* lock = LastAdded(g, [](CGump* c) { return c->IsSkillStateButton(); });
        if (lock == nullptr) return s.Fail("no lock button");
        lockedSkill = qxtest::WindowAs<CSkillStateButton>(lock)->skill;
        ClickCentre(lock);
    });
    s.Step("the lock",
           qxtest::Until("the shard noting the lock",
                         [&] { return ShardNoted(0x3A, "skill lock " + std::to_string(lockedSkill) + " -> 1"); }),
           [&] {
               lockAfter = SkillTable::Get().lock[lockedSkill];
               CGump* use = useButton(CSkillGump::Player());
               if (use == nullptr) return s.Fail("no use button");
               usedSkill = qxtest::WindowAs<CButtonGump>(use)->parameter;
               valueBefore = SkillTable::Get().value[usedSkill];
               ClickCentre(use);
           });
    s.Step(
        "the gain",
        qxtest::Until("the used skill's new value", [&] { return SkillTable::Get().value[usedSkill] != valueBefore; }),
        [&] {
            valueAfter = SkillTable::Get().value[usedSkill];
            if (TextManager::Newest() != nullptr) reportLine = TextManager::Newest()->text;
            CSkillGump* g = CSkillGump::Player();
            windowValue = uint16_t(g->ShownValue(usedSkill));
            // A usable line to drag out: the use button's line.
            CGump* use = useButton(g);
            iconSkill = qxtest::WindowAs<CButtonGump>(use)->parameter;
            const ScreenRect r = ScreenRectOf(use);
            pressX = r.left + 22;
            pressY = (r.top + r.bottom) / 2;
            qxp::TranslateMouseMove(pressX, pressY);
            qxp::TranslateMouseButton(qxp::MouseButton::Left, true, pressX, pressY);
        });
    // Past the drag threshold first, then out of the window to the right.
    s.Step("drag past the threshold", qxtest::Now(), [&] { qxp::TranslateMouseMove(pressX + 8, pressY); });
    s.Step("drag out", qxtest::Until("the skill's icon, or ten moves", [&] {
               const int32_t outside = ScreenRectOf(CSkillGump::Player()).right + 40 + dragStep;
               qxp::TranslateMouseMove(outside, pressY);
               return ++dragStep >= 10 || FindIcon(IconKind::Skill, iconSkill) != nullptr;
           }));
    s.Step("release", qxtest::Now(), [&] {
        const int32_t outside = ScreenRectOf(CSkillGump::Player()).right + 60;
        qxp::TranslateMouseButton(qxp::MouseButton::Left, false, outside, pressY);
    });
    s.Step("the icon",
           qxtest::Until("the skill's icon, dropped",
                         [&] {
                             CIconGump* icon = FindIcon(IconKind::Skill, iconSkill);
                             if (icon == nullptr) {
                                 if (++waits > 200) s.Fail("no skill icon");
                                 return false;
                             }
                             iconMade = !icon->dragging;
                             return iconMade;
                         }),
           [&] {
               CIconGump* icon = FindIcon(IconKind::Skill, iconSkill);
               ClickCentre(icon);
               ClickCentre(icon);
           });
    s.Step("the icon's use", qxtest::Network("the shard noting the use from the icon", [&] {
               const std::string use = "text command 36 '" + std::to_string(iconSkill) + " 0'";
               return ShardCount(0x12, use) >= (iconSkill == usedSkill ? 2u : 1u);
           }));
    s.Step("say aa", qxtest::Now(), [&] {
        qxtest::Say("aa");
        waits = 0;
    });
    // The bar comes with the shard's answer and the walker steps on the shard's clock: both are
    // awaited for as long as the run may last; only the bar's own GUI ticks are counted, from
    // the pass it is there.
    s.Step("the opponent's bar",
           qxtest::Network("the bar under the walker, and following it",
                           [&] {
                               CTargetGump* bar = FindTargetGumpOf(kWalker);
                               CDynamicObj* walker = CObjectManager::FindObject(kWalker);
                               if (bar == nullptr || walker == nullptr) {
                                   waits = 0;
                                   return false;
                               }
                               if (++waits < 5) return false;  // a few GUI ticks to follow the walker
                               int32_t ax = 0, ay = 0;
                               walker->GetScreenAnchor(&ax, &ay);
                               const int32_t wantX =
                                   GameAreaOffsetX() + ax - GraphicManager::GetViewScrollX() - bar->width / 2;
                               const int32_t wantY = GameAreaOffsetY() + ay - GraphicManager::GetViewScrollY() + 10;
                               const bool under = bar->x == wantX && bar->y == wantY;
                               if (!barFound) {
                                   // The bar takes its place at a GUI tick; a walker in mid-step has moved on
                                   // since, so the first look waits for a tick that finds the bar under it.
                                   if (!under && waits < 2000) return false;
                                   barFound = true;
                                   barKind = bar->kind;
                                   barUnderWalker = under;
                                   walkerFirst = {walker->x, walker->y};
                                   barFirst = {bar->x, bar->y};
                                   return false;
                               }
                               // The walker takes its next step; once it stands again the bar stands under it.
                               if (std::make_pair(int32_t(walker->x), int32_t(walker->y)) == walkerFirst || !under)
                                   return false;
                               barFollowed = std::make_pair(bar->x, bar->y) != barFirst;
                               return true;
                           }),
           [] { qxtest::Say("arm"); });
    // The world step notices the blade in the player's hand.
    s.Step("the weapon",
           qxtest::Network("the blade in the player's hand", [] { return WeaponAbility::GetCurrentWeapon() != 0; }),
           [&] {
               weapon = WeaponAbility::GetCurrentWeapon();
               primary = WeaponAbility::GetCurrentPrimaryAbility();
               secondary = WeaponAbility::GetCurrentSecondaryAbility();
           });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(skillsFromPaperdoll) << "the paperdoll's skills button brings the skill window";
    EXPECT_GE(ShardCount(0x34, "status " + std::to_string(TesterShard().playerSerial) + " skills"), 2u);
    EXPECT_EQ(lockAfter, 1) << "the lock cycled up -> down and the shard echoed it";
    EXPECT_TRUE(ShardNoted(0x12, "text command 36 '" + std::to_string(usedSkill) + " 0'"));
    EXPECT_EQ(valueAfter, valueBefore + testshard::ShardSkills::kGain);
    EXPECT_EQ(windowValue, valueAfter) << "the window shows the new value";
    char want[160];
    std::snprintf(want, sizeof want, "Your skill in %s has increased by 1.5%%.  It is now %d.%d%%.",
                  usedSkill >= 0 ? SkillTable::Name(usedSkill) : "", valueAfter / 10, valueAfter % 10);
    EXPECT_EQ(reportLine, want);
    EXPECT_TRUE(iconMade) << "the usable skill dragged out became an icon";
    EXPECT_TRUE(barFound) << "the shard's opponent gets a target bar";
    EXPECT_EQ(barKind, 2);
    EXPECT_TRUE(barUnderWalker) << "the bar hangs under the walker";
    EXPECT_TRUE(barFollowed) << "and follows it when it steps";
    EXPECT_EQ(weapon, 3937) << "the blade the shard put in the player's hand";
    EXPECT_EQ(primary, 1);
    EXPECT_EQ(secondary, 3);
    // The window's look is still being tuned: what it must show, not how.
    const auto u16 = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    EXPECT_TRUE(look.onScreen) << "the skill window lies wholly on the screen";
    for (const std::string& words : {std::string("Miscellaneous"), firstSkill, firstValue, totalText,
                                     std::string("New Group"), std::string("Show Real"), std::string("Show Caps")})
        EXPECT_TRUE(qxtest::Shows(look, u16(words))) << "the skill window shows \"" << words << "\"";
    for (const std::string& fault : look.faults) ADD_FAILURE() << fault;
    EXPECT_GT(look.ownPixels, 0u);
    EXPECT_EQ(look.overdrawn, 0u) << "of " << look.ownPixels << " pixels of the skill window, none is drawn over; at "
                                  << look.overdrawnAt.left << "," << look.overdrawnAt.top;
}

}  // namespace
