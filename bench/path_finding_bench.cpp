// Path searches at their node limits: an open plain around a long wall (the route exists) and
// an unreachable goal that closes every node the limit allows.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "world/path_finding.h"

namespace {

void UseWalledPlain() {
    PathManager::SetStandingZSource([](int32_t x, int32_t y, int32_t, int32_t, int32_t* out) {
        *out = 0;
        return !(x == 50 && y > -200 && y < 40);  // a wall with a gap at its south end
    });
}

void BM_RouteAroundAWall(benchmark::State& state) {
    PathManager::startup();
    UseWalledPlain();
    for (auto _ : state) {
        PathNode* goal = PathManager::FindPath(40, 0, 0, 60, 0, 0, 500, 0);
        benchmark::DoNotOptimize(goal);
        PathManager::FreeLists();
    }
    PathManager::SetStandingZSource(nullptr);
    PathManager::shutdown();
}
BENCHMARK(BM_RouteAroundAWall);

void BM_UnreachableAtTheHardLimit(benchmark::State& state) {
    PathManager::startup();
    UseWalledPlain();
    PathManager::SetPrivileged(true);
    for (auto _ : state) {
        PathNode* goal = PathManager::FindPath(0, 0, 0, 100, 100, 100, 500, 0);
        benchmark::DoNotOptimize(goal);
        PathManager::FreeLists();
    }
    PathManager::SetPrivileged(false);
    PathManager::SetStandingZSource(nullptr);
    PathManager::shutdown();
}
BENCHMARK(BM_UnreachableAtTheHardLimit);

}  // namespace

BENCHMARK_MAIN();
