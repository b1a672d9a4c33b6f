/*
 * Builds the modal question box: the message is drawn once into the frame, then the two buttons
 * are added as children and the event is posted. The button callbacks do all later work.
 */
#include "gumps/yes_no_gump.h"

#include <algorithm>

#include "core/hive_events.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/text_align.h"
#include "gumps/gump_event_value.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"

namespace {

CButtonGump* PushButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                        ButtonCallback action) {
    auto* b = new CButtonGump(x, y, parent, kPushButton, 0, action, normal, pressed, false);
    b->hoverArt = hover;
    CGumpManager::AddGump(b, parent, 0);
    return b;
}

}  // namespace

CYesNoGump::CYesNoGump(const char* message, ButtonCallback yesAction, ButtonCallback noAction)
    : CModalBoxGump("YesNo gump", "framedata for CYesNoGump"), message(message ? message : "") {
    // Without a frame the message is not drawn, but the buttons are still made, so the box can be
    // answered.
    if (uint16_t* block = Frame()) {
        const ScreenRect textClip{33, 30, 148, 63};
        FontManager::DrawstringBuf(33, 30, 1, 902, message ? message : "", 115, block + 2, width, textClip, 0, 0,
                                   TextAlign::Left);
    }
    yesButton = PushButton(this, 100, 75, 2074, 2075, 2076, yesAction);
    noButton = PushButton(this, 37, 75, 2071, 2072, 2073, noAction);
    // The parameter hides the member of the same name, so null has to be tested again here.
    HiveEvents::Server()->PostEvent(26, "is", HiveEvents::GumpValue(this), message ? message : "");
}

// The whole rectangle counts, whatever is drawn there; px = width is already outside.
bool CYesNoGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }
