/*
 * Sorts the command line into one action and then carries it out. Parse only looks at the
 * arguments and prints nothing; Carry does the printing and gives the exit code, with -1 meaning
 * that the game should start. The refused text points into argv or at a literal, so argv must
 * outlive the Parsed value.
 */
#include "app/program_arguments.h"

#include <cstring>

#ifndef QX_VERSION_TEXT
// Used when the build defines no version; a build that does must define it as a string, since
// VersionText returns it as one.
#define QX_VERSION_TEXT "unknown"
#endif

namespace ProgramArguments {

namespace {

constexpr const char* kUsage =
    "Usage: qx [--help | --version]\n"
    "\n"
    "Starts the QX client. It takes no other arguments.\n"
    "\n"
    "The install (the folder of the data files) is the first of these that holds one:\n"
    "  $QX_INSTALL, the settings store's InstallPath, the program's own folder,\n"
    "  $XDG_DATA_HOME/qx/install (~/.local/share/qx/install).\n"
    "Make one with \"qx-mkdata ~/.local/share/qx/install\". The login server is named in the\n"
    "install's login.cfg (LoginServer=host,port). See qx(6).\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// The match is exact and case-sensitive: "--Help" and "--help=1" are both refused.
bool IsHelp(const char* arg) { return std::strcmp(arg, "--help") == 0; }
bool IsVersion(const char* arg) { return std::strcmp(arg, "--version") == 0; }

}  // namespace

Parsed Parse(int argc, const char* const* argv) {
    // An argc of 1 is the program name alone. The empty result keeps the defaults, which mean
    // Start.
    if (argc <= 1 || !argv) return {};
    const char* first = argv[1] ? argv[1] : "";
    if (argc == 2 && IsHelp(first)) return {Action::Help, ""};
    if (argc == 2 && IsVersion(first)) return {Action::Version, ""};
    // The first argument that is neither, else the second (both given together).
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        if (!IsHelp(arg) && !IsVersion(arg)) return {Action::Refuse, arg};
    }
    // Reached only with two or more arguments that are all known ones, so argv[2] is in range: "qx
    // --help --version" is refused naming "--version".
    return {Action::Refuse, argv[2] ? argv[2] : ""};
}

const char* VersionText() { return QX_VERSION_TEXT; }

int Carry(const Parsed& parsed, std::FILE* out, std::FILE* err) {
    switch (parsed.action) {
    case Action::Start: return -1;
    case Action::Help: std::fputs(kUsage, out); return 0;
    case Action::Version: std::fprintf(out, "qx %s\n", VersionText()); return 0;
    case Action::Refuse:
        std::fprintf(err, "qx: unexpected argument '%s'\n\n", parsed.refused);
        std::fputs(kUsage, err);
        return kRefusedExitCode;
    }
    return kRefusedExitCode;
}

}  // namespace ProgramArguments
