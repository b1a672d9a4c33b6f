/*
 * Turns things on screen into window points by asking the client's own hit tests, sends translated
 * mouse events to those points, and records frames on their way to presentation. The present hook
 * fills two function-local statics, one for a requested part and one for the whole frame, and then
 * hands over to the real presentation. WorldEntry keeps its login progress between calls, so one
 * instance has to be driven pass after pass.
 */
#include "support/live_input.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

#include "support/golden_image.h"
#include "app/app.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "platform/keys.h"

#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_manager.h"
#include "graphics/graphic_tables.h"
#include "gumps/map_gump_world.h"
#include "platform/events_translate.h"

namespace qxtest {

Point GameAreaOrigin() { return {GameAreaOffsetX(), GameAreaOffsetY()}; }

bool OverGameArea(int32_t x, int32_t y) {
    const Point o = GameAreaOrigin();
    // A point with no gump at all counts as not over the game area, just like one under another
    // window.
    CGump* g = CGumpManager::GetGumpAt(o.x + x, o.y + y, CDragGump::Current(), true);
    return g != nullptr && g->IsMapGump();
}

Point ScreenPointOfObject(const CObj* object) {
    if (object == nullptr) return {};
    const Point o = GameAreaOrigin();
    // Samples every second pixel inside an 8-pixel margin, so an object visible only between
    // samples is reported as not found. A covered hit does not end the search; a later uncovered
    // one can still win.
    for (int32_t y = 8; y < GraphicManager::GetScreenHeight() - 8; y += 2)
        for (int32_t x = 8; x < GraphicManager::GetScreenWidth() - 8; x += 2)
            if (ClientGameAreaObjects().ObjectAt(x, y) == object && OverGameArea(x, y)) return {o.x + x, o.y + y};
    return {};
}

Point ScreenPointInWindow(CContainerGump* window, const CObj* item) {
    if (window == nullptr || item == nullptr) return {};
    for (int32_t y = 0; y < window->height; ++y)
        for (int32_t x = 0; x < window->width; ++x)
            if (window->ItemAt(x, y) == item) return ScreenPointOfGump(window, x, y);
    return {};
}

Point ScreenPointOfGump(CGump* gump, int32_t x, int32_t y) {
    if (gump == nullptr) return {};
    gump->GumpToScreenCoords(x, y);
    return {x, y};
}

void Press(Point p) {
    qxp::TranslateMouseMove(p.x, p.y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, true, p.x, p.y);
}

void Release(Point p) { qxp::TranslateMouseButton(qxp::MouseButton::Left, false, p.x, p.y); }

void Click(Point p) {
    Press(p);
    Release(p);
}

void RightClick(Point p) {
    qxp::TranslateMouseMove(p.x, p.y);
    qxp::TranslateMouseButton(qxp::MouseButton::Right, true, p.x, p.y);
    qxp::TranslateMouseButton(qxp::MouseButton::Right, false, p.x, p.y);
}

PresentedPart& Presented() {
    static PresentedPart presented;
    return presented;
}

namespace {

PresentedFrame& Frame() {
    static PresentedFrame frame;
    return frame;
}

void PresentCapturing(const ScreenRect&) {
    PresentedPart& p = Presented();
    // An empty part leaves the old rgb in place while the count still rises.
    if (!p.part.IsEmpty()) p.rgb = qxgfxtest::CaptureRgb(p.part);
    ++p.count;
    // The whole frame, row by row out of the back buffer's ring.
    BackBuffer& bb = TheBackBuffer();
    PresentedFrame& f = Frame();
    f.width = bb.Width();
    f.height = bb.Height();
    f.pixels.resize(size_t(bb.PixelCount()));
    // One row can arrive in several segments, so each is placed by its offset: width 640, row 2,
    // offset 100 lands at index 1380.
    for (int32_t y = 0; y < bb.Height(); ++y)
        bb.ForWindowRowSegment(0, y, bb.Width(), [&](const uint16_t* from, int32_t offset, int32_t n) {
            std::copy(from, from + n, f.pixels.begin() + std::ptrdiff_t(size_t(y) * size_t(f.width) + size_t(offset)));
        });
    ++f.count;
    ::PresentBackBuffer();
}

}  // namespace

std::vector<uint8_t> PresentedFrame::Rgb(const ScreenRect& part) const {
    std::vector<uint8_t> rgb;
    // Right and bottom are exclusive, so a part may end exactly at width and height.
    if (part.left < 0 || part.top < 0 || part.right > width || part.bottom > height || part.IsEmpty()) return rgb;
    rgb.reserve(size_t(part.Width()) * size_t(part.Height()) * 3);
    for (int32_t y = part.top; y < part.bottom; ++y)
        for (int32_t x = part.left; x < part.right; ++x) {
            const uint16_t p = At(x, y);
            // Five-bit channels are shifted without filling the low bits, so full red 0x7C00
            // becomes 248, 0, 0.
            rgb.push_back(uint8_t(((p >> 10) & 31) << 3));
            rgb.push_back(uint8_t(((p >> 5) & 31) << 3));
            rgb.push_back(uint8_t((p & 31) << 3));
        }
    return rgb;
}

const PresentedFrame& LastPresented() { return Frame(); }

void ResetPresentedFrames() {
    // This clears the requested part too, so it must be set again before the next capture.
    Presented() = PresentedPart{};
    Frame() = PresentedFrame{};
}

void CapturePresentedFrames() { BackBufferPresentHook() = &PresentCapturing; }

bool WorldEntry::Drive(const std::function<bool()>& ready) {
    ++pass_;
    if (!typed_) {
        if (pass_ < 5) return false;  // the login panel is up
        TypeAccountAndPassword("tester", "secret");
        PostKey(qxp::VK_RETURN, u'\r');
        typed_ = true;
        return false;
    }
    if (choices_.Drive()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
    // The ready callback runs only once the session is in the world, so it may rely on that.
    return CApp::session().inWorld && (!ready || ready());
}

}  // namespace qxtest
