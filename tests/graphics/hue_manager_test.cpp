/*
 * Builds hue tables as raw bytes, loads them into the shared hue table and checks the entries read
 * back. HueBytes lays out the file form, a 4-byte header before each group of eight entries and 88
 * bytes an entry, while each test supplies the words. The tests pin the rule that a ramp colour
 * lies from 1 to 0x7fff after loading or patching, and cover short data, hue numbers out of range
 * and refused blocks. The table outlives a test, so the fixture clears it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/hue_manager.h"
#include "support/report_capture.h"

namespace {

// Bytes of a hues.mul with `entries` entries; `fill(e, words)` sets an entry's 44 words.
template <typename Fill>
std::vector<uint8_t> HueBytes(int entries, Fill fill) {
    std::vector<uint8_t> out;
    for (int e = 0; e < entries; ++e) {
        if (e % 8 == 0) out.insert(out.end(), 4, 0xee);
        uint16_t words[44] = {};
        fill(e, words);
        for (uint16_t w : words) {
            out.push_back(uint8_t(w));
            out.push_back(uint8_t(w >> 8));
        }
    }
    return out;
}

struct HueTableFixture : testing::Test {
    ~HueTableFixture() override { HueManager::Clear(); }
};

TEST_F(HueTableFixture, LoadingLeavesNoZeroOrOutOfRangeColour) {
    auto bytes = HueBytes(3000, [](int e, uint16_t* w) {
        // The largest value is 31 * 1000 = 31000, still below 0x7fff, so only colour 0 and the
        // 0x8000 set below need replacing.
        for (int i = 0; i < 32; ++i) w[i] = static_cast<uint16_t>(i * 1000);
        w[5] = 0x8000;
        w[6] = 0x7fff;
        if (e == 1) w[32] = 0x1234;  // a start colour
    });
    EXPECT_EQ(HueManager::LoadFromBytes(bytes.data(), bytes.size()), 3000);
    for (int e : {0, 1, 2999}) {
        const HueEntry& h = HueManager::GetEntry(e);
        EXPECT_EQ(h.colors[0], 1) << "zero ramp colour, entry " << e;
        EXPECT_EQ(h.colors[5], 1) << "0x8000 is no colour";
        EXPECT_EQ(h.colors[6], 0x7fff);
        EXPECT_EQ(h.colors[2], 2000);
    }
    EXPECT_EQ(HueManager::GetEntry(1).startColor, 0x1234);
}

TEST_F(HueTableFixture, ShortFileLeavesNearBlackRampsAndWarns) {
    // A whole table first, so that what the short file does not reach could be left over.
    const auto whole = HueBytes(3000, [](int, uint16_t* w) {
        for (int i = 0; i < 44; ++i) w[i] = 0x2222;
    });
    ASSERT_EQ(HueManager::LoadFromBytes(whole.data(), whole.size()), 3000);
    qxtest::ReportCapture reports;
    auto bytes = HueBytes(10, [](int, uint16_t* w) {
        for (int i = 0; i < 32; ++i) w[i] = 0x0421;
    });
    // Ten entries with two headers make 888 bytes; 838 remain. Entry 9 starts at byte 800, so 38
    // bytes or 19 colours of it survive, and the count returned covers the 9 complete entries.
    bytes.erase(bytes.end() - 50, bytes.end());  // entry 9 cut in its middle
    EXPECT_EQ(HueManager::LoadFromBytes(bytes.data(), bytes.size()), 9);
    EXPECT_EQ(HueManager::GetEntry(8).colors[31], 0x0421);
    EXPECT_EQ(HueManager::GetEntry(9).colors[0], 0x0421) << "the part that was read is kept";
    EXPECT_EQ(HueManager::GetEntry(9).colors[31], 1);
    EXPECT_EQ(HueManager::GetEntry(2999).colors[17], 1);
    for (int e : {10, 11, 2999}) {
        const HueEntry& h = HueManager::GetEntry(e);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(h.colors[i], 1) << "entry " << e << " colour " << i;
        // A zero is replaced in the ramp alone; start and end colours may stay 0.
        EXPECT_EQ(h.startColor, 0) << e;
        EXPECT_EQ(h.endColor, 0) << e;
        EXPECT_EQ(h.name[0], 0) << e;
    }
    EXPECT_TRUE(reports.contains("HueManager::startup"));
}

TEST_F(HueTableFixture, HueNumberFallbacks) {
    auto bytes = HueBytes(3000, [](int e, uint16_t* w) {
        for (int i = 0; i < 32; ++i) w[i] = static_cast<uint16_t>(e + 1);
    });
    HueManager::LoadFromBytes(bytes.data(), bytes.size());
    struct Case {
        int32_t hue;
        uint16_t colour;
    };
    // Hue n reads entry n - 1, whose colours are all n here. Numbers outside 1 to 3000 expect 1,
    // the value in the first entry, up to both ends of the 32-bit range.
    const Case cases[] = {{1, 1},  {2, 2},    {3000, 3000},    {0, 1},
                          {-1, 1}, {3001, 1}, {0x7fffffff, 1}, {-2147483647 - 1, 1}};
    for (const auto& c : cases) EXPECT_EQ(HueManager::GetHue(c.hue).colors[0], c.colour) << "hue " << c.hue;
    EXPECT_EQ(HueManager::GetEntry(3000).colors[0], 1);
    EXPECT_EQ(HueManager::GetEntry(-5).colors[0], 1);
    EXPECT_EQ(HueManager::GetEntry(2999).colors[0], 3000);
}

TEST_F(HueTableFixture, PatchedEntriesGetTheSameZeroFix) {
    auto bytes = HueBytes(3000, [](int, uint16_t* w) {
        for (int i = 0; i < 32; ++i) w[i] = 0x1111;
    });
    HueManager::LoadFromBytes(bytes.data(), bytes.size());
    std::vector<uint8_t> patch(HueManager::kBlockBytes, 0);
    for (int k = 0; k < 8; ++k) {
        uint8_t* entry = patch.data() + 4 + k * 88;
        entry[2] = 0x34;  // colour 1 = 0x1234
        entry[3] = 0x12;
        entry[4] = 0x00;  // colour 2 = 0x9000
        entry[5] = 0x90;
        // All 20 name bytes are filled, leaving no terminator; the last must be overwritten with
        // 0, which the check of name[19] shows.
        std::memset(entry + 68, 'x', 20);
    }
    ASSERT_TRUE(HueManager::PatchBlock(2, patch.data(), patch.size()));
    // Block 2 covers entries 2 * 8 = 16 to 23; the neighbours 15 and 24 must keep their colours.
    for (int e = 16; e < 24; ++e) {
        const HueEntry& h = HueManager::GetEntry(e);
        EXPECT_EQ(h.colors[0], 1) << "entry " << e;
        EXPECT_EQ(h.colors[1], 0x1234);
        EXPECT_EQ(h.colors[2], 1);
        EXPECT_EQ(h.name[19], 0);
        EXPECT_EQ(h.name[0], 'x');
    }
    EXPECT_EQ(HueManager::GetEntry(15).colors[0], 0x1111);
    EXPECT_EQ(HueManager::GetEntry(24).colors[0], 0x1111);
    // 3000 entries make blocks 0 to 374, so 375 is the first past the end.
    EXPECT_FALSE(HueManager::PatchBlock(375, patch.data(), patch.size()));
    EXPECT_FALSE(HueManager::PatchBlock(-1, patch.data(), patch.size()));
    EXPECT_FALSE(HueManager::PatchBlock(0, patch.data(), patch.size() - 1));
}

}  // namespace
