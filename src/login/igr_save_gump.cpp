#include "login/igr_save_gump.h"

#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_services.h"
#include "gumps/mouse_manager.h"

namespace {

constexpr int32_t kBoxArt = 2070;
CIGR_SaveGump* g_current = nullptr;

int32_t BoxSide(bool wantWidth) {
    int32_t w = 0, h = 0;
    gumpsvc::GetGumpArtSize(kBoxArt, w, h);
    return wantWidth ? w : h;
}

}  // namespace

CIGR_SaveGump::CIGR_SaveGump(const std::u16string& message)
    : CGump(0, 0, nullptr, nullptr, 1, BoxSide(true), BoxSide(false)) {
    nameTag = "IGRSave gump";
    CGumpManager::SetModalGump(this);
    x = normalX = gumpsvc::WindowWidth() / 2 - width / 2;
    y = normalY = gumpsvc::WindowHeight() / 2 - height / 2;
    frames[0] = AllocPixelBlock(width, height, "framedata for CIGR_SaveGump");
    if (uint16_t* block = frames[0]) {
        DrawGumpArt(SpanCopyTransparent, kBoxArt, 0, 0, block + 2, width, height);
        const ScreenRect clip{33, 30, width - 33, height - 30};
        // Without the unicode fonts (a broken install) the box still shows, empty.
        if (!clip.IsEmpty() && UnicodeFontsLoaded())
            UnicodeDrawText(PixelBlockPixels(block), width, message.c_str(), 33, 30, 1, clip);
    }
    g_current = this;
}

CIGR_SaveGump::~CIGR_SaveGump() {
    if (CGumpManager::GetModalGump() == this) CGumpManager::SetModalGump(nullptr);
    if (g_current == this) g_current = nullptr;
}

CIGR_SaveGump* CIGR_SaveGump::Current() { return g_current; }

bool CIGR_SaveGump::HitTest(int32_t, int32_t) { return true; }

void CIGR_SaveGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    dragging_ = true;
    pressX = px;
    pressY = py;
}

void CIGR_SaveGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (dragging_) MoveBy(px - pressX, py - pressY, true, true);
}

void CIGR_SaveGump::OnLButtonUp(int32_t, int32_t) {
    dragging_ = false;
    MouseManager::SetCapture(nullptr);
}

void CIGR_SaveGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
