// The message queue and the translation of raw input into messages.
#include "platform/events.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/clock.h"
#include "platform/events_translate.h"
#include "platform/interrupt.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "platform/window_backend.h"

namespace qxp {
namespace {

std::mutex gQueueMutex;
std::condition_variable gQueueSignal;
std::deque<Message> gQueue;

// Input state of the translation (main thread), and the pointer for other threads.
struct InputState {
    uint32_t buttons = 0;  // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON
    DoubleClicks doubleClicks = DoubleClicks::Off;
    bool havePress = false;
    MouseButton lastButton = MouseButton::Left;
    uint32_t lastPressTick = 0;
    int lastPressX = 0;
    int lastPressY = 0;
};
InputState gInput;
std::atomic<uint32_t> gPointer{0};  // x in the low half, y in the high half (16 bits each)

// A second press counts as a double click within this distance of the first, in pixels.
constexpr int kDoubleClickSlop = 2;

void Enqueue(uint32_t message, uint64_t wParam, int64_t lParam) {
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        gQueue.push_back(Message{message, wParam, lParam, TickCount()});
    }
    gQueueSignal.notify_all();
}

bool TakeQueued(Message& out) {
    // An interrupt from outside is the window's close: the program ends by its own road.
    if (TakeInterrupt()) Enqueue(WM_CLOSE, 0, 0);
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        if (gQueue.empty()) return false;
        out = gQueue.front();
        gQueue.pop_front();
    }
    NoteMessageTaken(out);
    return true;
}

void StorePointer(int x, int y) {
    gPointer.store(static_cast<uint32_t>(x & 0xffff) | (static_cast<uint32_t>(y & 0xffff) << 16));
}

bool KeyDown(int vk) { return (AsyncKeyState(vk) & static_cast<int16_t>(kKeyDownBit)) != 0; }

uint64_t MouseFlags() {
    uint64_t flags = gInput.buttons;
    if (KeyDown(VK_SHIFT)) flags |= MK_SHIFT;
    if (KeyDown(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

uint32_t ButtonFlag(MouseButton b) {
    switch (b) {
    case MouseButton::Left: return MK_LBUTTON;
    case MouseButton::Right: return MK_RBUTTON;
    case MouseButton::Middle: return MK_MBUTTON;
    }
    return 0;
}

int ButtonKey(MouseButton b) {
    switch (b) {
    case MouseButton::Left: return VK_LBUTTON;
    case MouseButton::Right: return VK_RBUTTON;
    case MouseButton::Middle: return VK_MBUTTON;
    }
    return 0;
}

// The character a key press makes that text input does not deliver (0 for none).
uint16_t ControlCharacter(int vk, bool ctrl, bool alt) {
    switch (vk) {
    case VK_BACK: return ctrl ? 127 : 8;
    case VK_TAB: return ctrl ? 0 : 9;
    case VK_RETURN: return ctrl ? 10 : 13;
    case VK_ESCAPE: return 27;
    default: break;
    }
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z') return static_cast<uint16_t>(vk - 'A' + 1);
    return 0;
}

}  // namespace

bool PeekMessage(Message& out) {
    if (WindowBackend* backend = CurrentWindowBackend()) {
        backend->pumpEvents();
        if (ScreenWritePending()) ShowScreenWrites();
    }
    return TakeQueued(out);
}

bool WaitMessage(Message& out, uint32_t timeoutMs) {
    // The wait is measured on the system's steady clock, not the injectable tick: a test with
    // a frozen clock still gets a bounded wait.
    using Steady = std::chrono::steady_clock;
    const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    // The caller has usually just emptied the queue, pumping the window system: a message
    // posted since is taken at once, and otherwise the backend's wait pumps it again. Every
    // pump reads the display connection, so an idle client pumps once per wait, not twice.
    if (CurrentWindowBackend() && ScreenWritePending()) ShowScreenWrites();
    if (TakeQueued(out)) return true;
    for (;;) {
        const Steady::time_point now = Steady::now();
        if (now >= deadline) return false;
        // Rounded up, so the wait ends at or after the deadline instead of a spin of 1 ms
        // waits (each pumping the display) just before it.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        const auto leftMs = static_cast<uint32_t>(std::max<int64_t>(1, left.count()));
        WindowBackend* backend = CurrentWindowBackend();
        if (backend && backend->hasEventWait()) {
            backend->waitEvents(leftMs);
        } else {
            std::unique_lock<std::mutex> lock(gQueueMutex);
            gQueueSignal.wait_until(lock, deadline, [] { return !gQueue.empty(); });
        }
        // The event that ended the wait has been handled: its message, if it made one, is
        // queued. At the deadline the rest waits for the caller's next pump.
        if (TakeQueued(out)) return true;
        if (Steady::now() >= deadline) return false;
        if (PeekMessage(out)) return true;
    }
}

void PostMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    Enqueue(message, wParam, lParam);
    WakeWindowBackend();
}

void PostQuitMessage(int exitCode) { PostMessage(WM_QUIT, static_cast<uint64_t>(static_cast<uint32_t>(exitCode)), 0); }

void ClearMessageQueue() {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gQueue.clear();
}

void CursorClientPosition(int& x, int& y) {
    const uint32_t p = gPointer.load();
    x = static_cast<int16_t>(p & 0xffff);
    y = static_cast<int16_t>(p >> 16);
}

// --- translation ---------------------------------------------------------------------------

void TranslateKey(const KeyMapping& key, KeyAction action, const KeyModifiers& modifiers) {
    if (key.vk == 0) return;
    SetToggleStates(modifiers.capsLock, modifiers.numLock, modifiers.scrollLock);
    const bool down = action != KeyAction::Release;
    int64_t lParam = 1 | (int64_t{key.scan} << 16) | (key.extended ? kKeyExtendedBit : 0);
    if (action == KeyAction::Repeat) lParam |= kKeyPreviousBit;
    if (action == KeyAction::Release) lParam |= kKeyPreviousBit | kKeyTransitionBit;

    // Alt counts as held for this message when it was down before it, or when this is the
    // Alt key going down; the Alt Graph shift is a character shift, not Alt.
    const bool isAlt = key.vk == VK_MENU;
    const bool alt = !modifiers.altGr && (KeyDown(VK_MENU) || (isAlt && down));
    SetAsyncKeyDown(SidedVirtualKey(key.vk, lParam), down);
    const bool ctrl = KeyDown(VK_CONTROL);
    if (alt) lParam |= kKeyAltBit;
    const bool system = (alt && !ctrl) || key.vk == VK_F10;

    if (!down) {
        Enqueue(system ? WM_SYSKEYUP : WM_KEYUP, key.vk, lParam);
        return;
    }
    Enqueue(system ? WM_SYSKEYDOWN : WM_KEYDOWN, key.vk, lParam);
    if (const uint16_t ch = ControlCharacter(key.vk, ctrl, alt))
        Enqueue(system ? WM_SYSCHAR : WM_CHAR, ch, lParam & ~kKeyTransitionBit);
}

bool TranslateText(std::string_view utf8, const KeyModifiers& modifiers) {
    std::u16string units;
    if (!Utf8ToUtf16(utf8, units)) return false;
    const bool system = !modifiers.altGr && KeyDown(VK_MENU) && !KeyDown(VK_CONTROL);
    for (char16_t u : units) Enqueue(system ? WM_SYSCHAR : WM_CHAR, u, system ? (1 | kKeyAltBit) : 1);
    return true;
}

void TranslateMouseMove(int x, int y) {
    StorePointer(x, y);
    Enqueue(WM_MOUSEMOVE, MouseFlags(), MakeLParam(x, y));
}

void TranslateMouseButton(MouseButton button, bool down, int x, int y) {
    StorePointer(x, y);
    const uint32_t flag = ButtonFlag(button);
    SetAsyncKeyDown(ButtonKey(button), down);
    static constexpr uint32_t kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr uint32_t kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr uint32_t kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    const size_t index = static_cast<size_t>(button);
    if (!down) {
        gInput.buttons &= ~flag;
        Enqueue(kUp[index], MouseFlags(), MakeLParam(x, y));
        return;
    }
    gInput.buttons |= flag;
    const uint32_t now = TickCount();
    bool isDouble = false;
    if (gInput.doubleClicks == DoubleClicks::On && gInput.havePress && gInput.lastButton == button &&
        TickElapsed(now, gInput.lastPressTick) <= DoubleClickTime() &&
        std::abs(x - gInput.lastPressX) <= kDoubleClickSlop && std::abs(y - gInput.lastPressY) <= kDoubleClickSlop) {
        isDouble = true;
    }
    // A double click consumes the press, so a third quick press starts a new pair.
    gInput.havePress = !isDouble;
    gInput.lastButton = button;
    gInput.lastPressTick = now;
    gInput.lastPressX = x;
    gInput.lastPressY = y;
    Enqueue(isDouble ? kDouble[index] : kDown[index], MouseFlags(), MakeLParam(x, y));
}

void TranslateMouseWheel(int notches, int x, int y) {
    if (notches == 0) return;
    const int delta = notches * kWheelDelta;
    const uint64_t wParam = (static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16) | MouseFlags();
    Enqueue(WM_MOUSEWHEEL, wParam, MakeLParam(x, y));
}

void TranslateActivate(bool active) {
    if (!active) {
        // Keys and buttons released while another window has the input never report it.
        ResetKeyStates();
        gInput.buttons = 0;
        gInput.havePress = false;
    }
    Enqueue(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void TranslateSize(int width, int height, SizeKind kind) { Enqueue(WM_SIZE, kind, MakeLParam(width, height)); }

void SetDoubleClickMessages(DoubleClicks doubleClicks) { gInput.doubleClicks = doubleClicks; }

void ResetInputState() {
    gInput = InputState{};
    gPointer.store(0);
    ClearKeyStates();
}

// --- text conversion -----------------------------------------------------------------------

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    out.clear();
    std::u16string result;
    result.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b0 = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = 0;
        size_t extra = 0;
        uint32_t minimum = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (extra > utf8.size() - i - 1) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<uint8_t>(utf8[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    out = std::move(result);
    return true;
}

bool Utf16ToUtf8(std::u16string_view utf16, std::string& out) {
    out.clear();
    std::string result;
    result.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= utf16.size()) return false;
            const uint32_t low = utf16[i + 1];
            if (low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    out = std::move(result);
    return true;
}

}  // namespace qxp
