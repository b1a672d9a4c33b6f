// The options window as the running client plays it: the whole program on a generated install
// (SDL's dummy video driver) logs in to the loopback test shard through the window procedure,
// opens the player's paperdoll from the menu bar and the options window from the paperdoll's
// Options button. By the mouse the player unticks a box, drags a slider, picks a radio choice
// and presses Okay: the option tables hold the values, "qx.cfg" holds them, and a fresh start of
// the program reads them back. On the macro tab the key field takes the next key pressed and a
// Say with a text is chosen from the row's drop-down; Okay writes it to "macros.txt".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "core/app.h"
#include "core/macros.h"
#include "core/option_tables.h"
#include "dialogs/macro_editor.h"
#include "dialogs/option_items.h"
#include "dialogs/options_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_lists.h"
#include "gumps/unicode_input.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/paperdoll_gump.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(60);
constexpr int32_t kPaperdollOptionsArt = 2006;

OptionsGump* OptionsWindow() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsOptionsGump()) return static_cast<OptionsGump*>(g);
    return nullptr;
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return static_cast<CPaperdollGump*>(g);
    return nullptr;
}

CButtonGump* ChildButton(CGump* parent, bool (*match)(CButtonGump*)) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && match(static_cast<CButtonGump*>(c))) return static_cast<CButtonGump*>(c);
    return nullptr;
}

Point Centre(CGump* g) { return qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2); }

// The first row of the current tab bound to the key, and its top (window coordinates).
OptionItem* Row(OptionsGump* w, const char16_t* key, int32_t& top) {
    for (int32_t y = OptionsGump::kListTop; y < OptionsGump::kListBottom; ++y) {
        OptionItem* item = w->ItemAt(y, top);
        if (item != nullptr && item->key == key) return item;
    }
    return nullptr;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LiveOptions : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
        qxtest::Presented() = qxtest::PresentedPart{};
    }
};

struct Seen {
    bool timedOut = false;
    bool opened = false;
    bool secondOpenKeptOne = false;
    int32_t footstepsBeforeOkay = -1;
    int32_t sliderValue = -1;
    std::u16string radioValue;
    bool closed = false;
    int32_t rows = -1;
    bool macroPage = false;
    bool keyFieldFocused = false;
    int32_t macroKey = 0;
    std::string keyName;
    int32_t commands = 0;
    int failedAt = -1;
    std::string underPress;
    int32_t appliedAction = 0;
    std::u16string appliedText;
    int32_t trackLength = 0;
    ScreenRect shotRect{};
    std::vector<uint8_t> shot;
};

TEST_F(LiveOptions, BoxSliderAndChoiceSetByTheMouseAreSavedAndReadAgain) {
    ASSERT_EQ(Options().footsteps, 1);
    ASSERT_EQ(Options().soundVol, 255);
    // The key names the macro file is written with: F5 on its scan code's line.
    {
        std::string names;
        for (int i = 0; i < kKeyNameCount; ++i) names += (i == 0x3F ? "F5" : "Key" + std::to_string(i)) + "\r\n";
        install.write("keynames.txt", names);
    }
    Seen seen;
    int exitCode = 0;
    {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::WorldEntry entry;
        enum class Phase {
            Enter,
            OpenPaperdoll,
            PressOptions,
            WaitWindow,
            Shoot,
            Tick,
            SliderPress,
            SliderDrag,
            SliderRelease,
            Radio,
            MacroTab,
            KeyField,
            PressKey,
            ActionPress,
            ActionMove,
            ActionRelease,
            TextField,
            TypeText,
            Okay,
            WaitClosed,
            Done
        } phase = Phase::Enter;
        int pass = 0, waitFrom = 0, dragSteps = 0;
        Point at;
        auto fail = [&] {
            seen.failedAt = int(phase);
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        exitCode = RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            qxtest::CapturePresentedFrames();
            OptionsGump* w = OptionsWindow();
            int32_t top = 0;
            switch (phase) {
            case Phase::Enter:
                if (!entry.Drive([] { return CMenuBarGump::Current() != nullptr && CObjectManager::GetPlayer(); }))
                    return;
                phase = Phase::OpenPaperdoll;
                return;
            case Phase::OpenPaperdoll: {
                // The menu bar's second button asks for the player's paperdoll (children are kept
                // front first, the last added first).
                std::vector<CGump*> buttons;
                for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                    if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
                if (buttons.size() < 2) return fail();
                qxtest::Click(Centre(buttons[1]));
                phase = Phase::PressOptions;
                return;
            }
            case Phase::PressOptions: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                CPaperdollGump* doll = PlayerPaperdoll();
                if (doll == nullptr) return;
                CButtonGump* options =
                    ChildButton(doll, [](CButtonGump* b) { return b->artId == kPaperdollOptionsArt; });
                if (options == nullptr) return fail();
                qxtest::Click(Centre(options));
                phase = Phase::WaitWindow;
                return;
            }
            case Phase::WaitWindow:
                // Once the window has taken its place on the screen (a new window may move
                // below the menu bar before its first frame).
                if (w == nullptr || !w->placementChecked) return;
                seen.opened = true;
                // Asking again keeps the one window.
                CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false);
                {
                    int count = 0;
                    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                        count += g->IsOptionsGump() ? 1 : 0;
                    seen.secondOpenKeptOne = count == 1;
                }
                {
                    // The frame between the tabs (whose rounded corners show the world) and below
                    // the menu bar, which is drawn over every window.
                    const Point corner = qxtest::ScreenPointOfGump(w, 60, 32);
                    seen.shotRect = ScreenRect{corner.x, corner.y, corner.x + 520, corner.y + 450 - 32};
                }
                // The pointer rests where no control changes its look.
                qxp::TranslateMouseMove(qxtest::ScreenPointOfGump(w, 300, 440).x,
                                        qxtest::ScreenPointOfGump(w, 300, 440).y);
                qxtest::Presented().part = seen.shotRect;
                waitFrom = pass;
                phase = Phase::Shoot;
                return;
            case Phase::Shoot:
                if (pass < waitFrom + 3) return;
                seen.shot = qxtest::Presented().rgb;
                qxtest::Presented().part = ScreenRect{};
                phase = Phase::Tick;
                return;
            case Phase::Tick: {
                seen.rows = w != nullptr ? int32_t(w->items.size()) : -1;
                seen.trackLength = OptionItemSlider::TrackLength();
                if (w == nullptr || Row(w, u"Footsteps", top) == nullptr) return fail();
                qxtest::Click(qxtest::ScreenPointOfGump(w, OptionItem::kControlX + 9, top + 9));
                phase = Phase::SliderPress;
                return;
            }
            case Phase::SliderPress: {
                OptionItem* slider = w != nullptr ? Row(w, u"SoundVol", top) : nullptr;
                if (slider == nullptr) return fail();
                seen.footstepsBeforeOkay = Options().footsteps;
                at = qxtest::ScreenPointOfGump(w, OptionItem::kControlX + 4, top + slider->GetHeight() - 10);
                qxtest::Press(at);
                phase = Phase::SliderDrag;
                return;
            }
            case Phase::SliderDrag:
                // The drags come with the mouse manager's ticks: move a little on each pass.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                at.x += OptionItemSlider::TrackLength() / 10;
                qxp::TranslateMouseMove(at.x, at.y);
                if (++dragSteps < 5) return;
                waitFrom = pass;
                phase = Phase::SliderRelease;
                return;
            case Phase::SliderRelease:
                // The last move reaches the window before the button comes up.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                if (pass < waitFrom + 3) return;
                qxtest::Release(at);
                phase = Phase::Radio;
                return;
            case Phase::Radio: {
                auto* slider = w != nullptr ? static_cast<OptionItemSlider*>(Row(w, u"SoundVol", top)) : nullptr;
                if (slider == nullptr) return fail();
                seen.sliderValue = slider->value;
                auto* radio = w != nullptr ? static_cast<OptionItemRadio*>(Row(w, u"ItemPropsMode", top)) : nullptr;
                if (radio == nullptr || radio->choiceCount < 2) return fail();
                const int32_t rowsTop = top + radio->GetHeight() - 25 * radio->choiceCount - 1;
                qxtest::Click(qxtest::ScreenPointOfGump(w, 90, rowsTop + 25 + 10));  // the second choice
                phase = Phase::MacroTab;
                return;
            }
            case Phase::MacroTab: {
                auto* radio = w != nullptr ? static_cast<OptionItemRadio*>(Row(w, u"ItemPropsMode", top)) : nullptr;
                if (radio == nullptr) return fail();
                seen.radioValue = radio->value;
                int32_t tx = 0, ty = 0;
                w->TabPlace(OptionsGump::kMacroTab, tx, ty);
                qxtest::Click(qxtest::ScreenPointOfGump(w, tx + 20, ty + 30));
                phase = Phase::KeyField;
                return;
            }
            case Phase::KeyField:
                if (w == nullptr || w->keyInput == nullptr) return fail();
                seen.macroPage = w->Page() == OptionsGump::kMacroPage;
                qxtest::Click(Centre(w->keyInput));
                phase = Phase::PressKey;
                return;
            case Phase::PressKey:
                seen.keyFieldFocused = CGumpManager::GetFocusGump() == w->keyInput;
                qxtest::PostKey(qxp::VK_F5, 0);
                phase = Phase::ActionPress;
                return;
            case Phase::ActionPress: {
                // The blank row's action selector opens its drop-down under the held button.
                CMacroCmdGump* row = w->commandList->LowestRow();
                if (row == nullptr) return fail();
                at = Centre(row->actionSelector);
                qxtest::Press(at);
                waitFrom = pass;
                phase = Phase::ActionMove;
                return;
            }
            case Phase::ActionMove: {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                CListBoxControlGump* list = nullptr;
                for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                    if (g->IsListBoxControlGump()) list = static_cast<CListBoxControlGump*>(g);
                if (list == nullptr) {
                    if (pass > waitFrom + 40) {
                        CGump* under = CGumpManager::GetGumpAt(at.x, at.y, nullptr, false);
                        seen.underPress = under != nullptr ? under->nameTag : "nothing";
                        return fail();
                    }
                    return;
                }
                // Onto the first entry ("Say"), below the list's top piece.
                at = Point{list->x + list->width / 2, list->y + 15};
                qxp::TranslateMouseMove(at.x, at.y);
                if (pass < waitFrom + 4) return;
                phase = Phase::ActionRelease;
                return;
            }
            case Phase::ActionRelease:
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                qxtest::Release(at);
                waitFrom = pass;
                phase = Phase::TextField;
                return;
            case Phase::TextField: {
                CMacroCmdGump* say = w->commandList->Rows().empty() ? nullptr : w->commandList->Rows().front();
                if (say == nullptr || say->textInput == nullptr) return pass > waitFrom + 40 ? fail() : void();
                qxtest::Click(Centre(say->textInput));
                phase = Phase::TypeText;
                return;
            }
            case Phase::TypeText:
                qxtest::Type("hi");
                phase = Phase::Okay;
                return;
            case Phase::Okay: {
                if (w == nullptr || w->currentMacro < 0) return fail();
                seen.macroKey = w->macros[size_t(w->currentMacro)].virtualKey;
                seen.keyName = w->keyInput->GetText();
                seen.commands = w->macros[size_t(w->currentMacro)].actionCount;
                CButtonGump* okay = ChildButton(w, [](CButtonGump* b) { return b->parameter == 21; });
                if (okay == nullptr) return fail();
                qxtest::Click(Centre(okay));
                phase = Phase::WaitClosed;
                return;
            }
            case Phase::WaitClosed:
                if (w != nullptr) return;
                seen.closed = true;
                if (!Macros().empty()) {
                    seen.appliedAction = Macros().front().actions[0].code;
                    seen.appliedText = Macros().front().actions[0].text;
                }
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
                return;
            case Phase::Done: return;
            }
        });
    }
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(seen.failedAt, -1) << "the phase that could not go on; under the press: " << seen.underPress;
    ASSERT_TRUE(seen.opened) << "the paperdoll's Options button opens the window";
    EXPECT_TRUE(seen.secondOpenKeptOne);
    EXPECT_EQ(seen.footstepsBeforeOkay, 1) << "nothing is applied before Okay";
    ASSERT_GT(seen.rows, 0) << "the install's options section gives rows";
    const int32_t L = seen.trackLength;
    ASSERT_GT(L, 0);
    const int32_t dragX = 4 + 5 * (L / 10);
    EXPECT_EQ(seen.sliderValue, 255 * dragX / L) << "the slider followed the held button";
    EXPECT_EQ(seen.radioValue, u"Always Up");
    EXPECT_TRUE(seen.macroPage) << "the macro tab shows the macro page";
    EXPECT_TRUE(seen.keyFieldFocused) << "a click gives the key field the keyboard focus";
    EXPECT_EQ(seen.macroKey, int32_t(qxp::VK_F5)) << "the window procedure hands the key to the key field";
    EXPECT_EQ(seen.keyName, "F5");
    EXPECT_EQ(seen.commands, 1);
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(seen.appliedAction, kMacroSay) << "Okay puts the edited macros in place";
    EXPECT_EQ(seen.appliedText, u"hi");
    // The macro file holds the key's line and the action in UTF-16.
    std::string macrosFile;
    for (const auto& e : std::filesystem::recursive_directory_iterator(install.path()))
        if (e.path().filename() == "macros.txt") macrosFile = ReadFile(e.path());
    EXPECT_EQ(macrosFile.rfind("F5 0 0 0\r\n+", 0), 0u) << macrosFile;
    const std::u16string say = u"Say hi";
    EXPECT_NE(macrosFile.find(std::string(reinterpret_cast<const char*>(say.data()), say.size() * 2)),
              std::string::npos);
    EXPECT_EQ(Options().footsteps, 0);
    EXPECT_EQ(Options().soundVol, seen.sliderValue);
    EXPECT_STREQ(Options().itemPropsMode, "Always Up");

    const std::string cfg = ReadFile(install.path() / "qx.cfg");
    EXPECT_NE(cfg.find("Footsteps=off"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("SoundVol=" + std::to_string(seen.sliderValue)), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("ItemPropsMode=Always Up"), std::string::npos) << cfg;
    if (!seen.shot.empty())
        qxgfxtest::ExpectGoldenRgb("live_options.png", seen.shotRect.Width(), seen.shotRect.Height(), seen.shot);

    // A fresh start reads them back.
    qxtest::ResetProgramState();
    ASSERT_EQ(Options().footsteps, 1);
    int32_t footsteps = -1, soundVol = -1;
    std::string itemProps;
    bool timedOut = false;
    {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        int pass = 0;
        exitCode = RunProgram(kLimit, timedOut, [&] {
            if (++pass < 5) return;
            footsteps = Options().footsteps;
            soundVol = Options().soundVol;
            itemProps = Options().itemPropsMode;
            qxp::PostQuitMessage(0);
        });
    }
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(footsteps, 0);
    EXPECT_EQ(soundVol, seen.sliderValue);
    EXPECT_EQ(itemProps, "Always Up");
}

}  // namespace
