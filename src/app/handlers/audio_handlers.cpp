// The sound and music handlers: decode, then play the sound where the server puts it or the
// song it picks.
#include "app/handlers/audio_handlers.h"

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "world/effect_port.h"
#include "core/qx_report.h"
#include "net/audio_messages.h"
#include "net/dropped_message.h"
#include "net/message_length_table.h"
#include "world/art_table.h"

namespace {

// The highest id a server may name; the sound table itself ends one below it.
constexpr uint16_t kHighestServerSound = 1237;

}  // namespace

void HandleSound(const uint8_t* msg) {
    AudioMsg::Sound s;
    if (!AudioMsg::DecodeSound(msg, s)) return ReportDroppedMessage("HandleSound", msg);
    if (s.mode == 0) {
        SoundManager::SetAmbientLoop(s.id);
        return;
    }
    const uint16_t id = RemapId(ArtTableId::Sound, s.id);
    if (id > kHighestServerSound) return;
    // While an effect sequence records, the sound becomes one of its steps instead.
    if (Effects().RecordSoundStep(id, static_cast<int16_t>(s.x), static_cast<int16_t>(s.y), static_cast<int16_t>(s.z)))
        return;
    const SoundPosition at{static_cast<int16_t>(s.x), static_cast<int16_t>(s.y), static_cast<int16_t>(s.z)};
    SoundManager::PlaySoundAt(id, at, 1.0f, 0, 0, 0);
}

void HandleMusic(const uint8_t* msg) {
    uint16_t song = 0;
    if (!AudioMsg::DecodeMusic(msg, song)) return ReportDroppedMessage("HandleMusic", msg);
    MusicManager::PlayRequestedSong(song);
}
