// Windows as a user meets them in the running client: the whole program on a generated install
// (SDL's dummy video driver) against the loopback test shard and its line service, every click,
// drag and key posted through the window procedure at the places the windows are drawn.
// - The GM chat window opens below the menu bar, its panes cover the world behind them, a typed
//   line shows as it was typed, and a click in it leaves the mouse free: a worn shirt is then
//   dragged off the paperdoll (the pick-up reaches the shard) and dropped back on its emptied
//   slot (worn again); a right click closes the chat, which says goodbye.
// - The GM call window and the radar open below the menu bar; after a right click on the call
//   window (its tool menu) the next typed line reaches the shard whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "chat/gm_call.h"
#include "chat/gm_chat_gump.h"
#include "chat/gm_chat_socket.h"
#include "chat/messenger_gump.h"
#include "core/app.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "graphics/display.h"
#include "gumps/html_box.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/radar_gump.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/shard_messenger.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(90);
constexpr int32_t kShirtLayer = 5;

void NetworkWait() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

CGump* FrontNamed(const char* tag) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (std::string(g->nameTag) == tag) return g;
    return nullptr;
}

ScreenRect ScreenRectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    const int32_t w = g->minimized ? g->minimizedWidth : g->width;
    const int32_t h = g->minimized ? g->minimizedHeight : g->height;
    return ScreenRect{sx, sy, sx + w, sy + h};
}

// Where a window stands against the screen and the menu bar when it is first seen.
struct Reach {
    bool seen = false;
    ScreenRect rect{};
    ScreenRect bar{};
    int32_t screenWidth = 0, screenHeight = 0;

    void Take(CGump* window) {
        seen = true;
        rect = ScreenRectOf(window);
        if (CMenuBarGump* menu = CMenuBarGump::Current()) bar = ScreenRectOf(menu);
        screenWidth = WindowWidth();
        screenHeight = WindowHeight();
    }
    bool OnScreen() const {
        return rect.left >= 0 && rect.top >= 0 && rect.right <= screenWidth &&
               (rect.bottom <= screenHeight || rect.top == bar.bottom);
    }
    bool UnderBar() const { return !bar.IsEmpty() && RectsOverlap(rect, bar); }
};

// The menu bar's buttons in their order on the bar (children are kept front first).
std::vector<CGump*> MenuBarButtons() {
    std::vector<CGump*> buttons;
    if (CMenuBarGump* bar = CMenuBarGump::Current())
        for (CGump* c = bar->firstChild; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
    return buttons;
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player != nullptr ? FindPaperdoll(player->serial) : nullptr;
}

// A window point on the worn layer where a press reaches the paperdoll itself.
Point PointOnLayer(CPaperdollGump* doll, int32_t layer) {
    const ScreenRect r = ScreenRectOf(doll);
    for (int32_t y = 0; y < doll->height; y += 3)
        for (int32_t x = 0; x < doll->width; x += 3)
            if (doll->LayerAt(x, y, false) == layer &&
                CGumpManager::GetGumpAt(r.left + x, r.top + y, nullptr, true) == doll)
                return {r.left + x, r.top + y};
    return {};
}

class LiveWindowReach : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        o.messenger = true;
        o.stillTown = true;
        StartShard(o, 120000);
        if (HasFatalFailure()) return;
        // The local-only directive points the client at the service's port of this run.
        std::string login;
        {
            std::ifstream in(install.str() + "/login.cfg", std::ios::binary);
            login.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        login += "MessengerPort=" + std::to_string(shard->messenger()->port()) + "\r\n";
        install.write("login.cfg", login);
    }

    bool ServiceGot(const std::string& line) const {
        const std::vector<std::string> lines = shard->messenger()->Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    bool ShardNoted(uint8_t id, const std::string& part) const {
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.game && m.id == id && m.note.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(LiveWindowReach, TheGMChatOpensInReachPaintsItsPanesAndLeavesTheMouseFree) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    qxtest::WorldEntry entry;
    enum class Phase {
        Enter,
        WaitSocket,
        WaitBox,
        Accept,
        WaitWindow,
        Focus,
        TypeLine,
        WaitEcho,
        Shoot,
        OpenDoll,
        WaitDoll,
        Press,
        Drag,
        WaitPickUp,
        OverSlot,
        Drop,
        WaitWorn,
        CloseChat,
        WaitClosed,
        Done
    } phase = Phase::Enter;
    int pass = 0, waitFrom = 0;
    bool timedOut = false;
    Reach chatReach;
    std::u16string echoed;
    std::vector<uint8_t> paneShot;
    Point shirt, over;
    bool pickedUp = false, worn = false, closedByRightClick = false;
    auto expired = [&](int passes) { return pass > waitFrom + passes; };

    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        qxtest::CapturePresentedFrames();
        switch (phase) {
        case Phase::Enter:
            if (!entry.Drive([] {
                    const CPlayerMobile* p = CObjectManager::GetPlayer();
                    return p != nullptr && CMenuBarGump::Current() != nullptr &&
                           p->GetLayerItem(kShirtLayer) != nullptr;
                }))
                return;
            phase = Phase::WaitSocket;
            return;
        case Phase::WaitSocket:
            NetworkWait();
            if (!IsGMChatSocketConnected() || shard->messenger()->clients() == 0) return;
            shard->messenger()->Send(testshard::ShardMessenger::kInvite);
            phase = Phase::WaitBox;
            return;
        case Phase::WaitBox:
            NetworkWait();
            if (FrontNamed("MessengerConfirm") == nullptr) return;
            waitFrom = pass;
            phase = Phase::Accept;
            return;
        case Phase::Accept: {
            if (pass < waitFrom + 3) return;  // drawn where the mouse finds it
            auto* box = static_cast<CMessengerConfirmGump*>(FrontNamed("MessengerConfirm"));
            CButtonGump* yes = box != nullptr ? box->button(kMessengerAnswer) : nullptr;
            if (yes == nullptr) return;
            qxtest::Click(qxtest::ScreenPointOfGump(yes, yes->width / 2, yes->height / 2));
            waitFrom = pass;
            phase = Phase::WaitWindow;
            return;
        }
        case Phase::WaitWindow:
            NetworkWait();
            if (CGMChatGump::Instance() == nullptr || !ServiceGot("/i 17 Ann")) return;
            waitFrom = pass;
            phase = Phase::Focus;
            return;
        case Phase::Focus: {
            if (pass < waitFrom + 3) return;  // drawn at least once: placed
            CGMChatGump* chat = CGMChatGump::Instance();
            chatReach.Take(chat);
            // A click in the input line gives it the keyboard.
            qxtest::Click(qxtest::ScreenPointOfGump(chat, chat->inputLine->x + 20, chat->inputLine->y + 10));
            phase = Phase::TypeLine;
            return;
        }
        case Phase::TypeLine:
            qxtest::Type("need help");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            waitFrom = pass;
            phase = Phase::WaitEcho;
            return;
        case Phase::WaitEcho: {
            NetworkWait();
            CGMChatGump* chat = CGMChatGump::Instance();
            const auto& lines = chat->messagePane->Lines();
            if (lines.size() < 2 && !expired(400)) return;
            if (lines.size() >= 2) echoed = lines.back().text;
            // The pane's top right corner holds no text: only its background.
            const Point corner = qxtest::ScreenPointOfGump(chat, chat->messagePane->x + chat->messagePane->width - 24,
                                                           chat->messagePane->y + 4);
            qxtest::Presented().part = ScreenRect{corner.x, corner.y, corner.x + 16, corner.y + 12};
            qxp::TranslateMouseMove(5, chatReach.screenHeight - 5);
            waitFrom = pass;
            phase = Phase::Shoot;
            return;
        }
        case Phase::Shoot:
            if (pass < waitFrom + 4) return;
            paneShot = qxtest::Presented().rgb;
            qxtest::Presented().part = ScreenRect{};
            phase = Phase::OpenDoll;
            return;
        case Phase::OpenDoll: {
            // The menu bar's second button asks for the player's paperdoll.
            const std::vector<CGump*> buttons = MenuBarButtons();
            if (buttons.size() < 2) return;
            qxtest::Click(qxtest::ScreenPointOfGump(buttons[1], buttons[1]->width / 2, buttons[1]->height / 2));
            waitFrom = pass;
            phase = Phase::WaitDoll;
            return;
        }
        case Phase::WaitDoll:
            NetworkWait();
            if (PlayerPaperdoll() == nullptr || pass < waitFrom + 3) return;
            phase = Phase::Press;
            return;
        case Phase::Press:
            shirt = PointOnLayer(PlayerPaperdoll(), kShirtLayer);
            if (!shirt.found()) {
                phase = Phase::CloseChat;
                return;
            }
            qxtest::Press(shirt);
            phase = Phase::Drag;
            return;
        case Phase::Drag:
            // More than 4 pixels from the press.
            qxp::TranslateMouseMove(shirt.x + 6, shirt.y + 6);
            waitFrom = pass;
            phase = Phase::WaitPickUp;
            return;
        case Phase::WaitPickUp:
            NetworkWait();
            pickedUp = ShardNoted(0x07, "taken off") && CDragGump::Current() != nullptr;
            if (!pickedUp && !expired(200)) return;
            if (!pickedUp) {
                qxtest::Release(Point{shirt.x + 6, shirt.y + 6});
                phase = Phase::CloseChat;
                return;
            }
            phase = Phase::OverSlot;
            return;
        case Phase::OverSlot:
            // Back over the figure, where the emptied slot shows the shirt.
            over = shirt;
            qxp::TranslateMouseMove(over.x, over.y);
            waitFrom = pass;
            phase = Phase::Drop;
            return;
        case Phase::Drop:
            if (pass < waitFrom + 3) return;
            qxtest::Release(over);
            waitFrom = pass;
            phase = Phase::WaitWorn;
            return;
        case Phase::WaitWorn: {
            NetworkWait();
            const CPlayerMobile* p = CObjectManager::GetPlayer();
            worn = ShardNoted(0x13, "layer 5") && p != nullptr && p->GetLayerItem(kShirtLayer) != nullptr;
            if (!worn && !expired(300)) return;
            phase = Phase::CloseChat;
            return;
        }
        case Phase::CloseChat: {
            CGMChatGump* chat = CGMChatGump::Instance();
            if (chat == nullptr) return;
            qxtest::RightClick(qxtest::ScreenPointOfGump(chat, chat->messagePane->x + 30, chat->messagePane->y + 30));
            waitFrom = pass;
            phase = Phase::WaitClosed;
            return;
        }
        case Phase::WaitClosed:
            NetworkWait();
            closedByRightClick = CGMChatGump::Instance() == nullptr && ServiceGot("/e 17 Ann");
            if (!closedByRightClick && !expired(300)) return;
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        case Phase::Done: return;
        }
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);

    ASSERT_TRUE(chatReach.seen);
    EXPECT_FALSE(chatReach.UnderBar()) << "the chat's title and buttons lie below the menu bar, at y "
                                       << chatReach.rect.top;
    EXPECT_TRUE(chatReach.OnScreen());

    EXPECT_TRUE(ServiceGot("/m 17 Ann need help"));
    EXPECT_EQ(echoed, u"need help") << "the user's line shows as it was typed";
    ASSERT_EQ(paneShot.size(), size_t(16 * 12 * 3));
    EXPECT_TRUE(std::all_of(paneShot.begin(), paneShot.end(), [](uint8_t v) { return v == 0; }))
        << "the pane's black background covers the world behind it";

    EXPECT_TRUE(shirt.found());
    EXPECT_TRUE(pickedUp) << "a press on the worn shirt and a drag take it off, after a click in the chat";
    EXPECT_TRUE(worn) << "dropped on its emptied slot the shirt is worn again";
    EXPECT_TRUE(closedByRightClick) << "a right click closes the chat, which says goodbye";
}

TEST_F(LiveWindowReach, TheCallWindowAndTheRadarOpenInReachAndTheCallMenuLosesNoKeys) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    qxtest::WorldEntry entry;
    enum class Phase {
        Enter,
        Ask,
        WaitCall,
        OpenRadar,
        WaitRadar,
        Menu,
        WaitMenu,
        Type,
        WaitSpeech,
        Done
    } phase = Phase::Enter;
    int pass = 0, waitFrom = 0;
    bool timedOut = false, menuOpened = false, spoken = false;
    Reach callReach, radarReach;
    auto expired = [&](int passes) { return pass > waitFrom + passes; };

    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        qxtest::CapturePresentedFrames();
        switch (phase) {
        case Phase::Enter:
            if (!entry.Drive(
                    [] { return CMenuBarGump::Current() != nullptr && CObjectManager::GetPlayer() != nullptr; }))
                return;
            phase = Phase::Ask;
            return;
        case Phase::Ask:
            qxtest::Type("gmcall");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            waitFrom = pass;
            phase = Phase::WaitCall;
            return;
        case Phase::WaitCall:
            NetworkWait();
            if (GMCallWindow() == nullptr || pass < waitFrom + 3) return;
            callReach.Take(GMCallWindow());
            phase = Phase::OpenRadar;
            return;
        case Phase::OpenRadar: {
            // The menu bar's first button opens the radar.
            const std::vector<CGump*> buttons = MenuBarButtons();
            if (buttons.empty()) return;
            qxtest::Click(qxtest::ScreenPointOfGump(buttons[0], buttons[0]->width / 2, buttons[0]->height / 2));
            waitFrom = pass;
            phase = Phase::WaitRadar;
            return;
        }
        case Phase::WaitRadar: {
            CGump* radar = nullptr;
            for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr && radar == nullptr; g = g->nextSibling)
                if (g->IsRadarGump()) radar = g;
            if (radar == nullptr || pass < waitFrom + 3) return;
            radarReach.Take(radar);
            phase = Phase::Menu;
            return;
        }
        case Phase::Menu: {
            HTMLBox* call = GMCallWindow();
            if (call == nullptr) return;
            // The right click a user gives a window to close it opens the call's tool menu.
            qxtest::RightClick(qxtest::ScreenPointOfGump(call, call->width / 2, call->height / 2));
            waitFrom = pass;
            phase = Phase::WaitMenu;
            return;
        }
        case Phase::WaitMenu:
            menuOpened = CMenuGump::Root() != nullptr;
            if (!menuOpened && !expired(50)) return;
            phase = Phase::Type;
            return;
        case Phase::Type:
            // The user turns to the chat line and says something.
            qxtest::Type("gmchat");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            waitFrom = pass;
            phase = Phase::WaitSpeech;
            return;
        case Phase::WaitSpeech:
            NetworkWait();
            spoken = ShardNoted(0xAD, "says 'gmchat'");
            if (!spoken && !expired(300)) return;
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        case Phase::Done: return;
        }
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);

    ASSERT_TRUE(callReach.seen);
    EXPECT_FALSE(callReach.UnderBar()) << "the call window's top lies below the menu bar, at y " << callReach.rect.top;
    EXPECT_TRUE(callReach.OnScreen());
    ASSERT_TRUE(radarReach.seen);
    EXPECT_FALSE(radarReach.UnderBar()) << "the radar opens below the menu bar, at y " << radarReach.rect.top;
    EXPECT_TRUE(radarReach.OnScreen());

    EXPECT_TRUE(menuOpened) << "a right click on the call window opens its tool menu";
    EXPECT_TRUE(spoken) << "every typed letter reaches the shard";
    EXPECT_FALSE(ShardNoted(0xAD, "says 'hat'"));
    EXPECT_EQ(CMenuGump::Root(), nullptr);
}

}  // namespace
