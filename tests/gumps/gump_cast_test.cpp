// Checked window casts (kinds marked on construction) and the liveness check of stored window
// pointers, including a window deleted and another one built at its address.
#include <gtest/gtest.h>

#include "support/control_fixture.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_cast.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "support/report_capture.h"
#include "windows/icon_gump.h"

using gumptest::AddParent;
using gumptest::AddTestGump;
using gumptest::ControlLayer;
using gumptest::RecordingParent;
using gumptest::TestGump;

namespace {

// Checks how a window pointer is tested before use: by kind, through GumpCast and GumpAs, and by
// liveness, through CGump::IsAlive. Kinds are marked on a window while it is constructed, and a
// cast succeeds when the kind it asks for is among those marks. A two-level fake family covers
// inherited kinds and real controls cover unrelated ones. The liveness test depends on its order
// of steps: read the generation, delete the window, then build another at the same address.
struct GumpCastTest : ::testing::Test {
    ControlLayer layer;
};

// A family of two kinds, as the icon windows are: the derived one carries both.
struct FakeIcon : TestGump {
    static constexpr GumpKind kKind = GumpKind::Icon;
    // The mark is a member, so it is built after the TestGump base and receives a window whose
    // base is already complete.
    const GumpKindMark<kKind> kindMark_{this};
    FakeIcon() : TestGump(0, 0, 4, 4) {}
};
// Both names hide those of FakeIcon without replacing them. The base's mark is built first and
// this one after it, so the object ends up with Icon and AbilityIcon.
struct FakeAbilityIcon : FakeIcon {
    static constexpr GumpKind kKind = GumpKind::AbilityIcon;
    const GumpKindMark<kKind> kindMark_{this};
};

TEST_F(GumpCastTest, CastAnswersOnlyForTheWindowsOwnKinds) {
    auto* plain = AddTestGump(0, 0, 4, 4);
    auto* icon = new FakeIcon;
    auto* ability = new FakeAbilityIcon;
    CGumpManager::AddGump(icon, nullptr, 1);
    CGumpManager::AddGump(ability, nullptr, 1);
    struct Case {
        CGump* g;
        bool asIcon, asAbilityIcon;
    } cases[] = {
        {nullptr, false, false},
        {plain, false, false},
        {icon, true, false},
        {ability, true, true},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; the null row has no tag to read.
        SCOPED_TRACE(c.g != nullptr ? c.g->nameTag : "null");
        EXPECT_EQ(GumpCast<FakeIcon>(c.g) != nullptr, c.asIcon);
        EXPECT_EQ(GumpCast<FakeAbilityIcon>(c.g) != nullptr, c.asAbilityIcon);
        // The same cast must also accept a pointer to const.
        const CGump* constant = c.g;
        EXPECT_EQ(GumpCast<FakeIcon>(constant) != nullptr, c.asIcon);
    }
    // A non-null answer is not enough: the cast must give the same address as the language's own
    // conversion.
    EXPECT_EQ(GumpCast<FakeIcon>(static_cast<CGump*>(ability)), static_cast<FakeIcon*>(ability));
}

TEST_F(GumpCastTest, RealWindowClassesCarryTheirKinds) {
    RecordingParent* p = AddParent(0, 0, 200, 200);
    // The art is in place before the thumb that refers to it by number is built.
    layer.PutArt(9200, 10, 10, 0x2222);
    auto* thumb = new CThumbGump(0, 10, true, 110, p, 9200);
    CGumpManager::AddGump(thumb, p, 1);
    auto* button = new CButtonGump(10, 10, p, kPushButton, 0, nullptr, 1153, 1155, false);
    CGumpManager::AddGump(button, p, 1);
    auto* input = new CInputControlGump(10, 40, p, 150, 20, kInputText, 40, 1, 0, true, false, false);
    CGumpManager::AddGump(input, p, 1);

    EXPECT_EQ(GumpCast<CThumbGump>(thumb), thumb);
    EXPECT_EQ(GumpCast<CButtonGump>(button), button);
    EXPECT_EQ(GumpCast<CInputControlGump>(input), input);
    // Each answers for its own kind and no other, and a plain window for none.
    EXPECT_EQ(GumpCast<CButtonGump>(thumb), nullptr);
    EXPECT_EQ(GumpCast<CInputControlGump>(button), nullptr);
    EXPECT_EQ(GumpCast<CThumbGump>(input), nullptr);
    EXPECT_EQ(GumpCast<CIconGump>(p), nullptr);
    EXPECT_EQ(GumpCast<CButtonGump>(p), nullptr);
}

TEST_F(GumpCastTest, CheckedCastReportsAWindowOfAnotherKind) {
    auto* icon = new FakeIcon;
    CGumpManager::AddGump(icon, nullptr, 1);
    qxtest::ReportCapture reports;
    EXPECT_EQ(GumpAs<FakeIcon>(icon), icon);
    EXPECT_EQ(GumpAs<FakeIcon>(static_cast<CGump*>(nullptr)), nullptr);
    // This has to come before the mismatch below, which adds a report of its own. GumpAs differs
    // from GumpCast in that report; both answer null for the wrong kind.
    EXPECT_TRUE(reports.reports().empty()) << "a match and a null are not faults";

    EXPECT_EQ(GumpAs<FakeAbilityIcon>(icon), nullptr);
    EXPECT_EQ(reports.count("GumpAs: the window at"), 1u);
}

TEST_F(GumpCastTest, DeletedWindowIsNotAliveEvenWhenItsAddressIsReused) {
    EXPECT_FALSE(CGump::IsAlive(nullptr));
    EXPECT_FALSE(CGump::IsAlive(nullptr, 0));

    TestGump* first = AddTestGump(0, 0, 10, 10);
    CGump* stale = first;
    // Read while the window is alive, because after the delete the stale pointer may be compared
    // but not followed.
    const uint32_t firstGeneration = first->generation;
    EXPECT_TRUE(CGump::IsAlive(stale));
    EXPECT_TRUE(CGump::IsAlive(stale, firstGeneration));

    delete first;
    qxtest::ReportCapture reports;
    EXPECT_FALSE(CGump::IsAlive(stale));
    EXPECT_FALSE(CGump::IsAlive(stale, firstGeneration));
    EXPECT_TRUE(reports.reports().empty()) << "the liveness check is silent";

    TestGump* second = AddTestGump(0, 0, 10, 10);
    // Everything below relies on the address being reused, so the test stops here if it is not.
    // The second window has the same type as the first and so needs a block of the same size.
    ASSERT_EQ(static_cast<CGump*>(second), stale) << "the gump pool hands the same block back";
    EXPECT_NE(second->generation, firstGeneration);
    // The address alone names a live window again; with its generation, the first stays dead.
    EXPECT_TRUE(CGump::IsAlive(stale));
    EXPECT_FALSE(CGump::IsAlive(stale, firstGeneration));
    EXPECT_TRUE(CGump::IsAlive(second, second->generation));
}

}  // namespace
