#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>

#include <iterator>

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
    // The same answers whether each lookup reads the folders afresh or all of them share the
    // listings one search has read, in either order.
    qxp::FolderListings shared;
    qxp::FolderListings sharedBackwards;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.asked);
        std::string resolved = "unchanged";
        const bool found = qxp::ResolveCaseBlind(root + c.asked, resolved);
        EXPECT_EQ(found, c.found != nullptr);
        EXPECT_EQ(resolved, c.found ? root + c.found : std::string("unchanged"));
        EXPECT_EQ(qxp::FileExists(root + c.asked), c.found != nullptr);
        std::string viaShared = "unchanged";
        EXPECT_EQ(qxp::ResolveCaseBlind(root + c.asked, viaShared, shared), found);
        EXPECT_EQ(viaShared, resolved);
        EXPECT_EQ(qxp::FileExists(root + c.asked, shared), c.found != nullptr);
        const Case& back = cases[std::size(cases) - 1 - i];
        std::string viaBackwards = "unchanged";
        EXPECT_EQ(qxp::ResolveCaseBlind(root + back.asked, viaBackwards, sharedBackwards), back.found != nullptr)
            << back.asked;
        EXPECT_EQ(viaBackwards, back.found ? root + back.found : std::string("unchanged")) << back.asked;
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

// A name looked for along several search paths, as the file layer does for the install folder
// and the folder below it: each folder is read once for the whole search, a folder missing
// from a listing already read is not looked for on the disk, and a name missing as spelled
// is still found when a listing holds it exactly.
TEST(Files, ListingsSharedAlongSearchPathsReadEachFolderOnce) {
    qxtest::TempInstall dir;
    dir.write("install/Other.txt", "o");
    const std::string install = dir.str() + "/install/";
    std::string resolved = "unchanged";

    qxp::FolderListings noTutorial;
    EXPECT_FALSE(qxp::ResolveMissingCaseBlind(install + "support.txt", resolved, noTutorial));
    EXPECT_FALSE(qxp::ResolveMissingCaseBlind(install + "tutorial/support.txt", resolved, noTutorial));
    EXPECT_FALSE(qxp::FileExists(install + "tutorial/support.txt", noTutorial));
    EXPECT_EQ(noTutorial.ReadCount(), 1);
    EXPECT_EQ(resolved, "unchanged");

    // Spelled differently on disk, the folder below is found through the listing above it.
    dir.write("install/Tutorial/Support.TXT", "t");
    qxp::FolderListings withTutorial;
    EXPECT_FALSE(qxp::ResolveMissingCaseBlind(install + "support.txt", resolved, withTutorial));
    ASSERT_TRUE(qxp::ResolveMissingCaseBlind(install + "tutorial/support.txt", resolved, withTutorial));
    EXPECT_EQ(resolved, install + "Tutorial/Support.TXT");
    EXPECT_TRUE(qxp::FileExists(install + "TUTORIAL\\support.txt", withTutorial));
    EXPECT_EQ(withTutorial.ReadCount(), 2);

    // Told missing, though it is there as spelled: the listing finds it all the same.
    qxp::FolderListings told;
    ASSERT_TRUE(qxp::ResolveMissingCaseBlind(install + "Other.txt", resolved, told));
    EXPECT_EQ(resolved, install + "Other.txt");
    EXPECT_FALSE(qxp::ResolveMissingCaseBlind("", resolved, told));
    // Of several spellings in a listing, the exact one, else the first in name order.
    dir.write("install/other.txt", "o");
    dir.write("install/OTHER.txt", "o");
    const struct {
        const char* asked;
        const char* found;
    } spellings[] = {
        {"other.txt", "other.txt"}, {"Other.txt", "Other.txt"}, {"OTHER.txt", "OTHER.txt"}, {"other.TXT", "OTHER.txt"}};
    qxp::FolderListings several;
    for (const auto& c : spellings) {
        SCOPED_TRACE(c.asked);
        ASSERT_TRUE(qxp::ResolveMissingCaseBlind(install + c.asked, resolved, several));
        EXPECT_EQ(resolved, install + c.found);
    }
    EXPECT_EQ(several.ReadCount(), 1);
}

// A listing read earlier in a search answers for the names below the folder it lists: a name it
// does not hold is looked for case-blind in it, one it holds (or a path spelled with "." or "..")
// is looked for on the disk, and every answer is the one a search without the listing gives.
TEST(Files, ListingsAnswerAsTheDiskWould) {
    qxtest::TempInstall dir;
    dir.write("install/Other.txt", "o");
    dir.write("install/sub/Inner.txt", "i");
    dir.write("install/Mixed/Deep.txt", "d");
    std::filesystem::create_directories(dir.str() + "/install/Folder.txt");
    const std::string install = dir.str() + "/install/";
    const struct {
        const char* asked;
        const char* found;  // null: no file
    } cases[] = {
        {"Other.txt", "Other.txt"},
        {"other.TXT", "Other.txt"},
        {"./Other.txt", "./Other.txt"},
        {"sub/../Other.txt", "sub/../Other.txt"},
        {"gone/../Other.txt", nullptr},
        {"sub/Inner.txt", "sub/Inner.txt"},
        {"SUB/inner.txt", "sub/Inner.txt"},
        {"mixed/DEEP.txt", "Mixed/Deep.txt"},
        {"sub//Inner.txt", "sub//Inner.txt"},
        {"Folder.txt", nullptr},  // a folder is no file
        {"folder.TXT", nullptr},
        {"tutorial/Other.txt", nullptr},
        {"missing.txt", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        qxp::FolderListings fresh;
        qxp::FolderListings listed;
        std::string unused;
        EXPECT_FALSE(qxp::ResolveMissingCaseBlind(install + "none.txt", unused, listed));
        ASSERT_EQ(listed.ReadCount(), 1);
        for (qxp::FolderListings* listings : {&fresh, &listed}) {
            std::string resolved = "unchanged";
            EXPECT_EQ(qxp::FileExists(install + c.asked, *listings), c.found != nullptr);
            EXPECT_EQ(qxp::FindFile(install + c.asked, resolved, *listings), c.found != nullptr);
            EXPECT_EQ(resolved, c.found ? install + c.found : std::string("unchanged"));
            if (c.found) {
                std::string spelled;
                ASSERT_TRUE(qxp::ResolveCaseBlind(install + c.asked, spelled));
                EXPECT_EQ(resolved, spelled) << "the spelling ResolveCaseBlind gives";
            }
        }
    }
    // Separators as the client writes them.
    qxp::FolderListings listings;
    std::string resolved;
    ASSERT_TRUE(qxp::FindFile(install + "SUB\\inner.txt", resolved, listings));
    EXPECT_EQ(resolved, install + "sub/Inner.txt");
}

// Listings hold what a folder held when it was read: a file made after a search that missed it
// is found by the next search.
TEST(Files, FileMadeAfterAMissIsFoundByTheNextSearch) {
    qxtest::TempInstall dir;
    dir.write("install/keep.txt", "k");
    const std::string install = dir.str() + "/install/";
    std::string resolved;
    qxp::FolderListings first;
    EXPECT_FALSE(qxp::ResolveMissingCaseBlind(install + "late.txt", resolved, first));
    EXPECT_FALSE(qxp::FileExists(install + "tutorial/late.txt", first));
    EXPECT_EQ(qxp::OpenFile(install + "LATE.txt", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    dir.write("install/Late.TXT", "l");
    dir.write("install/tutorial/Late.txt", "t");
    qxp::FolderListings second;
    ASSERT_TRUE(qxp::ResolveMissingCaseBlind(install + "late.txt", resolved, second));
    EXPECT_EQ(resolved, install + "Late.TXT");
    EXPECT_TRUE(qxp::FileExists(install + "tutorial/late.txt", second));
    FILE* f = qxp::OpenFile(install + "LATE.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

// More folders than a search holds without allocating: every listing stays good.
TEST(Files, ListingsOfManyFoldersInOneSearch) {
    qxtest::TempInstall dir;
    for (int i = 0; i < 12; ++i) dir.write("f" + std::to_string(i) + "/Name" + std::to_string(i) + ".txt", "x");
    qxp::FolderListings listings;
    std::string resolved;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 12; ++i) {
            const std::string folder = dir.str() + "/f" + std::to_string(i);
            SCOPED_TRACE(folder);
            ASSERT_TRUE(
                qxp::ResolveMissingCaseBlind(folder + "/NAME" + std::to_string(i) + ".TXT", resolved, listings));
            EXPECT_EQ(resolved, folder + "/Name" + std::to_string(i) + ".txt");
            EXPECT_FALSE(qxp::ResolveMissingCaseBlind(folder + "/other.txt", resolved, listings));
        }
    }
    EXPECT_EQ(listings.ReadCount(), 12);
}

// Every read mode opens an existing file the way fopen does, and a missing one gives null with
// errno telling why.
TEST(Files, ReadModesOpenLikeFopen) {
    qxtest::TempInstall dir;
    const std::string path = dir.write("Data.bin", "abc").string();
    struct Case {
        const char* mode;
        bool writable;
    };
    const Case cases[] = {{"r", false}, {"rb", false}, {"rt", false}, {"re", false},
                          {"r+", true}, {"r+b", true}, {"rb+", true}, {"rbe", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (const qxp::CaseLookup lookup : {qxp::CaseLookup::Exact, qxp::CaseLookup::CaseBlind}) {
            FILE* f = qxp::OpenFile(path, c.mode, lookup);
            ASSERT_NE(f, nullptr);
            char buf[4] = {};
            EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
            EXPECT_STREQ(buf, "abc");
            std::rewind(f);
            EXPECT_EQ(std::fputc('z', f) != EOF && std::fflush(f) == 0, c.writable);
            std::fclose(f);
            if (c.writable) dir.write("Data.bin", "abc");
        }
        errno = 0;
        EXPECT_EQ(qxp::OpenFile(dir.str() + "/missing.bin", c.mode), nullptr);
        EXPECT_EQ(errno, ENOENT);
        errno = 0;
        EXPECT_EQ(qxp::OpenFile(dir.str() + "/Data.bin/inner", c.mode, qxp::CaseLookup::Exact), nullptr);
        EXPECT_EQ(errno, ENOTDIR);
    }
    FILE* f = qxp::OpenFile(dir.str() + "/DATA.BIN", "re");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(::fcntl(::fileno(f), F_GETFD) & FD_CLOEXEC, 0);
    std::fclose(f);
    f = qxp::OpenFile(path, "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(::fcntl(::fileno(f), F_GETFD) & FD_CLOEXEC, 0);
    std::fclose(f);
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
    const uint64_t before = qxp::FolderChanges();
    EXPECT_TRUE(qxp::MakeFolders(dir.str() + "/a/b/c"));
    EXPECT_TRUE(qxp::FolderExists(dir.str() + "/a/b/c"));
    EXPECT_GT(qxp::FolderChanges(), before) << "folders made: listings read before may be out of date";
    // A folder that is there already makes nothing, so listings read before stay good.
    const uint64_t made = qxp::FolderChanges();
    EXPECT_TRUE(qxp::MakeFolders(dir.str() + "/a/b/c"));
    EXPECT_TRUE(qxp::MakeFolders(dir.str() + "\\a\\b"));
    EXPECT_EQ(qxp::FolderChanges(), made);
    // A file where a folder should be is no folder.
    { std::ofstream(dir.str() + "/a/file") << "x"; }
    EXPECT_FALSE(qxp::MakeFolders(dir.str() + "/a/file"));
    EXPECT_FALSE(qxp::MakeFolders(dir.str() + "/a/file/d"));
    std::string exe = qxp::ExecutableFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
}

}  // namespace
