// The program's exit list: each manager's shutdown is registered right after its start-up,
// and the list runs them in the reverse order of registration when the program ends, through
// the normal exit path too (a fatal report or a refused start-up). Every registration and
// every call is written to a call log that tests read to check the order.
#pragma once
#include <string>
#include <vector>

namespace ExitList {

using Routine = void (*)();

// Appends a routine under a name (the name is what the call log shows). The first
// registration also hooks the list to the process's exit, so std::exit runs it.
void Register(const char* name, Routine routine);

// Runs every registered routine, newest first, and empties the list. A routine that
// registers another while the list runs has it run in the same pass. Safe to call again.
void Run();

// The names registered and not yet run, oldest first.
std::vector<std::string> Pending();

// "register <name>" and "run <name>" entries, in the order they happened.
const std::vector<std::string>& CallLog();
void ClearCallLog();

// Forgets the registered routines without running them (tests).
void ResetForTests();

}  // namespace ExitList
