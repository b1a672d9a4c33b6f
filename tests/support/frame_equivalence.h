// The check that holds for any picture: the world frame composed incrementally (from the dirty
// rectangles, with the scrolling of the steps) equals the same frame composed from scratch,
// pixel for pixel, over the whole window (so nothing of the world may lie outside the game
// area either: a frame from scratch leaves the desk there).
//
// Run it between frames, when the back buffer holds the world alone (the windows are drawn over
// it for the presentation and taken off again). The incremental picture is put back afterwards,
// so a run goes on composing from its own rectangles as if nothing had been checked.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/back_buffer.h"
#include "world/compose.h"
#include "graphics/dirty_rects.h"
#include "graphics/display.h"
#include "world/frame_driver.h"
#include "graphics/graphic_tables.h"
#include "graphics/pixel_format.h"

namespace qxgfxtest {

// The back buffer as the window shows it: the presentation unrolls the ring from the game
// area's offset, so window pixel (x, y) is element y * width + x.
inline std::vector<uint16_t> WindowPicture() {
    const BackBuffer& bb = TheBackBuffer();
    const int64_t total = bb.PixelCount();
    std::vector<uint16_t> out(static_cast<size_t>(total));
    if (total <= 0) return out;
    int64_t s = int64_t(bb.RingOffset()) - int64_t(bb.Width()) * GameAreaOffsetY() - GameAreaOffsetX();
    s %= total;
    if (s < 0) s += total;
    const uint16_t* p = bb.Pixels();
    std::copy(p + s, p + total, out.begin());
    std::copy(p, p + s, out.begin() + (total - s));
    return out;
}

// Composes what the list still holds (as the next frame would), then the same frame from
// scratch, and compares the two as the window shows them.
inline ::testing::AssertionResult IncrementalFrameEqualsScratch() {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.Pixels()) return ::testing::AssertionFailure() << "no back buffer";
    if (GraphicManager::DeathFadeStep() != 0) return ::testing::AssertionSuccess() << "fading: nothing composed";

    ComposeFrame();
    const std::vector<uint16_t> kept(bb.Pixels(), bb.Pixels() + bb.PixelCount());
    const int32_t keptRing = bb.RingOffset();
    const std::vector<uint16_t> incremental = WindowPicture();

    ResetScreen();
    ComposeFrame();
    const std::vector<uint16_t> scratch = WindowPicture();

    std::copy(kept.begin(), kept.end(), bb.Pixels());
    bb.SetRingOffset(keptRing);

    const int32_t w = bb.Width();
    const ScreenRect area{GameAreaOffsetX(), GameAreaOffsetY(), GameAreaOffsetX() + GraphicManager::GetScreenWidth(),
                          GameAreaOffsetY() + GraphicManager::GetScreenHeight()};
    int64_t differing = 0, outside = 0, outsideLit = 0;
    ScreenRect box{w, bb.Height(), 0, 0};
    int32_t firstX = -1, firstY = -1;
    for (size_t i = 0; i < incremental.size(); ++i) {
        const int32_t x = static_cast<int32_t>(i % size_t(w)), y = static_cast<int32_t>(i / size_t(w));
        const bool inArea = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        if (!inArea) {
            uint16_t desk = DeskColour(x, y, area.left, area.top, area.Width(), area.Height());
            if (PixelFormat::Is565()) desk = PixelFormat::To565(desk);
            if (incremental[i] != desk) ++outsideLit;
        }
        if (incremental[i] == scratch[i]) continue;
        if (differing++ == 0) {
            firstX = x;
            firstY = y;
        }
        if (!inArea) ++outside;
        box = ScreenRect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                         std::max(box.bottom, y + 1)};
    }
    if (differing == 0 && outsideLit == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from the frame composed from scratch ("
                                         << outside << " of them outside the game area {" << area.left << ","
                                         << area.top << "," << area.right << "," << area.bottom << "}), within {"
                                         << box.left << "," << box.top << "," << box.right << "," << box.bottom
                                         << "}, the first at (" << firstX << "," << firstY << "); " << outsideLit
                                         << " world pixels lie outside the game area";
}

}  // namespace qxgfxtest
