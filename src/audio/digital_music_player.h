// DigitalMusicPlayer: MP3 tracks configured per song number, played on a thread of their own.
// FIXME: a least body until the digital music player is built (DigitalMusicPlayer, a later
// issue): it never has a track, so every song plays as MIDI.
#pragma once

class DigitalMusicPlayer {
public:
    static void Start();
    static void Shutdown();
    // True when it started a track for the song; never so far.
    static bool PlaySong(int song);
    // Fades every track out.
    static void StopAll();
    static bool IsPlaying();
    static void SetVolume(int volume);
};
