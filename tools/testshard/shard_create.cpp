/*
 * Turns the fixed-length creation request into a checked record and a log line, and writes the
 * city table that the client chooses from. ReadCreateRequest copies the fields before it judges
 * them, so CreateNote can show the values of a request refused for its contents.
 * AppendStartingCities numbers the cities, and that number comes back in the request's city byte.
 */
#include "testshard/shard_create.h"

#include <cstdio>
#include <iterator>

#include "testshard/shard_message.h"

namespace testshard {

namespace {

// Both readers take the high byte first and do not check the index, so the length must be tested
// before they are used.
uint16_t U16(const std::vector<uint8_t>& m, size_t at) { return uint16_t((m[at] << 8) | m[at + 1]); }
uint32_t U32(const std::vector<uint8_t>& m, size_t at) {
    return (uint32_t(m[at]) << 24) | (uint32_t(m[at + 1]) << 16) | (uint32_t(m[at + 2]) << 8) | m[at + 3];
}

}  // namespace

CreateRequest ReadCreateRequest(const std::vector<uint8_t>& m) {
    CreateRequest r;
    // Every offset below is fixed, and this test keeps them in range; the last read covers bytes
    // 102 and 103. On a mismatch the other fields keep their defaults.
    if (m.size() != kCreateRequestLength || m[0] != 0x00) {
        r.why = "length " + std::to_string(m.size());
        return r;
    }
    // The name field is bytes 10 to 39 and ends at the first zero; a name of the full 30
    // characters has none.
    for (size_t i = 10; i < 40 && m[i] != 0; ++i) r.name.push_back(char(m[i]));
    r.profession = m[40 + 14];
    r.serverSettings = m[40 + 9];
    r.female = m[70];
    for (int i = 0; i < 3; ++i) r.stats[i] = m[size_t(71 + i)];
    // Skills and values alternate: ids at 74, 76 and 78, values at 75, 77 and 79.
    for (int i = 0; i < 3; ++i) {
        r.skill[i] = m[size_t(74 + 2 * i)];
        r.skillValue[i] = m[size_t(75 + 2 * i)];
    }
    r.skinHue = U16(m, 80);
    r.hairStyle = U16(m, 82);
    r.hairHue = U16(m, 84);
    r.facialHairStyle = U16(m, 86);
    r.facialHairHue = U16(m, 88);
    r.server = m[90];
    r.city = m[91];
    r.slot = U32(m, 92);
    r.shirtHue = U16(m, 100);
    r.pantsHue = U16(m, 102);

    bool printable = r.name.size() >= 2;
    for (char c : r.name) printable = printable && c >= 0x20 && c < 0x7F;
    const int statSum = r.stats[0] + r.stats[1] + r.stats[2];
    const int skillSum = r.skillValue[0] + r.skillValue[1] + r.skillValue[2];
    bool statsInRange = true;
    // 45/25/10 passes here and in the sum; 62/9/9 also adds up to 80 but fails the range.
    for (uint8_t s : r.stats) statsInRange = statsInRange && s >= 10 && s <= 60;
    bool skillsInRange = true;
    for (int i = 0; i < 3; ++i) skillsInRange = skillsInRange && r.skill[i] < 52 && r.skillValue[i] <= 50;
    // 50, 50 and 0 is a valid split, but the skill at 0 must still differ from the other two.
    const bool distinct = r.skill[0] != r.skill[1] && r.skill[0] != r.skill[2] && r.skill[1] != r.skill[2];
    // The first failed check gives the reason. The city is not checked, because StartingCity falls
    // back to the town square.
    if (!printable)
        r.why = "bad name";
    else if (r.female > 1)
        r.why = "bad sex";
    else if (!statsInRange || statSum != 80)
        r.why = "bad stats";
    else if (!skillsInRange || !distinct || skillSum != 100)
        r.why = "bad skills";
    else if (r.slot >= 5)
        r.why = "bad slot";
    else
        r.ok = true;
    return r;
}

std::string CreateNote(const CreateRequest& r) {
    std::string name;
    // Replaces unprintable characters, so a refused name cannot break up the log line.
    for (char c : r.name) name.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    char text[320];
    std::snprintf(text, sizeof text,
                  "create '%s' female %u profession %u stats %u/%u/%u skills %u:%u %u:%u %u:%u skin %u hair %u/%u "
                  "beard %u/%u shirt %u pants %u server %u city %u slot %u settings %u%s%s",
                  name.c_str(), r.female, r.profession, r.stats[0], r.stats[1], r.stats[2], r.skill[0], r.skillValue[0],
                  r.skill[1], r.skillValue[1], r.skill[2], r.skillValue[2], r.skinHue, r.hairStyle, r.hairHue,
                  r.facialHairStyle, r.facialHairHue, r.shirtHue, r.pantsHue, r.server, r.city, unsigned(r.slot),
                  r.serverSettings, r.ok ? "" : " refused: ", r.ok ? "" : r.why.c_str());
    return text;
}

void AppendStartingCities(ShardMessage& list) {
    list.u8(static_cast<uint32_t>(std::size(kStartingCities)));
    uint32_t index = 0;
    for (const StartingCityEntry& c : kStartingCities) list.u8(index++).text(c.city, 31).text(c.area, 31);
}

}  // namespace testshard
