// The video wrappers: the only code that talks to the video layer (platform/video.h). One
// video is open at a time; the logo and intro gumps open it, show a frame at every redraw and
// stop it.
#pragma once
#include <cstddef>
#include <cstdint>

// Surface types of the copy: the 16-bit layout of the buffer the frames are copied into.
inline constexpr uint32_t kVideoSurface555 = 9;
inline constexpr uint32_t kVideoSurface565 = 10;
// The copy flag that doubles the frame in width and height.
inline constexpr uint32_t kVideoCopyDoubled = 0xC0000000u;

// The video's sound goes to the sound device of the effects; marks the sound system ready.
void UseDirectSoundForVideo();
// Sets the surface type of the copy (kVideoSurface555 or kVideoSurface565; others are
// ignored).
void SetVideoSurfaceType(uint32_t surfaceType);
// The surface type of the display's back buffer.
uint32_t DisplayVideoSurfaceType();

// 0: open. -1: the sound system is not ready, or a video is already playing. -2: the file
// cannot be opened, is not a video of ours or its frames are not width x height. -3: the
// scratch block cannot be allocated (the video is closed again).
int32_t OpenVideo(const char* path, int32_t width, int32_t height, int32_t doubled, int32_t direct);
// 0: no video open. 3: finished (nothing copied). 1: the current frame was copied to (x, y)
// of the 16-bit buffer (`pitch` bytes a row, `height` rows), clipped to it. A frame that does
// not decode ends the video (3).
int32_t ShowVideoFrame(uint16_t* destination, int32_t pitch, int32_t height, int32_t x, int32_t y);
// The current frame number of the open video (from 1), 0 when none is open.
uint32_t GetVideoFrameNumber();
void StopVideo();
bool IsVideoPlaying();

// The copy flags of the open video (tests).
uint32_t VideoCopyFlags();
// The scratch block's allocator; nullptr restores the default (tests make it fail).
void SetVideoScratchAllocator(void* (*allocate)(size_t bytes));
// Back to a fresh process: closes the video and forgets that the sound system is ready.
void ResetVideoWrappers();
