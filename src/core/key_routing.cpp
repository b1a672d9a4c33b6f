/*
 * Turns key presses, key releases, character codes and pasted text into ordered lists of actions
 * or codes for the caller to carry out. Nothing is stored between calls: each answer depends only
 * on the arguments, so the caller must pass the current focus, modifiers and war state. In the
 * routing functions the order of the tests is the priority. A stage that returns ends the routing,
 * while one that only appends lets later stages add to the list.
 */
#include "core/key_routing.h"

#include "platform/events.h"
#include "platform/keys.h"

namespace {

bool IsNavigationKey(uint32_t vk) {
    switch (vk) {
    case qxp::VK_PRIOR:
    case qxp::VK_NEXT:
    case qxp::VK_END:
    case qxp::VK_HOME:
    case qxp::VK_LEFT:
    case qxp::VK_UP:
    case qxp::VK_RIGHT:
    case qxp::VK_DOWN:
    case qxp::VK_INSERT:
    case qxp::VK_DELETE: return true;
    default: return false;
    }
}

}  // namespace

std::vector<KeyAction> RouteKeyDown(uint32_t vk, int64_t keyData, const KeyRouteState& s) {
    std::vector<KeyAction> out;

    // 1. Tab and war mode; the key goes on afterwards.
    if (vk == qxp::VK_TAB && s.inWorld) {
        // While Tab is held the key repeats, but once war is expected nothing more is added.
        // RouteKeyUp makes the matching peace request.
        if (s.holdTabForCombat) {
            if (!s.expectWar) out.push_back({KeyActionKind::RequestWar});
        } else if (!qxp::KeyIsRepeat(keyData)) {
            // A toggle must run once per press. Without the repeat test, holding Tab would flip
            // the mode again with each repeat.
            out.push_back({KeyActionKind::ToggleWar});
        }
    }

    // 2. The macro editor's key field takes the key itself.
    if (s.focus == FocusKind::MacroKeyField) {
        // Returning here keeps a bound macro from running while its key is being recorded. A war
        // action from stage 1 stays ahead in the list.
        out.push_back({KeyActionKind::CaptureMacroKey});
        return out;
    }

    // 3. The first macro bound to this key and these modifiers.
    for (size_t i = 0; i < s.macros.size(); ++i) {
        const MacroKeyBinding& m = s.macros[i];
        // Modifiers must be equal, not merely present: a binding for F5 alone does not run on
        // Control+F5.
        if (m.virtualKey == static_cast<int32_t>(vk) && m.control == s.control && m.alt == s.alt &&
            m.shift == s.shift) {
            out.push_back({KeyActionKind::RunMacro, static_cast<int32_t>(i)});
            if (s.alt) out.push_back({KeyActionKind::DropSystemChar});
            return out;
        }
    }

    // 4. F1 alone: the context help.
    if (vk == qxp::VK_F1 && !s.control && !s.shift && !s.alt)
        out.push_back({s.contextHelpOpen ? KeyActionKind::RaiseContextHelp : KeyActionKind::OpenContextHelp});

    // 5. The focus gump takes the navigation keys; with no focus the chat input line may
    // take the key.
    if (s.focus != FocusKind::None) {
        if (IsNavigationKey(vk)) {
            // The offset keeps these keys apart from character codes: virtual key 0x25 arrives as
            // 0xE025, not as character 0x25.
            out.push_back({KeyActionKind::FocusGumpKey, static_cast<int32_t>(vk) + kFocusKeyBase});
            return out;
        }
    } else {
        // No return here: the closing action below is still needed for a key that the input window
        // declines.
        out.push_back({KeyActionKind::OfferToInputWindow});
    }

    // 6. Alt and F10 never open the system menu from the keyboard.
    out.push_back({vk == qxp::VK_MENU || vk == qxp::VK_F10 ? KeyActionKind::Swallow : KeyActionKind::Default});
    return out;
}

std::vector<KeyAction> RouteKeyUp(uint32_t vk, const KeyRouteState& s) {
    std::vector<KeyAction> out;
    // Peace is asked for only while war is expected, so a release after the mode has already ended
    // adds nothing.
    if (vk == qxp::VK_TAB && s.holdTabForCombat && s.inWorld && s.expectWar)
        out.push_back({KeyActionKind::RequestPeace});
    return out;
}

int32_t WalkDirectionOfCode(int32_t code) {
    static constexpr int32_t kDirections[8] = {7, 0, 1, 6, 2, 5, 4, 3};
    // The range test must come before the table lookup, which it limits to indexes 0..7. Code -1
    // reads index 0 and gives 7; code -4 reads index 3 and gives 6.
    if (code > -1 || code < -8) return -1;
    return kDirections[-code - 1];
}

std::vector<CharAction> RouteCharCode(int32_t code, const CharRouteState& s) {
    std::vector<CharAction> out;
    const bool hasFocus = s.focus != FocusKind::None;
    if (code == 9) {
        // Without a focus gump Tab gives an empty list and never reaches the input line as a
        // character.
        if (hasFocus) out.push_back({CharActionKind::FocusGumpKey, code});
        return out;
    }
    if (code == 27) {
        // A pending prompt outranks a pending target, which outranks the focus gump.
        if (s.promptPending)
            out.push_back({CharActionKind::AnswerPromptEmpty});
        else if (s.targeting)
            out.push_back({CharActionKind::CancelTarget});
        else if (hasFocus)
            out.push_back({CharActionKind::FocusGumpKey, code});
        // This stands outside the chain above, so one Escape can give two actions, such as
        // CancelTarget and then CancelHouseSelection.
        if (s.houseComponentsOpen) out.push_back({CharActionKind::CancelHouseSelection});
        return out;
    }
    const int32_t direction = WalkDirectionOfCode(code);
    if (direction >= 0) {
        out.push_back({CharActionKind::Walk, direction});
        return out;
    }
    if (hasFocus)
        out.push_back({CharActionKind::FocusGumpKey, code});
    else
        out.push_back({CharActionKind::InputWindowChar, code});
    return out;
}

std::vector<int32_t> PastedCharCodes(std::string_view text, FocusKind focus) {
    size_t limit = 1000;
    bool stopAtReturn = false;
    if (focus == FocusKind::None) {
        limit = 240;
        stopAtReturn = true;
    } else if (focus == FocusKind::InputControl) {
        limit = 80;
        stopAtReturn = true;
    }
    std::vector<int32_t> codes;
    for (char c : text) {
        if (codes.size() >= limit) break;
        if (c == '\0') break;
        if (c == '\r' && stopAtReturn) break;
        // The unsigned cast matters where char is signed: byte 0xFF must become 255, because -1
        // would be a walk code to RouteCharCode.
        codes.push_back(static_cast<unsigned char>(c));
    }
    return codes;
}

int32_t AcceleratorCommand(uint32_t vk, bool control, bool shift, bool alt) {
    // Letter keys have their capital letter as virtual key, so 'F' matches whatever the state of
    // Shift; Shift is tested separately.
    if (vk == 'F' && control && shift && !alt) return 40143;
    if (vk == qxp::VK_RETURN && alt && !control && !shift) return 40089;
    if (vk == 'Z' && control && !shift && !alt) return 40114;
    if (vk == 'Z' && alt && !control && !shift) return 40117;
    return 0;
}
