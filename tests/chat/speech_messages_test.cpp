// The server's text messages: 8-bit speech 0x1C, UTF-16 speech 0xAE and the localized texts
// 0xC1 and 0xCC, routed by type, speaker, ignore list and death; malformed and unterminated
// messages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "chat_fixture.h"
#include "core/cliloc.h"
#include "core/language_manager.h"
#include "world/frame_driver.h"
#include "mkdata/write_language.h"
#include "app/handlers/general_info_handlers.h"
#include "net/packet_buffer.h"
#include "app/handlers/speech_handlers.h"
#include "world/obj_pools.h"
#include "gumps/container_gump.h"
#include "gumps/overhead_text.h"
#include "gumps/window_handles.h"

namespace {

using chattest::SpeechWorld;

// The three kinds of speaker: a mobile that SetUp creates, a serial with no object behind it, and
// all ones, which is the system itself.
constexpr uint32_t kGuard = 0x2002;
constexpr uint32_t kNobody = 0x3333;
constexpr uint32_t kSystem = 0xFFFFFFFF;

// A server message as a handler gets it: bytes 1-2 hold the length in host order.
class M {
public:
    explicit M(uint8_t id) { b_ = {id, 0, 0}; }
    // Keeps the low eight bits, which is why u16 and u32 can pass shifted values without masking
    // them.
    M& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    M& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    M& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // A fixed field: shorter text is filled up with zeros, longer text is cut. A text of exactly
    // the width gets no zero at all, which one of the tests below relies on.
    M& text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    M& bytes(const std::string& s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    M& wide(const std::u16string& s, bool bigEndian, bool terminated = true) {
        for (char16_t c : s) bigEndian ? u16(c) : u8(c & 0xFF).u8(c >> 8);
        if (terminated) u16(0);
        return *this;
    }
    // Call this after the last field, since the length is taken from the bytes added so far. The
    // pointer leads into this object's vector, so it holds only while the object lives and gets no
    // more fields.
    const uint8_t* data() {
        WriteHostWord(b_.data() + 1, static_cast<uint16_t>(b_.size()));
        return b_.data();
    }

private:
    std::vector<uint8_t> b_;
};

// The name starts at byte 14 and takes 30, so the text starts at byte 44 and ends with one zero.
M Ascii(uint32_t serial, uint8_t type, const std::string& name, const std::string& text) {
    M m(0x1C);
    m.u32(serial).u16(0x190).u8(type).u16(0x3B2).u16(3).text(name, 30).bytes(text).u8(0);
    return m;
}

// Like the 8-bit message, but a four-byte language field comes before the name. The name starts at
// byte 18 and the text at byte 48, as UTF-16 with the high byte first.
M Unicode(uint32_t serial, uint8_t type, const std::string& name, const std::u16string& text) {
    M m(0xAE);
    m.u32(serial).u16(0x190).u8(type).u16(0x3B2).u16(3).text("enu", 4).text(name, 30).wide(text, true);
    return m;
}

class SpeechMessages : public SpeechWorld {
protected:
    void SetUp() override {
        SpeechWorld::SetUp();
        guard = new CMobile(kGuard, 400, 0);  // the object manager keeps it
        const std::vector<uint8_t> cliloc = mkdata::BuildCliloc(mkdata::EnglishClilocTable());
        LanguageManager::clilocTable().load(cliloc.data(), cliloc.size(), "cliloc.enu");
    }
    void TearDown() override {
        // The table is shared by the whole program, so it is emptied here or it would still be
        // loaded for later tests.
        LanguageManager::clilocTable().clear();
        SpeechWorld::TearDown();
    }
    std::string Newest() const { return TextManager::Newest() ? qxtest::JournalText(*TextManager::Newest()) : ""; }

    CMobile* guard = nullptr;
};

TEST_F(SpeechMessages, AsciiSpeechIsRoutedByTypeAndSpeaker) {
    struct Case {
        uint32_t serial;
        uint8_t type;
        bool overGuard;       // a new text over the guard
        bool systemLine;      // a new system line
        const char* journal;  // the journal's newest line afterwards ("" = none added)
    };
    // Type 1 makes a system line even when the guard speaks. Type 6 labels an object with "You
    // see: ", types 5 and 11 are dropped, and a speaker who cannot be found gets a system line
    // without the name.
    const Case cases[] = {
        {kSystem, 1, false, true, "[System]: news"},
        {kGuard, 1, false, true, "Oren: news"},
        {kGuard, 0, true, false, "Oren: news"},
        {kGuard, 6, true, false, "You see: news"},
        {kNobody, 6, false, true, "news"},
        {kNobody, 0, false, true, "news"},
        {kGuard, 5, false, false, ""},
        {kGuard, 11, false, false, ""},
        {kGuard, 10, true, false, "Oren: news"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.serial) + " type " + std::to_string(c.type));
        TextManager::startup();
        // Texts over the guard and system lines pile up from case to case, so the counts before
        // are kept and growth is looked for. For the guard a count of three is also accepted where
        // a text is expected.
        const int overGuard = CountOverheadTexts(guard);
        const size_t system = BarkTexts(nullptr).size();
        M m = Ascii(c.serial, c.type, "Oren", "news");
        HandleAsciiSpeech(m.data());
        EXPECT_EQ(CountOverheadTexts(guard) > overGuard || (c.overGuard && CountOverheadTexts(guard) == 3),
                  c.overGuard);
        EXPECT_EQ(BarkTexts(nullptr).size() > system, c.systemLine);
        EXPECT_EQ(Newest(), c.journal);
    }
    // Type 10 is kept (tag 1); a type 7 line replaces every untagged text.
    M replace = Ascii(kGuard, 7, "Oren", "only");
    HandleAsciiSpeech(replace.data());
    EXPECT_EQ(BarkTexts(guard).front(), "only");
    // Starts below the new line and goes on to the oldest. What is still there must carry a tag,
    // as the type 10 text does.
    for (const CBarkGump* g = NewestTextOver(guard)->older; g; g = g->older) EXPECT_NE(g->GetTag(), 0u);
}

TEST_F(SpeechMessages, ServerTextIsNeverAFormat) {
    // Used as a printf format, these would fetch arguments that nobody passed, and %n would even
    // write through one. They must come out as plain characters.
    M m = Ascii(kSystem, 1, "%s%s%n", "%s%n%x");
    HandleAsciiSpeech(m.data());
    EXPECT_EQ(Newest(), "[System]: %s%n%x");
}

TEST_F(SpeechMessages, IgnoredSpeakersAndTheDeathFadeHearNothing) {
    ASSERT_TRUE(AddIgnoreEntry("Oren", kGuard));
    M a = Ascii(kGuard, 0, "Oren", "psst");
    HandleAsciiSpeech(a.data());
    M u = Unicode(kGuard, 0, "Oren", u"psst");
    HandleUnicodeSpeech(u.data());
    EXPECT_EQ(CountOverheadTexts(guard), 0);
    EXPECT_EQ(TextManager::LineCount(), 0);

    // During the death fade neither kind of speech is shown.
    GraphicManager::SetDeathFadeStep(5);
    M fadedAscii = Ascii(kSystem, 1, "", "during the fade");
    HandleAsciiSpeech(fadedAscii.data());
    M faded = Unicode(kSystem, 0, "", u"during the fade");
    HandleUnicodeSpeech(faded.data());
    EXPECT_EQ(TextManager::LineCount(), 0);
    GraphicManager::SetDeathFadeStep(0);

    // Once the fade is over the player hears again, though the body still carries the dead mark
    // (a resurrection never clears it).
    player->dead = 1;
    M after = Ascii(kSystem, 1, "", "after death");
    HandleAsciiSpeech(after.data());
    EXPECT_EQ(Newest(), "[System]: after death");
    player->dead = 0;
}

TEST_F(SpeechMessages, UnicodeSpeechIsRoutedByType) {
    struct Case {
        uint32_t serial;
        uint8_t type;
        const char* journal;
    };
    // The types do not mean the same here as in 8-bit speech: with the guard as speaker, types 1
    // and 10 are dropped, while 0x1C shows both. Type 7 stands last because it replaces the texts
    // piled up over the guard, which the count after the loop checks.
    const Case cases[] = {{kGuard, 0, "Oren: hi"}, {kGuard, 9, "Oren: hi"}, {kGuard, 6, "You see: hi"},
                          {kSystem, 6, "hi"},      {kNobody, 2, "hi"},      {kGuard, 1, ""},
                          {kGuard, 5, ""},         {kGuard, 10, ""},        {kGuard, 7, "Oren: hi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.serial) + " type " + std::to_string(c.type));
        TextManager::startup();
        M m = Unicode(c.serial, c.type, "Oren", u"hi");
        HandleUnicodeSpeech(m.data());
        EXPECT_EQ(Newest(), c.journal);
    }
    EXPECT_EQ(CountOverheadTexts(guard), 1) << "type 7 replaced the earlier texts";
}

TEST_F(SpeechMessages, TextsWithoutTheirZeroEndAtTheMessageEnd) {
    M m(0xAE);
    // The name is exactly 30 characters, so its field has no zero and a reader that looks for one
    // would run into the text.
    m.u32(kSystem).u16(0).u8(0).u16(0).u16(3).text("enu", 4).text("ThirtyCharacterNameWithoutZero", 30);
    m.wide(u"cut", true, false).u8(0x41);  // no terminator, and half a character
    HandleUnicodeSpeech(m.data());
    EXPECT_EQ(Newest(), "cut");

    M a(0x1C);
    a.u32(kSystem).u16(0).u8(1).u16(0).u16(3).text("x", 30).bytes("no zero");
    HandleAsciiSpeech(a.data());
    EXPECT_EQ(Newest(), "[System]: no zero");
}

TEST_F(SpeechMessages, MessagesTooShortForTheirFieldsAreDropped) {
    M shortAscii(0x1C);
    // The message ends inside the name: 14 bytes before it and 10 of its 30 make 24, while the
    // text would start at byte 44.
    shortAscii.u32(kSystem).u16(0).u8(1).u16(0).u16(3).text("abc", 10);
    HandleAsciiSpeech(shortAscii.data());
    M shortUnicode(0xAE);
    shortUnicode.u32(kSystem).u16(0);
    HandleUnicodeSpeech(shortUnicode.data());
    M shortLocalized(0xCC);
    shortLocalized.u32(kSystem).u16(0).u8(0).u16(0).u16(3).u32(mkdata::kGreetingCliloc);
    HandleLocalizedAffixMessage(shortLocalized.data());
    EXPECT_EQ(TextManager::LineCount(), 0);
}

TEST_F(SpeechMessages, LongSpeechIsCutAtItsLimit) {
    M m = Unicode(kSystem, 0, "", std::u16string(3000, u'a'));
    Speech::SpeechRecord r;
    // The decoder is called directly, as the record shows the length before the text is laid out
    // for display. Too long a text is cut but still counts as decoded.
    ASSERT_TRUE(Speech::DecodeUnicodeSpeech(m.data(), r));
    EXPECT_EQ(r.wide.size(), Speech::kMaxSpeechUnits);
}

TEST_F(SpeechMessages, LocalizedArgumentsComeInOppositeByteOrders) {
    M c1(0xC1);
    c1.u32(kSystem).u16(0).u8(0).u16(0x59).u16(3).u32(mkdata::kGreetingCliloc).text("System", 30);
    // 0xC1 carries its arguments low byte first and 0xCC, below, high byte first. Reading either
    // one the other way would not give the same greeting. A tab separates the arguments.
    c1.wide(u"Tessa\tLakeshire", false);
    HandleLocalizedMessage(c1.data());
    const std::string fromC1 = Newest();
    EXPECT_EQ(fromC1, "Welcome, Tessa, to Lakeshire!");

    M cc(0xCC);
    cc.u32(kSystem).u16(0).u8(0).u16(0x59).u16(3).u32(mkdata::kGreetingCliloc).u8(4).text("System", 30);
    cc.bytes("").u8(0).wide(u"Tessa\tLakeshire", true);
    HandleLocalizedAffixMessage(cc.data());
    EXPECT_EQ(Newest(), fromC1);
}

TEST_F(SpeechMessages, AffixFlagsPlaceTheAffixAndChooseTheSpeaker) {
    struct Case {
        uint8_t flags;
        const char* journal;
        bool overGuard;
    };
    // Bit 0 puts the affix in front and bit 1 takes the text away from the speaker and drops the
    // name, so 3 does both. Bit 2 alone changes nothing, but with bit 1, as in 6, the message is
    // not shown.
    const Case cases[] = {{0, "Oren: Mind the gate, Tessa (sternly)", true},
                          {1, "Oren:  (sternly)Mind the gate, Tessa", true},
                          {2, "Mind the gate, Tessa (sternly)", false},
                          {3, " (sternly)Mind the gate, Tessa", false},
                          {4, "Oren: Mind the gate, Tessa (sternly)", true},
                          {5, "Oren:  (sternly)Mind the gate, Tessa", true},
                          {6, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        TextManager::startup();
        // Cleared too, so that the count at the end is exactly 1 or 0 for this case alone.
        DeleteOverheadTexts(guard);
        M m(0xCC);
        m.u32(kGuard).u16(0x190).u8(0).u16(0x22).u16(3).u32(mkdata::kWarningCliloc).u8(c.flags).text("Oren", 30);
        m.bytes(" (sternly)").u8(0).wide(u"Tessa", true);
        HandleLocalizedAffixMessage(m.data());
        EXPECT_EQ(Newest(), c.journal);
        EXPECT_EQ(CountOverheadTexts(guard), c.overGuard ? 1 : 0);
    }
}

TEST_F(SpeechMessages, PartyMessagesFillTheTableAndShowMembersLines) {
    M list(0xBF);
    list.u16(6).u8(1).u8(2).u32(chattest::kPlayer).u32(0x7777);
    HandleGeneralInfo(list.data());
    EXPECT_TRUE(Party::InParty());
    EXPECT_TRUE(Party::Get().leader) << "the player is listed first";
    // The list carries serials only, so a member is called this until a name is set.
    EXPECT_STREQ(Party::Get().members[1].name, "<Not Online>");
    EXPECT_EQ(server.WithId(0x34).size(), 2u) << "each member's status is asked for";
    Party::SetMemberName(0x7777, "Wren");

    M said(0xBF);
    said.u16(6).u8(4).u32(0x7777).wide(u"hello all", true);
    HandleGeneralInfo(said.data());
    EXPECT_EQ(Newest(), "[Wren]: hello all");
    M stranger(0xBF);
    stranger.u16(6).u8(4).u32(0x5555).wide(u"who am I", true);
    HandleGeneralInfo(stranger.data());
    EXPECT_EQ(Newest(), "who am I") << "a sender outside the table is shown without a name";

    M left(0xBF);
    // No one remains (count 0) and the serial that leaves is the player's own, so the party ends
    // for this client.
    left.u16(6).u8(2).u8(0).u32(chattest::kPlayer);
    HandleGeneralInfo(left.data());
    EXPECT_FALSE(Party::InParty());

    M invite(0xBF);
    invite.u16(6).u8(7).u32(0x7777);
    HandleGeneralInfo(invite.data());
    EXPECT_EQ(Party::Get().invitePending, 1);
    EXPECT_EQ(Party::Get().inviteLeader, 0x7777u);
}

TEST_F(SpeechMessages, AnObjectsOverheadLocalizedTextHasItsArgumentsOnItsSecondLine) {
    struct Case {
        const char* what;
        std::function<void(M&)> tail;
        const char* second;  // "" = no second line
    };
    // An entry is a text number and a 16-bit value: 3 is added after the text and 0xFFFF adds
    // nothing, giving "[Ping: 3/Loss]". 0xFFFFFFFD brings a length and the crafter's name, where
    // length 0 gives no second line. 0xFFFFFFFC puts "[Unidentified]" in place of the entries, and
    // 0xFFFFFFFF ends the list.
    const Case cases[] = {
        {"plain", [](M& m) { m.u32(0xFFFFFFFF); }, ""},
        {"arguments", [](M& m) { m.u32(1044577).u16(3).u32(1044578).u16(0xFFFF).u32(0xFFFFFFFF); }, "[Ping: 3/Loss]"},
        {"extra text", [](M& m) { m.u32(0xFFFFFFFD).u16(4).bytes("Tess").u32(0xFFFFFFFF); }, "Crafted by Tess "},
        {"hidden", [](M& m) { m.u32(1044577).u16(3).u32(0xFFFFFFFC); }, "[Unidentified]"},
        {"crafter and arguments",
         [](M& m) { m.u32(0xFFFFFFFD).u16(4).bytes("Tess").u32(1044577).u16(3).u32(0xFFFFFFFF); },
         "Crafted by Tess [Ping: 3]"},
        {"crafter of a hidden item", [](M& m) { m.u32(0xFFFFFFFD).u16(4).bytes("Tess").u32(0xFFFFFFFC); },
         "Crafted by Tess [Unidentified]"},
        {"an empty crafter name", [](M& m) { m.u32(0xFFFFFFFD).u16(0).u32(0xFFFFFFFF); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextManager::startup();
        M m(0xBF);
        m.u16(16).u32(kGuard).u32(mkdata::kWarningCliloc);
        c.tail(m);
        HandleGeneralInfo(m.data());
        const std::vector<std::string> lines = qxtest::JournalLines();
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0], "Mind the gate, ~1_NAME~");
        EXPECT_EQ(lines.size() > 1 ? lines[1] : "", c.second);
        EXPECT_EQ(TextManager::Newest()->hue, 1153u);
        ASSERT_NE(guard->overheadTexts, nullptr);
        EXPECT_TRUE(NewestTextOver(guard)->IsOverheadClilocGump());
        EXPECT_TRUE(IsBarkClickable(NewestTextOver(guard)));
    }
    // Seven messages were sent and one text is left: a new localized text takes the place of the
    // old one.
    EXPECT_EQ(CountOverheadTexts(guard), 1) << "one localized text per object";
}

TEST_F(SpeechMessages, AnItemsLocalizedTextInAContainerHangsAtTheLastClickInItsWindowOrIsOnlyJournaled) {
    auto* pack = new CContainerObj(0x40000010, 0x0E75, 0);
    CDynamicObj* coin = NewDynamicObj(0x40000011, 0x0EED, 0);
    coin->container = pack;
    auto told = [&] {
        M m(0xBF);
        m.u16(16).u32(0x40000011).u32(mkdata::kWarningCliloc).u32(0xFFFFFFFD).u16(4).bytes("Tess").u32(0xFFFFFFFF);
        HandleGeneralInfo(m.data());
    };

    // The pack's window is closed: the lines reach the journal and nothing is shown.
    TextManager::startup();
    told();
    EXPECT_EQ(qxtest::JournalLines(), (std::vector<std::string>{"Mind the gate, ~1_NAME~", "Crafted by Tess "}));
    CGumpManager::UpdateBarks();
    EXPECT_EQ(coin->overheadTexts, nullptr);
    bool anyShown = false;
    // The coin's list being empty is not enough: a text could still stand on the screen without
    // belonging to it, so the gumps are searched from the front one on.
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        anyShown |= g->IsOverheadClilocGump() && g->visible;
    EXPECT_FALSE(anyShown) << "no text stands anywhere on the screen";

    // Open: the text stands centred above the point last pressed in the window, as a label does.
    auto* window = new CContainerGump(120, 80, nullptr, pack, 1, 180, 150, CContainerGump::kDefaultKind);
    CGumpManager::AddGump(window, nullptr, 1);
    // In the window's coordinates, which makes 120 + 40 = 160 and 80 + 55 = 135 on the screen.
    window->OnLButtonDown(40, 55);
    window->OnLButtonUp(40, 55);
    told();
    ASSERT_NE(coin->overheadTexts, nullptr);
    CBarkGump* text = NewestTextOver(coin);
    ASSERT_TRUE(text->IsOverheadClilocGump());
    EXPECT_TRUE(text->visible);
    EXPECT_TRUE(text->overContainer);
    EXPECT_EQ(text->anchorX, 160);
    EXPECT_EQ(text->anchorY, 135);
    EXPECT_EQ(text->x, 160 - text->width / 2);
    EXPECT_EQ(text->y, 135 - text->height);

    coin->container = nullptr;
    coin->Release();
    delete pack;  // its window goes with it
}

TEST_F(SpeechMessages, ObsceneWordsAreMaskedWhileTheFilterIsOn) {
    ASSERT_TRUE(AddObsceneWord(u"darn"));
    std::u16string text = u"oh darn it";
    // Works in place on the string's own buffer. What takes the place of the word is left open;
    // only its absence and the text before it are checked.
    MaskObsceneSpeech(text.data());
    EXPECT_EQ(text.find(u"darn"), std::u16string::npos);
    EXPECT_EQ(text.substr(0, 3), u"oh ");
}

}  // namespace
