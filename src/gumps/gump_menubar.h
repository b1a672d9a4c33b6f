// The menu bar across the top of the window in the world, the hover tooltip, and the steps of
// the per-frame gump drawing that keep them (CGumpManager::DrawAllGumps).
#pragma once
#include <cstdint>

#include "core/wide_string.h"
#include "gumps/gump.h"

class CTextButtonGump;
class CToggleControlGump;

class CMenuBarGump : public CGump {
public:
    CMenuBarGump();
    ~CMenuBarGump() override;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;

    // The bar now on screen, or null.
    static CMenuBarGump* Current();

    CToggleControlGump* expand = nullptr;
};

// The menu bar's "< ? >" button, which the context help makes flash; null without a bar.
extern CTextButtonGump* MenuBarHelpButton;

// FIXME: the tooltip window of the character windows; this one shows the text on a plain dark
// box and lives only inside one drawing pass.
class CTooltipGump : public CGump {
public:
    CTooltipGump(int32_t x, int32_t y, const CWideString& text);
    bool IsTooltipGump() override { return true; }
    bool IsClosable() override { return false; }
};

namespace gumpdraw {
// Creates, removes or raises the menu bar as the DisableMenubar option asks.
void KeepMenuBar();
// Makes the tooltip for the gump under the pointer once its text has rested long enough, or
// returns null.
CGump* MakeTooltip();
// Forget the tooltip tracking (manager shutdown).
void ResetTooltip();
}  // namespace gumpdraw
