// A fresh login road over a temporary install: the session core, the login screens, the lists
// and flags, the dispatcher and the network module all at their process-start state, and the
// file manager started on the install so the configuration can be written.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/handlers/server_handlers.h"
#include "app/app.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/option_tables.h"
#include "core/random.h"
#include "core/settings_files.h"
#include "gumps/feature_flags.h"
#include "gumps/login_lists.h"
#include "login/login_state.h"
#include "net/app_hooks.h"
#include "net/cipher_constants.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "support/queued_messages.h"
#include "platform/settings_store.h"
#include "support/temp_install.h"
#include "world/object_manager.h"

namespace logintest {

inline void ResetAll() {
    // What a login made: the shard's objects and the player object.
    CObjectManager::ClearWorld();
    CApp::DeletePlayerObject();
    CApp::resetState();
    ResetConfigValues();
    ResetOptionValues();
    CServerConfigFiles::Reset();
    Config().firstLoginsRuleDone = true;
    ResetLoginScreenState();
    ResetLoginLists();
    ResetFeatureFlags();
    ResetCipherConstants();
    SeedRandom(1);
    // Every test starts without a stored hardware profile, so its first server list reports it.
    qxp::SettingsStore::Remove(qxp::SettingsStore::kHardwareProfile);
}

// A server message as a handler receives it: big-endian fields, and for a variable-length id
// the total length in bytes 1-2 in host order.
class Msg {
public:
    explicit Msg(uint8_t id) {
        b_.push_back(id);
        if (IsVariableLengthId(id)) b_.insert(b_.end(), {0, 0});
    }
    Msg& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Msg& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Msg& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Msg& text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    Msg& zeros(size_t n) {
        b_.insert(b_.end(), n, 0);
        return *this;
    }
    const uint8_t* data() {
        if (IsVariableLengthId(b_[0])) WriteHostWord(b_.data() + 1, static_cast<uint16_t>(b_.size()));
        return b_.data();
    }
    std::vector<uint8_t> wire() {
        std::vector<uint8_t> w = b_;
        if (IsVariableLengthId(w[0])) {
            w[1] = static_cast<uint8_t>(w.size() >> 8);
            w[2] = static_cast<uint8_t>(w.size());
        }
        return w;
    }

private:
    std::vector<uint8_t> b_;
};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        ShutdownNetwork();
        FileManager::startup();
        PacketManager::startup();
        RegisterServerMessageHandlers();
        EnsureGameConnection();
    }
    void TearDown() override {
        ShutdownNetwork();
        PacketManager::shutdown();
        FileManager::shutdown();
        ResetAll();
    }

    // The messages queued on the main connection so far (an unconnected connection sends
    // plain bytes), split by the message length table.
    std::vector<std::vector<uint8_t>> Sent() const { return qxtest::QueuedMainConnectionMessages(); }
    std::vector<uint8_t> SentIds() const {
        std::vector<uint8_t> ids;
        for (const auto& m : Sent()) ids.push_back(m[0]);
        return ids;
    }
    std::string ConfigText() const {
        std::vector<uint8_t> bytes;
        FILE* f = std::fopen((install.path() / "qx.cfg").c_str(), "rb");
        if (!f) return {};
        std::string s;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s;
    }
    // A login connection record on the main connection, as CreateLoginConnection leaves it.
    ShardConnection* LoginRecord() {
        ShardConnection* r = Net().connections.Add("", Net().mainConnection);
        Net().current = r;
        CApp::session().loginConnection = true;
        Net().loginReplyPending = true;
        return r;
    }

    qxtest::TempInstall install;
};

}  // namespace logintest
