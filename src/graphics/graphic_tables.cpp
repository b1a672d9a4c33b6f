/*
 * Holds the layout, palette and frame counts in file-level variables and builds two 32768-entry
 * colour tables during static initialisation. Both loaders reset their table before copying, so
 * short or absent data leaves nothing behind from an earlier load. TileToScreen works from the
 * values last given to SetProjection.
 */
#include "graphics/graphic_tables.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct Layout {
    int32_t width = 640;
    int32_t height = 480;
    int32_t mapWidth = 0;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
} g_layout;

uint8_t g_palette[256 * 3] = {};

std::array<uint16_t, 32768> BuildGreyTable() {
    std::array<uint16_t, 32768> t{};
    for (int i = 1; i < 32768; ++i) {
        int r = i >> 10, g = (i >> 5) & 31, b = i & 31;
        // The weights add up to 800, so dividing by 100 and shifting by 3 keeps v within 0..31:
        // white gives 24800 / 100 = 248, then 31.
        int v = ((536 * r + 104 * g + 160 * b) / 100) >> 3;
        t[i] = static_cast<uint16_t>(v | (v << 5) | (v << 10));
    }
    return t;
}

const std::array<uint16_t, 32768> kGreyTable = BuildGreyTable();

std::array<uint16_t, 32768> BuildColourRemapTable() {
    std::array<uint16_t, 32768> t{};
    for (int i = 1; i < 32768; ++i) {
        const int r = i >> 10, g = (i >> 5) & 31, b = i & 31;
        // Brightness by the eye's weights, then gold: full red, most of the green, little blue.
        const int v = (299 * r + 587 * g + 114 * b) / 1000;
        // Red is held at 1 or more because v rounds to 0 for very dark colours such as blue 1, and
        // the entry must stay non-zero. Full white, v = 31, becomes 31, 25, 9.
        const int gr = std::max(v, 1), gg = v * 13 / 16, gb = v * 5 / 16;
        t[i] = static_cast<uint16_t>(gr << 10 | gg << 5 | gb);
    }
    return t;
}

const std::array<uint16_t, 32768> kColourRemapTable = BuildColourRemapTable();

constexpr AnimInfoPair kDefaultPair{4, 2};
AnimInfoPair g_animInfo[AnimInfoTable::kBodyCount];

}  // namespace

const uint16_t* const GreyTable = kGreyTable.data();
const uint16_t* const ColourRemapTable = kColourRemapTable.data();

namespace GraphicManager {

int32_t GetScreenWidth() { return g_layout.width; }
int32_t GetScreenHeight() { return g_layout.height; }
int32_t GetScreenCenterX() { return g_layout.width / 2; }
int32_t GetScreenCenterY() { return g_layout.height / 2; }

void SetLayoutSize(int32_t width, int32_t height) {
    if (width == 800 && height == 600) {
        g_layout.width = 800;
        g_layout.height = 600;
    } else {
        g_layout.width = 640;
        g_layout.height = 480;
    }
}

void SetProjection(int32_t mapWidth, int32_t scrollX, int32_t scrollY) {
    g_layout.mapWidth = mapWidth;
    g_layout.scrollX = scrollX;
    g_layout.scrollY = scrollY;
}

void TileToScreen(int32_t tileX, int32_t tileY, int32_t* screenX, int32_t* screenY) {
    // One step in x moves 22 pixels right and 22 down; one step in y moves 22 left and 22 down.
    // Either output pointer may be null.
    if (screenX) *screenX = (g_layout.mapWidth + tileX - tileY) * 22 - g_layout.scrollX;
    if (screenY) *screenY = (tileX + tileY) * 22 - g_layout.scrollY + 20;
}

int32_t GetMapWidth() { return g_layout.mapWidth; }
int32_t GetViewScrollX() { return g_layout.scrollX; }
int32_t GetViewScrollY() { return g_layout.scrollY; }

const uint8_t* Palette() { return g_palette; }

bool LoadPaletteFromBytes(const uint8_t* data, size_t size) {
    std::memset(g_palette, 0, sizeof(g_palette));
    if (!data) size = 0;
    size_t n = size < sizeof(g_palette) ? size : sizeof(g_palette);
    if (n) std::memcpy(g_palette, data, n);
    return n == sizeof(g_palette);
}

}  // namespace GraphicManager

void AnimInfoTable::SetDefaults() {
    for (AnimInfoPair& p : g_animInfo) p = kDefaultPair;
}

bool AnimInfoTable::LoadFromBytes(const uint8_t* data, size_t size) {
    SetDefaults();
    if (!data) size = 0;
    bool good = size >= 2u * kBodyCount;
    // The bound needs both bytes of a pair: 5 bytes load pairs 0 and 1 and ignore the odd last
    // byte.
    for (int32_t i = 0; i < kBodyCount && 2u * i + 1 < size; ++i) {
        int8_t walk = static_cast<int8_t>(data[2 * i]);
        int8_t run = static_cast<int8_t>(data[2 * i + 1]);
        // Skipping leaves the default set above in place, and later pairs are still read.
        if (walk == 0 || run == 0) {
            good = false;
            continue;
        }
        g_animInfo[i] = AnimInfoPair{walk, run};
    }
    return good;
}

AnimInfoPair AnimInfoTable::Get(int32_t body) {
    if (body < 0 || body >= kBodyCount) return kDefaultPair;
    return g_animInfo[body];
}

namespace {
// The table holds defaults until the file is read.
struct AnimInfoInit {
    // Without this, Get would return 0, 0 for valid bodies until a load, as static storage starts
    // zeroed.
    AnimInfoInit() { AnimInfoTable::SetDefaults(); }
} g_animInfoInit;
}  // namespace
