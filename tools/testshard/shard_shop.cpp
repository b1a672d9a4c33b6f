// The test shard's vendor: a mobile by the start that wears two stock containers, one of wares
// sold by the piece (layer 26) and one of single pieces (layer 27). Used, it sends the contents
// of both, their names and prices and opens its shop. A purchase moves the bought pieces into
// the player's backpack and ends the trade; "sell" offers to buy what the backpack holds.
#include <algorithm>
#include <cstdio>
#include <string>

#include "mkdata/anim_ids.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/write_language.h"
#include "testshard/shard_message.h"
#include "testshard/shard_world.h"

namespace testshard {
namespace {

// These layers are used twice: the vendor wears its containers on them, and OnBuy finds the stock
// list by the layer byte of a purchase. Both uses must agree.
constexpr uint8_t kStockLayer = 26, kUniqueLayer = 27;
constexpr uint16_t kShopGump = 48;
constexpr uint16_t kSellPrice = 5;
constexpr uint32_t kWarePropsRevision = 1;

std::string Hex(const std::vector<uint8_t>& msg) {
    std::string out;
    // Two digits and the closing zero fit.
    char b[4];
    for (uint8_t v : msg) {
        std::snprintf(b, sizeof b, "%02X", v);
        out += b;
    }
    return out;
}

// Gives 0 when the four bytes are not all there, which then matches no vendor or ware.
uint32_t U32At(const std::vector<uint8_t>& m, size_t at) {
    return at + 4 <= m.size()
               ? (uint32_t(m[at]) << 24) | (uint32_t(m[at + 1]) << 16) | (uint32_t(m[at + 2]) << 8) | m[at + 3]
               : 0;
}
uint16_t U16At(const std::vector<uint8_t>& m, size_t at) {
    return at + 2 <= m.size() ? uint16_t((m[at] << 8) | m[at + 1]) : 0;
}

}  // namespace

void ShardWorld::AddVendor() {
    // The vendor and the stock are set up together, so returning here also keeps a partly sold
    // stock from being refilled.
    if (HasVendor()) return;
    Object vendor{
        kVendor, mkdata::anim::kBodyHumanMale, originX_ - 3, originY_ + 3, z_, "Tamsin the Merchant", true, 1, 2, {},
        {}};
    const mkdata::anim::Wearable& shirt = mkdata::anim::kWearables[2];
    const mkdata::anim::Wearable& pants = mkdata::anim::kWearables[3];
    // Shirt and trousers are for looks; the two containers must be worn under the serials that
    // OpenShop fills and prices.
    vendor.worn = {Item{0x40000F20, shirt.graphic, shirt.layer, 0x0151, 1, 0, 0},
                   Item{0x40000F21, pants.graphic, pants.layer, 0x0300, 1, 0, 0},
                   Item{kVendorStock, kStockGraphic, kStockLayer, 0, 1, 0, 0},
                   Item{kVendorUnique, kStockGraphic, kUniqueLayer, 0, 1, 0, 0}};
    objects_.push_back(std::move(vendor));
    // In the order the client keeps them (by x).
    vendorStock_ = {Ware{Item{0x40000F01, mkdata::gfx::kItemBottle, 0, 0, 20, 10, 0}, 12, "a bottle of ale"},
                    Ware{Item{0x40000F02, mkdata::gfx::kItemSword, 0, 0, 5, 20, 0}, 150, "a sword"}};
    // A single piece at price 40: one purchase removes it from the list.
    vendorUnique_ = {Ware{Item{0x40000F11, mkdata::gfx::kItemBarrel, 0, 0x0021, 1, 10, 0}, 40, "a painted barrel"}};
}

std::vector<WireMessage> ShardWorld::OpenShop() const {
    std::vector<WireMessage> out;
    // Contents for both containers go out first, then prices, then the window, so the window opens
    // on data the client already has.
    for (const auto* wares : {&vendorStock_, &vendorUnique_}) {
        // The address of the list tells which container it belongs to, so the loop must go over
        // references and not copies.
        const uint32_t box = wares == &vendorStock_ ? kVendorStock : kVendorUnique;
        std::vector<Item> items;
        for (const Ware& w : *wares) items.push_back(w.item);
        out.push_back(ContainerContents(box, items));
    }
    for (const auto* wares : {&vendorStock_, &vendorUnique_}) {
        ShardMessage prices(0x74);
        prices.u32(wares == &vendorStock_ ? kVendorStock : kVendorUnique).u8(uint32_t(wares->size()));
        // Price entries carry no serial and are matched to the contents by position, so both loops
        // must walk the wares in the same order. The name length counts the closing zero: "a
        // sword" has 7 letters and is sent as 8.
        for (const Ware& w : *wares) prices.u32(w.price).u8(uint32_t(w.name.size() + 1)).cstr(w.name);
        out.push_back(prices.done());
    }
    out.push_back(ShardMessage(0x24).u32(kVendor).u16(kShopGump).done());
    return out;
}

std::vector<WireMessage> ShardWorld::WarePropertyLists() const {
    std::vector<WireMessage> out;
    // Reads the current stock, so a ware that has sold out gets no list.
    for (const auto* wares : {&vendorStock_, &vendorUnique_})
        for (const Ware& w : *wares) {
            ShardMessage m(0xD6);
            m.u16(1).u32(w.item.serial).u16(0).u32(kWarePropsRevision);
            // Widens byte by byte, which is right for ASCII names.
            m.property(mkdata::kPropertyNameCliloc, std::u16string(w.name.begin(), w.name.end()));
            m.property(mkdata::kPropertyWeightCliloc, w.item.graphic == mkdata::gfx::kItemSword ? u"6" : u"1");
            out.push_back(m.u32(0).done());
        }
    return out;
}

std::vector<WireMessage> ShardWorld::OnBuy(const std::vector<uint8_t>& msg, std::string& note) {
    // Set before the checks, so a refused message is logged too.
    note = "buy " + Hex(msg);
    // The vendor's serial is at bytes 3 to 6 and the entries start at byte 8. Another vendor's
    // serial gives no answer at all, not even the closing message.
    if (msg.size() < 8 || U32At(msg, 3) != kVendor) return {};
    std::vector<WireMessage> out;
    // An entry is 7 bytes: layer, serial, quantity. A message of 22 bytes has entries at 8 and 15;
    // an incomplete one at the end is ignored.
    for (size_t at = 8; at + 7 <= msg.size(); at += 7) {
        const uint8_t layer = msg[at];
        const uint32_t serial = U32At(msg, at + 1);
        const uint16_t quantity = U16At(msg, at + 5);
        std::vector<Ware>* wares = layer == kStockLayer    ? &vendorStock_
                                   : layer == kUniqueLayer ? &vendorUnique_
                                                           : nullptr;
        // A bad entry is skipped and the rest of the purchase still goes through.
        if (wares == nullptr || quantity == 0) continue;
        auto it = std::find_if(wares->begin(), wares->end(), [&](const Ware& w) { return w.item.serial == serial; });
        if (it == wares->end()) continue;
        // Asking for 30 of 20 bottles gives 20, so the subtraction below cannot go under zero.
        const uint16_t taken = std::min(quantity, it->item.amount);
        // The bought pieces become a new item with a serial of their own, since the rest of the
        // ware may stay in stock under the old one. The place depends on the backpack's size
        // before the push: with 9 items inside, x is 40 + 10 * 1 = 50 and y is 90 + 5 * 4 = 110.
        Item bought{nextBought_++,
                    it->item.graphic,
                    0,
                    it->item.hue,
                    taken,
                    uint16_t(40 + 10 * (backpack_.size() % 8)),
                    uint16_t(90 + 5 * (backpack_.size() % 5))};
        backpack_.push_back(bought);
        out.push_back(AddToContainer(bought, kBackpack));
        it->item.amount = uint16_t(it->item.amount - taken);
        // Erasing invalidates the iterator, so this has to be its last use.
        if (it->item.amount == 0) wares->erase(it);
    }
    // Sent even when no entry matched, so the trade ends on the client either way.
    out.push_back(ShardMessage(0x3B).u32(kVendor).u8(0).done());
    return out;
}

WireMessage ShardWorld::SellList() const {
    ShardMessage m(0x9E);
    // The count must equal the number of entries written below, so both come from the backpack.
    m.u32(kVendor).u16(uint32_t(backpack_.size()));
    for (const Item& i : backpack_) {
        const std::string name = "item " + std::to_string(i.graphic);
        // Every item has the same price, whatever it is. The name's length is its bare size here,
        // where the price list in OpenShop adds one.
        m.u32(i.serial).u16(i.graphic).u16(i.hue).u16(i.amount).u16(kSellPrice).u16(uint32_t(name.size())).chars(name);
    }
    return m.done();
}

std::vector<WireMessage> ShardWorld::OnSell(const std::vector<uint8_t>& msg, std::string& note) {
    note = "sell " + Hex(msg);
    if (msg.size() < 9 || U32At(msg, 3) != kVendor) return {};
    // Ends the trade with the same message as a purchase; the backpack and the stock are not
    // touched.
    return {ShardMessage(0x3B).u32(kVendor).u8(0).done()};
}

}  // namespace testshard
