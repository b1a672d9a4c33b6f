/*
 * Draws a 30 by 30 picture for each entry of the weapon table and stores it, run-length encoded,
 * in the item art map under the tile's graphic number. The layer picks between two drawings, so
 * weapons of the same kind look alike.
 */
#include <algorithm>

#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/weapon_tiles.h"

namespace mkdata {

namespace {

// Packs clamped 5-bit channels and never returns 0: full black becomes 1.
uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    const uint16_t p = uint16_t((c(r) << 10) | (c(g) << 5) | c(b));
    return p ? p : 1;
}

// A diagonal blade or haft with a grip, lying on the ground.
Picture Weapon(bool axe) {
    Picture p(30, 30);
    for (int i = 2; i < 28; ++i) {
        const bool grip = i > 21;
        for (int w = 0; w < (axe ? 2 : 3); ++w) {
            const int x = i, y = 29 - i - w;
            if (y < 0) continue;
            p.at(x, y) = grip ? Rgb(12, 7, 3) : axe ? Rgb(14, 9, 4) : Rgb(24 - w * 3, 24 - w * 3, 26 - w * 3);
        }
    }
    // The axe head narrows from 8 pixels to 4 over ten rows.
    if (axe)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 8 - y / 2; ++x) p.at(20 + x, y + 1) = Rgb(20, 20, 22);
    else
        for (int k = -3; k <= 3; ++k) p.at(21 + k, 7 + k) = Rgb(28, 22, 6);  // the cross-guard
    return p;
}

}  // namespace

void AddWeaponArt(std::map<int32_t, std::vector<uint8_t>>& art) {
    // emplace keeps art already present under the same id.
    for (const WeaponTile& w : kWeaponTiles)
        art.emplace(gfx::kItemArtBase + w.graphic, EncodeRleArt(Weapon(w.layer == 2)));
}

}  // namespace mkdata
