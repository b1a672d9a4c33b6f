// hues.mul: 375 blocks of {u32 header, 8 entries of 32 ramp colours, start, end, 20-byte name}.
#include <cmath>
#include <cstdio>
#include <string>

#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

namespace {

uint16_t HsvTo555(double h, double s, double v) {
    double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60)
        r = c, g = x;
    else if (h < 120)
        r = x, g = c;
    else if (h < 180)
        g = c, b = x;
    else if (h < 240)
        g = x, b = c;
    else if (h < 300)
        r = x, b = c;
    else
        r = c, b = x;
    auto ch = [](double f) { return static_cast<uint16_t>(std::lround(std::fmin(std::fmax(f, 0.0), 1.0) * 31)); };
    return static_cast<uint16_t>((ch(r + m) << 10) | (ch(g + m) << 5) | ch(b + m));
}

// The text hues the client's windows name for their labels get ramps made to be read where
// those labels stand: every colour of a dark hue reads on paper, wood and the light boxes and
// fields; every colour of the light hue reads on stone and over the world. (Fonts pick a ramp
// colour by their own shade, so no single index of a ramp can be counted on.)
struct TextHue {
    int hue;                              // hue number: table entry hue - 1
    double angle, saturation, low, high;  // HSV value from index 0 to index 31
    // Split: the lower half (indices 0-16) runs from `low` to a dark 0.3, the upper half from a
    // light 0.7 to `high`, for texts read on paper in the one and over the world in the other.
    bool split = false;
};

double RampValue(const TextHue& t, int i) {
    if (!t.split) return t.low + (t.high - t.low) * i / 31.0;
    return i <= 16 ? t.low + (0.3 - t.low) * i / 16.0 : 0.7 + (t.high - 0.7) * (i - 17) / 14.0;
}
constexpr TextHue kTextHues[] = {
    {847, 185, 0.85, 0.10, 0.30},  // the login screens' labels: a dark teal
    {902, 220, 0.75, 0.10, 0.36},  // window labels on paper and fields: a dark slate blue
    {543, 220, 0.75, 0.10, 0.36},  // the shop's and the bill's quantities on their parchment list
    {1153, 0, 0.0, 0.86, 1.0},     // notices on stone and labels on dark panels: white
    {1, 0, 0.0, 0.05, 0.30},       // the creation stats' labels and values on the light stone: a dark grey
    // The city map's names (font 3, outlined in black) lie on land and on water alike: the
    // upper colours, which the font's fill takes, are light against the outline; the lowest
    // stay dark for the edit lists' highlighted line (88) on their light box.
    {88, 215, 0.55, 0.12, 1.0, true},  // the cities' names and the skill-change lines: light blue
    {153, 45, 0.65, 0.12, 1.0, true},  // the city under the pointer: light gold
    // The skills window's total (font 3 too) on the paper: the fill is read against its outline,
    // so the ramp is light throughout.
    {101, 340, 0.40, 0.55, 1.0},  // a light rose
    // The hues the shard speaks in, read over the world and in the journal. Over the world a
    // line takes the ramp's last colour inside a black outline (UTF-16) or the upper colours as
    // its fill (the outlined 8-bit fonts): those are light. The journal's 8-bit lines take the
    // middle of the ramp on paper: that stays dark, so the ramp is split.
    {89, 220, 0.55, 0.10, 1.0, true},   // the shard's greeting; innocent names: light blue
    {946, 60, 0.10, 0.10, 1.0, true},   // system and guard speech: light grey
    {43, 300, 0.45, 0.10, 1.0, true},   // the messenger's notices: light violet
    {995, 118, 0.45, 0.10, 1.0, true},  // the player's own speech: light green
    {690, 143, 0.45, 0.10, 1.0, true},  // the speech hue a new character starts with: light teal
    // The journal draws a UTF-16 line in colour 30 of the table entry numbered by the line's
    // hue, which is the ramp of the next hue number: those ramps are dark, to be read on paper.
    {90, 220, 0.75, 0.08, 0.30},
    {947, 60, 0.20, 0.08, 0.30},
    {44, 300, 0.75, 0.08, 0.30},
    {996, 118, 0.75, 0.08, 0.30},
    {691, 143, 0.75, 0.08, 0.30},
};

}  // namespace

std::vector<uint8_t> MakeHuesMul() {
    std::vector<uint8_t> out;
    static constexpr double kSaturation[4] = {1.0, 0.7, 0.45, 0.2};
    for (int block = 0; block < 375; ++block) {
        PutU32(out, static_cast<uint32_t>(block));
        for (int k = 0; k < 8; ++k) {
            int e = block * 8 + k;
            double angle = (e * 7) % 360;
            double sat = (e % 50 == 0) ? 0.0 : kSaturation[(e / 360) % 4];
            uint16_t ramp[32];
            for (int i = 0; i < 32; ++i) {
                uint16_t c = HsvTo555(angle, sat, (i + 1) / 32.0);
                ramp[i] = c ? c : 1;
            }
            for (const TextHue& t : kTextHues)
                if (t.hue == e + 1)
                    for (int i = 0; i < 32; ++i) {
                        const uint16_t c = HsvTo555(t.angle, t.saturation, RampValue(t, i));
                        ramp[i] = c ? c : 1;
                    }
            for (uint16_t c : ramp) PutU16(out, c);
            PutU16(out, ramp[0]);
            PutU16(out, ramp[31]);
            char name[20] = {};
            std::snprintf(name, sizeof(name), "Hue %d", e + 1);
            for (char c : name) PutU8(out, static_cast<uint8_t>(c));
        }
    }
    return out;
}

bool WriteHues(const std::string& folder) { return WriteFile(folder + "/" + gfx::kHuesFile, MakeHuesMul()); }

}  // namespace mkdata
