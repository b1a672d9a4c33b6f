// The message pump of the main window. Input and window changes arrive as messages shaped like
// the window messages the client's window procedure expects: a code, a word parameter and a
// long parameter packed the conventional way, and the tick at which it was queued.
#pragma once
#include <cstdint>

namespace qxp {

// Message codes (the conventional values, so traces read familiar).
enum MessageCode : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_COMMAND = 0x0111,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    WM_USER = 0x0400,  // first code free for the client's own messages
};

// WM_SIZE word parameter.
enum SizeKind : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// WM_ACTIVATE word parameter (low 16 bits).
enum ActivateKind : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// Mouse message word parameter flags (low 16 bits).
enum MouseKeyFlags : uint32_t {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// One wheel notch in WM_MOUSEWHEEL's delta (high 16 bits of the word parameter, signed;
// positive away from the user).
inline constexpr int kWheelDelta = 120;

struct Message {
    uint32_t message = WM_NULL;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    uint32_t time = 0;  // TickCount() when queued
};

// Packing helpers for the long parameter. Mouse messages carry client coordinates as signed
// 16-bit x (low word) and y (high word); WM_SIZE carries width and height the same way.
inline int64_t MakeLParam(int low, int high) {
    return static_cast<int64_t>(static_cast<uint32_t>((low & 0xffff) | ((high & 0xffff) << 16)));
}
inline int LParamX(int64_t lParam) { return static_cast<int16_t>(lParam & 0xffff); }
inline int LParamY(int64_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xffff); }
inline int WheelDelta(uint64_t wParam) { return static_cast<int16_t>((wParam >> 16) & 0xffff); }

// Key message long parameter: repeat count (bits 0..15), scan code (16..23), extended key (24),
// Alt held (29), key was already down (30), key is being released (31).
inline constexpr int64_t kKeyExtendedBit = int64_t{1} << 24;
inline constexpr int64_t kKeyAltBit = int64_t{1} << 29;
inline constexpr int64_t kKeyPreviousBit = int64_t{1} << 30;
inline constexpr int64_t kKeyTransitionBit = int64_t{1} << 31;
inline int KeyScanCode(int64_t lParam) { return static_cast<int>((lParam >> 16) & 0xff); }
inline bool KeyIsExtended(int64_t lParam) { return (lParam & kKeyExtendedBit) != 0; }
inline bool KeyIsRepeat(int64_t lParam) { return (lParam & kKeyPreviousBit) != 0; }

// PeekMessage and WaitMessage belong to the main thread (they pump the window system); a
// message leaving the queue updates KeyState (keys.h).

// Takes the next message when one is waiting (pumping the window system first).
// Returns false at once when none is.
bool PeekMessage(Message& out);

// Takes the next message, waiting at most timeoutMs for one to arrive. Returns false when the
// time ran out with nothing to hand over.
bool WaitMessage(Message& out, uint32_t timeoutMs);

// Appends a message to the queue; safe from any thread, wakes a waiting pump.
void PostMessage(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);

// Posts WM_QUIT with the exit code as its word parameter.
void PostQuitMessage(int exitCode);

// Empties the queue (tests and a fresh start).
void ClearMessageQueue();

}  // namespace qxp
