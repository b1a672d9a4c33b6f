// The journal, the radar, the course map, the tips and the minimised windows as the running
// client shows them: the whole program starts on a generated install (SDL's dummy video driver),
// logs in to the loopback test shard through the window procedure and is driven by mouse and
// keys; everything is read back through the real windows, the managers and the shard's log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "core/config.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "graphics/skip_draw_handler.h"
#include "gumps/container_gump.h"
#include "gumps/course_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/journal_gump.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/radar_gump.h"
#include "gumps/tips_gump.h"
#include "gumps/window_handles.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_maps_tips.h"
#include "testshard/shard_world.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "window_look.h"

namespace {

// Drives the client's windows with posted mouse and key input and checks what they then hold and
// show. A test starts the shard, queues the log-in with Enter, adds its own steps with Add, and
// lets Run play them inside the running program. The steps run in order and hand window pointers
// and readings to one another through the test's local variables, which a later step can use
// because the earlier one finished only once they were set. The expectations after Run judge those
// readings, the shard's log and the saved settings, since by then the program has ended.
constexpr auto kLimit = std::chrono::seconds(60);

// Gives a window's rectangle in screen pixels, with the small form's size while it is minimised.
// The result is clipped to the last presented frame, so a window wholly off the picture yields an
// empty rectangle, which the slot test uses as its sign of not being visible.
ScreenRect ScreenRectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    const int32_t w = g->minimized ? g->minimizedWidth : g->width;
    const int32_t h = g->minimized ? g->minimizedHeight : g->height;
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    return ScreenRect{sx, sy, sx + w, sy + h}.Intersect(ScreenRect{0, 0, frame.width, frame.height});
}

// The move comes first so that the pointer already rests on the target when the press arrives;
// press and release follow at the same point. Two calls in a row make a double click.
void Click(int32_t x, int32_t y) {
    qxp::TranslateMouseMove(x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, true, x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, false, x, y);
}

// Takes a point relative to the window's own corner. GumpToScreenCoords turns it into screen
// coordinates in place, so the caller need not know where the window or its parents lie.
void ClickIn(CGump* g, int32_t lx, int32_t ly) {
    int32_t sx = lx, sy = ly;
    g->GumpToScreenCoords(sx, sy);
    Click(sx, sy);
}

// Uses the full width and height even when the window is minimised, so on a small form the point
// can fall outside it; the slot test works out that centre from the minimised size instead.
void ClickCentre(CGump* g) { ClickIn(g, g->width / 2, g->height / 2); }

// The right-button twin of ClickIn. The tests use it to close the course map and the tip window.
void RightClickIn(CGump* g, int32_t lx, int32_t ly) {
    int32_t sx = lx, sy = ly;
    g->GumpToScreenCoords(sx, sy);
    qxp::TranslateMouseMove(sx, sy);
    qxp::TranslateMouseButton(qxp::MouseButton::Right, true, sx, sy);
    qxp::TranslateMouseButton(qxp::MouseButton::Right, false, sx, sy);
}

// Types the text as one character message per byte and ends it with Enter. The cast to unsigned
// char keeps a byte above 127 from being sign-extended into a different character code.
void Say(const char* text) {
    for (const char* c = text; *c; ++c) qxp::PostMessage(qxp::WM_CHAR, static_cast<unsigned char>(*c), 1);
    qxtest::PostKey(qxp::VK_RETURN, u'\r');
}

// The menu bar's buttons in the order they were added.
std::vector<CGump*> BarButtons() {
    // Children are walked from firstChild on and each button is inserted at the front, which
    // reverses the sibling order. The tests index the result: 0 is the radar, 1 the paperdoll and
    // 2 the backpack. Without a menu bar the list is empty, so callers check its size before
    // indexing.
    std::vector<CGump*> out;
    if (CMenuBarGump* bar = CMenuBarGump::Current())
        for (CGump* c = bar->firstChild; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump()) out.insert(out.begin(), c);
    return out;
}

// Searches the direct children only. Either the current art or the pressed art may match, so a
// button whose normal picture differs from its pressed one can be looked up by either number. Null
// when no button has it.
CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && (c->artId == art || qxtest::WindowAs<CButtonGump>(c)->pressedArt == art))
            return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

// Walks the top-level windows from the front one on and compares the owner's serial with the
// player's, so another character's paperdoll is passed over. Null before the player exists or
// while no such window is open.
CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return qxtest::WindowAs<CPaperdollGump>(g);
    return nullptr;
}

// Finds the tip window by its name tag. With several open it returns the front one, which is why
// the paging test also counts them.
CTipsGump* OpenTips() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (std::string(g->nameTag) == "tips gump") return qxtest::WindowAs<CTipsGump>(g);
    return nullptr;
}

// A window point on an opaque pixel of an item lying in the world.
bool ItemPoint(uint32_t serial, int32_t& x, int32_t& y) {
    // Fails while the object is unknown, is detached, or has no art or no width on screen; x and y
    // are then left as they were, and the calling step is simply asked again.
    const CDynamicObj* o = CObjectManager::FindObject(serial);
    if (o == nullptr || o->detached) return false;
    const ScreenRect r = o->ScreenRectOf();
    const RleImage* art = GetArtImage(0x4000 + o->graphic);
    if (art == nullptr || r.right <= r.left) return false;
    // The scan starts halfway down the picture and takes the first painted pixel it meets, because
    // a click on a transparent pixel would not hit the item. The offsets turn game-area
    // coordinates into window coordinates.
    for (int32_t py = art->Height() / 2; py < art->Height(); ++py)
        for (int32_t px = 0; px < art->Width(); ++px)
            if (RleGetPixel(art, px, py)) {
                x = r.left + px + GameAreaOffsetX();
                y = r.top + py + GameAreaOffsetY();
                return true;
            }
    return false;
}

// Pixels shown from the journal's top line to the newest line's bottom.
int64_t ShownToNewest(const CTextGump* t) {
    // Adds up the line heights from the top line on and takes off the part of the top line that is
    // scrolled away. Three lines of 14 pixels with 5 hidden give 42 - 5 = 37.
    int64_t sum = 0;
    for (const JournalLine* l = t->TopLine(); l != nullptr; l = l->next) sum += t->LineHeight(l);
    return sum - t->HiddenPart();
}
// At the latest means that the lines from the top one on fill the text area to exactly 3 pixels
// less than its height: an area 200 high needs 197. One line scrolled back makes the sum larger,
// and an empty journal never counts.
bool AtLatest(const CTextGump* t) {
    return t->TopLine() != nullptr && ShownToNewest(t) == t->AreaBottom() - t->AreaTop() - 3;
}

// The fixture for every test here. The order of calls is Start, Enter, the test's steps, then Run:
// Enter already needs the shard that Start brings up.
class LiveWindows : public qxtest::ClientOnShard {
protected:
    // Picks which extras the shard offers, so that a test without tips, for example, has no tip
    // window lying over the buttons it presses. StartShard can fail fatally, so callers check
    // HasFatalFailure before going on.
    void Start(bool tips, bool courseMap, bool minimisableBackpack = false) {
        testshard::ShardOptions o = TesterShard();
        o.tips = tips;
        o.courseMap = courseMap;
        o.minimisableBackpack = minimisableBackpack;
        StartShard(o, 90000);
    }
    // Looks for a game message with this id whose note begins with the given text. rfind with
    // position 0 can match only at the start, so "tip request" also accepts "tip request next".
    bool ShardNoted(uint8_t id, const std::string& start) const {
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.game && m.id == id && m.note.rfind(start, 0) == 0) return true;
        return false;
    }
    // The login road to the world with the menu bar and the player, and three frames drawn
    // there before the first of the test's steps.
    void Enter(qxtest::Scenario& s) {
        s.CaptureFrames();
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld("the menu bar and the player", [] {
                   return CMenuBarGump::Current() != nullptr && CObjectManager::GetPlayer() != nullptr;
               }));
        // The client asks the names of the two townsfolk as they come into view and shows the
        // answers over them wherever they stand: one that came during a test's steps could lie
        // over a button that a step presses or over a window that a step looks at. They are in
        // before the first step.
        s.Step("the townsfolk's names asked", qxtest::ShardNoted(*shard, "look", 2));
        s.RoundTrip();
        // Makes the first Add after this wait for its three frames.
        settled = false;
    }
    // A step whose check also acts: it returns true once it has done its part. The first waits
    // for the three frames first.
    void Add(qxtest::Scenario& s, const char* name, std::function<bool()> step) {
        // The step function is asked again until it returns true, so it must return false before
        // it acts, not after; otherwise its clicks or words would be sent more than once. Waiting
        // and acting in one function also means that the state tested is the state acted on.
        qxtest::Wait wait = qxtest::Network(name, std::move(step));
        s.Step(name, settled ? std::move(wait) : qxtest::Frames(3) && std::move(wait));
        settled = true;
    }
    // Runs the steps; fails the test where it stopped.
    void Run(qxtest::Scenario& s) {
        // The dummy video driver has to be in place for the whole of RunProgram. The checks here
        // do not stop the test, so its own expectations still run after a timeout and must cope
        // with pointers that were never set.
        qxtest::DummySdlVideo video;
        bool timedOut = false;
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        EXPECT_FALSE(timedOut) << "stopped at: " << s.Where();
        EXPECT_EQ(exitCode, 0) << s.Where();
    }
    // False until the first step added after Enter has been given its three-frame wait. Steps
    // added straight through the scenario neither read nor change it.
    bool settled = false;
};

// Waits `frames` presented frames, counted from the pass the step is first asked on.
qxtest::Wait FramesOn(size_t frames) {
    // SIZE_MAX marks that counting has not begun. The value sits behind a shared pointer so that
    // copies of the wait share one start. Asked first at frame 120 with 4 wanted, the wait ends at
    // frame 124.
    auto from = std::make_shared<size_t>(SIZE_MAX);
    return qxtest::Until(std::to_string(frames) + " presented frames", [from, frames] {
        const size_t count = qxtest::LastPresented().count;
        if (*from == SIZE_MAX) *from = count;
        return count >= *from + frames;
    });
}

}  // namespace

// Opens the journal by way of the paperdoll, lets the shard's lines scroll it, scrolls back by
// hand so that it must hold still, and finally releases the lock. What is drawn is examined while
// the view is held, so the text cannot move between frames.
TEST_F(LiveWindows, ThePaperdollsJournalButtonOpensTheJournalWhichFollowsAndHolds) {
    Start(false, false);
    if (HasFatalFailure()) return;
    qxtest::Scenario s;
    Enter(s);
    CTextGump* journal = nullptr;
    const JournalLine* heldTop = nullptr;
    int32_t heldHidden = -1;
    bool followedChatter = false, heldAfterMore = false, lockedByArrow = false, backAtLatest = false;
    qxtest::WindowLook look;
    const qxtest::TextRecording recording;
    std::u16string topWords;
    // A journal line holds its words either as narrow or as wide text, so both are searched.
    // Narrowing the wide text character by character is enough for the plain ASCII words looked
    // for here.
    auto newestHas = [](const char* text) {
        const JournalLine* l = TextManager::Newest();
        return l != nullptr && (l->text.find(text) != std::string::npos ||
                                std::string(l->wide.begin(), l->wide.end()).find(text) != std::string::npos);
    };
    Add(s, "open paperdoll", [] {
        auto buttons = BarButtons();
        if (buttons.size() < 2) return false;
        ClickCentre(buttons[1]);
        return true;
    });
    Add(s, "journal button", [] {
        CPaperdollGump* doll = PlayerPaperdoll();
        CButtonGump* b = doll != nullptr ? ChildButtonWithArt(doll, 2012) : nullptr;
        if (b == nullptr) return false;
        ClickCentre(b);
        return true;
    });
    Add(s, "journal opens", [&] {
        journal = CTextGump::Open();
        if (journal == nullptr) return false;
        // Clear of the menu bar, the paperdoll and the system lines at the top left.
        journal->MoveTo(WindowWidth() - journal->width, WindowHeight() - journal->height, true, true);
        // Brought to the front so that no other window takes the clicks on its arrow and lock or
        // is drawn over it.
        journal->BringToFront(false);
        return true;
    });
    Add(s, "chatter", [] {
        Say("chatter");
        return true;
    });
    Add(s, "chatter arrives", [&] {
        if (!newestHas("line 14")) return false;
        followedChatter = AtLatest(journal) && !journal->FollowLocked();
        return true;
    });
    Add(s, "scroll back", [&] {
        CButtonGump* up = ChildButtonWithArt(journal, CScrollPaperGump::kScrollUpArt);
        if (up == nullptr) return false;
        // All three clicks go out in one pass. Their effect is read in the next step, which waits
        // until the journal reports its lock.
        for (int i = 0; i < 3; ++i) ClickCentre(up);
        return true;
    });
    Add(s, "held", [&] {
        if (!journal->FollowLocked()) return false;
        lockedByArrow = !AtLatest(journal);
        // The top line and its hidden pixels together fix the scroll position. Comparing the line
        // alone would miss a shift of less than one line's height.
        heldTop = journal->TopLine();
        heldHidden = journal->HiddenPart();
        Say("chatter");
        return true;
    });
    Add(s, "more chatter", [&] {
        int n = 0;
        for (const JournalLine* l = TextManager::Newest(); l != nullptr && n < 40; l = l->prev, ++n)
            if (l->text.find("line 14") != std::string::npos && l != TextManager::Newest()) break;
        if (!newestHas("line 14") || n >= 40 || n < 5) return false;
        heldAfterMore = journal->TopLine() == heldTop && journal->HiddenPart() == heldHidden;
        qxp::TranslateMouseMove(700, 500);
        return true;
    });
    // Four more frames are presented, so that the picture examined next was drawn after the last
    // lines and the pointer's move.
    s.Step("settle", FramesOn(4));
    Add(s, "look", [&] {
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        look = qxtest::LookAt(journal, qxtest::Frame{f.width, f.height, f.pixels});
        // The held top line's words up to its colon: the part that a wrap never splits here.
        // The first line shown whole: the top line when none of it is scrolled away.
        const JournalLine* top = journal->TopLine();
        if (top != nullptr && journal->HiddenPart() > 0) top = top->next;
        if (top != nullptr) {
            const std::u16string all = top->unicode ? top->wide : std::u16string(top->text.begin(), top->text.end());
            // Without a colon find returns npos, and substr then keeps the whole line.
            topWords = all.substr(0, all.find(u':'));
        }
        return true;
    });
    Add(s, "release lock", [&] {
        CButtonGump* lock = ChildButtonWithArt(journal, CTextGump::kLockArt);
        if (lock == nullptr) return false;
        ClickCentre(lock);
        return true;
    });
    Add(s, "at latest", [&] {
        // Waits for the click to take the lock off before the position is read.
        if (journal->FollowLocked()) return false;
        backAtLatest = AtLatest(journal);
        return true;
    });
    Run(s);
    EXPECT_NE(journal, nullptr) << "the paperdoll's journal button opens the journal";
    EXPECT_TRUE(followedChatter) << "the shard's lines scroll the journal to the newest";
    EXPECT_TRUE(lockedByArrow);
    EXPECT_TRUE(heldAfterMore) << "scrolled back, new lines leave the view where it is";
    EXPECT_TRUE(backAtLatest) << "releasing the lock shows the newest lines again";
    // The journal's look is still being tuned: what it must show, not how.
    EXPECT_TRUE(look.onScreen) << "the journal lies wholly on the screen";
    EXPECT_FALSE(topWords.empty()) << "the journal shows a line whole";
    EXPECT_TRUE(qxtest::Shows(look, topWords))
        << "its first whole line is shown: " << std::string(topWords.begin(), topWords.end());
    // Each fault found in the look is reported as its own failure, so one run names them all.
    for (const std::string& fault : look.faults) ADD_FAILURE() << fault;
    EXPECT_GT(look.ownPixels, 0u);
    EXPECT_EQ(look.overdrawn, 0u) << "of " << look.ownPixels << " pixels of the journal, none is drawn over; at "
                                  << look.overdrawnAt.left << "," << look.overdrawnAt.top;
}

// Compares the radar's build count at three moments: just opened, after thirty frames of standing
// still, and after a walk of three tiles. The picture is taken while the player stands, since a
// walk would change what the radar shows.
TEST_F(LiveWindows, TheRadarShowsTheTownAndFollowsTheWalkingPlayer) {
    Start(false, false);
    if (HasFatalFailure()) return;
    qxtest::Scenario s;
    Enter(s);
    CRadarGump* radar = nullptr;
    int32_t buildsOpen = -1, buildsStanding = -1, buildsWalked = -1;
    int32_t walkedX = -1, startX = -1;
    std::vector<uint8_t> shot;
    ScreenRect shotRect{};
    // A point 100 pixels right of and 100 below (320, 240). With the right button held there the
    // player walks so that x grows, which the walk step waits for.
    const int32_t pointerX = 320 + 100, pointerY = 240 + 100;
    Add(s, "radar button", [] {
        auto buttons = BarButtons();
        if (buttons.empty()) return false;
        ClickCentre(buttons[0]);
        return true;
    });
    Add(s, "radar opens", [&] {
        radar = CRadarGump::Open();
        if (radar == nullptr) return false;
        // Away from the game area's middle, where the walking pointer goes.
        radar->MoveTo(WindowWidth() - radar->width, WindowHeight() - radar->height, true, true);
        qxp::TranslateMouseMove(5, WindowHeight() - 5);
        // Read only after the window was moved, so a build caused by opening or moving it is not
        // counted against standing still.
        buildsOpen = radar->BuildCount();
        startX = CObjectManager::GetPlayer()->x;
        return true;
    });
    s.Step("stand", FramesOn(30));
    Add(s, "shot", [&] {
        buildsStanding = radar->BuildCount();
        shotRect = ScreenRectOf(radar);
        shot = qxtest::LastPresented().Rgb(shotRect);
        // The player's pixel blinks: it is left out of the comparison.
        const size_t centre = (size_t(radar->height / 2) * size_t(shotRect.Width()) + size_t(radar->width / 2)) * 3;
        if (centre + 2 < shot.size()) shot[centre] = shot[centre + 1] = shot[centre + 2] = 0;
        qxp::TranslateMouseMove(pointerX, pointerY);
        // Only the press is sent; the button stays down until the walk step releases it.
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointerX, pointerY);
        return true;
    });
    Add(s, "walk", [&] {
        qxp::TranslateMouseMove(pointerX, pointerY);
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        // Returning here keeps the button held, so the player goes on walking until x has grown by
        // at least three. A walk that never gets there ends in Run's timeout.
        if (player->x < startX + 3) return false;
        qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
        walkedX = player->x;
        return true;
    });
    // Gives the radar twenty frames to catch up with the last step walked before its builds are
    // counted.
    s.Step("rebuild", FramesOn(20));
    Add(s, "walked", [&] {
        buildsWalked = radar->BuildCount();
        return true;
    });
    Run(s);
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(buildsStanding, buildsOpen) << "standing still builds nothing";
    EXPECT_GT(buildsWalked, buildsStanding) << "walking rebuilds the radar";
    EXPECT_GE(walkedX, startX + 3);
    if (!shot.empty()) qxgfxtest::ExpectGoldenRgb("live_radar.png", shotRect.Width(), shotRect.Height(), shot);
}

// Follows one course map from the item on the ground to its closed window: a double click opens
// it, the edit button asks the shard for leave, a click sets a pin, and a right click closes it.
TEST_F(LiveWindows, TheMapItemOpensACourseMapAndTheShardGrantsEditing) {
    Start(false, true);
    if (HasFatalFailure()) return;
    qxtest::Scenario s;
    Enter(s);
    CCourseGump* course = nullptr;
    int32_t mx = 0, my = 0;
    bool editing = false, pinAdded = false, endedOnClose = false;
    Add(s, "find map", [&] {
        // Stores the point found, which the next step clicks again. The two clicks together are
        // the double click, and the "use" note checked at the end shows that the shard got it as
        // one.
        if (!ItemPoint(testshard::kCourseMapSerial, mx, my)) return false;
        Click(mx, my);
        return true;
    });
    Add(s, "double click", [&] {
        Click(mx, my);
        return true;
    });
    Add(s, "course map opens", [&] {
        CDynamicObj* o = CObjectManager::FindObject(testshard::kCourseMapSerial);
        // The cast to CMapObj below is valid only after this check. The object then leads to its
        // window through a handle, which finds nothing until the window exists.
        if (o == nullptr || !o->IsMap()) return false;
        CGump* g = WindowHandles::Find(static_cast<CMapObj*>(o)->mapGump);
        if (g == nullptr || !g->IsCourseGump()) return false;
        course = qxtest::WindowAs<CCourseGump>(g);
        course->MoveTo(150, 120, true, true);
        return true;
    });
    Add(s, "edit", [&] {
        if (course->EditButton() == nullptr) return false;
        ClickCentre(course->EditButton());
        return true;
    });
    Add(s, "granted", [&] {
        // Editing begins only with the shard's answer, so the click that sets the pin waits for
        // it.
        if (!course->EditMode()) return false;
        editing = true;
        ClickIn(course, 60, 70);
        return true;
    });
    Add(s, "pin", [&] {
        // The click at 60, 70 within the window reaches the shard as 36, 39: 24 less across and 31
        // less down. A change to the window's layout changes these numbers.
        if (!ShardNoted(0x56, "map plot 1 pin 0 at 36,39")) return false;
        pinAdded = course->Pins().size() == 1;
        RightClickIn(course, 30, 50);
        return true;
    });
    Add(s, "closed", [&] {
        if (!ShardNoted(0x56, "map plot 6")) return false;
        int sixes = 0;
        for (const testshard::LoggedMessage& m : shard->Log())
            sixes += m.id == 0x56 && m.note.rfind("map plot 6", 0) == 0;
        // The edit button's request leaves one such note and the close while editing leaves a
        // second. The first is already in the log when this step starts, so it is the count of two
        // that makes the step wait for the close. The window may be gone by now, so only the log
        // is read.
        endedOnClose = sixes == 2;
        return endedOnClose;
    });
    Run(s);
    EXPECT_NE(course, nullptr) << "the shard's map details open the course map";
    EXPECT_TRUE(editing) << "the shard's edit answer turns editing on";
    EXPECT_TRUE(pinAdded);
    EXPECT_TRUE(endedOnClose) << "closing while editing ends editing";
    EXPECT_TRUE(ShardNoted(0x06, "use " + std::to_string(testshard::kCourseMapSerial)));
}

// Ticks the tip's box, closes the window and then checks the setting twice: in memory and in the
// file written to the install.
TEST_F(LiveWindows, TheLoginTipShowsAndClosingItCheckedSavesShowTipsNo) {
    Start(true, false);
    if (HasFatalFailure()) return;
    qxtest::Scenario s;
    Enter(s);
    CTipsGump* tip = nullptr;
    bool boxChecked = false;
    Add(s, "tip shows", [&] {
        tip = OpenTips();
        if (tip == nullptr || tip->DontShowBox() == nullptr) return false;
        tip->BringToFront(false);
        return true;
    });
    Add(s, "check", [&] {
        ClickIn(tip->DontShowBox(), 5, 5);
        return true;
    });
    Add(s, "checked", [&] {
        // Closing waits until the tick has registered, because it is the close with the box ticked
        // that turns the tips off.
        if (tip->DontShowBox() == nullptr || !tip->DontShowBox()->checked) return false;
        boxChecked = true;
        RightClickIn(tip, tip->width / 2, tip->AreaTop() + 10);
        return true;
    });
    // From here on the tip pointer may refer to a window that is gone; it is only compared with
    // null afterwards.
    Add(s, "closed", [] { return OpenTips() == nullptr; });
    Run(s);
    EXPECT_NE(tip, nullptr) << "the shard's answer to the login's tip request shows";
    EXPECT_TRUE(ShardNoted(0xA7, "tip request"));
    EXPECT_TRUE(boxChecked);
    EXPECT_EQ(Config().showTips, 0);
    EXPECT_EQ(Config().lastTip, 1);
    bool saved = false;
    // Searches every .cfg file below the install instead of naming one, so the test does not
    // depend on where the settings are kept. One file with the text is enough.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install.path())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cfg") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        saved = saved || text.find("ShowTips=no") != std::string::npos;
    }
    EXPECT_TRUE(saved) << "ShowTips is saved as \"no\"";
}

// Reads the tip's place as it opened, before anything moves it, then pages forward and back. Text
// is copied into strings at each step because the same window shows the next tip in place of the
// last.
TEST_F(LiveWindows, TheLoginTipOpensWhollyInsideTheGameAreaAndItsArrowsPageTheTips) {
    Start(true, false);
    if (HasFatalFailure()) return;
    qxtest::Scenario s;
    Enter(s);
    CTipsGump* tip = nullptr;
    ScreenRect area{}, placed{};
    bool inside = false;
    std::vector<int32_t> tipNumbers;
    std::vector<std::string> firstLines;
    std::string nextLine;
    int32_t windows = 0;
    auto tipWindows = [] {
        int32_t n = 0;
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
            n += std::string(g->nameTag) == "tips gump" ? 1 : 0;
        return n;
    };
    // Counts the requests of any kind: the log-in sends the first, the next arrow the second and
    // the previous arrow the third.
    auto requests = [this] {
        size_t n = 0;
        for (const testshard::LoggedMessage& m : shard->Log()) n += m.game && m.id == 0xA7 ? 1 : 0;
        return n;
    };
    Add(s, "tip shows", [&] {
        tip = OpenTips();
        if (tip == nullptr || tip->NextButton() == nullptr) return false;
        const int32_t gx = GameAreaOffsetX(), gy = GameAreaOffsetY();
        // The game area's screen rectangle: its offset in the window plus the size of the game
        // view. The tip must lie inside it on all four sides; touching an edge is allowed.
        area = ScreenRect{gx, gy, gx + GraphicManager::GetScreenWidth(), gy + GraphicManager::GetScreenHeight()};
        placed = ScreenRect{tip->x, tip->y, tip->x + tip->width, tip->y + tip->height};
        inside = placed.left >= area.left && placed.top >= area.top && placed.right <= area.right &&
                 placed.bottom <= area.bottom;
        tipNumbers.push_back(Config().lastTip);
        firstLines.emplace_back(tip->Line(0));
        tip->BringToFront(false);
        ClickCentre(tip->NextButton());
        return true;
    });
    Add(s, "the next tip", [&] {
        // Both conditions are needed: the request count shows that the arrow's click reached the
        // shard, and the changed tip number shows that the answer has arrived.
        if (requests() < 2 || Config().lastTip == tipNumbers.back()) return false;
        tipNumbers.push_back(Config().lastTip);
        // Keeps the largest number of tip windows seen, so a second window that was open at either
        // step still fails the test.
        windows = std::max(windows, tipWindows());
        // If the tip opened in another window, the old pointer is not used and no click follows.
        // The next step then waits for a third request, and nextLine stays empty.
        if (OpenTips() != tip || tip->PreviousButton() == nullptr) return true;
        nextLine = tip->Line(0);
        ClickCentre(tip->PreviousButton());
        return true;
    });
    Add(s, "the previous tip", [&] {
        if (requests() < 3 || Config().lastTip == tipNumbers.back()) return false;
        tipNumbers.push_back(Config().lastTip);
        windows = std::max(windows, tipWindows());
        firstLines.emplace_back(OpenTips() != nullptr ? OpenTips()->Line(0) : "");
        return true;
    });
    Run(s);
    EXPECT_GT(area.Width(), 0);
    EXPECT_TRUE(inside) << "tip at (" << placed.left << ", " << placed.top << ")-(" << placed.right << ", "
                        << placed.bottom << "), game area (" << area.left << ", " << area.top << ")-(" << area.right
                        << ", " << area.bottom << ")";
    EXPECT_EQ(tipNumbers, (std::vector<int32_t>{1, 2, 1})) << "next, then previous";
    EXPECT_EQ(windows, 1) << "the tips page in the window that shows them";
    EXPECT_TRUE(ShardNoted(0xA7, "tip request next"));
    EXPECT_TRUE(ShardNoted(0xA7, "tip request previous"));
    // Stops here if the run broke off early, since the lines below index both entries.
    ASSERT_EQ(firstLines.size(), 2u);
    EXPECT_EQ(firstLines[0], firstLines[1]) << "back at the first tip, its words again";
    EXPECT_FALSE(firstLines[0].empty());
    EXPECT_NE(nextLine, firstLines[0]) << "the next tip says something else";
}

// The menu bar stays in front of every window across the top of the screen: the slots start
// below it, so each small form can be seen and double-clicked, and a double click on the small
// paperdoll brings it back where it was.
TEST_F(LiveWindows, AutoArrangedBackpackAndPaperdollMinimiseIntoTheFirstSlotsBelowTheMenuBar) {
    Start(false, false, true);
    if (HasFatalFailure()) return;
    qxtest::Scenario s;
    Enter(s);
    CContainerGump* pack = nullptr;
    CPaperdollGump* doll = nullptr;
    int32_t packX = -1, packY = -1, dollX = -1, dollY = -1;
    ScreenRect bar{}, packSmall{}, dollSmall{};
    bool restored = false;
    int32_t restoredX = -1, restoredY = -1;
    // The slot positions expected below apply only with automatic arranging on, so the option is
    // checked as well.
    const bool arranged = Options().autoArrangeMinimized != 0;
    Add(s, "open paperdoll and backpack", [] {
        auto buttons = BarButtons();
        if (buttons.size() < 3) return false;
        ClickCentre(buttons[1]);
        ClickCentre(buttons[2]);
        return true;
    });
    Add(s, "both open", [&] {
        doll = PlayerPaperdoll();
        pack = ContainerGumpOf(CObjectManager::FindObject(testshard::ShardWorld::kBackpack));
        if (doll == nullptr || pack == nullptr) return false;
        // Known places for both windows, with the points clicked later uncovered. The paperdoll's
        // 40, 60 is also where it must stand again once restored.
        doll->MoveTo(40, 60, true, true);
        pack->MoveTo(360, 120, true, true);
        return true;
    });
    Add(s, "minimise backpack", [&] {
        pack->BringToFront(false);
        ClickIn(pack, 110, 170);
        return true;
    });
    Add(s, "backpack small", [&] {
        // The paperdoll is minimised only after the backpack has become small. That order gives
        // the backpack the first slot and the paperdoll the second.
        if (!pack->minimized) return false;
        packX = pack->x;
        packY = pack->y;
        doll->BringToFront(false);
        ClickIn(doll, 230, 265);
        return true;
    });
    Add(s, "paperdoll small", [&] {
        if (!doll->minimized) return false;
        dollX = doll->x;
        dollY = doll->y;
        return true;
    });
    Add(s, "the small forms on screen, then a double click on the paperdoll's", [&] {
        if (CMenuBarGump::Current() == nullptr) return false;
        bar = ScreenRectOf(CMenuBarGump::Current());
        // Both small forms are measured before the double click, because the paperdoll loses its
        // small size when it is restored.
        packSmall = ScreenRectOf(pack);
        dollSmall = ScreenRectOf(doll);
        // The centre comes from the minimised size, since the full size would put the point
        // outside the small form. Both clicks go out in the same pass, so they count as a double
        // click.
        const int32_t cx = doll->minimizedWidth / 2, cy = doll->minimizedHeight / 2;
        ClickIn(doll, cx, cy);
        ClickIn(doll, cx, cy);
        return true;
    });
    Add(s, "paperdoll restored", [&] {
        if (doll->minimized) return false;
        restored = true;
        restoredX = doll->x;
        restoredY = doll->y;
        return true;
    });
    Run(s);
    EXPECT_TRUE(arranged);
    ASSERT_FALSE(bar.IsEmpty()) << "the menu bar was shown";
    EXPECT_FALSE(packSmall.IsEmpty());
    EXPECT_FALSE(dollSmall.IsEmpty());
    EXPECT_TRUE(packSmall.Intersect(bar).IsEmpty()) << "the small backpack lies clear of the menu bar";
    EXPECT_TRUE(dollSmall.Intersect(bar).IsEmpty()) << "the small paperdoll lies clear of the menu bar";
    // The first column, from 16 below the bar, one slot under the other.
    EXPECT_EQ(packX, 16);
    // With a bar whose bottom is at 27, the backpack stands at y 43 and the paperdoll, one slot of
    // 64 further down, at 107.
    EXPECT_EQ(packY, bar.bottom + 16);
    EXPECT_EQ(dollX, 16);
    EXPECT_EQ(dollY, packY + 64);
    EXPECT_TRUE(restored) << "a double click on the small paperdoll restores it";
    EXPECT_EQ(restoredX, 40);
    EXPECT_EQ(restoredY, 60);
}
