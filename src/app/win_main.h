// The program entry: starts every manager in one fixed order, registering each one's
// shutdown on the exit list right after its start, refuses a second copy, opens the main
// window, runs the main loop, releases what it made itself when the quit message arrives,
// and then runs the exit list, so the shutdowns run in the reverse order of the start-ups.
#pragma once
#include <string>
#include <vector>

#include "app/exit_list.h"

// What a start-up step asks for: go on, or end the program with an exit code.
struct StepOutcome {
    bool stop = false;
    int exitCode = 0;
    static StepOutcome Continue() { return {}; }
    static StepOutcome Stop(int code) { return {true, code}; }
};

// One row of the start-up table. A row without a start only registers its exit routine; a row
// without an exit routine has nothing to undo at exit (or is undone by the quit message).
struct StartupStep {
    const char* name;
    StepOutcome (*start)();
    const char* exitName;
    ExitList::Routine exit;
};

// Runs the program; returns its exit code (the quit message's, 0 after a normal close).
int WinMain();

// The rows, in start-up order.
const std::vector<StartupStep>& StartupTable();

// The names of the steps whose start ran in the last WinMain, in order (tests).
const std::vector<std::string>& StartupLog();

// Set by the first exit routine to run; the data cache and the music test it.
bool IsExiting();

// The texts of the refusals.
inline constexpr const char* kAnotherCopyText = "Another copy of QX is already running!";
inline constexpr const char* kAnotherInstanceText = "Another instance of QX is already running.";
inline constexpr const char* kPatcherRunningText = "An instance of QX Patch is already running.";
inline constexpr const char* kNoDisplayText =
    "QX could not open a display. Start it from a desktop session (an X11 or Wayland display "
    "must be available).";

// Forgets the start log and the exiting flag, and releases the instance locks (tests).
void ResetWinMainForTests();
