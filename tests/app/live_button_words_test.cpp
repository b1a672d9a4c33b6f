// The buttons that decide something say what they do, as the running client shows them: the
// whole program starts on a generated install (SDL's dummy video driver), logs in to the loopback
// test shard through the window procedure, and opens the windows as a user does: the string
// picker, the text query and the hue picker by speech the shard answers, the amount box of a pile
// taken from a chest, the paperdoll from the menu bar, the status sheet from the paperdoll and the
// "Quit?" box from its Log Out button. Each
// button whose face has room shows its word in the presented frame, each one too small for a
// word brings its tooltip up when the pointer rests on it, and the answers still work: the boxes
// close on the buttons that carry the words.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/option_tables.h"
#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "chat/gm_chat_socket.h"
#include "chat/message_list_box.h"
#include "chat/messenger_windows.h"
#include "gumps/bulletin_board.h"
#include "gumps/container_gump.h"
#include "gumps/course_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/shop_gump.h"
#include "gumps/status_gump.h"
#include "gumps/window_handles.h"
#include "mkdata/button_labels.h"
#include "mkdata/graphics_encode.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_board.h"
#include "testshard/shard_maps_tips.h"
#include "testshard/shard_world.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// RunProgram gets this limit in the three tests; when it reports a timeout through timedOut, the
// check after the run fails and prints s.Where().
constexpr auto kLimit = std::chrono::seconds(90);
// Where the pointer rests while the frame is read: over the world, clear of every window.
constexpr int32_t kRestX = 600, kRestY = 440;

// Starts from the gump's own corner (0, 0), which GumpToScreenCoords turns into screen coordinates
// in place. Right and bottom lie one past the last pixel: a gump 40 by 20 shown at (100, 50) gives
// {100, 50, 140, 70}.
ScreenRect ScreenRectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    return ScreenRect{sx, sy, sx + g->width, sy + g->height};
}

// Walks the sibling list from the front gump and compares the name tags, so of two windows with
// one tag the one nearer the front is returned. Children are not searched. Null means no such
// window is open, and the steps below use that as their sign that a box has closed.
CGump* TopLevel(std::string_view tag) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (std::string_view(g->nameTag) == tag) return g;
    return nullptr;
}

// The art number is what identifies a button here, compared with the art it has at the moment of
// the call. Only direct children are looked at, and a null parent gives null, so the result of
// TopLevel can be passed in unchecked.
CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    if (parent == nullptr) return nullptr;
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

// The owner's serial is compared as well as the kind of window, so a paperdoll of some other
// character is passed over. Null before the player object exists.
CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return qxtest::WindowAs<CPaperdollGump>(g);
    return nullptr;
}

// A minimised sheet counts as no sheet, so a step that waits on this waits for the full-size
// window, the one the corner's tooltip is read from.
CStatusGump* PlayerSheet() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    CStatusGump* g = player != nullptr ? CStatusGump::FindBySerial(player->serial) : nullptr;
    return g != nullptr && !g->minimized ? g : nullptr;
}

// The pointer is moved first so that the press lands where the pointer already is. Press and
// release go out in the same call, with no frame between them; a drag needs Press and Release in
// separate steps instead.
void Click(int32_t x, int32_t y) {
    qxp::TranslateMouseMove(x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, true, x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, false, x, y);
}

// The middle is taken by whole-number halving: a gump covering 100 to 140 across and 50 to 70 down
// is clicked at (120, 60).
void ClickCentre(CGump* g) {
    const ScreenRect r = ScreenRectOf(g);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// What the frame shows of a word on a button.
struct WordSeen {
    // The label as it is drawn, which may hold a line break, as "New\npost" does.
    std::string word;
    // Stays -1 when the word was read from a plain rectangle or when the button was not found.
    int32_t art = -1;
    size_t letterPixels = 0;  // the pixels the word's letters cover on a face of the button's size
    size_t inked = 0;         // of those, the ones the frame shows in one ink (white or black)
};

// Reads the word `text` written centred in the w x h rectangle at (left, top) of the gump: the
// letters are laid out on a plain face of that size, as the install's maker lays them out, and
// every pixel they cover must be in the frame in the same ink.
WordSeen ReadWordAt(const qxtest::PresentedFrame& frame, CGump* g, int32_t left, int32_t top, int32_t w, int32_t h,
                    const std::string& text) {
    // An early return below leaves both pixel counts at zero but keeps the word, so ExpectWords
    // can still name the word that was missing.
    WordSeen seen;
    seen.word = text;
    if (g == nullptr || frame.empty() || w <= 0 || h <= 0) return seen;
    mkdata::Picture face(w, h);
    // A plain grey that differs from the letter colour 0x7fff, so that the loop below can tell
    // letter pixels from the face by value alone.
    for (uint16_t& p : face.px) p = 0x2108;
    // When the label can't be drawn on a face of this size, letterPixels stays zero and the
    // minimum in ExpectWords fails.
    if (!mkdata::DrawButtonLabel(face, text)) return seen;
    // Begins as the word's place inside the gump and becomes its place on the screen, which is how
    // the frame is indexed.
    int32_t sx = left, sy = top;
    g->GumpToScreenCoords(sx, sy);
    // The frame holds pixels in whichever 16-bit format the client is using, so both inks are
    // converted before comparing. In 565 the white of the 555 format, 0x7fff, would be a different
    // colour and match nothing.
    const bool is565 = PixelFormat::Is565();
    const uint16_t white = is565 ? PixelFormat::To565(0x7fff) : 0x7fff;
    const uint16_t black = is565 ? PixelFormat::To565(0x0001) : 0x0001;
    size_t whites = 0, blacks = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The face itself and any other shade the label may have drawn are left out; what is
            // counted is the letter colour.
            if (face.get(x, y) != 0x7fff) continue;
            ++seen.letterPixels;
            const int32_t fx = sx + x, fy = sy + y;
            // A letter pixel outside the frame has already been counted in letterPixels but can't
            // be counted as inked, so a word that is partly off the screen fails the comparison.
            if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
            const uint16_t p = frame.At(fx, fy);
            whites += p == white ? 1 : 0;
            blacks += p == black ? 1 : 0;
        }
    // The two inks are counted apart and the larger count is kept, so a mixture can't pass for a
    // whole word. With 60 letter pixels, 35 of them white and 25 black in the frame, the result is
    // 35 and not 60.
    seen.inked = std::max(whites, blacks);
    return seen;
}

// The word on the button's face, the art's size.
WordSeen ReadWord(const qxtest::PresentedFrame& frame, CButtonGump* b, const std::string& text) {
    // A missing button still yields an entry, with art -1 and no pixels. The list of words keeps
    // its length and order, and the check on the art reports the button as absent.
    if (b == nullptr) return WordSeen{text};
    int32_t w = 0, h = 0;
    // The size comes from the art the button has now, since the label is centred on the face and a
    // different size would shift the letters away from where the frame has them.
    GetGumpArtSize(b->artId, w, h);
    WordSeen seen = ReadWordAt(frame, b, 0, 0, w, h, text);
    seen.art = b->artId;
    return seen;
}

// Returns a copy, so a text stored in TipSeen stays as it was when a later tooltip replaces it. A
// null text gives an empty string.
std::u16string Shown() {
    const CWideString& text = gumpdraw::ShownTooltipText();
    return text.GetText() ? std::u16string(text.GetText()) : std::u16string();
}

// For failure messages, which are narrow strings: a code unit from 0x80 up becomes '?', so a
// character made of two units shows as two marks.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// A place a tooltip is read at: the pointer rests there until the tooltip shows.
struct TipSeen {
    std::string where;
    std::u16string text;
};

// Compares position by position, so the table must list the words in the order the steps read
// them. A wrong count leaves this function before the loop, which keeps expected[i] within range.
void ExpectWords(const std::vector<WordSeen>& words, const std::vector<std::pair<std::string, int32_t>>& expected) {
    ASSERT_EQ(words.size(), expected.size());
    for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE("\"" + words[i].word + "\" on art " + std::to_string(words[i].art));
        EXPECT_EQ(words[i].word, expected[i].first);
        EXPECT_EQ(words[i].art, expected[i].second) << "the window has the button";
        // Without this minimum, a word that was never laid out would pass the next check, because
        // zero inked pixels equals zero letter pixels.
        EXPECT_GE(words[i].letterPixels, 20u) << "the word fits its face";
        EXPECT_EQ(words[i].inked, words[i].letterPixels) << "every pixel of the word is on screen";
    }
}

using LiveButtonWords = qxtest::ClientOnShard;

// The calls to s.Step only write down the script; the waits and actions run inside RunProgram near
// the end. The lambdas therefore look windows up when they run, and what they capture by reference
// must be declared here and outlive that call. Words and tooltips are gathered on the way and
// judged after the program has ended.
TEST_F(LiveButtonWords, ChoiceBoxesAndTheQuitBoxSayYesFromNoAndTheSmallButtonsHaveTooltips) {
    StartShard(TesterShard(), 90000);
    // A fatal assertion inside StartShard returns from that function alone, so the test has to
    // stop itself before it starts a client with no shard to talk to.
    if (HasFatalFailure()) return;
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    std::vector<WordSeen> words;
    std::vector<TipSeen> tips;
    bool pickerClosed = false, queryClosed = false, hueClosed = false, quitBoxClosed = false;
    // Kept as a reference, so that a step reads the frame last presented at the time it runs and
    // not the one that existed while the script was being written.
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    // Four frames pass between a change and the step that reads or clicks, so a window that has
    // just appeared is in the presented frame by then. It is a lambda because each step is given a
    // wait of its own.
    const auto settled = [] { return qxtest::Frames(4); };
    // Adds an entry even when the window or the button is missing, which keeps the later entries
    // lined up with the expected table.
    const auto read = [&](CGump* window, int32_t art, const char* text) {
        words.push_back(ReadWord(frame, ChildButtonWithArt(window, art), text));
    };
    // Rests the pointer on a point and waits for its tooltip (a hundred and fifty frames at
    // most: the tooltip's wait is twenty), which the frame then shows.
    const auto hover = [&](const std::string& name, const std::u16string& expected,
                           std::function<qxtest::Point()> where) {
        auto point = std::make_shared<qxtest::Point>();
        // Everything but s is captured by copy, because the parameters of hover are gone by the
        // time the step runs. The point is worked out inside the step, since its window need not
        // exist while the script is written.
        s.Step("point at " + name, settled(), [=, &s] {
            *point = where();
            if (!point->found()) return s.Fail("no point for " + name);
            qxp::TranslateMouseMove(point->x, point->y);
        });
        // The wait also ends when the frames run out, and the action then records whatever is
        // shown. A wrong or absent tooltip thus becomes an entry that fails the table at the end
        // with its actual text, and the remaining tooltips are still read. The pointer then goes
        // back to rest, so the next tooltip starts from a fresh approach.
        s.Step("the tooltip of " + name,
               qxtest::Wait{"the tooltip of " + name + ", or a hundred and fifty frames",
                            [=](const qxtest::StepClock& clock) {
                                return (gumpdraw::KeptTooltip() != nullptr && Shown() == expected) ||
                                       clock.frames > 150;
                            }},
               [=, &tips] {
                   tips.push_back({name, Shown()});
                   qxp::TranslateMouseMove(kRestX, kRestY);
               });
    };

    // Asked for ahead of the steps that read words, since ReadWordAt finds nothing in an empty
    // frame.
    s.CaptureFrames();
    s.LogIn();
    // The menu bar's presence is taken as the sign that the world is up. The pointer is parked at
    // once so that it rests on none of the windows opened next.
    s.Step("enter the world", qxtest::EnterWorld("the menu bar", [] { return CMenuBarGump::Current() != nullptr; }),
           [] { qxp::TranslateMouseMove(kRestX, kRestY); });

    // The string picker ("Choose a colour:"): Cancel and OK.
    s.Step("ask for the picker", settled(), [] { qxtest::Say("pick"); });
    // A Network wait is used where the shard has to answer, and an Until wait where the client
    // acts by itself, as when a box closes. This step has no action; it holds the script back
    // until the window is there.
    s.Step("the picker", qxtest::Network("the string picker", [] { return TopLevel("stringpicker gump") != nullptr; }));
    s.Step("read the picker, then cancel it", settled(), [&] {
        // Looked up afresh in the step that uses it, because a pointer kept from an earlier step
        // could belong to a window that has since closed.
        CGump* picker = TopLevel("stringpicker gump");
        read(picker, 5200, "Cancel");
        read(picker, 5042, "OK");
        // The word must be read before this click, which closes the window. If the button is
        // missing nothing is clicked, and the next step's wait is what fails.
        if (CButtonGump* cancel = ChildButtonWithArt(picker, 5200)) ClickCentre(cancel);
    });
    s.Step("the picker closed",
           qxtest::Until("the picker gone", [] { return TopLevel("stringpicker gump") == nullptr; }),
           [&] {
               // Reached only once the picker has gone, so the flag shows that the button which
               // carries the word also does its work.
               pickerClosed = true;
               qxp::TranslateMouseMove(kRestX, kRestY);
           })
        .Within(100);

    // The text query ("How many?"), which offers Cancel: OK and Cancel.
    s.Step("ask for the query", settled(), [] { qxtest::Say("query"); });
    s.Step("the query", qxtest::Network("the text query", [] { return TopLevel("Stringquery gump") != nullptr; }));
    // Both words are read first and Cancel is clicked last, as with the picker; the art numbers
    // differ although the words are the same.
    s.Step("read the query, then cancel it", settled(), [&] {
        CGump* query = TopLevel("Stringquery gump");
        read(query, 1147, "OK");
        read(query, 1144, "Cancel");
        if (CButtonGump* cancel = ChildButtonWithArt(query, 1144)) ClickCentre(cancel);
    });
    s.Step("the query closed", qxtest::Until("the query gone", [] { return TopLevel("Stringquery gump") == nullptr; }),
           [&] {
               queryClosed = true;
               qxp::TranslateMouseMove(kRestX, kRestY);
           })
        .Within(100);

    // The hue picker: OK.
    s.Step("ask for the hue picker", settled(), [] { qxtest::Say("hue"); });
    s.Step("the hue picker", qxtest::Network("the hue picker", [] { return TopLevel("hue gump") != nullptr; }));
    // OK is the button clicked here, so the closing of this window shows that an accepting answer
    // works as well as the cancelling ones.
    s.Step("read the hue picker, then take the hue", settled(), [&] {
        CGump* hue = TopLevel("hue gump");
        read(hue, 2311, "OK");
        if (CButtonGump* ok = ChildButtonWithArt(hue, 2311)) ClickCentre(ok);
    });
    s.Step("the hue picker closed",
           qxtest::Until("the hue picker gone", [] { return TopLevel("hue gump") == nullptr; }),
           [&] {
               hueClosed = true;
               qxp::TranslateMouseMove(kRestX, kRestY);
           })
        .Within(100);

    // The amount box of a pile taken from the chest: OK. A right click closes it, nothing taken.
    const auto chest = []() -> CContainerObj* {
        // Found by serial on every call, as the object may come and go with the shard's messages.
        // IsContainer is asked before the cast, so another kind of object gives null.
        CDynamicObj* o = CObjectManager::FindObject(testshard::ShardWorld::kLootChest);
        return o != nullptr && o->IsContainer() ? static_cast<CContainerObj*>(o) : nullptr;
    };
    const auto coins = [] { return CObjectManager::FindObject(testshard::ShardWorld::kLootCoins); };
    // Shared by the press, the drag and the release. The later steps copy the pointer, not the
    // point, so they see the place the press step stored; a copied point would still be the empty
    // one from when the script was written.
    auto pressed = std::make_shared<qxtest::Point>();
    s.Step("open the chest", settled(), [&] {
        const qxtest::Point at = qxtest::ScreenPointOfObject(chest());
        if (!at.found()) return s.Fail("the chest is not on screen");
        // Two clicks at one point within the same step make the double click that opens the chest.
        qxtest::Click(at);
        qxtest::Click(at);
    });
    // Waits for the coins as well as the window, since the window can be up before its contents
    // are known and the next step needs a place to press.
    s.Step("the chest's window", qxtest::Network("the chest's window with the coins", [&] {
               return ContainerGumpOf(chest()) != nullptr && coins() != nullptr;
           }));
    // The button goes down here and stays down over the next step; the release comes after the
    // amount box has appeared.
    s.Step("press the coins", settled(), [&] {
        *pressed = qxtest::ScreenPointInWindow(ContainerGumpOf(chest()), coins());
        if (!pressed->found()) return s.Fail("the coins are not in the chest's window");
        qxtest::Press(*pressed);
    });
    // More than 4 pixels with the button held: the pile is taken, which asks for the amount.
    s.Step("drag the coins", qxtest::Now(), [=] { qxp::TranslateMouseMove(pressed->x + 6, pressed->y + 6); });
    s.Step("the amount box",
           qxtest::Until("the coins' amount box", [&] { return coins() != nullptr && coins()->amountGump != nullptr; }),
           [=] {
               // Released where the drag ended, 6 pixels right of and below the press: a press at
               // (300, 200) is released at (306, 206).
               qxtest::Release({pressed->x + 6, pressed->y + 6});
               qxp::TranslateMouseMove(kRestX, kRestY);
           });
    s.Step("read the amount box, then close it", settled(), [&] {
        // The box is reached through the handle kept on the coins, so it is surely the one that
        // belongs to this pile.
        CGump* box = coins() != nullptr ? WindowHandles::Find(coins()->amountGump) : nullptr;
        if (box == nullptr) return s.Fail("the amount box went");
        read(box, CStackGump::kOkArt, "OK");
        qxtest::RightClick(qxtest::ScreenPointOfGump(box, 10, 10));
    });
    // The coins must still exist with no box attached. Coins that vanished would not satisfy the
    // wait, which is how the step holds to nothing having been taken.
    s.Step("the amount box closed",
           qxtest::Until("the amount box gone", [&] { return coins() != nullptr && coins()->amountGump == nullptr; }),
           [] { qxp::TranslateMouseMove(kRestX, kRestY); })
        .Within(100);

    // The menu bar's first arrow folds the bar.
    hover("the menu bar's arrow", u"Fold or unfold the menu bar", [] {
        CMenuBarGump* bar = CMenuBarGump::Current();
        // An empty point is not found(), so the hover step fails by name instead of resting the
        // pointer at a meaningless place.
        if (bar == nullptr || bar->expand == nullptr) return qxtest::Point{};
        return qxtest::CentreOf(bar->expand);
    });

    // The paperdoll, from the menu bar's second button.
    s.Step("open the paperdoll", settled(), [&] {
        // Each button is put in front of the earlier ones, which reverses the child list. For
        // children A, B, C, D the vector is D, C, B, A, and buttons[1] is C, the second from the
        // end of the list.
        std::vector<CGump*> buttons;
        for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
        if (buttons.size() < 2) return s.Fail("the menu bar has no paperdoll button");
        ClickCentre(buttons[1]);
    });
    s.Step("the paperdoll", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
           [] { qxp::TranslateMouseMove(kRestX, kRestY); });
    hover("the virtue gem", u"Double-click to see this character's virtues",
          [] { return qxtest::ScreenPointOfGump(PlayerPaperdoll(), 96, 20); });
    // The points for the two lower gems are set a few pixels in from the gem's corner, so the
    // pointer lands on the gem and not on its edge. Both gems share kGemY and differ in x.
    hover("the profile gem", u"Double-click to see this character's profile", [] {
        return qxtest::ScreenPointOfGump(PlayerPaperdoll(), CPaperdollGump::kGemX + 6, CPaperdollGump::kGemY + 7);
    });
    hover("the party gem", u"Double-click to open the party window", [] {
        return qxtest::ScreenPointOfGump(PlayerPaperdoll(), CPaperdollGump::kSecondGemX + 8, CPaperdollGump::kGemY + 7);
    });

    // The status sheet, from the paperdoll's Status button: its minimise corner.
    s.Step("open the status sheet", settled(), [&] {
        // The button is sought among the paperdoll's children by its art, and a missing one fails
        // the step here with its own message instead of as a sheet that does not come.
        CButtonGump* status = ChildButtonWithArt(PlayerPaperdoll(), 2027);
        if (status == nullptr) return s.Fail("the paperdoll has no status button");
        ClickCentre(status);
    });
    s.Step("the status sheet", qxtest::Network("the player's status sheet", [] { return PlayerSheet() != nullptr; }),
           [] { qxp::TranslateMouseMove(kRestX, kRestY); });
    hover("the status sheet's corner", u"Make the status window small",
          [] { return qxtest::ScreenPointOfGump(PlayerSheet(), 396, 157); });

    // Log Out asks "Quit?": OK and Cancel, and Cancel keeps the player in the world.
    s.Step("log out", settled(), [&] {
        CPaperdollGump* doll = PlayerPaperdoll();
        if (doll == nullptr) return s.Fail("the paperdoll went");
        // The status sheet was opened after the paperdoll and may lie over it; raising the
        // paperdoll lets the click reach its button.
        doll->BringToFront(true);
        CButtonGump* logOut = ChildButtonWithArt(doll, 2009);
        if (logOut == nullptr) return s.Fail("the paperdoll has no Log Out button");
        ClickCentre(logOut);
    });
    // The pointer leaves the Log Out button once the box is up, so the box's words are read with
    // the pointer off its buttons.
    s.Step("the quit box", qxtest::Until("the quit box", [] { return TopLevel("YesNo gump") != nullptr; }), [] {
         qxp::TranslateMouseMove(kRestX, kRestY);
     }).Within(100);
    s.Step("read the quit box, then cancel it", settled(), [&] {
        CGump* box = TopLevel("YesNo gump");
        read(box, 2074, "OK");
        read(box, 2071, "Cancel");
        if (CButtonGump* cancel = ChildButtonWithArt(box, 2071)) ClickCentre(cancel);
    });
    s.Step("the quit box closed", qxtest::Until("the quit box gone", [] { return TopLevel("YesNo gump") == nullptr; }),
           [&] { quitBoxClosed = true; })
        .Within(100);
    // The whole script runs inside this call. The checks come after it, and s.Where() adds to
    // their messages where the scenario stood.
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(pickerClosed && queryClosed && hueClosed && quitBoxClosed) << s.Where();

    // Listed in the order of the steps above. "OK" appears five times and "Cancel" three, so the
    // art number is what tells one window's button from another's.
    ExpectWords(words, {{"Cancel", 5200},
                        {"OK", 5042},
                        {"OK", 1147},
                        {"Cancel", 1144},
                        {"OK", 2311},
                        {"OK", CStackGump::kOkArt},
                        {"OK", 2074},
                        {"Cancel", 2071}});

    // The same texts that hover waited for. They are checked again because that wait also lets the
    // script go on when the text did not come.
    const std::vector<std::pair<std::string, std::u16string>> expectedTips = {
        {"the menu bar's arrow", u"Fold or unfold the menu bar"},
        {"the virtue gem", u"Double-click to see this character's virtues"},
        {"the profile gem", u"Double-click to see this character's profile"},
        {"the party gem", u"Double-click to open the party window"},
        {"the status sheet's corner", u"Make the status window small"},
    };
    ASSERT_EQ(tips.size(), expectedTips.size()) << s.Where();
    for (size_t i = 0; i < tips.size(); ++i) {
        EXPECT_EQ(tips[i].where, expectedTips[i].first);
        EXPECT_EQ(tips[i].text, expectedTips[i].second) << tips[i].where << " shows '" << Narrow(tips[i].text) << "'";
    }
}

// The vendor's bill has its words over the accept and clear marks, and the accept mark under
// its word still takes the sale; the board's note that starts a post says so, and its message
// window says Reply under a message read and Post under the reply being written.
TEST_F(LiveButtonWords, TheBillAndTheBoardsMessageWindowsSayWhatTheirButtonsDo) {
    // The vendor and the board are switched on before the shard starts; the first wait in the
    // world looks for both objects.
    testshard::ShardOptions options = TesterShard();
    options.vendor = true;
    options.board = true;
    StartShard(options, 90000);
    if (HasFatalFailure()) return;
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    std::vector<WordSeen> words;
    bool sold = false, composerOpened = false;
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    const auto settled = [] { return qxtest::Frames(4); };
    const auto shop = [] {
        // Null when the vendor has no shop window open, which is also how the sale step sees that
        // the sale has gone through.
        const std::vector<CShopGump*> shops = ShopGumpsOf(testshard::ShardWorld::kVendor);
        return shops.empty() ? nullptr : shops.front();
    };
    const auto board = [] { return CObjectManager::FindObject(testshard::ShardBoard::kBoard); };
    // The reader and the composer are the same class and differ by mode, so the mode is what picks
    // one when both are open. The kind is tested first, which makes the cast valid before mode is
    // read.
    const auto messageWindow = [](CBBMsgGump::Mode mode) -> CBBMsgGump* {
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
            if (g->IsBBMsgGump() && qxtest::WindowAs<CBBMsgGump>(g)->mode == mode)
                return qxtest::WindowAs<CBBMsgGump>(g);
        return nullptr;
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the vendor and the board",
                              [&] {
                                  return CObjectManager::FindObject(testshard::ShardWorld::kVendor) != nullptr &&
                                         board() != nullptr;
                              }),
           [] { qxp::TranslateMouseMove(kRestX, kRestY); });
    s.Step("say sell", settled(), [] { qxtest::Say("sell"); });
    // Waits for the bill too, because the next step reads its words from that second window.
    s.Step("the sell form", qxtest::Network("the sell form and its bill", [&] {
               return shop() != nullptr && shop()->sellForm && shop()->bill != nullptr;
           }));
    s.Step("read the bill, then choose the first offer", settled(), [&] {
        CShopGump* form = shop();
        if (form == nullptr || form->bill == nullptr) return s.Fail("the sell form went");
        // These two words are not on button faces, so they are read from rectangles given in the
        // bill's own coordinates, and their art stays -1 as the table below expects.
        words.push_back(ReadWordAt(frame, form->bill, 8, 181, 52, 15, "Accept"));
        words.push_back(ReadWordAt(frame, form->bill, 196, 187, 40, 13, "Clear"));
        // Looks down the list for the first y that belongs to row 0, then aims 20 pixels lower so
        // the click falls inside the row and not on its top edge. If the row begins at y = 60,
        // rowY becomes 80, and the loop stops because rowY is no longer negative.
        int32_t rowY = -1;
        for (int32_t y = CShopGump::kList.top; y <= CShopGump::kList.bottom && rowY < 0; ++y)
            if (form->RowAt(40, y) == 0) rowY = y + 20;
        if (rowY < 0) return s.Fail("no first row in the list");
        const qxtest::Point at = qxtest::ScreenPointOfGump(form, 40, rowY);
        qxtest::Click(at);
        qxtest::Click(at);
    });
    // The offer must be on the bill before it can be accepted. The click at (44, 207) is below the
    // word, whose rectangle covers y from 181 to 195, so it tests the mark and not the lettering.
    s.Step("accept under its word",
           qxtest::Until("the offer on the bill", [&] { return shop() != nullptr && !shop()->list.empty(); }),
           [&] { qxtest::Click(qxtest::ScreenPointOfGump(shop()->bill, 44, 207)); });
    s.Step("the sale", qxtest::Network("both windows closed", [&] { return shop() == nullptr; }), [&] {
        sold = true;
        qxp::TranslateMouseMove(kRestX, kRestY);
    });

    s.Step("use the board", settled(), [&] {
        const qxtest::Point at = qxtest::ScreenPointOfObject(board());
        if (!at.found()) return s.Fail("the board is not on screen");
        qxtest::Click(at);
        qxtest::Click(at);
    });
    // The window alone is not enough: the line of the first post has to be in it, since the next
    // step double-clicks that line.
    s.Step("the board's window", qxtest::Network("the board's window with its first post", [&] {
               CBBGump* w = BulletinBoard::BoardWindowOf(board());
               return w != nullptr && w->FindLineOf(testshard::ShardBoard::kFirstPost) != nullptr;
           }));
    s.Step("open the thread", settled(), [&] {
        CBBGump* w = BulletinBoard::BoardWindowOf(board());
        CBBLineGump* first = w != nullptr ? w->FindLineOf(testshard::ShardBoard::kFirstPost) : nullptr;
        if (first == nullptr) return s.Fail("no line of the thread's first post");
        // The note that starts a new post says so.
        words.push_back(ReadWordAt(frame, w, 21, 178, 72, 32, "New\npost"));
        // The point is in the line's own coordinates, so it follows the line wherever the list has
        // placed it.
        const qxtest::Point at = qxtest::ScreenPointOfGump(first, 100, 9);
        qxtest::Click(at);
        qxtest::Click(at);
    });
    s.Step("the reader",
           qxtest::Network("the reader", [&] { return messageWindow(CBBMsgGump::Mode::Read) != nullptr; }),
           [] { qxp::TranslateMouseMove(kRestX, kRestY); });
    s.Step("read Reply, then reply", settled(), [&] {
        CBBMsgGump* reader = messageWindow(CBBMsgGump::Mode::Read);
        if (reader == nullptr || reader->actionButton == nullptr) return s.Fail("the reader has no button");
        // Raised so that another window, such as the board's, does not take the click meant for
        // the button.
        reader->BringToFront(true);
        words.push_back(ReadWord(frame, reader->actionButton, "Reply"));
        qxtest::Click(qxtest::CentreOf(reader->actionButton));
    });
    s.Step("the composer",
           qxtest::Until("the composer", [&] { return messageWindow(CBBMsgGump::Mode::Compose) != nullptr; }),
           [&] {
               composerOpened = true;
               qxp::TranslateMouseMove(kRestX, kRestY);
           })
        .Within(100);
    s.Step("read Post", settled(), [&] {
        CBBMsgGump* composer = messageWindow(CBBMsgGump::Mode::Compose);
        if (composer == nullptr || composer->actionButton == nullptr) return s.Fail("the composer has no button");
        words.push_back(ReadWord(frame, composer->actionButton, "Post"));
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(sold) << "the accept mark under its word takes the sale";
    EXPECT_TRUE(composerOpened) << "the Reply button opens the reply";
    // Reply and Post are both read from actionButton, but on different art, so the numbers also
    // show that the button's face changes with the window's mode. The first three were read by
    // rectangle and have no art.
    ExpectWords(words, {{"Accept", -1}, {"Clear", -1}, {"New\npost", -1}, {"Reply", 2180}, {"Post", 2182}});
}

// The course map's buttons carry their words (Edit, and Done once the shard grants the editing,
// with Clear beside it), and the messenger's list window, whose buttons are marks too small for
// words, has a tooltip on each.
TEST_F(LiveButtonWords, TheCourseMapSaysItsWordsAndTheMessengersMarksHaveTooltips) {
    // The macro's name is "Open Mail" in two-byte characters. It is 9 characters, so 18 bytes, and
    // the length is given because a string built from the bare literal would end at its first zero
    // byte. The file has to be in place before the program starts.
    install.write("macros.txt",
                  std::string("F10 0 0 0\r\n+") + std::string("O\0p\0e\0n\0 \0M\0a\0i\0l\0", 18) + "\r\n########\r\n");
    testshard::ShardOptions options = TesterShard();
    options.courseMap = true;
    options.messenger = true;
    options.stillTown = true;
    StartShard(options, 120000);
    if (HasFatalFailure()) return;
    {
        // The messenger's port is known only once the shard is running, so login.cfg is extended
        // after StartShard and before RunProgram. The file is read whole, in binary so its line
        // ends stay as they are, and written back with one line added.
        std::ifstream in(install.str() + "/login.cfg", std::ios::binary);
        std::string login((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        login += "MessengerPort=" + std::to_string(shard->messenger()->port()) + "\r\n";
        install.write("login.cfg", login);
    }
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    std::vector<WordSeen> words;
    std::vector<TipSeen> tips;
    bool editing = false;
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    const auto settled = [] { return qxtest::Frames(4); };
    // Goes from the item to the window handle stored on it and then to the window, giving null
    // where a link is missing or is of another kind. The steps use null as the sign that the map
    // is closed.
    const auto course = []() -> CCourseGump* {
        CDynamicObj* o = CObjectManager::FindObject(testshard::kCourseMapSerial);
        if (o == nullptr || !o->IsMap()) return nullptr;
        CGump* g = WindowHandles::Find(static_cast<CMapObj*>(o)->mapGump);
        return g != nullptr && g->IsCourseGump() ? qxtest::WindowAs<CCourseGump>(g) : nullptr;
    };
    const auto list = [] { return CMessageListGump::Instance(); };
    // Works like the first test's hover but finds its target by the button's kind in the list
    // window, looked up when the step runs.
    const auto hover = [&](const std::string& name, const std::u16string& expected, int32_t kind) {
        s.Step("point at " + name, settled(), [=, &s] {
            CButtonGump* b = list() != nullptr ? list()->button(kind) : nullptr;
            if (b == nullptr) return s.Fail("the list window has no " + name);
            const qxtest::Point at = qxtest::CentreOf(b);
            qxp::TranslateMouseMove(at.x, at.y);
        });
        s.Step("the tooltip of " + name,
               qxtest::Wait{"the tooltip of " + name + ", or a hundred and fifty frames",
                            [=](const qxtest::StepClock& clock) {
                                return (gumpdraw::KeptTooltip() != nullptr && Shown() == expected) ||
                                       clock.frames > 150;
                            }},
               [=, &tips] {
                   tips.push_back({name, Shown()});
                   qxp::TranslateMouseMove(kRestX, kRestY);
               });
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the course map's item",
                              [] { return CObjectManager::FindObject(testshard::kCourseMapSerial) != nullptr; }),
           [] { qxp::TranslateMouseMove(kRestX, kRestY); });
    s.Step("use the map", settled(), [&] {
        const qxtest::Point at = qxtest::ScreenPointOfObject(CObjectManager::FindObject(testshard::kCourseMapSerial));
        if (!at.found()) return s.Fail("the map item is not on screen");
        qxtest::Click(at);
        qxtest::Click(at);
    });
    s.Step("the course map", qxtest::Network("the course map", [&] { return course() != nullptr; }), [&] {
        // Puts the map at a fixed place before anything on it is read; the frames the next step
        // waits for let it be drawn there.
        course()->MoveTo(150, 120, true, true);
        qxp::TranslateMouseMove(kRestX, kRestY);
    });
    s.Step("read Edit, then edit", settled(), [&] {
        CButtonGump* edit = course()->EditButton();
        if (edit == nullptr) return s.Fail("the course map has no edit button");
        words.push_back(ReadWord(frame, edit, "Edit"));
        qxtest::Click(qxtest::CentreOf(edit));
    });
    // Edit mode comes on with the shard's answer and not with the click, so the word Done and the
    // Clear button are read after this wait.
    s.Step("editing", qxtest::Network("the shard's grant", [&] { return course() != nullptr && course()->EditMode(); }),
           [&] {
               editing = true;
               qxp::TranslateMouseMove(kRestX, kRestY);
           });
    s.Step("read Done and Clear", settled(), [&] {
        CButtonGump* edit = course()->EditButton();
        CButtonGump* clear = course()->ClearButton();
        if (edit == nullptr || clear == nullptr) return s.Fail("the course map lost its buttons");
        WordSeen done = ReadWord(frame, edit, "Done");
        // ReadWord has measured the face by the button's current art; the entry is then filed
        // under kEditOnArt, the number the table below lists for Done.
        done.art = CCourseGump::kEditOnArt;
        words.push_back(done);
        words.push_back(ReadWord(frame, clear, "Clear"));
        // Closed with a right click, as a user closes it.
        qxtest::RightClick(qxtest::ScreenPointOfGump(course(), 30, 50));
    });
    s.Step("the map closed", qxtest::Until("the course map gone", [&] { return course() == nullptr; })).Within(100);

    // Both ends are asked, the client's socket and the service's count of clients, so the mail key
    // is not pressed while the connection is still half made.
    s.Step("the messenger's socket", qxtest::Network("the chat socket and the service's client", [&] {
               return IsGMChatSocketConnected() && shard->messenger()->clients() != 0;
           }));
    // F10 is the key that the macros.txt written above ties to opening the mail.
    s.Step("press the mail key", settled(), [] { qxtest::PostKey(qxp::VK_F10, 0); });
    s.Step("the list", qxtest::Network("the list window", [&] { return list() != nullptr; }),
           [] { qxp::TranslateMouseMove(kRestX, kRestY); });
    // These five follow the order of expectedTips below, which is compared by position; a hover
    // added or moved here needs the same change there.
    hover("the new message button", u"Write a new message", kMessengerNewMessage);
    hover("the reply button", u"Reply to this message", kMessengerReply);
    hover("the forward button", u"Forward this message", kMessengerForward);
    hover("the delete button", u"Delete the chosen message", kMessengerDelete);
    hover("the address book button", u"Open the address book", kMessengerAddressBook);
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(editing) << "the edit button under its word asks the shard for editing";
    ExpectWords(
        words, {{"Edit", CCourseGump::kEditArt}, {"Done", CCourseGump::kEditOnArt}, {"Clear", CCourseGump::kClearArt}});
    const std::vector<std::pair<std::string, std::u16string>> expectedTips = {
        {"the new message button", u"Write a new message"},    {"the reply button", u"Reply to this message"},
        {"the forward button", u"Forward this message"},       {"the delete button", u"Delete the chosen message"},
        {"the address book button", u"Open the address book"},
    };
    // Stops on a wrong count, as the loop uses one index for both lists.
    ASSERT_EQ(tips.size(), expectedTips.size()) << s.Where();
    for (size_t i = 0; i < tips.size(); ++i) {
        EXPECT_EQ(tips[i].where, expectedTips[i].first);
        EXPECT_EQ(tips[i].text, expectedTips[i].second) << tips[i].where << " shows '" << Narrow(tips[i].text) << "'";
    }
}

}  // namespace
