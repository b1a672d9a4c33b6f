#include "automation/hive_world_handles.h"

#include "automation/hive_handles.h"
#include "world/object_handles.h"

void InstallHiveWorldHandles() { SetObjectHandlesForget(&HiveHandles::Forget); }
