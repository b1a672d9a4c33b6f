// The test shard's secure trade with the guard: the player drops an item on the guard, a trade
// window opens with the item on the player's side and the guard's coins on the other; the guard
// accepts whenever the player does, and the exchange follows a moment later. A cancel (or the
// window closed) gives the offer back.
#include <string>

#include "mkdata/container_art_ids.h"
#include "testshard/shard_message.h"
#include "testshard/shard_world.h"

namespace testshard {
namespace {

constexpr uint8_t kOpen = 0, kClose = 1, kAccept = 2;
constexpr size_t kNameField = 30;

WireMessage TradeMessage(uint8_t action, uint32_t a, uint32_t b, uint32_t c, const std::string& name = {}) {
    ShardMessage m(0x6F);
    m.u8(action).u32(a).u32(b).u32(c);
    if (name.empty()) return m.u8(0).done();
    m.u8(1);
    for (size_t i = 0; i < kNameField; ++i) m.u8(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    return m.done();
}

WireMessage Wear(uint32_t serial, uint16_t graphic, uint8_t layer, uint32_t mobile) {
    return ShardMessage(0x2E).u32(serial).u16(graphic).u8(0).u8(layer).u32(mobile).u16(0).done();
}

WireMessage Delete(uint32_t serial) { return ShardMessage(0x1D).u32(serial).done(); }

}  // namespace

std::vector<WireMessage> ShardWorld::StartTrade(const Item& offered, std::string& note) {
    using mkdata::container::kItemBackpack;
    using mkdata::container::kItemGoldCoin;
    trade_ = Trade{};
    trade_.open = true;
    Item item = offered;
    item.x = 30;
    item.y = 30;
    item.layer = 0;
    trade_.offered.push_back(item);
    note += ": a trade with the guard";
    const Item coins{kTradeCoins, kItemGoldCoin, 0, 0, kTradeCoinAmount, 40, 20};
    return {Wear(kTradeOwn, kItemBackpack, kTradeLayer, playerSerial_),
            Wear(kTradePartner, kItemBackpack, kTradeLayer, kGuard),
            TradeMessage(kOpen, kGuard, kTradeOwn, kTradePartner, "Guard"), AddToContainer(item, kTradeOwn),
            AddToContainer(coins, kTradePartner)};
}

std::vector<WireMessage> ShardWorld::TradeAccepted(bool own, bool partner) {
    if (!trade_.open) return {};
    trade_.ownAccepted = own;
    trade_.partnerAccepted = partner;
    trade_.doneAt = 0;
    return {TradeMessage(kAccept, kTradeOwn, own ? 1 : 0, partner ? 1 : 0)};
}

std::vector<WireMessage> ShardWorld::OnTradeCommand(const std::vector<uint8_t>& msg, std::string& note) {
    if (msg.size() < 17) {
        note = "trade command, too short";
        return {};
    }
    const uint8_t action = msg[3];
    const uint32_t container = FieldU32(msg, 4);
    const uint32_t value = FieldU32(msg, 8);
    note = "trade action " + std::to_string(action) + " container " + std::to_string(container) + " value " +
           std::to_string(value);
    if (!trade_.open || container != kTradeOwn) {
        note += " (no such trade)";
        return {};
    }
    if (action == kClose) {
        note += ": cancelled";
        return CloseTrade(false);
    }
    if (action == kAccept) {
        note += value ? ": accepted" : ": withdrawn";
        // The guard agrees with whatever the player says.
        return TradeAccepted(value != 0, value != 0);
    }
    return {};
}

std::vector<WireMessage> ShardWorld::CloseTrade(bool exchanged) {
    std::vector<WireMessage> out;
    if (!trade_.open) return out;
    // What changes hands goes first, so nothing is lost with the closed containers.
    if (exchanged) {
        for (const Item& i : trade_.offered) out.push_back(Delete(i.serial));  // the guard keeps it
        Item coins{kTradeCoins, mkdata::container::kItemGoldCoin, 0, 0, kTradeCoinAmount, 60, 80};
        backpack_.push_back(coins);
        out.push_back(AddToContainer(coins, kBackpack));
    } else {
        for (Item i : trade_.offered) {
            i.x = 60;
            i.y = 80;
            backpack_.push_back(i);
            out.push_back(AddToContainer(i, kBackpack));
        }
        out.push_back(Delete(kTradeCoins));
    }
    out.push_back(TradeMessage(kClose, kTradeOwn, 0, 0));
    out.push_back(Delete(kTradeOwn));
    out.push_back(Delete(kTradePartner));
    trade_ = Trade{};
    return out;
}

std::vector<WireMessage> ShardWorld::TradeTick(uint64_t nowMs) {
    if (!trade_.open || !trade_.ownAccepted || !trade_.partnerAccepted) return {};
    if (trade_.doneAt == 0) {
        trade_.doneAt = nowMs + kTradeDoneMs;
        return {};
    }
    if (nowMs < trade_.doneAt) return {};
    return CloseTrade(true);
}

}  // namespace testshard
