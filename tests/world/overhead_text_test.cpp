// Texts over world objects: how many an object shows, which are dropped, and how the texts
// of an item the server deletes and sends again come back with the time they had left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/option_tables.h"
#include "gumps/bark_gump.h"
#include "gumps/window_handles.h"
#include "support/fake_clock.h"
#include "world/obj_pools.h"
#include "support/world_objects_fixture.h"

namespace {

using worldtest::ObjectWorld;

// Texts of the object, newest first.
std::vector<std::string> Texts(const CObj* obj) {
    std::vector<std::string> out;
    // Follows the chain from the newest text to the older ones; an object without texts gives an
    // empty list.
    for (const CBarkGump* g = NewestTextOver(obj); g; g = g->older) out.push_back(g->text);
    return out;
}

TEST(OverheadTexts, AFourthUntaggedTextDropsTheOldest) {
    ObjectWorld world;
    CDynamicObj* item = NewDynamicObj(0x40000001, 0x0e00, 0);
    // The last argument is the tag, and 0 means untagged. Three texts are already there when the
    // fourth arrives, so "one" goes.
    for (const char* t : {"one", "two", "three", "four"}) AddOverheadText(item, t, 0, 3, nullptr, 0);
    EXPECT_EQ(Texts(item), (std::vector<std::string>{"four", "three", "two"}));
    item->Release();
}

TEST(OverheadTexts, TaggedTextsAreNeverDropped) {
    ObjectWorld world;
    CDynamicObj* item = NewDynamicObj(0x40000001, 0x0e00, 0);
    AddOverheadText(item, "tagged-a", 0, 3, nullptr, 7);
    AddOverheadText(item, "plain", 0, 3, nullptr, 0);
    AddOverheadText(item, "tagged-b", 0, 3, nullptr, 8);
    // Three texts are present and the oldest is tagged, so the search passes over it and drops
    // "plain", the oldest without a tag.
    AddOverheadText(item, "new", 0, 3, nullptr, 0);
    EXPECT_EQ(Texts(item), (std::vector<std::string>{"new", "tagged-b", "tagged-a"}));
    // With only tagged texts left nothing more can go: the chain grows.
    AddOverheadText(item, "newer", 0, 3, nullptr, 9);
    AddOverheadText(item, "newest", 0, 3, nullptr, 0);
    EXPECT_EQ(Texts(item), (std::vector<std::string>{"newest", "newer", "tagged-b", "tagged-a"}));

    // Replacing removes the untagged "newest" and leaves the three tagged texts in their order.
    ReplaceOverheadTexts(item, "only", 0, 3, nullptr);
    EXPECT_EQ(Texts(item), (std::vector<std::string>{"only", "newer", "tagged-b", "tagged-a"}));
    item->Release();
}

TEST(OverheadTexts, AnItemSentAgainShowsItsTextWithTheTimeItHadLeft) {
    ObjectWorld world;
    qxtest::FakeClock clock(10000);
    Options().barkTimeModifier = 125;  // five seconds a line
    CDynamicObj* item = NewDynamicObj(0x40000005, 0x0e00, 0);
    AddOverheadText(item, "hello", 33, 3, nullptr, 0);
    ShowOverheadText(item, u"wide", 34, 1, "deu", nullptr);
    // Has to come before Release, which deletes the texts of the object; the kept copies are found
    // again by serial.
    KeepOverheadTexts(item);
    item->Release();
    EXPECT_EQ(KeptTexts::Count(), 2);

    clock.advance(1500);
    // One ageing step does not shorten the text itself. The time left follows from the clock: 5000
    // - (11500 - 10000) = 3500.
    AgeKeptTexts();
    CDynamicObj* other = NewDynamicObj(0x40000006, 0x0e00, 0);
    // A restore for a different serial must also leave the kept texts in place, since the right
    // item asks for them next.
    RestoreOverheadTexts(other);
    EXPECT_EQ(CountOverheadTexts(other), 0) << "another serial gets nothing";
    CDynamicObj* again = NewDynamicObj(0x40000005, 0x0e00, 0);
    RestoreOverheadTexts(again);
    EXPECT_EQ(KeptTexts::Count(), 0);
    ASSERT_EQ(CountOverheadTexts(again), 2);
    // Tells the two texts apart by kind instead of position, so the test does not depend on the
    // order in which they come back.
    const CBarkGump* eight =
        NewestTextOver(again)->IsEightBit() ? NewestTextOver(again) : NewestTextOver(again)->older.Get();
    const CBarkGump* wide = eight == NewestTextOver(again) ? NewestTextOver(again)->older.Get() : NewestTextOver(again);
    EXPECT_EQ(eight->text, "hello");
    EXPECT_EQ(eight->hue, 33);
    EXPECT_EQ(eight->shownAt, 10000u);
    EXPECT_EQ(eight->lifetime - (qxp::TickCount() - eight->shownAt), 3500u) << "the time it had left";
    EXPECT_FALSE(wide->IsEightBit());
    EXPECT_TRUE(wide->wideText == CWideString(u"wide"));
    EXPECT_STREQ(wide->languageCode, "deu");
    EXPECT_EQ(wide->font, 1);
    other->Release();
    again->Release();
    // The options are shared, so the modifier is put back to 100.
    Options().barkTimeModifier = 100;
}

TEST(OverheadTexts, TextsKeptFromSeveralDeletionsAllReturn) {
    ObjectWorld world;
    // The same serial is kept twice without a restore in between, so the second round must add to
    // the first instead of replacing it.
    for (const char* t : {"first", "second"}) {
        CDynamicObj* item = NewDynamicObj(0x40000007, 0x0e00, 0);
        AddOverheadText(item, t, 0, 3, nullptr, 0);
        KeepOverheadTexts(item);
        item->Release();
    }
    CDynamicObj* item = NewDynamicObj(0x40000007, 0x0e00, 0);
    RestoreOverheadTexts(item);
    EXPECT_EQ(CountOverheadTexts(item), 2);
    item->Release();
}

TEST(OverheadTexts, AKeptTextIsGoneAfterTheFifthSecond) {
    ObjectWorld world;
    CDynamicObj* item = NewDynamicObj(0x40000008, 0x0e00, 0);
    AddOverheadText(item, "bye", 0, 3, nullptr, 0);
    KeepOverheadTexts(item);
    item->Release();
    // Age is counted in calls, one for each second, and no clock is moved here. Four calls leave
    // the text and the fifth removes it.
    for (int second = 1; second <= 4; ++second) {
        AgeKeptTexts();
        EXPECT_EQ(KeptTexts::Count(), 1) << "after second " << second;
    }
    AgeKeptTexts();
    EXPECT_EQ(KeptTexts::Count(), 0);
}

TEST(OverheadTexts, ReleasingAStaticDeletesItsTexts) {
    ObjectWorld world;
    CObj* statik = NewStaticObj(0x0e00);
    AddOverheadText(statik, "sign", 0, 3, nullptr, 0);
    statik->Release();
    CObj* again = NewStaticObj(0x0e00);
    // A pooled slot may be handed out again, so a text pointer that outlived the release would
    // show the old sign over a new static.
    EXPECT_EQ(again->overheadTexts, nullptr);
    again->Release();
}

}  // namespace
