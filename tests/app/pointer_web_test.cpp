// The pointer message 0xBA (one pointer gump, shown, moved and hidden; a click answers 0xBF 7
// with the button) and the web page message 0xA5 (the address up to its zero or the message's
// end, opened only when it is http or https, as one argument).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gumps/game_area_gumps.h"
#include "support/gump_fixture.h"
#include "gumps/gump_manager.h"
#include "net/packet_buffer.h"
#include "app/handlers/pointer_web_handlers.h"
#include "platform/process.h"
#include "support/journal_lines.h"
#include "support/report_capture.h"

namespace {

// Coordinates go out high byte first, so 1500 (0x05DC) becomes 05 DC. The message has a fixed size
// and carries no length word.
std::vector<uint8_t> Pointer(uint8_t show, uint16_t x, uint16_t y) {
    return {0xBA, show, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)};
}

// The length can only be written after the text is in, because it counts the whole message: 21
// characters of text give 24. No terminator is added, so each case decides whether its address
// ends in a zero.
std::vector<uint8_t> WebPage(const std::string& bytes) {
    std::vector<uint8_t> m = {0xA5, 0, 0};
    m.insert(m.end(), bytes.begin(), bytes.end());
    WriteHostWord(m.data() + 1, static_cast<uint16_t>(m.size()));
    return m;
}

// Walks the sibling chain from the front gump. GetPointerGump returns one gump at most, so only
// this count can show a second pointer left behind.
int CountPointers() {
    int n = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) n += g->IsPointerGump() ? 1 : 0;
    return n;
}

TEST(PointerMessage, OnePointerIsShownMovedAndHidden) {
    gumptest::GumpLayer layer;
    HandlePointer(Pointer(0, 10, 10).data());
    EXPECT_EQ(GetPointerGump(), nullptr) << "hiding a pointer never shown makes none";

    HandlePointer(Pointer(1, 1500, 1600).data());
    CPointerGump* pointer = GetPointerGump();
    ASSERT_NE(pointer, nullptr);
    EXPECT_TRUE(pointer->visible);
    EXPECT_EQ(pointer->locationX, 1500);
    EXPECT_EQ(pointer->locationY, 1600);

    // The hide carries a different place (1, 2), so a handler that applied it would fail the check
    // on locationX.
    HandlePointer(Pointer(0, 1, 2).data());
    EXPECT_EQ(GetPointerGump(), pointer);
    EXPECT_FALSE(pointer->visible);
    EXPECT_EQ(pointer->locationX, 1500) << "hiding keeps the place";

    // Showing again must reuse the same object: the address is compared with the first one, and
    // the count below must stay at one.
    HandlePointer(Pointer(1, 1700, 1800).data());
    EXPECT_EQ(GetPointerGump(), pointer);
    EXPECT_TRUE(pointer->visible);
    EXPECT_EQ(pointer->locationX, 1700);
    EXPECT_EQ(pointer->locationY, 1800);
    EXPECT_EQ(CountPointers(), 1);
}

TEST(PointerMessage, AClickTellsTheServerWhichButton) {
    gumptest::GumpLayer layer;
    qxtest::SentToServer server;
    HandlePointer(Pointer(1, 5, 5).data());
    CPointerGump* pointer = GetPointerGump();
    ASSERT_NE(pointer, nullptr);
    pointer->OnLButtonUp(0, 0);
    pointer->OnRButtonUp(0, 0);
    const auto sent = server.WithId(0xBF);
    ASSERT_EQ(sent.size(), 2u);
    // The answer is the id, the length 6 and the subcommand 7, both high byte first, then the
    // button: 0 for left, 1 for right.
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0xBF, 0, 6, 0, 7, 0}));
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{0xBF, 0, 6, 0, 7, 1}));
}

TEST(PointerMessage, ADeletedPointerIsForgotten) {
    {
        gumptest::GumpLayer layer;
        HandlePointer(Pointer(1, 5, 5).data());
        ASSERT_NE(GetPointerGump(), nullptr);
    }
    // The first layer has ended here. A remembered pointer that outlived it would show up as
    // non-null below.
    gumptest::GumpLayer layer;
    EXPECT_EQ(GetPointerGump(), nullptr);
    HandlePointer(Pointer(1, 6, 6).data());
    EXPECT_EQ(CountPointers(), 1);
}

class WebPageMessage : public testing::Test {
protected:
    // Swaps in a launcher that records its arguments and claims success, so no real program
    // starts.
    void SetUp() override {
        qxp::SetProcessLauncher([this](const std::vector<std::string>& argv) {
            launches.push_back(argv);
            return true;
        });
    }
    // The launcher holds this fixture's address, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { qxp::SetProcessLauncher(nullptr); }
    std::vector<std::vector<std::string>> launches;
};

TEST_F(WebPageMessage, OnlyHttpAddressesReachTheOpenerAsOneArgument) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* opened;  // null: nothing opens
    };
    // The case with bytes after the zero gives its length, 20 + 1 + 10 = 31, because a string
    // built from the bare literal would stop at the zero.
    const Case cases[] = {
        {"https with its zero", std::string("https://example.test/a?b=1") + '\0', "https://example.test/a?b=1"},
        {"without a zero: to the message's end", "http://example.test/x", "http://example.test/x"},
        {"bytes after the zero are not the address", std::string("http://example.test/\0; rm -rf /", 31),
         "http://example.test/"},
        {"a local file", std::string("file:///etc/passwd") + '\0', nullptr},
        {"a script", std::string("javascript:alert(1)") + '\0', nullptr},
        {"an option for the opener", std::string("--help") + '\0', nullptr},
        {"a blank inside", std::string("http://example.test/a b") + '\0', nullptr},
        {"empty", "", nullptr},
    };
    qxtest::ReportCapture reports;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launches.clear();
        HandleOpenWebPage(WebPage(c.bytes).data());
        if (c.opened == nullptr) {
            EXPECT_TRUE(launches.empty());
            continue;
        }
        ASSERT_EQ(launches.size(), 1u);
        // Exactly two elements: the program and the whole address, not split at its punctuation.
        ASSERT_EQ(launches[0].size(), 2u);
        EXPECT_EQ(launches[0][0], "xdg-open");
        EXPECT_EQ(launches[0][1], c.opened);
    }
}

}  // namespace
