// Handles to world objects given out above the world (the automation host hands scripts
// handles that must go stale when their object goes). The world only says when an object goes;
// the holder of the handles installs its answer at start-up (InstallHiveWorldHandles,
// automation/hive_world_handles.h). While none is installed nobody holds handles.
#pragma once
#include <cstdint>

#include "core/hive_handles.h"
#include "core/port_slot.h"

class CObj;

class ObjectHandlesForget : public PortSlot<ObjectHandlesForget> {
public:
    virtual ~ObjectHandlesForget() = default;

    // Every handle of the object goes stale.
    virtual void Forget(const void* /*object*/) {}
};

// Every handle of the object goes stale (its destructor calls this).
void ForgetObjectHandles(const void* object);

namespace HiveEvents {
// A world object's handle as an event's 'i' value (0 for null). It is named by its CObj
// address, whatever class the poster holds, so the handle is the one the operation stubs resolve.
inline int32_t ObjectValue(const CObj* object) {
    return static_cast<int32_t>(HiveHandles::Of(object, HiveHandleKind::Object));
}
}  // namespace HiveEvents
