// The context help: the help index file, the page history and recent topics, the pages, the
// search, the server's context-help message, and the help window's buttons and links.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/language_manager.h"
#include "graphics/unicode_font.h"
#include "gumps/context_help.h"
#include "gumps/context_help_manager.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_menubar.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "gumps/unicode_input.h"
#include "support/gump_fixture.h"
#include "support/install_fixture.h"
#include "core/file_manager.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/help_data.h"
#include "mkdata/write_language.h"
#include "platform/process.h"
#include "support/report_capture.h"
#include "graphics/display.h"

namespace {

namespace CHM = ContextHelpManager;

// Widens byte by byte, so it gives the right text only for plain ASCII, which is what the tests
// pass to it.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The manager emptied before and after, and the texts of a few topics: topic t has the title
// "Title t", the body "Body of t" and the keywords "key t".
struct HelpFixture : testing::Test {
    HelpFixture() {
        // The manager's state belongs to a namespace, not to an object, so without this a test
        // would start with whatever an earlier one left behind.
        CHM::shutdown();
        // These two are not topic texts: 3010007 labels the link from a topic's page to its
        // related topics, and 3010011 is the page of a search without results.
        std::vector<mkdata::ClilocRow> rows = {{3010007, "Related"}, {3010011, "Nothing found"}};
        for (int t = 1; t <= 40; ++t) {
            // Topic 12, for example, takes the numbers 1200, 1201 and 1202. The last topic ends at
            // 4002, so the rows from 9000 on cannot collide with these.
            rows.push_back({100 * t, "Title " + std::to_string(t)});
            rows.push_back({100 * t + 1, "Body of " + std::to_string(t)});
            rows.push_back({100 * t + 2, "key " + std::to_string(t)});
        }
        // One topic's title, body and keywords with no word in common, so a search hit shows which
        // of the three texts was searched.
        rows.push_back({9000, "Gold and silver"});
        rows.push_back({9001, "<B>The bank</B> keeps it"});
        rows.push_back({9002, "coins"});
        const std::vector<uint8_t> cliloc = mkdata::BuildCliloc(rows);
        LanguageManager::clilocTable().load(cliloc.data(), cliloc.size(), "cliloc.enu");
    }
    ~HelpFixture() override {
        CHM::shutdown();
        LanguageManager::clilocTable().clear();
    }
    // A line for topic t with its own texts and related topics.
    static std::string Line(int t, const std::vector<int>& related = {}, bool listed = true) {
        // Line(4, {1, 99}, false) gives "@4", 400, 401, 402, 1 and 99 with a tab between each two
        // and a line feed at the end.
        std::string s = (listed ? "" : "@") + std::to_string(t) + "\t" + std::to_string(100 * t) + "\t" +
                        std::to_string(100 * t + 1) + "\t" + std::to_string(100 * t + 2);
        for (int r : related) s += "\t" + std::to_string(r);
        return s + "\n";
    }
    // The size is passed along, so a zero byte inside the text reaches the reader instead of
    // ending the text early.
    static void Read(const std::string& text) { CHM::ReadIndexText(text.data(), text.size()); }
};

// Each case feeds one small index text to the reader and compares the stored topics, and topic 7's
// details if it was stored.
TEST_F(HelpFixture, IndexLinesAreReadAsTheFileFormatSays) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int32_t> topics;    // the topics stored, ascending
        std::vector<int32_t> related7;  // topic 7's related list (when stored)
        bool listed7;
    };
    const std::string crlf = "7\t700\t701\t702\t8\r\n8\t800\t801\t802\r\n";
    // Numbers are read up to the first character that does not fit: "7 5" gives 7, "700x" gives
    // 700 and "z" gives 0. A zero body number drops the whole line, yet a zero among the related
    // topics is kept. The zero byte case states its length of 17, because a string built from the
    // bare literal would stop at that byte and lose the field behind it.
    const Case cases[] = {
        {"LF lines", "7\t700\t701\t702\t8\n8\t800\t801\t802\n", {7, 8}, {8}, true},
        {"CR LF lines", crlf, {7, 8}, {8}, true},
        {"no line end at the end", "7\t700\t701\t702\t8", {7}, {8}, true},
        {"a zero field stores nothing", "7\t100\t0\t102\t9\n", {}, {}, true},
        {"a missing field stores nothing", "7\t100\t101\n", {}, {}, true},
        {"a comment whatever follows", "#7\t700\t701\t702\n", {}, {}, true},
        {"'@' is unlisted", "@7\t700\t701\t702\t1\n", {7}, {1}, false},
        {"tab runs and leading tabs", "\t\t7\t\t700\t701\t\t702\t\t8\t9\n", {7}, {8, 9}, true},
        {"a blank does not separate", "7 5\t700\t701\t702\t8 9\n", {7}, {8}, true},
        {"signs and junk after digits", "+7\t700x\t701\t702\t-3\tz\n", {7}, {-3, 0}, true},
        {"the second line replaces the first", "7\t700\t701\t702\t1\t2\n@7\t710\t711\t712\t3\n", {7}, {3}, false},
        {"duplicates kept", "7\t700\t701\t702\t8\t8\n", {7}, {8, 8}, true},
        {"a trailing tab is no field", "7\t700\t701\t702\t\n", {7}, {}, true},
        {"a zero byte ends the piece", std::string("7\t700\t701\t702\0\t5\n", 17), {7}, {}, true},
    };
    for (const Case& c : cases) {
        CHM::shutdown();
        Read(c.text);
        std::vector<int32_t> topics;
        // The expected lists are ascending, so this comparison also relies on the index being
        // walked in topic order.
        for (const auto& [t, e] : CHM::Index()) topics.push_back(t);
        EXPECT_EQ(topics, c.topics) << c.what;
        // Cases that store no topic 7 skip these checks, and their related and listed values are
        // mere fillers. A topic 7 that is wrongly missing is already caught by the topic list
        // above.
        if (auto it = CHM::Index().find(7); it != CHM::Index().end()) {
            EXPECT_EQ(it->second.related, c.related7) << c.what;
            EXPECT_EQ(it->second.listed != 0, c.listed7) << c.what;
        }
    }
    CHM::shutdown();
    // Three different numbers, so that a mix-up between title, body and keywords would show.
    Read("@7\t710\t711\t712\n");
    const HelpIndexEntry& e = CHM::Index().at(7);
    EXPECT_EQ(e.titleNumber, 710);
    EXPECT_EQ(e.bodyNumber, 711);
    EXPECT_EQ(e.keywordsNumber, 712);
}

// The limit counts the line end. Tabs serve as padding because runs of them separate nothing
// further and trailing ones add no field, so length alone decides whether a line is stored.
TEST_F(HelpFixture, OverLongLinesAreCutInto511CharacterPiecesAndTheFullPieceDropped) {
    qxtest::ReportCapture reports;
    // 510 characters and the line end fill a piece: dropped with a warning naming topic 7.
    std::string full = "7\t700\t701\t702";
    // The fields take 13 characters, 497 tabs bring them to 510, and the line feed is the 511th.
    full += std::string(510 - full.size(), '\t') + "\n";
    ASSERT_EQ(full.size(), 511u);
    // A longer line: its first 511 characters are dropped, the rest is a line of its own.
    std::string longer = "5\t500\t501\t502" + std::string(511 - 13, '\t') + "8\t800\t801\t802\t5\n";
    Read(full + longer + Line(9));
    std::vector<int32_t> topics;
    for (const auto& [t, e] : CHM::Index()) topics.push_back(t);
    EXPECT_EQ(topics, (std::vector<int32_t>{8, 9}));
    EXPECT_EQ(CHM::Index().at(8).related, (std::vector<int32_t>{5}));
    EXPECT_TRUE(reports.contains("Context Help Manager : Bad index data likely, discarding entry for index: 7"));
    EXPECT_TRUE(reports.contains("discarding entry for index: 5"));
    // 509 characters and the line end fit.
    CHM::shutdown();
    std::string fits = "7\t700\t701\t702";
    // 13 characters, 496 tabs and the line feed make 510, one short of a full piece.
    Read(fits + std::string(509 - fits.size(), '\t') + "\n");
    EXPECT_EQ(CHM::Index().count(7), 1u);
}

TEST_F(HelpFixture, HistoryHolds31PagesAndBackStopsAtTheLast) {
    CHM::PushPage(kHelpIndexPage, 0, {});
    // With the index page that makes 41 records. The ten oldest fall off the back, which leaves
    // topics 40 down to 10.
    for (int t = 1; t <= 40; ++t) CHM::PushPage(kHelpTopicPage, t, {});
    ASSERT_EQ(CHM::History().size(), 31u);
    EXPECT_EQ(CHM::History().front().topic, 40);
    EXPECT_EQ(CHM::History().back().topic, 10);
    // Pages can only be built for topics with an entry. The steps through topics 39 to 12 have
    // none, and they must still remove one record each.
    Read(Line(10) + Line(11));
    std::u16string page;
    // Every step drops the newest record and builds the page of the one below it, so 30 steps turn
    // 31 records into one and leave topic 10's page in the string.
    for (int step = 0; step < 30; ++step) CHM::GoBack(page);
    ASSERT_EQ(CHM::History().size(), 1u);
    EXPECT_EQ(CHM::History().front().topic, 10);
    EXPECT_NE(page.find(u"TITLE 10"), std::u16string::npos);
    CHM::GoBack(page);  // nothing left to step back to: the index page, the record stays
    EXPECT_EQ(CHM::History().size(), 1u);
    std::u16string index;
    CHM::BuildIndexPage(index);
    EXPECT_EQ(page, index);
}

TEST_F(HelpFixture, RecentTopicsAreNewestFirstWithoutDuplicatesAndAtMost16) {
    // Showing topic 1 again moves it to the front instead of adding it twice. No index was read,
    // so topics are noted here even without an entry; it is the page builder that leaves those
    // out.
    for (int t : {1, 2, 1}) CHM::PushPage(kHelpTopicPage, t, {});
    EXPECT_EQ(CHM::RecentTopics(), (std::deque<int32_t>{1, 2}));
    CHM::PushPage(kHelpRelatedPage, 5, {});
    EXPECT_EQ(CHM::RecentTopics().size(), 2u) << "only topic pages count";
    CHM::shutdown();
    // One more than fits, so topic 1, the oldest, is pushed out.
    for (int t = 1; t <= 17; ++t) CHM::PushPage(kHelpTopicPage, t, {});
    ASSERT_EQ(CHM::RecentTopics().size(), 16u);
    EXPECT_EQ(CHM::RecentTopics().front(), 17);
    EXPECT_EQ(CHM::RecentTopics().back(), 2);
}

TEST_F(HelpFixture, PagesAreBuiltFromTheIndex) {
    // The lines cover a topic with two related topics, one with none, one with a single one, and
    // an unlisted one that names topic 99, which has no entry.
    Read(Line(1, {2, 3}) + Line(2) + Line(3, {2}) + Line(4, {1, 99}, false));
    std::u16string page;
    CHM::BuildIndexPage(page);
    // Topics without related ones get three blanks in place of the "[+]" link. Topic 4 is absent
    // because it is unlisted.
    EXPECT_EQ(page, U("<A HREF=\"?RelatedTopics1\">[+]</A> <A HREF=\"?1\">Title 1</A><BR>"
                      "   <A HREF=\"?2\">Title 2</A><BR>"
                      "<A HREF=\"?RelatedTopics3\">[+]</A> <A HREF=\"?3\">Title 3</A><BR>"));
    CHM::BuildTopicPage(1, page);
    EXPECT_EQ(page, U("<U>TITLE 1</U> <A HREF=\"?RelatedTopics1\">Related</A><BR>Body of 1"));
    CHM::BuildTopicPage(2, page);
    EXPECT_EQ(page, U("<U>TITLE 2</U><BR>Body of 2"));
    // The unlisted topic has its pages; a related number without an entry is left out.
    CHM::BuildRelatedTopicsPage(4, page);
    EXPECT_EQ(page,
              U("<A HREF=\"?4\">TITLE 4</A><BR><A HREF=\"?RelatedTopics1\">[+]</A> <A HREF=\"?1\">Title 1</A><BR>"));
    // The string still holds the page built before, so this also checks that a builder empties it
    // when there is no entry.
    CHM::BuildTopicPage(99, page);
    EXPECT_TRUE(page.empty());
    CHM::BuildRelatedTopicsPage(99, page);
    EXPECT_TRUE(page.empty());
    // The recent page runs from newest to oldest and skips topic 99. Being unlisted does not keep
    // topic 4 out of it.
    for (int t : {2, 99, 4}) CHM::PushPage(kHelpTopicPage, t, {});
    CHM::BuildRecentTopicsPage(page);
    EXPECT_EQ(page, U("<A HREF=\"?4\">Title 4</A><BR><A HREF=\"?2\">Title 2</A><BR>"));
    // Page records by kind.
    CHM::BuildPage(HelpPageRecord{kHelpRelatedPage, 3, {}}, page);
    EXPECT_EQ(page, U("<A HREF=\"?3\">TITLE 3</A><BR>   <A HREF=\"?2\">Title 2</A><BR>"));
    CHM::BuildPage(HelpPageRecord{kHelpSearchPage, 0, {}}, page);
    EXPECT_TRUE(page.empty()) << "an empty search builds nothing";
    // Topic 1 does have an entry, so the empty page can only come from the kind.
    CHM::BuildPage(HelpPageRecord{7, 1, {}}, page);
    EXPECT_TRUE(page.empty());
}

TEST_F(HelpFixture, TitlesOfAnyLengthArePlacedWhole) {
    const std::string title(700, 'w');
    const std::vector<uint8_t> cliloc = mkdata::BuildCliloc({{100, title}, {101, "b"}, {102, "k"}});
    // The fixture's own texts for 100 to 102 have to go first, since topic 1 uses the same
    // numbers.
    LanguageManager::clilocTable().clear();
    LanguageManager::clilocTable().load(cliloc.data(), cliloc.size(), "cliloc.enu");
    Read(Line(1));
    std::u16string page;
    CHM::BuildIndexPage(page);
    EXPECT_EQ(page, U("   <A HREF=\"?1\">" + title + "</A><BR>"));
}

TEST_F(HelpFixture, SearchMatchesEveryWordInTitleBodyAndKeywords) {
    Read(Line(1) + Line(2) + "@50\t9000\t9001\t9002\n" + Line(12));
    struct Case {
        const char* text;
        std::vector<int32_t> found;
    };
    // One matching word is enough, and case does not matter. In "silver KEY", the first word finds
    // topic 50 and the second then adds 1, 2 and 12. In "key coins 2", the "2" matches topics 2
    // and 12, which "key" has already found.
    const Case cases[] = {
        {"Gold  Bank", {50}},  // both words find topic 50: listed once
        {"BANK\tgold", {50}},
        {"title", {1, 2, 12}},            // every numbered title
        {"key coins 2", {1, 2, 12, 50}},  // keywords; then "2" adds nothing new
        {"silver KEY", {50, 1, 2, 12}},   // in the order the words found them
        {"<b>", {50}},                    // tags of the body are searched too
        {"nothing-like-this", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        // The return value is the number of topics found. The list belongs to the latest search
        // alone: "nothing-like-this" must empty it although the case before it found topic 50.
        EXPECT_EQ(CHM::Search(U(c.text)), int32_t(c.found.size())) << c.text;
        EXPECT_EQ(CHM::SearchResults(), c.found) << c.text;
    }
    std::u16string page;
    // The results page is built from what the last search left, so the search has to come first.
    CHM::Search(u"nothing-like-this");
    CHM::BuildSearchResultsPage(page);
    EXPECT_EQ(page, u"Nothing found");
    // The last search found nothing, so topic 50 can appear only because building a search record
    // runs its search anew.
    CHM::BuildPage(HelpPageRecord{kHelpSearchPage, 0, u"silver"}, page);
    EXPECT_EQ(page, U("<A HREF=\"?50\">Gold and silver</A><BR>"));
}

TEST_F(HelpFixture, StartupReadsTheInstallsIndexAndShowsTheIndexPageFirst) {
    qxtest::CoreInstall core;
    const std::string text = mkdata::BuildHelpIndex(mkdata::HelpTopics());
    core.install.write("helpindx.dat", std::vector<uint8_t>(text.begin(), text.end()));
    // The index file is already in place here, and the file manager has to be up while the help
    // reads it. It can go down again right after, as the checks below use only what is held in
    // memory.
    FileManager::startup();
    CHM::startup();
    FileManager::shutdown();
    std::vector<int32_t> topics;
    for (const auto& [t, e] : CHM::Index()) topics.push_back(t);
    EXPECT_EQ(topics, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(CHM::Index().at(mkdata::kHelpHiddenTopic).listed, 0);
    EXPECT_EQ(CHM::Index().at(mkdata::kHelpStartTopic).related, (std::vector<int32_t>{2, 3}));
    // Startup itself records the index page, which gives a window opened for the first time
    // something to show.
    ASSERT_EQ(CHM::History().size(), 1u);
    EXPECT_EQ(CHM::History().front().kind, kHelpIndexPage);
}

TEST_F(HelpFixture, MissingIndexFileLeavesEverythingEmpty) {
    qxtest::CoreInstall core;
    FileManager::startup();
    qxtest::ReportCapture reports;
    // Only the index is read, not the whole startup, so no page is recorded and the current page
    // below has nothing to build from.
    CHM::ReadIndex();
    FileManager::shutdown();
    EXPECT_TRUE(CHM::Index().empty());
    EXPECT_TRUE(reports.contains("Context Help Manager : Couldn't open help index file"));
    std::u16string page;
    CHM::BuildCurrentPage(page);
    EXPECT_TRUE(page.empty());
}

// ---- with the gump layer: the window ----------------------------------------------------------

// Unicode fonts whose every letter, digit and sign is a solid block: links get hit areas.
std::vector<uint8_t> BlockFont() {
    std::map<uint16_t, mkdata::UniGlyph> glyphs;
    for (char16_t c = u'!'; c <= u'~'; ++c) {
        mkdata::UniGlyph g{1, 2, 5, 9, {}};
        // 0xF8 sets the upper five bits of a row. Nine such rows fill the 5 by 9 glyph.
        for (int r = 0; r < 9; ++r) g.rows.push_back(0xF8);
        glyphs[c] = g;
    }
    return mkdata::EncodeUnifont(glyphs);
}

// Adds what an open window needs: the gump layer, fonts with solid glyphs, a small index and a
// first page in the history. The base class empties the manager before these members are built and
// again after they are gone.
struct HelpWindowFixture : HelpFixture {
    gumptest::GumpLayer layer;
    // A member rather than a local, so that the bytes handed over by pointer below outlive the
    // font reset in the destructor.
    std::vector<uint8_t> font = BlockFont();
    HelpWindowFixture() {
        UnicodeResetFonts();
        for (int f = 0; f <= 2; ++f) UnicodeSetFontData(f, font.data(), font.size());
        Read(Line(1, {2, 3}) + Line(2) + Line(3, {2}) + Line(12, {1}));
        // Stands in for the record that startup would make, since these tests do not call it.
        CHM::PushPage(kHelpIndexPage, 0, {});
    }
    ~HelpWindowFixture() override { UnicodeResetFonts(); }
    // Joins the text of the shown document and drops control characters such as line ends.
    // Neighbouring lines therefore run together, as in "Title 2Title 1". Without a window or a
    // document the result is empty.
    static std::u16string Shown() {
        if (ContextHelpWindow == nullptr || !ContextHelpWindow->htmlBox->document) return {};
        std::u16string all;
        for (const auto& run : ContextHelpWindow->htmlBox->document->runs)
            for (char16_t c : run->text)
                if (c >= 0x20) all.push_back(c);
        return all;
    }
};

TEST_F(HelpWindowFixture, ShowTopicRecordsAndOpensOnlyWhenForced) {
    // Topic 0 means no topic: nothing is recorded or opened, not even when forced.
    CHM::ShowTopic(0, true);
    EXPECT_EQ(CHM::History().size(), 1u);
    EXPECT_EQ(ContextHelpWindow, nullptr);

    CTextButtonGump help(0, 0, nullptr, kPushButton, 0, nullptr, 2443, 2443, false);
    // The global points at a local button here, so it must be set back to null before this test
    // ends.
    MenuBarHelpButton = &help;
    // Without force and with no window open, the topic is only recorded and announced by the
    // flashing button. Opening the window later shows it as the newest page.
    CHM::ShowTopic(12, false);
    EXPECT_EQ(ContextHelpWindow, nullptr);
    EXPECT_EQ(CHM::History().front().topic, 12);
    EXPECT_EQ(CHM::RecentTopics().front(), 12);
    EXPECT_EQ(help.flashArt, 1) << "the help button flashes";
    OpenOrRaiseContextHelp();
    ASSERT_NE(ContextHelpWindow, nullptr);
    EXPECT_EQ(help.flashArt, 0) << "opening the window stops it";
    EXPECT_EQ(Shown().substr(0, 8), u"TITLE 12");
    CHM::HandleHelpMessage(1, 1, 0);  // unforced, with the window open: shown there
    EXPECT_EQ(Shown().substr(0, 7), u"TITLE 1");
    // Set by hand, to see that command 2 stops the flashing even though no window is being opened.
    help.flashArt = 1;
    CHM::HandleHelpMessage(2, 0, 0);
    EXPECT_EQ(help.flashArt, 0);
    MenuBarHelpButton = nullptr;
    delete ContextHelpWindow;
    EXPECT_EQ(ContextHelpWindow, nullptr);
    // Command 1 takes the topic and then the force flag, which opens the window this time.
    CHM::HandleHelpMessage(1, 3, 1);
    ASSERT_NE(ContextHelpWindow, nullptr) << "forced";
    EXPECT_EQ(Shown().substr(0, 7), u"TITLE 3");
    EXPECT_EQ(ContextHelpWindow->x, (WindowWidth() - 400) / 2);
    CHM::ShowTopic(77, false);  // no entry: recorded, the window keeps its page
    EXPECT_EQ(CHM::History().front().topic, 77);
    EXPECT_EQ(Shown().substr(0, 7), u"TITLE 3");
}

TEST_F(HelpWindowFixture, ServerCommandsPlaceFixAndPinTheWindow) {
    const int32_t W = WindowWidth(), H = WindowHeight();
    CHM::HandleHelpMessage(4, 0, 1);  // closed: nothing
    OpenOrRaiseContextHelp();
    ContextHelp* w = ContextHelpWindow;
    ASSERT_NE(w, nullptr);
    struct Case {
        uint8_t value;
        int32_t x, y;
    };
    // The values tested number a three by three grid row by row from the top left. 6 is the third
    // column of the second row, so x is W - 400 and y is (H - 300) / 2 for a window of 400 by 300.
    const Case cases[] = {{5, (W - 400) / 2, (H - 300) / 2},
                          {9, W - 400, H - 300},
                          {1, 0, 0},
                          {6, W - 400, (H - 300) / 2},
                          {8, (W - 400) / 2, H - 300}};
    for (const Case& c : cases) {
        CHM::HandleHelpMessage(3, 0, c.value);
        EXPECT_EQ(w->x, c.x) << int(c.value);
        EXPECT_EQ(w->y, c.y) << int(c.value);
    }
    w->x = -50;
    // The last case left the window at the bottom edge. Value 0 brings x back from -50 to 0 and
    // leaves y alone, as it was already in range.
    CHM::HandleHelpMessage(3, 0, 0);  // only clamped
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(w->y, H - 300);
    // Command 4 works in reverse: a value other than zero fixes the window, and zero lets it move
    // again.
    CHM::HandleHelpMessage(4, 0, 1);
    EXPECT_EQ(w->movable, 0);
    CHM::HandleHelpMessage(4, 0, 0);
    EXPECT_EQ(w->movable, 1);
    // The flag is stored as 1 whatever nonzero value arrives.
    CHM::HandleHelpMessage(5, 0, 3);
    EXPECT_EQ(w->sticky, 1);
    CHM::HandleHelpMessage(9, 0, 0);  // unknown command
    // A sticky window only lets the mouse go on a right click; an unpinned one closes.
    w->OnRButtonUp(5, 5);
    ASSERT_EQ(ContextHelpWindow, w);
    CHM::HandleHelpMessage(5, 0, 0);
    w->OnRButtonUp(5, 5);
    // Only the global pointer is looked at from here on, because w no longer stands for an open
    // window.
    EXPECT_EQ(ContextHelpWindow, nullptr);
}

TEST_F(HelpWindowFixture, DragsMoveOnlyAMovableWindow) {
    OpenOrRaiseContextHelp();
    ContextHelp* w = ContextHelpWindow;
    const int32_t x0 = w->x, y0 = w->y;
    w->OnLButtonDown(10, 10);
    // The window moves by the distance from the press point: from (10, 10) to (15, 13) is 5 across
    // and 3 down.
    w->HandleMouseDrag(15, 13);
    EXPECT_EQ(w->x, x0 + 5);
    EXPECT_EQ(w->y, y0 + 3);
    w->OnLButtonUp(15, 13);
    w->movable = 0;
    w->OnLButtonDown(10, 10);
    w->HandleMouseDrag(30, 30);
    EXPECT_EQ(w->x, x0 + 5);
    w->OnLButtonUp(30, 30);
    // Open again: only raised, not rebuilt.
    OpenOrRaiseContextHelp();
    EXPECT_EQ(ContextHelpWindow, w);
}

TEST_F(HelpWindowFixture, LinksLeadToHelpPages) {
    OpenOrRaiseContextHelp();
    ContextHelp* w = ContextHelpWindow;
    struct Case {
        const char16_t* address;
        int32_t kind, topic;  // the newest record afterwards
        const char16_t* starts;
    };
    // The cases share one window and run in order. The last two expect topic 3 because "?+3" led
    // there just before and they must leave it alone. The lower-case address still counts as a
    // related page, but with topic 0, which has no page to show.
    const Case cases[] = {
        {u"?RelatedTopics12", kHelpRelatedPage, 12, u"TITLE 12"},
        {u"?relatedtopics3", kHelpRelatedPage, 0, u""},  // the number is read in the exact case only
        {u"?index", kHelpIndexPage, 0, u"[+]"},
        {u"?12", kHelpTopicPage, 12, u"TITLE 12"},
        {u"?+3", kHelpTopicPage, 3, u"TITLE 3"},
        {u"?0", kHelpTopicPage, 3, u"TITLE 3"},       // nothing changes
        {u"?Search", kHelpTopicPage, 3, u"TITLE 3"},  // a letter: nothing changes
    };
    for (const Case& c : cases) {
        w->HandleLink(c.address);
        // Three characters exist even for "?0", counting its closing zero.
        EXPECT_EQ(CHM::History().front().kind, c.kind) << std::string(c.address, c.address + 3);
        EXPECT_EQ(CHM::History().front().topic, c.topic);
        EXPECT_EQ(Shown().substr(0, std::char_traits<char16_t>::length(c.starts)), c.starts);
    }
}

TEST_F(HelpWindowFixture, ButtonsGoBackShowTheIndexTheRecentTopicsAndSearch) {
    CHM::ShowTopic(1, true);
    ContextHelp* w = ContextHelpWindow;
    ASSERT_NE(w, nullptr);
    CHM::ShowTopic(2, false);
    EXPECT_EQ(Shown().substr(0, 7), u"TITLE 2");
    // The list is shown without a record of its own, so the newest record is still topic 2 and
    // going back from here leads to topic 1.
    w->HandleButtonPress(2);  // recent topics: not recorded
    EXPECT_EQ(Shown(), u"Title 2Title 1");
    EXPECT_EQ(CHM::History().front().topic, 2);
    w->HandleButtonPress(0);  // back skips the page shown before the recent topics
    EXPECT_EQ(Shown().substr(0, 7), u"TITLE 1");
    w->HandleButtonPress(1);
    EXPECT_EQ(CHM::History().front().kind, kHelpIndexPage);
    EXPECT_EQ(Shown().substr(0, 3), u"[+]");
    w->HandleButtonPress(7);  // no such button

    // Search: the first press opens the box and hides three buttons; Enter runs the search.
    w->HandleButtonPress(3);
    ASSERT_NE(w->searchBox, nullptr);
    EXPECT_EQ(CGumpManager::GetFocusGump(), w->searchBox);
    EXPECT_FALSE(w->buttons[0]->visible || w->buttons[1]->visible || w->buttons[2]->visible);
    EXPECT_TRUE(w->buttons[3]->visible);
    EXPECT_EQ(w->searchBox->x, w->searchX);
    EXPECT_EQ(w->searchBox->y, 258);
    // Keys go straight to the box one at a time; 13 is Enter.
    for (char16_t c : std::u16string(u"body of 12")) w->searchBox->HandleKey(c);
    w->searchBox->HandleKey(13);
    EXPECT_EQ(w->searchBox, nullptr);
    EXPECT_TRUE(w->buttons[0]->visible && w->buttons[1]->visible && w->buttons[2]->visible);
    EXPECT_EQ(CHM::History().front().kind, kHelpSearchPage);
    EXPECT_EQ(CHM::History().front().text, u"body of 12");
    // "body" alone matches the body text of all four topics, so the further words add nothing.
    EXPECT_EQ(Shown(), u"Title 1Title 2Title 3Title 12");
    // An empty search records a page that stays empty: the window keeps what it showed.
    w->HandleButtonPress(3);
    // A second press while the box is open runs the search just as Enter does, here with no text.
    w->HandleButtonPress(3);
    EXPECT_EQ(CHM::History().front().kind, kHelpSearchPage);
    EXPECT_TRUE(CHM::History().front().text.empty());
    // Going back to a search page searches again.
    CHM::PushPage(kHelpSearchPage, 0, u"3");
    // Puts the index page on top of the search record, so that the back button has a search page
    // to return to.
    w->HandleButtonPress(1);
    w->HandleButtonPress(0);
    EXPECT_EQ(CHM::SearchResults(), (std::vector<int32_t>{3}));
    EXPECT_EQ(Shown(), u"Title 3");
}

TEST_F(HelpWindowFixture, RelatedLinksClickedInTheBoxFollowAndShowTheirPage) {
    CHM::ShowTopic(1, true);
    ContextHelp* w = ContextHelpWindow;
    HTMLBox* box = w->htmlBox;
    // Find the related-topics link of topic 1's page and click it.
    const HTMLLink* related = nullptr;
    for (const auto& link : box->document->links)
        if (link->address == u"?RelatedTopics1") related = link.get();
    ASSERT_NE(related, nullptr);
    // Hit areas come from the laid-out glyphs, which is why the fixture loads fonts with solid
    // blocks.
    ASSERT_FALSE(related->hitAreas.empty());
    // Copied, because following the link replaces the document that owns the link and its areas.
    const ScreenRect a = related->hitAreas.front();
    box->OnLButtonDown(a.left + 1, a.top + 1);
    box->OnLButtonUp(a.left + 1, a.top + 1);
    EXPECT_EQ(CHM::History().front().kind, kHelpRelatedPage);
    EXPECT_EQ(Shown().substr(0, 7), u"TITLE 1");
    // Topic 1's own page starts with the same title, so it takes the related topic's title to tell
    // the two pages apart.
    EXPECT_NE(Shown().find(u"Title 2"), std::u16string::npos);
}

}  // namespace

namespace {

TEST_F(HelpWindowFixture, HelpPageLinksToTheWebOpenTheBrowserAndAnchorsScroll) {
    std::vector<std::vector<std::string>> launches;
    // Records each launch instead of starting a browser. The function refers to a local list, so
    // it must be taken out again before that list goes.
    qxp::SetProcessLauncher([&](const std::vector<std::string>& argv) {
        launches.push_back(argv);
        return true;
    });
    // The line breaks push the anchor far enough down that the box has to scroll to reach it.
    const std::vector<uint8_t> cliloc = mkdata::BuildCliloc(
        {{6000, "Links"},
         {6001,
          "<A HREF=\"http://help.qx.test/a\">web</A> <A HREF=\"#end\">down</A><BR><BR><BR><BR><BR><BR><BR><BR>"
          "<BR><BR><BR><BR><BR><BR><BR><BR><BR><BR><A NAME=\"end\">end</A>"},
         {6002, "k"}});
    LanguageManager::clilocTable().clear();
    LanguageManager::clilocTable().load(cliloc.data(), cliloc.size(), "cliloc.enu");
    Read("60\t6000\t6001\t6002\n");
    CHM::ShowTopic(60, true);
    ASSERT_NE(ContextHelpWindow, nullptr);
    HTMLBox* box = ContextHelpWindow->htmlBox;
    // Looks the link up afresh on each call and leaves the loop right after the click, since a
    // click may change the document being walked. The result is false when no such link has a hit
    // area.
    auto click = [&](const char16_t* address) {
        for (const auto& link : box->document->links)
            if (link->address == address && !link->hitAreas.empty()) {
                const ScreenRect a = link->hitAreas.front();
                box->OnLButtonDown(a.left + 1, a.top + 1);
                box->OnLButtonUp(a.left + 1, a.top + 1);
                return true;
            }
        return false;
    };
    ASSERT_TRUE(click(u"http://help.qx.test/a"));
    ASSERT_EQ(launches.size(), 1u);
    // The address is an argument of its own, not part of one command string.
    EXPECT_EQ(launches[0], (std::vector<std::string>{"xdg-open", "http://help.qx.test/a"}));
    ASSERT_TRUE(click(u"#end"));
    EXPECT_GT(box->scroll, 0) << "the box scrolls to the anchor";
    EXPECT_EQ(CHM::History().front().topic, 60) << "neither link changes the help page";
    qxp::SetProcessLauncher(nullptr);
}

}  // namespace
