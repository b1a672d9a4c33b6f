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
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_messenger.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(90);
constexpr int32_t kShirtLayer = 5;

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
    qxtest::Scenario s;
    bool timedOut = false;
    Reach chatReach;
    std::u16string echoed;
    std::vector<uint8_t> paneShot;
    Point shirt, over;
    bool pickedUp = false, worn = false, closedByRightClick = false;
    // Without a shirt to take off, the steps of the drag stand aside and the chat closes.
    bool noDrag = false;
    auto unlessNoDrag = [&noDrag](qxtest::Wait w) {
        return qxtest::Wait{
            w.what,
            [&noDrag, holds = std::move(w.holds)](const qxtest::StepClock& clock) { return noDrag || holds(clock); },
            w.network};
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the menu bar and the player's shirt", [] {
               const CPlayerMobile* p = CObjectManager::GetPlayer();
               return p != nullptr && CMenuBarGump::Current() != nullptr && p->GetLayerItem(kShirtLayer) != nullptr;
           }));
    s.Step("the messenger's socket",
           qxtest::Network("the chat socket and the service's client",
                           [&] { return IsGMChatSocketConnected() && shard->messenger()->clients() != 0; }),
           [&] { shard->messenger()->Send(testshard::ShardMessenger::kInvite); });
    s.Step("the invitation",
           qxtest::Network("the question box", [] { return FrontNamed("MessengerConfirm") != nullptr; }));
    s.Step("accept",
           qxtest::Passes(3) &&
               qxtest::Until("the box's answer button",
                             [] {  // drawn where the mouse finds it
                                 auto* box = qxtest::WindowAs<CMessengerConfirmGump>(FrontNamed("MessengerConfirm"));
                                 return box != nullptr && box->button(kMessengerAnswer) != nullptr;
                             }),
           [] {
               CButtonGump* yes =
                   qxtest::WindowAs<CMessengerConfirmGump>(FrontNamed("MessengerConfirm"))->button(kMessengerAnswer);
               qxtest::Click(qxtest::ScreenPointOfGump(yes, yes->width / 2, yes->height / 2));
           });
    s.Step("the chat window", qxtest::Network("the chat window, the invitation accepted", [&] {
               return CGMChatGump::Instance() != nullptr && ServiceGot("/i 17 Ann");
           }));
    s.Step("focus the input line", qxtest::Passes(3), [&] {  // drawn at least once: placed
        CGMChatGump* chat = CGMChatGump::Instance();
        chatReach.Take(chat);
        // A click in the input line gives it the keyboard.
        qxtest::Click(qxtest::ScreenPointOfGump(chat, chat->inputLine->x + 20, chat->inputLine->y + 10));
    });
    s.Step("type a line", qxtest::Now(), [] {
        qxtest::Type("need help");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    s.Step("the echo",
           qxtest::Network("the line echoed in the pane",
                           [] { return CGMChatGump::Instance()->messagePane->Lines().size() >= 2; }),
           [&] {
               CGMChatGump* chat = CGMChatGump::Instance();
               const auto& lines = chat->messagePane->Lines();
               if (lines.size() >= 2) echoed = lines.back().text;
               // The pane's top right corner holds no text: only its background.
               const Point corner = qxtest::ScreenPointOfGump(
                   chat, chat->messagePane->x + chat->messagePane->width - 24, chat->messagePane->y + 4);
               qxtest::Presented().part = ScreenRect{corner.x, corner.y, corner.x + 16, corner.y + 12};
               qxp::TranslateMouseMove(5, chatReach.screenHeight - 5);
           });
    s.Step("shoot the pane", qxtest::Passes(4), [&] {
        paneShot = qxtest::Presented().rgb;
        qxtest::Presented().part = ScreenRect{};
    });
    // The menu bar's second button asks for the player's paperdoll.
    s.Step("open the paperdoll", qxtest::Until("the menu bar's buttons", [] { return MenuBarButtons().size() >= 2; }),
           [] {
               CGump* button = MenuBarButtons()[1];
               qxtest::Click(qxtest::ScreenPointOfGump(button, button->width / 2, button->height / 2));
           });
    s.Step("the paperdoll",
           qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }) && qxtest::Passes(3));
    s.Step("press on the shirt", qxtest::Now(), [&] {
        shirt = PointOnLayer(PlayerPaperdoll(), kShirtLayer);
        if (!shirt.found()) {
            noDrag = true;
            return;
        }
        qxtest::Press(shirt);
    });
    // More than 4 pixels from the press.
    s.Step("drag", unlessNoDrag(qxtest::Now()), [&] {
        if (!noDrag) qxp::TranslateMouseMove(shirt.x + 6, shirt.y + 6);
    });
    // The answers of the shard's thread and of the service are awaited for as long as the run
    // may last: a count of passes would end them early on a loaded machine.
    s.Step("the pick-up", unlessNoDrag(qxtest::Network("the shirt taken off and held", [&] {
               pickedUp = ShardNoted(0x07, "taken off") && CDragGump::Current() != nullptr;
               return pickedUp;
           })));
    // Back over the figure, where the emptied slot shows the shirt.
    s.Step("over the slot", unlessNoDrag(qxtest::Now()), [&] {
        if (noDrag) return;
        over = shirt;
        qxp::TranslateMouseMove(over.x, over.y);
    });
    s.Step("drop", unlessNoDrag(qxtest::Passes(3)), [&] {
        if (!noDrag) qxtest::Release(over);
    });
    s.Step("worn", unlessNoDrag(qxtest::Network("the shirt worn again", [&] {
               const CPlayerMobile* p = CObjectManager::GetPlayer();
               worn = ShardNoted(0x13, "layer 5") && p != nullptr && p->GetLayerItem(kShirtLayer) != nullptr;
               return worn;
           })));
    s.Step("close the chat", qxtest::Until("the chat window", [] { return CGMChatGump::Instance() != nullptr; }), [] {
        CGMChatGump* chat = CGMChatGump::Instance();
        qxtest::RightClick(qxtest::ScreenPointOfGump(chat, chat->messagePane->x + 30, chat->messagePane->y + 30));
    });
    s.Step("the chat closed", qxtest::Network("the chat gone, its goodbye said", [&] {
               closedByRightClick = CGMChatGump::Instance() == nullptr && ServiceGot("/e 17 Ann");
               return closedByRightClick;
           }));
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();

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
    qxtest::Scenario s;
    bool timedOut = false, menuOpened = false, spoken = false;
    Reach callReach, radarReach;
    auto radar = []() -> CGump* {
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
            if (g->IsRadarGump()) return g;
        return nullptr;
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the menu bar and the player", [] {
               return CMenuBarGump::Current() != nullptr && CObjectManager::GetPlayer() != nullptr;
           }));
    s.Step("ask for the call window", qxtest::Now(), [] {
        qxtest::Type("gmcall");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    // Each window is read a few passes after it appears (once it has been drawn and placed), not
    // a few passes after it was asked for: on a loaded machine it may come later than that.
    s.Step("the call window", qxtest::Network("the call window", [] { return GMCallWindow() != nullptr; }));
    s.Step("the call window placed", qxtest::Passes(3), [&] {
        if (HTMLBox* call = GMCallWindow()) callReach.Take(call);
    });
    // The menu bar's first button opens the radar.
    s.Step("open the radar", qxtest::Until("the menu bar's buttons", [] { return !MenuBarButtons().empty(); }), [] {
        CGump* button = MenuBarButtons()[0];
        qxtest::Click(qxtest::ScreenPointOfGump(button, button->width / 2, button->height / 2));
    });
    s.Step("the radar", qxtest::Until("the radar", [&] { return radar() != nullptr; }));
    s.Step("the radar placed", qxtest::Passes(3), [&] {
        if (CGump* r = radar()) radarReach.Take(r);
    });
    // The right click a user gives a window to close it opens the call's tool menu.
    s.Step("right click the call window", qxtest::Until("the call window", [] { return GMCallWindow() != nullptr; }),
           [] {
               HTMLBox* call = GMCallWindow();
               qxtest::RightClick(qxtest::ScreenPointOfGump(call, call->width / 2, call->height / 2));
           });
    s.Step("the tool menu", qxtest::Until("the tool menu",
                                          [&] {
                                              menuOpened = CMenuGump::Root() != nullptr;
                                              return menuOpened;
                                          }) ||
                                qxtest::Passes(51));
    // The user turns to the chat line and says something.
    s.Step("type", qxtest::Now(), [] {
        qxtest::Type("gmchat");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    s.Step("the speech", qxtest::Network("the shard hearing the line", [&] {
               spoken = ShardNoted(0xAD, "says 'gmchat'");
               return spoken;
           }));
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();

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
