// The ground in the draw lists: one draw item per map cell. A flat tile (CLandTile) draws its
// 44x44 land art; a stretched tile (CStretchedLandTile) draws two textured triangles between
// its four corner heights, lit per corner from the slope of the surrounding ground.
//
// Both come from type-stable pools (128 per block) and go back to them on Release.
#pragma once
#include <cstdint>

#include "world/draw_item.h"
#include "graphics/land_triangle_image.h"

class CLandTile : public CDrawItem {
public:
    static CLandTile* Create();  // from the pool

    void Init(uint16_t graphic, int16_t x, int16_t y, int16_t z);

    void Release() override;
    void Draw(const ScreenRect& clip) override;
    void ComputeBounds() override;
    void AddToDrawList() override;  // drawKey z - 1
    bool IsLand() const override { return true; }
    // Below the land the ground over the player's head is not drawn: hidden while the
    // below-land cut-off is on and the tile lies above its height.
    bool IsHidden() const override;

    uint16_t graphic = 0;
};

// Where the stretched tiles read the corner heights of the ground around them: the map
// manager's, or ground served from memory (the renderer's tests and benchmarks, as with
// SetDataItemSource). Corners: top (x, y), right (x + 1, y), bottom (x + 1, y + 1), left (x, y + 1).
using GroundHeightSource = void (*)(int32_t x, int32_t y, int8_t z[4]);
void SetGroundHeightSource(GroundHeightSource source);  // null: the map manager
void GetGroundCornerHeights(int32_t x, int32_t y, int8_t z[4]);

class CStretchedLandTile : public CDrawItem {
public:
    static CStretchedLandTile* Create();  // from the pool

    // Corner z: top (own cell), right (x + 1, y), bottom (x + 1, y + 1), left (x, y + 1).
    // Computes the turned-away flag, the corner lights (from the corner heights of the 3 x 3
    // cells around, through MapManager::GetTileCornerHeights) and the triangles.
    void Init(uint16_t graphic, int16_t x, int16_t y, int16_t z, const int8_t cornerZ[4]);

    void Release() override;
    void Draw(const ScreenRect& clip) override;
    void ComputeBounds() override;
    void AddToDrawList() override;  // drawKey GetTopZ() - 1
    bool IsLand() const override { return true; }
    bool IsStretchedLand() const override { return true; }
    // Hidden while the below-land cut-off is on and both marked corners lie above its height
    // (with one of them below, the triangle under the cut-off is still drawn).
    bool IsHidden() const override;
    // The average (rounded down) of top and bottom when |right - left| >= |top - bottom|,
    // else of right and left.
    int32_t GetTopZ() const override;
    int32_t GetLowZ() const override;
    // Even direction d: the average of the corners d / 2 and d / 2 + 1 (the edge's midpoint);
    // odd direction d: corner (d - 1) / 2 + 1 (the corner the direction points at).
    int32_t GetEdgeZ(int32_t direction) const override;

    // The members a frame reads come first and together (a few cache lines after the draw
    // item's own, which the world's walk fetches ahead); those only the picture's making and
    // the below-land cut-off read come last.
    uint16_t graphic = 0;
    int8_t cornerZ[4] = {};

private:
    bool inputsKept_ = false;

public:
    int32_t turnedAway = 0;       // bottom at least 11 above top: never drawn
    int32_t cornerLight[4] = {};  // 0..15: top, right, bottom, left

    // Times the tile's picture was made (tests).
    int32_t PictureBuilds() const { return image_.Builds(); }

private:
    // What the kept picture was last drawn from besides the triangles Init chose: a frame
    // that finds the same draws the picture without building its inputs again.
    struct PictureInputs {
        const uint16_t* texture = nullptr;
        uint32_t generation = 0;
        int32_t sizeFlag = 0;
        bool grey = false;
        bool cutoff = false;  // the below-land cut-off was on
        uint8_t drawn = 3;
        int8_t cornerZ[4] = {};
        int32_t cornerLight[4] = {};
        bool operator==(const PictureInputs&) const = default;
    };
    PictureInputs inputs_;
    LandTriangleImage image_;  // the filled triangles, copied each frame

public:
    int32_t firstTriangle[3] = {};  // corner indices (0 top, 1 right, 2 bottom, 3 left)
    int32_t secondTriangle[3] = {};
    int32_t firstMarkedCorner = 0;  // highest corner of each triangle
    int32_t secondMarkedCorner = 0;
};

// Held by a walk that draws many ground tiles in one go: the tiles' grey colouring (a dead
// player; with the out-of-range colouring on, the tiles beyond the player's view range) is
// worked out once for the walk instead of once per tile. Nothing the walk draws may change
// the player, the options or the map's centre meanwhile.
class GroundWalkScope {
public:
    GroundWalkScope();
    ~GroundWalkScope();
    GroundWalkScope(const GroundWalkScope&) = delete;
    GroundWalkScope& operator=(const GroundWalkScope&) = delete;
};

// True when |z1 - z3| >= |z0 - z2| (split along the top-bottom diagonal).
bool IsSteepLine(const int8_t z[4]);

// The light value (0..15) of a corner with the given unit normal (length 256).
int32_t CornerLightOfNormal(int32_t nx, int32_t ny, int32_t nz);

// Texture files: the index "texidx.mul" (4096 entries, extra word 0 for 64 x 64 texels and 1
// for 128 x 128) and the data "texmaps.mul".
namespace TextureFiles {
constexpr int32_t kIndex = 9;
constexpr int32_t kData = 10;
constexpr int32_t kCount = 4096;
}  // namespace TextureFiles

// The validated texture `textureId` with its size flag, or null (missing, out of range, or a
// record shorter than its size flag asks; reported once per id).
const uint16_t* GetTexture(int32_t textureId, int32_t* sizeFlag);

// The land graphic of a land tile of either class; -1 for anything else.
int32_t LandGraphicOf(const CDrawItem* item);

// Live tiles of each pool (tests).
int32_t LiveLandTiles();
int32_t LiveStretchedLandTiles();
