/*
 * Applies vendor messages to container items and shop windows. A handler has its decoder fill a
 * local record and goes on only when that returns true, so a message cut short changes nothing in
 * the world. Prices are written onto the items of a container, while a sell list opens a CShopGump
 * that the end-of-trade message finds again by the vendor's serial.
 */
#include "app/handlers/shop_handlers.h"
#include "net/dropped_message.h"

#include <cstring>

#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "gumps/gump_manager.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "world/art_table.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// The smallest entry of each list: what a count is checked against before anything is kept.
constexpr size_t kMinPriceEntry = 5;
// The serial takes 4 bytes, and graphic, hue, amount, price and name length 2 each: 14 with an
// empty name.
constexpr size_t kMinSellEntry = 14;

// A name field of n bytes whose last byte stands for the terminator: the text before it, up to
// the first zero byte.
std::string NameOf(std::span<const uint8_t> field) {
    // An empty field must leave here, since size() - 1 would wrap to a huge bound below. Otherwise
    // the last byte is left out whatever it holds: the 5 bytes "Robes" give "Robe".
    if (field.empty()) return {};
    const char* text = reinterpret_cast<const char*>(field.data());
    return std::string(text, strnlen(text, field.size() - 1));
}

}  // namespace

namespace ShopMsg {

bool DecodeShopPrices(const uint8_t* msg, ShopPrices& out) {
    ByteReader r = PacketPayload(msg);
    out.container = r.readU32BE();
    const uint8_t count = r.readU8();
    if (!r.ok() || size_t(count) * kMinPriceEntry > r.remaining()) return false;
    out.entries.clear();
    out.entries.reserve(count);
    for (uint8_t i = 0; i < count; ++i) {
        PriceEntry e;
        e.price = r.readU32BE();
        const uint8_t length = r.readU8();
        std::span<const uint8_t> name;
        if (!r.ok() || !r.tryReadBytes(length, name)) return false;
        e.name = NameOf(name);
        out.entries.push_back(std::move(e));
    }
    return r.ok();
}

bool DecodeSellList(const uint8_t* msg, SellList& out) {
    ByteReader r = PacketPayload(msg);
    out.vendor = r.readU32BE();
    const uint16_t count = r.readU16BE();
    // A 16-bit count can claim 65535 offers, so it is tested before reserve sets memory aside: 3
    // offers need at least 42 bytes. Names can still overrun, which the loop checks one by one.
    if (!r.ok() || size_t(count) * kMinSellEntry > r.remaining()) return false;
    out.offers.clear();
    out.offers.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        SellListEntry e;
        e.serial = r.readU32BE();
        e.graphic = r.readU16BE();
        e.hue = r.readU16BE();
        e.amount = r.readU16BE();
        e.price = r.readU16BE();
        const uint16_t length = r.readU16BE();
        std::span<const uint8_t> name;
        if (!r.ok() || !r.tryReadBytes(length, name)) return false;
        // The sell list's names are whole texts; a zero byte inside ends one.
        e.name.assign(reinterpret_cast<const char*>(name.data()),
                      strnlen(reinterpret_cast<const char*>(name.data()), name.size()));
        out.offers.push_back(std::move(e));
    }
    return r.ok();
}

bool DecodeShopEnded(const uint8_t* msg, ShopEnded& out) {
    ByteReader r = PacketPayload(msg);
    out.vendor = r.readU32BE();
    out.flag = r.readU8();
    return r.ok();
}

}  // namespace ShopMsg

void HandleShopPrices(const uint8_t* msg) {
    ShopMsg::ShopPrices m;
    if (!ShopMsg::DecodeShopPrices(msg, m)) return ReportDroppedMessage("HandleShopPrices", msg);
    if (m.container == 0) return;
    CDynamicObj* object = CObjectManager::FindObject(m.container);
    if (object == nullptr || !object->IsContainer()) return;
    auto* box = static_cast<CContainerObj*>(object);
    // Clearing is a pass of its own because the next loop stops when the entries run out: with
    // three dynamic items and two entries, the third ends at price 0 instead of keeping an old
    // one.
    for (CObj* o = box->contents; o != nullptr; o = o->contentsNext) {
        if (!o->IsDynamic()) continue;
        auto* item = static_cast<CDynamicObj*>(o);
        item->shopPrice = 0;
        item->shopDescription.clear();
    }
    size_t i = 0;
    // Entries carry no serial and are paired with items by position alone. An object that is not
    // dynamic is passed over without using up an entry.
    for (CObj* o = box->contents; o != nullptr && i < m.entries.size(); o = o->contentsNext) {
        if (!o->IsDynamic()) continue;
        auto* item = static_cast<CDynamicObj*>(o);
        item->shopPrice = m.entries[i].price;
        item->shopDescription = m.entries[i].name;
        ++i;
    }
}

void HandleSellList(const uint8_t* msg) {
    ShopMsg::SellList m;
    if (!ShopMsg::DecodeSellList(msg, m)) return ReportDroppedMessage("HandleSellList", msg);
    if (m.vendor == 0 || m.offers.empty()) return;
    const ArtTable* art = GetArtTable(ArtTableId::Art);
    for (SellListEntry& e : m.offers) {
        // The table is asked for the graphic's low 14 bits plus 0x4000, so 0x0F3F becomes 0x4F3F.
        // An offer whose id is absent stays as sent.
        const uint16_t id = uint16_t((e.graphic & 0x3FFF) + 0x4000);
        if (art == nullptr || !art->Has(id)) continue;
        if (e.hue == 0) e.hue = uint16_t(art->GetHue(id));
        e.graphic = uint16_t((art->Remap(id, 0) - 0x4000) & 0x3FFF);
    }
    CDynamicObj* vendor = CObjectManager::FindObject(m.vendor);
    if (vendor == nullptr || !vendor->IsMobile()) return;
    for (CShopGump* open : ShopGumpsOf(m.vendor)) delete open;
    // The IsMobile test above is what makes this cast valid. The offers are moved out, so m.offers
    // must not be relied on afterwards.
    auto* shopGump = new CShopGump(100, 0, static_cast<CMobile*>(vendor), std::move(m.offers));
    CGumpManager::AddGump(shopGump, nullptr, 1);
    if (shopGump->bill != nullptr) shopGump->bill->BringToFront(false);
}

void HandleShopEnded(const uint8_t* msg) {
    ShopMsg::ShopEnded m;
    if (!ShopMsg::DecodeShopEnded(msg, m)) return ReportDroppedMessage("HandleShopEnded", msg);
    CDynamicObj* vendor = CObjectManager::FindObject(m.vendor);
    if (vendor == nullptr) return;
    // Flag 0 closes the vendor's windows, flag 1 leaves them open and tells them the trade was
    // answered, and other values do nothing.
    if (m.flag == 0) {
        for (CShopGump* open : ShopGumpsOf(m.vendor)) delete open;
    } else if (m.flag == 1) {
        for (CShopGump* open : ShopGumpsOf(m.vendor)) open->TradeAnswered();
    }
}

void RegisterShopHandlers() {
    PacketManager::RegisterHandler(0x74, &HandleShopPrices, "HandleShopPrices");
    PacketManager::RegisterHandler(0x9E, &HandleSellList, "HandleSellList");
    PacketManager::RegisterHandler(0x3B, &HandleShopEnded, "HandleShopEnded");
}
