// Controls that choose or scroll: the drop-down list of a select-mode input control (on a
// paper scroll or on a 9-piece frame) and the vertical scroll bar of the options window.
#pragma once
#include <cstdint>

#include "gumps/gump.h"

class CInputControlGump;
class CButtonGump;
class CThumbGump;

class CListBoxControlGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::ListBoxControl;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kMaxEntries = 100;
    static constexpr int32_t kNameBytes = 41;
    static constexpr int32_t kRowHeight = 14;

    CListBoxControlGump(int32_t x, int32_t y, int32_t art, int32_t, int32_t, uint16_t font, uint16_t hue,
                        uint8_t visibleRows);
    ~CListBoxControlGump() override;

    // Names longer than 40 characters are cut.
    void AddEntry(int32_t id, const char* name);
    // -1 repaints the whole face, an entry index that entry's row.
    virtual void Redraw(int32_t index);
    void Scroll(int32_t direction);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;

    GumpRef<CInputControlGump> target;
    bool scrolling = false;
    int32_t count = 0;
    int32_t hovered = -1;
    int32_t visibleRows = 0;
    int32_t firstShown = 0;
    int32_t ids[kMaxEntries] = {};
    char names[kMaxEntries][kNameBytes] = {};
    uint16_t font = 0;
    uint16_t hue = 0;

protected:
    enum class AutomationEvent { Post, None };
    CListBoxControlGump(int32_t x, int32_t y, int32_t art, uint16_t font, uint16_t hue, uint8_t visibleRows,
                        AutomationEvent event);
    // Writes the entry into the target control, tells its parent and deletes the list.
    void Choose(bool skipWhenSame);
    void SetHovered(int32_t entry);
    bool EnsureBlock();

private:
    struct TextArea {
        int32_t left, right, top, bottom;
    };
    TextArea Area() const;
    void DrawRowText(uint16_t* block, int32_t entry, const TextArea& a);
    void DrawArrows(uint16_t* block, const TextArea& a);
};

class CFramedListBoxControlGump : public CListBoxControlGump {
public:
    CFramedListBoxControlGump(int32_t x, int32_t y, int32_t frameArt, int32_t width, int32_t height, CGump* parent,
                              uint16_t font, uint16_t hue, uint8_t visibleRows);

    void Redraw(int32_t index) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t, int32_t) override {}
    void HandleMouseDrag(int32_t x, int32_t y) override;
};

class OptScrollBar : public CGump {
public:
    explicit OptScrollBar(CGump* parent);
    ~OptScrollBar() override;

    void SetRect(int32_t x, int32_t y, int32_t height);
    void SetThumbPosition(int32_t position, int32_t count);

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleButtonPress(int32_t parameter) override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

    GumpRef<CButtonGump> upButton;
    GumpRef<CButtonGump> downButton;
    GumpRef<CButtonGump> routedButton;
    GumpRef<CThumbGump> thumb;
    bool trackPressed = false;
};
