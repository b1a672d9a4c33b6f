// The test shard's vendor: only there when asked for, its shop opens with the contents and
// prices of its two stock containers, a purchase moves the pieces into the backpack and ends
// the trade, and "sell" offers to buy what the backpack holds.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "mkdata/world_layout.h"
#include "mkdata/write_language.h"
#include "testshard/shard_world.h"

namespace {

using testshard::ShardWorld;
using testshard::WireMessage;
namespace layout = mkdata::world;

constexpr uint32_t kPlayer = 0x1000;

ShardWorld AtStart() { return ShardWorld(kPlayer, layout::kStartX, layout::kStartY, layout::kStartZ, 0); }

std::vector<uint8_t> Ids(const std::vector<WireMessage>& ms) {
    std::vector<uint8_t> ids;
    for (const WireMessage& m : ms) ids.push_back(m.empty() ? 0 : m[0]);
    return ids;
}

uint32_t Be32(const WireMessage& m, size_t at) {
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}
uint16_t Be16(const WireMessage& m, size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); }

// A purchase as the client sends it: vendor, flag 2, then (layer, serial, quantity) each.
std::vector<uint8_t> Buy(std::vector<std::tuple<uint8_t, uint32_t, uint16_t>> lines) {
    std::vector<uint8_t> m{0x3B, 0, 0, 0x00, 0x00, 0x20, 0x10, 0x02};
    for (auto [layer, serial, quantity] : lines) {
        m.push_back(layer);
        for (int s = 24; s >= 0; s -= 8) m.push_back(uint8_t(serial >> s));
        m.push_back(uint8_t(quantity >> 8));
        m.push_back(uint8_t(quantity));
    }
    m[2] = uint8_t(m.size());
    return m;
}

TEST(ShardShop, TheVendorIsThereOnlyWhenAskedFor) {
    ShardWorld w = AtStart();
    EXPECT_FALSE(w.HasVendor());
    w.AddVendor();
    w.AddVendor();
    EXPECT_TRUE(w.HasVendor());
    size_t vendors = 0;
    for (const ShardWorld::Object& o : w.objects()) vendors += o.serial == ShardWorld::kVendor;
    EXPECT_EQ(vendors, 1u);
}

TEST(ShardShop, UsingTheVendorSendsStockPricesAndTheShop) {
    ShardWorld w = AtStart();
    w.AddVendor();
    const std::vector<WireMessage> out = w.OnDoubleClick(ShardWorld::kVendor);
    ASSERT_EQ(Ids(out), (std::vector<uint8_t>{0x3C, 0x3C, 0x74, 0x74, 0x24}));
    EXPECT_EQ(Be16(out[0], 3), 2) << "two wares by the piece";
    EXPECT_EQ(Be16(out[1], 3), 1) << "one piece sold once";
    EXPECT_EQ(Be32(out[2], 3), ShardWorld::kVendorStock);
    EXPECT_EQ(out[2][7], 2);
    EXPECT_EQ(Be32(out[2], 8), 12u);  // the first price
    EXPECT_EQ(out[2][12], 16) << "\"a bottle of ale\" and its terminator";
    EXPECT_EQ(Be32(out[4], 1), ShardWorld::kVendor);
    EXPECT_EQ(Be16(out[4], 5), 48);
}

// Each ware's list: version 1, its serial, its name line first (the hover display's title and
// the shop row's name), then its weight; the lists end with a zero number and fill their length.
TEST(ShardShop, EveryWareHasAPropertyListNamingIt) {
    ShardWorld w = AtStart();
    w.AddVendor();
    const std::vector<WireMessage> lists = w.WarePropertyLists();
    ASSERT_EQ(Ids(lists), (std::vector<uint8_t>{0xD6, 0xD6, 0xD6}));
    const struct {
        uint32_t serial;
        std::string name;
    } wares[] = {{0x40000F01, "a bottle of ale"}, {0x40000F02, "a sword"}, {0x40000F11, "a painted barrel"}};
    for (size_t i = 0; i < lists.size(); ++i) {
        const WireMessage& m = lists[i];
        SCOPED_TRACE(wares[i].name);
        ASSERT_GE(m.size(), 19u);
        EXPECT_EQ(Be16(m, 1), m.size());
        EXPECT_EQ(Be16(m, 3), 1);
        EXPECT_EQ(Be32(m, 5), wares[i].serial);
        EXPECT_EQ(Be32(m, 15), uint32_t(mkdata::kPropertyNameCliloc));
        const size_t nameBytes = Be16(m, 19);
        ASSERT_EQ(nameBytes, wares[i].name.size() * 2);
        ASSERT_GE(m.size(), 21 + nameBytes + 6 + 4);
        std::string name;
        for (size_t at = 21; at < 21 + nameBytes; at += 2) name.push_back(char(m[at] | m[at + 1] << 8));
        EXPECT_EQ(name, wares[i].name);
        EXPECT_EQ(Be32(m, 21 + nameBytes), uint32_t(mkdata::kPropertyWeightCliloc));
        EXPECT_EQ(Be32(m, m.size() - 4), 0u) << "the list's end";
    }
}

TEST(ShardShop, APurchaseFillsTheBackpackAndEndsTheTrade) {
    ShardWorld w = AtStart();
    w.AddVendor();
    const size_t before = w.backpackContents().size();
    std::string note;
    const std::vector<WireMessage> out =
        w.OnBuy(Buy({{26, 0x40000F01, 2}, {27, 0x40000F11, 1}, {26, 0x40000F02, 50}, {26, 0x4000DEAD, 1}}), note);
    ASSERT_EQ(Ids(out), (std::vector<uint8_t>{0x25, 0x25, 0x25, 0x3B}));
    EXPECT_EQ(note.rfind("buy 3B0024", 0), 0u) << note;
    EXPECT_EQ(Be32(out[0], 1), ShardWorld::kFirstBought);
    EXPECT_EQ(Be16(out[0], 8), 2);
    EXPECT_EQ(Be16(out[2], 8), 5) << "no more swords than the vendor has";
    EXPECT_EQ(Be32(out[3], 3), ShardWorld::kVendor);
    EXPECT_EQ(out[3][7], 0);
    EXPECT_EQ(w.backpackContents().size(), before + 3);
    // What was sold out is gone from the next shop.
    const std::vector<WireMessage> again = w.OnDoubleClick(ShardWorld::kVendor);
    EXPECT_EQ(Be16(again[0], 3), 1);
    EXPECT_EQ(Be16(again[1], 3), 0);
}

TEST(ShardShop, TheSellListOffersTheBackpackAndASaleIsLogged) {
    ShardWorld w = AtStart();
    w.AddVendor();
    const WireMessage list = w.SellList();
    ASSERT_EQ(list[0], 0x9E);
    EXPECT_EQ(Be32(list, 3), ShardWorld::kVendor);
    EXPECT_EQ(Be16(list, 7), w.backpackContents().size());
    EXPECT_EQ(Be16(list, 1), list.size());
    std::string note;
    const std::vector<uint8_t> sale{0x9F, 0,    15,   0x00, 0x00, 0x20, 0x10, 0x00,
                                    0x01, 0x40, 0x00, 0x02, 0x01, 0x00, 0x05};
    const std::vector<WireMessage> out = w.OnSell(sale, note);
    EXPECT_EQ(note, "sell 9F000F000020100001400002010005");
    ASSERT_EQ(Ids(out), std::vector<uint8_t>{0x3B});
    // Another vendor's serial is only logged.
    std::vector<uint8_t> other = sale;
    other[6] = 0x11;
    EXPECT_TRUE(w.OnSell(other, note).empty());
}

}  // namespace
