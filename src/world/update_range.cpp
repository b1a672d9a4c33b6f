/*
 * Chooses the view range to ask the server for and applies the range it grants. User commands and
 * the automatic calculation in UpdateRangeTick both store a pending range in the shared g_range
 * state, and RequestUpdateRange sends it once the player is in the world and the throttle allows.
 * The answer arrives in SetUpdateRangeFromServer, which writes the granted value to the player.
 * While a range is pending, RangeInEffect reports it instead of the player's own, so the same
 * change is not queued again.
 */
#include "world/update_range.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/version_manager.h"
#include "world/draw_map.h"
#include "graphics/graphic_tables.h"
#include "platform/clock.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/world_windows.h"
#include "world/world_wire.h"

namespace {

UpdateRange::State g_range;

int32_t Clamp(int32_t r) { return std::clamp(r, UpdateRange::kMin, UpdateRange::kMax); }

bool InWorld() { return CObjectManager::PlayerInWorld(); }

void ChangeDesired(int32_t value) {
    const int32_t r = Clamp(value);
    // Compared after clamping: with 18 in effect, a wish for 30 becomes 18 and queues nothing.
    if (r != RangeInEffect()) {
        g_range.pending = true;
        g_range.pendingRange = r;
        g_range.desiredRange = r;
        RequestUpdateRange();
    }
    // Even choosing the range already in effect ends the automatic mode, so the next tick cannot
    // override the user.
    g_range.automatic = false;
}

}  // namespace

namespace UpdateRange {
const State& Get() { return g_range; }
}  // namespace UpdateRange

int32_t RangeInEffect() {
    if (g_range.pending) return g_range.pendingRange;
    if (CPlayerMobile* p = CObjectManager::GetPlayer()) return p->GetViewRange();
    return g_range.desiredRange;
}

void ResetUpdateRange() {
    // The colour setting survives the reset; the server cap, the throttle time and any pending
    // request do not, and automatic mode is on again.
    const bool color = g_range.colorOutOfRange;
    g_range = UpdateRange::State{};
    g_range.colorOutOfRange = color;
    if (CPlayerMobile* p = CObjectManager::GetPlayer()) p->SetViewRange(UpdateRange::kMax);
}

void SetUpdateRangeFromServer(int32_t range) {
    CPlayerMobile* p = CObjectManager::GetPlayer();
    if (!p) return;
    // A larger range would ask for objects the draw window has no cells for.
    const int32_t granted = std::clamp(range, 0, UpdateRange::kMax);
    // The server answered an automatic request with less: remember its cap so the automatic
    // range does not ask for more again every 750 ms for the rest of the session.
    if (g_range.automatic && g_range.lastRequestedRange >= 0 && granted < g_range.lastRequestedRange)
        g_range.serverCap = granted;
    // Read before SetViewRange overwrites it; the shrink test and the redraw below need the old
    // value.
    const int32_t old = p->GetViewRange();
    // Marks the request as answered so the same range may be sent again. This has to follow the
    // cap check above, which still reads the requested value.
    g_range.lastRequestedRange = -1;
    p->SetViewRange(static_cast<uint8_t>(granted));
    if (granted < old) CObjectManager::DropOutOfRangeObjects();
    if (g_range.colorOutOfRange) {
        const int32_t cx = MapManager::GetCenterX(), cy = MapManager::GetCenterY();
        InvalidateRangeChanges(cx, cy, old, cx, cy, granted, MarkOutside::No);
    }
}

void RequestUpdateRange() {
    if (!InWorld() || !g_range.pending) return;
    // This range was already sent and not yet answered, so it is not repeated.
    if (g_range.lastRequestedRange == g_range.pendingRange) return;
    const uint32_t now = qxp::TickCount();
    // Too early: pending stays set, and a later tick tries again.
    if (TickDelta(now, g_range.lastRequestTime) <= UpdateRange::kThrottleMs) return;
    g_range.lastRequestedRange = g_range.pendingRange;
    GetWorldWire().UpdateRange(static_cast<uint8_t>(g_range.pendingRange));
    g_range.lastRequestTime = now;
    g_range.pending = false;
}

void UpdateRangeTick() {
    if (!InWorld()) return;
    if (g_range.automatic) {
        const float want = static_cast<float>(GraphicManager::GetScreenWidth()) * 0.022727273f + 3.0f;
        // A width of 640 gives 17.55, rounded up to 18; a width of 800 gives 22, which is clamped
        // to 18.
        int32_t r = Clamp(static_cast<int32_t>(std::ceil(want)));
        // A cap of 15 turns 18 into 15; a cap below kMin counts as kMin.
        if (g_range.serverCap >= 0) r = std::min(r, std::max(g_range.serverCap, UpdateRange::kMin));
        if (r != RangeInEffect()) {
            g_range.pending = true;
            g_range.pendingRange = r;
            g_range.desiredRange = r;
            RequestUpdateRange();
        }
    }
    // Retries requests held back by the throttle, including the user's when automatic mode is off.
    RequestUpdateRange();
}

void SetUpdateRange(int32_t range) { ChangeDesired(range); }
// Counts from the desired range, not the granted one: with 18 desired and 15 granted, a delta of
// -1 asks for 17.
void ModifyUpdateRange(int32_t delta) { ChangeDesired(g_range.desiredRange + delta); }
void IncreaseUpdateRange() { ChangeDesired(g_range.desiredRange + 1); }
void DecreaseUpdateRange() { ChangeDesired(g_range.desiredRange - 1); }
void MaxUpdateRange() { ChangeDesired(UpdateRange::kMax); }
void MinUpdateRange() { ChangeDesired(UpdateRange::kMin); }

void UpdateRangeInfo() {
    CPlayerMobile* p = CObjectManager::GetPlayer();
    if (!p) return;
    char text[96];
    if (g_range.desiredRange == p->GetViewRange())
        std::snprintf(text, sizeof text, "Current update range is %d", g_range.desiredRange);
    else
        std::snprintf(text, sizeof text, "Desired update range is %d, current is %d", g_range.desiredRange,
                      int(p->GetViewRange()));
    WorldTexts::Current().SystemMessage(0, 3, text);
}

void SetColorOutOfRange(bool on) {
    if (on == g_range.colorOutOfRange) return;
    g_range.colorOutOfRange = on;
    if (CPlayerMobile* p = CObjectManager::GetPlayer()) {
        const int32_t cx = MapManager::GetCenterX(), cy = MapManager::GetCenterY();
        // Old and new range are the same because only the colouring changes.
        InvalidateRangeChanges(cx, cy, p->GetViewRange(), cx, cy, p->GetViewRange(), MarkOutside::Yes);
    }
}
void EnableRangeColor() { SetColorOutOfRange(true); }
void DisableRangeColor() { SetColorOutOfRange(false); }
void ToggleRangeColor() { SetColorOutOfRange(!g_range.colorOutOfRange); }
bool GetColorOutOfRange() { return g_range.colorOutOfRange; }
