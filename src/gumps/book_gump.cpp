/*
 * Shows a book as an open two-page spread that can be read, turned and, when editable, typed into.
 * Pages are numbered from 1 and currentPage is the left one, so it stays even and 0 is the cover
 * with the title and author inputs. A read-only book holds just the visible spread and asks for it
 * after each turn, while a writable one keeps its pages in `store` and sends those marked changed.
 * Keys and clicks move the caret and edit rows, text that no longer fits flows to later rows and
 * pages, and RedrawPages renders the result into the single frame.
 */
#include "gumps/book_gump.h"

#include <algorithm>
#include <cstring>

#include "audio/sound_manager.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "core/wide_text.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/unicode_input.h"
#include "gumps/window_handles.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "platform/clock.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// Navigation keys live in the private-use range at 0xE000, the low byte being the Windows
// virtual-key code. HandleKey tests that range before it tests for printable characters, so these
// codes are not inserted as text.
constexpr uint32_t kKeyPageUp = 0xE021;
constexpr uint32_t kKeyPageDown = 0xE022;
constexpr uint32_t kKeyEnd = 0xE023;
constexpr uint32_t kKeyHome = 0xE024;
constexpr uint32_t kKeyLeft = 0xE025;
constexpr uint32_t kKeyUp = 0xE026;
constexpr uint32_t kKeyRight = 0xE027;
constexpr uint32_t kKeyDown = 0xE028;
constexpr uint32_t kKeyDelete = 0xE02E;

constexpr int32_t kTextFont = 1;
constexpr int32_t kMeasureFont = 4;
constexpr int32_t kRowPitch = 18;
constexpr int32_t kTextTop = 32;
constexpr int32_t kTextBottom = 210;
constexpr int32_t kLeftText = 38;
constexpr int32_t kLeftTextRight = 194;
constexpr int32_t kRightText = 224;
constexpr int32_t kRightTextRight = 380;
constexpr int32_t kLineChars = BookPage::kLineChars;

// Text is set and measured in unicode font 1; the caller's font comes back afterwards.
struct TextFont {
    // The member initializer runs before the constructor body, so this holds the caller's font and
    // not kTextFont.
    int32_t saved = UnicodeGetFont();
    TextFont() { UnicodeSetFont(kTextFont); }
    ~TextFont() { UnicodeSetFont(saved); }
};

// The count stops at kLineChars even if no terminator is found, so a full row cannot be read past
// its end.
int32_t Len(const char16_t* s) {
    int32_t n = 0;
    while (n < kLineChars && s[n] != 0) ++n;
    return n;
}

// Cuts the text to kLineChars and terminates it, so the destination needs kLineChars + 1 units.
// The text must not lie in the destination row itself; callers that reuse a row's text build a
// separate string first.
void SetLine(char16_t* line, std::u16string_view text) {
    const size_t n = std::min<size_t>(text.size(), kLineChars);
    std::copy_n(text.data(), n, line);
    line[n] = 0;
}

// The position after the last character of `text` that fits on a line (a word break where there
// is one); the text's length when it all fits.
int32_t BreakOf(const char16_t* text, int32_t length) {
    const TextFont font;
    // The result is the index of the last character on the line, negative when the text fits
    // whole. An index of 10 means 11 characters stay, hence the + 1.
    const int32_t last = UnicodeFindLineBreak(text, CBookGump::kLineWidth);
    if (last < 0) return length;
    return std::min(last + 1, length);
}

// Where the tail after a break starts: a space at the break is skipped.
int32_t TailStart(const std::u16string& text, int32_t brk) {
    // For "hello world" broken at 5 the tail starts at 6, giving "world". A break that falls
    // directly on a letter drops nothing.
    return brk < int32_t(text.size()) && text[size_t(brk)] == u' ' ? brk + 1 : brk;
}

// The tail goes in front of a line. Lines are whole words each (the break skipped a space), so
// a space keeps the tail's last word apart from the line's first one.
void PutInFront(char16_t* line, std::u16string_view tail) {
    std::u16string joined(tail);
    const int32_t n = Len(line);
    // Tail "the" in front of "cat" gives "the cat"; an empty row, or a space already on either
    // side, gets no extra one.
    if (!joined.empty() && n > 0 && joined.back() != u' ' && line[0] != u' ') joined += u' ';
    joined.append(line, size_t(n));
    SetLine(line, joined);
}

void PlayBookSound() { SoundManager::PlaySound(CBookGump::kBookSound, 0, 0, 0, 0, 0); }

bool Send(const PacketBuffer& msg) { return SendPacket(msg) != 0; }

// The bound passed on counts the terminator, so `dst` must hold chars + 1 units.
void DecodeInto(char16_t* dst, int32_t chars, std::string_view utf8) {
    Utf8ToWideBounded(dst, chars + 1, utf8.data(), utf8.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

CBookGump::CBookGump() {
    nameTag = "book gump";
    headerVersion = 1;
    MeasureLineHeight();
}

// Links the gump to its book by serial, makes the frame at the size of the book art, then builds
// the inputs and draws the cover. The line height must be measured before the inputs are made,
// because their heights come from it. A read-only book then asks for its first page; the text
// arrives later through FillPage.
CBookGump::CBookGump(int32_t px, int32_t py, int32_t art, CDynamicObj* book, std::string_view titleUtf8,
                     std::string_view authorUtf8, uint16_t pages, bool writableFlag, bool editingFlag,
                     int32_t version) {
    nameTag = "book gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    artId = art;
    bookSerial = book != nullptr ? book->serial : 0;
    ownerSerial = bookSerial;
    if (book != nullptr) book->attachedGump = WindowHandles::Of(this);
    // Limits the count before anything uses it, since page checks, turning and the wrap chain all
    // rely on pageCount as the upper bound.
    pageCount = std::min(pages, kMaxPages);
    writable = writableFlag;
    editing = editingFlag;
    headerVersion = version;
    DecodeInto(title, kTitleChars, titleUtf8.substr(0, 60));
    DecodeInto(author, kAuthorChars, authorUtf8.substr(0, 30));

    int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    // Keeps both sides at least 1, so a pixel block can still be made when the art reports no
    // size.
    width = std::clamp(w, 1, 0x7fff);
    height = std::clamp(h, 1, 0x7fff);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "book frame");

    MeasureLineHeight();
    currentPage = 0;
    caretSide = Side::Right;

    titleInput = new CUnicodeInputControlGump(CUnicodeInputControlGump::NoArt{}, 38, 62, this, 157,
                                              (lineHeight + 4) * 2, kTitleChars, 0, true);
    authorInput = new CUnicodeInputControlGump(CUnicodeInputControlGump::NoArt{}, 38, 156, this, 157, lineHeight + 4,
                                               kAuthorChars, 0, true);
    for (CUnicodeInputControlGump* input : {titleInput, authorInput}) {
        input->fixedWidth = 1;
        input->disabled = Editable() ? 0 : 1;
        input->textColour = kTextColour;
        input->SetText(input == titleInput ? title : author);
        input->Redraw();
        CGumpManager::AddGump(input, this, 0);
    }
    ShowInputs();
    RedrawPages();
    if (!writable) RequestSpread();
    PlayBookSound();
}

// The order matters: CommitChanges reads the typed title and author out of the inputs, so it must
// run before their pointers are cleared.
CBookGump::~CBookGump() {
    MouseManager::ReleaseCaptureOf(this);
    if (writable) CommitChanges();
    PlayBookSound();
    // The book is looked up again by serial because it may be gone by now. Its link is cleared
    // only while it still names this gump, so a newer gump attached to the same book keeps its
    // link.
    if (CDynamicObj* book = bookSerial != 0 ? CObjectManager::FindObject(bookSerial) : nullptr)
        if (book->attachedGump == WindowHandles::Of(this)) book->attachedGump = nullptr;
    // The inputs go with the children; nothing may reach them through these pointers.
    titleInput = authorInput = nullptr;
}

void CBookGump::MeasureLineHeight() {
    int32_t w = 0, h = 0, top = 0;
    if (FontManager::IsFontLoaded(kMeasureFont)) FontManager::GetStringExtent(kMeasureFont, "Aq", &w, &h, &top);
    // Without the font the rows' own pitch stands in.
    lineHeight = h > 0 ? h : kRowPitch;
    // lineHeight cannot be 0 here, so the division holds. kLines caps the result even when a small
    // font would let more rows fit, because the rows are a fixed array.
    maxLines = std::min(BookPage::kLines, kPageTextHeight / lineHeight);
}

// Walks the sibling list from the front, so the frontmost match wins. Serial 0 stands for no book
// and matches nothing. An invalid gump ends the search, since its nextSibling cannot be followed.
CBookGump* BookGumpOf(uint32_t serial) {
    if (serial == 0) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (!CGump::IsValid(g, "book_gump.cpp", __LINE__)) return nullptr;
        if (g->IsBookGump() && GumpAs<CBookGump>(g)->BookSerial() == serial) return GumpAs<CBookGump>(g);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pages

BookPage* CBookGump::Record(int32_t page) {
    if (!writable) {
        if (page < 1 || page > pageCount) return nullptr;
        if (page == currentPage) return &spread[0];
        if (page == currentPage + 1) return &spread[1];
        return nullptr;
    }
    if (page < 1 || page > pageCount) return nullptr;
    return &store[page];
}

// The read-only counterpart of Record: it finds a page without creating it, so a page of a
// writable book that was not filled or edited yet gives null.
const BookPage* CBookGump::Page(int32_t page) const {
    if (page < 1 || page > pageCount) return nullptr;
    if (!writable) {
        if (page == currentPage) return &spread[0];
        if (page == currentPage + 1) return &spread[1];
        return nullptr;
    }
    auto it = store.find(page);
    return it != store.end() ? &it->second : nullptr;
}

std::u16string CBookGump::LineText(int32_t page, int32_t line) const {
    const BookPage* p = Page(page);
    // Row index kLines is allowed, because a page has one spare row beyond the kLines it can send.
    // KeyEnter uses it for a moment before the overflow moves on.
    if (p == nullptr || line < 0 || line >= p->lineCount || line > BookPage::kLines) return {};
    return std::u16string(p->lines[line], size_t(Len(p->lines[line])));
}

// The input holds what was typed last; `title` follows only when CommitChanges copies it over.
std::u16string CBookGump::TitleText() const { return titleInput ? titleInput->GetText() : title; }
std::u16string CBookGump::AuthorText() const { return authorInput ? authorInput->GetText() : author; }

// The cover has no left page, and a book with an even page count has no right page on its last
// spread: with 4 pages, spread 4 shows page 4 on the left and nothing beside it.
bool CBookGump::HasSide(Side side) const {
    const int32_t page = SidePage(side);
    return page >= 1 && page <= pageCount;
}

BookPage* CBookGump::View(Side side) { return HasSide(side) ? Record(SidePage(side)) : nullptr; }

// Takes the text of one page from outside. It returns false for a page Record cannot give, such as
// a late answer for a spread the reader has already left.
bool CBookGump::FillPage(uint16_t page, const std::vector<std::u16string>& lines) {
    BookPage* p = Record(page);
    if (p == nullptr) return false;
    // A page never keeps more lines than it can show.
    const int32_t kept = std::min<int32_t>(int32_t(lines.size()), maxLines);
    // Writes the spare row too, so rows beyond the new text hold no remains of the old page.
    for (int32_t i = 0; i <= BookPage::kLines; ++i) SetLine(p->lines[i], i < kept ? lines[size_t(i)] : u"");
    p->lineCount = uint16_t(kept);
    // Text set here is not an edit by the user, so it must not be sent back by the next
    // CommitChanges.
    p->changed = 0;
    if (!writable || page == currentPage || page == currentPage + 1) RedrawPages();
    return true;
}

void CBookGump::SetTitleAndAuthor(std::string_view titleUtf8, std::string_view authorUtf8) {
    DecodeInto(title, kTitleChars, titleUtf8.substr(0, 60));
    DecodeInto(author, kAuthorChars, authorUtf8.substr(0, 30));
    // The new header replaces whatever was typed, so there is nothing left to send for it.
    titleChanged = false;
    if (titleInput) {
        titleInput->SetText(title);
        titleInput->Redraw();
    }
    if (authorInput) {
        authorInput->SetText(author);
        authorInput->Redraw();
    }
    RedrawPages();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CBookGump::RedrawPages() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    const TextFont font;
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    uint16_t* pixels = PixelBlockPixels(block);
    std::fill(pixels, pixels + size_t(w) * size_t(h), uint16_t{0});
    DrawGumpArt(&SpanCopyTransparent, artId, 0, 0, pixels, w, h);
    // Each corner is drawn under the same condition that lets PreviousPage or NextPage turn, so a
    // visible corner is one that works.
    if (currentPage > 0) DrawGumpArt(&SpanCopyTransparent, artId + 1, 0, 0, pixels, w, h);
    if (currentPage + 1 < pageCount) {
        int32_t cw = 0, ch = 0;
        GetGumpArtSize(artId + 2, cw, ch);
        DrawGumpArt(&SpanCopyTransparent, artId + 2, width - cw, 0, pixels, w, h);
    }
    const ScreenRect all{0, 0, w, h};
    if (currentPage == 0) UnicodeDrawText(pixels, w, u"by", 41, 132, kLabelColour, all);

    const bool focused = CGumpManager::GetFocusGump() == this;
    for (Side side : {Side::Left, Side::Right}) {
        BookPage* p = View(side);
        if (p == nullptr) continue;
        const int32_t left = side == Side::Left ? kLeftText : kRightText;
        const int32_t right = side == Side::Left ? kLeftTextRight : kRightTextRight;
        const ScreenRect clip{left, kTextTop, right, kTextBottom};
        const int32_t rows = std::min<int32_t>(p->lineCount, BookPage::kLines);
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t rowTop = kTextTop + i * kRowPitch;
            // A row is drawn only when it fits whole. Row 8 runs from 176 to 194 and is drawn; row
            // 9 would end at 212, past 210.
            if (rowTop + kRowPitch > kTextBottom) break;
            UnicodeDrawText(pixels, w, p->lines[i], left, rowTop, kTextColour, clip);
        }
        // The caret shows only while the gump itself has the focus, so a change of focus needs a
        // redraw to show or hide it; FocusLost does the hiding.
        if (focused && Editable() && side == caretSide) {
            const int32_t rowTop = kTextTop + caretLine * kRowPitch;
            int32_t cx = left;
            // The caret may stand on the row just after the last line; there is no text to measure
            // there, so it stays at the left edge.
            if (caretLine < p->lineCount)
                cx += UnicodeCharsWidth(std::min(caretColumn, Len(p->lines[caretLine])), p->lines[caretLine]);
            if (rowTop + kRowPitch <= kTextBottom) UnicodeDrawText(pixels, w, u"_", cx, rowTop + 4, kCaretColour, clip);
        }
    }
    auto number = [&](int32_t value, int32_t centre) {
        char16_t digits[8] = {};
        std::string s = std::to_string(value);
        // At most 7 digits are copied into the 8 zeroed units, which leaves the terminator in
        // place.
        for (size_t i = 0; i < s.size() && i < 7; ++i) digits[i] = char16_t(s[i]);
        UnicodeDrawText(pixels, w, digits, centre - UnicodeStringWidth(digits) / 2, 202, kLabelColour, all);
    };
    if (currentPage >= 1 && currentPage <= pageCount) number(currentPage, 116);
    if (currentPage + 1 <= pageCount) number(currentPage + 1, 302);
}

// The inputs lie where the left page's text goes, so they may show only on the cover, which has no
// left page.
void CBookGump::ShowInputs() {
    const bool cover = currentPage == 0;
    if (titleInput) titleInput->visible = cover;
    if (authorInput) authorInput->visible = cover;
}

void CBookGump::FocusLost() { RedrawPages(); }

// ---------------------------------------------------------------------------------------------
// Turning and sending

void CBookGump::RequestSpread() {
    if (writable) return;
    for (int32_t page : {int32_t(currentPage), currentPage + 1}) {
        // Page 0 is the cover and has no text to ask for: at opening only page 1 is requested, and
        // the last spread of a 4-page book asks for page 4 alone.
        if (page < 1 || page > pageCount) continue;
        PacketBuffer msg;
        BuildBookPageRequest(msg, bookSerial, uint16_t(page));
        Send(msg);
    }
}

// The shared end of a turn; currentPage must already hold the new value. The old spread is emptied
// before the request, so its text does not appear under the new page numbers while the answer is
// awaited. The caret goes to row 0, column 0, but its side is left to the caller.
void CBookGump::AfterTurn() {
    ShowInputs();
    if (!writable) {
        spread[0] = BookPage{};
        spread[1] = BookPage{};
        RequestSpread();
    }
    caretLine = caretColumn = 0;
    RedrawPages();
    PlayBookSound();
}

void CBookGump::NextPage() {
    // With 5 pages the last spread is 4 (pages 4 and 5) and 4 + 1 >= 5 stops there. With 4 pages
    // spread 2 still turns, to show page 4.
    if (currentPage + 1 >= pageCount) return;
    BringToFront(true);
    // Sends the edits before the turn, so text moved to another page has to be marked changed
    // before this is called.
    CommitChanges();
    currentPage = uint16_t(currentPage + 2);
    AfterTurn();
}

void CBookGump::PreviousPage() {
    if (currentPage == 0) return;
    BringToFront(true);
    CommitChanges();
    currentPage = uint16_t(currentPage - 2);
    AfterTurn();
}

// Sends the header if the title or author changed, then each changed page. It does nothing once
// the book object is gone. The flags are cleared as the packets are handed over, so calling it
// again without new edits sends nothing.
void CBookGump::CommitChanges() {
    if (!writable || bookSerial == 0 || CObjectManager::FindObject(bookSerial) == nullptr) return;
    bool unsent = false;
    if (titleChanged) {
        if (titleInput) SetLine(title, std::u16string_view(titleInput->GetText()).substr(0, kTitleChars));
        if (authorInput) {
            std::u16string_view a(authorInput->GetText());
            const size_t n = std::min<size_t>(a.size(), kAuthorChars);
            std::copy_n(a.data(), n, author);
            author[n] = 0;
        }
        uint8_t t[kTitleChars + 1] = {}, a[kAuthorChars + 1] = {};
        const size_t tn = AppendUtf8(std::u16string_view(title), kTitleChars, t);
        const size_t an = AppendUtf8(std::u16string_view(author), kAuthorChars, a);
        const std::string_view tv(reinterpret_cast<const char*>(t), tn), av(reinterpret_cast<const char*>(a), an);
        PacketBuffer msg;
        // headerVersion picks the packet form for the header: 2 uses the variable one, other
        // values the plain one.
        if (headerVersion == 2)
            BuildBookHeaderVariable(msg, bookSerial, tv, av);
        else
            BuildBookHeader(msg, bookSerial, tv, av);
        unsent |= !Send(msg);
        titleChanged = false;
    }
    for (auto& [number, page] : store) {
        if (!page.changed) continue;
        std::vector<std::u16string_view> lines;
        // Stops at kLines, so the spare row is not sent.
        for (int32_t i = 0; i < std::min<int32_t>(page.lineCount, BookPage::kLines); ++i)
            lines.emplace_back(page.lines[i], size_t(Len(page.lines[i])));
        PacketBuffer msg;
        BuildBookPageText(msg, bookSerial, uint16_t(number), lines);
        unsent |= !Send(msg);
        page.changed = 0;
    }
    if (unsent)
        QXReport::warning("CBookGump: no game connection; the changes to book 0x%08X were not sent\n", bookSerial);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CBookGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump* focus = CGumpManager::GetFocusGump();
    // Read before BringToFront, which may take the focus away; the end of the method gives it back
    // if nothing else holds it.
    const bool hadFocus = focus == this;
    if (focus != nullptr && (focus == titleInput || focus == authorInput)) CGumpManager::KillFocus();
    BringToFront(false);
    pressed = true;
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTick = qxp::TickCount();
    }
    pressX = px;
    pressY = py;
    if (Editable()) PlaceCaret(px, py);
    if (hadFocus && CGumpManager::GetFocusGump() == nullptr) {
        CGumpManager::SetFocus(this);
        RedrawPages();
    }
}

// Puts the caret at the pointer when it is inside one of the two text areas and that side has a
// page; otherwise caret and focus stay as they are.
void CBookGump::PlaceCaret(int32_t px, int32_t py) {
    Side side;
    if (px >= kLeftText && px <= kLeftTextRight && py >= kTextTop && py <= kTextBottom && HasSide(Side::Left))
        side = Side::Left;
    else if (px >= kRightText && px <= kRightTextRight && py >= kTextTop && py <= kTextBottom && HasSide(Side::Right))
        side = Side::Right;
    else
        return;
    BookPage* p = View(side);
    if (p == nullptr) return;
    CGumpManager::SetFocus(this);
    caretSide = side;
    // The row under the pointer as the rows are drawn, so the caret lands where the reader aimed.
    int32_t line = std::min<int32_t>((py - kTextTop) / kRowPitch, p->lineCount);
    if (p->lineCount == 1 && p->lines[0][0] == 0) line = 0;
    // On a full page the row after the last line has no room, so the caret goes to the last line
    // instead.
    if (!Fits(line)) line = std::max(0, line - 1);
    line = std::min(line, std::max(0, maxLines - 1));
    caretLine = line;
    const int32_t left = side == Side::Left ? kLeftText : kRightText;
    if (line < p->lineCount) {
        const TextFont font;
        caretColumn = std::min(UnicodeCharsThatFit(p->lines[line], px - left), Len(p->lines[line]));
    } else {
        caretColumn = 0;
    }
    RedrawPages();
}

// Decides a lone press once the double-click time is over: if the button is already up it is a
// click at the press point, and if it is still held, the later release does nothing.
void CBookGump::HandleMouseIdle() {
    if (clickState != 1) return;
    if (qxp::TickElapsed(qxp::TickCount(), firstClickTick) <= GetDoubleClickTime()) return;
    clickState = 0;
    if (!pressed)
        HandleClick(pressX, pressY);
    else
        longPress = true;
}

void CBookGump::OnLButtonUp(int32_t px, int32_t py) {
    pressed = false;
    if (longPress) {
        longPress = false;
        clickState = 0;
        MouseManager::ReleaseCaptureOf(this);
        return;
    }
    if (clickState == 2) {
        clickState = 0;
        MouseManager::ReleaseCaptureOf(this);
        // The capture and the click state are cleared first, because the double click may turn the
        // page.
        HandleDoubleClick(px, py);
        return;
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CBookGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!pressed) return;
    if (DragOut(px, py)) return;
    // Both points are relative to the gump, which moves along with the pointer, so the press point
    // stays fixed. Pressed at 50 and now at 57, the gump moves by 7 and the pointer is over 50
    // again.
    MoveBy(px - pressX, py - pressY, true, true);
}

void CBookGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // The destructor still sends the edits; nothing may touch the gump after this line.
    delete this;
}

void CBookGump::HandleClick(int32_t px, int32_t py) {
    int32_t bw = 0, bh = 0, fw = 0, fh = 0;
    GetGumpArtSize(artId + 1, bw, bh);
    GetGumpArtSize(artId + 2, fw, fh);
    if (px >= 0 && px < bw && py >= 0 && py < bh) {
        PreviousPage();
        return;
    }
    // The forward corner is drawn against the right edge, so its hit area is measured back from
    // the width. The turning methods themselves refuse to go past either end.
    if (px >= width - fw && px < width && py >= 0 && py < fh) NextPage();
}

void CBookGump::HandleDoubleClick(int32_t px, int32_t py) {
    int32_t bw = 0, bh = 0, fw = 0, fh = 0;
    GetGumpArtSize(artId + 1, bw, bh);
    GetGumpArtSize(artId + 2, fw, fh);
    uint16_t target;
    if (px >= 0 && px < bw && py >= 0 && py < bh && currentPage > 0) {
        target = 0;
    } else if (px >= width - fw && px < width && py >= 0 && py < fh) {
        // Clearing the lowest bit gives the left page of the last spread: 4 for both 4 and 5
        // pages.
        target = uint16_t(pageCount & ~1u);
    } else {
        return;
    }
    CommitChanges();
    currentPage = target;
    AfterTurn();
}

void CBookGump::HandleChildChanged(CGump* child) {
    // One flag serves both inputs because title and author travel in one packet.
    if (child != nullptr && (child == titleInput || child == authorInput)) titleChanged = true;
}

// ---------------------------------------------------------------------------------------------
// Editing

bool CBookGump::PushOverflowLine(int32_t page) {
    BookPage* p = Record(page);
    if (p == nullptr) return false;
    p->changed = 1;
    if (p->lineCount <= maxLines) return false;
    p->lineCount = uint16_t(p->lineCount - 1);
    char16_t* dropped = p->lines[p->lineCount];
    if (page >= pageCount) {
        dropped[0] = 0;  // past the book's last page: the text is lost
        return false;
    }
    BookPage* next = Record(page + 1);
    // Holding n to kLines keeps the shifted rows within the array, whose last index is the spare
    // row.
    const int32_t n = std::min<int32_t>(next->lineCount, BookPage::kLines);
    for (int32_t i = n; i > 0; --i) std::memcpy(next->lines[i], next->lines[i - 1], sizeof next->lines[i]);
    std::memcpy(next->lines[0], dropped, sizeof next->lines[0]);
    next->lineCount = uint16_t(n + 1);
    next->changed = 1;
    dropped[0] = 0;
    return true;
}

// Removes a line and closes the gap. If the page was full, the first line of the next page fills
// the freed last row; true then tells the caller that the next page's row 0 is an emptied leftover
// still to be deleted. DeleteAndPull does that, page by page.
bool CBookGump::DeleteLine(int32_t page, int32_t line) {
    BookPage* p = Record(page);
    if (p == nullptr) return false;
    p->changed = 1;
    // Taken before the deletion: only a full page pulls text up, so a page that ended early keeps
    // its end.
    const bool full = !Fits(p->lineCount);
    // Past the lines nothing is deleted, so nothing may be pulled up either.
    if (line < 0 || line >= p->lineCount) return false;
    for (int32_t i = line; i + 1 < p->lineCount; ++i) std::memcpy(p->lines[i], p->lines[i + 1], sizeof p->lines[i]);
    char16_t* last = p->lines[p->lineCount - 1];
    if (full && page < pageCount) {
        BookPage* next = Record(page + 1);
        if (next->lineCount > 0) {
            std::memcpy(last, next->lines[0], sizeof next->lines[0]);
            next->lines[0][0] = 0;
            next->changed = 1;
            return true;
        }
    }
    last[0] = 0;
    p->lineCount = uint16_t(p->lineCount - 1);
    return false;
}

// Each pull leaves an empty row 0 on the page it came from. Deleting that row may pull again from
// the page after, until a page was not full or had nothing following.
void CBookGump::DeleteAndPull(int32_t page, int32_t line) {
    bool pulled = DeleteLine(page, line);
    for (int32_t next = page + 1; pulled && next <= pageCount; ++next) pulled = DeleteLine(next, 0);
}

// Keeps the focus, not the caret position: AfterTurn sets line and column to 0, so callers save
// what they need and set side, line and column again afterwards.
void CBookGump::TurnForwardKeepingCaret() {
    CGump* focus = CGumpManager::GetFocusGump();
    NextPage();
    if (focus == this && CGumpManager::GetFocusGump() != this) CGumpManager::SetFocus(this);
}

void CBookGump::TurnBackKeepingCaret() {
    CGump* focus = CGumpManager::GetFocusGump();
    PreviousPage();
    if (focus == this && CGumpManager::GetFocusGump() != this) CGumpManager::SetFocus(this);
}

// Moves the part of a row that is too wide to the front of the next row, or of the next page when
// this is the last row of a full page. True means text moved on and the receiving row must be
// checked next; movedToNextPage tells which row that is. The caret goes along when it stood in the
// moved part.
bool CBookGump::WrapLine(int32_t page, int32_t line, bool& movedToNextPage) {
    movedToNextPage = false;
    BookPage* p = Record(page);
    if (p == nullptr || line < 0 || line >= p->lineCount) return false;
    p->changed = 1;
    const std::u16string text(p->lines[line], size_t(Len(p->lines[line])));
    const int32_t len = int32_t(text.size());
    const int32_t brk = BreakOf(text.c_str(), len);
    // A break at 0 would leave the row empty and push the same text on again and again, so it
    // counts as no wrap.
    if (brk >= len || brk <= 0) return false;
    const int32_t tailStart = TailStart(text, brk);
    const std::u16string tail = text.substr(size_t(tailStart));
    const bool caretHere = Editable() && SidePage(caretSide) == page && caretLine == line && caretColumn >= brk;
    // For "hello world" broken at 5 the tail starts at 6, so a caret at column 11 lands at column
    // 5 of "world". A caret on the skipped space lands at 0.
    const int32_t caretInTail = std::max(0, caretColumn - tailStart);

    if (line == p->lineCount - 1 && !Fits(p->lineCount)) {
        if (page >= pageCount) {
            p->lines[line][brk] = 0;  // the last page of the book: the tail is lost
            if (caretHere) caretColumn = std::max(0, brk - 1);
            return false;
        }
        BookPage* next = Record(page + 1);
        // An empty page has no rows; it gets one empty, terminated row for the tail to go in front
        // of.
        if (next->lineCount == 0) {
            next->lineCount = 1;
            next->lines[0][0] = 0;
        }
        PutInFront(next->lines[0], tail);
        next->changed = 1;
        // The row must be cut, and both pages marked, before the turn below: NextPage commits, and
        // an uncut row would be sent with the tail still on it.
        p->lines[line][brk] = 0;
        movedToNextPage = true;
        if (caretHere) {
            caretLine = 0;
            caretColumn = std::min(caretInTail, Len(next->lines[0]));
            if (caretSide == Side::Left) {
                caretSide = Side::Right;
            } else {
                const int32_t keepColumn = caretColumn;
                TurnForwardKeepingCaret();
                caretSide = Side::Left;
                caretLine = 0;
                caretColumn = keepColumn;
            }
        }
        return true;
    }
    if (line == p->lineCount - 1) {
        p->lineCount = uint16_t(p->lineCount + 1);
        // The new row may hold remains of deleted text, so it is emptied before PutInFront reads
        // it.
        p->lines[line + 1][0] = 0;
    }
    PutInFront(p->lines[line + 1], tail);
    p->lines[line][brk] = 0;
    if (caretHere) {
        caretLine = line + 1;
        caretColumn = std::min(caretInTail, Len(p->lines[line + 1]));
    }
    return true;
}

void CBookGump::HandleKey(uint32_t key) {
    if (!Editable()) return;
    BookPage* p = View(caretSide);
    if (p == nullptr) return;
    if (key == kKeyDelete) {
        // Delete is Right then Backspace; where Right cannot move there is nothing after the caret.
        const int32_t line = caretLine, column = caretColumn;
        // At the end of the last line Right steps to the empty row below, and Backspace brings the
        // caret back without deleting text.
        KeyNavigate(kKeyRight);
        if (caretLine != line || caretColumn != column) KeyBackspace();
        RedrawPages();
        return;
    }
    if (key >= 0xE000 && key <= 0xE0FF) {
        if (KeyNavigate(key)) RedrawPages();
        return;
    }
    if (key == 8) {
        KeyBackspace();
    } else if (key == 13) {
        KeyEnter();
    } else if (key >= 32 && key <= 0xFFFF) {
        const TextFont font;
        // Characters the font cannot draw are refused here, so they enter neither the page nor its
        // measured widths.
        if (!UnicodeHasGlyph(char16_t(key))) return;
        KeyInsert(char16_t(key));
    } else {
        return;
    }
    RedrawPages();
}

// Moves the caret and returns true when a redraw is due, which for some keys includes a press that
// could not move it. Up and Down cross between the two visible pages but do not turn; Page Up and
// Page Down go to the edge of the page first, then to the other side, then to another spread.
bool CBookGump::KeyNavigate(uint32_t key) {
    BookPage* p = View(caretSide);
    if (p == nullptr) return false;
    // The row after the last line counts as empty, so the caret can stand there at column 0.
    auto len = [&](BookPage* page, int32_t line) {
        return line < page->lineCount && line <= BookPage::kLines ? Len(page->lines[line]) : 0;
    };
    // Looks the page up again through caretSide, because the move may just have changed sides.
    auto limitColumn = [&] { caretColumn = std::min(caretColumn, len(View(caretSide), caretLine)); };
    switch (key) {
    case kKeyHome:
        if (caretColumn == 0) return false;
        caretColumn = 0;
        return true;
    case kKeyEnd: {
        const int32_t n = len(p, caretLine);
        if (caretColumn == n) return false;
        caretColumn = n;
        return true;
    }
    case kKeyLeft:
        if (caretColumn > 0) {
            --caretColumn;
        } else if (caretLine > 0) {
            --caretLine;
            caretColumn = len(p, caretLine);
        }
        return true;
    case kKeyRight:
        if (caretColumn < len(p, caretLine)) {
            ++caretColumn;
        } else if (caretLine < p->lineCount && Fits(caretLine + 1)) {
            ++caretLine;
            caretColumn = 0;
        }
        return true;
    case kKeyUp:
        if (caretLine > 0) {
            --caretLine;
        } else if (caretSide == Side::Right && HasSide(Side::Left)) {
            caretSide = Side::Left;
            BookPage* l = View(Side::Left);
            // Going up from the right page lands on the row after the left page's last line, or on
            // the last line itself when that page is full.
            caretLine = l->lineCount;
            if (!Fits(caretLine)) caretLine = std::max(0, caretLine - 1);
        } else {
            return true;
        }
        limitColumn();
        return true;
    case kKeyDown:
        if (caretSide == Side::Left) {
            if (caretLine < p->lineCount) {
                if (Fits(caretLine + 1)) {
                    ++caretLine;
                } else if (HasSide(Side::Right)) {
                    caretSide = Side::Right;
                    caretLine = 0;
                }
            } else if (HasSide(Side::Right)) {
                caretSide = Side::Right;
                caretLine = 0;
            }
        } else {
            if (caretLine < p->lineCount && Fits(caretLine + 1))
                ++caretLine;
            else
                return false;
        }
        limitColumn();
        return true;
    case kKeyPageUp:
        if (caretLine > 0) {
            caretLine = 0;
        } else if (caretSide == Side::Right && HasSide(Side::Left)) {
            caretSide = Side::Left;
        } else if (caretSide == Side::Left && currentPage > 0) {
            TurnBackKeepingCaret();
            caretSide = Side::Right;
            caretLine = 0;
        }
        limitColumn();
        return true;
    case kKeyPageDown: {
        const int32_t last = std::max(0, p->lineCount - 1);
        if (caretLine < last) {
            caretLine = last;
        } else if (caretSide == Side::Left && HasSide(Side::Right)) {
            caretSide = Side::Right;
        } else if (caretSide == Side::Right && currentPage + 1 < pageCount) {
            // The turn resets the caret, so its place is saved and then limited to the lines of
            // the new page.
            const int32_t line = caretLine, column = caretColumn;
            TurnForwardKeepingCaret();
            caretSide = Side::Left;
            caretLine = line;
            caretColumn = column;
        }
        BookPage* now = View(caretSide);
        if (now != nullptr) caretLine = std::min(caretLine, std::max(0, now->lineCount - 1));
        limitColumn();
        return true;
    }
    default: return false;
    }
}

// Puts one character at the caret, then lets WrapLine carry the surplus onward row by row until a
// row fits.
void CBookGump::KeyInsert(char16_t c) {
    BookPage* p = View(caretSide);
    if (p == nullptr || !Fits(caretLine)) return;
    if (caretLine >= p->lineCount) {
        for (int32_t i = p->lineCount; i <= caretLine; ++i) p->lines[i][0] = 0;
        p->lineCount = uint16_t(caretLine + 1);
    }
    char16_t* line = p->lines[caretLine];
    const int32_t n = Len(line);
    // A line of 79 characters that is still narrower than the page has no room left.
    if (n >= kLineChars) return;
    caretColumn = std::clamp(caretColumn, 0, n);
    // The count includes the terminator, so the row stays terminated; the length check above
    // guarantees the extra unit.
    std::memmove(line + caretColumn + 1, line + caretColumn, size_t(n - caretColumn + 1) * sizeof(char16_t));
    line[caretColumn] = c;
    ++caretColumn;
    p->changed = 1;
    // The chain follows the absolute page number, because a wrap may switch caretSide or turn the
    // spread while it runs.
    int32_t page = SidePage(caretSide), row = caretLine;
    // Each wrap moves text onward; the book's end stops the chain.
    for (int32_t guard = 0; guard < (pageCount + 1) * (BookPage::kLines + 1); ++guard) {
        bool toNextPage = false;
        if (!WrapLine(page, row, toNextPage)) break;
        if (toNextPage) {
            ++page;
            row = 0;
        } else {
            ++row;
        }
    }
}

// Splits the line at the caret. "hello world" split at 5 becomes "hello" and " world", the space
// staying with the second part. The rows below move down by one, and a page that is now too long
// hands its last line to the next page.
void CBookGump::KeyEnter() {
    BookPage* p = View(caretSide);
    if (p == nullptr || !Fits(caretLine)) return;
    if (caretLine >= p->lineCount) {
        for (int32_t i = p->lineCount; i <= caretLine; ++i) p->lines[i][0] = 0;
        p->lineCount = uint16_t(caretLine + 1);
    }
    const int32_t page = SidePage(caretSide);
    char16_t* line = p->lines[caretLine];
    const int32_t n = Len(line);
    caretColumn = std::clamp(caretColumn, 0, n);
    for (int32_t i = p->lineCount; i > caretLine + 1; --i)
        std::memcpy(p->lines[i], p->lines[i - 1], sizeof p->lines[i]);
    p->lineCount = uint16_t(p->lineCount + 1);
    SetLine(p->lines[caretLine + 1], std::u16string_view(line + caretColumn, size_t(n - caretColumn)));
    line[caretColumn] = 0;
    p->changed = 1;
    // The overflow must settle before the caret moves, since the move may turn the spread and send
    // the pages as they stand.
    bool pushed = PushOverflowLine(page);
    for (int32_t next = page + 1; pushed && next <= pageCount; ++next) pushed = PushOverflowLine(next);
    caretColumn = 0;
    if (Fits(caretLine + 1)) {
        ++caretLine;
    } else if (caretSide == Side::Left && HasSide(Side::Right)) {
        caretSide = Side::Right;
        caretLine = 0;
    } else if (caretSide == Side::Right && currentPage + 1 < pageCount) {
        // Reached when the split was on the last row of the right page: the new line has become
        // row 0 of the next page, so the caret follows it there.
        TurnForwardKeepingCaret();
        caretSide = Side::Left;
        caretLine = 0;
    }
}

// Appends line `fromLine` to `into`, with `page` being the page of `from`. If the result is too
// wide, the surplus stays in `from`; otherwise that line is deleted and later text pulled up. The
// caret is put at the seam, but the caller must set its side.
void CBookGump::JoinWithPrevious(int32_t page, BookPage& into, int32_t intoLine, BookPage& from, int32_t fromLine) {
    const int32_t at = Len(into.lines[intoLine]);
    // Works on a copy because both rows are rewritten from it.
    std::u16string joined(into.lines[intoLine], size_t(at));
    if (fromLine < from.lineCount) joined.append(from.lines[fromLine], size_t(Len(from.lines[fromLine])));
    const int32_t brk = BreakOf(joined.c_str(), int32_t(joined.size()));
    if (brk < int32_t(joined.size())) {
        SetLine(into.lines[intoLine], std::u16string_view(joined).substr(0, size_t(brk)));
        SetLine(from.lines[fromLine], std::u16string_view(joined).substr(size_t(TailStart(joined, brk))));
        if (fromLine >= from.lineCount) from.lineCount = uint16_t(fromLine + 1);
    } else {
        SetLine(into.lines[intoLine], joined);
        // From the empty row after the last line nothing was appended, and DeleteLine ignores that
        // index, so just the caret moves.
        DeleteAndPull(page, fromLine);
    }
    into.changed = 1;
    from.changed = 1;
    caretLine = intoLine;
    caretColumn = std::min(at, Len(into.lines[intoLine]));
}

// Deletes the character before the caret. At the start of a row it joins the row to the one above,
// and at the top of a page to the last line of the previous page, turning back when that page is
// not on the spread.
void CBookGump::KeyBackspace() {
    BookPage* p = View(caretSide);
    if (p == nullptr) return;
    const int32_t page = SidePage(caretSide);
    if (caretColumn > 0 && caretLine < p->lineCount) {
        char16_t* line = p->lines[caretLine];
        const int32_t n = Len(line);
        caretColumn = std::min(caretColumn, n);
        std::memmove(line + caretColumn - 1, line + caretColumn, size_t(n - caretColumn + 1) * sizeof(char16_t));
        --caretColumn;
    } else if (caretLine > 0) {
        JoinWithPrevious(page, *p, caretLine - 1, *p, caretLine);
    } else if (page > 1) {
        BookPage* prev = Record(page - 1);
        const bool emptyLine = caretLine >= p->lineCount || p->lines[caretLine][0] == 0;
        if (prev->lineCount == 0) {
            if (emptyLine) {
                DeleteAndPull(page, caretLine);
                caretLine = caretColumn = 0;
                // Null marks the case as finished: both sides were empty, so there is nothing to
                // join.
                prev = nullptr;
            } else {
                prev->lineCount = 1;
                prev->lines[0][0] = 0;
            }
        }
        if (prev != nullptr) JoinWithPrevious(page, *prev, prev->lineCount - 1, *p, 0);
        p->changed = 1;
        // Marked before the turn below, which commits, so both pages are sent with the joined
        // text.
        Record(page - 1)->changed = 1;
        const int32_t line = caretLine, column = caretColumn;
        if (caretSide == Side::Right) {
            caretSide = Side::Left;
        } else {
            TurnBackKeepingCaret();
            caretSide = Side::Right;
        }
        caretLine = line;
        caretColumn = column;
    } else {
        return;  // the start of the first page
    }
    BookPage* now = View(caretSide);
    // A page whose single row is empty is stored as having no lines, the same form as a page
    // nobody wrote on.
    if (now != nullptr && now->lineCount == 1 && now->lines[0][0] == 0) now->lineCount = 0;
    if (p->lineCount == 1 && p->lines[0][0] == 0) p->lineCount = 0;
    // A turn back has cleared the flag through its commit, and the lines above may have changed
    // the count since, so the page is marked again.
    p->changed = 1;
}
