// The automation host's answer to the world's objects going away (world/object_handles.h):
// their handles in the registry go stale.
#pragma once

// Installs it (start-up; tests that hand out handles of world objects).
void InstallHiveWorldHandles();
