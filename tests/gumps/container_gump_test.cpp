// Container windows, the paperdoll, the dragged item and the amount gump on the real object
// manager and gump layer, with the install's own art served from memory and the sound manager on
// the manual-step device: where drops land (clamping, piles, containers), the drag threshold, the
// click timing, the amount art and typing, the ground drop rules, the cascade of window
// positions, the open-gump message, what goes when an object goes, the windows' sounds, the
// context-menu rule of a single click, the paperdoll's gem labels and taking clothes off.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "support/objmgr_fixture.h"
#include "audio/sound_manager.h"
#include "app/app.h"
#include "core/config.h"
#include "core/option_tables.h"
#include "graphics/skip_draw_handler.h"
#include "support/window_as.h"
#include "windows/desktop_layout.h"
#include "gumps/container_gump.h"
#include "gumps/bark_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/text_manager.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"
#include "gumps/movement_client.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/popup_menu.h"
#include "gumps/upper_windows.h"
#include "gumps/feature_flags.h"
#include "gumps/window_handles.h"
#include "mkdata/audio_writers.h"
#include "mkdata/container_art_ids.h"
#include "mkdata/graphics_encode.h"
#include "net/message_length_table.h"
#include "app/handlers/window_open_handlers.h"
#include "net/world_object_messages.h"
#include "app/handlers/world_object_handlers.h"
#include "support/fake_clock.h"
#include "support/report_capture.h"
#include "support/window_art.h"
#include "world/map_manager.h"
#include "world/tile_data.h"
#include "world/targeting.h"

namespace {

using namespace objmgrtest;
namespace ca = mkdata::container;

constexpr uint16_t kWide = 0x0e10;    // an 80 x 70 block, wider than some item areas
constexpr uint16_t kSmallBox = 2711;  // a container whose window (kind 77) has a 64 x 56 item area

// Every sound id has a short sample: which sound a window asked for shows in the slot it took.
const uint8_t* AnySound(int, int32_t* length) {
    // The record is built on the first call and kept in a static, so the pointer handed out stays
    // valid for as long as the sound manager may read from it. The asked-for id is ignored: any
    // sound gets the same 2000 samples.
    static const std::vector<uint8_t> record = mkdata::SoundRecord("test", std::vector<int16_t>(2000, 300));
    *length = static_cast<int32_t>(record.size());
    return record.data();
}

// Whether a slot of the sound manager holds the sound (nothing refills the slots here, so a
// sound stays until the sound manager stops).
bool SoundPlaying(int32_t id) {
    // A null slot and a freed slot are both passed over, so a sound id left behind in a free
    // stream does not count as playing. The id is cast to unsigned to compare like with like.
    for (int i = 0; i < SoundManager::kSlotCount; ++i)
        if (const CStreamBuf* s = SoundManager::Slot(i); s && !s->IsFree() && s->soundId == uint32_t(id)) return true;
    return false;
}

// Fixture for the window tests. It puts item art, tile records, default options and a manual sound
// device on top of ObjMgrTest, and offers short ways to open a window, fill it, hold an item and
// read back the drop message. What it changes outside itself (environment variable, sample source,
// options, feature flags, popup data) is global, so TearDown has to undo it for the next test.
class Inventory : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        // The art is built after the base fixture is up and released after the base fixture has
        // gone down. The two extra pictures give the tests one item too big for a small window and
        // one container with a small window.
        art.emplace(qxtest::WindowArtRequest{.installItemArt = true, .unicodeFaces = 0});
        art->PutItem(kWide, 80, 70, 0x4210);
        art->PutItem(kSmallBox, 30, 30, 0x2108);
        using worldtest::ObjectWorld;
        ObjectWorld::Item(ca::kItemWoodenChest, kTileContainer, 4);
        ObjectWorld::Item(ca::kItemBackpack, kTileContainer, 2);
        ObjectWorld::Item(kSmallBox, kTileContainer, 2);
        // Three graphics in a row are registered because a pile of coins is drawn with one of
        // three pictures, the base graphic, the next or the one after, depending on the amount.
        for (int g = 0; g < 3; ++g) ObjectWorld::Item(ca::kItemGoldCoin + g, kTileStackable, 1);
        ObjectWorld::Item(kWide, 0, 2);
        ResetOptionValues();
        PopupMenuData() = PopupMenuDataRecord{};
        // The variable and the sample source must be in place before RestartSound, which brings
        // the sound manager and its device up.
        setenv("QX_AUDIO", "manual", 1);
        SoundManager::SetSampleSource(&AnySound);
        RestartSound();
    }
    // Targeting is reset first because a test may have left a receiver installed. The sound
    // manager is shut down before its sample source is taken away, so it is never running without
    // one here.
    void TearDown() override {
        Targeting::Reset();
        ObjMgrTest::TearDown();
        art.reset();
        SoundManager::shutdown();
        SoundManager::SetSampleSource(nullptr);
        unsetenv("QX_AUDIO");
        PopupMenuData() = PopupMenuDataRecord{};
        ResetFeatureFlags();
        ResetOptionValues();
    }

    // The sound manager started afresh on the manual device, every slot free.
    void RestartSound() {
        SoundManager::shutdown();
        SoundManager::startup();
        SoundManager::InitDirectSound();
        // A failed ASSERT returns only from this helper. The calling test is marked as failed but
        // carries on after the call.
        ASSERT_TRUE(SoundManager::IsDeviceOpen());
    }

    // A container on the ground next to the player, with its window open.
    CContainerGump* OpenChest(uint32_t serial = 0x40000100, uint16_t graphic = ca::kItemWoodenChest) {
        Item(serial, graphic, kCentre + 1, kCentre);
        // The window kind comes from the graphic, so the caller chooses the window by choosing the
        // container's graphic: the backpack gives kind 60, the wooden chest 73 and the small box
        // 77.
        CGump* g = CGumpManager::OpenGump(CObjectManager::FindObject(serial), GetContainerGumpId(graphic), nullptr,
                                          true, false);
        // The type is checked before the cast. Null means that no window opened or that it was not
        // a container window, which is why callers assert on the result before using it.
        return g && g->IsContainerGump() ? qxtest::WindowAs<CContainerGump>(g) : nullptr;
    }
    // Adds an item to a container through the object manager. If the container's window is open,
    // the position may be clamped into the item area, so the returned object's x and y can differ
    // from the ones passed in.
    CObj* Put(uint32_t serial, uint16_t graphic, int16_t x, int16_t y, uint32_t container, uint16_t amount = 1,
              uint16_t hue = 0) {
        return CObjectManager::AddToContainer(serial, graphic, 0, amount, x, y, container, hue);
    }
    // Picks a world item up whole, so the drag gump holds it.
    void Hold(uint32_t serial, uint16_t graphic, uint16_t amount = 1, uint16_t hue = 0) {
        Item(serial, graphic, kCentre, kCentre + 1, 0, amount, hue);
        // Passing the whole amount picks the item up at once, whereas an amount of 0 on a pile
        // opens the amount gump first. The pick-up message this sends is cleared on the next line,
        // so a test sees only what its own steps send.
        CObjectManager::GetObject(CObjectManager::FindObject(serial), amount);
        sent.clear();
    }
    // Finds the newest drop message (id 0x08), or null if none was sent. The pointer leads into
    // the sent list and is good only until that list is cleared or grows.
    const std::vector<uint8_t>* LastDrop() const {
        // Searched from the back, so messages sent after the drop do not hide it and an older drop
        // is not returned in its place.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (!it->empty() && (*it)[0] == 0x08) return &*it;
        return nullptr;
    }

    // Time stands still unless a test advances it, so the double-click tests decide exactly
    // whether a second press falls inside the limit.
    qxtest::FakeClock clock{10'000};
    std::optional<qxtest::WindowArt> art;
};

// Checks the position DropItem sends for a free spot: the point less half the picture, then
// clamped so the whole picture stays in the area. For (180, 100) and a 40 x 30 picture that is
// 160, 85; 160 is beyond 186 - 40, so x becomes 146.
TEST_F(Inventory, ADropOnAnEmptySpotIsCentredOnThePointAndKeptInTheItemArea) {
    // A backpack window (kind 60: items within 44, 65 .. 186, 159) and a 40 x 30 chest in hand.
    CContainerGump* window = OpenChest(0x40000100, ca::kItemBackpack);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->artId, 60);
    // One Hold serves all the cases below: DropItem sends its message but leaves the item in hand,
    // so it can be dropped again at the next point.
    Hold(0x40000200, ca::kItemWoodenChest);
    ASSERT_NE(CDragGump::Current(), nullptr);
    ASSERT_EQ(CDragGump::Current()->width, 40);
    ASSERT_EQ(CDragGump::Current()->height, 30);
    struct Case {
        int32_t x, y;
        uint16_t wantX, wantY;
    };
    const Case cases[] = {
        {100, 100, 80, 85},   // centred on the point
        {180, 100, 146, 85},  // the right edge: 186 - 40
        {10, 10, 44, 65},     // never left of or above the area
        {100, 158, 80, 129},  // the bottom: 159 - 30
        {300, 300, 146, 129},
    };
    // The last two cases also show that the axes are clamped separately: at (100, 158) x stays 80
    // while y, 158 - 15 = 143, is cut to 129, and at (300, 300) both are cut.
    for (const Case& c : cases) {
        sent.clear();
        ASSERT_TRUE(window->DropItem(c.x, c.y));
        const std::vector<uint8_t>* drop = LastDrop();
        ASSERT_NE(drop, nullptr);
        // The layout is the id, four bytes of serial, x at 5, y at 7, one byte at 9 and the
        // container's serial at 10, big-endian: 1 + 4 + 2 + 2 + 1 + 4 = 14 bytes.
        ASSERT_EQ(drop->size(), 14u);
        EXPECT_EQ(Be32(*drop, 1), 0x40000200u);
        EXPECT_EQ(Be16(*drop, 5), c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(Be16(*drop, 7), c.wantY) << c.x << "," << c.y;
        EXPECT_EQ((*drop)[9], 0);
        EXPECT_EQ(Be32(*drop, 10), 0x40000100u);
    }
}

// A drop on an item in the window has three outcomes: join a matching pile, go into a container
// item, or land in the window's own container. The serial at offset 10 of the message tells which
// one was chosen, and the coordinates follow from it.
TEST_F(Inventory, PilesAndContainersInAWindowTakeTheDrop) {
    CContainerGump* window = OpenChest();
    ASSERT_NE(window, nullptr);
    Put(0x40000101, ca::kItemGoldCoin, 40, 120, 0x40000100, 50);       // gold, unhued
    Put(0x40000102, ca::kItemGoldCoin, 100, 120, 0x40000100, 50, 33);  // gold of another hue
    Put(0x40000103, ca::kItemBackpack, 40, 150, 0x40000100);           // a backpack (kind 60)
    Put(0x40000104, kSmallBox, 130, 140, 0x40000100);                  // a box with a small window
    Hold(0x40000200, ca::kItemGoldCoin, 10);
    // Finds the first window point, row by row, where the hit test returns the item, so the test
    // does not depend on the shape of its picture. It gives (-1, -1) if the item shows nowhere,
    // which the ASSERT_GE checks below catch.
    auto pointOf = [&](uint32_t serial) {
        CObj* o = CObjectManager::FindObject(serial);
        for (int32_t y = 0; y < window->height; ++y)
            for (int32_t x = 0; x < window->width; ++x)
                if (window->ItemAt(x, y) == o) return std::pair<int32_t, int32_t>{x, y};
        return std::pair<int32_t, int32_t>{-1, -1};
    };
    // onto is the item under the pointer and wantContainer is the serial the message must name.
    // When the two are equal the item takes the drop itself; otherwise the drop goes to the chest.
    struct Case {
        const char* what;
        uint32_t onto;
        uint32_t wantContainer;
        bool samePlace;  // the pile's own place, else 0xFFFF or the point
    };
    const Case cases[] = {
        {"a pile of the same gold joins it", 0x40000101, 0x40000101, true},
        {"a pile of another hue: into the chest at the point", 0x40000102, 0x40000100, false},
        {"a container item: into it", 0x40000103, 0x40000103, false},
    };
    for (const Case& c : cases) {
        sent.clear();
        const auto [px, py] = pointOf(c.onto);
        ASSERT_GE(px, 0) << c.what;
        ASSERT_TRUE(window->DropItem(px, py)) << c.what;
        const std::vector<uint8_t>* drop = LastDrop();
        ASSERT_NE(drop, nullptr) << c.what;
        EXPECT_EQ(Be32(*drop, 10), c.wantContainer) << c.what;
        CObj* target = CObjectManager::FindObject(c.onto);
        // A joined pile gets its own x and y back. A container item gets 0xFFFF for both, which
        // leaves the place inside it open. A drop into the chest carries a real position, so there
        // only the absence of 0xFFFF is checked.
        if (c.samePlace) {
            EXPECT_EQ(Be16(*drop, 5), target->x) << c.what;
            EXPECT_EQ(Be16(*drop, 7), target->y) << c.what;
        } else if (c.wantContainer == c.onto) {
            EXPECT_EQ(Be16(*drop, 5), 0xffff) << c.what;
            EXPECT_EQ(Be16(*drop, 7), 0xffff) << c.what;
        } else {
            EXPECT_NE(Be16(*drop, 5), 0xffff) << c.what;
        }
    }

    // A held item larger than the small box's item area is refused there: nothing is sent.
    CDragGump::DeleteCurrent();
    CObjectManager::ClearDragState();
    Hold(0x40000201, kWide);
    const auto [bx, by] = pointOf(0x40000104);
    ASSERT_GE(bx, 0);
    // The block is 80 x 70 and the box's area 64 x 56, so it fits in neither direction. DropItem
    // reports this by returning false, and the item must not be sent to the surrounding chest
    // instead.
    EXPECT_FALSE(window->DropItem(bx, by));
    EXPECT_EQ(LastDrop(), nullptr);
}

// The drag threshold lies between 4 and 5 pixels. Below it a press is still a possible click; from
// 5 pixels on it becomes a pick-up of the item under the press point.
TEST_F(Inventory, AFourPixelMoveNeitherPicksUpNorMovesTheWindowAFivePixelMovePicksUp) {
    CContainerGump* window = OpenChest();
    ASSERT_NE(window, nullptr);
    CObj* shirt = Put(0x40000101, ca::kItemShirt, 60, 120, 0x40000100);
    ASSERT_NE(shirt, nullptr);
    // The point lies 10 pixels in from the shirt's corner at (60, 120), inside its 26 x 24
    // picture, so the press hits the shirt and not the window's background.
    const int32_t px = 70, py = 130;
    ASSERT_EQ(window->ItemAt(px, py), shirt);
    const int32_t wx = window->x, wy = window->y;
    // Both moves are measured from the press point and do not add up: the pointer goes to (74,
    // 130) and then to (70, 134), yet neither position is more than 4 away on either axis. The
    // negative pass covers the other direction.
    for (int32_t d : {4, -4}) {
        window->OnLButtonDown(px, py);
        window->HandleMouseDrag(px + d, py);
        window->HandleMouseDrag(px, py + d);
        EXPECT_TRUE(sent.empty()) << d;
        EXPECT_EQ(window->x, wx);
        EXPECT_EQ(window->y, wy);
        window->OnLButtonUp(px, py + d);
        // The clock does not move in this loop, so without this reset the next press would fall
        // within the double-click time of the last one and could count as its second press.
        window->press.clickState = 0;
    }
    window->OnLButtonDown(px, py);
    // The fifth pixel sends the pick-up message (0x07) during the move itself, without waiting for
    // the button to be released.
    window->HandleMouseDrag(px + 5, py);
    EXPECT_EQ(SentIds(), std::vector<uint8_t>{0x07});
    EXPECT_NE(CDragGump::Current(), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000101), nullptr) << "the item left the container at once";
}

// A pick-up takes the item out of its container before the server has answered, so a refusal has
// to undo it. The drag gump, the mouse capture and the drag state must all go, and the object must
// return to its old container and place.
TEST_F(Inventory, TheServersRefusalPutsTheItemBackInItsWindow) {
    CContainerGump* window = OpenChest();
    ASSERT_NE(window, nullptr);
    Put(0x40000101, ca::kItemShirt, 60, 120, 0x40000100);
    window->OnLButtonDown(70, 130);
    // Six pixels is past the drag threshold, so this move starts the pick-up.
    window->HandleMouseDrag(76, 130);
    ASSERT_NE(CDragGump::Current(), nullptr);
    ASSERT_EQ(window->ItemAt(70, 130), nullptr);

    // The message is only an id and a reason code. It names no item, so the serial, container and
    // position to restore have to come from what the client kept when the drag began.
    const uint8_t refusal[2] = {0x27, 0};  // "You can not pick that up."
    HandlePickUpRefused(refusal);
    EXPECT_EQ(CDragGump::Current(), nullptr);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr) << "the mouse is free again";
    EXPECT_FALSE(CObjectManager::GetDragState().active);
    CObj* back = CObjectManager::FindObject(0x40000101);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ContainerOf(), CObjectManager::FindObject(0x40000100));
    EXPECT_EQ(window->ItemAt(70, 130), back) << "the window shows it where it lay";
}

// The meaning of a click is settled late. The first release only starts the wait, and
// HandleMouseIdle carries out the single click once the double-click time has run out. A second
// press within that time uses the item and cancels the pending click.
TEST_F(Inventory, ASingleClickWaitsForTheDoubleClickTimeASecondPressUsesTheItem) {
    CContainerGump* window = OpenChest();
    ASSERT_NE(window, nullptr);
    Put(0x40000101, ca::kItemShirt, 60, 120, 0x40000100);
    const int32_t px = 70, py = 130;

    window->OnLButtonDown(px, py);
    window->OnLButtonUp(px, py);
    window->HandleMouseIdle();
    EXPECT_TRUE(sent.empty()) << "still within the double-click time";
    // One tick beyond the limit, so the result does not hang on whether the limit itself still
    // counts as inside.
    clock.advance(GetDoubleClickTime() + 1);
    window->HandleMouseIdle();
    EXPECT_EQ(SentIds(), std::vector<uint8_t>{0x09}) << "the single click: the name request";

    sent.clear();
    window->OnLButtonDown(px, py);
    window->OnLButtonUp(px, py);
    // Half the limit puts the second press clearly inside the double-click time. The later advance
    // and idle call would bring out any single click still waiting, and a 0x09 would then show
    // beside the 0x06.
    clock.advance(GetDoubleClickTime() / 2);
    window->OnLButtonDown(px, py);
    window->OnLButtonUp(px, py);
    clock.advance(GetDoubleClickTime() + 1);
    window->HandleMouseIdle();
    EXPECT_EQ(SentIds(), std::vector<uint8_t>{0x06}) << "used, and no single click";

    // While targeting, a single click hands the item to the target callback.
    sent.clear();
    // The receiver lambda captures nothing, so it needs a static variable to hand its result back
    // to the test.
    static CObj* targeted = nullptr;
    Targeting::Begin();
    Targeting::SetReceiver([](CDrawItem* o) { targeted = static_cast<CObj*>(o); });
    window->OnLButtonDown(px, py);
    window->OnLButtonUp(px, py);
    clock.advance(GetDoubleClickTime() + 1);
    // The target is handed over on the same delayed path as an ordinary single click. The name
    // request is not sent in that case, so the sent list stays empty.
    window->HandleMouseIdle();
    EXPECT_EQ(targeted, CObjectManager::FindObject(0x40000101));
    EXPECT_TRUE(sent.empty());
}

// The pure rules behind the drag gump, called directly. They need no object manager, art or sound,
// so this is a plain test without the fixture.
TEST(DraggedItem, AmountArtReachAndLandHeight) {
    struct Art {
        uint16_t graphic, amount;
        int32_t want;
    };
    // For a graphic with amount art, 0 or 1 keeps the base picture, 2 to 5 take the next one and 6
    // or more the one after: 5 coins give 3821 + 1 = 3822 and 6 give 3823. A graphic without such
    // art, like 0x0e00, is returned unchanged whatever the amount.
    for (const Art& c : {Art{3821, 1, 3821}, Art{3821, 5, 3822}, Art{3821, 6, 3823}, Art{3821, 0, 3821},
                         Art{654, 2, 655}, Art{3824, 100, 3826}, Art{0x0e00, 50, 0x0e00}})
        EXPECT_EQ(DragArtGraphic(c.graphic, c.amount), c.want) << c.graphic << " x " << c.amount;

    struct Reach {
        int32_t dx, dy;
        bool in;
    };
    // Reach is a square of 3 tiles each way, not a circle: the diagonal (3, 3) is in, while a
    // single axis at 4 is enough to put the tile out, even when the other is 1 or 2.
    for (const Reach& c : {Reach{3, 0, true}, Reach{0, -3, true}, Reach{3, 3, true}, Reach{4, 0, false},
                           Reach{-4, 1, false}, Reach{2, -4, false}})
        EXPECT_EQ(GroundDropInReach(100, 100, 100 + c.dx, 100 + c.dy), c.in) << c.dx << "," << c.dy;

    struct Height {
        int32_t c1, c3, z;
    };
    // The drop height is the mean of the two corner heights, rounded toward zero as C++ integer
    // division does: 5 and 0 give 2, -5 and 0 give -2, and -3 and -4 give -7 / 2 = -3, not -4.
    for (const Height& c : {Height{0, 0, 0}, Height{4, 6, 5}, Height{5, 0, 2}, Height{-5, 0, -2}, Height{-3, -4, -3}})
        EXPECT_EQ(LandDropZ(c.c1, c.c3), c.z) << c.c1 << "," << c.c3;
}

// The drag gump takes its size from the picture it carries, so its width and height show which
// picture was chosen: the amount art where there is one, or else the item's own picture drawn
// twice for a pile.
TEST_F(Inventory, TheHeldImageShowsTheAmountArtOrADoubledPile) {
    Hold(0x40000200, ca::kItemGoldCoin, 6);
    CDragGump* drag = CDragGump::Current();
    ASSERT_NE(drag, nullptr);
    int32_t w = 0, h = 0;
    // Item art comes after the 0x4000 land entries in the art index, so the offset is added to the
    // item graphic. Six coins use the third picture, hence the + 2.
    const RleImage* pile = GetArtImage(0x4000 + ca::kItemGoldCoin + 2);
    ASSERT_NE(pile, nullptr);
    w = pile->Width();
    h = pile->Height();
    EXPECT_EQ(drag->width, w);
    EXPECT_EQ(drag->height, h);
    CDragGump::DeleteCurrent();
    EXPECT_FALSE(CObjectManager::GetDragState().active) << "the hold ends with its gump";

    // A stackable graphic without amount art: doubled, 5 pixels wider and higher.
    worldtest::ObjectWorld::Item(kWide, kTileStackable, 1);
    Hold(0x40000201, kWide, 20);
    ASSERT_NE(CDragGump::Current(), nullptr);
    EXPECT_EQ(CDragGump::Current()->width, 85);
    EXPECT_EQ(CDragGump::Current()->height, 75);
}

// The two censor options work differently on the held image. Flesh is replaced by another picture,
// which shows in the size; blood keeps its picture but changes colour, which shows in the pixels.
TEST_F(Inventory, TheHeldImageHonoursCensoredFleshAndBlood) {
    constexpr uint16_t kFlesh = 7389, kBlood = 4650;
    // The three pictures differ in size and colour, so a result of 30 x 40 can only be the cover
    // and a centre pixel of 0x7c00 only the untinted pool.
    mkdata::Picture meat(20, 20), cover(30, 40), pool(10, 10);
    for (auto& p : meat.px) p = 0x4210;
    for (auto& p : cover.px) p = 0x0421;
    for (auto& p : pool.px) p = 0x7c00;
    art->PutItem(kFlesh, meat);
    // The cover is stored under its art record number, already encoded, while the other two go in
    // by item graphic.
    art->PutArtRecord(kCensoredFleshArt, mkdata::EncodeRleArt(cover));
    art->PutItem(kBlood, pool);
    worldtest::ObjectWorld::Item(kFlesh, 0, 1);
    worldtest::ObjectWorld::Item(kBlood, 0, 1);
    // Picks the item up, notes the size and centre pixel of the image, and lets go again. The
    // values are copied before DeleteCurrent because the frame's pixels belong to the gump. For a
    // 20 x 20 image the centre is at index 10 * 20 + 10 = 210.
    auto held = [&](uint32_t serial, uint16_t graphic) {
        Hold(serial, graphic, 1);
        CDragGump* drag = CDragGump::Current();
        EXPECT_NE(drag, nullptr);
        struct Look {
            int32_t w, h;
            uint16_t centre;
        } look{drag->width, drag->height,
               PixelBlockPixels(drag->frames[0])[size_t(drag->height / 2) * drag->width + drag->width / 2]};
        CDragGump::DeleteCurrent();
        return look;
    };
    Config().censorFlesh = 0;
    Config().censorBlood = 0;
    EXPECT_EQ(held(0x40000210, kFlesh).w, 20);
    EXPECT_EQ(held(0x40000211, kBlood).centre, 0x7c00);
    // The new settings take effect on the next pick-up, because each call of held builds a fresh
    // drag gump with its own image.
    Config().censorFlesh = 1;
    Config().censorBlood = 1;
    const auto covered = held(0x40000212, kFlesh);
    EXPECT_EQ(covered.w, 30) << "censored flesh is carried as the covering image";
    EXPECT_EQ(covered.h, 40);
    EXPECT_NE(held(0x40000213, kBlood).centre, 0x7c00) << "censored blood is tinted";
    // The configuration is global, so the two options are put back by hand for the tests that
    // follow.
    Config().censorFlesh = 0;
    Config().censorBlood = 0;
}

// An amount of 0 asks the player how much to take. The pile stays in the world while the gump is
// open, and only Enter sends the pick-up. Text, amount and slider all start at the whole pile.
TEST_F(Inventory, TheAmountGumpTakesDigitsUpToThePile) {
    CDynamicObj* coins = Item(0x40000101, ca::kItemGoldCoin, kCentre + 1, kCentre, 0, 500);
    CObjectManager::GetObject(coins, 0);
    ASSERT_NE(coins->amountGump, nullptr);
    // The object stores a window handle rather than a pointer, so the gump has to be looked up
    // through WindowHandles.
    auto* stack = qxtest::WindowAs<CStackGump>(WindowHandles::Find(coins->amountGump));
    EXPECT_STREQ(stack->text, "500");
    EXPECT_EQ(stack->amount, 500);
    ASSERT_NE(stack->slider, nullptr);
    EXPECT_EQ(stack->slider->x, stack->slider->trackEndX) << "the slider starts at the right end";
    // The focus has to be on the amount gump for typed digits to reach it; the test calls
    // HandleKey directly.
    EXPECT_EQ(CGumpManager::GetFocusGump(), stack);

    struct Typing {
        const char* keys;
        const char* text;
        int32_t amount;
    };
    // The pile holds 500. In the first case 7 and 70 are accepted, and the second zero is dropped
    // because 700 is more than the pile. The last case, 499, shows that an amount just under the
    // pile is taken whole.
    const Typing cases[] = {
        {"700", "70", 70},  // the third digit would make 700
        {"0", "", 0},       // 0 is refused as a first digit
        {"25\b", "2", 2},   // backspace takes the last digit
        {"499", "499", 499},
    };
    for (const Typing& c : cases) {
        // With typed false the first key replaces the shown text instead of adding to it, so each
        // case starts afresh. That is also why "0" ends with an empty text: the key clears the old
        // 70 and is then refused itself.
        stack->typed = false;
        for (const char* k = c.keys; *k; ++k) stack->HandleKey(static_cast<uint8_t>(*k));
        EXPECT_STREQ(stack->text, c.text) << c.keys;
        EXPECT_EQ(stack->amount, c.amount) << c.keys;
    }

    // The slider at half its track: half the pile.
    int32_t position = 0, range = 0;
    range = stack->slider->trackEndX - stack->slider->trackStartX;
    position = range / 2;
    // The amount follows the thumb in proportion, with the product taken first and the division
    // rounding down. A track of 101, for example, would give position 50 and 500 * 50 / 101 = 247.
    stack->HandleThumbMove(position, range, stack->slider);
    EXPECT_EQ(stack->amount, 500 * position / range);

    // Enter takes the chosen amount: the pick-up goes with it.
    stack->typed = false;
    for (char k : std::string("120")) stack->HandleKey(static_cast<uint8_t>(k));
    stack->HandleKey(13);
    EXPECT_EQ(CObjectManager::FindObject(0x40000101), nullptr) << "picked up: it left the world";
    ASSERT_EQ(SentIds(), std::vector<uint8_t>{0x07});
    // The pick-up message holds the id, four bytes of serial and then the amount at offset 5, so
    // 120 out of the 500 are taken.
    EXPECT_EQ(Be16(sent[0], 5), 120);
    EXPECT_NE(CDragGump::Current(), nullptr);
}

// The refused zero leaves an empty text and an amount of 0. Enter then means that nothing is
// taken: the gump closes, the object's handle to it is cleared, and neither a message nor a drag
// gump appears.
TEST_F(Inventory, AnAmountOfNothingClosesTheGumpWithoutAPickUp) {
    CDynamicObj* coins = Item(0x40000101, ca::kItemGoldCoin, kCentre + 1, kCentre, 0, 100);
    CObjectManager::GetObject(coins, 0);
    auto* stack = qxtest::WindowAs<CStackGump>(WindowHandles::Find(coins->amountGump));
    ASSERT_NE(stack, nullptr);
    EXPECT_STREQ(stack->text, "100");
    stack->HandleKey('0');
    stack->HandleKey(13);
    EXPECT_EQ(coins->amountGump, nullptr);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(CDragGump::Current(), nullptr);
}

// Deleting an object must take along the windows that refer to it, or they would be left pointing
// at an object that is gone. This covers both a container's window and a pile's amount gump.
TEST_F(Inventory, ReleasingAnObjectClosesItsWindowAndItsAmountGump) {
    CContainerGump* window = OpenChest();
    ASSERT_NE(window, nullptr);
    CDynamicObj* coins = Item(0x40000101, ca::kItemGoldCoin, kCentre + 1, kCentre + 1, 0, 100);
    CObjectManager::GetObject(coins, 0);
    ASSERT_NE(coins->amountGump, nullptr);
    // Kept only to compare addresses. After the deletions below neither this pointer nor window
    // may be followed.
    const CGump* stack = WindowHandles::Find(coins->amountGump);

    EXPECT_TRUE(CObjectManager::DeleteObject(0x40000101));
    EXPECT_TRUE(CObjectManager::DeleteObject(0x40000100));
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        EXPECT_NE(g, window);
        EXPECT_NE(g, stack);
    }
    // The close sound belongs to the window's closing and not to the mouse click, so it is heard
    // here too, where the window goes because its object did.
    EXPECT_TRUE(SoundPlaying(FindContainerKind(73).closeSound));
}

// Closing a container's window drops the client's copies of the items inside, but not the
// container. A corpse is the exception and keeps its contents.
TEST_F(Inventory, ClosingAWindowReleasesTheContentsExceptACorpses) {
    CContainerGump* window = OpenChest();
    ASSERT_NE(window, nullptr);
    Put(0x40000101, ca::kItemShirt, 60, 120, 0x40000100);
    // Releasing the right button on the window closes it; (5, 5) is just a point near its corner.
    window->OnRButtonUp(5, 5);
    EXPECT_EQ(ContainerGumpOf(CObjectManager::FindObject(0x40000100)), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000101), nullptr) << "back from the server when opened again";
    EXPECT_NE(CObjectManager::FindObject(0x40000100), nullptr) << "the chest itself stays";

    Item(0x40000300, CObjectManager::kCorpseGraphic, kCentre + 1, kCentre);
    CObj* corpse = CObjectManager::FindObject(0x40000300);
    ASSERT_TRUE(corpse != nullptr && corpse->IsCorpse());
    Put(0x40000301, ca::kItemShirt, 60, 120, 0x40000300);
    CGump* g = CGumpManager::OpenGump(corpse, 9, nullptr, true, false);
    ASSERT_NE(g, nullptr);
    // Deleting the gump directly reaches the same clean-up as closing it with the mouse, so the
    // rule about contents is tested without a click.
    delete g;
    EXPECT_NE(CObjectManager::FindObject(0x40000301), nullptr) << "a corpse keeps what it shows";
}

TEST_F(Inventory, ClosingAWindowDeletesTheSpeechAnchoredToIt) {
    CContainerGump* window = OpenChest();
    ASSERT_NE(window, nullptr);
    // The fifth argument is the window the speech hangs from, as the check of anchorGump confirms.
    // The second line has none and must outlive the window.
    CBarkGump* mine = MakeBarkGump(nullptr, "over the chest", 0, 3, window, 0);
    CBarkGump* other = MakeBarkGump(nullptr, "a system line", 0, 3, nullptr, 0);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(mine->anchorGump, window);
    window->OnRButtonUp(5, 5);
    int32_t anchored = 0, lines = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        // The walk only compares addresses, since mine may no longer exist. Each comparison adds 0
        // or 1, which makes the sums counts of how often each gump is still in the list.
        anchored += g == mine;
        lines += g == other;
    }
    EXPECT_EQ(anchored, 0) << "the window's speech went with it";
    EXPECT_EQ(lines, 1);
}

// Items arriving in an open window are kept one pixel inside the area on each side, tighter than
// the clamp on a drop. For the shirt x runs from 45 to 186 - 26 - 1 = 159 and y from 66 to 159 -
// 24 - 1 = 134, so even the corner (44, 65) moves by one.
TEST_F(Inventory, AddedItemsAreClampedIntoTheItemArea) {
    CContainerGump* window = OpenChest(0x40000100, ca::kItemBackpack);  // 44, 65 .. 186, 159
    ASSERT_NE(window, nullptr);
    struct Case {
        int16_t x, y;
        int16_t wantX, wantY;
    };
    // The shirt is 26 x 24.
    const Case cases[] = {{0, 0, 45, 66}, {100, 100, 100, 100}, {170, 150, 159, 134}, {44, 65, 45, 66}};
    uint32_t serial = 0x40000101;
    for (const Case& c : cases) {
        // A new serial each time makes every case a fresh item and not a move of the one before.
        CObj* o = Put(serial++, ca::kItemShirt, c.x, c.y, 0x40000100);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(o->y, c.wantY) << c.x << "," << c.y;
    }
}

// A refused drop must lose nothing: the same drag gump stays, still holds the mouse, and the drag
// state remains active. The player learns of the refusal from a sound and a journal line.
TEST_F(Inventory, ARefusedDropKeepsTheItemOnTheMouse) {
    // The chest stands out of reach: its window refuses the drop.
    Item(0x40000100, ca::kItemWoodenChest, kCentre + 6, kCentre);
    CGump* g = CGumpManager::OpenGump(CObjectManager::FindObject(0x40000100), 73, nullptr, true, false);
    ASSERT_NE(g, nullptr);
    Hold(0x40000200, ca::kItemShirt);
    CDragGump* drag = CDragGump::Current();
    ASSERT_NE(drag, nullptr);
    int32_t sx = 90, sy = 150;
    // The drag gump has captured the mouse, so it receives the release, in its own coordinates.
    // The point is therefore taken from the chest window to the screen and from there into the
    // drag gump.
    g->GumpToScreenCoords(sx, sy);
    int32_t lx = sx, ly = sy;
    drag->ScreenToGumpCoords(lx, ly);
    drag->OnLButtonUp(lx, ly);
    EXPECT_EQ(CDragGump::Current(), drag);
    EXPECT_EQ(MouseManager::GetCapture(), drag);
    EXPECT_TRUE(SoundPlaying(81)) << "the refusal sound";
    EXPECT_EQ(LastDrop(), nullptr);
    EXPECT_TRUE(CObjectManager::GetDragState().active);
    const JournalLine* said = TextManager::Newest();
    ASSERT_NE(said, nullptr) << "the refusal says why";
    EXPECT_EQ(said->text, "That is too far away.");
}

// With offsetGumps on, each new window opens at a shifted position until it would come within 16
// pixels of the screen's right or bottom edge, and then the series starts over.
TEST_F(Inventory, TheCascadeAdvancesAndReturnsToItsStart) {
    Options().offsetGumps = 1;
    int32_t wrapsY = 0, lastY = 0;
    const int32_t W = WindowWidth(), H = WindowHeight();
    for (uint32_t i = 0; i < 40; ++i) {
        // Each chest has its own serial, so each call opens another window. Using one serial again
        // would only bring up the window already open.
        CContainerGump* w = OpenChest(0x40000100 + i);
        ASSERT_NE(w, nullptr);
        EXPECT_LT(w->x + w->width, W - 16) << i;
        EXPECT_LT(w->y + w->height, H - 16) << i;
        // Further down the cascade y grows, so a window that opens higher than the one before
        // marks a return to the start. lastY begins at 0, so the first window is not counted.
        if (w->y < lastY) ++wrapsY;
        lastY = w->y;
    }
    EXPECT_GE(wrapsY, 1) << "the cascade comes back to the top";
    // Off: every window opens at the right edge.
    Options().offsetGumps = 0;
    CContainerGump* w = OpenChest(0x40000200);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x, W - w->width - 10);
    EXPECT_EQ(w->y, 10);
}

// Covers a window opened with the serial 0xFFFFFFFF, which stands for no owner. The saved
// placement must be found by that serial, and the entry must be struck from the list of windows
// still to reopen.
TEST_F(Inventory, AWindowWithoutAnOwnerIsOfferedToTheReopenList) {
    // The saved layout waits for a window that no object owns.
    DesktopLayout::State& layout = DesktopLayout::Get();
    DesktopLayout::Placement saved;
    saved.tag = 1;
    saved.serial = 0xFFFFFFFF;
    saved.x = 120;
    saved.y = 90;
    layout.placements.push_back(saved);
    layout.reopen = {0xFFFFFFFF};
    // Cleared so the test can see it change: taking the only entry off the list must also mark the
    // reopening as done.
    layout.reopenDone = false;
    // The open-gump message by hand: id 0x24, the serial FF FF FF FF and the gump id 0x0007.
    const std::vector<uint8_t> journal{0x24, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x07};
    HandleOpenContainer(journal.data());
    CGump* window = CGumpManager::GetFrontGump();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->x, 120);
    EXPECT_EQ(window->y, 90);
    EXPECT_TRUE(layout.reopen.empty());
    EXPECT_TRUE(layout.reopenDone);
    // The layout is shared by the whole program, so the placement added here is removed for the
    // tests that follow.
    DesktopLayout::Reset();
}

TEST_F(Inventory, TheOpenGumpMessageOpensOneWindowPerContainer) {
    Item(0x40000100, ca::kItemWoodenChest, kCentre + 1, kCentre);
    Item(0x40000101, kPlain, kCentre + 1, kCentre);
    // Builds the 7-byte message: id, serial and gump id, both big-endian. The length table is
    // checked against the same size before the handler is used.
    auto message = [](uint32_t serial, uint16_t gump) {
        return std::vector<uint8_t>{0x24,
                                    uint8_t(serial >> 24),
                                    uint8_t(serial >> 16),
                                    uint8_t(serial >> 8),
                                    uint8_t(serial),
                                    uint8_t(gump >> 8),
                                    uint8_t(gump)};
    };
    ASSERT_EQ(GetMessageLength(0x24), 7);
    HandleOpenContainer(message(0x40000100, 73).data());
    CContainerGump* window = ContainerGumpOf(CObjectManager::FindObject(0x40000100));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->artId, 73);
    // The same message again, as when the player uses an open chest a second time. The count below
    // must still be one.
    HandleOpenContainer(message(0x40000100, 73).data());
    int windows = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) windows += g->IsContainerGump();
    EXPECT_EQ(windows, 1) << "the open window is brought up, not doubled";

    // What names no known container opens nothing, with a report.
    qxtest::ReportCapture reports;
    // Two different ways to fail: a serial with no object behind it, and an object that exists but
    // is no container. Each must leave one report and no window.
    HandleOpenContainer(message(0x40000999, 73).data());
    HandleOpenContainer(message(0x40000101, 73).data());
    windows = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) windows += g->IsContainerGump();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(reports.count("is not a known container"), 2u);
    WindowMsg::OpenGump decoded;
    // The bytes of the serial and gump id are all different, so a swapped or shifted byte in the
    // decoder would change the result.
    ASSERT_TRUE(WindowMsg::DecodeOpenGump(message(0x01020304, 0x0506).data(), decoded));
    EXPECT_EQ(decoded.serial, 0x01020304u);
    EXPECT_EQ(decoded.gumpId, 0x0506);
}

// The bank box is the container worn on layer 29, and its open window is tracked in BankBoxGump.
// Closing it clears that reference, deletes the box itself and empties the player's layer, unlike
// a chest, which stays after its window closes.
TEST_F(Inventory, TheBankBoxWindowClosesWhenThePlayerMoves) {
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000500, ca::kItemBackpack, 29, kPlayerSerial, 0));
    CDynamicObj* bank = CObjectManager::FindObject(0x40000500);
    ASSERT_NE(bank, nullptr);
    CGump* g = CGumpManager::OpenGump(bank, 60, nullptr, true, false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(BankBoxGump, g);
    CloseLayer29ContainerGump();
    EXPECT_EQ(BankBoxGump, nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000500), nullptr) << "the bank box goes with its window";
    EXPECT_EQ(player->layers[29], nullptr);
}

// After a step, windows of containers on the ground more than 3 tiles away are closed. A container
// the player wears moves along and keeps its window, but the bank box closes on any step, however
// short.
TEST_F(Inventory, AStepClosesTheWindowsOfContainersOutOfReach) {
    CContainerGump* near = OpenChest(0x40000100);                  // one tile east
    Item(0x40000101, ca::kItemWoodenChest, kCentre + 3, kCentre);  // at the edge of reach
    CGump* edge = CGumpManager::OpenGump(CObjectManager::FindObject(0x40000101),
                                         GetContainerGumpId(ca::kItemWoodenChest), nullptr, true, false);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(edge, nullptr);
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000120, ca::kItemBackpack, 21, kPlayerSerial, 0));
    CGump* pack = CGumpManager::OpenGump(CObjectManager::FindObject(0x40000120), 60, nullptr, true, false);
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000500, ca::kItemBackpack, 29, kPlayerSerial, 0));
    CGump* bank = CGumpManager::OpenGump(CObjectManager::FindObject(0x40000500), 60, nullptr, true, false);
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(BankBoxGump, bank);
    // These references turn null when their gump goes, so they can be asked after the windows may
    // have been deleted. The plain pointers above could not tell.
    GumpRef<CGump> nearRef(near), edgeRef(edge), packRef(pack);

    // A step in place leaves every window within reach open but the bank box's.
    Movement::InstallClientWorld();
    Movement::Surroundings::Current().CloseFarContainers();
    EXPECT_EQ(BankBoxGump.Get(), nullptr);
    EXPECT_NE(edgeRef.Get(), nullptr);

    // One tile west: the chest at the edge is four tiles off; the near one and the worn
    // backpack stay.
    player->x = kCentre - 1;
    // The map centre is moved together with the player, so both agree on the position. From the
    // new tile the near chest is 2 tiles away and the other one 4.
    MapManager::PlaceCenter(kCentre - 1, kCentre, 0);
    Movement::Surroundings::Current().CloseFarContainers();
    Movement::UninstallWorld();
    EXPECT_EQ(edgeRef.Get(), nullptr);
    EXPECT_NE(nearRef.Get(), nullptr);
    EXPECT_NE(packRef.Get(), nullptr);
}

// Each window kind has its own pair of sounds. The open sound must come with the window and the
// close sound not before it closes.
TEST_F(Inventory, WindowsPlayTheirKindsOpenAndCloseSounds) {
    struct Case {
        uint16_t graphic;
        int32_t kind, open, close;
    } const cases[] = {
        {ca::kItemWoodenChest, 73, 45, 44},
        {ca::kItemBackpack, 60, 72, 88},
        {kSmallBox, 77, 47, 46},
    };
    uint32_t serial = 0x40000100;
    for (const Case& c : cases) {
        // Nothing frees a slot while the test runs, so without a fresh start a sound from an
        // earlier case could satisfy the checks of a later one.
        RestartSound();
        CContainerGump* window = OpenChest(serial++, c.graphic);
        ASSERT_NE(window, nullptr) << c.kind;
        ASSERT_EQ(window->artId, c.kind);
        EXPECT_TRUE(SoundPlaying(c.open)) << c.kind;
        EXPECT_FALSE(SoundPlaying(c.close)) << c.kind;
        window->OnRButtonUp(5, 5);
        EXPECT_TRUE(SoundPlaying(c.close)) << c.kind;
    }

    // With sound switched off nothing plays, and nothing breaks.
    RestartSound();
    // Switched off after the restart, when the slots are empty, so a sound found at the end could
    // only come from this window. It is switched on again because the setting is global.
    SoundManager::SetEnabled(false);
    CContainerGump* window = OpenChest(serial++);
    ASSERT_NE(window, nullptr);
    window->OnRButtonUp(5, 5);
    SoundManager::SetEnabled(true);
    EXPECT_FALSE(SoundPlaying(45));
    EXPECT_FALSE(SoundPlaying(44));
}

// A menu is asked for only if the server has turned menus on and the state of the Shift key
// matches the option. The name request goes out in all three cases, so the menu comes in addition
// to it.
TEST_F(Inventory, ASingleClickAsksForTheContextMenuWhenTheShiftStateMatchesAndMenusAreOn) {
    // The Shift key is up in every case: the rule asks when ShiftForContext is off as well.
    struct Case {
        const char* what;
        bool menusOn;
        uint8_t shiftForContext;
        bool asks;
    } const cases[] = {
        {"menus on, Shift not wanted", true, 0, true},
        {"menus on, Shift wanted", true, 1, false},
        {"menus off", false, 0, false},
    };
    CContainerGump* window = OpenChest();
    ASSERT_NE(window, nullptr);
    Put(0x40000101, ca::kItemShirt, 60, 120, 0x40000100);
    for (const Case& c : cases) {
        // Cleared before each click, so a serial of 0 afterwards means that no menu was asked for,
        // and not that an earlier answer was left over.
        PopupMenuData() = PopupMenuDataRecord{};
        // Bit 0x08 of the character list flags is what turns context menus on.
        SetCharacterListFlags(c.menusOn ? 0x08 : 0);
        Options().shiftForContext = c.shiftForContext;
        sent.clear();
        window->OnLButtonDown(70, 130);
        window->OnLButtonUp(70, 130);
        clock.advance(GetDoubleClickTime() + 1);
        window->HandleMouseIdle();
        EXPECT_EQ(PopupMenuData().serial, c.asks ? 0x40000101u : 0u) << c.what;
        EXPECT_EQ(SentIds(), std::vector<uint8_t>{0x09}) << c.what << ": the name is asked for all the same";
    }
}

// The player's paperdoll at the top left, wearing a shirt on layer 5.
class Paperdoll : public Inventory {
protected:
    static constexpr uint32_t kShirt = 0x40000400;
    static constexpr int32_t kShirtLayer = 5;

    void SetUp() override {
        Inventory::SetUp();
        // The tile record must say that the shirt can be worn, and on which layer, before it is
        // equipped and the figure is drawn. The layer goes in quality, and animation selects the
        // picture shown on the figure.
        TileDataItem shirt;
        shirt.flags = kTileWearable;
        shirt.quality = kShirtLayer;
        shirt.animation = 430;
        shirt.height = 1;
        TileData::SetItemRecord(ca::kItemShirt, shirt);
        ASSERT_TRUE(CObjectManager::HandleEquip(kShirt, ca::kItemShirt, kShirtLayer, kPlayerSerial, 0));
        doll = Open(player);
    }
    // Opens a paperdoll for any mobile and puts it on the gump layer. The pointer returned may be
    // deleted by a test, which takes the window away.
    CPaperdollGump* Open(CMobile* m) {
        auto* d = new CPaperdollGump(0, 0, nullptr, m, 1, 0, 0, "Tessa", 0);
        CGumpManager::AddGump(d, nullptr, 1);
        return d;
    }
    // A point of the window where the layer shows, or false.
    bool PointOnLayer(int32_t layer, int32_t& px, int32_t& py) {
        // The out parameters double as loop counters, so on success they hold the first hit.
        // Passing false to LayerAt leaves the worn backpack out of the search.
        for (py = 0; py < doll->height; ++py)
            for (px = 0; px < doll->width; ++px)
                if (doll->LayerAt(px, py, false) == layer) return true;
        return false;
    }
    void SingleClick(CPaperdollGump* d, int32_t px, int32_t py) {
        d->OnLButtonDown(px, py);
        d->OnLButtonUp(px, py);
        // The click is acted on only in the idle call after the double-click time, so the time has
        // to pass first. This also keeps two clicks in a row from counting as a double click.
        clock.advance(GetDoubleClickTime() + 1);
        d->HandleMouseIdle();
    }
    // The speech gumps hanging from a window, oldest first.
    static std::vector<CBarkGump*> LabelsOf(const CGump* window) {
        std::vector<CBarkGump*> out;
        // The list runs from the front window to the back. Inserting each match at the beginning
        // of the vector turns that order round.
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
            if (g->IsBarkGump() && CBarkGump::AnchorOf(g) == window)
                out.insert(out.begin(), qxtest::WindowAs<CBarkGump>(g));
        return out;
    }

    CPaperdollGump* doll = nullptr;
};

// Bodies 400, 401 and 745 settle which picture is drawn by themselves, whatever the flag says. For
// another body, such as 605, the mobile's female flag decides.
TEST_F(Paperdoll, AnyOtherBodyTakesTheFemalePictureByTheMobilesFlag) {
    uint32_t serial = 0x3000;
    // Builds a mobile and its paperdoll and returns a copy of the drawn pixels. The copy is made
    // before the window is deleted, and the window goes before the mobile it was built for.
    auto face = [&](uint16_t body, uint8_t female) {
        auto* m = new CMobile(++serial, body, 0);
        m->female = female;
        CPaperdollGump* d = Open(m);
        uint16_t* block = d->frames[0];
        std::vector<uint16_t> px(PixelBlockPixels(block),
                                 PixelBlockPixels(block) + size_t(PixelBlockWidth(block)) * PixelBlockHeight(block));
        delete d;
        delete m;
        return px;
    };
    const std::vector<uint16_t> man = face(400, 0), woman = face(401, 0);
    // If both pictures were the same, the comparisons below would pass without showing anything.
    ASSERT_NE(man, woman) << "the two body pictures differ";
    EXPECT_EQ(face(605, 1), woman);
    EXPECT_EQ(face(605, 0), man);
    EXPECT_EQ(face(400, 1), man) << "the plain bodies say it themselves";
    EXPECT_EQ(face(745, 0), woman);
}

// A single click on a gem hangs a label from that window. The party gem works only on the player's
// own paperdoll, and closing a window must take its own labels and leave other speech alone.
TEST_F(Paperdoll, TheGemsShowTheirLabelsOverTheWindowAndTheLabelsGoWithIt) {
    ASSERT_NE(doll, nullptr);
    CMobile* other = Mobile(0x2000, 400, kCentre + 2, kCentre);
    ASSERT_NE(other, nullptr);
    CPaperdollGump* otherDoll = Open(other);
    struct Case {
        const char* what;
        bool own;
        int32_t x, y;
        const char* label;  // null: none
    } const cases[] = {
        {"the profile gem", true, 28, 203, "Character Profile"},
        {"the party gem", true, 44, 203, "Party Manifest"},
        {"another's profile gem", false, 28, 203, "Character Profile"},
        {"another's window has no party gem", false, 44, 203, nullptr},
        {"beside the gems", true, 28, 240, nullptr},
    };
    for (const Case& c : cases) {
        CPaperdollGump* d = c.own ? doll : otherDoll;
        // Labels from earlier cases are still there, so the new one is found by comparing the
        // lists before and after the click.
        const std::vector<CBarkGump*> before = LabelsOf(d);
        SingleClick(d, c.x, c.y);
        const std::vector<CBarkGump*> labels = LabelsOf(d);
        if (c.label == nullptr) {
            EXPECT_EQ(labels.size(), before.size()) << c.what;
            continue;
        }
        ASSERT_EQ(labels.size(), before.size() + 1) << c.what;
        // The new label, wherever the window's texts keep it in the order.
        const CBarkGump* added = nullptr;
        for (CBarkGump* l : labels)
            if (std::find(before.begin(), before.end(), l) == before.end()) added = l;
        ASSERT_NE(added, nullptr) << c.what;
        EXPECT_EQ(added->text, c.label) << c.what;
        EXPECT_EQ(added->hue, 995) << c.what;
        EXPECT_EQ(added->font, 3) << c.what;
    }

    // Closing a window deletes its own labels, and only those.
    CBarkGump* line = MakeBarkGump(nullptr, "a system line", 0, 3, nullptr, 0);
    ASSERT_NE(line, nullptr);
    // Two cases put a label on the player's own window (profile and party) and one on the other
    // window. With the system line that makes four speech gumps, and closing the player's window
    // must leave two.
    ASSERT_EQ(LabelsOf(doll).size(), 2u);
    const std::vector<CBarkGump*> others = LabelsOf(otherDoll);
    ASSERT_EQ(others.size(), 1u);
    doll->OnRButtonUp(5, 5);
    size_t barks = 0;
    bool lineLeft = false, otherLeft = false;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        barks += g->IsBarkGump();
        // The flags are gathered by address during the walk, so a gump that has been deleted is
        // never read.
        lineLeft = lineLeft || g == line;
        otherLeft = otherLeft || g == others[0];
    }
    EXPECT_EQ(barks, 2u);
    EXPECT_TRUE(lineLeft);
    EXPECT_TRUE(otherLeft);
}

// The same menu rule as in a container window, here for an item on the figure: the click names the
// shirt only when the server has menus turned on.
TEST_F(Paperdoll, ASingleClickOnAWornItemFollowsTheContextMenuRule) {
    int32_t px = 0, py = 0;
    ASSERT_TRUE(PointOnLayer(kShirtLayer, px, py));
    for (const bool menusOn : {false, true}) {
        PopupMenuData() = PopupMenuDataRecord{};
        SetCharacterListFlags(menusOn ? 0x08 : 0);
        SingleClick(doll, px, py);
        EXPECT_EQ(PopupMenuData().serial, menusOn ? kShirt : 0u) << menusOn;
    }
}

TEST_F(Paperdoll, ATakenOffItemShowsInItsEmptiedSlotAndGoesBackOnWhenDroppedThere) {
    int32_t px = 0, py = 0;
    ASSERT_TRUE(PointOnLayer(kShirtLayer, px, py));
    // The pointer has already left the window when the drag gump is built: the slot is handed
    // over all the same.
    MouseManager::SetPosition(600, 400);
    doll->OnLButtonDown(px, py);
    doll->HandleMouseDrag(px + 6, py + 6);
    CDragGump* drag = CDragGump::Current();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(CObjectManager::GetDragState().serial, kShirt);
    EXPECT_EQ(player->layers[kShirtLayer], nullptr);
    // The two sides of the link: the drag gump remembers which figure it hovers over, and the
    // figure remembers which empty layer it shows the item in.
    EXPECT_EQ(drag->hoverPaperdoll, doll);
    EXPECT_EQ(doll->shownLayer, kShirtLayer);

    // Dropped back on the figure: the wear message for the shirt's layer.
    sent.clear();
    int32_t sx = px, sy = py;
    // The release goes to the drag gump because it holds the mouse, so the point is converted from
    // the paperdoll to the screen and then to the drag gump.
    doll->GumpToScreenCoords(sx, sy);
    drag->ScreenToGumpCoords(sx, sy);
    drag->OnLButtonUp(sx, sy);
    EXPECT_EQ(CDragGump::Current(), nullptr);
    EXPECT_FALSE(SoundPlaying(81));
    ASSERT_EQ(SentIds(), std::vector<uint8_t>{0x13});
    // The wear message carries the item's serial at offset 1, the layer at 5 and the wearer's
    // serial at 6.
    EXPECT_EQ(Be32(sent[0], 1), kShirt);
    EXPECT_EQ(sent[0][5], kShirtLayer);
    EXPECT_EQ(Be32(sent[0], 6), kPlayerSerial);
    // -1 means that no layer is being shown, so the preview must be gone once the item has been
    // dropped.
    EXPECT_EQ(doll->shownLayer, -1);
}

// Stands in for the item properties display: which serials the windows ask it to show.
class PropsRecorder final : public ItemPropertiesDisplay {
public:
    // The display installed before it comes back after it.
    PropsRecorder() : before_(Installed() ? &Current() : nullptr) { Install(*this); }
    ~PropsRecorder() override {
        if (before_ != nullptr)
            Install(*before_);
        else
            Uninstall();
    }
    // Copying is ruled out because the destructor changes the installed display: a copy going away
    // would remove the recorder while the first one is still in use.
    PropsRecorder(const PropsRecorder&) = delete;
    PropsRecorder& operator=(const PropsRecorder&) = delete;

    void ShowItemProperties(uint32_t serial, bool click, bool) override {
        // Requests caused by a click are left out, so the list holds only those made by the
        // pointer resting on an item.
        if (!click) asked.push_back(serial);
    }
    uint32_t ItemPropertiesShownSerial() override { return shown; }

    std::vector<uint32_t> asked;
    uint32_t shown = 0;

private:
    // Not owned, only remembered. It must outlive the recorder, which installs it again at the
    // end.
    ItemPropertiesDisplay* before_;
};

// Hovering over a worn item asks for its properties once. The backpack is left out although it
// shows on the figure, and an item whose properties are already shown is not asked for again.
TEST_F(Paperdoll, ThePointerOnAWornItemShowsItsPropertiesButTheBackpackShowsNone) {
    constexpr uint32_t kPack = 0x40000410;
    TileDataItem pack;
    pack.flags = kTileContainer | kTileWearable;
    pack.quality = 21;
    pack.animation = 431;
    pack.height = 1;
    TileData::SetItemRecord(ca::kItemBackpack, pack);
    // The picture for a worn item is looked up at 50000 plus its animation, so the backpack needs
    // one at 50431 to show on the figure.
    art->PutGump(50000 + 431, 12, 12);
    ASSERT_TRUE(CObjectManager::HandleEquip(kPack, ca::kItemBackpack, 21, kPlayerSerial, 0));
    // A point where only the backpack shows, and one on the shirt.
    int32_t bx = -1, by = -1;
    // With true, LayerAt counts the backpack; with false it does not. A point that gives 21 and
    // then -1 therefore shows the backpack and nothing else. The break leaves only the inner loop,
    // and the test on bx ends the outer one.
    for (int32_t py = 0; py < doll->height && bx < 0; ++py)
        for (int32_t px = 0; px < doll->width; ++px)
            if (doll->LayerAt(px, py, true) == 21 && doll->LayerAt(px, py, false) == -1) {
                bx = px;
                by = py;
                break;
            }
    ASSERT_GE(bx, 0) << "the backpack shows on the figure";
    int32_t sx = 0, sy = 0;
    ASSERT_TRUE(PointOnLayer(kShirtLayer, sx, sy));

    PropsRecorder props;
    doll->HandleMouseMove(bx, by);
    EXPECT_TRUE(props.asked.empty()) << "the worn backpack shows no properties";
    doll->HandleMouseMove(sx, sy);
    EXPECT_EQ(props.asked, std::vector<uint32_t>{kShirt});
    // Shown already: the display is left alone while the pointer stays on the shirt.
    props.shown = kShirt;
    doll->HandleMouseMove(sx, sy);
    EXPECT_EQ(props.asked, std::vector<uint32_t>{kShirt});
}

// A window can be freed and another built at the same address, so an address alone does not
// identify the hovered figure. The drag gump's reference must turn null when its figure goes, and
// stay null after a new one takes its place.
TEST_F(Paperdoll, AFigureBuiltWhereTheHoveredOneWasIsNotTakenForItAtTheDrop) {
    int32_t px = 0, py = 0;
    ASSERT_TRUE(PointOnLayer(kShirtLayer, px, py));
    MouseManager::SetPosition(600, 400);
    doll->OnLButtonDown(px, py);
    doll->HandleMouseDrag(px + 6, py + 6);
    CDragGump* drag = CDragGump::Current();
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(drag->hoverPaperdoll, doll);

    // The player's figure is closed while the shirt is carried, and another mobile's figure
    // opens in its freed block.
    const CGump* closed = doll;
    delete doll;
    doll = nullptr;
    CMobile* other = Mobile(0x2000, 400, kCentre + 2, kCentre);
    ASSERT_NE(other, nullptr);
    CPaperdollGump* newer = Open(other);
    // The test means something only if the new window really has the old address. Otherwise a
    // plain stale pointer would also fail to match.
    ASSERT_EQ(static_cast<const CGump*>(newer), closed) << "the window pool hands the same block back";
    EXPECT_EQ(drag->hoverPaperdoll, nullptr);
    EXPECT_EQ(newer->shownLayer, -1);

    // Dropped on the new figure where the old one showed the slot: it is not the figure the
    // slot was shown on, so nothing is worn by the other mobile; the item stays on the mouse.
    sent.clear();
    // The same window point as the shirt's old place, converted as before. A figure wrongly taken
    // for the old one would send the wear message with the other mobile as wearer.
    int32_t sx = px, sy = py;
    newer->GumpToScreenCoords(sx, sy);
    drag->ScreenToGumpCoords(sx, sy);
    drag->OnLButtonUp(sx, sy);
    EXPECT_TRUE(SentIds().empty());
    EXPECT_TRUE(SoundPlaying(81));
    EXPECT_EQ(CDragGump::Current(), drag);
    EXPECT_EQ(newer->shownLayer, -1);
}

}  // namespace
