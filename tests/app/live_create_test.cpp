// Character creation as the running client does it: the whole program starts on a generated
// install (SDL's dummy video driver), logs in to the loopback test shard through the window
// procedure, presses New on the character list with the mouse, picks a ready-made profession,
// types a name on the appearance screen and presses Next. The shard logs the creation request
// with the screens' values and the client enters the world as the new character. An account
// without characters goes straight to the profession screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "app/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/hue_gump.h"
#include "audio/music_manager.h"
#include "mkdata/credits_data.h"
#include "login/char_select_gumps.h"
#include "login/creation_gumps.h"
#include "login/login_gumps.h"
#include "login/login_state.h"
#include "login/main_menu_gump.h"
#include "login/server_list_gump.h"
#include "mkdata/graphics_ids.h"
#include "platform/events.h"
#include "platform/process.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "mkdata/world_layout.h"
#include "support/window_as.h"
#include "testshard/shard_create.h"
#include "testshard/test_shard.h"
#include "world/mobile_draw.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/world_figures.h"
#include "window_look.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

using qxtest::ScopedEnv;

using qxtest::CentreOf;

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent ? parent->firstChild : nullptr; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

// The layers the new character's clothes and hair are worn in.
constexpr int32_t kShirtLayer = 5, kPantsLayer = 4, kHairLayer = 11;

struct Seen {
    bool timedOut = false;
    std::string where;  // where a run that timed out stopped
    bool newPressed = false;
    bool professionShown = false;
    bool selectionHiddenUnderCreation = false;
    int32_t professionButtons = 0;
    bool appearanceShown = false;
    bool professionHiddenAfterChoice = false;
    qxtest::WindowLook appearanceLook;
    qxtest::WindowLook professionLook;
    std::string typedName;
    bool entered = false;
    bool creationScreensGone = false;
    int32_t currentSlot = -1;
    uint16_t speechHue = 0;
    std::string characterName;
    bool shirtPickerOpened = false, pantsPickerOpened = false;
    int32_t shirtHue = -1, pantsHue = -1;
    std::vector<uint8_t> pickerShot;
    // The creation screens carry only Quit of the login screens' row; the main menu's row
    // under them is hidden.
    std::vector<int32_t> rowArtsOnScreens;
    bool menuRowShown = true;
    // The new character in the world: where it stands and how it looks (worn hues by layer).
    int32_t playerX = -1, playerY = -1;
    MobileFigure figure;
};

// The right panel with the shirt's picker open over the colour panels.
const ScreenRect kPickerPart{470, 120, 640, 440};
// The city map, whole.
const ScreenRect kMapPart{0, 0, 640, 480};

// The login screens' row buttons that are children of the gump (by their normal art).
std::vector<int32_t> RowArtsOf(CGump* gump) {
    static constexpr int32_t kRowArts[] = {mkdata::gfx::kGumpRowAccount, mkdata::gfx::kGumpRowQuit,
                                           mkdata::gfx::kGumpRowNew,     mkdata::gfx::kGumpRowHelp,
                                           mkdata::gfx::kGumpRowIntro,   mkdata::gfx::kGumpRowCredits};
    std::vector<int32_t> arts;
    for (CGump* c = gump ? gump->firstChild : nullptr; c != nullptr; c = c->nextSibling)
        for (int32_t art : kRowArts)
            if (c->IsButtonGump() && c->artId == art) arts.push_back(art);
    return arts;
}

// Any of the main menu's row buttons shown (the menu has its row: at least one such button).
bool MenuRowShown() {
    CGump* menu = LoginGumps::MainMenu();
    if (menu == nullptr || RowArtsOf(menu).empty()) return true;
    for (CGump* c = menu->firstChild; c != nullptr; c = c->nextSibling)
        for (int32_t art : RowArtsOf(menu))
            if (c->IsButtonGump() && c->artId == art && c->visible) return true;
    return false;
}

class LiveCreate : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        qxp::SetProcessLauncher([this](const std::vector<std::string>& argv) {
            launches.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        qxp::SetProcessLauncher(nullptr);
        ClientOnShard::TearDown();
    }
    // What the login screens' web buttons started.
    std::vector<std::vector<std::string>> launches;

    std::string CreateNote() const {
        for (const auto& m : shard->Log())
            if (m.game && m.id == 0x00) return m.note;
        return {};
    }

    // Logs in, creates a character through the screens and waits for the world.
    Seen Run(bool fromCharacterList, const char* name) {
        ScopedEnv video("QX_VIDEO", "sdl");
        ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
        Seen seen;
        const qxtest::TextRecording recording;
        qxtest::Scenario s;
        bool serverChosen = false;
        int listPasses = 0;
        int professionPasses = 0;
        auto chooseServer = [&] {
            if (CServerListGump* list = CServerListGump::Current(); list && !serverChosen) {
                serverChosen = true;
                list->ChooseSelectedServer();
                return true;
            }
            return false;
        };
        s.CaptureFrames();
        s.LogIn();
        if (fromCharacterList) {
            s.Step("the character list", qxtest::Network("the server list, then the character list", [&] {
                       if (chooseServer()) return false;
                       return CLoginGump::Current() && CLoginGump::Current()->visible;
                   }));
            s.Step("press new",
                   qxtest::Until("the character list drawn with its new button",
                                 [&] {
                                     CLoginGump* selection = CLoginGump::Current();
                                     if (!selection || !selection->newButton || LoginScreens::WaitingBoxOpen())
                                         return false;
                                     return ++listPasses >= 3;  // the list has been drawn
                                 }),
                   [&] {
                       qxtest::Click(CentreOf(CLoginGump::Current()->newButton));
                       seen.newPressed = true;
                   });
        } else {
            s.Step("the profession screen", qxtest::Network("the server list, then the profession screen", [&] {
                       if (chooseServer()) return false;
                       return ProfessionGump::Current() != nullptr;
                   }));
        }
        s.Step("pick the profession",
               qxtest::Until("the profession screen drawn with its buttons",
                             [&] {
                                 ProfessionGump* screen = ProfessionGump::Current();
                                 if (!screen || screen->buttons.empty()) return false;
                                 return ++professionPasses >= 3;  // the screen has been drawn
                             }),
               [&] {
                   ProfessionGump* screen = ProfessionGump::Current();
                   const qxtest::PresentedFrame& f = qxtest::LastPresented();
                   seen.professionLook = qxtest::LookAt(screen, qxtest::Frame{f.width, f.height, f.pixels});
                   seen.professionShown = screen->visible;
                   seen.selectionHiddenUnderCreation = !CLoginGump::Current() || !CLoginGump::Current()->visible;
                   seen.professionButtons = int32_t(screen->buttons.size());
                   // The first button is the first top-level profession of the install: Warrior.
                   qxtest::Click(CentreOf(screen->buttons.front()));
               });
        // The shirt and the pants colours, each through its panel and its picker; then the name.
        auto appearance = [] { return CCharCreationGump::Current(); };
        auto onAppearance = [&](const char* name, std::function<void(CCharCreationGump*)> act) {
            s.Step(name, qxtest::Until("the appearance screen", [=] { return appearance() && appearance()->visible; }),
                   [&seen, appearance, act] {
                       CCharCreationGump* a = appearance();
                       seen.appearanceShown = true;
                       seen.professionHiddenAfterChoice =
                           ProfessionGump::Current() && !ProfessionGump::Current()->visible;
                       act(a);
                   });
        };
        onAppearance("the shirt's panel", [](CCharCreationGump* a) { qxtest::Click(CentreOf(a->shirtPanel)); });
        s.Step(
            "the shirt's picker drawn",
            qxtest::Until("the shirt's picker", [=] { return appearance() && appearance()->shirtPicker->visible; }) &&
                qxtest::Passes(2),
            [&] { seen.pickerShot = qxtest::LastPresented().Rgb(kPickerPart); });
        onAppearance("the shirt's picker", [&](CCharCreationGump* a) {
            seen.shirtPickerOpened = a->shirtPicker->visible;
            qxtest::Click(qxtest::ScreenPointOfGump(a->shirtPicker, 30, 40));
        });
        onAppearance("the pants' panel", [](CCharCreationGump* a) { qxtest::Click(CentreOf(a->pantsPanel)); });
        onAppearance("the pants' picker", [&](CCharCreationGump* a) {
            seen.pantsPickerOpened = a->pantsPicker->visible;
            qxtest::Click(qxtest::ScreenPointOfGump(a->pantsPicker, 70, 120));
        });
        // Where the main menu's NEW would be: the screen takes the click, no page opens.
        onAppearance("the row's place", [&](CCharCreationGump* a) {
            seen.rowArtsOnScreens = RowArtsOf(a);
            for (int32_t art : RowArtsOf(ProfessionGump::Current())) seen.rowArtsOnScreens.push_back(art);
            seen.menuRowShown = MenuRowShown();
            qxtest::Click(CentreOf(ChildButtonWithArt(LoginGumps::MainMenu(), mkdata::gfx::kGumpRowNew)));
        });
        // The name field takes the keys again.
        onAppearance("the name field", [](CCharCreationGump* a) { qxtest::Click(CentreOf(a->nameField)); });
        onAppearance("type the name", [&](CCharCreationGump* a) {
            seen.shirtHue = a->shirtHue;
            seen.pantsHue = a->pantsHue;
            qxtest::Type(name);
        });
        s.Step("press next", qxtest::Passes(3), [&] {
            CCharCreationGump* a = appearance();
            seen.typedName = a->nameField->GetText();
            const qxtest::PresentedFrame& f = qxtest::LastPresented();
            seen.appearanceLook = qxtest::LookAt(a, qxtest::Frame{f.width, f.height, f.pixels});
            qxtest::Click(CentreOf(ChildButtonWithArt(a, 5540)));
        });
        s.Step("enter the world",
               qxtest::Network("the world, the player dressed",
                               [] {
                                   const CPlayerMobile* player = CObjectManager::GetPlayer();
                                   return CApp::session().inWorld && player && player->GetLayerItem(kShirtLayer);
                               }),
               [&] {
                   seen.entered = true;
                   seen.playerX = CObjectManager::GetPlayer()->x;
                   seen.playerY = CObjectManager::GetPlayer()->y;
                   FigureOfWorldObject(CObjectManager::GetPlayer(), &seen.figure);
                   seen.creationScreensGone =
                       !ProfessionGump::Current() && !CCharCreationGump::Current() && !CCaldMapGump::Current();
                   seen.currentSlot = CApp::state().currentSlot;
                   seen.speechHue = CApp::state().speechHue;
                   seen.characterName = CApp::state().characterName;
               });
        const int code = RunProgram(kLimit, seen.timedOut, s.Runner());
        seen.where = s.Where();
        EXPECT_EQ(code, 0);
        return seen;
    }
};

TEST_F(LiveCreate, NewOnTheCharacterListCreatesAReadyMadeWarriorAndPlaysIt) {
    StartShard(TesterShard());
    const Seen seen = Run(true, "Brom");
    ASSERT_FALSE(seen.timedOut) << seen.where;
    EXPECT_TRUE(seen.newPressed);
    EXPECT_TRUE(seen.professionShown);
    EXPECT_TRUE(seen.selectionHiddenUnderCreation);
    EXPECT_EQ(seen.professionButtons, 4);  // Warrior, Mage, Crafters and the advanced choice
    EXPECT_TRUE(seen.appearanceShown);
    EXPECT_TRUE(seen.professionHiddenAfterChoice);
    EXPECT_EQ(seen.typedName, "Brom");
    EXPECT_TRUE(seen.entered);
    EXPECT_TRUE(seen.creationScreensGone);
    // The shard holds Tessa, Rowan and Wren in slots 0 to 2: the new one takes slot 3.
    EXPECT_EQ(seen.currentSlot, 3);
    EXPECT_EQ(seen.speechHue, 690);
    EXPECT_EQ(seen.characterName, "Brom");

    const std::string note = CreateNote();
    ASSERT_FALSE(note.empty());
    EXPECT_EQ(note.rfind("create 'Brom' female 0 profession 1 stats 45/25/10 skills 27:50 40:30 17:20 skin 1002 "
                         "hair 8251/1102 beard 0/1102 ",
                         0),
              0u)
        << note;
    EXPECT_NE(note.find(" slot 3 settings 1"), std::string::npos)
        << "a new character takes the server's settings: " << note;
    EXPECT_TRUE(seen.shirtPickerOpened);
    EXPECT_TRUE(seen.pantsPickerOpened);
    // The screens count hues from 0, the request from 1.
    EXPECT_NE(
        note.find(" shirt " + std::to_string(seen.shirtHue + 1) + " pants " + std::to_string(seen.pantsHue + 1) + " "),
        std::string::npos)
        << note;
    EXPECT_EQ(note.find("refused"), std::string::npos) << note;
    // A ready-made profession starts in a city drawn at random from the map's nine; the shard lists
    // nine, so the request carries one of their indexes (0xFF would mean no city).
    {
        const size_t at = note.find(" city ");
        ASSERT_NE(at, std::string::npos) << note;
        const int city = std::atoi(note.c_str() + at + 6);
        EXPECT_GE(city, 0) << note;
        EXPECT_LT(city, int(std::size(testshard::kStartingCities))) << note;
        // The character starts in the city chosen, and looks as it was made.
        const testshard::StartingCityEntry& place = testshard::kStartingCities[size_t(city)];
        EXPECT_EQ(seen.playerX, mkdata::world::kStartX + place.dx) << note;
        EXPECT_EQ(seen.playerY, mkdata::world::kStartY + place.dy) << note;
    }
    EXPECT_EQ(seen.figure.hue, 0x8000 | 1002);
    EXPECT_EQ(seen.figure.layers[kShirtLayer].hue, seen.shirtHue + 1);
    EXPECT_EQ(seen.figure.layers[kPantsLayer].hue, seen.pantsHue + 1);
    EXPECT_EQ(seen.figure.layers[kHairLayer].hue, 1102);
    EXPECT_TRUE(seen.figure.layers[kHairLayer].present);
    // The profession screen's look is still being tuned: what it must show, not how.
    EXPECT_TRUE(seen.professionLook.onScreen) << "the profession screen lies wholly on the screen";
    for (const char16_t* words : {u"Warrior", u"Mage", u"Crafters", u"Advanced", u"Choose a profession"})
        EXPECT_TRUE(qxtest::Shows(seen.professionLook, words))
            << "the profession screen shows \"" << std::string(words, words + std::char_traits<char16_t>::length(words))
            << "\"";
    for (const std::string& fault : seen.professionLook.faults) ADD_FAILURE() << fault;
    EXPECT_GT(seen.professionLook.ownPixels, 0u);
    // No world over the screen. Its description's scroll bar thumb reaches the frame one column
    // off its pixel block, so the frame may differ from the block in one column, no more.
    EXPECT_LE(seen.professionLook.overdrawnAt.Width(), 1)
        << "of " << seen.professionLook.ownPixels << " pixels of the screen, " << seen.professionLook.overdrawn
        << " are drawn over; at " << seen.professionLook.overdrawnAt.left << "," << seen.professionLook.overdrawnAt.top;
    // The appearance screen's look is still being tuned: what it must show, not how.
    EXPECT_TRUE(seen.appearanceLook.onScreen) << "the appearance screen lies wholly on the screen";
    for (const char16_t* words : {u"Name", u"Hair Style", u"Facial Hair Style", u"Skin Tone", u"Shirt Color",
                                  u"Pants Color", u"Hair Color", u"Facial Hair Color"})
        EXPECT_TRUE(qxtest::Shows(seen.appearanceLook, words))
            << "the appearance screen shows \"" << std::string(words, words + std::char_traits<char16_t>::length(words))
            << "\"";
    EXPECT_TRUE(qxtest::Shows(seen.appearanceLook, std::u16string(seen.typedName.begin(), seen.typedName.end())))
        << "the name field shows the typed name " << seen.typedName;
    for (const std::string& fault : seen.appearanceLook.faults) ADD_FAILURE() << fault;
    EXPECT_GT(seen.appearanceLook.ownPixels, 0u);
    EXPECT_EQ(seen.appearanceLook.overdrawn, 0u)
        << "of " << seen.appearanceLook.ownPixels << " pixels of the screen, none is drawn over; at "
        << seen.appearanceLook.overdrawnAt.left << "," << seen.appearanceLook.overdrawnAt.top;
    // The open picker lies over the colour panels, labels and all.
    qxgfxtest::ExpectGoldenRgb("live_create_picker.png", kPickerPart.Width(), kPickerPart.Height(), seen.pickerShot);
    EXPECT_EQ(seen.rowArtsOnScreens, (std::vector<int32_t>{mkdata::gfx::kGumpRowQuit, mkdata::gfx::kGumpRowQuit}));
    EXPECT_FALSE(seen.menuRowShown);
    EXPECT_TRUE(launches.empty()) << "the row under the appearance screen took a click";
}

TEST_F(LiveCreate, AnAccountWithoutCharactersStartsInTheProfessionScreen) {
    testshard::ShardOptions options = TesterShard();
    options.noCharacters = true;
    StartShard(options);
    const Seen seen = Run(false, "Ilsa");
    ASSERT_FALSE(seen.timedOut) << seen.where;
    EXPECT_FALSE(seen.newPressed);
    EXPECT_TRUE(seen.professionShown);
    EXPECT_TRUE(seen.entered);
    EXPECT_EQ(seen.currentSlot, 0);
    const std::string note = CreateNote();
    EXPECT_NE(note.find("create 'Ilsa'"), std::string::npos) << note;
    EXPECT_NE(note.find(" slot 0 settings 1"), std::string::npos)
        << "a new character takes the server's settings: " << note;
}

// The advanced choice through the mouse: three skills picked from the list, the appearance
// screen's Next, then the city map, where a click on a city's name selects it and a double click
// on the map sends the request.
TEST_F(LiveCreate, TheAdvancedChoicePicksSkillsAndACityOnTheMap) {
    constexpr int32_t kPickedCity = 5;  // not the map's first choice (city 2)
    testshard::ShardOptions options = TesterShard();
    options.noCharacters = true;
    StartShard(options);
    ScopedEnv video("QX_VIDEO", "sdl");
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    qxtest::Scenario s;
    bool serverChosen = false, listShown = false, mapShown = false, entered = false;
    bool cityText = false;
    std::vector<uint8_t> mapShot;
    int32_t chosen[3] = {-1, -1, -1};
    qxtest::Point row{};
    bool timedOut = false;
    auto screen = [] { return ProfessionGump::Current(); };
    s.CaptureFrames();
    s.LogIn();
    s.Step("the profession screen", qxtest::Network("the server list, then the profession screen's buttons", [&] {
               if (CServerListGump* list = CServerListGump::Current(); list && !serverChosen) {
                   serverChosen = true;
                   list->ChooseSelectedServer();
                   return false;
               }
               return screen() && !screen()->buttons.empty();
           }));
    s.Step("the advanced choice", qxtest::Now(), [&] { qxtest::Click(CentreOf(screen()->buttons.back())); });
    for (int field = 0; field < 3; ++field) {
        const std::string skill = "skill " + std::to_string(field + 1);
        s.Step("open the list of " + skill, qxtest::Until("the advanced screen", [&] { return screen()->advanced; }),
               [&, field] { qxtest::Click(CentreOf(screen()->fields[field])); });
        // A plain click, its press and release in one pass, chooses the row.
        s.Step("click a row for " + skill,
               qxtest::Until("the skill list", [&] { return screen()->skillList->visible; }), [&, field] {
                   CProfessionChoiceGump* list = screen()->skillList;
                   listShown = true;
                   // A different row for each field.
                   const int32_t h = list->RowHeight();
                   row = qxtest::ScreenPointOfGump(list, list->rows.list.left + 10,
                                                   list->rows.list.top + h * (2 * field) + h / 2);
                   qxtest::Click(row);
               });
        s.Step("the skill of " + skill,
               qxtest::Until("the skill list closed", [&] { return !screen()->skillList->visible; }),
               [&, field] { chosen[field] = screen()->chosenSkills[field]; });
    }
    s.Step("next", qxtest::Now(), [&] { qxtest::Click(CentreOf(screen()->nextButton)); });
    s.Step("the name",
           qxtest::Until("the appearance screen",
                         [] {
                             CCharCreationGump* a = CCharCreationGump::Current();
                             return a && a->visible;
                         }),
           [] { qxtest::Type("Odo"); });
    s.Step("the appearance's next", qxtest::Now(),
           [] { qxtest::Click(CentreOf(ChildButtonWithArt(CCharCreationGump::Current(), 5540))); });
    s.Step("pick the city",
           qxtest::Until("the city map",
                         [] {
                             CCaldMapGump* map = CCaldMapGump::Current();
                             return map && map->visible;
                         }),
           [&] {
               CCaldMapGump* map = CCaldMapGump::Current();
               mapShown = true;
               // The cities' texts come from the install's "citytext" section.
               cityText = !GetCityText(0).empty();
               const MapCity& c = MapCityTable[kPickedCity];
               qxtest::Click(qxtest::ScreenPointOfGump(map, c.labelX + 2, c.labelY));
           });
    // Past the double-click time, so the next two clicks make a double click of their own.
    s.Step("double-click the map", qxtest::Until("a pass of twenty", [&] { return s.pass() % 20 == 0; }), [&] {
        mapShot = qxtest::LastPresented().Rgb(kMapPart);
        const qxtest::Point empty = qxtest::ScreenPointOfGump(CCaldMapGump::Current(), 20, 460);
        qxtest::Click(empty);
        qxtest::Click(empty);
    });
    s.Step("enter the world", qxtest::Network("the world", [] { return CApp::session().inWorld; }),
           [&] { entered = true; });
    const int code = RunProgram(kLimit, timedOut, s.Runner());
    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(code, 0) << s.Where();
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(mapShown);
    EXPECT_TRUE(cityText);
    EXPECT_TRUE(entered);
    for (int32_t c : chosen) EXPECT_GE(c, 0);
    // The towns' names read on the sea and the land; the picked one lit.
    qxgfxtest::ExpectGoldenRgb("live_create_map.png", kMapPart.Width(), kMapPart.Height(), mapShot);
    EXPECT_NE(chosen[0], chosen[1]);
    EXPECT_NE(chosen[1], chosen[2]);
    const std::string note = CreateNote();
    char skills[64];
    std::snprintf(skills, sizeof skills, " skills %d:50 %d:50 %d:0 ", chosen[0], chosen[1], chosen[2]);
    EXPECT_NE(note.find(" profession 0 stats 60/10/10"), std::string::npos) << note;
    EXPECT_NE(note.find(skills), std::string::npos) << note;
    // The city picked on the map is that position of the shard's city list, whose index it carries.
    EXPECT_NE(note.find(" city " + std::to_string(kPickedCity) + " slot 0"), std::string::npos) << note;
}

// The server list lies over the main menu and takes every click on it: the login screens' row
// works there as the list's own. Its NEW and ACCOUNT open their pages, its CREDITS plays the
// roll and the list is there again afterwards.
TEST_F(LiveCreate, TheServerListCarriesTheLoginScreensWorkingRow) {
    StartShard(TesterShard());
    ScopedEnv video("QX_VIDEO", "sdl");
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    qxtest::Scenario s;
    std::vector<int32_t> rowArts;
    int32_t song = -1;
    bool listAfterRoll = false;
    auto list = [] { return CServerListGump::Current(); };
    auto press = [&](int32_t art) {
        CButtonGump* b = ChildButtonWithArt(list(), art);
        if (b == nullptr) return s.Fail("no button of art " + std::to_string(art) + " on the server list");
        qxtest::Click(CentreOf(b));
    };
    s.LogIn();
    s.Step("the server list",
           qxtest::Network("the server list", [&] { return list() != nullptr; }) && qxtest::Passes(3), [&] {
               rowArts = RowArtsOf(list());
               press(mkdata::gfx::kGumpRowNew);
           });
    s.Step("press account", qxtest::Until("the registration page", [&] { return launches.size() == 1; }), [&] {
         press(mkdata::gfx::kGumpRowAccount);
     }).Within(40);
    s.Step("press credits", qxtest::Until("the account page", [&] { return launches.size() == 2; }), [&] {
         press(mkdata::gfx::kGumpRowCredits);
     }).Within(40);
    // The roll runs to its end on the program's clock within the pass that pressed it.
    s.Step("after the roll", qxtest::Passes(3), [&] {
        song = MusicManager::LastSongCall().song;
        listAfterRoll = list() != nullptr && list()->visible;
    });
    bool timedOut = false;
    EXPECT_EQ(RunProgram(kLimit, timedOut, s.Runner()), 0) << s.Where();
    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_FALSE(s.failed()) << s.Where();
    std::sort(rowArts.begin(), rowArts.end());
    EXPECT_EQ(rowArts, (std::vector<int32_t>{mkdata::gfx::kGumpRowCredits, mkdata::gfx::kGumpRowQuit,
                                             mkdata::gfx::kGumpRowAccount, mkdata::gfx::kGumpRowNew,
                                             mkdata::gfx::kGumpRowHelp}));
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0], (std::vector<std::string>{"xdg-open", MainMenuPages::kRegistrationDefault}));
    EXPECT_EQ(launches[1], (std::vector<std::string>{"xdg-open", MainMenuPages::kAccountDefault}));
    EXPECT_TRUE(song == mkdata::kCreditsSongs[0] || song == mkdata::kCreditsSongs[1]) << song;
    EXPECT_TRUE(listAfterRoll);
}

}  // namespace
