// The exit list runs its routines newest first, once each, and logs what it did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/exit_list.h"

namespace {

// Small routines append their letter or word to gCalls, and the tests compare it with the order
// expected from ExitList::Run. The fixture empties the list, its call log and gCalls, because all
// three outlive a test.
std::vector<std::string> gCalls;

void A() { gCalls.push_back("a"); }
void B() { gCalls.push_back("b"); }
void Late() { gCalls.push_back("late"); }
void RegistersLate() {
    gCalls.push_back("c");
    // Registers from inside Run, so the list grows while it is being worked off.
    ExitList::Register("late", &Late);
}

class ExitListTest : public testing::Test {
protected:
    void SetUp() override {
        ExitList::ResetForTests();
        ExitList::ClearCallLog();
        gCalls.clear();
    }
    void TearDown() override { ExitList::ResetForTests(); }
};

TEST_F(ExitListTest, RunsNewestFirstAndOnlyOnce) {
    ExitList::Register("a", &A);
    ExitList::Register("b", &B);
    EXPECT_EQ(ExitList::Pending(), (std::vector<std::string>{"a", "b"}));
    ExitList::Run();
    // The second Run finds nothing pending and must add no calls.
    ExitList::Run();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(ExitList::Pending().empty());
    EXPECT_EQ(ExitList::CallLog(), (std::vector<std::string>{"register a", "register b", "run b", "run a"}));
}

TEST_F(ExitListTest, ARoutineRegisteredWhileRunningRunsInTheSamePass) {
    ExitList::Register("a", &A);
    ExitList::Register("c", &RegistersLate);
    ExitList::Run();
    // When c returns, late is the newest entry, so it runs ahead of the older a.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"c", "late", "a"}));
}

TEST_F(ExitListTest, ANullRoutineIsNotRegistered) {
    ExitList::Register("nothing", nullptr);
    EXPECT_TRUE(ExitList::Pending().empty());
}

}  // namespace
