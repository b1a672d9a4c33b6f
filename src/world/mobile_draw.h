// Drawing of mobiles and the player from their animation frames: the screen anchor, the
// bounds, the big-image pieces that keep tall sprites layered, the hue rules and the drawing
// order (shadow, mount, body, equipment in layer order), the pixel test that picking uses,
// and the seated figure that takes over all three while a character sits.
//
// The world object classes describe a mobile to this code as a MobileFigure: a plain
// snapshot of what the drawing reads (body, direction, position, movement and action state,
// hues, the worn items). That keeps the pixel work here and the object model there.
#pragma once

class CMobile;
#include <cstdint>
#include <vector>

#include "core/window_handle.h"
#include "graphics/screen_rect.h"

class CDrawItem;

// One worn item as the drawing sees it.
struct FigureItem {
    bool present = false;
    uint32_t serial = 0;
    uint16_t graphic = 0;  // the item's draw graphic; its tile data gives the animation id
    uint16_t hue = 0;      // the item's draw hue (0: none)
};

struct MobileFigure {
    static constexpr int32_t kLayers = 26;  // slots 0..25; layers 1..25 are drawn, 25 is the mount

    enum class Kind { Mobile, Player, Corpse };
    Kind kind = Kind::Mobile;
    uint32_t serial = 0;
    int32_t body = 0;       // draw graphic (a corpse: the dead body)
    int32_t direction = 0;  // 0..7 (a corpse: bit 7 is the fall variant)
    int32_t tileX = 0, tileY = 0, z = 0;
    int32_t columnKey = 0, rowKey = 0;
    int32_t drawZ = 0;
    // Mobile: the pixel offsets while walking (subtracted from the anchor). Player: the
    // walking offsets of the walk queue (added).
    int32_t offsetX = 0, offsetY = 0;
    int32_t frameCounter = 0;
    int32_t actionFrame = -1;  // -1: no action plays
    int32_t action = 0;        // the stored action; the selection rewrites it
    int32_t actionOffset = 0;  // its repeat counter
    bool running = false;
    bool moving = false;         // steps left to walk (the player: the walk queue holds steps)
    bool stepAnimating = false;  // within a step (the player: the frame within the step is not 0)
    bool idle = false;           // the idle flag of the mobile's movement state
    bool warMode = false;
    bool dead = false;
    bool hidden = false;
    bool inWorld = true;
    bool linked = true;  // in a draw cell
    uint16_t hue = 0;
    int32_t notoriety = 0;
    // Worn items by layer. The object model fills an empty slot of a mobile whose death was
    // announced with the item of the same layer from its corpse.
    FigureItem layers[kLayers];

    // The effects drawn on the mobile (the head of its chain) and its rectangle (view pixels)
    // they are centred on.
    WindowHandle effects;
    ScreenRect itemRect;

    // Written by the bounds: the stored anchor row and the body record's frame count.
    int32_t storedAnchorY = 0;
    int32_t bodyFrameCount = 0;
};

// ---- tables ----
// Notoriety level -> hue: 0, 89, 63, 946, 946, 144, 34, 53; levels 1..6 may be replaced from
// the highlight colour settings.
int32_t GetNotorietyHue(int32_t level);
// A linked mobile about to move: the light of every worn light source is marked dirty where it
// falls, and for the player the circle of transparency as well (it moves with the player).
void RefreshEquipmentLight(const CMobile* mobile);
void SetNotorietyHue(int32_t level, int32_t hue);
void ResetNotorietyHues();
// Mount item graphic -> mount body; any other graphic -> 200.
int32_t MountGraphicToBody(int32_t graphic);
struct MountRow {
    int32_t graphic, body, lift, width, height;
};
// The fixed row of a mount item graphic, or null.
const MountRow* FindMountRow(int32_t graphic);
// The mount box of a graphic (the row of 16045 for graphics without a row) around an anchor.
ScreenRect GetMountBounds(int32_t graphic, int32_t anchorX, int32_t anchorY);
// True for items whose tile data layer is 11 or 16 (hair and facial hair).
bool IsHairLayerItem(uint16_t graphic);
// Bodies drawn without a shadow: 21, 52, 95, 150, 151, 221.
bool HasShadow(int32_t body);

// Layer drawing orders (25 layers each, first drawn first) by direction.
enum class LayerOrder { A, B, C };
const uint8_t* GetLayerOrder(LayerOrder order, int32_t direction);
// Order A, or B while the item in layer 13 has animation id 921..925 and the order-B
// condition holds.
LayerOrder ChooseLayerOrder(const MobileFigure& figure);

// ---- standing figures ----
// The anchor in view pixels (mobile: columnKey x 22 - offset x + 1, stored anchor row -
// offset y; player: plus the walking offsets).
void GetFigureAnchor(const MobileFigure& figure, int32_t* x, int32_t* y);
// The item's rectangle in view pixels and the big-image cell offset.
ScreenRect ComputeFigureBounds(MobileFigure& figure, int32_t* bigImageCellOffset);
// The union rectangle of body, mount and equipment frames without the shadow margin and the
// one-pixel shift; nothing is written for bodies of 1000 and above.
bool ComputeFigureAnimBounds(MobileFigure& figure, ScreenRect* out);
enum class FigurePiece { Whole, BigImagePiece };
// Draws the figure clipped to `clip` (screen pixels).
void DrawFigure(MobileFigure& figure, const ScreenRect& clip, FigurePiece piece);
// True when view point (px, py) lies on the figure's body, mount or equipment frames.
bool FigureHitTest(MobileFigure& figure, int32_t px, int32_t py);

// Rows of the big-image pieces of a figure whose rectangle is `rect` and whose cell is
// (cellX, cellY): only for creature bodies, creature mounts and corpses.
struct BigImagePiece {
    int32_t cellX, cellY, top, bottom;
};
std::vector<BigImagePiece> ComputeBigImagePieces(const MobileFigure& figure, const ScreenRect& rect, int32_t cellX,
                                                 int32_t cellY);

// ---- seated figures (CMobile::DrawSeated draws one) ----
// CMobile::IsSeated for the figure in draw cell of `self`; sets the seated canvas's seat row
// and remembers the seat item.
bool IsFigureSeated(const MobileFigure& figure, const CDrawItem* self);
ScreenRect ComputeSeatedFigureBounds(MobileFigure& figure);
uint16_t SeatedFigurePixelAt(MobileFigure& figure, int32_t px, int32_t py);
