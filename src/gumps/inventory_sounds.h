// The sounds the container windows, the dragged item and the amount gump play: a container's
// open and close sounds and the refusal sound of a drop that cannot be made.
// FIXME: SoundManager plays sound effects once its buffers and mixer exist; until then each
// request is only counted here (tests read the counts).
#pragma once
#include <cstdint>

namespace inventorysound {

constexpr int32_t kRefused = 81;

void Play(int32_t sound);
// How often a sound was asked for since the last Reset.
int32_t Count(int32_t sound);
int32_t Last();
void Reset();

}  // namespace inventorysound
