// The vendor shop and its bill on the real object manager and gump layer, with the install's own
// art served from memory: the buy form read from the vendor's two stock containers, the step
// sizes of repeated double clicks and of a held plus button, the quantity caps, the row texts
// (cached name lines, localized numbers, the language's separator), stock changes, scrolling
// across both containers, empty lists, the signature and the trade message it sends, the pairing
// of shop and bill, and the vendor messages (prices, sell list, end of trade) with bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "support/objmgr_fixture.h"
#include "app/app.h"
#include "core/language_manager.h"
#include "graphics/font_manager.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/html_box.h"
#include "gumps/shop_gump.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/write_language.h"
#include "net/message_length_table.h"
#include "app/handlers/shop_handlers.h"
#include "support/fake_clock.h"
#include "support/journal_lines.h"
#include "support/report_capture.h"
#include "support/window_art.h"
#include "support/window_as.h"
#include "world/containers.h"
#include "world/item_property_cache.h"
#include "world/tile_data.h"

namespace {

using namespace objmgrtest;

constexpr uint32_t kVendor = 0x00002010;
constexpr uint32_t kStock = 0x40000F00;   // layer 26
constexpr uint32_t kUnique = 0x40000F10;  // layer 27
constexpr uint32_t kAle = 0x40000F01;
constexpr uint32_t kSword = 0x40000F02;
constexpr uint32_t kBarrel = 0x40000F11;
constexpr uint32_t kFineHat = 1041234;

std::string Narrow(const std::u16string& w) {
    std::string s;
    for (char16_t c : w) s += c < 128 ? char(c) : '?';
    return s;
}

// A variable-length message as it lies in memory: id, length word (host order), payload.
struct Msg {
    std::vector<uint8_t> b;
    explicit Msg(uint8_t id) : b{id, 0, 0} {}
    Msg& u8(uint32_t v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Msg& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Msg& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Msg& bytes(const std::string& s) {
        for (char c : s) u8(uint8_t(c));
        return *this;
    }
    const uint8_t* done() {
        b[1] = uint8_t(b.size());
        b[2] = uint8_t(b.size() >> 8);
        return b.data();
    }
};

class Shop : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        art.emplace(qxtest::WindowArtRequest{.installItemArt = true, .fonts = false, .unicodeFaces = 1});
        worldtest::ObjectWorld::Item(kVendorStockGraphic, kTileContainer, 2);
        CItemPropertyCache::Reset();
        const std::vector<uint8_t> cliloc = mkdata::BuildCliloc({
            {1050039, "~1_NUMBER~ ~2_ITEMNAME~"},
            {1070101, "~1_NAME~"},
            {static_cast<int32_t>(kFineHat), "a fine hat"},
            {123, "one two three"},
        });
        LanguageManager::clilocTable().load(cliloc.data(), cliloc.size(), "cliloc.enu");
        std::strcpy(CApp::state().characterName, "Tessa");
    }
    void TearDown() override {
        LanguageManager::clilocTable().clear();
        CItemPropertyCache::Reset();
        CApp::state().characterName[0] = '\0';
        ObjMgrTest::TearDown();
        art.reset();
    }

    // The vendor with both stock containers; the wares by x, as the server sends them.
    CMobile* Vendor(bool unique = true) {
        CMobile* v = Mobile(kVendor, 400, kCentre + 2, kCentre);
        CObjectManager::HandleEquip(kStock, kVendorStockGraphic, 26, kVendor, 0);
        if (unique) CObjectManager::HandleEquip(kUnique, kVendorStockGraphic, 27, kVendor, 0);
        return v;
    }
    CDynamicObj* Ware(uint32_t serial, uint32_t box, int16_t x, uint16_t amount, uint32_t price, const char* name) {
        CObj* o = CObjectManager::AddToContainer(serial, kPlain, 0, amount, x, 0, box, 0);
        auto* item = static_cast<CDynamicObj*>(o);
        item->shopPrice = price;
        item->shopDescription = name;
        return item;
    }
    // Ale (20 at 12), a sword (5 at 150) and, sold once, a barrel (at 40).
    CShopGump* OpenShop() {
        if (CObjectManager::FindObject(kVendor) == nullptr) Vendor();
        Ware(kAle, kStock, 10, 20, 12, "a bottle of ale");
        Ware(kSword, kStock, 20, 5, 150, "a sword");
        Ware(kBarrel, kUnique, 10, 1, 40, "a barrel");
        CGump* g = CGumpManager::OpenGump(CObjectManager::FindObject(kVendor), 48, nullptr, false, false);
        return g != nullptr && g->IsShopGump() ? qxtest::WindowAs<CShopGump>(g) : nullptr;
    }
    static int32_t Quantity(const CShopGump* s, uint32_t serial) {
        const int32_t i = s->FindEntry(serial);
        return i >= 0 ? s->list[size_t(i)].quantity : 0;
    }

    qxtest::ScopedJournalFonts journal;
    std::optional<qxtest::WindowArt> art;
};

TEST_F(Shop, StepSizesGrowWithTheCounter) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 1},  {9, 1},  {10, 2},  {19, 2},
                                                 {20, 5}, {49, 5}, {50, 10}, {100, 10}};
    for (const auto& [counter, step] : cases) EXPECT_EQ(shop::StepSize(counter), step) << counter;
}

TEST_F(Shop, OpensAsABuyFormWithItsBillAndComesUpOnlyOnce) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->sellForm);
    EXPECT_EQ(s->x, 150);
    EXPECT_EQ(s->y, 5);
    ASSERT_NE(s->bill, nullptr);
    EXPECT_TRUE(s->bill->IsBillGump());
    EXPECT_EQ(s->bill->x, 150 + 170);
    EXPECT_EQ(s->bill->y, 5 + 214);
    EXPECT_EQ(s->width, 260);  // the generated art's size
    // Both containers' wares, layer 26 first; the first one is selected.
    const auto rows = s->Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].item->serial, kAle);
    EXPECT_EQ(rows[1].item->serial, kSword);
    EXPECT_EQ(rows[2].item->serial, kBarrel);
    EXPECT_EQ(rows[2].layer, 27);
    EXPECT_EQ(s->selectedSerial, kAle);
    // A second request brings the same shop up.
    EXPECT_EQ(CGumpManager::OpenGump(CObjectManager::FindObject(kVendor), 48, nullptr, false, false), s);
    // Raising the shop brings its bill along.
    s->bill->BringToFront(false);
    s->BringToFront(false);
    CGump* front = CGumpManager::GetFrontGump();
    EXPECT_EQ(front, s->bill);
    EXPECT_EQ(front->nextSibling, s);
    // Another vendor's shop takes the place of the first: one shop and one bill stay open.
    Mobile(0x00002011, 400, kCentre - 2, kCentre);
    CObjectManager::HandleEquip(0x40000F30, kVendorStockGraphic, 26, 0x00002011, 0);
    CGump* other = CGumpManager::OpenGump(CObjectManager::FindObject(0x00002011), 48, nullptr, false, false);
    ASSERT_NE(other, nullptr);
    int shops = 0, bills = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) {
        shops += g->IsShopGump();
        bills += g->IsBillGump();
    }
    EXPECT_EQ(shops, 1);
    EXPECT_EQ(bills, 1);
    EXPECT_EQ(CGumpManager::FindObjectGump(CObjectManager::FindObject(kVendor), false, true,
                                           CGumpManager::GetFrontGump(), false),
              nullptr)
        << "the first vendor's shop is gone";
}

TEST_F(Shop, OpeningForSomethingThatIsNoMobileIsRefused) {
    Item(0x40000100, kChest);
    qxtest::ReportCapture reports;
    EXPECT_EQ(CGumpManager::OpenGump(CObjectManager::FindObject(0x40000100), 48, nullptr, false, false), nullptr);
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) EXPECT_FALSE(g->IsShopGump());
}

TEST_F(Shop, RepeatedDoubleClicksGrowTheStepUntilAButtonIsUsed) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    Ware(kAle, kStock, 10, 500, 12, "a bottle of ale");
    // Ten double clicks add 1 nine times, then 2.
    const int32_t want[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
    for (int32_t expected : want) {
        s->AddSelected();
        EXPECT_EQ(Quantity(s, kAle), expected);
    }
    // Any of the shop's buttons starts the steps afresh.
    CButtonGump* button = nullptr;
    for (CGump* c = s->firstChild; c; c = c->nextSibling)
        if (c->IsButtonGump()) button = qxtest::WindowAs<CButtonGump>(c);
    ASSERT_NE(button, nullptr);
    button->OnLButtonDown(1, 1);
    button->OnLButtonUp(1, 1);
    s->AddSelected();
    EXPECT_EQ(Quantity(s, kAle), 12);
}

TEST_F(Shop, DoubleClicksOnARowThroughTheMouseSelectAndAdd) {
    qxtest::FakeClock clock{10'000};
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    // The second row (the sword) lies one row band below the first.
    int32_t px = 100, py = -1;
    for (int32_t y = CShopGump::kList.top; y <= CShopGump::kList.bottom; ++y)
        if (s->RowAt(px, y) == 1) {
            py = y + 10;
            break;
        }
    ASSERT_GT(py, 0);
    s->OnLButtonDown(px, py);
    s->OnLButtonUp(px, py);
    EXPECT_EQ(s->selectedSerial, kSword);
    EXPECT_EQ(Quantity(s, kSword), 0);
    s->OnLButtonDown(px, py);
    s->OnLButtonUp(px, py);
    EXPECT_EQ(Quantity(s, kSword), 1);
    // Outside the list nothing is hit.
    EXPECT_EQ(s->RowAt(5, 5), -1);
    EXPECT_EQ(s->RowAt(CShopGump::kList.right + 1, py), -1);
}

TEST_F(Shop, QuantitiesStayWithinTheirCaps) {
    struct Case {
        const char* what;
        uint16_t amount;
        bool unique;
        std::vector<int32_t> deltas;
        int32_t quantity;  // 0: no line
    };
    const Case cases[] = {
        {"a piece sold once, twice", 1, true, {1, 1}, 1},
        {"a piece sold once, a big step", 1, true, {7}, 1},
        {"more than the vendor has", 5, false, {3, 4}, 5},
        {"a first step beyond the amount", 5, false, {20}, 5},
        {"never above 999", 5000, false, {998, 10}, 999},
        {"down to nothing removes the line", 50, false, {10, -10}, 0},
        {"below nothing removes the line", 50, false, {3, -10}, 0},
        {"no line for a negative step", 50, false, {-1}, 0},
        {"no line for a ware of amount 0", 0, false, {1}, 0},
    };
    for (const Case& c : cases) {
        CGumpManager::shutdown();
        CGumpManager::startup();
        CShopGump* s = OpenShop();
        ASSERT_NE(s, nullptr) << c.what;
        const uint32_t serial = c.unique ? kBarrel : kAle;
        if (!c.unique) Ware(kAle, kStock, 10, c.amount, 12, "a bottle of ale");
        for (int32_t d : c.deltas) s->ChangeBuyQuantity(c.unique ? 27 : 26, serial, d);
        EXPECT_EQ(Quantity(s, serial), c.quantity) << c.what;
        EXPECT_EQ(s->FindEntry(serial) >= 0, c.quantity > 0) << c.what;
    }
}

TEST_F(Shop, ThePieceSoldOnceShowsNoneLeftAfterTwoDoubleClicks) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    s->selectedSerial = kBarrel;
    s->selectedLayer = 27;
    s->AddSelected();
    s->AddSelected();
    EXPECT_EQ(Quantity(s, kBarrel), 1);
    EXPECT_EQ(s->bill->total, 40);
}

TEST_F(Shop, RowTextsFollowTheNameKindAndTheLanguage) {
    Vendor();
    CDynamicObj* hatWithProps = Ware(0x40000F05, kStock, 30, 1, 25, "");
    CItemPropertyCache::AddProperty(0x40000F05, 1, 1050039, u"3\tfine boots");
    struct Case {
        uint32_t serial;
        std::string name;
        const char* language;
        std::string text;
    };
    const Case cases[] = {
        {0x40000F04, std::to_string(kFineHat), "enu", "a fine hat at 25gp"},
        {0x40000F04, std::to_string(kFineHat), "ENU", "a fine hat at 25gp"},
        {0x40000F04, std::to_string(kFineHat), "deu", "a fine hat : 25"},
        {0x40000F04, "0123", "enu", "0123 at 25gp"},  // not written as the number prints
        {0x40000F04, "0123", "deu", "0123 at 25gp"},
        {0x40000F04, "123", "deu", "one two three : 25"},
        {0x40000F04, "0", "enu", "0 at 25gp"},
        {0x40000F04, "a hat", "enu", "a hat at 25gp"},
        {0x40000F04, "", "enu", " at 25gp"},
        {0x40000F04, "99999999999999999999", "enu", "99999999999999999999 at 25gp"},
        {hatWithProps->serial, "a plain hat", "enu", "Fine Boots at 25gp"},
        {hatWithProps->serial, "a plain hat", "fra", "Fine Boots : 25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(shop::RowText(c.serial, c.name, 25, c.language)), c.text) << c.name << " " << c.language;
}

TEST_F(Shop, StockChangesCutOrRemoveTheLines) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    s->ChangeBuyQuantity(26, kAle, 8);
    s->ChangeBuyQuantity(26, kSword, 2);
    ASSERT_EQ(s->bill->total, 8 * 12 + 2 * 150);
    // The server has fewer bottles now: the line drops to what is left.
    Ware(kAle, kStock, 10, 3, 12, "a bottle of ale");
    EXPECT_EQ(Quantity(s, kAle), 3);
    s->bill->RecomputeTotal();  // the new piece's price came after it
    EXPECT_EQ(s->bill->total, 3 * 12 + 2 * 150);
    bool dropped = false;
    for (const std::string& l : qxtest::JournalLines())
        dropped = dropped || l.find("dropped to quantity (3).") != std::string::npos;
    EXPECT_TRUE(dropped);
    // More than chosen changes nothing.
    Ware(kAle, kStock, 10, 30, 12, "a bottle of ale");
    EXPECT_EQ(Quantity(s, kAle), 3);
    // The sword is gone from the stock.
    CObjectManager::DeleteObject(kSword);
    EXPECT_EQ(s->FindEntry(kSword), -1);
    EXPECT_TRUE(qxtest::JournalHas("Item removed from shopping list."));
    EXPECT_EQ(s->bill->total, 3 * 12);
    // While a trade is pending the shop is left alone.
    s->pending = true;
    Ware(kAle, kStock, 10, 1, 12, "a bottle of ale");
    EXPECT_EQ(Quantity(s, kAle), 3);
}

TEST_F(Shop, AWareThatLeavesTheStockLeavesTheList) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    s->ChangeBuyQuantity(26, kAle, 2);
    s->ChangeBuyQuantity(26, kSword, 2);
    s->ChangeBuyQuantity(27, kBarrel, 1);
    ASSERT_EQ(s->bill->total, 2 * 12 + 2 * 150 + 40);
    // The barrel is carried off into the world, the sword into another container: neither is
    // deleted, both leave the stock, and the lists forget them as they go.
    CObjectManager::HandleMove(kBarrel, kPlain, 0, 1, kCentre + 1, kCentre, 0, 0, 0, 0);
    EXPECT_EQ(s->FindEntry(kBarrel), -1);
    ASSERT_NE(Item(0x40000777, kChest), nullptr);
    CObjectManager::AddToContainer(kSword, kPlain, 0, 5, 30, 30, 0x40000777, 0);
    EXPECT_EQ(s->FindEntry(kSword), -1);
    EXPECT_TRUE(qxtest::JournalHas("Item removed from shopping list."));
    EXPECT_EQ(s->bill->total, 2 * 12);
    // The ale, put back into its own stock, stays listed.
    Ware(kAle, kStock, 10, 20, 12, "a bottle of ale");
    EXPECT_EQ(Quantity(s, kAle), 2);
}

TEST_F(Shop, ScrollingPassesFromOneContainerToTheOther) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    const std::pair<void (CShopGump::*)(), int32_t> steps[] = {
        {&CShopGump::ScrollDown, 1}, {&CShopGump::ScrollDown, 2}, {&CShopGump::ScrollDown, 2},
        {&CShopGump::ScrollUp, 1},   {&CShopGump::ScrollUp, 0},   {&CShopGump::ScrollUp, 0},
    };
    for (const auto& [step, row] : steps) {
        (s->*step)();
        EXPECT_EQ(s->FirstVisibleRow(), row);
    }
    s->ScrollDown();
    s->ScrollDown();
    EXPECT_EQ(s->firstSerial, kBarrel);
    EXPECT_EQ(s->firstLayer, 27);
    // The thumb puts any row first, never past the last.
    s->HandleThumbMove(50, 100, s->thumb);
    EXPECT_EQ(s->FirstVisibleRow(), 1);
    s->HandleThumbMove(500, 100, s->thumb);
    EXPECT_EQ(s->FirstVisibleRow(), 2);
    s->HandleThumbMove(10, 0, s->thumb);
    EXPECT_EQ(s->FirstVisibleRow(), 0);
}

TEST_F(Shop, EmptyListsNeverUnderflow) {
    // A vendor without wares and without its second container.
    Vendor(false);
    CGump* g = CGumpManager::OpenGump(CObjectManager::FindObject(kVendor), 48, nullptr, false, false);
    ASSERT_NE(g, nullptr);
    auto* s = qxtest::WindowAs<CShopGump>(g);
    EXPECT_EQ(s->RowCount(), 0);
    s->ScrollDown();
    s->ScrollUp();
    s->HandleThumbMove(30, 100, s->thumb);
    s->AddSelected();
    s->bill->ScrollDown();
    s->bill->ScrollUp();
    s->bill->HandleThumbMove(30, 100, s->bill->thumb);
    s->bill->Clear();
    EXPECT_EQ(s->bill->total, 0);
    EXPECT_EQ(s->bill->firstVisible, 0);
    EXPECT_EQ(s->RowAt(100, 100), -1);
    // A sell form with one offer: scrolling down keeps the top at 0.
    std::vector<SellListEntry> one{SellListEntry{0x40000200, kPlain, 0, 3, 7, "a shirt"}};
    auto* sell = new CShopGump(100, 0, static_cast<CMobile*>(CObjectManager::FindObject(kVendor)), one);
    CGumpManager::AddGump(sell, nullptr, 1);
    sell->ScrollDown();
    EXPECT_EQ(sell->topIndex, 0);
    // And one without offers.
    auto* none =
        new CShopGump(100, 0, static_cast<CMobile*>(CObjectManager::FindObject(kVendor)), std::vector<SellListEntry>{});
    CGumpManager::AddGump(none, nullptr, 1);
    none->ScrollDown();
    none->ScrollUp();
    none->AddSelected();
    EXPECT_EQ(none->topIndex, 0);
    EXPECT_TRUE(none->list.empty());
}

TEST_F(Shop, BillButtonsStepAndRemoveLines) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    Ware(kAle, kStock, 10, 500, 12, "a bottle of ale");
    s->ChangeBuyQuantity(26, kAle, 1);
    s->ChangeBuyQuantity(26, kSword, 2);
    CBillGump* b = s->bill;
    ASSERT_EQ(b->lineButtons.size(), 2u);
    CButtonGump* plus = b->lineButtons[0].plus;
    CButtonGump* minus = b->lineButtons[1].minus;
    EXPECT_TRUE(plus->visible);
    EXPECT_EQ(plus->y, CBillGump::kList.top + 10);
    EXPECT_EQ(minus->y, CBillGump::kList.top + 10 + 35);
    // Held: one step at the press, then one per tick after five ticks; 1s until the tenth step.
    plus->OnLButtonDown(1, 1);
    EXPECT_EQ(Quantity(s, kAle), 2);
    for (int i = 0; i < 5; ++i) plus->HandleMouseIdle();
    EXPECT_EQ(Quantity(s, kAle), 2);
    int32_t q = 2;
    const int32_t steps[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2};  // steps 2..11
    for (int32_t step : steps) {
        plus->HandleMouseIdle();
        q += step;
        EXPECT_EQ(Quantity(s, kAle), q);
    }
    plus->OnLButtonUp(1, 1);
    // Pressed again: 1 once more.
    plus->OnLButtonDown(1, 1);
    plus->OnLButtonUp(1, 1);
    EXPECT_EQ(Quantity(s, kAle), q + 1);
    // The sword's minus twice: the line goes, its buttons with it, the total drops by its value.
    const int64_t before = b->total;
    minus->OnLButtonDown(1, 1);
    minus->OnLButtonUp(1, 1);
    minus->OnLButtonDown(1, 1);  // the line goes, and the button with it
    EXPECT_EQ(s->FindEntry(kSword), -1);
    EXPECT_EQ(b->total, before - 2 * 150);
    EXPECT_EQ(b->lineButtons.size(), 1u);
    // Clear empties the list.
    b->Clear();
    EXPECT_TRUE(s->list.empty());
    EXPECT_EQ(b->total, 0);
    EXPECT_TRUE(b->lineButtons.empty());
}

TEST_F(Shop, TheTotalIsSixtyFourBits) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    Ware(kAle, kStock, 10, 999, 0xFFFFFFFFu, "a bottle of gold");
    s->ChangeBuyQuantity(26, kAle, 999);
    EXPECT_EQ(s->bill->total, int64_t(999) * 0xFFFFFFFFll);
    SetShopGold(0xFFFFFFF0u);
    EXPECT_EQ(s->playerGold, 0xFFFFFFF0u);
    // A shop opened later starts from the latest status.
    CGumpManager::shutdown();
    CGumpManager::startup();
    s = OpenShop();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->playerGold, 0xFFFFFFF0u);
    SetShopGold(0);
}

TEST_F(Shop, TheSignatureSendsTheListOnceItIsWritten) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    s->ChangeBuyQuantity(26, kAle, 2);
    s->ChangeBuyQuantity(27, kBarrel, 1);
    s->bill->Accept();
    // While signing, nothing changes the list.
    s->bill->Increase(kAle);
    s->AddSelected();
    s->ScrollDown();
    EXPECT_EQ(Quantity(s, kAle), 2);
    EXPECT_EQ(s->FirstVisibleRow(), 0);
    sent.clear();
    int updates = 0;
    while (s->bill->signing && updates < 100) {
        s->bill->Update();
        ++updates;
    }
    EXPECT_GT(updates, 1);
    EXPECT_TRUE(s->pending);
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t> want = {0x3B, 22,   0x00, 0x00, 0x00, 0x20, 0x10, 0x02, 26,   0x40, 0x00,
                                       0x0F, 0x01, 0x00, 0x02, 27,   0x40, 0x00, 0x0F, 0x11, 0x00, 0x01};
    EXPECT_EQ(sent[0], want);
    // The list stays; the server's answer 1 clears the pending flag, 0 closes both windows.
    EXPECT_EQ(s->list.size(), 2u);
    HandleShopEnded(Msg(0x3B).u32(kVendor).u8(1).done());
    EXPECT_FALSE(s->pending);
    HandleShopEnded(Msg(0x3B).u32(kVendor).u8(0).done());
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) {
        EXPECT_FALSE(g->IsShopGump());
        EXPECT_FALSE(g->IsBillGump());
    }
}

TEST_F(Shop, AnEmptyBillCanBeSignedAndANamelessCharacterSignsNoName) {
    CApp::state().characterName[0] = '\0';
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    s->bill->Accept();
    int updates = 0;
    while (s->bill->signing && updates < 100) {
        s->bill->Update();
        ++updates;
    }
    const int32_t width = FontManager::GetStringWidth(5, 6, "NoName") + 2;
    EXPECT_EQ(updates, (std::min(width, 124) + 5) / 6);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0x3B, 0x08, 0x00, 0x00, 0x00, 0x20, 0x10, 0x02}));
}

TEST_F(Shop, ClosingEitherClosesBothAndReleasesTheStock) {
    for (bool closeBill : {false, true}) {
        CShopGump* s = OpenShop();
        ASSERT_NE(s, nullptr);
        CGump* b = s->bill;
        if (closeBill)
            b->OnRButtonUp(1, 1);
        else
            s->OnRButtonUp(1, 1);
        for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) {
            EXPECT_FALSE(g->IsShopGump());
            EXPECT_FALSE(g->IsBillGump());
        }
        // A new price list starts from fresh contents.
        EXPECT_EQ(CObjectManager::FindObject(kAle), nullptr);
        EXPECT_EQ(CObjectManager::FindObject(kBarrel), nullptr);
        EXPECT_NE(CObjectManager::FindObject(kStock), nullptr);
    }
}

TEST_F(Shop, NewContentsForAStockContainerCloseTheShop) {
    CShopGump* s = OpenShop();
    ASSERT_NE(s, nullptr);
    CloseShopOfStock(CObjectManager::FindObject(kStock));
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) EXPECT_FALSE(g->IsShopGump());
}

TEST_F(Shop, PricesGoToTheContainersWaresInOrder) {
    Vendor();
    Ware(kAle, kStock, 10, 20, 99, "old");
    Ware(kSword, kStock, 20, 5, 99, "old");
    // One entry with a name, one whose name has length 0; a third entry finds no ware.
    HandleShopPrices(
        Msg(0x74).u32(kStock).u8(3).u32(12).u8(6).bytes("ale!!").u8(0).u32(150).u8(0).u32(7).u8(1).u8(0).done());
    auto* ale = CObjectManager::FindObject(kAle);
    auto* sword = CObjectManager::FindObject(kSword);
    EXPECT_EQ(ale->shopPrice, 12u);
    EXPECT_EQ(ale->shopDescription, "ale!!");
    EXPECT_EQ(sword->shopPrice, 150u);
    EXPECT_EQ(sword->shopDescription, "");
    // The last byte of a name stands for its end.
    HandleShopPrices(Msg(0x74).u32(kStock).u8(1).u32(5).u8(3).bytes("abc").done());
    EXPECT_EQ(ale->shopDescription, "ab");
    EXPECT_EQ(sword->shopPrice, 0u);  // cleared first
}

TEST_F(Shop, MalformedVendorMessagesAreDroppedWhole) {
    Vendor();
    Ware(kAle, kStock, 10, 20, 99, "old");
    auto* ale = CObjectManager::FindObject(kAle);
    struct Case {
        const char* what;
        std::vector<uint8_t> msg;
    };
    std::vector<Case> cases;
    cases.push_back({"a count beyond the bytes", Msg(0x74).u32(kStock).u8(200).u32(1).u8(0).b});
    cases.push_back({"a name past the end", Msg(0x74).u32(kStock).u8(1).u32(1).u8(50).bytes("abc").b});
    cases.push_back({"no count", Msg(0x74).u32(kStock).b});
    cases.push_back({"a sell count beyond the bytes", Msg(0x9E).u32(kVendor).u16(60000).u32(1).b});
    cases.push_back({"a sell name past the end",
                     Msg(0x9E).u32(kVendor).u16(1).u32(1).u16(1).u16(0).u16(1).u16(1).u16(300).bytes("x").b});
    cases.push_back({"a short end of trade", Msg(0x3B).u32(kVendor).b});
    for (Case& c : cases) {
        c.msg[1] = uint8_t(c.msg.size());
        c.msg[2] = uint8_t(c.msg.size() >> 8);
        qxtest::ReportCapture reports;
        if (c.msg[0] == 0x74)
            HandleShopPrices(c.msg.data());
        else if (c.msg[0] == 0x9E)
            HandleSellList(c.msg.data());
        else
            HandleShopEnded(c.msg.data());
        EXPECT_TRUE(reports.contains("malformed")) << c.what;
        EXPECT_EQ(ale->shopPrice, 99u) << c.what;
        EXPECT_EQ(ale->shopDescription, "old") << c.what;
    }
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling) EXPECT_FALSE(g->IsShopGump());
}

TEST_F(Shop, ASellListOpensTheSellFormAndSellsWhatWasChosen) {
    CShopGump* buy = OpenShop();
    ASSERT_NE(buy, nullptr);
    HandleSellList(Msg(0x9E)
                       .u32(kVendor)
                       .u16(2)
                       .u32(0x40000201)
                       .u16(kPlain)
                       .u16(0)
                       .u16(250)
                       .u16(1)
                       .u16(5)
                       .bytes("coins")
                       .u32(0x40000202)
                       .u16(kPlain)
                       .u16(33)
                       .u16(1)
                       .u16(9)
                       .u16(8)
                       .bytes("a bottle")
                       .done());
    // The buy form closed; a sell form stands at (100, 0) with its own copies of the offers.
    std::vector<CShopGump*> shops = ShopGumpsOf(kVendor);
    ASSERT_EQ(shops.size(), 1u);
    CShopGump* s = shops[0];
    EXPECT_TRUE(s->sellForm);
    EXPECT_EQ(s->x, 100);
    EXPECT_EQ(s->y, 0);
    ASSERT_EQ(s->offers.size(), 2u);
    EXPECT_EQ(s->offers[0].name, "coins");
    EXPECT_EQ(s->offers[1].name, "a bottle");
    EXPECT_EQ(s->offers[1].hue, 33);
    EXPECT_EQ(CGumpManager::GetFrontGump(), s->bill);
    s->ChangeSellQuantity(0, 300);
    EXPECT_EQ(Quantity(s, 0x40000201), 250);
    s->selectedIndex = 1;
    s->AddSelected();
    s->AddSelected();
    EXPECT_EQ(Quantity(s, 0x40000202), 1);
    EXPECT_EQ(s->bill->total, 250 * 1 + 1 * 9);
    sent.clear();
    s->bill->Accept();
    for (int i = 0; i < 100 && s->bill->signing; ++i) s->bill->Update();
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t> want = {0x9F, 21,   0x00, 0x00, 0x00, 0x20, 0x10, 0x00, 0x02, 0x40, 0x00,
                                       0x02, 0x01, 0x00, 0xFA, 0x40, 0x00, 0x02, 0x02, 0x00, 0x01};
    EXPECT_EQ(sent[0], want);
    // The stock changes of the buy form do not reach a sell form.
    s->OnItemChanged(0x40000201);
    EXPECT_EQ(Quantity(s, 0x40000201), 250);
}

}  // namespace
