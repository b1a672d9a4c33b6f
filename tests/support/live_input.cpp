#include "support/live_input.h"

#include <chrono>
#include <thread>

#include "../graphics/golden_image.h"
#include "app/app.h"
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
    CGump* g = CGumpManager::GetGumpAt(o.x + x, o.y + y, CDragGump::Current(), true);
    return g != nullptr && g->IsMapGump();
}

Point ScreenPointOfObject(const CObj* object) {
    if (object == nullptr) return {};
    const Point o = GameAreaOrigin();
    for (int32_t y = 8; y < GraphicManager::GetScreenHeight() - 8; y += 2)
        for (int32_t x = 8; x < GraphicManager::GetScreenWidth() - 8; x += 2)
            if (ClientMapGumpWorld().ObjectAt(x, y) == object && OverGameArea(x, y)) return {o.x + x, o.y + y};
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

void PresentCapturing(const ScreenRect&) {
    PresentedPart& p = Presented();
    if (!p.part.IsEmpty()) p.rgb = qxgfxtest::CaptureRgb(p.part);
    ++p.count;
    ::PresentBackBuffer();
}

}  // namespace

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
    return CApp::state().inWorld && (!ready || ready());
}

}  // namespace qxtest
