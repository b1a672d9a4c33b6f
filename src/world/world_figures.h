// The world object classes seen by the mobile drawing and by picking: a mobile, the player or
// a corpse as a MobileFigure, and any object's graphic, image and drawing mode as pick info.
#pragma once

#include "world/mobile_draw.h"

class CDrawItem;

// What picking needs of a world object that is not a mobile.
struct ObjectPickInfo {
    int32_t graphic = 0;      // the object's graphic (not the draw graphic)
    int32_t artGraphic = -1;  // the image it draws (draw graphic + increment, pile art); -1: none
    uint32_t drawModeBits = 0;
    bool drawnDoubled = false;
    bool isCorpse = false;
};

// False for items that are neither a mobile nor a corpse.
bool FigureOfWorldObject(const CDrawItem* item, MobileFigure* figure);
// False for items that are not world objects.
bool PickInfoOfWorldObject(const CDrawItem* item, ObjectPickInfo* info);
