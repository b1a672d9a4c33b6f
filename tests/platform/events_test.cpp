// The message queue and the translation of raw input into messages, without a window.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/fake_clock.h"

namespace {

using qxp::KeyAction;
using qxp::KeyMapping;
using qxp::KeyModifiers;
using qxp::Message;

// Empties the queue by taking messages until none is left. Taking a message also brings KeyState
// up to date with it, so several tests call this for that effect alone and ignore the result.
std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (qxp::PeekMessage(m)) out.push_back(m);
    return out;
}

// Input state is process-wide; each test starts from nothing.
class EventsTest : public testing::Test {
protected:
    void SetUp() override {
        qxp::ClearMessageQueue();
        qxp::ResetInputState();
        // TearDown does not restore this setting, so a test that turns double clicks on relies on
        // the next SetUp to turn them off again.
        qxp::SetDoubleClickMessages(qxp::DoubleClicks::Off);
    }
    void TearDown() override {
        qxp::ClearMessageQueue();
        qxp::ResetInputState();
    }

    static void Press(KeyMapping key, KeyModifiers mods = {}) { qxp::TranslateKey(key, KeyAction::Press, mods); }
    static void Release(KeyMapping key, KeyModifiers mods = {}) { qxp::TranslateKey(key, KeyAction::Release, mods); }

    // The values are virtual key, scan code and extended flag. Left and right keys share one
    // virtual key: the Shift keys differ by scan code, while Control and Alt differ by the
    // extended flag, as kLAlt and kRAlt do with the same 0x38.
    static constexpr KeyMapping kA{'A', 0x1E, false};
    static constexpr KeyMapping kX{'X', 0x2D, false};
    static constexpr KeyMapping kLCtrl{qxp::VK_CONTROL, 0x1D, false};
    static constexpr KeyMapping kRShift{qxp::VK_SHIFT, 0x36, false};
    static constexpr KeyMapping kLAlt{qxp::VK_MENU, 0x38, false};
    static constexpr KeyMapping kRAlt{qxp::VK_MENU, 0x38, true};
    static constexpr KeyMapping kEnter{qxp::VK_RETURN, 0x1C, false};
    static constexpr KeyMapping kF10{qxp::VK_F10, 0x44, false};
};

TEST_F(EventsTest, PostedMessagesComeOutInOrder) {
    qxp::PostMessage(qxp::WM_USER + 1, 10, -1);
    qxp::PostMessage(qxp::WM_USER + 2, 20, -2);
    // The quit is posted between ordinary messages and must come out third of four. It keeps its
    // place in the queue instead of waiting for the queue to empty, and the message behind it is
    // still delivered.
    qxp::PostQuitMessage(3);
    qxp::PostMessage(qxp::WM_USER + 3, 30, -3);
    const auto m = Drain();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].message, qxp::WM_USER + 1);
    EXPECT_EQ(m[0].wParam, 10u);
    EXPECT_EQ(m[0].lParam, -1);
    EXPECT_EQ(m[1].message, qxp::WM_USER + 2);
    EXPECT_EQ(m[2].message, qxp::WM_QUIT);
    EXPECT_EQ(m[2].wParam, 3u);
    EXPECT_EQ(m[3].message, qxp::WM_USER + 3);
}

TEST_F(EventsTest, MessagesCarryTheTickTheyWereQueuedAt) {
    qxtest::FakeClock clock(5000);
    qxp::PostMessage(qxp::WM_USER);
    // The clock moves while the first message is still queued. A stamp set on removal instead of
    // on posting would make both times 5007.
    clock.advance(7);
    qxp::PostMessage(qxp::WM_USER);
    const auto m = Drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].time, 5000u);
    EXPECT_EQ(m[1].time, 5007u);
}

TEST_F(EventsTest, WaitReturnsAMessagePostedFromAnotherThread) {
    std::thread poster([] { qxp::PostMessage(qxp::WM_USER + 7, 1, 2); });
    Message m;
    // Bounded: the poster runs at once; the limit only keeps a broken wake from hanging.
    const bool got = qxp::WaitMessage(m, 10000);
    // Joined before the assertion: a failing ASSERT returns from the test at once, and destroying
    // a thread that is still joinable ends the whole process.
    poster.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(m.message, qxp::WM_USER + 7);
}

TEST_F(EventsTest, WaitGivesUpWhenNothingArrives) {
    qxtest::FakeClock frozen;  // the wait must not depend on the injectable clock moving
    Message m;
    EXPECT_FALSE(qxp::WaitMessage(m, 5));
    // A limit of zero is a plain poll: with an empty queue it reports failure like an expired
    // wait.
    EXPECT_FALSE(qxp::WaitMessage(m, 0));
}

TEST_F(EventsTest, KeyPressAndReleaseCarryScanCodeAndTransitionBits) {
    Press(kA);
    // A repeat arrives as another WM_KEYDOWN, not as a message of its own; only lParam tells it
    // from the first press.
    qxp::TranslateKey(kA, KeyAction::Repeat, {});
    Release(kA);
    const auto m = Drain();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].message, qxp::WM_KEYDOWN);
    EXPECT_EQ(m[0].wParam, 'A');
    // The low word is the repeat count, 1, and the scan code 0x1E sits from bit 16 up. No high
    // bits are set because the key was up before.
    EXPECT_EQ(m[0].lParam, 0x001E0001);
    EXPECT_EQ(m[1].message, qxp::WM_KEYDOWN);
    EXPECT_TRUE(qxp::KeyIsRepeat(m[1].lParam));
    EXPECT_EQ(m[2].message, qxp::WM_KEYUP);
    // The same scan code and count as the press, plus the two top bits, 0xC0000000: the key was
    // down before, and it is now going up.
    EXPECT_EQ(m[2].lParam, 0xC01E0001);
}

TEST_F(EventsTest, KeysWhoseCharacterTextInputLacksGetOne) {
    struct Case {
        KeyMapping key;
        bool ctrl;
        uint64_t ch;
    };
    // Control with a letter gives the letter's place in the alphabet, so A yields 1 and Z yields
    // 26. Both Enter keys yield 13, whatever the extended flag.
    const Case cases[] = {
        {{qxp::VK_BACK, 0x0E, false}, false, 8},
        {{qxp::VK_TAB, 0x0F, false}, false, 9},
        {kEnter, false, 13},
        {{qxp::VK_RETURN, 0x1C, true}, false, 13},
        {{qxp::VK_ESCAPE, 0x01, false}, false, 27},
        {kA, true, 1},
        {{'Z', 0x2C, false}, true, 26},
    };
    for (const Case& c : cases) {
        qxp::ClearMessageQueue();
        qxp::ResetInputState();
        if (c.ctrl) Press(kLCtrl);
        Press(c.key);
        // The character follows the key-down that caused it, so it is the last message. Control
        // cases hold one more message in front, its own key-down, which is why the size is only
        // checked from below.
        const auto m = Drain();
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m.back().message, qxp::WM_CHAR) << "vk " << int(c.key.vk);
        EXPECT_EQ(m.back().wParam, c.ch) << "vk " << int(c.key.vk);
    }
    // A plain letter's character comes from the text input, not from the key.
    qxp::ResetInputState();
    // The reset above matters: the last case left Control held, and with it this press would
    // produce a control character as well.
    Press(kA);
    const auto m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, qxp::WM_KEYDOWN);
}

TEST_F(EventsTest, AltMakesSystemKeysAndCharacters) {
    Press(kLAlt);
    Press(kX);
    Press(kEnter);
    // The modifiers passed here are empty, so the text turns into WM_SYSCHAR because of the Alt
    // press tracked earlier.
    ASSERT_TRUE(qxp::TranslateText("x", {}));
    Release(kX);
    Release(kLAlt);
    const auto m = Drain();
    // Enter makes its own character, so index 3 is its WM_SYSCHAR with 13, right after its
    // key-down, and the typed x follows at index 4. Letting go of Alt itself is still a system
    // message.
    const uint32_t expected[] = {qxp::WM_SYSKEYDOWN, qxp::WM_SYSKEYDOWN, qxp::WM_SYSKEYDOWN, qxp::WM_SYSCHAR,
                                 qxp::WM_SYSCHAR,    qxp::WM_SYSKEYUP,   qxp::WM_SYSKEYUP};
    ASSERT_EQ(m.size(), std::size(expected));
    for (size_t i = 0; i < m.size(); ++i) EXPECT_EQ(m[i].message, expected[i]) << i;
    EXPECT_NE(m[1].lParam & qxp::kKeyAltBit, 0);
    EXPECT_EQ(m[3].wParam, 13u);
}

TEST_F(EventsTest, AltWithControlAndAltGraphStayPlain) {
    Press(kLCtrl);
    Press(kLAlt);
    // Control went down first, so even the key-down of Alt is expected to be a plain one, along
    // with that of X.
    Press(kX);
    for (const Message& m : Drain()) EXPECT_EQ(m.message, qxp::WM_KEYDOWN) << "Control with Alt";
    KeyModifiers altGr;
    altGr.altGr = true;
    // Control and Alt are still held from the first half. Left down, they would make the keys
    // below plain by themselves, and the AltGr flag would not be what is tested.
    qxp::ResetInputState();
    qxp::ClearMessageQueue();
    Press(kRAlt, altGr);
    Press({'Q', 0x10, false}, altGr);
    ASSERT_TRUE(qxp::TranslateText("@", altGr));
    const auto m = Drain();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].message, qxp::WM_KEYDOWN);
    EXPECT_EQ(m[1].message, qxp::WM_KEYDOWN);
    EXPECT_EQ(m[2].message, qxp::WM_CHAR);
    EXPECT_EQ(m[2].wParam, u'@');
}

TEST_F(EventsTest, F10IsASystemKey) {
    // No Alt is held here; the key alone is enough for the system messages.
    Press(kF10);
    Release(kF10);
    const auto m = Drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].message, qxp::WM_SYSKEYDOWN);
    EXPECT_EQ(m[1].message, qxp::WM_SYSKEYUP);
}

TEST_F(EventsTest, TextBecomesUtf16UnitsWithSurrogatePairs) {
    // Characters of one, two, three and four UTF-8 bytes, ten bytes in all, become five units. The
    // last is U+1F600: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give 0xD83D and lower
    // ten bits 0x200 give 0xDE00.
    ASSERT_TRUE(qxp::TranslateText("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {}));
    const auto m = Drain();
    const uint64_t units[] = {0x61, 0xE9, 0x20AC, 0xD83D, 0xDE00};
    ASSERT_EQ(m.size(), std::size(units));
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].message, qxp::WM_CHAR);
        EXPECT_EQ(m[i].wParam, units[i]) << i;
    }
}

TEST_F(EventsTest, MalformedUtf8IsDroppedWhole) {
    const char* cases[] = {
        "a\xC0\x80",         // overlong NUL
        "\xE0\x80\xAF",      // overlong slash
        "\xED\xA0\x80",      // a surrogate encoded as a character
        "ok\xE2\x82",        // cut short
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xF8\x88\x80\x80\x80",
        "\x80",    // a lone continuation byte
        "a\xC3(",  // continuation missing
    };
    for (const char* text : cases) {
        EXPECT_FALSE(qxp::TranslateText(text, {})) << text;
        // Some cases start with good characters, such as the ok before a sequence cut short. Those
        // must not be queued either, so nothing may be posted until the whole text has been
        // decoded.
        EXPECT_TRUE(Drain().empty()) << text;
    }
}

TEST_F(EventsTest, Utf16RoundTripsAndRefusesUnpairedSurrogates) {
    std::string utf8;
    ASSERT_TRUE(qxp::Utf16ToUtf8(u"\u00e9\U0001F600", utf8));
    EXPECT_EQ(utf8, "\xC3\xA9\xF0\x9F\x98\x80");
    std::u16string back;
    ASSERT_TRUE(qxp::Utf8ToUtf16(utf8, back));
    EXPECT_EQ(back, u"\u00e9\U0001F600");
    // The arrays are passed as bare pointers, so each ends in a zero. In the last one that
    // terminator directly follows the high half and must not be taken for its partner.
    const char16_t highAlone[] = {0xD83D, u'x', 0};
    const char16_t lowAlone[] = {0xDE00, 0};
    const char16_t highAtEnd[] = {u'x', 0xD83D, 0};
    for (const char16_t* bad : {highAlone, lowAlone, highAtEnd}) {
        EXPECT_FALSE(qxp::Utf16ToUtf8(bad, utf8));
        // The string still holds the earlier good result when the loop starts, so this also shows
        // that a refusal clears the output.
        EXPECT_TRUE(utf8.empty());
    }
}

TEST_F(EventsTest, KeyStateFollowsTakenMessagesAsyncStateFollowsInput) {
    Press(kRShift);
    // Not yet taken: the async state knows, the message-time state does not.
    EXPECT_LT(qxp::AsyncKeyState(qxp::VK_SHIFT), 0);
    // Held keys give a negative value. The checks test the sign and not equality with zero,
    // because the low toggle bit may be set while the key is up.
    EXPECT_LT(qxp::AsyncKeyState(qxp::VK_RSHIFT), 0);
    EXPECT_GE(qxp::KeyState(qxp::VK_SHIFT), 0);
    // Taking the key-down is what moves the press into the state that KeyState reads.
    Drain();
    EXPECT_LT(qxp::KeyState(qxp::VK_SHIFT), 0);
    EXPECT_LT(qxp::KeyState(qxp::VK_RSHIFT), 0);
    // The general Shift code is down through the right key only, and the left one must not be
    // reported with it.
    EXPECT_GE(qxp::KeyState(qxp::VK_LSHIFT), 0);
    Release(kRShift);
    Drain();
    EXPECT_GE(qxp::KeyState(qxp::VK_SHIFT), 0);
    EXPECT_GE(qxp::AsyncKeyState(qxp::VK_SHIFT), 0);
    // The right Control is the extended one.
    Press({qxp::VK_CONTROL, 0x1D, true});
    Drain();
    EXPECT_LT(qxp::KeyState(qxp::VK_RCONTROL), 0);
    EXPECT_GE(qxp::KeyState(qxp::VK_LCONTROL), 0);
    EXPECT_LT(qxp::KeyState(qxp::VK_CONTROL), 0);
    // Out-of-range codes are simply up.
    EXPECT_EQ(qxp::KeyState(0), 0);
    EXPECT_EQ(qxp::KeyState(300), 0);
    EXPECT_EQ(qxp::AsyncKeyState(-5), 0);
}

TEST_F(EventsTest, TogglesFlipOnFreshPressesAndLocksFollowTheSystem) {
    Press(kA);
    Release(kA);
    Drain();
    EXPECT_EQ(qxp::KeyState('A') & qxp::kKeyToggledBit, 1);
    Press(kA);
    // The bit was 1 after the first press, and this press with its repeat must bring it to 0. If
    // the repeat flipped it too, it would be back at 1.
    qxp::TranslateKey(kA, KeyAction::Repeat, {});
    Release(kA);
    Drain();
    EXPECT_EQ(qxp::KeyState('A') & qxp::kKeyToggledBit, 0);
    KeyModifiers caps;
    caps.capsLock = true;
    Press({qxp::VK_CAPITAL, 0x3A, false}, caps);
    Drain();
    EXPECT_EQ(qxp::KeyState(qxp::VK_CAPITAL) & qxp::kKeyToggledBit, 1);
}

TEST_F(EventsTest, LosingFocusReleasesKeysAndButtons) {
    Press(kA);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, true, 1, 1);
    Drain();
    qxp::TranslateActivate(false);
    const auto m = Drain();
    // The held key and button are released in the tracked state alone: no WM_KEYUP or WM_LBUTTONUP
    // is queued, only the activation message.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, qxp::WM_ACTIVATE);
    EXPECT_EQ(m[0].wParam, qxp::WA_INACTIVE);
    EXPECT_GE(qxp::KeyState('A'), 0);
    EXPECT_GE(qxp::AsyncKeyState(qxp::VK_LBUTTON), 0);
    qxp::TranslateMouseMove(2, 2);
    EXPECT_EQ(Drain().at(0).wParam, 0u) << "no button is held any more";
}

TEST_F(EventsTest, MouseMessagesCarryClientPositionAndFlags) {
    Press(kLCtrl);
    // Takes the Control key-down out of the queue so that the indices below count mouse messages
    // only; Control itself stays held.
    Drain();
    qxp::TranslateMouseMove(-5, 700);
    qxp::TranslateMouseButton(qxp::MouseButton::Right, true, 10, 20);
    qxp::TranslateMouseMove(11, 21);
    qxp::TranslateMouseButton(qxp::MouseButton::Right, false, 12, 22);
    qxp::TranslateMouseWheel(-2, 12, 22);
    const auto m = Drain();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].message, qxp::WM_MOUSEMOVE);
    // A position outside the client area can be negative and has to come back out of lParam with
    // its sign.
    EXPECT_EQ(qxp::LParamX(m[0].lParam), -5);
    EXPECT_EQ(qxp::LParamY(m[0].lParam), 700);
    EXPECT_EQ(m[0].wParam, qxp::MK_CONTROL);
    EXPECT_EQ(m[1].message, qxp::WM_RBUTTONDOWN);
    // A button-down already includes its own button in the flags, and the button-up below no
    // longer does: the flags describe the state after the event.
    EXPECT_EQ(m[1].wParam, qxp::MK_CONTROL | qxp::MK_RBUTTON);
    EXPECT_EQ(m[2].wParam, qxp::MK_CONTROL | qxp::MK_RBUTTON);
    EXPECT_EQ(m[3].message, qxp::WM_RBUTTONUP);
    EXPECT_EQ(m[3].wParam, qxp::MK_CONTROL);
    EXPECT_EQ(m[4].message, qxp::WM_MOUSEWHEEL);
    EXPECT_EQ(qxp::WheelDelta(m[4].wParam), -2 * qxp::kWheelDelta);
    // The wheel message shares wParam between the turn and the flags, so the low word is masked
    // out before comparing.
    EXPECT_EQ(m[4].wParam & 0xffff, qxp::MK_CONTROL);
    int x = 0, y = 0;
    qxp::CursorClientPosition(x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 22);
}

TEST_F(EventsTest, DoubleClicksOnlyWhenAskedForWithinTimeAndDistance) {
    qxtest::FakeClock clock(100);
    auto click = [](int x, int y) {
        qxp::TranslateMouseButton(qxp::MouseButton::Left, true, x, y);
        qxp::TranslateMouseButton(qxp::MouseButton::Left, false, x, y);
    };
    // Drops the releases and keeps every other code, so a double click shows up in the list in
    // place of a plain press.
    auto downs = [] {
        std::vector<uint32_t> codes;
        for (const Message& m : Drain())
            if (m.message != qxp::WM_LBUTTONUP) codes.push_back(m.message);
        return codes;
    };
    click(5, 5);
    click(5, 5);
    EXPECT_EQ(downs(), (std::vector<uint32_t>{qxp::WM_LBUTTONDOWN, qxp::WM_LBUTTONDOWN}));

    qxp::SetDoubleClickMessages(qxp::DoubleClicks::On);
    // Sets the first press under the new setting apart from the two before it, as it is expected
    // to count as a first press.
    clock.advance(1000);
    click(5, 5);
    clock.advance(qxp::DoubleClickTime());
    click(7, 3);  // at the time limit, within two pixels
    clock.advance(10);
    click(7, 3);  // a third press starts afresh
    // One tick more than the gap accepted above, at the same spot. The press before was a fresh
    // first one, so time alone rules out a pair.
    clock.advance(qxp::DoubleClickTime() + 1);
    click(7, 3);  // too late
    clock.advance(10);
    // Soon enough after the last press, so distance alone decides: from 7 to 10 is three pixels,
    // while the accepted pair moved two on each axis.
    click(10, 3);  // too far
    EXPECT_EQ(downs(), (std::vector<uint32_t>{qxp::WM_LBUTTONDOWN, qxp::WM_LBUTTONDBLCLK, qxp::WM_LBUTTONDOWN,
                                              qxp::WM_LBUTTONDOWN, qxp::WM_LBUTTONDOWN}));
}

TEST_F(EventsTest, UnknownKeysAreDropped) {
    // A virtual key of zero means the key has no mapping; having a scan code does not save it.
    Press(KeyMapping{0, 0x70, false});
    EXPECT_TRUE(Drain().empty());
}

TEST(KeyNames, ScanCodesAndVirtualKeysHaveNames) {
    struct Case {
        int scan;
        bool extended;
        int vk;
        const char* name;
    };
    // The extended flag separates keys that share a scan code: 0x48 is Num 8 or Up, and 0x45 is
    // Pause or, when extended, Num Lock. A virtual key of -1 limits the case to the lookup by
    // lParam, as Num Enter has no virtual key of its own.
    const Case cases[] = {
        {0x1E, false, 'A', "A"},
        {0x0B, false, '0', "0"},
        {0x01, false, qxp::VK_ESCAPE, "Esc"},
        {0x1D, false, qxp::VK_CONTROL, "Ctrl"},
        {0x1D, true, qxp::VK_RCONTROL, "Right Ctrl"},
        {0x48, false, qxp::VK_NUMPAD8, "Num 8"},
        {0x48, true, qxp::VK_UP, "Up"},
        {0x49, true, qxp::VK_PRIOR, "Page Up"},
        {0x1C, true, -1, "Num Enter"},
        {0x45, true, qxp::VK_NUMLOCK, "Num Lock"},
        {0x45, false, qxp::VK_PAUSE, "Pause"},
        {0x58, false, qxp::VK_F12, "F12"},
        {0x37, false, qxp::VK_MULTIPLY, "Num *"},
        {0x39, false, qxp::VK_SPACE, "Space"},
    };
    for (const Case& c : cases) {
        // Builds what a key message would carry: repeat count 1 in the low word, the scan code
        // from bit 16, and the extended bit.
        const int64_t lParam = (int64_t{c.scan} << 16) | (c.extended ? qxp::kKeyExtendedBit : 0) | 1;
        EXPECT_EQ(qxp::KeyNameFromLParam(lParam), c.name);
        if (c.vk < 0) continue;
        EXPECT_EQ(qxp::KeyNameFromVirtualKey(c.vk), c.name);
        const qxp::ScanCode sc = qxp::ScanCodeFromVirtualKey(c.vk);
        EXPECT_EQ(sc.code, c.scan) << c.name;
        EXPECT_EQ(sc.extended, c.extended) << c.name;
    }
    EXPECT_EQ(qxp::KeyNameFromLParam(0), "");
    EXPECT_EQ(qxp::KeyNameFromLParam(int64_t{0x7F} << 16), "");
    EXPECT_EQ(qxp::KeyNameFromVirtualKey(0xFF), "");
    // A scan code of 0 is the answer for a virtual key that has none.
    EXPECT_EQ(qxp::ScanCodeFromVirtualKey(0xFF).code, 0);
}

}  // namespace
