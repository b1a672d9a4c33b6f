// Drawing of statics, items and corpses: which image, which hue and which span operation an
// object that is not a mobile is drawn with, and when it is not drawn at all.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"
#include "graphics/span_ops.h"

class CObj;
class CCorpse;
class RleImage;

// Graphics that are never drawn (1, 8600..8610, 8612, 8636).
bool IsNeverDrawnGraphic(uint16_t graphic);

// The span operation of a drawing mode (tile data flags 0x60008, bit 2 hued, 0x10 censored).
SpanOp SpanOpForMode(int32_t mode);

// How an object is drawn this frame: the hue number (0: none), the drawing mode and whether it
// is drawn at all.
struct ObjectLook {
    bool drawn = false;
    bool placeholder = false;  // no art image: the land-tile placeholder is drawn
    bool dim = false;
    int32_t hue = 0;
    int32_t spanHueIndex = -1;  // hue number - 1 (53 - ... for the highlight), -1 when unhued
    int32_t mode = 0;
    SpanOp op = nullptr;
    const RleImage* image = nullptr;  // the art drawn (null for the placeholder or when not drawn)
};
ObjectLook LookOf(const CObj* object);

// The whole drawing of a static or item (the body of CObj::Draw).
void DrawWorldObject(CObj* object, const ScreenRect& clip);
// The corpse drawing: nothing while its mobile still plays its death or for bodies of 1000
// and above.
void DrawCorpseObject(CCorpse* corpse, const ScreenRect& clip);

// The movable item the game area highlights under the pointer, by serial (0: none); the
// drawing shows it in hue 53. The game area writes it as the pointer moves, and it is the one
// record of that highlight, so whoever ends it (a pick-up, a war-mode request) ends what is drawn.
void SetGameAreaHighlight(uint32_t serial);
uint32_t GameAreaHighlightSerial();
// Forgets the game area's highlight and redraws the object it named (plain again).
void ClearGameAreaHighlight();
// The serial the player singled out (CPlayerMobile::HoverHighlightSerial), 0 for none or no player.
uint32_t PlayerHighlightedSerial();
// Ends the player's hover highlight: the object it named is redrawn (plain again) and both the
// serial and the gump that set it are cleared. Nothing happens without a player.
void ClearPlayerHighlight();
