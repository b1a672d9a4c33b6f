/*
 * Draws the effect pictures by arithmetic and stores them through the containers or callback each
 * caller passes in. Item art is encoded here and filed at 0x4000 plus the graphic, while gump
 * pictures stay unencoded. The art and the tile entries loop over the same frame counts, so a
 * frame added to one gets its entry in the other. The spark also has an animation entry, written
 * into a table that must already be full size.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mkdata/effect_art.h"

namespace mkdata::fx {
namespace {

// Masks each channel to five bits instead of clamping, so 32 wraps to 0; callers keep their values
// within 0..31.
constexpr uint16_t Rgb(int r, int g, int b) {
    return static_cast<uint16_t>(((r & 31) << 10) | ((g & 31) << 5) | (b & 31));
}

// A bolt pointing right (so a rotation shows): a bright head and a tail that flickers with
// the frame.
Picture Bolt(int frame) {
    Picture p(24, 9);
    for (int x = 0; x < 24; ++x) {
        // The tail's half-height alternates between 1 and 2, shifting with the frame. The head
        // starts at 4 (rows 0..8) at x = 16 and narrows to 1 by x = 22.
        const int half = x < 16 ? 1 + (x + frame) % 2 : 4 - (x - 16) / 2;
        for (int y = 4 - half; y <= 4 + half; ++y) {
            if (y < 0 || y > 8) continue;
            const int heat = std::min(31, 10 + x);
            p.at(x, y) = Rgb(heat, heat / 2 + (y == 4 ? 10 : 0), 31 - x);
        }
    }
    return p;
}

// A round glow whose radius follows the frame; green-dominant so a hue by green shows well.
Picture Glow(int size, int radius, int r, int g, int b) {
    Picture p(size, size);
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (d > radius) continue;
            // Dividing by radius + 1 keeps the rim lit: at radius 3 and d = 3, k is 0.25. The | 1
            // below keeps a dim pixel from becoming 0, which is transparent.
            const double k = 1.0 - d / (radius + 1);
            p.at(x, y) = Rgb(static_cast<int>(r * k) | 1, static_cast<int>(g * k) | 1, static_cast<int>(b * k));
        }
    return p;
}

// A jagged bolt of light from the top to the bottom of a tall frame.
Picture LightningFrame(int frame) {
    Picture p(40, 120);
    int x = 20;
    for (int y = 0; y < 120; ++y) {
        // Steps run from -2 to 2 and depend only on row and frame, so every run draws the same
        // bolt.
        x += ((y * 7 + frame * 13) % 5) - 2;
        // Leaves room for the two pixels drawn on either side.
        x = std::max(3, std::min(36, x));
        for (int dx = -2; dx <= 2; ++dx) p.at(x + dx, y) = std::abs(dx) == 2 ? Rgb(18, 20, 31) : Rgb(31, 31, 31);
    }
    return p;
}

}  // namespace

void AddEffectArt(std::map<int32_t, std::vector<uint8_t>>& art) {
    constexpr int32_t kItemArtBase = 0x4000;
    auto item = [&](int graphic, const Picture& p) { art[kItemArtBase + graphic] = EncodeRleArt(p); };
    for (int f = 0; f < kBoltFrames; ++f) item(kBolt + f, Bolt(f));
    for (int f = 0; f < kSparkFrames; ++f) item(kSpark + f, Glow(15, 3 + 2 * f, 8, 31, 12));
    for (int f = 0; f < kExplosionFrames; ++f) {
        item(kExplosion + f, Glow(41, 4 + 2 * f, 31, 20 - f, 4));
        item(kExplosionAtMobile + f, Glow(41, 4 + 2 * f, 31, 12, 24));
    }
}

void AddEffectGumpPictures(std::map<int32_t, Picture>& gumps) {
    for (int f = 0; f < kLightningFrames; ++f) gumps[kLightningFirst + f] = LightningFrame(f);
    Picture flake(3, 3);
    const uint16_t w = Rgb(31, 31, 31), b = Rgb(0, 0, 30);
    const uint16_t px[9] = {b, w, b, w, w, w, b, w, b};
    for (int i = 0; i < 9; ++i) flake.px[static_cast<size_t>(i)] = px[i];
    gumps[kSnowArt] = flake;
    gumps[kSnowArtLarge] = Glow(7, 3, 31, 31, 31);
}

void AddEffectTiles(const std::function<void(uint16_t, bool, uint8_t, const char*)>& put) {
    for (int f = 0; f < kBoltFrames; ++f) put(static_cast<uint16_t>(kBolt + f), false, kBoltFrames, "bolt");
    // Only the first spark tile passes true, with a count of 1; its frame list comes from
    // AddEffectAnimData.
    for (int f = 0; f < kSparkFrames; ++f) put(static_cast<uint16_t>(kSpark + f), f == 0, 1, "spark");
    for (int f = 0; f < kExplosionFrames; ++f) {
        put(static_cast<uint16_t>(kExplosion + f), false, kExplosionFrames, "explosion");
        put(static_cast<uint16_t>(kExplosionAtMobile + f), false, kExplosionFrames, "explosion");
    }
}

void AddEffectAnimData(std::vector<uint8_t>& animdata) {
    constexpr size_t kEntry = 68, kBlock = 4 + 8 * kEntry;
    // A block is a 4-byte header and eight 68-byte entries, so graphic 10 would sit at 548 + 4 + 2
    // * 68 = 688.
    const size_t at = (kSpark / 8) * kBlock + 4 + (kSpark % 8) * kEntry;
    // A table too short for the whole entry is left unchanged, without an error.
    if (at + kEntry > animdata.size()) return;
    uint8_t* e = animdata.data() + at;
    // Frame offsets are relative to the first spark graphic.
    for (int f = 0; f < kSparkFrames; ++f) e[f] = static_cast<uint8_t>(f);
    e[64] = 0;
    e[65] = kSparkFrames;
    e[66] = kSparkInterval;
    e[67] = 1;
}

}  // namespace mkdata::fx
