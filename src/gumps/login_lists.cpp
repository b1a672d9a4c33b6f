/*
 * Owns the three login lists and hands out mutable references; ResetLoginLists assigns into the
 * same objects, so references to them stay valid.
 */
#include "gumps/login_lists.h"

namespace {
ServerListValues g_servers;
CharacterSlotValues g_slots;
StartingCityValues g_cities;
}  // namespace

ServerListValues& ServerList() { return g_servers; }
CharacterSlotValues& CharacterSlots() { return g_slots; }
StartingCityValues& StartingCityList() { return g_cities; }

void ResetLoginLists() {
    g_servers = ServerListValues{};
    g_slots = CharacterSlotValues{};
    g_cities = StartingCityValues{};
}
