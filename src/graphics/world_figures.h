// The world object classes seen by the mobile drawing and by picking: a mobile, the player or
// a corpse as a MobileFigure, and any object's graphic, image and drawing mode as pick info.
#pragma once

#include "graphics/mobile_draw.h"
#include "graphics/pending_services.h"

class CDrawItem;

// False for items that are neither a mobile nor a corpse.
bool FigureOfWorldObject(const CDrawItem* item, MobileFigure* figure);
// False for items that are not world objects.
bool PickInfoOfWorldObject(const CDrawItem* item, pendingsvc::ObjectPickInfo* info);
