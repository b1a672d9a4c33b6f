// Arbitrary payloads through the handlers of the login road and the session messages. The
// first byte picks the message id; the rest is the payload (cut or padded to the length of a
// fixed-length id). Each input starts from a fresh login connection and main menu over a
// scratch install that holds only what the main menu writes: whatever the previous input wrote
// there (settings, character folders, the hardware profile) is removed, so no input reads what
// another one saved.
//
// Everything an input made is undone at the end of that input, not at the start of the next
// one: an input that ends holding more memory than it started with is run a second time by the
// fuzzer, looking for a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/handlers/server_handlers.h"
#include "app/app.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/option_tables.h"
#include "gumps/feature_flags.h"
#include "gumps/login_lists.h"
#include "login/login_state.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/packet_manager.h"

#include "fuzz_scratch_install.h"

namespace {

constexpr uint8_t kIds[] = {0xA8, 0x81, 0xA9, 0x86, 0x82, 0x85, 0x8C, 0xCE, 0x1B, 0x55,
                            0x53, 0x5B, 0x76, 0xBD, 0xBE, 0xB9, 0xC8, 0xBC, 0xD0, 0xD1};

void NoQuit(int) {}

// The main menu every input starts from, built once over the empty install: the session,
// settings and login-road records it leaves, and whatever it writes into the install. Building
// it looks for the missing configuration file in every search folder three times (its
// remembered-password settings); putting back what it left costs a few copies.
struct MenuStart {
    CAppCore::State session;
    CApp::Session road;
    ConfigValues config;
    LoginScreenStateValues screens;
    qxfuzz::ScratchInstall::Files files;
};

MenuStart& Menu() {
    static MenuStart menu;
    return menu;
}

// Back to the state before any input: no connection, an empty install, every login-road
// record and setting at its start value.
void Reset() {
    ShutdownNetwork();
    qxfuzz::ScratchInstall::Clear();
    CApp::resetState();
    ResetConfigValues();
    Config().firstLoginsRuleDone = true;
    ResetLoginScreenState();
    LoginScreens::QuitHook = &NoQuit;
    ResetLoginLists();
    ResetFeatureFlags();
}

bool Setup() {
    qxfuzz::ScratchInstall::Make("qx-login-fuzz");
    FileManager::startup();
    PacketManager::startup();
    RegisterServerMessageHandlers();
    Reset();
    LoginScreens::CreateMainMenu();
    Menu() =
        MenuStart{CAppCore::state(), CApp::session(), Config(), LoginScreenState(), qxfuzz::ScratchInstall::Take()};
    Reset();
    return true;
}

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t id = kIds[data[0] % sizeof kIds];
    ++data;
    --size;

    const MenuStart& menu = Menu();
    CAppCore::state() = menu.session;
    CApp::session() = menu.road;
    Config() = menu.config;
    LoginScreenState() = menu.screens;
    qxfuzz::ScratchInstall::Put(menu.files);
    EnsureGameConnection();
    NetworkGlobals& net = Net();
    net.current = net.connections.Add("Shard", net.mainConnection);
    CApp::session().loginConnection = true;
    net.loginReplyPending = true;

    std::vector<uint8_t> msg(1, id);
    if (IsVariableLengthId(id)) {
        const size_t total = 3 + (size < 65000 ? size : 65000);
        msg.resize(3);
        WriteHostWord(msg.data() + 1, static_cast<uint16_t>(total));
        msg.insert(msg.end(), data, data + (total - 3));
    } else {
        const size_t total = GetMessageLength(id);
        msg.resize(total, 0);
        for (size_t i = 1; i < total && i - 1 < size; ++i) msg[i] = data[i - 1];
    }
    PacketManager::Dispatch(*net.mainConnection, msg.data());
    Reset();
    return 0;
}
