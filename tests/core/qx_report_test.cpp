/*
 * Takes the static report channel through its life: started explicitly or by the first report,
 * stopped, and used again after the stop, when it turns to an errata file. A report is formatted
 * into a bounded text, given a level and a caption, and seen here through ReportCapture, while the
 * log file stays empty. File names and the instance count depend on the environment, so the
 * fixture redirects the working folder, the state folder and the lock folder. Fatal reports show a
 * box and then throw or end the process, depending on the handler.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/monochrome_monitor.h"
#include "core/qx_report.h"
#include "support/lock_folder_fixture.h"
#include "platform/named_mutex.h"
#include "support/report_capture.h"

namespace {

namespace fs = std::filesystem;

// A fresh report channel started in a private temporary folder, with its state folder inside
// it and a private lock folder, so the log files and the instance count are this test's alone.
class ReportChannel : public testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "qx-report-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer itself, so the folder's name is known
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        // The text is copied at once, because the pointer from getenv may no longer be valid after
        // the setenv below.
        if (const char* state = std::getenv("XDG_STATE_HOME")) oldState_ = state;
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        QXReport::resetForTests();
        MonochromeMonitor::resetForTests();
    }
    void TearDown() override {
        // The channel is reset while its folder still exists and before the environment changes
        // back.
        QXReport::resetForTests();
        MonochromeMonitor::resetForTests();
        // A variable that was unset and one that was empty are both remembered as empty text, and
        // both end up unset.
        if (oldState_.empty())
            unsetenv("XDG_STATE_HOME");
        else
            setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
        // The process leaves the temporary folder before it is deleted. The error code keeps a
        // failed removal from throwing out of the teardown.
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Where the channel keeps its files: the state folder's "qx".
    fs::path reportFolder() const { return dir_ / "state" / "qx"; }
    std::string path(const char* name) const { return (reportFolder() / name).string(); }
    bool exists(const char* name) const { return fs::exists(reportFolder() / name); }
    uintmax_t size(const char* name) const { return fs::file_size(reportFolder() / name); }
    std::string created(const char* name) const { return "QXReport: created file '" + path(name) + "' for writing.\n"; }

    // As a member it is built before SetUp and destroyed after TearDown, so the private lock
    // folder outlasts the mutex that the channel takes in it.
    qxtest::PrivateLockFolder locks_;
    fs::path old_;
    fs::path dir_;
    std::string oldState_;
};

TEST_F(ReportChannel, WritersSetTheirLevelsAndCaptions) {
    qxtest::ReportCapture capture;
    QXReport::start();
    // Start-up writes reports of its own; without clearing them the four below would not be at
    // indexes 0 to 3.
    capture.clear();
    QXReport::error("A::b: %d\n", 1);
    QXReport::warning("A::b: %s\n", "w");
    QXReport::message("A::b: m\n");
    QXReport::print("plain\n");
    struct Expected {
        int32_t level;
        const char* caption;
        const char* text;
    } expected[] = {
        {31, "QXReport::error: ", "A::b: 1\n"},
        {21, "QXReport::warning: ", "A::b: w\n"},
        {21, "QXReport::message: ", "A::b: m\n"},
        {21, "", "plain\n"},
    };
    // The loop indexes four reports, so a wrong count has to end the test here.
    ASSERT_EQ(capture.reports().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(capture.reports()[i].level, expected[i].level);
        EXPECT_EQ(capture.reports()[i].caption, expected[i].caption);
        EXPECT_EQ(capture.reports()[i].text, expected[i].text);
    }
    // The level word follows the latest report, print with 21; it does not keep the higher 31 of
    // the error before it.
    EXPECT_EQ(QXReport::levelWord(), 21);
}

TEST_F(ReportChannel, TextsAreCutAt2047Characters) {
    QXReport::start();
    // The lengths surround the limit: 2046 and 2047 fit whole, 2048 loses one character and 5000
    // is cut to 2047.
    for (size_t length : {2046u, 2047u, 2048u, 5000u}) {
        const std::string text(length, 'x');
        QXReport::message("%s", text.c_str());
        EXPECT_EQ(std::string(QXReport::lastText()).size(), std::min<size_t>(length, 2047u));
    }
    // Outside text is an argument, never the format: directives in it stay as they are.
    QXReport::warning("%s", "%n%s%x");
    EXPECT_STREQ(QXReport::lastText(), "%n%s%x");
}

// outputText takes a va_list, which only a variadic function can build, so this wrapper turns
// ordinary arguments into one. The result is kept in a variable because va_end must run before
// returning.
int CallOutputText(const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = QXReport::outputText(caption, format, args);
    va_end(args);
    return result;
}

TEST_F(ReportChannel, NullCaptionAndFormatLeaveTheBufferAlone) {
    QXReport::message("kept\n");
    // With neither caption nor format the call returns 0 and the text of the previous report stays
    // readable.
    EXPECT_EQ(CallOutputText(nullptr, nullptr), 0);
    EXPECT_STREQ(QXReport::lastText(), "kept\n");
}

TEST_F(ReportChannel, StartCreatesAnEmptyLogAndCountsNoOtherClient) {
    // The capture has to exist before the start, or the start-up lines would be missed.
    qxtest::ReportCapture capture;
    QXReport::start();
    EXPECT_TRUE(capture.contains(created("QXReport0.log")));
    EXPECT_TRUE(capture.contains("QXReport: starting up...\n"));
    EXPECT_TRUE(capture.contains("QXReport: started.\n"));
    EXPECT_EQ(QXReport::getInstanceCount(), 0);
    EXPECT_TRUE(qxp::NamedMutex::exists("QXReport::startup"));
    EXPECT_TRUE(MonochromeMonitor::initialised());
    // Gives the channel something it could have written, so that the file size of 0 checked below
    // means something.
    QXReport::error("X::y: something\n");
    QXReport::start();
    EXPECT_TRUE(capture.contains("QXReport::start: already started!\n"));
    // The size is read after the stop, when the channel has finished with the file.
    QXReport::stop();
    ASSERT_TRUE(exists("QXReport0.log"));
    EXPECT_EQ(size("QXReport0.log"), 0u);  // no report text is written to it
}

// The log goes to the user's state folder, never the folder the client was started from;
// the folder and the file are the user's alone, and without $XDG_STATE_HOME the folder is
// ~/.local/state/qx.
TEST_F(ReportChannel, TheLogGoesToTheUsersStateFolderOwnerOnly) {
    struct Case {
        const char* name;
        bool xdg;  // false: only HOME is set
    } cases[] = {{"XDG_STATE_HOME", true}, {"HOME", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh channel; a second start on a running one only reports that it is
        // already started.
        QXReport::resetForTests();
        const fs::path home = dir_ / "home";
        const char* oldHome = std::getenv("HOME");
        // A copy is needed, since the setenv below may invalidate the pointer.
        const std::string keptHome = oldHome ? oldHome : "";
        setenv("HOME", home.c_str(), 1);
        if (!c.xdg) unsetenv("XDG_STATE_HOME");
        const fs::path folder = c.xdg ? reportFolder() : home / ".local" / "state" / "qx";
        QXReport::start();
        EXPECT_EQ(std::string(QXReport::logFileName()), (folder / "QXReport0.log").string());
        EXPECT_TRUE(fs::exists(folder / "QXReport0.log"));
        EXPECT_FALSE(fs::exists(dir_ / "QXReport0.log")) << "nothing in the working folder";
        // The mask leaves only the read, write and execute bits to compare: 0700 for the folder
        // here, and 0600 for the file below.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(fs::status(folder / "QXReport0.log").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        QXReport::stop();
        setenv("HOME", keptHome.c_str(), 1);
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    }
}

// A state folder that others may enter is closed before the file goes in; one that cannot be
// made leaves the client without a log file (a warning), never one in the working folder.
TEST_F(ReportChannel, AnOpenStateFolderIsClosedAndAMissingOneGivesNoFile) {
    // The folder is made ahead of the channel and opened to everyone, so the start finds 0777 and
    // has to narrow it to 0700.
    fs::create_directories(reportFolder());
    fs::permissions(reportFolder(), fs::perms::all);
    QXReport::start();
    EXPECT_TRUE(exists("QXReport0.log"));
    EXPECT_EQ(fs::status(reportFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    // The second half needs a channel that has not been started, with the first log closed.
    QXReport::resetForTests();

    // A file where the state folder should be.
    std::ofstream(dir_ / "blocked") << "x";
    // Nothing can be created below a plain file, whatever the user's rights, so this also fails
    // for an administrator, whom a permission bit would not stop.
    setenv("XDG_STATE_HOME", (dir_ / "blocked").c_str(), 1);
    qxtest::ReportCapture capture;
    QXReport::start();
    EXPECT_STREQ(QXReport::logFileName(), "");
    EXPECT_TRUE(capture.contains("QXReport: cannot open file 'QXReport0.log' for writing.\n"));
    EXPECT_FALSE(fs::exists(dir_ / "QXReport0.log"));
}

TEST_F(ReportChannel, ASecondClientKeepsLogNumberZeroAndCountsOne) {
    // This object stands in for a client that is already running. It holds the mutex until the
    // test ends, so it must be created before the channel starts.
    qxp::NamedMutex firstClient;
    ASSERT_EQ(firstClient.create("QXReport::startup"), qxp::NamedMutex::CreateResult::Created);
    QXReport::start();
    EXPECT_EQ(QXReport::getInstanceCount(), 1);
    // The other client shows up only in the count; the file keeps number 0 and is not moved on to
    // 1.
    EXPECT_EQ(std::string(QXReport::logFileName()), path("QXReport0.log"));
    EXPECT_TRUE(exists("QXReport0.log"));
}

TEST_F(ReportChannel, MutexFailureShowsItsBoxAndLeavesTheCount) {
    // A lock folder others can write is refused, so the mutex cannot be made.
    fs::permissions(locks_.path(), fs::perms::all);
    // The box's text arrives on standard error here, so the capture has to surround the start.
    testing::internal::CaptureStderr();
    QXReport::start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("QXReport::startup: Cannot CreateMutex."), std::string::npos) << err;
    EXPECT_EQ(QXReport::getInstanceCount(), 0);
    fs::permissions(locks_.path(), fs::perms::owner_all);
}

TEST_F(ReportChannel, StartsOnDemandWithoutLosingTheReport) {
    qxtest::ReportCapture capture;
    // Nothing has started the channel yet, so this report triggers the start. The start-up lines
    // are sent first and the report itself comes last, which is why the checks look at the final
    // entry.
    QXReport::error("A::b: first %d\n", 42);
    EXPECT_TRUE(capture.contains("QXReport::outputText: had to call 'start'\n"));
    ASSERT_FALSE(capture.reports().empty());
    EXPECT_EQ(capture.reports().back().text, "A::b: first 42\n");
    EXPECT_EQ(capture.reports().back().level, 31);
    // The start-up lines pass through the same channel in between, and they must not replace the
    // caller's text or its level.
    EXPECT_STREQ(QXReport::lastText(), "A::b: first 42\n");
    EXPECT_EQ(QXReport::levelWord(), 31);
    EXPECT_TRUE(exists("QXReport0.log"));
}

TEST_F(ReportChannel, AReportAfterStopOpensTheErrataFileOnce) {
    qxtest::ReportCapture capture;
    QXReport::start();
    QXReport::stop();
    EXPECT_STREQ(QXReport::logFileName(), "");
    capture.clear();
    // The first report after a stop finds the channel closed, tries to start it and ends up with
    // the errata file in place of the log. It is still delivered afterwards.
    QXReport::warning("Late::report: one\n");
    EXPECT_TRUE(capture.contains(
        "QXReport::start: already started & stopped! look in file 'QXErrata0.log' for further information.\n"));
    EXPECT_EQ(capture.count(created("QXErrata0.log")), 1u);
    EXPECT_EQ(capture.reports().back().text, "Late::report: one\n");
    QXReport::warning("Late::report: two\n");
    QXReport::error("Late::report: three\n");
    // Three late reports share one errata file and one start attempt. The count would rise to 3 if
    // each of them went through the start again.
    EXPECT_EQ(capture.count(created("QXErrata0.log")), 1u);
    EXPECT_EQ(capture.count("had to call 'start'"), 1u);
    // A stop in this state only reports that the channel is already stopped; it creates no further
    // file.
    QXReport::stop();
    EXPECT_TRUE(capture.contains("QXReport::stop: already stopped!\n"));
    EXPECT_EQ(capture.count(created("QXErrata0.log")), 1u);
    ASSERT_TRUE(exists("QXErrata0.log"));
    EXPECT_EQ(size("QXErrata0.log"), 0u);
}

TEST_F(ReportChannel, StopBeforeStartOnlyWarns) {
    qxtest::ReportCapture capture;
    QXReport::stop();
    EXPECT_TRUE(capture.contains("QXReport::stop: not started!\n"));
}

TEST_F(ReportChannel, OnlyAFatalReportShowsTheBox) {
    setenv("QX_VIDEO", "null", 1);
    QXReport::start();
    // Capturing begins after the start, so that only what the error and the warning write is
    // compared with nothing at all.
    testing::internal::CaptureStderr();
    QXReport::error("A::b: an error\n");
    QXReport::warning("A::b: a warning\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The test main turns a fatal report into a failure; catch it here instead.
    const QXReport::FatalHandler previous = QXReport::getFatalHandler();
    // This handler does nothing and returns, after which fatal throws FatalReport instead of going
    // back to its caller. The exception carries the formatted text.
    QXReport::setFatalHandler([](const char*) {});
    testing::internal::CaptureStderr();
    bool thrown = false;
    try {
        QXReport::fatal("A::b: fatal %d\n", 7);
    } catch (const QXReport::FatalReport& report) {
        thrown = true;
        EXPECT_STREQ(report.text, "A::b: fatal 7\n");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The handler is shared by the whole process, so the previous one goes back as soon as the
    // report has been caught.
    QXReport::setFatalHandler(previous);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(err, "QXReport::fatal: A::b: fatal 7\n");
    EXPECT_EQ(QXReport::levelWord(), 63);
}

// Leaves a mark on standard error that shows whether the exit list was run.
void ShutdownRan() { std::fputs("registered shutdown ran\n", stderr); }

TEST(QXReportDeathTest, FatalEndsTheProcessWithAFailureCodeThroughTheExitList) {
    // GoogleTest runs the statement in a child process, so the missing handler, the environment
    // change and the exit function do not reach other tests. Without a handler, fatal ends through
    // the normal exit: abort or _exit would skip the registered function and its line. The pattern
    // spans line breaks and requires the report to come before that line.
    EXPECT_EXIT(
        {
            setenv("QX_VIDEO", "null", 1);
            QXReport::setFatalHandler(nullptr);
            std::atexit(&ShutdownRan);
            QXReport::fatal("Some::thing: %s\n", "cannot go on");
        },
        testing::ExitedWithCode(EXIT_FAILURE),
        "QXReport::fatal: Some::thing: cannot go on\n(.|\n)*registered shutdown ran");
}

TEST(DebugTrace, FormatsFileAndLineAndCutsAt255) {
    testing::internal::CaptureStderr();
    DebugTrace("sock.cpp", 42, "connect failed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sock.cpp(42): connect failed\n");
    const std::string longText(400, 'y');
    testing::internal::CaptureStderr();
    DebugTrace("f", 1, longText.c_str());
    // The limit covers the whole line: "f(1): " takes 6 of the 255 characters and leaves 249 for
    // the message. The newline that ends a short line falls past the cut.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "f(1): " + std::string(249, 'y'));
}

}  // namespace
