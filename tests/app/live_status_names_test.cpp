// The names the status sheet and the small bars carry in their art, as the running client shows
// them: the whole program on a generated install (SDL's dummy video driver) against the loopback
// test shard, the sheet opened from the paperdoll's Status button, folded by its corner into the
// player's bar, and a guard's bar pulled out of the world. Every name must be on screen letter
// for letter (no number, separator or lock arrow drawn over it), read against the face under it,
// and stand just left of the number or bar it names, on its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "graphics/display.h"
#include "graphics/pixel_format.h"
#include "graphics/screen_rect.h"
#include "graphics/text_record.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"
#include "mkdata/button_labels.h"
#include "mkdata/status_labels.h"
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
constexpr int32_t kSheetArt = 10860, kPlayerBarArt = 2051, kOtherBarArt = 2052;
// The small bars' bars: x 34, eleven rows from y 12 (hits), 25 (mana), 38 (stamina; another's
// health).
constexpr int32_t kBarX = 34, kBarRows = 11;
// A name ends this close to what it names.
constexpr int32_t kMostGap = 24;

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

std::vector<CGump*> MenuBarButtons() {
    std::vector<CGump*> buttons;
    if (CMenuBarGump::Current() == nullptr) return buttons;
    for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
    return buttons;
}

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

// A presented pixel as the 15-bit colour the art keeps.
uint16_t As555(uint16_t p) { return PixelFormat::Is565() ? uint16_t(((p >> 1) & 0x7fe0) | (p & 0x1f)) : p; }

// A number the sheet writes, as text, and where its glyph cells were on the window.
struct ShownNumber {
    std::u16string text;
    ScreenRect cell{};
};

// The lines of the window's overlay (frame 2) that the presented frame shows at the window's
// place, pixel for pixel.
std::vector<ShownNumber> ShownOverlay(CStatusGump* g) {
    std::vector<ShownNumber> out;
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    uint16_t* block = g->frames != nullptr ? g->frames[2] : nullptr;
    if (frame.empty() || block == nullptr) return out;
    const uint16_t* pixels = PixelBlockPixels(block);
    const int32_t w = PixelBlockWidth(block);
    const qxtest::Point origin = qxtest::ScreenPointOfGump(g, 0, 0);
    for (const textrec::TextRun& run : textrec::Runs()) {
        if (run.target != pixels || run.pitch != w || run.pixels.empty()) continue;
        bool shown = true;
        for (const auto& [offset, value] : run.pixels) {
            const int32_t sx = origin.x + int32_t(offset % uint32_t(w)), sy = origin.y + int32_t(offset / uint32_t(w));
            if (pixels[offset] != value || sx < 0 || sy < 0 || sx >= frame.width || sy >= frame.height ||
                frame.At(sx, sy) != value) {
                shown = false;
                break;
            }
        }
        if (shown) out.push_back(ShownNumber{run.text, run.layout});
    }
    return out;
}

// One name as the presented frame shows it.
struct NameSeen {
    std::string text;
    int32_t art = 0;
    mkdata::LabelInk ink;
    int32_t letters = 0;    // pixels the letters cover
    int32_t intact = 0;     // of those, shown in the art's own ink (nothing drawn over them)
    double contrast = 0;    // the ink against the face around the letters, the worst case
    bool besideIt = false;  // stands just left of what it names, on its row
    std::string what;       // what it was checked against
};

// Reads the label of `art` out of the presented frame over window `g`, whose current frame
// block holds the art at (0, 0).
NameSeen ReadName(CStatusGump* g, uint16_t* face, const mkdata::StatusLabel& label) {
    NameSeen seen;
    seen.text = label.text;
    seen.art = label.art;
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    if (!mkdata::PlaceStatusLabel(label, seen.ink) || frame.empty() || face == nullptr) return seen;
    // The letters' pixels: the label drawn on a blank face of the art's size.
    mkdata::Picture blank(PixelBlockWidth(face), PixelBlockHeight(face));
    for (uint16_t& p : blank.px) p = 0x4210;
    if (!mkdata::DrawStatusLabel(blank, label)) return seen;
    const uint16_t* facePixels = PixelBlockPixels(face);
    const int32_t stride = PixelBlockWidth(face);
    std::vector<uint16_t> inks, around;
    for (int32_t y = label.top; y < label.bottom; ++y)
        for (int32_t x = label.left; x < label.right; ++x) {
            const qxtest::Point at = qxtest::ScreenPointOfGump(g, x, y);
            if (at.x < 0 || at.y < 0 || at.x >= frame.width || at.y >= frame.height) continue;
            const uint16_t shown = As555(frame.At(at.x, at.y));
            if (blank.get(x, y) == 0x4210) {
                // The face right around the letters (within their box, a pixel out).
                if (x >= seen.ink.left - 1 && x <= seen.ink.right && y >= seen.ink.top - 1 &&
                    y <= seen.ink.bottom + mkdata::kSmallDescenderRows)
                    around.push_back(shown);
                continue;
            }
            ++seen.letters;
            const uint16_t art = facePixels[size_t(y) * size_t(stride) + size_t(x)];
            if (shown == As555(art)) ++seen.intact;
            inks.push_back(shown);
        }
    seen.contrast = 21;
    for (uint16_t i : inks)
        for (uint16_t a : around) seen.contrast = std::min(seen.contrast, mkdata::ContrastRatio(i, a));
    if (inks.empty() || around.empty()) seen.contrast = 0;
    return seen;
}

std::u16string Text(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// What each of the sheet's names names: the number it writes from the record; a pair (the
// number over its maximum) reaches 13 rows further down.
struct Named {
    std::u16string number;
    int32_t pairRows = 0;
};

Named NamedOnSheet(const std::string& name, const MobileStatusRecord& r) {
    auto n = [](int64_t v) { return Text(std::to_string(v)); };
    if (name == "Str") return {n(r.strength)};
    if (name == "Dex") return {n(r.dexterity)};
    if (name == "Int") return {n(r.intelligence)};
    if (name == "Hits") return {n(r.hits), 13};
    if (name == "Stam") return {n(r.stamina), 13};
    if (name == "Mana") return {n(r.mana), 13};
    if (name == "Cap") return {n(r.statCap)};
    if (name == "Luck") return {n(int16_t(r.luck))};
    if (name == "Wt") return {n(r.weight), 13};
    if (name == "Dmg") return {n(r.damageB) + u"-" + n(r.damageA)};
    if (name == "Gold") return {n(r.gold)};
    if (name == "Pets") return {n(r.followers) + u"/" + n(r.maxFollowers)};
    if (name == "Ar") return {n(int16_t(r.armor))};
    if (name == "Fi") return {n(int16_t(r.fireResist))};
    if (name == "Co") return {n(int16_t(r.coldResist))};
    if (name == "Po") return {n(int16_t(r.poisonResist))};
    if (name == "En") return {n(int16_t(r.energyResist))};
    return {};
}

// The sheet's names, each checked against the number it names among the shown ones: the
// nearest shown line of that text right of the name whose rows hold the name's middle row.
std::vector<NameSeen> ReadSheet(CStatusGump* g) {
    std::vector<NameSeen> out;
    const std::vector<ShownNumber> numbers = ShownOverlay(g);
    for (const mkdata::StatusLabel& label : mkdata::StatusLabelTable()) {
        if (label.art != kSheetArt) continue;
        NameSeen seen = ReadName(g, g->frames[0], label);
        const Named named = NamedOnSheet(label.text, g->record);
        seen.what = std::string(named.number.begin(), named.number.end());
        const int32_t middle = (seen.ink.top + seen.ink.bottom) / 2;
        for (const ShownNumber& n : numbers) {
            if (n.text != named.number) continue;
            const int32_t gap = n.cell.left - seen.ink.right;
            if (gap < 1 || gap > kMostGap) continue;
            if (middle >= n.cell.top && middle < n.cell.bottom + named.pairRows) seen.besideIt = true;
        }
        out.push_back(seen);
    }
    return out;
}

// A small bar's names, each checked against its bar: it ends left of the bars and its middle
// row lies on the bar's rows. `art` is the bar's art; the bars' rows by name.
std::vector<NameSeen> ReadBar(CStatusGump* g, int32_t art) {
    std::vector<NameSeen> out;
    for (const mkdata::StatusLabel& label : mkdata::StatusLabelTable()) {
        if (label.art != art) continue;
        NameSeen seen = ReadName(g, g->frames[1], label);
        const int32_t barY = label.text == "Hits" ? 12 : label.text == "Mana" ? 25 : 38;
        seen.what = "the bar on row " + std::to_string(barY);
        const int32_t middle = (seen.ink.top + seen.ink.bottom) / 2;
        const int32_t gap = kBarX - seen.ink.right;
        seen.besideIt = gap >= 1 && gap <= kMostGap && middle >= barY && middle < barY + kBarRows;
        out.push_back(seen);
    }
    return out;
}

void ExpectReadable(const std::vector<NameSeen>& names, size_t count, const char* where) {
    EXPECT_EQ(names.size(), count) << where;
    for (const NameSeen& n : names) {
        SCOPED_TRACE(std::string(where) + ": \"" + n.text + "\"");
        EXPECT_GT(n.letters, 10) << "the name's letters are in the art";
        EXPECT_EQ(n.intact, n.letters) << "nothing is drawn over the name";
        EXPECT_GE(n.contrast, 4.5) << "the name reads against the face under it";
        EXPECT_TRUE(n.besideIt) << "the name stands just left of " << n.what << ", on its row";
    }
}

class LiveStatusNames : public qxtest::ClientOnShard {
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
};

TEST_F(LiveStatusNames, TheSheetAndThePlayersBarNameEveryNumberAndBar) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    std::vector<NameSeen> sheet, bar;

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the menu bar", [] {
               return CMenuBarGump::Current() != nullptr && MenuBarButtons().size() >= 2;
           }));
    s.Step("open the paperdoll", qxtest::Frames(3), [] { qxtest::Click(qxtest::CentreOf(MenuBarButtons()[1])); });
    s.Step("the paperdoll", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
           [&] {
               CButtonGump* status = ChildButtonWithArt(PlayerPaperdoll(), 2027);
               if (status == nullptr) return s.Fail("the paperdoll has no status button");
               qxtest::Click(qxtest::CentreOf(status));
           });
    s.Step("the sheet",
           qxtest::Network("the player's sheet with its numbers",
                           [] {
                               CStatusGump* g = PlayerSheet();
                               return g != nullptr && !g->minimized && g->record.name[0] != 0 &&
                                      g->lockButtons[2] != nullptr && g->lockButtons[2]->visible;
                           }),
           [] {
               // The sheet in front, the pointer away from it, the drawing read afresh.
               PlayerSheet()->BringToFront(false);
               qxp::TranslateMouseMove(5, 470);
               textrec::Clear();
           });
    s.Step("read the sheet, then fold it", qxtest::Frames(3), [&] {
        CStatusGump* g = PlayerSheet();
        if (g == nullptr) return s.Fail("the sheet went");
        sheet = ReadSheet(g);
        qxtest::Click(qxtest::ScreenPointOfGump(g, 396, 157));
        qxp::TranslateMouseMove(5, 470);
    });
    s.Step("the bar", qxtest::Until("the sheet folded", [] {
               CStatusGump* g = PlayerSheet();
               return g != nullptr && g->minimized;
           }));
    s.Step("read the bar", qxtest::Frames(3), [&] {
        CStatusGump* g = PlayerSheet();
        if (g == nullptr) return s.Fail("the bar went");
        bar = ReadBar(g, kPlayerBarArt);
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ExpectReadable(sheet, 17, "the sheet");
    ExpectReadable(bar, 3, "the player's bar");
}

TEST_F(LiveStatusNames, AnothersBarNamesItsHealthBar) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    qxtest::Point pull;
    uint64_t ticksAtPull = 0;
    std::vector<NameSeen> bar;

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the guard", [] { return CObjectManager::FindObject(ShardWorld::kGuard) != nullptr; }));
    s.Step("press on the guard",
           qxtest::Frames(5) && qxtest::Until("a point on the guard",
                                              [&] {
                                                  pull = PointOnMobile(ShardWorld::kGuard);
                                                  return pull.found();
                                              }),
           [&] { qxtest::Press(pull); });
    s.Step("pull", qxtest::Now(), [&] {
        ticksAtPull = MouseTimerWorkCount();
        qxp::TranslateMouseMove(pull.x + 12, pull.y + 12);
    });
    // The drag notices come with the mouse manager's ticks, on the timer's own thread.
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
                           [] {
                               CStatusGump* g = CStatusGump::FindBySerial(ShardWorld::kGuard);
                               return g != nullptr && g->record.name[0] != 0;
                           }),
           [] {
               CStatusGump::FindBySerial(ShardWorld::kGuard)->BringToFront(false);
               qxp::TranslateMouseMove(5, 470);
           });
    s.Step("read the bar", qxtest::Frames(3), [&] {
        CStatusGump* g = CStatusGump::FindBySerial(ShardWorld::kGuard);
        if (g == nullptr) return s.Fail("the guard's bar went");
        bar = ReadBar(g, kOtherBarArt);
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ExpectReadable(bar, 1, "the guard's bar");
}

}  // namespace
