// The remembered account password: sealed with the install's own key in the login file, read
// back by the configuration reader, and the older rotated form still understood.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app/app.h"
#include "core/config.h"
#include "login/remembered_password.h"
#include "login_fixture.h"
#include "platform/settings_store.h"

namespace {

using logintest::LoginTest;

class RememberedPasswordTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        qxp::SettingsStore::Remove(RememberedPassword::kKeyName);
    }
    void TearDown() override {
        qxp::SettingsStore::Remove(RememberedPassword::kKeyName);
        LoginTest::TearDown();
    }
};

TEST_F(RememberedPasswordTest, SealedWithTheInstallKeyAndReadBack) {
    const std::string sealed = RememberedPassword::Protect("s3cret!");
    ASSERT_EQ(sealed.rfind("qx1:", 0), 0u) << sealed;
    EXPECT_EQ(sealed.find("s3cret"), std::string::npos);
    char rotated[] = "s3cret!";
    CApp::ScrambleText(rotated);
    EXPECT_EQ(sealed.find(rotated), std::string::npos);
    EXPECT_EQ(RememberedPassword::Reveal(sealed), "s3cret!");

    // The key lives in the settings store, not beside the password; every sealing takes a fresh
    // nonce, so the same password never gives the same text twice.
    const std::optional<std::string> key = qxp::SettingsStore::Get(RememberedPassword::kKeyName);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->size(), 64u);
    const std::string again = RememberedPassword::Protect("s3cret!");
    EXPECT_NE(again, sealed);
    EXPECT_EQ(RememberedPassword::Reveal(again), "s3cret!");
    EXPECT_EQ(qxp::SettingsStore::Get(RememberedPassword::kKeyName), key);

    // The settings store holding the key is its owner's alone.
    struct stat st {};
    ASSERT_EQ(::stat(qxp::SettingsStore::FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // Another install's key (or a lost one) gives no password rather than a wrong one.
    qxp::SettingsStore::Set(RememberedPassword::kKeyName, std::string(64, 'a'));
    EXPECT_EQ(RememberedPassword::Reveal(sealed), "");
    qxp::SettingsStore::Remove(RememberedPassword::kKeyName);
    EXPECT_EQ(RememberedPassword::Reveal(sealed), "");
}

// The key stream is ChaCha20's (RFC 8439) under the install's key: a value sealed with the RFC's
// test key and nonce reads back.
TEST_F(RememberedPasswordTest, TheKeyStreamIsChaCha20) {
    std::string key;
    for (int i = 0; i < 32; ++i) key += "0123456789abcdef"[i >> 4], key += "0123456789abcdef"[i & 15];
    ASSERT_TRUE(qxp::SettingsStore::Set(RememberedPassword::kKeyName, key));
    EXPECT_EQ(RememberedPassword::Reveal("qx1:000000090000004a0000000063948496b44f5915500f"), "secret");
}

TEST_F(RememberedPasswordTest, OlderRotatedFormIsStillRead) {
    char rotated[] = "old pass~";
    CApp::ScrambleText(rotated);
    EXPECT_EQ(RememberedPassword::Reveal(rotated), "old pass~");
    EXPECT_EQ(RememberedPassword::Reveal(""), "");
    EXPECT_EQ(RememberedPassword::Protect(""), "");
}

TEST_F(RememberedPasswordTest, MalformedSealedValuesGiveNoPassword) {
    const std::string sealed = RememberedPassword::Protect("pw");
    ASSERT_FALSE(sealed.empty());
    const std::string nonce = sealed.substr(4, 24);
    for (const std::string& bad :
         {std::string("qx1:"), std::string("qx1:zz"), "qx1:" + nonce, "qx1:" + nonce + "00", sealed + "0",
          sealed.substr(0, sealed.size() - 2), "qx1:" + nonce + std::string(200, '0'), "qx1:" + nonce + "0g0g0g0g0g"})
        EXPECT_EQ(RememberedPassword::Reveal(bad), "") << bad;
}

TEST_F(RememberedPasswordTest, TheConfigurationReaderTakesTheSealedForm) {
    const std::string sealed = RememberedPassword::Protect("hunter2");
    install.write("qx.cfg", "AcctID=player\r\nAcctPassword=" + sealed + "\r\n");
    CApp::readConfig("qx.cfg", 0);
    EXPECT_STREQ(CApp::state().accountPassword, "hunter2");
    EXPECT_STREQ(CApp::state().accountName, "player");
}

}  // namespace
