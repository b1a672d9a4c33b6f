/*
 * Turns the login road's state into gumps. A state change reaches OnChange through the
 * ScreensChanged hook and runs Sync, whose SyncOnce compares LoginScreenState with the gumps held
 * in `g` and deletes, builds or shows what differs. A gump that is destroyed reports through
 * Forget, and the button of the road's box comes in through CloseRoadBox; both clear the
 * references in `g` so a later pass does not use a deleted gump. Sync does nothing until Install
 * has run and the gump manager has started.
 */
#include "login/login_gumps.h"

#include "core/app.h"
#include "core/memory_manager.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/gump_simple.h"
#include "gumps/gump_input.h"
#include "login/acct_login_gump.h"
#include "login/igr_sessions.h"
#include "login/char_select_gumps.h"
#include "login/login_redraw.h"
#include "login/main_menu_gump.h"

namespace {

struct State {
    bool installed = false;
    GumpRef<CMainMenuGump> mainMenu;
    GumpRef<CAcctLoginGump> acctLogin;  // the main menu's panel
    GumpRef<CGump> box;
    LoginBox shownBox;            // what `box` shows
    // Reveals a menu asked for again while one is open: CreateMainMenu raises the counter from,
    // say, 3 to 4, and SyncOnce then replaces the menu built at 3.
    uint32_t menuGeneration = 0;  // LoginScreenState().mainMenusBuilt of `mainMenu`
    bool syncing = false;
    bool again = false;
};

State g;

// A difference in any field makes SyncOnce replace the box rather than edit it, so two
// "Connecting... " boxes with different owners count as two boxes.
bool SameBox(const LoginBox& a, const LoginBox& b) {
    return a.open == b.open && a.isMessageBox == b.isMessageBox && a.text == b.text && a.owner == b.owner &&
           a.onClose == b.onClose;
}

// Both menu owners give the login panel, not the menu. Null means no owner, or an owner whose gump
// does not exist now; the box is then made without one.
CGump* OwnerOf(BoxOwner owner) {
    switch (owner) {
    case BoxOwner::MainMenu:
    case BoxOwner::AcctLogin: return g.acctLogin;
    case BoxOwner::CharacterSelection: return CLoginGump::Current();
    case BoxOwner::None: break;
    }
    return nullptr;
}

void DeleteBox() {
    CGump* box = g.box;
    // Cleared before the delete, so code that runs during the destructor finds no road box.
    g.box = nullptr;
    g.shownBox = LoginBox{};
    if (CGump::IsAlive(box)) delete box;
}

void SyncOnce() {
    const LoginScreenStateValues& st = LoginScreenState();

    if (g.mainMenu != nullptr && (!st.mainMenu || g.menuGeneration != st.mainMenusBuilt)) {
        // The box may belong to the menu's panel; it goes first so it never points at it.
        if (g.box != nullptr && OwnerOf(g.shownBox.owner) != nullptr) DeleteBox();
        CMainMenuGump* old = g.mainMenu;
        if (CGump::IsAlive(old)) delete old;  // clears g.mainMenu and g.acctLogin
        // Still needed when the menu was already gone: the delete above is skipped then, and no
        // destructor clears these two.
        g.mainMenu = nullptr;
        g.acctLogin = nullptr;
    }
    if (st.mainMenu && g.mainMenu == nullptr) {
        auto* menu = new CMainMenuGump(st.accountField.c_str(), st.passwordField.c_str());
        g.mainMenu = menu;
        g.acctLogin = menu->acctLogin;
        g.menuGeneration = st.mainMenusBuilt;
        CGumpManager::AddGump(menu, nullptr, 1);
    }
    if (g.acctLogin != nullptr) {
        if (!st.acctLogin) {
            CAcctLoginGump* panel = g.acctLogin;
            if (g.box != nullptr && OwnerOf(g.shownBox.owner) == panel) DeleteBox();
            if (CGump::IsAlive(panel)) delete panel;
            g.acctLogin = nullptr;
            // The menu outlives its panel here, so its own pointer must not keep the deleted gump.
            if (g.mainMenu != nullptr) g.mainMenu->acctLogin = nullptr;
        } else {
            g.acctLogin->visible = st.acctLoginVisible;
        }
    }

    // Held() also lets through a reference whose gump was deleted elsewhere. DeleteBox then only
    // clears it, and the box is built again below if the state still wants one.
    if (g.box.Held() && (!CGump::IsAlive(g.box) || !SameBox(g.shownBox, st.box))) DeleteBox();
    if (st.box.open && g.box == nullptr) {
        CGump* owner = OwnerOf(st.box.owner);
        const bool disconnects = st.box.onClose == BoxClose::DisconnectAll;
        if (st.box.isMessageBox) {
            g.box = CGumpManager::MessageBox(st.box.text.c_str(), owner, true, disconnects, false);
        } else {
            auto* box = new CWaitingGump(-1, -1, st.box.text.c_str(), owner, true, true, disconnects, false);
            CGumpManager::AddGump(box, nullptr, 1);
            g.box = box;
        }
        g.shownBox = st.box;
    }
}

void OnChange(LoginScreens::ScreenChange change) {
    LoginRedraw::NoteActivity();
    // Runs before the cases below so that they find the new gumps: DrawNow must paint a waiting
    // box that this very call may have made.
    LoginGumps::Sync();
    switch (change) {
    case LoginScreens::ScreenChange::Screens: break;
    case LoginScreens::ScreenChange::Credentials:
        if (g.acctLogin != nullptr) {
            const LoginScreenStateValues& st = LoginScreenState();
            // New texts do not change mainMenusBuilt, so Sync keeps the panel as it is and its
            // fields have to be filled here.
            g.acctLogin->SetCredentials(st.accountField.c_str(), st.passwordField.c_str());
        }
        break;
    case LoginScreens::ScreenChange::CloseAll:
        if (CGumpManager::IsStarted()) CGumpManager::CloseAllGumps();
        // The road's screens were already gone; whatever else was open went just now.
        if (g.box.Held() && !CGump::IsAlive(g.box)) {
            g.box = nullptr;
            g.shownBox = LoginBox{};
        }
        break;
    case LoginScreens::ScreenChange::DrawNow:
        if (CGumpManager::IsStarted())
            CGumpManager::DrawAllGumps(ScreenRect{0, 0, WindowWidth(), WindowHeight()}, true);
        break;
    }
}

}  // namespace

namespace LoginGumps {

void Install() {
    g.installed = true;
    LoginRedraw::Reset();
    LoginScreens::ScreensChanged = &OnChange;
    Sync();
}

void Uninstall() {
    // A hook that someone else has installed since then stays in place.
    if (LoginScreens::ScreensChanged == &OnChange) LoginScreens::ScreensChanged = nullptr;
    g = State{};
}

bool Installed() { return g.installed; }

void Sync() {
    if (!g.installed || !CGumpManager::IsStarted()) return;
    // A gump made or deleted here may change the state again: the pass then runs once more.
    if (g.syncing) {
        g.again = true;
        return;
    }
    g.syncing = true;
    // Four passes bound the loop when each one changes the state again; a pass without a nested
    // Sync ends it early.
    for (int pass = 0; pass < 4; ++pass) {
        g.again = false;
        SyncOnce();
        if (!g.again) break;
    }
    g.syncing = false;
}

CMainMenuGump* MainMenu() { return g.mainMenu; }
CAcctLoginGump* AcctLogin() { return g.acctLogin; }
CGump* RoadBox() { return g.box; }

void FocusAcctLogin() {
    CAcctLoginGump* panel = g.acctLogin;
    if (!CGump::IsAlive(panel)) return;
    CGump* field = IsIGREnabled() ? panel->accountField : panel->passwordField;
    if (field == nullptr) return;
    if (g.box != nullptr && CGump::IsAlive(g.box) && g.box->IsWaitingGump()) {
        GumpAs<CWaitingGump>(g.box)->previousFocus = field;
        return;
    }
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(field);
}

bool CloseRoadBox(CGump* box) {
    // The null test matters: with no road box open, g.box is null too and would match a null
    // argument.
    if (box == nullptr || box != g.box) return false;
    // The road's box reference goes first, so the road's own close cannot delete the box
    // whose button is running; it is deleted here at the end.
    g.box = nullptr;
    g.shownBox = LoginBox{};
    LoginScreens::CloseWaitingGump();
    // The road's close may already have deleted the box, since a DisconnectAll box leads to
    // CloseAllGumps; hence the check.
    if (CGump::IsAlive(box)) delete box;
    return true;
}

void Forget(CGump* gump) {
    if (gump == nullptr) return;
    if (gump == g.mainMenu) g.mainMenu = nullptr;
    if (gump == g.acctLogin) {
        g.acctLogin = nullptr;
        if (CGump::IsAlive(g.mainMenu)) g.mainMenu->acctLogin = nullptr;
    }
    if (gump == g.box) {
        g.box = nullptr;
        g.shownBox = LoginBox{};
    }
}

}  // namespace LoginGumps
