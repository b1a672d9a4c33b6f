// Process entry: answers the command line, then hands over to the program entry of the
// application core.
#include <cstdio>

#include "app/program_arguments.h"
#include "app/win_main.h"

int main(int argc, char** argv) {
    const ProgramArguments::Parsed parsed = ProgramArguments::Parse(argc, argv);
    if (parsed.action != ProgramArguments::Action::Start) return ProgramArguments::Carry(parsed, stdout, stderr);
    return WinMain();
}
