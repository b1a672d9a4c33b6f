#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "support/temp_install.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Files, JoinAndNormalize) {
    EXPECT_EQ(qxp::NormalizeSeparators("language\\ENU\\a.iff"), "language/ENU/a.iff");
    EXPECT_EQ(qxp::JoinPath("/x/y", "a\\b.mul"), "/x/y/a/b.mul");
    EXPECT_EQ(qxp::JoinPath("/x/y/", "b.mul"), "/x/y/b.mul");
    EXPECT_EQ(qxp::JoinPath("", "b.mul"), "b.mul");
}

TEST(Files, CaseBlindLookupResolvesEachComponent) {
    qxtest::TempInstall dir;
    dir.write("Language/ENU/Texts.IFF", "x");
    const std::string root = dir.str();
    std::string resolved;
    ASSERT_TRUE(qxp::ResolveCaseBlind(root + "/language\\enu\\texts.iff", resolved));
    EXPECT_EQ(resolved, root + "/Language/ENU/Texts.IFF");
    EXPECT_FALSE(qxp::ResolveCaseBlind(root + "/language/enu/missing.iff", resolved));
    EXPECT_FALSE(qxp::ResolveCaseBlind(root + "/nolang/enu/texts.iff", resolved));

    FILE* f = qxp::OpenFile(root + "/LANGUAGE/enu/texts.iff", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(qxp::OpenFile(root + "/LANGUAGE/enu/texts.iff", "rb", qxp::CaseLookup::Exact), nullptr);
    EXPECT_TRUE(qxp::FileExists(root + "/language/ENU/texts.iff"));
    EXPECT_FALSE(qxp::FileExists(root + "/language/ENU"));  // a folder is no file
    EXPECT_EQ(qxp::FileSizeOf(root + "/language/enu/TEXTS.iff"), 1);
}

// The search goes case-blind only below the longest folder that exists as spelled; the
// result is the same as comparing every component from the root.
TEST(Files, CaseBlindLookupBelowTheLongestExactFolder) {
    qxtest::TempInstall dir;
    dir.write("Language/ENU/Texts.IFF", "x");
    dir.write("Language/ENU/Sub/Deep.txt", "y");
    const std::string root = dir.str();
    struct Case {
        const char* asked;
        const char* found;  // null: no such file
    };
    const Case cases[] = {
        {"/Language/ENU/texts.iff", "/Language/ENU/Texts.IFF"},
        {"/Language/enu/TEXTS.iff", "/Language/ENU/Texts.IFF"},
        {"/LANGUAGE/ENU/Texts.IFF", "/Language/ENU/Texts.IFF"},
        {"/Language/ENU/sub/deep.TXT", "/Language/ENU/Sub/Deep.txt"},
        {"/Language/../language/enu/texts.iff", "/Language/../Language/ENU/Texts.IFF"},
        {"/Language/./ENU//texts.iff", "/Language/ENU/Texts.IFF"},
        {"/Language/ENU/Texts.IFF/", "/Language/ENU/Texts.IFF"},
        {"/Language/ENU/missing.iff", nullptr},
        {"/Language/ENU/Nosub/Deep.txt", nullptr},
        {"/Language/ENU/Texts.IFF/more", nullptr},
        {"/Nolang/ENU/Texts.IFF", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        std::string resolved = "unchanged";
        const bool found = qxp::ResolveCaseBlind(root + c.asked, resolved);
        EXPECT_EQ(found, c.found != nullptr);
        EXPECT_EQ(resolved, c.found ? root + c.found : std::string("unchanged"));
        EXPECT_EQ(qxp::FileExists(root + c.asked), c.found != nullptr);
    }
}

// A path relative to the working folder: the search starts below the longest folder that
// exists as spelled, or at the working folder itself.
TEST(Files, CaseBlindLookupOfARelativePath) {
    qxtest::TempInstall dir;
    dir.write("Language/ENU/Texts.IFF", "x");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    struct Case {
        const char* asked;
        const char* found;  // null: no such file
    };
    const Case cases[] = {
        {"Language/ENU/texts.iff", "Language/ENU/Texts.IFF"},
        {"language/enu/TEXTS.IFF", "Language/ENU/Texts.IFF"},
        {"./LANGUAGE//Enu/texts.iff", "Language/ENU/Texts.IFF"},
        {"Language/ENU/../enu/texts.iff", "Language/ENU/../ENU/Texts.IFF"},
        {"texts.iff", nullptr},
        {"Language/ENU/Texts.IFF/x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        std::string resolved = "unchanged";
        EXPECT_EQ(qxp::ResolveCaseBlind(c.asked, resolved), c.found != nullptr);
        EXPECT_EQ(resolved, c.found ? std::string(c.found) : std::string("unchanged"));
    }
    std::filesystem::current_path(before);
}

TEST(Files, CaseBlindLookupPrefersExactSpelling) {
    qxtest::TempInstall dir;
    dir.write("data/Art.mul", "upper");
    dir.write("data/art.mul", "lower");
    std::string resolved;
    ASSERT_TRUE(qxp::ResolveCaseBlind(dir.str() + "/DATA/art.mul", resolved));
    EXPECT_EQ(resolved, dir.str() + "/data/art.mul");
}

// A folder whose entries do not fit one read of the directory: the lookup reads on to the end,
// and of several spellings of one name the exact one wins, else the first in name order.
TEST(Files, CaseBlindLookupReadsTheWholeOfALargeFolder) {
    qxtest::TempInstall dir;
    // Made before and after the filler: a folder lists its entries in creation order, or the
    // reverse, or hashed.
    dir.write("big/Alpha.txt", "d");
    const std::string filler(120, 'f');
    for (int i = 0; i < 400; ++i) dir.write("big/" + filler + std::to_string(i), "");
    dir.write("big/Zeta.TXT", "b");
    dir.write("big/ZETA.txt", "a");
    dir.write("big/Omega.txt", "c");
    const std::string root = dir.str();
    struct Case {
        const char* asked;
        const char* found;  // null: no such file
    };
    const Case cases[] = {
        {"/big/zeta.txt", "/big/ZETA.txt"},   {"/big/Zeta.TXT", "/big/Zeta.TXT"}, {"/BIG/omega.TXT", "/big/Omega.txt"},
        {"/big/ALPHA.TXT", "/big/Alpha.txt"}, {"/big/omega.txt.old", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        std::string resolved = "unchanged";
        EXPECT_EQ(qxp::ResolveCaseBlind(root + c.asked, resolved), c.found != nullptr);
        EXPECT_EQ(resolved, c.found ? root + c.found : std::string("unchanged"));
    }
}

TEST(Files, WriteModeReusesFolderAndFileAsSpelledOnDisk) {
    qxtest::TempInstall dir;
    dir.write("Desktop/Macros.txt", "old");
    FILE* f = qxp::OpenFile(dir.str() + "/desktop/macros.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(ReadAll(dir.str() + "/Desktop/Macros.txt"), "new");
    f = qxp::OpenFile(dir.str() + "/DESKTOP/other.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(qxp::FileExists(dir.str() + "/Desktop/other.txt", qxp::CaseLookup::Exact));
}

TEST(Files, TextIsWrittenWithCrLf) {
    qxtest::TempInstall dir;
    const std::string path = dir.str() + "/t.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(qxp::WriteTextCRLF(f, "a\nb\r\nc\n"));
    std::fclose(f);
    EXPECT_EQ(ReadAll(path), "a\r\nb\r\nc\r\n");
}

TEST(Files, ZeroFileIsSparseAndSized) {
    qxtest::TempInstall dir;
    const std::string path = dir.str() + "/big.bin";
    ASSERT_TRUE(qxp::CreateZeroFile(path, 64ll * 1024 * 1024));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 64ll * 1024 * 1024);
    EXPECT_LT(static_cast<long long>(st.st_blocks) * 512, 1024ll * 1024);
    ASSERT_TRUE(qxp::ResizeFile(path, 10));
    EXPECT_EQ(qxp::FileSizeOf(path), 10);
    EXPECT_TRUE(qxp::RemoveFile(path));
    EXPECT_EQ(qxp::FileSizeOf(path), -1);
}

TEST(Files, MakeFoldersAndExecutableFolder) {
    qxtest::TempInstall dir;
    EXPECT_TRUE(qxp::MakeFolders(dir.str() + "/a/b/c"));
    EXPECT_TRUE(qxp::FolderExists(dir.str() + "/a/b/c"));
    std::string exe = qxp::ExecutableFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
}

}  // namespace
