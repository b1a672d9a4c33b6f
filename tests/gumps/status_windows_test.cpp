// The status bars and the paperdoll as windows of the gump layer: the twenty bar slots and their
// reuse, closing a bar, snapping small bars into a group that moves and closes as one, the stat
// lock buttons, the paperdoll's status and war buttons, a second open-paperdoll message, and the
// bars following the party as it forms, loses a member and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gumps/party.h"
#include "support/gump_fixture.h"
#include "world/map_manager.h"
#include "gumps/yes_no_gump.h"
#include "gumps/map_gump_world.h"
#include "gumps/map_gump.h"
#include "core/option_tables.h"
#include "app/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"
#include "app/handlers/status_handlers.h"
#include "app/handlers/general_info_handlers.h"
#include "app/handlers/paperdoll_handlers.h"
#include "support/journal_lines.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "support/window_art.h"
#include "world/targeting.h"

namespace {

using gumptest::GumpLayer;
using gumptest::ScopedPlayer;
using gumptest::SentMessages;

constexpr uint32_t kPlayer = 0x1000;

// Window art sizes as the generated install has them; every pixel opaque.
bool ArtSize(int32_t id, int32_t& w, int32_t& h) {
    switch (id) {
    case 10860: w = 432, h = 184; return true;
    case 2051:
    case 2052:
    case 2055: w = 150, h = 60; return true;
    case 2000:
    case 2001:
    case 10:
    case 11: w = 262, h = 324; return true;
    case 2030: w = 80, h = 26; return true;
    case 2435:
    case 2437:
    case 2092: w = 16, h = 16; return true;
    default:
        if (id >= 2006 && id <= 2033) {
            w = 62, h = 22;
            return true;
        }
        w = h = 0;
        return false;
    }
}

class StatusWindows : public testing::Test {
protected:
    StatusWindows() {
        GumpArtTestSeam().size = &ArtSize;
        GumpArtTestSeam().pixel = [](int32_t, int32_t, int32_t) -> uint16_t { return 1; };
        StatusBarSlots::Reset();
        MouseManager::SetPosition(200, 200);
    }
    ~StatusWindows() override {
        CGumpManager::CloseAllGumps();
        for (CMobile* m : mobiles) delete m;
        StatusBarSlots::Reset();
    }

    CMobile* NewMobile(uint32_t serial) {
        auto* m = new CMobile(serial, 400, 0);
        mobiles.push_back(m);
        return m;
    }
    CStatusGump* OpenBar(uint32_t serial) {
        CDynamicObj* o = CObjectManager::FindObject(serial);
        CMobile* m = o ? static_cast<CMobile*>(o) : NewMobile(serial);
        return CStatusGump::OpenFor(m, StatusOpen::FromGumpManager);
    }
    // The 0xBF sub-commands sent, each with its payload.
    std::vector<std::vector<uint8_t>> GeneralInfo(uint16_t sub) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : sent.All())
            if (m.size() >= 5 && m[0] == 0xBF && ((m[3] << 8) | m[4]) == sub) out.emplace_back(m.begin() + 5, m.end());
        return out;
    }
    size_t CountStatusWindows(uint32_t serial) const {
        size_t n = 0;
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
            n += g->IsStatusGump() && g->ownerSerial == serial ? 1 : 0;
        return n;
    }

    GumpLayer layer;
    SentMessages sent;
    ScopedPlayer player{kPlayer};
    std::vector<CMobile*> mobiles;
};

TEST_F(StatusWindows, OthersTakeSlotsTenToNineteenAndTheEleventhReusesTheFirst) {
    qxtest::ScopedJournalFonts journal;
    CStatusGump* own = CStatusGump::OpenFor(player.player, StatusOpen::FromGumpManager);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->minimized) << "the player's own window opens as the full sheet";
    for (uint32_t i = 0; i < 10; ++i) ASSERT_NE(OpenBar(0x2001 + i), nullptr);
    const uint32_t* slots = StatusBarSlots::Table();
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(slots[i], 0u) << "the player outside a party takes no slot";
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(slots[10 + i], 0x2001u + uint32_t(i));

    CStatusGump* eleventh = OpenBar(0x2100);
    ASSERT_NE(eleventh, nullptr);
    EXPECT_TRUE(eleventh->minimized);
    EXPECT_EQ(slots[10], 0x2100u);
    EXPECT_EQ(CountStatusWindows(0x2001), 0u);
    const auto closed = GeneralInfo(0x0C);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], (std::vector<uint8_t>{0, 0, 0x20, 0x01}));
    EXPECT_TRUE(
        qxtest::JournalHas("You have too many non-party status bars open, reusing old status bar for new one."));
}

TEST_F(StatusWindows, ClosingTellsTheServerOnlyForTheLastWindowOfTheSerial) {
    CStatusGump* first = OpenBar(0x2001);
    auto* second = new CStatusGump(first->ownerSerial, true);
    CGumpManager::AddGump(second, nullptr, 1);
    delete second;
    EXPECT_TRUE(GeneralInfo(0x0C).empty());
    EXPECT_EQ(StatusBarSlots::Table()[10], 0x2001u);
    delete first;
    EXPECT_EQ(GeneralInfo(0x0C).size(), 1u);
    EXPECT_EQ(StatusBarSlots::Table()[10], 0u);
}

TEST_F(StatusWindows, ABarBuiltWhereTheSnapCandidateWasIsNotJoinedAtTheDrop) {
    MouseManager::SetPosition(175, 130);
    CStatusGump* a = OpenBar(0x2001);  // at (100, 100), 150 x 60
    MouseManager::SetPosition(400, 330);
    CStatusGump* b = OpenBar(0x2002);
    ASSERT_EQ(a->x, 100);
    // Dragged to 10 pixels right of the first bar: it is taken as the bar to snap to.
    b->MoveTo(300, 300, true, false);
    b->OnLButtonDown(5, 5);
    b->HandleMouseDrag(5 + (110 - 300), 5 + (100 - 300));
    ASSERT_EQ(b->snapCandidate, a);

    // The first bar closes before the button is released, and another mobile's bar opens in
    // its freed block, somewhere else.
    const CGump* closed = a;
    delete a;
    MouseManager::SetPosition(475, 30);
    CStatusGump* c = OpenBar(0x2003);
    ASSERT_EQ(static_cast<const CGump*>(c), closed) << "the window pool hands the same block back";
    EXPECT_EQ(b->snapCandidate, nullptr);

    b->OnLButtonUp(0, 0);
    EXPECT_FALSE(b->Grouped());
    EXPECT_FALSE(c->Grouped());
    EXPECT_EQ(c->right, nullptr);
    EXPECT_EQ(b->left, nullptr);
}

TEST_F(StatusWindows, ADroppedBarSnapsGroupsMovesAndClosesAsOne) {
    MouseManager::SetPosition(175, 130);
    CStatusGump* a = OpenBar(0x2001);  // at (100, 100), 150 x 60
    MouseManager::SetPosition(400, 330);
    CStatusGump* b = OpenBar(0x2002);
    ASSERT_EQ(a->x, 100);
    ASSERT_EQ(a->y, 100);

    struct Case {
        int32_t dx, dy;
        int32_t side;
    };
    const Case cases[] = {{10, 0, kSnapRight},  {-10, 0, kSnapLeft}, {0, 10, kSnapBelow},
                          {0, -10, kSnapAbove}, {150, 0, kSnapNone}, {10, 60, kSnapNone}};
    for (const Case& c : cases) {
        b->MoveTo(a->x + c.dx, a->y + c.dy, true, false);
        EXPECT_EQ(b->SnapSide(a), c.side) << c.dx << "," << c.dy;
    }

    // Dragged by its press point to 10 pixels right of the first bar: it lands flush on its right.
    b->MoveTo(300, 300, true, false);
    b->OnLButtonDown(5, 5);
    b->HandleMouseDrag(5 + (110 - 300), 5 + (100 - 300));
    b->OnLButtonUp(0, 0);
    EXPECT_EQ(b->x, 250);
    EXPECT_EQ(b->y, 100);
    ASSERT_TRUE(b->Grouped());
    EXPECT_EQ(a->right, b);
    EXPECT_EQ(b->SnapSide(a), kSnapNone) << "a taken edge takes no second bar";

    // Moving either moves both.
    a->OnLButtonDown(5, 5);
    a->HandleMouseDrag(25, 35);
    a->OnLButtonUp(25, 35);
    EXPECT_EQ(a->x, 120);
    EXPECT_EQ(a->y, 130);
    EXPECT_EQ(b->x, 270);
    EXPECT_EQ(b->y, 130);

    // Dragged far to the right, the right-most bar stops at x W - 51 and so stays on screen;
    // far to the left, the left-most bar keeps 50 pixels in view; the same up and down.
    const int32_t W = WindowWidth(), H = WindowHeight();
    struct Edge {
        int32_t dx, dy;
        int32_t ax, ay;  // where the first (left) bar ends
    };
    const Edge edges[] = {
        {5000, 0, W - 51 - 150, 130}, {-5000, 0, 50 - 150, 130}, {0, 5000, 120, H - 51}, {0, -5000, 120, 50 - 60}};
    for (const Edge& e : edges) {
        a->MoveTo(120, 130, true, false);
        b->MoveTo(270, 130, true, false);
        a->OnLButtonDown(5, 5);
        a->HandleMouseDrag(5 + e.dx, 5 + e.dy);
        a->OnLButtonUp(5 + e.dx, 5 + e.dy);
        EXPECT_EQ(a->x, e.ax) << e.dx << "," << e.dy;
        EXPECT_EQ(a->y, e.ay) << e.dx << "," << e.dy;
        EXPECT_EQ(b->x, a->x + 150) << "the group keeps its shape";
        EXPECT_EQ(b->y, a->y);
        EXPECT_LE(b->x, W - 51) << "no bar of the group leaves the screen";
    }

    // A right click on one closes the group.
    b->OnRButtonUp(1, 1);
    EXPECT_EQ(CountStatusWindows(0x2001) + CountStatusWindows(0x2002), 0u);
}

namespace picked {
CDrawItem* g_last = nullptr;
int g_calls = 0;
void Record(CDrawItem* item) {
    g_last = item;
    ++g_calls;
}
}  // namespace picked

TEST_F(StatusWindows, APressWhileTargetingAnInnocentHarmfullyAsksFirst) {
    InstallClientGameArea();
    Options().notorietyQuery = 1;
    ASSERT_EQ(MapManager::GetFacet(), 0) << "the first facet asks about notoriety";
    struct Case {
        const char* what;
        int32_t notoriety, mode;
        bool asks;
    } const cases[] = {
        {"harm to an innocent", 1, 1, true},  {"help to a criminal", 4, 2, true}, {"harm to a criminal", 4, 1, false},
        {"help to an innocent", 1, 2, false}, {"no check", 1, 0, false},
    };
    uint32_t serial = 0x2001;
    for (const Case& c : cases) {
        CStatusGump* bar = OpenBar(++serial);
        ASSERT_NE(bar, nullptr);
        CMobile* m = bar->Mobile();
        ASSERT_NE(m, nullptr);
        m->SetNotoriety(c.notoriety);
        picked::g_calls = 0;
        Targeting::Begin();
        Targeting::SetCriminalCheckMode(c.mode);
        Targeting::SetReceiver(&picked::Record);
        bar->OnLButtonDown(5, 5);
        bar->OnLButtonUp(5, 5);
        auto* box = GumpCast<CYesNoGump>(CGumpManager::GetModalGump());
        EXPECT_EQ(box != nullptr, c.asks) << c.what;
        if (box != nullptr) {
            EXPECT_EQ(box->message, "This may flag you criminal!") << c.what;
            EXPECT_EQ(picked::g_calls, 0) << c.what << ": nothing is picked before the answer";
            box->yesButton->callback(box);
            EXPECT_EQ(CGumpManager::GetModalGump(), nullptr) << c.what;
        }
        EXPECT_EQ(picked::g_calls, 1) << c.what;
        EXPECT_EQ(picked::g_last, static_cast<CDrawItem*>(m)) << c.what;
        CApp::resetState();
        delete bar;
    }
    UninstallGameAreaWorld();
    ResetOptionValues();
}

TEST_F(StatusWindows, LockButtonsCycleAndSendEachState) {
    CStatusGump* sheet = CStatusGump::OpenFor(player.player, StatusOpen::FromGumpManager);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->lockButtons[0]->visible) << "hidden until the server names the locks";
    CStatusGump::ApplyStatLocks(kPlayer, 0, 1, 3);  // a state 3 is no state
    EXPECT_FALSE(sheet->lockButtons[0]->visible);
    CStatusGump::ApplyStatLocks(kPlayer, 0, 1, 2);
    EXPECT_TRUE(sheet->lockButtons[0]->visible);
    EXPECT_EQ(sheet->lockButtons[1]->artId, 2437);
    EXPECT_EQ(sheet->lockButtons[2]->artId, 2092);
    for (int i = 0; i < 3; ++i) sheet->CycleLock(0);
    const auto locks = GeneralInfo(0x1A);
    ASSERT_EQ(locks.size(), 3u);
    EXPECT_EQ(locks[0], (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(locks[1], (std::vector<uint8_t>{0, 2}));
    EXPECT_EQ(locks[2], (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(sheet->lockButtons[0]->artId, 2435);
}

// The hits, mana and stamina messages (one pair each) and the attributes message (all three),
// as the server sends them: u32 serial, then maximum before current.
std::vector<uint8_t> PairMessage(uint8_t id, uint32_t serial, uint16_t maximum, uint16_t current) {
    return {id,
            uint8_t(serial >> 24),
            uint8_t(serial >> 16),
            uint8_t(serial >> 8),
            uint8_t(serial),
            uint8_t(maximum >> 8),
            uint8_t(maximum),
            uint8_t(current >> 8),
            uint8_t(current)};
}

std::vector<uint8_t> AttributesMessage(uint32_t serial, uint16_t maximum, uint16_t hits, uint16_t mana,
                                       uint16_t stamina) {
    std::vector<uint8_t> m = PairMessage(0x2D, serial, maximum, hits);
    for (uint16_t v : {maximum, mana, maximum, stamina}) {
        m.push_back(uint8_t(v >> 8));
        m.push_back(uint8_t(v));
    }
    return m;
}

TEST_F(StatusWindows, PairMessagesReachTheNumbersEveryWindowOfTheSerialShows) {
    // The small form's bar pictures, the filled one in its own colour: the fill is what a bar
    // shows.
    constexpr uint16_t kFilled = 0x0202;
    qxtest::WindowArtRequest request;
    request.installGumpArt = false;
    request.hues = false;
    request.fonts = false;
    request.unicodeFaces = 0;
    qxtest::WindowArt art(request);
    art.PutGump(2053, 109, 11, 0x0101);
    art.PutGump(2054, 109, 11, kFilled);
    CStatusGump* sheet = CStatusGump::OpenFor(player.player, StatusOpen::FromGumpManager);
    ASSERT_NE(sheet, nullptr);
    auto* smallBar = new CStatusGump(player.player, true);
    CGumpManager::AddGump(smallBar, nullptr, 1);
    auto filled = [&](int32_t row) {
        const uint16_t* line =
            PixelBlockPixels(smallBar->frames[2]) + size_t(row) * PixelBlockWidth(smallBar->frames[2]);
        return std::count(line + 34, line + 34 + 109, kFilled);
    };
    MobileStatusRecord full;
    std::strcpy(full.name, "Tessa");
    full.hits = full.maxHits = full.mana = full.maxMana = full.stamina = full.maxStamina = 50;
    CStatusGump::CopyRecord(kPlayer, full, false);

    struct Case {
        uint8_t id;
        uint16_t MobileStatusRecord::*maximum;
        uint16_t MobileStatusRecord::*current;
        int32_t barRow;  // of the player's small form: health, mana, stamina
    };
    static constexpr Case kCases[] = {{0xA1, &MobileStatusRecord::maxHits, &MobileStatusRecord::hits, 12},
                                      {0xA2, &MobileStatusRecord::maxMana, &MobileStatusRecord::mana, 25},
                                      {0xA3, &MobileStatusRecord::maxStamina, &MobileStatusRecord::stamina, 38}};
    uint16_t value = 31;
    for (const Case& c : kCases) {
        const std::vector<uint8_t> m = PairMessage(c.id, kPlayer, 55, value);
        if (c.id == 0xA1) HandleHits(m.data());
        if (c.id == 0xA2) HandleMana(m.data());
        if (c.id == 0xA3) HandleStamina(m.data());
        EXPECT_EQ(sheet->record.*c.maximum, 55) << std::hex << int(c.id);
        EXPECT_EQ(sheet->record.*c.current, value) << std::hex << int(c.id);
        // The small form repainted its bar at once: filled to the new share of 109 pixels.
        EXPECT_EQ(filled(c.barRow), 109 * value / 55) << std::hex << int(c.id);
        value = uint16_t(value - 9);
    }
    EXPECT_EQ(sheet->record.strength, 0) << "the rest of the record stays as the last full status left it";
    EXPECT_STREQ(sheet->record.name, "Tessa");

    // A bar for a mobile this client does not know: no mobile to update, the bar still follows.
    constexpr uint32_t kStranger = 0x7777;
    auto* bar = new CStatusGump(kStranger, true);
    CGumpManager::AddGump(bar, nullptr, 1);
    auto* second = new CStatusGump(kStranger, true);
    CGumpManager::AddGump(second, nullptr, 1);
    const std::vector<uint8_t> attributes = AttributesMessage(kStranger, 80, 70, 60, 40);
    HandleMobileAttributes(attributes.data());
    for (CStatusGump* g : {bar, second}) {
        EXPECT_EQ(g->record.maxHits, 80);
        EXPECT_EQ(g->record.hits, 70);
        EXPECT_EQ(g->record.maxMana, 80);
        EXPECT_EQ(g->record.mana, 60);
        EXPECT_EQ(g->record.maxStamina, 80);
        EXPECT_EQ(g->record.stamina, 40);
    }
    EXPECT_EQ(sheet->record.hits, 31) << "another serial's numbers leave the sheet alone";

    // What changed is told against the stored pair.
    const StatusPairChange same = CStatusGump::StorePair(kStranger, StatusPair::Mana, 80, 60);
    EXPECT_FALSE(same.maximum || same.current);
    const StatusPairChange lower = CStatusGump::StorePair(kStranger, StatusPair::Mana, 80, 10);
    EXPECT_FALSE(lower.maximum);
    EXPECT_TRUE(lower.current);
    const StatusPairChange none = CStatusGump::StorePair(0x9999, StatusPair::Hits, 1, 1);
    EXPECT_FALSE(none.maximum || none.current) << "no window, nothing changed";
}

TEST_F(StatusWindows, PaperdollButtonsAndASecondOpenMessage) {
    CMobile* other = NewMobile(0x2001);
    auto* doll = new CPaperdollGump(0, 0, nullptr, other, 1, 0, 0, "Oren", 0);
    CGumpManager::AddGump(doll, nullptr, 1);
    EXPECT_EQ(doll->warButton, nullptr) << "another mobile's paperdoll has only the status button";
    size_t buttons = 0;
    for (CGump* c = doll->firstChild; c != nullptr; c = c->nextSibling) buttons += c->IsButtonGump() ? 1 : 0;
    EXPECT_EQ(buttons, 1u);
    PaperdollButtons::OnWarMode(doll);
    EXPECT_TRUE(sent.All().empty()) << "the war button of another paperdoll does nothing";

    // The status button: one window however often, and the status request every time.
    PaperdollButtons::OnStatus(doll);
    PaperdollButtons::OnStatus(doll);
    EXPECT_EQ(CountStatusWindows(0x2001), 1u);
    size_t requests = 0;
    for (const auto& m : sent.All()) requests += m[0] == 0x34 && m.size() == 10 && m[5] == 4 ? 1 : 0;
    EXPECT_EQ(requests, 2u);

    // A second 0x88 for the player brings the open paperdoll up.
    std::vector<uint8_t> msg(66, 0);
    msg[0] = 0x88;
    msg[3] = 0x10;
    std::memcpy(&msg[5], "Tessa", 5);
    HandleOpenPaperdoll(msg.data());
    HandleOpenPaperdoll(msg.data());
    size_t dolls = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        dolls += g->IsPaperdollGump() && g->ownerSerial == kPlayer ? 1 : 0;
    EXPECT_EQ(dolls, 1u);
    CPaperdollGump* own = FindPaperdoll(kPlayer);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->title, "Tessa");
    EXPECT_EQ(CGumpManager::GetFrontGump(), own);
    EXPECT_NE(own->warButton, nullptr);
}

// A house design clears away the windows of things in the world and keeps the player's own:
// another mobile's paperdoll goes, the player's paperdoll and the status windows stay.
TEST_F(StatusWindows, ClosingTheItemWindowsKeepsThePlayersOwn) {
    CMobile* other = NewMobile(0x2001);
    auto* othersDoll = new CPaperdollGump(0, 0, nullptr, other, 1, 0, 0, "Oren", 0);
    CGumpManager::AddGump(othersDoll, nullptr, 1);
    auto* ownDoll = new CPaperdollGump(0, 0, nullptr, player.player, 1, 0, 0, "Tessa", 0);
    CGumpManager::AddGump(ownDoll, nullptr, 1);
    CStatusGump* ownSheet = CStatusGump::OpenFor(player.player, StatusOpen::FromGumpManager);
    CStatusGump* othersBar = OpenBar(0x2002);
    ASSERT_NE(ownSheet, nullptr);
    ASSERT_NE(othersBar, nullptr);
    GumpRef<CGump> othersRef(othersDoll), ownRef(ownDoll), sheetRef(ownSheet), barRef(othersBar);

    CGumpManager::CloseItemGumps();
    EXPECT_EQ(othersRef.Get(), nullptr) << "another mobile's paperdoll";
    EXPECT_NE(ownRef.Get(), nullptr) << "the player's paperdoll";
    EXPECT_NE(sheetRef.Get(), nullptr) << "the player's status";
    EXPECT_NE(barRef.Get(), nullptr) << "another's status bar";
}

// A sign message opens the sign window once per object (here the player, whom the fixture
// makes); a second one for it opens nothing more.
// A sign message for an object with art 0x64 and the texts "Inn" and "Rooms", as the receive path
// hands it over.
std::vector<uint8_t> SignMessage(uint32_t serial = 0x1000) {
    std::vector<uint8_t> msg = {
        0x8B, 0, 0, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial), 0x00, 0x64};
    for (const char* text : {"Inn", "Rooms"}) {
        const size_t n = std::strlen(text) + 1;
        msg.push_back(uint8_t(n >> 8));
        msg.push_back(uint8_t(n));
        msg.insert(msg.end(), text, text + n);
    }
    const uint16_t length = uint16_t(msg.size());
    std::memcpy(&msg[1], &length, 2);
    return msg;
}

std::vector<CGump*> SignWindows() {
    std::vector<CGump*> out;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsSignGump()) out.push_back(g);
    return out;
}

TEST_F(StatusWindows, ASignMessageOpensOneSignWindowPerObject) {
    const std::vector<uint8_t> msg = SignMessage();
    HandleSignGump(msg.data());
    EXPECT_EQ(SignWindows().size(), 1u);
    HandleSignGump(msg.data());
    EXPECT_EQ(SignWindows().size(), 1u) << "the object already shows its sign";
}

// The object's slot is reused once it goes: a sign that still named it would reach into whatever
// lives there next when it closes (the sanitizer build reports that).
TEST_F(StatusWindows, ASignWindowLetsGoOfItsObjectWhenTheObjectGoes) {
    CMobile* board = NewMobile(0x2345);
    const std::vector<uint8_t> msg = SignMessage(0x2345);
    HandleSignGump(msg.data());
    const std::vector<CGump*> signs = SignWindows();
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0]->owner, board);

    mobiles.clear();
    delete board;
    ASSERT_EQ(SignWindows().size(), 1u) << "the sign stays open";
    EXPECT_EQ(signs[0]->owner, nullptr);
    CGumpManager::CloseAllGumps();
    EXPECT_TRUE(SignWindows().empty());
}

// The party sub-command of 0xBF as the handler receives it: action 1 lists the members, action
// 2 names the one who left and lists those who stay.
void DeliverParty(uint8_t action, uint32_t leaving, const std::vector<uint32_t>& members) {
    std::vector<uint8_t> m = {0xBF, 0, 0, 0x00, 0x06, action, static_cast<uint8_t>(members.size())};
    auto put = [&m](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) m.push_back(static_cast<uint8_t>(v >> shift));
    };
    if (action == 2) put(leaving);
    for (uint32_t serial : members) put(serial);
    const auto n = static_cast<uint16_t>(m.size());
    std::memcpy(m.data() + 1, &n, 2);
    HandleGeneralInfo(m.data());
}

TEST_F(StatusWindows, BarsFollowThePartyAsItFormsLosesAMemberAndEnds) {
    Party::Get() = Party{};
    CStatusGump* wren = OpenBar(0x2001);
    CStatusGump* oren = OpenBar(0x2002);
    CStatusGump* stranger = OpenBar(0x2003);
    wren->visible = false;
    oren->x = WindowWidth() - 5;  // left hanging over the right edge
    oren->y = -20;
    const uint32_t* slots = StatusBarSlots::Table();
    ASSERT_EQ(slots[10], 0x2001u);

    DeliverParty(1, 0, {kPlayer, 0x2001, 0x2002});
    EXPECT_LT(oren->x, WindowWidth() - 5) << "a member's plate comes back onto the screen";
    EXPECT_EQ(oren->y, 0);
    EXPECT_EQ(slots[0], 0x2001u) << "members move to the party slots";
    EXPECT_EQ(slots[1], 0x2002u);
    EXPECT_EQ(slots[10], 0u);
    EXPECT_EQ(slots[11], 0u);
    EXPECT_EQ(slots[12], 0x2003u) << "the stranger keeps its slot";
    EXPECT_TRUE(wren->visible);
    for (CStatusGump* member : {wren, oren}) {
        EXPECT_NE(member->spellButtons[0], nullptr);
        EXPECT_NE(member->spellButtons[1], nullptr);
    }
    EXPECT_EQ(stranger->spellButtons[0], nullptr);
    size_t requests = 0;
    for (const auto& m : sent.All()) requests += m[0] == 0x34 && m.size() == 10 && m[5] == 4 ? 1 : 0;
    EXPECT_EQ(requests, 3u) << "each member's status is asked for";

    // A member leaves: that bar closes, the others stay.
    DeliverParty(2, 0x2002, {kPlayer, 0x2001});
    EXPECT_EQ(CountStatusWindows(0x2002), 0u);
    EXPECT_EQ(slots[1], 0u);
    EXPECT_EQ(CountStatusWindows(0x2001), 1u);
    EXPECT_TRUE(Party::IsMember(0x2001));

    // The player leaves: the party is over and the bars of those who stayed close.
    DeliverParty(2, kPlayer, {0x2001});
    EXPECT_EQ(CountStatusWindows(0x2001), 0u);
    EXPECT_EQ(CountStatusWindows(0x2003), 1u);
    EXPECT_FALSE(Party::IsMember(0x2001));
    EXPECT_EQ(Party::Get().leader, 1);
    Party::Get() = Party{};
}

}  // namespace
