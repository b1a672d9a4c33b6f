// The automation events of windows and the application core: the macro export's exact bytes,
// the gumps that announce themselves, and the handles they send resolving to those gumps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hive_handles.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "app/macro_playback.h"
#include "dialogs/options_gump.h"
#include "gumps/bark_gump.h"
#include "gumps/generic_gump.h"
#include "support/gump_fixture.h"
#include "gumps/gump_lists.h"
#include "graphics/font_manager.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_manager.h"
#include "gumps/yes_no_gump.h"
#include "mkdata/graphics_encode.h"
#include "app/handlers/generic_gump_handler.h"
#include "net/property_messages.h"
#include "support/hive_event_recorder.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "support/world_objects_fixture.h"

namespace {

using qxtest::PostedHiveEvent;

// ---- the macro export ----------------------------------------------------------------------

constexpr int32_t kScanF10 = 68;
constexpr int32_t kScanA = 30;

// A "+" action line: the text as UTF-16 little-endian, then CR LF.
std::string PlusLine(const std::u16string& text) {
    // The text is kept in a std::string because each ASCII character brings a zero byte: u"Bow"
    // becomes 2B, 42 00, 6F 00, 77 00, 0D 0A. The line end is appended as two single bytes, not as
    // UTF-16.
    std::string out = "+";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xff));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out + "\r\n";
}

// Expected stream bytes, word by word.
class Words {
public:
    Words& word(uint32_t v) {
        // Shifting from 24 down to 0 puts the most significant byte first, so kScanF10 << 16
        // (0x00440000) is stored as 00 44 00 00.
        for (int shift = 24; shift >= 0; shift -= 8) b_.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    Words& text(const std::string& s) {
        // The length word counts the text's own bytes, without the padding that follows, and an
        // empty text is just that one zero word. Padding by the total size works only because each
        // earlier word or text left the buffer at a multiple of four.
        word(static_cast<uint32_t>(s.size()));
        b_.insert(b_.end(), s.begin(), s.end());
        while (b_.size() % 4 != 0) b_.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

// The macro list and the playback state outlive a test, so they are emptied before and after each
// one. The recorder is a member: it exists before the constructor's body runs and is destroyed
// after the destructor's body.
class MacroExport : public testing::Test {
protected:
    MacroExport() {
        FreeMacros();
        ResetMacroPlayback();
    }
    ~MacroExport() override {
        FreeMacros();
        ResetMacroPlayback();
    }
    qxtest::HiveEventRecorder hive;
};

TEST_F(MacroExport, AMacroThatStartsIsPostedAndOneAlreadyPlayingIsNot) {
    Macros().push_back(MakeMacroForScanCode(kScanA, false, false, false));
    Macros().push_back(MakeMacroForScanCode(kScanF10, true, false, false));
    RunMacro(5);  // no such macro
    EXPECT_TRUE(hive.events.empty());
    RunMacro(1);
    ASSERT_TRUE(MacroPlaying());
    RunMacro(0);  // cuts the playing one's wait short, starts nothing
    // One event for three calls: index 5 is past the two macros, index 1 started, and index 0 came
    // while index 1 was playing. The single argument is the index of the macro that started.
    ASSERT_EQ(hive.events.size(), 1u);
    EXPECT_EQ(hive.events[0].number, 24);
    EXPECT_EQ(hive.events[0].signature, "i");
    EXPECT_EQ(hive.events[0].ints, std::vector<int32_t>{1});
}

TEST_F(MacroExport, TheLoadedListGoesOutAsOneValueOfKindTwo) {
    KeyNameTable names;
    names[kScanA] = "A";
    names[kScanF10] = "F10";
    // The flags after the key name are ctrl, alt, shift.
    std::string file = "F10 1 0 1\r\n" + PlusLine(u"Say h\u00E9!") + PlusLine(u"Walk N") + "########\r\n";
    file += "A 0 1 0\r\n" + PlusLine(u"Bow") + "########\r\n";
    // Built from the string's iterators, so the zero bytes of the UTF-16 text are carried along
    // rather than ending the data.
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    Macros() = ParseMacrosFile(bytes, names);
    ASSERT_EQ(Macros().size(), 2u);

    ExportMacros();

    ASSERT_EQ(hive.events.size(), 1u);
    const PostedHiveEvent& e = hive.events[0];
    EXPECT_EQ(e.number, 12);
    ASSERT_TRUE(e.valueList);
    ASSERT_EQ(e.values.size(), 1u);
    EXPECT_EQ(e.values[0].kind, 2);
    EXPECT_TRUE(e.values[0].children.empty());
    Words want;
    // F10 with ctrl and shift: alt, ctrl, shift, key data (scan code << 16), virtual key, count.
    want.word(0).word(1).word(1).word(kScanF10 << 16).word(0x79).word(2);
    // U+00E9 leaves as the UTF-8 pair C3 A9, so the text is four bytes long and takes no padding.
    // The whole action is six words: the kind, three zeros, the length and the characters.
    want.word(kMacroSay).word(0).word(0).word(0).text("h\xC3\xA9!");
    // The direction N is sent as the number 1 in the second word, with the text left empty.
    want.word(kMacroWalk).word(1).word(0).word(0).text("");
    // A with alt.
    want.word(1).word(0).word(0).word(kScanA << 16).word('A').word(1);
    want.word(kMacroBow).word(0).word(0).word(0).text("");
    EXPECT_EQ(e.values[0].Bytes(), want.bytes());
}

TEST_F(MacroExport, AnEmptyListPostsAnEmptyValueAndACountPastTheRecordIsCut) {
    ExportMacros();
    ASSERT_EQ(hive.Count(12), 1u);
    ASSERT_EQ(hive.Of(12)[0].values.size(), 1u);
    EXPECT_TRUE(hive.Of(12)[0].values[0].Bytes().empty());

    hive.Clear();
    Macro m = MakeMacroForScanCode(kScanA, false, false, false);
    // Only the count is raised, so an export that looped up to it would read beyond the record's
    // actions.
    m.actionCount = kMaxMacroActions + 5;  // more than the record holds
    Macros().push_back(m);
    ExportMacros();
    ASSERT_EQ(hive.Count(12), 1u);
    const std::vector<uint8_t> got = hive.Of(12)[0].values[0].Bytes();
    // Six words of the macro, then five words (the text empty) for each of its ten actions.
    ASSERT_EQ(got.size(), size_t(6 + 5 * kMaxMacroActions) * 4);
    // Byte 23 is the low byte of the sixth word (bytes 20 to 23), the action count, so the posted
    // count is cut to ten along with the actions. The size above is (6 + 5 * 10) * 4 = 224 bytes.
    EXPECT_EQ(got[23], kMaxMacroActions);
}

// ---- gumps ---------------------------------------------------------------------------------

// A dialog message 0xB0 as the handler receives it.
std::vector<uint8_t> DialogMessage(const std::string& layout, const std::vector<std::u16string>& texts) {
    // The two zeros hold the place of the length, which is known only once the texts have been
    // added.
    std::vector<uint8_t> m{0xB0, 0, 0};
    auto u16 = [&](uint32_t v) {
        m.push_back(uint8_t(v >> 8));
        m.push_back(uint8_t(v));
    };
    auto u32 = [&](uint32_t v) {
        // u16 keeps only the low 16 bits of what it is given, so the upper half goes out first and
        // then v can be passed whole: 0x4455 becomes 00 00 44 55.
        u16(v >> 16);
        u16(v);
    };
    u32(0x4455);
    u32(900);
    u32(30);
    u32(40);
    u16(uint32_t(layout.size()));
    m.insert(m.end(), layout.begin(), layout.end());
    u16(uint32_t(texts.size()));
    for (const auto& t : texts) {
        u16(uint32_t(t.size()));
        for (char16_t c : t) u16(c);
    }
    const uint16_t n = uint16_t(m.size());
    // Copied in the machine's own byte order, unlike the other numbers, which go high byte first.
    // The count includes the three leading bytes.
    std::memcpy(m.data() + 1, &n, 2);
    return m;
}

// The font buffers are declared first, so they are destroyed last, after the recorder, the gump
// layer and the world. The destructor's body unloads the fonts before that, while the buffers
// still exist.
class GumpEvents : public testing::Test {
protected:
    GumpEvents() {
        // The windows that write texts measure them in the generated fonts.
        fonts = mkdata::MakeFontsMul();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        for (int32_t i = 0; i < 3; ++i) {
            unifonts[i] = mkdata::MakeUnifont(i);
            UnicodeSetFontData(i, unifonts[i].data(), unifonts[i].size());
        }
    }
    ~GumpEvents() override {
        TextManager::ResetSpeaker();
        UnicodeResetFonts();
        FontManager::LoadFontsFromBytes(nullptr, 0);
    }

    // The gump an event's first value names.
    static CGump* GumpOf(const PostedHiveEvent& e) {
        // An event without numbers gives null instead of an out-of-range read. The cast restores
        // the unsigned handle from the signed argument, and a handle whose gump is gone also
        // resolves to null.
        return e.ints.empty() ? nullptr : HiveHandles::As<CGump>(uint32_t(e.ints[0]), HiveHandleKind::Gump);
    }

    std::vector<uint8_t> fonts;
    std::vector<uint8_t> unifonts[3];
    worldtest::ObjectWorld world;
    gumptest::GumpLayer layer;
    qxtest::HiveEventRecorder hive;
};

TEST_F(GumpEvents, GumpsAnnounceThemselvesByHandle) {
    struct Case {
        const char* what;
        int32_t number;
        std::string signature;
        CGump* (*make)();
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"a dialog from the layout parser",
         51,
         "is",
         [] {
             const std::vector<uint8_t> m = DialogMessage("{page 0}{text 10 10 0 0}", {u"hello"});
             HandleGenericGump(m.data());
             // The gump is looked up by name because the handler is given only the message. Its
             // text "hello" is not what the event carries: the expected string is empty.
             return CGumpManager::FindGumpByName("generic gump");
         },
         {""}},
        {"a list box",
         22,
         "i",
         []() -> CGump* {
             auto* list = new CListBoxControlGump(100, 100, 0x0150, 0, 0, 1, 0, 3);
             CGumpManager::AddGump(list, nullptr, 1);
             return list;
         },
         {}},
        {"the options window",
         7,
         "i",
         []() -> CGump* {
             auto* options = new OptionsGump(OptionsSectionContent{});
             CGumpManager::AddGump(options, nullptr, 1);
             return options;
         },
         {}},
        {"a yes/no box",
         26,
         "is",
         []() -> CGump* {
             auto* box = new CYesNoGump("Really?", nullptr, nullptr);
             CGumpManager::AddGump(box, nullptr, 1);
             return box;
         },
         {"Really?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hive.Clear();
        CGump* made = c.make();
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(hive.Count(c.number), 1u);
        // A copy, so the same handle can be resolved once with the gump alive and again after the
        // delete.
        const PostedHiveEvent e = hive.Of(c.number)[0];
        EXPECT_EQ(e.signature, c.signature);
        EXPECT_EQ(GumpOf(e), made);
        EXPECT_EQ(e.texts, c.texts);
        EXPECT_EQ(HiveHandles::As<CObj>(uint32_t(e.ints[0]), HiveHandleKind::Object), nullptr)
            << "a gump's handle names no world object";
        delete made;
        EXPECT_EQ(GumpOf(e), nullptr) << "the handle of a deleted gump is stale";
    }
}

TEST_F(GumpEvents, ASpeechGumpSendsItsLineAsTheJournalShowsIt) {
    auto* speaker = new CMobile(0x2002, 400, 0);
    speaker->PlaceInWorld(100, 100, 0);
    struct Case {
        const char* what;
        uint8_t mode;
        const char* name;
        CObj* over;
        std::string shown;
    };
    const Case cases[] = {
        {"speech", TextManager::kSpeech, "Bob", speaker, "Bob: hail"},
        {"a label", TextManager::kLabel, "", speaker, "You see: hail"},
        {"a system line", TextManager::kPlain, "", nullptr, "hail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hive.Clear();
        // Set before the gump is made, because the shown line takes its prefix from this state:
        // the name for speech, "You see" for a label, none for a plain line.
        TextManager::SetSpeaker(c.mode, c.name);
        CBarkGump* g = MakeBarkGump(c.over, "hail", 0x35, 3, nullptr, 0);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(hive.Count(25), 1u);
        const PostedHiveEvent e = hive.Of(25)[0];
        EXPECT_EQ(e.signature, "isii");
        EXPECT_EQ(GumpOf(e), g);
        EXPECT_EQ(e.texts, std::vector<std::string>{c.shown});
        // The signature isii leaves three numbers beside the string: the speech gump, its anchor
        // gump and the object it is over.
        ASSERT_EQ(e.ints.size(), 3u);
        EXPECT_EQ(e.ints[1], 0) << "no anchor gump";
        EXPECT_EQ(HiveHandles::As<CObj>(uint32_t(e.ints[2]), HiveHandleKind::Object), c.over);
    }
    CObjectManager::ClearWorld();
}

TEST_F(GumpEvents, WarModeIsPostedAsApplied) {
    // Zero is tried as well as one, so switching war mode off must be posted too.
    for (int32_t state : {1, 0}) {
        hive.Clear();
        CApp::ApplyWarMode(state);
        ASSERT_EQ(hive.Count(0), 1u);
        EXPECT_EQ(hive.Of(0)[0].signature, "i");
        EXPECT_EQ(hive.Of(0)[0].ints, std::vector<int32_t>{state});
    }
}

}  // namespace
