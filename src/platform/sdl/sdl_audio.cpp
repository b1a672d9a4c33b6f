// The SDL backend of the sound device: one audio device whose callback pulls the mix.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/sound_device.h"

namespace qxp {

namespace {

SDL_AudioDeviceID gDevice = 0;

void SDLCALL Pull(void*, Uint8* stream, int len) {
    // Stereo 16-bit: four bytes a frame.
    MixSoundDevice(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
}

// ALSA's own error printer writes a line to stderr for every device SDL probes and fails to
// open (eight lines on a machine without a sound card); our one diagnostic line says the
// same. The library is reached the way SDL reaches it, at run time, so it stays optional: a
// system without it has nothing to quiet.
void AlsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaErrors() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* symbol = dlsym(alsa, "snd_lib_error_set_handler");
    if (symbol == nullptr) return;
    SetHandler set = nullptr;
    static_assert(sizeof set == sizeof symbol);
    std::memcpy(&set, &symbol, sizeof set);
    set(&AlsaSaysNothing);
    // The library stays loaded: the handler is its state, and SDL opens the same copy.
}

}  // namespace

bool OpenSdlAudio(uint32_t mixRate, uint32_t* periodFrames, std::string* why) {
    if (gDevice != 0) return true;
    QuietAlsaErrors();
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
