/*
 * Builds and runs the account login screen: a drawn background with labels, two text fields, the
 * OK button and the main menu buttons as its children. The OK button and Enter both end in
 * ConnectFromAcctLogin, which stores the field texts as credentials and then starts the
 * connection. Tab and clicks move the highlight between the two fields, and Update lets OK flash
 * once both hold text. The version label comes from ReadPatchNumber through FormatVersionLine,
 * where -1 stands for an unknown patch.
 */
#include "login/acct_login_gump.h"

#include <cstdio>
#include <cstring>

#include "core/file_manager.h"
#include "core/version_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "login/igr_sessions.h"
#include "login/login_gumps.h"
#include "login/login_state.h"
#include "login/main_menu_gump.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr uint16_t kLabelHue = 847;
constexpr uint16_t kNoticeHue = 1153;
constexpr int32_t kSetTextLimit = 180;

// The notice of the publisher under the fields.
constexpr const char* kNoticeText = "Never tell anyone your password.";

// Makes a fixed text out of an input control. The host takes it as a child, so it goes when the
// host's children go and callers need not keep the pointer.
CInputControlGump* AddLabel(CGump* host, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t font, uint16_t hue,
                            const char* text, int32_t tooltip) {
    auto* label = new CInputControlGump(x, y, host, w, h, kInputSelect, 16, font, hue, false, false, false);
    label->numberValue = 0;
    label->readOnly = false;
    // A label shows its whole text; the maximum only bounds what a user may type.
    std::snprintf(label->text, sizeof label->text, "%s", text ? text : "");
    label->tooltipTextNumber = tooltip;
    CGumpManager::AddGump(label, host, 1);
    label->Redraw();
    return label;
}

// The look and the password flag are set before the first Redraw, so that the first picture
// already follows them.
CFramedInputControlGump* AddField(CGump* host, int32_t y, uint8_t topMargin, bool password, int32_t tooltip) {
    auto* field = new CFramedInputControlGump(328, y, host, 210, 30, kInputText, CAcctLoginGump::kFieldLength, 5,
                                              kLabelHue, true, false, false);
    field->iconArt = -1;
    field->leftMargin = 7;
    field->topMargin = topMargin;
    field->highlightHue = 35;
    field->hoverHue = 696;
    field->password = password;
    field->Redraw();
    CGumpManager::AddGump(field, host, 1);
    field->tooltipTextNumber = tooltip;
    return field;
}

// The number after "<identifier> " at the start of `line`, or -1.
int32_t ParsePatchLine(const char* line, const char* identifier) {
    // For "Win32_QXEF" the format becomes "Win32_QXEF %d", so the line "Win32_QXEF 12" gives 12.
    // The longest identifier has 20 characters and needs 24 bytes with " %d" and the end mark; a
    // longer one must still fit in 40.
    char format[40];
    std::snprintf(format, sizeof format, "%s %%d", identifier);
    int value = -1;
    // The format is made of the fixed identifiers above, never of file text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (std::sscanf(line, format, &value) != 1) value = -1;
#pragma GCC diagnostic pop
    return value;
}

}  // namespace

// Gives -1 when the file cannot be opened, no line starts with a known build name, or the matching
// line has no number. The first matching line ends the search even if its number cannot be read.
int32_t ReadPatchNumber() {
    // Order matters, since only the start of a line is compared: a _FanEvent name must stand
    // before its shorter form. Otherwise "Win32_KRV3D_FanEvent 7" would match "Win32_KRV3D", the
    // number would be looked for at "_FanEvent", and the result would be -1.
    static constexpr const char* kBuilds[] = {
        "Win32_SOV3D", "Win32_SOV2D", "Win32_KRV3D_FanEvent", "Win32_KRV3D",      "Win32_KRV2D_FanEvent",
        "Win32_KRV2D", "Win32_QXEF",  "Win32_QX_Opal",        "Win32_client_555",
    };
    FILE* file = FileManager::open("verinfo", "r");
    if (file == nullptr) return -1;
    int32_t patch = -1;
    char line[128];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
        for (const char* build : kBuilds) {
            if (std::strncmp(line, build, std::strlen(build)) != 0) continue;
            patch = ParsePatchLine(line, build);
            found = true;
            break;
        }
    }
    FileManager::close(file);
    return patch;
}

// Patch 3 of version "1.2" gives "QX Version 1.2 (Patch 3)". A text too long for size is cut and
// still ended.
void FormatVersionLine(char* out, size_t size, const char* version, int32_t patch) {
    if (patch != -1)
        std::snprintf(out, size, "QX Version %s (Patch %d)", version ? version : "", patch);
    else
        std::snprintf(out, size, "QX Version %s (Patch Unknown)", version ? version : "");
}

// Null text empties the control, and longer text is cut to its first 180 characters; the extra
// byte of the buffer holds the end mark.
void SetInputControlText(CInputControlGump* control, const char* text) {
    if (control == nullptr) return;
    char cut[kSetTextLimit + 1];
    std::snprintf(cut, sizeof cut, "%s", text ? text : "");
    control->SetText(cut);
    control->Redraw();
}

// Any panel other than the account login screen is ignored. A missing field counts as empty text,
// and empty fields do not stop the attempt here.
void ConnectFromAcctLogin(CGump* panel) {
    if (panel == nullptr || !panel->IsAcctLoginGump()) return;
    auto* gump = GumpAs<CAcctLoginGump>(panel);
    LoginScreens::SetCredentials(gump->accountField ? gump->accountField->GetText() : "",
                                 gump->passwordField ? gump->passwordField->GetText() : "");
    // Takes no arguments, so the credentials have to be stored before it is called.
    LoginScreens::ConnectToLoginServer();
}

CAcctLoginGump::CAcctLoginGump() {
    Init();
    nameTag = "AcctLogin gump";
    artId = kArt;
    tooltipTextNumber = -1;
    x = normalX = minimizedX = 0;
    y = normalY = minimizedY = 0;
    width = kWidth;
    height = kHeight;
    stride = kWidth;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(kWidth, kHeight, "framedata for CAcctLoginGump");
    // If the pixel block could not be had, only the background is missing; the labels, fields and
    // buttons are still made.
    if (frames[0] != nullptr) {
        DrawResizeFrame(128, 288, 451, 157, kFrameArt, frames[0], FrameOrnaments::None);
        DrawGumpArt(&SpanCopyTransparent, kLogoArt, 286, 45, PixelBlockPixels(frames[0]), kWidth, kHeight);
    }

    AddLabel(this, 250, 303, 320, 30, 2, kLabelHue, "Log in to Tessaly", -1);
    CInputControlGump* notice = AddLabel(this, 200, 453, 360, 30, 6, kNoticeHue, kNoticeText, kNoTooltip);
    (void)notice;
    char version[160];
    FormatVersionLine(version, sizeof version, CVersionManager::GetVersionString(), ReadPatchNumber());
    AddLabel(this, 200, 419, 360, 30, 9, kLabelHue, version, -1);
    AddLabel(this, 180, 343, 160, 30, 2, kLabelHue, "Account Name", -1);
    accountField = AddField(this, 343, 0, false, 100009);
    AddLabel(this, 180, 383, 140, 30, 2, kLabelHue, "Password", -1);
    passwordField = AddField(this, 383, 2, true, 100010);

    // A game-room client starts with empty fields, so the account name is typed first.
    CGumpManager::KillFocus();
    // Outside a game room the password field gets the focus, ready for an account name filled in
    // through SetCredentials.
    CGumpManager::SetFocus(IsIGREnabled() ? accountField : passwordField);

    // The three pictures follow one another from kOkArt: normal, then hover at +1, then pressed at
    // +2.
    auto* ok = new CButtonGump(610, 445, nullptr, kPushButton, 0, &ConnectFromAcctLogin, kOkArt, kOkArt + 2, false);
    ok->hoverArt = kOkArt + 1;
    CGumpManager::AddGump(ok, this, 1);
    ok->tooltipTextNumber = 100008;
    ok->flashPeriod = 12;
    ok->flashLength = 6;
    okButton = ok;

    AddMainMenuButtons(this);
}

// Deleting a field that was never made is harmless, as delete accepts null. okButton is only
// cleared, because the button is a child and is deleted by the base part.
CAcctLoginGump::~CAcctLoginGump() {
    LoginGumps::Forget(this);
    // The fields go before the frame; the other children go with the base part.
    delete accountField;
    accountField = nullptr;
    delete passwordField;
    passwordField = nullptr;
    delete rememberControl;
    rememberControl = nullptr;
    okButton = nullptr;
}

void CAcctLoginGump::SetCredentials(const char* account, const char* password) {
    SetInputControlText(accountField, account);
    SetInputControlText(passwordField, password);
}

bool CAcctLoginGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CAcctLoginGump::OnLButtonDown(int32_t, int32_t) { BringToFront(false); }
void CAcctLoginGump::OnLButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CAcctLoginGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }

// Swaps the focus between the two fields. With the focus elsewhere it is put back where it was,
// and neither highlight changes.
void CAcctLoginGump::HandleTab() {
    // Read before KillFocus, which would otherwise lose which field Tab was pressed in.
    CGump* focus = CGumpManager::GetFocusGump();
    BringToFront(false);
    CGumpManager::KillFocus();
    CFramedInputControlGump* from = nullptr;
    CFramedInputControlGump* to = nullptr;
    if (focus != nullptr && focus == accountField) {
        from = accountField;
        to = passwordField;
    } else if (focus != nullptr && focus == passwordField) {
        from = passwordField;
        to = accountField;
    }
    if (from != nullptr && to != nullptr) {
        // The field being left is redrawn at once; the one being entered is redrawn at the end,
        // after it has the focus.
        from->highlight = false;
        from->Redraw();
        to->highlight = true;
        // The focus is dropped above and set anew here, so the field entered is the one that now
        // receives the keys.
        CGumpManager::SetFocus(to);
    } else if (CGump::IsAlive(focus)) {
        // Neither field had it: the focus stays where it was.
        CGumpManager::SetFocus(focus);
    }
    // Asks again instead of using `to`, so that a restored input control outside the two fields is
    // redrawn as well.
    CGump* now = CGumpManager::GetFocusGump();
    if (now != nullptr && now->IsInputControlGump()) GumpAs<CInputControlGump>(now)->Redraw();
}

void CAcctLoginGump::HandleEnter() { ConnectFromAcctLogin(this); }

void CAcctLoginGump::HandleEscape() { LoginScreens::ReturnToMainMenu(); }

// A click on the field already highlighted changes nothing, which spares both redraws. Only the
// highlight is handled here, not the keyboard focus.
void CAcctLoginGump::HandleChildClicked(CGump* child) {
    if (child == nullptr || !child->IsInputControlGump()) return;
    if (GumpAs<CInputControlGump>(child)->highlight) return;
    const bool account = child == accountField;
    // Both flags are set before either field is redrawn, so the two never carry the highlight
    // together in the pictures.
    if (accountField != nullptr) accountField->highlight = account;
    if (passwordField != nullptr) passwordField->highlight = !account;
    if (accountField != nullptr) accountField->Redraw();
    if (passwordField != nullptr) passwordField->Redraw();
}

void CAcctLoginGump::Update() {
    if (okButton != nullptr) {
        // One empty field is enough to turn the flash off: an account name with no password gives
        // flashArt 0. The lengths are read again on each call, so clearing a field stops the flash
        // at the next Update.
        const bool both = accountField != nullptr && passwordField != nullptr && accountField->TextLength() > 0 &&
                          passwordField->TextLength() > 0;
        okButton->flashArt = both ? kOkArt + 1 : 0;
    }
    GumpWalk walk(firstChild);
    while (CGump* child = walk.Next()) {
        // A child that fails the check ends the walk for this round, and the children after it
        // wait for the next Update.
        if (!IsValid(child, "login", __LINE__)) break;
        child->Update();
    }
}
