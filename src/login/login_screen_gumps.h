// Where the login road meets its two choosing screens: the server list screen (with the ping
// monitor that measures the listed servers) and the character selection screen. The login road
// keeps its state in LoginScreenState; these open, refresh and close the screens' gumps when the
// gump layer runs, and wire the screens' buttons to the login road's steps.
#pragma once
#include <vector>

#include "login/login_state.h"
#include "login/server_list.h"

struct ServerListValues;

// The server list as the server list screen reads it.
std::vector<ServerColumns> ServerColumnsOf(const ServerListValues& list);

// Starts the ping monitor with a target per named server, opens the server list screen and
// returns true; false (and nothing started) when the gump layer is not running.
bool OpenServerListScreen();
// The older combined list of a login server: a modal choice list of the servers owned by the
// main menu, sorted by time zone; a chosen row goes to the login road's server choice. False
// when the gump layer is not running.
bool OpenServerChoiceScreen();
// The shard choice list while it is open (tests).
class CScrollChoiceGump;
CScrollChoiceGump* ServerChoiceScreen();
// Deletes the screen (or the choice list) when it exists (which stops the ping monitor), and
// stops any monitor left.
void CloseServerListScreen();

// Opens the character selection screen with the characters listed; false when the gump layer
// is not running.
bool OpenCharacterSelectionScreen(const std::vector<LoginCharacterEntry>& characters);
void CloseCharacterSelectionScreen();
// The server listed the characters again (after a delete): the screen shows the new list.
void RefreshCharacterSelectionScreen(const std::vector<LoginCharacterEntry>& characters);
// The server refused a delete: the screen's wait ends.
void EndCharacterDeleteWait();
