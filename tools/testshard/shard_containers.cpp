// The test shard's side of moving items: the chest by the start position with a pile of coins,
// a shirt and a sealed (locked) bottle, opening it, taking items into the player's hand (all
// or part of a pile) and putting the held item down on the ground, into a container or on the
// player.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mkdata/art_ids.h"
#include "mkdata/container_art_ids.h"
#include "net/message_length_table.h"
#include "testshard/shard_message.h"
#include "testshard/shard_world.h"

namespace testshard {
namespace {

// Hair is part of the body: the player cannot take it off.
constexpr uint8_t kHairLayerNumber = 11;

// Gives eight upper-case digits with leading zeros, so 0x7C01 becomes "00007C01" and serials line
// up in the log.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// 0x1A: an item on the ground with its amount.
WireMessage GroundItem(uint32_t serial, uint16_t graphic, uint16_t amount, int32_t x, int32_t y, int32_t z) {
    ShardMessage m(0x1A);
    // The top bit of the serial announces an amount word after the graphic, so this test and the
    // next must agree. Serial 0x40000101 with amount 5 goes out as 0xC0000101, graphic, 5; with
    // amount 1 both the bit and the word are left out.
    m.u32(amount != 1 ? (serial | 0x80000000u) : serial).u16(graphic);
    if (amount != 1) m.u16(amount);
    return m.u16(static_cast<uint32_t>(x))
        .u16(static_cast<uint32_t>(y))
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z)))
        .done();
}

}  // namespace

// The item does not name its container here, so the caller passes that serial. The message serves
// for newly placed items and for the rest of a split pile, which the client must learn under its
// new serial.
WireMessage AddToContainer(const ShardWorld::Item& i, uint32_t container) {
    return ShardMessage(0x25)
        .u32(i.serial)
        .u16(i.graphic)
        .u8(0)
        .u16(i.amount)
        .u16(i.x)
        .u16(i.y)
        .u32(container)
        .u16(i.hue)
        .done();
}

// Builds the chest with its full contents and returns it by value; nothing is added to the world
// here.
ShardWorld::Object ShardWorld::LootChest(int32_t x, int32_t y, int32_t z) const {
    using namespace mkdata::container;
    Object chest{kLootChest, kItemWoodenChest, x, y, z, "a wooden chest", false, 1, 0, {}, {}};
    // The bottle lies among the other items, but OnPickUp refuses its serial.
    chest.contents = {
        Item{kLootCoins, kItemGoldCoin, 0, 0, kLootCoinAmount, 30, 120},
        Item{kLootShirt, kItemShirt, 0, 0, 1, 80, 112},
        Item{kLockedBottle, mkdata::gfx::kItemBottle, 0, 0, 1, 130, 125},
    };
    return chest;
}

// The window is opened before its contents are sent, so that the items have somewhere to appear.
std::vector<WireMessage> ShardWorld::OpenContainer(const Object& container) const {
    return {ShardMessage(0x24).u32(container.serial).u16(kChestGump).done(),
            ContainerContents(container.serial, container.contents)};
}

// Looks for the serial in the containers, then in the player's own lists, then on the ground, and
// moves what it finds into held_. An empty result is still a success: the whole item was taken and
// there is no remainder to show. A refusal returns one 0x27 message and leaves the world as it
// was.
std::vector<WireMessage> ShardWorld::OnPickUp(uint32_t serial, uint16_t amount, std::string& note) {
    note = "pick up " + Hex(serial) + " amount " + std::to_string(amount);
    auto refuse = [&](uint8_t reason, const char* why) {
        note += std::string(" refused (") + why + ")";
        return std::vector<WireMessage>{ShardMessage(0x27).u8(reason).done()};
    };
    // There is one hand, and serial 0 means it is empty. Going on with a full hand would overwrite
    // held_ and lose the item in it.
    if (held_.serial != 0) return refuse(5, "already holding an item");
    if (serial == kLockedBottle) return refuse(0, "locked");
    // In a container of the world?
    for (Object& o : objects_) {
        auto it = std::find_if(o.contents.begin(), o.contents.end(), [&](const Item& i) { return i.serial == serial; });
        if (it == o.contents.end()) continue;
        Item taken = *it;
        std::vector<WireMessage> out;
        // A stored amount of 0 counts as one piece.
        const uint16_t whole = std::max<uint16_t>(it->amount, 1);
        // Amount 0, or one at least as large as the pile, takes everything. From a pile of 100, a
        // request for 30 takes 30 and leaves 70, while 0, 100 or 250 takes all 100.
        const uint16_t take = amount == 0 || amount >= whole ? whole : amount;
        taken.amount = take;
        // The part in the hand keeps the serial the client asked for, so the later drop or wear
        // request still matches held_; the remainder gets the new serial.
        if (take < whole) {
            // The rest stays in the container as an item of its own.
            it->serial = nextSplit_++;
            it->amount = static_cast<uint16_t>(whole - take);
            out.push_back(AddToContainer(*it, o.serial));
            note += " from " + Hex(o.serial) + ", " + std::to_string(it->amount) + " left as " + Hex(it->serial);
        } else {
            // Erasing invalidates the iterator, which is why the item was copied into taken
            // beforehand.
            o.contents.erase(it);
            note += " from " + Hex(o.serial);
        }
        held_ = Held{serial, taken};
        return out;
    }
    // In the player's backpack, or worn (taken off on the paperdoll)?
    for (std::vector<Item>* list : {&backpack_, &playerWorn_, &trade_.offered}) {
        auto it = std::find_if(list->begin(), list->end(), [&](const Item& i) { return i.serial == serial; });
        if (it == list->end()) continue;
        // The backpack and the hair stay on. The break leaves the search of the player's lists and
        // goes on to the ground, where a serial that no object carries is refused as "cannot be
        // moved".
        if (list == &playerWorn_ && (it->layer == kBackpackLayer || it->layer == kHairLayerNumber)) break;
        Item taken = *it;
        std::vector<WireMessage> out;
        const uint16_t whole = std::max<uint16_t>(it->amount, 1);
        const uint16_t take = amount == 0 || amount >= whole ? whole : amount;
        taken.amount = take;
        if (list == &backpack_ && take < whole) {
            it->serial = nextSplit_++;
            it->amount = static_cast<uint16_t>(whole - take);
            out.push_back(AddToContainer(*it, kBackpack));
            note += " from the backpack, " + std::to_string(it->amount) + " left as " + Hex(it->serial);
        } else {
            note += list == &backpack_ ? " from the backpack" : list == &playerWorn_ ? " taken off" : " from the trade";
            list->erase(it);
        }
        // An item in the hand is worn nowhere; OnWear gives it a layer again.
        taken.layer = 0;
        held_ = Held{serial, taken};
        // Taking something out of the offer changes the trade, so both acceptances are reset, as
        // they are when OnDrop adds to it.
        if (list == &trade_.offered)
            for (WireMessage& m : TradeAccepted(false, false)) out.push_back(std::move(m));
        return out;
    }
    // On the ground?
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const Object& o) { return o.serial == serial; });
    // Mobiles, corpses, the loot chest and anything that still holds items stay where they are.
    if (it == objects_.end() || it->mobile || it->graphic == kCorpseGraphic || it->serial == kLootChest ||
        !it->contents.empty())
        return refuse(0, "cannot be moved");
    // The larger of the two axis distances counts: 3 across and 3 down is in reach, 4 across is
    // not. Height plays no part.
    if (std::max(std::abs(it->x - x_), std::abs(it->y - y_)) > 3) return refuse(1, "too far");
    const uint16_t whole = std::max<uint16_t>(it->amount, 1);
    const uint16_t take = amount == 0 || amount >= whole ? whole : amount;
    Item taken{serial, it->graphic, 0, 0, take, 0, 0};
    std::vector<WireMessage> out;
    if (take < whole) {
        // The object stays in the world on its tile and only changes serial and amount, then is
        // shown again as the remainder.
        it->serial = nextSplit_++;
        it->amount = static_cast<uint16_t>(whole - take);
        out.push_back(GroundItem(it->serial, it->graphic, it->amount, it->x, it->y, it->z));
        note += " from the ground, " + std::to_string(it->amount) + " left as " + Hex(it->serial);
    } else {
        objects_.erase(it);
        note += " from the ground";
    }
    held_ = Held{serial, taken};
    return out;
}

// Tries the destinations in a fixed order: ground, player, backpack, chest, matching pile, trade,
// and last the player's feet. Only an item that is not in the hand is refused.
std::vector<WireMessage> ShardWorld::OnDrop(uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container,
                                            std::string& note) {
    note = "drop " + Hex(serial) + " amount " + std::to_string(held_.item.amount) + " at " + std::to_string(x) + "," +
           std::to_string(y) + "," + std::to_string(z) + " container " + Hex(container);
    if (held_.serial == 0 || held_.serial != serial) {
        note += " refused (not held)";
        return {};
    }
    Item item = held_.item;
    // The hand is emptied before a destination is chosen, so each path below has to place the item
    // or hand it on, or it is lost.
    held_ = Held{};
    if (container == 0xFFFFFFFF) {
        // The height arrives as an unsigned byte and is read as signed: 251 means -5.
        Object o{item.serial, item.graphic, x, y, static_cast<int8_t>(z), "", false, item.amount, 0, {}, {}};
        objects_.push_back(o);
        note += ": on the ground";
        return {GroundItem(item.serial, item.graphic, item.amount, x, y, static_cast<int8_t>(z))};
    }
    if (container == playerSerial_) {
        note += ": on the player, into the backpack";
        item.x = 60;
        item.y = 80;
        backpack_.push_back(item);
        return {AddToContainer(item, kBackpack)};
    }
    if (container == kBackpack) {
        note += ": into the backpack";
        // 0xFFFF in a coordinate means that no position was chosen, so a default inside the window
        // is used. Each axis is tested by itself.
        item.x = x == 0xFFFF ? 60 : x;
        item.y = y == 0xFFFF ? 80 : y;
        backpack_.push_back(item);
        return {AddToContainer(item, kBackpack)};
    }
    auto box = std::find_if(objects_.begin(), objects_.end(), [&](const Object& o) { return o.serial == container; });
    // Of the world's objects only the loot chest accepts items this way; another object's serial
    // falls through to the tests below.
    if (box != objects_.end() && box->serial == kLootChest) {
        item.x = x == 0xFFFF ? 60 : x;
        item.y = y == 0xFFFF ? 130 : y;
        box->contents.insert(box->contents.begin(), item);
        note += ": into the chest";
        return {AddToContainer(item, container)};
    }
    for (Object& o : objects_) {
        for (Item& i : o.contents) {
            // The container field may also name an item: dropping onto one with the same graphic
            // inside a container joins the two.
            if (i.serial != container || i.graphic != item.graphic) continue;
            // Added in 32 bits and capped, so 65000 plus 1000 gives 65535 instead of wrapping
            // round to 464.
            i.amount = static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, uint32_t(i.amount) + item.amount));
            note += ": onto the pile";
            // The dropped serial no longer exists and is deleted on the client; the pile keeps its
            // own serial and is sent again with the new amount.
            return {ShardMessage(0x1D).u32(item.serial).done(), AddToContainer(i, o.serial)};
        }
    }
    // Giving an item to the guard opens a trade only if the guard is in the world and no trade is
    // open. Otherwise the item ends at the player's feet.
    if (container == kGuard && Find(kGuard) != nullptr && !trade_.open) return StartTrade(item, note);
    if (container == kTradeOwn && trade_.open) {
        item.x = x == 0xFFFF ? 30 : x;
        item.y = y == 0xFFFF ? 30 : y;
        trade_.offered.push_back(item);
        note += ": into the trade";
        // A changed offer takes back both acceptances.
        std::vector<WireMessage> out{AddToContainer(item, kTradeOwn)};
        for (WireMessage& m : TradeAccepted(false, false)) out.push_back(std::move(m));
        return out;
    }
    // Anywhere else (a mobile, an unknown container): back where the player can see it.
    note += ": not a place, put at the player's feet";
    Object o{item.serial, item.graphic, x_, y_, z_, "", false, item.amount, 0, {}, {}};
    objects_.push_back(o);
    return {GroundItem(item.serial, item.graphic, item.amount, x_, y_, z_)};
}

// Moves the held item onto the player. A refusal, for a wrong serial, another mobile or a layer
// outside 1 to 29, leaves the item in the hand.
std::vector<WireMessage> ShardWorld::OnWear(uint32_t serial, uint8_t layer, uint32_t mobile, std::string& note) {
    note = "wear " + Hex(serial) + " layer " + std::to_string(layer) + " on " + Hex(mobile);
    if (held_.serial == 0 || held_.serial != serial || mobile != playerSerial_ || layer == 0 || layer > 29) {
        note += " refused";
        return {};
    }
    Item item = held_.item;
    held_ = Held{};
    item.layer = layer;
    // What the player wore there goes into the backpack.
    std::vector<WireMessage> out;
    for (auto it = playerWorn_.begin(); it != playerWorn_.end(); ++it) {
        if (it->layer != layer) continue;
        Item old = *it;
        // The old item was copied first, because erasing invalidates the iterator; the break below
        // ends the loop for the same reason. One match is enough, since each item put on here
        // first clears its layer.
        playerWorn_.erase(it);
        old.layer = 0;
        old.x = 60;
        old.y = 80;
        backpack_.push_back(old);
        out.push_back(AddToContainer(old, kBackpack));
        break;
    }
    playerWorn_.push_back(item);
    out.push_back(
        ShardMessage(0x2E).u32(item.serial).u16(item.graphic).u8(0).u8(layer).u32(playerSerial_).u16(item.hue).done());
    return out;
}

}  // namespace testshard
