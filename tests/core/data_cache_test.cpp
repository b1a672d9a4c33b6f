/*
 * Checks the data cache against a generated install: a test changes files on the install or the CD
 * folder, starts the cache, asks for items or index records and compares the bytes, length and
 * extra word that come back. The order matters. Files and cache settings are put in place before
 * inst.start(), while the version file and the difference lookups are loaded after it. An item is
 * looked up by an index file and a data file together; the index record gives the offset and
 * length in the data file, and version patches can override both. The cache and the patch tables
 * are reached through static calls, so a setting such as SetUseVerData outlives the test object
 * unless it is put back.
 */
#include "core/data_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/data_file_table.h"
#include "core/qx_report.h"
#include "support/install_fixture.h"
#include "platform/files.h"
#include "support/report_capture.h"

namespace {

using qxtest::Bytes;

// Items are counted bytes with no terminator, so the length must come along. A null pointer turns
// into "<null>", which keeps an absent item apart from an empty one, whose text is "".
std::string Str(const uint8_t* p, int32_t n) {
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string("<null>");
}

// One item as text (evaluated in order: the length is known only after the call).
std::string Item(int32_t indexFile, int32_t dataFile, int32_t n, int32_t* extra = nullptr) {
    // The extra word goes into a local first, so callers that don't care about it can leave the
    // argument out.
    int32_t len = 0, e = 0;
    const uint8_t* p = CDHDCache::GetCacheItem(indexFile, dataFile, n, &len, &e);
    if (extra) *extra = e;
    return Str(p, len);
}

// Stops at the first serious report and copies it to first, which the tests stream as the failure
// message. When nothing serious is found, first is left as it was.
bool HasWarningOrWorse(const qxtest::ReportCapture& reports, std::string* first) {
    for (const auto& r : reports.reports()) {
        // Searching backwards from position 0 can match only at the start of the text, so this is
        // a prefix test and not a search through the whole report.
        if (r.text.rfind("QXReport::", 0) == 0) continue;  // the report channel's own start-up notes
        if (r.caption == "QXReport::warning: " || r.caption == "QXReport::error: " ||
            r.caption == "QXReport::fatal: ") {
            *first = r.caption + r.text;
            return true;
        }
    }
    return false;
}

// googletest builds a new fixture for each test, so each one starts from its own generated
// install. The cache is not started here: a test still has to alter files, and does so before it
// calls inst.start() itself.
class DataCacheTest : public testing::Test {
protected:
    void SetUp() override {
        // Chosen before the cache starts. DefaultCacheGeometry puts the default Config back in its
        // place to check the full-size layout.
        inst.smallCache();
        ASSERT_TRUE(qxtest::WriteGeneratedInstall(inst.install.str()));
    }
    // Art pair: item 0 "zero", item 1 absent, item 2 "two!!" with an extra word.
    void writeArt(const std::string& folder) {
        // Three records are made but only 0 and 2 are set, which leaves record 1 absent. The file
        // names are joined straight onto folder, so it has to end with a separator.
        mkdata::IdxMulWriter art(3);
        art.set(0, Bytes("zero"), 7);
        art.set(2, Bytes("two!!"), 0x00100020);
        ASSERT_TRUE(art.write(folder + "artidx.mul", folder + "art.mul"));
    }
    qxtest::CoreInstall inst;
};

TEST_F(DataCacheTest, MkdataInstallOpensWithoutAReport) {
    qxtest::ReportCapture reports;
    inst.start();
    LoadVersionFile();
    // One lookup entry per facet is asked for, statics and maps alike.
    const int32_t counts[4] = {1, 1, 1, 1};
    CDHDCache::LoadDiffLookups(counts, counts);
    std::string first;
    EXPECT_FALSE(HasWarningOrWorse(reports, &first)) << first;
    for (int32_t i = 0; i < NUM_DATA_FILES; ++i) {
        EXPECT_TRUE(CDHDCache::isFound(i)) << g_DataFileTable[i].name;
        EXPECT_TRUE(CDHDCache::isOnHD(i)) << g_DataFileTable[i].name;
    }
    EXPECT_TRUE(VersionPatches::isLoaded());
    // Patches are kept by single entry, not by block, and a block carries eight of them.
    EXPECT_EQ(VersionPatches::huePatches().size(), 8u);
    EXPECT_EQ(VersionPatches::animDataPatches().size(), 8u);
    // The answer is a position in the lookup file, so 0 means found as the first entry; a block
    // that is not listed gives -1.
    EXPECT_EQ(CDHDCache::ChunkUsesMapDiff(0, 2), 0);
    EXPECT_EQ(CDHDCache::ChunkUsesStaticDiff(0, 3), 0);
    // The facet files are full size: the last block of facet 0 is there, one past it is not.
    EXPECT_NE(CDHDCache::GetIndexRecord(DF_MAP0, 768 * 512 - 1), nullptr);
    // 768 * 512 is 393216 blocks, numbered 0 to 393215, so the count itself is the first number
    // out of range.
    EXPECT_EQ(CDHDCache::GetIndexRecord(DF_MAP0, 768 * 512), nullptr);
}

TEST_F(DataCacheTest, ItemsComeFromTheMappedFiles) {
    writeArt(inst.hd());
    inst.start();
    // Neither value can be mistaken for a result, so a call that failed to write them would show.
    int32_t len = -9, extra = -9;
    const uint8_t* p = CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 0, &len, &extra);
    EXPECT_EQ(Str(p, len), "zero");
    EXPECT_EQ(extra, 7);
    p = CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 2, &len, &extra);
    EXPECT_EQ(Str(p, len), "two!!");
    EXPECT_EQ(extra, 0x00100020);
    // Mapped files are read in place: asking again gives the same bytes.
    EXPECT_EQ(CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 2, &len, &extra), p);
    // Giving the read pages back keeps the items where they are, with their bytes.
    CDHDCache::ReleaseResidentPages();
    EXPECT_EQ(CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 2, &len, &extra), p);
    EXPECT_EQ(Str(p, len), "two!!");
    // An index record is three 32-bit words: offset, length and extra. ReadIndexRecord decodes
    // them from the raw bytes, and 5 is the length of "two!!".
    const uint8_t* rec = CDHDCache::GetIndexRecord(DF_ARTIDX, 2);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(ReadIndexRecord(rec).length, 5);
}

TEST_F(DataCacheTest, AbsentAndOutOfFileRecordsGiveNoItem) {
    // Index records crafted by hand; the data file holds 8 bytes.
    std::vector<uint8_t> idx;
    // Appends one 12-byte record with an extra word of 0. Negative numbers are stored as their
    // two's complement bits, so -1 comes back as -1 when read as signed.
    auto rec = [&](int32_t off, int32_t len) {
        mkdata::PutU32(idx, static_cast<uint32_t>(off));
        mkdata::PutU32(idx, static_cast<uint32_t>(len));
        mkdata::PutU32(idx, 0);
    };
    rec(-1, -1);                 // 0: absent
    rec(-1, 4);                  // 1: negative offset
    rec(0, -5);                  // 2: negative length
    rec(100, 4);                 // 3: past the end
    rec(6, 4);                   // 4: runs over the end
    rec(2, 0x7fffffff);          // 5: a length that would overflow 32-bit arithmetic
    rec(0, 8);                   // 6: the whole file
    rec(8, 0);                   // 7: empty item at the very end
    // Eight whole records take 96 bytes and five more make 101. Record 8 would need bytes 96 to
    // 107, so it has to count as missing instead of being read past the end.
    idx.resize(idx.size() + 5);  // a partial record 8
    inst.install.write("artidx.mul", idx);
    inst.install.write("art.mul", Bytes("ABCDEFGH"));
    inst.start();
    // Leaves out 6 and 7, the two records that fit the data file. The large numbers also test the
    // range check itself: INT32_MAX times 12 bytes does not fit in 32 bits.
    for (int32_t item : {0, 1, 2, 3, 4, 5, 8, 9, 1000000, -1, INT32_MAX}) {
        // The 77 must be overwritten: when both files are found but the item is not, the length is
        // set to 0. An unfound pair behaves differently and leaves it alone, as the next test
        // shows.
        int32_t len = 77, extra = 0;
        EXPECT_EQ(CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, item, &len, &extra), nullptr) << item;
        EXPECT_EQ(len, 0) << item;
    }
    int32_t len = 0, extra = 0;
    EXPECT_EQ(Item(DF_ARTIDX, DF_ART, 6, &extra), "ABCDEFGH");
    // Offset 8 plus length 0 ends exactly at the file's 8 bytes, so the record is valid. The
    // pointer is not null although the length is 0, which is how callers tell an empty item from
    // an absent one.
    EXPECT_NE(CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 7, &len, &extra), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(CDHDCache::GetIndexRecord(DF_ARTIDX, 8), nullptr);
    EXPECT_EQ(CDHDCache::GetIndexRecord(DF_ARTIDX, -3), nullptr);
    EXPECT_EQ(CDHDCache::GetIndexRecord(DF_ART, 0), nullptr);  // a data file has no records
    EXPECT_EQ(CDHDCache::GetIndexRecord(99, 0), nullptr);
    EXPECT_EQ(CDHDCache::GetCacheItem(99, DF_ART, 0, &len, &extra), nullptr);
}

TEST_F(DataCacheTest, NoCDAndMissingOptionalFilesStillStart) {
    // Taken away before the start, because that is when the files are looked for.
    for (const char* name : {"anim2.idx", "map2.mul", "stadif1.mul", "mapdifl0.mul"})
        std::filesystem::remove(inst.install.path() / name);
    qxtest::ReportCapture reports;
    inst.start();
    std::string first;
    EXPECT_FALSE(HasWarningOrWorse(reports, &first)) << first;
    EXPECT_FALSE(CDHDCache::isFound(DF_ANIM2IDX));
    EXPECT_FALSE(CDHDCache::isFound(DF_MAP2));
    int32_t len = 123, extra = 456;
    EXPECT_EQ(CDHDCache::GetCacheItem(DF_ANIM2IDX, DF_ANIM2, 0, &len, &extra), nullptr);
    EXPECT_EQ(len, 123);  // an unfound pair leaves length and extra alone
    EXPECT_EQ(extra, 456);
    EXPECT_EQ(CDHDCache::GetIndexRecord(DF_MAP2, 0), nullptr);
    const int32_t counts[4] = {5, 5, 5, 5};
    CDHDCache::LoadDiffLookups(counts, counts);
    EXPECT_EQ(CDHDCache::ChunkUsesMapDiff(0, 0), -1);  // its lookup file is missing
    // The missing lookup of facet 0 must not stop the other facets from loading: facet 1 still
    // finds block 1 at position 1.
    EXPECT_EQ(CDHDCache::ChunkUsesMapDiff(1, 1), 1);
}

TEST_F(DataCacheTest, AnEmptyRequiredFileIsReportedNotFatal) {
    // A file of no bytes exists but cannot be mapped. The start has to report it, treat the file
    // as not found and carry on.
    inst.install.write("skills.mul", std::string());
    qxtest::ReportCapture reports;
    inst.start();
    EXPECT_TRUE(reports.contains("Failed to create mapping for mmf"));
    EXPECT_FALSE(CDHDCache::isFound(DF_SKILLS));
    int32_t len = 5, extra = 0;
    EXPECT_EQ(CDHDCache::GetCacheItem(DF_SKILLSIDX, DF_SKILLS, 0, &len, &extra), nullptr);
}

TEST_F(DataCacheTest, AnimationSetSelectionIsConsumedByTheAnimationLookup) {
    mkdata::IdxMulWriter a1(1), a2(1), m(1);
    a1.set(0, Bytes("body-set0"));
    a2.set(0, Bytes("body-set1"));
    m.set(0, Bytes("multi"));
    ASSERT_TRUE(a1.write(inst.hd() + "anim.idx", inst.hd() + "anim.mul"));
    ASSERT_TRUE(a2.write(inst.hd() + "anim2.idx", inst.hd() + "anim2.mul"));
    ASSERT_TRUE(m.write(inst.hd() + "multi.idx", inst.hd() + "multi.mul"));
    // Breaks animation set 2 before the start, so that selecting it further down has no effect.
    std::filesystem::remove(inst.install.path() / "anim3.mul");
    inst.start();
    int32_t extra = 0;
    // The selection waits for the next lookup through DF_ANIMIDX. The multi lookup in between must
    // not use it up; the first animation lookup then reads anim2, and the second is back on anim.
    CDHDCache::SelectAnimFileSet(1);
    EXPECT_EQ(Item(DF_MULTIIDX, DF_MULTI, 0, &extra), "multi");
    EXPECT_EQ(Item(DF_ANIMIDX, DF_ANIM, 0, &extra), "body-set1");
    EXPECT_EQ(Item(DF_ANIMIDX, DF_ANIM, 0, &extra), "body-set0");
    // Set 2 does not apply (its data file is missing): the selection stays.
    CDHDCache::SelectAnimFileSet(2);
    EXPECT_EQ(Item(DF_ANIMIDX, DF_ANIM, 0, &extra), "body-set0");
}

TEST_F(DataCacheTest, DefaultCacheGeometry) {
    // Replaces the small cache from SetUp and has to come before the start, which creates the
    // cache file at the configured size.
    CDHDCache::setConfig(CDHDCache::Config{});
    inst.start();
    const std::string name = CDHDCache::cacheFileName();
    // The file name depends on how many instances run: cache1.qx for a single one, cache0.qx
    // otherwise.
    EXPECT_EQ(name, inst.hd() + (QXReport::getInstanceCount() == 1 ? "cache1.qx" : "cache0.qx"));
    EXPECT_EQ(qxp::FileSizeOf(name), 25000000);
    EXPECT_EQ(CDHDCache::numBlockHeaders(), 100000);
    // What is left of the file after its bookkeeping: 25000000 - 24 for the cache header - 24 *
    // 100000 for the block headers = 22599976.
    EXPECT_EQ(CDHDCache::dataAreaSize(), 22599976);
    const CacheHeader* h = CDHDCache::cacheHeader();
    ASSERT_NE(h, nullptr);
    // A fresh cache uses no block. Block 0 is the one free block, and headers 1 to 99999 wait on
    // the spare list until blocks are split off.
    EXPECT_EQ(h->usedHead, -1);
    EXPECT_EQ(h->freeHead, 0);
    EXPECT_EQ(h->spareHead, 1);
    EXPECT_EQ(h->spareTail, 99999);
    // The first data byte follows the cache header and all the block headers, at 24 + 2400000 =
    // 2400024.
    EXPECT_EQ(CDHDCache::blockHeader(0)->offset, 24 + 24 * 100000);
    const char* why = nullptr;
    EXPECT_TRUE(CDHDCache::checkCacheConsistency(&why)) << why;
    inst.stop();
    EXPECT_FALSE(qxp::FileExists(name));  // the cache never survives a run
}

TEST_F(DataCacheTest, FilesOnlyOnTheCDAreReadThroughTheBlockCache) {
    inst.useCD();
    writeArt(inst.cdClient());
    // With the install's copies gone, the lookup has to fall back to the CD folder. Left in place
    // they would be mapped, and no block would be cached.
    std::filesystem::remove(inst.install.path() / "artidx.mul");
    std::filesystem::remove(inst.install.path() / "art.mul");
    // A statics index on the CD as well, to cache index units.
    std::filesystem::create_directories(inst.cdClient());
    // The new name is in capitals, so this also checks that the CD's files are found whatever
    // their case.
    std::filesystem::rename(inst.install.path() / "staidx2.mul", inst.cdClient() + "STAIDX2.MUL");
    inst.start();
    ASSERT_TRUE(CDHDCache::isFound(DF_ART));
    EXPECT_FALSE(CDHDCache::isOnHD(DF_ART));
    EXPECT_FALSE(CDHDCache::isOnHD(DF_STAIDX2));
    int32_t len = 0, extra = 0;
    const uint8_t* p = CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 2, &len, &extra);
    EXPECT_EQ(Str(p, len), "two!!");
    EXPECT_EQ(extra, 0x00100020);
    // Data blocks are cached under their file and item number. The result is a block number from 0
    // up, or -1 when the item is not cached.
    const int32_t block = CDHDCache::findCachedBlock(DF_ART, 2);
    ASSERT_GE(block, 0);
    // The caller gets a pointer right into the cached block, not a copy.
    EXPECT_EQ(CDHDCache::blockData(block), p);
    EXPECT_GE(CDHDCache::findCachedBlock(DF_ARTIDX, 0), 0);  // the index unit holding record 2
    EXPECT_EQ(CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 2, &len, &extra), p);
    EXPECT_EQ(CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 1, &len, &extra), nullptr);
    EXPECT_EQ(CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 3, &len, &extra), nullptr);  // outside the index
    // Statics index records from the CD: zeros of the sparse placeholder, the last block.
    const int32_t lastBlock = 288 * 200 - 1;
    const uint8_t* r = CDHDCache::GetIndexRecord(DF_STAIDX2, lastBlock);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadIndexRecord(r).length, 0);
    EXPECT_EQ(CDHDCache::GetIndexRecord(DF_STAIDX2, lastBlock + 1), nullptr);
    // Pages given back to the system come back with the same contents, for the mapped files
    // and for the blocks written into the disk cache.
    CDHDCache::ReleaseResidentPages();
    EXPECT_EQ(Str(CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 2, &len, &extra), len), "two!!");
    EXPECT_EQ(CDHDCache::findCachedBlock(DF_ART, 2), block);
    EXPECT_EQ(Str(CDHDCache::blockData(block), 5), "two!!");
    EXPECT_EQ(ReadIndexRecord(CDHDCache::GetIndexRecord(DF_STAIDX2, lastBlock)).length, 0);
    // Dropping frees the block, and the consistency check that follows makes sure the block lists
    // still agree afterwards.
    CDHDCache::DropCachedItem(DF_ART, 2);
    EXPECT_EQ(CDHDCache::findCachedBlock(DF_ART, 2), -1);
    const char* why = nullptr;
    EXPECT_TRUE(CDHDCache::checkCacheConsistency(&why)) << why;
}

// A file rewritten while the cache runs is read afresh once reopened, wherever it lies; the
// other files keep their mappings, and a file taken away and put back comes and goes with it.
TEST_F(DataCacheTest, AReopenedFileIsReadAsItNowIs) {
    inst.useCD();
    writeArt(inst.cdClient());
    std::filesystem::remove(inst.install.path() / "artidx.mul");
    std::filesystem::remove(inst.install.path() / "art.mul");
    mkdata::IdxMulWriter multi(2);
    multi.set(0, Bytes("0123456789"));
    ASSERT_TRUE(multi.write(inst.hd() + "multi.idx", inst.hd() + "multi.mul"));
    inst.start();
    int32_t len = 0, extra = 0;
    ASSERT_EQ(Item(DF_ARTIDX, DF_ART, 2), "two!!");
    ASSERT_GE(CDHDCache::findCachedBlock(DF_ART, 2), 0);
    const uint8_t* multiBefore = CDHDCache::GetCacheItem(DF_MULTIIDX, DF_MULTI, 0, &len, &extra);
    // This file is not reopened. Its pointer and text are kept to show later that reopening multi
    // leaves other mappings where they were.
    const uint8_t* skill = CDHDCache::GetCacheItem(DF_SKILLSIDX, DF_SKILLS, 0, &len, &extra);
    const std::string skillText = Str(skill, len);

    // The install's files: a longer item, and one more.
    multi.set(0, Bytes("a longer multi!"));
    multi.set(1, Bytes("new"));
    ASSERT_TRUE(multi.write(inst.hd() + "multi.idx", inst.hd() + "multi.mul"));
    // Both files of a pair are reopened after a rewrite, since the offsets of one are only
    // meaningful with the bytes of the other.
    EXPECT_TRUE(CDHDCache::ReopenFile(DF_MULTIIDX));
    EXPECT_TRUE(CDHDCache::ReopenFile(DF_MULTI));
    EXPECT_TRUE(CDHDCache::isOnHD(DF_MULTI));
    EXPECT_EQ(Item(DF_MULTIIDX, DF_MULTI, 0), "a longer multi!");
    EXPECT_EQ(Item(DF_MULTIIDX, DF_MULTI, 1), "new");
    // Only compared with null and not read through, because it points into the mapping from before
    // the reopen.
    EXPECT_NE(multiBefore, nullptr);
    EXPECT_EQ(CDHDCache::GetCacheItem(DF_SKILLSIDX, DF_SKILLS, 0, &len, &extra), skill);
    EXPECT_EQ(Str(skill, len), skillText);

    // A file on the CD: its cached units go, and its new bytes are cached instead.
    mkdata::IdxMulWriter art(3);
    // Item 0 is no longer set, so after the reopen it must be absent and not the "zero" from the
    // earlier file.
    art.set(2, Bytes("TWO"), 1);
    ASSERT_TRUE(art.write(inst.cdClient() + "artidx.mul", inst.cdClient() + "art.mul"));
    EXPECT_TRUE(CDHDCache::ReopenFile(DF_ARTIDX));
    EXPECT_TRUE(CDHDCache::ReopenFile(DF_ART));
    EXPECT_FALSE(CDHDCache::isOnHD(DF_ART));
    // The reopen itself drops the cached units, both data and index, before anything is read
    // again. Otherwise the old "two!!" would still be served from its block.
    EXPECT_EQ(CDHDCache::findCachedBlock(DF_ART, 2), -1);
    EXPECT_EQ(CDHDCache::findCachedBlock(DF_ARTIDX, 0), -1);
    EXPECT_EQ(Item(DF_ARTIDX, DF_ART, 2), "TWO");
    EXPECT_EQ(Item(DF_ARTIDX, DF_ART, 0), "<null>");
    const char* why = nullptr;
    EXPECT_TRUE(CDHDCache::checkCacheConsistency(&why)) << why;

    // Emptied, then taken away: no item, and no report worse than the one an empty file gets
    // at start-up; back again: found.
    std::ifstream in(inst.hd() + "multi.idx", std::ios::binary);
    // The braces matter: with round brackets this line would declare a function instead of a
    // vector. The bytes are kept so that the same index can be put back below.
    const std::vector<uint8_t> idx{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    inst.install.write("multi.idx", std::vector<uint8_t>{});
    {
        qxtest::ReportCapture reports;
        EXPECT_FALSE(CDHDCache::ReopenFile(DF_MULTIIDX));
    }
    EXPECT_FALSE(CDHDCache::isFound(DF_MULTIIDX));
    EXPECT_EQ(Item(DF_MULTIIDX, DF_MULTI, 0), "<null>");
    std::filesystem::remove(inst.install.path() / "multi.idx");
    EXPECT_FALSE(CDHDCache::ReopenFile(DF_MULTIIDX));
    inst.install.write("multi.idx", idx);
    // multi.mul has not been touched meanwhile, so the restored index fits it again and item 1
    // reads as before.
    EXPECT_TRUE(CDHDCache::ReopenFile(DF_MULTIIDX));
    EXPECT_EQ(Item(DF_MULTIIDX, DF_MULTI, 1), "new");
    // File numbers run from 0 to NUM_DATA_FILES - 1. The values just outside either end are
    // refused.
    EXPECT_FALSE(CDHDCache::ReopenFile(-1));
    EXPECT_FALSE(CDHDCache::ReopenFile(NUM_DATA_FILES));
}

TEST_F(DataCacheTest, DifferenceLookupsTakeTheServersCount) {
    std::vector<uint8_t> b;
    // Block 7 is listed twice, at positions 0 and 2, so its answer shows how many entries were
    // read.
    for (uint32_t v : {7u, 9u, 7u}) mkdata::PutU32(b, v);
    inst.install.write("stadifl0.mul", b);
    inst.start();
    const int32_t none[4] = {0, 0, 0, 0};
    int32_t two[4] = {2, 0, 0, 0};
    // The first array holds the static counts and the second the map counts, by facet. With a
    // count of 2 only 7 and 9 are read, so 7 is at 0 and 9 at 1.
    CDHDCache::LoadDiffLookups(two, none);
    EXPECT_EQ(CDHDCache::ChunkUsesStaticDiff(7, 0), 0);
    EXPECT_EQ(CDHDCache::ChunkUsesStaticDiff(9, 0), 1);
    EXPECT_EQ(CDHDCache::ChunkUsesStaticDiff(8, 0), -1);
    EXPECT_EQ(CDHDCache::ChunkUsesMapDiff(0, 0), -1);  // map count 0
    // Sets facet 0 to three static entries and no map entries; the call without arguments then
    // loads by these stored counts. The third entry is now read, and the later position of block 7
    // wins, giving 2.
    CDHDCache::SetDiffCounts(0, 3, 0);
    CDHDCache::LoadDiffLookups();
    EXPECT_EQ(CDHDCache::ChunkUsesStaticDiff(7, 0), 2);
    const int32_t many[4] = {1000, 1000, 1000, 1000};
    CDHDCache::LoadDiffLookups(many, many);  // more than the file holds: what is there
    EXPECT_EQ(CDHDCache::ChunkUsesStaticDiff(7, 0), 2);
    EXPECT_EQ(CDHDCache::ChunkUsesMapDiff(1, 3), 1);
}

// The difference files are found whatever their spelling, and however many are asked for, the
// install folder is read once for all of them (most installs have none of them).
TEST_F(DataCacheTest, DifferenceFilesAreFoundCaseBlindFromOneListing) {
    // The generated lookups go first, so that only the odd spellings written below can be found.
    for (int facet = 0; facet < 4; ++facet)
        for (const char* kind : {"stadifl", "mapdifl"})
            std::filesystem::remove(inst.install.path() / (kind + std::to_string(facet) + ".mul"));
    std::vector<uint8_t> b;
    for (uint32_t v : {5u, 6u}) mkdata::PutU32(b, v);
    inst.install.write("STADIFL1.MUL", b);
    inst.install.write("MapDifl2.mul", b);
    inst.install.write("stadifl3.mul", b);
    std::filesystem::create_directories(inst.install.path() / "mapdifl3.mul");  // a folder is no file
    inst.start();
    const int32_t counts[4] = {2, 2, 2, 2};
    // The counter keeps running and has counted earlier reads, so only the difference belongs to
    // the load.
    const uint64_t reads = qxp::FolderReads();
    CDHDCache::LoadDiffLookups(counts, counts);
    EXPECT_EQ(qxp::FolderReads() - reads, 1u);
    for (int facet = 0; facet < 4; ++facet) {
        SCOPED_TRACE(facet);
        // Facet 0 has neither file. Facet 3 has a statics file, but its map lookup is a folder and
        // must answer -1.
        const bool statics = facet == 1 || facet == 3, map = facet == 2;
        EXPECT_EQ(CDHDCache::ChunkUsesStaticDiff(6, facet), statics ? 1 : -1);
        EXPECT_EQ(CDHDCache::ChunkUsesMapDiff(5, facet), map ? 0 : -1);
    }
}

// Each lookup file is read in one go; the answers must not depend on how the entries lie.
TEST_F(DataCacheTest, DifferenceLookupTable) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int32_t count;
        std::vector<std::pair<uint32_t, int32_t>> expect;  // block -> position (-1: none)
    };
    // Builds a lookup file in memory, four bytes for each block number. An entry's position in the
    // list is the position the lookup should return.
    auto words = [](std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> b;
        for (uint32_t v : values) mkdata::PutU32(b, v);
        return b;
    };
    // Adds loose bytes at the end, so that the file size is no longer a multiple of four.
    auto plus = [](std::vector<uint8_t> b, std::initializer_list<uint8_t> tail) {
        b.insert(b.end(), tail);
        return b;
    };
    // Thousands of scattered blocks with repeats, checked against a plain map of last positions.
    Case many{"many scattered", {}, 5000, {}};
    {
        std::map<uint32_t, int32_t> last;
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same blocks on
        // every run, so a failure can be repeated.
        uint32_t x = 12345;
        for (int32_t pos = 0; pos < many.count; ++pos) {
            x = x * 1103515245u + 12345u;
            // The mask leaves 16 bits free, so 5000 draws fall on 65536 possible blocks, with wide
            // gaps between them.
            const uint32_t block = (x >> 7) & 0x00F0F0FFu;
            mkdata::PutU32(many.file, block);
            last[block] = pos;
        }
        for (const auto& [block, pos] : last) {
            many.expect.emplace_back(block, pos);
            // Also asks for the block 0x100 higher, which differs in a single byte. Drawn blocks
            // have bits 8 to 11 clear, so that one was not drawn and expects -1. Checking count
            // first keeps last[] from adding keys while the loop walks the map.
            many.expect.emplace_back(block + 0x100u, last.count(block + 0x100u) ? last[block + 0x100u] : -1);
        }
    }
    // Two rules run through the cases. The last entry of a repeated block wins: 5, 1, 5, 1, 0 puts
    // 5 at 2 and 1 at 3. The count is cut to the whole entries in the file: 6 and 5 plus three
    // loose bytes make 11 bytes, so a count of 3 still reads two entries. INT32_MAX entries of
    // four bytes would overflow 32 bits, so the cut must not depend on that product.
    const Case cases[] = {
        {"in order", words({1, 4, 9}), 3, {{1, 0}, {4, 1}, {9, 2}, {0, -1}, {5, -1}, {10, -1}}},
        {"in order, repeats keep the last", words({2, 2, 3, 3, 3}), 5, {{2, 1}, {3, 4}, {1, -1}}},
        {"out of order", words({9, 1, 4}), 3, {{9, 0}, {1, 1}, {4, 2}, {5, -1}}},
        {"out of order, repeats keep the last", words({5, 1, 5, 1, 0}), 5, {{5, 2}, {1, 3}, {0, 4}}},
        {"count below the file", words({8, 2, 6}), 2, {{8, 0}, {2, 1}, {6, -1}}},
        {"count past the file", words({3, 7}), 1000, {{3, 0}, {7, 1}}},
        {"huge count", words({3}), INT32_MAX, {{3, 0}, {0, -1}}},
        {"odd size drops the broken tail", plus(words({6, 5}), {1, 0, 0}), 3, {{6, 0}, {5, 1}, {1, -1}}},
        {"shorter than one entry", std::vector<uint8_t>{1, 0}, 4, {{1, -1}, {0, -1}}},
        {"empty", std::vector<uint8_t>{}, 4, {{0, -1}}},
        {"highest block", words({0xFFFFFFFFu, 0}), 2, {{0xFFFFFFFFu, 0}, {0, 1}}},
        {"descending", words({4, 3, 2, 1}), 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
        {"blocks differing in every byte",
         words({0x01020304, 0x304, 0x01000004, 0x20300, 0x01020304, 0x304}),
         6,
         {{0x01020304, 4}, {0x304, 5}, {0x01000004, 2}, {0x20300, 3}, {0x300, -1}, {0x01020300, -1}}},
        many,
    };
    // One start serves all the cases. The lookup files are rewritten while the cache runs, and
    // each LoadDiffLookups call has to read them again.
    inst.start();
    const int32_t none[4] = {0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int facet = 0; facet < 4; ++facet) {
            inst.install.write("stadifl" + std::to_string(facet) + ".mul", c.file);
            inst.install.write("mapdifl" + std::to_string(facet) + ".mul", c.file);
        }
        const int32_t counts[4] = {c.count, c.count, c.count, c.count};
        // Both kinds of file hold the same entries, but the map counts are 0, so the map lookups
        // must stay empty. The second half swaps the roles, which also shows that a load clears
        // what the one before it left.
        CDHDCache::LoadDiffLookups(counts, none);
        for (const auto& [block, pos] : c.expect) {
            // Block numbers are passed as signed, so 0xFFFFFFFF arrives as -1 and must still be
            // found as the highest block.
            EXPECT_EQ(CDHDCache::ChunkUsesStaticDiff(static_cast<int32_t>(block), 3), pos) << block;
            EXPECT_EQ(CDHDCache::ChunkUsesMapDiff(static_cast<int32_t>(block), 3), -1) << block;
        }
        CDHDCache::LoadDiffLookups(none, counts);
        for (const auto& [block, pos] : c.expect) {
            EXPECT_EQ(CDHDCache::ChunkUsesMapDiff(static_cast<int32_t>(block), 0), pos) << block;
            EXPECT_EQ(CDHDCache::ChunkUsesStaticDiff(static_cast<int32_t>(block), 0), -1) << block;
        }
    }
}

// A data file spelled differently on disk is still the install's; a folder of a data file's
// name is no file, so the CD copy is used (a maximum install has none).
TEST_F(DataCacheTest, InstallFilesFoundBySpellingNotByFolders) {
    for (bool maxHD : {false, true}) {
        SCOPED_TRACE(maxHD ? "maximum install" : "with a CD");
        // Starts from the present config and changes one field, so the small cache of SetUp stays.
        // It must be set before inst.start().
        CDHDCache::Config config = CDHDCache::getConfig();
        config.maxHD = maxHD;
        CDHDCache::setConfig(config);
        inst.useCD();
        std::filesystem::rename(inst.install.path() / "artidx.mul", inst.install.path() / "ArtIdx.MUL");
        std::filesystem::remove(inst.install.path() / "mapdif1.mul");
        // A folder now holds the name of the data file. A check for mere existence would accept it
        // and then fail to map it.
        std::filesystem::create_directories(inst.install.path() / "mapdif1.mul");
        std::filesystem::create_directories(inst.cdClient());
        std::ofstream(inst.cdClient() + "mapdif1.mul", std::ios::binary) << std::string(196, 'c');
        inst.start();
        EXPECT_TRUE(CDHDCache::isFound(DF_ARTIDX));
        EXPECT_TRUE(CDHDCache::isOnHD(DF_ARTIDX));
        // With a CD the copy there is used, so the file is found but not on the hard disk. A
        // maximum install doesn't look at the CD, so the file is not found at all. ReopenFile has
        // to follow the same rule.
        EXPECT_EQ(CDHDCache::isFound(DF_MAPDIF1), !maxHD);
        EXPECT_FALSE(CDHDCache::isOnHD(DF_MAPDIF1));
        EXPECT_TRUE(CDHDCache::ReopenFile(DF_ARTIDX));
        EXPECT_TRUE(CDHDCache::isOnHD(DF_ARTIDX));
        EXPECT_EQ(CDHDCache::ReopenFile(DF_MAPDIF1), !maxHD);
        EXPECT_FALSE(CDHDCache::isOnHD(DF_MAPDIF1));
        // The cache is stopped before the names are put back, so that the second round starts from
        // the same layout.
        inst.stop();
        std::filesystem::remove(inst.install.path() / "mapdif1.mul");
        std::filesystem::rename(inst.install.path() / "ArtIdx.MUL", inst.install.path() / "artidx.mul");
    }
}

// ---- version file ------------------------------------------------------------------------

class VerdataTest : public DataCacheTest {};

TEST_F(VerdataTest, LastRecordWinsAndLengthZeroRemoves) {
    writeArt(inst.hd());
    mkdata::VerdataWriter v;
    // Records are applied in file order, so the order of these calls decides which one wins.
    v.add(DF_ART, 0, Bytes("first"), 1);
    v.add(DF_ART, 0, Bytes("second"), 2);
    v.add(DF_ART, 2, {}, 0);                     // removes an installed item
    v.add(DF_ART, 1024 + 0, Bytes("other"), 3);  // same bucket, other block
    // A map block takes 196 bytes, which is why the checks below look at bytes 0 and 195, its
    // first and last.
    std::vector<uint8_t> block(196, 0xAB);
    v.add(DF_MAP0, 5, block);           // a whole map block
    v.add(DF_MAP0, 6, Bytes("short"));  // shorter than a block: unusable
    v.add(77, 0, Bytes("unknown kind"));
    ASSERT_TRUE(v.write(inst.hd() + "verdata.mul"));
    inst.start();
    // Needs the started cache, and must run before the lookups that are meant to see the patches.
    LoadVersionFile();
    int32_t len = 0, extra = 0;
    EXPECT_EQ(Item(DF_ARTIDX, DF_ART, 0, &extra), "second");
    EXPECT_EQ(extra, 2);
    EXPECT_EQ(CDHDCache::GetCacheItem(DF_ARTIDX, DF_ART, 2, &len, &extra), nullptr);
    EXPECT_EQ(len, 0);
    // The art index holds just three records, so item 1024 can come only from the patch. Sharing a
    // bucket with item 0 must not mix the two up.
    EXPECT_EQ(Item(DF_ARTIDX, DF_ART, 1024, &extra), "other");
    const uint8_t* r = CDHDCache::GetIndexRecord(DF_MAP0, 5);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 0xAB);
    EXPECT_EQ(r[195], 0xAB);
    // The patch that is too short hides the installed block instead of falling back to it. Block 7
    // has no patch and still comes from the map file.
    EXPECT_EQ(CDHDCache::GetIndexRecord(DF_MAP0, 6), nullptr);
    EXPECT_NE(CDHDCache::GetIndexRecord(DF_MAP0, 7), nullptr);
}

TEST_F(VerdataTest, OffUsesNoPatches) {
    writeArt(inst.hd());
    mkdata::VerdataWriter v;
    v.add(DF_ART, 0, Bytes("patched"));
    ASSERT_TRUE(v.write(inst.hd() + "verdata.mul"));
    // This switch is static and outlives the test, so it is turned on again at the end. It is
    // turned off only after the last ASSERT, since a failed one would leave the function before
    // the switch was restored.
    VersionPatches::SetUseVerData(false);
    inst.start();
    LoadVersionFile();
    int32_t extra = 0;
    EXPECT_EQ(Item(DF_ARTIDX, DF_ART, 0, &extra), "zero");
    inst.stop();
    VersionPatches::SetUseVerData(true);
}

TEST_F(VerdataTest, MalformedRecordsAreIgnored) {
    writeArt(inst.hd());
    mkdata::VerdataWriter v;
    v.add(DF_ART, 0, Bytes("good"));
    // addRaw writes the offset and length as given, where add works them out from the bytes. All
    // four bad records name item 2, which has a good copy in the install to fall back on.
    v.addRaw(DF_ART, 2, 100000, 4, 0);      // offset past the end
    v.addRaw(DF_ART, 2, -8, 4, 0);          // negative offset
    v.addRaw(DF_ART, 2, 8, -1, 0);          // negative length
    v.addRaw(DF_ART, 2, 8, 0x7ffffff0, 0);  // runs past the end
    v.add(VersionPatches::kHueFileId, 3, Bytes("too short for eight hues"));
    v.add(VersionPatches::kAnimDataFileId, 5000, std::vector<uint8_t>(548));  // outside the table
    mkdata::VerdataWriter::Glyph g{2, 1, 0, {1, 2}};
    std::vector<mkdata::VerdataWriter::Glyph> cut(10, g);  // far fewer than 224 glyphs
    v.addFont(1, cut);
    // The file is built whole and its count spoiled afterwards. Its two lowest bytes become
    // 0xffff, so the count claims at least 65535 records and the loader has to stop at those the
    // file really holds.
    auto bytes = v.bytes();
    bytes[0] = 0xff;  // a count far beyond the file
    bytes[1] = 0xff;
    inst.install.write("verdata.mul", bytes);
    qxtest::ReportCapture reports;
    inst.start();
    LoadVersionFile();
    EXPECT_TRUE(reports.contains("exceeds the file"));
    EXPECT_TRUE(reports.contains("ignored"));
    int32_t extra = 0;
    // The valid record is still used although the count in front of it is wrong.
    EXPECT_EQ(Item(DF_ARTIDX, DF_ART, 0, &extra), "good");
    // A refused record leaves the installed item in force. It must not act like a record of length
    // 0, which would remove the item.
    EXPECT_EQ(Item(DF_ARTIDX, DF_ART, 2, &extra), "two!!");
    EXPECT_TRUE(VersionPatches::huePatches().empty());
    EXPECT_TRUE(VersionPatches::animDataPatches().empty());
    EXPECT_TRUE(VersionPatches::fontPatches().empty());
}

TEST_F(VerdataTest, HueAnimationAndFontPatchesAreKeptForTheirTables) {
    mkdata::VerdataWriter v;
    mkdata::VerdataWriter::Hue hues[8] = {};
    for (int i = 0; i < 8; ++i) {
        hues[i].colors[0] = static_cast<uint16_t>(100 + i);
        hues[i].tableStart = 1;
        hues[i].tableEnd = 2;
        std::memset(hues[i].name, 'N', sizeof hues[i].name);  // unterminated
    }
    // Block 2 covers hues 16 to 23, eight to a block, so the first color of hue 17 is 100 + 1 =
    // 101.
    v.addHueBlock(2, hues);
    hues[0].colors[0] = 999;
    v.addHueBlock(2, hues);  // the later block wins
    mkdata::VerdataWriter::AnimEntry anim[8] = {};
    // Entry 3 of block 1 is animation 1 * 8 + 3 = 11. Its 200 frames are more than an entry holds
    // and must come out as 64.
    anim[3].frameCount = 200;
    // Frame values are signed, so -2 has to survive the reading.
    anim[3].frames[1] = -2;
    v.addAnimDataBlock(1, anim);
    std::vector<mkdata::VerdataWriter::Glyph> glyphs(224, mkdata::VerdataWriter::Glyph{2, 3, 1, {1, 2, 3, 4, 5, 6}});
    // An empty glyph in the middle has no pixels. The glyphs after it are read correctly only if
    // the loader steps over just its header.
    glyphs[65] = {0, 0, 0, {}};
    v.addFont(4, glyphs);
    v.addFont(VersionPatches::kMaxFonts + 5, glyphs);  // beyond the font table: ignored
    ASSERT_TRUE(v.write(inst.hd() + "verdata.mul"));
    inst.start();
    LoadVersionFile();
    const auto& h = VersionPatches::huePatches();
    ASSERT_EQ(h.size(), 8u);
    EXPECT_EQ(h.at(16).colors[0], 999);
    EXPECT_EQ(h.at(17).colors[0], 101);
    // The name in the file fills its field without a terminator. The kept copy ends in a zero at
    // index 19, which leaves 19 letters and makes it usable as a C string.
    EXPECT_EQ(h.at(16).name[19], 0);
    EXPECT_EQ(std::string(h.at(16).name), std::string(19, 'N'));
    const auto& a = VersionPatches::animDataPatches();
    ASSERT_EQ(a.count(11), 1u);
    EXPECT_EQ(a.at(11).frameCount, 64);
    EXPECT_EQ(a.at(11).frames[1], -2);
    const auto& f = VersionPatches::fontPatches();
    // Two fonts were written, and only number 4 lies within the font table.
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(f.at(4).glyphs.size(), 224u);
    // The pixel count is width times height, 2 * 3 = 6.
    EXPECT_EQ(f.at(4).glyphs[0].pixels.size(), 6u);
    EXPECT_EQ(f.at(4).glyphs[0].baseline, 1);
    EXPECT_EQ(f.at(4).glyphs[65].width, 0);
    inst.stop();
    EXPECT_TRUE(VersionPatches::huePatches().empty());  // dropped at shutdown
}

// ---- server-sent items ---------------------------------------------------------------------

class VersionedItemTest : public DataCacheTest {
protected:
    // Unlike the base fixture this one also starts the cache, so its tests begin with a running
    // one. The base SetUp has to run first, as it creates the install that multi is written into.
    // Item 0 is ten bytes long and item 1 is absent.
    void SetUp() override {
        DataCacheTest::SetUp();
        mkdata::IdxMulWriter multi(2);
        multi.set(0, Bytes("0123456789"));
        ASSERT_TRUE(multi.write(inst.hd() + "multi.idx", inst.hd() + "multi.mul"));
        inst.start();
    }
    // Asks the cache again on each call instead of keeping a pointer, since adding an item can
    // move its bytes.
    std::string item(int32_t n, int32_t* extra = nullptr) {
        int32_t len = 0, e = 0;
        const uint8_t* p = CDHDCache::GetCacheItem(DF_MULTIIDX, DF_MULTI, n, &len, &e);
        if (extra) *extra = e;
        return Str(p, len);
    }
};

TEST_F(VersionedItemTest, SmallerItemsOverwriteLargerOnesAppend) {
    const int64_t before = qxp::FileSizeOf(inst.hd() + "multi.mul");
    // Six bytes fit in the ten that item 0 had, so they are written in place and the file keeps
    // its size.
    ASSERT_TRUE(CDHDCache::AddVersionedItem(DF_MULTIIDX, DF_MULTI, 0, 5, "abcdef", 6));
    int32_t extra = 0;
    EXPECT_EQ(item(0, &extra), "abcdef");
    EXPECT_EQ(extra, 5);
    EXPECT_EQ(qxp::FileSizeOf(inst.hd() + "multi.mul"), before);
    // Fifteen bytes don't fit in the old place. They go to the end of the file, which grows by 15,
    // and the index record now points at the former end.
    ASSERT_TRUE(CDHDCache::AddVersionedItem(DF_MULTIIDX, DF_MULTI, 0, 6, "a longer multi!", 15));
    EXPECT_EQ(item(0), "a longer multi!");
    EXPECT_EQ(qxp::FileSizeOf(inst.hd() + "multi.mul"), before + 15);
    EXPECT_EQ(ReadIndexRecord(CDHDCache::GetIndexRecord(DF_MULTIIDX, 0)).offset, before);
    // Item 1 was absent: appended.
    ASSERT_TRUE(CDHDCache::AddVersionedItem(DF_MULTIIDX, DF_MULTI, 1, 0, "new", 3));
    EXPECT_EQ(item(1), "new");
    // Length 0 removes it again.
    ASSERT_TRUE(CDHDCache::AddVersionedItem(DF_MULTIIDX, DF_MULTI, 1, 9, nullptr, 0));
    EXPECT_EQ(item(1), "<null>");
    // Removing writes a record with offset -1 and length 0 but still stores the extra word that
    // was passed, here 9.
    IndexRecord r = ReadIndexRecord(CDHDCache::GetIndexRecord(DF_MULTIIDX, 1));
    EXPECT_EQ(r.offset, -1);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.extra, 9);
}

TEST_F(VersionedItemTest, UnusableRequestsAreRefused) {
    qxtest::ReportCapture reports;
    // The index has two records, 0 and 1, so 2 is the first number outside. An item can be added
    // only where a record already exists.
    EXPECT_FALSE(CDHDCache::AddVersionedItem(DF_MULTIIDX, DF_MULTI, 2, 0, "x", 1));  // outside the index
    EXPECT_FALSE(CDHDCache::AddVersionedItem(DF_MULTIIDX, DF_MULTI, -1, 0, "x", 1));
    EXPECT_FALSE(CDHDCache::AddVersionedItem(DF_MULTIIDX, DF_MULTI, 0, 0, "x", -4));
    EXPECT_FALSE(CDHDCache::AddVersionedItem(DF_MULTIIDX, DF_MULTI, 0, 0, nullptr, 4));
    EXPECT_FALSE(CDHDCache::AddVersionedItem(DF_MULTI, DF_MULTIIDX, 0, 0, "x", 1));  // not a pair
    EXPECT_FALSE(CDHDCache::AddVersionedItem(DF_MULTIIDX, 60, 0, 0, "x", 1));
    // One report for each of the six calls above, so no refusal is silent and none is reported
    // twice.
    EXPECT_EQ(reports.count("CDHDCache::AddVersionedItem:"), 6u);
    EXPECT_EQ(item(0), "0123456789");
}

TEST_F(VersionedItemTest, AnUnwritableInstallIsReportedAndSkipped) {
    // The data file is replaced by a folder of the same name: it can no longer be opened
    // for writing (whoever runs the test), while the mapping keeps the old bytes.
    const auto data = inst.install.path() / "multi.mul";
    std::filesystem::rename(data, inst.install.path() / "multi.mul.away");
    std::filesystem::create_directory(data);
    qxtest::ReportCapture reports;
    // Eighteen bytes are more than the ten in place, so they would have to be appended, and for
    // that the data file must be opened for writing.
    EXPECT_FALSE(CDHDCache::AddVersionedItem(DF_MULTIIDX, DF_MULTI, 0, 0, "a much longer item", 18));
    EXPECT_TRUE(reports.contains("failed to open file '" + data.string() + "' with mode 'r+b'"));
    // The failed write must leave the index record alone as well. Had it been changed first, item
    // 0 would now point at bytes that were never written.
    EXPECT_EQ(item(0), "0123456789");
    // The empty folder has to go before the real file can take its name again.
    std::filesystem::remove(data);
    std::filesystem::rename(inst.install.path() / "multi.mul.away", data);
}

}  // namespace
