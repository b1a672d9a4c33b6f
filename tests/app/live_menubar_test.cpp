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

namespace {

constexpr auto kLimit = std::chrono::seconds(40);
// The tooltip's background art.
constexpr uint16_t kTooltipFace = 0x1469;
// The outline round the tooltip's letters.
constexpr uint16_t kTextOutline = 0x0001;
constexpr uint16_t kHoverCaption = CTextButtonGump::kLitCaptionColour;

// The last presented frame, as 16-bit pixels.
struct Presented {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    size_t count = 0;

    uint16_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    int32_t Count(const ScreenRect& r, uint16_t value) const {
        int32_t n = 0;
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, width); ++x) n += At(x, y) == value ? 1 : 0;
        return n;
    }
};
Presented g_presented;

void CapturePresented(const ScreenRect&) {
    BackBuffer& bb = TheBackBuffer();
    g_presented.width = bb.Width();
    g_presented.height = bb.Height();
    g_presented.pixels.resize(size_t(bb.Width()) * size_t(bb.Height()));
    for (int32_t y = 0; y < bb.Height(); ++y)
        for (int32_t x = 0; x < bb.Width(); ++x)
            g_presented.pixels[size_t(y) * size_t(bb.Width()) + size_t(x)] = *bb.PixelAt(x, y);
    ++g_presented.count;
    ::PresentBackBuffer();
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
        if (child->IsButtonGump()) out.push_back(static_cast<CTextButtonGump*>(child));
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
    qxtest::WorldEntry entry;
    enum class Phase { Enter, Settle, Hover, Leave, Return, Press, Done } phase = Phase::Enter;
    int pass = 0;
    size_t settleFrom = 0;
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

    const auto tooltipFace = [&] {
        // The tooltip stands beside the pointer (left of it on the right half of the window).
        const ScreenRect beside{pointerX - 300, pointerY - 30, pointerX + 300, pointerY + 40};
        return g_presented.Count(beside, kTooltipFace);
    };

    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        BackBufferPresentHook() = &CapturePresented;
        switch (phase) {
        case Phase::Enter:
            if (!entry.Drive([] { return CMenuBarGump::Current() != nullptr; })) return;
            // Rest the pointer in the lower right of the game area, away from the bar.
            qxp::TranslateMouseMove(600, 440);
            settleFrom = g_presented.count;
            phase = Phase::Settle;
            return;
        case Phase::Settle: {
            if (g_presented.count < settleFrom + 5) return;
            const std::vector<CTextButtonGump*> buttons = BarButtons();
            buttonCount = buttons.size();
            for (CTextButtonGump* b : buttons)
                captionPixels.push_back(g_presented.Count(ScreenRectOf(b), b->captionColour));
            facePixelsBeforeHover =
                g_presented.Count(ScreenRect{0, 0, g_presented.width, g_presented.height}, kTooltipFace);
            if (MenuBarHelpButton == nullptr) {
                qxp::PostQuitMessage(1);
                phase = Phase::Done;
                return;
            }
            hovered = ScreenRectOf(MenuBarHelpButton);
            pointerX = (hovered.left + hovered.right) / 2;
            pointerY = (hovered.top + hovered.bottom) / 2;
            qxp::TranslateMouseMove(pointerX, pointerY);
            settleFrom = g_presented.count;
            phase = Phase::Hover;
            return;
        }
        case Phase::Hover: {
            hoverCaptionPixels = std::max(hoverCaptionPixels, g_presented.Count(hovered, kHoverCaption));
            if (tooltipFace() > 50) {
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
                            const uint16_t p = g_presented.At(x, y);
                            seenThroughTooltip += p != kTooltipFace && p != text && p != kTextOutline ? 1 : 0;
                        }
                }
                const uint16_t textColour = static_cast<uint16_t>(Options().toolTipTextColor & 0x7fff);
                const ScreenRect beside{pointerX - 300, pointerY - 30, pointerX + 300, pointerY + 40};
                tooltipTextPixels = g_presented.Count(beside, textColour);
                // The pointer leaves for the world; the next frame has no tooltip.
                qxp::TranslateMouseMove(600, 440);
                settleFrom = g_presented.count;
                phase = Phase::Leave;
                return;
            }
            // Fifty-millisecond passes: a hundred of them are five seconds of resting.
            if (g_presented.count > settleFrom + 100) {
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
            }
            return;
        }
        case Phase::Leave:
            // The pointer's position reaches the gump layer through the mouse timer; once it
            // has, the frame shows no tooltip.
            if (tooltipFace() != 0 && g_presented.count <= settleFrom + 400) return;
            goneAfterLeave = tooltipFace() == 0;
            qxp::TranslateMouseMove(pointerX, pointerY);
            settleFrom = g_presented.count;
            phase = Phase::Return;
            return;
        case Phase::Return:
            if (tooltipFace() > 50) {
                seenAgain = true;
                // The button goes down (and stays down) where it is drawn.
                qxp::TranslateMouseButton(qxp::MouseButton::Left, true, pointerX, pointerY);
                settleFrom = g_presented.count;
                phase = Phase::Press;
                return;
            }
            if (g_presented.count > settleFrom + 400) {
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
            }
            return;
        case Phase::Press:
            if (g_presented.count < settleFrom + 1) return;
            ++pressedFrames;
            faceWhilePressed = std::max(faceWhilePressed, tooltipFace());
            shownWhilePressed = shownWhilePressed || !Shown().empty();
            // Held for more than twice the tooltip's wait, the pointer still on the button.
            if (g_presented.count > settleFrom + 2 * size_t(Options().toolTipPreDelay / 50) + 4) {
                qxp::TranslateMouseButton(qxp::MouseButton::Left, false, pointerX, pointerY);
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
            }
            return;
        case Phase::Done: return;
        }
    });

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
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
