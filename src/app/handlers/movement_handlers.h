// The handlers of the movement and player messages (net/movement_messages.h decodes them):
// they feed the walk queue and the step interpolation of the world model.
#pragma once
#include <cstdint>

#include "net/movement_messages.h"

void HandlePlayerUpdate(const uint8_t* msg);
// The body of 0x20 (login confirmation uses it too).
void ApplyPlayerUpdate(const MoveMsg::PlayerUpdate& update);
void HandleMoveReject(const uint8_t* msg);
void HandleMoveAck(const uint8_t* msg);
void HandleMobileMoving(const uint8_t* msg);
void HandleMobileMovingExtended(const uint8_t* msg);
void HandleServerStep(const uint8_t* msg);
void HandlePathfind(const uint8_t* msg);
void HandleFollow(const uint8_t* msg);
void HandleAttackAccepted(const uint8_t* msg);
void HandleAttackEnded(const uint8_t* msg);
void HandleAnimation(const uint8_t* msg);
void HandleWarMode(const uint8_t* msg);
