// Handles to world objects given out above the world (the automation host hands scripts
// handles that must go stale when their object goes). The world only says when an object goes;
// the holder of the handles installs its answer at start-up (InstallHiveWorldHandles,
// automation/hive_world_handles.h). While none is installed nobody holds handles.
#pragma once

class ObjectHandlesForget {
public:
    virtual ~ObjectHandlesForget() = default;

    // Every handle of the object goes stale.
    virtual void Forget(const void* /*object*/) {}

    // The caller keeps the holder alive while it is installed.
    static void Install(ObjectHandlesForget& holder);
    static void Uninstall();
    static bool Installed();
};

// Every handle of the object goes stale (its destructor calls this).
void ForgetObjectHandles(const void* object);
