// Target gumps and their shared status-bar slots, the skill-change report, the weapon
// abilities and the desktop icons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "app/app.h"
#include "gumps/text_manager.h"
#include "core/option_tables.h"
#include "gumps/status_gump.h"
#include "app/handlers/general_info_handlers.h"
#include "net/world_object_messages.h"
#include "app/handlers/world_object_handlers.h"
#include "mkdata/skill_data.h"
#include "support/fake_clock.h"
#include "windows/icon_gump.h"
#include "windows/skill_gump.h"
#include "gumps/skill_table.h"
#include "windows/target_gump.h"
#include "windows/weapon_ability.h"
#include "graphics/gump_art.h"
#include "world/targeting.h"

namespace {

// The slot table, the ability selection and the skill reports are static state, so the fixture
// resets them both before and after a test. A test may therefore count messages and read slots
// from a known start.
class Windows : public testing::Test {
protected:
    Windows() {
        StatusBarSlots::Reset();
        WeaponAbility::ResetWeaponAbility();
        ResetSkillReports();
    }
    // The bars are deleted first, while their mobiles still exist, and deleting the front bar has
    // to take it off the list or the loop would not end. The members outlive this body, so a bar
    // that reports its closing can still write to the message record.
    ~Windows() override {
        while (!TargetGumpList().empty()) delete TargetGumpList().front();
        for (CMobile* m : mobiles) delete m;
        StatusBarSlots::Reset();
        WeaponAbility::ResetWeaponAbility();
        ResetSkillReports();
        SkillTable::Free();
    }
    // The fixture owns the mobile and deletes it at the end. A test that lets a mobile die earlier
    // must also take its pointer out of the vector, or it would be deleted twice.
    CMobile* Mobile(uint32_t serial) {
        mobiles.push_back(new CMobile(serial, 400, 0));
        return mobiles.back();
    }
    // Picks the recorded messages by their first byte, the message id, and keeps them in sending
    // order. The result is a copy, so a test must call this again to see later messages.
    std::vector<std::vector<uint8_t>> SentWith(uint8_t id) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : sent.All())
            if (m[0] == id) out.push_back(m);
        return out;
    }

    gumptest::ControlLayer layer;
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player{0x1000};
    qxtest::FakeClock clock{80'000};
    std::vector<CMobile*> mobiles;
};

TEST_F(Windows, ANewTargetGumpTakesASlotAndAsksForTheMobilesNumbers) {
    CTargetGump* bar = OpenAttackTargetGump(Mobile(0x2002));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind, 2);
    EXPECT_EQ(StatusBarSlots::Table()[10], 0x2002u);
    EXPECT_TRUE(FindTargetGump(0x2002));
    const auto requests = SentWith(0x34);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][5], 4);
    // Deleting the gump directly is enough to close it properly: its destruction frees the slot
    // and sends the 0xBF message checked below.
    delete bar;
    EXPECT_EQ(StatusBarSlots::Table()[10], 0u) << "the slot goes with the last bar";
    const auto closed = SentWith(0xBF);
    ASSERT_EQ(closed.size(), 1u);
    // Bytes 1 and 2 hold the length, so the sub-command sits in bytes 3 and 4, with its low byte
    // here.
    EXPECT_EQ(closed[0][4], 0x0C);
}

// Ten serials, 0x3000 to 0x3009, fill slots 10 to 19. The first two get bars, so a newcomer must
// take index 12, whose serial 0x3002 has none. Only that serial is reported as closed.
TEST_F(Windows, AFullRangeHandsOverTheFirstSlotWithoutATargetGump) {
    uint32_t* slots = StatusBarSlots::Table();
    for (uint32_t i = 0; i < 10; ++i) slots[10 + i] = 0x3000 + i;
    // These two mobiles already stand in the table, so their bars reuse slots 10 and 11 and push
    // nobody out. That is why a single closing message is expected in the end.
    OpenLastTargetGump(Mobile(0x3000));
    OpenAttackTargetGump(Mobile(0x3001));
    CTargetGump* third = new CTargetGump(Mobile(0x4444));
    CGumpManager::AddGump(third, nullptr, 0);
    EXPECT_EQ(slots[12], 0x4444u) << "0x3000 and 0x3001 keep theirs";
    EXPECT_EQ(slots[10], 0x3000u);
    const auto closed = SentWith(0xBF);
    ASSERT_EQ(closed.size(), 1u);
    // From byte 5 on, the message carries the serial that lost its slot, high byte first:
    // 0x00003002.
    EXPECT_EQ((std::vector<uint8_t>(closed[0].begin() + 5, closed[0].end())), (std::vector<uint8_t>{0, 0, 0x30, 0x02}));
}

TEST_F(Windows, AnotherLastTargetReplacesTheKindOneBar) {
    // This pointer must not be used once the second last-target bar is open, because that call
    // removes the first one.
    CTargetGump* first = OpenLastTargetGump(Mobile(0x2002));
    // Opening an opponent's bar leaves the last target alone, as the next line checks, and it does
    // not replace the kind-one bar either.
    OpenAttackTargetGump(Mobile(0x2003));
    EXPECT_EQ(Targeting::LastTarget().serial, 0x2002u);
    CTargetGump* second = OpenLastTargetGump(Mobile(0x2004));
    ASSERT_EQ(TargetGumpList().size(), 2u);
    EXPECT_NE(FindTargetGumpOf(0x2004), nullptr);
    EXPECT_EQ(FindTargetGumpOf(0x2002), nullptr) << "the older kind-one bar went";
    EXPECT_NE(FindTargetGumpOf(0x2003), nullptr) << "the opponent's bar stays";
    EXPECT_EQ(second->kind, 1);
    EXPECT_EQ(Targeting::LastTarget().serial, 0x2004u);
    (void)first;
    // The argument is the kind, not a serial: 2 is the opponent's bar, here the one for 0x2003.
    CloseTargetGump(2);
    EXPECT_EQ(FindTargetGumpOf(0x2003), nullptr);
}

// The full bar is 34 wide and the width is the share of hits, rounded down: 10 of 20 gives 17, and
// 1 of 3 gives 11 from 11.33. Hits above the maximum stop at 34. A maximum of 0 also shows a full
// bar, which keeps it out of the division.
TEST_F(Windows, TheBarIsAsLongAsTheHitsAllow) {
    CTargetGump* bar = OpenAttackTargetGump(Mobile(0x2002));
    struct Case {
        uint32_t maxHits, hits;
        int32_t width;
    };
    const Case cases[] = {{0, 5, 34}, {20, 10, 17}, {20, 25, 34}, {20, 0, 0}, {3, 1, 11}, {100, 100, 34}};
    for (const Case& c : cases) {
        SetTargetGumpHits(0x2002, c.maxHits, c.hits);
        EXPECT_EQ(bar->BarWidth(), c.width) << c.hits << "/" << c.maxHits;
    }
}

// A right click, which closes other gumps, leaves this bar open. Update decides its life by asking
// whether the mobile still exists.
TEST_F(Windows, TheBarGoesWithItsMobileAndCannotBeDraggedOrClosed) {
    CTargetGump* bar = OpenAttackTargetGump(Mobile(0x2002));
    bar->OnRButtonDown(1, 1);
    bar->OnRButtonUp(1, 1);
    EXPECT_EQ(FindTargetGumpOf(0x2002), bar);
    bar->Update();
    EXPECT_EQ(FindTargetGumpOf(0x2002), bar) << "its mobile is known";
    delete mobiles.back();
    // The mobile was deleted by hand, so its pointer must leave the vector before the fixture's
    // destructor runs.
    mobiles.pop_back();
    // This call removes the bar itself, so the local pointer is dead afterwards and the check goes
    // through the serial.
    bar->Update();
    EXPECT_EQ(FindTargetGumpOf(0x2002), nullptr) << "the mobile went, and the bar with it";
}

// Values are in tenths of a percent, so a difference of 10 means 1.0%. Changes add up per skill
// with their sign, and a line is printed only when the sum is large enough; then the sum starts
// again from 0.
TEST_F(Windows, SkillReportsAccumulateUntilTheConfiguredDifference) {
    std::vector<SkillTable::NameEntry> names(52, {0, "Tinkering"});
    SkillTable::ReplaceNames(names);
    Options().skillReportDiff = 10;
    // The report compares the new value with the one still stored in the table, so it has to come
    // before the store. The other way round, each change would look like zero.
    auto gain = [](int32_t skill, uint16_t value) {
        ReportSkillChange(skill, value);
        SkillTable::Get().value[skill] = value;
    };
    SkillTable::Get().value[3] = 500;
    const int32_t lines = TextManager::LineCount();
    gain(3, 504);
    gain(3, 508);
    EXPECT_EQ(TextManager::LineCount(), lines);
    EXPECT_EQ(SkillReportAccumulator(3), 8);
    // The sum goes 4, 8, 12 and passes 10 only here. The text names just the last step, 508 to
    // 512, as 0.4%, and not the 1.2% gathered since 500.
    gain(3, 512);
    ASSERT_EQ(TextManager::LineCount(), lines + 1);
    EXPECT_EQ(TextManager::Newest()->text, "Your skill in Tinkering has increased by 0.4%.  It is now 51.2%.");
    EXPECT_EQ(TextManager::Newest()->hue, 88u);
    EXPECT_EQ(SkillReportAccumulator(3), 0);
    // A fall and a rise of the same size cancel.
    gain(4, 0);
    gain(4, 9);
    gain(4, 0);
    EXPECT_EQ(SkillReportAccumulator(4), 0);
    gain(4, 0);
    EXPECT_EQ(TextManager::LineCount(), lines + 1) << "no change, nothing";
    gain(5, 0);
    // Writing the table directly sets a start of 300 without a report. The drop to 200 is then 100
    // tenths at once, so a single large fall is enough for a line.
    SkillTable::Get().value[5] = 300;
    gain(5, 200);
    EXPECT_EQ(TextManager::Newest()->text, "Your skill in Tinkering has decreased by 10.0%.  It is now 20.0%.");
    // The report difference is a global option that the fixture does not restore, so the test puts
    // the defaults back.
    ResetOptionValues();
}

// Abilities run from 1 to 13, and 0 and 14 probe both ends. Bare hands (0) and graphic 7026, a
// shield, both give the default pair 5 and 11.
TEST_F(Windows, AbilityTablesAnswerForEveryWeapon) {
    struct Case {
        uint16_t graphic;
        int32_t primary, secondary;
    };
    const Case cases[] = {{0, 5, 11},   {7026, 5, 11}, {3937, 1, 3},  {5176, 13, 4}, {9914, 2, 11},
                          {3573, 6, 5}, {9918, 11, 8}, {5116, 10, 6}, {3915, 7, 13}, {4021, 4, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(WeaponAbility::GetPrimaryAbility(c.graphic), c.primary) << c.graphic;
        EXPECT_EQ(WeaponAbility::GetSecondaryAbility(c.graphic), c.secondary) << c.graphic;
    }
    EXPECT_STREQ(WeaponAbility::GetAbilityName(0), "Invalid");
    EXPECT_STREQ(WeaponAbility::GetAbilityName(13), "Whirlwind Attack");
    // Text numbers are 1028837 plus the ability, so 4 gives 1028841. The invalid 0 falls back to
    // the number of ability 1.
    EXPECT_EQ(WeaponAbility::GetAbilityCliloc(0), 1028838);
    EXPECT_EQ(WeaponAbility::GetAbilityCliloc(4), 1028841);
    // Icons are 20991 plus the ability, so 13 gives 21004, and the invalid 14 falls back to the
    // icon of ability 1.
    EXPECT_EQ(WeaponAbility::GetAbilityIcon(14), 20992);
    EXPECT_EQ(WeaponAbility::GetAbilityIcon(13), 21004);
    EXPECT_EQ(WeaponAbility::GetAbilityPageCliloc(2), 1061694);
    // Ability 11 has exactly 11 entries, which fill this array. The last one is graphic 0,
    // matching the first case above, where bare hands have 11 as their secondary ability.
    uint16_t weapons[11] = {};
    EXPECT_EQ(WeaponAbility::GetAbilityWeapons(11, weapons, 11), 11);
    EXPECT_EQ(weapons[10], 0) << "fighting without a weapon";
    EXPECT_EQ(WeaponAbility::GetAbilityWeapons(10, weapons, 11), 3);
    EXPECT_EQ(WeaponAbility::GetAbilityWeapons(14, weapons, 11), 0);
    EXPECT_EQ(WeaponAbility::GetAbilityWeapons(0, weapons, 11), 0);
}

// The current weapon is worked out only when UpdateCurrentWeapon runs, so each change of the
// player's layers is followed by that call. It also refreshes ability icons that are already open.
TEST_F(Windows, TheHeldWeaponChoosesTheAbilitiesAndTheIconsFollow) {
    EXPECT_EQ(WeaponAbility::GetCurrentPrimaryAbility(), 5);
    EXPECT_EQ(WeaponAbility::GetCurrentSecondaryAbility(), 11);
    CAbilityIconGump* icon = new CAbilityIconGump(10, 10, 1);
    CGumpManager::AddGump(icon, nullptr, 0);
    EXPECT_EQ(icon->tooltipTextNumber, 1028837 + 5);
    auto* shield = new CDynamicObj(0x40000900, 7026, 0);
    player->layers[2] = shield;
    WeaponAbility::UpdateCurrentWeapon();
    EXPECT_EQ(WeaponAbility::GetCurrentWeapon(), 7026);
    EXPECT_EQ(WeaponAbility::GetCurrentPrimaryAbility(), 5) << "a shield alone gives the defaults";
    auto* sword = new CDynamicObj(0x40000901, 3937, 0);
    // The shield stays in layer 2, but the weapon in layer 1 decides: graphic 3937 gives abilities
    // 1 and 3, hence icons 20992 and 20994.
    player->layers[1] = sword;
    WeaponAbility::UpdateCurrentWeapon();
    EXPECT_EQ(WeaponAbility::GetCurrentPrimaryAbility(), 1);
    EXPECT_EQ(WeaponAbility::GetCurrentPrimaryAbilityIcon(), 20992);
    EXPECT_EQ(WeaponAbility::GetCurrentSecondaryAbilityIcon(), 20994);
    EXPECT_EQ(icon->tooltipTextNumber, 1028838) << "the icon shows the new weapon's ability";
    // The layers are emptied before the objects are deleted, so neither the player nor the update
    // below meets a dead pointer.
    player->layers[1] = player->layers[2] = nullptr;
    WeaponAbility::UpdateCurrentWeapon();
    EXPECT_EQ(WeaponAbility::GetCurrentWeapon(), 0);
    delete sword;
    delete shield;
}

// Selecting acts as a switch: 4 selects, 4 again sends 0. Numbers outside 1 to 13 return false and
// send nothing, so four calls make two messages.
TEST_F(Windows, SelectingAnAbilityTellsTheServerAndTheSameAgainDeselects) {
    EXPECT_TRUE(WeaponAbility::SetWeaponAbility(4));
    EXPECT_EQ(WeaponAbility::GetSelectedAbility(), 4);
    EXPECT_TRUE(WeaponAbility::SetWeaponAbility(4));
    EXPECT_EQ(WeaponAbility::GetSelectedAbility(), 0);
    EXPECT_FALSE(WeaponAbility::SetWeaponAbility(14));
    EXPECT_FALSE(WeaponAbility::SetWeaponAbility(0));
    const auto commands = SentWith(0xD7);
    ASSERT_EQ(commands.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& m = commands[i];
        // Bytes 3 to 6 are the player's serial 0x1000, high byte first, followed by the
        // sub-command 0x0019.
        EXPECT_EQ((std::vector<uint8_t>(m.begin() + 3, m.begin() + 9)), (std::vector<uint8_t>{0, 0, 0x10, 0, 0, 0x19}));
        EXPECT_EQ(m[m.size() - 2], i == 0 ? 4 : 0) << "the value, then the end byte";
    }
    WeaponAbility::SetWeaponAbility(7);
    WeaponAbility::ClearWeaponAbility();
    EXPECT_EQ(WeaponAbility::GetSelectedAbility(), 0);
    // The third message belongs to selecting 7; clearing adds none.
    EXPECT_EQ(SentWith(0xD7).size(), 3u) << "the server's clearing is not answered";
}

TEST_F(Windows, TheServerClearsTheSelectionThroughGeneralInformation) {
    WeaponAbility::SetWeaponAbility(3);
    // 0xBF, length 5 in host order, sub-command 0x21.
    uint8_t msg[5] = {0xBF, 0, 0, 0x00, 0x21};
    const uint16_t n = 5;
    // The handler expects the length already turned to host order, so it is copied in natively,
    // while the sub-command keeps its high byte first.
    std::memcpy(msg + 1, &n, 2);
    HandleGeneralInfo(msg);
    EXPECT_EQ(WeaponAbility::GetSelectedAbility(), 0);
    // The one message is from the selection above. Answering the server's own clearing would add a
    // second.
    EXPECT_EQ(SentWith(0xD7).size(), 1u);
}

TEST_F(Windows, DeletingTheLastTargetClosesTheTargetBars) {
    // This mobile is created first, so it is the vector's first element, the one erased at the
    // end.
    CMobile* foe = Mobile(0x2002);
    foe->PlaceInWorld(10, 10, 0);
    OpenLastTargetGump(foe);
    OpenAttackTargetGump(Mobile(0x2003));
    const uint8_t msg[5] = {0x1D, 0, 0, 0x20, 0x02};
    HandleDeleteObject(msg);
    EXPECT_TRUE(TargetGumpList().empty()) << "kinds 1, 2 and 3 close with the last target";
    mobiles.erase(mobiles.begin());  // the message released it
}

// With no weapon held, the secondary ability is 11, so an icon of type 2 changes when 11 is armed.
// The pixels are copied out because the icon's picture is replaced or redrawn when the selection
// changes.
TEST_F(Windows, AnArmedAbilitysIconIsHued) {
    CAbilityIconGump* icon = new CAbilityIconGump(10, 10, 2);
    CGumpManager::AddGump(icon, nullptr, 0);
    const std::vector<uint16_t> plain(PixelBlockPixels(icon->frames[0]),
                                      PixelBlockPixels(icon->frames[0]) + icon->width * icon->height);
    WeaponAbility::SetWeaponAbility(11);
    const std::vector<uint16_t> armed(PixelBlockPixels(icon->frames[0]),
                                      PixelBlockPixels(icon->frames[0]) + icon->width * icon->height);
    EXPECT_NE(plain, armed);
    icon->OnLButtonDown(2, 2);
    icon->OnLButtonUp(2, 2);
    icon->OnLButtonDown(2, 2);
    icon->OnLButtonUp(2, 2);
    EXPECT_EQ(WeaponAbility::GetSelectedAbility(), 0)
        << "the double click selects the armed ability again, which clears it";
}

TEST_F(Windows, IconsActOnADoubleClickOnly) {
    std::vector<SkillTable::NameEntry> names(52, {1, "Mending"});
    SkillTable::ReplaceNames(names);
    CIconGump* icon = DragOutIcon(IconKind::Skill, 14, 200, 200);
    ASSERT_NE(icon, nullptr);
    // The icon is placed 20 left of the pointer's 200.
    EXPECT_EQ(icon->x, 180);
    icon->OnLButtonUp(0, 0);  // the drag-out ends
    auto uses = [&] { return SentWith(0x12).size(); };

    // One click, then the double-click time passes: nothing.
    icon->OnLButtonDown(3, 3);
    icon->OnLButtonUp(3, 3);
    // One past the limit makes the first click too old to pair with the next. The idle call is
    // what lets the icon notice the elapsed time.
    clock.advance(GetDoubleClickTime() + 1);
    icon->HandleMouseIdle();
    EXPECT_EQ(uses(), 0u);
    // Two presses in time: one use.
    icon->OnLButtonDown(3, 3);
    icon->OnLButtonUp(3, 3);
    icon->OnLButtonDown(3, 3);
    icon->OnLButtonUp(3, 3);
    EXPECT_EQ(uses(), 1u);
    EXPECT_EQ(LastUsedSkill(), 14);
    // Held past the double-click time: the release does nothing.
    MouseManager::SetPosition(icon->x + 3, icon->y + 3);
    // This press goes through the mouse manager in screen coordinates, whereas the direct calls
    // above use coordinates inside the icon.
    MouseManager::OnLButtonDown(icon->x + 3, icon->y + 3);
    clock.advance(GetDoubleClickTime() + 1);
    icon->HandleMouseIdle();
    EXPECT_TRUE(icon->longPress);
    MouseManager::OnLButtonUp(icon->x + 3, icon->y + 3);
    EXPECT_EQ(uses(), 1u);

    // The same skill dragged out again keeps one icon, which jumps to the pointer.
    CIconGump* again = DragOutIcon(IconKind::Skill, 14, 400, 300);
    EXPECT_EQ(again, icon);
    // The icon is held by its middle, so a pointer 50 to the right of the middle moves x from 180
    // to 230.
    again->HandleMouseDrag(again->width / 2 + 50, again->height / 2 + 40);
    EXPECT_EQ(again->x, 230);
    again->OnLButtonUp(0, 0);
    int32_t count = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) count += g->IsSkillIconGump();
    EXPECT_EQ(count, 1);
    // The general closing rule does not apply to icons. Their own right-button handler closes
    // them, so the pointer must not be used after the next call.
    EXPECT_FALSE(icon->IsClosable());
    icon->OnRButtonUp(1, 1);
    EXPECT_EQ(FindIcon(IconKind::Skill, 14), nullptr) << "a right click closes it";
}

// The first argument is the record type: 8 for a spell, 20 for a skill, 21 for an ability. The
// last one picks which. An unknown type such as 9, or a skill number of 52, gives null instead of
// an icon.
TEST_F(Windows, TheDesktopRecordsRebuildTheIcons) {
    CIconGump* spell = CreateIconFromDesktopRecord(8, 5, 6, 4);
    ASSERT_NE(spell, nullptr);
    EXPECT_TRUE(spell->IsSpellIconGump());
    EXPECT_STREQ(spell->nameTag, "spellicon gump");
    EXPECT_EQ(spell->tooltipTextNumber, 3002014);
    EXPECT_EQ(spell->width % 8, 0);
    CIconGump* skill = CreateIconFromDesktopRecord(20, 5, 6, 3);
    ASSERT_NE(skill, nullptr);
    EXPECT_STREQ(skill->nameTag, "skillicon gump");
    int32_t w = 0, h = 0;
    // A skill icon is two pieces of this art wide and one high, so the test measures the art
    // rather than fixing a size.
    GetGumpArtSize(2241, w, h);
    EXPECT_EQ(skill->width, 2 * w);
    EXPECT_EQ(skill->height, h);
    CIconGump* ability = CreateIconFromDesktopRecord(21, 5, 6, 1);
    ASSERT_NE(ability, nullptr);
    EXPECT_STREQ(ability->nameTag, "abilityicon gump");
    EXPECT_EQ(CreateIconFromDesktopRecord(20, 5, 6, 52), nullptr);
    EXPECT_EQ(CreateIconFromDesktopRecord(9, 5, 6, 1), nullptr);
}

}  // namespace
