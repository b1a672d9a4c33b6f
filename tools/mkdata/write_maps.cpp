// Map and statics files of the synthetic world: "map0.mul" (facets 0 and 1 share it),
// "map2.mul" and "map3.mul" with their statics index and data files. Map and statics
// index files are written sparse: only the blocks around the town (and a small patch on
// facets 2 and 3) hold data; the rest is a hole that reads as zero (land graphic 0 at z 0,
// no statics).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "mkdata/art_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"

namespace mkdata {
namespace {

using namespace mkdata::art;
using namespace mkdata::world;

// One row per set of files. Facet 1 has none because it shares facet 0's map, so the functions
// below must treat 0 and 1 alike.
struct FacetFiles {
    int facet;
    const char* map;
    const char* staticsIndex;
    const char* statics;
};
constexpr FacetFiles kFacetFiles[] = {
    {0, "map0.mul", "staidx0.mul", "statics0.mul"},
    {2, "map2.mul", "staidx2.mul", "statics2.mul"},
    {3, "map3.mul", "staidx3.mul", "statics3.mul"},
};

// Scatters dirt and plants by position alone, so each run produces the same world. The products
// wrap as unsigned arithmetic, and the shifts fold high bits into the low ones, which the callers'
// remainders depend on.
uint32_t Hash(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

int Sq(int v) { return v * v; }

// Centre of the written patch of a facet.
void PatchCentre(int facet, int& cx, int& cy, int& radius) {
    if (facet == 0 || facet == 1) {
        cx = kStartX;
        cy = kStartY;
        radius = kWrittenRadius;
    } else {
        cx = FacetMapWidth(facet) / 2;
        cy = FacetMapHeight(facet) / 2;
        radius = kSmallFacetPatchRadius;
    }
}

// Whether block (bx, by) is written on a facet.
bool BlockWritten(int facet, int bx, int by) {
    // The square of r tiles around the centre is rounded outwards to whole blocks: tiles 100 to
    // 300 give blocks 12 to 37, which cover tiles 96 to 303.
    int cx = 0, cy = 0, r = 0;
    PatchCentre(facet, cx, cy, r);
    return bx >= (cx - r) / 8 && bx <= (cx + r) / 8 && by >= (cy - r) / 8 && by <= (cy + r) / 8;
}

// Offsets are from the town's centre. Comparing squares avoids a root; `extra` widens the circle
// for the beach (2) and for the strip kept free of plants (3).
bool InLake(int dx, int dy, int extra) { return Sq(dx - kLakeDx) + Sq(dy - kLakeDy) <= Sq(kLakeRadius + extra); }

bool InTown(int dx, int dy, int margin) {
    return std::abs(dx) <= kTownHalfSize + margin && std::abs(dy) <= kTownHalfSize + margin;
}

// Taking the larger of the two distances makes the hill a square pyramid. With radius 8 and 4 per
// tile, for example, a tile 3 away stands at (8 - 3) * 4 = 20. The peak must fit a signed byte,
// since both map cells and statics store z that way.
int HillZ(int dx, int dy) {
    const int d = std::max(std::abs(dx - kHillDx), std::abs(dy - kHillDy));
    return d >= kHillRadius ? 0 : (kHillRadius - d) * kHillZPerTile;
}

// One static in map tiles, not yet split into block and cell; BuildStaticBlocks does that and
// narrows z to a signed byte.
struct Placed {
    int x;
    int y;
    int z;
    uint16_t graphic;
    uint16_t hue;
};

// (x0, y0) is the house's north-west corner. Each tile gets a roof piece, and only the outer ring
// gets walls as well.
void AddHouse(std::vector<Placed>& out, int x0, int y0) {
    const int last = kHouseSize - 1;
    for (int i = 0; i < kHouseSize; ++i) {
        for (int j = 0; j < kHouseSize; ++j) {
            const int x = x0 + i, y = y0 + j;
            const bool onWestOrEast = i == 0 || i == last;
            const bool onNorthOrSouth = j == 0 || j == last;
            out.push_back({x, y, kWallHeight, kItemRoof, 0});
            if (!onWestOrEast && !onNorthOrSouth) continue;  // inside: floor boards are land
            // The doorway stays empty: the door is the server's object (it opens and closes).
            if (i == kDoorwayDx && j == kDoorwayDy) continue;
            uint16_t g = kItemWallPost;
            // Corners must be tested first: they also satisfy the wall tests below and would turn
            // into plain wall pieces.
            if (onWestOrEast && onNorthOrSouth)
                g = kItemWallPost;
            else if (i == last && j == kHouseSize / 2)
                g = kItemWindowNS;
            else if (onWestOrEast)
                g = kItemWallNS;
            else
                g = kItemWallWE;
            out.push_back({x, y, 0, g, 0});
        }
    }
    out.push_back({x0 - 1, y0 + 2, 0, kItemFlowers, 0});
}

std::vector<Placed> StaticsOf(int facet) {
    std::vector<Placed> out;
    int cx = 0, cy = 0, r = 0;
    PatchCentre(facet, cx, cy, r);
    if (facet == 0 || facet == 1) {
        out.push_back({cx + kFountainDx, cy + kFountainDy, 0, kItemFountain, 0});
        for (int sx : {-5, 5})
            for (int sy : {-5, 5}) out.push_back({cx + sx, cy + sy, 0, kItemLamp, 0});
        out.push_back({cx - 2, cy + 3, 0, kItemSign, 0});
        // TerrainAt lays floor boards from the same kHouses offsets, which keeps walls and floors
        // aligned.
        for (const House& h : kHouses) AddHouse(out, cx + h.dx, cy + h.dy);
        out.push_back({cx + kHouses[0].dx + 2, cy + kHouses[0].dy + 1, 0, kItemChest, 0});
        out.push_back({cx + kHouses[0].dx + 1, cy + kHouses[0].dy + 1, 0, kItemTable, 0});
        out.push_back({cx + kHouses[1].dx + 1, cy + kHouses[1].dy + 3, 0, kItemBarrel, 0});
        // The boulder takes its height from HillZ so that it rests on the peak.
        out.push_back({cx + kHillDx, cy + kHillDy, HillZ(kHillDx, kHillDy), kItemBoulder, 0});
    }
    // Trees and bushes outside the town, off the water and the rock.
    for (int y = cy - r; y <= cy + r; ++y) {
        for (int x = cx - r; x <= cx + r; ++x) {
            const int dx = x - cx, dy = y - cy;
            if (facet == 0 || facet == 1) {
                if (InTown(dx, dy, 1) || InLake(dx, dy, 3)) continue;
            } else if (std::abs(dx) <= 3 && std::abs(dy) <= 3) {
                continue;
            }
            const MapCellInfo land = TerrainAt(facet, x, y);
            // This also keeps plants off dirt, sand and rock, and off void tiles where the patch
            // runs past the map's edge.
            if (land.graphic != kLandGrass) continue;
            const uint32_t h = Hash(x, y);
            // About one grass tile in 41 gets a tree. The kind comes from higher bits of the hash:
            // 1025 is 41 * 25, and 1025 >> 8 = 4 leaves 1 when divided by 3, so it is kItemTree,
            // not a pine.
            if (h % 41 == 0) {
                out.push_back({x, y, land.z, (h >> 8) % 3 == 0 ? kItemPine : kItemTree, 0});
            } else if (h % 67 == 1) {
                out.push_back({x, y, land.z, kItemBush, 0});
            }
        }
    }
    return out;
}

// Sets the full length first, then writes each piece at its own byte offset; the gaps read as
// zeros. Pieces must end within totalSize, or the file would grow past it.
bool WriteSparse(const std::string& path, uint64_t totalSize, const std::map<uint64_t, std::vector<uint8_t>>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "mkdata: cannot write '%s'\n", path.c_str());
        return false;
    }
    bool ok = ::ftruncate(fd, static_cast<off_t>(totalSize)) == 0;
    for (const auto& [offset, bytes] : pieces) {
        if (!ok) break;
        // A short write counts as a failure and is not resumed.
        ok = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size());
    }
    // close stands first so that it runs even after a failed write; its own error also makes the
    // result false.
    ok = ::close(fd) == 0 && ok;
    if (!ok) std::fprintf(stderr, "mkdata: writing '%s' failed\n", path.c_str());
    return ok;
}

}  // namespace

// Widths and heights are in tiles and must be multiples of 8, because the writers divide them into
// whole blocks: facet 0 has 768 x 512.
int FacetMapWidth(int facet) {
    switch (facet) {
    case 0:
    case 1: return 6144;
    case 2: return 2304;
    case 3: return 2560;
    default: return 0;
    }
}

int FacetMapHeight(int facet) {
    switch (facet) {
    case 0:
    case 1: return 4096;
    case 2: return 1600;
    case 3: return 2048;
    default: return 0;
    }
}

// The one source of ground for both the map blocks and the placing of plants. The order of the
// tests is their priority: lake, beach, house floors, town, hill, then open country.
MapCellInfo TerrainAt(int facet, int x, int y) {
    if (facet < 0 || facet > 3 || x < 0 || y < 0 || x >= FacetMapWidth(facet) || y >= FacetMapHeight(facet))
        return {kLandVoid, 0};
    // The file holds no block for these tiles, so they are void whatever the layout would put
    // there.
    if (!BlockWritten(facet, x / 8, y / 8)) return {kLandVoid, 0};
    const uint32_t h = Hash(x, y);
    const uint16_t grass = kLandGrass;
    if (facet == 2 || facet == 3) return {grass, 0};

    const int dx = x - kStartX, dy = y - kStartY;
    if (InLake(dx, dy, 0)) return {kLandWater, -5};
    if (InLake(dx, dy, 2)) return {kLandSand, 0};
    // Tested before the town, whose grass and cobbles would otherwise cover the floors.
    for (const House& house : kHouses) {
        if (dx >= house.dx && dx < house.dx + kHouseSize && dy >= house.dy && dy < house.dy + kHouseSize)
            return {kLandFloorBoards, 0};
    }
    if (InTown(dx, dy, 0)) {
        // Two crossing streets, 3 tiles wide, with a 9 x 9 square where they meet.
        const bool road = std::abs(dx) <= 1 || std::abs(dy) <= 1 || (std::abs(dx) <= 4 && std::abs(dy) <= 4);
        return {road ? kLandCobble : grass, 0};
    }
    const int hz = HillZ(dx, dy);
    if (hz > 0) {
        // Heights 1 to 11 stay grass, 12 to 23 are dirt, and 24 upwards is rock.
        const uint16_t g = hz >= 24 ? kLandRock : hz >= 12 ? kLandDirt : grass;
        return {g, static_cast<int8_t>(hz)};
    }
    return {h % 23 == 0 ? kLandDirt : grass, 0};
}

// A block is 4 header bytes and 64 cells of 3 bytes, 196 in all, the stride WriteMaps uses. Cells
// run along x first: tile (10, 17) is cell (2, 1) of block (1, 2), at byte 4 + 10 * 3 = 34.
std::vector<uint8_t> BuildMapBlock(int facet, int bx, int by) {
    std::vector<uint8_t> b;
    b.reserve(196);
    PutU32(b, 0);  // block header: nothing reads it
    for (int cy = 0; cy < 8; ++cy) {
        for (int cx = 0; cx < 8; ++cx) {
            const MapCellInfo c = TerrainAt(facet, bx * 8 + cx, by * 8 + cy);
            PutU16(b, c.graphic);
            PutU8(b, static_cast<uint8_t>(c.z));
        }
    }
    return b;
}

// Blocks are numbered down each column, then across, as in WriteMaps. On facet 0, tile (1500,
// 1600) is in block 187 * 512 + 200 = 95944, at cell (4, 0). Positions must lie on the map, or the
// key would name another block or none. Each record takes 7 bytes, and blocks without statics get
// no entry.
std::map<int, std::vector<uint8_t>> BuildStaticBlocks(int facet) {
    const int blocksDown = FacetMapHeight(facet) / 8;
    std::map<int, std::vector<uint8_t>> blocks;
    for (const Placed& p : StaticsOf(facet)) {
        std::vector<uint8_t>& b = blocks[(p.x / 8) * blocksDown + (p.y / 8)];
        PutU16(b, p.graphic);
        PutU8(b, static_cast<uint8_t>(p.x % 8));
        PutU8(b, static_cast<uint8_t>(p.y % 8));
        PutU8(b, static_cast<uint8_t>(static_cast<int8_t>(p.z)));
        PutU16(b, p.hue);
    }
    return blocks;
}

// Writes map, statics index and statics data for each row in turn. The first failure ends the run
// and leaves the files already written in place.
bool WriteMaps(const std::string& folder) {
    const std::filesystem::path dir(folder);
    for (const FacetFiles& f : kFacetFiles) {
        const int blocksAcross = FacetMapWidth(f.facet) / 8;
        const int blocksDown = FacetMapHeight(f.facet) / 8;
        const uint64_t blockCount = static_cast<uint64_t>(blocksAcross) * blocksDown;

        std::map<uint64_t, std::vector<uint8_t>> pieces;
        for (int bx = 0; bx < blocksAcross; ++bx) {
            for (int by = 0; by < blocksDown; ++by) {
                if (!BlockWritten(f.facet, bx, by)) continue;
                pieces[static_cast<uint64_t>(bx * blocksDown + by) * 196] = BuildMapBlock(f.facet, bx, by);
            }
        }
        if (!WriteSparse((dir / f.map).string(), blockCount * 196, pieces)) return false;

        // The statics index is as large as the map has blocks; it is written sparse too:
        // a zero record (offset 0, length 0) is a block without statics.
        const std::map<int, std::vector<uint8_t>> blocks = BuildStaticBlocks(f.facet);
        IdxMulWriter statics(static_cast<uint32_t>(blockCount));
        for (const auto& [block, bytes] : blocks) statics.set(static_cast<uint32_t>(block), bytes);
        // Taken only after all blocks are set, so that the records describe the finished data.
        const std::vector<uint8_t> index = statics.indexBytes();
        std::map<uint64_t, std::vector<uint8_t>> records;
        for (const auto& entry : blocks) {
            // Index records are 12 bytes, so block 95944 has its record at byte 1151328. Only
            // blocks with statics are copied out.
            const auto at = static_cast<size_t>(entry.first) * 12;
            records[at] = std::vector<uint8_t>(index.begin() + static_cast<std::ptrdiff_t>(at),
                                               index.begin() + static_cast<std::ptrdiff_t>(at + 12));
        }
        if (!WriteSparse((dir / f.staticsIndex).string(), blockCount * 12, records)) return false;
        if (!WriteFile((dir / f.statics).string(), statics.data())) return false;
    }
    return true;
}

}  // namespace mkdata
