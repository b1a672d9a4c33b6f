/*
 * Acts on the server's sound and music messages. Each handler decodes the message into local
 * values first and reports a short one as dropped before anything plays. A sound then sets the
 * ambient loop, becomes a step of a recording effect sequence, or plays at its place; a song
 * number goes straight to the music manager.
 */
#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "graphics/effect_port.h"
#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "net/audio_messages.h"
#include "net/dropped_message.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "world/art_table.h"

namespace {

// The highest id a server may name; the sound table itself ends one below it.
constexpr uint16_t kHighestServerSound = 1237;

}  // namespace

namespace AudioMsg {

// The fields are assigned even when the message is short, so `out` means something only after a
// true result.
bool DecodeSound(const uint8_t* msg, Sound& out) {
    ByteReader r = PacketPayload(msg);
    out.mode = r.readU8();
    out.id = r.readU16BE();
    out.unused = r.readU16BE();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    out.z = r.readU16BE();
    return r.ok();
}

bool DecodeMusic(const uint8_t* msg, uint16_t& song) {
    ByteReader r = PacketPayload(msg);
    song = r.readU16BE();
    return r.ok();
}

}  // namespace AudioMsg

void HandleSound(const uint8_t* msg) {
    AudioMsg::Sound s;
    if (!AudioMsg::DecodeSound(msg, s)) return ReportDroppedMessage("HandleSound", msg);
    // The ambient id is passed on as received, ahead of the remapping and the range check.
    if (s.mode == 0) {
        SoundManager::SetAmbientLoop(s.id);
        return;
    }
    // The limit applies to the remapped id: 1237 goes on, 1238 is ignored without a report.
    const uint16_t id = RemapId(ArtTableId::Sound, s.id);
    if (id > kHighestServerSound) return;
    // While an effect sequence records, the sound becomes one of its steps instead.
    if (Effects().recordSoundStep(id, static_cast<int16_t>(s.x), static_cast<int16_t>(s.y), static_cast<int16_t>(s.z)))
        return;
    // Coordinates arrive as unsigned words but are signed: 0xFFFB becomes -5.
    const SoundPosition at{static_cast<int16_t>(s.x), static_cast<int16_t>(s.y), static_cast<int16_t>(s.z)};
    SoundManager::PlaySoundAt(id, at, 1.0f, 0, 0, 0);
}

void HandleMusic(const uint8_t* msg) {
    uint16_t song = 0;
    if (!AudioMsg::DecodeMusic(msg, song)) return ReportDroppedMessage("HandleMusic", msg);
    MusicManager::PlayRequestedSong(song);
}
