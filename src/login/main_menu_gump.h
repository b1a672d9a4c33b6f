// The first screen of the login road: the main menu picture with its row of buttons (account
// and registration pages, support, credits, quit, the intro on the account login panel, the
// ratings board for English desktops), holding the account login panel as its child.
#pragma once
#include <cstdint>

#include "gumps/gump.h"

class CAcctLoginGump;

class CMainMenuGump : public CGump {
public:
    static constexpr int32_t kArt = 5500;
    static constexpr int32_t kTileArt = 3604;
    static constexpr int32_t kTitleArt = 5536;

    // Paints the picture, makes the account login panel (filled from `account` and, when
    // given, `password`) and the button row. The creator adds the menu as a top-level gump.
    CMainMenuGump(const char* account, const char* password);
    ~CMainMenuGump() override;

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleEnter() override;
    void Update() override;
    // The row is not shown while a creation screen lies over the menu.
    void Draw(const ScreenRect& clip) override;
    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }

    GumpRef<CAcctLoginGump> acctLogin;
    uint32_t reservedA = 0;
    uint32_t reservedB = 0;
};

// Which of the row a screen carries: the whole row, or only Quit (the creation screens, whose
// panels and map lie where the rest of the row would).
enum class MenuRow { Whole, QuitOnly };

// Adds the main menu's button row to a gump (the intro button only where the host answers
// IsAcctLoginGump).
void AddMainMenuButtons(CGump* host, MenuRow row = MenuRow::Whole);

// Whether the ratings board's button belongs on the row: the desktop's language is unknown or
// is English (United States).
bool ShowRatingsButton();

// The web pages of the row: each address is a value of the settings store, with a default.
struct MainMenuPages {
    static constexpr const char* kAccountKey = "AccountWebPage";
    static constexpr const char* kAccountDefault = "https://www.example.com/qx/account";
    static constexpr const char* kRegistrationKey = "RegistrationWebPage";
    static constexpr const char* kRegistrationDefault = "https://www.example.com/qx/register";
    static constexpr const char* kSupportKey = "SupportWebPage";
    static constexpr const char* kSupportDefault = "https://www.example.com/qx/support";
    static constexpr const char* kRatingsKey = "RatingsWebPage";
    static constexpr const char* kRatingsDefault = "https://www.example.com/qx/ratings";
};

// The button actions of the row. The web buttons leave full screen and open their page in the
// desktop's browser ("Web browser not found!" when none starts).
void OpenAccountWebPage(CGump*);
void OpenRegistrationWebPage(CGump*);
void OpenSupportWebPage(CGump*);
void OpenRatingsWebPage(CGump*);
void QuitClientButton(CGump*);
void ShowCredits(CGump*);
void ReplayIntro(CGump*);
