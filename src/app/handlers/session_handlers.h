// The server messages that carry the client into the world and keep the session's settings in
// step with the server: the login confirmation 0x1B, the login completion 0x55, the error and
// idle texts 0x53, the game time 0x5B, the server change 0x76, the version questions 0xBD and
// 0xBE, the feature word 0xB9, the update range 0xC8, the season 0xBC, and the server-stored
// settings messages 0xD0 and 0xD1.
#pragma once
#include <cstdint>

void HandleLoginConfirm(const uint8_t* msg);
void HandleLoginComplete(const uint8_t* msg);
void HandleGameError(const uint8_t* msg);
void HandleGameTime(const uint8_t* msg);
void HandleServerChange(const uint8_t* msg);
void HandleVersionRequest(const uint8_t* msg);
void HandleVersionQuery(const uint8_t* msg);
void HandleFeatureFlags(const uint8_t* msg);
void HandleUpdateRange(const uint8_t* msg);
void HandleSeason(const uint8_t* msg);
// The season reset's step for one cell of the draw table: its land tiles are released.
void ReleaseCellLandTiles(int32_t x, int32_t y);
void HandleConfigFile(const uint8_t* msg);
void HandleLogoutOk(const uint8_t* msg);

// Registers the handlers above with the dispatcher.
void RegisterSessionHandlers();
