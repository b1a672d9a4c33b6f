// Where keys, characters and pasted text go: Tab and war mode, the macro editor's key field,
// macro keys (and the Alt character they leave behind), F1, the focus gump's navigation
// keys, the chat input line, Escape's priorities, the walk codes and the paste limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_routing.h"
#include "platform/events.h"
#include "platform/keys.h"

namespace {

using K = KeyActionKind;
using C = CharActionKind;

// A braced list cannot stand alone in EXPECT_EQ: the preprocessor splits macro arguments at commas
// outside parentheses, and no type can be deduced from the braces. Wrapped in this call, it
// becomes one argument of a comparable vector type.
std::vector<KeyAction> Acts(std::initializer_list<KeyAction> a) { return a; }
std::vector<CharAction> Chars(std::initializer_list<CharAction> a) { return a; }

// Only the world flag and the two war settings are set; focus, modifiers and macros keep their
// defaults, so nothing else competes for the key.
KeyRouteState InWorld(bool holdTab, bool expectWar) {
    KeyRouteState s;
    s.inWorld = true;
    s.holdTabForCombat = holdTab;
    s.expectWar = expectWar;
    return s;
}

// One row is checked for press and release against the same state: the release does not see what
// the press asked for. That is why "hold, at peace" expects nothing on release, expectWar being
// still false there.
struct TabCase {
    const char* name;
    bool inWorld;
    bool holdTab;
    bool expectWar;
    bool repeat;
    std::vector<KeyAction> keyDown;
    std::vector<KeyAction> keyUp;
};

TEST(KeyRouting, TabAndWarModeMatrix) {
    const TabCase cases[] = {
        {"hold, at peace: war on press, nothing on release",
         true,
         true,
         false,
         false,
         {{K::RequestWar}, {K::OfferToInputWindow}, {K::Default}},
         {}},
        {"hold, at war: nothing on press, peace on release",
         true,
         true,
         true,
         false,
         {{K::OfferToInputWindow}, {K::Default}},
         {{K::RequestPeace}}},
        {"hold, auto-repeat at peace still requests war",
         true,
         true,
         false,
         true,
         {{K::RequestWar}, {K::OfferToInputWindow}, {K::Default}},
         {}},
        {"toggle: a fresh press toggles",
         true,
         false,
         false,
         false,
         {{K::ToggleWar}, {K::OfferToInputWindow}, {K::Default}},
         {}},
        {"toggle: at war a fresh press toggles too",
         true,
         false,
         true,
         false,
         {{K::ToggleWar}, {K::OfferToInputWindow}, {K::Default}},
         {}},
        {"toggle: an auto-repeat does not toggle again",
         true,
         false,
         false,
         true,
         {{K::OfferToInputWindow}, {K::Default}},
         {}},
        {"outside the world Tab is an ordinary key",
         false,
         true,
         true,
         false,
         {{K::OfferToInputWindow}, {K::Default}},
         {}},
        {"outside the world no toggle either", false, false, false, false, {{K::OfferToInputWindow}, {K::Default}}, {}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyRouteState s;
        s.inWorld = c.inWorld;
        s.holdTabForCombat = c.holdTab;
        s.expectWar = c.expectWar;
        // The repeat flag travels in the data word of the key-down only; RouteKeyUp takes no such
        // word. It matters in toggle mode, where it suppresses ToggleWar, while in hold mode a
        // repeat still gives RequestWar.
        const int64_t data = c.repeat ? qxp::kKeyPreviousBit : 0;
        // Vectors compare in order, so this also fixes the sequence: the war request comes before
        // the offer to the input window, and the default handling is last.
        EXPECT_EQ(RouteKeyDown(qxp::VK_TAB, data, s), c.keyDown);
        EXPECT_EQ(RouteKeyUp(qxp::VK_TAB, s), c.keyUp);
    }
}

TEST(KeyRouting, HoldTabPressReleasePressBeforeTheServerAnswers) {
    // At war: the press asks nothing; the release asks for peace; the pending request now
    // says peace, so pressing again before the server confirms asks for war.
    EXPECT_EQ(RouteKeyDown(qxp::VK_TAB, 0, InWorld(true, true)).front(), (KeyAction{K::OfferToInputWindow}));
    // Releasing asks for peace because expectWar is true, although the press before it asked for
    // nothing.
    EXPECT_EQ(RouteKeyUp(qxp::VK_TAB, InWorld(true, true)), Acts({{K::RequestPeace}}));
    // The state is passed in by hand: expectWar is false here to stand for the peace request made
    // by the release above.
    EXPECT_EQ(RouteKeyDown(qxp::VK_TAB, 0, InWorld(true, false)).front(), (KeyAction{K::RequestWar}));
}

// A release counts only for Tab in hold mode with war expected. The first check changes the key,
// the second the mode, and either is enough to leave the list empty.
TEST(KeyRouting, OtherKeysReleasedDoNothing) {
    EXPECT_TRUE(RouteKeyUp('A', InWorld(true, true)).empty());
    EXPECT_TRUE(RouteKeyUp(qxp::VK_TAB, InWorld(false, true)).empty());
}

TEST(KeyRouting, TheMacroEditorKeyFieldTakesEveryKeyAfterTheWarCheck) {
    KeyRouteState s = InWorld(false, false);
    s.focus = FocusKind::MacroKeyField;
    // 'A' is bound to a macro so that the check shows the key field winning over it:
    // CaptureMacroKey comes out and no RunMacro.
    const MacroKeyBinding macros[] = {{'A', false, false, false}};
    s.macros = macros;
    EXPECT_EQ(RouteKeyDown('A', 0, s), Acts({{K::CaptureMacroKey}}));
    // Tab still toggles war, and only then is it captured. The capture ends the list, so neither
    // the input window nor the default handling sees the key.
    EXPECT_EQ(RouteKeyDown(qxp::VK_TAB, 0, s), Acts({{K::ToggleWar}, {K::CaptureMacroKey}}));
}

TEST(KeyRouting, TheFirstMacroWithTheSameKeyAndModifiersRuns) {
    const MacroKeyBinding macros[] = {
        {'A', true, false, false},   // Ctrl+A
        {'A', false, false, false},  // A
        {'A', false, false, false},  // A again: never reached
        {'B', false, true, false},   // Alt+B
    };
    KeyRouteState s;
    s.macros = macros;
    // The number in RunMacro is the index in the list. Entry 0 needs Control, so entry 1 is the
    // first match, and entry 2 is shadowed by it.
    EXPECT_EQ(RouteKeyDown('A', 0, s), Acts({{K::RunMacro, 1}}));
    s.control = true;
    EXPECT_EQ(RouteKeyDown('A', 0, s), Acts({{K::RunMacro, 0}}));
    s.shift = true;  // Ctrl+Shift+A matches nothing
    EXPECT_EQ(RouteKeyDown('A', 0, s), Acts({{K::OfferToInputWindow}, {K::Default}}));
    // The reset clears Control and Shift but empties the macro list too, so the list has to be set
    // again before the Alt+B check.
    s = KeyRouteState{};
    s.macros = macros;
    s.alt = true;
    // With Alt held the system character that follows is dropped.
    EXPECT_EQ(RouteKeyDown('B', qxp::kKeyAltBit, s), Acts({{K::RunMacro, 3}, {K::DropSystemChar}}));
}

TEST(KeyRouting, F1AloneShowsTheContextHelpAndTheKeyGoesOn) {
    KeyRouteState s;
    EXPECT_EQ(RouteKeyDown(qxp::VK_F1, 0, s), Acts({{K::OpenContextHelp}, {K::OfferToInputWindow}, {K::Default}}));
    // This flag alone decides between opening the help and raising the one already open; in both
    // cases the key goes on down the ordinary path.
    s.contextHelpOpen = true;
    EXPECT_EQ(RouteKeyDown(qxp::VK_F1, 0, s), Acts({{K::RaiseContextHelp}, {K::OfferToInputWindow}, {K::Default}}));
    s.shift = true;
    EXPECT_EQ(RouteKeyDown(qxp::VK_F1, 0, s), Acts({{K::OfferToInputWindow}, {K::Default}}));
}

TEST(KeyRouting, TheFocusGumpTakesTheNavigationKeysOnly) {
    KeyRouteState s;
    s.focus = FocusKind::Other;
    // Each of these keys must give exactly one action, with no default handling after it. The
    // added 0xE000 keeps key codes apart from characters: the Win32 up arrow, 0x26, is also '&',
    // and goes out as 0xE026.
    for (int vk : {qxp::VK_PRIOR, qxp::VK_NEXT, qxp::VK_END, qxp::VK_HOME, qxp::VK_LEFT, qxp::VK_UP, qxp::VK_RIGHT,
                   qxp::VK_DOWN, qxp::VK_INSERT, qxp::VK_DELETE}) {
        SCOPED_TRACE(vk);
        EXPECT_EQ(RouteKeyDown(vk, 0, s), Acts({{K::FocusGumpKey, vk + 0xE000}}));
    }
    // Other keys reach the focus gump as characters; the key message goes to the default.
    EXPECT_EQ(RouteKeyDown('Q', 0, s), Acts({{K::Default}}));
    // Without a focus gump the chat input line is asked first.
    s.focus = FocusKind::None;
    EXPECT_EQ(RouteKeyDown(qxp::VK_UP, 0, s), Acts({{K::OfferToInputWindow}, {K::Default}}));
}

// Swallow stands where Default would be, because the default window procedure reacts to a lone Alt
// or F10 by activating the menu. A focus gump removes the offer to the input line but not the
// swallowing.
TEST(KeyRouting, AltAndF10NeverOpenTheSystemMenu) {
    KeyRouteState s;
    EXPECT_EQ(RouteKeyDown(qxp::VK_MENU, 0, s), Acts({{K::OfferToInputWindow}, {K::Swallow}}));
    EXPECT_EQ(RouteKeyDown(qxp::VK_F10, 0, s), Acts({{K::OfferToInputWindow}, {K::Swallow}}));
    s.focus = FocusKind::Other;
    EXPECT_EQ(RouteKeyDown(qxp::VK_F10, 0, s), Acts({{K::Swallow}}));
}

// The state's braces hold, in order, the focus, a waiting prompt, a waiting target and a house
// selection.
struct EscapeCase {
    const char* name;
    CharRouteState state;
    std::vector<CharAction> expected;
};

// Prompt, target and focus gump exclude one another in that order, so at most one of them takes
// Escape. A house selection is not part of that ranking: it adds its own action after the winner,
// as in prompt plus selection, which gives two.
TEST(CharRouting, EscapePriorities) {
    const EscapeCase cases[] = {
        {"a prompt outranks a target", {FocusKind::Other, true, true, false}, {{C::AnswerPromptEmpty}}},
        {"a target outranks the focus gump", {FocusKind::Other, false, true, false}, {{C::CancelTarget}}},
        {"the focus gump", {FocusKind::Other, false, false, false}, {{C::FocusGumpKey, 27}}},
        {"nothing to take it", {FocusKind::None, false, false, false}, {}},
        {"house design: prompt and selection",
         {FocusKind::None, true, false, true},
         {{C::AnswerPromptEmpty}, {C::CancelHouseSelection}}},
        {"house design: target and selection",
         {FocusKind::None, false, true, true},
         {{C::CancelTarget}, {C::CancelHouseSelection}}},
        {"house design: focus gump and selection",
         {FocusKind::Other, false, false, true},
         {{C::FocusGumpKey, 27}, {C::CancelHouseSelection}}},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 27 is the character code of Escape, and the focus gump receives it unchanged.
        EXPECT_EQ(RouteCharCode(27, c.state), c.expected);
    }
}

TEST(CharRouting, WalkCodesMapToDirections) {
    // Indexed by -code - 1: code -1 gives entry 0, direction 7; code -2 gives direction 0; code -8
    // gives entry 7, direction 3.
    const int32_t expected[8] = {7, 0, 1, 6, 2, 5, 4, 3};
    CharRouteState s;
    s.focus = FocusKind::Other;  // walking does not depend on the focus
    for (int code = -1; code >= -8; --code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(WalkDirectionOfCode(code), expected[-code - 1]);
        EXPECT_EQ(RouteCharCode(code, s), Chars({{C::Walk, expected[-code - 1]}}));
    }
    // The answer for anything outside -1 to -8 is -1, since 0 is itself a valid direction.
    EXPECT_EQ(WalkDirectionOfCode(0), -1);
    EXPECT_EQ(WalkDirectionOfCode(-9), -1);
    EXPECT_EQ(WalkDirectionOfCode(5), -1);
}

TEST(CharRouting, TabAndCharactersByFocus) {
    CharRouteState none;
    CharRouteState focused;
    focused.focus = FocusKind::InputControl;
    // With no focus gump Tab is dropped, not typed into the chat line.
    EXPECT_TRUE(RouteCharCode(9, none).empty());
    EXPECT_EQ(RouteCharCode(9, focused), Chars({{C::FocusGumpKey, 9}}));
    EXPECT_EQ(RouteCharCode('x', none), Chars({{C::InputWindowChar, 'x'}}));
    EXPECT_EQ(RouteCharCode(0x263A, none), Chars({{C::InputWindowChar, 0x263A}}));  // a UTF-16 unit
    EXPECT_EQ(RouteCharCode('x', focused), Chars({{C::FocusGumpKey, 'x'}}));
    // -9 lies just past the walk codes, so it is routed like any other character.
    EXPECT_EQ(RouteCharCode(-9, none), Chars({{C::InputWindowChar, -9}}));
}

TEST(Paste, LimitsByFocus) {
    // 300 characters exceed the limits of 240 and 80 but not that of 1000, which is why the last
    // check needs a longer text.
    const std::string text(300, 'a');
    EXPECT_EQ(PastedCharCodes(text, FocusKind::None).size(), 240u);
    EXPECT_EQ(PastedCharCodes(text, FocusKind::InputControl).size(), 80u);
    EXPECT_EQ(PastedCharCodes(text, FocusKind::Other).size(), 300u);
    EXPECT_EQ(PastedCharCodes(std::string(1500, 'a'), FocusKind::Other).size(), 1000u);
}

// For the chat line and an input control the paste stops at the first carriage return, so "\n" and
// "cd" are lost with it. Another focus gump gets all six codes, line break included.
TEST(Paste, CarriageReturnsEndTheLineOnlyForLineTargets) {
    const std::string text = "ab\r\ncd";
    EXPECT_EQ(PastedCharCodes(text, FocusKind::None), (std::vector<int32_t>{'a', 'b'}));
    EXPECT_EQ(PastedCharCodes(text, FocusKind::InputControl), (std::vector<int32_t>{'a', 'b'}));
    EXPECT_EQ(PastedCharCodes(text, FocusKind::Other), (std::vector<int32_t>{'a', 'b', '\r', '\n', 'c', 'd'}));
}

// Where char is signed, 0xff would widen to -1, which is a walk code, and 0xe9 to -23. The bytes
// must therefore pass through an unsigned type first.
TEST(Paste, BytesAreUnsignedCodes) {
    const std::string text = "\xe9\xff";
    EXPECT_EQ(PastedCharCodes(text, FocusKind::None), (std::vector<int32_t>{0xe9, 0xff}));
}

// A result of 0 means no command. An extra modifier fails just as a missing one does: 'Z' has one
// command for each of two modifiers, yet both held together match neither.
TEST(Accelerators, ModifiersMustMatchExactly) {
    EXPECT_EQ(AcceleratorCommand('F', true, true, false), 40143);
    EXPECT_EQ(AcceleratorCommand('F', true, false, false), 0);
    EXPECT_EQ(AcceleratorCommand(qxp::VK_RETURN, false, false, true), 40089);
    EXPECT_EQ(AcceleratorCommand(qxp::VK_RETURN, false, false, false), 0);
    EXPECT_EQ(AcceleratorCommand('Z', true, false, false), 40114);
    EXPECT_EQ(AcceleratorCommand('Z', false, false, true), 40117);
    EXPECT_EQ(AcceleratorCommand('Z', true, false, true), 0);
}

}  // namespace
