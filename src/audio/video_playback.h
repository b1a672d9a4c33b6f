// The state of the full-screen video (the logos and the intro) as the main loop and the
// session tick see it.
// FIXME: no video plays yet; the video gump comes with the audio and video work.
#pragma once

// True while a video gump plays.
bool IsVideoPlaying();
// Stops a playing video (at shutdown).
void StopVideoPlayback();
