// The report of a refused server message: one text for every handler, on the warning channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/qx_report.h"
#include "net/dropped_message.h"
#include "net/message_length_table.h"
#include "app/handlers/pointer_web_handlers.h"
#include "support/report_capture.h"

namespace {

// A variable-length message as the framing leaves it: bytes 1-2 hold the total length in host order.
std::vector<uint8_t> Variable(uint8_t id, uint16_t total) {
    // A total below 3 still gets three bytes of storage, because the id and the whole length word
    // are written below. Variable(0x1C, 2) is a 3-byte vector whose length word says 2.
    std::vector<uint8_t> m(total < 3 ? 3 : total, 0);
    m[0] = id;
    std::memcpy(&m[1], &total, sizeof total);
    return m;
}

// Finds the level that the capture records for a warning by sending one probe, so the tests need
// no literal level. Returns -1 when the probe was not captured.
int32_t WarningLevel() {
    qxtest::ReportCapture probe;
    QXReport::warning("probe\n");
    return probe.reports().empty() ? -1 : probe.reports()[0].level;
}

TEST(DroppedMessageReport, NamesTheHandlerTheIdAndTheLength) {
    const int32_t warning = WarningLevel();
    ASSERT_NE(warning, -1);
    std::vector<uint8_t> fixed(GetMessageLength(0xBA), 0);
    fixed[0] = 0xBA;
    struct Case {
        const char* handler;
        std::vector<uint8_t> msg;
        std::string text;
    } cases[] = {
        {"HandlePointer", fixed,
         "HandlePointer: malformed message 0xBA (" + std::to_string(fixed.size()) + " bytes); dropped\n"},
        {"HandleOpenWebPage", Variable(0xA5, 9), "HandleOpenWebPage: malformed message 0xA5 (9 bytes); dropped\n"},
        {"X", Variable(0x1C, 2), "X: malformed message 0x1C (2 bytes); dropped\n"},
    };
    for (const Case& c : cases) {
        // ReportDroppedMessage gets a bare pointer and must work out the length itself, so a
        // fixed-length case has to hold as many bytes as its table row says.
        ASSERT_TRUE(IsVariableLengthId(c.msg[0]) || GetMessageLength(c.msg[0]) == c.msg.size()) << c.handler;
        qxtest::ReportCapture reports;
        ReportDroppedMessage(c.handler, c.msg.data());
        ASSERT_EQ(reports.reports().size(), 1u) << c.handler;
        EXPECT_EQ(reports.reports()[0].text, c.text);
        EXPECT_EQ(reports.reports()[0].level, warning);
    }

    // The second form takes a reason as text instead of message bytes; its report has neither id
    // nor length.
    qxtest::ReportCapture reports;
    ReportDroppedMessage("HandleLoginDenied", "reason 9 out of range");
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].text, "HandleLoginDenied: reason 9 out of range; message dropped\n");
    EXPECT_EQ(reports.reports()[0].level, warning);
}

TEST(DroppedMessageReport, AHandlerRefusingAMessageReportsItOnce) {
    // Shorter than its own header: the payload cannot be read.
    const std::vector<uint8_t> msg = Variable(0xA5, 2);
    qxtest::ReportCapture reports;
    HandleOpenWebPage(msg.data());
    EXPECT_EQ(reports.count("HandleOpenWebPage: malformed message 0xA5 (2 bytes); dropped\n"), 1u);
    // Counting the bare word as well catches a second report about the same drop in other words.
    EXPECT_EQ(reports.count("dropped"), 1u) << "one drop, one report";
}

}  // namespace
