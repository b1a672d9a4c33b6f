// The per-facet difference files: "mapdifl%d.mul"/"mapdif%d.mul" (replacement map blocks)
// and "stadifl%d.mul"/"stadifi%d.mul"/"stadif%d.mul" (replacement statics blocks). The
// lookup files list the replaced block numbers; position k names record k.
#include <cstdio>

#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

bool WriteDiffLookup(const std::string& path, const std::vector<uint32_t>& blocks) {
    std::vector<uint8_t> b;
    for (uint32_t v : blocks) PutU32(b, v);
    return WriteFile(path, b);
}

bool WriteDiffFiles(const std::string& folder) {
    for (int facet = 0; facet < 4; ++facet) {
        char name[64];
        // Map: the first two blocks of the facet are replaced by flat blocks at z = facet.
        std::vector<uint8_t> mapdif;
        for (int k = 0; k < 2; ++k) {
            PutU32(mapdif, 0);  // block header
            for (int cell = 0; cell < 64; ++cell) {
                PutU16(mapdif, static_cast<uint16_t>(3 + k));
                PutU8(mapdif, static_cast<uint8_t>(facet));
            }
        }
        std::snprintf(name, sizeof name, "/mapdif%d.mul", facet);
        if (!WriteFile(folder + name, mapdif)) return false;
        std::snprintf(name, sizeof name, "/mapdifl%d.mul", facet);
        if (!WriteDiffLookup(folder + name, {0, 1})) return false;

        // Statics: block 0 gets one static at its corner.
        IdxMulWriter statics;
        std::vector<uint8_t> rec;
        PutU16(rec, 1);                           // graphic
        PutU8(rec, 0);                            // x
        PutU8(rec, 0);                            // y
        PutU8(rec, static_cast<uint8_t>(facet));  // z
        PutU16(rec, 0);                           // hue
        statics.set(0, rec);
        char idx[64], mul[64];
        std::snprintf(idx, sizeof idx, "/stadifi%d.mul", facet);
        std::snprintf(mul, sizeof mul, "/stadif%d.mul", facet);
        if (!statics.write(folder + idx, folder + mul)) return false;
        std::snprintf(name, sizeof name, "/stadifl%d.mul", facet);
        if (!WriteDiffLookup(folder + name, {0})) return false;
    }
    return true;
}

}  // namespace mkdata
