// Where the main window sends keys, characters and pasted text. The decisions are plain
// functions of the state they depend on, so the routing can be checked on its own; the
// window procedure gathers the state and carries out the actions.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// What holds the keyboard focus.
enum class FocusKind {
    None,           // no gump: keys and characters go to the chat input line
    InputControl,   // a one-line 8-bit or UTF-16 input control
    MacroKeyField,  // the key field of the macro editor in the options window
    Other,          // any other gump
};

// A macro's key binding as the key routing compares it.
struct MacroKeyBinding {
    int32_t virtualKey = 0;
    bool control = false;
    bool alt = false;
    bool shift = false;
};

struct KeyRouteState {
    bool inWorld = false;
    bool holdTabForCombat = true;
    // The war state to expect: the pending war-mode request when one is pending, else the
    // player's war flag.
    bool expectWar = false;
    FocusKind focus = FocusKind::None;
    bool contextHelpOpen = false;
    bool control = false;
    bool shift = false;
    bool alt = false;
    std::span<const MacroKeyBinding> macros;
};

enum class KeyActionKind {
    RequestWar,          // CAppCore::SetWarMode(1)
    RequestPeace,        // CAppCore::SetWarMode(0)
    ToggleWar,           // CAppCore::SetWarMode(-1)
    CaptureMacroKey,     // the macro editor's key field records the key
    RunMacro,            // value: the macro's index
    DropSystemChar,      // remove the system character message that follows an Alt key
    RaiseContextHelp,    // clamp the context help window to the screen, bring it to front
    OpenContextHelp,     // build the current help page and open the context help window
    FocusGumpKey,        // value: the code for the focus gump's HandleKey
    OfferToInputWindow,  // CInputWindow::OnKey; the actions after it run only when it declines
    Swallow,             // no default processing
    Default,             // the default window procedure
};

struct KeyAction {
    KeyActionKind kind;
    int32_t value = 0;
    bool operator==(const KeyAction&) const = default;
};

// A key press (key-down or system key-down) with its virtual key and key data.
std::vector<KeyAction> RouteKeyDown(uint32_t virtualKey, int64_t keyData, const KeyRouteState& state);
// A key release.
std::vector<KeyAction> RouteKeyUp(uint32_t virtualKey, const KeyRouteState& state);

// Keys that reach the focus gump as the virtual key plus this (the navigation keys).
inline constexpr int32_t kFocusKeyBase = 0xE000;

struct CharRouteState {
    FocusKind focus = FocusKind::None;
    bool promptPending = false;        // a server text prompt waits for its answer
    bool targeting = false;            // a target cursor is up
    bool houseComponentsOpen = false;  // the house components window exists
};

enum class CharActionKind {
    FocusGumpKey,          // value: the code
    AnswerPromptEmpty,     // CInputWindow::SendPromptReply with an empty text
    CancelTarget,          // SendTargetCancel
    CancelHouseSelection,  // CHouseComponentsGump::CancelSelection
    Walk,                  // value: direction 0..7 for Movement::StepFromKey
    InputWindowChar,       // value: the code for CInputWindow::OnChar
};

struct CharAction {
    CharActionKind kind;
    int32_t value = 0;
    bool operator==(const CharAction&) const = default;
};

// The single entry for character input and key codes: 9 Tab, 27 Escape, -1..-8 the walk
// codes, anything else a character.
std::vector<CharAction> RouteCharCode(int32_t code, const CharRouteState& state);

// The walk direction of a walk code -1..-8; -1 for any other code.
int32_t WalkDirectionOfCode(int32_t code);

// The character codes that pasting an 8-bit text feeds, by what holds the focus: with no
// focus 240 characters and with an input control 80, both stopping at the first carriage
// return; any other focus gump 1000 characters with carriage returns passed on. Each byte
// becomes an unsigned code 0..255.
std::vector<int32_t> PastedCharCodes(std::string_view text, FocusKind focus);

// The accelerator command of a key-down message (0 for none): Control+Shift+F 40143,
// Alt+Enter 40089, Control+Z 40114, Alt+Z 40117; the modifiers must match exactly.
int32_t AcceleratorCommand(uint32_t virtualKey, bool control, bool shift, bool alt);
