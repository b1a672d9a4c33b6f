// "tiledata.mul": the land section (512 groups of a 4-byte header and 32 records of 26
// bytes) and the item section (512 groups of a header and 32 records of 37 bytes). Only
// the graphics the synthetic world uses carry data; every other record is zero.
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "mkdata/board_art.h"
#include "mkdata/window_art.h"
#include "mkdata/book_art.h"
#include "mkdata/spellbook_art.h"
#include "mkdata/effect_art.h"
#include "mkdata/weapon_tiles.h"
#include "mkdata/anim_ids.h"
#include "mkdata/art_ids.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/paperdoll_art.h"
#include "mkdata/house_design_data.h"

namespace mkdata {
namespace {

using namespace mkdata::art;

constexpr size_t kLandRecord = 26;
constexpr size_t kItemRecord = 37;
constexpr size_t kHeader = 4;
constexpr size_t kLandSection = 512 * (kHeader + 32 * kLandRecord);
constexpr size_t kItemGroup = kHeader + 32 * kItemRecord;

// Flag bits as the client reads them.
constexpr uint32_t kBlocking = 0x40;
constexpr uint32_t kSurface = 0x200;
constexpr uint32_t kHalfHeight = 0x400;  // stands at half the height: a stair's tread
constexpr uint32_t kArticleA = 0x4000;
constexpr uint32_t kFoliage = 0x20000;
constexpr uint32_t kContainer = 0x200000;
constexpr uint32_t kWearable = 0x400000;
constexpr uint32_t kLightSource = 0x800000;
constexpr uint32_t kAnimated = 0x1000000;
constexpr uint32_t kRoof = 0x10000000;
constexpr uint32_t kDoor = 0x20000000;
constexpr uint32_t kStairs = 0x40000000;

constexpr uint8_t kMountLayer = 25;

struct LandTile {
    uint16_t graphic;
    uint32_t flags;
    uint16_t texture;
    const char* name;
};
constexpr LandTile kLand[] = {
    {kLandVoid, kBlocking, 0, "void"},        {kLandGrass, 0, kTexGrass, "grass"},
    {kLandSand, 0, kTexSand, "sand"},         {kLandDirt, 0, kTexDirt, "dirt"},
    {kLandWater, kBlocking, 0, "water"},      {kLandRock, 0, kTexRock, "rock"},
    {kLandOutside, kBlocking, 0, "nothing"},  {kLandCobble, 0, 0, "cobblestones"},
    {kLandFloorBoards, 0, 0, "wooden floor"},
};

struct ItemTile {
    uint16_t graphic;
    uint32_t flags;
    uint8_t weight;
    uint8_t quality;
    uint8_t height;
    const char* name;
};
constexpr ItemTile kItems[] = {
    {kItemWallWE, kBlocking | kArticleA, 255, 0, 20, "wall"},
    {kItemWallNS, kBlocking | kArticleA, 255, 0, 20, "wall"},
    {kItemWallPost, kBlocking | kArticleA, 255, 0, 20, "wall"},
    {kItemTree, kBlocking | kArticleA, 255, 0, 20, "tree"},
    {kItemPine, kBlocking | kArticleA, 255, 0, 20, "pine tree"},
    {kItemBush, kFoliage | kArticleA, 255, 0, 5, "bush"},
    {kItemBoulder, kBlocking | kArticleA, 255, 0, 8, "boulder"},
    {kItemBarrel, kContainer | kArticleA, 50, 0, 5, "barrel"},
    {kItemChest, kContainer | kSurface | kArticleA, 25, 0, 4, "wooden chest"},
    {kItemTable, kSurface | kArticleA, 40, 0, 6, "table"},
    {kItemLamp, kBlocking | kLightSource | kArticleA, 255, 1, 20, "lamp post"},
    // The roof's clay tiles and eave are 3 high (12 pixels).
    {kItemRoof, kSurface | kRoof, 255, 0, 3, "roof"},
    // A closed door: blocks like the wall it stands in.
    {kItemDoorWE, kBlocking | kDoor | kArticleA, 255, 0, 20, "door"},
    {kItemWindowNS, kBlocking | kArticleA, 255, 0, 20, "window"},
    // The post with its arm stands 13 high.
    {kItemSign, kBlocking | kArticleA, 255, 0, 13, "sign"},
    // Two steps: the front tread at half the height (where one stands), the back one at the
    // full height, which the step checks let the next piece of a flight start from.
    {kItemStairs, kSurface | kHalfHeight | kStairs | kArticleA, 255, 0, 10, "stair%s%"},
    {kItemFlowers, 0, 255, 0, 2, "flowers"},
};

void PutName(uint8_t* field, const char* name) {
    std::memset(field, 0, 20);
    std::memcpy(field, name, std::min<size_t>(std::strlen(name), 20));
}

void Put16At(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32At(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

size_t LandOffset(uint16_t g) { return (g / 32 + 1) * kHeader + g * kLandRecord; }
size_t ItemOffset(uint16_t g) { return kLandSection + (g / 32 + 1) * kHeader + g * kItemRecord; }

void PutItem(std::vector<uint8_t>& file, uint16_t graphic, uint32_t flags, uint8_t weight, uint8_t quality,
             uint8_t height, const char* name, uint16_t animation = 0) {
    uint8_t* p = file.data() + ItemOffset(graphic);
    Put32At(p, flags);
    p[4] = weight;
    p[5] = quality;
    Put32At(p + 6, 0);  // quantity
    Put16At(p + 10, animation);
    Put16At(p + 12, 0);  // hue
    Put16At(p + 14, 0);  // light index
    p[16] = height;
    PutName(p + 17, name);
}

}  // namespace

std::vector<uint8_t> BuildTileData() {
    std::vector<uint8_t> file(kLandSection + 512 * kItemGroup, 0);
    for (const LandTile& l : kLand) {
        uint8_t* p = file.data() + LandOffset(l.graphic);
        Put32At(p, l.flags);
        Put16At(p + 4, l.texture);
        PutName(p + 6, l.name);
    }
    for (const ItemTile& i : kItems) PutItem(file, i.graphic, i.flags, i.weight, i.quality, i.height, i.name);
    for (const ContainerItemTile& i : ContainerItemTiles())
        PutItem(file, i.graphic, i.flags, i.weight, i.quality, i.height, i.name);
    for (const ContainerItemTile& i : spellbook::SpellbookItemTiles())
        PutItem(file, i.graphic, i.flags, i.weight, i.quality, i.height, i.name);
    for (const ContainerItemTile& i : BoardItemTiles())
        PutItem(file, i.graphic, i.flags, i.weight, i.quality, i.height, i.name);
    for (const ContainerItemTile& i : WindowItemTiles())
        PutItem(file, i.graphic, i.flags, i.weight, i.quality, i.height, i.name);
    for (const ContainerItemTile& i : BookItemTiles())
        PutItem(file, i.graphic, i.flags, i.weight, i.quality, i.height, i.name);
    for (const ContainerItemTile& i : house::HouseItemTiles())
        PutItem(file, i.graphic, i.flags, i.weight, i.quality, i.height, i.name);
    // The basin with its pillar and upper bowl: 10 high.
    for (int f = 0; f < kFountainFrames; ++f)
        PutItem(file, static_cast<uint16_t>(kItemFountain + f), kBlocking | kAnimated | kArticleA, 255, 0, 10,
                "fountain");
    // What is worn: the quality field holds the layer, the animation id is what a mobile
    // wearing it draws. Without item art they stay unnamed.
    for (const anim::Wearable& w : anim::kWearables)
        PutItem(file, w.graphic, kWearable, 1, w.layer, 1, "", w.animation);
    for (const WeaponTile& w : kWeaponTiles)
        PutItem(file, w.graphic, kWearable, 6, w.layer, 1, w.name,
                w.layer == 2 ? anim::kAnimTwoHanded : anim::kAnimSword);
    // The backpack worn on layer 21 shows its paperdoll picture through its animation number.
    Put16At(file.data() + ItemOffset(gfx::kItemChest) + 10, kAnimBackpack);
    PutItem(file, anim::kMountItemGraphic, 0, 255, kMountLayer, 0, "", anim::kBodyMount);
    // A vendor's stock container (worn in layers 26 and 27; its wares keep their order by x).
    PutItem(file, 11000, kContainer, 0, 0, 0, "");  // never drawn, so unnamed
    fx::AddEffectTiles([&](uint16_t g, bool animated, uint8_t frames, const char* name) {
        PutItem(file, g, animated ? kAnimated : 0, 0, frames, 0, name);
    });
    return file;
}

std::vector<std::pair<uint16_t, std::string>> ItemTileNames() {
    std::vector<std::pair<uint16_t, std::string>> names;
    auto add = [&names](uint16_t graphic, const char* name) {
        // The tile data's plural marks ("%s%" and the like) are not part of a shown name.
        std::string shown;
        for (const char* c = name; *c; ++c) {
            if (*c == '%') {
                const char* close = std::strchr(c + 1, '%');
                if (!close) break;
                c = close;
                continue;
            }
            shown += *c;
        }
        names.emplace_back(graphic, shown);
    };
    for (const ItemTile& i : kItems) add(i.graphic, i.name);
    for (const ContainerItemTile& i : ContainerItemTiles()) add(i.graphic, i.name);
    for (const ContainerItemTile& i : BoardItemTiles()) add(i.graphic, i.name);
    for (const ContainerItemTile& i : BookItemTiles()) add(i.graphic, i.name);
    for (const ContainerItemTile& i : house::HouseItemTiles()) add(i.graphic, i.name);
    for (const ContainerItemTile& i : spellbook::SpellbookItemTiles()) add(i.graphic, i.name);
    for (int f = 0; f < kFountainFrames; ++f) add(static_cast<uint16_t>(kItemFountain + f), "fountain");
    return names;
}

bool WriteTileData(const std::string& folder) {
    return WriteFile((std::filesystem::path(folder) / "tiledata.mul").string(), BuildTileData());
}

}  // namespace mkdata
