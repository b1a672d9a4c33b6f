// Buying from a vendor as the running client does it: the whole program on a generated install
// (SDL's dummy video driver) against the loopback test shard, input through the window
// procedure. The player uses the vendor by the start; the shard sends the contents of its two
// stock containers, their prices and the shop, and the shop and its bill open. Two double clicks
// on the first ware put two on the bill; the accept button signs it, and once the signature is
// written the client sends the purchase. The shard moves the bought pieces into the backpack and
// ends the trade, which closes both windows. Saying "sell" brings the vendor's offer for what the
// backpack holds: the sell form opens, and a signed bill sends the sale.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/app.h"
#include "graphics/display.h"
#include "gumps/gump_manager.h"
#include "gumps/shop_gump.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_world.h"
#include "windows/item_props.h"
#include "world/item_property_cache.h"
#include "world/object_manager.h"
#include "window_look.h"
#include "world/objects.h"

namespace {

using qxtest::Point;
using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);

CMobile* Vendor() {
    CDynamicObj* o = CObjectManager::FindObject(ShardWorld::kVendor);
    return o != nullptr && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

CShopGump* Shop() {
    const std::vector<CShopGump*> shops = ShopGumpsOf(ShardWorld::kVendor);
    return shops.empty() ? nullptr : shops.front();
}

// A window point on the list's first row, left in it where the ware's picture stands; false when
// the list shows no first row.
bool FirstRowPoint(CShopGump* shop, Point& at) {
    int32_t rowY = -1;
    for (int32_t y = CShopGump::kList.top; y <= CShopGump::kList.bottom && rowY < 0; ++y)
        if (shop->RowAt(40, y) == 0) rowY = y + 20;
    if (rowY < 0) return false;
    at = qxtest::ScreenPointOfGump(shop, 40, rowY);
    return true;
}

bool AnyShopOrBill() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsShopGump() || g->IsBillGump()) return true;
    return false;
}

// Enters the world beside the vendor with its stock, and double-clicks the vendor where it is
// drawn (where the picking finds it).
void EnterAndUseTheVendor(qxtest::Scenario& s) {
    s.Step("enter the world", qxtest::EnterWorld("the vendor and its stock", [] {
               return Vendor() != nullptr && Vendor()->GetLayerItem(27) != nullptr;
           }));
    s.Step("use the vendor", qxtest::Passes(4), [&s] {
        const Point at = qxtest::ScreenPointOfObject(Vendor());
        if (!at.found()) return s.Fail("the vendor is not where the picking looks");
        qxtest::Click(at);
        qxtest::Click(at);
    });
}

struct Seen {
    bool timedOut = false;
    bool shopOpened = false;
    bool buyForm = false;
    size_t rows = 0;
    std::string firstRowText;
    qxtest::WindowLook shopLook, billLook;
    int32_t chosen = 0;
    int64_t total = -1;
    uint32_t gold = 0;
    bool signing = false;
    bool closed = false;
    bool boughtInBackpack = false;
    uint16_t boughtAmount = 0;
    std::string where;  // where the scenario stopped
};

class LiveShop : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.vendor = true;
        options.itemProps = withProperties;
        StartShard(options, 90000);
    }
    // The shard's newer features (property lists) on.
    bool withProperties = false;

    std::vector<std::string> ShardNotes(uint8_t id) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == id && m.game) out.push_back(m.note);
        return out;
    }

    int Run(Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::Scenario s;
        const qxtest::TextRecording recording;
        s.CaptureFrames();
        s.LogIn();
        EnterAndUseTheVendor(s);
        s.Step("the shop",
               qxtest::Network("the shop and its bill placed, three rows",
                               [] {
                                   CShopGump* shop = Shop();
                                   if (shop == nullptr || shop->bill == nullptr || shop->RowCount() < 3) return false;
                                   // Pictures once both windows have taken their places on the screen.
                                   return shop->placementChecked && shop->bill->placementChecked;
                               }),
               [&] {
                   CShopGump* shop = Shop();
                   seen.shopOpened = true;
                   seen.buyForm = !shop->sellForm;
                   seen.rows = size_t(shop->RowCount());
                   const auto rows = shop->Rows();
                   seen.firstRowText = rows[0].item->shopDescription;
                   qxp::TranslateMouseMove(2, 2);  // no hover look on the windows
               });
        s.Step("look at the shop and its bill", qxtest::Passes(3), [&] {
            CShopGump* shop = Shop();
            if (shop == nullptr || shop->bill == nullptr) return s.Fail("the shop went");
            const qxtest::PresentedFrame& f = qxtest::LastPresented();
            const qxtest::Frame frame{f.width, f.height, f.pixels};
            seen.shopLook = qxtest::LookAt(shop, frame);
            seen.billLook = qxtest::LookAt(shop->bill, frame);
        });
        s.Step("choose the first ware twice", qxtest::Now(), [&] {
            CShopGump* shop = Shop();
            if (shop == nullptr) return s.Fail("the shop went");
            Point at;
            if (!FirstRowPoint(shop, at)) return s.Fail("no first row in the list");
            for (int i = 0; i < 4; ++i) qxtest::Click(at);  // two double clicks
        });
        s.Step("the bill", qxtest::Now(), [&] {
            CShopGump* shop = Shop();
            if (shop == nullptr) return s.Fail("the shop went");
            const int32_t at = shop->FindEntry(shop->Rows()[0].item->serial);
            if (at < 0) return s.Fail("the first ware is not on the bill");
            seen.chosen = shop->list[size_t(at)].quantity;
            seen.total = shop->bill->total;
            seen.gold = shop->playerGold;
        });
        s.Step("accept", qxtest::Now(), [&] {
            CShopGump* shop = Shop();
            if (shop == nullptr) return s.Fail("the shop went");
            qxtest::Click(qxtest::ScreenPointOfGump(shop->bill, 44, 207));
        });
        s.Step("the windows closed",
               qxtest::Network(
                   "both windows closed and the bought ware arrived",
                   [&] {
                       if (CShopGump* shop = Shop(); shop != nullptr && shop->bill != nullptr && shop->bill->signing)
                           seen.signing = true;
                       return !AnyShopOrBill() && CObjectManager::FindObject(ShardWorld::kFirstBought) != nullptr;
                   }),
               [&] {
                   CDynamicObj* bought = CObjectManager::FindObject(ShardWorld::kFirstBought);
                   seen.closed = true;
                   seen.boughtInBackpack =
                       bought->container != nullptr && bought->container->IsDynamic() &&
                       static_cast<CDynamicObj*>(bought->container)->serial == ShardWorld::kBackpack;
                   seen.boughtAmount = bought->amount;
               });
        const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        seen.where = s.Where();
        return exitCode;
    }

    struct Sold {
        bool timedOut = false;
        bool sellFormOpened = false;
        size_t offers = 0;
        int32_t chosen = 0;
        int64_t total = -1;
        bool closed = false;
        std::string where;  // where the scenario stopped
    };

    // Logs in, says "sell", takes one of the first offer and signs.
    int RunSell(Sold& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::Scenario s;
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld("the vendor", [] { return Vendor() != nullptr; }));
        s.Step("say sell", qxtest::Passes(4), [] { qxtest::Say("sell"); });
        s.Step("the sell form",
               qxtest::Network("the shop's sell form",
                               [] {
                                   CShopGump* shop = Shop();
                                   return shop != nullptr && shop->sellForm;
                               }),
               [&] {
                   seen.sellFormOpened = true;
                   seen.offers = Shop()->offers.size();
               });
        s.Step("choose the first offer", qxtest::Passes(2), [&] {
            CShopGump* shop = Shop();
            if (shop == nullptr) return s.Fail("the shop went");
            Point at;
            if (!FirstRowPoint(shop, at)) return s.Fail("no first row in the list");
            qxtest::Click(at);
            qxtest::Click(at);
        });
        s.Step("accept", qxtest::Now(), [&] {
            CShopGump* shop = Shop();
            if (shop == nullptr || shop->list.empty()) return s.Fail("nothing on the bill");
            seen.chosen = shop->list.front().quantity;
            seen.total = shop->bill->total;
            qxtest::Click(qxtest::ScreenPointOfGump(shop->bill, 44, 207));
        });
        s.Step("the windows closed", qxtest::Network("both windows closed", [] { return !AnyShopOrBill(); }),
               [&] { seen.closed = true; });
        const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        seen.where = s.Where();
        return exitCode;
    }
};

TEST_F(LiveShop, TwoDoubleClicksAndTheSignatureBuyTwoAndTheAnswerClosesBoth) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut) << seen.where;
    EXPECT_EQ(exitCode, 0) << seen.where;
    ASSERT_TRUE(seen.shopOpened);
    EXPECT_TRUE(seen.buyForm);
    EXPECT_EQ(seen.rows, 3u) << "two wares by the piece and one sold once";
    EXPECT_EQ(seen.firstRowText, "a bottle of ale");
    EXPECT_EQ(seen.chosen, 2);
    EXPECT_EQ(seen.total, 2 * 12);
    EXPECT_EQ(seen.gold, 100u) << "the player's gold from the status before the shop opened";
    EXPECT_TRUE(seen.signing) << "accepting starts the signature, which is written over a few updates";
    EXPECT_TRUE(seen.closed);
    EXPECT_TRUE(seen.boughtInBackpack);
    EXPECT_EQ(seen.boughtAmount, 2);

    // The purchase, byte for byte: vendor, flag 2, then layer, ware and quantity.
    const std::vector<std::string> buys = ShardNotes(0x3B);
    ASSERT_EQ(buys.size(), 1u);
    EXPECT_EQ(buys[0], "buy 3B000F00002010021A40000F010002");

    // The shop's and the bill's looks are still being tuned: what they must show, not how. The
    // wares' descriptions with their prices, wrapped to the rows, and the first ware's stock; the
    // bill's total (nothing chosen yet) and the player's gold.
    for (const char16_t* words : {u"a bottle of", u"ale at 12gp", u"20", u"a sword at", u"150gp"})
        EXPECT_TRUE(qxtest::Shows(seen.shopLook, words))
            << "the shop shows \"" << std::string(words, words + std::char_traits<char16_t>::length(words)) << "\"";
    for (const std::string& words : {std::string("0"), std::to_string(seen.gold)})
        EXPECT_TRUE(qxtest::Shows(seen.billLook, std::u16string(words.begin(), words.end())))
            << "the bill shows \"" << words << "\"";
    for (const auto& [name, look] : {std::pair{"shop", &seen.shopLook}, std::pair{"bill", &seen.billLook}}) {
        EXPECT_TRUE(look->onScreen) << "the " << name << " lies wholly on the screen";
        for (const std::string& fault : look->faults) ADD_FAILURE() << name << ": " << fault;
        EXPECT_GT(look->ownPixels, 0u) << name;
        // No world over the window. Its scroll bar's thumb reaches the frame one column off its
        // pixel block, so the frame may differ from the block in one column, no more.
        EXPECT_LE(look->overdrawnAt.Width(), 1)
            << "no world over the " << name << ", here: " << look->overdrawnAt.left << "," << look->overdrawnAt.top
            << " to " << look->overdrawnAt.right << "," << look->overdrawnAt.bottom;
    }
}

TEST_F(LiveShop, SayingSellOpensTheSellFormAndTheSignedBillSendsTheSale) {
    Sold seen;
    const int exitCode = RunSell(seen);
    EXPECT_FALSE(seen.timedOut) << seen.where;
    EXPECT_EQ(exitCode, 0) << seen.where;
    ASSERT_TRUE(seen.sellFormOpened);
    EXPECT_EQ(seen.offers, 5u) << "everything in the backpack";
    EXPECT_EQ(seen.chosen, 1);
    EXPECT_EQ(seen.total, 5);
    EXPECT_TRUE(seen.closed);
    // The sale, byte for byte: vendor, count, then the coins and how many.
    const std::vector<std::string> sales = ShardNotes(0x9F);
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0], "sell 9F000F000020100001400002010001");
}

// A server with the newer features on sends the wares' property lists with the shop. The
// pointer resting on a row then shows the ware's name and weight beside it, as on anything in a
// container, instead of a box with nothing in it.
class LiveShopWithProperties : public LiveShop {
protected:
    LiveShopWithProperties() { withProperties = true; }
};

TEST_F(LiveShopWithProperties, RestingOnARowShowsTheWaresNameAndWeight) {
    constexpr uint32_t kAle = 0x40000F01;
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    struct {
        bool timedOut = false;
        bool rowFound = false;
        bool shown = false;
        uint32_t shownSerial = 0;
        std::u16string title, body;
        ScreenRect displayRect{};
        Point pointer;
        qxtest::WindowLook displayLook, shopLook;
    } seen;
    qxtest::Scenario s;
    const qxtest::TextRecording recording;
    s.CaptureFrames();
    s.LogIn();
    EnterAndUseTheVendor(s);
    s.Step("the shop with the wares' properties",
           qxtest::Network("the shop placed, three rows, the ale's property list",
                           [] {
                               CShopGump* shop = Shop();
                               return shop != nullptr && shop->RowCount() == 3 && shop->placementChecked &&
                                      CItemPropertyCache::CountProperties(kAle) != 0;
                           }),
           [&] {
               CShopGump* shop = Shop();
               seen.rowFound = FirstRowPoint(shop, seen.pointer);
               if (!seen.rowFound) return s.Fail("the shop shows no first row");
               qxp::TranslateMouseMove(seen.pointer.x, seen.pointer.y);
           });
    s.Step("rest on the first row",
           qxtest::Until("the display showing the ale",
                         [&] {
                             const CNewItemPropGump* d = ItemProps::Display();
                             if (d != nullptr && !d->minimized && d->visible && ItemProps::ShownSerial() == kAle)
                                 return true;
                             if (s.passesInStep() > 400) s.Fail("resting on the row showed nothing");
                             return false;
                         }),
           [&] {
               const CNewItemPropGump* d = ItemProps::Display();
               seen.shown = true;
               seen.shownSerial = ItemProps::ShownSerial();
               seen.title = d->title;
               seen.body = d->body;
               seen.displayRect = ScreenRect{d->x, d->y, d->x + d->width, d->y + d->height};
           });
    // The pass a display opened in can't have shown it yet; a few frames later it has.
    s.Step("look at the display and the shop", qxtest::Passes(3), [&] {
        CNewItemPropGump* d = ItemProps::Display();
        if (d == nullptr || Shop() == nullptr) return s.Fail("the display or the shop went");
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        const qxtest::Frame frame{f.width, f.height, f.pixels};
        seen.displayLook = qxtest::LookAt(d, frame);
        seen.shopLook = qxtest::LookAt(Shop(), frame);
    });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.rowFound);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.shownSerial, kAle);
    EXPECT_NE(seen.title.find(u"A Bottle Of Ale"), std::u16string::npos);
    EXPECT_NE(seen.body.find(u"Weight"), std::u16string::npos);
    // Words need room: the empty display was 20 pixels wide.
    EXPECT_GT(seen.displayRect.Width(), 60);
    EXPECT_EQ(seen.displayRect.top, seen.pointer.y + 10) << "below the pointer";
    // On the screen: the display's name and weight, and the row naming the ware as its property
    // list does.
    EXPECT_TRUE(qxtest::Shows(seen.displayLook, u"A Bottle Of Ale"));
    EXPECT_TRUE(qxtest::Shows(seen.displayLook, u"Weight"));
    for (const std::string& fault : seen.displayLook.faults) ADD_FAILURE() << "display: " << fault;
    EXPECT_TRUE(qxtest::Shows(seen.shopLook, u"A Bottle Of")) << "the row names the ware as its property list does";
}

}  // namespace
