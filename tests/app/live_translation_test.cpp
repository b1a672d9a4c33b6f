// Translation in the running client: the install holds the stand-in translation program and a
// configuration that switches translation on; the whole program starts (SDL's dummy video
// driver), logs in to the loopback test shard through the window procedure, and when the shard
// answers a spoken word with speech in French, the translated, marked text shows over the
// speaker and in the journal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "gumps/text_manager.h"
#include "core/translation_server.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/sockets.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_foreign_speech.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

class LiveTranslation : public qxtest::ClientOnShard {};

bool JournalHolds(const std::u16string& part, std::u16string* line) {
    for (const JournalLine* l = TextManager::Oldest(); l != nullptr; l = l->next)
        if (l->unicode && l->wide.find(part) != std::u16string::npos) {
            *line = l->wide;
            return true;
        }
    return false;
}

TEST_F(LiveTranslation, ForeignSpeechFromTheShardShowsTranslated) {
    std::filesystem::copy_file(QX_XLATHOST_PATH, install.path() / LanguageTranslationServer::kProgramName);
    uint16_t port = 0;
    const qxp::SocketHandle probe = qxp::TcpListen(LanguageTranslationServer::kLoopbackAddress, 0, &port);
    ASSERT_NE(probe, qxp::kInvalidSocket);
    qxp::SocketClose(probe);
    {
        std::ofstream cfg(install.path() / "qx.cfg", std::ios::app | std::ios::binary);
        cfg << "\r\nTranslationServer=on\r\nTranslationServerIPAddress=127.0.0.1," << port << "\r\n";
    }
    StartShard(TesterShard());

    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool shown = false, connected = false, untranslatedShown = false;
    std::u16string line;
    bool timedOut = false;
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld());
    s.Step("say the foreign word", qxtest::Passes(9), [] { qxtest::Say(testshard::kForeignWord); });
    // The translation comes marked by the program: "[xx] " before the text.
    s.Step("the translation",
           qxtest::Network("the translated line in the journal",
                           [&] {
                               connected = connected || LanguageTranslationServer::isConnected();
                               return JournalHolds(u"] " + std::u16string(testshard::kForeignText), &line);
                           }),
           [&] {
               shown = true;
               // The untranslated line was never shown.
               std::u16string original;
               untranslatedShown = JournalHolds(u": " + std::u16string(testshard::kForeignText), &original);
               qxp::PostMessage(qxp::WM_CLOSE);
           });
    s.QuitWhenDone(false);
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(connected);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(untranslatedShown);
    EXPECT_NE(line.find(u"["), std::u16string::npos);
    EXPECT_EQ(line.substr(line.size() - std::u16string(testshard::kForeignText).size()), testshard::kForeignText);
}

}  // namespace
