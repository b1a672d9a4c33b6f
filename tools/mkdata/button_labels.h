// The words written into the button and tab art that carries its own label (the paperdoll's
// buttons, the options window's buttons and tabs, the macro page, the character list's New,
// the server list's sort buttons, the dialog's reply button, the title plates of the skill,
// journal, tips and notice windows). They are drawn last, over the faces the other art writers
// made, so each face keeps its writer and gains only its word.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mkdata/graphics_encode.h"

namespace mkdata {

struct ButtonLabel {
    std::vector<int32_t> arts;  // every look of the button: normal, pressed, hover
    std::string text;           // one or two lines, split at '\n'
};
// The labelled buttons and tabs of the install.
const std::vector<ButtonLabel>& ButtonLabelTable();

// WCAG contrast ratio of two 15-bit colours (1 to 21).
double ContrastRatio(uint16_t a, uint16_t b);

// Writes `text` centred into `face` in whichever of white and black reads best on it (the
// lower contrast over the pixels the words cover decides). False, and the face unchanged, when
// the words do not fit or the glyph source is missing.
bool DrawButtonLabel(Picture& face, const std::string& text);

// The options window's open tab (its selected face, 47 x 60): no word, a lined sheet in the
// middle of the tongue instead.
void MarkOpenTab(Picture& tab);

// Draws every label of the table into the faces present in `pictures`, and the sheet into the
// options window's selected tabs.
void AddButtonLabels(std::map<int32_t, Picture>& pictures);

}  // namespace mkdata
