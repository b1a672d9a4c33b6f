// The lists the login server and the game server send, kept for the login screens and the
// message builders: the game servers (`ServerList`), the characters of the account
// (`CharacterSlots`) and the starting cities (`StartingCityList`).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ServerListEntry {
    bool present = false;  // entries with an empty name leave their slot unset
    uint16_t id = 0;       // the value sent back in 0xA0
    std::string name;      // at most 15 characters
    uint8_t percentFull = 0;
    int8_t timeZone = 0;  // hours
    uint8_t timeZoneDistance = 0;
    uint16_t pingDisplay = 0;
    uint32_t address = 0;  // host order
};

struct ServerListValues {
    static constexpr size_t kMaxServers = 127;
    static constexpr size_t kNameLength = 15;
    std::vector<ServerListEntry> entries;  // index = the entry's position in the message
    uint32_t currentServerId = 0;
};
ServerListValues& ServerList();

struct CharacterSlotValues {
    static constexpr int32_t kSlots = 5;
    static constexpr size_t kTextLength = 29;  // of the 30-byte fields
    uint32_t count = 0;
    std::string names[kSlots];
    std::string passwords[kSlots];
};
CharacterSlotValues& CharacterSlots();

struct StartingCity {
    std::string text;  // "<city>: <area>"
    uint8_t index = 0;
};
struct StartingCityValues {
    static constexpr size_t kMaxCities = 127;
    static constexpr size_t kMaxGroups = 19;
    std::vector<StartingCity> cities;
};
StartingCityValues& StartingCityList();

// Back to a fresh process (tests).
void ResetLoginLists();
