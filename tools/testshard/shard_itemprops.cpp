/*
 * Builds one property-list message per backpack item, with texts chosen by the item's graphic
 * alone, so two items of the same graphic differ only in their serial.
 */
#include "testshard/shard_itemprops.h"

#include "mkdata/graphics_ids.h"
#include "mkdata/write_language.h"
#include "testshard/shard_message.h"

namespace testshard {

std::u16string BackpackItemName(uint16_t graphic) {
    switch (graphic) {
    case mkdata::gfx::kItemCoins: return u"gold coins";
    case mkdata::gfx::kItemBottle: return u"a bottle of water";
    case mkdata::gfx::kItemSword: return u"a broadsword";
    case mkdata::gfx::kItemSign: return u"an inn sign";
    // Every graphic without a case ends up here, so a new kind of item needs a case to get its own
    // name.
    default: return u"a fancy shirt";
    }
}

std::vector<std::vector<uint8_t>> BackpackPropertyLists(const std::vector<ShardWorld::Item>& items) {
    std::vector<std::vector<uint8_t>> out;
    for (const ShardWorld::Item& item : items) {
        ShardMessage m(0xD6);
        m.u16(1).u32(item.serial).u16(0).u32(kBackpackPropsRevision);
        m.property(mkdata::kPropertyNameCliloc, BackpackItemName(item.graphic));
        m.property(mkdata::kPropertyWeightCliloc, item.graphic == mkdata::gfx::kItemCoins ? u"2" : u"1");
        // A tab parts the two values within one text. The text is 5 units long, so property()
        // writes a byte length of 10.
        if (item.graphic == mkdata::gfx::kItemSword) m.property(mkdata::kPropertyDurabilityCliloc, u"45\t60");
        // A zero where the next entry's number would stand ends the list.
        out.push_back(m.u32(0).done());
    }
    return out;
}

}  // namespace testshard
