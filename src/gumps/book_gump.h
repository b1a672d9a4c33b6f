// CBookGump: a book the server describes, shown as a two-page spread: the cover (title and
// author) and numbered pages of UTF-16 text, turned by clicking the page corners. A writable
// book is edited in place (title, author and page text, wrapped across lines and pages) and
// its edits go back to the server on every page turn and when it closes. A read-only book asks
// the server for the pages of the spread on show.
//
// The book family (the spellbooks and the ability book derive from it) adds five virtual
// operations after CGump's: RedrawPages, NextPage, PreviousPage, HandleClick and
// HandleDoubleClick; the last two are called by the click timing (a single click is known only
// once the double-click time passed). The base keeps what every book shares: the page counter,
// the click timing, dragging the window (unless a derived book drags something out of it),
// closing on a right click and the book sound on opening and closing.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gumps/gump.h"
#include "gumps/unicode_input.h"

class CDynamicObj;

struct BookPage {
    static constexpr int32_t kLines = 20;
    static constexpr int32_t kLineChars = 79;
    uint16_t lineCount = 0;
    // One spare row past the 20: an edit may hold a line there for the moment it takes to push
    // it on to the next page.
    char16_t lines[kLines + 1][kLineChars + 1] = {};
    uint32_t changed = 0;
};

class CBookGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Book;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBookArt = 510;
    static constexpr int32_t kBookSound = 85;
    static constexpr int32_t kTitleChars = 59;
    static constexpr int32_t kAuthorChars = 29;
    // A writable book keeps its pages made on first use; a header may announce any count, but no
    // book holds more pages than this (the pages past it are neither shown nor kept).
    static constexpr uint16_t kMaxPages = 1000;
    static constexpr int32_t kPageTextHeight = 178;
    static constexpr int32_t kLineWidth = 156;
    static constexpr uint16_t kTextColour = 0xC8C6;
    static constexpr uint16_t kCaretColour = 0x9821;
    static constexpr uint16_t kLabelColour = 0xA106;

    enum class Side { Left, Right };

    // Title and author arrive as UTF-8 (decoded to 59 and 29 characters).
    CBookGump(int32_t x, int32_t y, int32_t art, CDynamicObj* book, std::string_view title, std::string_view author,
              uint16_t pageCount, bool writable, bool editing, int32_t headerVersion);
    ~CBookGump() override;

    // ---- The book family's operations ----
    virtual void RedrawPages();
    virtual void NextPage();
    virtual void PreviousPage();
    virtual void HandleClick(int32_t x, int32_t y);
    virtual void HandleDoubleClick(int32_t x, int32_t y);

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleKey(uint32_t key) override;
    void HandleChildChanged(CGump* child) override;

    // Sends the edits of a writable book: a changed title or author, then each changed page.
    void CommitChanges();
    // Editing steps on page numbers (1 .. page count); see the .cpp for their rules.
    bool PushOverflowLine(int32_t page);
    bool DeleteLine(int32_t page, int32_t line);
    bool WrapLine(int32_t page, int32_t line, bool& movedToNextPage);

    // The header message again for an open book: new title and author, nothing edited.
    void SetTitleAndAuthor(std::string_view title, std::string_view author);
    // A page's text from the server; false when the page is not one this book keeps now.
    bool FillPage(uint16_t page, const std::vector<std::u16string>& lines);
    // The keyboard focus left the book: the caret goes.
    void FocusLost();

    // ---- Queries ----
    uint32_t BookSerial() const { return bookSerial; }
    uint16_t PageCount() const { return uint16_t(pageCount); }
    uint16_t CurrentPage() const { return uint16_t(currentPage); }
    bool Writable() const { return writable; }
    bool Editable() const { return writable && editing; }
    int32_t HeaderVersion() const { return headerVersion; }
    int32_t LineHeight() const { return lineHeight; }
    // The usable lines of a page: line n is usable while (n + 1) * h <= 178.
    int32_t MaxLines() const { return maxLines; }
    // The page record shown for `page` (a writable book: any page it has made; a read-only one:
    // a page of the open spread), or null.
    const BookPage* Page(int32_t page) const;
    // Line `line` of `page` as text (empty past the page's lines).
    std::u16string LineText(int32_t page, int32_t line) const;
    std::u16string TitleText() const;
    std::u16string AuthorText() const;
    CUnicodeInputControlGump* TitleInput() const { return titleInput; }
    CUnicodeInputControlGump* AuthorInput() const { return authorInput; }
    bool TitleChanged() const { return titleChanged; }

    Side caretSide = Side::Right;
    int32_t caretLine = 0;
    int32_t caretColumn = 0;

protected:
    // The spellbooks' start: every book field zero, header version 1, the line height measured.
    CBookGump();

    // A press dragged more than a click's slack: true when the book took it (a spell or an
    // ability pulled out of the page), so the window itself stays put.
    virtual bool DragOut(int32_t, int32_t) { return false; }

    uint32_t bookSerial = 0;
    // The left page of the spread on show and the number of pages (a server's book: 0 is the
    // cover; the spellbooks count from page 1).
    int32_t currentPage = 0;
    int32_t pageCount = 0;
    char16_t title[kTitleChars + 1] = {};
    char16_t author[kAuthorChars + 1] = {};
    bool writable = false;
    bool editing = false;
    int32_t headerVersion = 1;
    bool titleChanged = false;
    int32_t lineHeight = 1;
    int32_t maxLines = 0;

    // Mouse state of the click timing; the press point is CGump's pressX, pressY.
    bool pressed = false;
    int32_t clickState = 0;
    uint32_t firstClickTick = 0;
    bool longPress = false;

private:
    void MeasureLineHeight();
    BookPage* Record(int32_t page);
    BookPage* View(Side side);
    int32_t SidePage(Side side) const { return currentPage + (side == Side::Left ? 0 : 1); }
    bool HasSide(Side side) const;
    bool Fits(int32_t line) const { return line >= 0 && line < maxLines; }
    void AfterTurn();
    void RequestSpread();
    void ShowInputs();
    void TurnForwardKeepingCaret();
    void TurnBackKeepingCaret();
    void KeyBackspace();
    void KeyEnter();
    void KeyInsert(char16_t c);
    bool KeyNavigate(uint32_t key);
    void JoinWithPrevious(int32_t page, BookPage& into, int32_t intoLine, BookPage& from, int32_t fromLine);
    void DeleteAndPull(int32_t page, int32_t line);
    void PlaceCaret(int32_t x, int32_t y);

    std::map<int32_t, BookPage> store;  // a writable book's pages by number, made on first use
    BookPage spread[2];                 // a read-only book: the left and right page on show
    GumpRef<CUnicodeInputControlGump> titleInput;
    GumpRef<CUnicodeInputControlGump> authorInput;
};

// The open book window of the book object, or null.
CBookGump* BookGumpOf(uint32_t bookSerial);
