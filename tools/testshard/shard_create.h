// How the test shard reads a character creation request (0x00): every field is checked against
// what a client may send (length, name, stats adding up to 80, three different skills adding up
// to 100, slot 0..4) and described for the shard's log.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace testshard {

class ShardMessage;

// The starting cities the character list offers, in message order: city i has index i, so the
// city a new character chooses on the client's map comes back as its index. The generated world
// has one town; each city is a place of its own in and around it (dx, dy from the town square),
// where a character created there starts, all on open ground.
struct StartingCityEntry {
    const char* city;
    const char* area;
    int dx, dy;
};
inline constexpr StartingCityEntry kStartingCities[] = {
    {"Harrowmoor", "The Old Gate", 0, -18}, {"Lakeshire", "The Town Square", 0, 0},
    {"Brightwater", "The Mill", -16, 4},    {"Thornhold", "The Keep", 18, -16},
    {"Saltmere", "The Harbour", -23, 8},    {"Emberfall", "The Forge", 14, 0},
    {"Duskvale", "The Crossing", 0, 16},    {"Greywick", "The Market", -4, 12},
    {"Oakhollow", "The Glade", -16, -16},
};
// The place of a city by its index: the town square for an index the list does not hold.
inline StartingCityEntry StartingCity(uint8_t index) {
    constexpr size_t kTownSquare = 1;
    return kStartingCities[index < std::size(kStartingCities) ? index : kTownSquare];
}
// Appends the city count and the city entries of the character list (0xA9).
void AppendStartingCities(ShardMessage& list);

struct CreateRequest {
    bool ok = false;
    std::string why;  // why it was refused
    std::string name;
    uint8_t female = 0;
    uint8_t stats[3] = {};
    uint8_t skill[3] = {}, skillValue[3] = {};
    uint16_t skinHue = 0, hairStyle = 0, hairHue = 0, facialHairStyle = 0, facialHairHue = 0;
    uint8_t server = 0, city = 0;
    uint8_t serverSettings = 0;  // the client block's will-use-server-settings byte
    uint32_t slot = 0;
    uint16_t shirtHue = 0, pantsHue = 0;
    uint8_t profession = 0;  // byte 14 of the client information block
};

inline constexpr size_t kCreateRequestLength = 104;

CreateRequest ReadCreateRequest(const std::vector<uint8_t>& msg);
// "create 'Name' female 0 stats 45/25/10 skills 27:50 40:30 17:20 skin 1002 hair 8251/1102 ..."
std::string CreateNote(const CreateRequest& r);

}  // namespace testshard
