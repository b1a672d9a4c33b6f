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
#include "support/scenario.h"
#include "support/window_as.h"
#include "world/object_manager.h"
#include "window_look.h"
#include "world/objects.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(60);
constexpr int32_t kPaperdollOptionsArt = 2006;

OptionsGump* OptionsWindow() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsOptionsGump()) return qxtest::WindowAs<OptionsGump>(g);
    return nullptr;
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return qxtest::WindowAs<CPaperdollGump>(g);
    return nullptr;
}

CButtonGump* ChildButton(CGump* parent, bool (*match)(CButtonGump*)) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && match(qxtest::WindowAs<CButtonGump>(c))) return qxtest::WindowAs<CButtonGump>(c);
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
    std::string stoppedAt;  // why the scenario could not go on
    std::string where;      // where the scenario stopped
    std::string underPress;
    int32_t appliedAction = 0;
    std::u16string appliedText;
    int32_t trackLength = 0;
    qxtest::WindowLook look;
    int32_t buttons = 0, buttonsOnScreen = 0;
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
        qxtest::Scenario s;
        const qxtest::TextRecording recording;
        int dragSteps = 0;
        Point at;
        int32_t top = 0;
        // The drags come with the mouse manager's ticks: the passes that move the pointer give the
        // program's timer a moment.
        auto rested = [](std::string what, std::function<bool(const qxtest::StepClock&)> holds) {
            return qxtest::Wait{std::move(what), [holds = std::move(holds)](const qxtest::StepClock& clock) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                    return holds(clock);
                                }};
        };

        s.CaptureFrames();
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld("the menu bar and the player", [] {
                   return CMenuBarGump::Current() != nullptr && CObjectManager::GetPlayer();
               }));
        // The menu bar may be made again in the world's first passes (as the login completes):
        // its button is pressed once a bar is there.
        s.Step("open the paperdoll", qxtest::Until("the menu bar", [] { return CMenuBarGump::Current() != nullptr; }),
               [&] {
                   // The menu bar's second button asks for the player's paperdoll (children are kept
                   // front first, the last added first).
                   std::vector<CGump*> buttons;
                   for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                       if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
                   if (buttons.size() < 2) return s.Fail("the menu bar has fewer than two buttons");
                   qxtest::Click(Centre(buttons[1]));
               });
        s.Step("press Options", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
               [&] {
                   CButtonGump* options =
                       ChildButton(PlayerPaperdoll(), [](CButtonGump* b) { return b->artId == kPaperdollOptionsArt; });
                   if (options == nullptr) return s.Fail("the paperdoll has no Options button");
                   qxtest::Click(Centre(options));
               });
        // Once the window has taken its place on the screen (a new window may move below the menu
        // bar before its first frame).
        s.Step("the options window",
               qxtest::Until("the options window placed",
                             [] {
                                 OptionsGump* w = OptionsWindow();
                                 return w != nullptr && w->placementChecked;
                             }),
               [&] {
                   OptionsGump* w = OptionsWindow();
                   seen.opened = true;
                   // Asking again keeps the one window.
                   CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false);
                   {
                       int count = 0;
                       for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                           count += g->IsOptionsGump() ? 1 : 0;
                       seen.secondOpenKeptOne = count == 1;
                   }
                   // The pointer rests where no control changes its look.
                   qxp::TranslateMouseMove(qxtest::ScreenPointOfGump(w, 300, 440).x,
                                           qxtest::ScreenPointOfGump(w, 300, 440).y);
               });
        s.Step("look at the window", qxtest::Passes(3), [&] {
            OptionsGump* w = OptionsWindow();
            if (w == nullptr) return s.Fail("the options window went");
            const qxtest::PresentedFrame& f = qxtest::LastPresented();
            seen.look = qxtest::LookAt(w, qxtest::Frame{f.width, f.height, f.pixels});
            // The window is taller than the room under the menu bar and ends below the screen:
            // its buttons must not.
            for (CGump* c = w->firstChild; c != nullptr; c = c->nextSibling) {
                if (!c->visible || !c->IsButtonGump()) continue;
                const Point corner = qxtest::ScreenPointOfGump(c, 0, 0);
                ++seen.buttons;
                seen.buttonsOnScreen += corner.x >= 0 && corner.y >= 0 && corner.x + c->width <= f.width &&
                                        corner.y + c->height <= f.height;
            }
        });
        s.Step("untick Footsteps", qxtest::Now(), [&] {
            OptionsGump* w = OptionsWindow();
            seen.rows = w != nullptr ? int32_t(w->items.size()) : -1;
            seen.trackLength = OptionItemSlider::TrackLength();
            if (w == nullptr || Row(w, u"Footsteps", top) == nullptr) return s.Fail("no Footsteps row");
            qxtest::Click(qxtest::ScreenPointOfGump(w, OptionItem::kControlX + 9, top + 9));
        });
        s.Step("press the slider", qxtest::Now(), [&] {
            OptionsGump* w = OptionsWindow();
            OptionItem* slider = w != nullptr ? Row(w, u"SoundVol", top) : nullptr;
            if (slider == nullptr) return s.Fail("no SoundVol row");
            seen.footstepsBeforeOkay = Options().footsteps;
            at = qxtest::ScreenPointOfGump(w, OptionItem::kControlX + 4, top + slider->GetHeight() - 10);
            qxtest::Press(at);
        });
        // Move a little on each pass.
        s.Step("drag the slider", rested("five moves", [&](const qxtest::StepClock&) {
                   at.x += OptionItemSlider::TrackLength() / 10;
                   qxp::TranslateMouseMove(at.x, at.y);
                   return ++dragSteps >= 5;
               }));
        // The last move reaches the window before the button comes up.
        s.Step("release the slider",
               rested("three passes", [](const qxtest::StepClock& clock) { return clock.passes >= 3; }),
               [&] { qxtest::Release(at); });
        s.Step("pick a choice", qxtest::Now(), [&] {
            OptionsGump* w = OptionsWindow();
            auto* slider = w != nullptr ? static_cast<OptionItemSlider*>(Row(w, u"SoundVol", top)) : nullptr;
            if (slider == nullptr) return s.Fail("no SoundVol row");
            seen.sliderValue = slider->value;
            auto* radio = w != nullptr ? static_cast<OptionItemRadio*>(Row(w, u"ItemPropsMode", top)) : nullptr;
            if (radio == nullptr || radio->choiceCount < 2) return s.Fail("no ItemPropsMode choices");
            const int32_t rowsTop = top + radio->GetHeight() - 25 * radio->choiceCount - 1;
            qxtest::Click(qxtest::ScreenPointOfGump(w, 90, rowsTop + 25 + 10));  // the second choice
        });
        s.Step("the macro tab", qxtest::Now(), [&] {
            OptionsGump* w = OptionsWindow();
            auto* radio = w != nullptr ? static_cast<OptionItemRadio*>(Row(w, u"ItemPropsMode", top)) : nullptr;
            if (radio == nullptr) return s.Fail("no ItemPropsMode row");
            seen.radioValue = radio->value;
            int32_t tx = 0, ty = 0;
            w->TabPlace(OptionsGump::kMacroTab, tx, ty);
            qxtest::Click(qxtest::ScreenPointOfGump(w, tx + 20, ty + 30));
        });
        s.Step("the key field", qxtest::Now(), [&] {
            OptionsGump* w = OptionsWindow();
            if (w == nullptr || w->keyInput == nullptr) return s.Fail("no key field");
            seen.macroPage = w->Page() == OptionsGump::kMacroPage;
            qxtest::Click(Centre(w->keyInput));
        });
        s.Step("press F5", qxtest::Now(), [&] {
            seen.keyFieldFocused = CGumpManager::GetFocusGump() == OptionsWindow()->keyInput;
            qxtest::PostKey(qxp::VK_F5, 0);
        });
        s.Step("press the action selector", qxtest::Now(), [&] {
            // The blank row's action selector opens its drop-down under the held button.
            CMacroCmdGump* row = OptionsWindow()->commandList->LowestRow();
            if (row == nullptr) return s.Fail("no blank row");
            at = Centre(row->actionSelector);
            qxtest::Press(at);
        });
        s.Step("onto Say", rested("the drop-down, the pointer on its first entry", [&](const qxtest::StepClock& clock) {
                   CListBoxControlGump* list = nullptr;
                   for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                       if (g->IsListBoxControlGump()) list = qxtest::WindowAs<CListBoxControlGump>(g);
                   if (list == nullptr) {
                       if (clock.passes > 40) {
                           CGump* under = CGumpManager::GetGumpAt(at.x, at.y, nullptr, false);
                           seen.underPress = under != nullptr ? under->nameTag : "nothing";
                           s.Fail("no drop-down under the held button");
                       }
                       return false;
                   }
                   // Onto the first entry ("Say"), below the list's top piece.
                   at = Point{list->x + list->width / 2, list->y + 15};
                   qxp::TranslateMouseMove(at.x, at.y);
                   return clock.passes >= 4;
               }));
        s.Step("release on Say", rested("a mouse tick", [](const qxtest::StepClock&) { return true; }),
               [&] { qxtest::Release(at); });
        s.Step("the text field",
               qxtest::Until("the Say row's text field",
                             [] {
                                 OptionsGump* w = OptionsWindow();
                                 CMacroCmdGump* say =
                                     w->commandList->Rows().empty() ? nullptr : w->commandList->Rows().front();
                                 return say != nullptr && say->textInput != nullptr;
                             }),
               [] { qxtest::Click(Centre(OptionsWindow()->commandList->Rows().front()->textInput)); })
            .Within(40);
        s.Step("type the text", qxtest::Now(), [] { qxtest::Type("hi"); });
        s.Step("okay", qxtest::Now(), [&] {
            OptionsGump* w = OptionsWindow();
            if (w == nullptr || w->currentMacro < 0) return s.Fail("no macro being edited");
            seen.macroKey = w->macros[size_t(w->currentMacro)].virtualKey;
            seen.keyName = w->keyInput->GetText();
            seen.commands = w->macros[size_t(w->currentMacro)].actionCount;
            CButtonGump* okay = ChildButton(w, [](CButtonGump* b) { return b->parameter == 21; });
            if (okay == nullptr) return s.Fail("no Okay button");
            qxtest::Click(Centre(okay));
        });
        s.Step("the window closed", qxtest::Until("the options window gone", [] { return OptionsWindow() == nullptr; }),
               [&] {
                   seen.closed = true;
                   if (!Macros().empty()) {
                       seen.appliedAction = Macros().front().actions[0].code;
                       seen.appliedText = Macros().front().actions[0].text;
                   }
               });
        exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        if (s.failed()) seen.stoppedAt = s.Where();
        seen.where = s.Where();
    }
    EXPECT_FALSE(seen.timedOut) << seen.where;
    EXPECT_EQ(exitCode, 0) << seen.where;
    EXPECT_EQ(seen.stoppedAt, "") << "the step that could not go on; under the press: " << seen.underPress;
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
    // The window's look is still being tuned: what it must show, not how.
    EXPECT_GE(seen.buttons, 4) << "Cancel, Apply, Default and Okay at least";
    EXPECT_EQ(seen.buttonsOnScreen, seen.buttons) << "every button of the window lies wholly on the screen";
    for (const char16_t* words : {u"General", u"How the game sounds and behaves.", u"Play footstep sounds",
                                  u"Always run", u"Sound volume", u"255", u"Show item properties", u"At Icon",
                                  u"Always Up", u"Follow Mouse", u"Single Click", u"Chat font", u"This Font"})
        EXPECT_TRUE(qxtest::Shows(seen.look, words))
            << "the options window shows \"" << std::string(words, words + std::char_traits<char16_t>::length(words))
            << "\"";
    for (const std::string& fault : seen.look.faults) ADD_FAILURE() << fault;
    EXPECT_GT(seen.look.ownPixels, 0u);
    // No world over the window. Its scroll bar's thumb reaches the frame one column off its pixel
    // block, so the frame may differ from the block in one column, no more.
    EXPECT_LE(seen.look.overdrawnAt.Width(), 1)
        << "no world over the options window, here: " << seen.look.overdrawnAt.left << "," << seen.look.overdrawnAt.top
        << " to " << seen.look.overdrawnAt.right << "," << seen.look.overdrawnAt.bottom;

    // A fresh start reads them back.
    qxtest::ResetProgramState();
    ASSERT_EQ(Options().footsteps, 1);
    int32_t footsteps = -1, soundVol = -1;
    std::string itemProps;
    bool timedOut = false;
    {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::Scenario s;
        s.Step("read the options", qxtest::Passes(5), [&] {
            footsteps = Options().footsteps;
            soundVol = Options().soundVol;
            itemProps = Options().itemPropsMode;
        });
        exitCode = RunProgram(kLimit, timedOut, s.Runner());
    }
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(footsteps, 0);
    EXPECT_EQ(soundVol, seen.sliderValue);
    EXPECT_EQ(itemProps, "Always Up");
}

}  // namespace
