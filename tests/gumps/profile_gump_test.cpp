// The profile window on the real gump layer, opened by the profile message as the network hands
// it over: whose profile may be edited, the editing keys and the length limit, the one update a
// changed own profile sends on closing, scrolling to the caret, and the messages that must be
// read safely (texts without terminators, overlong texts, a second answer for an open window).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/objmgr_fixture.h"
#include "support/gump_fixture.h"
#include "gumps/profile_gump.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "support/window_art.h"

namespace {

using namespace objmgrtest;

// Builds profile answers byte by byte, passes them to the message handler and works the resulting
// window through clicks, keys and thumb moves. The fixture records outgoing messages for the whole
// test, so an update is looked for after the window has closed, which is when it is sent. Typing
// needs a click first, because keys change nothing until editing has begun. Most tests delete
// their window themselves, since an answer for a serial whose window is still open does not
// replace its text.
constexpr uint32_t kOther = 0x00002000;

// A profile answer: serial, 8-bit title, two UTF-16 texts; each terminator optional.
std::vector<uint8_t> Answer(uint32_t serial, const std::string& title, const std::u16string& lower,
                            const std::u16string& body, bool terminated = true) {
    std::vector<uint8_t> m = {0xB8, 0, 0};
    // Serial and text go high byte first, unlike the length word, which is copied in below in the
    // machine's own order.
    auto u16 = [&](uint32_t v) {
        m.push_back(uint8_t(v >> 8));
        m.push_back(uint8_t(v));
    };
    u16(serial >> 16);
    u16(serial);
    for (char c : title) m.push_back(uint8_t(c));
    m.push_back(0);
    for (char16_t c : lower) u16(c);
    u16(0);
    for (char16_t c : body) u16(c);
    // Only the body can lack its terminator; the title and the lower text are ended by a zero in
    // either case.
    if (terminated) u16(0);
    // The length is known only now, so it replaces the two zero bytes left after the message id.
    const uint16_t n = uint16_t(m.size());
    std::memcpy(&m[1], &n, 2);
    return m;
}

// Narrows each UTF-16 unit to one char so that failures print readably; this is faithful only for
// ASCII text.
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class Profile : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        art.emplace();
    }
    void TearDown() override {
        // The base is torn down first, so the window art still exists while that happens.
        ObjMgrTest::TearDown();
        art.reset();
    }
    // Takes the body before the lower text, the reverse of Answer. The window is looked up by
    // serial, so the result may be one that was already open.
    static CProfileGump* Open(uint32_t serial, const std::u16string& body, const std::u16string& lower = u"") {
        const auto m = Answer(serial, "Lord Tester", lower, body);
        HandleCharacterProfile(m.data());
        return ProfileGumpOf(serial);
    }
    // A click that is not part of a double click.
    static void Click(CProfileGump* p) {
        p->OnLButtonDown(100, 150);
        p->OnLButtonUp(100, 150);
    }
    static void Type(CProfileGump* p, const std::u16string& keys) {
        for (char16_t k : keys) p->HandleKey(k);
    }
    std::vector<std::vector<uint8_t>> Updates() const {
        std::vector<std::vector<uint8_t>> out;
        // Updates carry the same id byte as the answers, so the first byte is enough to pick them
        // out.
        for (const auto& m : net.All())
            if (m[0] == 0xB8) out.push_back(m);
        return out;
    }

    gumptest::SentMessages net;
    std::optional<qxtest::WindowArt> art;
};

TEST_F(Profile, AnotherCharactersProfileIsShownButNeverEditedOrSent) {
    CProfileGump* p = Open(kOther, u"Their story", u"Their notes");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->Editable());
    EXPECT_EQ(N(p->Title()), "Lord Tester");
    EXPECT_EQ(N(p->Lower()), "Their notes");
    EXPECT_EQ(N(p->Body()), "Their story");
    EXPECT_EQ(p->x, 170);
    EXPECT_EQ(p->y, 90);
    EXPECT_EQ(p->height, 300);
    Click(p);
    EXPECT_FALSE(p->Editing());
    // The click did not start editing, so these keys must leave the body alone.
    Type(p, u"xyz");
    EXPECT_EQ(N(p->Body()), "Their story");
    // Closing is what would send an update, so the check only means something after this.
    delete p;
    EXPECT_TRUE(Updates().empty());
}

TEST_F(Profile, TheOwnProfileSendsOneUpdateWithTheWholeTextWhenChanged) {
    CProfileGump* p = Open(kPlayerSerial, u"Hello");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Editable());
    Click(p);
    ASSERT_TRUE(p->Editing());
    EXPECT_EQ(CGumpManager::GetFocusGump(), p);
    EXPECT_EQ(p->Caret(), 5) << "the caret starts at the end";
    Type(p, u" all");
    p->HandleKey(0xE024);  // Home
    // Home put the caret at 0, so these three characters land in front of "Hello all".
    Type(p, u"Oh\r");
    EXPECT_EQ(p->Body(), u"Oh\rHello all");
    delete p;
    const auto updates = Updates();
    ASSERT_EQ(updates.size(), 1u);
    const auto& m = updates[0];
    EXPECT_EQ(m[3], 1) << "the update form";
    EXPECT_EQ(Be32(m, 4), kPlayerSerial);
    EXPECT_EQ(Be16(m, 8), 1);
    EXPECT_EQ(Be16(m, 10), 12) << "characters";
    // A 12-byte head and 12 characters of two bytes each make 36 bytes, which leaves no room for a
    // terminator.
    ASSERT_EQ(m.size(), 12u + 24u);
    std::u16string sent;
    for (size_t i = 12; i < m.size(); i += 2) sent += char16_t(Be16(m, i));
    EXPECT_EQ(sent, u"Oh\rHello all");
}

TEST_F(Profile, AnUnchangedOwnProfileSendsNothing) {
    CProfileGump* p = Open(kPlayerSerial, u"Same");
    Click(p);
    // The backspace removes the x again. The text equals what arrived, so nothing is sent even
    // though keys were handled.
    Type(p, u"x\b");
    EXPECT_EQ(p->Body(), u"Same");
    // The right button closes the window, so there is no delete here.
    p->OnRButtonUp(5, 5);
    EXPECT_EQ(ProfileGumpOf(kPlayerSerial), nullptr);
    EXPECT_TRUE(Updates().empty());
}

TEST_F(Profile, EditingKeys) {
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;
        const char* body;
        int caret;
    };
    // The caret starts at 4, after "abcd". Two Lefts bring it to 2, where Delete removes the c and
    // the caret stays. Up then X gives "Xabcd"; Down moves to 5, and Y ends at 6.
    const std::vector<Case> cases = {
        {"Backspace at the end", {8}, "abc", 3},
        {"Left, Delete", {0xE025, 0xE025, 0xE02E}, "abd", 2},
        {"Home, Backspace does nothing", {0xE024, 8}, "abcd", 0},
        {"Up is Home, Down is End", {0xE026, 'X', 0xE028, 'Y'}, "XabcdY", 6},
        {"Right stops at the end", {0xE027, 'Z'}, "abcdZ", 5},
        {"Tab does nothing", {9}, "abcd", 4},
        {"a character without a glyph is refused", {0x0001, 0xE0FF}, "abcd", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProfileGump* p = Open(kPlayerSerial, u"abcd");
        Click(p);
        for (uint32_t k : c.keys) p->HandleKey(k);
        EXPECT_EQ(N(p->Body()), c.body);
        EXPECT_EQ(p->Caret(), c.caret);
        // Without this the next case would get the same window, still holding the edited text.
        delete p;
    }
}

TEST_F(Profile, EscapeAndLosingTheFocusEndEditing) {
    qxtest::FakeClock clock(5000);
    CProfileGump* p = Open(kPlayerSerial, u"abc");
    Click(p);
    p->HandleKey(27);
    EXPECT_FALSE(p->Editing());
    EXPECT_EQ(CGumpManager::GetFocusGump(), nullptr);
    Type(p, u"x");
    EXPECT_EQ(N(p->Body()), "abc") << "keys do nothing once editing ended";
    // Moves past the double-click time so that the next click counts as a new single click and not
    // as the second half of a pair.
    clock.advance(GetDoubleClickTime() + 1);
    p->HandleMouseIdle();
    Click(p);
    EXPECT_TRUE(p->Editing());
    CGumpManager::KillFocus();
    EXPECT_FALSE(p->Editing());
    delete p;
}

TEST_F(Profile, ABodyOf511CharactersTakesNoMore) {
    CProfileGump* p = Open(kPlayerSerial, std::u16string(510, u'a'));
    Click(p);
    // The b brings the body to 511 and the c is refused. The limit holds for typing; a received
    // body may be longer, up to 1023.
    Type(p, u"bc");
    EXPECT_EQ(p->Body().size(), 511u);
    EXPECT_EQ(p->Body().back(), u'b');
    p->HandleKey(13);
    EXPECT_EQ(p->Body().size(), 511u) << "nor a line break";
    delete p;
}

TEST_F(Profile, TheCaretIsScrolledIntoViewAndTheRedrawEnds) {
    std::u16string lines;
    for (int i = 0; i < 60; ++i) lines += u"line\r";
    CProfileGump* p = Open(kPlayerSerial, lines);
    EXPECT_EQ(p->ScrollOffset(), 0);
    EXPECT_GT(p->MaxScrollOffset(), 0);
    Click(p);
    EXPECT_GT(p->ScrollOffset(), 0) << "the caret at the end came into view";
    // Scrolling to the caret may call for a second pass, but the redraw must settle there and not
    // keep repeating.
    EXPECT_LE(p->LastRedrawPasses(), 2);
    p->HandleKey(0xE024);  // Home
    EXPECT_LE(p->LastRedrawPasses(), 2);
    // The thumb scrolls within the range.
    p->HandleThumbMove(0, 100, nullptr);
    EXPECT_EQ(p->ScrollOffset(), 0);
    // The thumb position is given out of a range of 100, so 100 means the very end.
    p->HandleThumbMove(100, 100, nullptr);
    EXPECT_EQ(p->ScrollOffset(), p->MaxScrollOffset());
    delete p;
}

TEST_F(Profile, ASecondAnswerLeavesTheOpenWindowAsItWas) {
    CProfileGump* p = Open(kOther, u"first");
    p->MoveTo(5000, 5000, true, false);
    // The result is not needed: p stays the window for this serial, and the loop below proves
    // there is no second one.
    Open(kOther, u"second");
    int windows = 0;
    // Adds one for each profile window among the siblings, from the front one on.
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) windows += g->IsProfileGump();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(N(p->Body()), "first");
    EXPECT_LT(p->x, 5000) << "kept on screen";
    delete p;
}

TEST_F(Profile, AnswersAreReadSafely) {
    // Texts without terminators end at the message's end.
    auto m = Answer(kOther, "T", u"lower", u"body without end", false);
    HandleCharacterProfile(m.data());
    CProfileGump* p = ProfileGumpOf(kOther);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(N(p->Body()), "body without end");
    delete p;
    // Overlong texts keep 1023 characters.
    m = Answer(kOther, std::string(3000, 't'), std::u16string(2000, u'l'), std::u16string(2000, u'b'));
    HandleCharacterProfile(m.data());
    p = ProfileGumpOf(kOther);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Title().size(), 1023u);
    EXPECT_EQ(p->Lower().size(), 1023u);
    EXPECT_EQ(p->Body().size(), 1023u);
    delete p;
    // Only a serial and a title's first bytes.
    std::vector<uint8_t> cut = {0xB8, 0, 0, 0, 0, 0x20, 0, 'a', 'b'};
    uint16_t n = uint16_t(cut.size());
    std::memcpy(&cut[1], &n, 2);
    HandleCharacterProfile(cut.data());
    p = ProfileGumpOf(kOther);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(N(p->Title()), "ab");
    EXPECT_TRUE(p->Body().empty());
    delete p;
    // No whole serial: dropped with a report.
    qxtest::ReportCapture reports;
    // Only two of the four serial bytes are present.
    std::vector<uint8_t> bad = {0xB8, 0, 0, 0, 0};
    n = uint16_t(bad.size());
    std::memcpy(&bad[1], &n, 2);
    HandleCharacterProfile(bad.data());
    EXPECT_TRUE(reports.contains("malformed"));
    EXPECT_EQ(ProfileGumpOf(0), nullptr);
}

}  // namespace
