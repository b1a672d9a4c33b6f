// Scrolling lists of one-line entries that always end with an entry line while there is room:
// CEditListGump (8-bit lines in player-pick mode: a line is filled by double-clicking it and
// targeting a player; the entry line reads "(new)"; Delete removes the selected line) and its
// UTF-16 twin CUnicodeEditListGump (typed lines). Emptied lines disappear. Both report every
// change to their parent's HandleChildChanged, and a drag on a list moves the parent window.
#pragma once
#include <cstdint>
#include <vector>

#include "gumps/gump.h"

class CButtonGump;
class CInputControlGump;
class CUnicodeInputControlGump;

// The mouse state the lists share: press, drag that moves the parent window, double-click
// tracking, and the right click passed on to the parent.
class CListMouseGump : public CGump {
public:
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;

    GumpRef<CButtonGump> upArrow;
    GumpRef<CButtonGump> downArrow;
    int32_t dragging = 0;
    int32_t pressed = 0;
    uint32_t clickTime = 0;
    int32_t clickState = 0;  // 0 none, 1 one click, 2 double click

protected:
    // Up and down arrows: repeat buttons, hidden at first, calling `up` and `down`.
    void MakeArrows(int32_t upX, int32_t upY, int32_t downX, int32_t downY, void (*up)(CGump*), void (*down)(CGump*));
};

// What the two edit lists share; the line controls differ.
class CEditListBase : public CListMouseGump {
public:
    static constexpr GumpKind kKind = GumpKind::EditListBase;
    const GumpKindMark<kKind> kindMark_{this};
    ~CEditListBase() override;

    void ScrollUp();
    void ScrollDown();
    int32_t LineCount() const { return int32_t(lines.size()); }
    // Where line `index` sits now, and whether it is shown.
    int32_t LineY(int32_t index) const;
    bool LineShown(int32_t index) const;
    CGump* Line(int32_t index) const { return index >= 0 && index < LineCount() ? lines[size_t(index)] : nullptr; }
    int32_t IndexOf(const CGump* line) const;
    // Deletes the line (the parent hears of it).
    void RemoveLine(int32_t index);
    // Ends the highlight of the selected line (the list lost the keyboard focus).
    void EndEdit();
    // Removes every line (the caller adds a fresh entry line).
    void Clear();

    void HandleChildClicked(CGump* line) override;
    void HandleTab() override;

    std::vector<GumpRef<CGump>> lines;
    int32_t selected = -1;
    uint16_t savedHue = 0;
    int32_t lineX = 10;
    int32_t maxLines = 0;
    int32_t firstVisible = 0;
    int32_t lineMaxLength = 29;
    int32_t art = 0;

protected:
    CEditListBase(int32_t x, int32_t y, int32_t art, int32_t maxLines, int32_t areaArt, int32_t pitch,
                  int32_t firstLineY);
    // Places every line for the current scroll and redraws the image.
    void Relayout();
    void RedrawImage();
    // Line hue and redraw, by kind.
    virtual uint16_t LineHue(CGump* line) const = 0;
    virtual uint16_t HighlightValue() const = 0;
    virtual void SetLineHue(CGump* line, uint16_t hue) = 0;
    virtual void RedrawLine(CGump* line) = 0;
    virtual bool LineEmpty(CGump* line) const = 0;
    virtual void AddEntryLine() = 0;
    // The line's own vertical position rule (first lines of the 8-bit list are spaced apart).
    virtual int32_t RowY(int32_t row) const;
    // Focus moves from an emptied line to its neighbour, and the emptied line goes.
    void DropEmptiedLine(int32_t index);
    void AfterLineAdded(CGump* line);

    int32_t areaArt = 0;
    int32_t pitch = 17;
    int32_t firstLineY = 3;
};

class CEditListGump : public CEditListBase {
public:
    static constexpr GumpKind kKind = GumpKind::EditList;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr uint16_t kLineHue = 902, kHighlightHue = 88;

    CEditListGump(int32_t x, int32_t y, int32_t art, int32_t maxLines);

    // Nothing at maxLines.
    void AddLine(const char* text, uint32_t number);
    CInputControlGump* LineControl(int32_t index) const;

    void HandleKey(uint32_t key) override;
    void HandleChildChanged(CGump* line) override;

protected:
    uint16_t LineHue(CGump* line) const override;
    void SetLineHue(CGump* line, uint16_t hue) override;
    void RedrawLine(CGump* line) override;
    bool LineEmpty(CGump* line) const override;
    uint16_t HighlightValue() const override { return kHighlightHue; }
    void AddEntryLine() override { AddLine("(new)", 0); }
    int32_t RowY(int32_t row) const override;
};

class CUnicodeEditListGump : public CEditListBase {
public:
    static constexpr GumpKind kKind = GumpKind::UnicodeEditList;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kLineHue = 902, kHighlightHue = 88;

    CUnicodeEditListGump(int32_t x, int32_t y, int32_t art, int32_t maxLines, int32_t lineMaxLength);

    void AddLine(const char16_t* text);
    void AddLine(const char* text);
    CUnicodeInputControlGump* LineControl(int32_t index) const;

    void HandleChildChanged(CGump* line) override;

protected:
    uint16_t LineHue(CGump* line) const override;
    void SetLineHue(CGump* line, uint16_t hue) override;
    void RedrawLine(CGump* line) override;
    bool LineEmpty(CGump* line) const override;
    uint16_t HighlightValue() const override;
    void AddEntryLine() override { AddLine(u""); }
};
