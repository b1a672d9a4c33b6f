// What the journal text window and the tips window share: the paper scroll of gump art 2080
// with its top and bottom rods, the minimised look, the thumb, the minimise and resize buttons,
// the scroll column, the press handling (bring to front, double click restores the small form,
// a long press drags the window), and the resize that moves the children with the new size.
#pragma once
#include <cstdint>

#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CButtonGump;
class CThumbGump;

class CScrollPaperGump : public CGump {
public:
    static constexpr int32_t kScrollArt = 2080;
    static constexpr int32_t kTopRodArt = 2093;
    static constexpr int32_t kBottomRodArt = 2094;
    static constexpr int32_t kBottomRodPressedArt = 2095;
    static constexpr int32_t kThumbArt = 31;
    static constexpr int32_t kScrollUpArt = 2084;
    static constexpr int32_t kScrollDownArt = 2085;
    static constexpr int32_t kRuleArt = 2091;
    static constexpr int32_t kStartHeight = 300;
    // Lower than this no text area is left between the rods.
    static constexpr int32_t kLeastHeight = 160;

    ~CScrollPaperGump() override;

    // The text area (inclusive edges).
    int32_t AreaLeft() const { return areaLeft; }
    int32_t AreaTop() const { return areaTop; }
    int32_t AreaRight() const { return areaRight; }
    int32_t AreaBottom() const { return areaBottom; }
    int32_t WrapWidth() const { return areaRight - areaLeft + 1; }
    CThumbGump* Thumb() const;
    // The background save block (the window's size). Nothing draws into it or reads it back
    // yet, so it is allocated on first use only: a journal can be 640 by 2048 pixels, and an
    // unused block of that size on every open and resize is pure cost.
    uint16_t* BackgroundBlock();
    bool HasBackgroundBlock() const { return background != nullptr; }

    // Paints the paper and the text now. A window that changed is otherwise painted when it is
    // next drawn or hit, not at every change: one that changes many times between two frames (a
    // desktop load resizes the journal it opens; a burst of journal lines) is painted once, and
    // its paper block is made once.
    virtual void Redraw() = 0;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void Resize(int32_t width, int32_t height, int32_t mode) override;

    GumpPressRecord press;
    bool longPress = false;
    bool columnHeld = false;
    int32_t columnY = 0;
    int32_t repeatCounter = 0;

protected:
    // rightMargin: the text area's right edge is width - rightMargin (one less when that is even).
    CScrollPaperGump(int32_t x, int32_t y, int32_t rightMargin, int32_t minimizedArt, const char* backTag);

    // Builds the children every scroll window has (thumb, minimise and resize buttons and the two
    // scroll arrows with the given callbacks, which may be null).
    void AddCommonChildren(void (*scrollUp)(CGump*), void (*scrollDown)(CGump*));
    // The paper, the header rule pieces, then the caller draws its text.
    void DrawPaper(int32_t headerArt, int32_t headerX, int32_t headerY);
    void ComputeArea();
    // Children that move with the width and the height on a resize besides the default rule.
    virtual bool MovesWithBoth(const CGump*) const { return false; }
    // A click in the scroll column at window y.
    virtual void ColumnClick(int32_t y) = 0;
    virtual bool HasLines() const = 0;
    virtual void AfterResize() = 0;
    bool InColumn(int32_t x, int32_t y) const;
    // The caller drew on the paper block after DrawPaper (the text), so it is no longer all zero.
    void PaperDrawnOn() { paperBlank_ = false; }
    void PaintStale() override { Redraw(); }

    int32_t rightMargin = 55;
    int32_t areaLeft = 38;
    int32_t areaTop = 68;
    int32_t areaRight = 0;
    int32_t areaBottom = 0;
    const char* backgroundTag = "";
    GumpRef<CThumbGump> thumb;

private:
    uint16_t* background = nullptr;
    // Every pixel of the paper block (all it holds, not just the window's size) is still zero:
    // it was allocated zeroed and nothing has drawn on it since.
    bool paperBlank_ = false;
    // Pixels the paper block holds. A resize that fits keeps the block: a journal record on a
    // desktop load resizes the window, and a new block of up to 640 by 2048 pixels each time
    // is pure allocator churn. A resize that does not fit drops it; the next paint makes one of
    // the size the window has then.
    size_t paperCapacity_ = 0;
};

// Rod heights of the scroll art.
int32_t TopRodHeight();
int32_t BottomRodHeight();
