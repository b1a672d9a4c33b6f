// The spellbook and ability book windows: page arithmetic per book type, the index and spell
// spreads, clicks, double clicks and drags through the click timing, and the redraws other
// parts ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/control_fixture.h"
#include "graphics/font_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/feature_flags.h"
#include "gumps/window_handles.h"
#include "app/handlers/window_open_handlers.h"
#include "core/hive_handles.h"
#include "support/fake_clock.h"
#include "support/hive_event_recorder.h"
#include "support/report_capture.h"
#include "support/window_as.h"
#include "windows/icon_gump.h"
#include "windows/spellbook_gump.h"
#include "windows/weapon_ability.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"

namespace {

// Checks two kinds of book window by driving real window objects and reading back their state,
// with a fake clock and recorders standing in for time, sent messages and host events. Two plain
// tests cover the page arithmetic and spell initials; the rest share a fixture that owns the books
// and supplies the mouse helpers. A press and release do not act at once: a single click takes
// effect when the window next idles after the double-click time, so the clock must be moved first.
// Pages come in spreads named by their odd left page, and most expected page numbers below follow
// from that.
constexpr uint32_t kBook = 0x40000700;

// The members are built before the constructor body and destroyed after the destructor body, so
// the control layer, player and clock exist during all of the setup and teardown code. Global
// state such as the spell table, last spell, selected ability and feature flags is reset here so
// that one test cannot colour the next.
class SpellbookWindows : public testing::Test {
protected:
    SpellbookWindows() {
        SpellTable::startup();
        ResetLastSpell();
        WeaponAbility::ResetWeaponAbility();
        SetCharacterListFlags(0x20);  // books list their spells from the server's content list
    }
    ~SpellbookWindows() override {
        // Windows go before books, because deleting a spellbook window also clears its book's
        // openGump, which needs the book to be alive. The walk object is used so that the current
        // window can be deleted while the list is being traversed.
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next()) delete g;
        for (CSpellbookObj* book : books) delete book;
        ResetFeatureFlags();
        ResetLastSpell();
        WeaponAbility::ResetWeaponAbility();
        SpellTable::shutdown();
    }

    // The fixture keeps ownership of the returned book, so tests may delete windows but not books.
    // Constructing the object is enough to register it under its serial, which the lookup
    // confirms. Books live until teardown, so a test that makes a second one must pass a different
    // serial.
    CSpellbookObj* Book(uint16_t graphic, std::vector<int32_t> spells, uint32_t serial = kBook) {
        auto* book = new CSpellbookObj(serial, graphic, 0);
        books.push_back(book);
        EXPECT_EQ(CObjectManager::FindObject(serial), book);
        book->spellIds = std::move(spells);
        return book;
    }

    // Two presses within the double-click time.
    static void DoubleClick(CBookFamilyGump* g, int32_t x, int32_t y) {
        // The fake clock stands still between these calls, so both presses carry the same time and
        // count as a double click. No idle call is needed for the action to happen.
        g->OnLButtonDown(x, y);
        g->OnLButtonUp(x, y);
        g->OnLButtonDown(x, y);
        g->OnLButtonUp(x, y);
    }
    // A press and release, acted on once the double-click time has passed.
    void Click(CBookFamilyGump* g, int32_t x, int32_t y) {
        g->OnLButtonDown(x, y);
        g->OnLButtonUp(x, y);
        // One millisecond past the limit rules out a second press, and the idle call then delivers
        // the held-back click. Without both steps the page would not have turned when the test
        // looks at it.
        clock.advance(GetDoubleClickTime() + 1);
        g->HandleMouseIdle();
    }
    int32_t CastsSent() const {
        int32_t n = 0;
        // A message counts if its first byte is 0x12, or if it is 0xBF with 0x1C as its fifth
        // byte. The size test comes before the read of index 4, so short 0xBF messages are passed
        // over.
        for (const auto& m : sent.All()) n += (m[0] == 0x12 || (m[0] == 0xBF && m.size() > 4 && m[4] == 0x1C)) ? 1 : 0;
        return n;
    }
    // Follows only the sibling links from the front window, so children inside a window are not
    // counted. The kind to count is passed as a member function, for example
    // &CGump::IsSpellIconGump.
    static int32_t CountTopLevel(bool (CGump::*query)() const) {
        int32_t n = 0;
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) n += (g->*query)() ? 1 : 0;
        return n;
    }
    static std::vector<uint16_t> Pixels(CGump* g) {
        uint16_t* block = g->frames[0];
        // The two pointers make the vector copy width times height pixels, so the result keeps the
        // old picture when the window later draws over its frame.
        return {PixelBlockPixels(block),
                PixelBlockPixels(block) + size_t(PixelBlockWidth(block)) * PixelBlockHeight(block)};
    }

    gumptest::ControlLayer layer;
    gumptest::SentMessages sent;
    gumptest::ScopedPlayer player{0x1000};
    qxtest::FakeClock clock{90'000};
    std::vector<CSpellbookObj*> books;
};

TEST(SpellbookPageArithmetic, EachTypeSplitsIndexAndSpellPages) {
    struct Case {
        int32_t type, spells;
        int32_t indexPages, firstSpellPage, pageCount;
    };
    // Type 1 has eight index pages and the other types listed have two. Spell pages follow
    // directly, one per spell: type 1 with 4 spells gives 8 + 4 = 12 pages, the first spell being
    // on page 9.
    const Case cases[] = {
        {1, 0, 8, 9, 8}, {1, 4, 8, 9, 12},  {1, 64, 8, 9, 72}, {2, 0, 2, 3, 2},
        {2, 5, 2, 3, 7}, {3, 10, 2, 3, 12}, {0, 3, 2, 3, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpellbookPages::IndexPageCount(c.type), c.indexPages) << c.type;
        EXPECT_EQ(SpellbookPages::FirstSpellPage(c.type), c.firstSpellPage) << c.type;
        EXPECT_EQ(SpellbookPages::PageCount(c.type, c.spells), c.pageCount) << c.type << "/" << c.spells;
    }
    struct Spread {
        int32_t type, position, spread, leftPosition;
    };
    // A spell's spread and the list position shown on that spread's left page.
    const Spread spreads[] = {{1, 0, 9, 0}, {1, 1, 9, 0}, {1, 2, 11, 2}, {1, 63, 71, 62},
                              {2, 0, 3, 0}, {2, 3, 5, 2}, {3, 9, 11, 8}, {0, 1, 3, 0}};
    for (const Spread& s : spreads) {
        EXPECT_EQ(SpellbookPages::SpreadOfSpell(s.type, s.position), s.spread) << s.type << "/" << s.position;
        EXPECT_EQ(SpellbookPages::SpellPosition(s.type, s.spread), s.leftPosition) << s.type << "/" << s.position;
    }
    EXPECT_EQ(SpellbookPages::SpellPosition(1, 8), -1) << "an index page";
    // Even pages step down to the left page of their spread, so 8 becomes 7, and anything below 1
    // is raised to 1.
    for (auto [page, odd] : std::vector<std::pair<int32_t, int32_t>>{{-3, 1}, {0, 1}, {1, 1}, {2, 1}, {5, 5}, {8, 7}})
        EXPECT_EQ(SpellbookPages::MakeOdd(page), odd) << page;
}

TEST(SpellbookPageArithmetic, InitialsOfTheWordsOfPower) {
    EXPECT_STREQ(SpellInitials(1), "U J");
    EXPECT_STREQ(SpellInitials(29), "I V M");
    // Here the letters come without the spaces seen in the other results. The ids 0 and 101 below
    // must give an empty string and not null, since STREQ tells the two apart.
    EXPECT_STREQ(SpellInitials(64), "KVXAF");
    EXPECT_STREQ(SpellInitials(0), "");
    EXPECT_STREQ(SpellInitials(101), "");
}

TEST_F(SpellbookWindows, TheContainerOpenBuildsOneWindowPerBookAndTellsTheAutomationHost) {
    // The recorder has to exist before the window opens, as the event is posted during the open.
    qxtest::HiveEventRecorder hive;
    CSpellbookObj* book = Book(3834, {1, 3, 4, 29});
    ASSERT_NE(book, nullptr);
    CSpellbookGump* window = OpenSpellbookGump(book);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->nameTag, "spellbook gump");
    EXPECT_EQ(WindowHandles::Find(book->openGump), window);
    EXPECT_EQ(window->GetBookType(), 1);
    EXPECT_EQ(window->indexPageCount, 8);
    EXPECT_EQ(window->pageCount, 12);
    EXPECT_EQ(window->currentPage, 1);
    // Centred on the screen.
    EXPECT_EQ(window->x, (WindowWidth() - window->width) / 2);
    ASSERT_EQ(hive.Count(23), 1u);
    // The count was asserted just above, so taking the first entry is valid; the size assertion
    // below does the same for the begin() + 2 range.
    const qxtest::PostedHiveEvent posted = hive.Of(23)[0];
    EXPECT_EQ(posted.signature, "iiiiii");
    ASSERT_EQ(posted.ints.size(), 6u);
    // The first two numbers are handles, not pointers. They are turned back into objects by kind
    // and must lead to this very window and book.
    EXPECT_EQ(HiveHandles::As<CGump>(uint32_t(posted.ints[0]), HiveHandleKind::Gump), window);
    EXPECT_EQ(HiveHandles::As<CObj>(uint32_t(posted.ints[1]), HiveHandleKind::Object), static_cast<CObj*>(book));
    EXPECT_EQ(std::vector<int32_t>(posted.ints.begin() + 2, posted.ints.end()),
              (std::vector<int32_t>{3834, int32_t(kBook), 8, 1}));
    // A second open only redraws.
    EXPECT_EQ(OpenSpellbookGump(book), window);
    EXPECT_EQ(CountTopLevel(&CGump::IsSpellbookGump), 1);
    delete window;
    EXPECT_EQ(book->openGump, nullptr);
}

// Both books are books: the focus leaving one reaches the books' base (which repaints the
// spread), and a right click closes either.
TEST_F(SpellbookWindows, EitherBookLosesTheFocusAndClosesAsABook) {
    qxtest::ReportCapture reports;
    CSpellbookObj* book = Book(3834, {1, 3});
    CSpellbookGump* spellbook = OpenSpellbookGump(book);
    CAbilityBookGump* abilities = OpenAbilityBook();
    ASSERT_NE(spellbook, nullptr);
    ASSERT_NE(abilities, nullptr);
    for (CBookFamilyGump* g : {static_cast<CBookFamilyGump*>(spellbook), static_cast<CBookFamilyGump*>(abilities)}) {
        SCOPED_TRACE(g->nameTag);
        EXPECT_NE(GumpCast<CBookGump>(g), nullptr);
        uint16_t* page = PixelBlockPixels(g->frames[0]);
        const size_t size = size_t(PixelBlockWidth(g->frames[0])) * size_t(PixelBlockHeight(g->frames[0]));
        const std::vector<uint16_t> shown(page, page + size);
        // A flat colour is painted over the spread so that a redraw can be seen. The pointer taken
        // earlier is read again after the focus change, so the check relies on the redraw painting
        // into the same pixel block.
        std::fill(page, page + size, uint16_t{0x1234});
        CGumpManager::SetFocus(g);
        CGumpManager::KillFocus();
        EXPECT_EQ(std::vector<uint16_t>(page, page + size), shown) << "the spread was drawn again";
    }
    EXPECT_FALSE(reports.contains("GumpAs:"));
    // After the right click the window pointers are no longer used; closing is checked through the
    // book's handle and through the ability book lookup.
    spellbook->OnRButtonUp(5, 5);
    EXPECT_EQ(book->openGump, nullptr);
    abilities->OnRButtonUp(5, 5);
    EXPECT_EQ(FindAbilityBook(), nullptr);
}

TEST_F(SpellbookWindows, BookGraphicsChooseTypeIndexPagesAndArt) {
    struct Case {
        uint16_t graphic;
        int32_t type, indexPages, bookArt;
    };
    const Case cases[] = {{3643, 1, 8, 2220}, {3834, 1, 8, 2220}, {8787, 2, 2, 11008}, {8786, 3, 2, 11009}};
    uint32_t serial = kBook;
    for (const Case& c : cases) {
        // Each case raises the serial because the earlier books and windows are still there when
        // the next one opens.
        CSpellbookObj* book = Book(c.graphic, {}, ++serial);
        ASSERT_NE(book, nullptr) << c.graphic;
        CSpellbookGump* window = OpenSpellbookGump(book);
        EXPECT_EQ(window->GetBookType(), c.type) << c.graphic;
        EXPECT_EQ(window->indexPageCount, c.indexPages) << c.graphic;
        int32_t w = 0, h = 0;
        GetGumpArtSize(c.bookArt, w, h);
        EXPECT_EQ(window->width, w) << c.graphic;
        // The window is 20 pixels taller than its art, while the width matches it exactly.
        EXPECT_EQ(window->height, h + 20) << c.graphic;
        EXPECT_EQ(window->pageCount, c.indexPages) << "no spells: index pages only";
        EXPECT_NE(FindOpenSpellbook(c.type), nullptr) << c.graphic;
    }
}

TEST_F(SpellbookWindows, CornersTurnSpreadsWithinTheBook) {
    // Four spells make 8 + 4 = 12 pages, so the last spread is 11. A single click on a corner
    // moves one spread, two pages; a double click goes to the first or last spread.
    CSpellbookGump* window = OpenSpellbookGump(Book(3834, {1, 3, 4, 29}));
    Click(window, 55, 12);  // back corner on the first spread: nothing
    EXPECT_EQ(window->currentPage, 1);
    Click(window, 325, 12);
    EXPECT_EQ(window->currentPage, 3);
    DoubleClick(window, 325, 12);
    EXPECT_EQ(window->currentPage, 11) << "the last spread";
    window->NextPage();
    EXPECT_EQ(window->currentPage, 11) << "no spread past the last";
    Click(window, 55, 12);
    EXPECT_EQ(window->currentPage, 9);
    DoubleClick(window, 55, 12);
    EXPECT_EQ(window->currentPage, 1);
}

TEST_F(SpellbookWindows, CircleTabsAndIndexRowsOpenTheirPages) {
    CSpellbookGump* window = OpenSpellbookGump(Book(3834, {1, 3, 4, 29}));
    Click(window, 130 + 3, 178);  // the third circle's tab
    EXPECT_EQ(window->currentPage, 3);
    // The eighth circle's index is page 8, the right half of spread 7. The added 3 pixels put the
    // click inside the tab rather than on its edge.
    Click(window, 332 + 3, 178);  // the eighth: page 7
    EXPECT_EQ(window->currentPage, 7);
    Click(window, 58 + 3, 178);
    EXPECT_EQ(window->currentPage, 1);
    // The first circle lists 1, 3 and 4: the third row is spell 4, the book's third spell.
    int32_t w = 0, rh = 0, top = 0;
    FontManager::GetStringExtent(9, "Aq", &w, &rh, &top);
    // Index rows start at y 48 and are one line of font 9 high, so the third row begins at 48 + 2
    // * rh; the extra pixel lands inside it. Measuring the font keeps the test independent of its
    // height.
    const int32_t row2 = 48 + 2 * rh + 1;
    EXPECT_EQ(window->SpellAt(80, row2, true), 4);
    EXPECT_EQ(window->SpellAt(80, row2, false), -1) << "index rows are not icons";
    EXPECT_EQ(window->SpellAt(80, 48 + 3 * rh + 1, true), -1) << "past the circle's spells";
    // Spell 4 is at list position 2, so its page is 9 + 2 = 11. Position 3, spell 29, is then on
    // the right page of the same spread.
    Click(window, 80, row2);
    EXPECT_EQ(window->currentPage, 11) << "spells 1 and 3 share the first spell spread, 4 and 29 the next";
    EXPECT_EQ(window->SpellAt(60, 50, false), 4);
    EXPECT_EQ(window->SpellAt(230, 50, false), 29);
}

TEST_F(SpellbookWindows, ADoubleClickCastsMinimisesAndTheNextOpenStartsAtItsCircle) {
    CSpellbookObj* book = Book(3834, {1, 3, 4, 29});
    CSpellbookGump* window = OpenSpellbookGump(book);
    Click(window, 164 + 3, 178);  // circles 3 and 4
    ASSERT_EQ(window->currentPage, 3);
    int32_t w = 0, rh = 0, top = 0;
    FontManager::GetStringExtent(9, "Aq", &w, &rh, &top);
    // With eight spells to a circle, 29 belongs to the fourth, whose index is page 4, on the right
    // of spread 3. It is the only spell of that circle in this book, hence the first row.
    DoubleClick(window, 240, 48 + 1);  // the right page's first row: spell 29
    EXPECT_EQ(GetLastSpell(), 29);
    EXPECT_EQ(CastsSent(), 1);
    EXPECT_TRUE(window->minimized);
    // While minimised a double click restores and casts nothing.
    DoubleClick(window, 5, 5);
    EXPECT_FALSE(window->minimized);
    EXPECT_EQ(CastsSent(), 1);
    delete window;
    window = OpenSpellbookGump(book);
    EXPECT_EQ(window->currentPage, 3) << "the index page of the fourth circle, made odd";
    // A content update shows the last spell's page again.
    window->currentPage = 9;
    // Bit 0 of the first byte stands for spell 1. 0x0D sets bits 0, 2 and 3, giving spells 1, 3
    // and 4; 0x10 in the fourth byte is bit 3 * 8 + 4 = 28, giving spell 29. The book's content is
    // thus unchanged.
    const uint8_t bits[8] = {0x0D, 0, 0, 0x10, 0, 0, 0, 0};
    HandleSpellbookContent(kBook, 1, bits);
    EXPECT_EQ(window->currentPage, 3);
}

TEST_F(SpellbookWindows, ASpellDraggedOutBecomesOneIcon) {
    CSpellbookGump* window = OpenSpellbookGump(Book(3834, {1, 3, 4, 29}));
    window->currentPage = 9;
    window->RedrawPages();
    // The press alone already notes which spell is under the pointer; the icon is made later, once
    // the drag has gone far enough.
    window->OnLButtonDown(60, 50);
    EXPECT_EQ(window->draggedSpell, 1);
    const int32_t x0 = window->x;
    window->HandleMouseDrag(63, 52);  // within four pixels: nothing
    EXPECT_EQ(CountTopLevel(&CGump::IsSpellIconGump), 0);
    window->HandleMouseDrag(70, 60);
    EXPECT_EQ(window->x, x0) << "the book stays";
    ASSERT_EQ(CountTopLevel(&CGump::IsSpellIconGump), 1);
    CIconGump* icon = FindIcon(IconKind::Spell, 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->dragging);
    // The new icon takes over the mouse in mid-drag, so the release further down is sent to the
    // icon and not to the book. The icon sits 20 pixels left of the pointer.
    EXPECT_EQ(MouseManager::GetCapture(), icon);
    EXPECT_EQ(icon->x, window->x + 70 - 20);
    icon->OnLButtonUp(0, 0);
    // The same spell again: the icon comes back, no second one.
    window->OnLButtonDown(60, 50);
    window->HandleMouseDrag(80, 80);
    EXPECT_EQ(CountTopLevel(&CGump::IsSpellIconGump), 1);
    icon->OnLButtonUp(0, 0);
    // A press off the icons moves the book.
    window->OnLButtonDown(150, 150);
    window->HandleMouseDrag(160, 150);
    EXPECT_EQ(window->x, x0 + 10);
}

TEST_F(SpellbookWindows, APressOnAnIndexNameNeverDragsTheBook) {
    CSpellbookGump* window = OpenSpellbookGump(Book(3834, {1, 3, 4, 29}));
    ASSERT_EQ(window->currentPage, 1);
    int32_t w = 0, rh = 0, top = 0;
    FontManager::GetStringExtent(9, "Aq", &w, &rh, &top);
    const int32_t x0 = window->x, y0 = window->y;
    const int32_t row1 = 48 + rh + 1;  // the first circle's second name: spell 3
    window->OnLButtonDown(80, row1);
    window->HandleMouseDrag(82, row1 + 2);  // within four pixels: still a click to be
    // Passing the four-pixel limit on a name gives up the click without starting a move or an icon
    // drag.
    window->HandleMouseDrag(120, row1 + 40);
    window->HandleMouseDrag(200, row1 + 90);
    EXPECT_EQ(std::make_pair(window->x, window->y), std::make_pair(x0, y0)) << "the book stays";
    EXPECT_EQ(CountTopLevel(&CGump::IsSpellIconGump), 0) << "a name is no icon to drag out";
    window->OnLButtonUp(200, row1 + 90);
    // Time is run past the double-click limit so that a click still waiting would be delivered now
    // and show itself as a page change.
    clock.advance(GetDoubleClickTime() + 1);
    window->HandleMouseIdle();
    EXPECT_EQ(window->currentPage, 1) << "dragged off the name, the press was no click on it";
    // A press on a name that stays put is the click that opens the spell's spread.
    Click(window, 80, row1);
    // Spell 3 is at position 1, so its page 10 is the right half of spread 9.
    EXPECT_EQ(window->currentPage, 9);
    // On the spread, the page beside the icons is the book's handle again.
    window->OnLButtonDown(150, 150);
    window->HandleMouseDrag(160, 155);
    EXPECT_EQ(std::make_pair(window->x, window->y), std::make_pair(x0 + 10, y0 + 5));
}

TEST_F(SpellbookWindows, AnEmptyOrOtherBookShowsTwoIndexPagesWithoutTabs) {
    CSpellbookGump* empty = OpenSpellbookGump(Book(8787, {}));
    EXPECT_EQ(empty->pageCount, 2);
    empty->NextPage();
    EXPECT_EQ(empty->currentPage, 1) << "no spread follows";
    EXPECT_EQ(empty->SpellAt(80, 60, true), -1);
    delete empty;

    // The clicks of a mage book's tabs do nothing in a necro book.
    CSpellbookGump* necro = OpenSpellbookGump(Book(8787, {101, 102, 110}, kBook + 1));
    EXPECT_EQ(necro->pageCount, 5);
    Click(necro, 332 + 3, 178);
    EXPECT_EQ(necro->currentPage, 1);
    EXPECT_EQ(necro->SpellAt(230, 49, true), 110) << "the second circle on the right page";
}

TEST_F(SpellbookWindows, PaladinBooksRedrawWhenTheTithingPointsChange) {
    CSpellbookGump* paladin = OpenSpellbookGump(Book(8786, {201, 202}));
    player->tithingPoints = 0;
    // The window was opened before the points were set to 0, so it is redrawn here to make the
    // first picture show that value.
    paladin->RedrawPages();
    const std::vector<uint16_t> before = Pixels(paladin);
    player->tithingPoints = 12345;
    RedrawTithingSpellbooks();
    EXPECT_NE(Pixels(paladin), before) << "the available points are drawn anew";
}

TEST_F(SpellbookWindows, AScrollPutIntoAnOpenBookRedrawsIt) {
    SetCharacterListFlags(0);  // the older form: the book's spells are the scrolls it holds
    CSpellbookObj* book = Book(3834, {});
    CSpellbookGump* window = OpenSpellbookGump(book);
    EXPECT_EQ(window->pageCount, 8);
    // Nothing asks the window to redraw here; adding the item to the book's container must bring
    // the new count by itself. One scroll after eight index pages makes nine.
    ASSERT_NE(CObjectManager::AddToContainer(0x40000800, 0x1F2E, 0, 7, 0, 0, kBook, 0), nullptr);
    EXPECT_EQ(window->spellCount, 1);
    EXPECT_EQ(window->pageCount, 9);
}

TEST_F(SpellbookWindows, TheOpenMessageWithTheSpellbookIdOpensOnlyBooks) {
    CSpellbookObj* book = Book(8787, {101, 105});
    auto open = [](uint32_t serial) {
        // The serial is sent highest byte first, so 0x40000700 becomes 40 00 07 00, followed by
        // 0xFFFF in the last two bytes.
        const uint8_t msg[7] = {
            0x24, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial), 0xFF, 0xFF};
        HandleOpenContainer(msg);
    };
    open(kBook);
    ASSERT_NE(book->openGump, nullptr);
    EXPECT_TRUE(WindowHandles::Find(book->openGump)->IsSpellbookGump());
    EXPECT_EQ(qxtest::WindowAs<CSpellbookGump>(WindowHandles::Find(book->openGump))->pageCount, 4);
    open(kBook);
    EXPECT_EQ(CountTopLevel(&CGump::IsSpellbookGump), 1) << "an open book is only redrawn";
    open(0x40000FFF);      // nobody
    open(player->serial);  // not a book
    EXPECT_EQ(CountTopLevel(&CGump::IsSpellbookGump), 1);
}

TEST_F(SpellbookWindows, TheAbilityBookOpensCentredWithTwentyEightPages) {
    qxtest::HiveEventRecorder hive;
    CGump* opened = CGumpManager::OpenGump(nullptr, 11010, nullptr, false, false);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->IsAbilityBookGump());
    auto* book = qxtest::WindowAs<CAbilityBookGump>(opened);
    EXPECT_STREQ(book->nameTag, "combat ability book gump");
    EXPECT_EQ(book->pageCount, 28);
    EXPECT_EQ(book->x, (WindowWidth() - book->width) / 2);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 11010, nullptr, false, false), opened) << "one ability book";
    // Unlike a spellbook, the ability book posts no event to the host when it opens.
    EXPECT_TRUE(hive.events.empty());

    int32_t w = 0, rh = 0, top = 0;
    FontManager::GetStringExtent(9, "Aq", &w, &rh, &top);
    struct Row {
        int32_t x, y, page;
    };
    // Names start at y 43, one font line apart, and each opens its own spread: row 4 on the left
    // gives 3 + 2 * 4 = 11. The right column carries on from the tenth name, so its first row is 3
    // + 2 * 9 = 21 and its fourth is 27.
    const Row rows[] = {{60, 44, 3}, {60, 43 + 4 * rh + 1, 11}, {220, 44, 21}, {220, 43 + 3 * rh + 1, 27}};
    for (const Row& r : rows) {
        // The names can be clicked only on the index spread, so each case goes back to it first.
        book->currentPage = 1;
        Click(book, r.x, r.y);
        EXPECT_EQ(book->currentPage, r.page) << r.x << "," << r.y;
    }
    DoubleClick(book, 325, 12);
    EXPECT_EQ(book->currentPage, 27);
    DoubleClick(book, 55, 12);
    EXPECT_EQ(book->currentPage, 1);
}

TEST_F(SpellbookWindows, TheAbilityBookIconsSelectAndDragOut) {
    auto* book = OpenAbilityBook();
    int32_t w = 0, h = 0;
    GetGumpArtSize(WeaponAbility::GetAbilityIcon(1), w, h);
    EXPECT_EQ(book->IconAt(220, 107), 1);
    EXPECT_EQ(book->IconAt(220, 152), 2);
    // The icon covers x from 220 up to but not including 220 + w, and 0 means that no icon was
    // hit.
    EXPECT_EQ(book->IconAt(220 + w, 107), 0);
    DoubleClick(book, 220, 107);
    EXPECT_EQ(WeaponAbility::GetSelectedAbility(), WeaponAbility::GetCurrentPrimaryAbility());
    DoubleClick(book, 220, 152);
    EXPECT_EQ(WeaponAbility::GetSelectedAbility(), WeaponAbility::GetCurrentSecondaryAbility());

    book->OnLButtonDown(220, 152);
    book->HandleMouseDrag(230, 160);
    // The dragged icon is looked up by its place in the book, 1 for the upper and 2 for the lower,
    // not by the ability that currently fills that place.
    CIconGump* icon = FindIcon(IconKind::Ability, 2);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(MouseManager::GetCapture(), icon);
    icon->OnLButtonUp(0, 0);
    // The ability pages give the icon's page text as the tooltip number.
    book->currentPage = 5;
    book->RedrawPages();
    int32_t sx = 60, sy = 40;
    // The conversion rewrites both values in place. The mouse position is set in screen
    // coordinates, and the idle call then works out the tooltip from where the pointer rests.
    book->GumpToScreenCoords(sx, sy);
    MouseManager::SetPosition(sx, sy);
    book->HandleMouseIdle();
    EXPECT_EQ(book->tooltipTextNumber, 1061692 + 2);
}

}  // namespace
