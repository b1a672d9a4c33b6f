// The SDL backend of the sound device: one audio device whose callback pulls the mix.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/sound_device.h"

namespace qxp {

namespace {

SDL_AudioDeviceID gDevice = 0;

void SDLCALL Pull(void*, Uint8* stream, int len) {
    // Stereo 16-bit: four bytes a frame.
    MixSoundDevice(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
}

}  // namespace

bool OpenSdlAudio(uint32_t mixRate, uint32_t* periodFrames, std::string* why) {
    if (gDevice != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = "SDL audio did not start";
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(mixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Pull;
    // Any rate or buffer size the driver prefers is converted by SDL: the mix keeps its own.
    SDL_AudioSpec have{};
    gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (gDevice == 0) {
        // SDL's own text is left out: it speaks of files it could not open, which is not
        // what this is.
        if (why) *why = "SDL found no audio output";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The callback is given the mix's own format: its period in our frames is what SDL chose.
    if (periodFrames) *periodFrames = have.samples;
    SDL_PauseAudioDevice(gDevice, 0);
    return true;
}

void CloseSdlAudio() {
    if (gDevice == 0) return;
    SDL_CloseAudioDevice(gDevice);
    gDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace qxp
