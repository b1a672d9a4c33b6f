/*
 * Hands out stored window placements by tag and keeps restored windows behind those opened since
 * the layout was read. MarkLayoutRead notes the newest top-level generation, TakePlacement lists
 * the taker as awaiting, and PlaceRestoredWindow, given that gump once it is added, moves it back.
 * The lists drop references to vanished gumps before they grow.
 */
#include "gumps/desktop_state.h"

#include <algorithm>

#include "gumps/gump_manager.h"

namespace DesktopLayout {

namespace {

State g_state;

uint32_t NewestTopLevelGeneration() {
    uint32_t newest = 0;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (!CGump::IsValid(g, __FILE__, __LINE__)) break;
        newest = std::max(newest, g->generation);
    }
    return newest;
}

bool Holds(const std::vector<GumpRef<CGump>>& list, const CGump* g) {
    return std::any_of(list.begin(), list.end(), [g](const GumpRef<CGump>& r) { return r == g; });
}

void ForgetGone(std::vector<GumpRef<CGump>>& list) {
    std::erase_if(list, [](const GumpRef<CGump>& r) { return r.Get() == nullptr; });
}

}  // namespace

State& Get() { return g_state; }

bool TakePlacement(uint8_t tag, Placement& out, CGump* taker) {
    State& s = Get();
    if (!s.placementPending) return false;
    for (auto it = s.placements.begin(); it != s.placements.end(); ++it) {
        if (it->tag != tag) continue;
        out = *it;
        s.placements.erase(it);
        if (s.placements.empty()) s.placementPending = false;
        if (taker != nullptr) {
            ForgetGone(s.order.awaiting);
            if (s.order.awaiting.size() < size_t(kMaxPlacements)) s.order.awaiting.push_back(taker);
        }
        return true;
    }
    return false;
}

void MarkLayoutRead() {
    RestoreOrder& o = Get().order;
    // Starting afresh drops the awaiting and late lists of an earlier layout.
    o = RestoreOrder{};
    o.marked = true;
    o.loadMark = NewestTopLevelGeneration();
}

void SendBehindNewerWindows(CGump* restored) {
    RestoreOrder& o = Get().order;
    if (!o.marked || restored == nullptr || restored->parent != nullptr) return;
    ForgetGone(o.late);
    // Restored windows also have generations above the mark; listing them here keeps them from
    // counting as newly opened.
    if (o.late.size() < size_t(kMaxPlacements)) o.late.push_back(restored);
    // The rearmost window that opened after the layout was read, when it lies behind this one.
    CGump* newer = nullptr;
    // The walk runs towards the back and the last match wins. With mark 10 and generations 12, 8
    // and 14 behind the restored window, it goes behind 14.
    for (CGump* g = restored->nextSibling; g != nullptr; g = g->nextSibling) {
        if (!CGump::IsValid(g, __FILE__, __LINE__)) return;
        if (CGumpManager::LayerOf(g) == CGumpManager::Layer::Windows && g->generation > o.loadMark && !Holds(o.late, g))
            newer = g;
    }
    if (newer != nullptr) CGumpManager::MoveBehind(restored, newer);
}

void PlaceRestoredWindow(CGump* added) {
    RestoreOrder& o = Get().order;
    if (added == nullptr || o.awaiting.empty()) return;
    auto it =
        std::find_if(o.awaiting.begin(), o.awaiting.end(), [added](const GumpRef<CGump>& r) { return r == added; });
    if (it == o.awaiting.end()) return;
    // Taken off the list so that a window is placed only once.
    o.awaiting.erase(it);
    SendBehindNewerWindows(added);
}

}  // namespace DesktopLayout
