// Keyboard macros in the running client: the whole program on a generated install (SDL's dummy
// video driver) against the loopback test shard. The install's "macros.txt" binds F10 to a
// "Say" macro and Shift+F10 to a delayed "Emote"; pressing the keys through the window procedure
// makes the shard hear the lines, and a key without a macro says nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/macro_playback.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

std::string PlusLine(const std::u16string& text) {
    std::string out = "+";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xff));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out + "\r\n";
}

class LiveMacros : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        install.write("macros.txt", "F10 0 0 0\r\n" + PlusLine(u"Say Macro hello") + "########\r\n" + "F10 0 0 1\r\n" +
                                        PlusLine(u"Delay 3") + PlusLine(u"Emote bows deeply") + "########\r\n");
        StartShard(TesterShard(), 90000);
    }

    std::vector<std::string> SpeechNotes() const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if ((m.id == 0xAD || m.id == 0x03) && m.game) out.push_back(m.note);
        return out;
    }
};

void PressWithShift(uint32_t vk) {
    qxp::PostMessage(qxp::WM_KEYDOWN, qxp::VK_SHIFT, 0);
    qxtest::PostKey(vk, 0);
    qxp::PostMessage(qxp::WM_KEYUP, qxp::VK_SHIFT, 0);
}

TEST_F(LiveMacros, AMacroKeyMakesTheShardHearItsLines) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    qxtest::Scenario s;
    bool timedOut = false;
    size_t macrosLoaded = 0;
    auto heard = [&](const std::string& part) {
        for (const std::string& n : SpeechNotes())
            if (n.find(part) != std::string::npos) return true;
        return false;
    };
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld(), [&] { macrosLoaded = Macros().size(); });
    s.Step("press F9", qxtest::Now(), [] { qxtest::PostKey(qxp::VK_F9, 0); });  // no macro on it
    s.Step("press F10", qxtest::Passes(5), [] { qxtest::PostKey(qxp::VK_F10, 0); });
    s.Step("the macro's line", qxtest::Network("the shard hearing \"Macro hello\" and the macro ended",
                                               [&] { return heard("Macro hello") && !MacroPlaying(); }));
    s.Step("press Shift+F10", qxtest::Now(), [] { PressWithShift(qxp::VK_F10); });
    s.Step("the delayed emote", qxtest::Network("the shard hearing the emote", [&] { return heard("bows deeply"); }));
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_EQ(macrosLoaded, 2u) << "both blocks of macros.txt are read under the install's key names";
    const std::vector<std::string> notes = SpeechNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "type 0 plain says 'Macro hello'");
    EXPECT_NE(notes[1].find("type 2"), std::string::npos) << notes[1];
    EXPECT_NE(notes[1].find("bows deeply"), std::string::npos) << notes[1];
}

}  // namespace
