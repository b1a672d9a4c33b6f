// The process-wide pseudo-random generator of the game: the classic C run-time linear
// congruential generator (state * 214013 + 2531011, value (state >> 16) & 0x7fff). Game
// code that draws random numbers shares one sequence, so a test that seeds it can predict
// every later draw. Code that needs its own repeatable numbers uses a LinearRandom.
#pragma once
#include <cstdint>

// A private generator with the same arithmetic as the shared one.
class LinearRandom {
public:
    static constexpr uint32_t kDefaultSeed = 1;  // the run time's state before any seed

    explicit constexpr LinearRandom(uint32_t seed = kDefaultSeed) : state_(seed) {}
    constexpr void Seed(uint32_t seed) { state_ = seed; }
    // The next value, 0..0x7fff.
    constexpr int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7fff);
    }

private:
    uint32_t state_;
};

// Seeds the shared generator.
void SeedRandom(uint32_t seed);
// The next value of the shared generator, 0..0x7fff.
int RandomValue();
// RandomValue() mod n. A range of 0 or less has no values: the answer is 0 and the shared
// sequence does not move.
int RandomInt(int n);
