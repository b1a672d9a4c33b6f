/*
 * Runs the read-only and the writable file map on real files in a temporary folder. Opening gives
 * the base address or null, reads are checked against the file's size, and a closed map can be
 * opened again. What is written through the writable map is read back from the file once the map
 * is destroyed.
 */
#include "core/mmf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "support/report_capture.h"
#include "support/temp_install.h"

namespace {

TEST(CMMF, MapsAndReadsInsideTheFileOnly) {
    qxtest::TempInstall dir;
    auto path = dir.write("data.mul", "0123456789").string();
    CMMF m(path.c_str());
    const uint8_t* base = m.Open(true);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(m.size(), 10);
    char out[8] = {};
    EXPECT_EQ(m.read(2, 3, out), 3);
    EXPECT_EQ(std::string(out, 3), "234");
    // Out of the file: nothing copied.
    EXPECT_EQ(m.read(8, 3, out), 0);
    EXPECT_EQ(m.read(-1, 2, out), 0);
    EXPECT_EQ(m.read(0, -5, out), 0);
    // An empty range at the very end is inside, one byte further is not.
    EXPECT_TRUE(m.contains(10, 0));
    EXPECT_FALSE(m.contains(11, 0));
    // Adding 5 to this length would overflow, so the check must not rely on the plain sum.
    EXPECT_FALSE(m.contains(5, INT64_MAX));
    m.Close();
    EXPECT_EQ(m.base(), nullptr);
    EXPECT_NE(m.Open(false), nullptr);  // a closed map opens again
}

TEST(CMMF, MissingAndEmptyFilesGiveNull) {
    qxtest::TempInstall dir;
    auto empty = dir.write("empty.mul", std::string()).string();
    std::string missing = dir.str() + "/missing.mul";
    {
        qxtest::ReportCapture reports;
        CMMF m(missing.c_str());
        // The argument decides whether a failure is reported; the result is null either way.
        EXPECT_EQ(m.Open(false), nullptr);
        EXPECT_FALSE(reports.contains("Failed to open mmf"));
    }
    {
        qxtest::ReportCapture reports;
        CMMF m(missing.c_str());
        EXPECT_EQ(m.Open(true), nullptr);
        EXPECT_TRUE(reports.contains("Failed to open mmf " + missing + ": Error 2."));
    }
    {
        qxtest::ReportCapture reports;
        CMMF m(empty.c_str());
        // An empty file does open but has no bytes to map, hence a different message from the
        // missing one.
        EXPECT_EQ(m.Open(true), nullptr);
        EXPECT_TRUE(reports.contains("Failed to create mapping for mmf " + empty));
        char c;
        EXPECT_EQ(m.read(0, 1, &c), 0);
    }
    CMMF blank("");
    EXPECT_EQ(blank.Open(true), nullptr);
}

TEST(CMMF_Wr, CreatesAtSizeRemapsAndFlushesOnDestroy) {
    qxtest::TempInstall dir;
    const std::string path = dir.str() + "/cache0.qx";
    {
        CMMF_Wr w(path.c_str(), 8192);
        uint8_t* base = w.Open();
        ASSERT_NE(base, nullptr);
        std::memcpy(base + 4000, "cache", 5);
        w.Close();
        base = w.Open();
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(std::memcmp(base + 4000, "cache", 5), 0);
        // 8187 + 5 = 8192, so this fills the last bytes of the map. No Close follows: the
        // destructor has to bring them to the file.
        std::memcpy(base + 8187, "end!!", 5);
    }
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(all.size(), 8192u);
    EXPECT_EQ(all.substr(4000, 5), "cache");
    EXPECT_EQ(all.substr(8187, 5), "end!!");
}

}  // namespace
