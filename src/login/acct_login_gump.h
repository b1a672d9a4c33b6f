// The account login panel of the main menu: a framed box with the account name and password
// fields (the password shown masked), the version line, a notice line, the OK button that
// flashes once both fields hold something, and the main menu's button row. Enter and the OK
// button log in, Tab switches fields, Escape rebuilds the main menu.
#pragma once
#include <cstdint>

#include "gumps/gump.h"

class CButtonGump;
class CFramedInputControlGump;
class CInputControlGump;

class CAcctLoginGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::AcctLogin;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kArt = 1040;
    static constexpr int32_t kFrameArt = 5054;  // the 9 pieces of the box
    static constexpr int32_t kLogoArt = 1418;
    static constexpr int32_t kOkArt = 5540;  // 5541 hover, 5542 pressed
    static constexpr int32_t kFieldLength = 16;

    CAcctLoginGump();
    ~CAcctLoginGump() override;

    // The automation layer's entry: both fields are set and redrawn.
    void SetCredentials(const char* account, const char* password);

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleChildChanged(CGump*) override {}
    void HandleChildSelect(CGump*) override {}
    void HandleTab() override;
    void HandleEnter() override;
    void HandleEscape() override;
    void HandleChildClicked(CGump* child) override;
    void Update() override;
    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }

    GumpRef<CButtonGump> okButton;
    GumpRef<CFramedInputControlGump> accountField;
    GumpRef<CFramedInputControlGump> passwordField;
    GumpRef<CGump> rememberControl;  // never made: see ConnectToLoginServer
};

// The patch number the patcher recorded in "verinfo", or -1 (no file, no known build line,
// or a first build line whose number does not parse).
int32_t ReadPatchNumber();
// The version line of the panel: "QX Version <version>" and the patch.
void FormatVersionLine(char* out, size_t size, const char* version, int32_t patch);

// Copies at most 180 characters of `text` into the control and redraws it.
void SetInputControlText(CInputControlGump* control, const char* text);

// The log-in of the panel (OK button and Enter): the fields go to the road, which connects.
void ConnectFromAcctLogin(CGump* panel);
