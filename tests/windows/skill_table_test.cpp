// The skill names from the data files and the server, their display order, and the skill
// groups file in both layouts, per character and plain.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/install_fixture.h"
#include "support/session_fixture.h"
#include "core/data_cache.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/skill_data.h"
#include "support/report_capture.h"
#include "gumps/skill_table.h"

namespace {

// Writes each value as four bytes, lowest byte first. The cast to uint32_t makes the shifts work
// on the plain bit pattern, so a negative value is well defined: -1 gives four 0xFF bytes, and 2
// gives 02 00 00 00.
std::vector<uint8_t> U32(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> b;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return b;
}

// A groups file of the first layout: count, names of groups 1.., 52 group numbers.
std::vector<uint8_t> GroupsFile(int32_t count, const std::vector<std::string>& names,
                                const std::vector<int32_t>& groups) {
    std::vector<uint8_t> b = U32({count});
    // Each name fills exactly 17 bytes, padded with zeros. A name of 17 characters or more is cut
    // and leaves no closing zero, so callers pass at most 16. The number of names is not checked
    // against the count.
    for (const std::string& n : names)
        for (size_t i = 0; i < 17; ++i) b.push_back(i < n.size() ? uint8_t(n[i]) : 0);
    // All 52 numbers are written whatever the caller passes. Skills past the end of the list get
    // group 0, so an empty list puts every skill in group 0.
    for (int32_t s = 0; s < 52; ++s)
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(uint32_t(s < int32_t(groups.size()) ? groups[size_t(s)] : 0) >> (8 * i)));
    return b;
}

// Follows the order array, where order[k] is the skill shown at place k, so the result is in
// display order and not in skill order. The table must already be filled.
std::vector<std::string> DisplayNames() {
    std::vector<std::string> out;
    const SkillTable::Data& t = SkillTable::Get();
    for (int32_t k = 0; k < t.count; ++k) out.push_back(t.name[t.order[k]]);
    return out;
}

// A string that is not in the list gives v.size(), one past the last index.
size_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
    return size_t(std::find(v.begin(), v.end(), s) - v.begin());
}

class SkillNames : public testing::Test {
protected:
    void SetUp() override {
        // The skill table is shared by the whole process, so it is emptied before and after each
        // test. The core is not started here, because each test first has to write its own skill
        // files into the install folder.
        SkillTable::Free();
        core.smallCache();
    }
    void TearDown() override {
        core.stop();
        SkillTable::Free();
    }
    qxtest::CoreInstall core;
};

TEST_F(SkillNames, TheDataFilesGiveNamesUsableFlagsAndAByteOrderedDisplay) {
    // The files must be in place before the core starts, and the names are loaded only once it
    // runs.
    ASSERT_TRUE(mkdata::WriteSkills(core.install.str()));
    ASSERT_TRUE(mkdata::WritePlaceholders(core.install.str()));
    core.start();
    LoadSkillNames();
    const SkillTable::Data& t = SkillTable::Get();
    ASSERT_EQ(t.count, 52);
    for (int32_t i = 0; i < 52; ++i) {
        EXPECT_STREQ(t.name[i], mkdata::SkillRecords()[i].name) << i;
        EXPECT_EQ(t.usable[i], mkdata::SkillRecords()[i].usable) << i;
    }
    const std::vector<std::string> shown = DisplayNames();
    // strcmp compares byte values and takes no account of language or case, so 'W' (0x57) sorts
    // before 'b' (0x62).
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }));
    // Every capital comes before any small letter, and a name before its longer form.
    EXPECT_GT(IndexOf(shown, "bowyery"), IndexOf(shown, "Woodcraft"));
    EXPECT_EQ(shown.back(), "zoology");
    // The shorter name ends in a zero byte, which is lower than the space that follows "Tracking"
    // in the longer one, so the two stand side by side.
    EXPECT_EQ(IndexOf(shown, "Tracking") + 1, IndexOf(shown, "Tracking Lore"));
    EXPECT_FALSE(t.namesFromServer);
}

TEST_F(SkillNames, AMissingRecordLeavesAnEmptyUnusableSkill) {
    mkdata::IdxMulWriter w(52);
    // Each record is a used flag of 1 and a single letter. Records 7 and 9 are changed after this
    // loop, as it would otherwise fill them again.
    for (uint32_t i = 0; i < 52; ++i) w.set(i, {1, uint8_t('A' + i % 26)});
    w.clear(7);
    // A used flag and a name of 120 letters.
    std::vector<uint8_t> longRecord(1 + 120, uint8_t('x'));
    longRecord[0] = 1;
    w.set(9, longRecord);
    ASSERT_TRUE(w.write(core.install.str() + "/skills.idx", core.install.str() + "/skills.mul"));
    ASSERT_TRUE(mkdata::WritePlaceholders(core.install.str()));
    core.start();
    LoadSkillNames();
    const SkillTable::Data& t = SkillTable::Get();
    // The gap keeps its place, so the skills after number 7 are not renumbered.
    EXPECT_EQ(t.count, 52) << "the table keeps all its places";
    EXPECT_STREQ(t.name[7], "");
    EXPECT_EQ(t.usable[7], 0);
    EXPECT_EQ(std::strlen(t.name[9]), 79u) << "a name is cut to 79 bytes";
}

// No fixture is needed, because the names are handed straight to the table and no data file is
// read. Odd skills are marked usable and even ones not, which the IsUsable checks near the end
// rely on.
TEST(SkillTableNames, TheServersNamesReplaceTheTableAndSortAgain) {
    SkillTable::Free();
    std::vector<SkillTable::NameEntry> names;
    // Two alike names keep their skill order; names past the table are dropped.
    for (int i = 0; i < 60; ++i)
        names.push_back({uint8_t(i % 2), i == 3 || i == 1 ? "Same" : "N" + std::to_string(100 + i)});
    names[5].name = std::string(200, 'q');
    SkillTable::ReplaceNames(names);
    const SkillTable::Data& t = SkillTable::Get();
    EXPECT_EQ(t.count, 52);
    EXPECT_TRUE(t.namesFromServer);
    EXPECT_EQ(std::strlen(t.name[5]), 79u);
    const std::vector<std::string> shown = DisplayNames();
    // All the N names have three digits, so byte order matches number order and skill 0 comes
    // first. "Same" and the run of q's sort after every N.
    EXPECT_EQ(shown.front(), "N100");
    int32_t first = -1, second = -1;
    // Looks up where skills 1 and 3 are shown. The other 49 N names take places 0 to 48, so the
    // two "Same" entries belong at 49 and 50, with skill 5 last at 51.
    for (int32_t k = 0; k < 52; ++k) {
        if (t.order[k] == 1) first = k;
        if (t.order[k] == 3) second = k;
    }
    EXPECT_EQ(second, first + 1) << "equal names keep their skill order";
    EXPECT_TRUE(SkillTable::IsUsable(1));
    EXPECT_FALSE(SkillTable::IsUsable(2));
    // 52 is the first number past the table, and asking for it gives an empty string.
    EXPECT_STREQ(SkillTable::Name(52), "");
    SkillTable::Free();
}

// ---------------------------------------------------------------------------------------------

class SkillGroupFiles : public qxtest::SessionTest {
protected:
    // The groups live in one shared object, so they go back to the defaults before the session
    // itself is taken down.
    void TearDown() override {
        SkillGroups::SetDefaults(SkillGroups::Get());
        SessionTest::TearDown();
    }
    // Turns the text that Read returns into unsigned bytes, so that it can be compared directly
    // with the vector GroupsFile builds.
    std::vector<uint8_t> ReadBytes(const std::string& relative) const {
        const std::string s = Read(relative);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
};

TEST_F(SkillGroupFiles, ThreeGroupsMakeA246ByteFileThatReadsBack) {
    SkillGroups::Data& g = SkillGroups::Get();
    SkillGroups::SetDefaults(g);
    g.count = 3;
    std::strcpy(g.name[1], "Crafts");
    // Sixteen characters and the closing zero fill the 17-byte name field exactly, the longest
    // name that survives a save whole.
    std::strcpy(g.name[2], "Sixteen chars ok");
    g.groupOf[4] = 1;
    g.groupOf[51] = 2;
    ASSERT_EQ(SaveSkillGroups(), 1);
    const std::vector<uint8_t> bytes = ReadBytes("skillgrp.mul");
    // 4 bytes of count, 2 names of 17 bytes and 52 numbers of 4 bytes: 4 + 34 + 208 = 246. Group 0
    // has no name in the file.
    EXPECT_EQ(bytes.size(), 246u);
    // Puts the defaults back in memory, so the values checked below can only have come from the
    // file.
    SkillGroups::SetDefaults(g);
    ASSERT_EQ(LoadSkillGroups(), 1);
    EXPECT_EQ(g.count, 3);
    // The name of group 0 is not stored, so after a load it is still the default one.
    EXPECT_STREQ(g.name[0], "Miscellaneous");
    EXPECT_STREQ(g.name[1], "Crafts");
    EXPECT_STREQ(g.name[2], "Sixteen chars ok");
    EXPECT_EQ(g.groupOf[4], 1);
    EXPECT_EQ(g.groupOf[51], 2);
    EXPECT_EQ(g.groupOf[0], 0);
}

TEST_F(SkillGroupFiles, TheWideLayoutIsReadAndRewrittenInTheFirst) {
    // A first number of -1 marks the wide layout, and the real count follows it.
    std::vector<uint8_t> b = U32({-1, 2});
    const std::u16string name = u"A wide group name past sixteen";
    // Writes 17 two-byte characters, low byte first. The name is longer than that, so the field
    // holds no closing zero and the loader has to end the text itself, after "A wide group nam".
    for (size_t i = 0; i < 17; ++i) {
        const char16_t c = i < name.size() ? name[i] : 0;
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
    for (int32_t s = 0; s < 52; ++s) {
        const std::vector<uint8_t> v = U32({s % 2});
        b.insert(b.end(), v.begin(), v.end());
    }
    install.write("skillgrp.mul", b);
    ASSERT_EQ(LoadSkillGroups(), 1);
    SkillGroups::Data& g = SkillGroups::Get();
    EXPECT_EQ(g.count, 2);
    EXPECT_STREQ(g.name[1], "A wide group nam") << "cut to 16 characters";
    EXPECT_EQ(g.groupOf[3], 1);
    ASSERT_EQ(SaveSkillGroups(), 1);
    // Compares every byte: the save leaves out the -1 mark and writes one-byte characters, 4 + 17
    // + 208 = 229 bytes in all.
    EXPECT_EQ(ReadBytes("skillgrp.mul"), GroupsFile(2, {"A wide group nam"}, [] {
                  std::vector<int32_t> v;
                  for (int s = 0; s < 52; ++s) v.push_back(s % 2);
                  return v;
              }()));
}

TEST_F(SkillGroupFiles, ABadFileIsRefusedWithAReportAndTheDefaultsStand) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* report;
    };
    std::vector<int32_t> outside(52, 0);
    // With a count of 3 the valid groups are 0 to 2, so 3 is the lowest number that must be
    // refused.
    outside[10] = 3;
    std::vector<int32_t> negative(52, 0);
    negative[0] = -1;
    // Each case breaks one rule and names the part of the report it must cause. In the case cut in
    // the names, a count of 5 calls for 4 names, 68 bytes, but only 4 bytes follow.
    const Case cases[] = {
        {"thirteen groups", GroupsFile(13, std::vector<std::string>(12, "g"), {}), "outside 1..12"},
        {"no groups", GroupsFile(0, {}, {}), "outside 1..12"},
        {"a group past the count", GroupsFile(3, {"a", "b"}, outside), "skill 10 in group 3 of 3"},
        {"a negative group", GroupsFile(2, {"a"}, negative), "skill 0 in group -1"},
        {"cut in the numbers",
         [] {
             std::vector<uint8_t> b = GroupsFile(2, {"a"}, {});
             // Taking off 3 bytes leaves one byte of the last group number, so the file ends
             // inside a number and not between two.
             b.resize(b.size() - 3);
             return b;
         }(),
         "cut short in the group numbers"},
        {"cut in the names", U32({5, 0}), "cut short in the group names"},
        {"empty", {}, "no group count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install.write("skillgrp.mul", c.bytes);
        SkillGroups::Get().count = 7;  // whatever was there before goes
        qxtest::ReportCapture reports;
        EXPECT_EQ(LoadSkillGroups(), 0);
        EXPECT_TRUE(reports.contains(c.report));
        // A refused file leaves a single default group, neither the 7 set above nor anything read
        // before the error.
        EXPECT_EQ(SkillGroups::Get().count, 1);
        EXPECT_STREQ(SkillGroups::Get().name[0], "Miscellaneous");
    }
}

TEST_F(SkillGroupFiles, EachCharacterKeepsItsOwnFileUnderTheDesktopFolder) {
    // Before the names are known: the plain file.
    EXPECT_EQ(SkillGroups::CharacterPath(), "");
    SkillGroups::Get().count = 2;
    std::strcpy(SkillGroups::Get().name[1], "Plain");
    ASSERT_EQ(SaveSkillGroups(), 1);
    EXPECT_TRUE(Exists("skillgrp.mul"));

    SetNames("acct", "../Shard", "../../Jo");
    const std::string own = SkillGroups::CharacterPath();
    EXPECT_EQ(own.rfind("Desktop/", 0), 0u);
    // Walks the path piece by piece, since the shard and character names given above contain "../"
    // and must not lead out of the Desktop folder.
    for (const auto& part : std::filesystem::path(own)) EXPECT_TRUE(part != ".." && part != ".") << own;
    // The character's folder does not exist yet: the plain file takes the save.
    SkillGroups::Get().count = 3;
    ASSERT_EQ(SaveSkillGroups(), 1);
    EXPECT_FALSE(Exists(own));
    // Only the parent folder is made, not the file. That alone moves the next save from the plain
    // file to the character's own.
    std::filesystem::create_directories(install.path() / std::filesystem::path(own).parent_path());
    std::strcpy(SkillGroups::Get().name[2], "Mine");
    ASSERT_EQ(SaveSkillGroups(), 1);
    ASSERT_TRUE(Exists(own));
    EXPECT_EQ(Read(own).size(), 246u);

    // The character's file wins over the plain one; without it the plain one is read.
    install.write("skillgrp.mul", GroupsFile(2, {"Plain again"}, {}));
    // Both files exist now, and they differ in their number of groups and in their names, so the
    // name checked shows which one was read.
    ASSERT_EQ(LoadSkillGroups(), 1);
    EXPECT_STREQ(SkillGroups::Get().name[2], "Mine");
    std::filesystem::remove(install.path() / own);
    ASSERT_EQ(LoadSkillGroups(), 1);
    EXPECT_STREQ(SkillGroups::Get().name[1], "Plain again");

    // While the server keeps the settings, the shared copy is the character's.
    CServerConfigFiles::SetEnabled(1);
    // This path is fixed and holds none of the account, shard or character names set above.
    EXPECT_EQ(SkillGroups::CharacterPath(), "Desktop/common/skillgrp.mul");
}

TEST_F(SkillGroupFiles, NoFileKeepsTheDefaultsAndAFailedWriteIsReportedNotFatal) {
    // A result of 0 with no file present is the normal first start: the single default group stays
    // in use.
    EXPECT_EQ(LoadSkillGroups(), 0);
    EXPECT_EQ(SkillGroups::Get().count, 1);
    // A folder where the file would go: nothing can be written.
    std::filesystem::create_directories(install.path() / "skillgrp.mul");
    SkillGroups::Get().count = 2;
    qxtest::ReportCapture reports;
    EXPECT_EQ(SaveSkillGroups(), 0);
    EXPECT_TRUE(reports.contains("SaveSkillGroups: cannot open file 'skillgrp.mul' for writing."));
    EXPECT_EQ(SkillGroups::Get().count, 2) << "the groups in memory stay";
}

}  // namespace
