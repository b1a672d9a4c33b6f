// The target cursor: whether one is up, the request it answers (a server's target request, a
// text command, a house-design tool, a player pick in a window), who receives the pick, and
// what the player picked last. The world, the windows and the application all use it, so it
// lives on the world's floor; the cursor's look belongs to the mouse above, which the
// application installs as a TargetingHost at start-up.
#pragma once
#include <cstdint>

#include "core/port_slot.h"

class CDrawItem;

// Receives what the player picked while targeting: a world object or a land tile (null:
// nothing was picked).
using TargetCallback = void (*)(CDrawItem* picked);

// What the player picked last for a server's target request.
struct LastTargetRecord {
    uint8_t kind = 0;       // 0 none, 1 server object, 2 land location, 3 static object
    uint32_t serial = 0;    // server objects
    uint32_t position = 0;  // x in the low 16 bits, y in the high 16 bits
    int32_t z = 0;
    uint16_t graphic = 0;  // statics
};

// The request the cursor answers.
struct TargetRequest {
    uint32_t kind = 0;  // 0 object, 1 location (2: a player pick)
    uint32_t id = 0;    // the server's id of the pending target request
    uint8_t flags = 0;  // the request's cursor flags, echoed in the answer
};

// What targeting asks of the mouse: the target cursor shown or the plain pointer back. Until
// one is installed the cursor's look does not change.
class TargetingHost : public PortSlot<TargetingHost> {
public:
    virtual ~TargetingHost() = default;
    virtual void ShowTargetCursor(bool /*shown*/) {}
};

namespace Targeting {

// Whether a target cursor is up.
bool Active();
// The target cursor goes up; the receiver and the request are left as they are.
void Begin();
// The target cursor goes down and a pending multi placement ends with it (a kept set only loses
// its objects). The receiver stays: a confirmed criminal action still hands it the object.
void Cancel();
// A pick from the game area was handed on: the cursor goes down and the criminal check ends;
// the receiver and any placement are left to what the receiver did.
void Finish();
// Hands the pick to the receiver; false when there is none.
bool Pick(CDrawItem* picked);

// Who receives the pick (null: nobody; Escape then answers the server's request with nothing).
TargetCallback Receiver();
void SetReceiver(TargetCallback receiver);

TargetRequest& Request();
LastTargetRecord& LastTarget();
// Nonzero while a pick must be confirmed as a criminal action.
int32_t CriminalCheckMode();
void SetCriminalCheckMode(int32_t mode);

// No cursor, no receiver, no request and no last target, without touching the cursor's look
// (a fresh session, and tests).
void Reset();

}  // namespace Targeting
