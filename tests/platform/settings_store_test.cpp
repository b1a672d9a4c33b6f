/*
 * Checks the store of key and value settings: what it keeps, what it refuses, how it reads a
 * damaged file, and where it looks for its folder and the install path. The store is reached
 * through static calls, so its folder override and the environment variables are shared by all
 * tests in the process. Each test therefore sets up its own folder first and undoes its changes at
 * the end.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "support/temp_install.h"

namespace {

// Points the store at a fresh folder for one test.
class SettingsFolder {
public:
    // The cfg/qx folders do not exist yet, so the first Set in a test has to create them.
    SettingsFolder() { qxp::SettingsStore::SetFolderOverride(dir_.str() + "/cfg/qx"); }
    ~SettingsFolder() { qxp::SettingsStore::SetFolderOverride(""); }
    std::string folder() const { return dir_.str() + "/cfg/qx"; }
    // Members are destroyed after the destructor body, so the override is gone before the folder
    // is.
    qxtest::TempInstall dir_;
};

TEST(SettingsStore, RoundTripAndRemove) {
    SettingsFolder s;
    EXPECT_FALSE(qxp::SettingsStore::Get("InstCDPath").has_value());
    ASSERT_TRUE(qxp::SettingsStore::Set("InstCDPath", "/media/cd/"));
    ASSERT_TRUE(qxp::SettingsStore::Set("HardwareProfile", "cpu=8 ram=16"));
    ASSERT_TRUE(qxp::SettingsStore::Set("Empty", ""));
    EXPECT_EQ(qxp::SettingsStore::Get("InstCDPath"), "/media/cd/");
    EXPECT_EQ(qxp::SettingsStore::Get("HardwareProfile"), "cpu=8 ram=16");
    // A stored empty value is still a value, unlike the missing key above, which gives no value at
    // all.
    EXPECT_EQ(qxp::SettingsStore::Get("Empty"), "");
    EXPECT_EQ(qxp::SettingsStore::CDPath(), "/media/cd/");
    ASSERT_TRUE(qxp::SettingsStore::Set("InstCDPath", "/other/"));
    EXPECT_EQ(qxp::SettingsStore::Get("InstCDPath"), "/other/");
    EXPECT_TRUE(qxp::SettingsStore::Remove("InstCDPath"));
    EXPECT_FALSE(qxp::SettingsStore::Get("InstCDPath").has_value());
    // Three keys were stored and one removed; writing InstCDPath twice replaced it and added no
    // second entry.
    EXPECT_EQ(qxp::SettingsStore::All().size(), 2u);
    // Written aside and renamed: nothing but the settings file is left behind.
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(s.folder())) {
        ++files;
        EXPECT_EQ(e.path().filename(), "settings");
    }
    EXPECT_EQ(files, 1u);
}

TEST(SettingsStore, RefusesUnstorableKeysAndValues) {
    SettingsFolder s;
    EXPECT_FALSE(qxp::SettingsStore::Set("", "v"));
    // An equals sign in a key would move the point where the line is split, and a line break in a
    // value would start another line.
    EXPECT_FALSE(qxp::SettingsStore::Set("a=b", "v"));
    EXPECT_FALSE(qxp::SettingsStore::Set("a b", "v"));
    EXPECT_FALSE(qxp::SettingsStore::Set("k", "line\nbreak"));
    // One character more than the longest value allowed.
    EXPECT_FALSE(qxp::SettingsStore::Set("k", std::string(qxp::SettingsStore::kMaxValueLength + 1, 'x')));
    EXPECT_TRUE(qxp::SettingsStore::All().empty());
}

TEST(SettingsStore, MalformedFileLinesAreIgnored) {
    SettingsFolder s;
    std::filesystem::create_directories(s.folder());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // All() reads it. Only the first and last lines count: the carriage return is cut from "1",
    // and "2" needs no line end.
    std::ofstream(s.folder() + "/settings", std::ios::binary) << "good=1\r\n"
                                                              << "no equals sign\n"
                                                              << "=novalue\n"
                                                              << "long=" << std::string(5000, 'y') << "\n"
                                                              << "ctrl=a\x01z\n"
                                                              << "last=2";
    auto all = qxp::SettingsStore::All();
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all["good"], "1");
    EXPECT_EQ(all["last"], "2");
}

TEST(SettingsStore, InstallPathPrecedence) {
    SettingsFolder s;
    {
        qxtest::TempInstall install;  // sets QX_INSTALL
        ASSERT_TRUE(qxp::SettingsStore::Set("InstallPath", "/stored/install"));
        // The environment wins over the stored path, and a closing slash is added.
        EXPECT_EQ(qxp::SettingsStore::InstallPath(), install.str() + "/");
    }
    const char* previous = std::getenv("QX_INSTALL");
    std::string saved = previous ? previous : "";
    // SettingsFolder holds a TempInstall as well, so the variable can still be set here and would
    // hide the stored path.
    unsetenv("QX_INSTALL");
    EXPECT_EQ(qxp::SettingsStore::InstallPath(), "/stored/install/");
    ASSERT_TRUE(qxp::SettingsStore::Remove("InstallPath"));
    // With neither the variable nor a stored path, the folder of the executable is the last
    // resort.
    EXPECT_EQ(qxp::SettingsStore::InstallPath(), qxp::ExecutableFolder());
    if (previous) setenv("QX_INSTALL", saved.c_str(), 1);
}

TEST(SettingsStore, EnvironmentChoosesTheFolder) {
    qxtest::TempInstall dir;
    const char* qx = std::getenv("QX_CONFIG_HOME");
    const std::string savedQx = qx ? qx : "";
    setenv("QX_CONFIG_HOME", (dir.str() + "/q").c_str(), 1);
    EXPECT_EQ(qxp::SettingsStore::Folder(), dir.str() + "/q");
    // Cleared so that it cannot decide the second check. QX_CONFIG_HOME is taken as it stands,
    // whereas XDG_CONFIG_HOME gets "/qx" appended.
    unsetenv("QX_CONFIG_HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string savedXdg = xdg ? xdg : "";
    setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
    EXPECT_EQ(qxp::SettingsStore::Folder(), dir.str() + "/qx");
    if (xdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // No else branch is needed, as the variable was already unset above.
    if (qx) setenv("QX_CONFIG_HOME", savedQx.c_str(), 1);
}

}  // namespace
