// Buttons, thumbs and check boxes: callbacks and when they run, repeating, hot areas, thumb
// tracks and check box sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "graphics/font_manager.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"

namespace {

using gumptest::AddParent;
using gumptest::ControlLayer;
using gumptest::RecordingParent;

// Button callbacks are plain function pointers that receive only the parent, so they cannot reach
// the fixture. This pointer tells Note where to write: the fixture's list, or a parent's own log
// when a test redirects it. While it is null, Note records nothing.
std::vector<std::string>* g_calls = nullptr;
void Note(CGump* parent) {
    // The number comes from the parent, not the button, so "callback 7" also shows that the button
    // stored its parameter there before calling back.
    if (g_calls) g_calls->push_back("callback " + std::to_string(parent->lastButtonParam));
}

struct ControlsTest : ::testing::Test {
    ControlLayer layer;
    std::vector<std::string> calls;
    void SetUp() override {
        g_calls = &calls;
        gumptest::MakeBackBuffer(640, 480, 0);
    }
    // The list is a member of the fixture and dies with it, so the pointer must not outlive the
    // test.
    void TearDown() override { g_calls = nullptr; }

    // A 64 x 24 button (the install's box button art) at (10, 10) of a parent at (100, 100).
    CButtonGump* AddButton(RecordingParent* parent, ButtonType type) {
        auto* b = new CButtonGump(10, 10, parent, type, 0, &Note, 1153, 1155, false);
        b->parameter = 7;
        b->storeParameter = true;
        CGumpManager::AddGump(b, parent, 1);
        return b;
    }
};

TEST_F(ControlsTest, PushButtonRunsItsCallbackOnceOnEveryRelease) {
    RecordingParent* p = AddParent(100, 100, 200, 100);
    CButtonGump* b = AddButton(p, kPushButton);
    // With the parent at (100, 100) the button covers x 110 to 173 and y 110 to 133, so this press
    // lands at (20, 10) inside it.
    MouseManager::OnLButtonDown(130, 120);
    EXPECT_EQ(b->currentFrame, 1);
    EXPECT_TRUE(calls.empty()) << "nothing runs on the press";
    MouseManager::OnLButtonUp(131, 121);
    EXPECT_EQ(calls, std::vector<std::string>{"callback 7"});
    EXPECT_EQ(b->currentFrame, 0);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    // The release acts on the pressed button even when the pointer has left it.
    MouseManager::OnLButtonDown(130, 120);
    MouseManager::OnLButtonUp(5, 5);
    EXPECT_EQ(calls.size(), 2u);
    // A press that began elsewhere runs nothing when released over the button.
    MouseManager::OnLButtonDown(250, 180);
    // The press at (250, 180) hit the parent outside the button, so the button was never held and
    // the count stays at 2.
    MouseManager::OnLButtonUp(130, 120);
    EXPECT_EQ(calls.size(), 2u);
    MouseManager::SetCapture(nullptr);  // the recording window keeps the capture it was given
    // Disabled: never.
    b->disabled = true;
    MouseManager::OnLButtonDown(130, 120);
    // A disabled button still registers the press; only the callback is withheld.
    EXPECT_TRUE(b->held);
    MouseManager::OnLButtonUp(130, 120);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ControlsTest, RepeatButtonRepeatsAfterFiveIdleTicks) {
    RecordingParent* p = AddParent(100, 100, 200, 100);
    CButtonGump* b = AddButton(p, kRepeatButton);
    b->OnLButtonDown(5, 5);
    EXPECT_EQ(calls.size(), 1u) << "once at the press";
    std::vector<size_t> after;
    for (int tick = 1; tick <= 8; ++tick) {
        b->HandleMouseIdle();
        after.push_back(calls.size());
    }
    // The press accounts for the first call. Idle ticks 1 to 5 add nothing, tick 6 brings the
    // first repeat, and each later tick adds one more.
    EXPECT_EQ(after, (std::vector<size_t>{1, 1, 1, 1, 1, 2, 3, 4}));
    b->OnLButtonUp(5, 5);
    b->HandleMouseIdle();
    EXPECT_EQ(calls.size(), 4u) << "the release stops it and runs nothing";
    EXPECT_EQ(b->currentFrame, 0);
}

TEST_F(ControlsTest, ToggleButtonFlipsAndCallsBackBeforeTheChangeNotice) {
    RecordingParent* p = AddParent(100, 100, 200, 100);
    CButtonGump* b = AddButton(p, kToggleButton);
    g_calls = &p->log;  // one log for both, in order
    b->OnLButtonDown(5, 5);
    EXPECT_EQ(b->currentFrame, 0);
    b->OnLButtonUp(5, 5);
    EXPECT_EQ(b->currentFrame, 1);
    ASSERT_EQ(p->log.size(), 2u);
    EXPECT_EQ(p->log[0], "callback 7");
    EXPECT_EQ(p->log[1], "changed");
    // A second release with no press in between flips the frame back, so the flip belongs to the
    // release.
    b->OnLButtonUp(5, 5);
    EXPECT_EQ(b->currentFrame, 0);
}

TEST_F(ControlsTest, CallbackThatClosesTheWindowEndsTheRelease) {
    RecordingParent* p = AddParent(100, 100, 200, 100);
    // A toggle button is the hard case, because its change notice to the parent would normally
    // follow the callback, and here the parent is already gone.
    auto* b = new CButtonGump(
        10, 10, p, kToggleButton, 0, [](CGump* parent) { delete parent; }, 1153, 1155, false);
    CGumpManager::AddGump(b, p, 1);
    b->OnLButtonDown(5, 5);
    b->OnLButtonUp(5, 5);  // deletes the parent and the button: nothing may touch them after
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
}

TEST_F(ControlsTest, HotAreasAreEvenWidthAndHitEverywhere) {
    RecordingParent* p = AddParent(0, 0, 200, 100);
    auto* a = new CButtonGump(10, 20, 19, 29, p, kPushButton, 0, &CallHandleButtonPress, false);
    auto* b = new CButtonGump(10, 20, 20, 29, p, kPushButton, 0, &CallHandleButtonPress, false);
    // The right and bottom corners are inclusive: 10 to 19 is 10 pixels wide, while 10 to 20 is 11
    // and is rounded up to 12.
    EXPECT_EQ(a->width, 10);
    EXPECT_EQ(a->height, 10);
    EXPECT_EQ(b->width, 12);
    CGumpManager::AddGump(a, p, 1);
    EXPECT_TRUE(a->HitTest(0, 0));
    EXPECT_TRUE(a->HitTest(9, 9));
    EXPECT_FALSE(a->HitTest(10, 9));
    a->parameter = 3;
    a->storeParameter = true;
    MouseManager::OnLButtonDown(15, 25);
    MouseManager::OnLButtonUp(15, 25);
    EXPECT_EQ(p->log.back(), "button 3");
    // This one was never handed to the manager, so the test frees it itself.
    delete b;
}

TEST_F(ControlsTest, ButtonHitTestFollowsTheArtsPixels) {
    RecordingParent* p = AddParent(0, 0, 200, 100);
    CButtonGump* b = AddButton(p, kPushButton);
    EXPECT_FALSE(b->HitTest(0, 0)) << "the rounded corner is transparent";
    EXPECT_TRUE(b->HitTest(5, 5));
    b->pixelHitTest = false;
    // With the pixel test off, the rectangle alone decides, so the transparent corner now counts
    // as a hit.
    EXPECT_TRUE(b->HitTest(0, 0));
    b->visible = false;
    EXPECT_FALSE(b->HitTest(5, 5));
}

TEST_F(ControlsTest, FlashingShowsTwoOfEveryTwelveUpdates) {
    RecordingParent* p = AddParent(0, 0, 200, 100);
    CButtonGump* b = AddButton(p, kPushButton);
    int on = 0;
    // 120 updates are ten whole cycles of twelve, so the expected 10 * 2 = 20 does not depend on
    // where in a cycle the count starts.
    for (int i = 0; i < 120; ++i) {
        b->Update();
        on += b->flashPhase ? 1 : 0;
    }
    EXPECT_EQ(on, 20);
}

TEST_F(ControlsTest, TextButtonCentresItsCaption) {
    RecordingParent* p = AddParent(0, 0, 200, 100);
    layer.PutArt(9100, 100, 20, 0x1111);
    layer.PutArt(9101, 100, 12, 0x1111);
    auto* b = new CTextButtonGump(0, 0, p, kPushButton, 0, nullptr, 9100, 9100, false);
    CGumpManager::AddGump(b, p, 1);
    b->SetText(CWideString(u"Okay"));
    // The width is measured in the currently selected font, so the font must be set before
    // measuring.
    UnicodeSetFont(1);
    const int32_t w = UnicodeStringWidth(u"Okay");
    EXPECT_EQ(b->captionX, (100 - w) / 2);
    EXPECT_EQ(b->captionY, 1);
    auto* low = new CTextButtonGump(0, 30, p, kPushButton, 0, nullptr, 9101, 9101, false);
    CGumpManager::AddGump(low, p, 1);
    low->SetText(CWideString(u"Okay"));
    EXPECT_EQ(low->captionY, 0);
}

TEST_F(ControlsTest, ThumbMovesAlongItsTrackAndReportsPositions) {
    RecordingParent* p = AddParent(0, 0, 100, 200);
    layer.PutArt(9200, 10, 10, 0x2222);
    auto* t = new CThumbGump(0, 10, true, 110, p, 9200);
    CGumpManager::AddGump(t, p, 1);
    EXPECT_EQ(t->trackStartY, 10);
    // The track ends at 110 and the thumb is 10 high, so its top can go no lower than 100. That
    // leaves 90 pixels of travel from 10.
    EXPECT_EQ(t->trackEndY, 100);
    t->SetPosition(50, 100);
    // Half of the 90 pixels of travel is 45, added to the track start of 10.
    EXPECT_EQ(t->y, 55);
    t->SetPosition(100, 100);
    EXPECT_EQ(t->y, 100) << "never past the end";
    t->y = 10;
    t->OnLButtonDown(5, 5);
    t->HandleMouseDrag(5, 500);
    EXPECT_EQ(t->y, 100);
    // Reports give the distance from the track start over the travel: 100 - 10 = 90 of 90.
    EXPECT_EQ(p->log.back(), "thumb 90/90");
    // Drag coordinates are relative to the thumb, which was pressed at y 5. So -45 moves it by
    // -50, from 100 to 50, and the report reads 50 - 10 = 40.
    t->HandleMouseDrag(5, -45);  // pointer 50 above the press point
    EXPECT_EQ(t->y, 50);
    EXPECT_EQ(p->log.back(), "thumb 40/90");
    t->OnLButtonUp(0, 0);
    EXPECT_EQ(p->log.back(), "thumbrelease 40/90");
    t->HandleMouseDrag(5, 500);
    EXPECT_EQ(t->y, 50) << "no dragging after the release";
    t->SetPosition(5, 0);  // a range of 0 leaves it where it is
    EXPECT_EQ(t->y, 50);
}

TEST_F(ControlsTest, CheckBoxSizeToggleAndDisabled) {
    RecordingParent* p = AddParent(0, 0, 200, 100);
    layer.PutArt(9300, 19, 20, 0x3333);
    layer.PutArt(9301, 19, 20, 0x4444);
    const char* label = "Label";
    int32_t tw = 0, th = 0, top = 0;
    FontManager::GetStringExtent(1, label, &tw, &th, &top);
    auto* c = new CToggleControlGump(5, 5, p, 9300, 9301, 1, 0, label, false, 9300, 9301);
    CGumpManager::AddGump(c, p, 1);
    // Art, label and a gap of 4 are added up, then rounded up to an even width: a sum of 53
    // becomes 54, and 54 stays 54.
    EXPECT_EQ(c->width, (19 + tw + 4 + 1) & ~1);
    EXPECT_EQ(c->height, 20);
    EXPECT_EQ(PixelBlockPixels(c->frames[0])[0], 0x3333);
    c->OnLButtonDown(1, 1);
    c->OnLButtonUp(1, 1);
    EXPECT_TRUE(c->checked);
    // Checking the box changes the picture inside frame 0 rather than switching to another frame,
    // so the same block is read before and after.
    EXPECT_EQ(PixelBlockPixels(c->frames[0])[0], 0x4444);
    EXPECT_EQ(p->log.back(), "changed");
    c->disabled = true;
    c->OnLButtonUp(1, 1);
    EXPECT_TRUE(c->checked);
    EXPECT_FALSE(c->HitTest(c->width, 0));
    // The hit area spans the label as well as the box art, up to the last column and row.
    EXPECT_TRUE(c->HitTest(c->width - 1, 19));
}

}  // namespace
