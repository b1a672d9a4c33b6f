#include "audio/digital_music_player.h"

// FIXME: DigitalMusicPlayer: no tracks until the digital music player is built.
void DigitalMusicPlayer::Start() {}
void DigitalMusicPlayer::Shutdown() {}
bool DigitalMusicPlayer::PlaySong(int) { return false; }
void DigitalMusicPlayer::StopAll() {}
bool DigitalMusicPlayer::IsPlaying() { return false; }
void DigitalMusicPlayer::SetVolume(int) {}
