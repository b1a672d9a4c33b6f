// Opening a web page: only http and https addresses reach the opener, as one argument, and a
// failed start is reported as a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gumps/web_browser.h"
#include "support/gump_fixture.h"
#include "gumps/gump_manager.h"
#include "platform/process.h"
#include "support/report_capture.h"

namespace {

// Puts a recording launcher in place of the real one, so no test starts a browser. Each test
// passes an address to OpenWebBrowser, then compares its result, 1 for opened and 0 for not, with
// the argument lists in launches. Setting launcherWorks to false before the call makes the start
// fail.
class WebBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        qxp::SetProcessLauncher([this](const std::vector<std::string>& argv) {
            launches.push_back(argv);
            return launcherWorks;
        });
    }
    // The launcher holds a pointer to this fixture, so it must be taken out before the fixture is
    // destroyed.
    void TearDown() override { qxp::SetProcessLauncher(nullptr); }

    std::vector<std::vector<std::string>> launches;
    bool launcherWorks = true;
};

TEST_F(WebBrowserTest, AnHttpAddressIsOpenedAsOneArgument) {
    EXPECT_EQ(OpenWebBrowser("https://example.test/page?a=1"), 1);
    ASSERT_EQ(launches.size(), 1u);
    ASSERT_EQ(launches[0].size(), 2u);
    EXPECT_EQ(launches[0][0], "xdg-open");
    EXPECT_EQ(launches[0][1], "https://example.test/page?a=1");
}

TEST_F(WebBrowserTest, DoubleQuotesAreLeftOutOfTheAddress) {
    EXPECT_EQ(OpenWebBrowser("http://example.test/\"x\""), 1);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].back(), "http://example.test/x");
}

TEST_F(WebBrowserTest, OtherSchemesAndBadAddressesOpenNothing) {
    qxtest::ReportCapture reports;
    // The last entry has an accepted scheme but nothing after it; "--help" would reach xdg-open as
    // an option.
    for (const char* address :
         {"file:///etc/passwd", "javascript:alert(1)", "http://exa mple.test/", "--help", "", "http://"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(OpenWebBrowser(address), 0);
    }
    EXPECT_EQ(OpenWebBrowser(nullptr), 0);
    EXPECT_TRUE(launches.empty());
}

TEST_F(WebBrowserTest, AFailedStartIsAFailure) {
    launcherWorks = false;
    qxtest::ReportCapture reports;
    EXPECT_EQ(OpenWebBrowser("http://example.test/"), 0);
    // One recorded launch shows that the 0 came from the failed start, not from a refused address,
    // and that nothing was retried.
    EXPECT_EQ(launches.size(), 1u);
    EXPECT_TRUE(reports.contains("Web browser not found!"));
}

TEST_F(WebBrowserTest, AFailedStartWhileTheWindowsRunShowsABox) {
    // Only this gump layer sets the case apart from the previous test.
    gumptest::GumpLayer gumps;
    launcherWorks = false;
    EXPECT_EQ(OpenWebBrowser("http://example.test/"), 0);
    EXPECT_NE(CGumpManager::GetModalGump(), nullptr) << "the message box waits for its button";
}

}  // namespace
