// The book window on the real object manager and gump layer, opened and filled by the book
// messages as the network hands them over: the spreads and page requests of a read-only book,
// every editing rule of a writable one (wrapping across lines and pages, Enter, Backspace and the
// caret keys) as keystroke scripts against the page store they must leave, what a page turn and
// closing send, and the malformed messages that must change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/objmgr_fixture.h"
#include "support/gump_fixture.h"
#include "gumps/book_gump.h"
#include "gumps/unicode_input.h"
#include "mkdata/book_art.h"
#include "app/handlers/book_handlers.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "support/window_art.h"

namespace {

using namespace objmgrtest;
namespace bk = mkdata::book;

constexpr uint32_t kBook = 0x40000A00;
constexpr uint32_t kOtherBook = 0x40000A01;

// A message as the receive path hands it over (a variable one's length in host order).
class M {
public:
    // A variable message reserves bytes 1 and 2 here, so its payload starts at offset 3, while a
    // fixed one starts its payload at offset 1. The offsets the tests read back depend on this
    // difference.
    explicit M(uint8_t id, bool variable = true) : variable_(variable) {
        b_ = {id};
        if (variable) b_.resize(3);  // the length word, filled in by data()
    }
    M& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // The high byte goes first, and the cast in u8 drops all but the low eight bits, so no masking
    // is needed. kBook, 0x40000A00, goes out through u32 as 40 00 0A 00.
    M& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    M& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    M& bytes(const std::string& s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    // Pads with zero bytes to exactly n and cuts anything longer. Text that already fills all n
    // bytes gets no terminator.
    M& fixed(const std::string& s, size_t n) {
        std::string f = s;
        f.resize(n, '\0');
        return bytes(f);
    }
    // Call this last: the length covers only what has been appended so far, and a later append may
    // reallocate the buffer and leave the returned pointer dangling. Used on a temporary, the
    // pointer lasts until the end of the full expression, which is why the handlers are called
    // inside that expression.
    const uint8_t* data() {
        if (variable_) {
            const uint16_t n = static_cast<uint16_t>(b_.size());
            std::memcpy(&b_[1], &n, 2);
        }
        return b_.data();
    }

private:
    std::vector<uint8_t> b_;
    bool variable_;
};

// Keys of the scripts, one character each: the printable ones are typed as they are.
constexpr char kHome = '\x01', kEnd = '\x02', kLeft = '\x03', kRight = '\x04', kUp = '\x05', kDown = '\x06',
               kPageUp = '\x07', kPageDown = '\x0e', kDelete = '\x0f';

// The script characters for the caret keys skip the values 8 to 13, so "\b" and "\r" in a script
// still reach the book as Backspace and Enter. The cast to uint8_t keeps a character above 0x7F
// from being sign-extended into a huge code.
uint32_t KeyCode(char c) {
    switch (c) {
    case kHome: return 0xE024;
    case kEnd: return 0xE023;
    case kLeft: return 0xE025;
    case kRight: return 0xE027;
    case kUp: return 0xE026;
    case kDown: return 0xE028;
    case kPageUp: return 0xE021;
    case kPageDown: return 0xE022;
    case kDelete: return 0xE02E;
    default: return uint8_t(c);
    }
}

// Each UTF-16 unit is cut to one char, which suits the plain ASCII texts compared through it. A
// test of accented text has to compare the std::u16string itself.
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Tests feed messages straight to the book handlers, drive the window by direct calls and read
// what it sent from net. The usual order is item, header, then pages, because a header for an
// object that does not exist opens no window.
class Book : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        art.emplace();
        worldtest::ObjectWorld::Item(bk::kItemBook, 0, 1);
    }
    // The base tears its world down first and the art is released after it, the reverse of SetUp,
    // so the art is still installed while the base cleans up.
    void TearDown() override {
        ObjMgrTest::TearDown();
        art.reset();
    }

    CDynamicObj* PlaceBook(uint32_t serial = kBook) { return Item(serial, bk::kItemBook); }

    // The fixed form takes 99 bytes: id, serial, two flag bytes and the page count fill offsets 0
    // to 8, the title starts at 9 and the author at 69. Both flag bytes carry the same value here.
    static void Header(uint16_t pages, bool writable, const std::string& title = "Tales",
                       const std::string& author = "Ann", uint32_t serial = kBook) {
        HandleBookHeader(
            M(0x93, false).u32(serial).u8(writable).u8(writable).u16(pages).fixed(title, 60).fixed(author, 30).data());
    }
    // Here each text has its own length in front, and that length counts the zero byte after the
    // text: "Tales" is announced as 6. With the length word and the fields before it, the title's
    // length sits at offset 11 and its text at 13.
    static void HeaderVariable(uint16_t pages, bool writable, const std::string& title = "Tales",
                               const std::string& author = "Ann", uint32_t serial = kBook) {
        HandleBookHeaderVariable(M(0xD4)
                                     .u32(serial)
                                     .u8(writable)
                                     .u8(writable)
                                     .u16(pages)
                                     .u16(title.size() + 1)
                                     .bytes(title)
                                     .u8(0)
                                     .u16(author.size() + 1)
                                     .bytes(author)
                                     .u8(0)
                                     .data());
    }
    // One page record with its lines (each zero-terminated).
    static void Pages(uint16_t page, const std::vector<std::string>& lines, uint32_t serial = kBook) {
        // After the serial come the number of page records, 1 here, then the page number at offset
        // 9, the line count at 11 and the lines from 13. SentPage reads the same layout from the
        // client's messages.
        M m(0x66);
        m.u32(serial).u16(1).u16(page).u16(lines.size());
        for (const std::string& l : lines) m.bytes(l).u8(0);
        HandleBookPages(m.data());
    }
    static CBookGump* Window(uint32_t serial = kBook) { return BookGumpOf(serial); }
    // Counts over the whole sibling chain rather than looking up a serial, so a second window
    // opened by mistake for the same book would show.
    static int Windows() {
        int n = 0;
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) n += g->IsBookGump();
        return n;
    }
    // A writable book, focused, its caret at page `page` line 0 column 0.
    CBookGump* Writable(uint16_t pages) {
        // A writable book opens on the cover spread, where page 1 is the right page. Tests that
        // edit page 1 therefore set caretSide to Right before they type.
        PlaceBook();
        Header(pages, true);
        CBookGump* b = Window();
        CGumpManager::SetFocus(b);
        return b;
    }
    // Keys go directly to the book's HandleKey, whatever gump holds the focus. The book must stay
    // open for the whole string, as b is used again for each key.
    static void Type(CBookGump* b, const std::string& keys) {
        for (char c : keys) b->HandleKey(KeyCode(c));
    }
    // A page the book does not hold and a page with no lines both come back as an empty vector. A
    // test that has to tell them apart asks Page() for null.
    static std::vector<std::string> Lines(const CBookGump* b, int page) {
        std::vector<std::string> out;
        const BookPage* p = b->Page(page);
        if (p == nullptr) return out;
        for (int i = 0; i < p->lineCount; ++i) out.push_back(N(b->LineText(page, i)));
        return out;
    }
    // The list covers everything net has recorded, not just what followed the last step, so tests
    // either subtract an earlier count or index past the messages they have already checked.
    std::vector<std::vector<uint8_t>> Sent(uint8_t id) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : net.All())
            if (m[0] == id) out.push_back(m);
        return out;
    }
    // The page number and lines of a 0x66 page message the client sent.
    static std::pair<int, std::vector<std::string>> SentPage(const std::vector<uint8_t>& m) {
        std::pair<int, std::vector<std::string>> out;
        out.first = Be16(m, 9);
        const int count = Be16(m, 11);
        size_t at = 13;
        // The bound on the message size matters as well as the count, since the count field may
        // announce more lines than follow it: a page request carries 0xFFFF there.
        for (int i = 0; i < count && at < m.size(); ++i) {
            std::string line;
            while (at < m.size() && m[at] != 0) line += char(m[at++]);
            ++at;
            out.second.push_back(line);
        }
        return out;
    }

    gumptest::SentMessages net;
    // Optional so that SetUp can build it after the base fixture is up and TearDown can drop it
    // after the base is gone, rather than tying it to the fixture's own construction.
    std::optional<qxtest::WindowArt> art;
};

// ---- opening, spreads and page requests ----

TEST_F(Book, ReadOnlyBookAsksForTheSpreadsPagesAndShowsTheAnswers) {
    PlaceBook();
    Header(3, false);
    CBookGump* b = Window();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->HeaderVersion(), 1);
    EXPECT_EQ(N(b->TitleText()), "Tales");
    EXPECT_EQ(N(b->AuthorText()), "Ann");
    EXPECT_TRUE(b->TitleInput()->visible) << "the cover spread shows the title";
    EXPECT_TRUE(b->TitleInput()->disabled) << "and a read-only one may not change it";
    auto requests = Sent(0x66);
    ASSERT_EQ(requests.size(), 1u) << "the cover spread has only page 1";
    EXPECT_EQ(Be32(requests[0], 3), kBook);
    EXPECT_EQ(Be16(requests[0], 9), 1);
    // In the field where an answer has its line count, 0xFFFF marks the message as a request for
    // the page.
    EXPECT_EQ(Be16(requests[0], 11), 0xFFFF);

    Pages(1, {"First line", "Second"});
    EXPECT_EQ(Lines(b, 1), (std::vector<std::string>{"First line", "Second"}));

    // A spread is named by its left page, which is even: 0 is the cover with page 1 on its right,
    // then (2, 3), (4, 5) and so on.
    b->NextPage();
    EXPECT_EQ(b->CurrentPage(), 2);
    EXPECT_FALSE(b->TitleInput()->visible);
    requests = Sent(0x66);
    // The three are the request for page 1 made on opening plus the two for this spread, since
    // Sent keeps the older ones.
    ASSERT_EQ(requests.size(), 3u) << "pages 2 and 3, one message each";
    EXPECT_EQ(Be16(requests[1], 9), 2);
    EXPECT_EQ(Be16(requests[2], 9), 3);
    EXPECT_TRUE(Lines(b, 2).empty()) << "emptied until the answers arrive";
    Pages(3, {"Right"});
    Pages(1, {"not on show"});
    EXPECT_EQ(Lines(b, 3), std::vector<std::string>{"Right"});
    EXPECT_EQ(b->Page(1), nullptr) << "a page outside the spread is dropped";
    b->NextPage();
    EXPECT_EQ(b->CurrentPage(), 2) << "no spread after (2, 3)";
    b->PreviousPage();
    EXPECT_EQ(b->CurrentPage(), 0);
    EXPECT_TRUE(b->TitleInput()->visible);
    EXPECT_EQ(Be16(Sent(0x66).back(), 9), 1) << "back on the cover only page 1 is asked for";
}

TEST_F(Book, SpreadsAndJumpsForEachPageCount) {
    struct Case {
        uint16_t pages;
        int lastSpread;
        size_t coverRequests;
    };
    // The last spread is the page count rounded down to an even number: 5 pages end on spread 4
    // with page 5 at its right, 4 pages end on spread 4 with nothing there, and 1 page never
    // leaves the cover. A book without pages has no page 1 to ask for.
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{3, 2, 1}, Case{4, 4, 1}, Case{5, 4, 1}}) {
        SCOPED_TRACE(c.pages);
        // Messages pile up over the cases, so each one counts from here. The comparison comes
        // before the double clicks because turning a read-only book sends requests of its own.
        const size_t before = Sent(0x66).size();
        PlaceBook();
        Header(c.pages, false);
        CBookGump* b = Window();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Sent(0x66).size() - before, c.coverRequests);
        // A double click on the forward corner goes to the last spread.
        b->HandleDoubleClick(b->width - 5, 5);
        EXPECT_EQ(b->CurrentPage(), c.lastSpread);
        b->HandleDoubleClick(5, 5);
        EXPECT_EQ(b->CurrentPage(), 0);
        // The window has to go before the next case, as a header for a book that is already open
        // updates that window instead of opening a new one.
        delete b;
    }
}

// A single click on a corner is held back until it can no longer be the first half of a double
// click, and the idle handler then carries it out. The fake clock lets the test stand on either
// side of that limit without waiting.
TEST_F(Book, TheCornersTurnOnASingleClickOnceTheDoubleClickTimePassed) {
    qxtest::FakeClock clock(5000);
    PlaceBook();
    Header(6, false);
    CBookGump* b = Window();
    b->OnLButtonDown(b->width - 5, 5);
    b->OnLButtonUp(b->width - 5, 5);
    b->HandleMouseIdle();
    EXPECT_EQ(b->CurrentPage(), 0) << "could still become a double click";
    clock.advance(GetDoubleClickTime() + 1);
    b->HandleMouseIdle();
    EXPECT_EQ(b->CurrentPage(), 2);
    // Two presses in time: the double click goes to the end.
    b->OnLButtonDown(b->width - 5, 5);
    b->OnLButtonUp(b->width - 5, 5);
    b->OnLButtonDown(b->width - 5, 5);
    b->OnLButtonUp(b->width - 5, 5);
    // With 6 pages the double click lands on spread 6 at once, where a single click would have
    // given 4. The later idle call checks that no held-back click is still waiting to fire.
    EXPECT_EQ(b->CurrentPage(), 6);
    clock.advance(GetDoubleClickTime() + 1);
    b->HandleMouseIdle();
    EXPECT_EQ(b->CurrentPage(), 6) << "the double click turned nothing more";
    // A press held past the double-click time is a drag, not a click.
    const int32_t x0 = b->x;
    b->OnLButtonDown(5, 5);
    clock.advance(GetDoubleClickTime() + 1);
    // This idle call, with the button down past the limit, is what turns the press into a drag.
    // The window then follows the pointer from 5 to 25, hence the 20 pixels, and the release must
    // not count as a click on the back corner.
    b->HandleMouseIdle();
    b->HandleMouseDrag(25, 15);
    b->OnLButtonUp(25, 15);
    EXPECT_EQ(b->CurrentPage(), 6);
    EXPECT_EQ(b->x, x0 + 20);
}

TEST_F(Book, ASecondHeaderRenamesTheOpenBookAndOpensNoOther) {
    PlaceBook();
    HeaderVariable(2, true, "Old", "Me");
    CBookGump* b = Window();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->HeaderVersion(), 2);
    Header(2, true, "New title", "Someone");
    EXPECT_EQ(Windows(), 1);
    EXPECT_EQ(Window(), b);
    EXPECT_EQ(N(b->TitleText()), "New title");
    EXPECT_EQ(N(b->AuthorText()), "Someone");
    // A title set by the server is not an edit by the player, so it must not mark the title as
    // changed; otherwise closing the book would send the server its own text back.
    EXPECT_FALSE(b->TitleChanged());
    Header(2, true, "Ghost", "Nobody", 0x40000FFF);
    EXPECT_EQ(Windows(), 1) << "an unknown book opens nothing";
}

TEST_F(Book, TitlesAreDecodedFromUtf8AndBounded) {
    PlaceBook();
    HeaderVariable(1, true, std::string(80, 'T'), "J\xC3\xBCrgen" + std::string(40, 'x'));
    CBookGump* b = Window();
    // The limits are 59 and 29 characters, one less than the 60 and 30 bytes the fixed header
    // gives these fields. They hold for the variable form too, where the message itself could
    // carry longer texts.
    EXPECT_EQ(b->TitleText(), std::u16string(59, u'T'));
    const std::u16string author = b->AuthorText();
    EXPECT_EQ(author.size(), 29u);
    EXPECT_EQ(author.substr(0, 6), u"J\u00FCrgen");
}

// ---- editing: keystroke scripts against the page store ----

struct Script {
    const char* name;
    uint16_t pages;
    // Lines the server gave each page first (page number -> lines).
    std::map<int, std::vector<std::string>> given;
    // Even pages lie on the left of their spread and odd ones on the right, so this number alone
    // gives both the spread to open and the caret's side.
    int startPage;  // the caret's page (on the spread that shows it)
    int startLine;
    int startColumn;
    std::string keys;
    std::map<int, std::vector<std::string>> expected;  // pages not named: as given
    // Stated as a page number instead of a side, so a script also fails when the caret is on the
    // right line but the book shows the wrong spread.
    int caretPage;
    int caretLine;
    int caretColumn;
};

// It fills 152 pixels, and one more letter no longer fits. Typing "e" at its end moves the whole
// word "dddde" down and leaves "aaaa bbbb cccc " with its closing blank, 15 characters, on the
// first line.
const std::string kFull19 = "aaaa bbbb cccc dddd";  // one whole line: 19 characters of 8 pixels

// Each script opens a fresh book, fills it, places the caret by hand, types, and then compares
// every page and the caret. Comparing the untouched pages as well catches an edit that spills
// where it should not.
TEST_F(Book, KeystrokeScripts) {
    // One script a line: the columns read as a table.
    // clang-format off
    const std::vector<Script> scripts = {
        {"typing on an empty page", 2, {}, 1, 0, 0, "Hello", {{1, {"Hello"}}}, 1, 0, 5},
        {"a word that no longer fits moves to the next line", 2, {}, 1, 0, 0, kFull19 + "e",
         {{1, {"aaaa bbbb cccc ", "dddde"}}}, 1, 1, 5},
        {"the tail goes in front of the next line, a space apart", 2, {{1, {kFull19, "zz"}}}, 1, 0, 19, "e",
         {{1, {"aaaa bbbb cccc ", "dddde zz"}}}, 1, 1, 5},
        {"inserting before the break keeps the caret on its line", 2, {{1, {kFull19}}}, 1, 0, 0, "x",
         {{1, {"xaaaa bbbb cccc ", "dddd"}}}, 1, 0, 1},
        {"Enter splits the line at the caret", 2, {{1, {"abcdef"}}}, 1, 0, 2, "\r",
         {{1, {"ab", "cdef"}}}, 1, 1, 0},
        {"Enter on the line past the last adds an empty line", 2, {{1, {"ab"}}}, 1, 1, 0, "\r",
         {{1, {"ab", "", ""}}}, 1, 2, 0},
        {"Backspace removes the character before the caret", 2, {{1, {"abc"}}}, 1, 0, 2, "\b",
         {{1, {"ac"}}}, 1, 0, 1},
        {"Backspace empties a page of its last character", 2, {{1, {"a"}}}, 1, 0, 1, "\b", {{1, {}}}, 1, 0, 0},
        {"Backspace at a line's start joins it to the line above", 2, {{1, {"ab", "cd", "ef"}}}, 1, 1, 0, "\b",
         {{1, {"abcd", "ef"}}}, 1, 0, 2},
        {"a join that does not fit leaves the tail below", 2, {{1, {kFull19, "eeee"}}}, 1, 1, 0, "\b",
         {{1, {"aaaa bbbb cccc ", "ddddeeee"}}}, 1, 0, 15},
        {"Backspace at the start of page 1 does nothing", 2, {{1, {"ab"}}}, 1, 0, 0, "\b", {{1, {"ab"}}}, 1, 0, 0},
        {"Backspace at the start of page 2 joins it to page 1", 2, {{1, {"ab"}}, {2, {"cd", "ef"}}}, 2, 0, 0, "\b",
         {{1, {"abcd"}}, {2, {"ef"}}}, 1, 0, 2},
        {"Delete removes the character after the caret", 2, {{1, {"abc"}}}, 1, 0, 1, std::string(1, kDelete),
         {{1, {"ac"}}}, 1, 0, 1},
        {"Delete at the very end removes nothing", 2, {{1, {"abc"}}}, 1, 0, 3, std::string(1, kDelete),
         {{1, {"abc"}}}, 1, 0, 3},
        {"Delete at a line's end joins the next line", 2, {{1, {"ab", "cd"}}}, 1, 0, 2, std::string(1, kDelete),
         {{1, {"abcd"}}}, 1, 0, 2},
        {"caret keys", 2, {{1, {"abc", "defgh", "i"}}}, 1, 0, 1,
         std::string{kEnd, kDown, 'X', kUp, kHome, 'Y', kRight, kRight, kRight, kRight, 'Z'},
         {{1, {"Yabc", "ZdefXgh", "i"}}}, 1, 1, 1},
        {"Left at a line's start goes to the end of the line above", 2, {{1, {"abc", "d"}}}, 1, 1, 0,
         std::string{kLeft, 'X'}, {{1, {"abcX", "d"}}}, 1, 0, 4},
        {"Up from the right page's top goes to the left page", 3, {{2, {"ab"}}, {3, {"cd"}}}, 3, 0, 1,
         std::string{kUp, 'X'}, {{2, {"ab", "X"}}}, 2, 1, 1},
        {"Down from the left page's last line goes to the right page", 3, {{2, {"ab"}}, {3, {"cd"}}}, 2, 1, 0,
         std::string{kDown, 'X'}, {{3, {"Xcd"}}}, 3, 0, 1},
        {"Page Down goes to the right page", 3, {{2, {"ab", "cd"}}, {3, {"ef"}}}, 2, 0, 0,
         std::string{kPageDown, kPageDown, 'X'}, {{3, {"Xef"}}}, 3, 0, 1},
        {"Page Up goes to the left page's top", 3, {{2, {"ab", "cd"}}, {3, {"ef", "gh"}}}, 3, 1, 1,
         std::string{kPageUp, kPageUp, 'X'}, {{2, {"aXb", "cd"}}}, 2, 0, 2},
    };
    // clang-format on
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        CBookGump* b = Writable(s.pages);
        ASSERT_NE(b, nullptr);
        // All pages are given while the cover is on show. A writable book keeps pages that are not
        // visible, unlike a read-only one, which drops them, so the text is still there once the
        // script's spread is opened.
        for (const auto& [page, lines] : s.given) Pages(uint16_t(page), lines);
        // Clearing the lowest bit gives the left page of the spread: page 3 is on spread 2 and
        // page 1 on spread 0, the cover.
        const int spread = s.startPage & ~1;
        // Jumps to the last spread first, and the loop after it walks back to the wanted one.
        if (spread > 0) b->HandleDoubleClick(b->width - 5, 5);
        while (b->CurrentPage() > spread) b->PreviousPage();
        ASSERT_EQ(b->CurrentPage(), spread);
        // The caret is set only now because turning pages may move it.
        b->caretSide = s.startPage == spread ? CBookGump::Side::Left : CBookGump::Side::Right;
        b->caretLine = s.startLine;
        b->caretColumn = s.startColumn;
        // In the "caret keys" script, End and Down reach column 3 of "defgh", and X makes it
        // "defXgh" with the caret at 4. Up stops at column 3, the end of "abc", and Home and Y
        // give "Yabc". Three Rights reach that line's end, the fourth steps to the next line's
        // start, and Z leaves the caret at column 1.
        Type(b, s.keys);
        for (int page = 1; page <= s.pages; ++page) {
            auto want = s.expected.count(page) ? s.expected.at(page)
                                               : (s.given.count(page) ? s.given.at(page) : std::vector<std::string>{});
            EXPECT_EQ(Lines(b, page), want) << "page " << page;
        }
        const int caretPage = b->CurrentPage() + (b->caretSide == CBookGump::Side::Left ? 0 : 1);
        EXPECT_EQ(caretPage, s.caretPage);
        EXPECT_EQ(b->caretLine, s.caretLine);
        EXPECT_EQ(b->caretColumn, s.caretColumn);
        // Closing drops this script's pages and caret, so the next header opens an empty book
        // instead of renaming this one.
        delete b;
    }
}

TEST_F(Book, TextPastAFullPageFlowsOnAndPastTheLastPageIsLost) {
    CBookGump* b = Writable(2);
    const int lines = b->MaxLines();
    ASSERT_GT(lines, 2);
    std::vector<std::string> full;
    for (int i = 0; i < lines; ++i) full.push_back("line" + std::to_string(i));
    Pages(1, full);
    Pages(2, full);
    // Enter on the first page's last line pushes its last line over to page 2, whose own last
    // line falls off the end of the book.
    b->caretSide = CBookGump::Side::Right;
    b->caretLine = 0;
    b->caretColumn = 0;
    Type(b, "\r");
    // Enter at the very top puts an empty line first and moves every other line down one. The
    // expected page is the old one with "" in front and its last line taken off, and that line
    // becomes the first of page 2.
    std::vector<std::string> page1 = full;
    page1.insert(page1.begin(), "");
    page1.pop_back();
    EXPECT_EQ(Lines(b, 1), page1);
    std::vector<std::string> page2 = full;
    page2.insert(page2.begin(), full.back());
    page2.pop_back();
    EXPECT_EQ(Lines(b, 2), page2);
    EXPECT_EQ(b->caretLine, 1);

    // Typing past the end of the full last line of page 1 carries the words to page 2's top, and
    // the caret follows them onto the next spread.
    Pages(1, full);
    Pages(2, {"top"});
    b->caretSide = CBookGump::Side::Right;
    b->caretLine = lines - 1;
    b->caretColumn = int32_t(full.back().size());
    Type(b, " and a few more words");
    EXPECT_EQ(Lines(b, 1).size(), size_t(lines));
    ASSERT_FALSE(Lines(b, 2).empty());
    EXPECT_NE(Lines(b, 2)[0].find("top"), std::string::npos);
    EXPECT_EQ(b->CurrentPage(), 2);
    EXPECT_EQ(b->caretSide, CBookGump::Side::Left);
    // The two lines put together show that no character was lost or doubled at the page break, and
    // that exactly one blank was set between the carried words and the "top" that was already
    // there.
    EXPECT_EQ(Lines(b, 1).back() + Lines(b, 2)[0], full.back() + " and a few more words top");

    // On the book's last page the overflowing tail is dropped.
    b->NextPage();
    Pages(2, full);
    b->caretSide = CBookGump::Side::Left;
    b->caretLine = lines - 1;
    b->caretColumn = int32_t(full.back().size());
    Type(b, " " + kFull19);
    EXPECT_EQ(Lines(b, 2).size(), size_t(lines));
    // A result of 0 from rfind with position 0 means the line starts with the old text: the
    // overflow is cut from the end, and what stood there before stays.
    EXPECT_EQ(Lines(b, 2).back().rfind(full.back(), 0), 0u);
    // The caret had been moving with the typed text, so it must be pulled back into the line when
    // the tail is dropped, or the next key would edit past the line's end.
    EXPECT_LE(b->caretColumn, int32_t(Lines(b, 2).back().size()));
}

TEST_F(Book, TypingFromTheRightPageOverTheEdgeTurnsToTheNextSpread) {
    CBookGump* b = Writable(3);
    const int lines = b->MaxLines();
    std::vector<std::string> full;
    for (int i = 0; i < lines; ++i) full.push_back(kFull19);
    Pages(1, full);
    b->caretSide = CBookGump::Side::Right;
    b->caretLine = lines - 1;
    b->caretColumn = 19;
    Type(b, "e");
    EXPECT_EQ(b->CurrentPage(), 2) << "the caret followed the word onto page 2";
    EXPECT_EQ(b->caretSide, CBookGump::Side::Left);
    EXPECT_EQ(b->caretLine, 0);
    EXPECT_EQ(b->caretColumn, 5);
    EXPECT_EQ(Lines(b, 2), std::vector<std::string>{"dddde"});
    EXPECT_EQ(CGumpManager::GetFocusGump(), b) << "the book keeps the keyboard";
    // The turn committed both pages the word changed.
    auto sent = Sent(0x66);
    // Exactly two messages also shows that a writable book asks for no pages when it opens or
    // turns, as requests use the same message id.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(SentPage(sent[0]).first, 1);
    EXPECT_EQ(SentPage(sent[1]), (std::pair<int, std::vector<std::string>>{2, {"dddde"}}));
}

TEST_F(Book, APressOnAPagePlacesTheCaretOnTheRowAndColumnUnderIt) {
    qxtest::FakeClock clock(5000);
    CBookGump* b = Writable(3);
    // Writable gave the book the focus, so it is taken away here to prove that the press itself
    // brings it back.
    CGumpManager::KillFocus();
    Pages(1, {"abcdef", "gh"});
    struct Case {
        int32_t x, y;
        CBookGump::Side side;
        int line, column;
    };
    // Rows are 18 pixels apart from y 32; a glyph is 8 pixels wide.
    for (const Case c : {Case{224 + 8 * 3 + 2, 32 + 4, CBookGump::Side::Right, 0, 3},
                         Case{224 + 100, 32 + 18 + 4, CBookGump::Side::Right, 1, 2},
                         Case{224 + 5, 32 + 18 * 7, CBookGump::Side::Right, 2, 0}}) {
        b->OnLButtonDown(c.x, c.y);
        b->OnLButtonUp(c.x, c.y);
        // Lets the double-click time run out, so the next press starts a new click instead of
        // completing a double click.
        clock.advance(GetDoubleClickTime() + 1);
        b->HandleMouseIdle();
        EXPECT_EQ(CGumpManager::GetFocusGump(), b);
        EXPECT_EQ(b->caretSide, c.side);
        EXPECT_EQ(b->caretLine, c.line) << c.y;
        EXPECT_EQ(b->caretColumn, c.column) << c.x;
    }
    // The cover has no left page: a press there places nothing.
    b->caretLine = 1;
    b->OnLButtonDown(60, 100);
    b->OnLButtonUp(60, 100);
    EXPECT_EQ(b->caretLine, 1);
    // A read-only book never takes a caret.
    clock.advance(GetDoubleClickTime() + 1);
    PlaceBook(kOtherBook);
    Header(3, false, "R", "O", kOtherBook);
    CBookGump* r = Window(kOtherBook);
    CGumpManager::KillFocus();
    r->OnLButtonDown(230, 40);
    r->OnLButtonUp(230, 40);
    EXPECT_NE(CGumpManager::GetFocusGump(), r);
}

TEST_F(Book, DeleteLinePullsUpFromAFullPageOnly) {
    CBookGump* b = Writable(3);
    const int lines = b->MaxLines();
    std::vector<std::string> full;
    for (int i = 0; i < lines; ++i) full.push_back("p1 " + std::to_string(i));
    Pages(1, full);
    Pages(2, {"p2 0", "p2 1"});
    // The result tells the caller that a line was taken from the next page, whose first line is
    // now blank and still has to be deleted there. Repeating the call page by page moves the gap
    // on until a page that is not full ends the chain.
    EXPECT_TRUE(b->DeleteLine(1, 0)) << "a full page takes the next page's first line";
    EXPECT_EQ(Lines(b, 1).back(), "p2 0");
    EXPECT_EQ(Lines(b, 2)[0], "") << "emptied for the caller to delete";
    // Page 2 is not full, so it takes nothing from page 3. This call removes the blank that the
    // first one left behind and returns false, which ends the chain.
    EXPECT_FALSE(b->DeleteLine(2, 0));
    EXPECT_EQ(Lines(b, 2), std::vector<std::string>{"p2 1"});
    EXPECT_FALSE(b->DeleteLine(2, 5)) << "past the lines nothing happens";
    EXPECT_EQ(Lines(b, 2), std::vector<std::string>{"p2 1"});
}

// ---- what goes back to the server ----

TEST_F(Book, ChangedPagesAreSentOnATurnAndOnClosing) {
    // Edits are gathered in the pages and sent only when the spread is left or the window closes,
    // one message for each changed page. A page counts as changed through typing, not through the
    // lines the server gave it.
    CBookGump* b = Writable(4);
    Pages(1, {"abc"});
    b->caretSide = CBookGump::Side::Right;
    b->caretColumn = 3;
    Type(b, "d");
    EXPECT_TRUE(Sent(0x66).empty()) << "nothing before the turn";
    b->NextPage();
    auto sent = Sent(0x66);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Be32(sent[0], 3), kBook);
    EXPECT_EQ(SentPage(sent[0]), (std::pair<int, std::vector<std::string>>{1, {"abcd"}}));
    b->NextPage();  // nothing changed: nothing sent
    EXPECT_EQ(Sent(0x66).size(), 1u);
    b->caretSide = CBookGump::Side::Left;
    b->caretLine = b->caretColumn = 0;
    Type(b, "x\ry");
    // A right click closes the window and destroys the gump, so b must not be used after this
    // line.
    b->OnRButtonUp(5, 5);
    EXPECT_EQ(Window(), nullptr);
    sent = Sent(0x66);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(SentPage(sent[1]), (std::pair<int, std::vector<std::string>>{4, {"x", "y"}}));
    EXPECT_TRUE(Sent(0x93).empty() && Sent(0xD4).empty()) << "the title was not touched";
}

// The same edit is made to a book opened by each header form. The server must get the answer in
// the form it used itself, so each message id is expected exactly once over the two rounds.
TEST_F(Book, AChangedTitleGoesBackInTheHeaderFormTheBookCameIn) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        PlaceBook();
        if (version == 1)
            Header(2, true, "Old", "Me");
        else
            HeaderVariable(2, true, "Old", "Me");
        CBookGump* b = Window();
        CGumpManager::SetFocus(b->TitleInput());
        // The key goes to the title's own input field, not to the book, and lands at the end of
        // the text: "Old" becomes "Old!".
        b->TitleInput()->HandleKey(u'!');
        EXPECT_TRUE(b->TitleChanged());
        // Deleting the window is what sends the changed title, and it also clears the way for the
        // second round to open a new book.
        delete b;
    }
    auto fixed = Sent(0x93);
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_EQ(fixed[0].size(), 99u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fixed[0][9])), "Old!");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fixed[0][69])), "Me");
    auto variable = Sent(0xD4);
    ASSERT_EQ(variable.size(), 1u);
    EXPECT_EQ(Be16(variable[0], 11), 5) << "the length counts the terminator";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&variable[0][13])), "Old!");
    EXPECT_TRUE(Sent(0x66).empty()) << "and no page";
}

TEST_F(Book, AReadOnlyBookSendsNoEdits) {
    PlaceBook();
    Header(2, false);
    CBookGump* b = Window();
    Pages(1, {"abc"});
    b->caretSide = CBookGump::Side::Right;
    Type(b, "xyz\r\b");
    EXPECT_EQ(Lines(b, 1), std::vector<std::string>{"abc"});
    // Opening the book already sent a request under this id, so the list is not empty. Only an
    // unchanged count shows that closing sent no page text.
    const size_t requests = Sent(0x66).size();
    delete b;
    EXPECT_EQ(Sent(0x66).size(), requests);
}

TEST_F(Book, ClosingWithoutAGameConnectionReportsThatTheChangesWereNotSent) {
    CBookGump* b = Writable(2);
    ShutdownNetwork();
    b->caretSide = CBookGump::Side::Right;
    b->HandleKey(u'a');
    // Starts after the edit, so the report it catches comes from closing the window and not from
    // the shutdown or the key.
    qxtest::ReportCapture reports;
    delete b;
    EXPECT_TRUE(reports.contains("were not sent"));
}

// ---- malformed messages ----

TEST_F(Book, MalformedMessagesAreDroppedWhole) {
    PlaceBook();
    qxtest::ReportCapture reports;
    // A variable header whose title runs past the end.
    HandleBookHeaderVariable(M(0xD4).u32(kBook).u8(1).u8(1).u16(2).u16(500).bytes("short").data());
    EXPECT_EQ(Window(), nullptr);
    HandleBookHeaderVariable(M(0xD4).u32(kBook).u8(1).u8(1).u16(2).u16(2).bytes("ab").data());
    EXPECT_EQ(Window(), nullptr) << "no author field at all";
    EXPECT_GE(reports.count("malformed"), 2u);
    // A fixed header whose title fills its field without a terminator.
    HandleBookHeader(M(0x93, false).u32(kBook).u8(0).u8(0).u16(1).bytes(std::string(60, 'T')).fixed("A", 30).data());
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->TitleText(), std::u16string(59, u'T'));
    // Needed so that the next header opens a new window with its own page count instead of
    // updating this one.
    delete Window();

    // A header announcing 65535 pages: the book keeps no more than its cap.
    HandleBookHeader(M(0x93, false).u32(kBook).u8(1).u8(1).u16(0xFFFF).fixed("T", 60).fixed("A", 30).data());
    CBookGump* b = Window();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->PageCount(), CBookGump::kMaxPages);
    // A page record announcing more records than there are: dropped whole.
    HandleBookPages(M(0x66).u32(kBook).u16(3).u16(1).u16(1).bytes("one").u8(0).data());
    EXPECT_TRUE(Lines(b, 1).empty());
    // A page past the book's pages, a page 0, 25 lines (only the first ones kept), a last line
    // without its terminator, lines announced past the end.
    M m(0x66);
    m.u32(kBook).u16(4);
    m.u16(5000).u16(1).bytes("far").u8(0);
    m.u16(0).u16(1).bytes("zero").u8(0);
    m.u16(1).u16(25);
    for (int i = 0; i < 25; ++i) m.bytes("l" + std::to_string(i)).u8(0);
    // A record cut short inside its lines is treated more mildly than a missing one: 60000 lines
    // are announced, and the single unterminated one that is there is kept, ending where the
    // message ends. It must stay the last record, since it would swallow whatever came after it.
    m.u16(2).u16(60000).bytes("open end");
    HandleBookPages(m.data());
    EXPECT_EQ(b->Page(5000), nullptr);
    // The 25 lines are more than a page holds, and the surplus is dropped rather than carried to
    // page 2, as typed text would be. Page 2 holding only its own line confirms it.
    EXPECT_EQ(Lines(b, 1).size(), size_t(b->MaxLines()));
    EXPECT_EQ(Lines(b, 1)[0], "l0");
    EXPECT_EQ(Lines(b, 2), std::vector<std::string>{"open end"});
    // A long line is cut to 79 characters.
    Pages(3, {std::string(200, 'w')});
    EXPECT_EQ(Lines(b, 3)[0].size(), 79u);
}

}  // namespace
