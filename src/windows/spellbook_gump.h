// The spellbook and the weapon ability book: two-page spreads opened on the desktop.
//
// A spellbook shows index pages that list the book's spells by circle, then one page per spell
// (icon, name, words, reagents or costs). A click on an index row jumps to the spell, a double
// click casts it (and minimises the book), and a press on a spell's icon dragged more than four
// pixels pulls a spell icon out onto the desktop. The ability book lists the thirteen weapon
// abilities, one spread per ability with the weapons that have it, and the current weapon's
// primary and secondary ability icons, which can be used or dragged out.
//
// Both share the book behaviour: odd current page (the left page of the spread), page corners,
// the click timing (a single click acts once the double-click time has passed), frame 1 while
// minimised, close on a right click, sound 85 on opening, on page turns and on closing.
#pragma once
#include <cstdint>

#include "core/wide_string.h"
#include "gumps/book_gump.h"
#include "gumps/gump.h"

class CSpellbookObj;

// Page arithmetic of a spellbook of a type (0 other, 1 mage, 2 necro, 3 paladin).
namespace SpellbookPages {
int32_t IndexPageCount(int32_t type);
// The first page after the index pages (always odd).
int32_t FirstSpellPage(int32_t type);
int32_t PageCount(int32_t type, int32_t spellCount);
// The position in the book's list of the spell shown on a page (-1 for index pages).
int32_t SpellPosition(int32_t type, int32_t page);
// The left page of the spread that shows the spell at a position of the book's list.
int32_t SpreadOfSpell(int32_t type, int32_t position);
// Even pages become the odd page before them; page 0 and below become 1.
int32_t MakeOdd(int32_t page);
}  // namespace SpellbookPages

// The two books of this file: the page counter, the click timing, the dragging (with a spell or
// an ability pulled out in place of the window), the close and the book sound come from the
// books' base; this layer adds the odd-page spreads, the minimised form and the page corners.
class CBookFamilyGump : public CBookGump {
public:
    static constexpr GumpKind kKind = GumpKind::BookFamily;
    const GumpKindMark<kKind> kindMark_{this};
    ~CBookFamilyGump() override;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    // No text to edit: keys and children go as for any window, past the book's own handling.
    // NOLINTBEGIN(bugprone-parent-virtual-call)
    void HandleKey(uint32_t key) override { CGump::HandleKey(key); }
    void HandleChildChanged(CGump* child) override { CGump::HandleChildChanged(child); }
    // NOLINTEND(bugprone-parent-virtual-call)

    void RedrawPages() override = 0;
    void NextPage() override;
    void PreviousPage() override;
    void HandleClick(int32_t x, int32_t y) override = 0;
    void HandleDoubleClick(int32_t x, int32_t y) override = 0;

    using CBookGump::currentPage;
    using CBookGump::pageCount;

protected:
    // Frames 0 (the book art, 20 pixels taller) and 1 (the minimised art); a book at x = -1 is
    // centred on the screen; the hot area that minimises the book.
    void BuildBook(int32_t x, int32_t y, int32_t bookArt, int32_t minimizedArt);
    // Clears frame 0 and draws the book art and the corners that apply.
    void DrawBackground(int32_t bookArt);
    bool InBackCorner(int32_t x, int32_t y) const;
    bool InForwardCorner(int32_t x, int32_t y) const;
    uint16_t* Page() const { return frames != nullptr ? frames[0] : nullptr; }
};

class CSpellbookGump : public CBookFamilyGump {
public:
    static constexpr GumpKind kKind = GumpKind::Spellbook;
    const GumpKindMark<kKind> kindMark_{this};
    CSpellbookGump(int32_t x, int32_t y, CSpellbookObj* book);
    ~CSpellbookGump() override;

    void OnLButtonDown(int32_t x, int32_t y) override;
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override;
    bool IsDropTarget() override { return true; }

    void RedrawPages() override;
    void HandleClick(int32_t x, int32_t y) override;
    void HandleDoubleClick(int32_t x, int32_t y) override;

    int32_t GetBookType() const { return bookType; }
    // When the last spell cast is in the book: its circle's index page.
    void ShowLastSpellPage();
    // The spell under a point of the gump, or -1; index rows count only with `withIndex`.
    int32_t SpellAt(int32_t x, int32_t y, bool withIndex) const;
    CSpellbookObj* Book() const;

    int32_t bookType = 0;
    int32_t indexPageCount = 2;
    int32_t spellCount = 0;
    int32_t draggedSpell = -1;
    // The last press landed on a spell's name in the index: a drag from there leaves the book
    // where it is (the name is a link to the spell's page, not a handle of the book).
    bool pressOnIndexName = false;

protected:
    bool DragOut(int32_t x, int32_t y) override;

private:
    void DrawIndexSpread(CSpellbookObj* book);
    void DrawSpellPage(int32_t id, bool right);
    // The position in the book's list of the index row under a point, or -1.
    int32_t IndexRowAt(int32_t x, int32_t y) const;
};

class CAbilityBookGump : public CBookFamilyGump {
public:
    static constexpr GumpKind kKind = GumpKind::AbilityBook;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kPageCount = 28;
    CAbilityBookGump(int32_t x, int32_t y);
    ~CAbilityBookGump() override;

    void OnLButtonDown(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;

    void RedrawPages() override;
    void HandleClick(int32_t x, int32_t y) override;
    void HandleDoubleClick(int32_t x, int32_t y) override;

    // 1 over the primary ability icon of the index spread, 2 over the secondary one, else 0.
    int32_t IconAt(int32_t x, int32_t y) const;

    int32_t dragSource = 0;

protected:
    bool DragOut(int32_t x, int32_t y) override;
};

// The 0x24 open of a spellbook: a book already open is redrawn, else a new window opens.
CSpellbookGump* OpenSpellbookGump(CSpellbookObj* book);
// After a book's spell list changed: every open spellbook shows the last spell's page again.
void RefreshOpenSpellbooks();
// The player's tithing points changed: open paladin books are redrawn.
void RedrawTithingSpellbooks();
// A book's window redrawn (a scroll was put into it).
void RedrawSpellbookOf(CGump* window);
// The current weapon or the selection changed: open ability books are redrawn.
void RedrawAbilityBooks();
// The first open spellbook of a type (1..3), or null.
CSpellbookGump* FindOpenSpellbook(int32_t type);
// The open ability book, or null.
CAbilityBookGump* FindAbilityBook();
// Opens the ability book (centred) unless one is open, which comes to the front.
CAbilityBookGump* OpenAbilityBook();

// The initials of a mage spell's words of power ("" outside 1..64).
const char* SpellInitials(int32_t id);
