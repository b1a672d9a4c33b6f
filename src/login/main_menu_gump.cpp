#include "login/main_menu_gump.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "gumps/text_manager.h"
#include "core/language_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "gumps/web_browser.h"
#include "graphics/dirty_rects.h"
#include "graphics/display.h"
#include "graphics/graphic_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/gump_input.h"
#include "login/acct_login_gump.h"
#include "login/creation_gumps.h"
#include "login/credits_roll.h"
#include "login/igr_sessions.h"
#include "login/login_gumps.h"
#include "login/login_state.h"
#include "login/video_gump.h"
#include "platform/settings_store.h"
#include "platform/window.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

struct RowButton {
    int32_t x, y;
    int32_t normal, pressed, hover;
    ButtonCallback action;
    int32_t tooltip;
    enum class When { Always, AcctLoginOnly, Ratings } when;
};

// The row, in the order the buttons are made.
constexpr RowButton kRow[] = {
    {14, 146, 5519, 5521, 5520, &OpenAccountWebPage, 100000, RowButton::When::Always},
    {555, 4, 5513, 5515, 5514, &QuitClientButton, 100011, RowButton::When::Always},
    {14, 205, 5522, 5524, 5523, &OpenRegistrationWebPage, 100001, RowButton::When::Always},
    {14, 354, 5525, 5527, 5526, &OpenSupportWebPage, 100002, RowButton::When::Always},
    {14, 306, 5510, 5512, 5511, &ReplayIntro, 100005, RowButton::When::AcctLoginOnly},
    {14, 330, 5507, 5509, 5508, &ShowCredits, 100006, RowButton::When::Always},
    {19, 392, 9013, 9013, 9013, &OpenRatingsWebPage, CGump::kNoTooltip, RowButton::When::Ratings},
};

// Opens the page whose address the settings store keeps under `key` (the default when it keeps
// none), leaving full screen first so the browser can be seen.
void OpenSettingPage(const char* key, const char* fallback) {
    const std::optional<std::string> stored = qxp::SettingsStore::Get(key);
    const std::string address = stored && !stored->empty() ? *stored : std::string(fallback);
    LeaveFullScreen();
    OpenWebBrowser(address.c_str());
}

// The login screens are laid out for 640 x 480 whatever size the world had: the window, the
// layout size and the back buffer go back to it, full screen is entered again at that size.
void ResetScreenForLogin() {
    SetGameAreaOffset(0, 0);
    qxp::SetClientSize(kWidth, kHeight);
    GraphicManager::SetResolution(kWidth, kHeight);
    InvalidateScreen();
    if (Options().fullScreen) {
        SwitchToWindowedMode();
        SwitchToFullScreenMode();
    }
    CGumpManager::CreateGumpDC();
    qxp::SetWindowPosition(0, 0);
    qxp::SetClientSize(kWidth, kHeight);
    InvalidateScreen();
}

bool IsRowButton(CGump* gump) {
    if (gump == nullptr || !gump->IsButtonGump()) return false;
    for (const RowButton& b : kRow)
        if (gump->artId == b.normal) return true;
    return false;
}

}  // namespace

bool ShowRatingsButton() {
    // The desktop's language stands in for the profile value the design reads.
    const char* code = LanguageManager::getUserLanguageCodeString();
    if (code == nullptr || code[0] == 0) return true;
    if (std::strlen(code) < 3) return false;
    return std::tolower(static_cast<unsigned char>(code[0])) == 'e' &&
           std::tolower(static_cast<unsigned char>(code[1])) == 'n' &&
           std::tolower(static_cast<unsigned char>(code[2])) == 'u';
}

void AddMainMenuButtons(CGump* host, MenuRow row) {
    if (host == nullptr) return;
    for (const RowButton& b : kRow) {
        if (row == MenuRow::QuitOnly && b.action != &QuitClientButton) continue;
        if (b.when == RowButton::When::AcctLoginOnly && !host->IsAcctLoginGump()) continue;
        if (b.when == RowButton::When::Ratings && !ShowRatingsButton()) continue;
        auto* button = new CButtonGump(b.x, b.y, nullptr, kPushButton, 0, b.action, b.normal, b.pressed, false);
        button->hoverArt = b.hover;
        CGumpManager::AddGump(button, host, 1);
        button->tooltipTextNumber = b.tooltip;
    }
}

void OpenAccountWebPage(CGump*) { OpenSettingPage(MainMenuPages::kAccountKey, MainMenuPages::kAccountDefault); }
void OpenRegistrationWebPage(CGump*) {
    // In a game room the room's own page stands in for the registration page.
    if (IsIGREnabled() && !IGRPageAddress().empty()) {
        LeaveFullScreen();
        OpenWebBrowser(IGRPageAddress().c_str());
        return;
    }
    OpenSettingPage(MainMenuPages::kRegistrationKey, MainMenuPages::kRegistrationDefault);
}
void OpenSupportWebPage(CGump*) { OpenSettingPage(MainMenuPages::kSupportKey, MainMenuPages::kSupportDefault); }
void OpenRatingsWebPage(CGump*) { OpenSettingPage(MainMenuPages::kRatingsKey, MainMenuPages::kRatingsDefault); }
void QuitClientButton(CGump*) { LoginScreens::QuitClient(); }
void ShowCredits(CGump*) {
    bool closed = false;
    {
        CreditsRoll roll;
        roll.Play();
        closed = roll.WindowClosed();
    }
    // Closing the window during the roll ends the program, through the normal shutdown.
    if (closed) LoginScreens::QuitClient(1);
}
// The intro from the main menu ends back on this menu, its login panel taking the keyboard.
void ReplayIntro(CGump*) {
    LoginScreens::LeaveForIntro();
    new CIntroVideoGump(CVideoGump::kLastVideo);
}

CMainMenuGump::CMainMenuGump(const char* account, const char* password) {
    Init();
    ResetScreenForLogin();
    nameTag = "MainMenu gump";
    artId = kArt;
    x = normalX = minimizedX = 0;
    y = normalY = minimizedY = 0;
    width = kWidth;
    height = kHeight;
    stride = kWidth;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(kWidth, kHeight, "dumb frame0");
    if (frames[0] != nullptr) {
        uint16_t* pixels = PixelBlockPixels(frames[0]);
        DrawTiled(kTileArt, frames[0]);
        DrawGumpArt(&SpanCopyTransparent, kArt, 0, 0, pixels, kWidth, kHeight);
        DrawGumpArt(&SpanCopyTransparent, kTitleArt, 0, 4, pixels, kWidth, kHeight);
    }

    acctLogin = new CAcctLoginGump;
    if (account != nullptr && account[0] != 0) SetInputControlText(acctLogin->accountField, account);
    if (password != nullptr && password[0] != 0) SetInputControlText(acctLogin->passwordField, password);
    CGumpManager::AddGump(acctLogin, this, 1);

    AddMainMenuButtons(this);
}

CMainMenuGump::~CMainMenuGump() {
    LoginGumps::Forget(this);
    acctLogin = nullptr;
}

bool CMainMenuGump::HitTest(int32_t px, int32_t py) {
    return visible && px >= 0 && py >= 0 && px < width && py < height;
}

void CMainMenuGump::OnLButtonDown(int32_t, int32_t) { BringToFront(false); }
void CMainMenuGump::OnLButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CMainMenuGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CMainMenuGump::HandleMouseMove(int32_t, int32_t) { MouseManager::SetCursor(MouseManager::kPlainPointer); }

void CMainMenuGump::HandleEnter() {
    if (acctLogin != nullptr && IsValid(acctLogin, "login", __LINE__)) ConnectFromAcctLogin(acctLogin);
}

void CMainMenuGump::Draw(const ScreenRect& clip) {
    // A creation screen covers the menu and takes every click; its panels and map lie where the
    // row is, so the row neither shows through nor waits under it.
    const bool rowShown = !CreationUnderWay();
    for (CGump* c = firstChild; c != nullptr; c = c->nextSibling)
        if (IsRowButton(c)) c->visible = rowShown;
    CGump::Draw(clip);
}

void CMainMenuGump::Update() {
    GumpWalk walk(firstChild);
    while (CGump* child = walk.Next()) {
        if (!IsValid(child, "login", __LINE__)) break;
        child->Update();
    }
}
