// Text input controls: typing, limits, editing keys, number fields, password masking, the
// notices to the parent and the player pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/journal_lines.h"
#include "support/control_fixture.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "gumps/gump_input.h"
#include "support/fake_clock.h"
#include "world/targeting.h"

namespace {

using gumptest::AddParent;
using gumptest::ControlLayer;
using gumptest::RecordingParent;

// Exercises the text input control with no real keyboard or window: each test builds controls on a
// parent that logs the notices it receives, feeds them key codes or mouse calls, then checks text,
// caret, value, pixels and log. The layer is constructed with the fixture, before SetUp hangs the
// parent on it. Adding a control also focuses it, so the newest one holds the focus until a test
// moves it. The last tests follow a player pick through the application's shared targeting state.
struct InputTest : ::testing::Test {
    ControlLayer layer;
    RecordingParent* parent = nullptr;
    void SetUp() override { parent = AddParent(50, 50, 300, 100); }

    // The maximum counts characters in a text field but is the largest allowed value in a number
    // field.
    CInputControlGump* Add(InputControlMode mode, int32_t maximum, int32_t width = 200) {
        auto* c = new CInputControlGump(10, 10, parent, width, 20, mode, maximum, 1, 0, true, false, false);
        CGumpManager::AddGump(c, parent, 1);
        CGumpManager::SetFocus(c);
        return c;
    }
    static void Type(CGump* c, const std::string& keys) {
        // The cast keeps a char above 0x7F from being sign-extended into a code outside the 8-bit
        // range.
        for (char k : keys) c->HandleKey(uint8_t(k));
    }
    size_t Changes() const { return parent->Count("changed"); }
};

TEST_F(InputTest, TypingInsertsAtTheCaretUpToTheMaximum) {
    CInputControlGump* c = Add(kInputText, 5);
    Type(c, "abc");
    // Editing keys are 0xE000 plus the Windows virtual key code. Left takes the caret from 3 to 2,
    // so X lands between b and c and the caret ends at 3.
    c->HandleKey(0xE025);  // Left
    Type(c, "X");
    EXPECT_STREQ(c->GetText(), "abXc");
    EXPECT_EQ(c->caret, 3);
    Type(c, "Y");
    EXPECT_STREQ(c->GetText(), "abXYc");
    const size_t before = Changes();
    Type(c, "Z");
    EXPECT_STREQ(c->GetText(), "abXYc") << "full: refused";
    EXPECT_EQ(Changes(), before) << "and no notice";
    c->HandleKey(0xE024);  // Home
    EXPECT_EQ(c->caret, 0);
    c->HandleKey(0xE023);  // End
    EXPECT_EQ(c->caret, 5);
}

TEST_F(InputTest, MaximumAboveTheBufferIsHeldToTheBuffer) {
    CInputControlGump* c = Add(kInputText, 100000, 5000);
    // The field's own limit of 100000 cannot stop these 300 keys, so the buffer size has to.
    for (int i = 0; i < 300; ++i) c->HandleKey('a');
    EXPECT_EQ(c->TextLength(), CInputControlGump::kMaxText);
    // Text handed in by a creator (pasted or received) is cut the same way.
    const std::string longText(500, 'q');
    c->SetText(longText.c_str());
    EXPECT_EQ(c->TextLength(), CInputControlGump::kMaxText);
    CInputControlGump* d = Add(kInputText, 8);
    d->SetText("0123456789abc");
    EXPECT_STREQ(d->GetText(), "01234567");
    EXPECT_EQ(d->caret, 8);
}

TEST_F(InputTest, KeysOutsideTheFontAndFiltersAreRefused) {
    CInputControlGump* c = Add(kInputText, 20);
    // The code must be refused whole: cut to its low byte it would be 0x3A, a colon.
    c->HandleKey(0x263A);  // a UTF-16 unit beyond 8 bits
    c->HandleKey(0xE099);  // an unknown navigation key
    c->HandleKey(1);
    EXPECT_STREQ(c->GetText(), "");
    c->alphanumericOnly = true;
    Type(c, "a-1 B!");
    EXPECT_STREQ(c->GetText(), "a1B");
    // The stricter filter goes off first, since it would refuse the space, dot, apostrophe and
    // hyphen that the name filter lets through. Filters act on new keys only, so "a1B" stays and
    // just # is dropped.
    c->alphanumericOnly = false;
    c->nameCharactersOnly = true;
    Type(c, " x.'-9#");
    EXPECT_STREQ(c->GetText(), "a1B x.'-9");
    c->readOnly = true;
    Type(c, "z");
    c->HandleKey(8);
    EXPECT_STREQ(c->GetText(), "a1B x.'-9") << "read-only takes no keys";
}

// Notices do not strictly follow changes: Backspace at caret 0 sends one while text remains, but
// Backspace on empty text and Delete at the end send none.
TEST_F(InputTest, BackspaceAndDelete) {
    CInputControlGump* c = Add(kInputText, 20);
    Type(c, "abcd");
    c->HandleKey(8);
    EXPECT_STREQ(c->GetText(), "abc");
    c->HandleKey(0xE024);
    size_t before = Changes();
    c->HandleKey(8);  // at caret 0: nothing removed, still a notice
    EXPECT_STREQ(c->GetText(), "abc");
    EXPECT_EQ(Changes(), before + 1);
    c->HandleKey(0xE02E);  // Delete removes the character after the caret
    EXPECT_STREQ(c->GetText(), "bc");
    EXPECT_EQ(c->caret, 0);
    c->HandleKey(0xE023);
    before = Changes();
    c->HandleKey(0xE02E);  // at the end: nothing at all
    EXPECT_EQ(Changes(), before);
    c->SetText("");
    // Counted after SetText, so the check holds whether or not SetText itself sends a notice.
    before = Changes();
    c->HandleKey(8);
    EXPECT_EQ(Changes(), before) << "empty text: no notice";
}

TEST_F(InputTest, NumberFieldKeepsToItsMaximum) {
    CInputControlGump* c = Add(kInputNumber, 500);
    EXPECT_EQ(c->caret, 1);
    // The x is skipped and each digit appends to the value: 5, 50, 500. A value equal to the
    // maximum is accepted.
    Type(c, "5x00");
    EXPECT_EQ(c->numberValue, 500u);
    // A digit that would pass the maximum is dropped; the value is not clamped.
    Type(c, "0");
    EXPECT_EQ(c->numberValue, 500u) << "5000 is above the maximum";
    c->HandleKey(8);
    EXPECT_EQ(c->numberValue, 50u);
    // Two Deletes bring 50 to 0 without Home first, where a text field with its caret at the end
    // would not change.
    c->HandleKey(0xE02E);
    c->HandleKey(0xE02E);
    EXPECT_EQ(c->numberValue, 0u);
    const size_t before = Changes();
    c->HandleKey(8);
    EXPECT_EQ(Changes(), before);
    // A large maximum: no overflow past it.
    CInputControlGump* big = Add(kInputNumber, 0x7fffffff);
    // Nine digits fit. The tenth would make 9999999999, which wraps in 32 bits to 1410065407,
    // below the maximum, so a check made after the wrap would wrongly accept it.
    Type(big, "99999999999");
    EXPECT_EQ(big->numberValue, 999999999u);
}

TEST_F(InputTest, KeepWithinWidthTakesTheLastCharacterBack) {
    CInputControlGump* c = Add(kInputText, 100, 40);
    c->keepWithinWidth = true;
    const size_t before = Changes();
    // Forty keys stay under the limit of 100 characters, so only the width can stop the text from
    // growing.
    for (int i = 0; i < 40; ++i) c->HandleKey('W');
    // The kept text must leave room for a trailing underscore as well, inside the width less 6
    // pixels.
    std::string probe = std::string(c->GetText()) + "_";
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(1, probe.c_str(), &w, &h, &top);
    EXPECT_LT(w, 40 - 6);
    const int32_t kept = c->TextLength();
    // Guards the width check above, which a field that kept nothing would also pass.
    EXPECT_GT(kept, 0);
    // Every kept character and every taken-back one told the parent once.
    EXPECT_EQ(Changes(), before + size_t(40));
    EXPECT_EQ(c->scrollStart, 0);
}

TEST_F(InputTest, TabEnterEscapeGoToTheParent) {
    CInputControlGump* c = Add(kInputNumber, 10);
    c->HandleKey(9);
    c->HandleKey(13);
    c->HandleKey(27);
    // The log may hold earlier notices, so only its last three are read; with fewer, the unsigned
    // subtraction below would wrap.
    ASSERT_GE(parent->log.size(), 3u);
    EXPECT_EQ(parent->log[parent->log.size() - 3], "tab");
    EXPECT_EQ(parent->log[parent->log.size() - 2], "enter");
    EXPECT_EQ(parent->log.back(), "escape");
}

TEST_F(InputTest, PasswordShowsStarsAndPlacesTheCaretByThem) {
    CInputControlGump* plain = Add(kInputText, 20);
    Type(plain, "abc");
    CInputControlGump* secret = Add(kInputText, 20);
    secret->password = true;
    Type(secret, "abc");
    // The face of the password field equals that of a plain field holding "***".
    CInputControlGump* stars = Add(kInputText, 20);
    stars->SetText("***");
    // Each field is focused before it is painted because the caret shows only with the focus. Both
    // carets stand after the third character, so the pictures match only if the caret is placed by
    // the width of the stars, not of "abc".
    CGumpManager::SetFocus(secret);
    secret->Redraw();
    const std::vector<uint16_t> a(PixelBlockPixels(secret->frames[0]), PixelBlockPixels(secret->frames[0]) + 200 * 20);
    CGumpManager::SetFocus(stars);
    stars->Redraw();
    const std::vector<uint16_t> b(PixelBlockPixels(stars->frames[0]), PixelBlockPixels(stars->frames[0]) + 200 * 20);
    EXPECT_EQ(a, b);
    CGumpManager::SetFocus(plain);
    plain->Redraw();
    const std::vector<uint16_t> c(PixelBlockPixels(plain->frames[0]), PixelBlockPixels(plain->frames[0]) + 200 * 20);
    EXPECT_NE(a, c);
    EXPECT_STREQ(secret->GetText(), "abc");
}

TEST_F(InputTest, LosingTheFocusRepaintsTheFieldWithoutItsCaret) {
    CInputControlGump* c = Add(kInputText, 20);
    Type(c, "abc");
    auto face = [&] {
        return std::vector<uint16_t>(PixelBlockPixels(c->frames[0]), PixelBlockPixels(c->frames[0]) + 200 * 20);
    };
    c->Redraw();
    const std::vector<uint16_t> focused = face();
    CGumpManager::KillFocus();
    // Taken before any explicit Redraw, so it shows what losing the focus painted by itself.
    const std::vector<uint16_t> afterKill = face();
    c->Redraw();  // what the field looks like without the focus
    EXPECT_NE(focused, afterKill) << "the caret went with the focus";
    EXPECT_EQ(afterKill, face());
}

TEST_F(InputTest, ClickFocusesAndPlacesTheCaretAndDoubleClickCounts) {
    qxtest::FakeClock clock;
    CInputControlGump* c = Add(kInputText, 20);
    c->SetText("abcdef");
    // Adding the control focused it; dropping the focus makes the click prove that it brings it
    // back.
    CGumpManager::KillFocus();
    c->OnLButtonDown(1, 5);
    EXPECT_EQ(CGumpManager::GetFocusGump(), c);
    EXPECT_EQ(c->caret, 0);
    EXPECT_EQ(parent->log.back(), "clicked");
    c->OnLButtonUp(1, 5);
    // A press beyond the text puts the caret after the last character. It still pairs with the
    // first press although it is far away, since the fake clock has not moved.
    c->OnLButtonDown(500, 5);
    EXPECT_EQ(c->caret, 6);
    c->OnLButtonUp(500, 5);
    EXPECT_EQ(parent->log.back(), "released") << "the second press made a double click";
    c->OnLButtonDown(1, 5);
    // One past the system's double-click time; the idle call then comes before the next press,
    // which must count as a first click.
    clock.advance(GetDoubleClickTime() + 1);
    c->HandleMouseIdle();
    c->OnLButtonDown(1, 5);
    EXPECT_EQ(c->clickCount, 1) << "too late for a double click";
}

TEST_F(InputTest, PlayerPickFillsTheControlFromAMobile) {
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player;
    CInputControlGump* c = Add(kInputNumber, 0x7fffffff);
    c->playerPick = true;
    // Two presses and a release are the double click that starts the pick.
    c->OnLButtonDown(5, 5);
    c->OnLButtonDown(5, 5);
    c->OnLButtonUp(5, 5);
    EXPECT_EQ(PendingPickControl, c);
    // The application's one targeting state carries the pick.
    EXPECT_TRUE(Targeting::Active());
    EXPECT_EQ(Targeting::Request().kind, 2u);
    ASSERT_EQ(Targeting::Receiver(), &InputControlTargetPicked);
    EXPECT_EQ(MouseManager::GetRequestedCursor(), MouseManager::kPlainPointer) << "outside the world";

    auto* mobile = new CMobile(0x1234, 400, 0);
    Targeting::Pick(mobile);
    EXPECT_EQ(c->numberValue, 0x1234u);
    EXPECT_STREQ(c->GetText(), "(mobile)");
    EXPECT_FALSE(Targeting::Active());
    const auto messages = sent.All();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (std::vector<uint8_t>{0x98, 0, 7, 0, 0, 0x12, 0x34}));

    // Targeting is started again and the receiver called directly, so its refusal of an item can
    // be seen to end targeting too.
    Targeting::Begin();
    CDynamicObj item(0x40000001, 0x0e00, 0);
    InputControlTargetPicked(&item);
    EXPECT_TRUE(qxtest::JournalHas("Not a mobile."));
    EXPECT_FALSE(Targeting::Active());
    EXPECT_EQ(sent.All().size(), 1u) << "no name request for an item";
    delete mobile;
    delete c;
    EXPECT_EQ(PendingPickControl, nullptr);
}

TEST_F(InputTest, APickAnsweredAfterItsControlClosedFillsNoControlBuiltInItsPlace) {
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player;
    CInputControlGump* c = Add(kInputNumber, 0x7fffffff);
    c->playerPick = true;
    c->OnLButtonDown(5, 5);
    c->OnLButtonDown(5, 5);
    c->OnLButtonUp(5, 5);
    ASSERT_EQ(PendingPickControl, c);
    ASSERT_TRUE(Targeting::Active());

    // The control's window closes while the target cursor is up, and another control is built
    // in its freed block before the player picks.
    const CGump* closed = c;
    delete c;
    CInputControlGump* newer = Add(kInputNumber, 0x7fffffff);
    // Without the same address the test would prove nothing: the danger is a stale pointer that
    // now matches a live control.
    ASSERT_EQ(static_cast<const CGump*>(newer), closed) << "the window pool hands the same block back";
    EXPECT_EQ(PendingPickControl, nullptr);

    auto* mobile = new CMobile(0x1234, 400, 0);
    Targeting::Pick(mobile);
    EXPECT_EQ(newer->numberValue, 0u);
    EXPECT_STRNE(newer->GetText(), "(mobile)");
    EXPECT_FALSE(Targeting::Active());
    EXPECT_TRUE(sent.All().empty()) << "no name request for a pick nobody waits for";
    delete mobile;
}

// A selected framed field is lifted half-way to white inside its frame's corner inset, every
// pixel from its unselected picture; the frame's edge keeps its pixels.
TEST_F(InputTest, ASelectedFramedFieldIsLiftedInsideItsFrame) {
    struct Case {
        int32_t w, h;
    };
    const Case cases[] = {{120, 24}, {7, 5}, {2, 2}};
    for (const Case& k : cases) {
        auto* c = new CFramedInputControlGump(10, 40, parent, k.w, k.h, kInputText, 20, 1, 0, true, false, false);
        CGumpManager::AddGump(c, parent, 1);
        const size_t n = size_t(k.w) * size_t(k.h);
        auto face = [&] {
            return std::vector<uint16_t>(PixelBlockPixels(c->frames[0]), PixelBlockPixels(c->frames[0]) + n);
        };
        c->Redraw();
        const std::vector<uint16_t> plain = face();
        c->highlight = true;
        // The expected picture below does not use this hue: the lift goes toward white.
        c->highlightHue = 0x35;
        c->Redraw();
        const std::vector<uint16_t> lifted = face();

        int32_t cw = 0, ch = 0;
        GetGumpArtSize(3000, cw, ch);
        // The inset is at least 1 and at most half the side. At 7 x 5 the largest insets, 3 and 2,
        // still leave one pixel; at 2 x 2 both are 1 and nothing is inside. Sides under 2 would
        // break clamp, whose upper bound would fall below 1.
        const int32_t insetX = std::clamp(cw, 1, k.w / 2), insetY = std::clamp(ch, 1, k.h / 2);
        const bool is565 = PixelFormat::Is565();
        // The mask clears bits that the shift pushes into the neighbouring channel. In 565, white
        // 0xffff halves to 0x7bef and adding half white gives 0xf7de; black gives 0x7bef. No
        // channel can carry into the next.
        const uint16_t mask = is565 ? uint16_t(0xf7de >> 1) : uint16_t(PixelFormat::kHalfMask >> 1);
        const uint16_t halfWhite = is565 ? uint16_t(0x7bef) : PixelFormat::kHalfMaskShifted;
        size_t wrong = 0, inside = 0;
        for (int32_t y = 0; y < k.h; ++y)
            for (int32_t x = 0; x < k.w; ++x) {
                const size_t i = size_t(y) * size_t(k.w) + size_t(x);
                const bool in = x >= insetX && x < k.w - insetX && y >= insetY && y < k.h - insetY;
                inside += in ? 1 : 0;
                const uint16_t want = in ? uint16_t(((plain[i] >> 1) & mask) + halfWhite) : plain[i];
                wrong += lifted[i] != want ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0u) << k.w << " x " << k.h;
        // A 2 x 2 field has no inside, so there the comparison requires every pixel to stay
        // unchanged.
        if (k.w > 2 && k.h > 2) {
            EXPECT_GT(inside, 0u) << k.w << " x " << k.h;
        }
        delete c;
    }
}

}  // namespace
