// The character creation screens on the install's own art: choosing a profession or the
// advanced sliders and skills, the appearance choices, the name checks, the city map and the
// creation request they end in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "app/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_lists.h"
#include "gumps/feature_flags.h"
#include "gumps/hue_gump.h"
#include "gumps/skill_table.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_simple.h"
#include "login/char_select_gumps.h"
#include "login/choice_gumps.h"
#include "login/creation_gumps.h"
#include "login_fixture.h"
#include "mkdata/creation_data.h"
#include "app/handlers/session_handlers.h"
#include "support/window_as.h"

namespace {

using logintest::LoginTest;

class CreationScreens : public LoginTest {
protected:
    // The profession list and the creation values are global, so both are set afresh for each
    // test. Parents are linked on the parsed list and therefore after it is filled.
    void SetUp() override {
        LoginTest::SetUp();
        layer = std::make_unique<gumptest::ControlLayer>();
        gumptest::MakeBackBuffer(640, 480, 0);
        ProfessionList() = ParseProfessions(mkdata::ProfessionFileText());
        LinkProfessionParents(ProfessionList());
        CharCreationValues() = {};
    }
    // The screens close first, while the control layer and the professions their buttons refer to
    // by index still exist. The base fixture goes last, as it came first.
    void TearDown() override {
        CloseCreationScreens();
        layer.reset();
        UnloadProfessions();
        LoginTest::TearDown();
    }

    ProfessionGump* OpenProfessions() {
        auto* screen = new ProfessionGump;
        CGumpManager::AddGump(screen, nullptr, 0);
        return screen;
    }
    // A ready-made profession chosen on the top level (0 Warrior, 1 Mage, 2 Crafters, 3 advanced).
    CCharCreationGump* Choose(ProfessionGump* screen, size_t button) {
        EXPECT_LT(button, screen->buttons.size());
        screen->SelectProfession(screen->buttons[button]);
        // Null when the choice did not lead on to the appearance screen; tests read that as a
        // refusal.
        return CCharCreationGump::Current();
    }
    // Finds the first message sent with id 0x00. An empty result means that no creation was
    // requested, which several tests check for.
    std::vector<uint8_t> CreateRequest() const {
        for (const auto& m : Sent())
            if (m[0] == 0x00) return m;
        return {};
    }
    // Big-endian: the bytes 0x03 0xEA give 1002.
    static uint16_t U16(const std::vector<uint8_t>& m, size_t at) { return uint16_t((m[at] << 8) | m[at + 1]); }
    // A selector's drop-down is a top-level gump of its own, not a child of the screen, so it is
    // looked for among the siblings of the front gump.
    static int32_t TopLevelLists() {
        int32_t n = 0;
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) n += g->IsListBoxControlGump() ? 1 : 0;
        return n;
    }
    // The list nearest the front, or null when none is open.
    static CListBoxControlGump* TopLevelList() {
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
            if (g->IsListBoxControlGump()) return qxtest::WindowAs<CListBoxControlGump>(g);
        return nullptr;
    }

    // Held by pointer so that TearDown can end the layer at a chosen point, after the screens and
    // before the base fixture.
    std::unique_ptr<gumptest::ControlLayer> layer;
};

TEST_F(CreationScreens, TheNewerProfessionsNeedTheFeatureAndNewerContentOrAnUncipheredServer) {
    struct Case {
        uint32_t features;
        uint32_t newerContent;
        uint32_t uncipheredAddress;
        bool allowed;
    };
    const Case cases[] = {
        {0, 1, 0x7F000001, false},  // without the feature bit nothing opens them
        {0x10, 0, 0, false},
        {0x10, 1, 0, true},
        {0x10, 0, 0x7F000001, true},  // the unciphered address stands in for newer content
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.features << " " << c.newerContent << " " << c.uncipheredAddress);
        // Only the id changes. The entry keeps its skills, so a refusal comes from the rule for
        // newer professions and not from the check on the number of skills.
        ProfessionList()[0].id = 4;  // the Warrior button stands for a newer profession
        SetFeatureFlags(c.features);
        CharacterListFlags().newerContent = c.newerContent;
        Net().unencryptedAddress = c.uncipheredAddress;
        ProfessionGump* screen = OpenProfessions();
        ASSERT_FALSE(screen->buttons.empty());
        CCharCreationGump* next = Choose(screen, 0);
        EXPECT_EQ(next != nullptr, c.allowed);
        CloseCreationScreens();
        // Clears whatever is still at the top level, so the next case starts with no gumps. The
        // sibling is read before the delete because g is gone afterwards.
        for (CGump* g = CGumpManager::GetFrontGump(); g;) {
            CGump* after = g->nextSibling;
            delete g;
            g = after;
        }
    }
    // Both are global and would otherwise open the newer professions to later tests.
    Net().unencryptedAddress = 0;
    ResetFeatureFlags();
}

// The advanced skill list offers the usable skills a new character may start with: never the
// sneaking and trap skills, the newer ones only when the server switched them on.
TEST_F(CreationScreens, TheSkillListOffersOnlySkillsANewCharacterMayTake) {
    // The number before a name tells whether the skill can be used. Swordsmanship has 0 and so
    // appears in none of the expected lists.
    SkillTable::ReplaceNames({{1, "Anatomy"},
                              {1, "Stealth"},
                              {1, "Remove Trap"},
                              {1, "Necromancy"},
                              {1, "Chivalry"},
                              {1, "Focus"},
                              {0, "Swordsmanship"}});
    auto offered = [&] {
        ProfessionGump* screen = OpenProfessions();
        std::vector<std::string> names;
        const ChoiceRows& rows = screen->skillList->rows;
        // The names are copied into strings because the rows belong to a screen that is closed
        // below.
        for (int32_t i = 0; i < rows.count; ++i) names.push_back(rows.texts[i]);
        // Sorted, so that the comparison does not depend on the order in which the list shows its
        // rows.
        std::sort(names.begin(), names.end());
        CloseCreationScreens();
        for (CGump* g = CGumpManager::GetFrontGump(); g;) {
            CGump* after = g->nextSibling;
            delete g;
            g = after;
        }
        return names;
    };
    struct Case {
        uint32_t features;
        uint32_t newerContent;
        std::vector<std::string> names;
    };
    // Focus needs newer content only, Chivalry and Necromancy need feature bit 0x10 as well.
    // Stealth and Remove Trap are missing from every row, though they are marked usable.
    const Case cases[] = {
        {0, 0, {"Anatomy"}},
        {0x10, 0, {"Anatomy"}},  // the feature alone opens nothing
        {0, 1, {"Anatomy", "Focus"}},
        {0x10, 1, {"Anatomy", "Chivalry", "Focus", "Necromancy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.features << " " << c.newerContent);
        SetFeatureFlags(c.features);
        CharacterListFlags().newerContent = c.newerContent;
        EXPECT_EQ(offered(), c.names);
    }
    ResetFeatureFlags();
    SkillTable::Free();
}

TEST_F(CreationScreens, TheTopLevelShowsTheTopLevelProfessionsAndTheAdvancedChoice) {
    ProfessionGump* screen = OpenProfessions();
    // Three top-level professions and the advanced choice, which comes last and has -1 because it
    // stands for no entry of the profession list.
    ASSERT_EQ(screen->buttons.size(), 4u);
    EXPECT_EQ(screen->buttons[0]->profession, 0);
    EXPECT_EQ(screen->buttons[2]->profession, 2);
    EXPECT_EQ(screen->buttons[3]->profession, -1);
    // Two columns, 70 pixels a row.
    EXPECT_EQ(screen->buttons[0]->x, 135);
    EXPECT_EQ(screen->buttons[1]->x, 330);
    // Buttons fill a row before starting the next, so button 2 opens the second row, at 137 + 70 =
    // 207.
    EXPECT_EQ(screen->buttons[2]->y, 137 + 70);
    for (ProfessionSlider* s : screen->sliders) EXPECT_FALSE(s->visible);

    // A category shows its children; up goes back to the top.
    screen->SelectProfession(screen->buttons[2]);
    // The same screen swaps its buttons for those of the category, so a button pointer taken
    // earlier must not be used again. No appearance screen opens, since a category is not a
    // choice.
    ASSERT_EQ(screen->buttons.size(), 2u);
    EXPECT_EQ(ProfessionList()[size_t(screen->buttons[0]->profession)].name, "Smith");
    EXPECT_EQ(CCharCreationGump::Current(), nullptr);
    // Event 0 is the way up.
    screen->OnEvent(0);
    EXPECT_EQ(screen->buttons.size(), 4u);
}

TEST_F(CreationScreens, AReadyMadeProfessionMovesOnWithItsValues) {
    ProfessionGump* screen = OpenProfessions();
    CCharCreationGump* appearance = Choose(screen, 0);
    ASSERT_NE(appearance, nullptr);
    // The profession screen is hidden and not deleted, which lets the Back button return to it.
    EXPECT_FALSE(screen->visible);
    EXPECT_TRUE(appearance->visible);
    const CharCreationValuesT& v = CharCreationValues();
    EXPECT_EQ(v.professionId, 1u);
    // The three stats add up to 80 (45 + 25 + 10), the same total the advanced sliders share out.
    EXPECT_EQ(v.str, 45);
    EXPECT_EQ(v.dex, 25);
    EXPECT_EQ(v.intel, 10);
    EXPECT_EQ(v.skillIndex[0], 27);
    EXPECT_EQ(v.skillValue[0], 50);
    EXPECT_EQ(v.skillIndex[2], 17);
    EXPECT_EQ(v.skillValue[2], 20);
}

TEST_F(CreationScreens, AProfessionWithTooFewSkillsIsRefused) {
    // The single Skill line leaves the profession short of its skills. The two buttons are this
    // profession and the advanced choice.
    ProfessionList() = ParseProfessions("Begin\nName Idle\nDesc 8\nTopLevel true\nSkill Magery 50\nEnd\n");
    ProfessionGump* screen = OpenProfessions();
    ASSERT_EQ(screen->buttons.size(), 2u);
    screen->SelectProfession(screen->buttons[0]);
    EXPECT_EQ(CCharCreationGump::Current(), nullptr);
    EXPECT_FALSE(screen->visible);  // hidden while the message box shows
}

TEST_F(CreationScreens, AdvancedSlidersAndSkillsNeedThreeDifferentSkills) {
    ProfessionGump* screen = OpenProfessions();
    screen->SelectProfession(screen->buttons.back());
    EXPECT_TRUE(screen->advanced);
    EXPECT_TRUE(screen->buttons.empty());
    for (ProfessionSkillField* f : screen->fields) {
        EXPECT_TRUE(f->visible);
        EXPECT_EQ(f->text, "Click here");
    }
    // No field has a skill yet, so Next is refused. The refusal hides the screen, which is why the
    // test shows it again by hand before going on.
    screen->ProfessionNext();
    EXPECT_EQ(CCharCreationGump::Current(), nullptr);
    screen->visible = true;

    // Dragging the strength thumb all the way left gives the others half each.
    ProfessionSlider* str = screen->sliders[0];
    // The press lands on the thumb itself and the drag runs far past the left end, so the value
    // stops at its minimum of 10. The total stays 80, and the remaining 70 is split into 35 and
    // 35.
    str->OnLButtonDown(str->thumbX + 1, 2);
    str->HandleMouseDrag(-50, 2);
    str->OnLButtonUp(0, 2);
    EXPECT_EQ(str->value, 10);
    EXPECT_EQ(screen->sliders[1]->value, 35);
    EXPECT_EQ(screen->sliders[2]->value, 35);
    // The sliders write through to the shared creation values, from which the request is later
    // filled.
    EXPECT_EQ(CharCreationValues().dex, 35);

    // A field opens the list; the chosen row becomes the field's skill.
    const int32_t picks[3] = {25, 46, 16};
    for (int32_t i = 0; i < 3; ++i) {
        // Events 7, 8 and 9 open the list for fields 0, 1 and 2. Event 10 then gives the chosen
        // skill to the field that opened it, so the two events must come in pairs.
        screen->OnEvent(7 + i);
        EXPECT_TRUE(screen->skillList->visible);
        // Setting the choice and hiding the list stands in for a click on a row.
        screen->skillList->chosenSkill = picks[i];
        screen->skillList->visible = false;
        screen->OnEvent(10);
    }
    EXPECT_EQ(CharCreationValues().skillIndex[1], 46);
    screen->ProfessionNext();
    EXPECT_NE(CCharCreationGump::Current(), nullptr);
}

TEST_F(CreationScreens, GenderChangesWhatTheScreenOffers) {
    CCharCreationGump* a = Choose(OpenProfessions(), 0);
    ASSERT_NE(a, nullptr);
    a->HandleChildSelect(a->hairSelector);
    ASSERT_EQ(TopLevelLists(), 1);
    EXPECT_EQ(TopLevelList()->count, 10);
    // The open list is deleted so that the next count starts from none.
    delete TopLevelList();

    a->ToggleGender();
    EXPECT_TRUE(a->female);
    EXPECT_FALSE(a->facialHairSelector->visible);
    EXPECT_FALSE(a->pantsPanel->visible);
    EXPECT_TRUE(a->skirtPanel->visible);
    a->HandleChildSelect(a->hairSelector);
    ASSERT_EQ(TopLevelLists(), 1);
    // Her list has one row more than his, and the extra one, Buns, is row 10.
    EXPECT_EQ(TopLevelList()->count, 11);
    EXPECT_STREQ(TopLevelList()->names[10], "Buns");
    delete TopLevelList();
    // No beard list and no beard colour for her.
    a->HandleChildSelect(a->facialHairSelector);
    EXPECT_EQ(TopLevelLists(), 0);
    a->HandleChildChanged(a->facialHairColourPanel);
    EXPECT_FALSE(a->facialHairPicker->visible);
    // Skirt and pants set the same hue.
    a->HandleChildChanged(a->skirtPanel);
    EXPECT_TRUE(a->pantsPicker->visible);

    // Row 10 exists only in her list, as his ten rows end at 9. Switching back to male must
    // therefore drop the choice to row 0 with no graphic, and switching to female again does not
    // bring it back.
    a->hairSelector->numberValue = 10;
    a->HandleChildChanged(a->hairSelector);
    EXPECT_EQ(a->hairGraphic, 8262);
    a->ToggleGender();
    EXPECT_FALSE(a->female);
    EXPECT_EQ(a->hairIndex, 0);
    EXPECT_EQ(a->hairGraphic, 0);
    EXPECT_STREQ(a->hairSelector->GetText(), "NONE");
    a->ToggleGender();
    EXPECT_EQ(a->hairGraphic, 0);
}

TEST_F(CreationScreens, NamesAreCheckedBeforeAnythingIsSent) {
    CCharCreationGump* a = Choose(OpenProfessions(), 0);
    ASSERT_NE(a, nullptr);
    // The three refused cases are no name, a single letter, and a digit among letters.
    for (const char* name : {"", "B", "Bo2b"}) {
        // Each refusal hides the screen, so it is shown again before the next name; otherwise the
        // check that it gets hidden would pass by itself.
        a->visible = true;
        a->nameField->SetText(name);
        a->AppearanceNext();
        EXPECT_FALSE(a->visible) << name;
        EXPECT_EQ(CCaldMapGump::Current(), nullptr) << name;
    }
    EXPECT_TRUE(CreateRequest().empty());
}

TEST_F(CreationScreens, AFemalesRequestCarriesNoBeardAndHuesOneHigher) {
    ProfessionGump* screen = OpenProfessions();
    CCharCreationGump* a = Choose(screen, 1);  // Mage
    ASSERT_NE(a, nullptr);
    // The beard is chosen while the character is still male, so the request must leave it out even
    // though a graphic was set before the switch.
    a->facialHairSelector->numberValue = 1;
    a->HandleChildChanged(a->facialHairSelector);
    EXPECT_EQ(a->facialHairGraphic, 8256);
    a->ToggleGender();
    a->skinHue = 1001;
    a->shirtHue = 5;
    a->pantsHue = 6;
    a->nameField->SetText("Wren");
    a->AppearanceNext();

    const std::vector<uint8_t> m = CreateRequest();
    ASSERT_EQ(m.size(), 104u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[10])), "Wren");
    // The profession id is at byte 54, the gender at 70 and the three stats at 71 to 73. From 74
    // on, each skill takes two bytes, its number and then its value.
    EXPECT_EQ(m[40 + 14], 2);  // the profession id
    EXPECT_EQ(m[70], 1);
    EXPECT_EQ(m[71], 25);
    EXPECT_EQ(m[72], 10);
    EXPECT_EQ(m[73], 45);
    EXPECT_EQ(m[74], 25);  // Magery
    // Hues go out one higher than the screen holds them: skin 1001 becomes 1002, and below, shirt
    // 5 becomes 6 and pants 6 becomes 7. The zero at 86 is the missing beard.
    EXPECT_EQ(U16(m, 80), 1002);
    EXPECT_EQ(U16(m, 82), 8251);
    EXPECT_EQ(U16(m, 86), 0);
    EXPECT_EQ(U16(m, 100), 6);
    EXPECT_EQ(U16(m, 102), 7);
    EXPECT_EQ(m[91], 0xFF);  // the server listed no cities
    EXPECT_EQ(m[95], 0);     // no character list: slot 0
    EXPECT_EQ(LoginScreenState().box.text, "Creating character... ");
    EXPECT_EQ(CApp::state().speechHue, 690);
    EXPECT_STREQ(CApp::state().characterName, "Wren");
    // Outside the advanced mode the map is made but never shown.
    ASSERT_NE(CCaldMapGump::Current(), nullptr);
    EXPECT_FALSE(CCaldMapGump::Current()->visible);
    // A second Next makes no second request.
    a->visible = true;
    a->AppearanceNext();
    size_t requests = 0;
    for (const auto& s : Sent()) requests += s[0] == 0x00 ? 1 : 0;
    EXPECT_EQ(requests, 1u);
}

TEST_F(CreationScreens, TheNewCharacterTakesTheLowestFreeSlot) {
    auto* list = new CLoginGump(false, 0);
    CGumpManager::AddGump(list, nullptr, 0);
    // Server indices 0, 1 and 3 are taken. The new character gets the gap at 2, not the next
    // position after the three listed.
    list->AddCharacter("Ann", 0);
    list->AddCharacter("Bea", 1);
    list->AddCharacter("Dee", 3);
    CCharCreationGump* a = Choose(OpenProfessions(), 0);
    ASSERT_NE(a, nullptr);
    a->nameField->SetText("Cara");
    a->AppearanceNext();
    const std::vector<uint8_t> m = CreateRequest();
    ASSERT_EQ(m.size(), 104u);
    EXPECT_EQ(m[95], 2);
    // The slot is also kept as the current one and written to the configuration, so that the new
    // character is the default next time.
    EXPECT_EQ(CApp::state().currentSlot, 2);
    EXPECT_NE(ConfigText().find("DefaultChar=2"), std::string::npos);
}

TEST_F(CreationScreens, TheAdvancedMapChoosesTheCityByDoubleClick) {
    // Each city has a label and the number the server knows it by. The numbers start at 10, so
    // they cannot be confused with positions in the list.
    StartingCityList().cities = {{"A: a", 10}, {"B: b", 11}, {"C: c", 12}, {"D: d", 13}, {"E: e", 14},
                                 {"F: f", 15}, {"G: g", 16}, {"H: h", 17}, {"I: i", 18}};
    ProfessionGump* screen = OpenProfessions();
    screen->SelectProfession(screen->buttons.back());
    // Three different skills, since Next refuses anything less.
    const int32_t picks[3] = {1, 2, 3};
    for (int32_t i = 0; i < 3; ++i) {
        screen->OnEvent(7 + i);
        screen->skillList->chosenSkill = picks[i];
        screen->OnEvent(10);
    }
    screen->ProfessionNext();
    CCharCreationGump* a = CCharCreationGump::Current();
    ASSERT_NE(a, nullptr);
    a->nameField->SetText("Odo");
    a->AppearanceNext();
    CCaldMapGump* map = CCaldMapGump::Current();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->visible);
    // In the advanced mode Next only opens the map; the request waits until a city has been chosen
    // there.
    EXPECT_TRUE(CreateRequest().empty());
    // City 2 is selected before any click.
    EXPECT_EQ(map->selectedCity, 2);

    // City 0 is shown in the advanced mode: a click on its name selects it.
    const MapCity& c0 = MapCityTable[0];
    EXPECT_EQ(map->CityAt(c0.labelX + 1, c0.labelY), 0);
    // A point on no city gives -1, and a click there leaves the selection as it is.
    EXPECT_EQ(map->CityAt(5, 5), -1);
    map->OnLButtonDown(c0.labelX + 1, c0.labelY);
    map->OnLButtonUp(c0.labelX + 1, c0.labelY);
    EXPECT_EQ(map->selectedCity, 0);
    // A single click selects and sends nothing.
    EXPECT_TRUE(CreateRequest().empty());
    // A double click on empty map creates the character in the city selected before.
    map->OnLButtonDown(5, 5);
    map->OnLButtonUp(5, 5);
    // The second press follows at once at the same place, which makes it a double click. City 0 is
    // still selected because neither click touched a name.
    map->OnLButtonDown(5, 5);
    map->OnLButtonUp(5, 5);
    const std::vector<uint8_t> m = CreateRequest();
    ASSERT_EQ(m.size(), 104u);
    // The request carries the server's number for city 0, which is 10, and not the position 0.
    EXPECT_EQ(m[91], 10);
    // The values at 75, 77 and 79 share out 100 points, whichever skills were chosen; the skill
    // numbers sit just before them.
    EXPECT_EQ(m[75] + m[77] + m[79], 100);
    EXPECT_EQ(m[74], 1);
    EXPECT_EQ(m[76], 2);
    EXPECT_EQ(m[78], 3);
}

TEST_F(CreationScreens, BackFromTheMapShowsTheAppearanceScreen) {
    ProfessionGump* screen = OpenProfessions();
    screen->SelectProfession(screen->buttons.back());
    for (int32_t i = 0; i < 3; ++i) {
        screen->OnEvent(7 + i);
        screen->skillList->chosenSkill = 4 + i;
        screen->OnEvent(10);
    }
    screen->ProfessionNext();
    CCharCreationGump* a = CCharCreationGump::Current();
    a->nameField->SetText("Odo");
    a->AppearanceNext();
    EXPECT_FALSE(a->visible);
    // Leaving deletes the map but keeps the appearance screen, which was only hidden.
    LeaveCityMap(CCaldMapGump::Current());
    EXPECT_EQ(CCaldMapGump::Current(), nullptr);
    EXPECT_TRUE(a->visible);
    // Back on the appearance screen returns to the advanced profession screen, kept.
    a->AppearanceBack();
    // It is the very same screen object, not a new one, so the advanced choices made on it are
    // still there.
    EXPECT_EQ(ProfessionGump::Current(), screen);
    EXPECT_TRUE(screen->visible);
    EXPECT_FALSE(a->visible);
}

TEST_F(CreationScreens, LeavingTheLoginScreensDeletesTheCreationScreens) {
    CCharCreationGump* a = Choose(OpenProfessions(), 0);
    ASSERT_NE(a, nullptr);
    // Both screens go, the hidden profession screen included, and the flag that says the
    // profession screen is up is cleared with them.
    LoginScreens::DeleteCreationScreens();
    EXPECT_EQ(ProfessionGump::Current(), nullptr);
    EXPECT_EQ(CCharCreationGump::Current(), nullptr);
    EXPECT_FALSE(LoginScreenState().profession);
}

TEST_F(CreationScreens, ARefusedCreationTakesTheScreensAway) {
    CCharCreationGump* a = Choose(OpenProfessions(), 0);
    ASSERT_NE(a, nullptr);
    a->nameField->SetText("Taken");
    a->AppearanceNext();
    // The refusal only makes sense after a request, so the test first makes sure that one was
    // sent.
    ASSERT_EQ(CreateRequest().size(), 104u);
    const uint8_t refusal[] = {0x53, 2};
    // The handler is called directly with the server's refusal. It must also remove the map, which
    // exists by now even though it was never shown for a ready-made profession.
    HandleGameError(refusal);
    EXPECT_EQ(ProfessionGump::Current(), nullptr);
    EXPECT_EQ(CCharCreationGump::Current(), nullptr);
    EXPECT_EQ(CCaldMapGump::Current(), nullptr);
    EXPECT_FALSE(LoginScreenState().profession);
}

}  // namespace
