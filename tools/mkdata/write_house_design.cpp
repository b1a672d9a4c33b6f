// House customisation data: piece lists, support table, foundations and staircases, the
// pieces' art and the tool bar's gump art.
#include <cstdlib>
#include <string>

#include "mkdata/art_ids.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/house_design_data.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/paint.h"

namespace mkdata::house {
namespace {

// A floor tile: the diamond of a land tile with a plank or stone grain.
Picture Diamond(int r, int g, int b, int seed, bool rim) {
    // The picture is 44 x 44, and points outside the diamond are left as the new Picture holds
    // them.
    Picture p(44, 44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) {
            // Doubling the coordinates puts the centre between pixels 21 and 22, which keeps the
            // shape symmetric in an even width. Row 0 gives 43 from y, so only x 21 and 22 stay
            // within 44; row 1 gives 41 and takes four pixels, x 20 to 23; row 21 takes all 44.
            const int d = std::abs(2 * x - 43) + std::abs(2 * y - 43);
            if (d > 44) continue;
            // The sum of two odd numbers is even, so the rim is d 42 and 44: two pixels at each
            // end of a middle row.
            const bool edge = rim && d > 40;
            // Dividing x by 3 makes three neighbouring columns share one noise value, which draws
            // the grain out sideways; the seed sets one floor's pattern apart from another's.
            p.at(x, y) = edge ? Shade(r, g, b, 0.5) : Shade(r, g, b, 0.75 + 0.25 * Noise(x / 3, y, seed));
        }
    return p;
}

// A stairs piece: a block with steps toward one side.
Picture Steps(int direction) {
    Picture p(44, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 44; ++x) {
            // Bands are 8 pixels thick: for directions 1 and 3 they follow y, for 2 and 4 they
            // follow x. With direction 1, rows 0 to 7 are light, 8 to 15 dark, and so on.
            // Direction 0 stays one even tone, for the plain block.
            const int band = direction == 0 ? 0 : ((direction == 1 || direction == 3 ? y : x) / 8) % 2;
            p.at(x, y) = Shade(20, 16, 10, band ? 0.65 : 0.9);
        }
    return p;
}

// Appends one 12-byte part: graphic, x, y, z and flags. Negative offsets pass through the unsigned
// cast as two's complement, so -4 is stored as 0xFFFC. The field order is the file layout and must
// not change.
void Record(std::vector<uint8_t>& out, uint16_t graphic, int16_t x, int16_t y, int16_t z, uint32_t flags) {
    PutU16(out, graphic);
    PutU16(out, static_cast<uint16_t>(x));
    PutU16(out, static_cast<uint16_t>(y));
    PutU16(out, static_cast<uint16_t>(z));
    PutU32(out, flags);
}

// A foundation: its corners (no parts) set the bounds; the ground floor is laid in planks.
std::vector<uint8_t> Foundation(int16_t minX, int16_t minY, int16_t maxX, int16_t maxY) {
    std::vector<uint8_t> out;
    // The three records with flags 0 come first: the origin, then the two opposite corners. They
    // carry the full bounds, which the planks alone would not reach on the minimum sides.
    Record(out, 1, 0, 0, 0, 0);
    Record(out, 1, minX, minY, 0, 0);
    Record(out, 1, maxX, maxY, 0, 0);
    // Starting at min + 1 leaves the first row and column without planks. Bounds of -7, -4 to 6, 3
    // give 13 x 7 = 91 planks at height 7, so 94 records with the three above.
    for (int16_t y = static_cast<int16_t>(minY + 1); y <= maxY; ++y)
        for (int16_t x = static_cast<int16_t>(minX + 1); x <= maxX; ++x) Record(out, kItemFloorPlank, x, y, 7, 1);
    return out;
}

// A straight staircase four tiles long rising toward a direction (1 north .. 4 west).
std::vector<uint8_t> Staircase(int direction) {
    // Entry 0 is a filler so that directions 1 to 4 index the table directly.
    static constexpr int16_t kStep[5][2] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    // Relies on the four stair graphics being consecutive in the order north, east, south, west;
    // AddHouseItemArt numbers its pictures the same way.
    const uint16_t piece = static_cast<uint16_t>(kItemStairNorth + direction - 1);
    std::vector<uint8_t> out;
    for (int16_t i = 0; i < 4; ++i) {
        // The first step is nearest the foot; the top of the run is the far end.
        const int16_t x = static_cast<int16_t>(kStep[direction][0] * (i - (kStep[direction][0] < 0 ? 3 : 0)));
        // A negative step counts from i - 3, which keeps the offsets within 0 to 3 for every
        // direction. North gives y 3, 2, 1, 0, and south gives 0, 1, 2, 3, so the foot comes first
        // either way.
        const int16_t y = static_cast<int16_t>(kStep[direction][1] * (i - (kStep[direction][1] < 0 ? 3 : 0)));
        // Heights are 0, 5, 10 and 15. The fourth part is the plain block instead of a stair
        // piece, which ends the run on a full step.
        Record(out, i == 3 ? kItemStairBlock : piece, x, y, static_cast<int16_t>(5 * i), 1);
    }
    return out;
}

std::string N(int32_t v) { return std::to_string(v); }

// The extra floor pieces: planks, flagstones, tiles and carpets in several colours.
struct FloorLook {
    // Colour parts as Diamond takes them; the name goes into the tile table, so picture and name
    // come from the same row.
    int r, g, b;
    const char* name;
};
// The index must lie in 0 to kExtraFloors - 1, as the loops over the extra floors keep it.
const FloorLook& ExtraFloorLook(int32_t i) {
    // The array is sized by the constant, not by its rows: raising kExtraFloors without adding
    // rows leaves entries with a null name and no colour. Change the two together, and keep the
    // order, since a row's position decides its graphic.
    static const FloorLook kLooks[kExtraFloors] = {
        {26, 18, 9, "light plank floor"}, {16, 10, 5, "dark plank floor"},   {24, 22, 18, "sandstone floor"},
        {12, 12, 13, "slate floor"},      {22, 8, 6, "red tile floor"},      {8, 14, 22, "blue tile floor"},
        {8, 18, 10, "green tile floor"},  {26, 24, 20, "marble floor"},      {20, 6, 12, "red carpet"},
        {6, 8, 20, "blue carpet"},        {18, 16, 4, "gold carpet"},        {10, 18, 16, "teal carpet"},
        {14, 10, 18, "violet carpet"},    {20, 14, 10, "cobble floor"},      {28, 20, 12, "straw floor"},
        {10, 8, 6, "earth floor"},        {22, 22, 24, "white stone floor"}, {18, 12, 16, "rose floor"},
        {12, 16, 8, "moss floor"},        {24, 16, 18, "pink marble floor"},
    };
    return kLooks[i];
}

// A catalogue line: the leading fields, then `count` graphics (0 past the given ones).
std::string Line(const std::string& head, const std::vector<uint32_t>& graphics, size_t count) {
    // Gives each line a fixed number of columns: short lists are filled up with 0, and graphics
    // past `count` are dropped. One door with a count of 8 becomes the door followed by seven
    // zeros.
    std::string out = head;
    for (size_t i = 0; i < count; ++i) out += " " + N(i < graphics.size() ? int32_t(graphics[i]) : 0);
    return out;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    // Each line, the last included, ends in CR LF.
    for (const std::string& l : lines) text += l + "\r\n";
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

std::vector<uint16_t> WallPieces() { return {art::kItemWallWE, art::kItemWallNS, art::kItemWallPost}; }

void AddHouseItemArt(std::map<int32_t, std::vector<uint8_t>>& art) {
    // Item pictures are keyed by 0x4000 plus the graphic. HouseItemTiles describes the same
    // graphics without that offset, so a new piece needs an entry in both.
    art[0x4000 + kItemFloorMarker] = EncodeRleArt(Diamond(31, 31, 31, 301, true));
    art[0x4000 + kItemBareFloor] = EncodeRleArt(Diamond(14, 12, 10, 302, false));
    art[0x4000 + kItemFloorPlank] = EncodeRleArt(Diamond(22, 14, 6, 303, true));
    art[0x4000 + kItemFloorStone] = EncodeRleArt(Diamond(18, 18, 19, 304, true));
    art[0x4000 + kItemStairBlock] = EncodeRleArt(Steps(0));
    for (int d = 1; d <= 4; ++d) art[0x4000 + kItemStairNorth + d - 1] = EncodeRleArt(Steps(d));
    art[0x4000 + kItemTeleporter] = EncodeRleArt(Diamond(8, 10, 30, 305, true));
    // Seeds run from 310 + i, and the extra teleporters start at 340, so the patterns keep
    // separate seeds for up to 30 extra floors.
    for (int32_t i = 0; i < kExtraFloors; ++i) {
        const FloorLook& c = ExtraFloorLook(i);
        art[0x4000 + kItemFloorFirstExtra + i] = EncodeRleArt(Diamond(c.r, c.g, c.b, 310 + i, true));
    }
    // The remainders keep the colours in range however many there are: red 4 to 27, green 6 to 23,
    // blue 20 to 30. For i = 5 they are 5, 21 and 20.
    for (int32_t i = 0; i < kExtraTeleporters; ++i)
        art[0x4000 + kItemTeleporterFirstExtra + i] =
            EncodeRleArt(Diamond(4 + (i * 5) % 24, 6 + (i * 3) % 18, 30 - (i * 2) % 12, 340 + i, true));
}

std::vector<ContainerItemTile> HouseItemTiles() {
    // Floors get the surface flag alone, the block adds the article, and the four stair pieces
    // carry all four flags. The marker has none, and teleporters have only the article.
    constexpr uint32_t kSurface = 0x200, kArticleA = 0x4000, kStairs = 0x40000000u, kHalf = 0x400;
    std::vector<ContainerItemTile> tiles = {
        {kItemFloorMarker, 0, 255, 0, 0, "floor marker"},
        {kItemBareFloor, kSurface, 255, 0, 0, "floor"},
        {kItemFloorPlank, kSurface, 255, 0, 0, "plank floor"},
        {kItemFloorStone, kSurface, 255, 0, 0, "stone floor"},
        {kItemStairBlock, kSurface | kArticleA, 255, 0, 5, "stair block"},
        {kItemStairNorth, kSurface | kHalf | kStairs | kArticleA, 255, 0, 5, "stair"},
        {kItemStairEast, kSurface | kHalf | kStairs | kArticleA, 255, 0, 5, "stair"},
        {kItemStairSouth, kSurface | kHalf | kStairs | kArticleA, 255, 0, 5, "stair"},
        {kItemStairWest, kSurface | kHalf | kStairs | kArticleA, 255, 0, 5, "stair"},
        {kItemTeleporter, kArticleA, 255, 0, 0, "teleporter"},
    };
    // The index runs as in AddHouseItemArt, so each extra floor's name matches its picture.
    for (int32_t i = 0; i < kExtraFloors; ++i)
        tiles.push_back({static_cast<uint16_t>(kItemFloorFirstExtra + i), kSurface, 255, 0, 0, ExtraFloorLook(i).name});
    for (int32_t i = 0; i < kExtraTeleporters; ++i)
        tiles.push_back({static_cast<uint16_t>(kItemTeleporterFirstExtra + i), kArticleA, 255, 0, 0, "teleporter"});
    return tiles;
}

void AddHouseMultis(IdxMulWriter& multis) {
    // With equal halves on both sides the planks number twice the half in each direction, because
    // Foundation leaves the first row and column free.
    multis.set(kFoundation7, Foundation(-kFoundation7Half, -kFoundation7Half, kFoundation7Half, kFoundation7Half));
    // The bounds span 14 tiles in x and 8 in y, both ends counted.
    multis.set(kFoundation14, Foundation(-7, -4, 6, 3));
    // Fills four consecutive numbers in direction order; stairs.txt lists the same four.
    for (int d = 1; d <= 4; ++d) multis.set(static_cast<uint32_t>(kStaircaseNorth + d - 1), Staircase(d));
}

void AddHouseGumpPictures(std::map<int32_t, Picture>& g) {
    auto panel = [](int w, int h, int r, int gr, int b, int seed) {
        Picture p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The darker rim is two pixels wide on all sides; the inside gets a light grain
                // from the seed.
                const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
                p.at(x, y) = rim ? Shade(r, gr, b, 0.45) : Shade(r, gr, b, 0.8 + 0.2 * Noise(x, y, seed));
            }
        return p;
    };
    // An id already in the map keeps its picture, so anything that should take precedence must be
    // added before this runs. The seed is still used up for a skipped id, which leaves the later
    // pictures unchanged.
    auto put = [&g](int32_t id, Picture p) { g.emplace(id, std::move(p)); };  // never over another's art
    // The bar: its two ends and the tiled middle, 155 high from y 17.
    put(22000, panel(121, 155, 12, 10, 8, 401));
    // The middle piece frames the picture field (y 36..155 of the bar), which shows through.
    Picture middle = panel(20, 155, 12, 10, 8, 402);
    // Clears rows 19 to 138 over the full width of 20. With the bar at y 17 that is y 36 to 155,
    // leaving 19 solid rows above and 16 below. It has to happen before the picture is moved into
    // the map.
    for (int y = 19; y < 139; ++y)
        for (int x = 0; x < 20; ++x) middle.at(x, y) = 0;
    put(22001, std::move(middle));
    put(22002, panel(123, 155, 12, 10, 8, 403));
    put(22009, panel(123, 155, 11, 9, 8, 404));
    put(22003, panel(60, 20, 16, 12, 8, 405));
    put(22004, panel(60, 16, 16, 12, 8, 406));
    // Buttons (normal, pressed) of 24 x 24, the view and floor buttons 28 x 18.
    int32_t seed = 410;
    // Each id starts a triple: the base picture, a slightly brighter one and a darker one, all 26
    // x 26. The ids therefore step by 3, and a smaller step would make emplace drop the
    // overlapping pictures.
    for (int32_t id : {22100, 22103, 22106, 22109, 22112, 22115, 22118, 22121, 22124, 22153}) {
        put(id, panel(26, 26, 18, 16, 10, seed++));
        put(id + 1, panel(26, 26, 20, 18, 12, seed++));
        put(id + 2, panel(26, 26, 10, 9, 6, seed++));
    }
    // Triples again, filling 22050 to 22058 without a gap; the two single pictures that follow lie
    // outside that run.
    for (int32_t id : {22050, 22053, 22056}) {
        put(id, panel(18, 22, 20, 16, 8, seed++));
        put(id + 1, panel(18, 22, 22, 18, 10, seed++));
        put(id + 2, panel(18, 22, 10, 8, 4, seed++));
    }
    put(22059, panel(20, 20, 16, 16, 16, seed++));
    put(22062, panel(20, 20, 26, 26, 10, seed++));
    // The remainder by 3 changes the red part so that neighbouring buttons differ: 22221 gets 14,
    // 22222 gets 17, 22223 gets 20, then it starts over.
    for (int32_t id = 22221; id <= 22228; ++id) put(id, panel(36, 14, 14 + (id % 3) * 3, 12, 10, seed++));
    for (int32_t id = 22250; id <= 22267; ++id) put(id, panel(30, 22, 12 + (id % 3) * 3, 14, 10, seed++));
    // Here the green part varies in the same three steps, while red and blue stay fixed.
    for (int32_t id = 22300; id <= 22326; ++id) put(id, panel(40, 20, 10, 14 + (id % 3) * 3, 12, seed++));
    for (int32_t id = 22400; id <= 22407; ++id) put(id, panel(30, 16, 22, 18, 10, seed++));
}

bool WriteHouseDesignFiles(const std::string& folder) {
    namespace a = art;
    const std::string wallWE = N(a::kItemWallWE), wallNS = N(a::kItemWallNS), post = N(a::kItemWallPost);
    const std::string heading = "columns of the house design tool bar";
    // Collected with &=, which does not short-circuit: after a failed file the remaining ones are
    // still written, and the result tells only that some file failed.
    bool ok = true;
    using G = std::vector<uint32_t>;
    // Both sets keep the same order of four pieces, since the wall lines below pick them by index.
    // The wooden set shares the post and the window with the stone one.
    const G stone = {a::kItemWallWE, a::kItemWallNS, a::kItemWallPost, a::kItemWindowNS},
            wood = {gfx::kItemWoodWallSouth, gfx::kItemWoodWallEast, a::kItemWallPost, a::kItemWindowNS};
    // Two groups of walls, each with two pages; the first line of a group is its icon line
    // (the icon is its fifth graphic) and carries four alternates.
    ok &= WriteLines(
        folder + "/walls.txt",
        {"walls: group page icon 8 pieces 4 alternates", heading,
         Line("0 0 1",
              {stone[0], stone[1], stone[2], stone[3], stone[0], stone[1], stone[2], stone[3], 0, a::kItemWallNS, 0, 0},
              12),
         Line("0 1 0", {stone[2], stone[0], stone[1], stone[3], stone[0], stone[1], stone[2], stone[3]}, 12),
         Line("1 0 1", {wood[0], wood[1], wood[2], wood[3], wood[0], wood[1], wood[2], wood[3]}, 12),
         Line("1 1 0", {wood[1], wood[0], wood[2], wood[3], wood[1], wood[0], wood[2], wood[3]}, 12)});
    // Page 0 already holds two pieces and takes the first 14 extra floors; the rest go to page 1.
    // Twenty extras leave six there and ten zeros. Line drops whatever passes 16, so more than 30
    // extras would need a third page.
    G floors0 = {kItemFloorPlank, kItemFloorStone}, floors1;
    for (int32_t i = 0; i < kExtraFloors; ++i)
        (floors0.size() < 16 ? floors0 : floors1).push_back(uint32_t(kItemFloorFirstExtra + i));
    ok &= WriteLines(folder + "/floors.txt",
                     {"floors: page 16 pieces", heading, Line("0", floors0, 16), Line("1", floors1, 16)});
    ok &= WriteLines(folder + "/doors.txt", {"doors: page 8 pieces", heading, Line("0", {a::kItemDoorWE}, 8)});
    ok &= WriteLines(folder + "/misc.txt", {"misc: group page icon 8 pieces", heading,
                                            Line("0 0 1",
                                                 {a::kItemTable, gfx::kItemChest, gfx::kItemLamp, gfx::kItemBottle,
                                                  a::kItemBarrel, gfx::kItemSign, gfx::kItemRoof, a::kItemTable},
                                                 8),
                                            Line("1 0 1",
                                                 {gfx::kItemFlowers, gfx::kItemBush, gfx::kItemRock, gfx::kItemTreePine,
                                                  gfx::kItemFlowers, gfx::kItemBush, gfx::kItemRock, gfx::kItemTreeOak},
                                                 8)});
    // Fourteen columns: the page, the block, eight pieces of which four are 0, and four
    // staircases. The last four are the numbers AddHouseMultis stores its staircases under, not
    // item graphics.
    ok &= WriteLines(folder + "/stairs.txt",
                     {"stairs: page block 8 pieces 4 staircases", heading,
                      "0 " + N(kItemStairBlock) + " " + N(kItemStairNorth) + " " + N(kItemStairEast) + " " +
                          N(kItemStairSouth) + " " + N(kItemStairWest) + " 0 0 0 0 " + N(kStaircaseNorth) + " " +
                          N(kStaircaseNorth + 1) + " " + N(kStaircaseNorth + 2) + " " + N(kStaircaseNorth + 3)});
    // The plain teleporter takes the first place, so the line has room for 15 extra ones before
    // Line cuts it off.
    G teleporters = {kItemTeleporter};
    for (int32_t i = 0; i < kExtraTeleporters; ++i) teleporters.push_back(uint32_t(kItemTeleporterFirstExtra + i));
    ok &= WriteLines(folder + "/teleprts.txt", {"teleporters: page 16 pieces", heading, Line("0", teleporters, 16)});
    // name graphic, then: unused, object allowed, joins north A B, east A B, south A B,
    // west A B, holds the floor above, west edge, north edge, corner.
    auto row = [](const char* name, int32_t g, const char* flags) {
        // The flags text must hold 14 digits in the order given above. For wallWE, "0 1 0 0 1 0 0
        // 0 1 0 1 0 1 0" reads: allowed, joins east A and west A, holds the floor above, and
        // stands on the north edge.
        return std::string(name) + " " + N(g) + " " + flags;
    };
    // Every graphic placed in the lists above has a row here, so a piece added to a list needs one
    // as well. The first two lines are headings, as in the other files.
    std::vector<std::string> support = {"support of the house pieces",
                                        heading,
                                        row("wallWE", a::kItemWallWE, "0 1 0 0 1 0 0 0 1 0 1 0 1 0"),
                                        row("wallNS", a::kItemWallNS, "0 1 1 0 0 0 1 0 0 0 1 1 0 0"),
                                        row("post", a::kItemWallPost, "0 1 1 0 1 0 1 0 1 0 1 1 1 1"),
                                        row("door", a::kItemDoorWE, "0 1 0 0 1 0 0 0 1 0 0 0 1 0"),
                                        row("table", a::kItemTable, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("barrel", a::kItemBarrel, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("plank", kItemFloorPlank, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("stone", kItemFloorStone, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("bare", kItemBareFloor, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("block", kItemStairBlock, "0 1 0 0 0 0 0 0 0 0 1 0 0 0"),
                                        row("stairN", kItemStairNorth, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("stairE", kItemStairEast, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("stairS", kItemStairSouth, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("stairW", kItemStairWest, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("teleporter", kItemTeleporter, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("woodWE", gfx::kItemWoodWallSouth, "0 1 0 0 1 0 0 0 1 0 1 0 1 0"),
                                        row("woodNS", gfx::kItemWoodWallEast, "0 1 1 0 0 0 1 0 0 0 1 1 0 0"),
                                        row("window", a::kItemWindowNS, "0 1 1 0 0 0 1 0 0 0 1 1 0 0"),
                                        row("chest", gfx::kItemChest, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("lamp", gfx::kItemLamp, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("bottle", gfx::kItemBottle, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("sign", gfx::kItemSign, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("roof", gfx::kItemRoof, "0 1 0 0 0 0 0 0 0 0 1 0 0 0"),
                                        row("flowers", gfx::kItemFlowers, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("bush", gfx::kItemBush, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("rock", gfx::kItemRock, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("pine", gfx::kItemTreePine, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"),
                                        row("oak", gfx::kItemTreeOak, "0 1 0 0 0 0 0 0 0 0 0 0 0 0")};
    // Extra floors share the plank's flags: allowed, with no joins, no support for a floor above
    // and no edges.
    for (int32_t i = 0; i < kExtraFloors; ++i)
        support.push_back(row("floor", kItemFloorFirstExtra + i, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"));
    for (int32_t i = 0; i < kExtraTeleporters; ++i)
        support.push_back(row("teleporter", kItemTeleporterFirstExtra + i, "0 1 0 0 0 0 0 0 0 0 0 0 0 0"));
    ok &= WriteLines(folder + "/suppinfo.txt", support);
    return ok;
}

}  // namespace mkdata::house
