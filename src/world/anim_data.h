// Animation data: item graphics that animate in place list their frames (as offsets from
// the graphic) in "animdata.mul". Every object of one graphic shows the same frame; the
// world step advances the entries of the graphics on screen.
#pragma once
#include <cstddef>
#include <cstdint>

struct AnimDataEntry {
    static constexpr int kMaxFrames = 64;
    int8_t frameOffsets[kMaxFrames] = {};
    uint8_t currentFrame = 0;   // always below max(frameCount, 1)
    uint8_t frameCount = 0;     // 0 = not animated; never above kMaxFrames
    uint8_t frameInterval = 8;  // ticks per frame
    uint8_t startInterval = 0;  // phase shift of the interval; first delay of effects
    uint32_t lastTick = 0;
};

namespace AnimDataTable {

constexpr int kCount = 16384;
constexpr size_t kEntrySize = 68;
constexpr size_t kEntriesPerBlock = 8;
constexpr size_t kBlockHeaderSize = 4;
constexpr size_t kBlockSize = kBlockHeaderSize + kEntriesPerBlock * kEntrySize;  // 548
constexpr size_t kBlockCount = kCount / kEntriesPerBlock;                        // 2048
constexpr size_t kFileSize = kBlockCount * kBlockSize;
constexpr const char* kFileName = "animdata.mul";

// Every entry back to its state before the file is read (zero, interval 8).
void Reset();
// Fills the table from the bytes of "animdata.mul", from the start; stops at the first
// entry not wholly inside the bytes (a warning says so). Frame counts above 64 count as
// 64 and a current frame outside the count starts at 0.
bool LoadFromBytes(const uint8_t* data, size_t size);
// Puts the version file's animation-data patches over the table (after Load), with the
// same limits on frame counts and current frames. Returns the entries replaced.
int ApplyVersionPatches();
// Reads "animdata.mul" through the file manager; a missing file keeps the initial table.
bool Load();

// The entry of an item graphic; an empty (not animated) entry outside the table.
const AnimDataEntry& Get(int graphic);

// One object's part of an animation tick `t`: false when the object's graphic does not
// change frame on this tick. Otherwise the shared entry advances (at most once per tick,
// however many objects share it) and `increment` receives the offset of the frame now
// shown; the caller redraws the object with it.
bool Advance(int graphic, uint32_t t, int8_t& increment);

}  // namespace AnimDataTable

namespace animCrap {
// The animation tick counter: increased once per world step.
uint32_t NextTick();
uint32_t CurrentTick();
void ResetTick();
// One animation tick: every visible placed object whose graphic animates on this tick shows
// its graphic's next frame (objects of one graphic always show the same frame).
void Update();
}  // namespace animCrap
