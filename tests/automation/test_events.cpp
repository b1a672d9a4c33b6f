// The automation event feed as the server's messages drive it: the real handlers take real
// message bytes, and a recording server in the host keeps what they post.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hive_events.h"
#include "core/hive_handles.h"
#include "app/app.h"
#include "support/gump_fixture.h"
#include "gumps/gump_manager.h"
#include "net/message_length_table.h"
#include "gumps/paperdoll_gump.h"
#include "net/movement_messages.h"
#include "app/handlers/movement_handlers.h"
#include "app/handlers/paperdoll_handlers.h"
#include "app/handlers/window_open_handlers.h"
#include "net/property_messages.h"
#include "app/handlers/property_handlers.h"
#include "app/handlers/speech_handlers.h"
#include "net/status_messages.h"
#include "app/handlers/status_handlers.h"
#include "app/handlers/target_handlers.h"
#include "net/world_object_messages.h"
#include "app/handlers/world_object_handlers.h"
#include "support/hive_event_recorder.h"
#include "support/report_capture.h"
#include "gumps/skill_table.h"
#include "world/obj_pools.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "support/world_objects_fixture.h"

namespace {

using qxtest::PostedHiveEvent;

// A message as a handler receives it (a variable id carries its length in host order; a fixed
// one is padded to its length).
class M {
public:
    // A variable-length message gets two placeholder bytes after its id; bytes() fills them in
    // once the size is known.
    explicit M(uint8_t id) {
        b_.push_back(id);
        if (IsVariableLengthId(id)) b_.insert(b_.end(), {0, 0});
    }
    M& u8(uint32_t v) {
        // The cast keeps the low 8 bits, which lets u16 and u32 pass shifted values without
        // masking: 0x1234 becomes 0x12 and then 0x34.
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    M& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    M& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // No ending zero is added, so a test that needs one appends u8(0) itself.
    M& raw(const std::string& s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    // The text is cut or filled with zeros to exactly the given width. A text as long as the field
    // therefore has no ending zero.
    M& field(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    M& wideBE(const std::u16string& s) {
        for (char16_t c : s) u16(c);
        return *this;
    }
    // Low byte first, unlike the other writers; the localized message is the one that uses it
    // here.
    M& wideLE(const std::u16string& s) {
        for (char16_t c : s) u8(c & 0xFF).u8(c >> 8);
        return *this;
    }
    std::vector<uint8_t> bytes() const {
        // Works on a copy, so the same message can be delivered more than once.
        std::vector<uint8_t> b = b_;
        if (IsVariableLengthId(b[0])) {
            const uint16_t n = static_cast<uint16_t>(b.size());
            // The length counts the id and the two length bytes too. It is copied as it lies in
            // memory because handlers expect host order here, while the rest of the message is
            // built high byte first.
            std::memcpy(&b[1], &n, 2);
        } else {
            // Tests may leave out trailing bytes of a fixed message, and they arrive as zeros.
            // Bytes beyond the fixed length would be cut off.
            b.resize(GetMessageLength(b[0]), 0);
        }
        return b;
    }

private:
    std::vector<uint8_t> b_;
};

constexpr uint32_t kPlayer = 0x1000;
constexpr uint32_t kSpeaker = 0x2002;
constexpr uint32_t kCorpseSerial = 0x40000020;

// The speech header: serial, graphic, type, hue, font.
M Speech(uint8_t id, uint32_t serial, uint8_t type) {
    M m(id);
    // The fixed graphic, hue and font return as 0x0190, 0x35 and 3 in the expected postings of the
    // speech cases.
    m.u32(serial).u16(0x0190).u8(type).u16(0x0035).u16(3);
    return m;
}

// Sets up a world, a gump layer, a player and an event recorder around the real message handlers.
// The members are built before the constructor body creates the speaker and the corpse, and they
// are still alive while the destructor body clears the world, so object teardown can rely on them.
class EventFeed : public testing::Test {
protected:
    EventFeed() {
        CApp::state().playerSerial = kPlayer;
        speaker = new CMobile(kSpeaker, 400, 0);
        speaker->PlaceInWorld(102, 102, 0);
        // The corpse is created but not placed on the map; the equipment test finds it by its
        // serial.
        corpse = new CCorpse(kCorpseSerial, CObjectManager::kCorpseGraphic);
    }
    ~EventFeed() override {
        SkillTable::Free();
        // The speaker and the corpse are not deleted one by one; clearing the world is the step
        // that deals with objects.
        CObjectManager::ClearWorld();
        CApp::state().playerSerial = 0;
    }

    void Deliver(void (*handler)(const uint8_t*), const M& message) {
        // The handler gets a bare pointer, so the bytes are held in a local that outlives the
        // call. They are gone afterwards, and what a test checks later must have been copied by
        // the handler or the recorder.
        const std::vector<uint8_t> b = message.bytes();
        handler(b.data());
    }

    worldtest::ObjectWorld world;
    gumptest::GumpLayer layer;
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player{kPlayer};
    qxtest::HiveEventRecorder hive;
    CMobile* speaker = nullptr;
    CCorpse* corpse = nullptr;
};

// What one posting must look like; handles are checked by the tests that know their objects.
struct Expected {
    int32_t number;
    // One letter for each argument in posting order, i for an integer and s for a text. The values
    // are split by kind into the two lists below, so this string alone tells how they were
    // interleaved.
    std::string signature;
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
};

TEST_F(EventFeed, EachMessagePostsItsEventsInOrderOrNothing) {
    struct Case {
        const char* what;
        void (*handler)(const uint8_t*);
        M message;
        // An empty list means that the message must post nothing.
        std::vector<Expected> expected;
    };
    // Some values are derived. A single skill sent without a cap is posted with a cap of 1000,
    // while the one sent with 700 keeps it. The notoriety byte 0xFE is read as signed, 254 - 256 =
    // -2, but the first byte, 200, stays 200. UTF-16 speech is posted twice: event 16 carries the
    // name and the line in UTF-8, and event 8 carries the language code and the name.
    const std::vector<Case> cases = {
        {"target request",
         &HandleTargetRequest,
         M(0x6C).u8(1).u32(0x11223344).u8(2),
         {{13, "iii", {1, 0x11223344, 2}, {}}}},
        {"target request withdrawn (cursor type 3)", &HandleTargetRequest, M(0x6C).u8(0).u32(0x11223344).u8(3), {}},
        {"one skill without a cap",
         &HandleSkills,
         M(0x3A).u8(0xFF).u16(3).u16(500).u16(450).u8(1),
         {{17, "iiiii", {3, 500, 450, 1, 1000}, {}}}},
        {"one skill with its cap",
         &HandleSkills,
         M(0x3A).u8(0xDF).u16(7).u16(20).u16(10).u8(2).u16(700),
         {{17, "iiiii", {7, 20, 10, 2, 700}, {}}}},
        {"full skill list", &HandleSkills, M(0x3A).u8(0).u16(1).u16(500).u16(450).u8(0).u16(0), {}},
        {"full skill list with caps", &HandleSkills, M(0x3A).u8(2).u16(1).u16(5).u16(4).u8(0).u16(900).u16(0), {}},
        {"skill names", &HandleSkills, M(0x3A).u8(0xFE).u16(1).u8(1).u8(4).raw("Mine"), {}},
        {"encoded command other than 17", &HandleEncodedCommand, M(0xD7).u32(kPlayer).u16(0x10).u8(0).u32(5).u8(7), {}},
        {"drag ended", &HandleDragEnd, M(0x28), {{14, "i", {0}, {}}}},
        {"drag end acknowledged", &HandleDragEndAck, M(0x29), {{14, "i", {1}, {}}}},
        {"fight report",
         &HandleFightReport,
         M(0x2F).u8(0).u32(0x2002).u32(0x2003),
         {{19, "iii", {0x2002, 0x2003, 0}, {}}}},
        {"move accepted, notoriety sign-extended", &HandleMoveAck, M(0x22).u8(5).u8(0xFE), {{10, "ii", {5, -2}, {}}}},
        {"move accepted, plain notoriety", &HandleMoveAck, M(0x22).u8(200).u8(3), {{10, "ii", {200, 3}, {}}}},
        {"8-bit speech",
         &HandleAsciiSpeech,
         Speech(0x1C, kSpeaker, 5).field("Bob", 30).raw("hail").u8(0),
         {{8, "iiiiiss", {int32_t(kSpeaker), 0x0190, 5, 0x35, 3}, {"Bob", "hail"}}}},
        {"UTF-16 speech: event 16 before event 8",
         &HandleUnicodeSpeech,
         Speech(0xAE, kSpeaker, 5).raw("DEU").u8(0).field("Bob", 30).wideBE(u"gr\u00FC\u00DF").u16(0),
         {{16, "iiiiiss", {int32_t(kSpeaker), 0x0190, 5, 0x35, 3}, {"Bob", "gr\xC3\xBC\xC3\x9F"}},
          {8, "iiiiiss", {int32_t(kSpeaker), 0x0190, 5, 0x35, 3}, {"DEU", "Bob"}}}},
        {"localized message: event 16 only",
         &HandleLocalizedMessage,
         Speech(0xC1, kSpeaker, 5).u32(3000001).field("Ann", 30).wideLE(u"").u16(0),
         {{16, "iiiiiss", {int32_t(kSpeaker), 0x0190, 5, 0x35, 3}, {"Ann", ""}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder adds up over all rows, so it is emptied before each one.
        hive.Clear();
        Deliver(c.handler, c.message);
        // This stops the test on a mismatch because the loop below indexes the recorded events by
        // the expected count.
        ASSERT_EQ(hive.events.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const PostedHiveEvent& got = hive.events[i];
            const Expected& want = c.expected[i];
            EXPECT_EQ(got.number, want.number) << "posting " << i;
            // These events are posted as plain arguments; a value list is the form used for
            // encoded command 17.
            EXPECT_FALSE(got.valueList);
            EXPECT_EQ(got.signature, want.signature) << "event " << want.number;
            EXPECT_EQ(got.ints, want.ints) << "event " << want.number;
            EXPECT_EQ(got.texts, want.texts) << "event " << want.number;
        }
    }
    EXPECT_EQ(hive.nullPointers, 0);
    EXPECT_EQ(hive.badLetters, 0);
}

TEST_F(EventFeed, ALongUtf16LineIsCutToTheEventsTextLimitOnACharacterBoundary) {
    // 1000 three-byte characters: 3000 bytes of UTF-8, more than the event carries.
    const std::u16string line(1000, u'\u20AC');
    Deliver(&HandleUnicodeSpeech, Speech(0xAE, kSpeaker, 5).raw("ENU").u8(0).field("Bob", 30).wideBE(line).u16(0));
    ASSERT_EQ(hive.Count(16), 1u);
    // The first text is the speaker's name and the second is the line.
    const std::string text = hive.Of(16)[0].texts.at(1);
    // As many whole characters as fit in 2047 bytes, and nothing after them.
    std::string want;
    // 2047 / 3 = 682 characters, which take 2046 bytes. The one byte left over stays unused, as
    // filling it would split a character.
    for (int i = 0; i < 2047 / 3; ++i) want += "\xE2\x82\xAC";
    EXPECT_EQ(text, want);
}

TEST_F(EventFeed, TheCorpseEquipmentNamesTheObjectOfTheSerialOrNone) {
    CDynamicObj* item = NewDynamicObj(0x40000030, 0x0E75, 0);
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* what;
        uint32_t serial;
        CObj* object;
    };
    // The event is posted in all three cases. Its second value names whatever object has the
    // serial, corpse or not, and is 0 if there is none.
    const Case cases[] = {
        {"a corpse", kCorpseSerial, corpse},
        {"an object that is no corpse", 0x40000030, item},
        {"no object", 0x40000099, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hive.Clear();
        Deliver(&HandleCorpseEquipment, M(0x89).u32(c.serial).u8(1).u32(0x40000021).u8(0));
        ASSERT_EQ(hive.Count(18), 1u);
        const PostedHiveEvent e = hive.Of(18)[0];
        EXPECT_EQ(e.signature, "ii");
        ASSERT_EQ(e.ints.size(), 2u);
        EXPECT_EQ(uint32_t(e.ints[0]), c.serial);
        if (c.object == nullptr) {
            EXPECT_EQ(e.ints[1], 0);
        } else {
            // A plain yes/no answer would also be nonzero, so 1 is ruled out before the value is
            // resolved as a handle.
            EXPECT_NE(e.ints[1], 1) << "a handle, not a found flag";
            EXPECT_EQ(HiveHandles::As<CObj>(uint32_t(e.ints[1]), HiveHandleKind::Object), c.object);
        }
    }
}

TEST_F(EventFeed, APickerPostsItsGumpTitleAndEntriesAsOneText) {
    // Three text entries (the first graphic 0 makes it the string picker); the last entry
    // carries its own line break, which must not add a line.
    Deliver(&HandlePicker, M(0x7C)
                               .u32(0x7C01)
                               .u16(4)
                               .u8(5)
                               .raw("Pick!")
                               .u8(3)
                               .u16(0)
                               .u16(0)
                               .u8(5)
                               .raw("first")
                               .u16(0)
                               .u16(0)
                               .u8(0)
                               .u16(0)
                               .u16(0)
                               .u8(6)
                               .raw("th\r\nrd"));
    // The gump is looked up by name to show that the string picker was opened, and to have the
    // pointer that the posted handle must resolve to.
    CGump* picker = CGumpManager::FindGumpByName("stringpicker gump");
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(hive.Count(21), 1u);
    const PostedHiveEvent e = hive.Of(21)[0];
    EXPECT_EQ(e.signature, "isiis");
    ASSERT_EQ(e.ints.size(), 3u);
    EXPECT_EQ(HiveHandles::As<CGump>(uint32_t(e.ints[0]), HiveHandleKind::Gump), picker);
    EXPECT_EQ(uint32_t(e.ints[1]), 0x7C01u);
    // The entry count is sent beside the joined text.
    EXPECT_EQ(e.ints[2], 3);
    // The empty second entry keeps its place as an empty line, and the break inside "th\r\nrd" is
    // dropped. Three entries thus give two line breaks, and a reader can split the text back into
    // three.
    EXPECT_EQ(e.texts, (std::vector<std::string>{"Pick!", "first\n\nthrd"}));
}

TEST_F(EventFeed, JoinedEntriesKeepOneLinePerEntry) {
    struct Case {
        std::vector<std::string> entries;
        std::string joined;
    };
    // Breaks at the start, at the end or inside an entry all vanish, so the line breaks that
    // remain are the separators. A zero byte is dropped as well, or it would end the text early;
    // the explicit length of 7 is what gets it into the string.
    const Case cases[] = {
        {{}, ""},
        {{"one"}, "one"},
        {{"a", "", "c"}, "a\n\nc"},
        {{"x\r\n", "\ny", "z\rz"}, "x\ny\nzz"},
        {{std::string("cut\0off", 7), "next"}, "cutoff\nnext"},
    };
    for (const Case& c : cases) EXPECT_EQ(HiveEvents::JoinEntries(c.entries), c.joined);
}

// In the message each value starts with a type byte: 0 is followed by a 32-bit integer, 2 by a
// character count and 16-bit characters, and 5 opens a list. The first 7 closes that list and the
// second ends the whole sequence, which leaves three values at the top level.
TEST_F(EventFeed, CommandSeventeenPostsItsValueTree) {
    qxtest::ReportCapture reports;
    // An integer, a text and a list holding an integer.
    Deliver(&HandleEncodedCommand, M(0xD7)
                                       .u32(kPlayer)
                                       .u16(17)
                                       .u8(0)
                                       .u32(0x01020304)
                                       .u8(2)
                                       .u16(2)
                                       .u16('o')
                                       .u16('k')
                                       .u8(5)
                                       .u8(0)
                                       .u32(9)
                                       .u8(7)
                                       .u8(7));
    ASSERT_EQ(hive.events.size(), 1u);
    const PostedHiveEvent& e = hive.events[0];
    // The event number is 9, not the command number 17; the 9 inside the list is just test data.
    EXPECT_EQ(e.number, 9);
    ASSERT_TRUE(e.valueList);
    ASSERT_EQ(e.values.size(), 3u);
    EXPECT_EQ(e.values[0].AsInteger(), 0x01020304u);
    EXPECT_EQ(e.values[2].kind, CEncodedValue::kList);
    // The inner integer must be a child of the list and not a fourth value beside it.
    ASSERT_EQ(e.values[2].children.size(), 1u);
    EXPECT_EQ(e.values[2].children[0].AsInteger(), 9u);
}

TEST_F(EventFeed, AContainerWindowNamesItsContainerAndItself) {
    // The chest has to exist before the message arrives, since the message refers to it by serial
    // alone.
    auto* chest = new CContainerObj(0x40000100, 3650, 0);
    chest->PlaceInWorld(101, 100, 0);
    Deliver(&HandleOpenContainer, M(0x24).u32(0x40000100).u16(73));
    ASSERT_EQ(hive.Count(11), 1u);
    const PostedHiveEvent e = hive.Of(11)[0];
    EXPECT_EQ(e.signature, "ii");
    ASSERT_EQ(e.ints.size(), 2u);
    EXPECT_EQ(HiveHandles::As<CObj>(uint32_t(e.ints[0]), HiveHandleKind::Object), static_cast<CObj*>(chest));
    // The second value is a handle of the gump kind, while the first is of the object kind, so
    // each is resolved with its own kind.
    CGump* window = HiveHandles::As<CGump>(uint32_t(e.ints[1]), HiveHandleKind::Gump);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsContainerGump());
}

TEST_F(EventFeed, APaperdollIsPostedWhenCreatedAndWhenRaisedAgain) {
    // Built once and delivered twice, so both openings carry identical bytes.
    const M open = M(0x88).u32(kSpeaker).field("Bob the Brave", 60).u8(2);
    Deliver(&HandleOpenPaperdoll, open);
    CPaperdollGump* doll = FindPaperdoll(kSpeaker);
    ASSERT_NE(doll, nullptr);
    Deliver(&HandleOpenPaperdoll, open);
    EXPECT_EQ(FindPaperdoll(kSpeaker), doll) << "the open one is raised";
    // Raising the window that is already open posts the event again, with the same gump, serial,
    // flags and title as the first time.
    ASSERT_EQ(hive.Count(50), 2u);
    for (const PostedHiveEvent& e : hive.Of(50)) {
        EXPECT_EQ(e.signature, "iisi");
        ASSERT_EQ(e.ints.size(), 3u);
        EXPECT_EQ(HiveHandles::As<CGump>(uint32_t(e.ints[0]), HiveHandleKind::Gump), doll);
        EXPECT_EQ(uint32_t(e.ints[1]), kSpeaker);
        EXPECT_EQ(e.ints[2], 2);
        // The title travels in a field of 60 bytes, but its zero padding must not reach the event.
        EXPECT_EQ(e.texts, std::vector<std::string>{"Bob the Brave"});
    }
    // A serial that names no mobile opens nothing and posts nothing.
    hive.Clear();
    Deliver(&HandleOpenPaperdoll, M(0x88).u32(0x40000099).field("x", 60).u8(0));
    EXPECT_TRUE(hive.events.empty());
}

}  // namespace
