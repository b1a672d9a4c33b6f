// Arbitrary bytes through the readers of the world's data files. The first byte picks the
// reader; the rest is the file:
//   0 "tiledata.mul"   1 "animdata.mul"   2 "regions.mul"   3 a ".def" remap table
//   4 "bodyconv.def"   5 a map block      6 a statics block
// Each reader must stay inside the bytes and keep its tables' indexes in range.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "world/anim_data.h"
#include "world/art_table.h"
#include "world/body_tables.h"
#include "world/map_data.h"
#include "world/region_manager.h"
#include "world/tile_data.h"

namespace {

volatile uint32_t g_sink;

}  // namespace

// Whole files as seeds (the animation table is over a megabyte) would make libFuzzer take the
// largest one as its input length, and every input would then be read a megabyte at a time.
// The readers take what a shorter file holds, so inputs stay within 64 KiB unless the command
// line says otherwise; libFuzzer reads its flags after this returns.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    static char maxLen[] = "-max_len=65536";
    args.insert(args.begin() + 1, maxLen);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 7;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    const std::string_view text(reinterpret_cast<const char*>(body), n);
    uint32_t sum = 0;
    switch (mode) {
    case 0:
        TileData::LoadFromBytes(body, n);
        for (int g : {0, 1, 100, 0x3fff}) {
            sum += GetItemTileData(g).flags + GetLandTileData(g).texture;
            sum += FormatTileName(g, g & 1)[0];
        }
        break;
    case 1: {
        AnimDataTable::LoadFromBytes(body, n);
        // Animate a few graphics for longer than any frame interval.
        for (uint32_t t = 1; t < 600; ++t) {
            int8_t inc = 0;
            for (int g : {0, 7, 8, 16383})
                if (AnimDataTable::Advance(g, t, inc)) sum += static_cast<uint8_t>(inc);
        }
        AnimDataTable::Reset();
        break;
    }
    case 2:
        sum += static_cast<uint32_t>(RegionManager::readRegionsFromBytes(body, n));
        for (int i : {0, 1, 8191})
            if (const RegionRecord* r = RegionManager::GetRegion(i)) sum += r->name[0] + r->secondName[0];
        RegionManager::shutdown();
        break;
    case 3: {
        ArtTable table;
        sum += static_cast<uint32_t>(table.LoadFromText(text));
        for (uint16_t id : {0, 1, 2, 0x4000, 0xffff}) sum += table.Remap(id, 0);
        break;
    }
    case 4:
        sum += static_cast<uint32_t>(BodyConv::LoadFromText(text));
        sum += static_cast<uint32_t>(ConvertBody(300).index);
        BodyConv::Clear();
        break;
    case 5: {
        MapBlock block;
        if (DecodeMapBlock(body, n, block)) sum += block.cells[63].graphic;
        break;
    }
    default: {
        std::vector<StaticRecord> records;
        sum += static_cast<uint32_t>(DecodeStatics(body, n, records));
        break;
    }
    }
    g_sink = sum;
    return 0;
}
