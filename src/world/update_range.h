// The update range: the distance in tiles around the player inside which the server keeps the
// client informed (the player's view range). The client asks for another range with message
// 0xC8, by itself from the screen width until the user chooses one, or through macros;
// requests are throttled to one per 750 ms and retried every world step.
#pragma once
#include <cstdint>

namespace UpdateRange {
constexpr int32_t kMin = 5;
constexpr int32_t kMax = 18;  // the draw window holds no more than this around the centre
constexpr uint32_t kThrottleMs = 750;

struct State {
    int32_t desiredRange = kMax;
    bool pending = false;
    int32_t pendingRange = 0;
    int32_t lastRequestedRange = -1;
    uint32_t lastRequestTime = 0;
    bool automatic = true;
    bool colorOutOfRange = true;
    // The largest range the server granted when the automatic range asked for more; the
    // automatic range does not ask beyond it again this session (-1: no cap known).
    int32_t serverCap = -1;
};
const State& Get();
}  // namespace UpdateRange

void ResetUpdateRange();
// Message 0xC8 from the server. The range is clamped to what the draw window can hold.
void SetUpdateRangeFromServer(int32_t range);
void RequestUpdateRange();
void UpdateRangeTick();

void SetUpdateRange(int32_t range);
void ModifyUpdateRange(int32_t delta);
void IncreaseUpdateRange();
void DecreaseUpdateRange();
void MaxUpdateRange();
void MinUpdateRange();
void UpdateRangeInfo();
void EnableRangeColor();
void DisableRangeColor();
void ToggleRangeColor();
void SetColorOutOfRange(bool on);
bool GetColorOutOfRange();
// The range in effect: the pending range while a request waits, else the player's view range,
// else the desired range.
int32_t RangeInEffect();
