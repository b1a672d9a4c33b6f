// The handlers of the world object messages (net/world_object_messages.h decodes them), in
// the dispatcher's form: each applies its message's record to the world only when the
// decoding succeeded.
#pragma once
#include <cstdint>

void HandleWorldItem(const uint8_t* msg);
void HandleDeleteObject(const uint8_t* msg);
void HandleAddToContainer(const uint8_t* msg);
void HandleContainerContents(const uint8_t* msg);
void HandlePickUpRefused(const uint8_t* msg);
void HandleDragEnd(const uint8_t* msg);
void HandleDragEndAck(const uint8_t* msg);
void HandleEquipItem(const uint8_t* msg);
void HandleMobileIncoming(const uint8_t* msg);
void HandleMobileIncomingExtended(const uint8_t* msg);
void HandleCorpseEquipment(const uint8_t* msg);
void HandleSemiVisible(const uint8_t* msg);
void HandleDeathAnimation(const uint8_t* msg);
void HandleFightReport(const uint8_t* msg);
