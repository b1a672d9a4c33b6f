// Handles to world objects given out above the world (the automation host hands scripts
// handles that must go stale when their object goes). The world only says when an object goes;
// the holder of the handles installs its answer at start-up (InstallHiveWorldHandles,
// automation/hive_world_handles.h). While none is installed nobody holds handles.
#pragma once

using ObjectHandlesForget = void (*)(const void* object);
// Null uninstalls.
void SetObjectHandlesForget(ObjectHandlesForget forget);
bool ObjectHandlesForgetInstalled();
// Every handle of the object goes stale (its destructor calls this).
void ForgetObjectHandles(const void* object);
