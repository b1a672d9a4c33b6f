// The context help and the object help popup as the running client shows them: the whole
// program starts on a generated install against the loopback test shard. Saying "help" makes
// the shard send a forced help topic: the help window opens on it; a related-topics link
// clicked through the mouse shows that page, Back returns, a right click closes the window and
// F1 opens it again (and raises it while open). An unforced topic makes the menu bar's "< ? >"
// flash until that button opens the window. With a French client, resting the pointer on the
// guard asks the shard for its help text, which opens the object help popup.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "graphics/display.h"
#include "gumps/context_help.h"
#include "gumps/context_help_manager.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/html_box.h"
#include "gumps/map_gump.h"
#include "gumps/text_popup_gump.h"
#include "mkdata/help_data.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_help.h"
#include "testshard/shard_world.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "window_look.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint32_t kGuard = testshard::ShardWorld::kGuard;

using LiveHelp = qxtest::ClientOnShard;

void Click(qxp::MouseButton button, int32_t x, int32_t y, bool down) { qxp::TranslateMouseButton(button, down, x, y); }

ScreenRect ScreenRectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    return ScreenRect{sx, sy, sx + g->width, sy + g->height};
}

// The text of the page in the help window, without line breaks.
std::u16string Shown() {
    if (ContextHelpWindow == nullptr || ContextHelpWindow->htmlBox == nullptr || !ContextHelpWindow->htmlBox->document)
        return {};
    std::u16string all;
    for (const auto& run : ContextHelpWindow->htmlBox->document->runs)
        for (char16_t c : run->text)
            if (c >= 0x20) all.push_back(c);
    return all;
}

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string Capitals(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return U(s);
}
const std::string& TitleOf(int32_t topic) {
    for (const auto& t : mkdata::HelpTopics())
        if (t.topic == topic) return t.title;
    static const std::string none;
    return none;
}

// A window point on the link with this address in the help window's box, or false.
bool LinkPoint(const std::u16string& address, int32_t& x, int32_t& y) {
    if (ContextHelpWindow == nullptr) return false;
    HTMLBox* box = ContextHelpWindow->htmlBox;
    for (const auto& link : box->document->links) {
        if (link->address != address || link->hitAreas.empty()) continue;
        const ScreenRect a = link->hitAreas.front();
        int32_t sx = 0, sy = 0;
        box->GumpToScreenCoords(sx, sy);
        x = sx + (a.left + a.right) / 2;
        y = sy + (a.top + a.bottom) / 2;
        return true;
    }
    return false;
}

TEST_F(LiveHelp, ServerTopicsOpenTheHelpWindowWhoseLinksButtonsAndKeysWork) {
    qxtest::DummySdlVideo sdl;
    // The town stands still: a gesture or a step near the window would lay the guard's name
    // over the picture.
    testshard::ShardOptions options = TesterShard();
    options.stillTown = true;
    StartShard(options, 90000);
    qxtest::Scenario s;
    bool timedOut = false;
    ScreenRect windowRect{};
    qxtest::WindowLook look;
    const qxtest::TextRecording recording;
    std::u16string firstPage, relatedPage, backPage, f1Page, buttonPage;
    int32_t relatedKind = -1, backTopic = -1, buttonTopic = -1;
    bool closedByRightClick = false, f1Opened = false, f1Raised = false, flashed = false, flashPhaseSeen = false;
    bool flashStopped = false;
    int32_t px = 0, py = 0;
    auto pointAtCentreOf = [&](CGump* g) {
        const ScreenRect r = ScreenRectOf(g);
        px = (r.left + r.right) / 2;
        py = (r.top + r.bottom) / 2;
        qxp::TranslateMouseMove(px, py);
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("say the help word",
           qxtest::EnterWorld("the menu bar's help button", [] { return MenuBarHelpButton != nullptr; }), [] {
               qxp::TranslateMouseMove(600, 440);
               qxtest::Say(testshard::kHelpWord);
           });
    s.Step("the help window", qxtest::Network("the help window", [] { return ContextHelpWindow != nullptr; }), [&] {
        firstPage = Shown();
        windowRect = ScreenRectOf(ContextHelpWindow);
    });
    // The title reaches the face with the first draw and the screen with the next.
    s.Step("the picture", qxtest::Passes(4), [&] {
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        look = qxtest::LookAt(ContextHelpWindow, qxtest::Frame{f.width, f.height, f.pixels});
        if (!LinkPoint(u"?RelatedTopics1", px, py)) return s.Fail("no related-topics link");
        qxp::TranslateMouseMove(px, py);
    });
    s.Step("press the related link", qxtest::Now(), [&] { Click(qxp::MouseButton::Left, px, py, true); });
    s.Step("release the related link", qxtest::Now(), [&] { Click(qxp::MouseButton::Left, px, py, false); });
    s.Step("the related page", qxtest::Passes(2), [&] {
        relatedKind = ContextHelpManager::History().front().kind;
        relatedPage = Shown();
        pointAtCentreOf(ContextHelpWindow->buttons[0]);
    });
    s.Step("press back", qxtest::Now(), [&] { Click(qxp::MouseButton::Left, px, py, true); });
    s.Step("release back", qxtest::Now(), [&] { Click(qxp::MouseButton::Left, px, py, false); });
    s.Step("close the window", qxtest::Passes(2), [&] {
        backPage = Shown();
        backTopic = ContextHelpManager::History().front().topic;
        // A right click on the window's face (its title row) closes it.
        px = windowRect.left + 60;
        py = windowRect.top + 10;
        qxp::TranslateMouseMove(px, py);
        Click(qxp::MouseButton::Right, px, py, true);
    });
    s.Step("release the right button", qxtest::Now(), [&] { Click(qxp::MouseButton::Right, px, py, false); });
    s.Step("press F1", qxtest::Passes(2), [&] {
        closedByRightClick = ContextHelpWindow == nullptr;
        qxp::TranslateMouseMove(600, 440);
        qxtest::PostKey(qxp::VK_F1, 0);
    });
    s.Step("F1's window", qxtest::Passes(2), [&] {
        f1Opened = ContextHelpWindow != nullptr;
        f1Page = Shown();
        ContextHelp* opened = ContextHelpWindow;
        if (opened != nullptr) {
            // Pushed past the screen's edge: F1 brings it back on screen and to the front.
            opened->x = -100;
            qxtest::PostKey(qxp::VK_F1, 0);
        }
    });
    s.Step("an unforced topic", qxtest::Passes(2), [&] {
        // Only the menu bar, which every frame keeps in front, may stand before it.
        f1Raised = ContextHelpWindow != nullptr && ContextHelpWindow->x == 0 &&
                   (CGumpManager::GetFrontGump() == ContextHelpWindow ||
                    (CGumpManager::GetFrontGump() == CMenuBarGump::Current() &&
                     CMenuBarGump::Current()->nextSibling == ContextHelpWindow));
        delete ContextHelpWindow;
        shard->RequestHelpTopic(mkdata::kHelpGoldTopic, false);
    });
    // The topic comes from the shard's thread: awaited for as long as the run may last.
    s.Step("the flashing button",
           qxtest::Network("the help button's flash",
                           [&] {
                               if (MenuBarHelpButton == nullptr) return false;
                               flashed |= MenuBarHelpButton->flashArt != 0;
                               flashPhaseSeen |= MenuBarHelpButton->flashPhase;
                               return flashed && flashPhaseSeen;
                           }),
           [&] { pointAtCentreOf(MenuBarHelpButton); });
    s.Step("press the help button", qxtest::Now(), [&] { Click(qxp::MouseButton::Left, px, py, true); });
    s.Step("release the help button", qxtest::Now(), [&] { Click(qxp::MouseButton::Left, px, py, false); });
    s.Step("the gold topic", qxtest::Passes(2), [&] {
        buttonPage = Shown();
        buttonTopic = ContextHelpManager::History().front().topic;
        flashStopped = MenuBarHelpButton != nullptr && MenuBarHelpButton->flashArt == 0;
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    bool sawTopic = false;
    for (const auto& m : shard->Log()) sawTopic |= m.note.find("says 'help'") != std::string::npos;
    EXPECT_TRUE(sawTopic);
    // The forced topic opened the window on its page, centred in the 640 x 480 window.
    EXPECT_EQ(firstPage.substr(0, TitleOf(1).size()), Capitals(TitleOf(1)));
    EXPECT_EQ(windowRect.left, 120);
    EXPECT_EQ(windowRect.top, 90);
    // The related-topics link, Back, the right click, F1 and the flashing "< ? >".
    EXPECT_EQ(relatedKind, kHelpRelatedPage);
    EXPECT_NE(relatedPage.find(U(TitleOf(mkdata::kHelpMovingTopic))), std::u16string::npos);
    EXPECT_NE(relatedPage.find(U(TitleOf(mkdata::kHelpGoldTopic))), std::u16string::npos);
    EXPECT_EQ(backTopic, mkdata::kHelpStartTopic);
    EXPECT_EQ(backPage, firstPage);
    EXPECT_TRUE(closedByRightClick);
    EXPECT_TRUE(f1Opened);
    EXPECT_EQ(f1Page, firstPage);
    EXPECT_TRUE(f1Raised);
    EXPECT_TRUE(flashed);
    EXPECT_TRUE(flashPhaseSeen);
    EXPECT_EQ(buttonTopic, mkdata::kHelpGoldTopic);
    EXPECT_EQ(buttonPage.substr(0, TitleOf(3).size()), Capitals(TitleOf(3)));
    EXPECT_TRUE(flashStopped);
    // The help window's look is still being tuned: what it must show, not how.
    EXPECT_TRUE(look.onScreen) << "the help window lies wholly on the screen";
    for (const std::u16string& words :
         {std::u16string(u"Help"), Capitals(TitleOf(mkdata::kHelpStartTopic)), std::u16string(u"Related topics"),
          std::u16string(u"Back"), std::u16string(u"Index"), std::u16string(u"Recent"), std::u16string(u"Search")})
        EXPECT_TRUE(qxtest::Shows(look, words))
            << "the help window shows \"" << std::string(words.begin(), words.end()) << "\"";
    for (const std::string& fault : look.faults) ADD_FAILURE() << fault;
    EXPECT_GT(look.ownPixels, 0u);
    EXPECT_EQ(look.overdrawn, 0u) << "of " << look.ownPixels << " pixels of the help window, none is drawn over; at "
                                  << look.overdrawnAt.left << "," << look.overdrawnAt.top;
}

// The menu bar's Help button, pressed where it is drawn, asks the shard for help (0x9B); the
// shard answers with its forced topic, so the help window opens on it.
TEST_F(LiveHelp, TheMenuBarsHelpButtonAsksTheShardWhichOpensTheHelpWindow) {
    qxtest::DummySdlVideo sdl;
    StartShard(TesterShard(), 90000);
    qxtest::Scenario s;
    bool timedOut = false;
    std::u16string page;
    s.LogIn();
    s.Step("press Help on the menu bar",
           qxtest::EnterWorld("the menu bar", [] { return CMenuBarGump::Current() != nullptr; }), [&] {
               CGump* help = nullptr;
               for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                   if (c->tooltipTextNumber == CMenuBarGump::kFirstTooltip + 5) help = c;
               if (help == nullptr) return s.Fail("no Help button on the menu bar");
               s.ClickOverPasses(qxtest::CentreOf(help));
           });
    s.Step("the shard's help request", qxtest::ShardReceived(*shard, 0x9B));
    s.Step("the help window", qxtest::Network("the help window", [] { return ContextHelpWindow != nullptr; }),
           [&] { page = Shown(); });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_EQ(page.substr(0, TitleOf(1).size()), Capitals(TitleOf(1)));
}

// A window point where the game area's picking finds the guard.
bool GuardPoint(int32_t& x, int32_t& y) {
    const CDynamicObj* o = CObjectManager::FindObject(kGuard);
    if (!o || o->detached) return false;
    const ScreenRect r = o->ScreenRectOf();
    for (int32_t yy = (r.top + r.bottom) / 2; yy < r.bottom; ++yy)
        for (int32_t xx = r.left; xx < r.right; ++xx)
            if (GameAreaObjects::Current().ObjectAt(xx, yy) == o) {
                x = xx + GameAreaOffsetX();
                y = yy + GameAreaOffsetY();
                return true;
            }
    return false;
}

TEST_F(LiveHelp, AFrenchClientAsksForTheHelpOfTheObjectUnderThePointer) {
    qxtest::DummySdlVideo sdl;
    // The install's settings with the client's language switched to French.
    const std::string config =
        "UserLanguageCodeString=FRA\r\nGamePlayWindowSize=640x480\r\nFullScreenRes=640x480\r\nFullScreen=off\r\n"
        "Sound=on\r\nMusic=on\r\nSpamLimit=30\r\nUseVerData=on\r\n";
    install.write("qx.cfg", std::vector<uint8_t>(config.begin(), config.end()));
    StartShard(TesterShard(), 90000);
    qxtest::Scenario s;
    bool timedOut = false, popupUnderPointer = false;
    std::u16string popupText;
    int32_t gx = 0, gy = 0;
    // What the presented frame shows of the popup: its top edge row painted across, light text
    // pixels in its text box; and where a drag by its text moved it.
    ScreenRect popupRect{}, boxRect{};
    int32_t edgePixels = -1, textPixels = -1;
    qxtest::Point grab;
    int32_t movedX = 0, movedY = 0;
    bool keptWhileDragged = false;
    auto popupNow = [] { return GumpCast<CTextPopupGump>(CGumpManager::GetHelpTextGump()); };

    s.CaptureFrames();
    s.LogIn();
    s.Step("point at the guard", qxtest::EnterWorld("the guard under the picking", [&] { return GuardPoint(gx, gy); }),
           [&] { qxp::TranslateMouseMove(gx, gy); });
    // The popup is the shard's answer to the client's request: awaited for as long as the run
    // may last.
    s.Step("the popup", qxtest::Network("the guard's help popup", [&] { return popupNow() != nullptr; }), [&] {
        CTextPopupGump* popup = popupNow();
        popupText = popup->Text();
        popupRect = ScreenRectOf(popup);
        boxRect = ScreenRectOf(popup->textBox);
        popupUnderPointer = popupRect.left < gx && gx < popupRect.right && popupRect.top < gy && gy < popupRect.bottom;
    });
    s.Step("look at the popup",
           qxtest::Until("the popup presented",
                         [&] {
                             if (popupNow() == nullptr) s.Fail("the popup went");
                             return s.passesInStep() >= 4;  // presented with the popup on it
                         }),
           [&] {
               const std::vector<uint8_t> rgb = qxtest::LastPresented().Rgb(popupRect);
               const int32_t w = popupRect.right - popupRect.left, h = popupRect.bottom - popupRect.top;
               if (rgb.size() == size_t(w) * size_t(h) * 3) {
                   edgePixels = textPixels = 0;
                   for (int32_t x = 0; x < w; ++x) {
                       const uint8_t* p = &rgb[size_t(x) * 3];
                       edgePixels += (p[0] | p[1] | p[2]) != 0;
                   }
                   for (int32_t y = boxRect.top; y < boxRect.bottom; ++y)
                       for (int32_t x = boxRect.left; x < boxRect.right; ++x) {
                           const uint8_t* p =
                               &rgb[(size_t(y - popupRect.top) * size_t(w) + size_t(x - popupRect.left)) * 3];
                           textPixels += p[0] >= 200 && p[1] >= 200 && p[2] >= 200;
                       }
               }
               // The reader drags the popup by its text.
               grab = {(boxRect.left + boxRect.right) / 2, (boxRect.top + boxRect.bottom) / 2};
               qxtest::Press(grab);
           });
    s.Step("drag", qxtest::Passes(2), [&] { qxp::TranslateMouseMove(grab.x + 30, grab.y + 20); });
    s.Step("drop", qxtest::Passes(3), [&] {
        keptWhileDragged = popupNow() != nullptr;
        qxtest::Release(qxtest::Point{grab.x + 30, grab.y + 20});
    });
    s.Step("moved", qxtest::Passes(2), [&] {
        if (CTextPopupGump* popup = popupNow()) {
            movedX = popup->x - popupRect.left;
            movedY = popup->y - popupRect.top;
        }
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    std::vector<std::string> requests;
    for (const auto& m : shard->Log())
        if (m.id == 0xB6) requests.push_back(m.note);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "object help " + std::to_string(kGuard) + " language 'fra'");
    EXPECT_EQ(popupText, testshard::HelpTextFor(kGuard));
    EXPECT_TRUE(popupUnderPointer);
    // Its edges and its text reach the screen through its chat widgets.
    EXPECT_GT(edgePixels, (popupRect.right - popupRect.left) / 2) << "no top edge drawn";
    EXPECT_GT(textPixels, 20) << "no text drawn in the text box";
    EXPECT_TRUE(keptWhileDragged);
    EXPECT_EQ(movedX, 30);
    EXPECT_EQ(movedY, 20);
}

}  // namespace
