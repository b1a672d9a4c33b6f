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
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "app/app.h"
#include "graphics/display.h"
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
#include "testshard/shard_books.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;
using testshard::ShardBooks;

constexpr auto kLimit = std::chrono::seconds(90);

struct Presented {
    ScreenRect part{};
    std::vector<uint8_t> rgb;
};
Presented g_presented;

void CapturePresented(const ScreenRect&) {
    if (!g_presented.part.IsEmpty()) g_presented.rgb = qxgfxtest::CaptureRgb(g_presented.part);
    ::PresentBackBuffer();
}

CDynamicObj* Object(uint32_t serial) { return CObjectManager::FindObject(serial); }

class LiveBook : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.books = true;
        StartShard(options, 120000);
        g_presented = Presented{};
    }

    std::vector<std::string> ShardNotes(uint8_t id) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == id && m.game) out.push_back(m.note);
        return out;
    }

    // Logs in and waits for the world and both books; then `play` runs on every pass until it
    // returns true (done) or false after calling fail.
    int Play(bool& timedOut, const std::function<bool(int pass, const std::function<void()>& fail)>& play) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::LoginChoices choices;
        enum class Phase { TypeLogin, WaitWorld, Play, Done } phase = Phase::TypeLogin;
        int pass = 0, worldPass = 0;
        auto fail = [&] {
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        return RunProgram(kLimit, timedOut, [&] {
            ++pass;
            BackBufferPresentHook() = &CapturePresented;
            switch (phase) {
            case Phase::TypeLogin:
                if (pass < 5) return;
                qxtest::TypeAccountAndPassword("tester", "secret");
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                phase = Phase::WaitWorld;
                return;
            case Phase::WaitWorld:
                if (choices.Drive()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
                if (!CApp::state().inWorld || Object(ShardBooks::kJournal) == nullptr ||
                    Object(ShardBooks::kSealedBook) == nullptr)
                    return;
                worldPass = pass;
                phase = Phase::Play;
                return;
            case Phase::Play:
                if (pass < worldPass + 4) return;  // drawn where the picking finds them
                if (play(pass, fail)) {
                    phase = Phase::Done;
                    qxp::PostQuitMessage(0);
                }
                return;
            case Phase::Done: return;
            }
        });
    }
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
    enum class Step {
        Open,
        WaitOpen,
        Drag,
        Drop,
        ToTitle,
        Title,
        Page,
        Lines,
        Words,
        WaitWords,
        WaitTurn,
        Close,
        WaitClosed,
        Done
    };
    Step step = Step::Open;
    Point grab;
    int from = 0, maxLines = 0;
    bool timedOut = false;
    int spreadAfterWords = -1, spreadAfterTurn = -1;
    const int exitCode = Play(timedOut, [&](int pass, const std::function<void()>& fail) {
        CBookGump* book = BookGumpOf(ShardBooks::kJournal);
        if (book == nullptr && step > Step::WaitOpen && step < Step::WaitClosed) return fail(), false;
        switch (step) {
        case Step::Open:
            if (!Use(ShardBooks::kJournal)) return fail(), false;
            step = Step::WaitOpen;
            return false;
        case Step::WaitOpen:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (book == nullptr || book->LineText(1, 0) != u"Day one:") return false;
            maxLines = book->MaxLines();
            // The book opens at the window's corner, under the menu bar: the reader drags it down
            // by its page first.
            grab = qxtest::ScreenPointOfGump(book, 200, 150);
            qxtest::Press(grab);
            from = pass;
            step = Step::Drag;
            return false;
        case Step::Drag:
            if (pass < from + 12) return false;  // held past the double-click time: a drag
            qxp::TranslateMouseMove(grab.x, grab.y + 80);
            from = pass;
            step = Step::Drop;
            return false;
        case Step::Drop:
            if (pass < from + 3) return false;  // the book followed the pointer
            qxtest::Release(Point{grab.x, grab.y + 80});
            from = pass;
            step = Step::ToTitle;
            return false;
        case Step::ToTitle:
            if (pass < from + 12) return false;  // past the double-click time
            if (book->y < 60) return fail(), false;
            // Into the title, after its text.
            qxtest::Click(qxtest::ScreenPointOfGump(book->TitleInput(), 150, 6));
            step = Step::Title;
            from = pass;
            return false;
        case Step::Title:
            if (CGumpManager::GetFocusGump() != book->TitleInput()) return fail(), false;
            TypeText(" two");
            step = Step::Page;
            return false;
        case Step::Page:
            // The right page, on the row after its two lines.
            qxtest::Click(qxtest::ScreenPointOfGump(book, 230, 32 + 2 * 18 + 6));
            step = Step::Lines;
            from = pass;
            return false;
        case Step::Lines:
            if (pass < from + 2) return false;
            if (CGumpManager::GetFocusGump() != book || book->caretLine != 2) return fail(), false;
            // Down to the page's last line.
            for (int i = 0; i < maxLines - 3; ++i) qxtest::PostKey(qxp::VK_RETURN, u'\r');
            step = Step::Words;
            return false;
        case Step::Words:
            TypeText("the wind turns west over the water");
            step = Step::WaitWords;
            return false;
        case Step::WaitWords:
            if (book->LineText(2, 0) != u"over the water") return false;
            spreadAfterWords = book->CurrentPage();
            // Away from the corner first, so the click is a click of its own.
            qxtest::Click(qxtest::ScreenPointOfGump(book, book->width - 6, 6));
            from = pass;
            step = Step::WaitTurn;
            return false;
        case Step::WaitTurn:
            if (book->CurrentPage() == spreadAfterWords) {
                if (pass > from + 200) return fail(), false;
                return false;
            }
            spreadAfterTurn = book->CurrentPage();
            step = Step::Close;
            return false;
        case Step::Close:
            qxtest::RightClick(qxtest::ScreenPointOfGump(book, 200, 150));
            step = Step::WaitClosed;
            return false;
        case Step::WaitClosed:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (book != nullptr) return false;
            step = Step::Done;
            return true;
        case Step::Done: return true;
        }
        return true;
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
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
    enum class Step { Open, WaitFirst, Drag, Drop, Turn, WaitSpread, Shoot, Done };
    Step step = Step::Open;
    Point grab;
    int from = 0;
    bool timedOut = false;
    ScreenRect rect{};
    std::vector<uint8_t> shot;
    std::u16string page2, page3;
    const int exitCode = Play(timedOut, [&](int pass, const std::function<void()>& fail) {
        CBookGump* book = BookGumpOf(ShardBooks::kSealedBook);
        if (book == nullptr && step > Step::WaitFirst) return fail(), false;
        switch (step) {
        case Step::Open:
            if (!Use(ShardBooks::kSealedBook)) return fail(), false;
            step = Step::WaitFirst;
            return false;
        case Step::WaitFirst:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (book == nullptr || book->LineText(1, 0) != u"Page 1 of") return false;
            // The book opens at the window's corner, under the menu bar: the reader drags it down
            // by its page first.
            grab = qxtest::ScreenPointOfGump(book, 200, 150);
            qxtest::Press(grab);
            from = pass;
            step = Step::Drag;
            return false;
        case Step::Drag:
            if (pass < from + 12) return false;  // held past the double-click time: a drag
            qxp::TranslateMouseMove(grab.x, grab.y + 80);
            from = pass;
            step = Step::Drop;
            return false;
        case Step::Drop:
            if (pass < from + 3) return false;  // the book followed the pointer
            qxtest::Release(Point{grab.x, grab.y + 80});
            from = pass;
            step = Step::Turn;
            return false;
        case Step::Turn:
            if (pass < from + 12) return false;  // past the double-click time
            if (book->y < 60) return fail(), false;
            qxtest::Click(qxtest::ScreenPointOfGump(book, book->width - 6, 6));
            from = pass;
            step = Step::WaitSpread;
            return false;
        case Step::WaitSpread: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (book->CurrentPage() != 2 || book->LineText(3, 1) != u"the old road.") {
                if (pass > from + 400) return fail(), false;
                return false;
            }
            page2 = book->LineText(2, 0);
            page3 = book->LineText(3, 0);
            const Point corner = qxtest::ScreenPointOfGump(book, 0, 0);
            // Inside the rim and below the notch of its top edge: the world shows through both, and
            // the walker moves there.
            rect = ScreenRect{corner.x + 4, corner.y + 12, corner.x + book->width - 4, corner.y + book->height - 4};
            qxp::TranslateMouseMove(rect.right + 40, rect.bottom + 40);
            g_presented.part = rect;
            from = pass;
            step = Step::Shoot;
            return false;
        }
        case Step::Shoot:
            if (pass < from + 3) return false;
            shot = g_presented.rgb;
            g_presented.part = ScreenRect{};
            step = Step::Done;
            return true;
        case Step::Done: return true;
        }
        return true;
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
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
    enum class Step { Paperdoll, WaitPaperdoll, WaitProfile, Edit, Close, WaitClosed, Done };
    Step step = Step::Paperdoll;
    int from = 0;
    bool timedOut = false;
    bool editable = false;
    std::u16string shownBody;
    const int exitCode = Play(timedOut, [&](int pass, const std::function<void()>& fail) {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        CProfileGump* profile = player != nullptr ? ProfileGumpOf(player->serial) : nullptr;
        switch (step) {
        case Step::Paperdoll: {
            // The menu bar's second button opens the player's paperdoll (children front first).
            std::vector<CGump*> buttons;
            if (CMenuBarGump::Current() == nullptr) return fail(), false;
            for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
            if (buttons.size() < 2) return fail(), false;
            qxtest::Click(qxtest::ScreenPointOfGump(buttons[1], buttons[1]->width / 2, buttons[1]->height / 2));
            step = Step::WaitPaperdoll;
            return false;
        }
        case Step::WaitPaperdoll: {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            CGump* doll = nullptr;
            for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                if (g->IsPaperdollGump() && player != nullptr && g->ownerSerial == player->serial) doll = g;
            if (doll == nullptr) return false;
            const Point gem = qxtest::ScreenPointOfGump(doll, CPaperdollGump::kGemX + 4, CPaperdollGump::kGemY + 4);
            qxtest::Click(gem);
            qxtest::Click(gem);
            from = pass;
            step = Step::WaitProfile;
            return false;
        }
        case Step::WaitProfile:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (profile == nullptr) {
                if (pass > from + 400) return fail(), false;
                return false;
            }
            editable = profile->Editable();
            shownBody = profile->Body();
            qxtest::Click(qxtest::ScreenPointOfGump(profile, 60, 150));
            from = pass;
            step = Step::Edit;
            return false;
        case Step::Edit:
            if (pass < from + 2) return false;
            if (profile == nullptr || !profile->Editing()) return fail(), false;
            qxtest::Type(" Now a scribe.");
            step = Step::Close;
            from = pass;
            return false;
        case Step::Close:
            if (pass < from + 2) return false;
            qxtest::RightClick(qxtest::ScreenPointOfGump(profile, 60, 150));
            step = Step::WaitClosed;
            from = pass;
            return false;
        case Step::WaitClosed:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (profile != nullptr) return false;
            // The update is on its way to the shard: a few passes for it to arrive.
            if (pass < from + 10) return false;
            step = Step::Done;
            return true;
        case Step::Done: return true;
        }
        return true;
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(editable) << "the player's own profile";
    EXPECT_EQ(shownBody, u"Born by the lake.");
    const std::string me = std::to_string(TesterShard().playerSerial);
    const std::vector<std::string> notes = ShardNotes(0xB8);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "profile request " + me);
    EXPECT_EQ(notes[1], "profile update " + me + ": 'Born by the lake. Now a scribe.'");
}

}  // namespace
