// The choice lists, the server list screen and the character selection screen, driven through
// the mouse manager as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_simple.h"
#include "login/char_select_gumps.h"
#include "login/choice_gumps.h"
#include "login/ping_monitor.h"
#include "login/server_list_gump.h"
#include "net/packet_buffer.h"
#include "support/fake_clock.h"

namespace {

using gumptest::AddParent;
using gumptest::ControlLayer;
using gumptest::RecordingParent;

// Checks which row, server or character a press, a tick, a release or a key ends up choosing, and
// what the owner or the server is then told. The base fixture supplies a fake clock, a control
// layer, a 640 by 480 back buffer and plain art. The two fixtures built on it put recording
// functions into the screens' action tables; these append to globals, which a test reads after its
// input. SetUp empties those globals, because they outlive a test. An action table and the ping
// targets have to be filled before the window that uses them is opened.
struct ScreensTest : ::testing::Test {
    // Declared before the layer, so it is built first and destroyed last: the time is faked for
    // the whole life of the layer.
    qxtest::FakeClock clock{50000};
    ControlLayer layer;
    void SetUp() override {
        gumptest::MakeBackBuffer(640, 480, 0);
        // The login screens' own pictures, plain, at the sizes the layouts assume.
        auto put = [&](int32_t first, int32_t last, int32_t w, int32_t h) {
            for (int32_t id = first; id <= last; ++id) layer.PutArt(id, w, h, 0x2108);
        };
        put(3500, 3508, 10, 10);  // the list frame
        put(2600, 2608, 10, 10);  // the selection frame
        put(5530, 5542, 20, 20);  // new, delete, back, OK
        put(5608, 5610, 20, 20);  // last server
        put(1417, 1417, 20, 20);
        put(1140, 1140, 300, 250);  // the password dialog
        put(1141, 1143, 200, 25);
        put(1144, 1149, 30, 20);
        put(2360, 2371, 12, 12);  // markers and sort buttons
    }

    // A click (press and release) at a screen point.
    static void Click(int32_t x, int32_t y) {
        // The position is set first, so that the press finds the pointer already over its target.
        // No MouseManager::Update runs between press and release, so whatever a click does here
        // has to come from the two button events alone.
        MouseManager::SetPosition(x, y);
        MouseManager::OnLButtonDown(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    // Screen position of a gump point.
    static void ScreenOf(CGump* g, int32_t& x, int32_t& y) { g->GumpToScreenCoords(x, y); }
};

CScrollChoiceGump* AddList(RecordingParent* owner, bool serverMode, int32_t rows) {
    auto* list = new CScrollChoiceGump(owner, 3500, 10, 10, 400, 316, nullptr, serverMode, false);
    CGumpManager::AddGump(list, owner, 0);
    for (int32_t i = 0; i < rows; ++i) {
        const std::string t = "row " + std::to_string(i);
        // The row ids start at 100, so an id cannot pass for a row number: row 1 has id 101, and
        // the tests below expect ChosenRow() to give 1.
        list->AddRow(100 + i, t.c_str(), 0, "1ms", "0%");
    }
    list->Fill();
    return list;
}

// ---- scroll choice ----------------------------------------------------------------------------

TEST_F(ScreensTest, ScrollChoiceEmptyListDoesNothing) {
    RecordingParent* owner = AddParent(0, 0, 640, 480);
    CScrollChoiceGump* list = AddList(owner, false, 0);
    // A positive height with no rows shows that the misses below come from the row count and not
    // from rows without height.
    ASSERT_GT(list->RowHeight(), 0);
    list->HandleMouseMove(40, 15);
    EXPECT_EQ(list->rows.hovered, -1);
    // Press, tick and release cover both moments at which a list with rows would choose, on the
    // tick and on a quick release.
    list->OnLButtonDown(40, 15);
    list->HandleMouseIdle();
    list->OnLButtonUp(40, 15);
    EXPECT_TRUE(owner->log.empty());
    EXPECT_EQ(list->ChosenRow(), -1);
    EXPECT_TRUE(list->cancelled);
}

TEST_F(ScreensTest, ScrollChoicePressChoosesAtTheNextTick) {
    RecordingParent* owner = AddParent(0, 0, 640, 480);
    CScrollChoiceGump* list = AddList(owner, false, 3);
    const int32_t h = list->RowHeight();
    // Row r begins r row heights below the top of the list, so one height plus one pixel is just
    // inside row 1, the second row.
    const int32_t y = list->rows.list.top + h + 1;  // row 1
    list->HandleMouseMove(40, y);
    EXPECT_EQ(list->rows.hovered, 1);
    list->OnLButtonDown(40, y);
    EXPECT_TRUE(owner->log.empty()) << "nothing is chosen on the press itself";
    list->HandleMouseIdle();
    EXPECT_EQ(owner->log, std::vector<std::string>{"select"});
    EXPECT_EQ(list->ChosenRow(), 1);
    EXPECT_FALSE(list->cancelled);
    // Ends the first press before the next case, so that the tick below belongs to the new press
    // alone.
    list->OnLButtonUp(40, y);

    // Below the last row: nothing.
    owner->log.clear();
    // Three rows take up offsets 0 to 3 * h - 1, so 3 * h + 1 lies where a fourth row would be.
    // The row under the pointer has to be checked against the count and not just worked out from
    // the height.
    list->OnLButtonDown(40, list->rows.list.top + 3 * h + 1);
    list->HandleMouseIdle();
    list->OnLButtonUp(40, 0);
    EXPECT_TRUE(owner->log.empty());
}

// A click quicker than a GUI tick chooses on its release, once; a press held past its tick has
// chosen already and its release chooses nothing more.
TEST_F(ScreensTest, ScrollChoiceQuickClickChoosesOnItsReleaseOnce) {
    RecordingParent* owner = AddParent(0, 0, 640, 480);
    CScrollChoiceGump* list = AddList(owner, false, 3);
    const int32_t h = list->RowHeight();
    const int32_t y = list->rows.list.top + 2 * h + 1;  // row 2
    list->OnLButtonDown(40, y);
    list->OnLButtonUp(40, y);
    EXPECT_EQ(owner->log, std::vector<std::string>{"select"});
    EXPECT_EQ(list->ChosenRow(), 2);
    for (int i = 0; i < 3; ++i) list->HandleMouseIdle();
    EXPECT_EQ(owner->log.size(), 1u) << "the ticks after the click choose nothing more";

    owner->log.clear();
    list->OnLButtonDown(40, y);
    list->HandleMouseIdle();
    EXPECT_EQ(owner->log.size(), 1u);
    list->OnLButtonUp(40, y);
    EXPECT_EQ(owner->log.size(), 1u) << "the release of a press that chose chooses nothing more";
}

TEST_F(ScreensTest, ScrollChoiceThumbAtTheEndShowsTheLastRow) {
    RecordingParent* owner = AddParent(0, 0, 640, 480);
    CScrollChoiceGump* list = AddList(owner, false, 10);
    list->HandleThumbMove(100, 100, list->thumb);
    // The scroll value is the index of the row at the top. Thumb position 100 of 100 with 10 rows
    // gives 9, the last index, and not the top of a last full page; position 0 gives row 0 again.
    EXPECT_EQ(list->rows.scroll, 9);
    list->HandleThumbMove(0, 100, list->thumb);
    EXPECT_EQ(list->rows.scroll, 0);
    // Scrolling up from row 0 has to stop there, since a negative scroll would make the row lookup
    // start before the first row.
    list->ScrollUp();
    EXPECT_EQ(list->rows.scroll, 0);
    list->ScrollDown();
    EXPECT_EQ(list->rows.scroll, 1);
    // Rows are picked under the scroll position.
    EXPECT_EQ(list->RowAt(40, list->rows.list.top + 1), 1);
}

TEST_F(ScreensTest, ScrollChoiceRowTextsAreBounded) {
    RecordingParent* owner = AddParent(0, 0, 640, 480);
    CScrollChoiceGump* list = AddList(owner, true, 0);
    const std::string longText(300, 'x');
    ASSERT_TRUE(list->AddRow(1, longText.c_str(), 0, longText.c_str(), nullptr));
    // Of 300 characters 79 are kept, in the first column and in the second alike. A long server
    // name is therefore cut and not refused, as AddRow still returns true.
    EXPECT_EQ(std::string(list->rows.texts[0]).size(), 79u);
    EXPECT_EQ(std::string(list->Column2(0)).size(), 79u);
    // The null passed for the third column is stored as an empty text, so readers of the column
    // need no null check.
    EXPECT_STREQ(list->Column3(0), "");
    // Row 0 is taken by the long text, so counting from 1 adds 99 rows and fills the list to
    // exactly 100. The next AddRow has to return false and leave the count as it is.
    for (int32_t i = 1; i < ChoiceRows::kMaxRows; ++i) ASSERT_TRUE(list->AddRow(i, "r", 0, "", ""));
    EXPECT_FALSE(list->AddRow(999, "one too many", 0, "", ""));
    EXPECT_EQ(list->rows.count, 100);
    list->Fill();
}

// A refill paints the whole block again: nothing an earlier picture (or a stray write) left in
// it shows through, in either mode, also after scrolling away and back. The list is painted when
// its pixels are read; until then a change leaves the block as it was.
TEST_F(ScreensTest, ScrollChoiceRefillLeavesNoStalePixels) {
    for (const bool serverMode : {false, true}) {
        SCOPED_TRACE(serverMode ? "server mode" : "plain mode");
        RecordingParent* owner = AddParent(0, 0, 640, 480);
        CScrollChoiceGump* list = AddList(owner, serverMode, 30);
        uint16_t* block = list->PaintedBlock();
        ASSERT_NE(block, nullptr);
        // The block is 400 by 316, so 126400 pixels are compared. The count covers the pixels
        // alone; the size stored with the block stays outside the overwrites below.
        const size_t count = size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block));
        auto pixels = [&] { return std::vector<uint16_t>(PixelBlockPixels(block), PixelBlockPixels(block) + count); };
        auto painted = [&] {
            // A repaint has to reuse the same block. The pixels() helper reads through the pointer
            // taken at the start and would look at the wrong memory if painting made a new one.
            EXPECT_EQ(list->PaintedBlock(), block);
            return pixels();
        };
        const std::vector<uint16_t> first = pixels();
        EXPECT_NE(std::count(first.begin(), first.end(), uint16_t{0}), std::ptrdiff_t(count));  // something drawn
        std::fill(PixelBlockPixels(block), PixelBlockPixels(block) + count, uint16_t{0x7BDE});
        // Fill just marks the list as out of date. Reading through pixels() does not go through
        // PaintedBlock, so the overwritten value still stands on the next line, and painted() then
        // brings the first picture back.
        list->Fill();
        EXPECT_EQ(pixels(), std::vector<uint16_t>(count, uint16_t{0x7BDE}));  // not painted before it is read
        EXPECT_EQ(painted(), first);
        list->ScrollDown();
        EXPECT_NE(painted(), first);
        list->ScrollUp();
        EXPECT_EQ(painted(), first);
        // Changes before a reading are painted once, as the last of them left the rows.
        list->ScrollDown();
        list->ScrollUp();
        std::fill(PixelBlockPixels(block), PixelBlockPixels(block) + count, uint16_t{0x7BDE});
        EXPECT_EQ(painted(), first);
        EXPECT_EQ(PixelBlockWidth(block), 400);  // the block's size words are left alone
        EXPECT_EQ(PixelBlockHeight(block), 316);
    }
}

TEST_F(ScreensTest, ScrollChoiceSortButtonsTellTheOwner) {
    RecordingParent* owner = AddParent(0, 0, 640, 480);
    CScrollChoiceGump* list = AddList(owner, true, 2);
    // Two pixels inside the button, at 298, 278 in the list's own coordinates; ScreenOf replaces
    // both values with the screen position that the mouse manager needs.
    int32_t x = 296 + 2, y = 316 - 40 + 2;  // the third sort button
    ScreenOf(list, x, y);
    MouseManager::SetPosition(x, y);
    MouseManager::OnLButtonDown(x, y);
    MouseManager::OnLButtonUp(x, y);
    // Stops the test when nothing was logged, because front() on an empty vector is undefined. The
    // buttons count from zero, so the third one reports the base plus 2.
    ASSERT_FALSE(owner->log.empty());
    EXPECT_EQ(owner->log.front(), "button " + std::to_string(CScrollChoiceGump::kSortButtonBase + 2));
}

TEST_F(ScreensTest, PanelChoiceTellsItsOwner) {
    RecordingParent* owner = AddParent(0, 0, 640, 480);
    auto* panel = new CPanelChoiceGump(20, 20, 130, 40, owner, nullptr, 0, false);
    CGumpManager::AddGump(panel, owner, 0);
    panel->AddRow(1, "Hair", 0);
    panel->Fill();
    panel->HandleMouseMove(5, 2);
    EXPECT_TRUE(panel->pointerInside);
    EXPECT_EQ(panel->rows.hovered, 0);
    panel->OnLButtonDown(5, 2);
    // Unlike the scroll list, the panel tells its owner on the press itself. The tick with the
    // button still down then adds a second entry, so an owner has to expect more than one call for
    // one press.
    EXPECT_EQ(owner->log, std::vector<std::string>{"changed"});
    panel->HandleMouseIdle();
    EXPECT_EQ(owner->log.size(), 2u);
    panel->OnLButtonUp(5, 2);
    panel->OnRButtonUp(5, 2);
    EXPECT_TRUE(panel->cancelled);
    panel->HandleMouseMoveAway();
    EXPECT_FALSE(panel->pointerInside);
    EXPECT_EQ(panel->rows.hovered, -1);
}

// ---- server list ------------------------------------------------------------------------------

std::vector<uint16_t> g_selected;
int g_left = 0;
void NoteSelect(uint16_t id) { g_selected.push_back(id); }
// Deletes the window itself, inside the click on Back, so the window is gone when that click
// returns. NoteSelect does not delete, yet the tests find the window gone after a choice: there
// the window closes without help from the callback.
void NoteLeave() {
    ++g_left;
    delete CServerListGump::Current();
}

ServerColumns Server(uint16_t id, const char* name, uint8_t full, uint8_t distance) {
    ServerColumns s;
    s.present = true;
    s.id = id;
    s.name = name;
    s.percentFull = full;
    s.timeZoneDistance = distance;
    s.address = 0x7F000001;
    return s;
}

struct ServerListTest : ScreensTest {
    void SetUp() override {
        ScreensTest::SetUp();
        // Emptied here and not in TearDown, so a test starts clean whatever the one before it left
        // behind.
        g_selected.clear();
        g_left = 0;
        ServerListScreenActions() = {&NoteSelect, &NoteLeave};
        PingMonitorOptions o;
        o.rounds = PingMonitorOptions::Rounds::CallerPolls;
        SetPingMonitorOptions(o);
    }
    void TearDown() override {
        ServerListScreenActions() = {};
        // Needed for the tests that leave the window open, as no choice has then stopped the
        // monitor. It is stopped before the options and targets are reset beneath it.
        StopPingMonitor();
        SetPingMonitorOptions({});
        ServerListPingTargets().Clear();
    }
    CServerListGump* Open(int64_t last) {
        // The given order differs from every order expected on the screen. The entry without a
        // name holds index 2, so Gamma has index 3, and Beta keeps index 1 wherever a sort puts
        // it.
        servers = {Server(10, "Alpha", 70, 5), Server(20, "Beta", 10, 2), ServerColumns{}, Server(30, "Gamma", 40, 0)};
        ServerListPingTargets().Start(servers);
        auto* w = new CServerListGump(servers, last);
        CGumpManager::AddGump(w, nullptr, 0);
        return w;
    }
    // Screen point of the middle of display row `row` of the list.
    void RowPoint(CServerListGump* w, int32_t row, int32_t& x, int32_t& y) {
        CScrollChoiceGump* list = w->List();
        x = list->rows.list.left + 5;
        // Aims at the middle of the row, away from its edges: with a row height of 20, row 1 gives
        // 20 + 10 = 30 below the top of the list.
        y = list->rows.list.top + row * list->RowHeight() + list->RowHeight() / 2;
        ScreenOf(list, x, y);
    }
    std::vector<ServerColumns> servers;
};

TEST_F(ServerListTest, OpensSortedByTimeZoneWithThePreselectedName) {
    CServerListGump* w = Open(20);
    ASSERT_EQ(CServerListGump::Current(), w);
    std::vector<std::string> names;
    for (const ServerRow& r : w->Rows()) names.push_back(r.name);
    // The time zone distances are 0, 2 and 5, which gives Gamma, Beta, Alpha. The nameless entry
    // goes last although it stood third in the given list.
    EXPECT_EQ(names, (std::vector<std::string>{"Gamma", "Beta", "Alpha", ""}));
    EXPECT_EQ(w->List()->rows.count, 4);
    EXPECT_EQ(w->List()->rows.marked[0], 30);
    // The rows stand in the list's pixels as the screen opens, painted once as the sort left them.
    EXPECT_FALSE(w->List()->IsStale());
    // Reads the frame directly, because PaintedBlock would paint a stale list and hide the fault
    // that this check looks for. The forced repaint below then has to give the same pixels.
    uint16_t* block = w->List()->frames[0];
    ASSERT_NE(block, nullptr);
    const std::vector<uint16_t> opened(
        PixelBlockPixels(block), PixelBlockPixels(block) + size_t(PixelBlockWidth(block)) * PixelBlockHeight(block));
    w->List()->Fill();
    block = w->List()->PaintedBlock();
    EXPECT_EQ(std::vector<uint16_t>(PixelBlockPixels(block),
                                    PixelBlockPixels(block) + size_t(PixelBlockWidth(block)) * PixelBlockHeight(block)),
              opened);
    EXPECT_STREQ(w->preselectedLabel->GetText(), "Beta");
    // Enter chooses the preselected server.
    w->HandleKey(13);
    EXPECT_EQ(g_selected, std::vector<uint16_t>{20});
    EXPECT_EQ(CServerListGump::Current(), nullptr);
    EXPECT_EQ(GetPingMonitor(), nullptr) << "the window stops the ping monitor";
}

TEST_F(ServerListTest, AnUnknownLastServerPreselectsTheFirst) {
    CServerListGump* w = Open(99);
    // Alpha is first in the list as it was given. The top display row holds Gamma, so the fallback
    // does not depend on the sorting.
    EXPECT_STREQ(w->preselectedLabel->GetText(), "Alpha");
    w->ChooseSelectedServer();
    EXPECT_EQ(g_selected, std::vector<uint16_t>{10});
}

TEST_F(ServerListTest, ChoosingTheSecondRowThroughTheMouse) {
    CServerListGump* w = Open(-1);
    int32_t x = 0, y = 0;
    RowPoint(w, 1, x, y);  // display row 1: Beta
    MouseManager::SetPosition(x, y);
    MouseManager::OnLButtonDown(x, y);
    EXPECT_TRUE(g_selected.empty());
    // The window is deleted during this tick while the button is still down, so the release below
    // arrives when the list that took the press no longer exists. The mouse manager must not pass
    // it on to that list.
    MouseManager::Update();  // the next GUI tick chooses
    EXPECT_EQ(g_selected, std::vector<uint16_t>{20});
    EXPECT_EQ(CServerListGump::Current(), nullptr);
    MouseManager::OnLButtonUp(x, y);
}

TEST_F(ServerListTest, ANamelessRowChoosesNothing) {
    CServerListGump* w = Open(-1);
    int32_t x = 0, y = 0;
    RowPoint(w, 3, x, y);  // the nameless entry
    MouseManager::SetPosition(x, y);
    MouseManager::OnLButtonDown(x, y);
    MouseManager::Update();
    MouseManager::OnLButtonUp(x, y);
    EXPECT_TRUE(g_selected.empty());
    EXPECT_EQ(CServerListGump::Current(), w);
}

TEST_F(ServerListTest, SortButtonsAndBack) {
    CServerListGump* w = Open(-1);
    w->HandleButtonPress(CScrollChoiceGump::kSortButtonBase + 1);  // load
    std::vector<std::string> names;
    for (const ServerRow& r : w->Rows()) names.push_back(r.name);
    // The loads are 10, 40 and 70 percent for Beta, Gamma and Alpha; the nameless entry stays last
    // in this order too.
    EXPECT_EQ(names, (std::vector<std::string>{"Beta", "Gamma", "Alpha", ""}));
    // The marks hold server ids and do not follow the rows. Gamma (30) still has the smallest time
    // zone distance, 0, though it is now on the second row, and Beta (20) has the lowest load, 10.
    EXPECT_EQ(w->List()->rows.marked[0], 30);
    EXPECT_EQ(w->List()->rows.marked[1], 20);
    int32_t x = 586 + 3, y = 445 + 3;
    Click(x, y);
    EXPECT_EQ(g_left, 1);
    EXPECT_EQ(CServerListGump::Current(), nullptr);
}

TEST_F(ServerListTest, PingNotificationsRefreshTheRowsAtTheNextDraw) {
    CServerListGump* w = Open(-1);
    ASSERT_NE(GetPingMonitor(), nullptr);
    EXPECT_FALSE(CServerListGump::RefreshPending());
    // TargetOf takes the index in the given list, where Beta is 1, and not the display row. The
    // cast is needed because the monitor hands out its targets read-only, and the test writes the
    // figures in place of real probes.
    auto* t = const_cast<PingTarget*>(GetPingMonitor()->GetTarget(ServerListPingTargets().TargetOf(1)));
    // Three answers to four probes make a loss of (4 - 3) / 4 = 25 percent. The row texts pad the
    // number to three places, hence the leading space in " 25%" and " 42ms".
    t->sent = 4;
    t->received = 3;
    t->mean = 42;
    // The callback just leaves a note that a refresh is due; the row texts are rebuilt in Draw.
    // The rows are then searched by name, because the sorting decides where Beta stands.
    CServerListGump::PingCallback(0);
    EXPECT_TRUE(CServerListGump::RefreshPending());
    w->Draw(ScreenRect{0, 0, 640, 480});
    bool found = false;
    for (const ServerRow& r : w->Rows()) {
        if (r.name != "Beta") continue;
        found = true;
        EXPECT_EQ(r.ping, " 42ms");
        EXPECT_EQ(r.loss, " 25%");
    }
    EXPECT_TRUE(found);
}

// ---- character selection ---------------------------------------------------------------------

struct PlayCall {
    // The place on the screen, counted from zero. It can differ from the server's index: Bob is at
    // position 1 with server index 2.
    int32_t position;
    int32_t serverIndex;
    std::string name, password;
};
std::vector<PlayCall> g_played;
std::vector<std::vector<uint8_t>> g_sent;
int g_created = 0;
void NotePlay(int32_t position, int32_t index, const char* name, const char* password) {
    g_played.push_back({position, index, name, password});
}
void NoteNew() { ++g_created; }
// Cid, with index 4, is the one character that has a password, so both ways into the game can be
// tried from the same list.
std::string PasswordOf(int32_t index) { return index == 4 ? "pw" : ""; }
// Copies the bytes, so the record stays valid after the sender's buffer is gone.
void NoteSend(const PacketBuffer& msg) { g_sent.emplace_back(msg.data(), msg.data() + msg.length()); }
uint32_t Local() { return 0x7F000001; }

struct CharSelectTest : ScreensTest {
    void SetUp() override {
        ScreensTest::SetUp();
        g_played.clear();
        g_sent.clear();
        g_created = 0;
        CharacterSelectionActions& a = CharacterSelectionScreenActions();
        // Clears the whole table first, so an action that is not set below is null and not left
        // over from elsewhere.
        a = {};
        a.play = &NotePlay;
        a.newCharacter = &NoteNew;
        a.passwordOf = &PasswordOf;
        a.send = &NoteSend;
        a.localAddress = &Local;
    }
    void TearDown() override { CharacterSelectionScreenActions() = {}; }
    CLoginGump* Open() {
        // The first argument limits the screen to a single slot, the second is the slot selected
        // at the start. The characters get the server indices 0, 2 and 4, so for Bob and Cid a
        // mix-up of slot and index shows.
        auto* g = new CLoginGump(false, 0);
        g->AddCharacter("Ann", 0);
        g->AddCharacter("Bob", 2);
        g->AddCharacter("Cid", 4);
        CGumpManager::AddGump(g, nullptr, 0);
        return g;
    }
    void SlotPoint(CLoginGump* g, int32_t slot, int32_t& x, int32_t& y) {
        x = 140;
        y = 15;
        ScreenOf(g->SlotControl(slot), x, y);
    }
};

TEST_F(CharSelectTest, SlotsShowTheCharacters) {
    CLoginGump* g = Open();
    EXPECT_TRUE(g->SlotControl(0)->visible);
    EXPECT_TRUE(g->SlotControl(2)->visible);
    EXPECT_FALSE(g->SlotControl(3)->visible);
    EXPECT_STREQ(g->SlotControl(1)->GetText(), "Bob");
    EXPECT_TRUE(g->SlotControl(0)->highlight);
    EXPECT_TRUE(g->newButton->visible);
}

TEST_F(CharSelectTest, SecondCharacterPlayedThroughTheMouse) {
    CLoginGump* g = Open();
    int32_t x = 0, y = 0;
    SlotPoint(g, 1, x, y);
    Click(x, y);
    EXPECT_EQ(g->Slots().Selected(), 1);
    EXPECT_TRUE(g->SlotControl(1)->highlight);
    EXPECT_FALSE(g->SlotControl(0)->highlight);
    Click(610 + 3, 445 + 3);  // play
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].position, 1);
    EXPECT_EQ(g_played[0].serverIndex, 2);
    EXPECT_EQ(g_played[0].name, "Bob");
    EXPECT_EQ(g_played[0].password, "");
    EXPECT_FALSE(g->visible);
}

TEST_F(CharSelectTest, ACharacterWithAPasswordAsksForIt) {
    CLoginGump* g = Open();
    int32_t x = 0, y = 0;
    SlotPoint(g, 2, x, y);
    Click(x, y);
    g->HandleEnter();
    EXPECT_TRUE(g_played.empty());
    auto* dialog = GumpCast<CPlayCharGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(CGumpManager::GetFocusGump(), dialog->passwordControl);
    dialog->passwordControl->SetText("secret");
    dialog->HandleEnter();
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].serverIndex, 4);
    // The typed text is handed on as it is. The stored password is "pw", so the dialog does not
    // compare the two.
    EXPECT_EQ(g_played[0].password, "secret");
    EXPECT_FALSE(g->visible);
}

TEST_F(CharSelectTest, DeleteAsksAndSendsTheRequestWithTheServerIndex) {
    CLoginGump* g = Open();
    int32_t x = 0, y = 0;
    SlotPoint(g, 1, x, y);
    Click(x, y);
    g->OpenDeleteCharacterDialog();
    EXPECT_FALSE(g->visible);
    auto* dialog = GumpCast<CDeleteCharGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(dialog, nullptr);
    // Cancel: nothing sent, the screen shows again.
    int32_t cx = 3, cy = 3;
    ScreenOf(dialog->cancelButton, cx, cy);
    Click(cx, cy);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_TRUE(g->visible);

    g->OpenDeleteCharacterDialog();
    // Fetched again, because cancelling closed the first dialog and the old pointer must not be
    // used.
    dialog = GumpCast<CDeleteCharGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(dialog, nullptr);
    int32_t ox = 3, oy = 3;
    ScreenOf(dialog->okButton, ox, oy);
    Click(ox, oy);
    ASSERT_EQ(g_sent.size(), 1u);
    ASSERT_EQ(g_sent[0].size(), 39u);
    EXPECT_EQ(g_sent[0][0], 0x83);
    // The request carries the server's index 2 and not the slot number 1, which would name a
    // different character on the server.
    EXPECT_EQ(g_sent[0][34], 2);  // Bob's server index
    EXPECT_FALSE(g->visible);
    ASSERT_NE(g->waitingBox, nullptr);
    EXPECT_TRUE(g->waitingBox->IsWaitingGump());

    // The server's updated list removes Bob: the wait ends and the screen returns.
    g->RemoveCharacter(2);
    EXPECT_EQ(g->waitingBox, nullptr);
    EXPECT_TRUE(g->visible);
    EXPECT_STREQ(g->SlotControl(1)->GetText(), "Cid");
    EXPECT_FALSE(g->SlotControl(2)->visible);
    EXPECT_EQ(g->Slots().Selected(), 1);

    // The same answer as a whole new list.
    g->OpenDeleteCharacterDialog();
    dialog = GumpCast<CDeleteCharGump>(CGumpManager::GetFrontGump());
    ASSERT_NE(dialog, nullptr);
    dialog->HandleEnter();
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1][34], 4);  // Cid now sits in the selected slot
    ASSERT_NE(g->waitingBox, nullptr);
    g->SetCharacters({{"Ann", 0}});
    EXPECT_EQ(g->waitingBox, nullptr);
    EXPECT_TRUE(g->visible);
    EXPECT_EQ(g->Slots().Count(), 1);
    EXPECT_FALSE(g->SlotControl(1)->visible);
    // The slot is emptied as well as hidden, so the old name cannot appear when the slot is shown
    // again.
    EXPECT_STREQ(g->SlotControl(1)->GetText(), "");
}

// After a delete, whichever way the server answers, the pointer resting on a character that is
// left offers to choose it, and the place the delete emptied offers a new character.
TEST_F(CharSelectTest, AfterADeleteTheRemainingCharactersStillOfferToBeChosen) {
    enum class Answer { OneRemoved, WholeList };
    for (Answer answer : {Answer::OneRemoved, Answer::WholeList}) {
        SCOPED_TRACE(answer == Answer::OneRemoved ? "one removed" : "whole list");
        CLoginGump* g = Open();
        int32_t x = 0, y = 0;
        SlotPoint(g, 1, x, y);
        Click(x, y);
        g->OpenDeleteCharacterDialog();
        auto* dialog = GumpCast<CDeleteCharGump>(CGumpManager::GetFrontGump());
        ASSERT_NE(dialog, nullptr);
        dialog->HandleEnter();
        if (answer == Answer::OneRemoved)
            g->RemoveCharacter(2);
        else
            g->SetCharacters({{"Ann", 0}, {"Cid", 4}});
        ASSERT_TRUE(g->visible);
        for (int32_t slot = 0; slot < 2; ++slot) {
            SlotPoint(g, slot, x, y);
            MouseManager::SetPosition(x, y);
            // Asks the manager which control lies under the point, so a slot that is covered or
            // hidden fails here before its tooltip is looked at.
            CGump* under = CGumpManager::GetGumpAt(x, y, nullptr, false);
            ASSERT_EQ(under, g->SlotControl(slot)) << "slot " << slot;
            EXPECT_EQ(under->tooltipTextNumber, 100022)
                << "slot " << slot << " (" << g->SlotControl(slot)->GetText() << ") should offer to choose it";
        }
        EXPECT_FALSE(g->SlotControl(2)->visible);
        // The number is set although the slot is hidden: it has to follow the characters now in
        // the list and not the one that stood there before.
        EXPECT_EQ(g->SlotControl(2)->tooltipTextNumber, 100023);
        // Removes this screen before the second answer is tried, so the next pass does not find
        // controls of the old one under the pointer.
        delete g;
    }
}

TEST_F(CharSelectTest, EmptySelectionGivesTheMessages) {
    // The selection starts at slot 3 while one character fills slot 0, so there is nothing to play
    // or delete.
    auto* g = new CLoginGump(false, 3);
    g->AddCharacter("Ann", 0);
    CGumpManager::AddGump(g, nullptr, 0);
    g->PlayCharacter();
    EXPECT_TRUE(g_played.empty());
    EXPECT_TRUE(CGumpManager::GetFrontGump()->IsWaitingGump());
    // The first message is removed, so the check after the delete request sees a new box and not
    // this one again.
    delete CGumpManager::GetFrontGump();
    g->OpenDeleteCharacterDialog();
    EXPECT_TRUE(CGumpManager::GetFrontGump()->IsWaitingGump());
    EXPECT_EQ(GumpCast<CDeleteCharGump>(CGumpManager::GetFrontGump()), nullptr);
    delete CGumpManager::GetFrontGump();
    // A double click on an empty (hidden) slot is not possible; New asks the creation screens.
    g->NewCharacter();
    EXPECT_EQ(g_created, 1);
}

TEST_F(CharSelectTest, NewWithoutCreationScreensKeepsTheScreen) {
    CharacterSelectionScreenActions().newCharacter = nullptr;
    CLoginGump* g = Open();
    g->NewCharacter();
    EXPECT_TRUE(g->visible);
    for (int32_t i = 0; i < 2; ++i) g->AddCharacter("More", 10 + i);
    // The action is set again, so that a count of zero below is due to the full list and not to a
    // missing callback.
    CharacterSelectionScreenActions().newCharacter = &NoteNew;
    g->NewCharacter();  // five characters: the message box, and the screen stays
    EXPECT_EQ(g_created, 0);
    EXPECT_TRUE(CGumpManager::GetFrontGump()->IsWaitingGump());
    EXPECT_TRUE(g->visible);
}

TEST_F(CharSelectTest, SingleSlotHidesNew) {
    auto* g = new CLoginGump(true, 0);
    CGumpManager::AddGump(g, nullptr, 0);
    g->AddCharacter("Only", 1);
    // A second character is accepted without an error, but in the single-slot form its slot stays
    // hidden.
    g->AddCharacter("Other", 2);
    EXPECT_FALSE(g->newButton->visible);
    EXPECT_FALSE(g->SlotControl(1)->visible);
}

}  // namespace
