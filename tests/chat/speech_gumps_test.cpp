// Speech gumps: the system stack at the bottom left, stacks taller than the screen, lifetimes,
// texts over items in closed containers, clicks, the outline and the damage numbers.
#include <gtest/gtest.h>

#include "chat_fixture.h"
#include "graphics/graphic_tables.h"
#include "world/obj_pools.h"

namespace {

using chattest::SpeechWorld;

class SpeechGumps : public SpeechWorld {};

TEST_F(SpeechGumps, ThreeSystemLinesStackUpFromTheBottomLeft) {
    CBarkGump* first = TextManager::SystemMessage(0, 3, "first");
    CBarkGump* second = TextManager::SystemMessage(0, 3, "second");
    const int32_t firstBefore = first->y;
    CBarkGump* third = TextManager::SystemMessage(0, 3, "third");
    ASSERT_NE(third, nullptr);
    const int32_t screenH = GraphicManager::GetScreenHeight();
    EXPECT_EQ(third->x, 0);
    EXPECT_EQ(third->y, screenH - 45 - third->height);
    EXPECT_EQ(first->y, firstBefore - third->height);
    EXPECT_EQ(second->y, third->y - second->height);
    EXPECT_EQ(SystemBarkList(), third);
    EXPECT_EQ(BarkTexts(nullptr), (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_TRUE(third->IsInGameArea());
    EXPECT_FALSE(third->IsClosable());
}

TEST_F(SpeechGumps, AStackTallerThanTheScreenLosesItsOldestButNeverTheNewest) {
    CBarkGump* newest = nullptr;
    for (int i = 0; i < 80; ++i) newest = TextManager::SystemMessage(0, 3, ("line " + std::to_string(i)).c_str());
    int64_t sum = 0;
    int count = 0;
    for (CBarkGump* g = SystemBarkList(); g; g = g->older) {
        sum += g->height;
        ++count;
    }
    EXPECT_EQ(SystemBarkList(), newest);
    EXPECT_LE(sum, GraphicManager::GetScreenHeight() - 1);
    EXPECT_LT(count, 80);
    EXPECT_EQ(TextManager::LineCount(), 80) << "every line was journaled";
}

TEST_F(SpeechGumps, LifetimesAndExpiry) {
    EXPECT_EQ(BarkLifetime(1), 4000u);
    EXPECT_EQ(BarkLifetime(3), 12000u);
    EXPECT_EQ(BarkLifetime(0), 4000u) << "a text lower than a line shows for a line's time";
    Options().scaleBarkTimes = 0;
    EXPECT_EQ(BarkLifetime(3), 4000u);
    Options().scaleBarkTimes = 1;
    Options().barkTimeModifier = 50;
    EXPECT_EQ(BarkLifetime(2), 4000u);
    Options().barkTimeModifier = 100;

    CBarkGump* line = TextManager::SystemMessage(0, 3, "short-lived");
    ASSERT_NE(line, nullptr);
    clock.advance(line->lifetime);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(SystemBarkList(), line) << "not past its lifetime yet";
    clock.advance(1);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(SystemBarkList(), nullptr);
}

TEST_F(SpeechGumps, TextOverAnItemInAClosedContainerIsJournaledButNotShown) {
    CDynamicObj* pack = NewDynamicObj(0x40000010, 0x0E75, 0);
    CDynamicObj* coin = NewDynamicObj(0x40000011, 0x0EED, 0);
    coin->container = pack;
    TextManager::SetSpeaker(TextManager::kLabel, "");
    EXPECT_EQ(MakeBarkGump(coin, "a coin", 0, 3, nullptr, 0), nullptr);
    EXPECT_EQ(coin->overheadTexts, nullptr);
    EXPECT_EQ(qxtest::JournalText(*TextManager::Newest()), "You see: a coin");
    EXPECT_EQ(TextManager::SpeakerMode, TextManager::kPlain);
    coin->container = nullptr;
    coin->Release();
    pack->Release();
}

TEST_F(SpeechGumps, OnlyTextsOfMobilesAndCorpsesTakeClicksAndARightClickDismisses) {
    CBarkGump* overPlayer = MakeBarkGump(player, "me", 0, 3, nullptr, 0);
    CDynamicObj* item = NewDynamicObj(0x40000012, 0x0E75, 0);
    CBarkGump* overItem = MakeBarkGump(item, "it", 0, 3, nullptr, 0);
    CBarkGump* system = TextManager::SystemMessage(0, 3, "sys");
    EXPECT_TRUE(IsBarkClickable(overPlayer));
    EXPECT_FALSE(IsBarkClickable(overItem));
    EXPECT_FALSE(IsBarkClickable(system));
    EXPECT_EQ(gumpsvc::BarkAnchor(overPlayer), nullptr);
    overPlayer->OnRButtonUp(1, 1);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(player->overheadTexts, nullptr);
    item->Release();  // takes its text with it
    EXPECT_EQ(SystemBarkList(), system);
}

TEST_F(SpeechGumps, TheOutlineRingsEveryLitPixelOnce) {
    std::vector<uint16_t> px(25, 0);
    px[12] = 0x7FFF;  // the middle of 5 x 5
    DrawPixelOutline(px.data(), 5, 5, 1);
    int ones = 0;
    for (uint16_t p : px) ones += p == 1;
    EXPECT_EQ(ones, 8);
    EXPECT_EQ(px[0], 0) << "the corners are two steps away";
    EXPECT_EQ(px[12], 0x7FFF);
}

TEST_F(SpeechGumps, DamageNumbersOnOneMobileDoNotOverlap) {
    player->rect = ScreenRect{300, 200, 340, 260};
    CDamageNumbersGump* first = ShowDamageNumber(chattest::kPlayer, 12);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hue, 52) << "the player's own";
    CDamageNumbersGump* second = ShowDamageNumber(chattest::kPlayer, 5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->y, first->y + 20);
    EXPECT_EQ(ShowDamageNumber(chattest::kPlayer, 0), nullptr) << "nothing for 0";
    EXPECT_EQ(ShowDamageNumber(0x2002, 3)->hue, 33);
    EXPECT_EQ(FirstDamageNumber(), first);
    clock.advance(1501);
    CGumpManager::UpdateBarks();
    EXPECT_EQ(FirstDamageNumber(), nullptr);
}

}  // namespace
