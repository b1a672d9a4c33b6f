#include <cstring>

#include "audio/mpeg_audio.h"

void MpegAudioDecoder::DecodeLayer3(int16_t* output) { std::memset(output, 0, static_cast<size_t>(bytesPerFrame_)); }
void MpegAudioDecoder::SynthesizeFixed(int, int16_t*) {}
