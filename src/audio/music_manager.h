// MusicManager: the background music. Songs 0..48 of a fixed table of MIDI files, played once
// each through the MIDI layer with an end notice to the main window; the digital music player
// takes a song when it has a track for it. The server picks songs by number; the client plays
// song 0 at start-up, combat songs in war mode, the next song of a running sequence when a
// MIDI song ends. A module of static functions over state kept in one place.
#pragma once
#include <cstdint>

class MusicManager {
public:
    static constexpr int kSongCount = 49;
    static constexpr uint16_t kNoSong = 0xFFFF;
    static constexpr int kWarCheckCalls = 36;
    // A song that started less than this long ago is not replaced unless forced.
    static constexpr uint32_t kKeepMillis = 10000;
    static constexpr int kFirstCombatSong = 38;

    // Settings from the options, the MIDI layer started, song 0 when music is on.
    static void startup();
    // Closes the song and puts the MIDI volume back as it was.
    static void shutdown();
    static bool isStarted();

    // 1 when the song plays or the request was accepted without change, 0 when it failed or
    // was refused. `flag` has no effect; `force` lets a song replace one that started less
    // than 10 seconds ago.
    static int PlaySong(int song, int flag, int force);
    // The server's choice: remembered as the requested song, then played.
    static int PlayRequestedSong(int song);
    // Silence until the next request.
    static void Stop();
    // Every end notice of the MIDI layer, aborted songs too: the next song of the sequence.
    static void OnSongEnded();
    // The current song, kNoSong when none.
    static int GetCurrentSong();
    static int GetRequestedSong();
    static int GetSequenceCounter();
    // True while the digital player or a MIDI song plays.
    static bool IsPlaying();
    // The song and force of the last PlaySong call (-1, 0 before the first): what the
    // handlers asked for, whether or not it could play.
    struct SongCall {
        int song = -1;
        int force = 0;
    };
    static SongCall LastSongCall();

    static void SetEnabled(bool on);
    static bool IsEnabled();
    static void SetVolume(int volume);
    static int GetVolume();

    // The world step: the war-mode check every 36th call and the volume on every call.
    static void Update();

    // Set when the program's exit sequence begins: song requests are refused from then on.
    static void SetShutdownSequenceStarted(bool started);

    // "xxx.mid" of a song number; null outside 0..48.
    static const char* SongFileName(int song);
};
