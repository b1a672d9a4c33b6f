// The handlers of the status, skill and death messages (net/status_messages.h decodes them):
// they keep the numbers of mobiles and of the player current and tell the windows that show them.
#pragma once
#include <cstdint>

void HandleMobileStatus(const uint8_t* msg);
void HandleMobileAttributes(const uint8_t* msg);
void HandleHits(const uint8_t* msg);
void HandleMana(const uint8_t* msg);
void HandleStamina(const uint8_t* msg);
void HandleSkills(const uint8_t* msg);
void HandleDeath(const uint8_t* msg);
void HandleGroupText(const uint8_t* msg);
void HandleCurrentOpponent(const uint8_t* msg);
