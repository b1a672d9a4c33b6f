/*
 * Counts requested sounds by number and remembers the latest, all in one static State that lasts
 * until Reset.
 */
#include "gumps/inventory_sounds.h"

#include <map>

namespace inventorysound {
namespace {
struct State {
    std::map<int32_t, int32_t> counts;
    int32_t last = -1;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void Play(int32_t sound) {
    // A negative number changes neither the counts nor Last.
    if (sound < 0) return;
    ++S().counts[sound];
    S().last = sound;
}
int32_t Count(int32_t sound) {
    const auto it = S().counts.find(sound);
    return it == S().counts.end() ? 0 : it->second;
}
int32_t Last() { return S().last; }
void Reset() { S() = State{}; }

}  // namespace inventorysound
