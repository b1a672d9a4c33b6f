// The paperdoll and the status sheet as the running client shows them: the whole program starts
// on a generated install (SDL's dummy video driver), logs in to the loopback test shard through
// the window procedure, pulls a mobile's status bar out of the world, opens the player's paperdoll
// from the menu bar, the status sheet from the paperdoll's status button, toggles a stat lock and
// double-clicks the backpack on the paperdoll, which opens as a window; the worn shirt is dragged
// off the figure into it and a spare one from it onto the figure, which the player then wears.
// Everything is read back through the real windows and the shard's log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "app/app.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"
#include "graphics/picking.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/running_client.h"
#include "testshard/shard_world.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint32_t kBackpack = testshard::ShardWorld::kBackpack;
constexpr uint32_t kGuard = testshard::ShardWorld::kGuard;
constexpr uint32_t kShirt = testshard::ShardWorld::kBackpackShirt;
constexpr uint32_t kWornShirt = 0x40000302;  // what the shard dresses the player in
constexpr int32_t kShirtLayer = 5;

// A window point where the world shows the mobile, or false.
bool PointOnMobile(uint32_t serial, int32_t& wx, int32_t& wy) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    if (o == nullptr) return false;
    const ScreenRect r = o->ScreenRectOf();
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; x += 2) {
            if (PickObjectAtScreenPoint(x, y, PickLand::Ignore) != o) continue;
            wx = x + GameAreaOffsetX();
            wy = y + GameAreaOffsetY();
            return true;
        }
    return false;
}

// The last presented frame, as RGB rows for the golden images.
struct Presented {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    size_t count = 0;
};
Presented g_presented;

void CapturePresented(const ScreenRect&) {
    BackBuffer& bb = TheBackBuffer();
    g_presented.width = bb.Width();
    g_presented.height = bb.Height();
    g_presented.pixels.resize(size_t(bb.Width()) * size_t(bb.Height()));
    for (int32_t y = 0; y < bb.Height(); ++y)
        for (int32_t x = 0; x < bb.Width(); ++x)
            g_presented.pixels[size_t(y) * size_t(bb.Width()) + size_t(x)] = *bb.PixelAt(x, y);
    ++g_presented.count;
    ::PresentBackBuffer();
}

std::vector<uint8_t> PresentedRgb(const ScreenRect& r) {
    std::vector<uint8_t> rgb;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint16_t p = g_presented.pixels[size_t(y) * size_t(g_presented.width) + size_t(x)];
            const int r5 = (p >> 10) & 31, g5 = (p >> 5) & 31, b5 = p & 31;
            rgb.push_back(uint8_t(r5 << 3));
            rgb.push_back(uint8_t(g5 << 3));
            rgb.push_back(uint8_t(b5 << 3));
        }
    return rgb;
}

ScreenRect ScreenRectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    const int32_t w = g->minimized ? g->minimizedWidth : g->width;
    const int32_t h = g->minimized ? g->minimizedHeight : g->height;
    return ScreenRect{sx, sy, sx + w, sy + h};
}

void Click(int32_t x, int32_t y) {
    qxp::TranslateMouseMove(x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, true, x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, false, x, y);
}

void ClickCentre(CGump* g) {
    const ScreenRect r = ScreenRectOf(g);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return static_cast<CPaperdollGump*>(g);
    return nullptr;
}

// A window point over the contained item in its container's window, or false.
bool PointInWindow(CContainerGump* window, const CObj* item, int32_t& wx, int32_t& wy) {
    for (int32_t y = 0; y < window->height; ++y)
        for (int32_t x = 0; x < window->width; ++x)
            if (window->ItemAt(x, y) == item) {
                wx = x;
                wy = y;
                window->GumpToScreenCoords(wx, wy);
                return true;
            }
    return false;
}

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return static_cast<CButtonGump*>(c);
    return nullptr;
}

class LivePaperdoll : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
    }

    bool ShardNoted(uint8_t id, const std::string& note) const {
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.game && m.id == id && m.note == note) return true;
        return false;
    }
};

TEST_F(LivePaperdoll, StatusBarPaperdollStatusSheetLocksAndBackpack) {
    qxtest::DummySdlVideo video;
    qxtest::LoginChoices choices;
    enum class Phase {
        TypeLogin,
        WaitWorld,
        Pull,
        PullMove,
        PullRelease,
        WaitPulled,
        WaitPaperdoll,
        WaitStatus,
        WaitLock,
        Shot,
        WaitUse,
        WaitBackpack,
        TakeOffDrag,
        TakeOffOverPack,
        TakeOffDrop,
        WaitTakenOff,
        DragShirt,
        OverFigure,
        DropShirt,
        WaitWorn,
        Done
    };
    Phase phase = Phase::TypeLogin;
    int pass = 0;
    size_t settleFrom = 0;
    bool timedOut = false;
    bool paperdollOpened = false, backpackUsed = false, lockSent = false;
    std::string statusName;
    uint16_t statusStrength = 0, statusGold = 0;
    uint8_t lockState = 0;
    int32_t backpackLayer = -2;
    std::vector<uint8_t> dollShot, sheetShot;
    int32_t pullX = 0, pullY = 0, pulledWaits = 0;
    bool guardBarPulled = false, guardBarSmall = false;
    bool backpackOpened = false, takenOff = false, shirtWorn = false, slotHandedOver = false;
    int32_t shirtX = 0, shirtY = 0, figureX = 0, figureY = 0, packX = 0, packY = 0;
    uint32_t playerSerial = 0;
    ScreenRect dollRect{}, sheetRect{};

    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        BackBufferPresentHook() = &CapturePresented;
        switch (phase) {
        case Phase::TypeLogin:
            if (pass < 5) return;
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            phase = Phase::WaitWorld;
            return;
        case Phase::WaitWorld: {
            if (choices.Drive()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            if (!CApp::state().inWorld || CMenuBarGump::Current() == nullptr || player == nullptr ||
                player->GetLayerItem(CPaperdollGump::kBackpackLayer) == nullptr)
                return;
            settleFrom = g_presented.count;
            phase = Phase::Pull;
            return;
        }
        case Phase::Pull:
            // A press on the guard in the world, dragged away, pulls out its status bar.
            if (g_presented.count < settleFrom + 5) return;
            if (!PointOnMobile(kGuard, pullX, pullY)) return;
            qxp::TranslateMouseMove(pullX, pullY);
            qxp::TranslateMouseButton(qxp::MouseButton::Left, true, pullX, pullY);
            phase = Phase::PullMove;
            return;
        case Phase::PullMove:
            qxp::TranslateMouseMove(pullX + 12, pullY + 12);
            settleFrom = size_t(pass);
            phase = Phase::PullRelease;
            return;
        case Phase::PullRelease:
            // The drag notices come with the mouse manager's ticks: let a few pass.
            if (size_t(pass) < settleFrom + 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                qxp::TranslateMouseMove(pullX + 12 + (pass & 1), pullY + 12);
                return;
            }
            qxp::TranslateMouseMove(pullX + 30, pullY + 20);
            qxp::TranslateMouseButton(qxp::MouseButton::Left, false, pullX + 30, pullY + 20);
            phase = Phase::WaitPulled;
            return;
        case Phase::WaitPulled: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CStatusGump* bar = CStatusGump::FindBySerial(kGuard);
            if (bar == nullptr || !ShardNoted(0x34, "status " + std::to_string(kGuard))) {
                if (++pulledWaits > 2000) {
                    qxp::PostQuitMessage(1);
                    phase = Phase::Done;
                }
                return;
            }
            guardBarPulled = true;
            guardBarSmall = bar->minimized;
            // The bar's second button asks for the player's own paperdoll (children are kept
            // front first, the last added first).
            std::vector<CGump*> buttons;
            for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
            if (buttons.size() < 2) return;
            ClickCentre(buttons[1]);
            phase = Phase::WaitPaperdoll;
            return;
        }
        case Phase::WaitPaperdoll: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CPaperdollGump* doll = PlayerPaperdoll();
            if (doll == nullptr) return;
            if (!paperdollOpened) settleFrom = g_presented.count;
            paperdollOpened = true;
            if (g_presented.count < settleFrom + 3) return;
            // The paperdoll alone, before the status sheet opens beside it.
            dollRect = ScreenRectOf(doll).Intersect(ScreenRect{0, 0, g_presented.width, g_presented.height});
            dollShot = PresentedRgb(dollRect);
            CButtonGump* status = ChildButtonWithArt(doll, 2027);
            if (status == nullptr) {
                qxp::PostQuitMessage(1);
                phase = Phase::Done;
                return;
            }
            ClickCentre(status);
            phase = Phase::WaitStatus;
            return;
        }
        case Phase::WaitStatus: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            CStatusGump* sheet = player ? CStatusGump::FindBySerial(player->serial) : nullptr;
            if (sheet == nullptr || sheet->record.name[0] == 0 || sheet->lockButtons[0] == nullptr ||
                !sheet->lockButtons[0]->visible)
                return;
            statusName = sheet->record.name;
            statusStrength = sheet->record.strength;
            statusGold = static_cast<uint16_t>(sheet->record.gold);
            ClickCentre(sheet->lockButtons[0]);
            phase = Phase::WaitLock;
            return;
        }
        case Phase::WaitLock: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!ShardNoted(0xBF, "stat lock strength -> 1")) return;
            lockSent = true;
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            if (CStatusGump* sheet = player ? CStatusGump::FindBySerial(player->serial) : nullptr)
                lockState = sheet->locks[0];
            // Rest the pointer where no button is hovered, then let a few frames pass.
            qxp::TranslateMouseMove(5, 470);
            settleFrom = g_presented.count;
            phase = Phase::Shot;
            return;
        }
        case Phase::Shot: {
            if (g_presented.count < settleFrom + 5) return;
            CPaperdollGump* doll = PlayerPaperdoll();
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            CStatusGump* sheet = player ? CStatusGump::FindBySerial(player->serial) : nullptr;
            if (doll == nullptr || sheet == nullptr) {
                qxp::PostQuitMessage(1);
                phase = Phase::Done;
                return;
            }
            const ScreenRect open = ScreenRectOf(doll);
            sheetRect = ScreenRectOf(sheet).Intersect(ScreenRect{0, 0, g_presented.width, g_presented.height});
            sheetShot = PresentedRgb(sheetRect);
            // The backpack's picture hangs at the figure's right: a double click on it.
            const int32_t bx = open.left + CPaperdollGump::kBackpackX + 148;
            const int32_t by = open.top + CPaperdollGump::kPictureY + 100;
            backpackLayer = doll->LayerAt(bx - open.left, by - open.top, true);
            Click(bx, by);
            Click(bx, by);
            phase = Phase::WaitUse;
            return;
        }
        case Phase::WaitUse:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!ShardNoted(0x06, "use " + std::to_string(kBackpack))) return;
            backpackUsed = true;
            phase = Phase::WaitBackpack;
            return;
        case Phase::WaitBackpack: {
            // The shard answers with the backpack's window and contents.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CContainerGump* window = ContainerGumpOf(CObjectManager::FindObject(kBackpack));
            CDynamicObj* shirt = CObjectManager::FindObject(kShirt);
            CPaperdollGump* doll = PlayerPaperdoll();
            if (window == nullptr || shirt == nullptr || doll == nullptr ||
                !PointInWindow(window, shirt, shirtX, shirtY))
                return;
            backpackOpened = true;
            // The shirt slot is taken: first the worn shirt comes off the figure into the pack.
            const ScreenRect open = ScreenRectOf(doll);
            figureX = -1;
            for (int32_t y = 0; y < doll->height && figureX < 0; y += 2)
                for (int32_t x = 0; x < doll->width; x += 2)
                    if (doll->LayerAt(x, y, false) == kShirtLayer &&
                        CGumpManager::GetGumpAt(open.left + x, open.top + y, nullptr, true) == doll) {
                        figureX = open.left + x;
                        figureY = open.top + y;
                        break;
                    }
            if (figureX < 0) {
                qxp::PostQuitMessage(1);
                phase = Phase::Done;
                return;
            }
            qxp::TranslateMouseMove(figureX, figureY);
            qxp::TranslateMouseButton(qxp::MouseButton::Left, true, figureX, figureY);
            phase = Phase::TakeOffDrag;
            return;
        }
        case Phase::TakeOffDrag:
            qxp::TranslateMouseMove(figureX + 6, figureY + 6);
            phase = Phase::TakeOffOverPack;
            return;
        case Phase::TakeOffOverPack: {
            CContainerGump* window = ContainerGumpOf(CObjectManager::FindObject(kBackpack));
            if (CDragGump::Current() == nullptr || window == nullptr) return;
            // Still over the figure: the emptied slot shows the shirt.
            if (CPaperdollGump* doll = PlayerPaperdoll())
                slotHandedOver = CDragGump::Current()->hoverPaperdoll == doll && doll->shownLayer == kShirtLayer;
            // An empty spot of the pack's item area.
            packX = -1;
            for (int32_t y = window->height / 2; y < window->height && packX < 0; y += 4)
                for (int32_t x = window->width / 2; x < window->width; x += 4) {
                    int32_t sx = x, sy = y;
                    window->GumpToScreenCoords(sx, sy);
                    if (window->ItemAt(x, y) == nullptr &&
                        CGumpManager::GetGumpAt(sx, sy, CDragGump::Current(), true) == window) {
                        packX = sx;
                        packY = sy;
                        break;
                    }
                }
            if (packX < 0) {
                qxp::PostQuitMessage(1);
                phase = Phase::Done;
                return;
            }
            qxp::TranslateMouseMove(packX, packY);
            settleFrom = g_presented.count;
            phase = Phase::TakeOffDrop;
            return;
        }
        case Phase::TakeOffDrop:
            if (g_presented.count < settleFrom + 2) return;
            qxp::TranslateMouseButton(qxp::MouseButton::Left, false, packX, packY);
            phase = Phase::WaitTakenOff;
            return;
        case Phase::WaitTakenOff: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            CDynamicObj* old = CObjectManager::FindObject(kWornShirt);
            if (player == nullptr || player->GetLayerItem(kShirtLayer) != nullptr || old == nullptr ||
                old->container != CObjectManager::FindObject(kBackpack))
                return;
            takenOff = true;
            CContainerGump* window = ContainerGumpOf(CObjectManager::FindObject(kBackpack));
            CDynamicObj* shirt = CObjectManager::FindObject(kShirt);
            if (window == nullptr || shirt == nullptr || !PointInWindow(window, shirt, shirtX, shirtY)) return;
            qxp::TranslateMouseMove(shirtX, shirtY);
            qxp::TranslateMouseButton(qxp::MouseButton::Left, true, shirtX, shirtY);
            phase = Phase::DragShirt;
            return;
        }
        case Phase::DragShirt:
            // More than 4 pixels with the button held picks the shirt up.
            qxp::TranslateMouseMove(shirtX + 6, shirtY + 6);
            phase = Phase::OverFigure;
            return;
        case Phase::OverFigure:
            if (CDragGump::Current() == nullptr || PlayerPaperdoll() == nullptr) return;
            // Over the figure where the old shirt was.
            shirtX = figureX;
            shirtY = figureY;
            qxp::TranslateMouseMove(shirtX, shirtY);
            settleFrom = g_presented.count;
            phase = Phase::DropShirt;
            return;
        case Phase::DropShirt:
            if (g_presented.count < settleFrom + 2) return;  // the shirt followed the mouse
            qxp::TranslateMouseButton(qxp::MouseButton::Left, false, shirtX, shirtY);
            phase = Phase::WaitWorn;
            return;
        case Phase::WaitWorn: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            const CDynamicObj* worn = player ? player->GetLayerItem(kShirtLayer) : nullptr;
            if (worn == nullptr || worn->serial != kShirt) return;
            shirtWorn = true;
            playerSerial = player->serial;
            phase = Phase::Done;
            qxp::PostQuitMessage(0);
            return;
        }
        case Phase::Done: return;
        }
    });

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(guardBarPulled) << "a mobile dragged out of the world brings its status bar";
    EXPECT_TRUE(guardBarSmall);
    EXPECT_TRUE(paperdollOpened);
    EXPECT_EQ(statusName, "Tessa");
    EXPECT_EQ(statusStrength, 40);
    EXPECT_EQ(statusGold, 100);
    EXPECT_TRUE(lockSent);
    EXPECT_EQ(lockState, 1);
    EXPECT_EQ(backpackLayer, CPaperdollGump::kBackpackLayer);
    EXPECT_TRUE(backpackUsed);
    EXPECT_TRUE(backpackOpened) << "the backpack opens as a window holding the shard's items";
    EXPECT_TRUE(slotHandedOver) << "the paperdoll the shirt came off shows it in its emptied slot";
    EXPECT_TRUE(takenOff) << "the worn shirt dragged off the figure into the backpack";
    EXPECT_TRUE(shirtWorn) << "the shirt dropped on the figure is worn, as the shard answered";
    char wear[64];
    std::snprintf(wear, sizeof wear, "wear %08X layer %d on %08X", kShirt, kShirtLayer, playerSerial);
    EXPECT_TRUE(ShardNoted(0x13, wear)) << wear;
    char intoPack[64];
    std::snprintf(intoPack, sizeof intoPack, "drop %08X amount 1 at ", kWornShirt);
    bool dropped = false;
    for (const testshard::LoggedMessage& m : shard->Log())
        dropped |= m.game && m.id == 0x08 && m.note.rfind(intoPack, 0) == 0 &&
                   m.note.find("container 40000200: into the backpack") != std::string::npos;
    EXPECT_TRUE(dropped) << "the worn shirt went into the backpack";
    EXPECT_TRUE(ShardSaw(0x34));
    if (!dollShot.empty())
        qxgfxtest::ExpectGoldenRgb("live_paperdoll.png", dollRect.Width(), dollRect.Height(), dollShot);
    if (!sheetShot.empty())
        qxgfxtest::ExpectGoldenRgb("live_status_sheet.png", sheetRect.Width(), sheetRect.Height(), sheetShot);
}

}  // namespace
