// Books and the profile as the running client plays them: the whole program on a generated
// install (SDL's dummy video driver) against the loopback test shard, input through the window
// procedure. The player opens the writable journal lying by the start, adds to its title, types
// past the end of its first page so that the words flow on and the book turns, turns once more
// and closes it: the shard logs the new title and the changed pages with the wrapped lines. The
// sealed book asks for the pages of each spread it shows, and shows them. The paperdoll's
// profile gem opens the player's profile, and an edit sends exactly one update on closing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "app/app.h"
#include "gumps/book_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/mouse_manager.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/profile_gump.h"
#include "gumps/unicode_input.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_books.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;
using testshard::ShardBooks;

constexpr auto kLimit = std::chrono::seconds(90);

CDynamicObj* Object(uint32_t serial) { return CObjectManager::FindObject(serial); }

class LiveBook : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.books = true;
        StartShard(options, 120000);
    }

    std::vector<std::string> ShardNotes(uint8_t id) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == id && m.game) out.push_back(m.note);
        return out;
    }

    // Logs in and waits for the world and both books, and for them to be drawn; then the
    // test's steps run. Returns the exit code; `where` tells where the run stopped.
    int Play(bool& timedOut, const std::function<void(qxtest::Scenario&)>& steps) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::Scenario s;
        s.CaptureFrames();
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld("both books", [] {
                   return Object(ShardBooks::kJournal) != nullptr && Object(ShardBooks::kSealedBook) != nullptr;
               }));
        s.Step("the books drawn", qxtest::Passes(3));  // where the picking finds them
        steps(s);
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        where = s.Where();
        return exitCode;
    }
    std::string where;
};

// Double-clicks the world object; false when it is not on screen.
bool Use(uint32_t serial) {
    const Point at = qxtest::ScreenPointOfObject(Object(serial));
    if (!at.found()) return false;
    qxtest::Click(at);
    qxtest::Click(at);
    return true;
}

void TypeText(const char* text) { qxtest::Type(text); }

TEST_F(LiveBook, AWritableBookSendsItsNewTitleAndTheChangedPagesWithTheWrappedLines) {
    Point grab;
    int maxLines = 0;
    bool timedOut = false;
    int spreadAfterWords = -1, spreadAfterTurn = -1;
    // From its drag to its closing the book stays open.
    bool held = false;
    auto book = [] { return BookGumpOf(ShardBooks::kJournal); };
    const int exitCode = Play(timedOut, [&](qxtest::Scenario& s) {
        s.EachPass([&] {
            if (held && book() == nullptr) s.Fail("the book closed");
        });
        s.Step("open the journal", qxtest::Now(), [&] {
            if (!Use(ShardBooks::kJournal)) s.Fail("the journal is not on screen");
        });
        s.Step("drag it down",
               qxtest::Network("the journal's first page",
                               [&] { return book() != nullptr && book()->LineText(1, 0) == u"Day one:"; }),
               [&] {
                   maxLines = book()->MaxLines();
                   // The book opens at the window's corner, under the menu bar: the reader drags it
                   // down by its page first.
                   grab = qxtest::ScreenPointOfGump(book(), 200, 150);
                   qxtest::Press(grab);
                   held = true;
               });
        // Held past the double-click time: a drag.
        s.Step("drag", qxtest::Passes(12), [&] { qxp::TranslateMouseMove(grab.x, grab.y + 80); });
        // The book followed the pointer.
        s.Step("drop", qxtest::Passes(3), [&] { qxtest::Release(Point{grab.x, grab.y + 80}); });
        s.Step("into the title", qxtest::Passes(12), [&] {  // past the double-click time
            if (book()->y < 60) return s.Fail("the book was not dragged down");
            // Into the title, after its text.
            qxtest::Click(qxtest::ScreenPointOfGump(book()->TitleInput(), 150, 6));
        });
        s.Step("the title", qxtest::Now(), [&] {
            if (CGumpManager::GetFocusGump() != book()->TitleInput()) return s.Fail("the title has no focus");
            TypeText(" two");
        });
        // The right page, on the row after its two lines.
        s.Step("the page", qxtest::Now(),
               [&] { qxtest::Click(qxtest::ScreenPointOfGump(book(), 230, 32 + 2 * 18 + 6)); });
        s.Step("the lines", qxtest::Passes(2), [&] {
            if (CGumpManager::GetFocusGump() != book() || book()->caretLine != 2)
                return s.Fail("the page has no caret on its third line");
            // Down to the page's last line.
            for (int i = 0; i < maxLines - 3; ++i) qxtest::PostKey(qxp::VK_RETURN, u'\r');
        });
        s.Step("the words", qxtest::Now(), [] { TypeText("the wind turns west over the water"); });
        s.Step("the words flowed",
               qxtest::Until("the words on the next page", [&] { return book()->LineText(2, 0) == u"over the water"; }),
               [&] {
                   spreadAfterWords = book()->CurrentPage();
                   // Away from the corner first, so the click is a click of its own.
                   qxtest::Click(qxtest::ScreenPointOfGump(book(), book()->width - 6, 6));
               });
        s.Step("the turn", qxtest::Until("the next spread", [&] { return book()->CurrentPage() != spreadAfterWords; }),
               [&] { spreadAfterTurn = book()->CurrentPage(); })
            .Within(200);
        s.Step("close", qxtest::Now(), [&] {
            qxtest::RightClick(qxtest::ScreenPointOfGump(book(), 200, 150));
            held = false;
        });
        s.Step("closed", qxtest::Network("the book closed", [&] { return book() == nullptr; }));
        // What the closing sent (and nothing else) is in the shard's log once this is back.
        s.RoundTrip();
    });
    EXPECT_FALSE(timedOut) << where;
    EXPECT_EQ(exitCode, 0) << where;
    EXPECT_EQ(spreadAfterWords, 2) << "the words flowed over the page's end and the book turned with them";
    EXPECT_EQ(spreadAfterTurn, 4);

    const std::string journal = std::to_string(ShardBooks::kJournal);
    const std::vector<std::string> headers = ShardNotes(0xD4);
    ASSERT_EQ(headers.size(), 1u) << "the title went once, in the form the book came in";
    EXPECT_EQ(headers[0], "book " + journal + " title 'Journal two' author ''");
    EXPECT_TRUE(ShardNotes(0x93).empty());

    std::string wantPage1 = "book " + journal + " page 1: 'Day one:' 'the lake is calm.'";
    for (int i = 2; i < maxLines - 1; ++i) wantPage1 += " ''";
    wantPage1 += " 'the wind turns west'";
    const std::vector<std::string> pages = ShardNotes(0x66);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front(), wantPage1);
    EXPECT_EQ(pages.back(), "book " + journal + " page 2: 'over the water'");
    for (const std::string& p : pages) EXPECT_EQ(p.find("page request"), std::string::npos) << p;
}

TEST_F(LiveBook, ASealedBookAsksForEachSpreadsPagesAndShowsThem) {
    Point grab;
    bool timedOut = false;
    ScreenRect rect{};
    std::vector<uint8_t> shot;
    std::u16string page2, page3;
    // From its first page on the book stays open.
    bool held = false;
    auto book = [] { return BookGumpOf(ShardBooks::kSealedBook); };
    const int exitCode = Play(timedOut, [&](qxtest::Scenario& s) {
        s.EachPass([&] {
            if (held && book() == nullptr) s.Fail("the book closed");
        });
        s.Step("open the sealed book", qxtest::Now(), [&] {
            if (!Use(ShardBooks::kSealedBook)) s.Fail("the sealed book is not on screen");
        });
        s.Step("drag it down",
               qxtest::Network("the book's first page",
                               [&] { return book() != nullptr && book()->LineText(1, 0) == u"Page 1 of"; }),
               [&] {
                   // The book opens at the window's corner, under the menu bar: the reader drags it
                   // down by its page first.
                   grab = qxtest::ScreenPointOfGump(book(), 200, 150);
                   qxtest::Press(grab);
                   held = true;
               });
        // Held past the double-click time: a drag.
        s.Step("drag", qxtest::Passes(12), [&] { qxp::TranslateMouseMove(grab.x, grab.y + 80); });
        // The book followed the pointer.
        s.Step("drop", qxtest::Passes(3), [&] { qxtest::Release(Point{grab.x, grab.y + 80}); });
        s.Step("turn", qxtest::Passes(12), [&] {  // past the double-click time
            if (book()->y < 60) return s.Fail("the book was not dragged down");
            qxtest::Click(qxtest::ScreenPointOfGump(book(), book()->width - 6, 6));
        });
        s.Step(
            "the next spread",
            qxtest::Network("the second spread's pages",
                            [&] { return book()->CurrentPage() == 2 && book()->LineText(3, 1) == u"the old road."; }),
            [&] {
                page2 = book()->LineText(2, 0);
                page3 = book()->LineText(3, 0);
                const Point corner = qxtest::ScreenPointOfGump(book(), 0, 0);
                // Inside the rim and below the notch of its top edge: the world shows through
                // both, and the walker moves there.
                rect = ScreenRect{corner.x + 4, corner.y + 12, corner.x + book()->width - 4,
                                  corner.y + book()->height - 4};
                qxp::TranslateMouseMove(rect.right + 40, rect.bottom + 40);
            });
        s.Step("the picture", qxtest::Passes(3), [&] { shot = qxtest::LastPresented().Rgb(rect); });
    });
    EXPECT_FALSE(timedOut) << where;
    EXPECT_EQ(exitCode, 0) << where;
    EXPECT_EQ(page2, u"Page 2 of");
    EXPECT_EQ(page3, u"Page 3 of");
    const std::string sealed = std::to_string(ShardBooks::kSealedBook);
    const std::vector<std::string> requests = ShardNotes(0x66);
    EXPECT_EQ(requests,
              (std::vector<std::string>{"book " + sealed + " page request 1", "book " + sealed + " page request 2",
                                        "book " + sealed + " page request 3"}));
    ASSERT_FALSE(shot.empty());
    qxgfxtest::ExpectGoldenRgb("live_book.png", rect.Width(), rect.Height(), shot);
}

TEST_F(LiveBook, TheProfileGemOpensTheProfileAndAnEditSendsOneUpdate) {
    bool timedOut = false;
    bool editable = false;
    std::u16string shownBody;
    auto profile = [] {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        return player != nullptr ? ProfileGumpOf(player->serial) : nullptr;
    };
    const int exitCode = Play(timedOut, [&](qxtest::Scenario& s) {
        s.Step("open the paperdoll", qxtest::Now(), [&] {
            // The menu bar's second button opens the player's paperdoll (children front first).
            std::vector<CGump*> buttons;
            if (CMenuBarGump::Current() == nullptr) return s.Fail("no menu bar");
            for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
            if (buttons.size() < 2) return s.Fail("no paperdoll button");
            qxtest::Click(qxtest::CentreOf(buttons[1]));
        });
        auto doll = [] {
            const CPlayerMobile* player = CObjectManager::GetPlayer();
            CGump* out = nullptr;
            for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                if (g->IsPaperdollGump() && player != nullptr && g->ownerSerial == player->serial) out = g;
            return out;
        };
        s.Step("the profile gem", qxtest::Network("the player's paperdoll", [=] { return doll() != nullptr; }), [=] {
            const Point gem = qxtest::ScreenPointOfGump(doll(), CPaperdollGump::kGemX + 4, CPaperdollGump::kGemY + 4);
            qxtest::Click(gem);
            qxtest::Click(gem);
        });
        s.Step("the profile", qxtest::Network("the player's profile", [&] { return profile() != nullptr; }), [&] {
            editable = profile()->Editable();
            shownBody = profile()->Body();
            qxtest::Click(qxtest::ScreenPointOfGump(profile(), 60, 150));
        });
        s.Step("edit", qxtest::Passes(2), [&] {
            if (profile() == nullptr || !profile()->Editing()) return s.Fail("the profile is not being edited");
            qxtest::Type(" Now a scribe.");
        });
        s.Step("close", qxtest::Passes(2), [&] { qxtest::RightClick(qxtest::ScreenPointOfGump(profile(), 60, 150)); });
        // The update is on its way to the shard: it has arrived once the round trip after it is back.
        s.Step("closed", qxtest::Network("the profile closed", [&] { return profile() == nullptr; }));
        s.RoundTrip();
    });
    EXPECT_FALSE(timedOut) << where;
    EXPECT_EQ(exitCode, 0) << where;
    EXPECT_TRUE(editable) << "the player's own profile";
    EXPECT_EQ(shownBody, u"Born by the lake.");
    const std::string me = std::to_string(TesterShard().playerSerial);
    const std::vector<std::string> notes = ShardNotes(0xB8);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "profile request " + me);
    EXPECT_EQ(notes[1], "profile update " + me + ": 'Born by the lake. Now a scribe.'");
}

}  // namespace
