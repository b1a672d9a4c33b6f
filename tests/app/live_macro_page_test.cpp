// The options window's macro page as a user plays it with plain clicks: the whole program on a
// generated install (SDL's dummy video driver) against the loopback test shard and its mail
// service, input through the window procedure at the places the controls are drawn. The user
// opens the options window from the paperdoll, looks through every tab, makes a macro (New, F5
// into the key field, a click on the action box and one on "Open", a click on the window box
// and one on "Mail"), presses Okay, and then F5 in the world opens the messenger's message list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "chat/gm_chat_socket.h"
#include "chat/messenger_windows.h"
#include "core/macros.h"
#include "dialogs/macro_editor.h"
#include "dialogs/options_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_lists.h"
#include "gumps/gump_manager.h"
#include "graphics/gump_art.h"
#include "gumps/gump_menubar.h"
#include "gumps/paperdoll_gump.h"
#include "platform/events_translate.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;

// The waits made with restedUntil have no pass count of their own, so this limit on the whole run
// is what ends them when their condition never comes.
constexpr auto kLimit = std::chrono::seconds(90);
constexpr int32_t kPaperdollOptionsArt = 2006;
// Compared with CButtonGump::parameter to pick these two buttons out of the options window's
// children, where the paperdoll's button is told by its art instead.
constexpr int32_t kNewMacroParam = 10, kOkayParam = 21;
constexpr int32_t kListRow = CListBoxControlGump::kRowHeight;

// Walks the windows from the front and returns the first match, or null when no options window is
// open. Steps ask again each time instead of keeping the pointer, because Okay closes the window
// during the run.
OptionsGump* OptionsWindow() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsOptionsGump()) return qxtest::WindowAs<OptionsGump>(g);
    return nullptr;
}

// Finds whichever drop-down is frontmost and cannot tell the action list from the window list. The
// scenario therefore waits for the first list to be gone before it opens the second.
CListBoxControlGump* DropDown() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsListBoxControlGump()) return qxtest::WindowAs<CListBoxControlGump>(g);
    return nullptr;
}

// Looks at direct children only and returns the first button that matches, or null. The type test
// comes before the cast, so match is handed buttons only. It is a plain function pointer, so a
// lambda passed here cannot capture, and the values it compares with must be constants. The parent
// must not be null.
CButtonGump* ChildButton(CGump* parent, bool (*match)(CButtonGump*)) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && match(qxtest::WindowAs<CButtonGump>(c))) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

Point Centre(CGump* g) { return qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2); }

// The middle of a drop-down entry's row, where the list draws it (below the list's top piece).
Point EntryPoint(CListBoxControlGump* list, int32_t entry) {
    int32_t top = 0;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->ids[i] == entry) {
            // Rows are counted from the first entry on show: index 5 with firstShown 2 is row 3,
            // so its middle lies at artH + 3 * kListRow + kListRow / 2. Nothing clips the result
            // to the list, so the entry must be scrolled into view before its point is used.
            const int32_t row = i - list->firstShown;
            int32_t artW = 0, artH = 0;
            GetGumpArtSize(list->artId, &artW, &artH);
            top = artH + row * kListRow + kListRow / 2;
            return qxtest::ScreenPointOfGump(list, list->width / 2, top);
        }
    return {};
}

// Binary mode keeps the \r\n pairs and the zero bytes of UTF-16 text as they are on disk. A file
// that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the text's memory as bytes, two for each char16_t, in the machine's own byte order and
// without a terminator. On a little-endian machine "O" becomes 4F 00, and "Open Mail" takes 18
// bytes.
std::string Utf16Bytes(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

class LiveMacroPage : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        // A fatal assertion leaves only the function it stands in, so the base set-up can fail and
        // still return here. Without this test the rest would go on with a half-made fixture.
        if (HasFatalFailure()) return;
        std::string names;
        // One line for each key index: index 63 (0x3F) is named "F5" and the others "Key0", "Key1"
        // and so on. The macro file is later searched for this same "F5".
        for (int i = 0; i < kKeyNameCount; ++i) names += (i == 0x3F ? "F5" : "Key" + std::to_string(i)) + "\r\n";
        install.write("keynames.txt", names);
        testshard::ShardOptions o = TesterShard();
        o.messenger = true;
        o.stillTown = true;
        StartShard(o, 120000);
        if (HasFatalFailure()) return;
        // The mail service's port is known only once the shard has started, so this line has to be
        // added after StartShard. The file is read whole and written back with the extra line,
        // which keeps the settings already in it.
        std::string login = ReadFile(install.path() / "login.cfg");
        login += "MessengerPort=" + std::to_string(shard->messenger()->port()) + "\r\n";
        install.write("login.cfg", login);
    }
};

// The steps fill this in while the program runs, and the expectations read it after the program
// has ended. The false and -1 defaults of the results make a step that was never reached show up
// as a failed expectation.
struct Seen {
    bool timedOut = false;
    std::string stoppedAt;
    // Indexed by tab number without a bounds check, so kTabCount must not exceed the ten slots.
    std::vector<int32_t> itemsOfTab = std::vector<int32_t>(10, -1);
    int32_t actionEntries = 0, actionRows = 0;
    uint32_t restedMs = 0;
    int32_t entriesPassed = -1;
    bool actionListStayedOpen = false;
    std::string actionChosen;
    bool windowListStayedOpen = false;
    std::string windowChosen;
    int32_t macroKey = 0;
    bool listOpenedByKey = false;
    bool listAsked = false;
    std::string where;  // where the scenario stopped
};

// The body first queues steps, each a wait and an action to take once it holds, and RunProgram
// then plays them. The actions hold references to locals of this block, which must therefore
// outlive the run.
TEST_F(LiveMacroPage, EveryTabHasContentAndClicksMakeAMailMacroThatItsKeyPlays) {
    Seen seen;
    int exitCode = 0;
    {
        // The inner block ends before the expectations, so the video driver, the audio setting and
        // the scenario are gone by then. Whatever the checks need must be copied into seen or
        // exitCode first.
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::Scenario s;
        // The macro's first command row, or null while the window, its command list or the rows
        // are missing. It is looked up afresh on each call, so waits can poll it.
        auto row = [] {
            OptionsGump* w = OptionsWindow();
            return w != nullptr && w->commandList != nullptr && !w->commandList->Rows().empty()
                       ? w->commandList->Rows().front()
                       : nullptr;
        };
        // The pointer's moves and clicks reach the list over the mouse ticks: the passes that
        // wait on it give the program's timer a moment.
        auto rested = [](std::string what, int passes) {
            return qxtest::Wait{std::move(what), [passes](const qxtest::StepClock& clock) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                    // The comparison is strict: an argument of 0 holds once
                                    // clock.passes reaches 1, and 20 once it reaches 21, with a 20
                                    // ms sleep at each check.
                                    return clock.passes > passes;
                                }};
        };
        // What comes over the mouse ticks or from the shard is awaited for as long as the run
        // may last: a loaded machine can hold the timer's or the shard's thread back for any
        // number of passes.
        auto restedUntil = [](std::string what, std::function<bool()> holds) {
            return qxtest::Until(std::move(what), [holds = std::move(holds)] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return holds();
            });
        };
        auto restedAnswer = [&](std::string what, std::function<bool()> holds) {
            qxtest::Wait w = restedUntil(std::move(what), std::move(holds));
            w.network = true;
            return w;
        };
        auto clickTab = [](int32_t tab) {
            OptionsGump* w = OptionsWindow();
            int32_t tx = 0, ty = 0;
            // TabPlace fills in the tab's corner, and the click lands 20 pixels right of it and 30
            // below. The options window must be open, as w is not tested.
            w->TabPlace(tab, tx, ty);
            qxtest::Click(qxtest::ScreenPointOfGump(w, tx + 20, ty + 30));
        };
        // A drop-down's entry: the pointer goes to it, then clicks it on the next pass.
        auto chooseEntry = [&](const std::string& name, bool& stayedOpen, int32_t entry) {
            // The lambda runs long after chooseEntry has returned, so name and entry are captured
            // by value. stayedOpen may stay a reference because it refers to a field of seen, not
            // to a local of this function.
            s.Step("the " + name + " list", rested("several mouse ticks after the release", 6), [&, name, entry] {
                CListBoxControlGump* list = DropDown();
                stayedOpen = list != nullptr;
                if (list == nullptr) return s.Fail("the " + name + " list closed with the click");
                const Point p = EntryPoint(list, entry);
                qxp::TranslateMouseMove(p.x, p.y);
            });
            s.Step("choose from the " + name + " list", rested("a mouse tick", 0), [&, name, entry] {
                CListBoxControlGump* list = DropDown();
                stayedOpen = list != nullptr;
                if (list == nullptr) return s.Fail("the " + name + " list closed with the pointer's move");
                // The entry's point is worked out again, since the pointer's move may have changed
                // which rows are on show.
                qxtest::Click(EntryPoint(list, entry));
            });
        };

        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld("the menu bar and the player", [] {
                   return CMenuBarGump::Current() != nullptr && CObjectManager::GetPlayer();
               }));
        // Both ends must agree: the client's socket is connected and the service counts a client.
        // The last step needs this link, because it waits for the service to receive a request.
        s.Step("the messenger's socket", qxtest::Network("the chat socket and the service's client", [&] {
                   return IsGMChatSocketConnected() && shard->messenger()->clients() != 0;
               }));
        s.Step("open the paperdoll", qxtest::Now(), [&] {
            std::vector<CGump*> buttons;  // children are kept front first, the last added first
            for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
            if (buttons.size() < 2) return s.Fail("menu bar");
            // Inserting each child at the front turned the front-first order into the order of
            // adding, so index 1 is the second button the bar was given.
            qxtest::Click(Centre(buttons[1]));
        });
        auto paperdoll = [] {
            CGump* doll = nullptr;
            // The loop does not stop at a match, so the rearmost paperdoll of the player would win
            // if there were several. Paperdolls of other characters are passed over by their
            // serial.
            for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                if (g->IsPaperdollGump() && g->ownerSerial == CObjectManager::GetPlayer()->serial) doll = g;
            return doll;
        };
        s.Step("press the options button", restedAnswer("the paperdoll", [&] { return paperdoll() != nullptr; }), [&] {
            CButtonGump* options =
                ChildButton(paperdoll(), [](CButtonGump* b) { return b->artId == kPaperdollOptionsArt; });
            if (options == nullptr) return s.Fail("options button");
            qxtest::Click(Centre(options));
        });
        s.Step("the options window", qxtest::Until("the options window", [] { return OptionsWindow() != nullptr; }))
            .Within(300);
        // Each tab is clicked where its art is drawn; the list shows its rows.
        for (int32_t tab = 0; tab <= OptionsSectionContent::kTabCount; ++tab) {
            const std::string name = "tab " + std::to_string(tab);
            // The loop runs one step past the last tab, and each step reads the tab opened by the
            // one before. Step 3 waits until currentTab is 2, stores that tab's rows in
            // itemsOfTab[2] and clicks tab 3. Step 0 has nothing to read, and the final step only
            // reads.
            qxtest::Wait opened = tab == 0 ? qxtest::Now() : qxtest::Until("the tab before open", [tab] {
                return OptionsWindow()->currentTab == tab - 1;
            });
            s.Step(tab < OptionsSectionContent::kTabCount ? "click " + name : "the last tab", std::move(opened),
                   [&, tab] {
                       OptionsGump* w = OptionsWindow();
                       if (tab > 0) {
                           int32_t top = 0, rows = 0;
                           OptionItem* last = nullptr;
                           for (int32_t y = OptionsGump::kListTop; y < OptionsGump::kListBottom; ++y) {
                               OptionItem* item = w->ItemAt(y, top);
                               // Counts changes of item down the visible list, not pixels: heights
                               // that give A, A, none, B, B make two rows.
                               if (item != nullptr && item != last) ++rows;
                               last = item;
                           }
                           seen.itemsOfTab[size_t(tab - 1)] = rows;
                       }
                       if (tab < OptionsSectionContent::kTabCount) clickTab(tab);
                   });
            if (tab > 0) s.Within(20);
        }
        s.Step("the macro tab", qxtest::Now(), [&] { clickTab(OptionsGump::kMacroTab); });
        s.Step("new macro",
               qxtest::Until("the macro page", [] { return OptionsWindow()->Page() == OptionsGump::kMacroPage; }),
               [&] {
                   CButtonGump* add =
                       ChildButton(OptionsWindow(), [](CButtonGump* b) { return b->parameter == kNewMacroParam; });
                   if (add == nullptr) return s.Fail("New button");
                   qxtest::Click(Centre(add));
               })
            .Within(20);
        // A currentMacro of zero or more shows that the click on New has taken effect. The later
        // step that indexes macros with it relies on this wait.
        s.Step("the key field", qxtest::Until("a macro made", [] { return OptionsWindow()->currentMacro >= 0; }), [] {
             qxtest::Click(Centre(OptionsWindow()->keyInput));
         }).Within(20);
        s.Step("press F5", qxtest::Now(), [] { qxtest::PostKey(qxp::VK_F5, 0); });
        s.Step("click the action box", qxtest::Now(), [&] {
            if (row() == nullptr) return s.Fail("no blank row");
            OptionsGump* w = OptionsWindow();
            seen.macroKey = w->macros[size_t(w->currentMacro)].virtualKey;
            qxtest::Click(Centre(row()->actionSelector));  // press and release at once
        });
        // The pointer resting below the action list scrolls it at a pace its names can be read
        // at: one entry per step time of the program's clock, not one per frame.
        uint32_t restStart = 0;
        // The wait lets several mouse ticks pass after the click, so a list that closes on the
        // button's release is caught here as a failure.
        s.Step("below the action list", rested("several mouse ticks after the release", 6), [&] {
            CListBoxControlGump* list = DropDown();
            if (list == nullptr) return s.Fail("the action list closed with the click");
            seen.actionEntries = list->count;
            seen.actionRows = list->visibleRows;
            const Point below = qxtest::ScreenPointOfGump(list, list->width / 2, list->height + 20);
            qxp::TranslateMouseMove(below.x, below.y);
            // The clock is read after the pointer has been moved, so the time measured is that of
            // the rest below the list.
            restStart = qxp::TickCount();
        });
        s.Step("the list scrolls", restedUntil("the action list moved on",
                                               [] { return DropDown() != nullptr && DropDown()->firstShown > 0; }));
        s.Step("a while below the list", rested("twenty passes", 20), [&] {
            CListBoxControlGump* list = DropDown();
            if (list == nullptr) return s.Fail("the action list closed while the pointer rested below it");
            seen.restedMs = qxp::TickCount() - restStart;
            seen.entriesPassed = list->firstShown;
            // Twenty pixels above the list makes it scroll back. EntryPoint needs the wanted entry
            // in view, so the choice waits until firstShown is 0 again.
            const Point above = qxtest::ScreenPointOfGump(list, list->width / 2, -20);
            qxp::TranslateMouseMove(above.x, above.y);
        });
        s.Step("the list back at its top", restedUntil("the first entry shown again", [] {
                   return DropDown() != nullptr && DropDown()->firstShown == 0;
               }));
        chooseEntry("action", seen.actionListStayedOpen, kMacroOpen);
        s.Step(
            "the window box",
            restedUntil("a window box after Open, the list gone",
                        [&] { return row() != nullptr && row()->paramSelector != nullptr && DropDown() == nullptr; }),
            [&] { seen.actionChosen = row()->actionSelector->GetText(); });
        s.Step("click the window box", qxtest::Now(), [&] { qxtest::Click(Centre(row()->paramSelector)); });
        chooseEntry("window", seen.windowListStayedOpen, 9);  // "Mail"
        s.Step("okay", restedUntil("the window list gone", [] { return DropDown() == nullptr; }), [&] {
            // Read before Okay is clicked, because the row goes away with the options window.
            seen.windowChosen =
                row() != nullptr && row()->paramSelector != nullptr ? row()->paramSelector->GetText() : "";
            CButtonGump* okay = ChildButton(OptionsWindow(), [](CButtonGump* b) { return b->parameter == kOkayParam; });
            if (okay == nullptr) return s.Fail("Okay button");
            qxtest::Click(Centre(okay));
        });
        s.Step("the window closed", qxtest::Until("the options window gone", [] { return OptionsWindow() == nullptr; }))
            .Within(40);
        // The same key that filled the key field now has to play the macro, so it is posted only
        // after the window has closed and a few more passes have gone by.
        s.Step("play F5", qxtest::Passes(4), [] { qxtest::PostKey(qxp::VK_F5, 0); });
        s.Step("the message list",
               qxtest::Network("the message list, asked of the service",
                               [&] {
                                   // The service's lines are searched from the start at each
                                   // check, and the match is exact, trailing space included. An
                                   // open window alone is not enough: the request must also have
                                   // arrived.
                                   bool asked = false;
                                   for (const std::string& line : shard->messenger()->Lines())
                                       asked = asked || line == "/b ";
                                   return CMessageListGump::Instance() != nullptr && asked;
                               }),
               [&] {
                   seen.listOpenedByKey = true;
                   seen.listAsked = true;
               });
        // The queued steps run inside this call, which returns when the program ends and sets
        // timedOut by reference.
        exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        if (s.failed()) seen.stoppedAt = s.Where();
        seen.where = s.Where();
    }
    EXPECT_FALSE(seen.timedOut) << seen.where;
    EXPECT_EQ(exitCode, 0) << seen.where;
    EXPECT_EQ(seen.stoppedAt, "");
    for (int32_t t = 0; t < OptionsSectionContent::kTabCount; ++t) {
        if (t == OptionsGump::kMacroTab || t == OptionsGump::kFilterTab) continue;  // pages of controls
        EXPECT_GT(seen.itemsOfTab[size_t(t)], 0) << "tab " << t << " shows no rows";
    }
    // Resting below the list: it moved, one entry at once and then one per step time, and
    // did not run to its end.
    EXPECT_GE(seen.entriesPassed, 1);
    // The extra one is the entry that moves at once. With a step time of 100 ms, for example, 450
    // ms of rest would allow 4 + 1 = 5 entries.
    EXPECT_LE(seen.entriesPassed, int32_t(seen.restedMs / kMacroListStepMs) + 1)
        << seen.restedMs << " ms below the list";
    // The difference is the firstShown at which the last entry comes into view: 60 entries with 10
    // rows on show would end at 50.
    EXPECT_LT(seen.entriesPassed, seen.actionEntries - seen.actionRows) << "the list ran to its end";
    EXPECT_TRUE(seen.actionListStayedOpen) << "a click on the action box opens its list";
    EXPECT_EQ(seen.actionChosen, "Open");
    EXPECT_TRUE(seen.windowListStayedOpen);
    EXPECT_EQ(seen.windowChosen, "Mail");
    EXPECT_EQ(seen.macroKey, int32_t(qxp::VK_F5));
    // Okay wrote the macro: F5's line and the action in UTF-16.
    std::string macrosFile;
    // The whole install tree is searched by file name, so the test does not depend on the folder
    // the client writes to. If no such file exists, the text stays empty and both searches below
    // fail.
    for (const auto& e : std::filesystem::recursive_directory_iterator(install.path()))
        if (e.path().filename() == "macros.txt") macrosFile = ReadFile(e.path());
    // The key's name and three zeros form the first line, and "+" opens the action line after it.
    // In the shifted macro of the other macro test the third number is 1, so zero here means F5
    // without Shift.
    EXPECT_NE(macrosFile.find("F5 0 0 0\r\n+"), std::string::npos) << macrosFile;
    EXPECT_NE(macrosFile.find(Utf16Bytes(u"Open Mail")), std::string::npos) << macrosFile;
    EXPECT_TRUE(seen.listOpenedByKey) << "F5 plays the macro: the message list opens";
    EXPECT_TRUE(seen.listAsked) << "and asks the mail service for the list";
}

}  // namespace
