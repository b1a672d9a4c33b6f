#include "automation/hive_world_handles.h"

#include "core/hive_handles.h"
#include "world/object_handles.h"

void InstallHiveWorldHandles() { SetObjectHandlesForget(&HiveHandles::Forget); }
