// FIXME: what the object manager, the containers and the corpse links need from parts of the
// program that are not built yet. Every entry has the least body its callers need and is kept
// here so each can be swapped for the real service in one edit; tests read the counters and
// set the answers directly. Replace each with its owner's interface once it lands:
//   game-area highlight, text-target command                 -> gump layer
#pragma once
#include <cstdint>
#include <string>

class CObj;
class CMobile;
class CContainerObj;
struct MobileStep;

namespace pendingobj {

struct Services {
    int32_t highlightClears = 0;
    int32_t openGumpsDeleted = 0;
    // The text-target command last started: name, type and serial.
    std::string textTargetCommand;
    int32_t textTargetType = -1;
    uint32_t textTargetSerial = 0;
};

Services& Get();
void Reset();

// ---- gumps ----
void ClearGameAreaHighlight();

// ---- session core ----
// The text-target command (a scroll asks what to read it on).
void StartTextTarget(const char* command, int32_t type, uint32_t serial);
// The gumps a contained object leaves behind when it is released.
void DeleteGumpsOf(CObj* object);

}  // namespace pendingobj
