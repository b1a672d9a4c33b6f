// Target requests, text prompts and the name reply: what the server's messages leave in the one
// targeting state, what each kind of pick answers, and the messages the decoders refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chat/input_window.h"
#include "app/app.h"
#include "support/gump_fixture.h"
#include "gumps/gump_input.h"
#include "world/land_draw_items.h"
#include "app/handlers/target_handlers.h"
#include "net/target_messages.h"
#include "support/report_capture.h"
#include "world/objects.h"
#include "support/world_objects_fixture.h"
#include "world/targeting.h"

namespace {

// A message as a handler receives it (a variable id carries its length in host order).
class M {
public:
    // Reserves the two length bytes at once, so the fields appended later land at their real
    // offsets. data() fills them in.
    explicit M(uint8_t id) {
        b_.push_back(id);
        if (IsVariableLengthId(id)) b_.insert(b_.end(), {0, 0});
    }
    // Keeps only the low byte of the value and returns the builder, so calls can be chained in
    // field order.
    M& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // High byte first, as the server sends: 0x1234 becomes 12 34. u32 relies on this by writing
    // its upper half first.
    M& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    M& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // Adds neither a length nor a terminating zero; a test that wants one writes it with u8 or
    // u16.
    M& raw(const std::string& s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    M& wide(const std::u16string& s) {
        for (char16_t c : s) u16(c);
        return *this;
    }
    M& zeros(size_t n) {
        b_.insert(b_.end(), n, 0);
        return *this;
    }
    // Finishes the message and must be called last. The pointer is into this object, which is
    // enough for a temporary passed straight to a handler, since it lives until the full
    // expression ends, but the pointer must not be kept.
    const uint8_t* data() {
        if (IsVariableLengthId(b_[0])) {
            const uint16_t n = static_cast<uint16_t>(b_.size());
            // Copied in the machine's own byte order, unlike the other fields. The length is taken
            // from the bytes really present, so a count that lies inside the message is still
            // caught by the decoder.
            std::memcpy(&b_[1], &n, 2);
        } else {
            // A fixed message is brought to its registered length: fields left out become zero,
            // and extra bytes are cut off.
            b_.resize(GetMessageLength(b_[0]), 0);
        }
        return b_.data();
    }

private:
    std::vector<uint8_t> b_;
};

uint32_t Be32(const std::vector<uint8_t>& m, size_t at) {
    // Each byte is widened to unsigned 32 bits first; shifting a promoted int left by 24 could
    // reach its sign bit.
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}
uint16_t Be16(const std::vector<uint8_t>& m, size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); }

// The fields of a 0x6C answer.
struct Answer {
    uint8_t kind;
    uint32_t requestId;
    uint8_t flags;
    uint32_t serial;
    uint16_t x, y, z, graphic;
    bool operator==(const Answer&) const = default;
};
Answer Decode6C(const std::vector<uint8_t>& m) {
    // Offsets in the answer: kind 1, request id 2, flags 6, serial 7, then words at 11, 13, 15 and
    // 17. The height is read as an unsigned word, so -4 appears as 0xFFFC.
    return Answer{m[1], Be32(m, 2), m[6], Be32(m, 7), Be16(m, 11), Be16(m, 13), Be16(m, 15), Be16(m, 17)};
}
std::ostream& operator<<(std::ostream& os, const Answer& a) {
    // The byte fields are cast to int, or the stream would print them as characters in a failure
    // message.
    return os << "kind " << int(a.kind) << " id " << a.requestId << " flags " << int(a.flags) << " serial " << a.serial
              << " at " << a.x << "," << a.y << "," << a.z << " graphic " << a.graphic;
}

// Inside these tests the plain name Targeting means this fixture, so the code under test has to be
// written as ::Targeting. The prompt, the last target and the pending pick are shared state that
// outlives a test, hence the resets.
class Targeting : public testing::Test {
protected:
    void SetUp() override {
        TextPrompt() = TextPromptState{};
        ::Targeting::LastTarget() = LastTargetRecord{};
    }
    void TearDown() override {
        TextPrompt() = TextPromptState{};
        ::Targeting::LastTarget() = LastTargetRecord{};
        // The control it points to may be gone when the test ends, so the pointer must not reach
        // the next one.
        PendingPickControl = nullptr;
    }
    // Gives copies in sending order. Nothing is removed, so answers from earlier steps of the same
    // test are still included.
    std::vector<std::vector<uint8_t>> SentWith(uint8_t id) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : sent.All())
            if (m[0] == id) out.push_back(m);
        return out;
    }
    // Goes through the real handler, so the request is decoded as it would be from the server; the
    // remaining fields are zero.
    void Request(uint8_t kind, uint32_t id, uint8_t flags) {
        HandleTargetRequest(M(0x6C).u8(kind).u32(id).u8(flags).data());
    }

    // Members are destroyed in reverse order: the player goes first and the object world last.
    worldtest::ObjectWorld world;
    gumptest::GumpLayer layer;
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player{0x1000};
};

TEST_F(Targeting, ARequestPutsTheCursorUpAndAPickAnswersIt) {
    Request(0, 0x11223344, 1);
    EXPECT_TRUE(::Targeting::Active());
    EXPECT_EQ(::Targeting::Receiver(), &SendTargetResponseCallback);
    EXPECT_EQ(::Targeting::Request().kind, 0u);

    auto* item = new CDynamicObj(0x40000101, 0x0E77, 0);
    item->PlaceInWorld(101, 102, 5);
    ::Targeting::Pick(item);
    const auto answers = SentWith(0x6C);
    ASSERT_EQ(answers.size(), 1u);
    // The request's kind, id and flags come back unchanged, followed by the serial, place and
    // graphic of the picked item.
    EXPECT_EQ(Decode6C(answers[0]), (Answer{0, 0x11223344, 1, 0x40000101, 101, 102, 5, 0x0E77}));
    EXPECT_FALSE(::Targeting::Active());
    EXPECT_EQ(::Targeting::Receiver(), nullptr);
    EXPECT_EQ(::Targeting::LastTarget().kind, 1);
    EXPECT_EQ(::Targeting::LastTarget().serial, 0x40000101u);
    CObjectManager::ClearWorld();
}

TEST_F(Targeting, EachKindOfPickAnswersAsItsKind) {
    // A land tile: location, no serial or graphic; a static: location with its graphic; the
    // player: its serial, and the last target stays as it was.
    CLandTile* land = CLandTile::Create();
    land->Init(3, 90, 91, -4);
    CObj* fixed = new CObj();
    fixed->graphic = 0x0FA0;
    fixed->x = 95;
    fixed->y = 96;
    fixed->z = 7;
    player->x = 100;
    player->y = 100;
    player->z = 0;
    struct Case {
        const char* name;
        CDrawItem* picked;
        Answer answer;
        // The rows depend on their order: the player's pick leaves the last target alone, so its
        // row expects the kind and position left by the static before it.
        uint8_t lastKind;
        // Packs x into the low word and y into the high one: 90 and 91 give 90 + 91 * 65536 =
        // 5963866.
        uint32_t lastPosition;
    } cases[] = {
        {"land", land, {1, 7, 0, 0, 90, 91, 0xFFFC, 0}, 2, 90u | (91u << 16)},
        {"static", fixed, {1, 7, 0, 0, 95, 96, 7, 0x0FA0}, 3, 95u | (96u << 16)},
        {"player", player.player, {0, 7, 0, 0x1000, 100, 100, 0, player->graphic}, 3, 95u | (96u << 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An answer ends the request, so each case needs a new one.
        Request(1, 7, 0);
        ASSERT_EQ(SendTargetResponse(c.picked), 1);
        const auto answers = SentWith(0x6C);
        ASSERT_FALSE(answers.empty());
        // The messages of earlier cases are still in the list, so only the last is this case's
        // answer.
        EXPECT_EQ(Decode6C(answers.back()), c.answer);
        EXPECT_EQ(::Targeting::LastTarget().kind, c.lastKind);
        EXPECT_EQ(::Targeting::LastTarget().position, c.lastPosition);
    }
    land->Release();
    fixed->Release();
}

TEST_F(Targeting, NoObjectSendsNothingAndKeepsTheRequest) {
    Request(0, 5, 0);
    // A return of 0 means nothing was answered; the request stays up, so the player can still
    // pick.
    EXPECT_EQ(SendTargetResponse(nullptr), 0);
    EXPECT_TRUE(SentWith(0x6C).empty());
    EXPECT_TRUE(::Targeting::Active());
}

TEST_F(Targeting, TheServersCancelAnswersWithTheStoredRequest) {
    // Flags 2 start an ordinary request here, while the 3 in the next message withdraws it.
    Request(1, 0xAABBCCDD, 2);
    Request(0, 0x01020304, 3);  // the server withdraws: its own id and flags are not echoed
    const auto answers = SentWith(0x6C);
    ASSERT_EQ(answers.size(), 1u);
    // The id and flags are the first request's. The kind is 0 although that request had 1, the
    // serial is 0, and both coordinates are 0xFFFF to say that no place was picked.
    EXPECT_EQ(Decode6C(answers[0]), (Answer{0, 0xAABBCCDD, 2, 0, 0xFFFF, 0xFFFF, 0, 0}));
    EXPECT_FALSE(::Targeting::Active());
    EXPECT_EQ(::Targeting::Request().flags, 0);
}

TEST_F(Targeting, ThePlacementTargetsBeginARequest) {
    HandleMultiPlacementTarget(M(0x99).u8(1).u32(0x99).zeros(12).u16(0x13EC).u16(1).u16(2).u16(3).data());
    EXPECT_TRUE(::Targeting::Active());
    EXPECT_EQ(::Targeting::Request().id, 0x99u);
    // Ends the first request, so the id checked at the end can only come from the list message.
    SendTargetCancel();

    M list(0xB4);
    // The last word is the entry count: 3 entries of 5 words each make the 15 values added below.
    list.u8(1).u32(0xB4).u16(1).u16(2).u16(3).u16(3);
    for (int i = 0; i < 15; ++i) list.u16(i);
    TargetMsg::ListPlacement decoded;
    ASSERT_TRUE(TargetMsg::DecodeListPlacement(list.data(), decoded));
    EXPECT_EQ(decoded.values.size(), 15u);
    EXPECT_EQ(decoded.values[14], 14);
    HandleListPlacementTarget(list.data());
    EXPECT_EQ(::Targeting::Request().id, 0xB4u);
}

TEST_F(Targeting, APromptIsAnsweredInTheFormItCameIn) {
    CInputWindow line;
    // The UTF-16 prompt is left unanswered when the 8-bit one arrives. The reply then carries the
    // newer numbers, 0x77 and 0x88, but still goes out as 0xC2.
    HandleUnicodeTextPrompt(M(0xC2).u32(0x55).u32(0x66).u32(0).raw("ENU").u8(0).wide(u"Name?").data());
    HandleTextPrompt(M(0x9A).u32(0x77).u32(0x88).u32(0).raw("Again?").u8(0).data());
    EXPECT_TRUE(line.IsPromptPending());
    line.SendPromptReply(1, u"Rex");
    EXPECT_FALSE(line.IsPromptPending());
    const auto replies = SentWith(0xC2);
    ASSERT_EQ(replies.size(), 1u) << "an unanswered UTF-16 prompt keeps its form";
    EXPECT_EQ(Be32(replies[0], 3), 0x77u);
    EXPECT_EQ(Be32(replies[0], 7), 0x88u);
    EXPECT_EQ(Be32(replies[0], 11), 1u);
    // The text starts at 19: 15 bytes up to the end of the reply's third number, then 4 for the
    // language. The 8-bit reply has no language, so its text starts at 15.
    EXPECT_EQ(replies[0][19], 'R');  // UTF-16 little-endian
    EXPECT_EQ(replies[0][20], 0);
    EXPECT_TRUE(SentWith(0x9A).empty());

    // The earlier prompt has been answered, so this one is free to use its own 8-bit form.
    HandleTextPrompt(M(0x9A).u32(1).u32(2).u32(0).raw("Plain").u8(0).data());
    line.SendPromptReply(1, u"Gr\u00fc\u00dfe");
    const auto plain = SentWith(0x9A);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(Be32(plain[0], 11), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&plain[0][15]), "Gre") << "only the characters below 128";
    line.SendPromptReply(1, u"late");  // nothing pending: nothing sent
    EXPECT_EQ(SentWith(0x9A).size() + SentWith(0xC2).size(), 2u);
}

TEST_F(Targeting, APromptsQuestionIsReadToItsEndOrFirstZero) {
    struct Case {
        const char* what;
        bool unicode;
        std::vector<uint8_t> text;  // the bytes after the fixed fields
        std::u16string question;
    };
    const Case cases[] = {
        {"8-bit, zero-ended", false, {'N', 'a', 'm', 'e', '?', 0, 'x'}, u"Name?"},
        {"8-bit to the end", false, {'N', 'o', 'w'}, u"Now"},
        {"8-bit above 127 widened as it stands", false, {'c', 'a', 'f', 0xE9}, u"caf\u00E9"},
        {"control characters become blanks", false, {'a', '\r', '\n', 'b'}, u"a  b"},
        {"nothing after the fields", false, {}, u""},
        {"UTF-16 big-endian, zero-ended", true, {0, 'H', 0x04, 0x29, 0, 0, 0, 'x'}, u"H\u0429"},
        {"a trailing odd byte is no character", true, {0, 'H', 0}, u"H"},
    };
    for (const Case& c : cases) {
        M m(c.unicode ? 0xC2 : 0x9A);
        m.u32(1).u32(2).u32(0);
        // Only the UTF-16 form has these four bytes between the numbers and the text.
        if (c.unicode) m.raw("ENU").u8(0);
        for (uint8_t b : c.text) m.u8(b);
        TargetMsg::Prompt p;
        ASSERT_TRUE(TargetMsg::DecodePrompt(m.data(), p)) << c.what;
        // A return and a line feed each become one blank, so "a\r\nb" keeps its four characters.
        EXPECT_EQ(p.text, c.question) << c.what;
    }
    M longer(0x9A);
    longer.u32(1).u32(2).u32(0).raw(std::string(300, 'q'));
    TargetMsg::Prompt p;
    ASSERT_TRUE(TargetMsg::DecodePrompt(longer.data(), p));
    EXPECT_EQ(p.text.size(), TargetMsg::kPromptTextMax) << "a longer question is cut";
    M cut(0xC2);
    // Only one of the four bytes is there, so the decoder must refuse the message, unlike an empty
    // question, which is accepted.
    cut.u32(1).u32(2).u8(0);  // ends inside the type
    EXPECT_FALSE(TargetMsg::DecodePrompt(cut.data(), p));

    // The input line shows the question the handler read.
    CInputWindow line;
    // The handler finds the input line through this registration. It must be undone before the
    // local window goes out of scope, or the registered pointer would dangle.
    SetInputWindow(&line);
    HandleTextPrompt(M(0x9A).u32(0x77).u32(0x88).u32(0).raw("Name it:").u8(0).data());
    // The display adds a blank after the question, so the typed text does not touch it.
    EXPECT_EQ(line.DisplayText(false, nullptr), u"Name it: ");
    line.SendPromptReply(0, "");
    SetInputWindow(nullptr);
}

TEST_F(Targeting, TheNameReplyCompletesAnInputControlsPick) {
    auto* control = new CInputControlGump(0, 0, nullptr, 100, 16, kInputText, 40, 1, 0, true, false, false);
    CGumpManager::AddGump(control, nullptr, 1);
    HandleNameReply(M(0x98).u32(0x2002).raw("Nobody").zeros(24).data());  // no pick: ignored
    EXPECT_STREQ(control->GetText(), "");
    PendingPickControl = control;
    // Forty letters and no zero: the name field holds 30 bytes, so the reader must stop there
    // without relying on a terminator. The earlier "Nobody" was padded with 24 zeros to the same
    // 30.
    HandleNameReply(M(0x98).u32(0x2002).raw(std::string(40, 'G')).data());
    EXPECT_EQ(std::string(control->GetText()), std::string(30, 'G'));
    // The pick is used up by the first reply, so a later name cannot overwrite the control's text.
    EXPECT_EQ(PendingPickControl, nullptr);
}

TEST_F(Targeting, PickersOpenByTheirFirstGraphicAndOneHuePickerPerSerial) {
    // A first entry without a graphic lists texts, modal, even when later entries have one.
    HandlePicker(
        M(0x7C).u32(1).u16(2).u8(1).raw("T").u8(2).u16(0).u16(0).u8(1).raw("a").u16(0x30).u16(0).u8(1).raw("b").data());
    CGump* strings = CGumpManager::FindGumpByName("stringpicker gump");
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(CGumpManager::GetModalGump(), strings);
    // Removes the modal gump first, or the check below that no modal gump exists would fail
    // because of it.
    delete strings;
    HandlePicker(M(0x7C).u32(1).u16(2).u8(1).raw("T").u8(1).u16(0x30).u16(0).u8(1).raw("a").data());
    EXPECT_NE(CGumpManager::FindGumpByName("objpicker gump"), nullptr);
    EXPECT_EQ(CGumpManager::GetModalGump(), nullptr);

    HandleHuePicker(M(0x95).u32(0x9501).u16(1).u16(0x30).data());
    HandleHuePicker(M(0x95).u32(0x9501).u16(1).u16(0x30).data());
    HandleHuePicker(M(0x95).u32(0x9502).u16(1).u16(0x30).data());
    size_t pickers = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) pickers += g->IsHuePicker() ? 1 : 0;
    // Three messages but two serials: the repeated 0x9501 does not add a second picker.
    EXPECT_EQ(pickers, 2u);
}

TEST_F(Targeting, MalformedMessagesAreDroppedWithAReport) {
    qxtest::ReportCapture reports;
    // A list placement whose count is more than its bytes, a picker entry cut short, and a query
    // whose text runs past the end.
    HandleListPlacementTarget(M(0xB4).u8(1).u32(9).u16(0).u16(0).u16(0).u16(2000).u16(1).data());
    // Claims two entries, but the second ends after its graphic, with the hue and name missing.
    HandlePicker(M(0x7C).u32(1).u16(2).u8(3).raw("abc").u8(2).u16(0x0E77).u16(0).u8(1).raw("x").u16(1).data());
    HandleStringQuery(M(0xAB).u32(1).u16(2).u16(500).raw("short").data());
    // One report for each of the three messages, and none of them may leave a gump or a request
    // behind.
    EXPECT_EQ(reports.count("malformed"), 3u);
    EXPECT_EQ(CGumpManager::GetFrontGump(), nullptr);
    EXPECT_FALSE(::Targeting::Active());
}

TEST(TargetDecode, PickerTextsAreCutAndTheQueryKeepsItsFields) {
    M picker(0x7C);
    // The title is cut from 100 characters to 79 and the first name from 40 to 30, but the reader
    // must still step over the full lengths. The second entry's hue of 33 comes out right only if
    // it does.
    picker.u32(0x1234).u16(9).u8(100).raw(std::string(100, 'T')).u8(2);
    picker.u16(0).u16(0).u8(40).raw(std::string(40, 'n'));
    picker.u16(0x0E77).u16(33).u8(0);
    TargetMsg::Picker p;
    ASSERT_TRUE(TargetMsg::DecodePicker(picker.data(), p));
    EXPECT_EQ(p.title.size(), 79u);
    ASSERT_EQ(p.names.size(), 2u);
    EXPECT_EQ(p.names[0].size(), 30u);
    EXPECT_EQ(p.names[1], "");
    EXPECT_EQ(p.hues[1], 33);

    TargetMsg::StringQuery q;
    ASSERT_TRUE(TargetMsg::DecodeStringQuery(
        M(0xAB).u32(7).u16(8).u16(4).raw("How?").u8(1).u8(2).u32(500).u16(3).raw("0-9").data(), q));
    // The text and the description each follow their own length word, here 4 and 3; style and
    // limit lie between them, so a wrong step over the text would spoil all the later fields.
    EXPECT_EQ(q.text, "How?");
    EXPECT_EQ(q.style, 2);
    EXPECT_EQ(q.limit, 500u);
    EXPECT_EQ(q.description, "0-9");
}

}  // namespace
