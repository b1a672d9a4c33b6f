// The harnesses' scratch install: whatever an input made in it is gone after a clear, however
// it was made, and a clear after an input that made nothing leaves it empty and watched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "fuzz_scratch_install.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text = "x") {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

class ScratchInstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qxfuzz::ScratchInstall::Path().empty()) qxfuzz::ScratchInstall::Make("qx-scratch-test");
    }
    void SetUp() override {
        qxfuzz::ScratchInstall::Clear();
        ASSERT_TRUE(qxfuzz::ScratchInstall::IsEmpty());
    }
    static fs::path Folder() { return qxfuzz::ScratchInstall::Path(); }
};

TEST_F(ScratchInstallTest, LinuxGivesTheWatch) { EXPECT_TRUE(qxfuzz::ScratchInstall::Watched()); }

TEST_F(ScratchInstallTest, WhatAnInputMadeIsGoneAfterAClear) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a file at the top", [] { WriteFile(Folder() / "qx.cfg"); }},
        {"a folder with files in folders",
         [] {
             fs::create_directories(Folder() / "Shard" / "Name");
             WriteFile(Folder() / "Shard" / "Name" / "desktop.txt");
         }},
        {"an empty folder", [] { fs::create_directory(Folder() / "Empty"); }},
        {"a file moved in from elsewhere",
         [] {
             const fs::path outside = Folder().parent_path() / (Folder().filename().string() + "-outside");
             WriteFile(outside);
             fs::rename(outside, Folder() / "moved.cfg");
         }},
        {"a file written, removed and written again",
         [] {
             WriteFile(Folder() / "a.tmp");
             fs::remove(Folder() / "a.tmp");
             WriteFile(Folder() / "a.cfg");
         }},
        {"more files than one read of the events holds",
         [] {
             for (int i = 0; i < 400; ++i) WriteFile(Folder() / ("macro-file-with-a-long-name-" + std::to_string(i)));
         }},
        {"a file saved aside and renamed over itself, again and again",
         [] {
             for (int i = 0; i < 3; ++i) {
                 WriteFile(Folder() / "qx.cfg.qxnew", std::to_string(i));
                 fs::rename(Folder() / "qx.cfg.qxnew", Folder() / "qx.cfg");
             }
         }},
        {"a file removed and a folder made under its name",
         [] {
             WriteFile(Folder() / "Shard");
             fs::remove(Folder() / "Shard");
             fs::create_directories(Folder() / "Shard" / "Name");
             WriteFile(Folder() / "Shard" / "Name" / "chardata.mul");
         }},
        {"a folder moved in from elsewhere",
         [] {
             const fs::path outside = Folder().parent_path() / (Folder().filename().string() + "-outside-folder");
             fs::create_directories(outside / "inner");
             WriteFile(outside / "inner" / "macros.txt");
             fs::rename(outside, Folder() / "moved");
         }},
        {"a hard link made beside a file",
         [] {
             WriteFile(Folder() / "one.cfg");
             fs::create_hard_link(Folder() / "one.cfg", Folder() / "two.cfg");
         }},
        {"files put back as a harness's fixed set-up does",
         [] {
             qxfuzz::ScratchInstall::Put({{"login.cfg", {1, 2, 3}}, {"empty.cfg", {}}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        ASSERT_FALSE(qxfuzz::ScratchInstall::IsEmpty());
        qxfuzz::ScratchInstall::Clear();
        EXPECT_TRUE(qxfuzz::ScratchInstall::IsEmpty());
        // The next input starts over an empty folder that is still watched: what it makes is
        // cleared too.
        qxfuzz::ScratchInstall::Clear();
        EXPECT_TRUE(qxfuzz::ScratchInstall::IsEmpty());
        WriteFile(Folder() / "next.cfg");
        qxfuzz::ScratchInstall::Clear();
        EXPECT_TRUE(qxfuzz::ScratchInstall::IsEmpty());
    }
}

TEST_F(ScratchInstallTest, ARemovedFileLeavesNothingBehind) {
    // A file made and removed again within one input leaves the folder empty; the clear sees
    // the event and finds the name already gone.
    WriteFile(Folder() / "gone.tmp");
    fs::remove(Folder() / "gone.tmp");
    qxfuzz::ScratchInstall::Clear();
    EXPECT_TRUE(qxfuzz::ScratchInstall::IsEmpty());
    EXPECT_TRUE(fs::is_directory(Folder()));
}

TEST_F(ScratchInstallTest, AFolderRemovedAndMadeAgainIsStillCleared) {
    // An input that removes the whole folder and makes it again ends the watch (it watched the
    // folder that went away); the clears go on by listing the folder.
    fs::remove_all(Folder());
    fs::create_directory(Folder());
    WriteFile(Folder() / "after.cfg");
    qxfuzz::ScratchInstall::Clear();
    EXPECT_TRUE(qxfuzz::ScratchInstall::IsEmpty());
    EXPECT_FALSE(qxfuzz::ScratchInstall::Watched());
    WriteFile(Folder() / "later.cfg");
    qxfuzz::ScratchInstall::Clear();
    EXPECT_TRUE(qxfuzz::ScratchInstall::IsEmpty());
    EXPECT_TRUE(fs::is_directory(Folder()));
    // The other cases start from a new watched folder.
    const fs::path old = Folder();
    qxfuzz::ScratchInstall::Make("qx-scratch-test");
    fs::remove_all(old);
    EXPECT_TRUE(qxfuzz::ScratchInstall::Watched());
}

TEST_F(ScratchInstallTest, ALinkedFileOutsideIsLeftWhole) {
    // Clearing removes the link made in the folder, never what it points at.
    const fs::path outside = Folder().parent_path() / (Folder().filename().string() + "-kept-target");
    WriteFile(outside, "kept");
    fs::create_symlink(outside, Folder() / "link.cfg");
    fs::create_directory_symlink(Folder().parent_path(), Folder() / "up");
    qxfuzz::ScratchInstall::Clear();
    EXPECT_TRUE(qxfuzz::ScratchInstall::IsEmpty());
    EXPECT_TRUE(fs::is_regular_file(outside));
    fs::remove(outside);
}

TEST_F(ScratchInstallTest, TakeReadsWhatPutWrote) {
    const qxfuzz::ScratchInstall::Files files{{"one.cfg", {1, 2, 3}}, {"two.cfg", {}}};
    qxfuzz::ScratchInstall::Put(files);
    qxfuzz::ScratchInstall::Files taken = qxfuzz::ScratchInstall::Take();
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, files);
}

}  // namespace
