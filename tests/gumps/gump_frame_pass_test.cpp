// The per-frame gump pass over a world image: the back buffer holds the clean world again
// after every presented frame, whatever the gumps did; the menu bar and the tooltip; and a
// golden image of a message box with buttons and a text field.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/control_fixture.h"
#include "app/app.h"
#include "core/option_tables.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_input.h"
#include "gumps/gump_menubar.h"
#include "gumps/gump_simple.h"
#include "support/fake_clock.h"
#include "graphics/display.h"
#include "support/window_as.h"

namespace {

using gumptest::ControlLayer;

// A world-like picture: grass with a dirt road, water and a stone wall, as the window shows it,
// in the back buffer's storage as the world composition would leave it.
void PaintWorld(int32_t w, int32_t h, int32_t ringOffset) {
    BackBuffer& bb = TheBackBuffer();
    ASSERT_TRUE(bb.Create(w, h));
    bb.SetRingOffset(ringOffset);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t n = (x * 7 + y * 13 + (x * y) % 5) % 4;
            uint16_t c = uint16_t((3 + n / 2) << 10 | (12 + n) << 5 | 3);                                  // grass
            if (std::abs((x - y / 2) % 97) < 9) c = uint16_t((17 + n / 2) << 10 | (13 + n / 2) << 5 | 8);  // road
            if ((x - 250) * (x - 250) / 4 + (y - 30) * (y - 30) < 900) c = uint16_t(3 << 10 | (8 + n / 2) << 5 | 22);
            if (y > 150 && y < 162 && x > 20 && x < 120) c = uint16_t((14 + n) << 10 | (14 + n) << 5 | (15 + n));
            *bb.WindowPixelAt(x, y) = c;
        }
}

std::vector<uint16_t> Storage() {
    BackBuffer& bb = TheBackBuffer();
    return std::vector<uint16_t>(bb.Pixels(), bb.Pixels() + bb.PixelCount());
}

std::vector<uint16_t> WindowPixels() {
    BackBuffer& bb = TheBackBuffer();
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < bb.Height(); ++y)
        for (int32_t x = 0; x < bb.Width(); ++x) out.push_back(*bb.WindowPixelAt(x, y));
    return out;
}

struct FramePassTest : ::testing::Test {
    ControlLayer layer;
    int presented = 0;
    std::vector<uint16_t> frame;
    void SetUp() override {
        BackBufferPresentHook() = [this](const ScreenRect& r) {
            ++presented;
            EXPECT_EQ(r.left, 0);
            EXPECT_EQ(r.top, 0);
            frame = WindowPixels();
        };
    }
    void Frame() { CGumpManager::DrawAllGumps(TheBackBuffer().Bounds(), true); }
};

TEST_F(FramePassTest, WorldImageStaysCleanWhileGumpsMoveAndClose) {
    PaintWorld(320, 200, 320 * 77 + 123);  // the wrap point lies inside the window
    const std::vector<uint16_t> world = Storage();
    auto* picture = new CDumbGump(20, 100, nullptr, 60, 80, 0, nullptr, 2600);
    CGumpManager::AddGump(picture, nullptr, 1);
    CGump* box = CGumpManager::MessageBox("Hello there", nullptr, false, false, true);
    box->x = 150;
    box->y = 60;
    Frame();
    EXPECT_EQ(presented, 1) << "one presentation however the rectangle was cut";
    EXPECT_NE(frame, WindowPixels()) << "the gumps were in the presented frame";
    EXPECT_EQ(Storage(), world);
    picture->MoveBy(90, -70, true, false);
    box->MoveBy(-100, 50, true, true);
    Frame();
    EXPECT_EQ(Storage(), world);
    delete picture;
    Frame();
    EXPECT_EQ(Storage(), world);
    CloseWaitingGump(box);
    Frame();
    EXPECT_EQ(Storage(), world);
    EXPECT_EQ(frame, WindowPixels()) << "nothing left on screen";
    EXPECT_EQ(CGumpManager::GetSaveRecordCount(), 0);
}

TEST_F(FramePassTest, ChildrenReachingPastTheirWindowLeaveTheWorldCleanToo) {
    PaintWorld(320, 200, 0);
    const std::vector<uint16_t> world = Storage();
    // A box whose button hangs below it, and a mark on the button sticking out to the right.
    CGump* box = gumptest::AddTestGump(50, 50, 60, 30, nullptr, 0x7C1F);
    CGump* button = gumptest::AddTestGump(10, 20, 20, 25, box, 0x7C1F);
    gumptest::AddTestGump(15, 5, 30, 8, button, 0x7C1F);
    Frame();
    BackBuffer& bb = TheBackBuffer();
    ASSERT_EQ(frame[size_t(50 + 20 + 22) * size_t(bb.Width()) + 50 + 10 + 5], 0x7C1F)
        << "the button below the box was drawn";
    ASSERT_EQ(frame[size_t(50 + 20 + 5 + 2) * size_t(bb.Width()) + 50 + 10 + 15 + 28], 0x7C1F) << "the mark was drawn";
    EXPECT_EQ(Storage(), world);
    delete box;
    Frame();
    EXPECT_EQ(Storage(), world);
    EXPECT_EQ(frame, WindowPixels()) << "nothing left on screen";
}

TEST_F(FramePassTest, MenuBarComesGoesAndReturnsInFront) {
    PaintWorld(640, 480, 0);
    CApp::session().inWorld = true;
    Options().disableMenubar = 0;
    gumptest::AddTestGump(0, 0, 50, 50);
    Frame();
    ASSERT_NE(CMenuBarGump::Current(), nullptr);
    EXPECT_EQ(CGumpManager::GetFrontGump(), CMenuBarGump::Current());
    EXPECT_NE(MenuBarHelpButton, nullptr);
    EXPECT_EQ(CMenuBarGump::Current()->width, 610);
    gumptest::AddTestGump(0, 0, 50, 50);
    Frame();
    EXPECT_EQ(CGumpManager::GetFrontGump(), CMenuBarGump::Current()) << "kept in front";
    CMenuBarGump::Current()->OnRButtonUp(3, 3);
    EXPECT_EQ(CMenuBarGump::Current(), nullptr);
    Frame();
    ASSERT_NE(CMenuBarGump::Current(), nullptr);
    EXPECT_TRUE(CMenuBarGump::Current()->expand->checked);
    Options().disableMenubar = 1;
    Frame();
    EXPECT_EQ(CMenuBarGump::Current(), nullptr);
    EXPECT_EQ(MenuBarHelpButton, nullptr);
}

class TipGump : public gumptest::TestGump {
public:
    using TestGump::TestGump;
    void GetTooltipText(CWideString& out, int32_t, int32_t) override { out = CWideString(u"A tip"); }
};

TEST_F(FramePassTest, TooltipOpensBesideThePointerAfterTheDelay) {
    qxtest::FakeClock clock;
    PaintWorld(640, 480, 0);
    auto* g = new TipGump(0, 0, 640, 480, 0x0001);
    CGumpManager::AddGump(g, nullptr, 1);
    struct Case {
        int32_t px;
        bool left;
    };
    for (const Case& c : {Case{321, true}, Case{320, false}}) {
        MouseManager::SetPosition(c.px, 100);
        Frame();  // first sight of the text
        clock.advance(1001);
        Frame();
        int32_t cw = 0, ch = 0;
        MouseManager::GetCursorSize(cw, ch);
        // The tooltip's face is its background art (one colour in the install): look for it
        // beside the pointer in the presented frame. It lies over a window (the gump fills the
        // screen), so its ground is whole there, not half see-through.
        const int32_t probeX = c.left ? c.px - 10 : c.px + cw + 3;
        int32_t face = 0;
        for (int32_t k = 0; k < 8; ++k) face += frame[size_t(105) * 640 + size_t(probeX + k)] == 0x1469 ? 1 : 0;
        EXPECT_EQ(face, 8) << c.px;
        ASSERT_NE(CGumpManager::GetFrontGump(), nullptr);
        EXPECT_TRUE(CGumpManager::GetFrontGump()->IsTooltipGump()) << "a window in front while the pointer rests";
        Options().useToolTips = 1;
        // Another gump under the pointer restarts the wait.
        MouseManager::SetPosition(5, 5);
        Frame();
    }
    g->nameTag = "tutorial gump";
    MouseManager::SetPosition(321, 100);
    Frame();
    clock.advance(1001);
    Frame();
    EXPECT_NE(frame[size_t(105) * 640 + 318], 0x0842) << "never over a tutorial gump";
}

TEST_F(FramePassTest, GoldenMessageBoxWithButtonsAndATextField) {
    SetGameAreaOffset(160 - 320, 100 - 240);  // the box centres on (320, 240) of the game area
    PaintWorld(320, 200, 0);
    auto* box = qxtest::WindowAs<CWaitingGump>(
        CGumpManager::MessageBox("Name your new character:", nullptr, true, false, true));
    auto* field = new CFramedInputControlGump(40, 76, box, 216, 24, kInputText, 20, 1, 0, true, false, false);
    CGumpManager::AddGump(field, box, 1);
    CGumpManager::SetFocus(field);
    for (char ch : std::string("Avenel")) field->HandleKey(uint8_t(ch));
    auto* cancel = new CButtonGump(44, 108, box, kPushButton, 0, nullptr, 1150, 1152, false);
    CGumpManager::AddGump(cancel, box, 1);
    box->button->x = 190;
    Frame();
    ASSERT_EQ(frame.size(), size_t(320 * 200));

    const std::string path = std::string(QX_TEST_DATA_DIR) + "/golden/message_box.png";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::vector<uint8_t> png = gumptest::EncodePng(320, 200, frame);
        std::ofstream out(path, std::ios::binary);
        ASSERT_TRUE(out) << "cannot write " << path;
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        std::printf("wrote the golden image %s; look at it before keeping it\n", path.c_str());
        return;
    }
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    std::vector<uint16_t> golden;
    ASSERT_TRUE(gumptest::DecodePng(png, w, h, golden));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);
    size_t differing = 0;
    for (size_t i = 0; i < golden.size(); ++i) differing += golden[i] != frame[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "the frame differs from " << path;
}

}  // namespace
