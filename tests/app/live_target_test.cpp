// The server's choices in the running client: the whole program starts on a generated install
// (SDL's dummy video driver) against the loopback test shard, logs in through the window
// procedure, and answers what the shard asks: a target by clicking an item and another by
// Escape, a UTF-16 prompt, both pickers, a number query, a hue, and the context menu of the
// shard's guard (its short form, the "more" button, then a row of the full form). The shard
// logs every answer decoded; the test reads its log.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "chat/input_window.h"
#include "app/app.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/draw_item.h"
#include "graphics/picking.h"
#include "graphics/skip_draw_handler.h"
#include "gumps/gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/hue_gump.h"
#include "gumps/picker_gumps.h"
#include "gumps/popup_menu.h"
#include "app/handlers/target_handlers.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/running_client.h"
#include "testshard/shard_choices.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint32_t kItem = 0x40000101;
constexpr uint32_t kGuard = 0x00002002;

using testshard::Choice;

struct Point {
    int32_t x = -1, y = -1;
    bool valid() const { return x >= 0; }
};

// A window point where the world picks the object (searched over its drawn rectangle).
Point PointOnObject(CObj* object) {
    const ScreenRect r = object->ScreenRectOf();
    for (int32_t y = r.top + (r.bottom - r.top) / 3; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            if (PickObjectAtScreenPoint(x, y, PickLand::Ignore) == object)
                return Point{x + GameAreaOffsetX(), y + GameAreaOffsetY()};
    return {};
}

// The centre of a gump, or of a point inside it, in window coordinates.
Point ScreenOf(CGump* g, int32_t gx, int32_t gy) {
    int32_t sx = gx, sy = gy;
    g->GumpToScreenCoords(sx, sy);
    return Point{sx, sy};
}
Point CentreOf(CGump* g) { return ScreenOf(g, g->width / 2, g->height / 2); }

// The gumps are drawn over the world for the presentation only (what lies under them is put
// back afterwards): a shot of them is taken as the frame goes to the window.
struct PresentedShot {
    ScreenRect part{};
    bool wanted = false;
    std::vector<uint8_t> rgb;
};
PresentedShot g_shot;

void CapturePresented(const ScreenRect&) {
    if (g_shot.wanted) {
        g_shot.rgb = qxgfxtest::CaptureRgb(g_shot.part);
        g_shot.wanted = false;
    }
    ::PresentBackBuffer();
}

template <class T>
T* Find(const char* nameTag) {
    return static_cast<T*>(CGumpManager::FindGumpByName(nameTag));
}

class LiveTarget : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        o.contextMenus = true;
        StartShard(o, 120000);
    }

    // The note of the shard's first logged message whose note starts with `prefix`, or empty.
    std::string ShardNote(const std::string& prefix) const {
        for (const auto& m : shard->Log())
            if (m.note.rfind(prefix, 0) == 0) return m.note;
        return {};
    }
    size_t ShardNotes(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& m : shard->Log()) n += m.note.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(LiveTarget, TheRunningClientAnswersTheShardsChoices) {
    qxtest::DummySdlVideo video;
    qxtest::LoginChoices choices;
    bool timedOut = false;
    int pass = 0;
    int step = 0;
    int waitFrom = 0;
    std::deque<std::function<void()>> actions;  // one per pass
    std::string itemNote;
    std::vector<uint8_t> shortMenuShot;
    ScreenRect shortMenuRect{};
    int32_t shortRows = -1, fullRows = -1;
    bool moreShown = false;
    uint16_t pickedHue = 0;

    auto click = [&](Point p) {
        actions.push_back([p] { qxp::TranslateMouseMove(p.x, p.y); });
        actions.push_back([p] { qxp::TranslateMouseButton(qxp::MouseButton::Left, true, p.x, p.y); });
        actions.push_back([p] { qxp::TranslateMouseButton(qxp::MouseButton::Left, false, p.x, p.y); });
    };
    auto next = [&] {
        ++step;
        waitFrom = pass;
    };
    auto quit = [&](int code) {
        step = 1000;
        qxp::PostQuitMessage(code);
    };

    g_shot = PresentedShot{};
    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        BackBufferPresentHook() = &CapturePresented;
        if (!actions.empty()) {
            actions.front()();
            actions.pop_front();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the shard's answers
        switch (step) {
        case 0:  // log in
            if (pass < 5) return;
            qxtest::TypeAccountAndPassword("tester", "secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            next();
            return;
        case 1:
            if (choices.Drive()) return;
            if (!CApp::state().inWorld || !CObjectManager::FindObject(kItem) || !CObjectManager::FindObject(kGuard))
                return;
            if (pass < waitFrom + 10) return;  // a few frames drawn: the world can be picked
            shard->RequestChoice(Choice::Target);
            next();
            return;
        case 2: {  // a target: click the item
            if (!CApp::IsTargeting()) return;
            CDynamicObj* item = CObjectManager::FindObject(kItem);
            const Point p = PointOnObject(item);
            if (!p.valid()) return quit(2);
            char note[96];
            std::snprintf(note, sizeof note, "target object 0x%X at %d,%d,%d graphic 0x%X", kItem, item->x, item->y,
                          item->z, item->graphic);
            itemNote = note;
            click(p);
            next();
            return;
        }
        case 3:
            if (ShardNotes("target object") == 0) return;
            shard->RequestChoice(Choice::Target);
            next();
            return;
        case 4:  // a second target: Escape
            if (!CApp::IsTargeting()) return;
            qxtest::PostKey(qxp::VK_ESCAPE, 0x1B);
            next();
            return;
        case 5:
            if (ShardNotes("target cancel") == 0) return;
            shard->RequestChoice(Choice::UnicodePrompt);
            next();
            return;
        case 6:  // the prompt
            if (!TextPrompt().pending) return;
            // Typed into the chat input line: Enter answers the prompt instead of speaking.
            qxtest::Type("Rex");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            next();
            return;
        case 7:
            if (ShardNotes("uprompt") == 0) return;
            shard->RequestChoice(Choice::StringPicker);
            next();
            return;
        case 8: {  // the string picker: the second box, then OK
            auto* picker = Find<CStringPickerGump>("stringpicker gump");
            if (!picker) return;
            if (picker->boxes.size() != 3 || CGumpManager::GetModalGump() != picker) return quit(8);
            click(CentreOf(picker->boxes[1]));
            click(ScreenOf(picker, 160 + 20, picker->height - 44 + 10));
            next();
            return;
        }
        case 9:
            if (ShardNotes("picker 0x7C01") == 0) return;
            shard->RequestChoice(Choice::ObjectPicker);
            next();
            return;
        case 10: {  // the object picker: a double press on its third picture
            auto* picker = Find<CObjPickerGump>("objpicker gump");
            if (!picker) return;
            int32_t at = CObjPickerGump::kStripLeft;
            for (int i = 0; i < 2; ++i) {
                const RleImage* image = GetArtImage(0x4000 + picker->graphics[size_t(i)]);
                at += image ? image->Width() : 0;
            }
            const Point p = ScreenOf(picker, at + 3, CObjPickerGump::kStripBottom - 3);
            actions.push_back([p] { qxp::TranslateMouseMove(p.x, p.y); });
            actions.push_back([p] {
                qxp::TranslateMouseButton(qxp::MouseButton::Left, true, p.x, p.y);
                qxp::TranslateMouseButton(qxp::MouseButton::Left, false, p.x, p.y);
                qxp::TranslateMouseButton(qxp::MouseButton::Left, true, p.x, p.y);
                qxp::TranslateMouseButton(qxp::MouseButton::Left, false, p.x, p.y);
            });
            next();
            return;
        }
        case 11:
            if (ShardNotes("picker 0x7C02") == 0) return;
            shard->RequestChoice(Choice::Query);
            next();
            return;
        case 12:  // the query: 42 and Enter
            if (!Find<CStringQueryGump>("Stringquery gump")) return;
            qxtest::Type("42");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            next();
            return;
        case 13:
            if (ShardNotes("query") == 0) return;
            shard->RequestChoice(Choice::Hue);
            next();
            return;
        case 14: {  // the hue picker: row 1, column 2, then OK
            auto* hue = Find<CHueGump>("hue gump");
            if (!hue) return;
            pickedHue = hue->HueAt(CHueGump::kGridLeft + 2 * 8 + 4, CHueGump::kGridTop + 8 + 4);
            click(ScreenOf(hue, CHueGump::kGridLeft + 2 * 8 + 4, CHueGump::kGridTop + 8 + 4));
            click(ScreenOf(hue, 208 + 20, 138 + 12));
            next();
            return;
        }
        case 15: {  // the guard's context menu
            if (ShardNotes("hue") == 0) return;
            const Point p = PointOnObject(CObjectManager::FindObject(kGuard));
            if (!p.valid()) return quit(15);
            click(p);
            next();
            return;
        }
        case 16: {
            CPopupMenuMgr* menu = PopupMenuData().menu;
            if (!IsPopupMenuOpen() || !menu) return;
            if (pass < waitFrom + 6) return;  // drawn a few times
            shortRows = menu->rowCount;
            moreShown = menu->moreButton;
            int32_t sx = 0, sy = 0;
            menu->GumpToScreenCoords(sx, sy);
            shortMenuRect = ScreenRect{sx, sy, sx + menu->width, sy + menu->height};
            if (shortMenuShot.empty()) {
                if (!g_shot.rgb.empty()) {
                    shortMenuShot = g_shot.rgb;
                } else if (!g_shot.wanted) {
                    g_shot.part = shortMenuRect;
                    g_shot.wanted = true;
                }
                return;
            }
            if (!menu->firstChild) return quit(16);
            click(CentreOf(menu->firstChild));  // "more"
            next();
            return;
        }
        case 17: {
            CPopupMenuMgr* menu = PopupMenuData().menu;
            if (!menu || menu->mode != PopupMenuMode::Full) return;
            fullRows = menu->rowCount;
            // The fifth row of the full menu: "Sell", tag 5.
            click(ScreenOf(menu, CPopupMenuMgr::kMargin + 4,
                           CPopupMenuMgr::kMargin + 4 * menu->rowHeight + menu->rowHeight / 2));
            next();
            return;
        }
        case 18:
            if (ShardNotes("menu choice") == 0) return;
            quit(0);
            return;
        default: return;
        }
    });

    EXPECT_FALSE(timedOut) << "stopped at step " << step;
    EXPECT_EQ(exitCode, 0) << "stopped at step " << step;

    EXPECT_EQ(ShardNote("target object"), itemNote + " id 0x7A12");
    EXPECT_EQ(ShardNote("target cancel"), "target cancel id 0x7A12");
    EXPECT_EQ(ShardNote("uprompt"), "uprompt 0x40000101 id 0xBEF0 type 1 text 'Rex'");
    EXPECT_EQ(ShardNote("picker 0x7C01"), "picker 0x7C01 menu 7 index 2 graphic 0x31 hue 0");
    EXPECT_EQ(ShardNote("picker 0x7C02"), "picker 0x7C02 menu 8 index 3 graphic 0x30 hue 33");
    EXPECT_EQ(ShardNote("query"), "query 0xAB01 id 42 button 1 length 3 text '42'");
    EXPECT_EQ(pickedHue, (1 * 20 + 2) * 5 + 1 + 2);
    EXPECT_EQ(ShardNote("hue"), "hue 0x9501 word 0xE77 hue " + std::to_string(pickedHue));
    EXPECT_EQ(ShardNote("menu request"), "menu request 0x2002");
    EXPECT_EQ(ShardNotes("menu request"), 1u) << "the more button reopens without asking again";
    EXPECT_EQ(ShardNote("menu choice"), "menu choice 0x2002 tag 5");
    EXPECT_EQ(shortRows, 4);
    EXPECT_TRUE(moreShown);
    EXPECT_EQ(fullRows, 6);
    ASSERT_FALSE(shortMenuShot.empty());
    qxgfxtest::ExpectGoldenRgb("live_popup_menu.png", shortMenuRect.Width(), shortMenuRect.Height(), shortMenuShot);
}

}  // namespace
