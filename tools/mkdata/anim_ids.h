// Which animations the synthetic install holds, so the animation writer, the tests and the
// test shard agree on bodies, equipment animation ids and the item graphics that wear them.
//
// Record numbers follow the three layouts of the animation files (record = base + body
// offset x records per body + action x 5 + direction index):
//   monster  0     + body         x 110
//   animal   22000 + (body - 200) x 65
//   human    35000 + (body - 400) x 175   (also equipment animation ids 400..999)
#pragma once
#include <cstdint>
#include <vector>

namespace mkdata::anim {

inline constexpr const char* kIndexFile = "anim.idx";
inline constexpr const char* kDataFile = "anim.mul";
// One entry per record of the human layout's last id (999).
inline constexpr uint32_t kIndexCount = 35000 + 600 * 175;

// Bodies.
inline constexpr uint16_t kBodyCreature = 1;     // monster layout
inline constexpr uint16_t kBodyMount = 791;      // animal layout, ridden
inline constexpr uint16_t kBodyHumanMale = 400;  // human layout
inline constexpr uint16_t kBodyHumanFemale = 401;

// The mount item that rides as kBodyMount (lifts its rider by -5, i.e. draws it lower).
inline constexpr uint16_t kMountItemGraphic = 16060;

// Equipment animation ids (tile data animation field of the worn item).
inline constexpr uint16_t kAnimHair = 404;
inline constexpr uint16_t kAnimBeard = 405;
inline constexpr uint16_t kAnimShirt = 430;
inline constexpr uint16_t kAnimPants = 431;
inline constexpr uint16_t kAnimBoots = 447;
inline constexpr uint16_t kAnimSword = 611;      // on the war-stance list
inline constexpr uint16_t kAnimTwoHanded = 576;  // on the two-handed carry list

// Item graphics of the wearables and the layer each is worn in. The tile data writer gives
// these graphics the animation id and layer listed here: a worn item is drawn on its mobile
// only through its tile data's animation id. (They have no item art, hence no tile name.)
struct Wearable {
    uint16_t graphic;
    uint16_t animation;
    uint8_t layer;
};
inline constexpr Wearable kWearables[] = {
    {0x2040, kAnimHair, 11}, {0x2041, kAnimBeard, 16}, {0x2042, kAnimShirt, 5},     {0x2043, kAnimPants, 4},
    {0x2044, kAnimBoots, 3}, {0x2045, kAnimSword, 1},  {0x2046, kAnimTwoHanded, 2},
};

// Actions written per layout (action numbers of the record layouts).
inline constexpr int kHumanActions[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 21, 22, 23, 24, 25};
inline constexpr int kAnimalActions[] = {0, 1, 2, 8, 12};
inline constexpr int kMonsterActions[] = {0, 1, 2, 3, 4};

// Frames of an action: walking and running cycles 10, standing 1, the rest 7.
int FrameCountOf(uint16_t id, int action);

// The record of body or equipment animation `id`, `action` and direction index 0..4 (the
// record's bytes as the animation files store them); empty when the install holds none.
std::vector<uint8_t> MakeAnimRecord(uint16_t id, int action, int directionIndex);
// Record number of (id, action, direction index) in the layout of `id`; -1 for ids the
// install has no animations for.
int32_t AnimRecordNumber(uint16_t id, int action, int directionIndex);

}  // namespace mkdata::anim
