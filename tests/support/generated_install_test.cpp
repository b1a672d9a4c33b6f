// The suites copy the install the build wrote instead of writing their own: the copy must hold
// exactly what the data maker writes now, or every suite would test against stale data.
#include "support/generated_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "mkdata/mkdata_writers.h"
#include "support/running_client.h"
#include "support/temp_install.h"

namespace {

struct Tree {
    std::map<std::string, std::string> files;  // relative path -> bytes
    int64_t diskBytes = 0;                     // what the files take on the disk
};

Tree Read(const std::filesystem::path& root) {
    Tree tree;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        // Read whole: the facet files are a hundred megabytes, too many for a byte at a time.
        std::string bytes(static_cast<size_t>(e.file_size()), '\0');
        std::ifstream in(e.path(), std::ios::binary);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(bytes.size())) << e.path();
        tree.files[std::filesystem::relative(e.path(), root).string()] = std::move(bytes);
        struct stat st {};
        if (stat(e.path().c_str(), &st) == 0) tree.diskBytes += static_cast<int64_t>(st.st_blocks) * 512;
    }
    return tree;
}

void ExpectSameFiles(const Tree& written, const Tree& other, const char* what) {
    for (const auto& [name, bytes] : written.files) {
        auto it = other.files.find(name);
        if (it == other.files.end()) {
            ADD_FAILURE() << what << " lacks " << name;
            continue;
        }
        EXPECT_EQ(it->second.size(), bytes.size()) << what << ": " << name;
        EXPECT_TRUE(it->second == bytes) << what << ": " << name << " differs";
    }
    for (const auto& [name, bytes] : other.files)
        EXPECT_TRUE(written.files.count(name)) << what << " has " << name << ", which the data maker does not write";
}

TEST(InstallCopy, HoldsWhatTheDataMakerWritesNow) {
    const std::string from = qxtest::GeneratedInstallTemplate();
    ASSERT_FALSE(from.empty()) << "the build wrote no install for the suites to copy";
    // Without the videos (the suites' default) and with them (the video tests).
    for (const char* switchValue : {"off", "on"}) {
        SCOPED_TRACE(switchValue);
        qxtest::ScopedEnv videos{"QX_MKDATA_VIDEOS", switchValue};
        qxtest::TempInstall written;
        ASSERT_TRUE(mkdata::WriteInstall(written.str()));
        qxtest::TempInstall copied;
        ASSERT_TRUE(qxtest::WriteGeneratedInstall(copied.str()));
        const Tree fresh = Read(written.path());
        ASSERT_GT(fresh.files.size(), 100u);
        // The build's install is the one without the videos.
        if (std::string(switchValue) == "off") ExpectSameFiles(fresh, Read(from), "the build's install");
        const Tree copy = Read(copied.path());
        ExpectSameFiles(fresh, copy, "the copy");
        // The facet files' holes stay holes: the copy takes no more disk than the written
        // install (give or take a block per file), not the hundred-odd megabytes of their
        // full length.
        EXPECT_LE(copy.diskBytes, fresh.diskBytes + static_cast<int64_t>(fresh.files.size()) * 4096);
    }
}

}  // namespace
