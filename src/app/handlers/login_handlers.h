// The server messages of the login road: the login server's answer (server list 0xA8, the older
// combined list 0x81, refusal 0x82), the relay 0x8C, the game server's character list 0xA9 and
// its update 0x86, the delete refusal 0x85 and the internet-game-room session record 0xCE.
// Each handler decodes its whole message into a local record and checks it before anything
// changes; a malformed message is dropped with a report.
#pragma once
#include <cstdint>
#include <vector>

#include "gumps/login_lists.h"

void HandleServerList(const uint8_t* msg);
void HandleShardList(const uint8_t* msg);
void HandleCharacterList(const uint8_t* msg);
void HandleCharacterListUpdate(const uint8_t* msg);
void HandleLoginRefused(const uint8_t* msg);
void HandleDeleteRefused(const uint8_t* msg);
void HandleRelay(const uint8_t* msg);
void HandleIGRSessionRecord(const uint8_t* msg);

// The text a login refusal reason shows; null for reason 254 (straight back to the main menu).
const char* LoginRefusalText(uint8_t reason);
// Whether closing the refusal's box ends the road (back to a fresh main menu); the other
// reasons leave the player at the account login gump.
bool RefusalBoxDisconnects(uint8_t reason);
// The groups of equal consecutive city names, in a shuffled order (each next group drawn from
// those left); the list is rebuilt group by group. Exposed for the tests.
void ShuffleCityGroups(std::vector<StartingCity>& cities);

// Registers the handlers above with the dispatcher.
void RegisterLoginHandlers();
