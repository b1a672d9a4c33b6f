// Interrupts from outside (a terminal's Ctrl+C, a service manager's or the session's end, the
// terminal going away) ask the program to end the way the window's close button does, so the
// shutdowns run and the player's files are saved. The handler only notes the signal; the
// message pump (events.h) turns the note into a WM_CLOSE for the window procedure.
#pragma once

namespace qxp {

// Catches SIGINT, SIGTERM and SIGHUP from now on, keeping what was there before; a SIGHUP
// ignored at the start (nohup) stays ignored. False when a handler could not be set (the
// signal then keeps its old meaning).
bool InstallInterruptHandlers();

// Gives the three signals back what they had before InstallInterruptHandlers, and forgets an
// interrupt not yet taken.
void RemoveInterruptHandlers();

// True once after an interrupt arrived (several before one take count as one).
bool TakeInterrupt();

}  // namespace qxp
