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
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(90);
constexpr int32_t kPaperdollOptionsArt = 2006;
constexpr int32_t kNewMacroParam = 10, kOkayParam = 21;
constexpr int32_t kListRow = CListBoxControlGump::kRowHeight;

OptionsGump* OptionsWindow() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsOptionsGump()) return static_cast<OptionsGump*>(g);
    return nullptr;
}

CListBoxControlGump* DropDown() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsListBoxControlGump()) return static_cast<CListBoxControlGump*>(g);
    return nullptr;
}

CButtonGump* ChildButton(CGump* parent, bool (*match)(CButtonGump*)) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && match(static_cast<CButtonGump*>(c))) return static_cast<CButtonGump*>(c);
    return nullptr;
}

Point Centre(CGump* g) { return qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2); }

// The middle of a drop-down entry's row, where the list draws it (below the list's top piece).
Point EntryPoint(CListBoxControlGump* list, int32_t entry) {
    int32_t top = 0;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->ids[i] == entry) {
            const int32_t row = i - list->firstShown;
            int32_t artW = 0, artH = 0;
            GetGumpArtSize(list->artId, &artW, &artH);
            top = artH + row * kListRow + kListRow / 2;
            return qxtest::ScreenPointOfGump(list, list->width / 2, top);
        }
    return {};
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Utf16Bytes(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

class LiveMacroPage : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        std::string names;
        for (int i = 0; i < kKeyNameCount; ++i) names += (i == 0x3F ? "F5" : "Key" + std::to_string(i)) + "\r\n";
        install.write("keynames.txt", names);
        testshard::ShardOptions o = TesterShard();
        o.messenger = true;
        o.stillTown = true;
        StartShard(o, 120000);
        if (HasFatalFailure()) return;
        std::string login = ReadFile(install.path() / "login.cfg");
        login += "MessengerPort=" + std::to_string(shard->messenger()->port()) + "\r\n";
        install.write("login.cfg", login);
    }
};

struct Seen {
    bool timedOut = false;
    std::string stoppedAt;
    std::vector<int32_t> itemsOfTab = std::vector<int32_t>(10, -1);
    bool actionListStayedOpen = false;
    std::string actionChosen;
    bool windowListStayedOpen = false;
    std::string windowChosen;
    int32_t macroKey = 0;
    bool listOpenedByKey = false;
    bool listAsked = false;
};

TEST_F(LiveMacroPage, EveryTabHasContentAndClicksMakeAMailMacroThatItsKeyPlays) {
    Seen seen;
    int exitCode = 0;
    {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::WorldEntry entry;
        enum class Phase {
            Enter,
            WaitSocket,
            OpenPaperdoll,
            PressOptions,
            WaitWindow,
            Tabs,
            MacroTab,
            NewMacro,
            KeyField,
            PressKey,
            ActionClick,
            ActionOpen,
            ActionEntry,
            WindowClick,
            WindowOpen,
            WindowEntry,
            WaitClosed,
            PlayKey,
            WaitList,
            Done
        } phase = Phase::Enter;
        int pass = 0, waitFrom = 0, tab = 0;
        bool moved = false;
        auto next = [&](Phase p) {
            phase = p;
            waitFrom = pass;
        };
        auto fail = [&](const char* why) {
            seen.stoppedAt = why;
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        auto late = [&](int passes) { return pass > waitFrom + passes; };
        auto rest = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        exitCode = RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            OptionsGump* w = OptionsWindow();
            CMacroCmdGump* row = w != nullptr && w->commandList != nullptr && !w->commandList->Rows().empty()
                                     ? w->commandList->Rows().front()
                                     : nullptr;
            switch (phase) {
            case Phase::Enter:
                if (!entry.Drive([] { return CMenuBarGump::Current() != nullptr && CObjectManager::GetPlayer(); }))
                    return;
                next(Phase::WaitSocket);
                return;
            case Phase::WaitSocket:
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (!IsGMChatSocketConnected() || shard->messenger()->clients() == 0)
                    return late(3000) ? fail("no messenger connection") : void();
                next(Phase::OpenPaperdoll);
                return;
            case Phase::OpenPaperdoll: {
                std::vector<CGump*> buttons;  // children are kept front first, the last added first
                for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                    if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
                if (buttons.size() < 2) return fail("menu bar");
                qxtest::Click(Centre(buttons[1]));
                next(Phase::PressOptions);
                return;
            }
            case Phase::PressOptions: {
                rest();
                CGump* doll = nullptr;
                for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                    if (g->IsPaperdollGump() && g->ownerSerial == CObjectManager::GetPlayer()->serial) doll = g;
                if (doll == nullptr) return late(300) ? fail("paperdoll") : void();
                CButtonGump* options =
                    ChildButton(doll, [](CButtonGump* b) { return b->artId == kPaperdollOptionsArt; });
                if (options == nullptr) return fail("options button");
                qxtest::Click(Centre(options));
                next(Phase::WaitWindow);
                return;
            }
            case Phase::WaitWindow:
                if (w == nullptr) return late(300) ? fail("options window") : void();
                next(Phase::Tabs);
                return;
            case Phase::Tabs: {
                // Each tab is clicked where its art is drawn; the list shows its rows.
                if (tab > 0 && w->currentTab == tab - 1) {
                    int32_t top = 0, rows = 0;
                    OptionItem* last = nullptr;
                    for (int32_t y = OptionsGump::kListTop; y < OptionsGump::kListBottom; ++y) {
                        OptionItem* item = w->ItemAt(y, top);
                        if (item != nullptr && item != last) ++rows;
                        last = item;
                    }
                    seen.itemsOfTab[size_t(tab - 1)] = rows;
                } else if (tab > 0) {
                    return late(20) ? fail("a tab did not open") : void();
                }
                if (tab == OptionsSectionContent::kTabCount) return next(Phase::MacroTab);
                int32_t tx = 0, ty = 0;
                w->TabPlace(tab, tx, ty);
                qxtest::Click(qxtest::ScreenPointOfGump(w, tx + 20, ty + 30));
                ++tab;
                waitFrom = pass;
                return;
            }
            case Phase::MacroTab: {
                int32_t tx = 0, ty = 0;
                w->TabPlace(OptionsGump::kMacroTab, tx, ty);
                qxtest::Click(qxtest::ScreenPointOfGump(w, tx + 20, ty + 30));
                next(Phase::NewMacro);
                return;
            }
            case Phase::NewMacro: {
                if (w->Page() != OptionsGump::kMacroPage) return late(20) ? fail("macro page") : void();
                CButtonGump* add = ChildButton(w, [](CButtonGump* b) { return b->parameter == kNewMacroParam; });
                if (add == nullptr) return fail("New button");
                qxtest::Click(Centre(add));
                next(Phase::KeyField);
                return;
            }
            case Phase::KeyField:
                if (w->currentMacro < 0) return late(20) ? fail("no macro made") : void();
                qxtest::Click(Centre(w->keyInput));
                next(Phase::PressKey);
                return;
            case Phase::PressKey:
                qxtest::PostKey(qxp::VK_F5, 0);
                next(Phase::ActionClick);
                return;
            case Phase::ActionClick:
                if (row == nullptr) return fail("no blank row");
                seen.macroKey = w->macros[size_t(w->currentMacro)].virtualKey;
                qxtest::Click(Centre(row->actionSelector));  // press and release at once
                next(Phase::ActionOpen);
                return;
            case Phase::ActionOpen: {
                rest();
                if (!late(6)) return;  // several mouse ticks after the release
                CListBoxControlGump* list = DropDown();
                seen.actionListStayedOpen = list != nullptr;
                if (list == nullptr) return fail("the action list closed with the click");
                // The pointer goes to the entry, then clicks it.
                const Point p = EntryPoint(list, kMacroOpen);
                if (!moved) {
                    qxp::TranslateMouseMove(p.x, p.y);
                    moved = true;
                    return;
                }
                moved = false;
                qxtest::Click(p);
                next(Phase::ActionEntry);
                return;
            }
            case Phase::ActionEntry:
                rest();
                if (row == nullptr || row->paramSelector == nullptr || DropDown() != nullptr)
                    return late(40) ? fail("no window box after Open") : void();
                seen.actionChosen = row->actionSelector->GetText();
                next(Phase::WindowClick);
                return;
            case Phase::WindowClick:
                qxtest::Click(Centre(row->paramSelector));
                next(Phase::WindowOpen);
                return;
            case Phase::WindowOpen: {
                rest();
                if (!late(6)) return;
                CListBoxControlGump* list = DropDown();
                seen.windowListStayedOpen = list != nullptr;
                if (list == nullptr) return fail("the window list closed with the click");
                const Point p = EntryPoint(list, 9);  // "Mail"
                if (!moved) {
                    qxp::TranslateMouseMove(p.x, p.y);
                    moved = true;
                    return;
                }
                moved = false;
                qxtest::Click(p);
                next(Phase::WindowEntry);
                return;
            }
            case Phase::WindowEntry: {
                rest();
                if (DropDown() != nullptr) return late(40) ? fail("the window list stayed") : void();
                seen.windowChosen =
                    row != nullptr && row->paramSelector != nullptr ? row->paramSelector->GetText() : "";
                CButtonGump* okay = ChildButton(w, [](CButtonGump* b) { return b->parameter == kOkayParam; });
                if (okay == nullptr) return fail("Okay button");
                qxtest::Click(Centre(okay));
                next(Phase::WaitClosed);
                return;
            }
            case Phase::WaitClosed:
                if (w != nullptr) return late(40) ? fail("the window stayed") : void();
                next(Phase::PlayKey);
                return;
            case Phase::PlayKey:
                if (!late(3)) return;
                qxtest::PostKey(qxp::VK_F5, 0);
                next(Phase::WaitList);
                return;
            case Phase::WaitList: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                bool asked = false;
                for (const std::string& line : shard->messenger()->Lines()) asked = asked || line == "/b ";
                if (CMessageListGump::Instance() == nullptr || !asked)
                    return late(3000) ? fail("no message list") : void();
                seen.listOpenedByKey = true;
                seen.listAsked = asked;
                next(Phase::Done);
                qxp::PostQuitMessage(0);
                return;
            }
            case Phase::Done: return;
            }
        });
    }
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(seen.stoppedAt, "");
    for (int32_t t = 0; t < OptionsSectionContent::kTabCount; ++t) {
        if (t == OptionsGump::kMacroTab || t == OptionsGump::kFilterTab) continue;  // pages of controls
        EXPECT_GT(seen.itemsOfTab[size_t(t)], 0) << "tab " << t << " shows no rows";
    }
    EXPECT_TRUE(seen.actionListStayedOpen) << "a click on the action box opens its list";
    EXPECT_EQ(seen.actionChosen, "Open");
    EXPECT_TRUE(seen.windowListStayedOpen);
    EXPECT_EQ(seen.windowChosen, "Mail");
    EXPECT_EQ(seen.macroKey, int32_t(qxp::VK_F5));
    // Okay wrote the macro: F5's line and the action in UTF-16.
    std::string macrosFile;
    for (const auto& e : std::filesystem::recursive_directory_iterator(install.path()))
        if (e.path().filename() == "macros.txt") macrosFile = ReadFile(e.path());
    EXPECT_NE(macrosFile.find("F5 0 0 0\r\n+"), std::string::npos) << macrosFile;
    EXPECT_NE(macrosFile.find(Utf16Bytes(u"Open Mail")), std::string::npos) << macrosFile;
    EXPECT_TRUE(seen.listOpenedByKey) << "F5 plays the macro: the message list opens";
    EXPECT_TRUE(seen.listAsked) << "and asks the mail service for the list";
}

}  // namespace
