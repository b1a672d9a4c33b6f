/*
 * One object with static storage relays each forgotten world object to HiveHandles, staying alive
 * for as long as it is installed.
 */
#include "automation/hive_world_handles.h"

#include "core/hive_handles.h"
#include "world/object_handles.h"

namespace {

class HiveWorldHandles final : public ObjectHandlesForget {
public:
    void Forget(const void* object) override { HiveHandles::Forget(object); }
};

HiveWorldHandles g_handles;

}  // namespace

void InstallHiveWorldHandles() { ObjectHandlesForget::Install(g_handles); }
