// The privileged editing messages in the running client: an editing client (its own
// configuration names the shard as its EditServer, and the shard speaks unciphered) stores the
// tile data and art the shard sends in the install; an ordinary client given the same messages
// leaves every data file of the install as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/app.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_edit.h"
#include "world/tile_data.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every data file of the install (".mul" and ".idx"), by name.
std::map<std::string, std::vector<uint8_t>> DataFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string ext = e.path().extension().string();
        // The character's own files (skill groups, character data) live under "Desktop" and are
        // saved at every quit; they are not install data.
        const std::string rel = std::filesystem::relative(e.path(), folder).generic_string();
        if (rel.starts_with("Desktop/")) continue;
        if (e.is_regular_file() && (ext == ".mul" || ext == ".idx"))
            out[std::filesystem::relative(e.path(), folder).string()] = ReadAll(e.path());
    }
    return out;
}

class LivePrivileged : public qxtest::ClientOnShard {
protected:
    // Logs in, says the edit word and quits once `done` holds (checked on every pass after).
    // An editing client waits for the edit however long the shard takes (the run's limit bounds
    // it); an ordinary one, which must never see it, quits 100 passes after it has surely had
    // the chance: the shard logged the speech, and the keep-alive sent after it came back, so the
    // edit the shard sends in answer to the speech has been handled.
    void SayEditAndQuit(const std::function<bool()>& done, bool& sawEdit, bool editExpected) {
        qxtest::DummySdlVideo video;
        qxtest::Scenario s;
        bool timedOut = false;
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld());
        s.Step("say the edit word", qxtest::Passes(9), [] { qxtest::Say(testshard::kEditWord); });
        const qxtest::Wait edit = qxtest::Network("the edit stored", done);
        if (!editExpected) {
            s.Step("the speech heard", qxtest::ShardReceived(*shard, 0x03) || qxtest::ShardReceived(*shard, 0xAD));
            s.RoundTrip();
        }
        s.Step("the edit", editExpected ? edit : edit || qxtest::Passes(100), [&] {
            sawEdit = done();
            qxp::PostMessage(qxp::WM_CLOSE);
        });
        s.QuitWhenDone(false);
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        EXPECT_FALSE(timedOut) << s.Where();
        EXPECT_EQ(exitCode, 0) << s.Where();
    }
};

TEST_F(LivePrivileged, AnEditingClientStoresTheTileDataAndArtItIsSent) {
    testshard::ShardOptions options = TesterShard();
    options.ciphered = false;
    StartShard(options);
    {
        std::ofstream cfg(install.path() / "qx.cfg", std::ios::app | std::ios::binary);
        cfg << "\r\nEditServer=127.0.0.1," << shard->loginPort() << "\r\n";
    }
    const std::filesystem::path tiles = install.path() / TileData::kFileName;
    const std::vector<uint8_t> before = ReadAll(tiles);
    const std::vector<uint8_t> artBefore = ReadAll(install.path() / "art.mul");
    bool stored = false;
    // The shard sends the tile data and then the art, two messages the client may handle in
    // different passes: it quits only once both are in the install.
    const std::filesystem::path artFile = install.path() / "art.mul";
    SayEditAndQuit(
        [&] {
            return std::strcmp(GetItemTileData(0).name, testshard::kEditedName) == 0 && ReadAll(artFile) != artBefore;
        },
        stored, true);
    EXPECT_TRUE(stored);

    const std::vector<uint8_t> after = ReadAll(tiles);
    ASSERT_EQ(after.size(), before.size());
    const size_t group = TileData::kLandSectionSize;  // item group 512
    for (size_t n = 0; n < 32; ++n) {
        const uint8_t* record = after.data() + group + TileData::kGroupHeaderSize + n * TileData::kItemRecordSize;
        EXPECT_EQ(record[4], 1) << n;  // weight
        EXPECT_EQ(record[16], testshard::kEditedHeight) << n;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 17)), testshard::kEditedName) << n;
    }
    // Nothing outside the group changed.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + group, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + group + TileData::kItemGroupSize, after.end(),
                           before.begin() + group + TileData::kItemGroupSize));
    // The art went into the install's art files: its pixels are there now.
    const std::vector<uint8_t> art = ReadAll(install.path() / "art.mul");
    EXPECT_NE(art, artBefore);
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < testshard::kEditedArtBytes / 2; ++i) {
        pixels.push_back(testshard::kEditedArtPixel & 0xFF);
        pixels.push_back(testshard::kEditedArtPixel >> 8);
    }
    EXPECT_NE(std::search(art.begin(), art.end(), pixels.begin(), pixels.end()), art.end());
}

TEST_F(LivePrivileged, AnOrdinaryClientLeavesEveryDataFileAsItWas) {
    StartShard(TesterShard());
    const auto before = DataFiles(install.path());
    ASSERT_FALSE(before.empty());
    bool stored = false;
    SayEditAndQuit([&] { return std::strcmp(GetItemTileData(0).name, testshard::kEditedName) == 0; }, stored, false);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(ShardSaw(0x03) || ShardSaw(0xAD));
    const auto after = DataFiles(install.path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name;
}

}  // namespace
