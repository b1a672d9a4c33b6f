// The status sheet and the status bars as the running client shows them: the whole program on a
// generated install (SDL's dummy video driver) against the loopback test shard, input through
// the window procedure, the pictures read from the presented frames.
//
// The player's sheet opens from the paperdoll; its lock arrows stand on the rows of their
// numbers. The shard then changes the player's hits, mana and stamina with one message each and
// later with the attributes message: the open sheet shows the new numbers, and so does the bar
// the sheet is folded into, whose bars fill by them; unfolded again, the sheet shows the last
// numbers. A mobile's bar pulled out of the world shows the mobile's name and a health bar once
// the shard has answered the status request; poisoned by the shard's mobile message, the bar
// turns green.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "graphics/display.h"
#include "graphics/screen_rect.h"
#include "graphics/text_record.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"
#include "platform/events_translate.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_world.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/picking.h"

namespace {

using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint32_t kGuard = ShardWorld::kGuard;

// Where the small bar draws its three bars (the player's) and a mobile's one health bar.
constexpr int32_t kBarX = 34, kBarWidth = 109;
constexpr int32_t kHitsBarY = 12, kManaBarY = 25, kStaminaBarY = 38, kOtherHitsBarY = 38;

CStatusGump* PlayerSheet() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player != nullptr ? CStatusGump::FindBySerial(player->serial) : nullptr;
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return qxtest::WindowAs<CPaperdollGump>(g);
    return nullptr;
}

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

// The menu bar's buttons, first to last (children are kept front first, the last added first).
std::vector<CGump*> MenuBarButtons() {
    std::vector<CGump*> buttons;
    if (CMenuBarGump::Current() == nullptr) return buttons;
    for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
    return buttons;
}

qxtest::Point Centre(CGump* g) {
    const int32_t w = g->minimized ? g->minimizedWidth : g->width;
    const int32_t h = g->minimized ? g->minimizedHeight : g->height;
    return qxtest::ScreenPointOfGump(g, w / 2, h / 2);
}

// A window point where the world shows the mobile, or not found.
qxtest::Point PointOnMobile(uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    if (o == nullptr) return {};
    const ScreenRect r = o->ScreenRectOf();
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; x += 2)
            if (PickObjectAtScreenPoint(x, y, PickLand::Ignore) == o)
                return {x + GameAreaOffsetX(), y + GameAreaOffsetY()};
    return {};
}

std::u16string Number(uint32_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// A line of the window's overlay (its frame 2, where the numbers and names are written) and the
// glyph cells it took, in window coordinates.
struct OverlayLine {
    std::u16string text;
    ScreenRect cell{};
};

// The lines of the window's overlay that are on screen now: every pixel the line wrote is still
// in the overlay and the presented frame shows it at the window's place. Lines drawn earlier
// where other numbers stand now fail the test, so only what is shown is listed.
std::vector<OverlayLine> ShownOverlay(CStatusGump* g) {
    std::vector<OverlayLine> out;
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    uint16_t* block = g->frames != nullptr ? g->frames[2] : nullptr;
    if (frame.empty() || block == nullptr) return out;
    const uint16_t* pixels = PixelBlockPixels(block);
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    const qxtest::Point origin = qxtest::ScreenPointOfGump(g, 0, 0);
    for (const textrec::TextRun& run : textrec::Runs()) {
        if (run.target != pixels || run.pitch != w || run.pixels.empty()) continue;
        bool shown = true;
        for (const auto& [offset, value] : run.pixels) {
            const int32_t x = int32_t(offset % uint32_t(w)), y = int32_t(offset / uint32_t(w));
            const int32_t sx = origin.x + x, sy = origin.y + y;
            if (y >= h || pixels[offset] != value || sx < 0 || sy < 0 || sx >= frame.width || sy >= frame.height ||
                frame.At(sx, sy) != value) {
                shown = false;
                break;
            }
        }
        const bool known = std::any_of(out.begin(), out.end(), [&](const OverlayLine& l) {
            return l.text == run.text && l.cell.left == run.layout.left && l.cell.top == run.layout.top;
        });
        if (shown && !known) out.push_back(OverlayLine{run.text, run.layout});
    }
    return out;
}

// The shown line of `text` that starts at x, or null.
const OverlayLine* LineAt(const std::vector<OverlayLine>& lines, int32_t x, const std::u16string& text) {
    for (const OverlayLine& l : lines)
        if (l.text == text && l.cell.left == x) return &l;
    return nullptr;
}

// How many columns of a bar drawn at (kBarX, barY) of the small bar show its filled colour on
// screen, read along the bar's middle row: -1 when nothing of the bar's overlay is shown there.
int32_t ShownFill(CStatusGump* bar, int32_t barY) {
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    uint16_t* overlay = bar->frames != nullptr ? bar->frames[2] : nullptr;
    if (frame.empty() || overlay == nullptr) return -1;
    const int32_t row = barY + 5;
    const uint16_t drawn = PixelBlockPixels(overlay)[size_t(row) * size_t(PixelBlockWidth(overlay)) + size_t(kBarX)];
    const qxtest::Point at = qxtest::ScreenPointOfGump(bar, kBarX, row);
    if (drawn == 0 || at.x < 0 || at.y >= frame.height || at.x + kBarWidth > frame.width) return -1;
    if (frame.At(at.x, at.y) != drawn) return -1;
    int32_t n = 0;
    while (n < kBarWidth && frame.At(at.x + n, at.y) == drawn) ++n;
    return n;
}

// The colour (8-bit red, green, blue) the screen shows at the start of a mobile's health bar.
std::vector<uint8_t> ShownBarColour(CStatusGump* bar) {
    const qxtest::Point at = qxtest::ScreenPointOfGump(bar, kBarX + 2, kOtherHitsBarY + 5);
    return qxtest::LastPresented().Rgb(ScreenRect{at.x, at.y, at.x + 1, at.y + 1});
}

struct Fills {
    int32_t hits = -2, mana = -2, stamina = -2;
};

Fills PlayerBarFills(CStatusGump* bar) {
    return Fills{ShownFill(bar, kHitsBarY), ShownFill(bar, kManaBarY), ShownFill(bar, kStaminaBarY)};
}

// The sheet's column of pairs, top down: hits over its maximum, stamina over its maximum, mana
// over its maximum (each number centred in 30 pixels from x 150), as shown on screen.
std::vector<std::u16string> ShownPairColumn(CStatusGump* sheet) {
    std::vector<OverlayLine> column;
    for (const OverlayLine& l : ShownOverlay(sheet))
        if (l.cell.left >= 145 && l.cell.right <= 180 && l.text.find(u'_') == std::u16string::npos) column.push_back(l);
    std::sort(column.begin(), column.end(),
              [](const OverlayLine& a, const OverlayLine& b) { return a.cell.top < b.cell.top; });
    std::vector<std::u16string> texts;
    for (const OverlayLine& l : column) texts.push_back(l.text);
    return texts;
}

std::vector<std::u16string> PairColumn(uint16_t maximum, uint16_t hits, uint16_t stamina, uint16_t mana) {
    return {Number(hits), Number(maximum), Number(stamina), Number(maximum), Number(mana), Number(maximum)};
}

class LiveStatus : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        textrec::Start();
        StartShard(TesterShard(), 90000);
    }
    void TearDown() override {
        textrec::Stop();
        ClientOnShard::TearDown();
    }

    bool ShardNoted(uint8_t id, const std::string& note) const {
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.game && m.id == id && m.note == note) return true;
        return false;
    }
};

// A lock button's middle row lies within the cells of its row's number on screen.
struct LockRow {
    bool numberShown = false;
    bool lockOnRow = false;
};

TEST_F(LiveStatus, TheSheetAndItsBarShowTheNumbersEveryStatusMessageBrings) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    LockRow locks[3];
    std::u16string strengthTip;
    std::vector<std::u16string> wounded, rested;
    Fills woundedBar, restedBar;
    bool folded = false, unfolded = false;

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the menu bar", [] {
               return CMenuBarGump::Current() != nullptr && MenuBarButtons().size() >= 2;
           }));
    s.Step("open the paperdoll", qxtest::Frames(3), [] { qxtest::Click(Centre(MenuBarButtons()[1])); });
    s.Step("the paperdoll", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
           [&] {
               CButtonGump* status = ChildButtonWithArt(PlayerPaperdoll(), 2027);
               if (status == nullptr) return s.Fail("the paperdoll has no status button");
               qxtest::Click(Centre(status));
           });
    s.Step("the sheet",
           qxtest::Network("the player's sheet with its numbers and locks",
                           [] {
                               CStatusGump* g = PlayerSheet();
                               return g != nullptr && !g->minimized && g->record.name[0] != 0 &&
                                      g->lockButtons[2] != nullptr && g->lockButtons[2]->visible;
                           }),
           [] {
               // The pointer rests away from the sheet; the drawing is read afresh.
               qxp::TranslateMouseMove(5, 470);
               textrec::Clear();
           });
    s.Step("read the sheet's rows", qxtest::Frames(3), [&] {
        CStatusGump* g = PlayerSheet();
        if (g == nullptr) return s.Fail("the sheet went");
        const std::vector<OverlayLine> lines = ShownOverlay(g);
        const uint16_t stats[3] = {g->record.strength, g->record.dexterity, g->record.intelligence};
        for (int32_t i = 0; i < 3; ++i) {
            const OverlayLine* number = LineAt(lines, 88, Number(stats[i]));
            CButtonGump* lock = g->lockButtons[i];
            if (number == nullptr || lock == nullptr) continue;
            locks[i].numberShown = true;
            const int32_t middle = lock->y + lock->height / 2;
            locks[i].lockOnRow = middle >= number->cell.top && middle < number->cell.bottom;
        }
        // The pointer rests on the strength number: its tooltip names it.
        const qxtest::Point on = qxtest::ScreenPointOfGump(g, 92, 91);
        qxp::TranslateMouseMove(on.x, on.y);
    });
    // Fifty-millisecond passes: a hundred frames are five seconds of resting.
    s.Step("the strength number's name",
           qxtest::Wait{"a tooltip, or a hundred frames",
                        [](const qxtest::StepClock& clock) {
                            const char16_t* tip = gumpdraw::ShownTooltipText().GetText();
                            return (tip != nullptr && tip[0] != 0) || clock.frames > 100;
                        }},
           [&] {
               if (const char16_t* t = gumpdraw::ShownTooltipText().GetText()) strengthTip = t;
               qxp::TranslateMouseMove(5, 470);
               qxtest::Say(ShardWorld::kWoundWord);
           });
    s.Step("the wounds",
           qxtest::Network("the sheet storing the hits, mana and stamina messages",
                           [] {
                               CStatusGump* g = PlayerSheet();
                               return g != nullptr && g->record.hits == ShardWorld::kWoundHits &&
                                      g->record.mana == ShardWorld::kWoundMana &&
                                      g->record.stamina == ShardWorld::kWoundStamina;
                           }),
           [] { textrec::Clear(); });
    s.Step("read the wounded sheet, then fold it", qxtest::Frames(3), [&] {
        CStatusGump* g = PlayerSheet();
        if (g == nullptr) return s.Fail("the sheet went");
        wounded = ShownPairColumn(g);
        // The sheet's corner folds it into the small bar.
        qxtest::Click(qxtest::ScreenPointOfGump(g, 396, 157));
        qxp::TranslateMouseMove(5, 470);
    });
    s.Step("the bar", qxtest::Until("the sheet folded", [] {
               CStatusGump* g = PlayerSheet();
               return g != nullptr && g->minimized;
           }));
    s.Step("read the bar, then rest", qxtest::Frames(3), [&] {
        folded = true;
        woundedBar = PlayerBarFills(PlayerSheet());
        qxtest::Say(ShardWorld::kRestWord);
    });
    s.Step("rested", qxtest::Network("the bar storing the attributes message", [] {
               CStatusGump* g = PlayerSheet();
               return g != nullptr && g->record.hits == ShardWorld::kRestHits &&
                      g->record.mana == ShardWorld::kRestMana && g->record.stamina == ShardWorld::kRestStamina;
           }));
    s.Step("read the rested bar, then unfold it", qxtest::Frames(3), [&] {
        CStatusGump* g = PlayerSheet();
        if (g == nullptr) return s.Fail("the bar went");
        restedBar = PlayerBarFills(g);
        // A double click on the player's bar unfolds the sheet.
        const qxtest::Point at = Centre(g);
        qxtest::Click(at);
        qxtest::Click(at);
        qxp::TranslateMouseMove(5, 470);
    });
    s.Step("the sheet again",
           qxtest::Until("the sheet unfolded",
                         [] {
                             CStatusGump* g = PlayerSheet();
                             return g != nullptr && !g->minimized;
                         }),
           [] { textrec::Clear(); });
    s.Step("read the rested sheet", qxtest::Frames(3), [&] {
        CStatusGump* g = PlayerSheet();
        if (g == nullptr) return s.Fail("the sheet went");
        unfolded = true;
        rested = ShownPairColumn(g);
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    static constexpr const char* kStats[3] = {"strength", "dexterity", "intelligence"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(locks[i].numberShown) << kStats[i] << " shown in its row";
        EXPECT_TRUE(locks[i].lockOnRow) << "the " << kStats[i] << " lock stands on its number's row";
    }
    EXPECT_EQ(strengthTip, u"Strength") << "resting on a number names it";
    EXPECT_EQ(wounded, PairColumn(ShardWorld::kWoundMax, ShardWorld::kWoundHits, ShardWorld::kWoundStamina,
                                  ShardWorld::kWoundMana))
        << "the sheet shows the hits, mana and stamina of 0xA1, 0xA2 and 0xA3";
    ASSERT_TRUE(folded);
    EXPECT_EQ(woundedBar.hits, CStatusGump::BarFill(kBarWidth, ShardWorld::kWoundHits, ShardWorld::kWoundMax));
    EXPECT_EQ(woundedBar.mana, CStatusGump::BarFill(kBarWidth, ShardWorld::kWoundMana, ShardWorld::kWoundMax));
    EXPECT_EQ(woundedBar.stamina, CStatusGump::BarFill(kBarWidth, ShardWorld::kWoundStamina, ShardWorld::kWoundMax));
    EXPECT_EQ(restedBar.hits, CStatusGump::BarFill(kBarWidth, ShardWorld::kRestHits, ShardWorld::kRestMax));
    EXPECT_EQ(restedBar.mana, CStatusGump::BarFill(kBarWidth, ShardWorld::kRestMana, ShardWorld::kRestMax));
    EXPECT_EQ(restedBar.stamina, CStatusGump::BarFill(kBarWidth, ShardWorld::kRestStamina, ShardWorld::kRestMax));
    ASSERT_TRUE(unfolded);
    EXPECT_EQ(rested,
              PairColumn(ShardWorld::kRestMax, ShardWorld::kRestHits, ShardWorld::kRestStamina, ShardWorld::kRestMana))
        << "the unfolded sheet shows the numbers of 0x2D";
}

TEST_F(LiveStatus, AMobilePulledOutOfTheWorldShowsItsNameAndHits) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    qxtest::Point pull;
    uint64_t ticksAtPull = 0;
    bool nameShown = false;
    int32_t fill = -2, poisonedFill = -2;
    std::vector<uint8_t> healthy, poisoned;

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the guard", [] { return CObjectManager::FindObject(kGuard) != nullptr; }));
    s.Step("press on the guard",
           qxtest::Frames(5) && qxtest::Until("a point on the guard",
                                              [&] {
                                                  pull = PointOnMobile(kGuard);
                                                  return pull.found();
                                              }),
           [&] { qxtest::Press(pull); });
    s.Step("pull", qxtest::Now(), [&] {
        ticksAtPull = MouseTimerWorkCount();
        qxp::TranslateMouseMove(pull.x + 12, pull.y + 12);
    });
    // The drag notices come with the mouse manager's ticks, on the timer's own thread, which a
    // loaded machine may hold back for any number of passes.
    s.Step("release the pull",
           qxtest::Wait{"ten passes of the drag and three mouse ticks",
                        [&](const qxtest::StepClock& clock) {
                            if (clock.passes >= 10 && MouseTimerWorkCount() >= ticksAtPull + 3) return true;
                            std::this_thread::sleep_for(std::chrono::milliseconds(30));
                            qxp::TranslateMouseMove(pull.x + 12 + (s.pass() & 1), pull.y + 12);
                            return false;
                        }},
           [&] {
               qxp::TranslateMouseMove(pull.x + 30, pull.y + 20);
               qxp::TranslateMouseButton(qxp::MouseButton::Left, false, pull.x + 30, pull.y + 20);
           });
    s.Step("the guard's bar",
           qxtest::Network("the guard's bar with the shard's answer",
                           [&] {
                               CStatusGump* bar = CStatusGump::FindBySerial(kGuard);
                               return bar != nullptr && bar->record.name[0] != 0 &&
                                      ShardNoted(0x34, "status " + std::to_string(kGuard));
                           }),
           [] {
               qxp::TranslateMouseMove(5, 470);
               textrec::Clear();
           });
    s.Step("read the bar", qxtest::Frames(3), [&] {
        CStatusGump* bar = CStatusGump::FindBySerial(kGuard);
        if (bar == nullptr) return s.Fail("the guard's bar went");
        for (const OverlayLine& l : ShownOverlay(bar)) nameShown = nameShown || l.text == u"Oren the Guard";
        fill = ShownFill(bar, kOtherHitsBarY);
        healthy = ShownBarColour(bar);
        // The shard poisons the guard: its mobile message carries the poisoned status flag.
        qxtest::Say(ShardWorld::kPoisonWord);
    });
    s.Step("the guard poisoned",
           qxtest::Network("the guard's poisoned flag",
                           [] {
                               const CDynamicObj* o = CObjectManager::FindObject(kGuard);
                               return o != nullptr && o->IsMobile() &&
                                      (static_cast<const CMobile*>(o)->statusFlags & ShardWorld::kPoisonedFlag) != 0;
                           }) &&
               qxtest::Frames(3),
           [&] {
               CStatusGump* bar = CStatusGump::FindBySerial(kGuard);
               if (bar == nullptr) return s.Fail("the guard's bar went");
               poisonedFill = ShownFill(bar, kOtherHitsBarY);
               poisoned = ShownBarColour(bar);
           });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(nameShown) << "the bar shows the name the shard's status gave";
    EXPECT_EQ(fill, kBarWidth) << "the guard is unhurt: a full health bar";
    EXPECT_EQ(poisonedFill, kBarWidth) << "poison leaves the hits as they were";
    ASSERT_EQ(healthy.size(), 3u);
    ASSERT_EQ(poisoned.size(), 3u);
    EXPECT_NE(poisoned, healthy) << "the poisoned guard's health bar takes another art";
    EXPECT_GT(poisoned[1], poisoned[0] + 40) << "and it is green";
    EXPECT_GT(poisoned[1], poisoned[2] + 40) << "and it is green";
}

}  // namespace
