// The order of what the running client draws: the whole program on a generated install (SDL's
// dummy video driver) against the loopback test shard. The character's layout reopens the
// backpack, the shard answers the login's tip request and sends rain. The tip, which
// opens after the layout was read, stands in front of the backpack the layout brings back; the
// player speaks and drags the tip half over the words: in the presented frames the words show
// beside the tip and not on it, no raindrop shows on the tip while drops fall where it lies and
// beside it, and where the window is larger than the game area the desk lies round it. A layout
// holding the paperdoll and the skill window brings them back only when the shard answers, after
// the tip opened: the tip still stands in front of both, on screen and under the pointer. The
// player drags the game area by its top strip: the words over the player move with it and show
// there in the frame, and the menu bar stays where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <cstdint>
#include <vector>

#include "core/app.h"
#include "core/char_data.h"
#include "gumps/bark_gump.h"
#include "gumps/desktop_state.h"
#include "gumps/game_area_gumps.h"
#include "gumps/gump_menubar.h"
#include "gumps/container_gump.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump_world.h"
#include "gumps/tips_gump.h"
#include "gumps/weather.h"
#include "gumps/window_handles.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "graphics/pixel_format.h"
#include "platform/events_translate.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_world.h"
#include "testshard/test_shard.h"
#include "world/compose.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(90);
constexpr uint16_t kDropA = 0x01a5, kDropB = 0x001e;

CTipsGump* Tip() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (auto* tip = GumpCast<CTipsGump>(g); tip != nullptr && tip->IsTip()) return tip;
    return nullptr;
}

CContainerGump* Backpack() { return ContainerGumpOf(CObjectManager::FindObject(ShardWorld::kBackpack)); }

int32_t PlaceInList(const CGump* gump) {
    int32_t i = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling, ++i)
        if (g == gump) return i;
    return -1;
}

ScreenRect RectOf(CGump* g) {
    int32_t x = 0, y = 0;
    g->GumpToScreenCoords(x, y);
    return ScreenRect{x, y, x + g->width, y + g->height};
}

// The player's own words over the world, or null.
CBarkGump* PlayerWords() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return NewestTextOver(player);
}

// A window's picture: the presented pixels where the window itself takes the pointer (its
// transparent edges show what lies behind and are left out, and so are its controls and what
// stands in front of it), by position within the window.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<int32_t> pixels;  // -1: not the window's own pixel
};

Picture PictureOf(CGump* window, const qxtest::PresentedFrame& frame) {
    Picture p;
    const ScreenRect r = RectOf(window);
    p.width = window->width;
    p.height = window->height;
    p.pixels.assign(size_t(p.width) * size_t(p.height), -1);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const int32_t sx = r.left + x, sy = r.top + y;
            if (sx < 0 || sy < 0 || sx >= frame.width || sy >= frame.height || !window->HitTest(x, y)) continue;
            // Where another window stands in front (the menu bar), the picture is that one's;
            // the window's controls are left out too (their edges may let the ground through).
            if (CGumpManager::GetGumpAt(sx, sy, nullptr, false) != window) continue;
            p.pixels[size_t(y) * size_t(p.width) + size_t(x)] = frame.At(sx, sy);
        }
    return p;
}

// The raindrop's 3 x 3 picture at (x, y) of the frame.
bool DropAt(const qxtest::PresentedFrame& f, int32_t x, int32_t y) {
    static constexpr uint16_t kDrop[9] = {kDropA, kDropB, kDropB, kDropA, kDropB, kDropA, kDropB, kDropB, kDropA};
    for (int32_t i = 0; i < 9; ++i)
        if (f.At(x + i % 3, y + i / 3) != kDrop[i]) return false;
    return true;
}

int32_t DropsIn(const qxtest::PresentedFrame& f, const ScreenRect& r) {
    int32_t n = 0;
    for (int32_t y = std::max(r.top, 0); y + 3 <= std::min(r.bottom, f.height); ++y)
        for (int32_t x = std::max(r.left, 0); x + 3 <= std::min(r.right, f.width); ++x) n += DropAt(f, x, y);
    return n;
}

// The character's layout: the backpack open where the login's tip opens, with the chat
// remembered closed.
std::vector<uint8_t> LayoutWithBackpack(uint32_t playerSerial) {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    u32(playerSerial);
    out.push_back(3);  // a container: x, y, serial, minimized
    u32(260);
    u32(160);
    u32(ShardWorld::kBackpack);
    out.push_back(0);
    out.push_back(10);  // the chat: none remembered, closed
    for (int32_t v : {-1, 0, 0, 0, 0, 0, 0, 0}) u32(uint32_t(v));
    return out;
}

struct Seen {
    bool tipAndBackpack = false;
    bool overlap = false;   // the tip and the backpack share pixels
    int32_t tipPlace = -1;  // in the top-level list
    int32_t backpackPlace = -1;
    bool dragged = false;
    int32_t framesChecked = 0;
    int32_t wordsUnderTip = 0;  // frames where the player's words lay partly under the tip
    int32_t wordsShown = 0;     // frames where the words' uncovered part showed their pixels
    int32_t dropsOverTip = 0;   // raindrops found on the tip
    int32_t tipBlocksRead = 0;  // frames where the tip's own pixels told where it is opaque
    int32_t dropsInWorld = 0;   // raindrops found in the game area beside the windows
    int32_t dropsUnderTip = 0;  // particles lying where the tip is
    int32_t deskChecked = 0;
    int32_t deskWrong = 0;
    ScreenRect lastTip{}, lastWords{};
    int32_t frameWidth = 0, frameHeight = 0;
    int32_t wordsPlace = -1, tipPlaceNow = -1;
};

class LiveLayers : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        playerSerial = o.playerSerial;
        character = o.character;
        o.tips = true;
        o.stillTown = true;
        StartShard(o, 120000);
    }
    uint32_t playerSerial = 0;
    std::string character;
};

TEST_F(LiveLayers, WindowsStandOverTheWorldsTextsAndRainAndTheNewestWindowInFront) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    Seen seen;
    qxtest::Scenario s;
    qxtest::Point grab{}, drop{};
    size_t lastFrame = 0;
    const qxtest::Point away{4, 700};

    // The character's layout is in its folder by the time the world is entered (the folder's
    // names are known once the character is chosen).
    bool layoutWritten = false;
    s.EachPass([&] {
        if (layoutWritten || !HaveCharacterNames() || character != CAppCore::state().characterName) return;
        install.write(CharacterCopyPath(DesktopLayout::kCharacterFile), LayoutWithBackpack(playerSerial));
        layoutWritten = true;
    });
    s.CaptureFrames();
    s.LogIn(away);
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [&] { shard->RequestEffect(testshard::EffectShow::Rain); });
    s.Step(
        "the tip, the backpack the layout reopens, and rain",
        qxtest::Network("the tip, the backpack and raindrops",
                        [] { return Tip() != nullptr && Backpack() != nullptr && WeatherManager::LiveCount() > 0; }) &&
            qxtest::Frames(3),
        [&] {
            qxp::TranslateMouseMove(away.x, away.y);
            seen.tipAndBackpack = true;
            seen.tipPlace = PlaceInList(Tip());
            seen.backpackPlace = PlaceInList(Backpack());
            seen.overlap = RectsOverlap(RectOf(Tip()), RectOf(Backpack()));
        });
    s.Step("speak", qxtest::Frames(2), [&] { qxtest::Say("Hail, Oren the Guard!"); });
    s.Step("the words", qxtest::Until("the player's words", [] { return PlayerWords() != nullptr; }), [&] {
        // The player takes the tip by its paper and lays it over the game area, its left edge
        // at the middle of the words and its lower edge below them, so that they lie half under
        // it.
        CTipsGump* tip = Tip();
        const ScreenRect words = RectOf(PlayerWords());
        const ScreenRect r = RectOf(tip);
        grab = qxtest::Point{r.left + tip->width / 2, r.top + tip->AreaTop() + 10};
        drop =
            qxtest::Point{grab.x + ((words.left + words.right) / 2 - r.left), grab.y + (words.bottom + 30 - r.bottom)};
        qxtest::Press(grab);
    });
    s.Step("drag the tip", qxtest::Passes(12), [&] { qxp::TranslateMouseMove(drop.x, drop.y); });
    s.Step("drop the tip", qxtest::Passes(3), [&] { qxtest::Release(drop); });
    s.Step("the pointer away", qxtest::Passes(3), [&] {
        qxp::TranslateMouseMove(away.x, away.y);
        seen.dragged = true;
    });
    s.Step(
        "the words under the tip, in the rain", qxtest::Until("twenty frames with the tip over the words", [&] {
            const qxtest::PresentedFrame& f = qxtest::LastPresented();
            CTipsGump* tip = Tip();
            CBarkGump* words = PlayerWords();
            if (tip == nullptr || f.empty() || f.count == lastFrame) return false;
            lastFrame = f.count;
            const ScreenRect tipRect = RectOf(tip);
            ++seen.framesChecked;
            seen.frameWidth = f.width;
            seen.frameHeight = f.height;
            const Picture onTip = PictureOf(tip, f);
            // Only where the tip's own pixels are opaque: the paper's block has a clear strip
            // under the lower rod, where the world and its rain rightly show through.
            uint16_t* tipBlock = tip->CurrentFrameBlock();
            const uint16_t* tipPixels = nullptr;
            if (PixelBlockWidth(tipBlock) == onTip.width && PixelBlockHeight(tipBlock) == onTip.height) {
                tipPixels = PixelBlockPixels(tipBlock);
                ++seen.tipBlocksRead;
            }
            for (int32_t y = 0; y + 3 <= onTip.height; ++y)
                for (int32_t x = 0; x + 3 <= onTip.width; ++x) {
                    bool all = tipPixels != nullptr;
                    for (int32_t k = 0; k < 9 && all; ++k) {
                        const size_t at = size_t(y + k / 3) * size_t(onTip.width) + size_t(x + k % 3);
                        all = onTip.pixels[at] >= 0 && tipPixels[at] != 0;
                    }
                    if (all) seen.dropsOverTip += DropAt(f, tipRect.left + x, tipRect.top + y);
                }

            // Rain beside the windows: the game area's left part, left of the tip.
            const qxtest::Point origin = qxtest::GameAreaOrigin();
            seen.dropsInWorld += DropsIn(f, ScreenRect{origin.x, origin.y + 30, std::min(tipRect.left, origin.x + 200),
                                                       origin.y + GraphicManager::GetScreenHeight()});
            for (int32_t i = 0; i < WeatherManager::kMaxParticles; ++i) {
                CGump* drop = WeatherManager::Particle(i);
                if (drop == nullptr) continue;
                const ScreenRect d = RectOf(drop);
                seen.dropsUnderTip += d.left >= tipRect.left + 20 && d.right <= tipRect.right - 20 &&
                                      d.top >= tipRect.top + 20 && d.bottom <= tipRect.bottom - 20;
            }

            if (words != nullptr) {
                const ScreenRect w = RectOf(words);
                if (RectsOverlap(w, tipRect) && w.left < tipRect.left) ++seen.wordsUnderTip;
                // The uncovered part shows the words' own pixels.
                const uint16_t* block = words->CurrentFrameBlock();
                const uint16_t* px = PixelBlockPixels(const_cast<uint16_t*>(block));
                bool shown = false;
                for (int32_t y = 0; px != nullptr && y < words->height && !shown; ++y)
                    for (int32_t x = 0; x < words->width && w.left + x < tipRect.left && !shown; ++x) {
                        const uint16_t p = px[size_t(y) * size_t(words->width) + size_t(x)];
                        const int32_t sx = w.left + x, sy = w.top + y;
                        shown = p != 0 && sx >= 0 && sy >= 0 && sx < f.width && sy < f.height && f.At(sx, sy) == p;
                    }
                seen.wordsShown += shown;
            }

            // The desk: the window's bottom right corner and the column right of the game
            // area, where no window lies.
            const int32_t ax = GameAreaOffsetX(), ay = GameAreaOffsetY();
            const int32_t aw = GraphicManager::GetScreenWidth(), ah = GraphicManager::GetScreenHeight();
            for (const qxtest::Point p : {qxtest::Point{f.width - 1, f.height - 1}, qxtest::Point{ax + aw + 30, ay + 2},
                                          qxtest::Point{ax + 20, ay + ah + 40}}) {
                if (p.x >= f.width || p.y >= f.height) continue;
                if (CGumpManager::GetGumpAt(p.x, p.y, nullptr, false) != nullptr) continue;
                ++seen.deskChecked;
                seen.deskWrong += f.At(p.x, p.y) != DeskColour(p.x, p.y, ax, ay, aw, ah);
            }
            seen.lastTip = tipRect;
            if (words != nullptr) {
                seen.lastWords = RectOf(words);
                seen.wordsPlace = PlaceInList(words);
                seen.tipPlaceNow = PlaceInList(tip);
            }
            return seen.framesChecked >= 20;
        }));
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();

    ASSERT_TRUE(seen.tipAndBackpack);
    // The backpack came back after the tip had opened, yet the tip stands in front of it.
    EXPECT_GE(seen.tipPlace, 0);
    EXPECT_LT(seen.tipPlace, seen.backpackPlace) << "the tip, newer than the layout, stands in front of the backpack";
    EXPECT_TRUE(seen.overlap) << "the tip opened where the layout put the backpack";
    ASSERT_TRUE(seen.dragged);
    // Where the tip lies now, the rain under it does not show on it.

    EXPECT_EQ(seen.tipBlocksRead, seen.framesChecked);
    EXPECT_EQ(seen.dropsOverTip, 0);
    EXPECT_GT(seen.wordsPlace, seen.tipPlaceNow) << "the words stand behind the tip";
    EXPECT_GT(seen.wordsUnderTip, 0) << "the words lay partly under the tip: words {" << seen.lastWords.left << ","
                                     << seen.lastWords.top << "," << seen.lastWords.right << ","
                                     << seen.lastWords.bottom << "}, tip {" << seen.lastTip.left << ","
                                     << seen.lastTip.top << "," << seen.lastTip.right << "," << seen.lastTip.bottom
                                     << "}";
    EXPECT_GT(seen.wordsShown, 0) << "their uncovered part was drawn";
    EXPECT_GT(seen.dropsUnderTip, 0) << "the rain fell where the tip lies";
    EXPECT_GT(seen.dropsInWorld, 0) << "and was drawn beside it";
    // Where the window is larger than the game area, the desk lies round it.
    if (seen.frameWidth > GraphicManager::GetScreenWidth() || seen.frameHeight > GraphicManager::GetScreenHeight()) {
        EXPECT_GT(seen.deskChecked, 0);
    }
    EXPECT_EQ(seen.deskWrong, 0);
}

// The character's layout: the paperdoll and the skill window where the login's tip opens,
// with the chat remembered closed. Both come back only when the shard answers the requests the
// layout sends for them.
std::vector<uint8_t> LayoutWithPaperdollAndSkills(uint32_t playerSerial) {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    u32(playerSerial);
    out.push_back(0);  // the paperdoll: x, y, minimized
    u32(190);
    u32(90);
    out.push_back(0);
    out.push_back(4);  // the skill window: x, y, minimized, width, height
    u32(240);
    u32(130);
    out.push_back(0);
    u16(0);
    u16(0);
    out.push_back(10);  // the chat: none remembered, closed
    for (int32_t v : {-1, 0, 0, 0, 0, 0, 0, 0}) u32(uint32_t(v));
    return out;
}

CGump* OwnPaperdoll() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump()) return g;
    return nullptr;
}

CGump* SkillWindow() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsSkillGump()) return g;
    return nullptr;
}

// Where a restored window and the tip share the screen, the presented frame shows the tip's
// own pixels and none of the window's.
struct Overlap {
    int32_t points = 0;      // points where both windows paint
    int32_t showTip = 0;     // of those, the frame shows the tip's pixel there
    int32_t showWindow = 0;  // the restored window's pixel there
    std::string elsewhere;   // the first point showing the window's pixel, and what the pointer finds there
};

bool ControlAt(CGump* window, int32_t x, int32_t y) {
    for (CGump* c = window->firstChild; c != nullptr; c = c->nextSibling) {
        if (!c->visible) continue;
        const ScreenRect r = RectOf(c);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
}

Overlap TipOver(CGump* tip, CGump* window, const qxtest::PresentedFrame& f) {
    Overlap o;
    const ScreenRect t = RectOf(tip), w = RectOf(window);
    const uint16_t* tipPx = PixelBlockPixels(tip->CurrentFrameBlock());
    const uint16_t* winPx = PixelBlockPixels(window->CurrentFrameBlock());
    if (tipPx == nullptr || winPx == nullptr) return o;
    for (int32_t y = std::max({t.top, w.top, 0}); y < std::min({t.bottom, w.bottom, f.height}); ++y)
        for (int32_t x = std::max({t.left, w.left, 0}); x < std::min({t.right, w.right, f.width}); ++x) {
            const uint16_t tp = tipPx[size_t(y - t.top) * size_t(tip->width) + size_t(x - t.left)];
            const uint16_t wp = winPx[size_t(y - w.top) * size_t(window->width) + size_t(x - w.left)];
            // Points where a control of either stands, or where the two paint alike, tell nothing.
            if (tp == 0 || wp == 0 || tp == wp || ControlAt(tip, x, y) || ControlAt(window, x, y)) continue;
            ++o.points;
            o.showTip += f.At(x, y) == tp;
            o.showWindow += f.At(x, y) == wp;
            if (f.At(x, y) == wp && o.elsewhere.empty()) {
                CGump* at = CGumpManager::GetGumpAt(x, y, nullptr, false);
                o.elsewhere = std::to_string(x) + "," + std::to_string(y) + " " + (at ? at->nameTag : "nothing");
            }
        }
    return o;
}

TEST_F(LiveLayers, ThePaperdollAndSkillsTheLayoutRestoresStandBehindTheLoginTip) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    qxtest::Scenario s;
    const qxtest::Point away{4, 700};
    bool layoutWritten = false;
    s.EachPass([&] {
        if (layoutWritten || !HaveCharacterNames() || character != CAppCore::state().characterName) return;
        install.write(CharacterCopyPath(DesktopLayout::kCharacterFile), LayoutWithPaperdollAndSkills(playerSerial));
        layoutWritten = true;
    });
    struct {
        bool all = false;
        int32_t tipPlace = -1, dollPlace = -1, skillsPlace = -1;
        bool dollAfterTip = false, skillsAfterTip = false;
        Overlap overDoll, overSkills;
        bool pressTookTip = false;
    } seen;
    s.CaptureFrames();
    s.LogIn(away);
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }));
    s.Step("the tip, the paperdoll and the skills",
           qxtest::Network("the tip and the two restored windows",
                           [] { return Tip() != nullptr && OwnPaperdoll() != nullptr && SkillWindow() != nullptr; }) &&
               qxtest::Frames(3),
           [&] {
               qxp::TranslateMouseMove(away.x, away.y);
               seen.all = true;
               CGump* tip = Tip();
               CGump* doll = OwnPaperdoll();
               CGump* skills = SkillWindow();
               seen.tipPlace = PlaceInList(tip);
               seen.dollPlace = PlaceInList(doll);
               seen.skillsPlace = PlaceInList(skills);
               // Each restored window was built after the tip, so nothing but the order put it behind.
               seen.dollAfterTip = doll->generation > tip->generation;
               seen.skillsAfterTip = skills->generation > tip->generation;
           });
    s.Step("the frame", qxtest::Frames(2), [&] {
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        CGump* tip = Tip();
        if (tip == nullptr || f.empty()) return;
        if (CGump* doll = OwnPaperdoll()) seen.overDoll = TipOver(tip, doll, f);
        if (CGump* skills = SkillWindow()) seen.overSkills = TipOver(tip, skills, f);
    });
    qxtest::Point shared{};
    s.Step("press where the tip and the paperdoll meet", qxtest::Passes(3), [&] {
        CGump* tip = Tip();
        CGump* doll = OwnPaperdoll();
        if (tip == nullptr || doll == nullptr) return;
        const ScreenRect both = RectOf(tip).Intersect(RectOf(doll));
        // A point on the tip's paper that the paperdoll covers too.
        for (int32_t y = both.top + 4; y < both.bottom && shared.x == 0; y += 3)
            for (int32_t x = both.left + 4; x < both.right && shared.x == 0; x += 3)
                if (tip->HitTest(x - RectOf(tip).left, y - RectOf(tip).top) &&
                    doll->HitTest(x - RectOf(doll).left, y - RectOf(doll).top))
                    shared = qxtest::Point{x, y};
        if (shared.x != 0) qxtest::Press(shared);
    });
    s.Step("release", qxtest::Passes(3), [&] {
        if (shared.x != 0) qxtest::Release(shared);
    });
    s.Step("after the press", qxtest::Passes(3), [&] {
        // The press landed on the tip: had it landed on the paperdoll, that would now stand in
        // front.
        CGump* tip = Tip();
        CGump* doll = OwnPaperdoll();
        seen.pressTookTip = tip != nullptr && doll != nullptr && PlaceInList(tip) < PlaceInList(doll);
    });
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();

    ASSERT_TRUE(seen.all);
    EXPECT_TRUE(seen.dollAfterTip) << "the paperdoll came back after the tip had opened";
    EXPECT_TRUE(seen.skillsAfterTip) << "the skills came back after the tip had opened";
    EXPECT_GE(seen.tipPlace, 0);
    EXPECT_LT(seen.tipPlace, seen.dollPlace) << "the tip stands in front of the restored paperdoll";
    EXPECT_LT(seen.tipPlace, seen.skillsPlace) << "the tip stands in front of the restored skills";
    EXPECT_GT(seen.overDoll.points, 100) << "the tip opened over the paperdoll";
    EXPECT_EQ(seen.overDoll.showWindow, 0) << "the paperdoll shows over the tip at " << seen.overDoll.elsewhere;
    EXPECT_GT(seen.overDoll.showTip * 100, seen.overDoll.points * 99) << "the screen shows the tip over the paperdoll";
    EXPECT_GT(seen.overSkills.points, 100) << "the tip opened over the skills";
    EXPECT_EQ(seen.overSkills.showWindow, 0) << "the skills show over the tip at " << seen.overSkills.elsewhere;
    EXPECT_GT(seen.overSkills.showTip * 100, seen.overSkills.points * 99) << "the screen shows the tip over the skills";
    EXPECT_NE(shared.x, 0) << "a point the two share";
    EXPECT_TRUE(seen.pressTookTip) << "a press there lands on the tip";
}

// The character's layout: a window larger than the game area, which has room to move in it, and
// the chat remembered closed.
std::vector<uint8_t> LayoutWithRoomAroundTheGameArea(uint32_t playerSerial, int32_t areaX, int32_t areaY) {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    u32(playerSerial);
    out.push_back(10);  // the chat: none remembered, closed
    for (int32_t v : {-1, 0, 0, 0, 0, 0, 0, 0}) u32(uint32_t(v));
    out.push_back(16);  // the window: game area x, y, window left, top, width, height, maximized
    for (int32_t v : {areaX, areaY, 0, 0, 1000, 740}) u32(uint32_t(v));
    out.push_back(0);
    return out;
}

// How many of a window's own pixels the frame shows where the window lies now.
int32_t PixelsShown(CGump* g, const qxtest::PresentedFrame& f, int32_t& painted) {
    painted = 0;
    uint16_t* block = g != nullptr ? g->CurrentFrameBlock() : nullptr;
    if (block == nullptr) return 0;
    const uint16_t* px = PixelBlockPixels(block);
    const ScreenRect r = RectOf(g);
    int32_t shown = 0;
    for (int32_t y = 0; y < g->height; ++y)
        for (int32_t x = 0; x < g->width; ++x) {
            const uint16_t v = px[size_t(y) * size_t(g->width) + size_t(x)];
            const int32_t sx = r.left + x, sy = r.top + y;
            if (v == 0 || sx < 0 || sy < 0 || sx >= f.width || sy >= f.height) continue;
            if (CGumpManager::GetGumpAt(sx, sy, nullptr, true) != g && !g->IsBarkGump()) continue;
            ++painted;
            // Speech keeps its picture in 15-bit colours, converted when it is drawn on a 565
            // screen.
            const uint16_t as565 = uint16_t(((v & 0xffe0) << 1) | (v & 0x1f));
            shown += f.At(sx, sy) == v || (PixelFormat::Is565() && f.At(sx, sy) == as565);
        }
    return shown;
}

// The frame's pixels where the world shows the player, by game-area point (window point less
// the game area's place), away from any window standing over them.
struct PlayerPicture {
    std::vector<qxtest::Point> points;
    std::vector<uint16_t> pixels;
};
PlayerPicture PlayerPixels(const qxtest::PresentedFrame& f) {
    PlayerPicture out;
    const CObj* player = CObjectManager::GetPlayer();
    const qxtest::Point at = qxtest::ScreenPointOfObject(player);
    if (player == nullptr || f.empty() || (at.x == 0 && at.y == 0)) return out;
    const qxtest::Point o = qxtest::GameAreaOrigin();
    for (int32_t y = at.y - o.y - 90; y < at.y - o.y + 90; ++y)
        for (int32_t x = at.x - o.x - 60; x < at.x - o.x + 60; ++x) {
            if (x < 0 || y < 0 || x >= GraphicManager::GetScreenWidth() || y >= GraphicManager::GetScreenHeight())
                continue;
            if (o.x + x >= f.width || o.y + y >= f.height) continue;
            if (ClientGameAreaObjects().ObjectAt(x, y) != player || !qxtest::OverGameArea(x, y)) continue;
            out.points.push_back(qxtest::Point{x, y});
            out.pixels.push_back(f.At(o.x + x, o.y + y));
        }
    return out;
}

TEST_F(LiveLayers, DraggingTheGameAreaTakesTheWorldsWordsAlongAndLeavesTheWindows) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    // The game area can be moved: its edge strips are made when the client starts with
    // resizing allowed.
    {
        std::ifstream in(install.str() + "/qx.cfg", std::ios::binary);
        std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        cfg += "AllowWindowResize=on\r\n";
        install.write("qx.cfg", std::vector<uint8_t>(cfg.begin(), cfg.end()));
    }
    constexpr int32_t kDx = 40, kDy = 30;
    qxtest::Scenario s;
    const qxtest::Point away{4, 730};
    bool layoutWritten = false;
    s.EachPass([&] {
        if (layoutWritten || !HaveCharacterNames() || character != CAppCore::state().characterName) return;
        install.write(CharacterCopyPath(DesktopLayout::kCharacterFile),
                      LayoutWithRoomAroundTheGameArea(playerSerial, 0, 0));
        layoutWritten = true;
    });
    struct Look {
        qxtest::Point area{};
        ScreenRect words{}, window{};
        int32_t wordsShown = 0, wordsPainted = 0, windowShown = 0, windowPainted = 0;
        PlayerPicture player;
    };
    Look before, after;
    auto look = [](Look& l) {
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        l.area = qxtest::GameAreaOrigin();
        if (CBarkGump* words = PlayerWords()) {
            l.words = RectOf(words);
            l.wordsShown = PixelsShown(words, f, l.wordsPainted);
        }
        if (CGump* bar = CMenuBarGump::Current()) {
            l.window = RectOf(bar);
            l.windowShown = PixelsShown(bar, f, l.windowPainted);
        }
        l.player = PlayerPixels(f);
    };
    qxtest::Point grab{}, drop{};
    bool strip = false;
    s.CaptureFrames();
    s.LogIn(away);
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }));
    // The login's tip would stand in front of the words: a right click closes it.
    s.Step("the tip", qxtest::Network("the tip", [] { return Tip() != nullptr; }) && qxtest::Frames(3),
           [&] { qxtest::RightClick(qxtest::CentreOf(Tip())); });
    s.Step("the tip closed", qxtest::Until("no tip", [] { return Tip() == nullptr; }),
           [&] { qxp::TranslateMouseMove(away.x, away.y); });
    s.Step("speak", qxtest::Frames(2), [&] { qxtest::Say("What a fine morning"); });
    // The player's words may be drawn faded for a while, under a passer-by's name: they are
    // read once a frame shows them plainly.
    size_t seenFrame = 0;
    auto plainly = [&](Look& l) {
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        if (PlayerWords() == nullptr || f.empty() || f.count == seenFrame) return false;
        seenFrame = f.count;
        look(l);
        return l.wordsPainted > 0 && l.wordsShown * 100 > l.wordsPainted * 99;
    };
    s.Step("the words", qxtest::Until("the player's words shown", [&] { return plainly(before); }));
    s.Step("press the top strip", qxtest::Passes(3), [&] {
        GameAreaEdgeGump* top = GameAreaEdgeGump::Strip(0);
        strip = top != nullptr && top->visible;
        if (!strip) return;
        grab = qxtest::ScreenPointOfGump(top, top->width / 2, top->height / 2);
        drop = qxtest::Point{grab.x + kDx, grab.y + kDy};
        qxtest::Press(grab);
    });
    s.Step("drag", qxtest::Passes(8), [&] {
        if (strip) qxp::TranslateMouseMove(drop.x, drop.y);
    });
    s.Step("release", qxtest::Passes(3), [&] {
        if (strip) qxtest::Release(drop);
        qxp::TranslateMouseMove(away.x, away.y);
    });
    s.Step("the moved game area", qxtest::Until("the words shown after the move", [&] {
               return qxtest::GameAreaOrigin().x != before.area.x && plainly(after);
           }));
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();

    ASSERT_TRUE(strip) << "the game area has its edge strips";
    EXPECT_EQ(after.area.x, before.area.x + kDx) << "the drag moved the game area";
    EXPECT_EQ(after.area.y, before.area.y + kDy);
    // The words hang over the player, who stands still: they move with the game area, and the
    // frame shows them there.
    ASSERT_GT(before.wordsPainted, 0);
    ASSERT_GT(after.wordsPainted, 0);
    EXPECT_EQ(after.words.left, before.words.left + kDx);
    EXPECT_EQ(after.words.top, before.words.top + kDy);
    // A window (the menu bar) stays where it is.
    EXPECT_EQ(after.window.left, before.window.left);
    EXPECT_EQ(after.window.top, before.window.top);
    ASSERT_GT(after.windowPainted, 0);
    EXPECT_GT(after.windowShown * 100, after.windowPainted * 99) << "the menu bar drawn where it stands after the move";
    // The world moved too: the player, standing still, shows in the frame at the same place in
    // the game area, so at the old window place moved by the drag.
    ASSERT_GT(before.player.points.size(), 50u) << "the player found on the screen before the move";
    size_t same = 0, compared = 0;
    for (size_t i = 0; i < before.player.points.size(); ++i) {
        const auto& p = before.player.points[i];
        const auto found = std::find_if(after.player.points.begin(), after.player.points.end(),
                                        [&](const qxtest::Point& q) { return q.x == p.x && q.y == p.y; });
        if (found == after.player.points.end()) continue;
        ++compared;
        same += after.player.pixels[size_t(found - after.player.points.begin())] == before.player.pixels[i];
    }
    EXPECT_GT(compared * 10, before.player.points.size() * 9) << "the player stands at the same game-area place";
    EXPECT_GT(same * 100, compared * 95) << "the frame shows the player where the game area now lies";
}

}  // namespace
