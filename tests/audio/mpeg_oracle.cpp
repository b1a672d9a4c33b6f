/*
 * Wraps libmpg123 as an independent MPEG audio decoder and measures how far another decoder's PCM
 * lies from its output. OracleDecode turns a whole stream into interleaved 16-bit samples; Compare
 * lines two such vectors up by a lag search and then takes the RMS difference of each channel.
 * Without QX_HAVE_MPG123 decoding shrinks to a stub that returns an empty vector, so
 * OracleAvailable has to be asked to tell that from a refused stream. Compare does not depend on
 * the library.
 */
#include "mpeg_oracle.h"

#include <cmath>

#ifdef QX_HAVE_MPG123
#include <mpg123.h>
#endif

namespace qxaudio {

bool OracleAvailable() {
#ifdef QX_HAVE_MPG123
    return true;
#else
    return false;
#endif
}

std::vector<int16_t> OracleDecode(const std::vector<uint8_t>& bytes, int* channelsOut, int* rateOut) {
    std::vector<int16_t> pcm;
#ifdef QX_HAVE_MPG123
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return pcm;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Whole frames from the first one: no gapless trimming, no skipped start.
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Clears the accepted output formats so that the loop can allow signed 16-bit alone; the cast
    // to int16_t further down relies on that encoding.
    mpg123_format_none(mh);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh) != MPG123_OK) {
        mpg123_delete(mh);
        return pcm;
    }
    std::vector<unsigned char> out(1 << 16);
    size_t done = 0;
    int rc = mpg123_decode(mh, bytes.data(), bytes.size(), out.data(), out.size(), &done);
    // The call above hands over the whole input, the later ones pass none and only drain. A new
    // format is reported once and is not an end; any other code than OK, such as the request for
    // more input, ends the loop and keeps the PCM gathered so far.
    for (;;) {
        if (done > 0) {
            const int16_t* s = reinterpret_cast<const int16_t*>(out.data());
            pcm.insert(pcm.end(), s, s + done / 2);
        }
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(mh, &rate, &ch, &enc);
            if (channelsOut) *channelsOut = ch;
            if (rateOut) *rateOut = static_cast<int>(rate);
        } else if (rc != MPG123_OK) {
            break;
        }
        rc = mpg123_decode(mh, nullptr, 0, out.data(), out.size(), &done);
    }
    mpg123_delete(mh);
#else
    (void)bytes;
    (void)channelsOut;
    (void)rateOut;
#endif
    return pcm;
}

Comparison Compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int channels, int maxLag) {
    Comparison best;
    if (channels < 1 || channels > 2) return best;
    const int ourFrames = static_cast<int>(ours.size()) / channels;
    const int refFrames = static_cast<int>(reference.size()) / channels;
    double bestError = 1e300;
    // The lag is found on a stretch well inside the signal, then the RMS is taken over all of
    // the overlap.
    const int probe = 4096;
    for (int lag = 0; lag <= maxLag; ++lag) {
        const int n = std::min(ourFrames, refFrames - lag);
        if (n <= 0) break;
        const int len = std::min(probe, n);
        double e = 0;
        for (int i = 0; i < len * channels; ++i) {
            const double d = static_cast<double>(ours[i]) - reference[static_cast<size_t>(i + lag * channels)];
            e += d * d;
        }
        // The mean makes a short overlap comparable with a full probe. With the strict test below,
        // the smallest of equally good lags wins.
        e /= len;
        if (e < bestError) {
            bestError = e;
            best.lag = lag;
        }
    }
    // Still -1 when no lag had an overlap, as with an empty vector; rms then keeps its huge
    // defaults.
    if (best.lag < 0) return best;
    const int n = std::min(ourFrames, refFrames - best.lag);
    best.compared = n;
    for (int ch = 0; ch < channels; ++ch) {
        double e = 0;
        for (int i = 0; i < n; ++i) {
            const double d = static_cast<double>(ours[static_cast<size_t>(i * channels + ch)]) -
                             reference[static_cast<size_t>((i + best.lag) * channels + ch)];
            e += d * d;
        }
        best.rms[ch] = n > 0 ? std::sqrt(e / n) : 0.0;
    }
    return best;
}

}  // namespace qxaudio
