// The menu bar across the top of the window in the world, the hover tooltip, and the steps of
// the per-frame gump drawing that keep them (CGumpManager::DrawAllGumps).
#pragma once
#include <cstdint>

#include "core/wide_string.h"
#include "gumps/gump.h"
#include "gumps/menubar_help_button.h"
#include "gumps/tooltip_gump.h"

class CToggleControlGump;

class CMenuBarGump : public CGump {
public:
    // The gump texts of the buttons' tooltips, one a button from the left.
    static constexpr int32_t kFirstTooltip = 100070;
    // The tooltip of the arrow that folds and unfolds the bar: its art is also the login
    // screens' back arrow, whose tooltips are their own.
    static constexpr int32_t kFoldTooltip = 100077;

    CMenuBarGump();
    ~CMenuBarGump() override;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;

    // The bar now on screen, or null.
    static CMenuBarGump* Current();

    GumpRef<CToggleControlGump> expand;
};

namespace gumpdraw {
// Creates, removes or raises the menu bar as the DisableMenubar option asks.
void KeepMenuBar();
// Makes the tooltip for the gump under the pointer once its text has rested long enough, or
// returns null.
CGump* MakeTooltip();
// Each frame: the tooltip of the text under the pointer stays a window in front of the others
// while the pointer rests there (placed beside the pointer again as it moves), and goes when
// the text changes, the pointer leaves or a button is pressed.
void KeepTooltip();
// The tooltip window on screen now, or null.
CTooltipGump* KeptTooltip();
// A tooltip window is going away.
void ForgetTooltip(const CTooltipGump* tip);
// Forget the tooltip tracking (manager shutdown).
void ResetTooltip();
// A mouse button went down: the tooltip goes, and comes back only once the pointer has left
// the gump it belongs to.
void DismissTooltip();
// The text of the tooltip the last frame showed; empty when it showed none.
const CWideString& ShownTooltipText();
}  // namespace gumpdraw
