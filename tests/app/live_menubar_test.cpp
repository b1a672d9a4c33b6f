// The menu bar as the running client shows it: the whole program starts on a generated install
// (SDL's dummy video driver), logs in to the loopback test shard through the window procedure,
// and the presented frames are read back. The bar's buttons carry their captions in the normal
// look, the hovered button its caption in the hover colour, and the pointer resting on a
// button brings its tooltip up after the wait: words that say what the button does, gone as
// soon as the pointer leaves or the button is pressed. While it stands it is a window in front of
// the bar, and no caption of the bar shows through its ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/app.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(40);
// The tooltip's background art.
constexpr uint16_t kTooltipFace = 0x1469;
// The outline round the tooltip's letters.
constexpr uint16_t kTextOutline = 0x0001;
constexpr uint16_t kHoverCaption = CTextButtonGump::kLitCaptionColour;

// The pixels of the value in the part of the frame that lies on it.
int32_t Count(const qxtest::PresentedFrame& f, const ScreenRect& r, uint16_t value) {
    int32_t n = 0;
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, f.height); ++y)
        for (int32_t x = std::max(r.left, 0); x < std::min(r.right, f.width); ++x) n += f.At(x, y) == value ? 1 : 0;
    return n;
}

ScreenRect ScreenRectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    return ScreenRect{sx, sy, sx + g->width, sy + g->height};
}

// The bar's seven captioned buttons.
std::vector<CTextButtonGump*> BarButtons() {
    std::vector<CTextButtonGump*> out;
    CMenuBarGump* bar = CMenuBarGump::Current();
    if (bar == nullptr) return out;
    for (CGump* child = bar->firstChild; child != nullptr; child = child->nextSibling)
        if (child->IsButtonGump()) out.push_back(qxtest::WindowAs<CTextButtonGump>(child));
    return out;
}

class LiveMenuBar : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
    }
};

// A text a user can read for what the button does: words, not a number or a stand-in.
bool IsUsableText(const std::u16string& text) {
    if (text.size() < 4 || text.find(u' ') == std::u16string::npos) return false;
    if (text.find(u"Gump text") != std::u16string::npos || text.find(u"Error") != std::u16string::npos) return false;
    return std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::u16string Shown() {
    const CWideString& text = gumpdraw::ShownTooltipText();
    return text.GetText() ? std::u16string(text.GetText()) : std::u16string();
}

TEST_F(LiveMenuBar, ButtonsShowTheirCaptionsAndTheHoveredOneItsTooltip) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    size_t buttonCount = 0;
    std::vector<int32_t> captionPixels;  // caption-coloured pixels of each button, normal look
    int32_t facePixelsBeforeHover = -1;  // tooltip-face pixels anywhere before the hover
    int32_t pointerX = 0, pointerY = 0;
    ScreenRect hovered{};
    int32_t hoverCaptionPixels = 0;
    bool tooltipSeen = false;
    bool tooltipInFront = false;
    int32_t seenThroughTooltip = -1;  // pixels of the tooltip that show what lies behind it
    int32_t tooltipTextPixels = 0;
    std::u16string tooltipText;
    bool goneAfterLeave = false;   // the pointer left, and the tooltip went
    bool seenAgain = false;        // back on the button, the tooltip came again
    int32_t faceWhilePressed = 0;  // tooltip-face pixels in the frames while the button is held
    bool shownWhilePressed = false;
    size_t pressedFrames = 0;

    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    const auto tooltipFace = [&] {
        // The tooltip stands beside the pointer (left of it on the right half of the window).
        const ScreenRect beside{pointerX - 300, pointerY - 30, pointerX + 300, pointerY + 40};
        return Count(frame, beside, kTooltipFace);
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the menu bar", [] { return CMenuBarGump::Current() != nullptr; }),
           [] {
               // Rest the pointer in the lower right of the game area, away from the bar.
               qxp::TranslateMouseMove(600, 440);
           });
    s.Step("settle, then hover the help button", qxtest::Frames(5), [&] {
        const std::vector<CTextButtonGump*> buttons = BarButtons();
        buttonCount = buttons.size();
        for (CTextButtonGump* b : buttons) captionPixels.push_back(Count(frame, ScreenRectOf(b), b->captionColour));
        facePixelsBeforeHover = Count(frame, ScreenRect{0, 0, frame.width, frame.height}, kTooltipFace);
        if (MenuBarHelpButton == nullptr) return s.Fail("the bar has no help button");
        hovered = ScreenRectOf(MenuBarHelpButton);
        pointerX = (hovered.left + hovered.right) / 2;
        pointerY = (hovered.top + hovered.bottom) / 2;
        qxp::TranslateMouseMove(pointerX, pointerY);
    });
    // Fifty-millisecond passes: a hundred frames are five seconds of resting.
    s.Step("the tooltip",
           qxtest::Wait{"the tooltip beside the pointer, or a hundred frames",
                        [&](const qxtest::StepClock& clock) {
                            hoverCaptionPixels = std::max(hoverCaptionPixels, Count(frame, hovered, kHoverCaption));
                            return tooltipFace() > 50 || clock.frames > 100;
                        }},
           [&] {
               if (tooltipFace() <= 50) return s.Fail("no tooltip in a hundred frames", 0);
               tooltipSeen = true;
               tooltipText = Shown();
               // A window in front of the bar, whose ground hides the captions it lies over:
               // every pixel of it is its ground, its text or the text's outline.
               if (CTooltipGump* tip = gumpdraw::KeptTooltip()) {
                   tooltipInFront = CGumpManager::GetFrontGump() == tip;
                   const ScreenRect r = ScreenRectOf(tip);
                   const uint16_t text = static_cast<uint16_t>(Options().toolTipTextColor & 0x7fff);
                   seenThroughTooltip = 0;
                   for (int32_t y = r.top; y < r.bottom; ++y)
                       for (int32_t x = r.left; x < r.right; ++x) {
                           const uint16_t p = frame.At(x, y);
                           seenThroughTooltip += p != kTooltipFace && p != text && p != kTextOutline ? 1 : 0;
                       }
               }
               const uint16_t textColour = static_cast<uint16_t>(Options().toolTipTextColor & 0x7fff);
               const ScreenRect beside{pointerX - 300, pointerY - 30, pointerX + 300, pointerY + 40};
               tooltipTextPixels = Count(frame, beside, textColour);
               // The pointer leaves for the world; the next frame has no tooltip.
               qxp::TranslateMouseMove(600, 440);
           });
    // The pointer's position reaches the gump layer through the mouse timer; once it has, the
    // frame shows no tooltip.
    s.Step("leave",
           qxtest::Wait{"a frame without the tooltip, or four hundred frames",
                        [&](const qxtest::StepClock& clock) { return tooltipFace() == 0 || clock.frames > 400; }},
           [&] {
               goneAfterLeave = tooltipFace() == 0;
               qxp::TranslateMouseMove(pointerX, pointerY);
           });
    s.Step("return",
           qxtest::Wait{"the tooltip again, or four hundred frames",
                        [&](const qxtest::StepClock& clock) { return tooltipFace() > 50 || clock.frames > 400; }},
           [&] {
               if (tooltipFace() <= 50) return s.Fail("the tooltip did not come again in four hundred frames", 0);
               seenAgain = true;
               // The button goes down (and stays down) where it is drawn.
               qxp::TranslateMouseButton(qxp::MouseButton::Left, true, pointerX, pointerY);
           });
    // Held for more than twice the tooltip's wait, the pointer still on the button.
    s.Step("press",
           qxtest::Wait{"twice the tooltip's wait of frames with the button held",
                        [&](const qxtest::StepClock& clock) {
                            if (clock.frames < 1) return false;
                            ++pressedFrames;
                            faceWhilePressed = std::max(faceWhilePressed, tooltipFace());
                            shownWhilePressed = shownWhilePressed || !Shown().empty();
                            return clock.frames > 2 * size_t(Options().toolTipPreDelay / 50) + 4;
                        }},
           [&] { qxp::TranslateMouseButton(qxp::MouseButton::Left, false, pointerX, pointerY); });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_EQ(buttonCount, 7u);
    for (size_t i = 0; i < captionPixels.size(); ++i) EXPECT_GT(captionPixels[i], 10) << "caption of button " << i;
    EXPECT_GT(hoverCaptionPixels, 10) << "the hovered caption in the hover colour";
    EXPECT_EQ(facePixelsBeforeHover, 0) << "no tooltip while the pointer rests on the world";
    ASSERT_TRUE(tooltipSeen);
    EXPECT_GT(tooltipTextPixels, 10) << "the tooltip's text";
    EXPECT_TRUE(IsUsableText(tooltipText))
        << "the tooltip reads '" << std::string(tooltipText.begin(), tooltipText.end()) << "'";
    EXPECT_EQ(tooltipText, u"Open the help window");
    EXPECT_TRUE(tooltipInFront) << "the tooltip is a window in front of the bar while it stands";
    EXPECT_EQ(seenThroughTooltip, 0) << "nothing of the bar shows through the tooltip";
    EXPECT_TRUE(goneAfterLeave) << "the tooltip goes when the pointer leaves";
    EXPECT_TRUE(seenAgain) << "and comes again when the pointer is back";
    EXPECT_GT(pressedFrames, 20u);
    EXPECT_EQ(faceWhilePressed, 0) << "the tooltip goes when the button is pressed";
    EXPECT_FALSE(shownWhilePressed);
}

}  // namespace
