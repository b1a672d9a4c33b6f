#include "audio/video_playback.h"

bool IsVideoPlaying() { return false; }

void StopVideoPlayback() {}
