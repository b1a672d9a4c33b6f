// The resize outline: a white frame, two pixels thick, that follows the mouse while a window is
// being resized and hands the new size to the window when the button is released. The resize
// callbacks start one for their window with that window's limits.
#pragma once
#include <cstdint>

#include "gumps/gump.h"

class CDumbGump;

class CResizeGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Resize;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kEdge = 2;

    // Limits are raised to even widths; a maximum below the minimum is raised to the minimum.
    // The outline starts from the mouse's point inside the target so that its corner sits under
    // the pointer; it takes the mouse capture.
    CResizeGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t minWidth, int32_t minHeight,
                int32_t maxWidth, int32_t maxHeight, CGump* target, int32_t mode);
    ~CResizeGump() override;

    void SaveUnder(const ScreenRect& clip) override;
    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t, int32_t) override { return false; }
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t, int32_t) override {}
    bool IsClosable() override { return false; }

    // The size the outline shows now (what the target gets on release).
    int32_t CurrentWidth() const { return currentWidth; }
    int32_t CurrentHeight() const { return currentHeight; }
    int32_t MinWidth() const { return minWidth; }
    int32_t MinHeight() const { return minHeight; }
    int32_t MaxWidth() const { return maxWidth; }
    int32_t MaxHeight() const { return maxHeight; }
    CGump* Target() const { return target; }

    // The outline sized to (w, h), limited and with an even width.
    void SetCurrentSize(int32_t w, int32_t h);

private:
    void RefillEdges();

    GumpRef<CGump> target;
    int32_t mode = 0;
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    GumpRef<CDumbGump> edges[4] = {};
};

// Button callbacks that resize their window (the parent of the pressed button).
namespace ResizeCallbacks {
void OnResizeSkills(CGump* window);
void OnResizeTall(CGump* window);
void OnResizeBulletin(CGump* window);
void OnResizeGMChat(CGump* window);
void OnResizeMessenger(CGump* window);
void OnResizeChat(CGump* window);
void OnResizeChatText(CGump* window);
// The call escalation window: free in both directions from 200 by 150.
void OnResizeEscalate(CGump* window);
}  // namespace ResizeCallbacks
