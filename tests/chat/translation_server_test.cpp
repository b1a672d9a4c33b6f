// The translation server client: the request bytes, the target language rule, replies however
// the socket cuts or joins them, unmatched and repeated replies, the bounds, and a round trip
// through the stand-in translation program started from the install folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/lock_folder_fixture.h"
#include "chat_fixture.h"
#include "gumps/text_manager.h"
#include "core/file_manager.h"
#include "core/translation_server.h"
#include "platform/named_mutex.h"
#include "platform/sockets.h"
#include "support/report_capture.h"
#include "support/temp_install.h"

namespace {

using LTS = LanguageTranslationServer;

struct Answer {
    void* userData;
    int32_t value;
    std::u16string prefix;
    std::u16string text;
};
std::vector<Answer> g_answers;

void Record(void* userData, int32_t value, const char16_t* prefix, const char16_t* text) {
    g_answers.push_back({userData, value, prefix ? prefix : u"(none)", text});
}

std::vector<uint8_t> Reply(int32_t id, const std::u16string& text) {
    std::vector<uint8_t> b;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(id) >> (8 * i)));
    b.insert(b.end(), 8, 0x11);
    for (char16_t c : text) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    b.insert(b.end(), {0, 0});
    return b;
}

// A client started as if another client's program ran: requests are taken, nothing connects.
class TranslationTest : public chattest::SpeechWorld {
protected:
    void SetUp() override {
        SpeechWorld::SetUp();
        g_answers.clear();
        ASSERT_EQ(otherProgram.create(LTS::kMutexName), qxp::NamedMutex::CreateResult::Created);
        LTS::enable();
        LTS::install();
        LTS::setUserLanguageCode("enu");
        ASSERT_TRUE(LTS::isStarted());
        ASSERT_TRUE(LTS::setTargetLanguageCode("fra"));
    }
    void TearDown() override {
        LTS::shutdown();
        otherProgram.close();
        g_answers.clear();
        SpeechWorld::TearDown();
    }
    qxtest::PrivateLockFolder locks;
    qxp::NamedMutex otherProgram;
};

TEST(TranslationRequest, ThreeCharactersMakeTwentyBytes) {
    const std::vector<uint8_t> bytes = LTS::BuildRequest(0x01020304, 5, "xxp", 101, "enu", u"abc");
    const std::vector<uint8_t> expected = {4, 3, 2, 1, 5, 0, 'p', 0, 101, 0, 'u', 0, 'a', 0, 'b', 0, 'c', 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST_F(TranslationTest, TheTargetMustDifferFromTheUsersLanguageInItsFirstTwoLetters) {
    struct Case {
        const char* code;
        bool accepted;
    } cases[] = {{"ENG", false},   {"enu", false}, {"eNx", false}, {"", false},
                 {nullptr, false}, {"deu", true},  {"fra", true},  {"esp", true}};
    for (const Case& c : cases) EXPECT_EQ(LTS::setTargetLanguageCode(c.code), c.accepted) << (c.code ? c.code : "null");
}

TEST_F(TranslationTest, RepliesAreMatchedHoweverTheyAreSplitOrJoined) {
    const int32_t a = LTS::requestTranslation(u"Ann: ", u"un", &Record, this, 11);
    const int32_t b = LTS::requestTranslation(nullptr, u"deux", &Record, nullptr, 22);
    ASSERT_GT(a, 0);
    ASSERT_EQ(b, a + 1);
    std::vector<uint8_t> joined = Reply(b, u"two");
    const std::vector<uint8_t> first = Reply(a, u"one");
    joined.insert(joined.end(), first.begin(), first.end());
    // Cut at every point: the first piece ends inside the second reply's text, then the rest.
    const size_t cut = joined.size() - 5;
    LTS::Packet::takeReceived(joined.data(), cut);
    ASSERT_EQ(g_answers.size(), 1u);
    LTS::Packet::takeReceived(joined.data() + cut, joined.size() - cut);
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_answers[0].value, 22);
    EXPECT_EQ(g_answers[0].text, u"two");
    EXPECT_EQ(g_answers[0].prefix, u"(none)");
    EXPECT_EQ(g_answers[1].value, 11);
    EXPECT_EQ(g_answers[1].userData, this);
    EXPECT_EQ(g_answers[1].prefix, u"Ann: ");
    EXPECT_EQ(g_answers[1].text, u"one");

    // Byte by byte, the terminator split across receives.
    const int32_t c = LTS::requestTranslation(nullptr, u"trois", &Record, nullptr, 33);
    const std::vector<uint8_t> third = Reply(c, u"three");
    for (uint8_t byte : third) LTS::Packet::takeReceived(&byte, 1);
    ASSERT_EQ(g_answers.size(), 3u);
    EXPECT_EQ(g_answers[2].text, u"three");
}

// Many replies in one receive, then one arriving in small pieces behind the last of them: a
// zero byte pair at an odd offset is text, not the end, however the pieces fall around it.
TEST_F(TranslationTest, ManyRepliesInOneReceiveAndOneInPiecesAfterThem) {
    std::vector<int32_t> ids;
    std::vector<uint8_t> joined;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(LTS::requestTranslation(nullptr, u"x", &Record, nullptr, i));
        const std::vector<uint8_t> one = Reply(ids.back(), std::u16string(size_t(i + 1), u'a'));
        joined.insert(joined.end(), one.begin(), one.end());
    }
    // The last reply's text is U+0001 U+0100: bytes 01 00 00 01, a zero pair at an odd offset.
    const int32_t lastId = LTS::requestTranslation(nullptr, u"z", &Record, nullptr, 6);
    const std::vector<uint8_t> last = Reply(lastId, u"\u0001\u0100");
    joined.insert(joined.end(), last.begin(), last.end() - 6);
    LTS::Packet::takeReceived(joined.data(), joined.size());
    ASSERT_EQ(g_answers.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(g_answers[i].text, std::u16string(i + 1, u'a'));
    for (size_t k = last.size() - 6; k < last.size(); ++k) {
        EXPECT_EQ(g_answers.size(), 6u) << "not whole before byte " << k;
        LTS::Packet::takeReceived(&last[k], 1);
    }
    ASSERT_EQ(g_answers.size(), 7u);
    EXPECT_EQ(g_answers[6].text, u"\u0001\u0100");

    // A reply with no end, in pieces, is dropped once it passes the bound; the next one arrives.
    const int32_t id = LTS::requestTranslation(nullptr, u"y", &Record, nullptr, 7);
    qxtest::ReportCapture reports;
    const std::vector<uint8_t> piece(100, 0x41);
    size_t sent = 0;
    while (!reports.contains("longer than") && sent <= 2 * LTS::kMaxReplyBytes) {
        LTS::Packet::takeReceived(piece.data(), piece.size());
        sent += piece.size();
    }
    EXPECT_GE(sent, LTS::kMaxReplyBytes);
    EXPECT_LT(sent, LTS::kMaxReplyBytes + piece.size());
    const std::vector<uint8_t> reply = Reply(id, u"ok");
    LTS::Packet::takeReceived(reply.data(), reply.size());
    ASSERT_EQ(g_answers.size(), 8u);
    EXPECT_EQ(g_answers[7].text, u"ok");
}

TEST_F(TranslationTest, AnUnmatchedReplyIsASystemLineAndASecondReplyWarnsAndCallsAgain) {
    const std::vector<uint8_t> stray = Reply(999, u"stray words");
    LTS::Packet::takeReceived(stray.data(), stray.size());
    ASSERT_NE(TextManager::Newest(), nullptr);
    EXPECT_EQ(TextManager::Newest()->wide, u"stray words");
    EXPECT_EQ(TextManager::Newest()->hue, 946u);

    const int32_t id = LTS::requestTranslation(nullptr, u"x", &Record, nullptr, 1);
    const std::vector<uint8_t> reply = Reply(id, u"y");
    LTS::Packet::takeReceived(reply.data(), reply.size());
    qxtest::ReportCapture reports;
    LTS::Packet::takeReceived(reply.data(), reply.size());
    EXPECT_TRUE(reports.contains("Packet already translated!"));
    EXPECT_EQ(g_answers.size(), 2u);
}

TEST_F(TranslationTest, ReplyAndListBoundsHold) {
    // A reply without its terminator past the bound is dropped; the next one still arrives.
    const int32_t id = LTS::requestTranslation(nullptr, u"x", &Record, nullptr, 1);
    std::vector<uint8_t> endless(LTS::kMaxReplyBytes + 10, 0x41);
    qxtest::ReportCapture reports;
    LTS::Packet::takeReceived(endless.data(), endless.size());
    EXPECT_TRUE(reports.contains("longer than"));
    const std::vector<uint8_t> reply = Reply(id, u"ok");
    LTS::Packet::takeReceived(reply.data(), reply.size());
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].text, u"ok");

    for (size_t i = 0; i < LTS::kMaxPending + 10; ++i) LTS::requestTranslation(nullptr, u"x", &Record, nullptr, 0);
    EXPECT_EQ(LTS::pendingCount(), LTS::kMaxPending);
    // The user's own language and a null text are refused.
    ASSERT_FALSE(LTS::setTargetLanguageCode("ENU"));
    EXPECT_EQ(LTS::requestTranslation(nullptr, nullptr, &Record, nullptr, 0), -1);
}

TEST(TranslationInstall, DisabledOrRemoteClientsSendNothing) {
    qxtest::PrivateLockFolder locks;
    LTS::install();
    EXPECT_TRUE(LTS::isInstalled());
    EXPECT_FALSE(LTS::isStarted());
    LTS::setUserLanguageCode("enu");
    LTS::setTargetLanguageCode("fra");
    EXPECT_EQ(LTS::requestTranslation(nullptr, u"x", &Record, nullptr, 0), -1);
    LTS::shutdown();
}

// The stand-in program from the install folder, over loopback.
TEST(TranslationProgram, ARequestComesBackMarkedFromTheInstallsProgram) {
    qxtest::PrivateLockFolder locks;
    qxtest::TempInstall install;
    std::filesystem::copy_file(QX_XLATHOST_PATH, install.path() / LTS::kProgramName);
    FileManager::startup();
    // A free loopback port for the program.
    uint16_t port = 0;
    const qxp::SocketHandle probe = qxp::TcpListen(LTS::kLoopbackAddress, 0, &port);
    ASSERT_NE(probe, qxp::kInvalidSocket);
    qxp::SocketClose(probe);
    g_answers.clear();
    LTS::enable();
    LTS::setAddress(LTS::kLoopbackAddress);
    LTS::setPort(port);
    LTS::install();
    ASSERT_TRUE(LTS::isStarted());
    LTS::setUserLanguageCode("enu");
    ASSERT_TRUE(LTS::setTargetLanguageCode("fra"));
    // Asked before the connection stands: the request waits and goes once it does.
    const int32_t id = LTS::requestTranslation(nullptr, u"Bonjour", &Record, nullptr, 5);
    ASSERT_GT(id, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_answers.empty() && std::chrono::steady_clock::now() < until) {
        LTS::Packet::update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a loopback network wait
    }
    EXPECT_TRUE(LTS::isConnected());
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].value, 5);
    EXPECT_EQ(g_answers[0].text.substr(0, 1), u"[");
    EXPECT_EQ(g_answers[0].text.substr(g_answers[0].text.size() - 7), u"Bonjour");
    LTS::shutdown();
    // The program was ended with the client: its mutex is free again.
    EXPECT_FALSE(qxp::NamedMutex::exists(LTS::kMutexName));
    FileManager::shutdown();
}

}  // namespace
