// The item properties display as the running client shows it: the whole program on a generated
// install (SDL's dummy video driver) against the loopback test shard, which switches the newer
// features on and sends the property lists of the backpack's items. The player opens the
// backpack from the menu bar and rests the pointer on the sword: nothing shows for 400 ms of
// the clock the test drives, then the sword's name and properties open beside the pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "app/app.h"
#include "gumps/container_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_menubar.h"
#include "platform/clock.h"
#include "platform/events_translate.h"
#include "support/hive_event_recorder.h"
#include "gumps/gump_manager.h"
#include "mkdata/write_language.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_itemprops.h"
#include "testshard/shard_props.h"
#include "testshard/shard_world.h"
#include "windows/item_props.h"
#include "world/item_property_cache.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;
using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint32_t kSword = 0x40000203;

CObj* Backpack() { return CObjectManager::FindObject(ShardWorld::kBackpack); }

// The bar's captioned buttons, left to right: radar, paperdoll, backpack, ...
std::vector<CGump*> BarButtons() {
    std::vector<CGump*> out;
    CMenuBarGump* bar = CMenuBarGump::Current();
    if (bar == nullptr) return out;
    for (CGump* child = bar->lastChild; child != nullptr; child = child->prevSibling)
        if (child->IsButtonGump()) out.push_back(child);
    return out;
}

bool DisplayOpen() {
    const CNewItemPropGump* d = ItemProps::Display();
    return d != nullptr && !d->minimized && d->visible;
}

// Rests until the display shows `serial`'s properties: the hover's request must come within
// `passes` passes of the step (else `noRequest`), the display within five seconds of the hover's
// start, which `requestTick` is given.
qxtest::Wait ShownAfterTheHover(qxtest::Scenario& s, const std::string& what, uint32_t serial, int passes,
                                const std::string& noRequest, uint32_t& requestTick) {
    return qxtest::Until(what, [&s, serial, passes, noRequest, &requestTick] {
        const uint32_t now = qxp::TickCount();
        if (requestTick == 0) {
            if (ItemProps::PendingSerial() != serial || ItemProps::PendingTime() == 0) {
                if (s.passesInStep() > passes) s.Fail(noRequest);
                return false;
            }
            requestTick = ItemProps::PendingTime() - ItemProps::kHoverDelayMs;
        }
        if (DisplayOpen() && ItemProps::ShownSerial() == serial) return true;
        if (uint32_t(now - requestTick) > 5000) s.Fail("the properties did not show");
        return false;
    });
}

struct Seen {
    bool timedOut = false;
    bool enabled = false;
    int32_t mode = -1;
    bool backpackOpened = false;
    uint32_t requestTick = 0;  // when the hover request was made
    bool shownBeforeDelay = false;
    uint32_t shownAfter = 0;  // ms from the request
    bool shown = false;
    uint32_t shownSerial = 0;
    int32_t pointerX = 0, pointerY = 0;
    ScreenRect displayRect{};
    bool titleHasName = false;
    bool bodyHasDurability = false;
    std::vector<uint8_t> shot;
    size_t events = 0;
};

class LiveItemProps : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.itemProps = true;
        StartShard(options, 90000);
    }

    int Run(Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        // Installed once start-up has loaded the host's server, which it then stands in for.
        std::optional<qxtest::HiveEventRecorder> hive;
        qxtest::Scenario s;
        s.CaptureFrames();
        s.LogIn();
        s.Step("enter the world",
               qxtest::EnterWorld("the menu bar, the backpack and the sword's properties",
                                  [] {
                                      return CMenuBarGump::Current() != nullptr && Backpack() != nullptr &&
                                             CItemPropertyCache::CountProperties(kSword) != 0;
                                  }),
               [&] {
                   seen.enabled = ItemProps::Enabled();
                   seen.mode = ItemProps::GetMode();
                   hive.emplace();
               });
        s.Step("open the backpack",
               qxtest::Passes(3) &&
                   qxtest::Until("the bar's backpack button in front",
                                 [&] {
                                     const std::vector<CGump*> buttons = BarButtons();
                                     if (buttons.size() < 3) {
                                         s.Fail("the bar has no backpack button");
                                         return false;
                                     }
                                     // A name label that came in since the last frame lies in
                                     // front of the bar until the next frame raises the bar
                                     // again: click what the user sees there, the button.
                                     const Point at = qxtest::CentreOf(buttons[2]);
                                     if (CGumpManager::GetGumpAt(at.x, at.y, nullptr, false) == buttons[2]) return true;
                                     if (s.passesInStep() > 200) s.Fail("the backpack button stayed covered");
                                     return false;
                                 }),
               [] { qxtest::Click(qxtest::CentreOf(BarButtons()[2])); });
        s.Step(
            "the backpack's window",
            qxtest::Network(
                "the backpack's window with the sword",
                [] { return ContainerGumpOf(Backpack()) != nullptr && CObjectManager::FindObject(kSword) != nullptr; }),
            [&] { seen.backpackOpened = true; });
        s.Step("hover over the sword", qxtest::Passes(3), [&] {  // drawn where the pointer finds it
            const Point at =
                qxtest::ScreenPointInWindow(ContainerGumpOf(Backpack()), CObjectManager::FindObject(kSword));
            if (!at.found()) return s.Fail("the sword is not in the backpack's window");
            seen.pointerX = at.x;
            seen.pointerY = at.y;
            qxp::TranslateMouseMove(at.x, at.y);
        });
        s.Step("rest",
               // Forty passes from the backpack's window, three of them before the hover.
               ShownAfterTheHover(s, "the sword's properties shown", kSword, 37, "no hover request", seen.requestTick),
               [&] {
                   seen.shown = true;
                   seen.shownAfter = qxp::TickCount() - seen.requestTick;
                   seen.shownSerial = ItemProps::ShownSerial();
                   const CNewItemPropGump* d = ItemProps::Display();
                   seen.titleHasName = d->title.find(u"Broadsword") != std::u16string::npos;
                   seen.bodyHasDurability = d->body.find(u"45") != std::u16string::npos;
                   seen.displayRect = ScreenRect{d->x, d->y, d->x + d->width, d->y + d->height};
                   seen.events = hive ? hive->Count(30) : 0;
               });
        // The pass a display opened in can't have shown it yet; a few frames later it has.
        s.Step("the picture",
               qxtest::Until("the display still open",
                             [&] {
                                 if (!DisplayOpen()) seen.shownBeforeDelay = true;
                                 return true;
                             }) &&
                   qxtest::Passes(3),
               [&] { seen.shot = qxtest::LastPresented().Rgb(seen.displayRect); });
        const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        where = s.Where();
        return exitCode;
    }
    // Where the last run stopped.
    std::string where;
};

TEST_F(LiveItemProps, RestingOnABackpackItemShowsItsPropertiesAfterTheDelay) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut) << where;
    EXPECT_EQ(exitCode, 0) << where;
    EXPECT_TRUE(seen.enabled) << "the shard's character list switches the newer features on";
    EXPECT_EQ(seen.mode, ItemProps::kFollowMouse) << "the default mode";
    ASSERT_TRUE(seen.backpackOpened);
    ASSERT_TRUE(seen.shown);
    EXPECT_GE(seen.shownAfter, ItemProps::kHoverDelayMs) << "not before the delay";
    EXPECT_LT(seen.shownAfter, ItemProps::kHoverDelayMs + 200) << "soon after it";
    EXPECT_EQ(seen.shownSerial, kSword);
    EXPECT_TRUE(seen.titleHasName);
    EXPECT_TRUE(seen.bodyHasDurability);
    // Left of the pointer, or right of it where the left would leave the screen.
    if (seen.pointerX >= seen.displayRect.Width())
        EXPECT_EQ(seen.displayRect.right, seen.pointerX);
    else
        EXPECT_EQ(seen.displayRect.left, seen.pointerX + 10);
    EXPECT_EQ(seen.displayRect.top, seen.pointerY + 10) << "below it";
    EXPECT_EQ(seen.events, 1u);
    EXPECT_FALSE(seen.shownBeforeDelay);
    ASSERT_FALSE(seen.shot.empty());
    qxgfxtest::ExpectGoldenRgb("live_itemprops.png", seen.displayRect.Width(), seen.displayRect.Height(), seen.shot);
}

// The game area's own share of the display: a town with a barrel beside the player and, on
// request, a spellbook with its property list on the ground.
constexpr uint32_t kBarrel = 0x40000104;

bool ShardNotedExactly(const testshard::TestShard& shard, const std::string& note) {
    for (const testshard::LoggedMessage& m : shard.Log())
        if (m.note == note) return true;
    return false;
}

class LiveItemPropsInTheGameArea : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.itemProps = true;
        options.stillTown = true;
        StartShard(options, 90000);
    }
};

TEST_F(LiveItemPropsInTheGameArea, RestingOnAGroundItemShowsItsPropertiesAfterTheDelayAndLeavingItHidesThem) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    struct {
        bool timedOut = false;
        bool pointFound = false;
        uint32_t requestTick = 0;
        uint32_t shownAfter = 0;
        uint32_t shownSerial = 0;
        bool hiddenAway = false;
    } seen;
    qxtest::Point over, away;
    const qxtest::Point park{40, 40};
    qxtest::Scenario s;
    s.LogIn(park);
    s.Step("enter the world",
           qxtest::EnterWorld("the barrel", [] { return CObjectManager::FindObject(kBarrel) != nullptr; }) &&
               qxtest::Passes(10),
           [&] {
               over = qxtest::ScreenPointOfObject(CObjectManager::FindObject(kBarrel));
               seen.pointFound = over.found();
               if (!seen.pointFound) return s.Fail("the barrel is not where the picking looks", 2);
               const qxtest::Point origin = qxtest::GameAreaOrigin();
               away = {origin.x + park.x, origin.y + park.y};
               qxp::TranslateMouseMove(over.x, over.y);
           });
    s.Step("rest on the barrel",
           ShownAfterTheHover(s, "the barrel's properties shown", kBarrel, 40, "the game area made no hover request",
                              seen.requestTick),
           [&] {
               seen.shownAfter = qxp::TickCount() - seen.requestTick;
               seen.shownSerial = ItemProps::ShownSerial();
               qxp::TranslateMouseMove(away.x, away.y);
           });
    s.Step("the pointer on the bare ground",
           qxtest::Until("the display back to its icon",
                         [&] {
                             if (!DisplayOpen()) return true;
                             if (s.passesInStep() > 40) s.Fail("the display stayed open");
                             return false;
                         }),
           [&] { seen.hiddenAway = true; });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.pointFound);
    EXPECT_EQ(seen.shownSerial, kBarrel);
    EXPECT_GE(seen.shownAfter, ItemProps::kHoverDelayMs) << "not before the delay";
    EXPECT_TRUE(seen.hiddenAway);
}

TEST_F(LiveItemPropsInTheGameArea, ASingleClickInSingleClickModeShowsCachedPropertiesInsteadOfAskingForTheName) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    const uint32_t book = testshard::kPropsBook;
    struct {
        bool timedOut = false;
        bool bookFound = false, barrelFound = false;
        uint32_t shownSerial = 0;
        bool bookLooked = true;
    } seen;
    qxtest::Point bookAt, barrelAt;
    qxtest::Scenario s;
    s.LogIn({40, 40});
    s.Step("enter the world",
           qxtest::EnterWorld("the barrel", [] { return CObjectManager::FindObject(kBarrel) != nullptr; }), [&] {
               ItemProps::SetMode(ItemProps::kSingleClick, false);
               shard->RequestProps();
           });
    s.Step("the book on the ground", qxtest::Network("the spellbook with its properties", [&] {
               return CObjectManager::FindObject(book) != nullptr && CItemPropertyCache::CountProperties(book) != 0;
           }));
    s.Step("click the barrel", qxtest::Passes(10), [&] {
        bookAt = qxtest::ScreenPointOfObject(CObjectManager::FindObject(book));
        barrelAt = qxtest::ScreenPointOfObject(CObjectManager::FindObject(kBarrel));
        seen.bookFound = bookAt.found();
        seen.barrelFound = barrelAt.found();
        if (!seen.bookFound || !seen.barrelFound)
            return s.Fail("the book or the barrel is not where the picking looks", 2);
        qxtest::Click(barrelAt);
    });
    // The barrel has no property list: its click asks for its name as always.
    s.Step("the barrel's name asked for", qxtest::ShardNoted(*shard, "look " + std::to_string(kBarrel)),
           [&] { qxtest::Click(bookAt); });
    s.Step("the book's properties",
           qxtest::Until("the display showing the book",
                         [&] {
                             if (DisplayOpen() && ItemProps::ShownSerial() == book) return true;
                             if (s.passesInStep() > 200) s.Fail("the click showed no properties");
                             return false;
                         }),
           [&] { seen.shownSerial = ItemProps::ShownSerial(); });
    s.RoundTrip();
    s.Step("what was sent", qxtest::Now(),
           [&] { seen.bookLooked = ShardNotedExactly(*shard, "look " + std::to_string(book)); });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.bookFound);
    EXPECT_EQ(seen.shownSerial, book);
    EXPECT_FALSE(seen.bookLooked) << "a click that showed the properties asks the server for nothing";
}

// At log-in the display waits as its small picture at its saved place, the screen's corner: a
// user sees all of it below the menu bar, and resting the pointer on it brings words that say
// what it is and how it is used.
TEST_F(LiveItemProps, TheSmallDisplayStandsBelowTheMenuBarAndSaysWhatItIs) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    qxtest::Scenario s;
    bool timedOut = false;
    ScreenRect iconRect{}, barRect{};
    bool iconVisible = false;
    bool iconUnderPointer = false;
    std::u16string tooltip;
    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the menu bar and the properties display",
                              [] { return CMenuBarGump::Current() != nullptr && ItemProps::Display() != nullptr; }),
           [] { qxp::TranslateMouseMove(600, 440); });
    s.Step("rest on the small display", qxtest::Passes(5), [&] {
        const CNewItemPropGump* d = ItemProps::Display();
        const CMenuBarGump* bar = CMenuBarGump::Current();
        iconVisible = d->visible && d->minimized;
        iconRect = ScreenRect{d->x, d->y, d->x + d->width, d->y + d->height};
        barRect = ScreenRect{bar->x, bar->y, bar->x + bar->width, bar->y + bar->height};
        // A point the small picture paints, where the user would rest the pointer.
        for (int32_t y = d->height / 2; y < d->height && !iconUnderPointer; ++y)
            for (int32_t x = d->width / 4; x < d->width && !iconUnderPointer; ++x) {
                if (CGumpManager::GetGumpAt(d->x + x, d->y + y, nullptr, false) != d) continue;
                iconUnderPointer = true;
                qxp::TranslateMouseMove(d->x + x, d->y + y);
            }
        if (!iconUnderPointer) s.Fail("no point of the small display is under the pointer's reach");
    });
    s.Step("its tooltip",
           qxtest::Wait{"a tooltip, or two hundred frames",
                        [&](const qxtest::StepClock& clock) {
                            return !gumpdraw::ShownTooltipText().isEmpty() || clock.frames > 200;
                        }},
           [&] {
               const CWideString& text = gumpdraw::ShownTooltipText();
               if (text.GetText()) tooltip = text.GetText();
           });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(iconVisible);
    EXPECT_TRUE(iconRect.Intersect(barRect).IsEmpty())
        << "the small display at " << iconRect.left << "," << iconRect.top << " lies under the bar, whose bottom is "
        << barRect.bottom;
    EXPECT_TRUE(iconUnderPointer);
    // The words the install's tooltip table holds for it.
    const std::vector<mkdata::LanguageSectionData>& sections = mkdata::LanguageSectionTable();
    std::u16string words;
    for (const mkdata::LanguageSectionData& section : sections)
        if (section.name == "tooltips") words = section.strings.at(size_t(CNewItemPropGump::kIconTooltip - 100000));
    EXPECT_FALSE(words.empty());
    EXPECT_EQ(tooltip, words);
}

}  // namespace
