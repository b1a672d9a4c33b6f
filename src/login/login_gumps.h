// Keeps the gumps of the login road in step with `LoginScreenState`: the road's functions and
// the network handlers change the state; this module makes, shows, hides and deletes the main
// menu with its account login panel and the road's waiting or message box to match, and puts
// the screens on the window before a step that blocks.
#pragma once

#include "login/login_state.h"

class CGump;
class CMainMenuGump;
class CAcctLoginGump;

namespace LoginGumps {

// Starts following the state (the gump manager must be running) and makes what it shows.
void Install();
// Stops following it; the gumps themselves go with the gump manager.
void Uninstall();
bool Installed();

// Brings the gumps in line with the state now.
void Sync();

CMainMenuGump* MainMenu();
CAcctLoginGump* AcctLogin();
// The keyboard goes to the account login gump: its password field (the account field in the
// game-room mode, whose fields start empty). While the road's box is open the box keeps the
// keyboard and hands it there when it closes.
void FocusAcctLogin();
// The box the road shows, or null.
CGump* RoadBox();

// The button (or Enter) of a waiting box: for the road's box the road decides what follows
// (the owner shown again, or every connection ended); returns false for any other box.
bool CloseRoadBox(CGump* box);

// Called by the destructors of the screens.
void Forget(CGump* gump);

}  // namespace LoginGumps
