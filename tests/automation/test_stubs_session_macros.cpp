// The macro entries against the list the macro loader read from "macros.txt": the fields of
// each macro and action in the order the file gives them, the walk from macro to macro, the
// action text as UTF-16 bytes, and handles that go stale when the list is read again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/session_fixture.h"
#include "app/app.h"
#include "automation/hive_blocks.h"
#include "core/hive_handles.h"
#include "core/macros.h"
#include "test_stubs_gumps_request.h"

namespace {

using stubtest::Call;
using stubtest::kDone;
using stubtest::kRefused;
using stubtest::Request;
using stubtest::Word;
using stubtest::Words;

constexpr int32_t kScanOne = 2, kScanA = 30, kScanF10 = 68;

std::string PlusLine(const std::u16string& text) {
    std::string out = "+";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xff));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out + "\r\n";
}

std::string KeyNamesFile() {
    std::vector<std::string> names(kKeyNameCount);
    names[kScanOne] = "1";
    names[kScanA] = "A";
    names[kScanF10] = "F10";
    std::string out;
    for (const std::string& n : names) out += n + "\r\n";
    return out;
}

class MacroStubs : public qxtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        HiveHandles::Reset();
        FreeMacros();
        install.write("keynames.txt", KeyNamesFile());
        install.write("macros.txt", "A 1 0 1\r\n" + PlusLine(u"Say hello there") + PlusLine(u"Walk SW") +
                                        "########\r\n" + "F10 0 1 0\r\n" + PlusLine(u"Bow") + "########\r\n" +
                                        "1 0 0 0\r\n########\r\n");
        ASSERT_EQ(CAppCore::LoadMacros(), 1);
        ASSERT_EQ(Macros().size(), 3u);
    }
    void TearDown() override {
        FreeMacros();
        HiveHandles::Reset();
        SessionTest::TearDown();
    }
    static uint32_t MacroHandle(size_t i) { return HiveHandles::Of(&Macros()[i], HiveHandleKind::Macro); }
};

TEST_F(MacroStubs, MacroFieldsInTheOrderOfTheFile) {
    struct Case {
        size_t macro;
        int32_t scan, ctrl, alt, shift, actions;
    } cases[] = {{0, kScanA, 1, 0, 1, 2}, {1, kScanF10, 0, 1, 0, 1}, {2, kScanOne, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        const uint32_t h = MacroHandle(c.macro);
        EXPECT_EQ(Word(136, h), uint32_t(Macros()[c.macro].virtualKey));
        EXPECT_NE(Word(136, h), 0u);
        EXPECT_EQ(Word(137, h), uint32_t(c.scan << 16));
        EXPECT_EQ(Word(138, h), uint32_t(c.ctrl));
        EXPECT_EQ(Word(139, h), uint32_t(c.alt));
        EXPECT_EQ(Word(140, h), uint32_t(c.shift));
        EXPECT_EQ(Word(141, h), uint32_t(c.actions));
    }
}

TEST_F(MacroStubs, WalkingTheListAndTheActions) {
    // From the first macro to the end of the list.
    std::vector<uint32_t> walked;
    for (uint32_t h = MacroHandle(0); h != 0 && walked.size() < 10; h = Word(143, h)) walked.push_back(h);
    EXPECT_EQ(walked, (std::vector<uint32_t>{MacroHandle(0), MacroHandle(1), MacroHandle(2)}));
    EXPECT_EQ(Word(142, MacroHandle(2)), 0u) << "a macro without actions has no first action";

    const uint32_t say = Word(142, MacroHandle(0));
    ASSERT_NE(say, 0u);
    EXPECT_EQ(Word(131, say), uint32_t(kMacroSay));
    EXPECT_EQ(Word(132, say), 0u);
    EXPECT_EQ(Word(134, say), 0u);
    EXPECT_EQ(Word(135, say), 0u);
    // The action's own text, UTF-16 with its terminator, as raw bytes.
    const std::u16string text = u"hello there";
    const uint32_t n = uint32_t((text.size() + 1) * 2);
    const auto reply = Request(say, kHiveModeBytes, int32_t(n)).Serve(133);
    ASSERT_EQ(Words(std::vector<uint8_t>(reply.begin(), reply.begin() + 20)), (std::vector<uint32_t>{1, 1, 0, 2, n}));
    ASSERT_GE(reply.size(), 20 + n);
    std::u16string got(text.size() + 1, u'?');
    std::memcpy(got.data(), reply.data() + 20, n);
    EXPECT_EQ(got, text + u'\0');
    // Not as 8-bit text, and not past the client's copy of it.
    EXPECT_EQ(Words(Request(say, kHiveModeText).Serve(133)), kRefused);
    EXPECT_EQ(Words(Request(say, kHiveModeBytes, int32_t(n + 2)).Serve(133)), kRefused);

    const uint32_t bow = Word(142, MacroHandle(1));
    EXPECT_EQ(Word(131, bow), uint32_t(kMacroBow));
    // The second action of the first macro, by its handle.
    const uint32_t walk = HiveHandles::Of(&Macros()[0].actions[1], HiveHandleKind::Action);
    EXPECT_EQ(Word(131, walk), uint32_t(kMacroWalk));
    EXPECT_EQ(Word(132, walk), uint32_t(Macros()[0].actions[1].number));
}

TEST_F(MacroStubs, HandlesOfAnotherKindOrOfAListReadAgainAreRefused) {
    const uint32_t macro = MacroHandle(0);
    const uint32_t action = Word(142, macro);
    EXPECT_EQ(Words(Call(141, action)), kRefused) << "an action is no macro";
    EXPECT_EQ(Words(Call(131, macro)), kRefused) << "a macro is no action";
    EXPECT_EQ(Words(Call(141, 0)), kRefused);
    EXPECT_EQ(Words(Call(131, 0)), kRefused);
    // An unused action slot of a macro is no action.
    const uint32_t unused = HiveHandles::Of(&Macros()[1].actions[1], HiveHandleKind::Action);
    EXPECT_EQ(Words(Call(131, unused)), kRefused);

    // The list is read again into new records: the old ones are gone.
    MacroList old;
    old.swap(Macros());
    ASSERT_EQ(CAppCore::LoadMacros(), 1);
    EXPECT_EQ(Words(Call(141, macro)), kRefused);
    EXPECT_EQ(Words(Call(131, action)), kRefused);
    EXPECT_EQ(Word(141, MacroHandle(0)), 2u);
}

TEST_F(MacroStubs, ExportingAnswersBeforeItPosts) {
    EXPECT_EQ(Words(Call(144, 0)), kDone);
    EXPECT_EQ(Words(Call(144, MacroHandle(0))), kRefused);
}

}  // namespace
