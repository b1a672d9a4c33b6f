// Key state tables and the key name and scan code table.
#include "platform/keys.h"

#include <array>
#include <atomic>

#include "platform/events.h"
#include "platform/events_translate.h"

namespace qxp {
namespace {

// Keeps two 256-entry tables of key state and answers questions about them, and maps between
// virtual keys, scan codes and key names through one constant table. One state table follows
// messages as they are taken from the queue, by way of NoteMessageTaken; the other follows input
// as it is translated, by way of SetAsyncKeyDown. Both hold the down bit of Shift, Control and Alt
// under the left or right code, and Lookup merges the two sides when the generic code is asked
// for. The name and scan code functions search kKeys from the top, so where rows share a key the
// earlier one wins.
struct KeyInfo {
    uint8_t vk;
    uint8_t scan;
    bool extended;
    const char* name;
};

// One line per key of a 102-key PC board (US positions for the letters and punctuation).
// The first line for a virtual key gives its scan code; every line gives a name.
constexpr KeyInfo kKeys[] = {
    {VK_ESCAPE, 0x01, false, "Esc"},
    {'1', 0x02, false, "1"},
    {'2', 0x03, false, "2"},
    {'3', 0x04, false, "3"},
    {'4', 0x05, false, "4"},
    {'5', 0x06, false, "5"},
    {'6', 0x07, false, "6"},
    {'7', 0x08, false, "7"},
    {'8', 0x09, false, "8"},
    {'9', 0x0A, false, "9"},
    {'0', 0x0B, false, "0"},
    {VK_OEM_MINUS, 0x0C, false, "-"},
    {VK_OEM_PLUS, 0x0D, false, "="},
    {VK_BACK, 0x0E, false, "Backspace"},
    {VK_TAB, 0x0F, false, "Tab"},
    {'Q', 0x10, false, "Q"},
    {'W', 0x11, false, "W"},
    {'E', 0x12, false, "E"},
    {'R', 0x13, false, "R"},
    {'T', 0x14, false, "T"},
    {'Y', 0x15, false, "Y"},
    {'U', 0x16, false, "U"},
    {'I', 0x17, false, "I"},
    {'O', 0x18, false, "O"},
    {'P', 0x19, false, "P"},
    {VK_OEM_4, 0x1A, false, "["},
    {VK_OEM_6, 0x1B, false, "]"},
    {VK_RETURN, 0x1C, false, "Enter"},
    {VK_CONTROL, 0x1D, false, "Ctrl"},
    {VK_LCONTROL, 0x1D, false, "Ctrl"},
    {'A', 0x1E, false, "A"},
    {'S', 0x1F, false, "S"},
    {'D', 0x20, false, "D"},
    {'F', 0x21, false, "F"},
    {'G', 0x22, false, "G"},
    {'H', 0x23, false, "H"},
    {'J', 0x24, false, "J"},
    {'K', 0x25, false, "K"},
    {'L', 0x26, false, "L"},
    {VK_OEM_1, 0x27, false, ";"},
    {VK_OEM_7, 0x28, false, "'"},
    {VK_OEM_3, 0x29, false, "`"},
    {VK_SHIFT, 0x2A, false, "Shift"},
    {VK_LSHIFT, 0x2A, false, "Shift"},
    {VK_OEM_5, 0x2B, false, "\\"},
    {'Z', 0x2C, false, "Z"},
    {'X', 0x2D, false, "X"},
    {'C', 0x2E, false, "C"},
    {'V', 0x2F, false, "V"},
    {'B', 0x30, false, "B"},
    {'N', 0x31, false, "N"},
    {'M', 0x32, false, "M"},
    {VK_OEM_COMMA, 0x33, false, ","},
    {VK_OEM_PERIOD, 0x34, false, "."},
    {VK_OEM_2, 0x35, false, "/"},
    {VK_RSHIFT, 0x36, false, "Right Shift"},
    {VK_MULTIPLY, 0x37, false, "Num *"},
    {VK_MENU, 0x38, false, "Alt"},
    {VK_LMENU, 0x38, false, "Alt"},
    {VK_SPACE, 0x39, false, "Space"},
    {VK_CAPITAL, 0x3A, false, "Caps Lock"},
    {VK_F1, 0x3B, false, "F1"},
    {VK_F2, 0x3C, false, "F2"},
    {VK_F3, 0x3D, false, "F3"},
    {VK_F4, 0x3E, false, "F4"},
    {VK_F5, 0x3F, false, "F5"},
    {VK_F6, 0x40, false, "F6"},
    {VK_F7, 0x41, false, "F7"},
    {VK_F8, 0x42, false, "F8"},
    {VK_F9, 0x43, false, "F9"},
    {VK_F10, 0x44, false, "F10"},
    {VK_PAUSE, 0x45, false, "Pause"},
    {VK_NUMLOCK, 0x45, true, "Num Lock"},
    {VK_SCROLL, 0x46, false, "Scroll Lock"},
    {VK_NUMPAD7, 0x47, false, "Num 7"},
    {VK_NUMPAD8, 0x48, false, "Num 8"},
    {VK_NUMPAD9, 0x49, false, "Num 9"},
    {VK_SUBTRACT, 0x4A, false, "Num -"},
    {VK_NUMPAD4, 0x4B, false, "Num 4"},
    {VK_NUMPAD5, 0x4C, false, "Num 5"},
    {VK_NUMPAD6, 0x4D, false, "Num 6"},
    {VK_ADD, 0x4E, false, "Num +"},
    {VK_NUMPAD1, 0x4F, false, "Num 1"},
    {VK_NUMPAD2, 0x50, false, "Num 2"},
    {VK_NUMPAD3, 0x51, false, "Num 3"},
    {VK_NUMPAD0, 0x52, false, "Num 0"},
    {VK_DECIMAL, 0x53, false, "Num Del"},
    {VK_CLEAR, 0x4C, false, "Num 5"},
    {VK_OEM_102, 0x56, false, "\\"},
    {VK_F11, 0x57, false, "F11"},
    {VK_F12, 0x58, false, "F12"},
    {VK_F13, 0x64, false, "F13"},
    {VK_F14, 0x65, false, "F14"},
    {VK_F15, 0x66, false, "F15"},
    {VK_F16, 0x67, false, "F16"},
    {VK_F17, 0x68, false, "F17"},
    {VK_F18, 0x69, false, "F18"},
    {VK_F19, 0x6A, false, "F19"},
    {VK_F20, 0x6B, false, "F20"},
    {VK_F21, 0x6C, false, "F21"},
    {VK_F22, 0x6D, false, "F22"},
    {VK_F23, 0x6E, false, "F23"},
    {VK_F24, 0x76, false, "F24"},
    // The extended keys: the second set of cursor keys, the right-hand modifiers and the
    // keypad's Enter and slash share scan codes with the keys above.
    {VK_RETURN, 0x1C, true, "Num Enter"},
    {VK_RCONTROL, 0x1D, true, "Right Ctrl"},
    {VK_DIVIDE, 0x35, true, "Num /"},
    {VK_SNAPSHOT, 0x37, true, "Prnt Scrn"},
    {VK_RMENU, 0x38, true, "Right Alt"},
    {VK_HOME, 0x47, true, "Home"},
    {VK_UP, 0x48, true, "Up"},
    {VK_PRIOR, 0x49, true, "Page Up"},
    {VK_LEFT, 0x4B, true, "Left"},
    {VK_RIGHT, 0x4D, true, "Right"},
    {VK_END, 0x4F, true, "End"},
    {VK_DOWN, 0x50, true, "Down"},
    {VK_NEXT, 0x51, true, "Page Down"},
    {VK_INSERT, 0x52, true, "Insert"},
    {VK_DELETE, 0x53, true, "Delete"},
    {VK_LWIN, 0x5B, true, "Left Windows"},
    {VK_RWIN, 0x5C, true, "Right Windows"},
    {VK_APPS, 0x5D, true, "Application"},
};

// Key states: the down bit and the toggled bit per virtual key. The message-time table is
// written by the main thread as messages leave the queue; the async table by the
// translation (main thread) and read from any thread.
std::array<std::atomic<uint16_t>, 256> gMessageState{};
// Atomic slots let any thread read without a lock, but each slot stands alone: a reader looking at
// two keys may see them from different moments.
std::array<std::atomic<uint16_t>, 256> gAsyncState{};

// The toggled bit comes from the generic slot and the down bit from either side. With right Shift
// held and Shift toggled on, slot 0xA1 holds 0x8000 and slot 0x10 holds 0x0001, giving 0x8001,
// which is -32767 as a signed result.
int16_t Combine(const std::array<std::atomic<uint16_t>, 256>& table, int vk, int left, int right) {
    uint16_t v = table[static_cast<size_t>(vk)].load() & kKeyToggledBit;
    if ((table[static_cast<size_t>(left)].load() | table[static_cast<size_t>(right)].load()) & kKeyDownBit)
        v |= kKeyDownBit;
    return static_cast<int16_t>(v);
}

int16_t Lookup(const std::array<std::atomic<uint16_t>, 256>& table, int vk) {
    // Code 0 and anything outside the table read as up and untoggled.
    if (vk <= 0 || vk > 255) return 0;
    switch (vk) {
    case VK_SHIFT: return Combine(table, vk, VK_LSHIFT, VK_RSHIFT);
    case VK_CONTROL: return Combine(table, vk, VK_LCONTROL, VK_RCONTROL);
    case VK_MENU: return Combine(table, vk, VK_LMENU, VK_RMENU);
    default: return static_cast<int16_t>(table[static_cast<size_t>(vk)].load());
    }
}

// The load and the store are separate steps, so two threads writing one slot could lose a change;
// the tables rely on a single writing thread. Codes outside 1..255 are ignored.
void SetDown(std::array<std::atomic<uint16_t>, 256>& table, int vk, bool down, bool flipToggle) {
    if (vk <= 0 || vk > 255) return;
    auto& slot = table[static_cast<size_t>(vk)];
    uint16_t v = slot.load();
    // The toggle flips on presses alone, never on a release, and lock keys are left out because
    // SetToggleStates sets theirs.
    if (down && flipToggle && vk != VK_CAPITAL && vk != VK_NUMLOCK && vk != VK_SCROLL) v ^= kKeyToggledBit;
    v = down ? static_cast<uint16_t>(v | kKeyDownBit) : static_cast<uint16_t>(v & ~kKeyDownBit);
    slot.store(v);
}

// The sided code of a generic modifier, told apart by the message's scan code.
int SidedKey(int vk, int64_t lParam) {
    // Both Shift keys come without the extended flag, so only scan code 0x36 marks the right one;
    // Control and Alt share a scan code between sides and differ by the flag. A code that is
    // already sided passes through unchanged.
    switch (vk) {
    case VK_SHIFT: return KeyScanCode(lParam) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return KeyIsExtended(lParam) ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return KeyIsExtended(lParam) ? VK_RMENU : VK_LMENU;
    default: return vk;
    }
}

// There is no range check here: callers must pass a code in 0..255.
void SetToggle(std::array<std::atomic<uint16_t>, 256>& table, int vk, bool on) {
    auto& slot = table[static_cast<size_t>(vk)];
    uint16_t v = slot.load();
    v = on ? static_cast<uint16_t>(v | kKeyToggledBit) : static_cast<uint16_t>(v & ~kKeyToggledBit);
    slot.store(v);
}

}  // namespace

int SidedVirtualKey(int vk, int64_t lParam) { return SidedKey(vk, lParam); }

int16_t KeyState(int vk) { return Lookup(gMessageState, vk); }
int16_t AsyncKeyState(int vk) {
    // The toggled bit is masked off, so callers learn only whether the key is down.
    return static_cast<int16_t>(static_cast<uint16_t>(Lookup(gAsyncState, vk)) & kKeyDownBit);
}

// Covers the mouse buttons too, as they live in the same tables. A key-up taken afterwards does no
// harm, since it clears a bit that is already clear.
void ResetKeyStates() {
    for (size_t i = 0; i < 256; ++i) {
        // Lock lights stay as they are; only the down bits go.
        gMessageState[i].store(gMessageState[i].load() & kKeyToggledBit);
        gAsyncState[i].store(gAsyncState[i].load() & kKeyToggledBit);
    }
}

void ClearKeyStates() {
    for (size_t i = 0; i < 256; ++i) {
        gMessageState[i].store(0);
        gAsyncState[i].store(0);
    }
}

// Pass the sided code for Shift, Control and Alt: Lookup ignores a down bit stored under the
// generic code.
void SetAsyncKeyDown(int vk, bool down) { SetDown(gAsyncState, vk, down, false); }

// Writes the message-time table directly, so KeyState shows a new lock state without waiting for
// queued messages to be taken.
void SetToggleStates(bool capsLock, bool numLock, bool scrollLock) {
    for (auto* table : {&gMessageState, &gAsyncState}) {
        SetToggle(*table, VK_CAPITAL, capsLock);
        SetToggle(*table, VK_NUMLOCK, numLock);
        SetToggle(*table, VK_SCROLL, scrollLock);
    }
}

void NoteMessageTaken(const Message& msg) {
    // Keeping the low byte also keeps the code within the table, which SetToggle depends on.
    const int vk = static_cast<int>(msg.wParam & 0xff);
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The down bit goes to the sided slot while the toggle below goes to the code in the
        // message. A first press of right Shift thus marks 0xA1 down and toggles 0x10, the two
        // slots Combine reads. This is why no flip is asked of SetDown here.
        SetDown(gMessageState, SidedKey(vk, msg.lParam), true, false);
        // Lock keys take their light from the window system (SetToggleStates); every
        // other key flips its toggle on each fresh press.
        if (!KeyIsRepeat(msg.lParam) && vk != VK_CAPITAL && vk != VK_NUMLOCK && vk != VK_SCROLL)
            SetToggle(gMessageState, vk, !(KeyState(vk) & kKeyToggledBit));
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP: SetDown(gMessageState, SidedKey(vk, msg.lParam), false, false); break;
    case WM_LBUTTONDOWN:
    // The second press of a double click arrives as its own message code and must count as a
    // press, or the button would read as up while held. It flips the toggle again, so a double
    // click leaves the toggle where it began.
    case WM_LBUTTONDBLCLK: SetDown(gMessageState, VK_LBUTTON, true, true); break;
    case WM_LBUTTONUP: SetDown(gMessageState, VK_LBUTTON, false, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: SetDown(gMessageState, VK_RBUTTON, true, true); break;
    case WM_RBUTTONUP: SetDown(gMessageState, VK_RBUTTON, false, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: SetDown(gMessageState, VK_MBUTTON, true, true); break;
    case WM_MBUTTONUP: SetDown(gMessageState, VK_MBUTTON, false, false); break;
    default: break;
    }
}

// The extended flag has to match as well, since scan codes are shared: 0x01480000 gives scan 0x48
// with the flag and so "Up", while 0x00480000 gives "Num 8".
std::string KeyNameFromLParam(int64_t lParam) {
    const int scan = KeyScanCode(lParam);
    const bool extended = KeyIsExtended(lParam);
    if (scan == 0) return {};
    for (const KeyInfo& k : kKeys)
        if (k.scan == scan && k.extended == extended) return k.name;
    return {};
}

// Row order in kKeys decides the answer: VK_RETURN gives 0x1C without the extended flag because
// the main Enter precedes the keypad's, and VK_SHIFT gives the left key's 0x2A.
ScanCode ScanCodeFromVirtualKey(int vk) {
    for (const KeyInfo& k : kKeys)
        if (k.vk == vk) return ScanCode{k.scan, k.extended};
    return {};
}

// VK_RETURN is always "Enter" here, since the code alone cannot tell the keypad's key; only
// KeyNameFromLParam can return "Num Enter".
std::string KeyNameFromVirtualKey(int vk) {
    for (const KeyInfo& k : kKeys)
        if (k.vk == vk) return k.name;
    return {};
}

// A fixed half second, not read from the desktop's settings.
uint32_t DoubleClickTime() { return 500; }

}  // namespace qxp
