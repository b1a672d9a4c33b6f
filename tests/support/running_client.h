// The whole program run by a test: WinMain() on a generated install, optionally against the
// loopback test shard on its own thread, with input typed through the platform's message queue
// as the keyboard gives it.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/lock_folder_fixture.h"
#include "support/fake_clock.h"
#include "support/temp_install.h"
#include "testshard/test_shard.h"

namespace qxtest {

// Sets an environment variable (nullptr: removes it) for the life of the object, then puts back
// what was there before.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The program opens a real window, on SDL's dummy driver.
struct DummySdlVideo {
    ScopedEnv video{"QX_VIDEO", "sdl"};
    ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
};

// Puts the program-wide state that a run of WinMain() leaves behind back as a fresh process
// has it, so the next run starts from the beginning.
void ResetProgramState();

// A key as the keyboard gives it: the key-down message, then its character when it has one,
// then the key-up.
void PostKey(uint32_t vk, char16_t character);
// Letters, digits and punctuation, one key each (lower-case letters on their upper-case keys).
void Type(const char* text);
// From the login panel's password field: Tab to the account field, the account, Tab back to
// the password field, the password. Enter is left to the caller.
void TypeAccountAndPassword(const char* account, const char* password);

// The login road's choices: the server list and the character selection take their preselected
// entries, as their buttons would (their mouse road has its own test). Each is made once per
// login: the screens stay up until the shard answers, and choosing again would send the request
// again.
class LoginChoices {
public:
    // Makes the choice the screen on show waits for; true when it made one this pass.
    bool Drive();
    // Before the next login.
    void Reset() { serverChosen_ = characterPlayed_ = false; }
    bool serverChosen() const { return serverChosen_; }
    bool characterPlayed() const { return characterPlayed_; }

private:
    bool serverChosen_ = false;
    bool characterPlayed_ = false;
};

// A test that runs the whole program on a generated install of its own: private lock folder,
// settings store inside the install, a fake clock, and the program state reset around it.
class ProgramOnInstall : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs WinMain() to its end, calling `pass` on every main-loop pass after the clock has
    // moved on 50 ms. Past `limit` of real time (a bound on the network waits, which the shard
    // answers on loopback within milliseconds) the program is told to quit with code 1 and
    // `timedOut` is set. Returns the program's exit code.
    int RunProgram(std::chrono::steady_clock::duration limit, bool& timedOut, std::function<void()> pass);

    PrivateLockFolder locks;
    TempInstall install;
    FakeClock clock{100'000};
};

// The same, with the loopback test shard on a thread of its own once StartShard() has run.
class ClientOnShard : public ProgramOnInstall {
protected:
    void TearDown() override;

    // The shard's account and character, starting at the generated world's start position.
    static testshard::ShardOptions TesterShard();

    // What the install's login file keeps when it is pointed at the shard.
    enum class LoginFile {
        ServerOnly,     // only the shard's login server line
        KeepGenerated,  // the generated file (its account name) with the server line replaced
    };
    // Starts the shard, points the install's login file at its port and serves on its thread
    // until the test ends (at most the longer of `runMs` and kLongestServeMs, which outlasts
    // every run's limit). Fails the test when the shard cannot start.
    static constexpr uint32_t kLongestServeMs = 15 * 60 * 1000;
    void StartShard(const testshard::ShardOptions& options, uint32_t runMs = 60000,
                    LoginFile loginFile = LoginFile::ServerOnly);

    // Whether the shard received the message (0xBF: with that sub-command).
    bool ShardSaw(uint8_t id, uint16_t sub = 0) const;
    // The ids the shard received on its game connection, from the login confirmation on.
    std::vector<uint8_t> GameIdsAfterConfirmation() const;

    std::unique_ptr<testshard::TestShard> shard;
    std::thread thread;
    std::atomic<bool> stop{false};
};

}  // namespace qxtest
