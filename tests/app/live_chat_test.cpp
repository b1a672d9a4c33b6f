// The chat system and the GM call tools as the running client plays them: the whole program on a
// generated install (SDL's dummy video driver) against the loopback test shard, input through
// the window procedure. The spoken word "chatsys" makes the shard ask for a chat name; the name
// typed into the dialog goes out as the open request, and the chat window opens with the
// shard's conference and users. A line typed into it goes out as conference talk and comes back
// into the message pane; closing the window tells the shard once. The spoken word "gmcall"
// hands out a call: the call window shows it, and its right-press menu finds the player,
// resolves the call and escalates the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "chat/chat_system.h"
#include "chat/gm_call.h"
#include "core/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/html_box.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/shard_chat.h"
#include "testshard/shard_world.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(60);

void Say(const char* text) {
    qxtest::Type(text);
    qxtest::PostKey(qxp::VK_RETURN, u'\r');
}

Point Middle(CGump* g) { return qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2); }

// A point on a menu's row (rows of 18 pixels from y 2; `separators` above it of 6).
Point MenuRow(CMenuGump* menu, int32_t row, int32_t separators = 0) {
    return qxtest::ScreenPointOfGump(
        menu, 10, 2 + (row - separators) * CMenuGump::kRowHeight + separators * CMenuGump::kSeparatorHeight + 9);
}

struct Seen {
    bool timedOut = false;
    int failedAt = -1;
    bool dialogShown = false;
    std::u16string chatName;
    size_t users = 0;
    std::u16string conference;
    std::u16string echoed;
    ScreenRect windowRect{};
    std::vector<uint8_t> windowShot;
    bool chatClosed = false;
    bool callShown = false;
    std::u16string callText;
    bool callClosedByResolution = false;
    bool escalateShown = false;
    bool callClosedByEscalation = false;
};

class LiveChat : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.stillTown = true;
        StartShard(options, 90000);
        qxtest::Presented() = qxtest::PresentedPart{};
    }

    std::vector<std::string> Notes(uint8_t id) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == id && m.game) out.push_back(m.note);
        return out;
    }
    size_t NotesWith(const std::string& text) const {
        size_t n = 0;
        for (const auto& m : shard->Log())
            if (m.game && m.note.find(text) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(LiveChat, ChatWindowAndGMCallTools) {
    qxtest::DummySdlVideo video;
    qxtest::WorldEntry entry;
    enum class Phase {
        Enter,
        SayChat,
        WaitDialog,
        WaitWindow,
        Shoot,
        ClickInput,
        TypeLine,
        WaitEcho,
        CloseWindow,
        WaitClosed,
        SayCall,
        WaitCall,
        OpenMenu,
        ChoosePlayer,
        ChooseFind,
        WaitFind,
        OpenMenu2,
        ChooseDone,
        ChooseResolution,
        WaitResolution,
        SayCall2,
        WaitCall2,
        OpenMenu3,
        ChooseDone3,
        ChooseEscalate,
        TypeEscalation,
        PressSend,
        WaitEscalation,
        Done
    } phase = Phase::Enter;
    Seen seen;
    int pass = 0, waitFrom = 0;
    auto fail = [&] {
        seen.failedAt = int(phase);
        phase = Phase::Done;
        qxp::PostQuitMessage(1);
    };

    const int exitCode = RunProgram(kLimit, seen.timedOut, [&] {
        ++pass;
        qxtest::CapturePresentedFrames();
        switch (phase) {
        case Phase::Enter:
            if (!entry.Drive()) return;
            waitFrom = pass;
            phase = Phase::SayChat;
            return;
        case Phase::SayChat:
            if (pass < waitFrom + 4) return;
            Say(testshard::kChatWord);
            phase = Phase::WaitDialog;
            return;
        case Phase::WaitDialog: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CGump* g = CGumpManager::FindGumpByName("ChatDialog");
            if (g == nullptr) return;
            seen.dialogShown = CGumpManager::GetFocusGump() == g;
            // The name goes into the dialog's input through the keys.
            Say("Tessa");
            phase = Phase::WaitWindow;
            return;
        }
        case Phase::WaitWindow: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ChatGump* chat = ChatGump::Instance();
            // Shot once the window has taken its place (below the menu bar), and only the part
            // of it on the screen.
            if (chat == nullptr || !chat->placementChecked || chat->userList->Lines().size() < 2 ||
                chat->conferences.size() < 2)
                return;
            seen.chatName = chat->chatName;
            seen.users = chat->userList->Lines().size();
            seen.conference = chat->conferenceHeader->Lines().back().text;
            int32_t sx = 0, sy = 0;
            chat->GumpToScreenCoords(sx, sy);
            seen.windowRect = ScreenRect{sx, sy, std::min(sx + chat->width, TheBackBuffer().Width()),
                                         std::min(sy + chat->height, TheBackBuffer().Height())};
            qxtest::Presented().part = seen.windowRect;
            waitFrom = pass;
            phase = Phase::Shoot;
            return;
        }
        case Phase::Shoot:
            if (pass < waitFrom + 3) return;
            seen.windowShot = qxtest::Presented().rgb;
            qxtest::Presented().part = ScreenRect{};
            phase = Phase::ClickInput;
            return;
        case Phase::ClickInput: {
            ChatGump* chat = ChatGump::Instance();
            if (chat == nullptr) return fail();
            qxtest::Click(Middle(chat->inputBox));
            phase = Phase::TypeLine;
            return;
        }
        case Phase::TypeLine:
            if (CGumpManager::GetFocusGump() != ChatGump::Instance()) return fail();
            Say("hello");
            phase = Phase::WaitEcho;
            return;
        case Phase::WaitEcho: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ChatGump* chat = ChatGump::Instance();
            if (chat == nullptr) return fail();
            const std::u16string newest = chat->messagePane->Lines().back().text;
            if (newest.find(u"hello") == std::u16string::npos) return;
            seen.echoed = newest;
            phase = Phase::CloseWindow;
            return;
        }
        case Phase::CloseWindow: {
            ChatGump* chat = ChatGump::Instance();
            if (chat == nullptr) return fail();
            qxtest::Click(Middle(chat->closeButton));
            phase = Phase::WaitClosed;
            return;
        }
        case Phase::WaitClosed:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (ChatGump::Instance() != nullptr) return;
            if (NotesWith("chat X") == 0) return;
            seen.chatClosed = true;
            phase = Phase::SayCall;
            return;
        case Phase::SayCall:
            Say(testshard::kGMCallWord);
            phase = Phase::WaitCall;
            return;
        case Phase::WaitCall: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            HTMLBox* call = GMCallWindow();
            if (call == nullptr) return;
            seen.callShown = true;
            for (const auto& run : call->document->runs) seen.callText += run->text;
            phase = Phase::OpenMenu;
            return;
        }
        case Phase::OpenMenu:
            if (GMCallWindow() == nullptr) return fail();
            qxtest::RightClick(Middle(GMCallWindow()));
            phase = Phase::ChoosePlayer;
            return;
        case Phase::ChoosePlayer:
            if (CMenuGump::Root() == nullptr) return fail();
            qxtest::Click(MenuRow(CMenuGump::Root(), 0));
            phase = Phase::ChooseFind;
            return;
        case Phase::ChooseFind: {
            CMenuGump* root = CMenuGump::Root();
            if (root == nullptr || root->OpenSubmenu() == nullptr) return fail();
            qxtest::Click(MenuRow(root->OpenSubmenu(), 0));
            phase = Phase::WaitFind;
            return;
        }
        case Phase::WaitFind:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (NotesWith("says '=go #") == 0) return;
            phase = Phase::OpenMenu2;
            return;
        case Phase::OpenMenu2:
            if (GMCallWindow() == nullptr || CMenuGump::Root() != nullptr) return fail();
            qxtest::RightClick(Middle(GMCallWindow()));
            phase = Phase::ChooseDone;
            return;
        case Phase::ChooseDone:
            if (CMenuGump::Root() == nullptr) return fail();
            qxtest::Click(MenuRow(CMenuGump::Root(), 1));
            phase = Phase::ChooseResolution;
            return;
        case Phase::ChooseResolution: {
            CMenuGump* root = CMenuGump::Root();
            if (root == nullptr || root->OpenSubmenu() == nullptr) return fail();
            qxtest::Click(MenuRow(root->OpenSubmenu(), 2));  // "&Stuck In Map": code 2
            phase = Phase::WaitResolution;
            return;
        }
        case Phase::WaitResolution:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (NotesWith("gm 219") == 0) return;
            seen.callClosedByResolution = GMCallWindow() == nullptr;
            phase = Phase::SayCall2;
            return;
        case Phase::SayCall2:
            Say(testshard::kGMCallWord);
            phase = Phase::WaitCall2;
            return;
        case Phase::WaitCall2:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (GMCallWindow() == nullptr) return;
            phase = Phase::OpenMenu3;
            return;
        case Phase::OpenMenu3:
            qxtest::RightClick(Middle(GMCallWindow()));
            phase = Phase::ChooseDone3;
            return;
        case Phase::ChooseDone3:
            if (CMenuGump::Root() == nullptr) return fail();
            qxtest::Click(MenuRow(CMenuGump::Root(), 1));
            phase = Phase::ChooseEscalate;
            return;
        case Phase::ChooseEscalate: {
            CMenuGump* root = CMenuGump::Root();
            if (root == nullptr || root->OpenSubmenu() == nullptr) return fail();
            qxtest::Click(MenuRow(root->OpenSubmenu(), 14, 1));
            phase = Phase::TypeEscalation;
            return;
        }
        case Phase::TypeEscalation: {
            CGump* g = CGumpManager::FindGumpByName("EscalateGump");
            if (g == nullptr || !g->IsEscalateGump()) return fail();
            seen.escalateShown = true;
            qxtest::Type("need a gm");
            phase = Phase::PressSend;
            return;
        }
        case Phase::PressSend: {
            CGump* g = CGumpManager::FindGumpByName("EscalateGump");
            if (g == nullptr || !g->IsEscalateGump()) return fail();
            CGump* send = nullptr;
            for (CGump* c = g->firstChild; c != nullptr; c = c->nextSibling)
                if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->parameter == 21) send = c;
            if (send == nullptr) return fail();
            qxtest::Click(Middle(send));
            phase = Phase::WaitEscalation;
            return;
        }
        case Phase::WaitEscalation:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (NotesWith("gm 239") == 0) return;
            seen.callClosedByEscalation = GMCallWindow() == nullptr;
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        case Phase::Done: return;
        }
    });

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(seen.failedAt, -1) << "the step that found the client elsewhere";
    EXPECT_TRUE(seen.dialogShown) << "the name dialog takes the keys";
    const auto opens = Notes(0xB5);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0], "chat open 'Tessa'");
    EXPECT_EQ(seen.chatName, u"Tessa");
    EXPECT_EQ(seen.users, 2u);
    EXPECT_EQ(seen.conference, u"Lobby");
    EXPECT_EQ(seen.echoed, u"Tessa: hello");
    EXPECT_EQ(Notes(0xB3), (std::vector<std::string>{"chat a 'hello'", "chat X ''"}));
    EXPECT_TRUE(seen.chatClosed);

    EXPECT_TRUE(seen.callShown);
    EXPECT_NE(seen.callText.find(u"Customer: Wren 77 (12)"), std::u16string::npos);
    EXPECT_NE(seen.callText.find(u"Call Time: 1h 2m 5s"), std::u16string::npos);
    EXPECT_NE(seen.callText.find(u"[GEN] I am stuck & need \\<help>"), std::u16string::npos)
        << std::string(seen.callText.begin(), seen.callText.end());
    EXPECT_EQ(NotesWith("says '=go #77'"), 1u);
    const std::string self = "=fl #" + std::to_string(TesterShard().playerSerial);
    EXPECT_EQ(NotesWith("says '" + self + "'"), 1u);
    EXPECT_EQ(NotesWith("gm 107 'vislist 0'"), 1u);
    EXPECT_EQ(NotesWith("gm 219 '2'"), 1u);
    EXPECT_TRUE(seen.callClosedByResolution);
    EXPECT_TRUE(seen.escalateShown);
    EXPECT_EQ(NotesWith("gm 239 '14' 'need a gm'"), 1u);
    EXPECT_TRUE(seen.callClosedByEscalation);

    ASSERT_FALSE(seen.windowShot.empty());
    qxgfxtest::ExpectGoldenRgb("live_chat.png", seen.windowRect.Width(), seen.windowRect.Height(), seen.windowShot);
}

}  // namespace
