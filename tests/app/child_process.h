// Programs of the build run as a player runs them: a child process with its own arguments and
// environment, its output streams kept in files, waited for with a time limit.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qxtest {

// The environment of this process with some names set or removed; the child gets exactly this.
class ChildEnvironment {
public:
    ChildEnvironment() {
        for (char** e = environ; e && *e; ++e) {
            const std::string entry = *e;
            const size_t eq = entry.find('=');
            if (eq != std::string::npos) values_[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    ChildEnvironment& set(const std::string& name, const std::string& value) {
        values_[name] = value;
        return *this;
    }
    ChildEnvironment& unset(const std::string& name) {
        values_.erase(name);
        return *this;
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& [name, value] : values_) out.push_back(name + "=" + value);
        return out;
    }

private:
    std::map<std::string, std::string> values_;
};

// A child process; its standard output and error go to files in `folder`.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const ChildEnvironment& env, const std::filesystem::path& folder,
                 const std::string& name)
        : out_(folder / (name + ".out")), err_(folder / (name + ".err")) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const std::vector<std::string> entries = env.entries();
        std::vector<char*> envp;
        for (const std::string& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // True while the child runs (and has not been waited for).
    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            Finish(status);
            return false;
        }
        return true;
    }
    // Waits for the end up to `limit`; the exit code, or -1 when it did not end (it is then
    // killed) or ended by a signal.
    int Wait(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                Stop();
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exitCode_;
    }
    // Ends a running child (SIGTERM, then SIGKILL after a while).
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 250 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            Finish(status);
        }
    }

    std::string Out() const { return Slurp(out_); }
    std::string Err() const { return Slurp(err_); }

private:
    void Finish(int status) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }
    static std::string Slurp(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path out_, err_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

// Runs a program to its end (at most `limit`); its exit code, with its output streams.
struct ChildResult {
    int exitCode = -1;
    std::string out, err;
};
inline ChildResult RunChild(const std::vector<std::string>& argv, const ChildEnvironment& env,
                            const std::filesystem::path& folder, const std::string& name,
                            std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    ChildProcess child(argv, env, folder, name);
    ChildResult result;
    if (!child.Started()) return result;
    result.exitCode = child.Wait(limit);
    result.out = child.Out();
    result.err = child.Err();
    return result;
}

}  // namespace qxtest
