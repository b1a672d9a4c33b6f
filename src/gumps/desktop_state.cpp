#include "gumps/desktop_state.h"

namespace DesktopLayout {

namespace {
State g_state;
}  // namespace

State& Get() { return g_state; }

bool TakePlacement(uint8_t tag, Placement& out) {
    State& s = Get();
    if (!s.placementPending) return false;
    for (auto it = s.placements.begin(); it != s.placements.end(); ++it) {
        if (it->tag != tag) continue;
        out = *it;
        s.placements.erase(it);
        if (s.placements.empty()) s.placementPending = false;
        return true;
    }
    return false;
}

}  // namespace DesktopLayout
