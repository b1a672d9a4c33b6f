/*
 * Checks file mappings against real files in a temporary folder: reading a whole file, the error
 * codes of failed opens, and writes that last from one mapping to the next.
 */
#include "platform/mmap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/temp_install.h"

namespace {

TEST(MappedFile, ReadOnlyMapsWholeFile) {
    qxtest::TempInstall dir;
    auto path = dir.write("a.bin", "hello").string();
    qxp::MappedFile m;
    // Starting at -1 shows that a successful open itself sets the code to 0.
    int err = -1;
    ASSERT_TRUE(m.openReadOnly(path, err));
    EXPECT_EQ(err, 0);
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(std::memcmp(m.data(), "hello", 5), 0);
    m.close();
    EXPECT_FALSE(m.isOpen());
    EXPECT_EQ(m.data(), nullptr);
}

TEST(MappedFile, EmptyAndMissingFilesFail) {
    qxtest::TempInstall dir;
    auto empty = dir.write("empty.bin", std::string()).string();
    qxp::MappedFile m;
    int err = 0;
    EXPECT_FALSE(m.openReadOnly(empty, err));
    // A mapping cannot have length zero, so an empty file is refused with EINVAL.
    EXPECT_EQ(err, EINVAL);
    EXPECT_FALSE(m.openReadOnly(dir.str() + "/missing.bin", err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_FALSE(m.isOpen());
}

TEST(MappedFile, ReadWriteCreatesSizesAndKeepsBytes) {
    qxtest::TempInstall dir;
    const std::string path = dir.str() + "/rw.bin";
    {
        // The inner scope ends this mapping before the file is opened again.
        qxp::MappedFile m;
        int err = 0;
        ASSERT_TRUE(m.openReadWrite(path, 4096, err));
        std::memcpy(m.data() + 100, "abc", 3);
        m.flush();
    }
    qxp::MappedFile again;
    int err = 0;
    ASSERT_TRUE(again.openReadWrite(path, 4096, err));
    EXPECT_EQ(std::memcmp(again.data() + 100, "abc", 3), 0);
    // Bytes nobody wrote read as zero, since the new file was extended to 4096 bytes.
    EXPECT_EQ(again.data()[0], 0);
}

}  // namespace
