// Character creation as the running client does it: the whole program starts on a generated
// install (SDL's dummy video driver), logs in to the loopback test shard through the window
// procedure, presses New on the character list with the mouse, picks a ready-made profession,
// types a name on the appearance screen and presses Next. The shard logs the creation request
// with the screens' values and the client enters the world as the new character. An account
// without characters goes straight to the profession screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "app/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/hue_gump.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "login/char_select_gumps.h"
#include "login/creation_gumps.h"
#include "login/login_state.h"
#include "login/server_list_gump.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/shard_create.h"
#include "testshard/test_shard.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

using qxtest::PostKey;

// The last frame presented to the window, as 8-bit RGB rows.
int32_t g_width = 0;
std::vector<uint8_t> g_presented;

void CapturePresented(const ScreenRect&) {
    BackBuffer& bb = TheBackBuffer();
    g_width = bb.Width();
    g_presented.clear();
    for (int32_t y = 0; y < bb.Height(); ++y)
        for (int32_t x = 0; x < bb.Width(); ++x) {
            const uint16_t p = *bb.PixelAt(x, y);
            g_presented.push_back(uint8_t(((p >> 10) & 31) << 3));
            g_presented.push_back(uint8_t(((p >> 5) & 31) << 3));
            g_presented.push_back(uint8_t((p & 31) << 3));
        }
    ::PresentBackBuffer();
}

std::vector<uint8_t> PresentedPart(const ScreenRect& r) {
    std::vector<uint8_t> out;
    if (g_presented.size() < size_t(r.bottom) * size_t(g_width) * 3) return out;
    for (int32_t y = r.top; y < r.bottom; ++y)
        out.insert(out.end(), g_presented.begin() + (size_t(y) * size_t(g_width) + size_t(r.left)) * 3,
                   g_presented.begin() + (size_t(y) * size_t(g_width) + size_t(r.right)) * 3);
    return out;
}
using qxtest::ScopedEnv;

qxtest::Point CentreOf(CGump* g) {
    return g ? qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2) : qxtest::Point{};
}

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent ? parent->firstChild : nullptr; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return static_cast<CButtonGump*>(c);
    return nullptr;
}

struct Seen {
    bool timedOut = false;
    int lastPhase = 0;  // where a run that timed out stopped
    bool newPressed = false;
    bool professionShown = false;
    bool selectionHiddenUnderCreation = false;
    int32_t professionButtons = 0;
    bool appearanceShown = false;
    bool professionHiddenAfterChoice = false;
    std::vector<uint8_t> appearanceShot;
    std::vector<uint8_t> professionShot;
    std::string typedName;
    bool entered = false;
    bool creationScreensGone = false;
    int32_t currentSlot = -1;
    uint16_t speechHue = 0;
    std::string characterName;
    bool shirtPickerOpened = false, pantsPickerOpened = false;
    int32_t shirtHue = -1, pantsHue = -1;
};

// The appearance screen's contents (the shirt and pants hues are chosen through their pickers).
const ScreenRect kAppearancePart{80, 50, 630, 440};
// The profession screen's frame with its buttons and the description.
const ScreenRect kProfessionPart{100, 40, 570, 452};

class LiveCreate : public qxtest::ClientOnShard {
protected:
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
        g_presented.clear();
        enum class Phase { TypeLogin, ChooseServer, PressNew, PickProfession, TypeName, PressNext, WaitWorld, Done };
        Phase phase = Phase::TypeLogin;
        int pass = 0, typedPass = 0;
        bool serverChosen = false;
        int listPasses = 0;
        int colourStep = 0;
        int professionPasses = 0;
        const int code = RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            BackBufferPresentHook() = &CapturePresented;
            seen.lastPhase = int(phase);
            switch (phase) {
            case Phase::TypeLogin:
                if (pass < 5) return;
                qxtest::TypeAccountAndPassword("tester", "secret");
                PostKey(qxp::VK_RETURN, u'\r');
                phase = Phase::ChooseServer;
                return;
            case Phase::ChooseServer:
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
                if (CServerListGump* list = CServerListGump::Current(); list && !serverChosen) {
                    serverChosen = true;
                    list->ChooseSelectedServer();
                    return;
                }
                if (fromCharacterList && CLoginGump::Current() && CLoginGump::Current()->visible)
                    phase = Phase::PressNew;
                if (!fromCharacterList && ProfessionGump::Current()) phase = Phase::PickProfession;
                return;
            case Phase::PressNew: {
                CLoginGump* selection = CLoginGump::Current();
                if (!selection || !selection->newButton || LoginScreens::WaitingBoxOpen()) return;
                if (++listPasses < 3) return;  // the list has been drawn
                qxtest::Click(CentreOf(selection->newButton));
                seen.newPressed = true;
                phase = Phase::PickProfession;
                return;
            }
            case Phase::PickProfession: {
                ProfessionGump* screen = ProfessionGump::Current();
                if (!screen || screen->buttons.empty()) return;
                if (++professionPasses < 3) return;  // the screen has been drawn
                seen.professionShot = PresentedPart(kProfessionPart);
                seen.professionShown = screen->visible;
                seen.selectionHiddenUnderCreation = !CLoginGump::Current() || !CLoginGump::Current()->visible;
                seen.professionButtons = int32_t(screen->buttons.size());
                // The first button is the first top-level profession of the install: Warrior.
                qxtest::Click(CentreOf(screen->buttons.front()));
                phase = Phase::TypeName;
                return;
            }
            case Phase::TypeName: {
                CCharCreationGump* appearance = CCharCreationGump::Current();
                if (!appearance || !appearance->visible) return;
                seen.appearanceShown = true;
                seen.professionHiddenAfterChoice = ProfessionGump::Current() && !ProfessionGump::Current()->visible;
                // The shirt and the pants colours, each through its panel and its picker.
                switch (colourStep++) {
                case 0: qxtest::Click(CentreOf(appearance->shirtPanel)); return;
                case 1:
                    seen.shirtPickerOpened = appearance->shirtPicker->visible;
                    qxtest::Click(qxtest::ScreenPointOfGump(appearance->shirtPicker, 30, 40));
                    return;
                case 2: qxtest::Click(CentreOf(appearance->pantsPanel)); return;
                case 3:
                    seen.pantsPickerOpened = appearance->pantsPicker->visible;
                    qxtest::Click(qxtest::ScreenPointOfGump(appearance->pantsPicker, 70, 120));
                    return;
                case 4: qxtest::Click(CentreOf(appearance->nameField)); return;  // the name field takes the keys again
                default: break;
                }
                seen.shirtHue = appearance->shirtHue;
                seen.pantsHue = appearance->pantsHue;
                qxtest::Type(name);
                typedPass = pass;
                phase = Phase::PressNext;
                return;
            }
            case Phase::PressNext: {
                CCharCreationGump* appearance = CCharCreationGump::Current();
                if (pass < typedPass + 3) return;
                seen.typedName = appearance->nameField->GetText();
                seen.appearanceShot = PresentedPart(kAppearancePart);
                qxtest::Click(CentreOf(ChildButtonWithArt(appearance, 5540)));
                phase = Phase::WaitWorld;
                return;
            }
            case Phase::WaitWorld:
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (!CApp::state().inWorld) return;
                seen.entered = true;
                seen.creationScreensGone =
                    !ProfessionGump::Current() && !CCharCreationGump::Current() && !CCaldMapGump::Current();
                seen.currentSlot = CApp::state().currentSlot;
                seen.speechHue = CApp::state().speechHue;
                seen.characterName = CApp::state().characterName;
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
                return;
            case Phase::Done: return;
            }
        });
        EXPECT_EQ(code, 0);
        return seen;
    }
};

TEST_F(LiveCreate, NewOnTheCharacterListCreatesAReadyMadeWarriorAndPlaysIt) {
    StartShard(TesterShard());
    const Seen seen = Run(true, "Brom");
    ASSERT_FALSE(seen.timedOut) << "stopped in phase " << seen.lastPhase;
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
    EXPECT_NE(note.find(" slot 3"), std::string::npos) << note;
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
    }
    qxgfxtest::ExpectGoldenRgb("live_create_professions.png", kProfessionPart.Width(), kProfessionPart.Height(),
                               seen.professionShot);
    qxgfxtest::ExpectGoldenRgb("live_create_appearance.png", kAppearancePart.Width(), kAppearancePart.Height(),
                               seen.appearanceShot);
}

TEST_F(LiveCreate, AnAccountWithoutCharactersStartsInTheProfessionScreen) {
    testshard::ShardOptions options = TesterShard();
    options.noCharacters = true;
    StartShard(options);
    const Seen seen = Run(false, "Ilsa");
    ASSERT_FALSE(seen.timedOut) << "stopped in phase " << seen.lastPhase;
    EXPECT_FALSE(seen.newPressed);
    EXPECT_TRUE(seen.professionShown);
    EXPECT_TRUE(seen.entered);
    EXPECT_EQ(seen.currentSlot, 0);
    const std::string note = CreateNote();
    EXPECT_NE(note.find("create 'Ilsa'"), std::string::npos) << note;
    EXPECT_NE(note.find(" slot 0"), std::string::npos) << note;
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
    enum class Phase {
        TypeLogin,
        ChooseServer,
        Advanced,
        OpenList,
        PressRow,
        ReleaseRow,
        Next,
        Name,
        AppearanceNext,
        PickCity,
        DoubleClick,
        WaitWorld,
        Done
    };
    Phase phase = Phase::TypeLogin;
    int pass = 0, field = 0, lastPhase = 0;
    bool serverChosen = false, listShown = false, mapShown = false, entered = false;
    bool cityText = false;
    int32_t chosen[3] = {-1, -1, -1};
    qxtest::Point row{};
    bool timedOut = false;
    const int code = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        lastPhase = int(phase);
        ProfessionGump* screen = ProfessionGump::Current();
        switch (phase) {
        case Phase::TypeLogin:
            if (pass < 5) return;
            qxtest::TypeAccountAndPassword("tester", "secret");
            PostKey(qxp::VK_RETURN, u'\r');
            phase = Phase::ChooseServer;
            return;
        case Phase::ChooseServer:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (CServerListGump* list = CServerListGump::Current(); list && !serverChosen) {
                serverChosen = true;
                list->ChooseSelectedServer();
                return;
            }
            if (screen && !screen->buttons.empty()) phase = Phase::Advanced;
            return;
        case Phase::Advanced:
            qxtest::Click(CentreOf(screen->buttons.back()));
            phase = Phase::OpenList;
            return;
        case Phase::OpenList:
            if (!screen->advanced) return;
            qxtest::Click(CentreOf(screen->fields[field]));
            phase = Phase::PressRow;
            return;
        case Phase::PressRow: {
            CProfessionChoiceGump* list = screen->skillList;
            if (!list->visible) return;
            listShown = true;
            // A different row for each field.
            const int32_t h = list->RowHeight();
            row = qxtest::ScreenPointOfGump(list, list->rows.list.left + 10,
                                            list->rows.list.top + h * (2 * field) + h / 2);
            qxtest::Press(row);
            phase = Phase::ReleaseRow;
            return;
        }
        case Phase::ReleaseRow:
            if (screen->skillList->visible) return;  // chosen on a GUI tick while held
            qxtest::Release(row);
            chosen[field] = screen->chosenSkills[field];
            phase = ++field < 3 ? Phase::OpenList : Phase::Next;
            return;
        case Phase::Next:
            qxtest::Click(CentreOf(screen->nextButton));
            phase = Phase::Name;
            return;
        case Phase::Name: {
            CCharCreationGump* a = CCharCreationGump::Current();
            if (!a || !a->visible) return;
            qxtest::Type("Odo");
            phase = Phase::AppearanceNext;
            return;
        }
        case Phase::AppearanceNext:
            qxtest::Click(CentreOf(ChildButtonWithArt(CCharCreationGump::Current(), 5540)));
            phase = Phase::PickCity;
            return;
        case Phase::PickCity: {
            CCaldMapGump* map = CCaldMapGump::Current();
            if (!map || !map->visible) return;
            mapShown = true;
            // The cities' texts come from the install's "citytext" section.
            cityText = !GetCityText(0).empty();
            const MapCity& c = MapCityTable[kPickedCity];
            qxtest::Click(qxtest::ScreenPointOfGump(map, c.labelX + 2, c.labelY));
            phase = Phase::DoubleClick;
            return;
        }
        case Phase::DoubleClick: {
            CCaldMapGump* map = CCaldMapGump::Current();
            // Past the double-click time, so the next two clicks make a double click of their own.
            if (pass % 20 != 0) return;
            const qxtest::Point empty = qxtest::ScreenPointOfGump(map, 20, 460);
            qxtest::Click(empty);
            qxtest::Click(empty);
            phase = Phase::WaitWorld;
            return;
        }
        case Phase::WaitWorld:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!CApp::state().inWorld) return;
            entered = true;
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        case Phase::Done: return;
        }
    });
    ASSERT_FALSE(timedOut) << "stopped in phase " << lastPhase;
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(mapShown);
    EXPECT_TRUE(cityText);
    EXPECT_TRUE(entered);
    for (int32_t c : chosen) EXPECT_GE(c, 0);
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

}  // namespace
