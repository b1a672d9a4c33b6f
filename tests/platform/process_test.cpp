// Starting programs with an argument vector, and the web address check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace {

// The negative results mark a failed start (-100) or a failed wait (-200). A program's own exit
// code lies between 0 and 255, so neither can be mistaken for one.
int RunAndWait(const std::vector<std::string>& argv) {
    qxp::ProcessHandle handle;
    if (!qxp::SpawnProcess(argv, &handle)) return -100;
    int code = -1;
    if (!qxp::WaitForProcess(handle, code)) return -200;
    return code;
}

TEST(Process, SpawnRunsTheProgramWithItsArguments) {
    EXPECT_EQ(RunAndWait({"/bin/true"}), 0);
    EXPECT_EQ(RunAndWait({"false"}), 1) << "a bare name is found on PATH";
    // Arguments arrive as they are: a blank, a quote or a semicolon never splits or runs.
    EXPECT_EQ(RunAndWait({"test", "a b;\"c\" $(x)", "=", "a b;\"c\" $(x)"}), 0);
    // `test` exits with 1 for a comparison that is false and with a higher code for a malformed
    // one. The 1 shows that "a b" arrived as a single argument.
    EXPECT_EQ(RunAndWait({"test", "a", "=", "a b"}), 1);
}

TEST(Process, SpawnFailsForNothingOrAMissingProgram) {
    qxp::ProcessHandle handle;
    EXPECT_FALSE(qxp::SpawnProcess({}, &handle));
    EXPECT_FALSE(handle.valid());
    EXPECT_FALSE(qxp::SpawnProcess({""}, &handle));
    // A missing program is reported by SpawnProcess itself, not later as an exit code of a child,
    // and the handle stays invalid.
    EXPECT_FALSE(qxp::SpawnProcess({"/nonexistent/qx-no-such-program"}, &handle));
    EXPECT_FALSE(handle.valid());
}

TEST(Process, TerminateEndsARunningProgram) {
    qxp::ProcessHandle handle;
    ASSERT_TRUE(qxp::SpawnProcess({"sleep", "60"}, &handle));
    ASSERT_TRUE(handle.valid());
    // Terminating also clears the handle, so a second attempt and a wait on it both return false.
    // The 60 seconds only make sure the program is still running at this point.
    EXPECT_TRUE(qxp::TerminateProcess(handle));
    EXPECT_FALSE(handle.valid());
    EXPECT_FALSE(qxp::TerminateProcess(handle));
    int code = 0;
    EXPECT_FALSE(qxp::WaitForProcess(handle, code));
}

// `cleaned` is the expected output for refused addresses too, where it is empty.
struct AddressCase {
    const char* address;
    bool usable;
    const char* cleaned;
};

// The scheme may be in either case, but a host must follow it. Double quotes are dropped, while
// blanks, control characters, non-ASCII bytes, angle brackets and a '%' without two hex digits
// refuse the whole address.
TEST(WebAddress, OnlyWellFormedHttpAddressesAreUsable) {
    const AddressCase cases[] = {
        {"http://example.com/", true, "http://example.com/"},
        {"https://example.com/a?b=c&d=%20e#f", true, "https://example.com/a?b=c&d=%20e#f"},
        {"HTTPS://Example.com", true, "HTTPS://Example.com"},
        {"http://example.com/\"quoted\"", true, "http://example.com/quoted"},
        {"ftp://example.com/", false, ""},
        {"file:///etc/passwd", false, ""},
        {"javascript:alert(1)", false, ""},
        {"example.com", false, ""},
        {"http://", false, ""},
        {"http:///path", false, ""},
        {"http://exa mple.com", false, ""},
        {"http://example.com/\t", false, ""},
        {"http://example.com/\n--flag", false, ""},
        {"http://example.com/\x7f", false, ""},
        {"http://example.com/\xC3\xA9", false, ""},
        {"http://example.com/<script>", false, ""},
        {"http://example.com/%zz", false, ""},
        {"http://example.com/%2", false, ""},
        {"", false, ""},
        {" http://example.com", false, ""},
        {"-http://example.com", false, ""},
    };
    for (const AddressCase& c : cases) {
        // The junk shows that a refusal empties the output and does not leave the old text in it.
        std::string cleaned = "junk";
        EXPECT_EQ(qxp::CleanWebAddress(c.address, cleaned), c.usable) << c.address;
        EXPECT_EQ(cleaned, c.cleaned) << c.address;
    }
    // The prefix alone has 19 characters, so the address is 19 over kMaxWebAddress.
    std::string longAddress = "http://example.com/" + std::string(qxp::kMaxWebAddress, 'a');
    std::string cleaned;
    EXPECT_FALSE(qxp::CleanWebAddress(longAddress, cleaned));
    // The length 21 is 19 characters of address, the NUL and the 'x'. Without it the string would
    // end at the NUL and be a usable address.
    std::string withNul("http://example.com/\0x", 21);
    EXPECT_FALSE(qxp::CleanWebAddress(withNul, cleaned));
}

TEST(WebAddress, OpenHandsTheAddressToTheOpenerAsOneArgument) {
    std::vector<std::vector<std::string>> launched;
    bool result = true;
    qxp::SetProcessLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return result;
    });
    EXPECT_TRUE(qxp::OpenWebAddress("https://example.com/page?x=\"1\""));
    EXPECT_FALSE(qxp::OpenWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(qxp::OpenWebAddress("http://example.com/ --new-window"));
    result = false;
    EXPECT_FALSE(qxp::OpenWebAddress("http://example.com/")) << "a failed start is reported";
    qxp::SetProcessLauncher(nullptr);
    // Two launches from four calls: the refused addresses never reach the launcher, while the
    // failed start does and is recorded before it returns false.
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.com/page?x=1"}));
    EXPECT_EQ(launched[1], (std::vector<std::string>{"xdg-open", "http://example.com/"}));
}

}  // namespace
