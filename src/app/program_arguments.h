// The command line. The game itself takes no arguments; an installed program still answers
// "--help" and "--version" as every program on the system does, and refuses anything else
// rather than starting as if it had not been given.
#pragma once
#include <cstdio>

namespace ProgramArguments {

enum class Action {
    Start,    // no argument: start the game
    Help,     // print the usage, exit 0
    Version,  // print the version, exit 0
    Refuse,   // an argument the program does not know: the usage on the error stream, exit 2
};

inline constexpr int kRefusedExitCode = 2;

struct Parsed {
    Action action = Action::Start;
    const char* refused = "";  // with Refuse: the first argument the program does not take
};

Parsed Parse(int argc, const char* const* argv);

// The version printed by "--version".
const char* VersionText();

// Carries out every action but Start: prints to `out` (help, version) or `err` (refusal) and
// gives the exit code. Start gives -1 and prints nothing.
int Carry(const Parsed& parsed, std::FILE* out, std::FILE* err);

}  // namespace ProgramArguments
