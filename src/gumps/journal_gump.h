// CTextGump: the journal window. It shows the journal lines TextManager keeps, follows new
// lines unless the reader scrolled back (the follow lock), and scrolls pixel by pixel with the
// arrow buttons, by ten lines with a click in the scroll column, and with the thumb.
#pragma once
#include <cstdint>

#include "gumps/scroll_paper_gump.h"

struct JournalLine;
class CButtonGump;

class CTextGump : public CScrollPaperGump {
public:
    static constexpr GumpKind kKind = GumpKind::Text;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kMinimizedArt = 2096;
    static constexpr int32_t kHeaderArt = 2090;
    static constexpr int32_t kLockArt = 2092;
    static constexpr int32_t kStep = 6;
    static constexpr int32_t kColumnLines = 10;
    static constexpr int32_t kTextFont = 9;
    static constexpr int32_t kUnicodeColour = 30;

    CTextGump(int32_t x, int32_t y);
    ~CTextGump() override;

    // The newest lines fill the text area.
    void ScrollToLatest();
    void Redraw() override;
    // Places the thumb from the view.
    void PlaceThumb();

    void OnScrollDown();
    void OnScrollUp();
    void OnFollowLock();

    bool FollowLocked() const;
    void SetFollowLock(bool on);
    const JournalLine* TopLine() const { return topLine; }
    int32_t HiddenPart() const { return hidden; }
    // The line's wrapped height at the text area's width (at least 1).
    int32_t LineHeight(const JournalLine* line) const;
    // Pixels of the journal above the view (whole lines above the top line plus the hidden
    // part) and the journal's total height.
    void ViewPixels(int64_t& above, int64_t& total) const;

    bool HitTest(int32_t x, int32_t y) override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

    // From TextManager: a line was added, a line is about to be dropped, the journal emptied.
    static void OnJournalLineAdded();
    static void OnJournalLineDropping(const JournalLine* line);
    static void OnJournalCleared();
    // The open journal window, or null.
    static CTextGump* Open();

protected:
    bool MovesWithBoth(const CGump* child) const override;
    void ColumnClick(int32_t y) override;
    bool HasLines() const override;
    void AfterResize() override;

private:
    const JournalLine* topLine = nullptr;
    int32_t hidden = 0;
    GumpRef<CButtonGump> followLock;
};

// A journal window's view, for its scroll thumb: the journal's pixels above the view and its
// total height, both measured at the window's wrap width.
struct JournalView {
    int64_t above = 0, total = 0;
};
// False when the parent is no journal window.
bool GetJournalView(CGump* parent, JournalView& out);
