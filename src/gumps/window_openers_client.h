// The windows' answer to what the window base asks of them (gumps/window_openers.h).
#pragma once

class WindowOpeners;

WindowOpeners& ClientWindowOpeners();
// Installs ClientWindowOpeners as the base's openers (start-up; programs and tests that run the
// gump manager without the client's ports).
void InstallClientWindowOpeners();
