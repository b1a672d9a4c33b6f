// The localized texts of item properties (the name lines and the property lines the test
// shard sends) and of the spells (their names and the spellbook's tooltip texts).
#include "mkdata/write_language.h"

#include <cstdio>

namespace mkdata {

void AddPropertyClilocs(std::vector<ClilocRow>& rows) {
    rows.push_back({1050039, "~1_NUMBER~ ~2_ITEMNAME~"});
    rows.push_back({1061170, "strength requirement ~1_val~"});
    rows.push_back({1060658, "~1_val~: ~2_val~"});
    rows.push_back({kPropertyNameCliloc, "~1_NAME~"});
    rows.push_back({kPropertyWeightCliloc, "weight: ~1_WEIGHT~ stones"});
    rows.push_back({kPropertyDurabilityCliloc, "durability ~1_val~ / ~2_val~"});
    // Spell names: 1-64, 101-116 and 201-210 at their own offsets.
    for (int32_t id = 1; id <= 64; ++id) {
        char text[24];
        std::snprintf(text, sizeof text, "Spell %d", id);
        rows.push_back({id + 3002010, text});
    }
    for (int32_t id = 101; id <= 116; ++id) {
        char text[24];
        std::snprintf(text, sizeof text, "Spell %d", id);
        rows.push_back({id + 1060408, text});
    }
    for (int32_t id = 201; id <= 210; ++id) {
        char text[24];
        std::snprintf(text, sizeof text, "Spell %d", id);
        rows.push_back({id + 1060384, text});
    }
    for (int32_t n = 0; n < 4; ++n) {
        char text[24];
        std::snprintf(text, sizeof text, "Book tooltip %d", n);
        rows.push_back({1061289 + n, text});
    }
}

}  // namespace mkdata
