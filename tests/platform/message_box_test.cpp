/*
 * Checks what a message box leaves on standard error when nothing can be shown, and that it still
 * answers Ok. The fixture sets QX_VIDEO before each test and puts the old state back afterwards,
 * so the choice does not leak into other tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/message_box.h"

namespace {

// Without a display (QX_VIDEO=null) the box's caption and text go to standard error.
class HeadlessMessageBox : public testing::Test {
protected:
    void SetUp() override {
        // The value is copied because setenv may invalidate the pointer from getenv. An empty
        // optional means the variable was not set at all.
        if (const char* old = std::getenv("QX_VIDEO")) previous_ = old;
        setenv("QX_VIDEO", "null", 1);
    }
    void TearDown() override {
        if (previous_)
            setenv("QX_VIDEO", previous_->c_str(), 1);
        else
            unsetenv("QX_VIDEO");
    }
    std::optional<std::string> previous_;
};

TEST_F(HeadlessMessageBox, WritesCaptionAndTextToStandardError) {
    // One blank joins caption and text unless the caption already ends in one, and a newline is
    // added only if the text lacks it. Null counts as empty.
    struct Case {
        const char* text;
        const char* caption;
        std::string expected;
    } cases[] = {
        {"Another copy of QX is already running!", "", "Another copy of QX is already running!\n"},
        {"Cannot CreateMutex.", "QXReport::startup:", "QXReport::startup: Cannot CreateMutex.\n"},
        {"boom %s %n\n", "QXReport::fatal: ", "QXReport::fatal: boom %s %n\n"},  // never a format
        {nullptr, nullptr, "\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const auto result = qxp::ShowMessageBox(c.text, c.caption, qxp::MessageBoxIcon::Information);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        EXPECT_EQ(result, qxp::MessageBoxResult::Ok);
    }
}

}  // namespace
