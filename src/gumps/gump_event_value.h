// A window as the automation's events name it.
#pragma once
#include <cstdint>

#include "core/hive_handles.h"

class CGump;

namespace HiveEvents {
// A window's handle as an event's 'i' value (0 for null). It is named by its CGump address,
// whatever class the poster holds, so the handle is the one the operation stubs resolve.
inline int32_t GumpValue(const CGump* gump) {
    return static_cast<int32_t>(HiveHandles::Of(gump, HiveHandleKind::Gump));
}
}  // namespace HiveEvents
