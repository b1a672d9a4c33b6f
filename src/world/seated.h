// Seated figures: a human character standing still on a seat is drawn seated. The figure is
// composed from its frame of a fixed action and its equipment frames into a 64 x 128
// canvas, and the canvas is drawn through a warp table that lowers the upper body and, for
// the two facings toward the viewer, bends the legs forward.
//
// One module-wide canvas serves every seated figure: they are drawn (and picked) one at a
// time on the main thread, each rebuilding the canvas first.
#pragma once
#include <cstdint>

#include "graphics/anim_frames.h"
#include "graphics/screen_rect.h"

// A row of the seat table. Facing bits: 1 facing 0, 2 facing 2, 4 facing 4, 8 facing 6;
// 0x10: only an idle mobile sits here. The offsets move the drawn figure down (negative:
// up); a non-zero back margin makes the seat redraw its own art over a figure facing 0 or 6.
struct SeatRow {
    uint32_t graphic;
    uint32_t facingBits;
    int32_t offset24;  // facings 2 and 4
    int32_t offset06;  // facings 0 and 6
    uint32_t backMargin;
};
constexpr uint32_t kSeatIdleOnly = 0x10;

// The table, ended by a row whose graphic is 0.
const SeatRow* SeatTable();
// Row index of a seat graphic, or -1.
int32_t FindSeatRow(uint32_t graphic);

class SeatedCanvas {
public:
    static constexpr int32_t kWidth = 64;
    static constexpr int32_t kHeight = 128;
    static constexpr int32_t kAnchorColumn = 32;
    static constexpr int32_t kAnchorRow = 80;

    // The seat row the last seated test found (the draw and pick steps use it).
    static int32_t seatRow;
    static ScreenRect clip;
    static uint16_t canvas[kHeight][kWidth];  // 0: empty
    static int32_t canvasLeft;                // screen pixels
    static int32_t canvasTop;
    static int32_t mirrored;
    static int32_t facing;  // 0, 2, 4 or 6

    // Warp entry (r, c) of a facing (0, 2, 4 or 6): the canvas index row * 64 + column that
    // shows at output row r, column c.
    static int32_t WarpEntry(int32_t facing, int32_t row, int32_t column);

    // The seat facing for a mobile facing `direction` on the current seat row: direction,
    // then d + 1, d - 1, d + 2, d - 2, d + 3, d - 3 (modulo 8), the first the row allows;
    // d + 4 when none does.
    static int32_t FindSeatFacing(int32_t direction);
    static void Clear();
    // Composes one frame into the canvas (anchor at column 32, row 80), flipped when the
    // mirrored flag is set. Hue word h: h & 0x3fff = 0 keeps the colours; bit 0x8000 hues
    // only grey colours; otherwise every colour takes ramp entry (red channel) of hue h - 1
    // (a hue record of 3000 or more is record 0).
    static void ComposeFrame(uint16_t hueWord, const uint16_t* palette, const AnimFrame& frame);
    // Draws the canvas through the facing's warp table at (canvasLeft, canvasTop + the seat
    // row's offset for the facing), inside `clip` and the blit target.
    static void Draw();
    // The canvas pixel at view point (x, y) (0 when none), with the same placement as Draw.
    static uint16_t PixelAt(int32_t x, int32_t y);
};

// The seated record of a body (or an equipment animation id) for a seat facing: the body goes
// through the body remap and the file-set choice once; facings 2 and 4 use the standing
// action 4, facings 0 and 6 the mounted idle action 25; frame 0.
struct SeatedRecord {
    int32_t fileSet = 0;
    int32_t record = 0;
    int32_t frame = 0;
};
SeatedRecord GetSeatedAnimRecord(int32_t body, int32_t seatFacing);
