// The options window's macro page on the install's own art and fonts: the command rows of the
// macro list (where they go, the blank row at the end, removal), the rows read back into the
// macro, the key field, and the new, delete, previous and next buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "support/session_fixture.h"
#include "dialogs/macro_editor.h"
#include "dialogs/options_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_lists.h"
#include "gumps/unicode_input.h"
#include "platform/keys.h"

namespace {

// Each test gets a fresh options window whose option section is empty. The window is handed to
// CGumpManager, and TearDown closes it through that manager, so a test must not delete it. `list`
// is borrowed from the window and is valid only as long as the window is.
class MacroPage : public ::testing::Test {
protected:
    void SetUp() override {
        qxtest::ResetSessionCore();
        FileManager::startup();
        // A null entry means the end of the section, so the window is built with no option rows.
        // The macro page does not depend on them.
        window = new OptionsGump(ReadOptionsSection([](int32_t) -> const char16_t* { return nullptr; }));
        CGumpManager::AddGump(window, nullptr, 1);
        list = window->commandList;
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the windows go while the files they were drawn from are still
        // open, and the session state is reset last.
        CGumpManager::CloseAllGumps();
        FileManager::shutdown();
        qxtest::ResetSessionCore();
    }

    // The button comes up over the drawn entry `index` of an open drop-down.
    static void ReleaseOnEntry(CListBoxControlGump* list, int32_t index) {
        // Probes one pixel row at a time and lets the list report what it hovers, so the helper
        // needs no knowledge of entry heights or of the list's border.
        for (int32_t py = 0; py < list->height; ++py) {
            list->HandleMouseDrag(1, py);
            if (list->hovered == index) {
                list->OnLButtonUp(1, py);
                // Returns at once because the pick may close the drop-down. The list is not
                // touched after the release.
                return;
            }
        }
        ADD_FAILURE() << "entry " << index << " is not drawn";
    }

    // Chooses an action in a row as its drop-down would.
    static void Choose(CMacroCmdGump* row, int32_t action) {
        // The number must be in the selector before the row is notified, because the notification
        // carries only the control and the row reads the choice from it.
        row->actionSelector->numberValue = uint32_t(action);
        row->HandleChildChanged(row->actionSelector);
    }

    std::vector<int32_t> Ys() const {
        std::vector<int32_t> ys;
        for (CMacroCmdGump* r : list->Rows()) ys.push_back(r->y);
        return ys;
    }

    // Members are built in this order and destroyed in reverse, so the temporary install outlives
    // the control layer.
    qxtest::TempInstall install;
    gumptest::ControlLayer layer;
    OptionsGump* window = nullptr;
    CMacroListGump* list = nullptr;
};

TEST_F(MacroPage, AMacroWithoutCommandsShowsOneBlankRow) {
    // One macro is there although the test created none, so the first command chosen has a macro
    // to go into.
    ASSERT_EQ(window->macros.size(), 1u);
    EXPECT_EQ(window->currentMacro, 0);
    ASSERT_EQ(list->Rows().size(), 1u);
    EXPECT_EQ(list->Rows()[0]->Action(), 0);
    EXPECT_EQ(list->Rows()[0]->y, 14);
    // The blank row's action 0 takes no argument, so the row has neither a text field nor a second
    // drop-down.
    EXPECT_EQ(list->Rows()[0]->textInput, nullptr);
    EXPECT_EQ(list->Rows()[0]->paramSelector, nullptr);
}

TEST_F(MacroPage, RowsGrowWithEachChosenActionAndStopAtTen) {
    // States which argument control an action must bring up: a text field, a drop-down, or
    // neither, as for action 6.
    struct Step {
        int32_t action;
        bool text, selector;
    };
    const Step steps[] = {{1, true, false},  {5, false, true},  {6, false, false}, {28, true, false},
                          {13, false, true}, {15, false, true}, {24, false, true}, {8, false, true},
                          {10, false, true}, {38, true, false}};
    // Each pass fills the blank row that the previous pass caused to be added. The tenth pass adds
    // none, which is why the blank check sits at the top of the loop.
    for (size_t i = 0; i < std::size(steps); ++i) {
        // The pointer is still used after Choose: the row is filled in place and gains its
        // argument control, and the new blank one is a separate row.
        CMacroCmdGump* blank = list->LowestRow();
        ASSERT_EQ(blank->Action(), 0) << "the list ends with a blank row while it has room, step " << i;
        Choose(blank, steps[i].action);
        EXPECT_EQ(blank->textInput != nullptr, steps[i].text) << "action " << steps[i].action;
        EXPECT_EQ(blank->paramSelector != nullptr, steps[i].selector) << "action " << steps[i].action;
    }
    ASSERT_EQ(list->Rows().size(), 10u);
    EXPECT_NE(list->LowestRow()->Action(), 0) << "with ten commands there is no blank row";
    const std::vector<int32_t> ys = Ys();
    // Rows are 26 apart starting at 14, so the tenth lies at 14 + 26 * 9 = 248, hidden rows
    // included.
    for (size_t i = 0; i < ys.size(); ++i) EXPECT_EQ(ys[i], 14 + 26 * int32_t(i));
    EXPECT_TRUE(list->Rows()[1]->visible);
    EXPECT_FALSE(list->Rows()[2]->visible) << "a row past the list's height is hidden";

    // The rows read back into the macro, top to bottom.
    const Macro& m = window->macros[0];
    ASSERT_EQ(m.actionCount, 10);
    EXPECT_EQ(m.actions[0].code, 1);
    EXPECT_EQ(m.actions[1].code, 5);
    EXPECT_EQ(m.actions[1].number, 0) << "Walk starts at its first direction";
    EXPECT_EQ(std::string(list->Rows()[1]->paramSelector->GetText()), "NW (top)");
    EXPECT_EQ(m.actions[9].code, 38);

    // Scrolling moves every row and stops at either end.
    for (int i = 0; i < 20; ++i) list->ScrollDown();
    EXPECT_EQ(list->LowestRow()->y, 14) << "the last row stays in view";
    for (int i = 0; i < 20; ++i) list->ScrollUp();
    EXPECT_EQ(Ys().front(), 14);
}

TEST_F(MacroPage, ChoosingNoneRemovesTheRowAndRowsBelowMoveUp) {
    Choose(list->LowestRow(), 1);
    Choose(list->LowestRow(), 6);
    Choose(list->LowestRow(), 20);
    // Three commands and the blank row.
    ASSERT_EQ(list->Rows().size(), 4u);
    CMacroCmdGump* say = list->Rows()[0];
    // Setting the text stands in for typing. The list is then notified so that the macro takes the
    // text, which must survive the removal of the row below.
    say->textInput->SetText(u"hello");
    list->HandleChildChanged(say);
    // The rows at 66 and 92 move up by 26 to close the gap, leaving 14, 40 and 66.
    Choose(list->Rows()[1], CMacroCmdGump::kNone);
    ASSERT_EQ(list->Rows().size(), 3u);
    EXPECT_EQ(Ys(), (std::vector<int32_t>{14, 40, 66}));
    const Macro& m = window->macros[0];
    // The blank row is not counted as a command, so three rows give two actions.
    ASSERT_EQ(m.actionCount, 2);
    EXPECT_EQ(m.actions[0].text, u"hello");
    EXPECT_EQ(m.actions[1].code, 20);

    // Removing the lowest row (the blank one) brings a blank row back.
    list->RemoveRow(list->LowestRow());
    ASSERT_EQ(list->Rows().size(), 3u);
    EXPECT_EQ(list->LowestRow()->Action(), 0);
}

TEST_F(MacroPage, TheKeyFieldRecordsTheKeyAndTheBoxesTheModifiers) {
    CGumpManager::SetFocus(window->keyInput);
    ASSERT_TRUE(IsMacroKeyField(CGumpManager::GetFocusGump()));
    // Laid out like the lParam of a Windows key message: the scan code starts at bit 16 and the
    // low bits hold a repeat count of 1.
    const int64_t f5 = int64_t(qxp::ScanCodeFromVirtualKey(qxp::VK_F5).code) << 16 | 1;
    // Bit 30 is the flag for a key that was already down. The expected name is made without it, so
    // the flag must not alter the name shown.
    MacroKeyFieldTookKey(CGumpManager::GetFocusGump(), qxp::VK_F5, f5 | (int64_t(1) << 30));
    const Macro& m = window->macros[0];
    EXPECT_EQ(m.virtualKey, int32_t(qxp::VK_F5));
    EXPECT_EQ(std::string(window->keyInput->GetText()), qxp::KeyNameFromLParam(f5));
    window->keyInput->HandleKey('x');
    EXPECT_EQ(std::string(window->keyInput->GetText()), qxp::KeyNameFromLParam(f5)) << "the field takes no text";
    window->altBox->OnLButtonUp(1, 1);
    EXPECT_EQ(m.alt, 1);
    EXPECT_EQ(m.ctrl, 0);
}

TEST_F(MacroPage, NewDeletePreviousAndNext) {
    // Gives the first macro a command so that it shows two rows. That tells it apart from the new
    // macro with its single blank row when the buttons switch between them.
    Choose(list->LowestRow(), 6);
    window->HandleButtonPress(10);
    ASSERT_EQ(window->macros.size(), 2u);
    EXPECT_EQ(window->currentMacro, 1);
    EXPECT_EQ(list->Rows().size(), 1u) << "a new macro shows one blank row";
    window->HandleButtonPress(13);
    EXPECT_EQ(window->currentMacro, 1) << "nothing after the last";
    window->HandleButtonPress(12);
    EXPECT_EQ(window->currentMacro, 0);
    EXPECT_EQ(list->Rows().size(), 2u);
    window->HandleButtonPress(12);
    EXPECT_EQ(window->currentMacro, 0) << "nothing before the first";
    // Deleting macro 0 of two leaves the index at 0, which now means the macro that was at 1.
    window->HandleButtonPress(11);
    EXPECT_EQ(window->macros.size(), 1u);
    EXPECT_EQ(window->currentMacro, 0) << "the next macro becomes current";
    window->HandleButtonPress(11);
    EXPECT_TRUE(window->macros.empty());
    // With no macro left the index is -1, so code that uses currentMacro as an index has to test
    // for it first.
    EXPECT_EQ(window->currentMacro, -1);
    EXPECT_EQ(std::string(window->keyInput->GetText()), "");
    EXPECT_FALSE(window->shiftBox->checked);
    EXPECT_EQ(list->Rows().size(), 1u) << "no macro: one blank row";
    window->HandleChildChanged(list);  // no macro to change
    // Creating a macro must also work from index -1, and it makes the new one current at 0.
    window->HandleButtonPress(10);
    EXPECT_EQ(window->macros.size(), 1u);
    EXPECT_EQ(window->currentMacro, 0);
}

TEST_F(MacroPage, TheDropDownsOfferTheirEntriesAndAPickFillsTheRow) {
    CMacroCmdGump* row = list->LowestRow();
    // Opens the drop-down as the front window. The cast below yields null if some other kind of
    // window came up.
    row->HandleChildSelect(row->actionSelector);
    auto* actions = GumpCast<CListBoxControlGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->target, row->actionSelector);
    ASSERT_EQ(actions->count, 47) << "actions 1 to 47 without Command, then (NONE)";
    EXPECT_EQ(actions->ids[0], 1);
    // Up to index 28 an entry's id is its index plus one. From index 29 it is two more, because 30
    // is left out, so index 45 holds 47 and index 46 is (NONE).
    EXPECT_EQ(actions->ids[29], 31) << "Command (30) cannot be chosen";
    EXPECT_STREQ(actions->names[46], "(NONE)");
    ReleaseOnEntry(actions, 0);  // Say
    EXPECT_EQ(row->Action(), 1);
    ASSERT_NE(row->textInput, nullptr);
    EXPECT_EQ(list->Rows().size(), 2u) << "choosing an action in the blank row adds one below";

    CMacroCmdGump* walk = list->LowestRow();
    Choose(walk, 5);
    walk->HandleChildSelect(walk->paramSelector);
    auto* directions = GumpCast<CListBoxControlGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(directions, nullptr);
    ASSERT_EQ(directions->count, 8);
    ReleaseOnEntry(directions, 3);
    EXPECT_EQ(walk->Argument(), 3);
    EXPECT_EQ(std::string(walk->paramSelector->GetText()), "E (bottomright)");

    CMacroCmdGump* minimize = list->LowestRow();
    Choose(minimize, 10);
    minimize->HandleChildSelect(minimize->paramSelector);
    auto* windows = GumpCast<CListBoxControlGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->count, 11) << "the windows without the four that cannot be minimised";
    // Position and id differ here as well: entry 8 carries id 12, so the id and not the position
    // names the window.
    EXPECT_EQ(windows->ids[8], 12);
    // Closes the drop-down without a pick. The command itself still counts in the macro.
    delete windows;
    ASSERT_EQ(window->macros[0].actionCount, 3);
    // The direction picked from the drop-down went through the row into the macro's second action.
    EXPECT_EQ(window->macros[0].actions[1].number, 3);
}

TEST(MacroNames, DirectionsAndWindowsOfTheDropDowns) {
    EXPECT_STREQ(MacroEditorDirectionName(0), "NW (top)");
    EXPECT_STREQ(MacroEditorDirectionName(7), "W (topleft)");
    // Directions run from 0 to 7. An index outside the table gives an empty string and not null,
    // so callers can use the result as text directly.
    EXPECT_STREQ(MacroEditorDirectionName(8), "");
    EXPECT_STREQ(MacroEditorWindowName(14), "CombatBook");
    EXPECT_STREQ(MacroEditorWindowName(-1), "");
}

}  // namespace
