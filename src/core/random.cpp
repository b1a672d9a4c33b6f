/*
 * One file-local LinearRandom serves these functions; unseeded, its first RandomValue() is 41.
 */
#include "core/random.h"

namespace {
LinearRandom g_random;
}  // namespace

void SeedRandom(uint32_t seed) { g_random.Seed(seed); }

int RandomValue() { return g_random.Next(); }

int RandomInt(int n) {
    if (n <= 0) return 0;
    return g_random.Next() % n;
}
