#include <gtest/gtest.h>

#include <string>

#include "core/qx_report.h"
#include "support/report_capture.h"

namespace {

TEST(QXReport, WritersSetTheirLevelsAndCaptions) {
    qxtest::ReportCapture capture;
    QXReport::error("A::b: %d\n", 1);
    QXReport::warning("A::b: %s\n", "w");
    QXReport::message("A::b: m\n");
    QXReport::print("plain\n");
    ASSERT_EQ(capture.reports().size(), 4u);
    EXPECT_EQ(capture.reports()[0].level, 31);
    EXPECT_EQ(capture.reports()[0].caption, "QXReport::error: ");
    EXPECT_EQ(capture.reports()[0].text, "A::b: 1\n");
    EXPECT_EQ(capture.reports()[1].level, 21);
    EXPECT_EQ(capture.reports()[1].caption, "QXReport::warning: ");
    EXPECT_EQ(capture.reports()[2].caption, "QXReport::message: ");
    EXPECT_EQ(capture.reports()[3].caption, "");
}

TEST(QXReport, LongTextIsCutAt2047Characters) {
    std::string longText(5000, 'x');
    QXReport::message("%s", longText.c_str());
    EXPECT_EQ(std::string(QXReport::lastText()).size(), 2047u);
}

}  // namespace
