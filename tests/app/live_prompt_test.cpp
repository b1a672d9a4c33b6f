// The shard's text prompts as the running client plays them: the whole program on a generated
// install (SDL's dummy video driver) against the loopback test shard, input through the window
// procedure. The player says "prompt"; the shard asks "Name it:" (an 8-bit prompt) and the chat
// input line at the bottom of the screen shows the question in front of what is typed; the
// answer typed there goes to the shard as the prompt's answer, not as speech, and the question
// goes. Then "uprompt" asks the same in UTF-16, and Escape answers it empty.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "chat/input_window.h"
#include "graphics/text_record.h"
#include "gumps/gump_manager.h"
#include "gumps/target_replies.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "text_layout_check.h"
#include "world/object_manager.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// The lines the chat input line shows in the last presented frame.
std::vector<std::u16string> InputLineShows() {
    std::vector<std::u16string> out;
    const qxtest::PresentedFrame& f = qxtest::LastPresented();
    CInputWindow* line = GetInputWindow();
    CGump* gump = line != nullptr ? line->DisplayGump() : nullptr;
    if (f.empty() || gump == nullptr || !gump->visible) return out;
    const qxtest::Frame frame{f.width, f.height, f.pixels};
    for (const qxtest::ShownText& t : qxtest::ShownTexts(gump, frame))
        if (t.screen.left >= 0 && t.screen.bottom <= frame.height) out.push_back(t.text);
    return out;
}

bool InputLineShowsStart(const std::u16string& start) {
    for (const std::u16string& t : InputLineShows())
        if (t.compare(0, start.size(), start) == 0) return true;
    return false;
}

class LivePrompt : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
        textrec::Start();
    }
    void TearDown() override {
        textrec::Stop();
        ClientOnShard::TearDown();
    }

    std::vector<std::string> Notes(uint8_t id) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.game && m.id == id) out.push_back(m.note);
        return out;
    }
};

TEST_F(LivePrompt, TheQuestionStandsInTheInputLineUntilItIsAnswered) {
    qxtest::DummySdlVideo video;
    bool timedOut = false;
    bool askedPlain = false, typedAfterQuestion = false, goneAfterAnswer = false;
    bool askedWide = false, goneAfterEscape = false;
    qxtest::Scenario s;
    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [] { qxtest::Say("prompt"); });
    s.Step("the question",
           qxtest::Network("the prompt pending", [] { return TextPrompt().pending; }) &&
               qxtest::Until("the question in the input line", [] { return InputLineShowsStart(u"Name it: "); }),
           [&] {
               askedPlain = true;
               qxtest::Type("Rex");
           });
    s.Step("typed after the question",
           qxtest::Until("the answer after the question", [] { return InputLineShowsStart(u"Name it: Rex"); }),
           [&] {
               typedAfterQuestion = true;
               qxtest::PostKey(qxp::VK_RETURN, u'\r');
           })
        .Within(100);
    s.Step("the answer",
           qxtest::ShardNoted(*shard, "prompt ") &&
               qxtest::Until("the question gone", [] { return !InputLineShowsStart(u"Name it:"); }),
           [&] {
               goneAfterAnswer = true;
               qxtest::Say("uprompt");
           });
    s.Step("the UTF-16 question",
           qxtest::Network("the prompt pending", [] { return TextPrompt().pending; }) &&
               qxtest::Until("the question in the input line", [] { return InputLineShowsStart(u"Name it: "); }),
           [&] {
               askedWide = true;
               qxtest::PostKey(qxp::VK_ESCAPE, 0x1B);
           });
    s.Step("the empty answer",
           qxtest::ShardNoted(*shard, "uprompt ") &&
               qxtest::Until("the question gone", [] { return !InputLineShowsStart(u"Name it:"); }),
           [&] { goneAfterEscape = true; });
    s.RoundTrip();
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(askedPlain) << "the 8-bit question shows while the prompt waits";
    EXPECT_TRUE(typedAfterQuestion) << "what is typed follows the question";
    EXPECT_TRUE(goneAfterAnswer) << "the answer takes the question away";
    EXPECT_TRUE(askedWide) << "the UTF-16 question shows too";
    EXPECT_TRUE(goneAfterEscape) << "Escape answers and takes the question away";

    const std::vector<std::string> plain = Notes(0x9A);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NE(plain[0].find("type 1 text 'Rex'"), std::string::npos) << plain[0];
    const std::vector<std::string> wide = Notes(0xC2);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_NE(wide[0].find("type 0 text ''"), std::string::npos) << wide[0];
    // The answer went as the prompt's answer only, never as speech.
    for (const std::string& said : Notes(0xAD)) EXPECT_EQ(said.find("Rex"), std::string::npos) << said;
}

}  // namespace
