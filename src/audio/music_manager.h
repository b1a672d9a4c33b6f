// MusicManager: the songs (MIDI files or MP3 files through the decoder).
// FIXME: only the start-up, the shutdown, the world-step call, the switch and the end-of-song
// notice exist so far; the players come with the audio work.
#pragma once

class MusicManager {
public:
    static void startup();
    static void shutdown();
    static bool isStarted();

    // The music step, once per world step.
    static void Step();

    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // The end-of-song notice that the main window receives.
    static void OnSongEnd();
};
