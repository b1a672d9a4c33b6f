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

#include "../graphics/golden_image.h"
#include "core/app.h"
#include "graphics/display.h"
#include "gumps/gump_manager.h"
#include "gumps/shop_gump.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/shard_world.h"
#include "world/object_manager.h"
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

bool AnyShopOrBill() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsShopGump() || g->IsBillGump()) return true;
    return false;
}

ScreenRect RectOf(CGump* g) {
    const Point corner = qxtest::ScreenPointOfGump(g, 0, 0);
    return ScreenRect{corner.x, corner.y, corner.x + g->width, corner.y + g->height};
}

struct Seen {
    bool timedOut = false;
    bool shopOpened = false;
    bool buyForm = false;
    size_t rows = 0;
    std::string firstRowText;
    ScreenRect shopRect{}, billRect{};
    std::vector<uint8_t> shopShot, billShot;
    int32_t chosen = 0;
    int64_t total = -1;
    uint32_t gold = 0;
    bool signing = false;
    bool closed = false;
    bool boughtInBackpack = false;
    uint16_t boughtAmount = 0;
};

class LiveShop : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.vendor = true;
        StartShard(options, 90000);
        qxtest::Presented() = qxtest::PresentedPart{};
    }

    std::vector<std::string> ShardNotes(uint8_t id) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == id && m.game) out.push_back(m.note);
        return out;
    }

    int Run(Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::WorldEntry entry;
        enum class Phase {
            Enter,
            UseVendor,
            WaitShop,
            ShootShop,
            ShootBill,
            Choose,
            WaitChosen,
            Accept,
            WaitClosed,
            Done
        } phase = Phase::Enter;
        int pass = 0, waitFrom = 0;
        auto fail = [&] {
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        return RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            qxtest::CapturePresentedFrames();
            switch (phase) {
            case Phase::Enter:
                if (!entry.Drive([] { return Vendor() != nullptr && Vendor()->GetLayerItem(27) != nullptr; })) return;
                waitFrom = pass;
                phase = Phase::UseVendor;
                return;
            case Phase::UseVendor: {
                if (pass < waitFrom + 4) return;  // drawn where the picking finds it
                const Point at = qxtest::ScreenPointOfObject(Vendor());
                if (!at.found()) return fail();
                qxtest::Click(at);
                qxtest::Click(at);
                phase = Phase::WaitShop;
                return;
            }
            case Phase::WaitShop: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                CShopGump* shop = Shop();
                if (shop == nullptr || shop->bill == nullptr || shop->RowCount() < 3) return;
                // Pictures once both windows have taken their places on the screen.
                if (!shop->placementChecked || !shop->bill->placementChecked) return;
                seen.shopOpened = true;
                seen.buyForm = !shop->sellForm;
                seen.rows = size_t(shop->RowCount());
                const auto rows = shop->Rows();
                seen.firstRowText = rows[0].item->shopDescription;
                seen.shopRect = RectOf(shop);
                seen.shopRect.top = std::max(seen.shopRect.top, 24);  // below the menu bar, which stays in front
                seen.billRect = RectOf(shop->bill);
                qxp::TranslateMouseMove(2, 2);  // no hover look in the pictures
                qxtest::Presented().part = seen.shopRect;
                waitFrom = pass;
                phase = Phase::ShootShop;
                return;
            }
            case Phase::ShootShop:
                if (pass < waitFrom + 3) return;
                seen.shopShot = qxtest::Presented().rgb;
                qxtest::Presented().part = seen.billRect;
                waitFrom = pass;
                phase = Phase::ShootBill;
                return;
            case Phase::ShootBill:
                if (pass < waitFrom + 3) return;
                seen.billShot = qxtest::Presented().rgb;
                qxtest::Presented().part = ScreenRect{};
                phase = Phase::Choose;
                return;
            case Phase::Choose: {
                CShopGump* shop = Shop();
                if (shop == nullptr) return fail();
                // The first ware's picture, left in its row.
                int32_t rowY = -1;
                for (int32_t y = CShopGump::kList.top; y <= CShopGump::kList.bottom && rowY < 0; ++y)
                    if (shop->RowAt(40, y) == 0) rowY = y + 20;
                if (rowY < 0) return fail();
                const Point at = qxtest::ScreenPointOfGump(shop, 40, rowY);
                for (int i = 0; i < 4; ++i) qxtest::Click(at);  // two double clicks
                phase = Phase::WaitChosen;
                return;
            }
            case Phase::WaitChosen: {
                CShopGump* shop = Shop();
                if (shop == nullptr) return fail();
                const int32_t at = shop->FindEntry(shop->Rows()[0].item->serial);
                if (at < 0) return fail();
                seen.chosen = shop->list[size_t(at)].quantity;
                seen.total = shop->bill->total;
                seen.gold = shop->playerGold;
                phase = Phase::Accept;
                return;
            }
            case Phase::Accept: {
                CShopGump* shop = Shop();
                if (shop == nullptr) return fail();
                qxtest::Click(qxtest::ScreenPointOfGump(shop->bill, 44, 207));
                phase = Phase::WaitClosed;
                return;
            }
            case Phase::WaitClosed: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (CShopGump* shop = Shop(); shop != nullptr && shop->bill != nullptr && shop->bill->signing)
                    seen.signing = true;
                if (AnyShopOrBill()) return;
                CDynamicObj* bought = CObjectManager::FindObject(ShardWorld::kFirstBought);
                if (bought == nullptr) return;
                seen.closed = true;
                seen.boughtInBackpack = bought->container != nullptr && bought->container->IsDynamic() &&
                                        static_cast<CDynamicObj*>(bought->container)->serial == ShardWorld::kBackpack;
                seen.boughtAmount = bought->amount;
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
                return;
            }
            case Phase::Done: return;
            }
        });
    }

    struct Sold {
        bool timedOut = false;
        bool sellFormOpened = false;
        size_t offers = 0;
        int32_t chosen = 0;
        int64_t total = -1;
        bool closed = false;
    };

    // Logs in, says "sell", takes one of the first offer and signs.
    int RunSell(Sold& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::WorldEntry entry;
        enum class Phase { Enter, Speak, WaitSellForm, Choose, Accept, WaitClosed, Done } phase = Phase::Enter;
        int pass = 0, waitFrom = 0;
        auto fail = [&] {
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        return RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            switch (phase) {
            case Phase::Enter:
                if (!entry.Drive([] { return Vendor() != nullptr; })) return;
                waitFrom = pass;
                phase = Phase::Speak;
                return;
            case Phase::Speak:
                if (pass < waitFrom + 4) return;
                for (const char* c = "sell"; *c; ++c) qxp::PostMessage(qxp::WM_CHAR, static_cast<unsigned char>(*c), 1);
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                phase = Phase::WaitSellForm;
                return;
            case Phase::WaitSellForm: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                CShopGump* shop = Shop();
                if (shop == nullptr || !shop->sellForm) return;
                seen.sellFormOpened = true;
                seen.offers = shop->offers.size();
                waitFrom = pass;
                phase = Phase::Choose;
                return;
            }
            case Phase::Choose: {
                if (pass < waitFrom + 2) return;
                CShopGump* shop = Shop();
                if (shop == nullptr) return fail();
                int32_t rowY = -1;
                for (int32_t y = CShopGump::kList.top; y <= CShopGump::kList.bottom && rowY < 0; ++y)
                    if (shop->RowAt(40, y) == 0) rowY = y + 20;
                if (rowY < 0) return fail();
                const Point at = qxtest::ScreenPointOfGump(shop, 40, rowY);
                qxtest::Click(at);
                qxtest::Click(at);
                phase = Phase::Accept;
                return;
            }
            case Phase::Accept: {
                CShopGump* shop = Shop();
                if (shop == nullptr || shop->list.empty()) return fail();
                seen.chosen = shop->list.front().quantity;
                seen.total = shop->bill->total;
                qxtest::Click(qxtest::ScreenPointOfGump(shop->bill, 44, 207));
                phase = Phase::WaitClosed;
                return;
            }
            case Phase::WaitClosed:
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (AnyShopOrBill()) return;
                seen.closed = true;
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
                return;
            case Phase::Done: return;
            }
        });
    }
};

TEST_F(LiveShop, TwoDoubleClicksAndTheSignatureBuyTwoAndTheAnswerClosesBoth) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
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

    ASSERT_FALSE(seen.shopShot.empty());
    ASSERT_FALSE(seen.billShot.empty());
    qxgfxtest::ExpectGoldenRgb("live_shop.png", seen.shopRect.Width(), seen.shopRect.Height(), seen.shopShot);
    qxgfxtest::ExpectGoldenRgb("live_bill.png", seen.billRect.Width(), seen.billRect.Height(), seen.billShot);
}

TEST_F(LiveShop, SayingSellOpensTheSellFormAndTheSignedBillSendsTheSale) {
    Sold seen;
    const int exitCode = RunSell(seen);
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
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

}  // namespace
