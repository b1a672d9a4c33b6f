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
    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }

    CAcctLoginGump* acctLogin = nullptr;
    uint32_t reservedA = 0;
    uint32_t reservedB = 0;
};

// Adds the main menu's button row to a gump (the intro button only where the host answers
// IsAcctLoginGump).
void AddMainMenuButtons(CGump* host);

// Whether the ratings board's button belongs on the row: the desktop's language is unknown or
// is English (United States).
bool ShowRatingsButton();

// The settings that hold the addresses of the four pages.
inline constexpr const char* kAccountPageSetting = "AccountWebPage";
inline constexpr const char* kRegistrationPageSetting = "RegistrationWebPage";
inline constexpr const char* kSupportPageSetting = "SupportWebPage";
inline constexpr const char* kRatingsPageSetting = "RatingsWebPage";

// The button actions of the row.
void OpenAccountWebPage(CGump*);
void OpenRegistrationWebPage(CGump*);
void OpenSupportWebPage(CGump*);
void OpenRatingsWebPage(CGump*);
void QuitClientButton(CGump*);
void ShowCredits(CGump*);
void ReplayIntro(CGump*);
