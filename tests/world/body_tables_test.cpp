/*
 * Checks the tables that give a body its type, its membership in the body sets and its animation
 * file pair. The tests build a ScopedWorldTables first and query the tables through static calls.
 * The conversion tests feed text to BodyConv::LoadFromText and read it back through SecondIndex,
 * ThirdIndex or ConvertBody, which also depends on the flags in Features.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "mkdata/mkdata_writers.h"
#include "support/temp_install.h"
#include "world/body_tables.h"
#include "support/world_test_support.h"

namespace {

using worldtest::Features;
using worldtest::ScopedWorldTables;

TEST(BodyTypeTable, TypesOfListedAndUnsetBodies) {
    ScopedWorldTables tables;
    struct Case {
        int body;
        int type;
    };
    const Case cases[] = {
        {1, kBodyMonster},       {4, kBodyMonster},      {5, kBodyAnimal},       {144, kBodySeaCreature},
        {151, kBodySeaCreature}, {183, kBodyHuman},      {400, kBodyHuman},      {401, kBodyHuman},
        {404, kBodyEquipment},   {999, kBodyMonster},    {1973, kBodyEquipment}, {0, kBodyEquipment},
        {1000, kBodyEquipment},  {2000, kBodyEquipment}, {-3, kBodyEquipment},
    };
    // Body 1000 has no entry yet answers kBodyEquipment, as the listed 404 does, so GetBodyType
    // alone cannot tell an unset body from real equipment. A negative body gets the same answer.
    // The streamed number names the failing row.
    for (const Case& c : cases) EXPECT_EQ(BodyTypeTable::GetBodyType(c.body), c.type) << c.body;
}

TEST(BodyTypeTable, PredicatesOverEntriesAnswerFalseForUnsetBodies) {
    ScopedWorldTables tables;
    EXPECT_TRUE(BodyTypeTable::HasAction12(404));
    EXPECT_FALSE(BodyTypeTable::HasAction12(1000));  // unset: type 4 by GetBodyType, yet false
    EXPECT_TRUE(BodyTypeTable::HasAction12(4));      // a monster in the fixed list
    EXPECT_TRUE(BodyTypeTable::HasAction12(400));
    // Body 1 is a monster like body 4 but answers false, so the type alone does not decide this
    // for monsters.
    EXPECT_FALSE(BodyTypeTable::HasAction12(1));

    EXPECT_TRUE(BodyTypeTable::IsHuman(400));
    EXPECT_FALSE(BodyTypeTable::IsHuman(404));
    EXPECT_TRUE(BodyTypeTable::IsAnimal(5));
    EXPECT_FALSE(BodyTypeTable::IsAnimal(2500));

    EXPECT_TRUE(BodyTypeTable::IsCreature(0));  // every body below 400
    EXPECT_TRUE(BodyTypeTable::IsCreature(399));
    EXPECT_FALSE(BodyTypeTable::IsCreature(400));   // human
    EXPECT_TRUE(BodyTypeTable::IsCreature(574));    // monster
    EXPECT_TRUE(BodyTypeTable::IsCreature(791));    // animal
    EXPECT_FALSE(BodyTypeTable::IsCreature(1000));  // unset
    EXPECT_FALSE(BodyTypeTable::IsCreature(2100));
}

TEST(BodyTypeTable, EntriesStayUnsetUntilInit) {
    ScopedWorldTables tables;
    // ScopedWorldTables leaves the entries filled, as the other tests query them at once, so Reset
    // is needed to reach the empty state.
    BodyTypeTable::Reset();
    EXPECT_FALSE(BodyTypeTable::IsHuman(400));
    EXPECT_EQ(BodyTypeTable::GetBodyType(400), kBodyEquipment);
    BodyTypeTable::Init();
    EXPECT_TRUE(BodyTypeTable::IsHuman(400));
}

TEST(BodyTypeTable, BodySets) {
    ScopedWorldTables tables;
    EXPECT_TRUE(BodyTypeTable::IsInSetA(133));
    EXPECT_FALSE(BodyTypeTable::IsInSetA(132));
    EXPECT_TRUE(BodyTypeTable::IsInSetB(215));
    EXPECT_TRUE(BodyTypeTable::IsInSetC(164));
    EXPECT_FALSE(BodyTypeTable::IsInSetC(14));
    EXPECT_TRUE(BodyTypeTable::IsInSetD(758));
    EXPECT_TRUE(BodyTypeTable::IsInSetE(806));
    EXPECT_TRUE(BodyTypeTable::IsInSetF(129));
    EXPECT_TRUE(BodyTypeTable::IsInSetG(69));
    EXPECT_TRUE(BodyTypeTable::IsInSetH(574));
    EXPECT_TRUE(BodyTypeTable::IsInSetI(103));
    EXPECT_TRUE(BodyTypeTable::IsInSetJ(5));
    EXPECT_FALSE(BodyTypeTable::IsInSetJ(6));
}

TEST(BodyTypeTable, Body46IsInSetDOnlyWithoutFeature1) {
    ScopedWorldTables tables;
    EXPECT_TRUE(BodyTypeTable::IsInSetD(46));
    // The flag changes after the tables were filled and the next call already answers differently,
    // so IsInSetD reads it on each call. Body 4 stays in the set either way.
    Features::one = true;
    EXPECT_FALSE(BodyTypeTable::IsInSetD(46));
    EXPECT_TRUE(BodyTypeTable::IsInSetD(4));
}

TEST(BodyConv, LinesNeedThreeNumbersAndABodyInTheTable) {
    ScopedWorldTables tables;
    const int applied = BodyConv::LoadFromText(
        "# comment\n"
        "\n"
        "300 12 -1\n"
        "301\t-1\t5\r\n"
        "302 7\n"  // two numbers
        "x 1 2\n"
        "-1 1 1\n"  // body outside the table
        "16384 1 1\n"
        "16383 2 3\n"
        "300 14 15\n");  // replaces the first line for 300
    // The count is of applied lines, not of bodies: 300, 301, 16383 and 300 again make 4, though
    // three bodies changed. Rejected lines do not stop the load, and tabs and a trailing carriage
    // return are accepted.
    EXPECT_EQ(applied, 4);
    EXPECT_EQ(BodyConv::SecondIndex(300), 14);
    EXPECT_EQ(BodyConv::ThirdIndex(300), 15);
    EXPECT_EQ(BodyConv::SecondIndex(301), -1);
    EXPECT_EQ(BodyConv::ThirdIndex(301), 5);
    EXPECT_EQ(BodyConv::SecondIndex(302), -1);
    EXPECT_EQ(BodyConv::SecondIndex(16383), 2);
    // The table covers bodies 0 to 16383. A query outside it answers -1, the same as a body
    // without a conversion.
    EXPECT_EQ(BodyConv::SecondIndex(16384), -1);
    EXPECT_EQ(BodyConv::SecondIndex(-1), -1);
}

TEST(ConvertBody, FollowsTheFeaturesAndTheConversionLimit) {
    ScopedWorldTables tables;
    BodyConv::LoadFromText("300 12 -1\n301 -1 5\n302 13 6\n3000 1 1\n");
    struct Case {
        bool one, two;
        int body;
        AnimFilePair pair;
        int index;
    };
    const Case cases[] = {
        {false, false, 300, AnimFilePair::First, 300},
        {true, false, 300, AnimFilePair::Second, 12},
        {false, true, 300, AnimFilePair::First, 300},  // no third index
        {false, true, 301, AnimFilePair::Third, 5},
        {true, true, 302, AnimFilePair::Second, 13},  // both set: the second pair wins
        {false, true, 302, AnimFilePair::Third, 6},
        {true, true, 3000, AnimFilePair::First, 3000},  // only bodies below 2048
        {true, true, 400, AnimFilePair::First, 400},
    };
    for (const Case& c : cases) {
        // Both flags are static and would carry over from the row before, so each row sets both.
        // Body 302 has both indexes: with both flags it gives the second pair and 13, with only
        // the second flag the third pair and 6.
        Features::one = c.one;
        Features::two = c.two;
        const ConvertedBody r = ConvertBody(c.body);
        EXPECT_EQ(r.pair, c.pair) << c.body;
        EXPECT_EQ(r.index, c.index) << c.body;
    }
}

TEST(BodyConv, WrittenFileLoadsBack) {
    ScopedWorldTables tables;
    qxtest::TempInstall install;
    ASSERT_TRUE(mkdata::WriteBodyConv(install.str()));
    std::ifstream in(install.path() / "bodyconv.def");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A written line that the parser rejected would lower this count, so it ties the writer's
    // format to the reader's rules.
    EXPECT_EQ(BodyConv::LoadFromText(text), 3);
    EXPECT_EQ(BodyConv::SecondIndex(300), 12);
    EXPECT_EQ(BodyConv::ThirdIndex(301), 5);
}

}  // namespace
