// CTipsGump: a tip or a notice from the server on a paper scroll. A tip carries "previous" and
// "next" buttons, which ask the server for the neighbouring tip (shown in the same window), and
// a "Don't show again" box whose state is saved as ShowTips when the window closes; a notice has
// none of them.
#pragma once
#include <cstdint>

#include "gumps/scroll_paper_gump.h"

class CButtonGump;
class CToggleControlGump;

class CTipsGump : public CScrollPaperGump {
public:
    static constexpr GumpKind kKind = GumpKind::Tips;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kMaxLines = 100;
    static constexpr int32_t kLineBytes = 80;
    static constexpr int32_t kFont = 6;
    static constexpr int32_t kLineStep = 14;
    static constexpr int32_t kColumnLines = 10;
    static constexpr int32_t kTipHeaderArt = 2506;
    static constexpr int32_t kTipMinimizedArt = 2507;
    static constexpr int32_t kPreviousArt = 2508;
    static constexpr int32_t kNextArt = 2509;
    static constexpr int32_t kBoxArt = 2510;
    static constexpr int32_t kCheckedBoxArt = 2511;
    static constexpr int32_t kNoticeHeaderArt = 2514;
    static constexpr int32_t kNoticeMinimizedArt = 2515;

    // `lines` holds `count` zero-terminated lines of at most 79 characters (more than
    // kMaxLines are not kept). A notice places itself at (20, 20).
    CTipsGump(int32_t x, int32_t y, int32_t count, const char (*lines)[kLineBytes], bool isTip);
    ~CTipsGump() override;

    // The open tip window (not a notice), or null: the next tip the server sends shows there.
    static CTipsGump* OpenTip();
    // Shows other lines from the first (the next or previous tip).
    void ShowLines(int32_t count, const char (*lines)[kLineBytes]);
    // Keeps the window whole inside the game picture, unless it stands wholly beside it within
    // the client area: a window straddling the picture's edge hides both halves.
    void KeepInsideGameArea();

    void Redraw() override;
    void PlaceThumb();

    bool HitTest(int32_t x, int32_t y) override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

    bool IsTip() const { return isTip; }
    int32_t LineCount() const { return lineCount; }
    int32_t FirstLine() const { return firstLine; }
    const char* Line(int32_t i) const { return i >= 0 && i < lineCount ? lines[i] : ""; }
    CToggleControlGump* DontShowBox() const;
    CButtonGump* NextButton() const;
    CButtonGump* PreviousButton() const;

protected:
    void ColumnClick(int32_t y) override;
    bool HasLines() const override { return lineCount > 0; }
    void AfterResize() override;

private:
    void CopyLines(int32_t count, const char (*lines)[kLineBytes]);

    char lines[kMaxLines][kLineBytes] = {};
    int32_t lineCount = 0;
    int32_t firstLine = 0;
    bool isTip = true;
    GumpRef<CToggleControlGump> dontShow;
    GumpRef<CButtonGump> next;
    GumpRef<CButtonGump> previous;
};

// Splits a tip text into the window's lines: a carriage return ends a line, and each line is
// word-wrapped at `wrapWidth` pixels in font 6 into lines of at most 79 characters (the blank at
// a break is dropped). A text of fewer than 2 characters gives none; lines past `maxLines` are
// dropped. Returns the number of lines written to `out`.
int32_t SplitTipText(const char* text, size_t length, int32_t wrapWidth, char (*out)[CTipsGump::kLineBytes],
                     int32_t maxLines);
