// The journal, the radar, the course map, the tips and the minimised windows as the running
// client shows them: the whole program starts on a generated install (SDL's dummy video driver),
// logs in to the loopback test shard through the window procedure and is driven by mouse and
// keys; everything is read back through the real windows, the managers and the shard's log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "chat/text_manager.h"
#include "app/app.h"
#include "core/config.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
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
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/running_client.h"
#include "testshard/shard_maps_tips.h"
#include "testshard/shard_world.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// The last presented frame.
struct Presented {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    size_t count = 0;
};
Presented g_presented;

void CapturePresented(const ScreenRect&) {
    BackBuffer& bb = TheBackBuffer();
    g_presented.width = bb.Width();
    g_presented.height = bb.Height();
    g_presented.pixels.resize(size_t(bb.Width()) * size_t(bb.Height()));
    for (int32_t y = 0; y < bb.Height(); ++y)
        for (int32_t x = 0; x < bb.Width(); ++x)
            g_presented.pixels[size_t(y) * size_t(bb.Width()) + size_t(x)] = *bb.PixelAt(x, y);
    ++g_presented.count;
    ::PresentBackBuffer();
}

std::vector<uint8_t> PresentedRgb(const ScreenRect& r) {
    std::vector<uint8_t> rgb;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint16_t p = g_presented.pixels[size_t(y) * size_t(g_presented.width) + size_t(x)];
            rgb.push_back(uint8_t(((p >> 10) & 31) << 3));
            rgb.push_back(uint8_t(((p >> 5) & 31) << 3));
            rgb.push_back(uint8_t((p & 31) << 3));
        }
    return rgb;
}

ScreenRect ScreenRectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    const int32_t w = g->minimized ? g->minimizedWidth : g->width;
    const int32_t h = g->minimized ? g->minimizedHeight : g->height;
    return ScreenRect{sx, sy, sx + w, sy + h}.Intersect(ScreenRect{0, 0, g_presented.width, g_presented.height});
}

void Click(int32_t x, int32_t y) {
    qxp::TranslateMouseMove(x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, true, x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, false, x, y);
}

void ClickIn(CGump* g, int32_t lx, int32_t ly) {
    int32_t sx = lx, sy = ly;
    g->GumpToScreenCoords(sx, sy);
    Click(sx, sy);
}

void ClickCentre(CGump* g) { ClickIn(g, g->width / 2, g->height / 2); }

void RightClickIn(CGump* g, int32_t lx, int32_t ly) {
    int32_t sx = lx, sy = ly;
    g->GumpToScreenCoords(sx, sy);
    qxp::TranslateMouseMove(sx, sy);
    qxp::TranslateMouseButton(qxp::MouseButton::Right, true, sx, sy);
    qxp::TranslateMouseButton(qxp::MouseButton::Right, false, sx, sy);
}

void Say(const char* text) {
    for (const char* c = text; *c; ++c) qxp::PostMessage(qxp::WM_CHAR, static_cast<unsigned char>(*c), 1);
    qxtest::PostKey(qxp::VK_RETURN, u'\r');
}

// The menu bar's buttons in the order they were added.
std::vector<CGump*> BarButtons() {
    std::vector<CGump*> out;
    if (CMenuBarGump* bar = CMenuBarGump::Current())
        for (CGump* c = bar->firstChild; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump()) out.insert(out.begin(), c);
    return out;
}

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && (c->artId == art || static_cast<CButtonGump*>(c)->pressedArt == art))
            return static_cast<CButtonGump*>(c);
    return nullptr;
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return static_cast<CPaperdollGump*>(g);
    return nullptr;
}

CTipsGump* OpenTips() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (std::string(g->nameTag) == "tips gump") return static_cast<CTipsGump*>(g);
    return nullptr;
}

// A window point on an opaque pixel of an item lying in the world.
bool ItemPoint(uint32_t serial, int32_t& x, int32_t& y) {
    const CDynamicObj* o = CObjectManager::FindObject(serial);
    if (o == nullptr || o->detached) return false;
    const ScreenRect r = o->ScreenRectOf();
    const RleImage* art = GetArtImage(0x4000 + o->graphic);
    if (art == nullptr || r.right <= r.left) return false;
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
    int64_t sum = 0;
    for (const JournalLine* l = t->TopLine(); l != nullptr; l = l->next) sum += t->LineHeight(l);
    return sum - t->HiddenPart();
}
bool AtLatest(const CTextGump* t) {
    return t->TopLine() != nullptr && ShownToNewest(t) == t->AreaBottom() - t->AreaTop() - 3;
}

// A run of steps, one per main-loop pass until it says it is done; a step that waits on the
// shard sleeps a little (a network wait on loopback).
class Script {
public:
    using Step = std::function<bool()>;
    void Add(const char* name, Step step) { steps_.push_back({name, std::move(step)}); }
    // Runs the current step; true once all are done.
    bool Pass() {
        if (at_ >= steps_.size()) return true;
        if (steps_[at_].step())
            ++at_;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return at_ >= steps_.size();
    }
    const char* Where() const { return at_ < steps_.size() ? steps_[at_].name : "done"; }

private:
    struct Named {
        const char* name;
        Step step;
    };
    std::vector<Named> steps_;
    size_t at_ = 0;
};

class LiveWindows : public qxtest::ClientOnShard {
protected:
    void Start(bool tips, bool courseMap, bool minimisableBackpack = false) {
        testshard::ShardOptions o = TesterShard();
        o.tips = tips;
        o.courseMap = courseMap;
        o.minimisableBackpack = minimisableBackpack;
        StartShard(o, 90000);
    }
    bool ShardNoted(uint8_t id, const std::string& start) const {
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.game && m.id == id && m.note.rfind(start, 0) == 0) return true;
        return false;
    }
    // Logs in, then runs the script; fails the test where it stopped.
    void Run(Script& script) {
        qxtest::DummySdlVideo video;
        qxtest::LoginChoices choices;
        int pass = 0;
        bool inWorld = false, timedOut = false;
        size_t settle = 0;
        const int exitCode = RunProgram(kLimit, timedOut, [&] {
            ++pass;
            BackBufferPresentHook() = &CapturePresented;
            if (pass == 5) {
                qxtest::TypeAccountAndPassword("tester", "secret");
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                return;
            }
            if (pass < 5) return;
            if (!inWorld) {
                if (choices.Drive()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (!CApp::state().inWorld || CMenuBarGump::Current() == nullptr ||
                    CObjectManager::GetPlayer() == nullptr)
                    return;
                inWorld = true;
                settle = g_presented.count;
                return;
            }
            if (g_presented.count < settle + 3) return;
            if (script.Pass()) qxp::PostQuitMessage(0);
        });
        EXPECT_FALSE(timedOut) << "stopped at: " << script.Where();
        EXPECT_EQ(exitCode, 0);
    }
};

// Waits `frames` presented frames.
Script::Step Frames(size_t frames) {
    auto from = std::make_shared<size_t>(SIZE_MAX);
    return [from, frames] {
        if (*from == SIZE_MAX) *from = g_presented.count;
        return g_presented.count >= *from + frames;
    };
}

}  // namespace

TEST_F(LiveWindows, ThePaperdollsJournalButtonOpensTheJournalWhichFollowsAndHolds) {
    Start(false, false);
    if (HasFatalFailure()) return;
    Script s;
    CTextGump* journal = nullptr;
    const JournalLine* heldTop = nullptr;
    int32_t heldHidden = -1;
    bool followedChatter = false, heldAfterMore = false, lockedByArrow = false, backAtLatest = false;
    std::vector<uint8_t> shot;
    ScreenRect shotRect{};
    auto newestHas = [](const char* text) {
        const JournalLine* l = TextManager::Newest();
        return l != nullptr && (l->text.find(text) != std::string::npos ||
                                std::string(l->wide.begin(), l->wide.end()).find(text) != std::string::npos);
    };
    s.Add("open paperdoll", [] {
        auto buttons = BarButtons();
        if (buttons.size() < 2) return false;
        ClickCentre(buttons[1]);
        return true;
    });
    s.Add("journal button", [] {
        CPaperdollGump* doll = PlayerPaperdoll();
        CButtonGump* b = doll != nullptr ? ChildButtonWithArt(doll, 2012) : nullptr;
        if (b == nullptr) return false;
        ClickCentre(b);
        return true;
    });
    s.Add("journal opens", [&] {
        journal = CTextGump::Open();
        if (journal == nullptr) return false;
        // Clear of the menu bar, the paperdoll and the system lines at the top left.
        journal->MoveTo(WindowWidth() - journal->width, WindowHeight() - journal->height, true, true);
        journal->BringToFront(false);
        return true;
    });
    s.Add("chatter", [] {
        Say("chatter");
        return true;
    });
    s.Add("chatter arrives", [&] {
        if (!newestHas("line 14")) return false;
        followedChatter = AtLatest(journal) && !journal->FollowLocked();
        return true;
    });
    s.Add("scroll back", [&] {
        CButtonGump* up = ChildButtonWithArt(journal, CScrollPaperGump::kScrollUpArt);
        if (up == nullptr) return false;
        for (int i = 0; i < 3; ++i) ClickCentre(up);
        return true;
    });
    s.Add("held", [&] {
        if (!journal->FollowLocked()) return false;
        lockedByArrow = !AtLatest(journal);
        heldTop = journal->TopLine();
        heldHidden = journal->HiddenPart();
        Say("chatter");
        return true;
    });
    s.Add("more chatter", [&] {
        int n = 0;
        for (const JournalLine* l = TextManager::Newest(); l != nullptr && n < 40; l = l->prev, ++n)
            if (l->text.find("line 14") != std::string::npos && l != TextManager::Newest()) break;
        if (!newestHas("line 14") || n >= 40 || n < 5) return false;
        heldAfterMore = journal->TopLine() == heldTop && journal->HiddenPart() == heldHidden;
        qxp::TranslateMouseMove(700, 500);
        return true;
    });
    s.Add("settle", Frames(4));
    s.Add("shot", [&] {
        shotRect = ScreenRectOf(journal);
        shot = PresentedRgb(shotRect);
        return true;
    });
    s.Add("release lock", [&] {
        CButtonGump* lock = ChildButtonWithArt(journal, CTextGump::kLockArt);
        if (lock == nullptr) return false;
        ClickCentre(lock);
        return true;
    });
    s.Add("at latest", [&] {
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
    if (!shot.empty()) qxgfxtest::ExpectGoldenRgb("live_journal.png", shotRect.Width(), shotRect.Height(), shot);
}

TEST_F(LiveWindows, TheRadarShowsTheTownAndFollowsTheWalkingPlayer) {
    Start(false, false);
    if (HasFatalFailure()) return;
    Script s;
    CRadarGump* radar = nullptr;
    int32_t buildsOpen = -1, buildsStanding = -1, buildsWalked = -1;
    int32_t walkedX = -1, startX = -1;
    std::vector<uint8_t> shot;
    ScreenRect shotRect{};
    const int32_t pointerX = 320 + 100, pointerY = 240 + 100;
    s.Add("radar button", [] {
        auto buttons = BarButtons();
        if (buttons.empty()) return false;
        ClickCentre(buttons[0]);
        return true;
    });
    s.Add("radar opens", [&] {
        radar = CRadarGump::Open();
        if (radar == nullptr) return false;
        // Away from the game area's middle, where the walking pointer goes.
        radar->MoveTo(WindowWidth() - radar->width, WindowHeight() - radar->height, true, true);
        qxp::TranslateMouseMove(5, WindowHeight() - 5);
        buildsOpen = radar->BuildCount();
        startX = CObjectManager::GetPlayer()->x;
        return true;
    });
    s.Add("stand", Frames(30));
    s.Add("shot", [&] {
        buildsStanding = radar->BuildCount();
        shotRect = ScreenRectOf(radar);
        shot = PresentedRgb(shotRect);
        // The player's pixel blinks: it is left out of the comparison.
        const size_t centre = (size_t(radar->height / 2) * size_t(shotRect.Width()) + size_t(radar->width / 2)) * 3;
        if (centre + 2 < shot.size()) shot[centre] = shot[centre + 1] = shot[centre + 2] = 0;
        qxp::TranslateMouseMove(pointerX, pointerY);
        qxp::TranslateMouseButton(qxp::MouseButton::Right, true, pointerX, pointerY);
        return true;
    });
    s.Add("walk", [&] {
        qxp::TranslateMouseMove(pointerX, pointerY);
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        if (player->x < startX + 3) return false;
        qxp::TranslateMouseButton(qxp::MouseButton::Right, false, pointerX, pointerY);
        walkedX = player->x;
        return true;
    });
    s.Add("rebuild", Frames(20));
    s.Add("walked", [&] {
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

TEST_F(LiveWindows, TheMapItemOpensACourseMapAndTheShardGrantsEditing) {
    Start(false, true);
    if (HasFatalFailure()) return;
    Script s;
    CCourseGump* course = nullptr;
    int32_t mx = 0, my = 0;
    bool editing = false, pinAdded = false, endedOnClose = false;
    s.Add("find map", [&] {
        if (!ItemPoint(testshard::kCourseMapSerial, mx, my)) return false;
        Click(mx, my);
        return true;
    });
    s.Add("double click", [&] {
        Click(mx, my);
        return true;
    });
    s.Add("course map opens", [&] {
        CDynamicObj* o = CObjectManager::FindObject(testshard::kCourseMapSerial);
        if (o == nullptr || !o->IsMap()) return false;
        CGump* g = static_cast<CMapObj*>(o)->mapGump;
        if (g == nullptr || !g->IsCourseGump()) return false;
        course = static_cast<CCourseGump*>(g);
        course->MoveTo(150, 120, true, true);
        return true;
    });
    s.Add("edit", [&] {
        if (course->EditButton() == nullptr) return false;
        ClickCentre(course->EditButton());
        return true;
    });
    s.Add("granted", [&] {
        if (!course->EditMode()) return false;
        editing = true;
        ClickIn(course, 60, 70);
        return true;
    });
    s.Add("pin", [&] {
        if (!ShardNoted(0x56, "map plot 1 pin 0 at 36,39")) return false;
        pinAdded = course->Pins().size() == 1;
        RightClickIn(course, 30, 50);
        return true;
    });
    s.Add("closed", [&] {
        if (!ShardNoted(0x56, "map plot 6")) return false;
        int sixes = 0;
        for (const testshard::LoggedMessage& m : shard->Log())
            sixes += m.id == 0x56 && m.note.rfind("map plot 6", 0) == 0;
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

TEST_F(LiveWindows, TheLoginTipShowsAndClosingItCheckedSavesShowTipsNo) {
    Start(true, false);
    if (HasFatalFailure()) return;
    Script s;
    CTipsGump* tip = nullptr;
    bool boxChecked = false;
    s.Add("tip shows", [&] {
        tip = OpenTips();
        if (tip == nullptr || tip->DontShowBox() == nullptr) return false;
        tip->BringToFront(false);
        return true;
    });
    s.Add("check", [&] {
        ClickIn(tip->DontShowBox(), 5, 5);
        return true;
    });
    s.Add("checked", [&] {
        if (tip->DontShowBox() == nullptr || !tip->DontShowBox()->checked) return false;
        boxChecked = true;
        RightClickIn(tip, tip->width / 2, tip->AreaTop() + 10);
        return true;
    });
    s.Add("closed", [] { return OpenTips() == nullptr; });
    Run(s);
    EXPECT_NE(tip, nullptr) << "the shard's answer to the login's tip request shows";
    EXPECT_TRUE(ShardNoted(0xA7, "tip request"));
    EXPECT_TRUE(boxChecked);
    EXPECT_EQ(Config().showTips, 0);
    EXPECT_EQ(Config().lastTip, 1);
    bool saved = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install.path())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cfg") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        saved = saved || text.find("ShowTips=no") != std::string::npos;
    }
    EXPECT_TRUE(saved) << "ShowTips is saved as \"no\"";
}

TEST_F(LiveWindows, AutoArrangedBackpackAndPaperdollMinimiseIntoTheFirstSlots) {
    Start(false, false, true);
    if (HasFatalFailure()) return;
    Script s;
    CContainerGump* pack = nullptr;
    CPaperdollGump* doll = nullptr;
    int32_t packX = -1, packY = -1, dollX = -1, dollY = -1;
    const bool arranged = Options().autoArrangeMinimized != 0;
    s.Add("open paperdoll and backpack", [] {
        auto buttons = BarButtons();
        if (buttons.size() < 3) return false;
        ClickCentre(buttons[1]);
        ClickCentre(buttons[2]);
        return true;
    });
    s.Add("both open", [&] {
        doll = PlayerPaperdoll();
        pack = ContainerGumpOf(CObjectManager::FindObject(testshard::ShardWorld::kBackpack));
        if (doll == nullptr || pack == nullptr) return false;
        doll->MoveTo(40, 60, true, true);
        pack->MoveTo(360, 120, true, true);
        return true;
    });
    s.Add("minimise backpack", [&] {
        pack->BringToFront(false);
        ClickIn(pack, 110, 170);
        return true;
    });
    s.Add("backpack small", [&] {
        if (!pack->minimized) return false;
        packX = pack->x;
        packY = pack->y;
        doll->BringToFront(false);
        ClickIn(doll, 230, 265);
        return true;
    });
    s.Add("paperdoll small", [&] {
        if (!doll->minimized) return false;
        dollX = doll->x;
        dollY = doll->y;
        return true;
    });
    Run(s);
    EXPECT_TRUE(arranged);
    EXPECT_EQ(packX, 16);
    EXPECT_EQ(packY, 16);
    EXPECT_EQ(dollX, 16);
    EXPECT_EQ(dollY, 80);
}
