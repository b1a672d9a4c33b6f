// Starting other programs: an argument vector handed to the program as it is (never through a
// shell), and opening a web address in the desktop's browser.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qxp {

struct ProcessHandle {
    int pid = -1;
    bool valid() const { return pid > 0; }
};

// Starts argv[0] (a path, or a name looked up on PATH) with the arguments argv, without
// waiting for it. The child gets no open descriptor of ours beyond standard input, output and
// error. False when argv is empty or the program could not be started.
bool SpawnProcess(const std::vector<std::string>& argv, ProcessHandle* handle = nullptr);

// Ends the process at once and collects it. False when it had already been collected.
bool TerminateProcess(ProcessHandle& handle);

// Waits for the process to end and collects it; exitCode is its exit status, or 128 plus the
// signal that ended it. False when the handle is not a child of ours.
bool WaitForProcess(ProcessHandle& handle, int& exitCode);

// The form a web address is opened in: an http or https address of printable URL characters.
// Double quotes are left out (they cannot be part of an address); anything else outside the
// URL character set (blanks, control characters, non-ASCII bytes), a bad percent escape, a
// missing host or more than kMaxWebAddress characters makes the address unusable (false).
inline constexpr size_t kMaxWebAddress = 2048;
bool CleanWebAddress(std::string_view address, std::string& cleaned);

// Opens the address with the desktop's opener ("xdg-open" with the address as its only
// argument). False when the address is unusable or the opener could not be started.
bool OpenWebAddress(std::string_view address);

// Replaces how OpenWebAddress starts the opener (tests); nullptr restores SpawnProcess.
using ProcessLauncher = std::function<bool(const std::vector<std::string>& argv)>;
void SetProcessLauncher(ProcessLauncher launcher);

}  // namespace qxp
