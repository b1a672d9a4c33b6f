// Loading the automation library: where it is looked for, and what stands in when it is
// missing, lacks its export or fails to start. The libraries are the test's own
// (test_hive_library.cpp), copied into temporary folders laid out as an install would be.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "automation/hive_host.h"
#include "automation/hive_table.h"
#include "platform/settings_store.h"

namespace fs = std::filesystem;

namespace {

class HiveHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("hive_host_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        CHiveHost::Instance().ResetForTests();
    }
    void TearDown() override {
        CHiveHost::Instance().ResetForTests();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Copies a test library to `relative` (a file path under the root) and gives its path.
    std::string Put(const char* library, const fs::path& relative) {
        const fs::path to = root / relative;
        fs::create_directories(to.parent_path());
        fs::copy_file(library, to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    std::string Bin() const { return (root / "bin").string() + "/"; }

    // The null server answers QueryInterface with "no interface"; the test server with its
    // own record. Either way the host's server is what the tests look at.
    static bool IsNullServer(IHiveServer* server) {
        void* out = reinterpret_cast<void*>(1);
        return server->QueryInterface(nullptr, &out) == CNullHiveServer::kNoInterface && out == nullptr &&
               dynamic_cast<CNullHiveServer*>(server) != nullptr;
    }
    // A function of the library loaded from `path` (the same loaded copy the host holds).
    template <class F>
    static F Export(const std::string& path, const char* name) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) return nullptr;
        void* symbol = dlsym(handle, name);
        dlclose(handle);
        return reinterpret_cast<F>(symbol);
    }

    fs::path root;
};

TEST_F(HiveHostTest, WithoutALibraryTheNullServerStandsIn) {
    CHiveHost& host = CHiveHost::Instance();
    EXPECT_TRUE(IsNullServer(host.GetServer())) << "before Load";
    EXPECT_TRUE(host.LoadFrom(Bin(), std::nullopt));
    EXPECT_TRUE(IsNullServer(host.GetServer()));
    EXPECT_EQ(host.Library(), nullptr);
    EXPECT_EQ(host.LibraryPath(), "");
    // Posting and polling go into the null server and do nothing.
    host.GetServer()->PostEvent(7, "is", 3, "text");
    host.GetServer()->PostValueList(9, nullptr);
    host.GetServer()->Poll();
}

TEST_F(HiveHostTest, AWorkingLibraryGetsTheTable) {
    const std::string path = Put(HIVE_TEST_LIB_GOOD, fs::path("bin") / CHiveHost::kLibraryName);
    CHiveHost& host = CHiveHost::Instance();
    EXPECT_TRUE(host.LoadFrom(Bin(), std::nullopt));
    EXPECT_FALSE(IsNullServer(host.GetServer()));
    EXPECT_NE(host.Library(), nullptr);
    EXPECT_EQ(host.LibraryPath(), path);

    auto table = Export<const HiveStubEntry* (*)()>(path, "HiveTestTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table(), HiveStubTable());

    // Polls and events reach the library's server.
    auto polls = Export<int (*)()>(path, "HiveTestPolls");
    auto event = Export<const char* (*)(int)>(path, "HiveTestEvent");
    ASSERT_NE(polls, nullptr);
    ASSERT_NE(event, nullptr);
    host.GetServer()->Poll();
    host.GetServer()->PostEvent(26, "is", 5, "Quit?");
    EXPECT_EQ(polls(), 1);
    ASSERT_NE(event(0), nullptr);
    EXPECT_STREQ(event(0), "26:5,Quit?,");
}

TEST_F(HiveHostTest, TheReleaseFolderBesideTheExecutableIsSearchedSecond) {
    const std::string path = Put(HIVE_TEST_LIB_GOOD, fs::path("Hive_Server") / "release" / CHiveHost::kLibraryName);
    CHiveHost& host = CHiveHost::Instance();
    EXPECT_TRUE(host.LoadFrom(Bin(), std::nullopt));
    EXPECT_FALSE(IsNullServer(host.GetServer()));
    EXPECT_EQ(fs::weakly_canonical(host.LibraryPath()), fs::weakly_canonical(path));
}

TEST_F(HiveHostTest, AnInstalledTreeKeepsItInItsLibraryFolder) {
    // bin/qx beside lib/qx/hive_server.so, as the install target lays them out.
    const std::string path = Put(HIVE_TEST_LIB_GOOD, fs::path("lib") / "qx" / CHiveHost::kLibraryName);
    CHiveHost& host = CHiveHost::Instance();
    EXPECT_TRUE(host.LoadFrom(Bin(), std::nullopt));
    EXPECT_FALSE(IsNullServer(host.GetServer()));
    EXPECT_EQ(fs::weakly_canonical(host.LibraryPath()), fs::weakly_canonical(path));
}

TEST_F(HiveHostTest, TheExecutablesOwnFolderComesFirst) {
    Put(HIVE_TEST_LIB_FAILING, fs::path("Hive_Server") / "release" / CHiveHost::kLibraryName);
    const std::string own = Put(HIVE_TEST_LIB_GOOD, fs::path("bin") / CHiveHost::kLibraryName);
    CHiveHost& host = CHiveHost::Instance();
    EXPECT_TRUE(host.LoadFrom(Bin(), std::nullopt));
    EXPECT_EQ(host.LibraryPath(), own);
    EXPECT_FALSE(IsNullServer(host.GetServer()));
}

TEST_F(HiveHostTest, TheCurrentFolderIsNeverSearched) {
    Put(HIVE_TEST_LIB_GOOD, fs::path("cwd") / CHiveHost::kLibraryName);
    Put(HIVE_TEST_LIB_GOOD, fs::path("Hive_Server") / "release" / "elsewhere.so");
    const fs::path before = fs::current_path();
    fs::current_path(root / "cwd");
    CHiveHost& host = CHiveHost::Instance();
    const bool loaded = host.LoadFrom(Bin(), std::nullopt);
    fs::current_path(before);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(IsNullServer(host.GetServer()));
    EXPECT_EQ(host.Library(), nullptr);
}

TEST_F(HiveHostTest, LibrariesThatDoNotStart) {
    const struct {
        const char* name;
        const char* library;
        bool result;
    } cases[] = {
        {"no export", HIVE_TEST_LIB_NOEXPORT, true},
        {"entry point fails", HIVE_TEST_LIB_FAILING, false},
        {"entry point leaves the server null", HIVE_TEST_LIB_NULLSERVER, false},
    };
    for (const auto& c : cases) {
        const std::string path = Put(c.library, fs::path(c.name) / CHiveHost::kLibraryName);
        CHiveHost& host = CHiveHost::Instance();
        host.ResetForTests();
        EXPECT_EQ(host.LoadFrom((root / c.name).string(), std::nullopt), c.result) << c.name;
        EXPECT_TRUE(IsNullServer(host.GetServer())) << c.name;
        EXPECT_NE(host.Library(), nullptr) << c.name << ": the library stays loaded";
    }
    // The failing library stored its server before it failed: the host did not keep it, and
    // did not hand it the table.
    auto table = Export<const HiveStubEntry* (*)()>((root / "entry point fails" / CHiveHost::kLibraryName).string(),
                                                    "HiveTestTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table(), nullptr);
}

TEST_F(HiveHostTest, AConfiguredAbsolutePathIsTheOnlyPlaceTried) {
    const std::string configured = Put(HIVE_TEST_LIB_GOOD, fs::path("custom") / "my_server.so");
    Put(HIVE_TEST_LIB_FAILING, fs::path("bin") / CHiveHost::kLibraryName);
    CHiveHost& host = CHiveHost::Instance();
    EXPECT_TRUE(host.LoadFrom(Bin(), configured));
    EXPECT_EQ(host.LibraryPath(), configured);
    EXPECT_FALSE(IsNullServer(host.GetServer()));

    // A configured path that names nothing: nothing else is tried.
    host.ResetForTests();
    Put(HIVE_TEST_LIB_GOOD, fs::path("bin") / CHiveHost::kLibraryName);
    EXPECT_TRUE(host.LoadFrom(Bin(), (root / "missing.so").string()));
    EXPECT_TRUE(IsNullServer(host.GetServer()));
}

TEST_F(HiveHostTest, ARelativeConfiguredPathIsIgnored) {
    Put(HIVE_TEST_LIB_GOOD, fs::path("cwd") / "relative.so");
    const std::string own = Put(HIVE_TEST_LIB_GOOD, fs::path("bin") / CHiveHost::kLibraryName);
    const fs::path before = fs::current_path();
    fs::current_path(root / "cwd");
    CHiveHost& host = CHiveHost::Instance();
    host.LoadFrom(Bin(), std::string("relative.so"));
    fs::current_path(before);
    EXPECT_EQ(host.LibraryPath(), own);
}

TEST_F(HiveHostTest, LoadReadsTheConfiguredPathFromTheSettingsStore) {
    const std::string configured = Put(HIVE_TEST_LIB_GOOD, fs::path("settings_named") / "server.so");
    fs::create_directories(root / "settings");
    qxp::SettingsStore::SetFolderOverride((root / "settings").string());
    ASSERT_TRUE(qxp::SettingsStore::Set(CHiveHost::kPathSetting, configured));
    CHiveHost& host = CHiveHost::Instance();
    const bool loaded = host.Load();
    qxp::SettingsStore::SetFolderOverride("");
    EXPECT_TRUE(loaded);
    EXPECT_EQ(host.LibraryPath(), configured);
    EXPECT_FALSE(IsNullServer(host.GetServer()));
}

TEST_F(HiveHostTest, LoadRunsOnce) {
    CHiveHost& host = CHiveHost::Instance();
    EXPECT_TRUE(host.LoadFrom(Bin(), std::nullopt));
    Put(HIVE_TEST_LIB_GOOD, fs::path("bin") / CHiveHost::kLibraryName);
    EXPECT_TRUE(host.Load());
    EXPECT_TRUE(IsNullServer(host.GetServer())) << "a second Load does not look again";
}

TEST(CNullHiveServer, ReferenceCounting) {
    auto* server = new CNullHiveServer;
    EXPECT_EQ(server->AddRef(), 2u);
    EXPECT_EQ(server->Release(), 1u);
    EXPECT_EQ(server->Release(), 0u);  // deleted here (the leak check would notice otherwise)
}

}  // namespace
