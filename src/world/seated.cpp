/*
 * Finds seats by graphic, composes a figure's frames into one shared canvas and shows that canvas
 * through a precomputed warp. The seat table, its sorted keys and the warp are built once during
 * static initialisation, and the table must be defined before the keys that read it. For each
 * figure the seat row, facing, mirror flag and position have to be set and the canvas cleared
 * before frames are composed. Draw and PixelAt then read the same warp and seat offset, so picking
 * agrees with what is shown.
 */
#include "world/seated.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "world/anim_select.h"
#include "graphics/graphic_tables.h"
#include "graphics/hue_manager.h"
#include "graphics/le_bytes.h"
#include "graphics/skip_draw_handler.h"

namespace {

// Several graphics that share one set of seat values; BuildSeatTable flattens each group into one
// row per graphic.
struct SeatGroup {
    std::vector<uint32_t> graphics;
    uint32_t bits;
    int32_t offset24;
    int32_t offset06;
    uint32_t back;
};

std::vector<SeatRow> BuildSeatTable() {
    // The second number combines facing bits: 5 allows facings 0 and 4, 10 allows 2 and 6, and 26
    // is 0x10 + 8 + 2, facings 2 and 6 for an idle mobile only. Row indexes follow this order.
    const SeatGroup groups[] = {
        {{2862}, 4, 6, 6, 0},
        {{2863}, 2, 6, 6, 0},
        {{2894, 2898}, 2, 0, 0, 0},
        {{2895, 2899}, 4, 0, 0, 0},
        {{2902}, 2, 4, 4, 0},
        {{2903}, 4, 4, 4, 0},
        {{2906}, 2, 8, 8, 0},
        {{2907}, 4, 8, 8, 0},
        {{4632}, 4, 4, 4, 0},
        {{4633}, 2, 4, 4, 0},
        {{2896, 2900}, 1, 0, 0, 1},
        {{2897, 2901}, 8, 0, 0, 1},
        {{2904, 2909}, 8, 0, 8, 1},
        {{2905, 2908}, 1, 0, 8, 1},
        {{4634}, 1, 0, 8, 3},
        {{4635}, 8, 0, 8, 3},
        {{2866}, 4, 0, 0, 0},
        {{2867, 5415}, 2, 0, 0, 0},
        {{1113, 1115, 2861, 15871}, 5, 2, 2, 0},
        {{1114, 1116, 2860, 15872}, 10, 2, 2, 0},
        {{2911, 2912, 2913}, 10, 3, 14, 0},
        {{2914, 2915, 2916}, 10, 3, 10, 0},
        {{2917, 2918, 2919, 2920, 2921, 2922}, 5, 3, 10, 0},
        {{2961, 2962}, 4, 6, 6, 0},
        {{2963, 2964}, 2, 6, 6, 0},
        {{7623, 7624, 7625, 7629, 7630, 7631, 7634}, 10, 3, 10, 0},
        {{7626, 7627, 7628, 7632, 7633}, 5, 3, 10, 0},
        {{4604}, 15, 2, 7, 0},
        {{2602}, 15, -4, -4, 0},
        {{2603}, 15, -8, -8, 0},
        {{3315, 3316}, 26, 2, 8, 0},
        {{3318, 3319}, 21, 2, 8, 0},
        {{6001, 6006, 6009}, 31, 0, 0, 0},
    };
    std::vector<SeatRow> rows;
    for (const SeatGroup& g : groups)
        for (uint32_t graphic : g.graphics) rows.push_back(SeatRow{graphic, g.bits, g.offset24, g.offset06, g.back});
    // The zero graphic ends the table for readers that walk it, and the index checks below leave
    // this row out by comparing with size() - 1.
    rows.push_back(SeatRow{0, 0, 0, 0, 0});
    return rows;
}

// Must stay above g_seatKeys: objects in one source file are initialised in the order they are
// defined.
const std::vector<SeatRow> g_seatTable = BuildSeatTable();

// The seat test runs for every standing figure drawn over an item: the table's graphics,
// sorted (the first row of a graphic kept where two rows share one), are searched instead of
// the table walked.
struct SeatKey {
    // Pairs a graphic with its row in the unsorted table, so sorting the keys leaves row indexes
    // valid.
    uint32_t graphic;
    int32_t row;
};
std::vector<SeatKey> BuildSeatKeys() {
    std::vector<SeatKey> keys;
    for (size_t i = 0; g_seatTable[i].graphic != 0; ++i)
        keys.push_back(SeatKey{g_seatTable[i].graphic, static_cast<int32_t>(i)});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const SeatKey& a, const SeatKey& b) { return a.graphic < b.graphic; });
    return keys;
}
const std::vector<SeatKey> g_seatKeys = BuildSeatKeys();

// Four warp tables (facings 0, 2, 4, 6), built before the program's entry.
struct WarpTables {
    int32_t entry[4][SeatedCanvas::kHeight][SeatedCanvas::kWidth];
};

// Rounds toward minus infinity for a positive b, where plain division rounds toward zero: -3 by 2
// gives -2, not -1.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Each entry answers which canvas pixel to show at an output position, so a source offset of r -
// 12 moves the picture down by 12 rows.
std::vector<WarpTables> BuildWarp() {
    std::vector<WarpTables> w(1);
    for (int f = 0; f < 4; ++f)
        for (int r = 0; r < SeatedCanvas::kHeight; ++r)
            for (int c = 0; c < SeatedCanvas::kWidth; ++c) {
                int32_t sc = c, sr = r;
                const int32_t t = r - 56;
                switch (f) {
                // Facing 0 moves the whole figure 26 rows down and 3 columns right; facing 6 below
                // moves it as far down but 3 columns left.
                case 0:
                    sc = c - 3;
                    sr = r - 26;
                    break;
                case 3:
                    sc = c + 3;
                    sr = r - 26;
                    break;
                default: {
                    // Slots 1 and 2 (facings 2 and 4) bend in opposite directions. Rows 56..71
                    // lean one column every two rows and skip some source rows: at row 60, t is 4,
                    // so the source row is 44 + 4 + 1 = 49 and the column shifts by 2. From row 72
                    // the shift stays at 8.
                    const int32_t sign = f == 1 ? -1 : 1;
                    if (r < 56)
                        sc = c, sr = r - 12;
                    else if (r < 72)
                        sc = c + sign * FloorDiv(t, 2), sr = 44 + t + FloorDiv(t, 4);
                    else
                        sc = c + sign * 8, sr = r - 8;
                    break;
                }
                }
                // Output rows whose source lies above the canvas all read index 0, the top-left
                // pixel. Columns past the sides are clamped and repeat the edge column.
                int32_t index = 0;
                if (sr >= 0) {
                    if (sr > 127) sr = 127;
                    if (sc < 0) sc = 0;
                    if (sc > 63) sc = 63;
                    index = sr * SeatedCanvas::kWidth + sc;
                }
                w[0].entry[f][r][c] = index;
            }
    return w;
}

const std::vector<WarpTables> g_warp = BuildWarp();

// Turns facings 0, 2, 4, 6 into slots 0..3; the mask drops the low bit, so an odd facing uses the
// slot of the even one below it.
int32_t FacingSlot(int32_t facing) { return (facing & 6) >> 1; }

// With no current seat row the figure is not moved. Draw and PixelAt both call this, which keeps
// their placement equal.
int32_t SeatOffsetFor(int32_t facing) {
    const int32_t row = SeatedCanvas::seatRow;
    if (row < 0 || row >= static_cast<int32_t>(g_seatTable.size()) - 1) return 0;
    const SeatRow& s = g_seatTable[static_cast<size_t>(row)];
    return (facing == 2 || facing == 4) ? s.offset24 : s.offset06;
}

}  // namespace

const SeatRow* SeatTable() { return g_seatTable.data(); }

int32_t FindSeatRow(uint32_t graphic) {
    // Most graphics are not seats, and those outside the lowest and highest key are turned away
    // before the binary search.
    if (graphic == 0 || g_seatKeys.empty() || graphic < g_seatKeys.front().graphic ||
        graphic > g_seatKeys.back().graphic)
        return -1;
    const auto at = std::lower_bound(g_seatKeys.begin(), g_seatKeys.end(), graphic,
                                     [](const SeatKey& k, uint32_t g) { return k.graphic < g; });
    return at != g_seatKeys.end() && at->graphic == graphic ? at->row : -1;
}

// No seat is selected while this is -1; the seat offset is then 0 and no facing bit is set.
int32_t SeatedCanvas::seatRow = -1;
ScreenRect SeatedCanvas::clip;
uint16_t SeatedCanvas::canvas[kHeight][kWidth];
int32_t SeatedCanvas::canvasLeft = 0;
int32_t SeatedCanvas::canvasTop = 0;
int32_t SeatedCanvas::mirrored = 0;
int32_t SeatedCanvas::facing = 0;

int32_t SeatedCanvas::WarpEntry(int32_t f, int32_t row, int32_t column) {
    if (row < 0 || row >= kHeight || column < 0 || column >= kWidth) return 0;
    return g_warp[0].entry[FacingSlot(f)][row][column];
}

// Direction 3 on a row with bits 4 tries 3, which is odd and so refused, then 4, whose bit 1 << 2
// is set, and returns 4. The seven tries leave d + 4 as the one direction untested, which is what
// the last line returns.
int32_t SeatedCanvas::FindSeatFacing(int32_t direction) {
    const int32_t d = direction & 7;
    uint32_t bits = 0;
    if (seatRow >= 0 && seatRow < static_cast<int32_t>(g_seatTable.size()) - 1)
        bits = g_seatTable[static_cast<size_t>(seatRow)].facingBits;
    static constexpr int32_t kTries[7] = {0, 1, -1, 2, -2, 3, -3};
    for (int32_t step : kTries) {
        const int32_t f = (d + step + 8) & 7;
        if ((f & 1) == 0 && (bits & (1u << (f >> 1)))) return f;
    }
    return (d + 4) & 7;
}

// Frames write only their own pixels, so without this call parts of the previous figure would show
// through.
void SeatedCanvas::Clear() { std::memset(canvas, 0, sizeof(canvas)); }

void SeatedCanvas::ComposeFrame(uint16_t hueWord, const uint16_t* palette, const AnimFrame& frame) {
    if (!frame.Valid() || !palette) return;
    const int32_t hueNumber = hueWord & 0x3FFF;
    const HueEntry* hue = nullptr;
    if (hueNumber != 0) {
        // Hue words 0x0021 and 0x8021 both select record 32, but the second recolours only greys.
        // Without bit 0x8000 the whole word counts, so 0x4005 becomes 16388, past the limit, and
        // falls back to record 0.
        const int32_t record = (hueWord & 0x8000) ? hueNumber - 1 : int32_t(hueWord) - 1;
        hue = &HueManager::GetEntry(record < 3000 ? record : 0);
    }
    const bool partial = (hueWord & 0x8000) != 0;
    // A run is a 4-byte header followed by `length` palette indexes; p is moved to the next run
    // before any row is skipped.
    for (const uint8_t* p = frame.runs;;) {
        const uint32_t header = qxgfx::LoadU32(p);
        if (header == kAnimRunEnd) break;
        const AnimRun run = DecodeAnimRun(header);
        const uint8_t* bytes = p + 4;
        p = bytes + run.length;
        const int32_t row = run.rowOffset + kAnchorRow;
        // Stopping here relies on runs being stored from top to bottom, since one row below the
        // canvas ends the whole frame.
        if (row >= kHeight) break;
        if (row < 0) continue;
        for (int32_t i = 0; i < run.length; ++i) {
            int32_t col;
            uint8_t index;
            // Mirrored and plain columns for the same byte add up to 63: with column offset 0 the
            // first byte goes to 31 or to 32.
            if (mirrored) {
                // Written from the run's last byte to its first, flipped about the anchor.
                col = 31 - run.colOffset - i;
                index = bytes[i];
                if (col < 0) break;  // further bytes lie further left
                if (col >= kWidth) continue;
            } else {
                col = run.colOffset + kAnchorColumn + i;
                index = bytes[i];
                if (col >= kWidth) break;
                if (col < 0) continue;
            }
            uint16_t c = palette[index];
            if (hue) {
                const uint16_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
                if (!partial || (r == g && g == b)) c = hue->colors[r];
            }
            // Frames composed later overwrite earlier ones, so equipment must follow the body it
            // covers. A colour of 0 counts as empty when the canvas is read.
            canvas[row][col] = c;
        }
    }
}

void SeatedCanvas::Draw() {
    uint16_t* pixels = nullptr;
    int32_t pitch = 0, height = 0;
    GetBlitTarget(&pixels, &pitch, &height);
    if (!pixels || pitch <= 0) return;
    // The pitch is counted in pixels and also serves as the right limit. A height of 0 or less
    // sets no lower limit of its own, leaving only the clip.
    const ScreenRect c = clip.Intersect(ScreenRect{0, 0, pitch, height > 0 ? height : INT_MAX});
    if (c.IsEmpty()) return;
    const int32_t top = canvasTop + SeatOffsetFor(facing);
    const int32_t slot = FacingSlot(facing);
    const uint16_t* flat = &canvas[0][0];
    for (int32_t r = 0; r < kHeight; ++r) {
        const int32_t sy = top + r;
        if (sy < c.top || sy >= c.bottom) continue;
        uint16_t* row = pixels + static_cast<intptr_t>(sy) * pitch;
        for (int32_t col = 0; col < kWidth; ++col) {
            const int32_t sx = canvasLeft + col;
            if (sx < c.left || sx >= c.right) continue;
            const uint16_t v = flat[g_warp[0].entry[slot][r][col]];
            if (v) row[sx] = v;
        }
    }
}

uint16_t SeatedCanvas::PixelAt(int32_t x, int32_t y) {
    // Removing the scroll gives screen pixels, the units of canvasLeft and canvasTop: with x 1310,
    // scroll 1000 and canvasLeft 300 the column is 10. The clip is not consulted.
    const int32_t px = x - GraphicManager::GetViewScrollX();
    const int32_t py = y - GraphicManager::GetViewScrollY();
    const int32_t col = px - canvasLeft;
    const int32_t row = py - (canvasTop + SeatOffsetFor(facing));
    if (col < 0 || col >= kWidth || row < 0 || row >= kHeight) return 0;
    return (&canvas[0][0])[g_warp[0].entry[FacingSlot(facing)][row][col]];
}

SeatedRecord GetSeatedAnimRecord(int32_t body, int32_t seatFacing) {
    SeatedRecord out;
    const RemappedBody rb = RemapAnimBody(body, BodyRemapTable::Body);
    out.fileSet = rb.fileSet;
    const int32_t stored = AnimDirectionIndex(seatFacing);
    // A body has 175 records, five to an action, so action 4 starts at 20 and action 25 at 125.
    // For record body 400 this gives 70000 - 34980 = 35020, and the other branch 35125, each plus
    // the stored direction.
    if (seatFacing == 2 || seatFacing == 4)
        out.record = rb.recordBody * 175 - 34980 + stored;
    else
        out.record = rb.recordBody * 175 - 34875 + stored;
    out.frame = 0;
    return out;
}
