// The gump entries of the operation table against real gumps of the gump layer: the reads of a
// gump the manager opened, its links, clicks and placement, the manager's searches and closes,
// the rows that want one class of gump, and the handles of gumps that have gone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "automation/hive_blocks.h"
#include "core/hive_handles.h"
#include "graphics/graphic_tables.h"
#include "core/file_manager.h"
#include "dialogs/options_gump.h"
#include "gumps/book_gump.h"
#include "gumps/gump_input.h"
#include "gumps/gump_lists.h"
#include "support/temp_install.h"
#include "test_stubs_gumps_request.h"

namespace {

using gumptest::AddTestGump;
using gumptest::TestGump;
using stubtest::Call;
using stubtest::kDone;
using stubtest::kRefused;
using stubtest::Request;
using stubtest::Word;
using stubtest::Words;

constexpr int32_t kPlainArt = 1234;
constexpr int32_t kListArt = 0x0150;

// Handles and blocks live in tables shared by the whole process, so both are reset around each
// test. TearDown closes the gumps first, while the handle table still holds their entries.
class GumpStubs : public ::testing::Test {
protected:
    void SetUp() override {
        HiveHandles::Reset();
        HiveBlocks::Reset();
        gumptest::MakeBackBuffer(640, 480, 0);
        // Gives the plain picture a size of 200 by 100, from which the sizes and the placement
        // expected below are worked out.
        layer.PutArt(kPlainArt, 200, 100);
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        HiveHandles::Reset();
        HiveBlocks::Reset();
    }
    static uint32_t H(const CGump* g) { return HiveHandleOf(g); }
    // The handle of a gump that existed and was deleted.
    static uint32_t StaleGumpHandle() {
        TestGump* g = AddTestGump(0, 0, 5, 5);
        // The handle has to be taken while the gump exists; it is the delete that makes it stale.
        const uint32_t h = H(g);
        delete g;
        return h;
    }
    // Word 2 of a reply is 0 when the row was served: in {1, 1, 0, 2, 16} it is the 0 before the
    // mode.
    static uint32_t Status(const std::vector<uint8_t>& reply) { return stubtest::WordAt(reply, 2); }

    gumptest::ControlLayer layer;
};

TEST(StubTable, EveryGumpAndSessionRowHasItsOwnStub) {
    // Together with the ranges below this covers rows 66 to 155 without 147, and rows 55 and 56:
    // 91 rows.
    std::vector<int32_t> entries = {55, 56, 97, 116, 117, 118, 119, 146, 148, 149, 150};
    for (int32_t n = 66; n <= 96; ++n) entries.push_back(n);
    for (int32_t n = 98; n <= 115; ++n) entries.push_back(n);
    for (int32_t n = 120; n <= 145; ++n) entries.push_back(n);
    for (int32_t n = 151; n <= 155; ++n) entries.push_back(n);
    for (int32_t n : entries) {
        SCOPED_TRACE(n);
        EXPECT_NE(HiveStubTable()[n].stub, &HiveRefusingStub);
        // Comparing each row with all the others catches a function entered twice, which would not
        // be the refusing stub and so would pass the check above.
        for (int32_t m : entries) {
            if (m == n) continue;
            EXPECT_NE(HiveStubTable()[n].stub, HiveStubTable()[m].stub) << "shared with " << m;
        }
    }
}

TEST_F(GumpStubs, ReadsOfAGumpTheManagerOpened) {
    // Keeps the placement of the new gump fixed, so that its x can be compared with a number.
    Options().offsetGumps = 0;
    // The arguments are owner, picture, parent, x and y; an owner or parent of 0 means there is
    // none.
    const uint32_t h = stubtest::WordResult(Request(0).Int(0).Int(kPlainArt).Int(0).Int(0).Int(0).Serve(124));
    CGump* g = CGumpManager::GetFrontGump();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(h, H(g)) << "entry 124 gives the handle of the gump it opened";
    // Values set by hand, so that rows 110 and 108 have something distinctive to return. The owner
    // pointer stays null, so row 109 gives 0 although a serial is set.
    g->ownerSerial = 0x4455;
    g->artId = 555;

    // The x of 440 is the 640 of the back buffer less the 200 of the picture. Row 94 packs the
    // size into one word with the width in the upper half: 200 << 16 | 100 is 0x00C80064.
    struct Case {
        int32_t entry;
        uint32_t expected;
    } cases[] = {
        {91, 440u}, {92, 0u},    {94, (200u << 16) | 100u},
        {95, 440u},  // a rectangle as a word is its x
        {102, 1u},  {108, 555u}, {110, 0x4455u},
        {99, 0u},   {100, 0u},   {101, 0u},
        {109, 0u},  // no owner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(Word(c.entry, h), c.expected);
    }
    g->visible = false;
    EXPECT_EQ(Word(102, h), 0u);
    g->MoveTo(-7, 12, true, false);
    // A negative coordinate comes back as the same 32 bits read unsigned: -7 is 0xFFFFFFF9.
    EXPECT_EQ(Word(91, h), uint32_t(-7));
}

TEST_F(GumpStubs, RectangleAndNameInEveryMode) {
    TestGump* g = AddTestGump(11, 22, 33, 44, nullptr, 0x7fff, "Plain Window");
    const uint32_t h = H(g);

    // A call result as raw bytes: the size word, then x, y, width, height little-endian.
    std::vector<uint8_t> rect = Request(h, kHiveModeBytes, 0).Serve(95);
    // Five header words of four bytes, then the 16 bytes of the rectangle. The last two header
    // words are the mode asked for, 2, and the number of bytes, 16.
    ASSERT_EQ(rect.size(), 4u * 5 + 16);
    EXPECT_EQ(Words(std::vector<uint8_t>(rect.begin(), rect.begin() + 20)), (std::vector<uint32_t>{1, 1, 0, 2, 16}));
    int32_t r[4];
    // Copied raw instead of going through Words, which reads each word high byte first.
    std::memcpy(r, rect.data() + 20, 16);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{11, 22, 33, 44}));

    // The name through the query (a call) and the field (a property), as text.
    EXPECT_EQ(stubtest::TextResult(Request(h, kHiveModeText).Serve(98)), "Plain Window");
    EXPECT_EQ(stubtest::TextResult(Request(h, kHiveModeText).Serve(103)), "Plain Window");
    // As 5 bytes of the text: the property form gives L once, the call form twice.
    EXPECT_EQ(Words(Request(h, kHiveModeBytes, 5).Serve(103)),
              (std::vector<uint32_t>{1, 1, 0, 2, 5, 0x506C6169, 0x6E000000}));
    // "Plain" fills one word, 50 6C 61 69, and the start of the next, where 6E is followed by
    // three bytes of padding.
    EXPECT_EQ(Words(Request(h, kHiveModeBytes, 5).Serve(98)),
              (std::vector<uint32_t>{1, 1, 0, 2, 5, 5, 0x506C6169, 0x6E000000}));
    // More bytes than the text and its terminator hold, or a number asked as text: refused.
    EXPECT_EQ(Words(Request(h, kHiveModeBytes, 14).Serve(103)), kRefused);
    EXPECT_EQ(Words(Request(h, kHiveModeText).Serve(91)), kRefused);
    // A mode the interface does not know still answers the status and the mode.
    EXPECT_EQ(Words(Request(h, 3).Serve(91)), (std::vector<uint32_t>{1, 1, 0, 3}));
}

TEST_F(GumpStubs, LinksOfTheGumpTree) {
    gumptest::ScopedPlayer player;
    TestGump* rear = AddTestGump(0, 0, 50, 50, nullptr, 0x7fff, "rear");
    TestGump* parent = AddTestGump(0, 0, 50, 50, nullptr, 0x7fff, "parent");
    TestGump* older = AddTestGump(1, 1, 5, 5, parent);
    TestGump* newer = AddTestGump(2, 2, 5, 5, parent);
    parent->owner = player.player;
    parent->ownerSerial = 0x1000;

    // Row 104 steps towards the back and row 105 towards the front among gumps of the same level;
    // row 106 gives the newest child and row 107 the oldest. At an end, or without children, the
    // answer is the handle of a null gump.
    struct Case {
        int32_t entry;
        CGump* target;
        CGump* expected;
    } cases[] = {
        {104, parent, rear},  {105, rear, parent},   {104, rear, nullptr}, {105, parent, nullptr}, {106, parent, newer},
        {107, parent, older}, {106, newer, nullptr}, {104, newer, older},  {105, older, newer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " of " << c.target->nameTag);
        EXPECT_EQ(Word(c.entry, H(c.target)), H(c.expected));
    }
    EXPECT_EQ(Word(120, 0), H(rear)) << "the back end of the top-level list";
    // The cast asks for the player's handle as a world object, which is the kind of handle an
    // owner is given by.
    EXPECT_EQ(Word(109, H(parent)), HiveHandleOf(static_cast<CObj*>(player.player)));
    EXPECT_EQ(Word(110, H(parent)), 0x1000u);
    CGumpManager::CloseAllGumps();  // before the player goes
}

TEST_F(GumpStubs, ClicksKeysAndPlacementReachTheGump) {
    // The window stands at 10,10 but must log 3,4 as sent: the rows pass coordinates on without
    // taking off the window's position.
    gumptest::RecordingParent* window = gumptest::AddParent(10, 10, 100, 100);
    TestGump* other = AddTestGump(300, 300, 20, 20);
    const uint32_t h = H(window);
    struct Case {
        int32_t entry;
        std::string logged;
    } cases[] = {{87, "ldown 3,4"}, {88, "lup 3,4"}, {89, "rup 3,4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        window->log.clear();
        EXPECT_EQ(Words(Call(c.entry, h, 3, 4)), kDone);
        EXPECT_EQ(window->log, std::vector<std::string>{c.logged});
    }
    window->log.clear();
    EXPECT_EQ(Words(Call(90, h)), kDone);
    EXPECT_EQ(window->log, std::vector<std::string>{"enter"});
    window->log.clear();
    EXPECT_EQ(Words(Call(93, h)), kDone);
    EXPECT_TRUE(window->log.empty()) << "entry 93 does nothing";

    EXPECT_EQ(Words(Call(86, h, 123, -45)), kDone);
    EXPECT_EQ(window->x, 123);
    EXPECT_EQ(window->y, -45) << "placed where asked, not kept on screen";

    ASSERT_EQ(CGumpManager::GetFrontGump(), other);
    EXPECT_EQ(Words(Call(85, h)), kDone);
    EXPECT_EQ(CGumpManager::GetFrontGump(), window);
}

TEST_F(GumpStubs, FindByNameIgnoresCaseAndSearchesOnlyTopLevelGumps) {
    // Two gumps share this name; the one added first, at the back, must be found.
    TestGump* rear = AddTestGump(0, 0, 10, 10, nullptr, 0x7fff, "waiting gump");
    AddTestGump(0, 0, 10, 10, nullptr, 0x7fff, "waiting gump");
    TestGump* parent = AddTestGump(0, 0, 10, 10, nullptr, 0x7fff, "dumb gump");
    AddTestGump(0, 0, 5, 5, parent, 0x7fff, "child gump");
    // A part of a name, an empty name and the name of a child must all find nothing.
    struct Case {
        const char* name;
        CGump* expected;
    } cases[] = {
        {"waiting gump", rear},  {"WAITING Gump", rear}, {"Dumb GUMP", parent},
        {"child gump", nullptr}, {"waiting", nullptr},   {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stubtest::WordResult(Request(0).Text(c.name).Serve(125)), H(c.expected));
    }
}

TEST_F(GumpStubs, ClosingTheClosableGumpsLeavesTheirHandlesStale) {
    TestGump* keep = AddTestGump(0, 0, 10, 10);
    // Row 126 passes over a gump with this flag off, so one gump survives to show that its handle
    // still works.
    keep->closable = false;
    TestGump* go = AddTestGump(0, 0, 10, 10);
    go->x = 77;
    const uint32_t kept = H(keep), gone = H(go);
    EXPECT_EQ(Word(91, gone), 77u);
    EXPECT_EQ(Words(Call(126, 0)), kDone);
    EXPECT_EQ(gumptest::TopLevel(), std::vector<CGump*>{keep});
    EXPECT_EQ(Words(Call(91, gone)), kRefused) << "the closed gump's handle names nothing";
    EXPECT_EQ(Words(Call(85, gone)), kRefused);
    EXPECT_EQ(Word(91, kept), 0u);
    // A new gump never takes over the old handle.
    TestGump* fresh = AddTestGump(0, 0, 10, 10);
    // The new gump may be given the memory just freed, so a handle that depended on the address
    // alone could come back.
    EXPECT_NE(H(fresh), gone);
    EXPECT_EQ(Words(Call(91, gone)), kRefused);
}

TEST_F(GumpStubs, OpenGumpRefusesHandlesThatNameNothingOfTheirKind) {
    TestGump* parent = AddTestGump(0, 0, 300, 300);
    // A block's handle is live but of another kind, so refusing it shows that the kind is checked
    // and not just whether the handle exists.
    const uint32_t block = HiveBlocks::Allocate(16);
    const uint32_t stale = StaleGumpHandle();
    struct Case {
        const char* what;
        uint32_t owner, parent;
    } cases[] = {
        {"a gump as owner", H(parent), 0},
        {"a block as owner", block, 0},
        {"a block as parent", 0, block},
        {"a closed parent", 0, stale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The top-level list and the parent's children are both compared, since a gump opened by
        // mistake could land in either.
        const auto before = gumptest::TopLevel();
        EXPECT_EQ(Words(Request(0).Handle(c.owner).Int(kPlainArt).Handle(c.parent).Int(0).Int(0).Serve(124)), kRefused);
        EXPECT_EQ(gumptest::TopLevel(), before) << "nothing opened";
        EXPECT_EQ(parent->firstChild, nullptr);
    }
    // With a live parent the new gump becomes its child.
    const uint32_t child =
        stubtest::WordResult(Request(0).Handle(0).Int(kPlainArt).Handle(H(parent)).Int(0).Int(0).Serve(124));
    EXPECT_NE(child, 0u);
    EXPECT_EQ(H(parent->firstChild), child);
    // An id that names no window opens nothing and gives 0.
    EXPECT_EQ(stubtest::WordResult(Request(0).Handle(0).Int(-1).Handle(0).Int(0).Int(0).Serve(124)), 0u);
}

TEST_F(GumpStubs, ScreenSizeAndComparisons) {
    EXPECT_EQ(Word(128, 0), uint32_t(GraphicManager::GetScreenWidth()));
    EXPECT_EQ(Word(129, 0), uint32_t(GraphicManager::GetScreenHeight()));
    TestGump* g = AddTestGump(0, 0, 4, 4);
    // Missing pictures never match (the answer is a byte: zero-extended as a word).
    EXPECT_EQ(stubtest::WordResult(Request(H(g)).Text("/no/such/picture.bmp").Serve(96)), 0u);
    EXPECT_EQ(stubtest::WordResult(Request(0).Text("/no/such/picture.bmp").Serve(127)), 0u);
}

// Every row on a gump, asked with the target 0, a closed gump's handle, a handle of another
// kind, and a live gump: only the last is served.
TEST_F(GumpStubs, GumpRowsServeOnlyLiveGumps) {
    // args supplies what a row expects after its target, so that a refusal comes from the target
    // and not from a missing argument.
    struct Row {
        int32_t entry;
        std::function<void(Request&)> args;
    };
    auto none = [](Request&) {};
    auto point = [](Request& r) { r.Int(1).Int(2); };
    const std::vector<Row> rows = {
        {85, none},  {86, point}, {87, point}, {88, point}, {89, point}, {90, none},
        {91, none},  {92, none},  {93, none},  {94, none},  {95, none},  {96, [](Request& r) { r.Text("/none.bmp"); }},
        {98, none},  {99, none},  {100, none}, {101, none}, {102, none}, {103, none},
        {104, none}, {105, none}, {106, none}, {107, none}, {108, none}, {109, none},
        {110, none},
    };
    TestGump* live = AddTestGump(0, 0, 20, 20);
    const uint32_t stale = StaleGumpHandle();
    const uint32_t block = HiveBlocks::Allocate(8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        for (uint32_t target : {0u, stale, block}) {
            // Built anew for each call, because the arguments are added to the request itself.
            Request r(target);
            row.args(r);
            EXPECT_EQ(Words(r.Serve(row.entry)), kRefused) << "target " << target;
        }
        Request r(H(live));
        row.args(r);
        EXPECT_EQ(Status(r.Serve(row.entry)), 0u);
    }
}

// Rows that want one class of gump refuse any other gump.
TEST_F(GumpStubs, ClassRowsRefuseOtherGumps) {
    gumptest::RecordingParent* window = gumptest::AddParent(0, 0, 300, 100);
    auto* input = new CInputControlGump(10, 10, window, 150, 20, kInputText, 40, 1, 0, true, false, false);
    CGumpManager::AddGump(input, window, 1);
    auto* list = new CListBoxControlGump(100, 100, kListArt, 0, 0, 1, 0, 3);
    for (int32_t i = 0; i < 6; ++i) list->AddEntry(100 + i, ("Entry " + std::to_string(i)).c_str());
    CGumpManager::AddGump(list, nullptr, 1);

    // right is the gump in this test that the row serves, or null where none here has the class it
    // wants; such a row is tested only for its refusals.
    struct Row {
        int32_t entry;
        std::function<void(Request&)> args;
        CGump* right;
    } rows[] = {
        {111, [](Request& r) { r.Int(1).Int(1); }, nullptr},
        {146, [](Request& r) { r.Int(2); }, nullptr},
        {148, [](Request& r) { r.Int(1); }, list},
        {149, [](Request&) {}, list},
        {118, [](Request& r) { r.Text("typed"); }, input},
        {66, [](Request&) {}, nullptr},
        {67, [](Request&) {}, nullptr},
        {153, [](Request&) {}, nullptr},
        {154, [](Request&) {}, nullptr},
        {155, [](Request&) {}, nullptr},
        {116, [](Request& r) { r.Int(1).Text(""); }, nullptr},
        {117, [](Request& r) { r.Int(0); }, nullptr},
        {119, [](Request& r) { r.Text("a").Text("b"); }, nullptr},
        {97, [](Request&) {}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        // The list is not among the wrong gumps. The input box is, and is passed over for row 118,
        // which it serves.
        for (CGump* wrong : {static_cast<CGump*>(window), static_cast<CGump*>(input)}) {
            if (wrong == row.right) continue;
            Request r(H(wrong));
            row.args(r);
            EXPECT_EQ(Words(r.Serve(row.entry)), kRefused);
        }
        if (row.right) {
            Request r(H(row.right));
            row.args(r);
            EXPECT_EQ(Status(r.Serve(row.entry)), 0u);
        }
    }
    // The text that row 118 wrote is still there after the rows that follow it, two of which
    // carried texts of their own.
    EXPECT_STREQ(input->GetText(), "typed");
}

TEST_F(GumpStubs, ListBoxScrollsWithinItsEntries) {
    auto* list = new CListBoxControlGump(100, 100, kListArt, 0, 0, 1, 0, 3);
    for (int32_t i = 0; i < 5; ++i) list->AddEntry(100 + i, ("Entry " + std::to_string(i)).c_str());
    CGumpManager::AddGump(list, nullptr, 1);
    const uint32_t h = H(list);
    // With five entries and a box made for three, the first entry shown can be 0, 1 or 2, so a
    // third step forward stays at 2. A direction of 0 steps back, from 1 to 0, and -5 at the top
    // stays there.
    struct Step {
        int32_t direction;
        uint32_t first;
    } steps[] = {{1, 1}, {1, 2}, {1, 2}, {-1, 1}, {0, 0}, {-5, 0}};
    EXPECT_EQ(Word(149, h), 0u);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.direction);
        EXPECT_EQ(Words(Call(148, h, s.direction)), kDone);
        EXPECT_EQ(Word(149, h), s.first);
    }
    EXPECT_EQ(Word(101, h), 1u) << "the list box type query";
}

TEST_F(GumpStubs, BookCornersTurnThePages) {
    constexpr int32_t kBookArt = 0x1FE;
    layer.PutArt(kBookArt, 300, 200);
    layer.PutArt(kBookArt + 1, 20, 20);
    layer.PutArt(kBookArt + 2, 20, 20);
    auto* book = new CBookGump(0, 0, kBookArt, nullptr, "Title", "Author", 6, false, false, 1);
    CGumpManager::AddGump(book, nullptr, 1);
    const uint32_t h = H(book);
    // The book is 300 wide at 0,0 and its corner pictures are 20 by 20, so 295,5 falls in the
    // right corner and 5,5 in the left; 150,100 is in neither and changes nothing. A turn moves
    // two pages, 0 to 2 to 4, and turning back from 0 stays at 0.
    struct Click {
        int32_t x, y;
        uint16_t page;
    } clicks[] = {{295, 5, 2}, {295, 5, 4}, {150, 100, 4}, {5, 5, 2}, {5, 5, 0}, {5, 5, 0}};
    for (const Click& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Words(Call(111, h, c.x, c.y)), kDone);
        EXPECT_EQ(book->CurrentPage(), c.page);
    }
}

TEST_F(GumpStubs, TheOptionsWindowChangesTab) {
    qxtest::TempInstall install;
    FileManager::startup();
    auto* options = new OptionsGump(OptionsSectionContent{});
    CGumpManager::AddGump(options, nullptr, 1);
    for (int32_t tab : {2, 4, 0}) {
        SCOPED_TRACE(tab);
        EXPECT_EQ(Words(Call(146, H(options), tab)), kDone);
        EXPECT_EQ(options->currentTab, tab);
    }
    // Done here and not left to TearDown, which runs after the file manager has been shut down and
    // the temporary install is gone.
    CGumpManager::CloseAllGumps();
    FileManager::shutdown();
}

// Global rows refuse any target but 0.
TEST_F(GumpStubs, GlobalRowsRefuseATarget) {
    TestGump* g = AddTestGump(0, 0, 10, 10);
    // The target is a live gump, so these rows refuse it for being a target at all and not for
    // being stale.
    struct Row {
        int32_t entry;
        std::function<void(Request&)> args;
    } rows[] = {
        {120, [](Request&) {}},
        {121, [](Request&) {}},
        {122, [](Request&) {}},
        {123, [](Request&) {}},
        {124, [](Request& r) { r.Int(0).Int(kPlainArt).Int(0).Int(0).Int(0); }},
        {125, [](Request& r) { r.Text("test gump"); }},
        {126, [](Request&) {}},
        {127, [](Request& r) { r.Text("/none.bmp"); }},
        {128, [](Request&) {}},
        {129, [](Request&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        Request r(H(g));
        row.args(r);
        EXPECT_EQ(Words(r.Serve(row.entry)), kRefused);
    }
    // Row 126 would have closed the gump and row 124 opened another, so the unchanged list shows
    // that the refusal comes before any effect.
    EXPECT_EQ(gumptest::TopLevel(), std::vector<CGump*>{g}) << "nothing opened or closed";
}

}  // namespace
