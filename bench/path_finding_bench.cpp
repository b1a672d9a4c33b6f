// Path searches at their node limits: an open plain around a long wall (the route exists and
// is found within the caller's limit of 500 nodes, in about 360) and an unreachable goal that
// closes every node the hard limit allows. Each checks its result, so a search that gives up
// early cannot look fast.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "world/path_finding.h"

namespace {

// Flat ground with a wall along x = 50 and a gap at its south end.
class WalledPlain final : public PathManager::StandingZSource {
public:
    WalledPlain() { Install(*this); }
    ~WalledPlain() override { Uninstall(); }
    WalledPlain(const WalledPlain&) = delete;
    WalledPlain& operator=(const WalledPlain&) = delete;

    bool FindStandingZ(int32_t x, int32_t y, int32_t, int32_t, int32_t* out) override {
        *out = 0;
        return !(x == 50 && y > -200 && y < 14);
    }
};

void BM_RouteAroundAWall(benchmark::State& state) {
    PathManager::startup();
    const WalledPlain plain;
    bool found = true;
    for (auto _ : state) {
        PathNode* goal = PathManager::FindPath(40, 0, 0, 60, 0, 0, 500, 0);
        benchmark::DoNotOptimize(goal);
        // The route must reach the goal on the far side of the wall, through the gap.
        bool throughGap = false;
        for (const PathNode* n = goal; n; n = n->parent) throughGap = throughGap || (n->x == 50 && n->y >= 14);
        found = found && goal && goal->x == 60 && goal->y == 0 && throughGap;
        PathManager::FreeLists();
    }
    if (!found) state.SkipWithError("the search did not find the route round the wall");
    PathManager::shutdown();
}
BENCHMARK(BM_RouteAroundAWall);

void BM_UnreachableAtTheHardLimit(benchmark::State& state) {
    PathManager::startup();
    const WalledPlain plain;
    PathManager::SetPrivileged(true);
    bool exhausted = true;
    for (auto _ : state) {
        PathNode* goal = PathManager::FindPath(0, 0, 0, 100, 100, 100, 500, 0);
        benchmark::DoNotOptimize(goal);
        // No route (the goal stands 100 above the plain), and every node the limit allows closed.
        exhausted = exhausted && !goal && PathManager::LastNodeCount() >= PathManager::kHardNodeLimit;
        PathManager::FreeLists();
    }
    if (!exhausted) state.SkipWithError("the search did not close every node the hard limit allows");
    PathManager::SetPrivileged(false);
    PathManager::shutdown();
}
BENCHMARK(BM_UnreachableAtTheHardLimit);

}  // namespace

BENCHMARK_MAIN();
