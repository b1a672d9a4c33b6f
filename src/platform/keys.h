// Keyboard codes and key state. Keys are named by virtual-key codes with the conventional
// numeric values (macros saved by earlier sessions store these numbers, so they must not
// move) and by PC set-1 scan codes with an "extended" flag, as key messages carry them.
#pragma once
#include <cstdint>
#include <string>

namespace qxp {

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0').
enum VirtualKey : uint8_t {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_CANCEL = 0x03,
    VK_MBUTTON = 0x04,
    VK_XBUTTON1 = 0x05,
    VK_XBUTTON2 = 0x06,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,  // Alt
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,  // Page Up
    VK_NEXT = 0x22,   // Page Down
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SELECT = 0x29,
    VK_PRINT = 0x2A,
    VK_EXECUTE = 0x2B,
    VK_SNAPSHOT = 0x2C,  // Print Screen
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_SLEEP = 0x5F,
    VK_NUMPAD0 = 0x60,
    VK_NUMPAD1 = 0x61,
    VK_NUMPAD2 = 0x62,
    VK_NUMPAD3 = 0x63,
    VK_NUMPAD4 = 0x64,
    VK_NUMPAD5 = 0x65,
    VK_NUMPAD6 = 0x66,
    VK_NUMPAD7 = 0x67,
    VK_NUMPAD8 = 0x68,
    VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F6 = 0x75,
    VK_F7 = 0x76,
    VK_F8 = 0x77,
    VK_F9 = 0x78,
    VK_F10 = 0x79,
    VK_F11 = 0x7A,
    VK_F12 = 0x7B,
    VK_F13 = 0x7C,
    VK_F14 = 0x7D,
    VK_F15 = 0x7E,
    VK_F16 = 0x7F,
    VK_F17 = 0x80,
    VK_F18 = 0x81,
    VK_F19 = 0x82,
    VK_F20 = 0x83,
    VK_F21 = 0x84,
    VK_F22 = 0x85,
    VK_F23 = 0x86,
    VK_F24 = 0x87,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA,       // ; :
    VK_OEM_PLUS = 0xBB,    // = +
    VK_OEM_COMMA = 0xBC,   // , <
    VK_OEM_MINUS = 0xBD,   // - _
    VK_OEM_PERIOD = 0xBE,  // . >
    VK_OEM_2 = 0xBF,       // / ?
    VK_OEM_3 = 0xC0,       // ` ~
    VK_OEM_4 = 0xDB,       // [ {
    VK_OEM_5 = 0xDC,       // \ |
    VK_OEM_6 = 0xDD,       // ] }
    VK_OEM_7 = 0xDE,       // ' "
    VK_OEM_102 = 0xE2,     // the extra key beside left Shift on 102-key boards
};

// Bits of a key state value (a 16-bit signed number: negative while the key is down).
inline constexpr uint16_t kKeyDownBit = 0x8000;
inline constexpr uint16_t kKeyToggledBit = 0x0001;

// State of a key as of the last message taken from the pump: kKeyDownBit while down,
// kKeyToggledBit when toggled on (Caps Lock, Num Lock, Scroll Lock; every other key flips it
// on each press). The generic VK_SHIFT, VK_CONTROL and VK_MENU are down when either side is.
int16_t KeyState(int vk);

// State of a key as of the newest input the platform has seen, messages not yet taken
// included (kKeyDownBit while down). Safe from any thread.
int16_t AsyncKeyState(int vk);

// Clears every key state (focus loss: a key released while another window had the
// keyboard never sends its key-up).
void ResetKeyStates();

// Key name for the scan code and extended flag in bits 16..24 of a key message's lParam,
// as shown in key binding fields ("Ctrl", "Num 7", "Page Up", "A", "F12"). Empty when the
// scan code is unknown.
std::string KeyNameFromLParam(int64_t lParam);

// Key name for a virtual-key code (the same names; generic and sided modifiers alike).
std::string KeyNameFromVirtualKey(int vk);

// The set-1 scan code and extended flag of a virtual-key code (0 when it has none);
// used to build an lParam for key names and for synthetic key messages.
struct ScanCode {
    uint8_t code = 0;
    bool extended = false;
};
ScanCode ScanCodeFromVirtualKey(int vk);

// Milliseconds within which two presses of a button make a double click.
uint32_t DoubleClickTime();

}  // namespace qxp
