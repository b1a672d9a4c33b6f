// The skill window on the gump layer: its rows, groups, drags, numbers and buttons, and the
// skills message's entry points that open and fill it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "gumps/text_manager.h"
#include "core/file_manager.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "graphics/gump_art.h"
#include "gumps/gump_frames.h"
#include "graphics/text_record.h"
#include "gumps/feature_flags.h"
#include "mkdata/skill_data.h"
#include "support/fake_clock.h"
#include "support/temp_install.h"
#include "support/window_as.h"
#include "windows/icon_gump.h"
#include "windows/skill_gump.h"
#include "gumps/skill_table.h"

namespace {

constexpr int32_t kHeaderX = 60;    // right of the expander, on a group's name
constexpr int32_t kExpanderX = 35;  // on the expander

// Gives a y inside a row, counted from the top of the visible list and not from the start of all
// rows. RowY(0) is kListTop + 7. Once the list is scrolled by 2, the same y lands on row 2 of the
// whole list.
int32_t RowY(int32_t visibleRow) { return CSkillGump::kListTop + 2 + visibleRow * CSkillGump::kRowHeight + 5; }

class SkillWindow : public testing::Test {
protected:
    // The table is filled through ReplaceNames, as if a server had sent the names, so no skill
    // data files are needed. The table, groups, request and feature flags are all shared state, so
    // each test starts by setting them.
    SkillWindow() {
        FileManager::startup();
        ResetFeatureFlags();
        std::vector<SkillTable::NameEntry> names;
        for (int32_t i = 0; i < 52; ++i)
            names.push_back({mkdata::SkillRecords()[i].usable, mkdata::SkillRecords()[i].name});
        SkillTable::ReplaceNames(names);
        SkillGroups::SetDefaults(SkillGroups::Get());
        SetSkillGumpRequested(false);
    }
    ~SkillWindow() override {
        // This body runs before the members are destroyed, so the file manager shuts down while
        // the temporary install still exists. The rest puts the shared state back for the next
        // test.
        FileManager::shutdown();
        SkillTable::Free();
        SkillGroups::SetDefaults(SkillGroups::Get());
        SetSkillGumpRequested(false);
        ResetFeatureFlags();
    }

    // Goes the way a real request does: the flag is set first, then a list of form 0 arrives and
    // opens the player's window. The list has no lines, so it brings no skill numbers. If the
    // window is already open, the same one comes back.
    CSkillGump* Open() {
        SetSkillGumpRequested(true);
        CSkillGump::OnSkillList(0, {});
        return CSkillGump::Player();
    }
    // Calls the gump's handlers directly, with no search for the child under the point. To press a
    // button or box, pass that child itself and a point inside it.
    void Click(CGump* g, int32_t px, int32_t py) {
        g->OnLButtonDown(px, py);
        g->OnLButtonUp(px, py);
    }
    // The display position of a skill.
    static int32_t PositionOf(int32_t skill) {
        for (int32_t k = 0; k < 52; ++k)
            if (SkillTable::Get().order[k] == skill) return k;
        return -1;
    }
    // Collects the children that answer true to the given query, from the last child to the first.
    // The query must match T, because it is the only test made before the pointer is treated as a
    // T.
    template <typename T>
    static std::vector<T*> Children(CGump* g, bool (CGump::*query)() const) {
        std::vector<T*> out;
        for (CGump* c = g->lastChild; c != nullptr; c = c->prevSibling)
            if ((c->*query)()) out.push_back(qxtest::WindowAs<T>(c));
        return out;
    }

    // Members are built in this order before the constructor body runs, and destroyed in reverse
    // after the destructor body, so the install folder is there first and goes last.
    qxtest::TempInstall install;
    gumptest::ControlLayer layer;
    gumptest::SentMessages sent;
    qxtest::FakeClock clock{50'000};
};

TEST_F(SkillWindow, ARequestedListOpensTheWindowOnceAndClearsTheRequest) {
    CSkillGump::OnSkillList(0, {});
    EXPECT_EQ(CSkillGump::Player(), nullptr) << "no window without a request";
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->x, 100);
    EXPECT_EQ(g->y, 100);
    EXPECT_FALSE(IsSkillGumpRequested());
    SetSkillGumpRequested(true);
    CSkillGump::OnSkillList(2, {});
    EXPECT_EQ(CSkillGump::Player(), g) << "a later list brings the same window up";

    // Another character's list: a window of its own with its own numbers.
    CSkillGump::OnSkillList(3, {SkillLine{4, 555, 444, 1, 900}});
    CSkillGump* other = nullptr;
    // Player() only gives the player's own window, so the second one has to be looked for among
    // the open gumps.
    for (CGump* t = CGumpManager::GetFrontGump(); t != nullptr; t = t->nextSibling)
        if (t->IsSkillGump() && t != g) other = qxtest::WindowAs<CSkillGump>(t);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->anotherList);
    // The line reads skill 4, value 555, base 444, lock 1, cap 900. The row shows the value while
    // the total adds up the base, so the two results differ on purpose.
    EXPECT_EQ(other->ShownValue(4), 555);
    EXPECT_EQ(other->Total(), 444) << "another list sums its base values";
    EXPECT_EQ(SkillTable::Get().value[4], 0) << "the player's table is untouched";

    // A single update goes to the player's window only.
    g->anotherList = true;
    // The flag was set by hand just above. A single update fills the player's window and clears
    // the flag, so the window counts as the player's again.
    CSkillGump::OnSingleSkill(SkillLine{4, 10, 10, 0, 1000});
    EXPECT_FALSE(g->anotherList);
    EXPECT_EQ(g->ownValue[4], 10);
    EXPECT_EQ(other->ownValue[4], 555);
}

TEST_F(SkillWindow, AListOfAnUnknownFormChangesNoWindowAndARequestBringsTheWindowBackOnScreen) {
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    CSkillGump::OnSkillList(2, {SkillLine{4, 300, 300, 0, 1000}});
    ASSERT_EQ(g->ownValue[4], 300);
    // Forms past 3 are read and dropped: the window keeps its numbers and no second one opens.
    for (uint8_t form : {uint8_t(4), uint8_t(0x10), uint8_t(0xFD)}) {
        // Value, base, lock and cap all differ from the earlier list, so a write to the value or
        // the cap would show in the checks below.
        CSkillGump::OnSkillList(form, {SkillLine{4, 777, 777, 2, 900}});
        EXPECT_EQ(g->ownValue[4], 300) << "form " << int(form);
        EXPECT_EQ(g->ownCap[4], 1000) << "form " << int(form);
    }
    int windows = 0;
    for (CGump* t = CGumpManager::GetFrontGump(); t != nullptr; t = t->nextSibling)
        if (t->IsSkillGump()) ++windows;
    EXPECT_EQ(windows, 1);

    // Dragged mostly off the screen, then asked for again (even by a list of a later form).
    g->MoveTo(-g->width + 20, -g->height + 20, true, false);
    ASSERT_LT(g->x, 0);
    // The move left only a strip of 20 pixels on the screen. A form past 3 still has its lines
    // dropped, but the request is answered all the same: the window comes back and the flag is
    // cleared.
    SetSkillGumpRequested(true);
    CSkillGump::OnSkillList(4, {});
    EXPECT_GE(g->x, 0) << "the requested window is kept on the screen";
    EXPECT_GE(g->y, 0);
    EXPECT_FALSE(IsSkillGumpRequested());
}

TEST_F(SkillWindow, SomeSkillsAreListedOnlyWithTheServersFeatures) {
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    struct Case {
        uint32_t features;
        uint32_t listFlags;
        int32_t listed;
        bool s49, s50, s51;
    };
    // Skill 50 needs only bit 0x20 of the list flags, while 49 and 51 need that bit and 0x10 of
    // the features as well. So the counts are 52 - 3 = 49, then 50, then all 52.
    const Case cases[] = {
        {0, 0, 49, false, false, false},
        {0x10, 0, 49, false, false, false},
        {0, 0x20, 50, false, true, false},
        {0x10, 0x20, 52, true, true, true},
    };
    for (const Case& c : cases) {
        SetFeatureFlags(c.features);
        SetCharacterListFlags(c.listFlags);
        // By default every skill is in group 0, so the size of that group is the number of skills
        // listed.
        EXPECT_EQ(g->GroupSkillCount(0), c.listed) << c.features << "/" << c.listFlags;
        EXPECT_EQ(CSkillGump::IsSkillListed(49), c.s49);
        EXPECT_EQ(CSkillGump::IsSkillListed(50), c.s50);
        EXPECT_EQ(CSkillGump::IsSkillListed(51), c.s51);
        EXPECT_TRUE(CSkillGump::IsSkillListed(48));
    }
}

TEST_F(SkillWindow, TenthsPrintWithOnePlace) {
    // The last digit of the number becomes the decimal: 1005 gives 100 and 5. A value below ten
    // still gets its leading zero, so 7 prints as "0.7".
    const std::pair<int32_t, const char*> cases[] = {{1005, "100.5"}, {0, "0.0"}, {7, "0.7"}, {1200, "120.0"}};
    for (const auto& [tenths, text] : cases) {
        char out[24];
        CSkillGump::FormatTenths(tenths, out, sizeof out);
        EXPECT_STREQ(out, text);
    }
}

TEST_F(SkillWindow, ExpandingCollapsingAndDraggingKeepTheThumbsRangeInStep) {
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    SkillGroups::Data& groups = SkillGroups::Get();
    groups.count = 2;
    std::strcpy(groups.name[1], "Crafts");
    // The groups were changed directly in the shared data, so the window has to draw again before
    // its rows are checked.
    g->Redraw(-1);
    EXPECT_EQ(g->TotalRows(), 2) << "two collapsed headers";

    Click(g, kExpanderX, RowY(0));
    EXPECT_EQ(g->expanded[0], 1);
    // Two headers and 49 skills: without the server's features, skills 49 to 51 have no line even
    // though they belong to the group.
    EXPECT_EQ(g->TotalRows(), 2 + 49) << "the group's skills join the rows";
    ASSERT_GT(g->VisibleRowCount(), 3);
    // Scrolled down, then collapsing the group shrinks the range by its skills.
    g->ScrollDown();
    g->ScrollDown();
    EXPECT_EQ(g->ScrollPosition(), 2);
    Click(g, kExpanderX, RowY(0) - 0);  // the row under the press is now a skill line: nothing
    EXPECT_EQ(g->expanded[0], 1);
    // Scrolls back so that RowY(0) is the header of group 0 again. The next click collapses the
    // group, and the one after that opens it for the drag below.
    g->ScrollUp();
    g->ScrollUp();
    Click(g, kExpanderX, RowY(0));
    EXPECT_EQ(g->expanded[0], 0);
    EXPECT_EQ(g->TotalRows(), 2);
    Click(g, kExpanderX, RowY(0));

    // The first skill line is dragged onto the collapsed "Crafts" header (the last row shown
    // is out of reach, so the list is scrolled to show it).
    const int32_t skill = SkillTable::Get().order[0];
    // Taken while group 0 is open and group 1 closed: 2 headers and 49 skills make 51 rows.
    const int32_t before = g->TotalRows();
    // Row 1 is the first skill line, just under the header. The press only marks the skill; the
    // drag begins with the mouse move that follows.
    g->OnLButtonDown(60, RowY(1));
    ASSERT_TRUE(g->pressOnSkill);
    g->HandleMouseDrag(60, RowY(1) + 10);
    ASSERT_TRUE(g->skillDrag);
    // Scrolls until the last row is in view. The limit of 60 steps ends the loop even if the list
    // stops moving.
    for (int32_t i = 0; i < 60 && g->ScrollPosition() + g->VisibleRowCount() < before; ++i) g->ScrollDown();
    int32_t headerRow = -1;
    const std::vector<CSkillGump::Row> rows = g->Rows();
    // Rows() covers the whole list, so the scroll position is added to turn a visible row into an
    // index.
    for (int32_t v = 0; v < g->VisibleRowCount(); ++v) {
        const size_t i = size_t(g->ScrollPosition() + v);
        if (i < rows.size() && rows[i].header && rows[i].group == 1) headerRow = v;
    }
    ASSERT_GE(headerRow, 0) << g->ScrollPosition() << " " << g->VisibleRowCount() << " " << rows.size();
    // Moving over the header sets the group that will receive the skill, and the release then
    // carries out the move.
    g->HandleMouseDrag(kHeaderX, RowY(headerRow));
    EXPECT_EQ(g->dropGroup, 1);
    g->OnLButtonUp(kHeaderX, RowY(headerRow));
    EXPECT_FALSE(g->skillDrag);
    EXPECT_EQ(groups.groupOf[skill], 1);
    EXPECT_EQ(g->expanded[1], 0) << "the group stays collapsed";
    // The skill now belongs to a closed group, so its line is hidden: 2 headers and 48 skills, 50
    // rows.
    EXPECT_EQ(g->TotalRows(), before - 1) << "the list loses the line";
    std::vector<uint8_t> saved;
    // Nothing in this test wrote the file before the drop, so its presence shows that the release
    // saved the groups.
    EXPECT_TRUE(std::filesystem::exists(install.path() / "skillgrp.mul")) << "the move is saved";
}

TEST_F(SkillWindow, ShowRealAndShowCapsExcludeEachOther) {
    // The arguments are skill, value, base, lock and cap. Each number differs from the others, so
    // the shown value tells which of them the window picked.
    SkillTable::SetSkill(2, 500, 400, 0, 700);
    SkillTable::SetSkill(3, 100, 50, 0, 1000);
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ShownValue(2), 500);
    EXPECT_EQ(g->Total(), 600);
    Click(g->realBox, 2, 2);
    EXPECT_TRUE(g->showReal);
    EXPECT_EQ(g->ShownValue(2), 400);
    // With the real values shown, the total adds up the bases: 400 + 50.
    EXPECT_EQ(g->Total(), 450);
    Click(g->capsBox, 2, 2);
    EXPECT_TRUE(g->showCaps);
    EXPECT_FALSE(g->showReal);
    EXPECT_FALSE(g->realBox->checked) << "ticking one unticks the other";
    EXPECT_EQ(g->ShownValue(2), 700);
    EXPECT_EQ(g->Total(), 600) << "caps shown: the total is of the values";
}

// The total stands clear of the "- Show Real" box below it and of the scroll-down button to its
// right, whatever its width and the window's height.
TEST_F(SkillWindow, TheTotalKeepsAGapToTheShowRealBoxAndTheScrollButton) {
    struct Case {
        int32_t value;          // tenths, on skill 0
        int32_t wider, taller;  // pixels the window is resized by
        const char16_t* text;
    } cases[] = {{0, 0, 0, u"0.0"},
                 {27742, 0, 0, u"2774.2"},
                 {27742, 0, 60, u"2774.2"},
                 {27742, 40, 0, u"2774.2"},
                 {123456, 0, 0, u"12345.6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " resized by " << c.wider << "," << c.taller);
        // A skill holds at most 0xffff, so a larger total is spread over several. 123456 becomes
        // 65535 on skill 0 and 57921 on skill 1.
        SkillTable::SetSkill(0, uint16_t(c.value > 0xffff ? 0xffff : c.value), 0, 0, 1000);
        // The table outlives each window, so the amounts left by the case before have to be
        // cleared.
        for (int32_t k = 1; k < 52; ++k) SkillTable::SetSkill(k, 0, 0, 0, 1000);
        if (c.value > 0xffff) {
            int32_t rest = c.value - 0xffff;
            for (int32_t k = 1; k < 52 && rest > 0; ++k) {
                SkillTable::SetSkill(k, uint16_t(std::min(rest, 0xffff)), 0, 0, 1000);
                rest -= 0xffff;
            }
        }
        CSkillGump* g = Open();
        ASSERT_NE(g, nullptr);
        if (c.wider != 0 || c.taller != 0) g->Resize(g->width + c.wider, g->height + c.taller, 0);
        // Recording starts only now, so the runs searched below come from this one drawing and not
        // from opening or resizing the window.
        textrec::Start();
        g->Redraw(1);
        const textrec::TextRun* total = nullptr;
        for (const textrec::TextRun& r : textrec::Runs())
            if (r.text == c.text) total = &r;
        ASSERT_NE(total, nullptr) << "the total is drawn";
        // Frame 0 is the full-size window, and the total must be drawn there and not on the
        // minimised bar.
        ASSERT_EQ(total->target, PixelBlockPixels(g->frames[0]));
        CGump* scrollDown = nullptr;
        // The scroll button is found by its name tag among the window's children.
        for (CGump* child = g->firstChild; child != nullptr; child = child->nextSibling)
            if (std::strcmp(child->nameTag, "skill scroll down") == 0) scrollDown = child;
        ASSERT_NE(scrollDown, nullptr);
        EXPECT_LE(total->layout.bottom + 2, g->realBox->y) << "a gap of two rows above the box";
        EXPECT_LE(total->layout.right + 2, scrollDown->x) << "a gap of two columns left of the button";
        EXPECT_FALSE(total->cut);
        textrec::Stop();
        // The next case needs a window of the starting size, so this one is removed instead of
        // being opened again with its changed size.
        delete g;
    }
}

TEST_F(SkillWindow, LockButtonsCycleAndUseButtonsSendTheSkill) {
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    // Lock buttons belong to skill lines, so the group must be open before there are any to find.
    Click(g, kExpanderX, RowY(0));
    const auto locks = Children<CSkillStateButton>(g, &CGump::IsSkillStateButton);
    ASSERT_FALSE(locks.empty());
    const int32_t skill = locks.front()->skill;
    // Up -> down -> locked -> up, each sent.
    for (uint8_t want : {uint8_t(1), uint8_t(2), uint8_t(0)}) {
        // The button is looked up again in every round, so no pointer is kept from before a click
        // that may have redrawn the lines.
        CSkillStateButton* b = nullptr;
        for (CSkillStateButton* c : Children<CSkillStateButton>(g, &CGump::IsSkillStateButton))
            if (c->skill == skill) b = c;
        ASSERT_NE(b, nullptr);
        b->OnLButtonDown(1, 1);
        b->OnLButtonUp(1, 1);
        EXPECT_EQ(SkillTable::Get().lock[skill], want);
        EXPECT_EQ(b->artId, CSkillStateButton::ArtFor(want));
        const auto all = sent.All();
        ASSERT_FALSE(all.empty());
        // The message is its number, a length of 6 in two bytes with the high byte first, the
        // skill in two bytes and the new lock state.
        EXPECT_EQ(all.back(), (std::vector<uint8_t>{0x3A, 0, 6, 0, uint8_t(skill), want}));
    }
    // The use button of a usable skill: 0x12 type 0x24 "N 0".
    CButtonGump* use = nullptr;
    for (CGump* c = g->firstChild; c != nullptr; c = c->nextSibling)
        if (std::strcmp(c->nameTag, "skill use button") == 0) use = qxtest::WindowAs<CButtonGump>(c);
    ASSERT_NE(use, nullptr);
    EXPECT_TRUE(SkillTable::IsUsable(use->parameter));
    use->OnLButtonDown(1, 1);
    use->OnLButtonUp(1, 1);
    const std::string text = std::to_string(use->parameter) + " 0";
    // The length counts the message number, two length bytes, the type and the closing zero, 5 in
    // all, plus the text. For skill 9 the text "9 0" makes it 8.
    std::vector<uint8_t> want = {0x12, 0, uint8_t(5 + text.size()), 0x24};
    for (const char ch : text) want.push_back(uint8_t(ch));  // GCC 12 misreads a range insert here
    want.push_back(0);
    EXPECT_EQ(sent.All().back(), want);
    EXPECT_EQ(LastUsedSkill(), use->parameter);
}

TEST_F(SkillWindow, AnotherCharactersLockButtonSendsThePlayersOwnState) {
    SkillTable::Get().lock[0] = 2;
    // A list of form 1 opens a window for another character without any request, and that window
    // is then at the front.
    CSkillGump::OnSkillList(1, {SkillLine{0, 1, 1, 1, 1000}});
    CSkillGump* other = qxtest::WindowAs<CSkillGump>(CGumpManager::GetFrontGump());
    ASSERT_TRUE(other->IsSkillGump());
    // The button is made with state 1 while the player's own lock is 2. The click must send 2 and
    // leave the table as it is, where a button of the player's window would move on to the next
    // state.
    CSkillStateButton b(0, 0, other, 0, 1, true);
    b.OnLButtonUp(1, 1);
    EXPECT_EQ(SkillTable::Get().lock[0], 2);
    EXPECT_EQ(sent.All().back(), (std::vector<uint8_t>{0x3A, 0, 6, 0, 0, 2}));
}

TEST_F(SkillWindow, GroupsAreCreatedRenamedAndDeleted) {
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    SkillGroups::Data& groups = SkillGroups::Get();
    g->NewGroup();
    ASSERT_EQ(groups.count, 2);
    EXPECT_STREQ(groups.name[1], "New Group");
    // Row 0 is the header of group 0, which is closed, so the new group is row 1 and the list
    // scrolls by one to show it at the top. That is why the clicks below use RowY(0).
    EXPECT_EQ(g->ScrollPosition(), 1) << "the new group is the top row";

    // Select it, click it again to rename in place, type and press Enter.
    Click(g, kHeaderX, RowY(0));
    EXPECT_EQ(g->selectedGroup, 1);
    Click(g, kHeaderX, RowY(0));
    ASSERT_TRUE(g->renaming);
    ASSERT_NE(g->renameInput, nullptr);
    g->renameInput->SetText("Gathering and more");
    g->HandleEnter();
    EXPECT_FALSE(g->renaming);
    // Sixteen characters of the typed text are kept, the most a group name can hold.
    EXPECT_STREQ(groups.name[1], "Gathering and mo");

    // A rename also ends when the keyboard focus goes elsewhere; the input leaves at the next tick.
    Click(g, kHeaderX, RowY(0));
    Click(g, kHeaderX, RowY(0));
    ASSERT_TRUE(g->renaming);
    g->renameInput->SetText("Focus left");
    CGumpManager::KillFocus();
    EXPECT_FALSE(g->renaming);
    EXPECT_STREQ(groups.name[1], "Focus left");
    // The input is only set aside when it loses the focus and is removed in Update, so it is not
    // destroyed while the focus change is still running.
    ASSERT_NE(g->staleInput, nullptr);
    g->Update();
    EXPECT_EQ(g->staleInput, nullptr);
    int32_t inputs = 0;
    // Each check adds 1 for an input control, so a sum of 0 shows that no old input is left among
    // the children.
    for (CGump* c = g->firstChild; c != nullptr; c = c->nextSibling) inputs += c->IsInputControlGump();
    EXPECT_EQ(inputs, 0);

    // A skill moves in, then the Delete key gives it back to group 0.
    groups.groupOf[9] = 1;
    Click(g, kHeaderX, RowY(0));
    ASSERT_EQ(g->selectedGroup, 1);
    // Taken before the key press, so the one new line can be told apart from earlier messages.
    const int32_t lines = TextManager::LineCount();
    g->HandleKey(0xE02E);
    EXPECT_EQ(groups.count, 1);
    EXPECT_EQ(groups.groupOf[9], 0);
    ASSERT_EQ(TextManager::LineCount(), lines + 1);
    EXPECT_EQ(TextManager::Newest()->text, "Skills moved to Miscellaneous.");

    // Group 0 is never deleted; twelve groups are the most.
    g->ScrollUp();
    Click(g, kHeaderX, RowY(0));
    ASSERT_EQ(g->selectedGroup, 0);
    g->HandleKey(0xE02E);
    EXPECT_EQ(groups.count, 1);
    bool told = false;
    // The refusal shows up as a separate waiting gump, so the whole list of open gumps is
    // searched.
    for (CGump* t = CGumpManager::GetFrontGump(); t != nullptr; t = t->nextSibling) told |= t->IsWaitingGump();
    EXPECT_TRUE(told) << "Cannot delete this group.";
    // Eleven new groups join group 0 to reach twelve, the same limit the groups file has. The call
    // after that changes nothing.
    for (int i = 0; i < 11; ++i) g->NewGroup();
    EXPECT_EQ(groups.count, 12);
    g->NewGroup();
    EXPECT_EQ(groups.count, 12);
}

TEST_F(SkillWindow, AUsableSkillDraggedOutBecomesAnIconAnotherOnlyChangesGroups) {
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    Click(g, kExpanderX, RowY(0));
    // Find one usable and one unusable line among the first rows.
    int32_t usableRow = -1, plainRow = -1;
    // Starts at 1 because row 0 is the group's header. The list is not scrolled, so the visible
    // row is also the index into Rows().
    for (int32_t v = 1; v < g->VisibleRowCount(); ++v) {
        // A row holds a display position, and the order array turns that into the skill's number.
        const int32_t skill = SkillTable::Get().order[g->Rows()[size_t(v)].position];
        if (SkillTable::IsUsable(skill) && usableRow < 0) usableRow = v;
        if (!SkillTable::IsUsable(skill) && plainRow < 0) plainRow = v;
    }
    ASSERT_GT(usableRow, 0);
    ASSERT_GT(plainRow, 0);
    const int32_t plainSkill = SkillTable::Get().order[g->Rows()[size_t(plainRow)].position];
    g->OnLButtonDown(60, RowY(plainRow));
    // A point 60 pixels past the right edge counts as dragged out of the window. For an unusable
    // skill nothing is created there, and the release below ends the drag.
    g->HandleMouseDrag(g->width + 60, RowY(plainRow));
    EXPECT_TRUE(g->skillDrag) << "an unusable skill stays a drag inside the window";
    EXPECT_EQ(FindIcon(IconKind::Skill, plainSkill), nullptr);
    g->OnLButtonUp(g->width + 60, RowY(plainRow));

    const int32_t skill = SkillTable::Get().order[g->Rows()[size_t(usableRow)].position];
    g->OnLButtonDown(60, RowY(usableRow));
    g->HandleMouseDrag(g->width + 60, RowY(usableRow));
    // Once a usable skill leaves the window, the drag passes to the new icon. The icon now has the
    // mouse capture, so it follows the pointer and the window no longer does.
    EXPECT_FALSE(g->skillDrag);
    CIconGump* icon = FindIcon(IconKind::Skill, skill);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->dragging);
    EXPECT_EQ(MouseManager::GetCapture(), icon);
    EXPECT_EQ(icon->width % 8, 0);
}

TEST_F(SkillWindow, TheMinimiseBarShrinksTheWindowAndADoubleClickOrTheNextListRestoresIt) {
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    CButtonGump* bar = nullptr;
    // The minimise bar is the button that sits at the very top of the window, at y 0.
    for (CGump* c = g->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->y == 0) bar = qxtest::WindowAs<CButtonGump>(c);
    ASSERT_NE(bar, nullptr);
    // A failed ASSERT in here leaves only the lambda; the test itself goes on. Frame 1 is the
    // small picture shown while the window is minimised.
    auto minimise = [&] {
        bar->OnLButtonDown(1, 1);
        bar->OnLButtonUp(1, 1);
        ASSERT_TRUE(g->minimized);
        EXPECT_EQ(g->currentFrame, 1);
    };
    minimise();
    EXPECT_TRUE(g->HitTest(2, 2));
    // The area that takes the mouse shrinks along with the picture, so a point just past the bar
    // no longer hits the window.
    EXPECT_FALSE(g->HitTest(g->minimizedWidth + 1, 2));
    Click(g, 2, 2);
    EXPECT_TRUE(g->minimized) << "one click is no double click";
    Click(g, 2, 2);
    EXPECT_FALSE(g->minimized);
    EXPECT_EQ(g->currentFrame, 0);
    minimise();
    SetSkillGumpRequested(true);
    CSkillGump::OnSkillList(0, {});
    EXPECT_FALSE(g->minimized) << "a requested list brings the window back";
}

TEST_F(SkillWindow, TheGroupDialogRenamesDeletesAndCancels) {
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    SkillGroups::Data& groups = SkillGroups::Get();
    g->NewGroup();
    g->NewGroup();
    // Skills are placed in both new groups, so that deleting group 1 shows what happens to its own
    // skills and to those of the group after it.
    groups.groupOf[2] = 1;
    groups.groupOf[3] = 2;
    // The dialog is handed to the gump manager and closes itself when an action is finished. The
    // pointer must not be used after that, so each step below opens a new one.
    auto open = [](int32_t group) {
        auto* d = new CEditGroupGump(group);
        CGumpManager::AddGump(d, nullptr, 0);
        return d;
    };
    // Counts the open dialogs by their name tag, as a closed one can no longer be asked.
    auto live = [] {
        int32_t n = 0;
        for (CGump* t = CGumpManager::GetFrontGump(); t != nullptr; t = t->nextSibling)
            n += std::strcmp(t->nameTag, "edit group gump") == 0;
        return n;
    };
    CEditGroupGump* d = open(1);
    EXPECT_FALSE(d->IsClosable());
    EXPECT_EQ(d->width, 200);
    EXPECT_EQ(d->height, 120);
    EXPECT_STREQ(d->input->GetText(), "New Group");
    d->input->SetText("A name too long for a group");
    d->HandleEnter();
    EXPECT_STREQ(groups.name[1], "A name too long ");
    EXPECT_EQ(live(), 0);

    d = open(1);
    d->input->SetText("");
    d->Rename();
    EXPECT_STREQ(groups.name[1], "A name too long ") << "an empty text renames nothing";

    d = open(1);
    d->Delete();
    EXPECT_EQ(groups.count, 2);
    EXPECT_EQ(groups.groupOf[2], 0);
    // Skill 2 loses its group and falls back to group 0, while skill 3 goes from group 2 to group
    // 1. Names move down as well, so name[1] is now the one group 2 had.
    EXPECT_EQ(groups.groupOf[3], 1) << "the later group moved down";
    EXPECT_STREQ(groups.name[1], "New Group");

    d = open(1);
    d->HandleEscape();
    d = open(1);
    d->OnRButtonUp(1, 1);
    // Escape and a right click both close the dialog without a change. The count also covers the
    // two dialogs before them, closed by the empty rename and by the delete.
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(groups.count, 2);
}

TEST_F(SkillWindow, ResizeKeepsAMultipleOfEightAndMovesTheFarChildren) {
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    const int32_t oldW = g->width, oldH = g->height;
    const int32_t thumbX = g->thumb->x, thumbEnd = g->thumb->trackEndY, newGroupY = 0;
    (void)newGroupY;
    CGump* minimiseBar = nullptr;
    for (CGump* c = g->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->y == 0) minimiseBar = c;
    ASSERT_NE(minimiseBar, nullptr);
    const int32_t barX = minimiseBar->x;
    g->Resize(oldW + 13, oldH + 40, 0);
    EXPECT_EQ(g->width % 8, 0);
    // The width is rounded up to the next multiple of eight, while the height is taken as given.
    // From a width that is already a multiple, 13 more pixels become 16.
    EXPECT_EQ(g->width, (oldW + 13 + 7) / 8 * 8);
    EXPECT_EQ(g->height, oldH + 40);
    // Children on the right move by the width really gained and not by the 13 pixels asked for,
    // otherwise they would drift away from the edge.
    EXPECT_EQ(g->thumb->x, thumbX + g->width - oldW) << "right of the middle: moves with the right edge";
    EXPECT_EQ(g->thumb->trackEndY, thumbEnd + 40);
    EXPECT_EQ(minimiseBar->x, barX) << "left of the middle stays";
    int32_t cornerW = 0, cornerH = 0;
    GetGumpArtSize(2094, cornerW, cornerH);  // the resize corner
    EXPECT_EQ(g->ListBottom(), g->height - cornerH - 70);
    // The picture must have grown with the window, since drawing and the pixel checks rely on both
    // having the same size.
    EXPECT_EQ(PixelBlockWidth(g->frames[0]), g->width);
    EXPECT_EQ(PixelBlockHeight(g->frames[0]), g->height);
    // Asking for the present size must not round up again, or repeated resizes would widen the
    // window each time.
    g->Resize(g->width, g->height, 0);
    EXPECT_EQ(g->width % 8, 0) << "a multiple of eight stays";
}

// A new block is drawn on as it comes (all zero); every later drawing starts from an empty
// block, so nothing of what was shown before stays behind.
TEST_F(SkillWindow, EveryDrawingLeavesOnlyWhatItDraws) {
    // Without the background art nothing covers the block: whatever a drawing does not draw
    // shows what the block held.
    layer.RemoveArt(8000);
    layer.RemoveArt(2080);
    CSkillGump* g = Open();
    ASSERT_NE(g, nullptr);
    SkillGroups::Data& groups = SkillGroups::Get();
    groups.count = 2;
    std::strcpy(groups.name[1], "Crafts");
    // Makes a copy, because the window later draws over this block or replaces it. The size is
    // read at each call, so pictures taken before and after a resize have different lengths.
    auto pixels = [&] {
        const uint16_t* p = PixelBlockPixels(g->frames[0]);
        return std::vector<uint16_t>(p, p + size_t(g->width) * size_t(g->height));
    };
    g->Redraw(-1);
    const std::vector<uint16_t> collapsed = pixels();
    Click(g, kExpanderX, RowY(0));
    ASSERT_EQ(g->expanded[0], 1);
    EXPECT_NE(pixels(), collapsed) << "the group's skills are drawn";
    Click(g, kExpanderX, RowY(0));
    ASSERT_EQ(g->expanded[0], 0);
    EXPECT_EQ(pixels(), collapsed) << "the skills drawn before are gone";

    // A resize draws on its new block once; drawing again gives the same pixels.
    Click(g, kExpanderX, RowY(0));
    // Adds 16 pixels, already a multiple of eight, so the window gets exactly the width asked for.
    g->Resize(g->width + 16, g->height + 40, 0);
    const std::vector<uint16_t> resized = pixels();
    g->Redraw(-1);
    EXPECT_EQ(pixels(), resized);
    Click(g, kExpanderX, RowY(0));
    // Closing and opening the group returns to the same state, so the picture must match the one
    // taken right after the resize.
    Click(g, kExpanderX, RowY(0));
    EXPECT_EQ(pixels(), resized);
}

TEST_F(SkillWindow, TheTiledScrollStacksItsPiecesBetweenTopAndBottom) {
    layer.PutArt(7000, 40, 10, 0x001F);  // top
    layer.PutArt(7001, 20, 7, 0x03E0);   // middle, narrower: centred
    layer.PutArt(7002, 40, 7, 0x7C00);   // middle
    layer.PutArt(7003, 40, 5, 0x7FFF);   // bottom
    uint16_t* block = AllocPixelBlock(40, 60, "scroll test");
    // Draws the top at y 3 with a margin of 4 under the bottom piece. With two middle pieces, 7001
    // and 7002 are the middles and 7003 is the bottom.
    DrawTiledScroll(7000, 2, block, 3, 4);
    // The block is 40 pixels wide, so a pixel is at row * 40 + column. The pixels are reached
    // through PixelBlockPixels and not by indexing the block itself.
    auto at = [&](int32_t px, int32_t py) { return PixelBlockPixels(block)[size_t(py) * 40 + size_t(px)]; };
    EXPECT_EQ(at(0, 2), 0) << "above the top y";
    EXPECT_EQ(at(0, 3), 0x001F);
    // The top is 10 rows high from row 3, so row 12 is its last one.
    EXPECT_EQ(at(0, 12), 0x001F);
    // The first middle piece overlaps the top's last row, centred under it.
    EXPECT_EQ(at(10, 12), 0x03E0);
    // The first middle piece is 20 wide in a block of 40, so it covers columns 10 to 29 and leaves
    // column 5 empty.
    EXPECT_EQ(at(5, 13), 0);
    // The first middle piece covers rows 12 to 18, so the second one starts at row 19.
    EXPECT_EQ(at(0, 19), 0x7C00);
    // The bottom piece sits the margin and one row above the end.
    EXPECT_EQ(at(0, 60 - 5 - 4 - 1), 0x7FFF);
    // The bottom piece is 5 rows high and covers rows 50 to 54, which leaves row 55 empty.
    EXPECT_EQ(at(0, 60 - 4 - 1), 0);
    EXPECT_EQ(at(39, 50), 0x7FFF);
    // Without a first middle piece only the top is drawn.
    std::fill_n(PixelBlockPixels(block), 40 * 60, uint16_t(0));
    // The block was cleared just before, so pixels of the first drawing cannot pass for the second
    // one's.
    layer.RemoveArt(7001);
    DrawTiledScroll(7000, 2, block, 0, 0);
    EXPECT_EQ(at(0, 5), 0x001F);
    EXPECT_EQ(at(0, 57), 0);
    FreePixelBlock(block, "scroll test");
}

}  // namespace
