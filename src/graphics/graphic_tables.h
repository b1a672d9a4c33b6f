// The screen service's tables: layout screen size, the isometric projection, the palette of
// "palette.mul", the grey table and the walking/running frame counts of "animinfo.mul".
#pragma once
#include <cstddef>
#include <cstdint>

namespace GraphicManager {

int32_t GetScreenWidth();
int32_t GetScreenHeight();
int32_t GetScreenCenterX();
int32_t GetScreenCenterY();
// 800 x 600 only for exactly (800, 600); every other pair gives 640 x 480. (Re-making the
// back buffer for the new size is the display code's part.)
void SetLayoutSize(int32_t width, int32_t height);

// The projection needs the current facet's map width and the view scroll position; the map
// and movement code keep them here.
void SetProjection(int32_t mapWidth, int32_t scrollX, int32_t scrollY);
// screen x = (map width + x - y) * 22 - scroll x; screen y = (x + y) * 22 - scroll y + 20.
void TileToScreen(int32_t tileX, int32_t tileY, int32_t* screenX, int32_t* screenY);
// The values SetProjection keeps (the draw lists and the world classes read them).
int32_t GetMapWidth();
int32_t GetViewScrollX();
int32_t GetViewScrollY();

// Palette: 256 red, green, blue triples (zero until loaded).
const uint8_t* Palette();
// Reads the 768 palette bytes; shorter data fills what it holds. Returns false when short.
bool LoadPaletteFromBytes(const uint8_t* data, size_t size);

}  // namespace GraphicManager

// Grey equivalent of every 15-bit colour (entry 0 is 0).
extern const uint16_t* const GreyTable;
// The colour remap of the pointer images drawn away from the first facet: every 15-bit colour
// to a warm gold of the same brightness, so the pointer itself tells the player which side of
// the world they walk. Entry 0 is 0; every other entry is a visible (non-zero) colour.
extern const uint16_t* const ColourRemapTable;

struct AnimInfoPair {
    int8_t walkFrames;
    int8_t runFrames;
};

class AnimInfoTable {
public:
    static constexpr int32_t kBodyCount = 1000;
    // Every pair 4, 2.
    static void SetDefaults();
    // Reads 1000 pairs; a pair with a zero byte becomes 4, 2. Returns false when any pair
    // was bad or the data was short (short data keeps defaults for the missing pairs).
    static bool LoadFromBytes(const uint8_t* data, size_t size);
    // Pair of body id; ids outside 0..999 give the default 4, 2.
    static AnimInfoPair Get(int32_t body);
};
