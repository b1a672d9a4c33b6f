// The radar (turning, blinking, colour finishing, rebuild rules, the size swap) and the tips
// window (lines, the "Don't show again" box saved on close, notices).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/control_fixture.h"
#include "core/config.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_tables.h"
#include "support/window_as.h"
#include "world/light.h"
#include "graphics/pixel_format.h"
#include "windows/desktop_layout.h"
#include "gumps/gump_buttons.h"
#include "gumps/radar_gump.h"
#include "gumps/tips_gump.h"
#include "app/handlers/map_tips_handlers.h"
#include "app/handlers/window_open_handlers.h"
#include "core/file_manager.h"
#include "mkdata/window_art.h"
#include "support/fake_clock.h"
#include "world/map_manager.h"
#include "support/temp_install.h"
#include "platform/window.h"

using gumptest::ControlLayer;

namespace {

// The radar reads its colours from the install: a colour file of `colourBytes` bytes (the
// generated one, cut short when fewer; none at all for 0).
struct RadarLayer {
    qxtest::TempInstall install;
    ControlLayer controls;
    explicit RadarLayer(size_t colourBytes = 131072) {
        std::vector<uint8_t> colours = mkdata::MakeRadarColours();
        colours.resize(std::min(colours.size(), colourBytes));
        if (colourBytes > 0) install.write("radarcol.mul", colours);
        FileManager::startup();
        gumptest::MakeBackBuffer(800, 600, 0);
    }
    ~RadarLayer() {
        CRadarGump::CloseOpen();
        FileManager::shutdown();
    }
};

CRadarGump* OpenRadar(int32_t id = CRadarGump::kSmallArt) {
    CGump* g = CGumpManager::OpenGump(nullptr, id, nullptr, false, false);
    return g != nullptr && g->IsRadarGump() ? qxtest::WindowAs<CRadarGump>(g) : nullptr;
}

}  // namespace

TEST(RadarGump, TurnOnATinyArt) {
    RadarLayer layer;
    // A 6 x 6 frame whose every pixel is window: the map is 3 x 3.
    layer.controls.PutArt(60000, 6, 6, 0x0421);
    auto* r = new CRadarGump(0, 0, 60000);
    CGumpManager::AddGump(r, nullptr, 1);
    ASSERT_EQ(r->MapColumns(), 3);
    ASSERT_EQ(r->MapRows(), 3);
    std::vector<uint16_t>& map = r->MutableMapImage();
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) map[size_t(j * 3 + i)] = uint16_t(0x100 + j * 16 + i);
    r->TurnMap();
    // s0 = 2. Pass 2m starts at (2 - m, m), pass 2m + 1 at (2 - m, m + 1); cell k goes k
    // steps down and right; cell 0 is never drawn.
    const uint16_t K = r->KeyColour();
    const uint16_t expect[6][6] = {
        {K, K, K, K, K, K},
        {K, K, K, 0x101, K, K},
        {K, K, 0x111, 0x101, 0x102, K},
        {K, 0x121, 0x111, 0x112, 0x102, K},
        {K, 0x121, 0x122, 0x112, K, K},
        {K, K, 0x122, K, K, K},
    };
    const uint16_t* px = r->TurnedPixels();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            if (x == 3 && y == 3) continue;  // the blinking player
            EXPECT_EQ(px[y * 6 + x], expect[y][x]) << x << "," << y;
        }
    // The player's pixel lit at once, then back after five more ticks.
    const uint16_t white = PixelFormat::Is565() ? 0xffff : 0x7fff;
    EXPECT_EQ(px[3 * 6 + 3], white);
    for (int i = 0; i < 5; ++i) r->BlinkPlayer();
    EXPECT_EQ(px[3 * 6 + 3], expect[3][3]);
    for (int i = 0; i < 4; ++i) r->BlinkPlayer();
    EXPECT_EQ(px[3 * 6 + 3], expect[3][3]);
    r->BlinkPlayer();
    EXPECT_EQ(px[3 * 6 + 3], white);
}

TEST(RadarGump, ColourFileMissingOrShortLeavesDefinedColours) {
    const std::vector<uint8_t> full = mkdata::MakeRadarColours();
    const auto word = [&](size_t i) { return uint16_t(full[i * 2] | (full[i * 2 + 1] << 8)); };
    struct Case {
        size_t bytes;
        int32_t firstMissing;  // entries from here on are 0
    };
    const Case cases[] = {{131072, 65536}, {1001, 500}, {0, 0}};
    for (const Case& c : cases) {
        RadarLayer layer(c.bytes);
        CRadarGump* r = OpenRadar();
        ASSERT_NE(r, nullptr);
        for (int32_t i : {0, 1, 499, 500, 0x4000, 0xffff})
            EXPECT_EQ(r->ColourEntry(i), i < c.firstMissing ? word(size_t(i)) : 0) << c.bytes << " " << i;
        for (uint16_t p : r->MapImage()) EXPECT_NE(p, 0);
    }
}

// The colour table is read once per file-manager start: a radar opened again reads nothing
// (the file changed under it is not seen), a restart of the manager reads the file again.
TEST(RadarGump, ColoursAreReadOncePerFileManagerStart) {
    RadarLayer layer;
    const std::vector<uint8_t> full = mkdata::MakeRadarColours();
    const auto word = [&](size_t i) { return uint16_t(full[i * 2] | (full[i * 2 + 1] << 8)); };
    CRadarGump* r = OpenRadar();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->ColourEntry(7), word(7));
    CRadarGump::CloseOpen();
    std::vector<uint8_t> other(131072, 0);
    other[7 * 2] = 0x34;
    other[7 * 2 + 1] = 0x12;
    layer.install.write("radarcol.mul", other);
    r = OpenRadar();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ColourEntry(7), word(7));
    EXPECT_EQ(r->ColourEntry(0x4000), word(0x4000));
    CRadarGump::CloseOpen();
    FileManager::shutdown();
    FileManager::startup();
    r = OpenRadar();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ColourEntry(7), 0x1234);
    EXPECT_EQ(r->ColourEntry(0x4000), 0);
    // Two radars open one after the other share the table they read.
    auto* second = new CRadarGump(0, 0, CRadarGump::kSmallArt);
    CGumpManager::AddGump(second, nullptr, 1);
    EXPECT_EQ(second->ColourEntry(7), 0x1234);
}

TEST(RadarGump, ColourFinishing) {
    struct Case {
        uint16_t in;
        int32_t light;
        uint16_t out;
    };
    const Case cases[] = {
        {0x0000, 0, 0x0001},  // never transparent
        {0x7fff, 0, uint16_t(GraphicManager::RGBToPixel(243, 243, 243) | 1)},
        {0x7c00, 16, uint16_t((15 << 10) | 1)},  // half the red at light level 16
        {0x03e0, 0, 0x03e1},
    };
    for (const Case& c : cases) EXPECT_EQ(CRadarGump::FinishColour(c.in, c.light), c.out) << c.in;
}

TEST(RadarGump, RebuildsOnlyOnChangeAndAtMostTwiceASecond) {
    RadarLayer layer;
    qxtest::FakeClock clock(1000);
    CRadarGump* r = OpenRadar();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->BuildCount(), 1);
    clock.advance(600);
    r->Update();
    r->Rebuild();
    EXPECT_EQ(r->BuildCount(), 1) << "nothing changed";
    LightMap::SetOverallLevel(9);
    r->Rebuild();
    EXPECT_EQ(r->BuildCount(), 2);
    LightMap::SetOverallLevel(10);
    clock.advance(100);
    r->Rebuild();
    EXPECT_EQ(r->BuildCount(), 2) << "inside the interval the change waits";
    clock.advance(400);
    r->Update();
    EXPECT_EQ(r->BuildCount(), 3);
    LightMap::SetOverallLevel(0);
}

TEST(RadarGump, DoubleClickSwapsTheSizeInPlace) {
    RadarLayer layer;
    CRadarGump* small = OpenRadar();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->ArtId(), CRadarGump::kSmallArt);
    small->MoveTo(40, 30, true, false);
    small->OnLButtonDown(60, 60);
    small->OnLButtonUp(60, 60);
    small->OnLButtonDown(60, 60);
    small->OnLButtonUp(60, 60);
    CRadarGump* large = CRadarGump::Open();
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->ArtId(), CRadarGump::kLargeArt);
    EXPECT_EQ(large->x, 40);
    EXPECT_EQ(large->y, 30);
    CRadarGump* back = OpenRadar(CRadarGump::kLargeArt);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ArtId(), CRadarGump::kSmallArt);
    // Only one radar at a time.
    int n = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) n += g->IsRadarGump() ? 1 : 0;
    EXPECT_EQ(n, 1);
}

TEST(RadarGump, DragKeepsSomeOfItOnScreen) {
    RadarLayer layer;
    CRadarGump* r = OpenRadar();
    ASSERT_NE(r, nullptr);
    r->OnLButtonDown(10, 10);
    r->HandleMouseDrag(-5000, -5000);
    EXPECT_EQ(r->x, 160 - r->width);
    EXPECT_EQ(r->y, 160 - r->height);
    r->HandleMouseDrag(5000, 5000);
    EXPECT_EQ(r->x + r->width, 800 - 160 + r->width);
    EXPECT_EQ(r->y, 600 - 160);
    r->OnLButtonUp(0, 0);
}

// ---------------------------------------------------------------------------------------------
// Tips

namespace {

// Closing a tip saves ShowTips into the install's settings file.
struct TipsLayer {
    qxtest::TempInstall install;
    ControlLayer controls;
    TipsLayer() {
        FileManager::startup();
        gumptest::MakeBackBuffer(800, 600, 0);
        ResetConfigValues();
    }
    ~TipsLayer() {
        ResetConfigValues();
        FileManager::shutdown();
    }
    std::string Settings() const {
        std::ifstream in(install.path() / kMainConfigFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

}  // namespace

TEST(TipsText, SplitsAtReturnsAndWraps) {
    TipsLayer layer;
    char lines[CTipsGump::kMaxLines][CTipsGump::kLineBytes];
    EXPECT_EQ(SplitTipText("x", 1, 214, lines, CTipsGump::kMaxLines), 0) << "fewer than 2 characters";
    const char two[] = "first\rsecond";
    // Lines given uncleared come back whole: their text, then zeros to the end of the line.
    std::memset(lines, 0x55, sizeof lines);
    ASSERT_EQ(SplitTipText(two, std::strlen(two), 214, lines, CTipsGump::kMaxLines), 2);
    EXPECT_STREQ(lines[0], "first");
    EXPECT_STREQ(lines[1], "second");
    for (int line = 0; line < 2; ++line)
        for (size_t at = std::strlen(lines[line]); at < sizeof lines[line]; ++at)
            ASSERT_EQ(lines[line][at], 0) << line << " " << at;
    EXPECT_EQ(lines[2][0], 0x55) << "lines past the text are not touched";
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "word ";
    const int32_t n = SplitTipText(longText.c_str(), longText.size(), 214, lines, CTipsGump::kMaxLines);
    EXPECT_GT(n, 1);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_LE(FontManager::GetStringWidth(CTipsGump::kFont, int32_t(std::strlen(lines[i])), lines[i]), 214) << i;
        EXPECT_NE(lines[i][0], ' ') << "the blank at a break is dropped";
    }
    // A text that would wrap past the store keeps the first 100 lines.
    std::string many;
    for (int i = 0; i < 150; ++i) many += "l\r";
    EXPECT_EQ(SplitTipText(many.c_str(), many.size(), 214, lines, CTipsGump::kMaxLines), CTipsGump::kMaxLines);
    // A run of text with no blank is cut into pieces that fit, never into nothing.
    const std::string solid(300, 'W');
    const int32_t pieces = SplitTipText(solid.c_str(), solid.size(), 214, lines, CTipsGump::kMaxLines);
    size_t total = 0;
    for (int32_t i = 0; i < pieces; ++i) total += std::strlen(lines[i]);
    EXPECT_EQ(total, solid.size());
}

TEST(TipsGump, CheckedBoxSavesShowTipsOffAndNoticesLeaveItAlone) {
    TipsLayer layer;
    char lines[2][CTipsGump::kLineBytes] = {"A tip.", "Second line."};
    auto* tip = new CTipsGump(200, 100, 2, lines, true);
    CGumpManager::AddGump(tip, nullptr, 1);
    ASSERT_NE(tip->DontShowBox(), nullptr);
    EXPECT_FALSE(tip->DontShowBox()->checked);
    tip->DontShowBox()->checked = true;
    delete tip;
    EXPECT_EQ(Config().showTips, 0);
    EXPECT_NE(layer.Settings().find("ShowTips=no"), std::string::npos) << layer.Settings();

    auto* notice = new CTipsGump(200, 100, 2, lines, false);
    CGumpManager::AddGump(notice, nullptr, 1);
    EXPECT_EQ(notice->DontShowBox(), nullptr);
    EXPECT_EQ(notice->x, 20);
    EXPECT_EQ(notice->y, 20);
    Config().showTips = 1;
    delete notice;
    EXPECT_EQ(Config().showTips, 1);

    // With ShowTips off the box starts checked; unchecking it turns the tips back on.
    Config().showTips = 0;
    auto* again = new CTipsGump(200, 100, 2, lines, true);
    CGumpManager::AddGump(again, nullptr, 1);
    EXPECT_TRUE(again->DontShowBox()->checked);
    again->DontShowBox()->checked = false;
    delete again;
    EXPECT_EQ(Config().showTips, 1);
}

// A tip closed with its box as the settings had it changes no setting: the file is left as it
// is (not rewritten, not made), whichever way the box was left. A box the user turned saves.
TEST(TipsGump, ClosingWithTheBoxAsTheSettingsHadItWritesNothing) {
    TipsLayer layer;
    char lines[1][CTipsGump::kLineBytes] = {"A tip."};
    const std::filesystem::path file = layer.install.path() / kMainConfigFile;
    auto closeTip = [&](bool turnBoxTo) {
        auto* tip = new CTipsGump(200, 100, 1, lines, true);
        CGumpManager::AddGump(tip, nullptr, 1);
        ASSERT_NE(tip->DontShowBox(), nullptr);
        tip->DontShowBox()->checked = turnBoxTo;
        delete tip;
    };
    // No settings file and the tips on (the default): closing untouched makes none.
    closeTip(false);
    EXPECT_EQ(Config().showTips, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    // Checked, then opened again with the tips off and closed checked: written once.
    closeTip(true);
    EXPECT_EQ(Config().showTips, 0);
    EXPECT_EQ(layer.Settings(), "ShowTips=no\r\n");
    struct stat written {};
    ASSERT_EQ(::stat(file.c_str(), &written), 0);
    closeTip(true);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, written.st_ino) << "rewritten (a save writes a new file and renames it)";
    EXPECT_EQ(layer.Settings(), "ShowTips=no\r\n");
    // Unchecked: the tips come back on, and the file says so.
    closeTip(false);
    EXPECT_EQ(Config().showTips, 1);
    EXPECT_EQ(layer.Settings(), "ShowTips=yes\r\n");
}

TEST(TipsGump, ColumnAndThumbScrollByLines) {
    TipsLayer layer;
    char lines[60][CTipsGump::kLineBytes] = {};
    for (int i = 0; i < 60; ++i) std::snprintf(lines[i], sizeof lines[i], "tip line %d", i);
    auto* tip = new CTipsGump(200, 100, 60, lines, true);
    CGumpManager::AddGump(tip, nullptr, 1);
    CThumbGump* thumb = tip->Thumb();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(tip->FirstLine(), 0);
    const int32_t range = thumb->trackEndY - thumb->trackStartY;
    tip->HandleThumbMove(range, range, thumb);
    EXPECT_EQ(tip->FirstLine(), 59);
    tip->HandleThumbMove(range / 2, range, thumb);
    EXPECT_EQ(tip->FirstLine(), range / 2 * 60 / range);
    tip->HandleThumbMove(0, range, thumb);
    // A click low in the column moves ten lines on.
    tip->OnLButtonDown(tip->width - 30, tip->AreaBottom());
    tip->OnLButtonUp(tip->width - 30, tip->AreaBottom());
    EXPECT_EQ(tip->FirstLine(), 10);
    delete tip;
}

// ---------------------------------------------------------------------------------------------
// The server's messages

namespace {

std::vector<uint8_t> TipsMessage(uint8_t kind, uint32_t number, const std::string& text, int32_t lengthDelta = 0) {
    const uint16_t n = uint16_t(int32_t(text.size()) + lengthDelta);
    const uint8_t head[] = {0xA6,
                            0,
                            0,
                            kind,
                            uint8_t(number >> 24),
                            uint8_t(number >> 16),
                            uint8_t(number >> 8),
                            uint8_t(number),
                            uint8_t(n >> 8),
                            uint8_t(n)};
    std::vector<uint8_t> m(sizeof head + text.size());
    std::copy(std::begin(head), std::end(head), m.begin());
    std::copy(text.begin(), text.end(), m.begin() + sizeof head);
    // In memory the length word of a variable message is in host order.
    const uint16_t total = uint16_t(m.size());
    std::memcpy(&m[1], &total, 2);
    return m;
}

CTipsGump* OpenTips() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (std::string(g->nameTag) == "tips gump") return qxtest::WindowAs<CTipsGump>(g);
    return nullptr;
}

}  // namespace

TEST(TipsMessage, KindsAndMalformedTexts) {
    TipsLayer layer;
    HandleTips(TipsMessage(0, 7, "Walk with the right button.\rRun by holding it far out.").data());
    CTipsGump* tip = OpenTips();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->IsTip());
    EXPECT_EQ(std::make_pair(tip->x, tip->y), std::make_pair(200, 100));
    ASSERT_GE(tip->LineCount(), 2);
    EXPECT_STREQ(tip->Line(0), "Walk with the right button.");
    EXPECT_EQ(Config().lastTip, 7);
    EXPECT_NE(layer.Settings().find("LastTip=7"), std::string::npos);
    delete tip;
    // A version notice opens nothing.
    HandleTips(TipsMessage(1, 42, "ignored").data());
    EXPECT_EQ(OpenTips(), nullptr);
    EXPECT_EQ(Config().currentVer, 42);
    // Any other kind is a notice.
    HandleTips(TipsMessage(3, 1, "The shard restarts soon.").data());
    ASSERT_NE(OpenTips(), nullptr);
    EXPECT_FALSE(OpenTips()->IsTip());
    delete OpenTips();
    // A length word past the message drops it.
    HandleTips(TipsMessage(0, 9, "short", 50).data());
    EXPECT_EQ(OpenTips(), nullptr);
    EXPECT_EQ(Config().lastTip, 7);
}

TEST(TipsMessage, WithTheDefaultDesktopInALargeWindowATipThatCannotStandBesideTheGameAreaOpensInsideIt) {
    TipsLayer layer;
    // A window of 800 x 600 on the null video driver.
    ASSERT_TRUE(qxp::StartVideo("null"));
    ASSERT_TRUE(qxp::CreateWindow("Tessaly", 800, 600));
    DesktopLayout::Get().defaultDesktop = true;
    HandleTips(TipsMessage(0, 7, "Walk with the right button.").data());
    CTipsGump* tip = OpenTips();
    ASSERT_NE(tip, nullptr);
    // The strip under the 640 x 480 picture is lower than the tip and the one beside it
    // narrower: the tip stands wholly inside the picture rather than across its edge.
    const int32_t gx = GameAreaOffsetX(), gy = GameAreaOffsetY();
    const int32_t gw = GraphicManager::GetScreenWidth(), gh = GraphicManager::GetScreenHeight();
    ASSERT_GT(WindowHeight() - (gy + gh), 0);
    ASSERT_LT(WindowHeight() - (gy + gh), tip->height);
    EXPECT_GE(tip->x, gx);
    EXPECT_GE(tip->y, gy);
    EXPECT_LE(tip->x + tip->width, gx + gw);
    EXPECT_LE(tip->y + tip->height, gy + gh);
    EXPECT_EQ(std::make_pair(tip->normalX, tip->normalY), std::make_pair(tip->x, tip->y));
    delete tip;
    DesktopLayout::Get().defaultDesktop = false;
    qxp::DestroyWindow();
    qxp::StopVideo();
}

TEST(TipsGump, KeepsAPlaceInsideTheGameAreaAndPullsAStraddlingOneInside) {
    TipsLayer layer;
    char lines[1][CTipsGump::kLineBytes] = {"A tip."};
    const int32_t gx = GameAreaOffsetX(), gy = GameAreaOffsetY();
    const int32_t gw = GraphicManager::GetScreenWidth(), gh = GraphicManager::GetScreenHeight();
    struct Case {
        const char* what;
        int32_t x, y;
        bool kept;
    };
    auto* tip = new CTipsGump(0, 0, 1, lines, true);
    CGumpManager::AddGump(tip, nullptr, 1);
    const Case cases[] = {
        {"inside", gx + 10, gy + 10, true},
        {"across the right edge", gx + gw - tip->width / 2, gy + 20, false},
        {"across the bottom edge", gx + 20, gy + gh - 40, false},
        {"off the window", -30, -30, false},
    };
    for (const Case& c : cases) {
        tip->x = c.x;
        tip->y = c.y;
        tip->KeepInsideGameArea();
        if (c.kept) {
            EXPECT_EQ(std::make_pair(tip->x, tip->y), std::make_pair(c.x, c.y)) << c.what;
        }
        EXPECT_GE(tip->x, gx) << c.what;
        EXPECT_GE(tip->y, gy) << c.what;
        EXPECT_LE(tip->x + tip->width, gx + gw) << c.what;
        EXPECT_LE(tip->y + tip->height, gy + gh) << c.what;
    }
    delete tip;
}

TEST(TipsMessage, ATipArrivingWhileATipIsOpenShowsInThatWindowAndANoticeOpensItsOwn) {
    TipsLayer layer;
    HandleTips(TipsMessage(0, 7, "Walk with the right button.").data());
    CTipsGump* tip = OpenTips();
    ASSERT_NE(tip, nullptr);
    tip->MoveTo(120, 40, true, true);
    const int32_t x = tip->x, y = tip->y;
    HandleTips(TipsMessage(0, 8, "Open doors with a double click.").data());
    int32_t tips = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        tips += std::string(g->nameTag) == "tips gump" ? 1 : 0;
    EXPECT_EQ(tips, 1) << "the next tip pages the open window";
    EXPECT_EQ(CTipsGump::OpenTip(), tip);
    EXPECT_STREQ(tip->Line(0), "Open doors with a double click.");
    EXPECT_EQ(tip->LineCount(), 1);
    EXPECT_EQ(tip->FirstLine(), 0);
    EXPECT_EQ(std::make_pair(tip->x, tip->y), std::make_pair(x, y)) << "where the reader put it";
    EXPECT_EQ(Config().lastTip, 8);
    HandleTips(TipsMessage(3, 1, "The shard restarts soon.").data());
    CTipsGump* notice = OpenTips();
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice, tip);
    EXPECT_FALSE(notice->IsTip());
    EXPECT_EQ(CTipsGump::OpenTip(), tip) << "a notice is not where tips page";
    delete notice;
    delete tip;
}

TEST(RadarMessage, OpenGumpOpensWithOneAndClosesWithZero) {
    RadarLayer layer;
    auto message = [](uint32_t serial, uint16_t id) {
        return std::vector<uint8_t>{0x24,
                                    uint8_t(serial >> 24),
                                    uint8_t(serial >> 16),
                                    uint8_t(serial >> 8),
                                    uint8_t(serial),
                                    uint8_t(id >> 8),
                                    uint8_t(id)};
    };
    HandleOpenContainer(message(1, 5011).data());
    ASSERT_NE(CRadarGump::Open(), nullptr);
    EXPECT_EQ(CRadarGump::Open()->ArtId(), CRadarGump::kLargeArt);
    HandleOpenContainer(message(5, 5010).data());
    EXPECT_NE(CRadarGump::Open(), nullptr) << "other serials do nothing";
    HandleOpenContainer(message(0, 5011).data());
    EXPECT_EQ(CRadarGump::Open(), nullptr);
}

TEST(RadarGump, WrapsAroundTheFacetOnlyInsideTheWrapWidth) {
    RadarLayer layer;
    gumptest::ScopedPlayer player;
    MapManager::startup();
    struct Case {
        int32_t px, py;
        int32_t keyColumnsFrom, keyColumnsTo;  // map columns that show the key colour
    };
    // The small radar is 68 columns wide: its left column is player x - 34.
    const Case cases[] = {
        {5130, 100, 0, 24},   // beyond the wrap width: x below 5120 is not land
        {10, 10, 0, 0},       // inside: the columns left of x 0 wrap to the far side
        {6130, 100, 48, 68},  // beyond: x at or past the map width (6144) neither
    };
    for (const Case& c : cases) {
        player->x = int16_t(c.px);
        player->y = int16_t(c.py);
        CRadarGump::CloseOpen();
        CRadarGump* r = OpenRadar();
        ASSERT_NE(r, nullptr);
        const int32_t W = r->MapColumns();
        for (int32_t i = 0; i < W; ++i) {
            const bool key = r->MapImage()[size_t(5 * W + i)] == r->KeyColour();
            EXPECT_EQ(key, i >= c.keyColumnsFrom && i < c.keyColumnsTo) << c.px << " column " << i;
        }
    }
    CRadarGump::CloseOpen();
    MapManager::shutdown();
}
