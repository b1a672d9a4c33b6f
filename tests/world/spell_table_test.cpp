// The spell table and the rules by id range, the spellbook types, and the spells a book holds
// in either protocol form.
#include <gtest/gtest.h>

#include <set>

#include "gumps/feature_flags.h"
#include "support/objmgr_fixture.h"
#include "world/spell_table.h"

namespace {

// The getters are free functions over shared table state, so the table is set up before each test
// and shut down after it.
class SpellTableTest : public ::testing::Test {
protected:
    void SetUp() override { SpellTable::startup(); }
    void TearDown() override { SpellTable::shutdown(); }
};

TEST_F(SpellTableTest, NinetyRowsInIdOrderWithTheirTexts) {
    // The ids come in three blocks: 64 from 1, 16 from 101 and 10 from 201, which makes 90. Index
    // 80 is the first after 64 + 16 rows and so gives id 201.
    ASSERT_EQ(GetSpellCount(), 90);
    EXPECT_EQ(GetSpellIdByIndex(0), 1);
    EXPECT_EQ(GetSpellIdByIndex(63), 64);
    EXPECT_EQ(GetSpellIdByIndex(64), 101);
    EXPECT_EQ(GetSpellIdByIndex(80), 201);
    EXPECT_EQ(GetSpellIdByIndex(89), 210);
    // No spell has id 0, so it serves as the answer for an index outside the table on either side.
    EXPECT_EQ(GetSpellIdByIndex(90), 0);
    EXPECT_EQ(GetSpellIdByIndex(-1), 0);
    struct Row {
        int32_t id;
        const char *name, *reagents, *words;
    };
    // The ids 65 and 0 lie outside the blocks, and all three getters then answer "Bad Spell"
    // instead of an empty text. Empty reagents are a valid result, as for 204 and 210.
    const Row rows[] = {
        {1, "Clumsy", "Bloodmoss\nNightshade", "Uus Jux"},
        {4, "Heal", "Garlic\nGinseng\nSpiders' Silk", "In Mani"},
        {29, "Greater Heal", "Garlic\nGinseng\nMandrake Root\nSpiders' Silk", "In Vas Mani"},
        {40, "Summ. Creature", "Bloodmoss\nMandrake Root\nSpiders' Silk", "Kal Xen"},
        {64, "Water Elemental", "Bloodmoss\nMandrake Root\nSpiders' Silk", "Kal Vas Xen Aqua"},
        {101, "Animate Dead", "Daemon Blood\nGrave Dust", "Uus Corp"},
        {116, "Wraith Form", "Nox Crystal\nPig Iron", "Rel Xen Um"},
        {204, "Dispel Evil", "", "Dispiro Veskar"},
        {210, "Sacred Journey", "", "Sanctum Viatas"},
        {65, "Bad Spell", "Bad Spell", "Bad Spell"},
        {0, "Bad Spell", "Bad Spell", "Bad Spell"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(GetSpellName(r.id), r.name) << r.id;
        EXPECT_EQ(GetSpellReagents(r.id), r.reagents) << r.id;
        EXPECT_EQ(GetSpellWords(r.id), r.words) << r.id;
    }
    // Every reagent line is one of the known reagents.
    const std::set<std::string> known = {"Black Pearl", "Bloodmoss",     "Garlic",        "Ginseng", "Mandrake Root",
                                         "Nightshade",  "Spiders' Silk", "Sulfurous Ash", "Batwing", "Daemon Blood",
                                         "Grave Dust",  "Nox Crystal",   "Pig Iron"};
    for (int32_t n = 0; n < GetSpellCount(); ++n) {
        const std::string all = GetSpellReagents(GetSpellIdByIndex(n));
        size_t start = 0;
        // Takes the text apart at the line feeds. The last line has none, so its end becomes the
        // text's size; start then moves past the size and the loop stops. An empty text is not
        // entered at all.
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            EXPECT_TRUE(known.count(all.substr(start, end - start))) << all;
            start = end + 1;
        }
    }
}

TEST_F(SpellTableTest, RulesByIdRange) {
    struct Row {
        int32_t id, circle, icon, cliloc, mana, tithing, skill;
    };
    // In the first block eight ids share a circle, so 8 is in circle 1, 9 in circle 2 and 64 in
    // circle 8. Icon and cliloc rise with the id from a base per block: 1 gives 2240 and 9 gives
    // 2248, 101 gives 20480 and 109 gives 20488. Tithing is set in the 201 block alone.
    const Row rows[] = {
        {1, 1, 2240, 3002011, 4, 0, 0},
        {8, 1, 2247, 3002018, 4, 0, 0},
        {9, 2, 2248, 3002019, 6, 0, 0},
        {64, 8, 2303, 3002074, 50, 0, 0},
        {57, 8, 2296, 3002067, 50, 0, 0},
        {101, 1, 20480, 1060509, 23, 0, 40},
        {104, 1, 20483, 1060512, 7, 0, 0},
        {109, 2, 20488, 1060517, 5, 0, 20},
        {111, 2, 20490, 1060519, 29, 0, 65},
        {113, 2, 20492, 1060521, 23, 0, 99},
        {114, 2, 20493, 1060522, 41, 0, 80},
        {116, 2, 20495, 1060524, 17, 0, 20},
        {201, 1, 20736, 1060585, 10, 10, 5},
        {202, 1, 20737, 1060586, 10, 10, 0},
        {206, 2, 20741, 1060590, 20, 10, 45},
        {208, 2, 20743, 1060592, 20, 30, 65},
        {210, 2, 20745, 1060594, 20, 20, 15},
        {300, 1, 0, 0, 0, 0, 0},
        {0, 1, 0, 0, 0, 0, 0},
        {65, 1, 0, 0, 0, 0, 0},
    };
    // The ids 300, 0 and 65 belong to no block. They answer 0 everywhere except for the circle,
    // which is 1, so the circle cannot tell a bad id from a good one.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(GetSpellCircle(r.id), r.circle);
        EXPECT_EQ(GetSpellIconGump(r.id), r.icon);
        EXPECT_EQ(GetSpellNameCliloc(r.id), r.cliloc);
        EXPECT_EQ(GetSpellMana(r.id), r.mana);
        EXPECT_EQ(GetSpellTithing(r.id), r.tithing);
        EXPECT_EQ(GetSpellMinSkill(r.id), r.skill);
    }
}

TEST_F(SpellTableTest, BookTypesByGraphic) {
    // Types do not follow the order of the graphics: 8787 is type 2 and 8786 is type 3. Type 0
    // means that the graphic is no spellbook.
    EXPECT_EQ(GetSpellbookType(3643), 1);
    EXPECT_EQ(GetSpellbookType(3834), 1);
    EXPECT_EQ(GetSpellbookType(8787), 2);
    EXPECT_EQ(GetSpellbookType(8786), 3);
    EXPECT_EQ(GetSpellbookType(8788), 0);
    EXPECT_EQ(GetSpellbookType(0), 0);
    EXPECT_EQ(GetSpellbookPageSize(1), 8);
    EXPECT_EQ(GetSpellbookPageSize(2), 2);
    EXPECT_EQ(GetSpellbookPageSize(3), 2);
    EXPECT_EQ(GetSpellbookTooltipCliloc(2), 1061291);
}

class SpellbookObjects : public objmgrtest::ObjMgrTest {
protected:
    // The character list flags that a test sets would outlast it, so they are reset here before
    // the base class tears the objects down.
    void TearDown() override {
        ResetFeatureFlags();
        ObjMgrTest::TearDown();
    }
};

TEST_F(SpellbookObjects, EveryBookGraphicMakesASpellbookThatListsItsSpells) {
    for (uint16_t graphic : {3643, 3834, 8786, 8787}) {
        // Adding the graphic to the serial gives each book its own, by which it can be found again
        // below.
        CDynamicObj* book = Item(0x40000200 + graphic, graphic);
        ASSERT_NE(book, nullptr);
        EXPECT_TRUE(book->IsSpellbook()) << graphic;
    }
    EXPECT_FALSE(Item(0x40000300, objmgrtest::kPlain)->IsSpellbook());

    // The cast holds because the loop above made this object from graphic 8787 and found it to be
    // a spellbook.
    auto* book = static_cast<CSpellbookObj*>(CObjectManager::FindObject(0x40000200 + 8787));
    // Bit n of byte b stands for the first spell + 8 x b + n. Counted from 101, 0x05 sets bits 0
    // and 2, giving 101 and 103, and 0x80 in byte 7 gives 101 + 56 + 7 = 164.
    const uint8_t bits[8] = {0x05, 0, 0, 0, 0, 0, 0, 0x80};
    HandleSpellbookContent(book->serial, 101, bits);
    // Newer form: the content list.
    SetCharacterListFlags(0x20);
    EXPECT_EQ(book->GetSpellCount(), 3);
    EXPECT_EQ(book->GetSpell(0), 101);
    EXPECT_EQ(book->GetSpell(1), 103);
    EXPECT_EQ(book->GetSpell(2), 164);
    // The list holds indexes 0 to 2; outside it the answer is -1, never a spell id.
    EXPECT_EQ(book->GetSpell(3), -1);
    EXPECT_EQ(book->GetSpell(-1), -1);
    // Older form: the scrolls it holds, whose amounts are their spell ids.
    SetCharacterListFlags(0);
    // The content bits are still there but do not count in this form, and the book contains no
    // scroll yet.
    EXPECT_EQ(book->GetSpellCount(), 0);
    EXPECT_EQ(book->GetSpell(0), -1);
    // The 7 is the amount, which comes back below as the spell id.
    ASSERT_NE(CObjectManager::AddToContainer(0x40000400, objmgrtest::kPlain, 0, 7, 0, 0, book->serial, 0), nullptr);
    EXPECT_EQ(book->GetSpellCount(), 1);
    EXPECT_EQ(book->GetSpell(0), 7);

    // Content for something that is not a book changes nothing.
    HandleSpellbookContent(0x40000300, 1, bits);
    // No object was made with this serial, whereas the call before names an existing plain item.
    HandleSpellbookContent(0x7FFFFFFF, 1, bits);
}

}  // namespace
