// The SDL key table: SDL key and scan codes to virtual keys and PC scan codes.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/sdl/sdl_keymap.h"

namespace {

// One key press as SDL reports it, with the Num Lock state, and the mapping expected for it.
// `what` is printed when a check fails, since the loop gives no other hint of the row.
struct KeyCase {
    const char* what;
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    // This matters for the keypad keys with two meanings: keypad 8 is VK_NUMPAD8 with it and VK_UP
    // without it, at scan code 0x48 both times.
    bool numLock;
    int vk;
    int scan;
    // Tells apart keys that share both other values: Enter and keypad Enter are both VK_RETURN
    // with 0x1C, and only the keypad one is extended.
    bool extended;
};

// The virtual key follows the layout and the scan code follows the position: SDLK_z on the Y key
// gives 'Z' with 0x15. When the key code is unknown, the position decides the virtual key as well,
// as for the semicolon key. Num Lock and Pause share 0x45 and differ in the extended flag. A key
// without a mapping gives zeros and false.
const KeyCase kCases[] = {
    {"letter", SDLK_a, SDL_SCANCODE_A, true, 'A', 0x1E, false},
    {"letter on a layout that swaps Y and Z", SDLK_z, SDL_SCANCODE_Y, true, 'Z', 0x15, false},
    {"letter with a non-ASCII key code keeps its position", SDLK_UNKNOWN, SDL_SCANCODE_SEMICOLON, true, qxp::VK_OEM_1,
     0x27, false},
    {"digit", SDLK_7, SDL_SCANCODE_7, true, '7', 0x08, false},
    {"punctuation follows the layout", SDLK_MINUS, SDL_SCANCODE_SLASH, true, qxp::VK_OEM_MINUS, 0x35, false},
    {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true, qxp::VK_ESCAPE, 0x01, false},
    {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, true, qxp::VK_RETURN, 0x1C, false},
    {"keypad enter is extended", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, true, qxp::VK_RETURN, 0x1C, true},
    {"tab", SDLK_TAB, SDL_SCANCODE_TAB, true, qxp::VK_TAB, 0x0F, false},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, true, qxp::VK_F1, 0x3B, false},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, true, qxp::VK_F10, 0x44, false},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, true, qxp::VK_F12, 0x58, false},
    {"arrow up is extended", SDLK_UP, SDL_SCANCODE_UP, true, qxp::VK_UP, 0x48, true},
    {"arrow left", SDLK_LEFT, SDL_SCANCODE_LEFT, false, qxp::VK_LEFT, 0x4B, true},
    {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, true, qxp::VK_NEXT, 0x51, true},
    {"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, true, qxp::VK_DELETE, 0x53, true},
    {"keypad 8 with Num Lock", SDLK_KP_8, SDL_SCANCODE_KP_8, true, qxp::VK_NUMPAD8, 0x48, false},
    {"keypad 8 without Num Lock is up", SDLK_KP_8, SDL_SCANCODE_KP_8, false, qxp::VK_UP, 0x48, false},
    {"keypad 5 without Num Lock is clear", SDLK_KP_5, SDL_SCANCODE_KP_5, false, qxp::VK_CLEAR, 0x4C, false},
    {"keypad point without Num Lock is delete", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, qxp::VK_DELETE, 0x53,
     false},
    {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, false, qxp::VK_ADD, 0x4E, false},
    {"keypad slash", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, true, qxp::VK_DIVIDE, 0x35, true},
    {"num lock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, true, qxp::VK_NUMLOCK, 0x45, true},
    {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true, qxp::VK_SHIFT, 0x2A, false},
    {"right shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true, qxp::VK_SHIFT, 0x36, false},
    {"left control", SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, qxp::VK_CONTROL, 0x1D, false},
    {"right control", SDLK_RCTRL, SDL_SCANCODE_RCTRL, true, qxp::VK_CONTROL, 0x1D, true},
    {"left alt", SDLK_LALT, SDL_SCANCODE_LALT, true, qxp::VK_MENU, 0x38, false},
    {"right alt", SDLK_RALT, SDL_SCANCODE_RALT, true, qxp::VK_MENU, 0x38, true},
    {"alt graph", SDLK_MODE, SDL_SCANCODE_RALT, true, qxp::VK_MENU, 0x38, true},
    {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, true, qxp::VK_SPACE, 0x39, false},
    {"key beside left shift", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, true, qxp::VK_OEM_102, 0x56, false},
    {"pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, true, qxp::VK_PAUSE, 0x45, false},
    {"unknown key", SDLK_UNKNOWN, SDL_SCANCODE_MUTE, true, 0, 0, false},
};

TEST(SdlKeymap, MapsKeysToVirtualKeysAndScanCodes) {
    for (const KeyCase& c : kCases) {
        // All three results are checked separately, because a wrong extended flag can hide behind
        // a correct virtual key and scan code.
        const qxp::KeyMapping m = qxp::sdl::MapKey(c.keycode, c.scancode, c.numLock);
        EXPECT_EQ(m.vk, c.vk) << c.what;
        EXPECT_EQ(m.scan, c.scan) << c.what;
        EXPECT_EQ(m.extended, c.extended) << c.what;
    }
}

TEST(SdlKeymap, EveryMappedKeyHasAName) {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const auto scancode = static_cast<SDL_Scancode>(sc);
        // SDL_SCANCODE_TO_KEYCODE only adds a mask bit to the scan code, so for a letter the
        // result is not the layout's key code such as SDLK_a. MapKey gets the scan code beside it.
        const qxp::KeyMapping m = qxp::sdl::MapKey(SDL_SCANCODE_TO_KEYCODE(scancode), sc, true);
        // A virtual key of 0 means no mapping, so there is no name to ask for.
        if (m.vk == 0) continue;
        // The scan code goes where a Windows key message carries it, from bit 16 up: 0x1C becomes
        // 0x1C0000. The extended bit is added because left and right Control, for one, have the
        // same scan code.
        const int64_t lParam = (int64_t{m.scan} << 16) | (m.extended ? qxp::kKeyExtendedBit : 0);
        EXPECT_FALSE(qxp::KeyNameFromLParam(lParam).empty()) << SDL_GetScancodeName(scancode);
    }
}

}  // namespace
