// The choice lists of the login screens.
//
// CScrollChoiceGump: a framed list of up to 100 text rows with a scroll bar, a hover highlight
// and a choice by mouse press. In server mode it is the list of the server list screen: two
// figure columns beside the name, markers beside up to three rows and three sort buttons.
// CPanelChoiceGump: a block of text rows without frame or scroll bar that lights up under the
// pointer and tells its owner when it is pressed.
//
// A choice is reported to the owner gump: CGump::HandleChildSelect with the list (whose
// ChosenRow() says which row), and CGump::HandleButtonPress with kSortButtonBase + the sort
// for the sort buttons.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"
#include "gumps/gump.h"

class CThumbGump;

// The rows both lists keep.
struct ChoiceRows {
    static constexpr int32_t kMaxRows = 100;
    static constexpr int32_t kTextBytes = 80;

    int32_t ids[kMaxRows] = {};
    uint16_t hues[kMaxRows] = {};
    char texts[kMaxRows][kTextBytes] = {};
    int32_t count = 0;
    int32_t scroll = 0;    // first row shown
    int32_t hovered = -1;  // -1 none
    int32_t marked[3] = {-1, -1, -1};

    // Press and idle choice.
    int32_t clickState = 0;  // 0 none, 1 one press seen, 2 a second press within the double-click time
    uint32_t firstPressTime = 0;
    bool pressed = false;
    bool longPress = false;
    int32_t idleCounter = 0;
    int32_t pressX = 0, pressY = 0;
    // The press has not chosen yet: a release before the next GUI tick chooses instead.
    bool choicePending = false;

    ScreenRect list{};  // gump coordinates
};

// Hues (8-bit font hues) of the rows.
inline constexpr uint16_t kChoiceHoverHue = 53;
inline constexpr uint16_t kChoiceServerHoverHue = 33;
inline constexpr uint16_t kChoiceDefaultHue = 902;

class CScrollChoiceGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::ScrollChoice;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kSortButtonBase = 1000;  // + 0 time zone, 1 load, 2 ping
    static constexpr int32_t kRowFont = 5;

    // `target` and `wide` are kept for the callers' sake (always null and false).
    CScrollChoiceGump(CGump* owner, int32_t frameArt, int32_t x, int32_t y, int32_t width, int32_t height, void* target,
                      bool serverMode, bool wide);
    ~CScrollChoiceGump() override;

    // Appends a row (texts cut to 79 bytes; null texts are empty). False when 100 rows exist.
    bool AddRow(int32_t id, const char* text, uint16_t hue, const char* column2, const char* column3);
    void Clear();
    // Frame 0 is painted again from the rows when it is next read (drawn or its pixels taken):
    // the rows a screen adds, sorts and marks as it opens cost one painting, not one each.
    void Fill();

    // The row at a point of the gump (in server mode the figure columns count), or -1.
    int32_t RowAt(int32_t x, int32_t y) const;
    // Picks the row at the point: the owner hears of it through HandleChildSelect.
    virtual void Choose(int32_t x, int32_t y);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseIdle() override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

    int32_t RowHeight() const;
    int32_t ChosenRow() const { return chosen_; }
    const char* Column2(int32_t row) const { return row >= 0 && row < rows.count ? column2_[row] : ""; }
    const char* Column3(int32_t row) const { return row >= 0 && row < rows.count ? column3_[row] : ""; }

    // Scroll buttons.
    void ScrollUp();
    void ScrollDown();

    ChoiceRows rows;
    GumpRef<CGump> ownerGump;
    int32_t frameArt = 0;
    bool serverMode = false;
    bool rightButtonCloses = false;
    bool cancelled = true;  // false once a row was chosen
    int32_t trackX = 0, trackTop = 0, trackBottom = 0;
    GumpRef<CThumbGump> thumb;
    ScreenRect column2Rect{}, column3Rect{};

protected:
    void PaintStale() override;

private:
    void PaintRow(uint16_t* block, int32_t row, int32_t y, int32_t baseline);
    char column2_[ChoiceRows::kMaxRows][ChoiceRows::kTextBytes] = {};
    char column3_[ChoiceRows::kMaxRows][ChoiceRows::kTextBytes] = {};
    int32_t chosen_ = -1;
    // The block is as it was allocated (all zero): the first fill has nothing to clear.
    bool blankBlock_ = false;
};

class CPanelChoiceGump : public CGump {
public:
    static constexpr int32_t kRowFont = 9;

    CPanelChoiceGump(int32_t x, int32_t y, int32_t width, int32_t height, CGump* owner, void* target, int32_t frameArt,
                     bool wide);
    ~CPanelChoiceGump() override;

    // Appends a row; false when 100 rows exist.
    bool AddRow(int32_t id, const char* text, uint16_t hue);
    void Fill();
    int32_t RowAt(int32_t x, int32_t y) const;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseIdle() override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

    ChoiceRows rows;
    GumpRef<CGump> ownerGump;
    bool pointerInside = false;
    bool cancelled = false;
};
