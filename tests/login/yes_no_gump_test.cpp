// The yes/no confirmation box.
#include "gumps/yes_no_gump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/control_fixture.h"

namespace {

// Both callbacks append here in click order. They receive nothing but the box, so the answers live
// at file level, and SetUp empties the list before each test.
std::vector<std::string> g_answers;
// The callback deletes the box itself; the test then expects no modal gump to be left.
void Yes(CGump* box) {
    g_answers.push_back("yes");
    delete box;
}
void No(CGump* box) {
    g_answers.push_back("no");
    delete box;
}

struct YesNoTest : ::testing::Test {
    gumptest::ControlLayer layer;
    void SetUp() override {
        gumptest::MakeBackBuffer(640, 480, 0);
        layer.PutArt(2070, 180, 110, 0x2108);
        for (int32_t id = 2071; id <= 2076; ++id) layer.PutArt(id, 40, 20, 0x4210);
        g_answers.clear();
    }
    // Turns the point 3,3 inside the control into screen coordinates, then presses and releases at
    // that one spot.
    static void Click(CGump* g) {
        int32_t x = 3, y = 3;
        g->GumpToScreenCoords(x, y);
        MouseManager::SetPosition(x, y);
        MouseManager::OnLButtonDown(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
};

TEST_F(YesNoTest, ModalCentredAndOnlyItsButtonsEndIt) {
    auto* box = new CYesNoGump("Quit the game?", &Yes, &No);
    CGumpManager::AddGump(box, nullptr, 0);
    EXPECT_EQ(CGumpManager::GetModalGump(), box);
    // Art 2070 is 180 by 110 and the buffer 640 by 480, so the centred corner is x = 320 - 90 =
    // 230, y = 240 - 55 = 185.
    EXPECT_EQ(box->x, 320 - 90);
    EXPECT_EQ(box->y, 240 - 55);
    box->HandleEnter();
    box->HandleEscape();
    box->OnRButtonUp(5, 5);
    EXPECT_EQ(CGumpManager::GetModalGump(), box) << "Enter, Escape and the right button leave it";
    Click(box->yesButton);
    EXPECT_EQ(g_answers, std::vector<std::string>{"yes"});
    EXPECT_EQ(CGumpManager::GetModalGump(), nullptr);

    auto* again = new CYesNoGump("Again?", &Yes, &No);
    CGumpManager::AddGump(again, nullptr, 0);
    Click(again->noButton);
    EXPECT_EQ(g_answers, (std::vector<std::string>{"yes", "no"}));
    EXPECT_EQ(CGumpManager::GetModalGump(), nullptr);
}

}  // namespace
