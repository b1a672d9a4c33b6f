// The vendor messages: the price list of a vendor stock container (0x74), the list of what a
// vendor will buy from the player (0x9E) and the end of a trade (0x3B). Each is decoded whole
// into a record first; a bad one is dropped with a report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/shop_gump.h"

namespace ShopMsg {

struct PriceEntry {
    uint32_t price = 0;
    std::string name;  // empty: the item keeps no name
};
struct ShopPrices {
    uint32_t container = 0;
    std::vector<PriceEntry> entries;
};
// False for a message whose entries run past its end.
[[nodiscard]] bool DecodeShopPrices(const uint8_t* msg, ShopPrices& out);

struct SellList {
    uint32_t vendor = 0;
    std::vector<SellListEntry> offers;  // graphics as sent
};
[[nodiscard]] bool DecodeSellList(const uint8_t* msg, SellList& out);

struct ShopEnded {
    uint32_t vendor = 0;
    uint8_t flag = 0;
};
[[nodiscard]] bool DecodeShopEnded(const uint8_t* msg, ShopEnded& out);

}  // namespace ShopMsg

void HandleShopPrices(const uint8_t* msg);
void HandleSellList(const uint8_t* msg);
void HandleShopEnded(const uint8_t* msg);
void RegisterShopHandlers();
