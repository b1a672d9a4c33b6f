/*
 * Starts child processes with posix_spawnp, waits for them or kills them, and opens web addresses
 * through xdg-open. An address passes CleanWebAddress before it becomes an argument; then it goes
 * either to the launcher set with SetProcessLauncher or to SpawnProcess. A child started with a
 * handle is left to the caller, who reaps it with TerminateProcess or WaitForProcess, while
 * openers go on the gDetached list. The launcher and the list each have their own mutex.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/debug_output.h"

extern char** environ;

namespace qxp {
namespace {

std::mutex gLauncherMutex;
ProcessLauncher gLauncher;

// Openers started for web addresses run on their own; they are collected when they have
// ended, at the next launch, so none is left as a zombie for long.
std::mutex gDetachedMutex;
std::vector<int> gDetached;

void CollectDetached() {
    std::lock_guard<std::mutex> lock(gDetachedMutex);
    for (size_t i = 0; i < gDetached.size();) {
        int status = 0;
        const pid_t r = waitpid(gDetached[i], &status, WNOHANG);
        // Zero means still running. Any other answer, an error included, ends the entry: the last
        // one moves into its place and i stays, so the moved entry is checked too.
        if (r == 0) {
            ++i;
        } else {
            gDetached[i] = gDetached.back();
            gDetached.pop_back();
        }
    }
}

bool IsUrlCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating zero, so a zero byte needs its own refusal.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != 0;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Only s is folded to lower case, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool SpawnProcess(const std::vector<std::string>& argv, ProcessHandle* handle) {
    if (handle) handle->pid = -1;
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to the strings in argv, which outlive the spawn call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Our sockets and files stay ours; the child starts with default signal handling and an
    // empty signal mask whatever this process has set.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so rc and not errno feeds strerror.
    if (rc != 0) {
        const std::string text = "SpawnProcess: cannot start '" + argv[0] + "': " + std::strerror(rc) + "\n";
        DebugOutput(text.c_str());
        return false;
    }
    if (handle) handle->pid = pid;
    return true;
}

bool TerminateProcess(ProcessHandle& handle) {
    if (!handle.valid()) return false;
    kill(handle.pid, SIGKILL);
    int status = 0;
    pid_t r;
    do {
        r = waitpid(handle.pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // Once reaped, the pid may be given to another process, so the handle must forget it.
    handle.pid = -1;
    return r > 0;
}

bool WaitForProcess(ProcessHandle& handle, int& exitCode) {
    exitCode = -1;
    if (!handle.valid()) return false;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(handle.pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    handle.pid = -1;
    if (r <= 0) return false;
    // A child ended by a signal is reported as a shell does it: SIGKILL, number 9, gives 137.
    if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode = 128 + WTERMSIG(status);
    return true;
}

bool CleanWebAddress(std::string_view address, std::string& cleaned) {
    cleaned.clear();
    std::string out;
    out.reserve(address.size());
    for (char c : address)
        if (c != '"') out.push_back(c);
    if (out.size() > kMaxWebAddress) return false;
    size_t hostStart = 0;
    if (StartsWithNoCase(out, "http://"))
        hostStart = 7;
    else if (StartsWithNoCase(out, "https://"))
        hostStart = 8;
    else
        return false;
    if (hostStart >= out.size() || out[hostStart] == '/' || out[hostStart] == '?' || out[hostStart] == '#')
        return false;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (!IsUrlCharacter(c)) return false;
        // An escape needs two hex digits after the percent sign, so an address ending in "%4" is
        // refused.
        if (c == '%' && (i + 2 >= out.size() || !IsHex(out[i + 1]) || !IsHex(out[i + 2]))) return false;
    }
    cleaned = std::move(out);
    return true;
}

bool OpenWebAddress(std::string_view address) {
    std::string cleaned;
    if (!CleanWebAddress(address, cleaned)) {
        DebugOutput("OpenWebAddress: not an http or https address; not opened.\n");
        return false;
    }
    const std::vector<std::string> argv{"xdg-open", cleaned};
    // The launcher is copied under the lock and called after its release, so it may itself call
    // SetProcessLauncher without a deadlock.
    ProcessLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(gLauncherMutex);
        launcher = gLauncher;
    }
    if (launcher) return launcher(argv);
    CollectDetached();
    ProcessHandle handle;
    if (!SpawnProcess(argv, &handle)) return false;
    // Locked only now, since CollectDetached takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(gDetachedMutex);
    gDetached.push_back(handle.pid);
    return true;
}

void SetProcessLauncher(ProcessLauncher launcher) {
    std::lock_guard<std::mutex> lock(gLauncherMutex);
    gLauncher = std::move(launcher);
}

}  // namespace qxp
