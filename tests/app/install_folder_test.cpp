// Where the client finds its install, what it says when it finds none, and the command line:
// the places in their order, the program started with no install anywhere (in this process and
// as the real program a player starts), and the arguments the real program answers or refuses.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/child_process.h"
#include "app/exit_list.h"
#include "app/install_folder.h"
#include "app/main_loop.h"
#include "app/program_arguments.h"
#include "app/win_main.h"
#include "core/running_managers.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "support/report_capture.h"
#include "support/running_client.h"

namespace {

namespace fs = std::filesystem;
using InstallFolder::Verdict;
using qxtest::ScopedEnv;

// A private scratch folder, removed with what it holds.
class Scratch {
public:
    // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a writable
    // string, and the real name is known only after the call.
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "qx-install-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    // The error_code overload reports failure through its argument. The throwing one could raise
    // an exception out of a destructor and end the whole test program.
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Only joins the names and creates nothing, so a test can name a folder that must not exist.
    // The name may hold slashes, as in "data/qx/install".
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A folder that passes for an install: the marker files, empty.
void MakeMarkers(const std::string& folder, const char* tiledata = "tiledata.mul", const char* hues = "hues.mul") {
    // Missing parents are made too and an existing folder is accepted, so this works whether or
    // not the test has already created the folder.
    fs::create_directories(folder);
    // Each stream is a temporary that closes at the end of its statement, so the file, one zero
    // byte long, is complete before a search looks for it.
    std::ofstream(fs::path(folder) / tiledata).put('\0');
    std::ofstream(fs::path(folder) / hues).put('\0');
}

// The search reports the chosen folder with a slash at its end, so expected values are brought to
// the same form. The argument must not be empty, because back() needs a last character.
std::string Slash(const std::string& folder) { return folder.back() == '/' ? folder : folder + "/"; }

// The places with the environment and the settings store under the test's control.
class InstallPlaces : public testing::Test {
protected:
    // With the store moved into the scratch folder, a test neither reads nor changes the settings
    // of whoever runs it. TearDown runs before the members are destroyed, so the override is
    // replaced while that folder still exists.
    void SetUp() override { qxp::SettingsStore::SetFolderOverride(scratch / "config"); }
    void TearDown() override { qxp::SettingsStore::SetFolderOverride(""); }

    // Must stay the first member: the initializers below build their paths from it, and members
    // are destroyed in reverse order, so the folder outlives the variables that point into it.
    Scratch scratch;
    ScopedEnv install{"QX_INSTALL", nullptr};
    ScopedEnv data{"XDG_DATA_HOME", (scratch / "data").c_str()};
    ScopedEnv home{"HOME", (scratch / "home").c_str()};
};

// Each case sets up some of the four places and compares the verdicts in search order:
// environment, settings store, program's folder, user's data folder. The list ends at the first
// usable place. In the second case the environment names a folder that was never made and the
// store's has the markers, so the verdicts are NoFolder, Usable, and the data folder is not
// reached although it also holds an install.
TEST_F(InstallPlaces, TheFirstPlaceHoldingAnInstallIsChosenInOrder) {
    const std::string env = scratch / "env";
    const std::string stored = scratch / "stored";
    const std::string xdg = scratch / "data/qx/install";
    // The cases that get as far as this folder expect NoData for it, so the folder of the test
    // program itself must not hold the marker files.
    const std::string program = qxp::ExecutableFolder();
    const struct {
        const char* name;
        // The "Set" flags say a place is named, envFolder that its folder exists, and the "Data"
        // flags that it holds the markers. A store that is set without data points to a folder
        // nobody made, hence NoFolder and not NoData in the fourth case.
        bool envSet, envFolder, envData, storeSet, storeData, xdgData;
        std::string chosen;
        std::vector<Verdict> verdicts;
    } cases[] = {
        {"the environment first", true, true, true, true, true, true, Slash(env), {Verdict::Usable}},
        {"a missing environment folder gives way to the store",
         true,
         false,
         false,
         true,
         true,
         true,
         Slash(stored),
         {Verdict::NoFolder, Verdict::Usable}},
        {"a folder without data gives way too",
         true,
         true,
         false,
         true,
         true,
         false,
         Slash(stored),
         {Verdict::NoData, Verdict::Usable}},
        {"the user's data folder last",
         false,
         false,
         false,
         true,
         false,
         true,
         Slash(xdg),
         {Verdict::NotSet, Verdict::NoFolder, Verdict::NoData, Verdict::Usable}},
        {"none at all",
         true,
         true,
         false,
         false,
         false,
         false,
         "",
         {Verdict::NoData, Verdict::NotSet, Verdict::NoData, Verdict::NoFolder}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This also deletes the settings store's folder, so a path stored by one case does not
        // reach the next. The last case depends on it: it expects NotSet right after a case that
        // stored a path.
        fs::remove_all(scratch.path());
        ScopedEnv where("QX_INSTALL", c.envSet ? env.c_str() : nullptr);
        if (c.envFolder) fs::create_directories(env);
        if (c.envData) MakeMarkers(env);
        if (c.storeSet) {
            ASSERT_TRUE(qxp::SettingsStore::Set(qxp::SettingsStore::kInstallPath, stored));
        }
        if (c.storeData) MakeMarkers(stored);
        if (c.xdgData) MakeMarkers(xdg);

        const InstallFolder::Search search = InstallFolder::Find();
        EXPECT_EQ(search.chosen, c.chosen);
        std::vector<Verdict> verdicts;
        for (const auto& place : search.places) verdicts.push_back(place.verdict);
        EXPECT_EQ(verdicts, c.verdicts);
        // The program's folder is third in the order and is listed only when the first two places
        // failed. The guard keeps the index in range for the cases that end after one or two
        // places.
        if (search.places.size() >= 3) {
            EXPECT_EQ(search.places[2].folder, program);
            EXPECT_EQ(search.places[2].label, "the program's folder");
        }
    }
}

// The default marker names are all lower case. Here both are written in mixed case, and the
// single-folder check and the whole search must each still accept them.
TEST_F(InstallPlaces, TheMarkerFilesAreFoundWhateverTheirCase) {
    const std::string env = scratch / "env";
    MakeMarkers(env, "TileData.MUL", "HUES.mul");
    ScopedEnv where("QX_INSTALL", env.c_str());
    EXPECT_EQ(InstallFolder::Check(env), Verdict::Usable);
    EXPECT_EQ(InstallFolder::Find().chosen, Slash(env));
}

TEST_F(InstallPlaces, TheUsersDataFolderFollowsTheBaseDirectoryRules) {
    EXPECT_EQ(InstallFolder::DefaultFolder(), scratch / "data/qx/install");
    {
        // A relative value is no base folder: the home's one stands in.
        ScopedEnv relative("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(InstallFolder::DefaultFolder(), scratch / "home/.local/share/qx/install");
    }
    {
        ScopedEnv unset("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(InstallFolder::DefaultFolder(), scratch / "home/.local/share/qx/install");
        // XDG_DATA_HOME is still unset in this scope, so with HOME gone too there is nothing left
        // to build a path from and the result is empty.
        ScopedEnv noHome("HOME", nullptr);
        EXPECT_EQ(InstallFolder::DefaultFolder(), "");
    }
}

TEST_F(InstallPlaces, TheTextNamesEveryPlaceAndWhatToDo) {
    const std::string env = scratch / "nowhere";
    ScopedEnv where("QX_INSTALL", env.c_str());
    const std::string text = InstallFolder::NoInstallText(InstallFolder::Find());
    for (const std::string& part : {
             "$QX_INSTALL: " + env + ": no such folder",
             "InstallPath in " + qxp::SettingsStore::FilePath() + ": not set",
             "the program's folder: " + qxp::ExecutableFolder() + ": holds no install",
             "the user's data folder: " + (scratch / "data/qx/install") + ": no such folder",
             "\"qx-mkdata " + (scratch / "data/qx/install") + "\"",
             std::string("or set QX_INSTALL to the folder of an install."),
         })
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;

    // Without a data folder to suggest, the player is told to choose one.
    ScopedEnv noData("XDG_DATA_HOME", nullptr);
    // Both variables have to go: with HOME still set, the folder under .local/share would be
    // suggested instead.
    ScopedEnv noHome("HOME", nullptr);
    const std::string bare = InstallFolder::NoInstallText(InstallFolder::Find());
    EXPECT_NE(bare.find("\"qx-mkdata <folder>\" and set QX_INSTALL to that folder"), std::string::npos) << bare;
}

TEST(ProgramArguments, OnlyHelpAndVersionAreTakenAndAloneAtThat) {
    using ProgramArguments::Action;
    const struct {
        // These lists have no null pointer at their end, unlike the argv of a real main, so the
        // parser has to stop at the count it is passed.
        std::vector<const char*> argv;
        Action action;
        // The argument the refusal names. For "--version --help" it is the second one: the first
        // is acceptable, and the second is refused for not being alone, though it would be valid
        // by itself.
        const char* refused;
    } cases[] = {
        {{"qx"}, Action::Start, ""},
        {{"qx", "--help"}, Action::Help, ""},
        {{"qx", "--version"}, Action::Version, ""},
        {{"qx", "-h"}, Action::Refuse, "-h"},
        {{"qx", "--HELP"}, Action::Refuse, "--HELP"},
        {{"qx", "/tmp/install"}, Action::Refuse, "/tmp/install"},
        {{"qx", ""}, Action::Refuse, ""},
        {{"qx", "--help", "extra"}, Action::Refuse, "extra"},
        {{"qx", "--version", "--help"}, Action::Refuse, "--help"},
    };
    for (const auto& c : cases) {
        const ProgramArguments::Parsed parsed = ProgramArguments::Parse(static_cast<int>(c.argv.size()), c.argv.data());
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(none)");
        EXPECT_EQ(parsed.action, c.action);
        // EXPECT_STREQ tells a null pointer from an empty string, so the parser must give an empty
        // string, not null, when nothing is refused. A refused empty argument looks the same here,
        // and only the action tells the two apart.
        EXPECT_STREQ(parsed.refused, c.refused);
    }
    // A start-up with no argument list at all is a start.
    EXPECT_EQ(ProgramArguments::Parse(0, nullptr).action, Action::Start);
}

// The whole program in this process with no install anywhere, and with the install named only
// by the settings store.
class InstallAtStart : public qxtest::ProgramOnInstall {
protected:
    Scratch scratch;
    ScopedEnv video{"QX_VIDEO", "null"};
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv data{"XDG_DATA_HOME", (scratch / "data").c_str()};
};

TEST_F(InstallAtStart, NoInstallEndsTheStartBeforeAnyDataFileIsRead) {
    // The folder is never created, so the variable is set but leads nowhere.
    const std::string nowhere = scratch / "nowhere";
    ScopedEnv where("QX_INSTALL", nowhere.c_str());
    qxtest::ReportCapture reports;
    EXPECT_EQ(WinMain(), 1);
    EXPECT_TRUE(reports.contains("QX found no install"));
    EXPECT_TRUE(reports.contains(nowhere + ": no such folder"));
    EXPECT_FALSE(reports.contains("fonts.mul"));
    // The folder search must be the last step logged. Together with the empty exit list and
    // manager list below, this shows that the start stopped there and left nothing to undo.
    EXPECT_EQ(StartupLog().back(), "install folder");
    EXPECT_TRUE(ExitList::Pending().empty());
    EXPECT_TRUE(RunningManagers::List().empty());
}

TEST_F(InstallAtStart, TheSettingsStoreNamesTheInstallWhenTheEnvironmentDoesNot) {
    ScopedEnv where("QX_INSTALL", nullptr);
    ASSERT_TRUE(qxp::SettingsStore::Set(qxp::SettingsStore::kInstallPath, install.str()));
    qxtest::ReportCapture reports;
    int passes = 0;
    // The main loop would otherwise run on. Each pass moves the test's clock forward by 50, and
    // the third posts the close message that lets WinMain return 0.
    MainLoop::SetPassObserver([&] {
        clock.advance(50);
        if (++passes == 3) qxp::PostMessage(qxp::WM_CLOSE);
    });
    EXPECT_EQ(WinMain(), 0);
    // The observer holds references to locals of this test, so it has to be removed before they go
    // out of scope.
    MainLoop::SetPassObserver(nullptr);
    EXPECT_TRUE(reports.contains("WinMain: install folder '" + Slash(install.str()) + "'"));
    EXPECT_TRUE(reports.contains("FileManager::setHDPath: set HDPath to '" + Slash(install.str()) + "'"));
    // The choice lasts the run only: afterwards the store's value answers again, unpinned.
    const std::string elsewhere = scratch / "elsewhere";
    ASSERT_TRUE(qxp::SettingsStore::Set(qxp::SettingsStore::kInstallPath, elsewhere));
    EXPECT_EQ(qxp::SettingsStore::InstallPath(), Slash(elsewhere));
}

// The real program, as a player starts it from a terminal.
class ProgramOnTheCommandLine : public testing::Test {
protected:
    qxtest::ChildResult Run(const std::vector<std::string>& args, const qxtest::ChildEnvironment& env) {
        std::vector<std::string> argv = {QX_CLIENT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return qxtest::RunChild(argv, env, scratch.path(), "qx");
    }
    Scratch scratch;
};

TEST_F(ProgramOnTheCommandLine, HelpAndVersionPrintAndEveryOtherArgumentIsRefused) {
    const qxtest::ChildEnvironment env;
    const qxtest::ChildResult help = Run({"--help"}, env);
    EXPECT_EQ(help.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with the usage line. The refusal check below uses the same form.
    EXPECT_EQ(help.out.rfind("Usage: qx [--help | --version]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("qx-mkdata"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const qxtest::ChildResult version = Run({"--version"}, env);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("qx ") + QX_EXPECTED_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"--fullscreen"}, {"--help", "--version"}, {"-h"}}) {
        // With two arguments the second is the one refused, as "--help" is acceptable until
        // something follows it.
        const std::string named = refused.size() > 1 ? refused[1] : refused[0];
        SCOPED_TRACE(named);
        const qxtest::ChildResult r = Run(refused, env);
        EXPECT_EQ(r.exitCode, ProgramArguments::kRefusedExitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("qx: unexpected argument '" + named + "'\n\nUsage: qx", 0), 0u) << r.err;
    }
}

TEST_F(ProgramOnTheCommandLine, WithoutAnInstallItNamesEveryPlaceItTriedAndExitsNonZero) {
    const std::string data = scratch / "data";
    qxtest::ChildEnvironment env;
    // The child gets no display and no named install, and its data, settings, state and lock
    // folders all lie in the scratch folder, so the outcome does not depend on the machine's own
    // setup.
    env.unset("QX_INSTALL")
        .unset("DISPLAY")
        .unset("WAYLAND_DISPLAY")
        .set("QX_VIDEO", "null")
        .set("XDG_DATA_HOME", data)
        .set("QX_CONFIG_HOME", scratch / "config")
        .set("XDG_STATE_HOME", scratch / "state")
        .set("QX_LOCK_DIR", scratch / "lock");
    const qxtest::ChildResult r = Run({}, env);
    EXPECT_EQ(r.exitCode, 1);
    // Here the program's folder is the client's own, not that of this test program, so it is taken
    // from the client's path.
    const std::string program = fs::path(QX_CLIENT_PATH).parent_path().string() + "/";
    for (const std::string& part : {
             std::string("$QX_INSTALL: not set"),
             "InstallPath in " + (scratch / "config/settings") + ": not set",
             "the program's folder: " + program + ": holds no install",
             "the user's data folder: " + data + "/qx/install: no such folder",
             "Make an install with \"qx-mkdata " + data + "/qx/install\"",
         })
        EXPECT_NE(r.err.find(part), std::string::npos) << part << "\nin:\n" << r.err;
    // The name of a data file in the error output would mean that the start had gone on past the
    // failed search.
    EXPECT_EQ(r.err.find("fonts.mul"), std::string::npos) << r.err;
}

}  // namespace
