/*
 * Tests how the settings files are packed with zlib and exchanged with the server: when a file is
 * uploaded, what a received one may overwrite, and when the periodic check runs. The fixture turns
 * the exchange on, marks the session as in the world and opens a connection whose queue the tests
 * read back. Files are written to the install folder, go through Upload, Receive or
 * CheckForChanges, and are judged by the queued 0xD0 messages, the files on disk and the stored
 * checksums. The tests move time through the fake clock, so the interval can be checked to the
 * millisecond.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "app/app.h"
#include "core/macros.h"
#include "core/settings_files.h"
#include "net/network.h"
#include "net/session_builders.h"
#include "support/session_fixture.h"
#include "support/fake_clock.h"
#include "support/queued_messages.h"
#include "support/report_capture.h"
#include "support/unreadable_file.h"

namespace {

// The buffer starts at zlib's worst case for this length. compress writes the real size back into
// n, and the result is cut to it.
std::vector<uint8_t> Compress(const std::string& text) {
    std::vector<uint8_t> out(compressBound(text.size()));
    uLongf n = out.size();
    EXPECT_EQ(compress(out.data(), &n, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
    out.resize(n);
    return out;
}

// Unpacks the body of a sent message. An empty body gives an empty string without calling zlib,
// because zero bytes are not a valid stream. The output is limited to 8192 bytes, so a longer text
// fails the expectation.
std::string Uncompress(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out(8192);
    uLongf n = out.size();
    if (bytes.empty()) return {};
    EXPECT_EQ(uncompress(out.data(), &n, bytes.data(), bytes.size()), Z_OK);
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

class ServerSettingsTest : public qxtest::SessionTest {
protected:
    // The base is set up first, so the values set here lie on top of the session it prepares.
    void SetUp() override {
        SessionTest::SetUp();
        CServerConfigFiles::SetEnabled(1);
        CApp::session().inWorld = true;
        // The network layer's own sender, on a main connection that keeps what it is given.
        InstallSettingsFileSender();
        CreateGameConnection();
    }
    void TearDown() override {
        ShutdownNetwork();
        SessionTest::TearDown();
    }
    // One upload as it was queued; the bytes are still compressed.
    struct SentFile {
        uint8_t kind;
        std::vector<uint8_t> bytes;
    };
    // The settings-file messages (0xD0) queued on the main connection, in order.
    std::vector<SentFile> Sent() {
        std::vector<SentFile> out;
        // Byte 3 holds the kind and the body begins at byte 4, so a message of exactly four bytes
        // is an upload with an empty body. The size is tested before any byte is read.
        for (const auto& m : qxtest::QueuedMainConnectionMessages())
            if (m.size() >= 4 && m[0] == 0xD0) out.push_back({m[3], std::vector<uint8_t>(m.begin() + 4, m.end())});
        return out;
    }

    // As a member it is in place before SetUp runs and is still there during TearDown.
    qxtest::FakeClock clock;
};

TEST_F(ServerSettingsTest, FileNamesOfTheKinds) {
    EXPECT_EQ(CServerConfigFiles::GetFileName(0), "ignore.lst");
    EXPECT_EQ(CServerConfigFiles::GetFileName(1), "qxbscene.lst");
    EXPECT_EQ(CServerConfigFiles::GetFileName(3), "Desktop/common/qx.cfg");
    EXPECT_EQ(CServerConfigFiles::GetFileName(4), "Desktop/common/chardata.mul");
    EXPECT_EQ(CServerConfigFiles::GetFileName(11), "Desktop/common/macros.txt");
    EXPECT_EQ(CServerConfigFiles::GetFileName(12), "Desktop/common/IGRerror.txt");
    // Having a file name does not make a number a settings kind: 4 and 12 have names above, yet
    // are refused here.
    for (int k : {0, 1, 3, 5, 7, 9, 11}) EXPECT_TRUE(CServerConfigFiles::IsSettingsKind(k));
    for (int k : {-1, 2, 4, 6, 8, 10, 12, 255}) EXPECT_FALSE(CServerConfigFiles::IsSettingsKind(k));
}

TEST_F(ServerSettingsTest, UploadAndReceiveRoundTrip) {
    // 3020 bytes in all, which fits the 8192 that Uncompress can return.
    const std::string macros = "Macro A\r\nSay hello\r\n" + std::string(3000, 'm');
    install.write("Desktop/common/macros.txt", macros);
    CServerConfigFiles::Upload(11);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].kind, 11);
    EXPECT_EQ(Uncompress(Sent()[0].bytes), macros);

    // With the local file gone, the text read back below can only come from Receive.
    std::filesystem::remove(install.path() / "Desktop/common/macros.txt");
    Macros().assign(1, MakeMacroForScanCode(59, false, false, false));  // gone once the file is re-read
    // Sent builds a new vector on each call, so the bytes are copied out; a pointer into the
    // temporary would dangle by the time Receive uses it.
    const std::vector<uint8_t> payload = Sent()[0].bytes;
    CServerConfigFiles::Receive(11, payload.data(), static_cast<int32_t>(payload.size()));
    EXPECT_EQ(Read("Desktop/common/macros.txt"), macros);
    // The stored checksum covers the unpacked text, not the compressed payload.
    EXPECT_EQ(CServerConfigFiles::StoredChecksum(11),
              CServerConfigFiles::Checksum(reinterpret_cast<const uint8_t*>(macros.data()), macros.size()));
    EXPECT_TRUE(Macros().empty());
}

TEST_F(ServerSettingsTest, CorruptPayloadLeavesTheLocalFile) {
    install.write("Desktop/common/chardata.mul", std::string(20, 'h'));
    std::vector<uint8_t> payload = Compress(std::string(20, 'z'));
    // One byte is changed in the middle and two are cut from the end. The cut leaves zlib's
    // four-byte check value incomplete, so unpacking fails even if the changed byte still decodes.
    payload[payload.size() / 2] ^= 0x5a;
    payload.resize(payload.size() - 2);
    qxtest::ReportCapture reports;
    CServerConfigFiles::Receive(5, payload.data(), static_cast<int32_t>(payload.size()));
    EXPECT_EQ(Read("Desktop/common/chardata.mul"), std::string(20, 'h'));
    EXPECT_TRUE(reports.contains("does not decompress; the local file is kept"));

    // A payload larger than the 8192 bytes a settings file may have is refused the same way.
    std::vector<uint8_t> big = Compress(std::string(9000, 'b'));
    CServerConfigFiles::Receive(5, big.data(), static_cast<int32_t>(big.size()));
    EXPECT_EQ(Read("Desktop/common/chardata.mul"), std::string(20, 'h'));
}

TEST_F(ServerSettingsTest, OnlySettingsKindsAreWritten) {
    // The payload itself is valid, so only the kind can be the reason that nothing is written.
    std::vector<uint8_t> payload = Compress("anything");
    clock.advance(1000);
    CServerConfigFiles::Receive(4, payload.data(), static_cast<int32_t>(payload.size()));
    CServerConfigFiles::Receive(12, payload.data(), static_cast<int32_t>(payload.size()));
    CServerConfigFiles::Receive(-3, payload.data(), static_cast<int32_t>(payload.size()));
    EXPECT_FALSE(Exists("Desktop"));
    // Receiving postpones the next periodic check.
    clock.advance(CServerConfigFiles::kCheckInterval);
    // Exactly one interval has passed since the last Receive, and a check needs more than that.
    // The refused kinds postpone it too, since all three calls above were refused.
    CServerConfigFiles::CheckForChanges(0);
    EXPECT_FALSE(CServerConfigFiles::CheckDue());
}

TEST_F(ServerSettingsTest, AFileThatCannotBeReadIsNotUploadedEmpty) {
    install.write("Desktop/common/macros.txt", "Macro A\r\n");
    {
        // The lock ends with this block, so the second Upload shows that the file was intact and
        // only the reading had failed.
        qxtest::UnreadableFile locked(install.path() / "Desktop/common/macros.txt");
        CServerConfigFiles::Upload(11);
    }
    EXPECT_TRUE(Sent().empty()) << "an empty upload would empty the server's copy";
    CServerConfigFiles::Upload(11);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Uncompress(Sent()[0].bytes), "Macro A\r\n");
}

TEST_F(ServerSettingsTest, ReceiveCreatesTheCommonFolder) {
    std::vector<uint8_t> payload = Compress("Bar=1\r\n");
    CServerConfigFiles::Receive(9, payload.data(), static_cast<int32_t>(payload.size()));
    EXPECT_EQ(Read("Desktop/common/desktop.qxs"), "Bar=1\r\n");
}

TEST_F(ServerSettingsTest, ReceivedConfigurationAppliesOnlyInterfaceDirectives) {
    SetNames("acct", "Shard", "Hero");
    // Of these four directives only Sound may take effect. The account name, the edit server and
    // the number of search paths are compared below with what they were.
    std::vector<uint8_t> payload =
        Compress("Sound=off\r\nAcctID=intruder\r\nEditServer=10.1.1.1,7775\r\nFileManagerAddSearchPath=/\r\n");
    const int paths = FileManager::getNumSearchPaths();
    CServerConfigFiles::Receive(3, payload.data(), static_cast<int32_t>(payload.size()));
    EXPECT_EQ(Options().sound, 0);
    EXPECT_STREQ(CApp::state().accountName, "acct");
    EXPECT_FALSE(Config().haveEditServer);
    EXPECT_EQ(FileManager::getNumSearchPaths(), paths);
}

// One file passes through a forced upload, a timed upload, a deletion and a change outside the
// world. The queue is not emptied in between, so the sizes are running totals: 1, 2, 3 and again
// 3.
TEST_F(ServerSettingsTest, ChangedFilesAreUploadedAtTheFiveMinuteCheck) {
    install.write("Desktop/common/macros.txt", "first");
    Macros().assign(1, MakeMacroForScanCode(59, false, false, false));  // kept until a re-read
    CServerConfigFiles::CheckForChanges(1);  // forced: uploads every changed kind, reapplies none
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Macros().size(), 1u);

    install.write("Desktop/common/macros.txt", "second");
    clock.advance(CServerConfigFiles::kCheckInterval);
    CServerConfigFiles::CheckForChanges(0);
    EXPECT_EQ(Sent().size(), 1u);  // exactly five minutes is not more than five minutes
    clock.advance(1);
    CServerConfigFiles::CheckForChanges(0);
    EXPECT_TRUE(CServerConfigFiles::CheckDue());
    EXPECT_EQ(Sent().size(), 1u);  // the mark only; the check runs on the next pass
    CServerConfigFiles::CheckForChanges(0);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Uncompress(Sent()[1].bytes), "second");
    // Unlike the forced check, the timed one reads the changed file in again, and the text
    // "second" defines no macro.
    EXPECT_TRUE(Macros().empty());

    // A deleted file changes its checksum to 0 and uploads an empty message.
    std::filesystem::remove(install.path() / "Desktop/common/macros.txt");
    CServerConfigFiles::CheckForChanges(1);
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_TRUE(Sent()[2].bytes.empty());
    EXPECT_EQ(CServerConfigFiles::StoredChecksum(11), 0u);

    // Outside the world nothing is checked.
    CApp::session().inWorld = false;
    install.write("Desktop/common/macros.txt", "third");
    CServerConfigFiles::CheckForChanges(1);
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(ServerSettingsTest, FileTooLargeToCompressIsNotSent) {
    std::string noise;
    uint32_t state = 12345;
    for (int i = 0; i < 8000; ++i) {
        // The product wraps modulo 2^32, which is well defined for unsigned values, so each run
        // makes the same bytes. The top eight bits are taken because the low bits of such a
        // generator repeat after short periods. zlib can hardly shrink this noise, so the packed
        // form stays about as long as the 8000 bytes.
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(state >> 24));
    }
    install.write("Desktop/common/skillgrp.mul", noise);
    CServerConfigFiles::Upload(7);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ServerSettingsTest, NothingIsSentWhileTheServerDoesNotStoreSettings) {
    // Reverses what SetUp chose. The file below exists and can be read, so only this switch holds
    // the upload back.
    CServerConfigFiles::SetEnabled(0);
    install.write("ignore.lst", std::string(34, '\0'));
    CServerConfigFiles::Upload(0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ServerSettingsTest, WillUseSendsAReceivedFileBack) {
    CServerConfigFiles::SetWillUse(1);
    std::vector<uint8_t> payload = Compress("x");
    CServerConfigFiles::Receive(9, payload.data(), static_cast<int32_t>(payload.size()));
    // Upload is not called here: Receive itself queues the file again, packed anew.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Uncompress(Sent()[0].bytes), "x");
}

}  // namespace
