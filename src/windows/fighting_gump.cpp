/*
 * Shows the fighting style window and turns the player's choice into the session's record and a
 * war-mode message. The constructor reads the session's style to place the two thumbs and check
 * one of the two toggles; from then on the choice lives in these child gumps until Store reads it
 * back. Arrow areas move the thumbs through Nudge, toggles report through HandleChildChanged, and
 * Apply and OK end in Store.
 */
#include "windows/fighting_gump.h"

#include <algorithm>

#include "core/app.h"
#include "core/session_view.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/button_callbacks.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "net/client_builders.h"
#include "net/packet_buffer.h"
#include "platform/clock.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

GumpRef<CFightingGump> g_current;

// w and h receive the art's size, raised to at least 1 so that a block of zero size is not asked
// for. Returns null when the allocation fails.
uint16_t* FrameOfArt(int32_t art, int32_t& w, int32_t& h, const char* tag) {
    GetGumpArtSize(art, w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    uint16_t* block = AllocPixelBlock(w, h, tag);
    if (block != nullptr) DrawGumpArt(&SpanCopyTransparent, art, 0, 0, PixelBlockPixels(block), w, h);
    return block;
}

// Expects three consecutive arts: normal, pressed and hover. Close uses 2119 to 2121, and Apply
// starts at 2122.
CButtonGump* Button(CFightingGump* window, int32_t x, int32_t y, ButtonType type, bool checked, ButtonCallback cb,
                    int32_t art) {
    auto* b = new CButtonGump(x, y, window, type, checked ? 1 : 0, cb, art, art + 1, false);
    b->hoverArt = art + 2;
    CGumpManager::AddGump(b, window, 0);
    return b;
}

CButtonGump* HotArea(CFightingGump* window, int32_t l, int32_t t, int32_t r, int32_t b, ButtonType type,
                     ButtonCallback cb) {
    auto* area = new CButtonGump(l, t, r, b, window, type, 0, cb, false);
    CGumpManager::AddGump(area, window, 0);
    return area;
}

bool Checked(const CButtonGump* b) { return b != nullptr && b->currentFrame == 1; }

void MinimizeWindow(CGump* window) {
    if (window != nullptr) window->Minimize();
}

}  // namespace

CFightingGump::CFightingGump(int32_t px, int32_t py) {
    nameTag = "fightingstyle gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    AllocFrameTable(2);
    frames[0] = FrameOfArt(kWindowArt, width, height, "fightingstyle frame0");
    frames[1] = FrameOfArt(kMinimizedArt, minimizedWidth, minimizedHeight, "fightingstyle frame1");
    stride = width;
    g_current = this;

    const FightingStyle style = CurrentSession().Fighting();
    // The thumbs' left edges run from 92 to 197, the values' scale.
    firstSlider = new CThumbGump(kTrackStart, 107, false, kTrackEnd, this, 2117);
    firstSlider->trackEndX = kTrackEnd;
    CGumpManager::AddGump(firstSlider, this, 0);
    firstSlider->SetPosition(style.first, 100);
    secondSlider = new CThumbGump(kTrackStart, 150, false, kTrackEnd, this, 2117);
    secondSlider->trackEndX = kTrackEnd;
    CGumpManager::AddGump(secondSlider, this, 0);
    secondSlider->SetPosition(style.second, 100);
    // Read after SetPosition, because Store compares against these to tell an untouched thumb from
    // a moved one.
    firstPlacedX = firstSlider->x;
    secondPlacedX = secondSlider->x;
    firstStored = style.first;
    secondStored = style.second;
    HotArea(this, 81, 108, 91, 121, kRepeatButton, &OnFirstLeft);
    HotArea(this, 198, 108, 206, 121, kRepeatButton, &OnFirstRight);
    HotArea(this, 81, 150, 91, 164, kRepeatButton, &OnSecondLeft);
    HotArea(this, 198, 150, 206, 164, kRepeatButton, &OnSecondRight);
    // A stored style other than 1 (the start-up 4 among them) shows the plain style.
    sliderStyle = Button(this, 151, 64, kToggleButton, style.style == 1, nullptr, 2111);
    plainStyle = Button(this, 85, 64, kToggleButton, style.style != 1, nullptr, 2114);
    HotArea(this, 254, 20, 277, 44, kPushButton, &MinimizeWindow);
    Button(this, 25, 177, kPushButton, false, &ButtonCallbacks::CloseAndDeleteGump, 2119);
    Button(this, 88, 178, kPushButton, false, &OnApply, 2122);
    Button(this, 151, 177, kPushButton, false, &OnReset, 2125);
    Button(this, 213, 177, kPushButton, false, &OnOK, 2128);
    ShowSliders(style.style == 1);
}

CFightingGump::~CFightingGump() {
    MouseManager::ReleaseCaptureOf(this);
    // A newer window may have taken over g_current; closing the older one must not make Current()
    // forget it.
    if (g_current == this) g_current = nullptr;
}

CFightingGump* CFightingGump::Current() { return g_current; }

void CFightingGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    if (minimized) {
        DrawFrameBlock(this, frames != nullptr ? frames[1] : nullptr, clip);
        return;
    }
    CGump::Draw(clip);
}

// Tests the picture of the current state, in window coordinates. A pixel of 0 is transparent and
// counts as a miss, and so does a missing frame.
bool CFightingGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = frames != nullptr ? frames[minimized ? 1 : 0] : nullptr;
    if (block == nullptr || px < 0 || py < 0 || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block))
        return false;
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

void CFightingGump::OnLButtonDown(int32_t px, int32_t py) { SharedPressDown(this, press, px, py); }

void CFightingGump::HandleMouseIdle() { SharedPressIdle(press); }

void CFightingGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!press.mouseDown) return;
    // A press becomes a drag once the mouse is more than 4 pixels away on either axis: 4 is still
    // a click, 5 is a drag. Clearing clickState keeps the release from acting as a click.
    if (press.clickState == 1 && (std::abs(px - press.pressX) > 4 || std::abs(py - press.pressY) > 4)) {
        press.dragging = true;
        press.clickState = 0;
    }
    SharedPressDrag(this, press, px, py);
}

// Dragging is tested first so that the end of a drag does not restore the window. The capture is
// given back on both paths.
void CFightingGump::OnLButtonUp(int32_t, int32_t) {
    press.mouseDown = false;
    if (press.dragging) {
        press.dragging = false;
        press.clickState = 0;
    } else if (press.clickState == 2) {
        press.clickState = 0;
        if (minimized) Restore();
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CFightingGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    delete this;
}

void CFightingGump::ShowSliders(bool shown) {
    if (firstSlider != nullptr) firstSlider->visible = shown;
    if (secondSlider != nullptr) secondSlider->visible = shown;
}

// Runs after the button has changed its own frame, so an unchecked button means the current choice
// was clicked again, and it is checked back. Otherwise the other toggle is cleared and the sliders
// follow sliderStyle.
void CFightingGump::HandleChildChanged(CGump* child) {
    if (child == nullptr || !child->IsButtonGump()) return;
    auto* button = GumpAs<CButtonGump>(child);
    // A choice cannot be cleared by clicking it again.
    if (!Checked(button)) {
        button->currentFrame = 1;
        return;
    }
    for (CButtonGump* other : {sliderStyle, plainStyle})
        if (other != nullptr && other != button) other->currentFrame = 0;
    ShowSliders(Checked(sliderStyle));
}

// The division rounds down: a thumb at 144 gives 52 * 100 / 105 = 49. A null thumb reads 0.
int32_t CFightingGump::SliderValue(const CThumbGump* thumb) {
    if (thumb == nullptr) return 0;
    return std::clamp((thumb->x - kTrackStart) * 100 / (kTrackEnd - kTrackStart), 0, 100);
}

// Stores 0 for anything but the slider style, so a stored 4 becomes 0 on Apply even if nothing was
// clicked. The placed positions are not renewed here: a thumb moved back to its first place gives
// its opening value again.
void CFightingGump::Store() {
    FightingStyle style;
    style.style = Checked(sliderStyle) ? 1 : 0;
    // The sliders keep their values while hidden; they are read either way, and a thumb that was
    // not moved keeps the value it was placed from.
    style.first = firstSlider != nullptr && firstSlider->x != firstPlacedX ? SliderValue(firstSlider) : firstStored;
    style.second =
        secondSlider != nullptr && secondSlider->x != secondPlacedX ? SliderValue(secondSlider) : secondStored;
    CurrentSession().SetFighting(style);
    SendFightingStyle(style.style, style.first, style.second);
}

void CFightingGump::OnApply(CGump* window) {
    if (window != nullptr && window->IsFightingGump()) GumpAs<CFightingGump>(window)->Store();
}

void CFightingGump::OnOK(CGump* window) {
    if (window == nullptr || !window->IsFightingGump()) return;
    GumpAs<CFightingGump>(window)->Store();
    delete window;
}

// Chooses the plain style but neither stores nor sends it; that waits for Apply or OK. The frame
// must be 1 before HandleChildChanged runs, or the call would be taken for a second click on the
// current choice and leave sliderStyle checked.
void CFightingGump::OnReset(CGump* window) {
    if (window == nullptr || !window->IsFightingGump()) return;
    auto* fighting = GumpAs<CFightingGump>(window);
    if (fighting->plainStyle == nullptr) return;
    fighting->plainStyle->currentFrame = 1;
    fighting->HandleChildChanged(fighting->plainStyle);
}

// Moves a thumb one pixel, as just the sign of step is read, and stops at the track's ends. A
// hidden thumb stays put. From 102, the place for 10, a step right reads 1100 / 105 = 10 and a
// step left 900 / 105 = 8.
void CFightingGump::Nudge(CGump* window, bool first, int32_t step) {
    if (window == nullptr || !window->IsFightingGump()) return;
    auto* fighting = GumpAs<CFightingGump>(window);
    CThumbGump* thumb = first ? fighting->firstSlider : fighting->secondSlider;
    if (thumb == nullptr || !thumb->visible) return;
    if (step < 0 && thumb->x > kTrackStart) --thumb->x;
    if (step > 0 && thumb->x < kTrackEnd) ++thumb->x;
}

void CFightingGump::OnFirstLeft(CGump* window) { Nudge(window, true, -1); }
void CFightingGump::OnFirstRight(CGump* window) { Nudge(window, true, 1); }
void CFightingGump::OnSecondLeft(CGump* window) { Nudge(window, false, -1); }
void CFightingGump::OnSecondRight(CGump* window) { Nudge(window, false, 1); }

// Without a player the war flag goes out as 0. Values are cut to one byte.
void SendFightingStyle(int32_t style, int32_t first, int32_t second) {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    const uint8_t war = player != nullptr ? static_cast<uint8_t>(player->warMode & 0xFF) : 0;
    PacketBuffer msg;
    BuildWarMode(msg, war, static_cast<uint8_t>(style), static_cast<uint8_t>(first), static_cast<uint8_t>(second));
    CObjectManager::Send(msg);
}

CFightingGump* OpenFightingGumpFromRecord(int32_t px, int32_t py, bool minimized) {
    CFightingGump* window = nullptr;
    // Moved after Minimize so that the saved place goes to the minimised window; the normal place
    // was set to 0, 0 on construction.
    if (minimized) {
        window = new CFightingGump(0, 0);
        window->Minimize();
        window->x = px;
        window->y = py;
    } else {
        window = new CFightingGump(px, py);
    }
    CGumpManager::AddGump(window, nullptr, 0);
    return window;
}
