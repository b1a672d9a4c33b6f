/*
 * Draws and drives two page-turning book windows, one for a spellbook object and one for weapon
 * abilities. Both share a base that keeps the page bitmap in frame 0 and the minimized picture in
 * frame 1. currentPage holds the odd left page of the open spread; clicks change it, and
 * RedrawPages then repaints the whole bitmap, whose pixels HitTest also reads. A mouse press
 * remembers the icon under the pointer, and DragOut later turns it into a loose icon. The
 * functions at the end open, find and repaint these windows through the gump manager.
 */
#include "windows/spellbook_gump.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "core/hive_events.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_event_value.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_handles.h"
#include "platform/clock.h"
#include "windows/icon_gump.h"
#include "windows/weapon_ability.h"
#include "world/object_handles.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"
#include "world/tile_data.h"

namespace {

constexpr int32_t kBookSound = 85;
constexpr int32_t kBackCorner = 2235;
constexpr int32_t kForwardCorner = 2236;
constexpr int32_t kBackCornerX = 50, kForwardCornerX = 321, kCornerY = 8;
constexpr int32_t kFirstTab = 2225;
// HandleClick keeps its own table of the same positions, each one pixel lower, so a tab that moves
// here has to move there too.
constexpr int32_t kTabX[8] = {58, 93, 130, 164, 227, 260, 297, 332};
constexpr int32_t kTabY = 175;
// This one art is measured for the size of the spell icons, both for the layout in DrawSpellPage
// and for the hit areas in SpellAt.
constexpr int32_t kIconSizeArt = 2240;
constexpr int32_t kRule = 2101;
constexpr int32_t kTextHue = 648;
constexpr int32_t kLeftX = 56, kRightX = 223;
// Left, top, right and bottom of the text area on each page. IndexRowAt repeats the horizontal
// limits as plain numbers, so the drawn names and the clickable rows must be changed together.
constexpr ScreenRect kLeftText{56, 10, 195, 194};
constexpr ScreenRect kRightText{223, 10, 352, 194};

constexpr int32_t kAbilityBookArt = 11010, kAbilityMinimizedArt = 11013;
constexpr int32_t kAbilityRightX = 218;
constexpr int32_t kPrimaryIconY = 105, kSecondaryIconY = 150;
// Base number for the tooltips on the ability pages; the ability number, counted from 1, is added
// to it. kAbilityNameText is used the same way for the two icons on the index.
constexpr int32_t kAbilityPageText = 1061692;
constexpr int32_t kAbilityNameText = 1028837;

struct BookArt {
    int32_t book, minimized;
};

// Types 2 and 3 have their own pair of pictures. Type 0, which a window without a book gets, falls
// to the default pair together with type 1.
BookArt ArtOfType(int32_t type) {
    switch (type) {
    case 2: return {11008, 11011};
    case 3: return {11009, 11012};
    default: return {2220, 2234};
    }
}

void PlayBookSound() { SoundManager::PlaySound(kBookSound, 0, 0, 0, 0, 0); }

// Metrics of "Aq": the drawing line and the height.
int32_t Baseline(int32_t font) {
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(font, "Aq", &w, &h, &top);
    return top;
}
// The height is at least 1 because IndexRowAt and the ability book's HandleClick divide by it.
int32_t RowHeight(int32_t font) {
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(font, "Aq", &w, &h, &top);
    return std::max(h, 1);
}

// Sizes below 1 are raised to 1 before allocating. The result may be null, in which case nothing
// is drawn and the null goes back to the caller.
uint16_t* BlockOfArt(int32_t art, int32_t w, int32_t h, const char* tag) {
    uint16_t* block = AllocPixelBlock(std::max(w, 1), std::max(h, 1), tag);
    if (block != nullptr)
        DrawGumpArt(&SpanCopyTransparent, art, 0, 0, PixelBlockPixels(block), PixelBlockWidth(block),
                    PixelBlockHeight(block));
    return block;
}

void Art(uint16_t* block, int32_t art, int32_t x, int32_t y, SpanOp op = &SpanCopyTransparent) {
    if (block == nullptr) return;
    const ScreenRect all{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    DrawGumpArtClipped(op, art, all, x, y, PixelBlockPixels(block), PixelBlockWidth(block), PixelBlockHeight(block));
}

// The clip is cut down to the block first, so a rectangle reaching past the page cannot let the
// drawing run outside the bitmap.
void ArtClipped(uint16_t* block, int32_t art, const ScreenRect& clip, int32_t x, int32_t y) {
    if (block == nullptr) return;
    const ScreenRect all{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    DrawGumpArtClipped(&SpanCopyTransparent, art, clip.Intersect(all), x, y, PixelBlockPixels(block),
                       PixelBlockWidth(block), PixelBlockHeight(block));
}

ScreenRect Whole(const uint16_t* block) { return {0, 0, PixelBlockWidth(block), PixelBlockHeight(block)}; }

void Text(uint16_t* block, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text) {
    if (block != nullptr)
        FontManager::DrawString(x, y, font, hue, text, PixelBlockPixels(block), PixelBlockWidth(block), Whole(block));
}

// For text that must stay on its half of the spread: the given clip, further limited to the block,
// bounds the line where Text would use the whole page.
void TextCut(uint16_t* block, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text,
             const ScreenRect& clip) {
    if (block != nullptr)
        FontManager::DrawStringBufEllips(x, y, font, hue, text, PixelBlockPixels(block), PixelBlockWidth(block),
                                         clip.Intersect(Whole(block)));
}

// Returns the height drawn.
int32_t TextWrapped(uint16_t* block, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text, int32_t width) {
    // A wide icon can leave no room beside it and make the computed width zero or negative; then
    // nothing is drawn and the height is 0.
    if (block == nullptr || width <= 0) return 0;
    return FontManager::DrawstringBuf(x, y, font, hue, text, width, PixelBlockPixels(block), PixelBlockWidth(block),
                                      Whole(block), 0, 14, TextAlign::Left);
}

// Circles count from 1, so 1 gives "First Circle" and 8 gives "Eighth Circle". Any other number
// yields the fallback text instead of reading outside the table.
std::string CircleName(int32_t circle) {
    static const char* const kNames[8] = {"First Circle", "Second Circle", "Third Circle",   "Fourth Circle",
                                          "Fifth Circle", "Sixth Circle",  "Seventh Circle", "Eighth Circle"};
    return circle >= 1 && circle <= 8 ? kNames[circle - 1] : "Bad Circle";
}

// The right and bottom edges are exclusive: with left 56 and w 44, x hits from 56 to 99.
bool Inside(int32_t x, int32_t y, int32_t left, int32_t top, int32_t w, int32_t h) {
    return x >= left && y >= top && x < left + w && y < top + h;
}

// Works on its own copy of the tile name, so the tile data stays as it is. Only a space starts a
// new word: "two-handed axe" becomes "Two-handed Axe". Graphic 0 stands for no weapon.
std::string WeaponName(uint16_t graphic) {
    if (graphic == 0) return "bare hands";
    std::string name = GetItemTileData(graphic).name;
    bool start = true;
    for (char& c : name) {
        // The cast to unsigned char is needed because isalpha and toupper are undefined for
        // negative values, which a plain char may hold for bytes above 127.
        if (start && std::isalpha(static_cast<unsigned char>(c)))
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        start = c == ' ';
    }
    return name;
}

template <typename Fn>
void ForEachTopLevel(Fn fn) {
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) fn(g);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace SpellbookPages {

int32_t IndexPageCount(int32_t type) { return GetSpellbookPageSize(type); }

// Spells start on a left, odd page. An odd number of index pages is followed by one blank page to
// get there: 8 index pages give page 9, while 1 index page gives 3 and leaves page 2 blank.
int32_t FirstSpellPage(int32_t type) {
    const int32_t n = IndexPageCount(type);
    return n + 1 + (n % 2);
}

// One page for each spell after the index and its padding page: 64 spells behind 8 index pages
// make 72 pages, and 10 spells behind 1 index page make 12. A negative count is taken as zero.
int32_t PageCount(int32_t type, int32_t spellCount) {
    const int32_t n = IndexPageCount(type);
    return std::max(spellCount, 0) + n + (n % 2);
}

// Inverse of FirstSpellPage plus position, counted from 0. Index pages give -1, and so does the
// blank padding page: with 1 index page, page 2 gives 2 - 3 = -1.
int32_t SpellPosition(int32_t type, int32_t page) {
    if (page <= IndexPageCount(type)) return -1;
    return page - FirstSpellPage(type);
}

// Takes the place of the spell in the book, not its id. With 8 index pages, position 3 lies on
// page 12, so the spread that shows it is 11.
int32_t SpreadOfSpell(int32_t type, int32_t position) { return MakeOdd(FirstSpellPage(type) + position); }

// Turns any page into the left page of its spread: 8 becomes 7 and 7 stays. Zero and negative
// pages become 1, so the result can be stored in currentPage directly.
int32_t MakeOdd(int32_t page) {
    if (page < 1) return 1;
    return page % 2 == 0 ? page - 1 : page;
}

}  // namespace SpellbookPages

// Ids count from 1 to 64 and any other id gives an empty string. The pointer refers to static
// text, so the caller must not free it.
const char* SpellInitials(int32_t id) {
    static const char* const kInitials[64] = {
        "U J",   "I M Y", "R W",   "I M",   "I P Y",   "I L",     "S F",     "D M",     "E U",  "U W",   "A N",
        "A M",   "I J",   "A J",   "U S",   "U M",     "R S",     "V F",     "A P",     "I N",  "O P Y", "R P",
        "E P",   "I S Y", "V A N", "V U S", "D S",     "I F G",   "I V M",   "P O G",   "O R",  "K O P", "I J H Y",
        "A G",   "K I E", "I J S", "P C W", "A E P",   "I N G",   "K X",     "A O",     "C P",  "V O F", "A L X",
        "K P Y", "V D S", "I E G", "W Q",   "V O G",   "I S G",   "K V F",   "V R P",   "O S",  "V A O", "K D F Y",
        "V Y R", "I V P", "V C P", "A C",   "K V X H", "K V X C", "K V X Y", "K V X F", "KVXAF"};
    return id >= 1 && id <= 64 ? kInitials[id - 1] : "";
}

// ---------------------------------------------------------------------------------------------
// The book family

// The books' base releases the mouse and plays the closing sound.
CBookFamilyGump::~CBookFamilyGump() = default;

// Both constructors call this before RedrawPages, since the page bitmap has to exist before
// anything can be painted on it. It leaves frame 0 unpainted but fills frame 1 at once, because
// the minimized picture does not depend on the page.
void CBookFamilyGump::BuildBook(int32_t px, int32_t py, int32_t bookArt, int32_t minimizedArt) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(bookArt, w, h);
    width = std::max(w, 1);
    // The page bitmap is 20 rows taller than the book art, so text placed below the art still has
    // pixels to land on.
    height = std::max(h + 20, 1);
    stride = width;
    GetGumpArtSize(minimizedArt, minimizedWidth, minimizedHeight);
    minimizedWidth = std::max(minimizedWidth, 1);
    minimizedHeight = std::max(minimizedHeight, 1);
    AllocFrameTable(2);
    frames[0] = AllocPixelBlock(width, height, "book frame0");
    frames[1] = BlockOfArt(minimizedArt, minimizedWidth, minimizedHeight, "book frame1");
    // An x of -1 asks for a centred window, and then the given y is ignored as well. In an 800
    // pixel wide window a 400 pixel wide book lands at x 200.
    if (px == -1) {
        px = (WindowWidth() - width) / 2;
        py = (WindowHeight() - height) / 2;
    }
    // The normal and the minimized position both start at the same spot.
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    auto* area = new CButtonGump(
        3, 100, 21, 118, this, kPushButton, 0,
        [](CGump* g) {
            if (g != nullptr) g->Minimize();
        },
        false);
    CGumpManager::AddGump(area, this, 0);
}

void CBookFamilyGump::DrawBackground(int32_t bookArt) {
    uint16_t* page = Page();
    if (page == nullptr) return;
    // Old text has to go before the new page is painted, and the zeros have a second use: HitTest
    // treats a zero pixel as outside the book.
    std::fill(PixelBlockPixels(page), PixelBlockPixels(page) + size_t(PixelBlockWidth(page)) * PixelBlockHeight(page),
              uint16_t{0});
    Art(page, bookArt, 0, 0);
    // The corners appear under the same conditions that let PreviousPage and NextPage turn, so a
    // visible corner means there is a spread to go to. pageCount must therefore be up to date
    // before this call.
    if (currentPage > 1) Art(page, kBackCorner, kBackCornerX, kCornerY);
    if (currentPage + 1 < pageCount) Art(page, kForwardCorner, kForwardCornerX, kCornerY);
}

// Tests the place of the corner, not whether it is currently drawn. A click there on the first
// spread is still taken by the corner and does nothing.
bool CBookFamilyGump::InBackCorner(int32_t px, int32_t py) const {
    return Inside(px, py, kBackCornerX, kCornerY, GumpArtSize(kBackCorner).w, GumpArtSize(kBackCorner).h);
}

bool CBookFamilyGump::InForwardCorner(int32_t px, int32_t py) const {
    return Inside(px, py, kForwardCornerX, kCornerY, GumpArtSize(kForwardCorner).w, GumpArtSize(kForwardCorner).h);
}

// A minimized book paints frame 1 and returns before the base drawing, so nothing that CGump::Draw
// adds appears on it.
void CBookFamilyGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    if (minimized) {
        DrawFrameBlock(this, frames != nullptr ? frames[1] : nullptr, clip);
        return;
    }
    CGump::Draw(clip);
}

// Follows the outline of the picture rather than its rectangle. The minimized state picks the
// frame, so the small picture and the open book each answer for their own shape; a missing frame
// is never hit.
bool CBookFamilyGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = frames != nullptr ? frames[minimized ? 1 : 0] : nullptr;
    if (block == nullptr || px < 0 || py < 0 || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block))
        return false;
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

// Steps by 2 to keep currentPage odd. With 72 pages the last step leads from 69 to 71, where 71 +
// 1 reaches pageCount and the call does nothing, not even play the sound.
void CBookFamilyGump::NextPage() {
    if (currentPage + 1 >= pageCount) return;
    currentPage += 2;
    RedrawPages();
    PlayBookSound();
}

void CBookFamilyGump::PreviousPage() {
    if (currentPage <= 1) return;
    currentPage -= 2;
    RedrawPages();
    PlayBookSound();
}

// ---------------------------------------------------------------------------------------------
// The spellbook

CSpellbookGump::CSpellbookGump(int32_t px, int32_t py, CSpellbookObj* book) {
    nameTag = "spellbook gump";
    owner = book;
    ownerSerial = book != nullptr ? book->serial : 0;
    // OpenSpellbookGump looks up this handle to reuse the window instead of opening a second one
    // for the same book.
    if (book != nullptr) book->openGump = WindowHandles::Of(this);
    bookType = book != nullptr ? GetSpellbookType(static_cast<CObj*>(book)->graphic) : 0;
    indexPageCount = SpellbookPages::IndexPageCount(bookType);
    currentPage = 1;
    ShowLastSpellPage();
    const BookArt art = ArtOfType(bookType);
    BuildBook(px, py, art.book, art.minimized);
    RedrawPages();
    PlayBookSound();
    const CObj* object = book;
    // Six letters in the format stand for the six values behind it; keep both in step when a value
    // is added or dropped.
    HiveEvents::Server()->PostEvent(23, "iiiiii", HiveEvents::GumpValue(this), HiveEvents::ObjectValue(object),
                                    int32_t(object != nullptr ? object->graphic : 0), int32_t(ownerSerial),
                                    int32_t(indexPageCount), int32_t(bookType));
}

CSpellbookGump::~CSpellbookGump() {
    // The book's own closing sound follows in the family destructor.
    PlayBookSound();
    // The handle is cleared only while it still names this window, so closing an old window cannot
    // wipe the entry of another one.
    if (CSpellbookObj* book = Book(); book != nullptr && book->openGump == WindowHandles::Of(this))
        book->openGump = nullptr;
    CObj::ForgetWindow(owner, WindowHandles::Of(this));
}

CSpellbookObj* CSpellbookGump::Book() const {
    if (owner == nullptr || !owner->IsDynamic()) return nullptr;
    auto* dynamic = static_cast<CDynamicObj*>(owner);
    // The owner may have gone: only a book the object manager still knows is read.
    if (CObjectManager::FindObject(ownerSerial) != dynamic || !dynamic->IsSpellbook()) return nullptr;
    return static_cast<CSpellbookObj*>(dynamic);
}

// Picks the index spread that lists the last spell, without painting; callers redraw afterwards.
// Circle 6 with 8 index pages gives page 5, and with a single index page the limit gives page 1.
// If no last spell is set or the book lacks it, currentPage stays as it was.
void CSpellbookGump::ShowLastSpellPage() {
    CSpellbookObj* book = Book();
    const int32_t last = GetLastSpell();
    if (book == nullptr || last <= 0) return;
    for (int32_t n = 0; n < book->GetSpellCount(); ++n)
        if (book->GetSpell(n) == last) {
            currentPage = SpellbookPages::MakeOdd(std::min(GetSpellCircle(last), indexPageCount));
            return;
        }
}

// Reads the spells anew on each call, so a changed book shows after one redraw. The counts are
// refreshed before DrawBackground, which decides from pageCount whether to draw the forward
// corner.
void CSpellbookGump::RedrawPages() {
    CSpellbookObj* book = Book();
    if (book == nullptr || Page() == nullptr) return;
    spellCount = book->GetSpellCount();
    pageCount = SpellbookPages::PageCount(bookType, spellCount);
    const BookArt art = ArtOfType(bookType);
    DrawBackground(art.book);
    uint16_t* page = Page();
    if (bookType == 1)
        for (int32_t i = 0; i < 8; ++i) Art(page, kFirstTab + i, kTabX[i], kTabY);
    if (currentPage <= indexPageCount) {
        DrawIndexSpread(book);
        return;
    }
    const int32_t left = SpellbookPages::SpellPosition(bookType, currentPage);
    DrawSpellPage(book->GetSpell(left), false);
    // With an odd number of spells the last spread has no right page, and this test keeps it
    // empty.
    if (currentPage + 1 <= pageCount) DrawSpellPage(book->GetSpell(left + 1), true);
}

// Page c of the index lists the spells of circle c, so the page numbers of the spread double as
// the circles to show.
void CSpellbookGump::DrawIndexSpread(CSpellbookObj* book) {
    uint16_t* page = Page();
    const int32_t b = Baseline(7);
    const int32_t rh = RowHeight(9);
    const int32_t last = GetLastSpell();
    Text(page, 100, b + 10, 6, 0, "INDEX");
    Text(page, 267, b + 10, 6, 0, "INDEX");
    const int32_t leftCircle = currentPage, rightCircle = currentPage + 1;
    if (bookType == 1) {
        Text(page, kLeftX, b + 30, 6, 0, CircleName(leftCircle).c_str());
        Text(page, kRightX, b + 30, 6, 0, CircleName(rightCircle).c_str());
    }
    const int32_t count = book->GetSpellCount();
    const int32_t firstId = count > 0 ? book->GetSpell(0) : 0;
    const int32_t lastId = count > 0 ? book->GetSpell(count - 1) : 0;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t circle = side == 0 ? leftCircle : rightCircle;
        const ScreenRect clip = side == 0 ? kLeftText : kRightText;
        int32_t k = 0;
        for (int32_t n = 0; n < count; ++n) {
            const int32_t id = book->GetSpell(n);
            // Spells of other circles do not advance k, so the rows stay packed in book order.
            // IndexRowAt counts in the same way to turn a row back into a spell; change both loops
            // together.
            if (GetSpellCircle(id) != circle) continue;
            TextCut(page, clip.left, b + 46 + k * rh, 9, kTextHue, GetSpellName(id).c_str(), clip);
            // The marker for the last spell sits on the row of its name, which is why it uses the
            // same k as the text.
            if (id == last) {
                if (side == 0) {
                    Art(page, 2221, 184, 2);
                    Art(page, 2223, 184, 46 + k * rh + 6);
                } else {
                    Art(page, 2224, 203, 46 + k * rh + 6);
                }
            }
            ++k;
        }
    }
    if (last > 0 && GetSpellCircle(last) == rightCircle && last >= firstId && last <= lastId) Art(page, 2222, 203, 3);
    if (bookType == 3) {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        char text[48];
        // Without a player, or with a negative value, the line shows 0.
        std::snprintf(text, sizeof text, "Available: %d", player != nullptr ? std::max(player->tithingPoints, 0) : 0);
        Text(page, kLeftX, 170, 6, 0, "Tithing Points");
        Text(page, kLeftX, 172 + rh, 6, 0, text);
    }
}

// Paints one page for one spell; an id of zero or less leaves the page blank. The icon sits at (L,
// 40), the same place SpellAt tests, and the text beside it starts 6 pixels after the icon's width
// w.
void CSpellbookGump::DrawSpellPage(int32_t id, bool right) {
    if (id <= 0) return;
    uint16_t* page = Page();
    const int32_t L = right ? kRightX : kLeftX;
    const ScreenRect textRect = right ? kRightText : kLeftText;
    int32_t w = 0, h = 0;
    GetGumpArtSize(kIconSizeArt, w, h);
    const int32_t b = Baseline(7);
    if (id == GetLastSpell()) {
        Art(page, right ? 2222 : 2221, right ? 200 : 184, right ? 3 : 2);
        Art(page, right ? 2224 : 2223, right ? 203 : 184, 40);
    }
    const std::string circle = CircleName(GetSpellCircle(id));
    const int32_t cw = FontManager::GetStringWidth(9, int32_t(circle.size()), circle.c_str());
    int32_t headingX = 0;
    if (!right) {
        // Centred in the 139 pixels from the left margin, but never starting before the right edge
        // of the back corner, which would otherwise lie under the heading.
        headingX = std::max((139 - cw) / 2 + kLeftX, kBackCornerX + GumpArtSize(kBackCorner).w);
    } else {
        headingX = (129 - cw) / 2 + kRightX;
        // The heading must end before the forward corner at 321. A width of 80 is centred at 24 +
        // 223 = 247 and would end at 327, so it moves back to 241. The left margin wins if the
        // text is too wide for both limits.
        if (headingX + cw > 321) headingX = 321 - cw;
        headingX = std::max(headingX, kRightX);
    }
    const std::string name = GetSpellName(id);
    const int32_t wrap = (right ? 127 : 137) - (w + 4);
    if (bookType == 1) {
        TextCut(page, headingX, b + 10, 6, 0, circle.c_str(), textRect);
        // The height of the wrapped name decides where the initials go: the name starts at 34 and
        // the initials at 38 plus its height, so a name on two lines pushes them down.
        const int32_t nameHeight = TextWrapped(page, L + w + 6, 34, 6, 0, name.c_str(), wrap);
        TextWrapped(page, L + w + 6, nameHeight + 38, 8, kTextHue, SpellInitials(id), wrap);
    } else {
        if (!right)
            TextWrapped(page, headingX, 6, 6, 0, name.c_str(), 195 - headingX);
        else
            TextWrapped(page, kRightX, 6, 6, 0, name.c_str(), 109);
        TextWrapped(page, L + w + 6, 38, 6, kTextHue, GetSpellWords(id).c_str(), wrap);
    }
    Art(page, GetSpellIconGump(id), L, 40, &SpanCopy);
    if (bookType != 3) {
        // The rule is laid in copies side by side, stepping by its width. A missing art could
        // report a width of 0, and the minimum of 1 keeps the loops below from running forever.
        const int32_t ruleW = std::max(GumpArtSize(kRule).w, 1);
        if (!right) {
            const ScreenRect clip{56, h + 44, 185, 194};
            for (int32_t rx = L; rx <= 185; rx += ruleW) ArtClipped(page, kRule, clip, rx, h + 44);
        } else {
            for (int32_t rx = L; rx < 353; rx += ruleW) ArtClipped(page, kRule, textRect, rx, h + 44);
        }
        Text(page, L, b + h + 48, 6, 0, "Reagents:");
        const std::string reagents = GetSpellReagents(id);
        int32_t ry = b + h + 64;
        size_t at = 0;
        // Walks the lines of the reagent text. The <= lets an empty text pass once and draw
        // nothing; after the last line, at becomes size + 1 and ends the loop. Blank lines take no
        // row because ry moves only after a drawn line.
        while (at <= reagents.size()) {
            size_t end = reagents.find('\n', at);
            if (end == std::string::npos) end = reagents.size();
            std::string line = reagents.substr(at, end - at);
            // One leading space is dropped so that the names line up at the margin.
            if (!line.empty() && line[0] == ' ') line.erase(0, 1);
            if (!line.empty()) {
                Text(page, L, ry, 9, kTextHue, line.c_str());
                ry += 14;
            }
            at = end + 1;
        }
    } else {
        char text[48];
        std::snprintf(text, sizeof text, "Tithing Cost:  %d", GetSpellTithing(id));
        Text(page, L, 164, 6, 0, text);
    }
    if (bookType != 1) {
        char text[48];
        std::snprintf(text, sizeof text, "Mana Cost:  %d", GetSpellMana(id));
        Text(page, L, 178, 6, 0, text);
        std::snprintf(text, sizeof text, "Min. Skill:  %d", GetSpellMinSkill(id));
        Text(page, L, 192, 6, 0, text);
    }
}

// Returns the place of the spell in the book, not its id, or -1 for a miss. The column picks the
// circle and the height picks the row: with rows of 14 pixels, y 80 gives (80 - 48) / 14 = 2, the
// third name of that circle.
int32_t CSpellbookGump::IndexRowAt(int32_t px, int32_t py) const {
    CSpellbookObj* book = Book();
    if (book == nullptr || currentPage > indexPageCount || py <= 9 || py > 194) return -1;
    int32_t circle = 0;
    if (px >= 56 && px <= 195)
        circle = currentPage;
    else if (px >= 223 && px <= 352)
        circle = currentPage + 1;
    else
        return -1;
    const int32_t row = (py - 48) / RowHeight(9);
    if (row < 0) return -1;
    int32_t k = 0;
    for (int32_t n = 0; n < book->GetSpellCount(); ++n) {
        if (GetSpellCircle(book->GetSpell(n)) != circle) continue;
        if (k++ == row) return n;
    }
    return -1;
}

// Returns a spell id or -1. On spell pages the two icons count, the right one only if that page
// exists. Names on the index count only with withIndex: a double click casts from them, while
// drags and tooltips pass false and ignore them.
int32_t CSpellbookGump::SpellAt(int32_t px, int32_t py, bool withIndex) const {
    CSpellbookObj* book = Book();
    if (book == nullptr) return -1;
    if (currentPage > indexPageCount) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(kIconSizeArt, w, h);
        const int32_t left = SpellbookPages::SpellPosition(bookType, currentPage);
        int32_t id = -1;
        if (Inside(px, py, kLeftX, 40, w, h))
            id = book->GetSpell(left);
        else if (Inside(px, py, kRightX, 40, w, h) && currentPage + 1 <= pageCount)
            id = book->GetSpell(left + 1);
        return id > 0 ? id : -1;
    }
    if (!withIndex) return -1;
    const int32_t n = IndexRowAt(px, py);
    return n >= 0 ? book->GetSpell(n) : -1;
}

// Remembers what was pressed for the later DragOut calls. The two fields exclude each other: an
// index name is never a dragged spell, since SpellAt is asked without the index here.
void CSpellbookGump::OnLButtonDown(int32_t px, int32_t py) {
    CBookFamilyGump::OnLButtonDown(px, py);
    draggedSpell = minimized ? -1 : SpellAt(px, py, false);
    pressOnIndexName = !minimized && currentPage <= indexPageCount && IndexRowAt(px, py) >= 0;
}

bool CSpellbookGump::DragOut(int32_t px, int32_t py) {
    if (pressOnIndexName) {
        // Dragged off the name, the press is no click on it either.
        if (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4) {
            longPress = true;
            clickState = 0;
        }
        return true;
    }
    // False means there is no icon to drag. Within 4 pixels of the press the answer is already
    // true, but the icon is not yet torn off, so a slightly shaky click does not start a drag.
    if (draggedSpell <= 0) return false;
    if (std::abs(px - pressX) <= 4 && std::abs(py - pressY) <= 4) return true;
    int32_t sx = px, sy = py;
    GumpToScreenCoords(sx, sy);
    // The spell is copied out and the press is reset before the icon is made, so a further DragOut
    // call for the same press finds nothing to drag and returns false.
    const int32_t spell = draggedSpell;
    draggedSpell = -1;
    pressed = false;
    clickState = 0;
    DragOutIcon(IconKind::Spell, spell, sx, sy);
    return true;
}

void CSpellbookGump::GetTooltipText(CWideString& result, int32_t sx, int32_t sy) {
    // The pointer comes in screen coordinates; the spell icons' places are the book's own.
    int32_t px = sx, py = sy;
    ScreenToGumpCoords(px, py);
    const int32_t id = minimized ? -1 : SpellAt(px, py, false);
    if (id <= 0) {
        CGump::GetTooltipText(result, sx, sy);
        return;
    }
    // Over an icon the base tooltip is not used; if the spell has no text, the result stays empty.
    result = CWideString();
    if (const CWideString* text = GetGumpText(GetSpellbookTooltipCliloc(id))) result = *text;
}

void CSpellbookGump::HandleClick(int32_t px, int32_t py) {
    if (minimized) return;
    // The tabs come first because their strip starts at y 175, while the index rows reach down to
    // 194; a click in the overlap belongs to the tab.
    if (bookType == 1 && py > 174 && py < 175 + GumpArtSize(kFirstTab).h) {
        static constexpr int32_t kTabLeft[8] = {57, 92, 129, 163, 226, 259, 296, 331};
        for (int32_t i = 0; i < 8; ++i)
            if (px > kTabLeft[i] && px < kTabLeft[i] + 1 + GumpArtSize(kFirstTab + i).w) {
                // Tab i stands for circle i + 1. The fourth tab asks for page 4 and opens spread
                // 3, where circle 4 is on the right.
                currentPage = SpellbookPages::MakeOdd(i + 1);
                RedrawPages();
                return;
            }
    }
    if (InBackCorner(px, py)) {
        PreviousPage();
        return;
    }
    if (InForwardCorner(px, py)) {
        NextPage();
        return;
    }
    if (currentPage <= indexPageCount) {
        const int32_t n = IndexRowAt(px, py);
        if (n < 0) return;
        // IndexRowAt gives the position that SpreadOfSpell expects. In a book with 8 index pages
        // the first spell opens spread 9.
        currentPage = SpellbookPages::SpreadOfSpell(bookType, n);
        RedrawPages();
    }
}

void CSpellbookGump::HandleDoubleClick(int32_t px, int32_t py) {
    if (minimized) {
        Restore();
        return;
    }
    if (InBackCorner(px, py)) {
        if (currentPage <= 1) return;
        currentPage = 1;
        RedrawPages();
        PlayBookSound();
        return;
    }
    if (InForwardCorner(px, py)) {
        // With 72 pages this opens spread 71, the last one. MakeOdd is needed because an even
        // pageCount names a right page.
        currentPage = SpellbookPages::MakeOdd(pageCount);
        RedrawPages();
        PlayBookSound();
        return;
    }
    const int32_t id = SpellAt(px, py, true);
    if (id <= 0) return;
    // Any spell icon or index name casts. The book then shrinks, and the redraw asks for the last
    // spell again so its marker is current when the book is restored.
    CastSpell(id, 0, 1);
    Minimize();
    RedrawPages();
}

// ---------------------------------------------------------------------------------------------
// The ability book

CAbilityBookGump::CAbilityBookGump(int32_t px, int32_t py) {
    nameTag = "combat ability book gump";
    currentPage = 1;
    pageCount = kPageCount;
    BuildBook(px, py, kAbilityBookArt, kAbilityMinimizedArt);
    RedrawPages();
    PlayBookSound();
    CGumpManager::AddGump(this, nullptr, 0);
}

CAbilityBookGump::~CAbilityBookGump() { PlayBookSound(); }

// Pages 1 and 2 are the index; after that each ability fills a whole spread. The current primary
// and secondary icons are fetched on each call, so a redraw is enough to show a change.
void CAbilityBookGump::RedrawPages() {
    uint16_t* page = Page();
    if (page == nullptr) return;
    DrawBackground(kAbilityBookArt);
    int32_t w = 0, h = 0;
    GetGumpArtSize(WeaponAbility::GetAbilityIcon(1), w, h);
    const int32_t rh = RowHeight(9);
    const int32_t b9 = Baseline(9);
    if (currentPage <= 2) {
        Text(page, 100, b9 + 10, 6, 0, "INDEX");
        Text(page, 262, b9 + 10, 6, 0, "INDEX");
        const ScreenRect leftRect{56, 5, 199, 199}, rightRect{218, 5, 361, 199};
        for (int32_t a = 1; a <= WeaponAbility::kAbilityCount; ++a) {
            const bool right = a > 9;
            // Abilities 1 to 9 fill the left column and those from 10 on start again at the top of
            // the right one: ability 10 gets row 0.
            const int32_t k = right ? a - 10 : a - 1;
            TextCut(page, right ? kAbilityRightX : 56, b9 + 41 + k * rh, 9, kTextHue, WeaponAbility::GetAbilityName(a),
                    right ? rightRect : leftRect);
        }
        Art(page, WeaponAbility::GetCurrentPrimaryAbilityIcon(), kAbilityRightX, kPrimaryIconY);
        TextWrapped(page, kAbilityRightX + w + 6, kPrimaryIconY, 6, 0, "Primary Ability Icon", 141 - (w + 4));
        Art(page, WeaponAbility::GetCurrentSecondaryAbilityIcon(), kAbilityRightX, kSecondaryIconY);
        TextWrapped(page, kAbilityRightX + w + 6, kSecondaryIconY, 6, 0, "Secondary Ability Icon", 141 - (w + 4));
        return;
    }
    // Reverses the 2 * a + 1 used in HandleClick: page 11 gives (11 - 2) / 2 + 1 = 5, with the
    // division rounding down.
    const int32_t a = (currentPage - 2) / 2 + 1;
    TextWrapped(page, w + 62, 29, 6, 0, WeaponAbility::GetAbilityName(a), 141 - (w + 4));
    Art(page, WeaponAbility::GetAbilityIcon(a), 56, 35, &SpanCopy);
    const ScreenRect ruleClip{56, h + 39, 189, h + 39 + std::max(GumpArtSize(kRule).h, 1)};
    for (int32_t rx = 56; rx < 189; rx += std::max(GumpArtSize(kRule).w, 1))
        ArtClipped(page, kRule, ruleClip, rx, h + 39);
    uint16_t weapons[16] = {};
    const int32_t count = WeaponAbility::GetAbilityWeapons(a, weapons, 16);
    // Six weapons fit under the rule on the left, the rest start near the top of the right page.
    // With a row height of 14 the sixth lands at y 181 and the seventh at y 36.
    for (int32_t j = 0; j < count; ++j) {
        const std::string name = WeaponName(weapons[j]);
        if (j < 6)
            Text(page, 56, (j + 1) * (rh + 2) + 85, 9, kTextHue, name.c_str());
        else if (currentPage + 1 <= kPageCount)
            Text(page, kAbilityRightX, (j - 5) * (rh + 2) + 20, 9, kTextHue, name.c_str());
    }
}

// Returns 1 for the primary icon, 2 for the secondary and 0 for none. The size of ability 1's icon
// serves for both places, as it does when they are drawn.
int32_t CAbilityBookGump::IconAt(int32_t px, int32_t py) const {
    if (currentPage > 2 || minimized) return 0;
    int32_t w = 0, h = 0;
    GetGumpArtSize(WeaponAbility::GetAbilityIcon(1), w, h);
    if (Inside(px, py, kAbilityRightX, kPrimaryIconY, w, h)) return 1;
    if (Inside(px, py, kAbilityRightX, kSecondaryIconY, w, h)) return 2;
    return 0;
}

void CAbilityBookGump::OnLButtonDown(int32_t px, int32_t py) {
    CBookFamilyGump::OnLButtonDown(px, py);
    dragSource = IconAt(px, py);
}

bool CAbilityBookGump::DragOut(int32_t px, int32_t py) {
    if (dragSource == 0) return false;
    if (std::abs(px - pressX) <= 4 && std::abs(py - pressY) <= 4) return true;
    int32_t sx = px, sy = py;
    GumpToScreenCoords(sx, sy);
    const int32_t source = dragSource;
    dragSource = 0;
    pressed = false;
    clickState = 0;
    // The loose icon receives the slot, 1 or 2, and not the number of the ability now in that
    // slot.
    DragOutIcon(IconKind::Ability, source, sx, sy);
    return true;
}

// The tooltip number is set after the base has run and is first reset, so it disappears once the
// pointer leaves an icon or the book is minimized.
void CAbilityBookGump::HandleMouseIdle() {
    CBookFamilyGump::HandleMouseIdle();
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    ScreenToGumpCoords(mx, my);
    tooltipTextNumber = kNoTooltip;
    if (minimized) return;
    if (currentPage > 2) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(WeaponAbility::GetAbilityIcon(1), w, h);
        // On page 7 this adds (7 - 2) / 2 + 1 = 3, the number of the ability shown there.
        if (Inside(mx, my, 56, 35, w, h)) tooltipTextNumber = kAbilityPageText + (currentPage - 2) / 2 + 1;
        return;
    }
    const int32_t icon = IconAt(mx, my);
    if (icon == 1)
        tooltipTextNumber = kAbilityNameText + WeaponAbility::GetCurrentPrimaryAbility();
    else if (icon == 2)
        tooltipTextNumber = kAbilityNameText + WeaponAbility::GetCurrentSecondaryAbility();
}

void CAbilityBookGump::HandleClick(int32_t px, int32_t py) {
    if (minimized) return;
    if (InBackCorner(px, py)) {
        PreviousPage();
        return;
    }
    if (InForwardCorner(px, py)) {
        NextPage();
        return;
    }
    if (currentPage > 2 || py < 43 || py < 5 || py > 199) return;
    // The test above has removed y below 43, so the row cannot be negative. On the right only 4
    // rows count, abilities 10 to 13, which keeps clicks on the icons further down from opening a
    // page.
    const int32_t row = (py - 43) / RowHeight(9);
    int32_t a = 0;
    if (px >= 56 && px <= 199 && row < 9)
        a = row + 1;
    else if (px >= kAbilityRightX && px <= 361 && row < 4)
        a = row + 10;
    if (a == 0) return;
    // Ability 3 opens spread 7, since the index takes the first spread and each ability one more.
    currentPage = 2 * a + 1;
    RedrawPages();
}

void CAbilityBookGump::HandleDoubleClick(int32_t px, int32_t py) {
    if (minimized) {
        Restore();
        return;
    }
    if (InBackCorner(px, py)) {
        if (currentPage <= 1) return;
        currentPage = 1;
        RedrawPages();
        PlayBookSound();
        return;
    }
    if (InForwardCorner(px, py)) {
        currentPage = SpellbookPages::MakeOdd(kPageCount);
        RedrawPages();
        PlayBookSound();
        return;
    }
    const int32_t icon = IconAt(px, py);
    // The ability is looked up at the moment of the double click, so the icon acts for whatever
    // currently fills the slot.
    if (icon == 1)
        WeaponAbility::SetWeaponAbility(WeaponAbility::GetCurrentPrimaryAbility());
    else if (icon == 2)
        WeaponAbility::SetWeaponAbility(WeaponAbility::GetCurrentSecondaryAbility());
}

// ---------------------------------------------------------------------------------------------

CSpellbookGump* OpenSpellbookGump(CSpellbookObj* book) {
    if (book == nullptr) return nullptr;
    if (auto* window = WindowHandles::FindAs<CSpellbookGump>(book->openGump)) {
        window->RedrawPages();
        return window;
    }
    auto* window = new CSpellbookGump(-1, -1, book);
    CGumpManager::AddGump(window, nullptr, 0);
    return window;
}

// Can turn an open book back to the index, because ShowLastSpellPage moves to the spread of the
// last spell. The redraw has to come second to paint that page.
void RefreshOpenSpellbooks() {
    ForEachTopLevel([](CGump* g) {
        if (!g->IsSpellbookGump()) return;
        auto* book = GumpAs<CSpellbookGump>(g);
        book->ShowLastSpellPage();
        book->RedrawPages();
    });
}

// Type 3 is the one whose index prints the player's tithing points, so other books need no
// repaint. The page stays where it is.
void RedrawTithingSpellbooks() {
    ForEachTopLevel([](CGump* g) {
        if (g->IsSpellbookGump() && GumpAs<CSpellbookGump>(g)->GetBookType() == 3)
            GumpAs<CSpellbookGump>(g)->RedrawPages();
    });
}

void RedrawSpellbookOf(CGump* window) {
    if (window != nullptr && window->IsSpellbookGump()) GumpAs<CSpellbookGump>(window)->RedrawPages();
}

void RedrawAbilityBooks() {
    ForEachTopLevel([](CGump* g) {
        if (g->IsAbilityBookGump()) GumpAs<CAbilityBookGump>(g)->RedrawPages();
    });
}

// Searches from the front gump along its siblings, so with several books of one type the first
// match in that order is returned, or null if there is none.
CSpellbookGump* FindOpenSpellbook(int32_t type) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsSpellbookGump() && GumpAs<CSpellbookGump>(g)->GetBookType() == type) return GumpAs<CSpellbookGump>(g);
    return nullptr;
}

CAbilityBookGump* FindAbilityBook() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsAbilityBookGump()) return GumpAs<CAbilityBookGump>(g);
    return nullptr;
}

// There is at most one ability book opened this way: an existing one comes to the front, and a new
// one has already added itself to the manager when the constructor returns.
CAbilityBookGump* OpenAbilityBook() {
    if (CAbilityBookGump* open = FindAbilityBook()) {
        open->BringToFront(false);
        return open;
    }
    return new CAbilityBookGump(-1, -1);
}
