// `LastFightSerial`: the second serial of the last fight report (0x2F), the mobile that the
// walking keeps the player's view turned to while it fights.
#pragma once
#include <cstdint>

uint32_t& LastFightSerial();
