// The names written into the status sheet (10860) and the small bars (2051, 2055, 2052) beside
// the numbers and bars the client draws there. The sheet's columns are narrow, so the names are
// set in a small letter of their own (capitals seven rows high), which fits "Mana" into the
// twenty pixels left of a pair of numbers.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mkdata/graphics_encode.h"

namespace mkdata {

struct StatusLabel {
    int32_t art;
    std::string text;
    // The room the name may take, [left, right) x [top, bottom) in art pixels: the name stands
    // at its right end (next to what it names), a blank column short of it, with the
    // descenders' two rows at its foot.
    int32_t left, top, right, bottom;
};

// Where a name's letters lie, [left, right) x [top, bottom), the capitals' rows only
// (descenders reach two rows further).
struct LabelInk {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Every name of the four arts.
const std::vector<StatusLabel>& StatusLabelTable();

// The width of `text` in the small letter; -1 when a character has no glyph.
int32_t SmallTextWidth(const std::string& text);
// The small letter's capital height and the rows its descenders add below them.
inline constexpr int32_t kSmallCapRows = 7;
inline constexpr int32_t kSmallDescenderRows = 2;

// Where the label's letters go in its room; false when they do not fit.
bool PlaceStatusLabel(const StatusLabel& label, LabelInk& ink);

// Writes the label into the picture in whichever of black and white reads best on it; false,
// and the picture unchanged, when it does not fit.
bool DrawStatusLabel(Picture& art, const StatusLabel& label);

// Writes every label of the table into the arts present in `pictures`.
void AddStatusLabels(std::map<int32_t, Picture>& pictures);

}  // namespace mkdata
