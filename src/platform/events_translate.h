// Turning window-system input into queued messages. Internal to the platform layer: the
// backends feed raw keys, text and mouse input through here, so every backend produces the
// same messages and the tests can drive the translation without a window.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "platform/window.h"

namespace qxp {

// One physical key as a key message names it.
struct KeyMapping {
    uint8_t vk = 0;  // 0: a key the client has no code for (dropped)
    uint8_t scan = 0;
    bool extended = false;
};

// Lock and modifier state as the window system reports it with a key.
struct KeyModifiers {
    bool numLock = false;
    bool capsLock = false;
    bool scrollLock = false;
    bool altGr = false;  // the Alt Graph shift: characters follow as plain WM_CHAR
};

enum class KeyAction { Press, Repeat, Release };

// Queues WM_KEYDOWN/WM_SYSKEYDOWN (WM_KEYUP/WM_SYSKEYUP) for the key, and for keys whose
// character the text input does not deliver (Backspace, Tab, Enter, Escape, Control with a
// letter) the WM_CHAR/WM_SYSCHAR that follows. Alt without Control makes the "system" forms,
// and so does F10.
void TranslateKey(const KeyMapping& key, KeyAction action, const KeyModifiers& modifiers);

// Queues one WM_CHAR (WM_SYSCHAR while Alt without Control or Alt Graph is held) per UTF-16
// unit of the text; characters beyond the basic plane give a surrogate pair. Malformed UTF-8
// is dropped whole (false).
bool TranslateText(std::string_view utf8, const KeyModifiers& modifiers);

enum class MouseButton { Left, Right, Middle };
void TranslateMouseMove(int x, int y);
void TranslateMouseButton(MouseButton button, bool down, int x, int y);
void TranslateMouseWheel(int notches, int x, int y);
// Focus gained or lost: WM_ACTIVATE; losing it also releases every key and button.
void TranslateActivate(bool active);
void TranslateSize(int width, int height, SizeKind kind);

// Per-window input settings and the pointer position kept for other threads.
void SetDoubleClickMessages(DoubleClicks doubleClicks);
void ResetInputState();

// UTF-8 and UTF-16 conversion. Malformed input (bad sequences, overlong forms, surrogates
// encoded in UTF-8, unpaired surrogates in UTF-16) gives false and an empty result.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);
bool Utf16ToUtf8(std::u16string_view utf16, std::string& out);

// Tracks message-time key state as a message leaves the queue (events.cpp calls it).
void NoteMessageTaken(const Message& msg);
// Async key state bookkeeping for the translation.
void SetAsyncKeyDown(int vk, bool down);
void SetToggleStates(bool capsLock, bool numLock, bool scrollLock);
// Forgets every key state, toggles included (a fresh start).
void ClearKeyStates();
// The sided code (VK_LSHIFT, VK_RCONTROL, ...) of a generic modifier key message.
int SidedVirtualKey(int vk, int64_t lParam);

}  // namespace qxp
