// The login road as a player walks it: the whole program starts on a generated install (SDL's
// dummy video driver), the main menu and its account login panel are on the screen with the
// install's account name filled in and the cursor in the password field, the password is typed
// through the window procedure's key path (key-down and character messages posted to the
// platform's queue), Enter logs in, and the client reaches the world of the loopback test shard,
// which logs the client's messages in their order.
#include <gtest/gtest.h>

#include "login/char_select_gumps.h"
#include "login/server_list_gump.h"
#include "login/video_gump.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "core/config.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/settings_files.h"
#include "app/win_main.h"
#include "core/char_data.h"
#include "graphics/back_buffer.h"
#include "graphics/font_manager.h"
#include "world/mobile_draw.h"
#include "world/transparency_circle.h"
#include "gumps/map_gump.h"
#include "support/golden_image.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "login/igr_save_gump.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "graphics/display.h"
#include "login/acct_login_gump.h"
#include "login/login_gumps.h"
#include "login/login_state.h"
#include "login/main_menu_gump.h"
#include "mkdata/shard_defaults.h"
#include "mkdata/world_layout.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/running_client.h"
#include "testshard/test_shard.h"
#include "world/map_manager.h"

namespace {

// A network wait bound: the shard answers on loopback within milliseconds.
constexpr auto kRoadLimit = std::chrono::seconds(20);

using qxtest::PostKey;
using qxtest::Type;

class LoginThroughTheWindow : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        o.serverStoredSettings = serverStoredSettings;
        o.account = mkdata::kTestShardAccount;
        StartShard(o, 60000, LoginFile::KeepGenerated);
        if (HasFatalFailure()) return;
        // The generated login file names the shard's account.
        std::ifstream in(install.path() / "login.cfg", std::ios::binary);
        const std::string login((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_NE(login.find(std::string("AcctID=") + mkdata::kTestShardAccount + "\r\n"), std::string::npos);
    }

    // One pass of the login road with the install's account name: the password is typed once
    // the login panel shows, then the server and character choices are made. True once the
    // client is in the world and the shard has seen its 0xBF sub-command 15.
    bool LogInPass() {
        CAcctLoginGump* panel = LoginGumps::AcctLogin();
        // The panel takes keys once the start videos are over (a key over a video ends it).
        if (!passwordTyped && panel && panel->visible && CVideoGump::Current() == nullptr) {
            Type("secret");
            PostKey(qxp::VK_RETURN, u'\r');
            passwordTyped = true;
            return false;
        }
        if (choices.Drive()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
        return CApp::session().inWorld && ShardSaw(0xBF, 15);
    }

    // Whether the shard's character list asks for server-stored settings.
    bool serverStoredSettings = false;
    bool passwordTyped = false;
    qxtest::LoginChoices choices;
};

struct Observed {
    bool menuShown = false;
    bool passwordHadFocus = false;
    std::string accountShown;  // what the account field held when the menu opened
    bool fieldsTyped = false;
    std::string accountTyped;
    std::string passwordShown;  // as the field paints it
    bool okFlashing = false;
    bool boxWhileWaiting = false;
    bool inWorld = false;
    bool menuGoneInWorld = false;
    int32_t centreX = -1, centreY = -1;
    bool timedOut = false;
};

TEST_F(LoginThroughTheWindow, TypingThePasswordReachesTheWorld) {
    qxtest::DummySdlVideo sdl;
    Observed seen;
    int pass = 0;
    bool typed = false;
    const int exitCode = RunProgram(kRoadLimit, seen.timedOut, [&] {
        ++pass;
        CAcctLoginGump* panel = LoginGumps::AcctLogin();
        if (!typed && pass == 5) {
            seen.menuShown = LoginGumps::MainMenu() != nullptr && panel != nullptr && panel->visible;
            seen.passwordHadFocus = panel && CGumpManager::GetFocusGump() == panel->passwordField;
            if (panel) seen.accountShown = panel->accountField->GetText();
            // The account name is there already: only the password is typed.
            Type("secret");
            typed = true;
            return;
        }
        if (typed && !seen.fieldsTyped && panel && panel->passwordField->TextLength() == 6) {
            seen.fieldsTyped = true;
            seen.accountTyped = panel->accountField->GetText();
            seen.okFlashing = panel->okButton->flashArt == CAcctLoginGump::kOkArt + 1;
            PostKey(qxp::VK_RETURN, u'\r');
            return;
        }
        if (seen.fieldsTyped && !seen.inWorld) {
            if (LoginGumps::RoadBox() != nullptr) seen.boxWhileWaiting = true;
            // The server list and character selection are driven by the mouse in their own
            // road test; here they take their preselected entries, as their buttons would.
            if (choices.Drive()) return;
            // Waiting for the shard: a network wait, not a timer.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (CApp::session().inWorld && ShardSaw(0xBF, 15)) {
                seen.inWorld = true;
                seen.menuGoneInWorld = LoginGumps::MainMenu() == nullptr && LoginGumps::AcctLogin() == nullptr &&
                                       LoginGumps::RoadBox() == nullptr;
                seen.centreX = MapManager::GetCenterX();
                seen.centreY = MapManager::GetCenterY();
                qxp::PostQuitMessage(0);
            }
        }
    });

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen.menuShown);
    EXPECT_TRUE(seen.passwordHadFocus);
    EXPECT_EQ(seen.accountShown, mkdata::kTestShardAccount);
    EXPECT_TRUE(seen.fieldsTyped);
    EXPECT_EQ(seen.accountTyped, mkdata::kTestShardAccount);
    EXPECT_TRUE(seen.okFlashing);
    EXPECT_TRUE(choices.serverChosen());
    EXPECT_TRUE(choices.characterPlayed());
    EXPECT_TRUE(seen.inWorld);
    EXPECT_TRUE(seen.menuGoneInWorld);
    EXPECT_EQ(seen.centreX, mkdata::world::kStartX);
    EXPECT_EQ(seen.centreY, mkdata::world::kStartY);

    // The shard saw the road in order: account login, server choice, game login, play, and
    // after the login confirmation the session reports.
    std::vector<uint8_t> road;
    for (const auto& m : shard->Log())
        if (m.id == 0x80 || m.id == 0xA0 || m.id == 0x91 || m.id == 0x5D) road.push_back(m.id);
    EXPECT_EQ(road, (std::vector<uint8_t>{0x80, 0xA0, 0x91, 0x5D}));
    const std::vector<uint8_t> after = GameIdsAfterConfirmation();
    const auto at = [&](uint8_t id) { return std::find(after.begin(), after.end(), id) - after.begin(); };
    ASSERT_LT(at(0x34), static_cast<long>(after.size()));
    EXPECT_LT(at(0x34), at(0xBD));
    EXPECT_LT(at(0xBD), at(0xBF));
    // Nothing the shard logged holds the password.
    for (const auto& m : shard->Log()) EXPECT_EQ(m.note.find("secret"), std::string::npos) << m.note;
    EXPECT_TRUE(RunningManagers::List().empty());
}

// Logging in and then closing the window in the world: the window procedure takes WM_CLOSE and
// runs the quit of the session. With server-stored settings the changed settings file goes up
// (0xD0), the logout request (0xD1) waits for the server's answer, and only then does the
// client say goodbye (0x01) and end; without them it says goodbye and ends at once.
class QuitFromTheWorld : public LoginThroughTheWindow, public testing::WithParamInterface<bool> {
protected:
    QuitFromTheWorld() { serverStoredSettings = GetParam(); }
};

TEST_P(QuitFromTheWorld, ClosingTheWindowLogsOutThroughTheServer) {
    qxtest::DummySdlVideo sdl;
    bool timedOut = false, entered = false, closed = false;
    bool waitedForServer = false;  // the client was still running after its logout request
    bool sawSaveBox = false;       // the wait box stood, modal, while the server stored the settings
    const int exitCode = RunProgram(kRoadLimit, timedOut, [&] {
        if (!entered) {
            if (!LogInPass()) return;
            entered = true;
            // The player changed a setting that the server keeps.
            install.write("Desktop/common/qx.cfg", std::string("Sound=off\r\n"));
            qxp::PostMessage(qxp::WM_CLOSE, 0, 0);
            closed = true;
            return;
        }
        if (closed && ShardSaw(0xD1)) waitedForServer = true;
        if (closed && CIGR_SaveGump::Current() != nullptr && CGumpManager::GetModalGump() == CIGR_SaveGump::Current())
            sawSaveBox = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    // The goodbye left just before the client ended; the shard's thread may not have read it yet.
    const auto goodbyeBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!shard->goodbye() && std::chrono::steady_clock::now() < goodbyeBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop = true;
    thread.join();

    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(entered);
    EXPECT_EQ(exitCode, 0);
    // What the shard heard after the window was closed, in order.
    std::vector<uint8_t> ids;
    for (const uint8_t id : GameIdsAfterConfirmation())
        if (id == 0xD0 || id == 0xD1 || id == 0x01) ids.push_back(id);
    if (GetParam()) {
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), 0xD0);
        ids.erase(std::remove(ids.begin(), ids.end(), 0xD0), ids.end());
        EXPECT_EQ(ids, (std::vector<uint8_t>{0xD1, 0x01}));
        EXPECT_TRUE(waitedForServer);
        EXPECT_TRUE(sawSaveBox);
    } else {
        EXPECT_EQ(ids, (std::vector<uint8_t>{0x01}));
        EXPECT_FALSE(sawSaveBox);
    }
    EXPECT_EQ(CIGR_SaveGump::Current(), nullptr);
    EXPECT_TRUE(shard->goodbye());
    EXPECT_TRUE(RunningManagers::List().empty());
}

INSTANTIATE_TEST_SUITE_P(StoredSettings, QuitFromTheWorld, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "OnTheServer" : "Local"; });

// The shard drops the game connection while the player is in the world: the session ends in a
// fresh main menu with the "Connection lost" box, and the client keeps running.
TEST_F(LoginThroughTheWindow, ALostConnectionInTheWorldReturnsToTheMainMenu) {
    qxtest::DummySdlVideo sdl;
    bool timedOut = false, entered = false, backAtMenu = false;
    std::string boxText;
    const int exitCode = RunProgram(kRoadLimit, timedOut, [&] {
        if (!entered) {
            if (!LogInPass()) return;
            entered = true;
            shard->DropGameConnections();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!CApp::session().inWorld && LoginGumps::MainMenu() != nullptr && LoginGumps::RoadBox() != nullptr) {
            backAtMenu = true;
            boxText = LoginScreenState().box.text;
            qxp::PostQuitMessage(0);
        }
    });

    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(backAtMenu);
    EXPECT_EQ(boxText, "Connection lost");
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(RunningManagers::List().empty());
}

}  // namespace

// Golden images of the login screens as a newcomer meets them, taken from the presented frames
// of the real start-up: the refusal box after a wrong password, the server list and character
// selection (with the stored-settings box). Every text stays inside its frame.
namespace {

// The last presented frame as 8-bit RGB rows.
struct PresentedFrame {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
PresentedFrame g_presented;

void CapturePresented(const ScreenRect&) {
    BackBuffer& bb = TheBackBuffer();
    g_presented.width = bb.Width();
    g_presented.height = bb.Height();
    g_presented.rgb.clear();
    for (int32_t y = 0; y < bb.Height(); ++y)
        for (int32_t x = 0; x < bb.Width(); ++x) {
            const uint16_t p = *bb.PixelAt(x, y);
            g_presented.rgb.push_back(uint8_t(((p >> 10) & 31) << 3));
            g_presented.rgb.push_back(uint8_t(((p >> 5) & 31) << 3));
            g_presented.rgb.push_back(uint8_t((p & 31) << 3));
        }
    ::PresentBackBuffer();
}

std::vector<uint8_t> Crop(const PresentedFrame& f, const ScreenRect& r) {
    std::vector<uint8_t> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
        out.insert(out.end(), f.rgb.begin() + (size_t(y) * size_t(f.width) + size_t(r.left)) * 3,
                   f.rgb.begin() + (size_t(y) * size_t(f.width) + size_t(r.right)) * 3);
    return out;
}

// Compares a part of a presented frame with its golden image; writes the image when missing.
void ExpectGoldenPart(const char* name, const PresentedFrame& f, const ScreenRect& r) {
    ASSERT_EQ(f.rgb.size(), size_t(f.width) * size_t(f.height) * 3) << name;
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= f.width && r.bottom <= f.height) << name;
    const std::vector<uint8_t> got = Crop(f, r);
    const std::filesystem::path path = std::filesystem::path(QX_TEST_DATA_DIR) / "golden" / name;
    if (!std::filesystem::exists(path)) {
        const std::vector<uint8_t> png = qxgfxtest::EncodePng(r.Width(), r.Height(), got);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ADD_FAILURE() << "wrote the golden image " << path << "; check it by eye and run again";
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> want;
    ASSERT_TRUE(qxgfxtest::DecodePng(png, r.Width(), r.Height(), &want)) << path;
    size_t differing = 0;
    for (size_t i = 0; i < want.size(); ++i) differing += want[i] != got[i];
    EXPECT_EQ(differing, 0u) << name;
}

class LoginScreensAsShown : public LoginThroughTheWindow {
protected:
    LoginScreensAsShown() { serverStoredSettings = true; }
};

TEST_F(LoginScreensAsShown, TextsStayInsideTheirFrames) {
    qxtest::DummySdlVideo sdl;
    enum class Step { Menu, Refused, Retry, Servers, Characters, Done } step = Step::Menu;
    int settled = 0;
    bool timedOut = false;
    PresentedFrame refusal, servers, characters;
    CGump* refusalBox = nullptr;
    ScreenRect refusalRect{};
    RunProgram(kRoadLimit, timedOut, [&] {
        BackBufferPresentHook() = &CapturePresented;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        CAcctLoginGump* panel = LoginGumps::AcctLogin();
        // A screen counts as shown after a few presented frames.
        const auto shown = [&](bool there) {
            settled = there ? settled + 1 : 0;
            if (settled < 5) return false;
            settled = 0;
            return true;
        };
        switch (step) {
        case Step::Menu:
            if (shown(panel && panel->visible)) {
                Type("wrong");
                PostKey(qxp::VK_RETURN, u'\r');
                step = Step::Refused;
            }
            break;
        case Step::Refused:
            if (shown(LoginScreenState().box.isMessageBox && LoginGumps::RoadBox() != nullptr)) {
                refusal = g_presented;
                refusalBox = LoginGumps::RoadBox();
                refusalRect = ScreenRect{refusalBox->x, refusalBox->y, refusalBox->x + refusalBox->width,
                                         refusalBox->y + refusalBox->height};
                PostKey(qxp::VK_RETURN, u'\r');
                step = Step::Retry;
            }
            break;
        case Step::Retry:
            if (shown(panel && panel->visible && !LoginScreenState().box.open)) {
                for (int i = 0; i < 5; ++i) PostKey(qxp::VK_BACK, 8);
                Type("secret");
                PostKey(qxp::VK_RETURN, u'\r');
                step = Step::Servers;
            }
            break;
        case Step::Servers:
            if (shown(CServerListGump::Current() != nullptr)) {
                servers = g_presented;
                CServerListGump::Current()->ChooseSelectedServer();
                step = Step::Characters;
            }
            break;
        case Step::Characters:
            if (shown(CLoginGump::Current() != nullptr)) {
                characters = g_presented;
                qxp::PostQuitMessage(0);
                step = Step::Done;
            }
            break;
        case Step::Done: break;
        }
    });
    ASSERT_FALSE(timedOut);
    ASSERT_EQ(step, Step::Done);

    // The refusal box: its whole text above the button, inside the frame.
    ExpectGoldenPart("login_refusal_box.png", refusal, refusalRect);
    // The server list without its ping figures (the shard answers the probes at its own pace):
    // headers, names, the caption and the preselected name beside the last-server button.
    ExpectGoldenPart("login_server_list.png", servers, ScreenRect{140, 60, 400, 470});
    // Character selection with the readable selected slot and the stored-settings box.
    ExpectGoldenPart("login_character_list.png", characters, ScreenRect{150, 60, 520, 450});
    EXPECT_TRUE(RunningManagers::List().empty());
}

// Entering the world applies the character's own settings: the login confirmation's
// follow-up (0x55) switches to the world display, which reads the character's "qx.cfg" again
// and hands each setting to its owner.
TEST_F(LoginThroughTheWindow, EnteringTheWorldAppliesTheCharacterSettings) {
    qxtest::DummySdlVideo sdl;
    const std::string copy = "Desktop/tester/QX Test Shard/Tessa/qx.cfg";
    install.write(copy, "HighlightColorFriend=321\r\nShadedFonts=on\r\nCircleTransRadius=90\r\n");
    struct {
        bool timedOut = false, applied = false;
        std::string copyPath;
        bool shaded = false, resizeAllowed = false, mapShown = false;
        int32_t radius = 0, centreX = 0, centreY = 0;
    } seen;
    int pass = 0;
    const int exitCode = RunProgram(kRoadLimit, seen.timedOut, [&] {
        if (++pass == 5) {
            // The account name comes filled in from the install's configuration.
            Type("secret");
            PostKey(qxp::VK_RETURN, u'\r');
            return;
        }
        if (choices.Drive()) return;
        // Waiting for the shard: a network wait, not a timer.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (CApp::session().inWorld && GetNotorietyHue(2) == 321) {
            seen.applied = true;
            seen.copyPath = CharacterCopyPath(kMainConfigFile);
            seen.shaded = FontManager::ShadedFonts();
            seen.radius = TransparencyCircle::radius;
            seen.centreX = TransparencyCircle::centreX;
            seen.centreY = TransparencyCircle::centreY;
            seen.resizeAllowed = WindowResizeAllowed();
            seen.mapShown = CMapGump::Instance() != nullptr && CMapGump::Instance()->visible;
            qxp::PostQuitMessage(0);
        }
    });
    TransparencyCircle::Reset();

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(seen.applied);
    EXPECT_EQ(seen.copyPath, copy);
    EXPECT_TRUE(seen.shaded);
    EXPECT_EQ(seen.radius, 90);
    EXPECT_EQ(seen.centreX, 320);
    EXPECT_EQ(seen.centreY, 235);
    EXPECT_TRUE(seen.resizeAllowed);
    EXPECT_TRUE(seen.mapShown);
    EXPECT_TRUE(RunningManagers::List().empty());
}

}  // namespace
