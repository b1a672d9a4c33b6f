/*
 * Builds and drives the element tree of a generic dialog: drawing each element into the gump's
 * pixel block, taking mouse and key input, and writing the state of switches and text entries into
 * a reply. Drawing and hit testing walk the children in list order and use the same page test, so
 * the last shown element drawn at a point also receives the press there. Presses store `pressed`
 * or `focused` in the gump, and releases change state and redraw. A reply button sends the reply
 * and deletes the whole dialog, so nothing may use the gump after such a call.
 */
#include <algorithm>
#include "core/hive_handles.h"
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/language_manager.h"
#include "core/wide_text.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/pixel_format.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/bark_gump.h"
#include "gumps/generic_gump.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "gumps/html_box.h"
#include "gumps/mouse_manager.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "platform/clock.h"
#include "world/art_table.h"
#include "world/object_manager.h"
#include "world/objects.h"

// The position of a row matters as much as its contents: VirtueCliloc adds the row index to the
// text number, so reordering rows changes the text shown. The three hues within a row must differ,
// since each match adds its own offset.
const VirtueRow VirtueTable[8] = {
    {108, {1153, 2403, 2405}}, {110, {1546, 1551, 42}}, {105, {2212, 2215, 52}}, {111, {2405, 2301, 1152}},
    {112, {234, 2117, 32}},    {107, {17, 617, 317}},   {109, {2209, 2211, 66}}, {106, {1347, 1351, 97}},
};

namespace {

// Clears pixels first, first + 2, ... below `right` of one row. A checker can cover a whole
// 2048-pixel block and is drawn again on every press: four pixels a step through a mask that
// keeps the second and fourth, the last few one by one.
void ClearEveryOther(uint16_t* row, int32_t first, int32_t right) {
    // The mask is built through memory rather than written as a constant, so that it keeps the
    // second and fourth pixels under either byte order.
    static const uint64_t keepSecondAndFourth = [] {
        const uint16_t keep[4] = {0, 0xFFFF, 0, 0xFFFF};
        uint64_t mask = 0;
        std::memcpy(&mask, keep, sizeof mask);
        return mask;
    }();
    int32_t col = first;
    // Steps of four keep the parity of `first` for the tail loop. With first 3 and right 10, one
    // step clears 3 and 5 and stops at 7, because 11 is past the end; the tail then clears 7 and
    // 9. memcpy is used because row + col need not be aligned for a 64-bit access.
    for (; col + 4 <= right; col += 4) {
        uint64_t four = 0;
        std::memcpy(&four, row + col, sizeof four);
        four &= keepSecondAndFourth;
        std::memcpy(row + col, &four, sizeof four);
    }
    for (; col < right; col += 2) row[col] = 0;
}

constexpr uint16_t kBoxBorder = 0x7FC0;
constexpr int32_t kVirtueGumpId = 461;

// Borrows the gump's pixels without owning them, so take a new view after anything that may change
// the block. Without a block the sizes stay zero, and loops or clips based on them cover nothing.
struct BlockView {
    uint16_t* px = nullptr;
    int32_t w = 0, h = 0;
};

BlockView View(GenericGump* gump) {
    uint16_t* b = gump->Block();
    if (b == nullptr) return {};
    return BlockView{PixelBlockPixels(b), PixelBlockWidth(b), PixelBlockHeight(b)};
}

uint16_t ForDisplay(uint16_t c) { return PixelFormat::ForScreen(c); }

// Copies the non-zero pixels of a 15-bit scratch of w by h to (x, y) of the block, clipped.
void CopyScratch(const std::vector<uint16_t>& scratch, int32_t w, int32_t h, int32_t x, int32_t y, const BlockView& b) {
    for (int32_t row = 0; row < h; ++row) {
        const int32_t by = y + row;
        if (by < 0 || by >= b.h) continue;
        for (int32_t col = 0; col < w; ++col) {
            const int32_t bx = x + col;
            if (bx < 0 || bx >= b.w) continue;
            const uint16_t p = scratch[size_t(row) * size_t(w) + size_t(col)];
            if (p != 0) b.px[size_t(by) * size_t(b.w) + size_t(bx)] = ForDisplay(p);
        }
    }
}

// The hue operations read the ramp of SpanHueIndex; it is put back after each blit.
class ScopedHue {
public:
    // Hue numbers count from 1 while the ramp index counts from 0, so callers handle hue 0, which
    // means no hue, before making one of these.
    explicit ScopedHue(int32_t hue) : saved_(SpanHueIndex) { SpanHueIndex = hue - 1; }
    ~ScopedHue() { SpanHueIndex = saved_; }
    ScopedHue(const ScopedHue&) = delete;
    ScopedHue& operator=(const ScopedHue&) = delete;

private:
    int32_t saved_;
};

// A resize frame draws its pieces (at most nineteen art numbers from its base) and nothing
// else: with none of them in the art, it draws nothing.
bool FrameHasArt(int32_t baseArt) {
    // The last number tried is baseArt + 18, so the upper limit keeps that sum from overflowing.
    if (baseArt < 0 || baseArt > INT32_MAX - 18) return false;
    for (int32_t k = 0; k < 19; ++k)
        if (GetGumpArtImage(baseArt + k) != nullptr) return true;
    return false;
}

bool IsCheckable(const GenericGumpElement* e) {
    return e->kind == GenericGumpElement::kCheckBox || e->kind == GenericGumpElement::kRadio;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

GenericGumpElement::GenericGumpElement(Kind k, const char16_t* t) : kind(k) {
    // `hasText` keeps a null text apart from an empty one, as both leave `text` empty.
    if (t != nullptr) {
        text = t;
        hasText = true;
    }
}

// Deletes the whole subtree, each child removing its own children in turn. The next link is read
// before the delete, since it lies inside the child.
GenericGumpElement::~GenericGumpElement() {
    HiveHandles::Forget(this);
    while (firstChild != nullptr) {
        GenericGumpElement* c = firstChild;
        firstChild = c->next;
        delete c;
    }
}

// Takes ownership of the child, which must not be in another list because its `next` is
// overwritten. It goes last, so it is drawn over its earlier siblings and is preferred by HitTest.
void GenericGumpElement::AppendChild(GenericGumpElement* child) {
    child->parent = this;
    child->next = nullptr;
    if (firstChild == nullptr) {
        firstChild = child;
        return;
    }
    GenericGumpElement* last = firstChild;
    while (last->next != nullptr) last = last->next;
    last->next = child;
}

// Searches depth first and returns the first match below this element. The element's own group
// number is not compared, so a caller that wants it included must test it separately.
GenericGumpElement* GenericGumpElement::FindGroup(int32_t groupNumber) {
    for (GenericGumpElement* c = firstChild; c != nullptr; c = c->next) {
        if (c->group == groupNumber) return c;
        if (GenericGumpElement* found = c->FindGroup(groupNumber)) return found;
    }
    return nullptr;
}

std::u16string GenericGumpElement::ShownText() const {
    // The underscore is a caret shown while the entry's state is set. It is added to the returned
    // copy only, so it never reaches `text` or the reply.
    if (kind == kTextEntry && state != 0) return text + u"_";
    if (kind != kCroppedText || !UnicodeFontsLoaded()) return text;
    const int32_t box = width;
    if (UnicodeStringWidth(text.c_str()) <= box) return text;
    const int32_t dots = UnicodeStringWidth(u"...");
    // The width of the first i characters, kept as i grows (measuring each prefix anew made
    // every redraw of a long cropped text quadratic). A zero unit ends the measured text.
    int64_t kept = 0;
    size_t i = 0;
    // The dots' width is reserved before each character is taken. With a box of 30, dots of 6 and
    // characters of 8, the sums tested are 6, 14, 22 and 30; the last is not below 30, so three
    // characters and the dots fill the box exactly.
    while (i < text.size() && kept + dots < box) {
        if (text[i] == 0) {
            // Nothing after it adds width: every longer prefix measures the same.
            i = text.size();
            break;
        }
        kept += UnicodeCharsWidth(1, text.c_str() + i);
        ++i;
    }
    return text.substr(0, i) + u"...";
}

// ---- drawing --------------------------------------------------------------------------------

void GenericGumpElement::Draw(GenericGump* gump) {
    if (kind != kGroup) {
        // The frame grows before the view is taken, so the drawing below works with the block and
        // sizes as they are after the growth.
        gump->GrowFrame(x + width, y + height);
        const BlockView b = View(gump);
        if (b.px != nullptr) {
            switch (kind) {
            case kPicture: DrawArt(gump, value1); break;
            case kButton:
            case kCheckBox:
            case kRadio: DrawArt(gump, state != 0 ? value2 : value1); break;
            case kTilePicture: DrawTile(gump); break;
            case kFrame:
                // Whatever draws must also add its area to the ink, because a later checker clears
                // pixels only inside it. Pixels drawn without being recorded would stay solid
                // under the checker.
                if (FrameHasArt(value1)) gump->AddInk(Rect());
                DrawResizeFrame(x, y, width, height, value1, gump->Block(), FrameOrnaments::None);
                break;
            case kText:
            case kTextEntry:
            case kCroppedText: DrawText(gump); break;
            case kChecker: {
                // Outside the ink every pixel is zero already: clearing it would change nothing.
                const ScreenRect area = Rect().Intersect(gump->Ink());
                const int32_t top = std::max(area.top, 0), bottom = std::min(area.bottom, b.h);
                const int32_t left = std::max(area.left, 0), right = std::min(area.right, b.w);
                // Every other pixel, from the element's own corner: each row starts on the first
                // column of even distance from that corner.
                for (int32_t row = top; row < bottom; ++row)
                    ClearEveryOther(b.px + size_t(row) * size_t(b.w), left + (((row - y) + (left - x)) & 1), right);
                break;
            }
            case kTiledPicture:
                if (GetGumpArtImage(value1) != nullptr) gump->AddInk(Rect());
                DrawTiledRect(x, y, width, height, value1, gump->Block(), TileMode::Plain);
                break;
            default: break;
            }
        }
    }
    // An HTML child is a box of its own, shown by the dialog's layout; it draws itself.
    for (GenericGumpElement* c = firstChild; c != nullptr; c = c->next)
        if (c->ShowsOn(ownPage) && !c->IsHtml()) c->Draw(gump);
}

void GenericGumpElement::DrawArt(GenericGump* gump, int32_t art) {
    // The picture reaches as far as its own size, which may differ from the element's (a
    // button's pressed face).
    const GumpArtImage* image = GetGumpArtImage(art);
    if (image == nullptr) return;
    gump->AddInk(ScreenRect{x, y, x + image->Width(), y + image->Height()});
    const BlockView b = View(gump);
    const ScreenRect clip{0, 0, b.w, b.h};
    if (hue != 0) {
        // The scope must last until the blit returns, since the span operation reads the ramp
        // index while it draws.
        const ScopedHue scoped(hue);
        DrawGumpArtImageClipped(&SpanHueTransparent, *image, clip, x, y, b.px, b.w, b.h);
    } else {
        DrawGumpArtImageClipped(&SpanCopyTransparent, *image, clip, x, y, b.px, b.w, b.h);
    }
}

void GenericGumpElement::DrawTile(GenericGump* gump) {
    // The upper limit keeps 0x4000 + value1 within 16 bits, as the table calls below cast it:
    // 0xBFFF gives 0xFFFF, and one more would wrap to 0.
    if (width <= 0 || height <= 0 || value1 < 0 || value1 >= 0x10000 - 0x4000) return;
    int32_t artId = 0x4000 + value1;
    int32_t remapHue = 0;
    if (const ArtTable* art = GetArtTable(ArtTableId::Art); art != nullptr && art->Has(uint16_t(artId))) {
        // The hue is read under the original number, before Remap replaces `artId`.
        remapHue = art->GetHue(uint16_t(artId));
        artId = art->Remap(uint16_t(artId), 0);
    }
    const RleImage* image = GetArtImage(artId);
    if (image == nullptr) return;
    std::vector<uint16_t> scratch(size_t(width) * size_t(height), 0);
    uint16_t* savedPixels = nullptr;
    int32_t savedPitch = 0, savedHeight = 0;
    // The RLE blit draws to a shared target, so the current one is saved and must be restored
    // before leaving; otherwise later blits would write into the scratch after it is freed.
    GetBlitTarget(&savedPixels, &savedPitch, &savedHeight);
    SetBlitTarget(scratch.data(), width, height);
    // A hue from the art table takes precedence over the element's own hue.
    const int32_t useHue = remapHue != 0 ? remapHue : hue;
    const ScreenRect clip{0, 0, width, height};
    if (useHue != 0) {
        const ScopedHue scoped(useHue);
        BlitRleClipped(&SpanHue, image, clip, 0, 0);
    } else {
        BlitRleClipped(&SpanCopy, image, clip, 0, 0);
    }
    SetBlitTarget(savedPixels, savedPitch, savedHeight);
    gump->AddInk(Rect());
    CopyScratch(scratch, width, height, x, y, View(gump));
}

void GenericGumpElement::DrawText(GenericGump* gump) {
    const BlockView b = View(gump);
    // Only the rows a line of text and its outline can reach need a scratch of their own, and
    // only the columns its characters advance over, plus what a slanted or bold glyph and the
    // outline reach past the last one: a short text in a wide element is outlined and copied
    // over its own width, not the element's, at every redraw.
    const bool fonts = UnicodeFontsLoaded();
    const std::u16string shown = fonts ? ShownText() : std::u16string();
    // Without fonts the reach is 0, which makes the scratch empty and skips the text, though a
    // boxed element still gets its box. A text 40 wide in an element 300 wide needs only 43 plus
    // the line height in columns.
    const int64_t reach = fonts ? 1 + int64_t(UnicodeStringWidth(shown.c_str())) + kUnicodeLineHeight + 2 : 0;
    const int32_t w = int32_t(std::min<int64_t>(std::max(width, 0), reach));
    const int32_t h = std::clamp(height, 0, kUnicodeLineHeight + 4);
    std::vector<uint16_t> scratch(size_t(w) * size_t(h), 0);
    if (w > 0 && h > 0) {
        uint16_t colour = HueManager::GetHue(value1).colors[30] & 0x7FFF;
        if (colour == 0 || colour == 1) colour = 0x0421;  // never transparent, never the outline
        // Text starts at (1, 1) so that the outline has a free pixel to the left and above. The
        // outline is made after the text because it is derived from the glyph pixels already in
        // the scratch.
        UnicodeDrawText(scratch.data(), w, shown.c_str(), 1, 1, colour, ScreenRect{0, 0, w, h});
        DrawPixelOutline(scratch.data(), w, h, 1);
    }
    gump->AddInk(boxed != 0 ? Rect() : ScreenRect{x, y, x + w, y + h});
    if (boxed != 0) {
        const uint16_t border = ForDisplay(kBoxBorder);
        const uint16_t half = PixelFormat::Is565() ? uint16_t(0x7BEF) : uint16_t(0x3DEF);
        for (int32_t row = 0; row < height; ++row) {
            const int32_t by = y + row;
            if (by < 0 || by >= b.h) continue;
            for (int32_t col = 0; col < width; ++col) {
                const int32_t bx = x + col;
                if (bx < 0 || bx >= b.w) continue;
                uint16_t& p = b.px[size_t(by) * size_t(b.w) + size_t(bx)];
                // The border is written before the dimming below, so it is darkened too wherever
                // no text covers it: in the 15-bit layout 0x7FC0 ends as 0x3DE0.
                if (row == 0 || col == 0 || row == height - 1 || col == width - 1) p = border;
                const bool inScratch = row < h && col < w;
                // Halves all colour channels at once. The shift pushes the lowest bit of one
                // channel into the top of the next, and the mask removes it: 0x7FFF becomes 0x3FFF
                // and then 0x3DEF, which is 15 in each channel. Text and outline pixels are
                // skipped, as CopyScratch overwrites them.
                if (!inScratch || scratch[size_t(row) * size_t(w) + size_t(col)] == 0) p = uint16_t((p >> 1) & half);
            }
        }
    }
    CopyScratch(scratch, w, h, x, y, b);
}

// ---- mouse ----------------------------------------------------------------------------------

GenericGumpElement* GenericGumpElement::HitTest(int32_t px, int32_t py) {
    GenericGumpElement* found = nullptr;
    // The loop does not stop at the first hit: a later sibling is drawn on top, so the last hit
    // wins. Children come before the element itself, and a group is never returned, only what it
    // holds. Coordinates are passed down unchanged because elements are not placed relative to
    // their parent.
    for (GenericGumpElement* c = firstChild; c != nullptr; c = c->next)
        if (c->ShowsOn(ownPage))
            if (GenericGumpElement* hit = c->HitTest(px, py)) found = hit;
    if (found != nullptr) return found;
    if (kind != kGroup && px >= x && px < x + width && py >= y && py < y + height) return this;
    return nullptr;
}

// The pair (-1, -1) means the mouse is elsewhere. Comparing it with the stored position yields one
// enter and one leave per visit; moves in between only update the position.
void GenericGumpElement::HandleMouseMove(int32_t px, int32_t py) {
    const bool away = px == -1 && py == -1;
    const bool wasAway = lastX == -1 && lastY == -1;
    if (!away && wasAway) OnHoverEnter(px, py);
    if (away && !wasAway) OnHoverLeave(-1, -1);
    lastX = px;
    lastY = py;
}

int32_t GenericGumpElement::OnMouseDown(int32_t, int32_t, GenericGump* gump) {
    switch (kind) {
    case kButton:
        gump->pressed = this;
        state = 1;
        gump->Redraw();
        break;
    case kCheckBox:
    case kRadio: gump->pressed = this; break;
    case kTextEntry:
        // Focus is dropped before this entry is recorded, so that ending the previous focus cannot
        // undo the `focused` and `state` set below.
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(gump);
        gump->focused = this;
        state = 1;
        gump->Redraw();
        break;
    default: break;
    }
    return 1;
}

// Returns 0 when the dialog has been deleted, after which the caller must not touch it, and 1
// otherwise. A release outside the element performs no action, but a button still returns to its
// unpressed face.
int32_t GenericGumpElement::OnMouseUp(int32_t px, int32_t py, GenericGump* gump) {
    gump->pressed = nullptr;
    const bool inside = px >= x && px < x + width && py >= y && py < y + height;
    switch (kind) {
    case kButton:
        // Reply is tested before page, so a button with both bits replies and never turns the
        // page.
        if (inside && (flags & kReplyBit) != 0) {
            gump->SendReply(id);
            delete gump;
            return 0;
        }
        if (inside && (flags & kPageBit) != 0) {
            // A button inside a parent turns only that parent's page; one at the top level turns
            // the page of the whole dialog.
            if (parent != nullptr)
                parent->ownPage = parameter;
            else
                gump->currentPage = parameter;
        }
        state = 0;
        gump->Redraw();
        break;
    case kCheckBox:
        if (inside) {
            state = state != 0 ? 0 : 1;
            gump->Redraw();
        }
        break;
    case kRadio:
        if (inside) {
            if (state == 0) {
                // Radios exclude each other within one sibling list. This element is in that list
                // too, so it is set only after the loop has cleared them all. Pressing a radio
                // that is already on leaves it on.
                for (GenericGumpElement* s = parent != nullptr ? parent->firstChild : gump->root; s != nullptr;
                     s = s->next)
                    if (s->kind == kRadio) s->state = 0;
                state = 1;
            }
            gump->Redraw();
        }
        break;
    default: break;
    }
    return 1;
}

// ---- keys -----------------------------------------------------------------------------------

void GenericGumpElement::HandleKey(uint32_t key, GenericGump* gump) {
    switch (key) {
    case 8:
    case 0xE02E:
        if (!text.empty()) {
            text.pop_back();
            gump->Redraw();
        }
        return;
    case 9: return;
    case 13:
    case 27: CGumpManager::KillFocus(); return;
    default: break;
    }
    // These codes fit in 16 bits and would otherwise reach the glyph test below and might be typed
    // as characters.
    if (key >= 0xE023 && key <= 0xE028) return;
    if (key == 0 || key > 0xFFFF) return;
    const char16_t c = static_cast<char16_t>(key);
    // A space is accepted even when no font is loaded or the font has no glyph for it.
    if (c != u' ' && !(UnicodeFontsLoaded() && UnicodeHasGlyph(c))) return;
    if (int32_t(text.size()) >= kMaxEntryLength) return;
    text.push_back(c);
    gump->Redraw();
}

// Sends the number passed in, not the element's own id. True means the dialog has been deleted;
// false means this is no reply button and nothing was changed.
bool GenericGumpElement::PressReplyButton(int32_t buttonId, GenericGump* gump) {
    if ((flags & kReplyBit) == 0) return false;
    gump->SendReply(buttonId);
    delete gump;
    return true;
}

// ---- the reply's switches and entries ---------------------------------------------------------

void GenericGumpElement::CollectSwitches(std::vector<uint32_t>& out) const {
    // Children are collected before the element itself, and no page test is made, so switches set
    // on pages not currently shown are part of the reply.
    for (const GenericGumpElement* c = firstChild; c != nullptr; c = c->next) c->CollectSwitches(out);
    if (IsCheckable(this) && state != 0) out.push_back(uint32_t(id));
}

void GenericGumpElement::CollectEntries(std::vector<const GenericGumpElement*>& out) const {
    for (const GenericGumpElement* c = firstChild; c != nullptr; c = c->next) c->CollectEntries(out);
    if (kind == kTextEntry) out.push_back(this);
}

int32_t GenericGumpElement::CountSwitches() const {
    std::vector<uint32_t> ids;
    CollectSwitches(ids);
    return int32_t(ids.size());
}

// Uses the same walk as CountSwitches, so a count written beforehand matches the values here as
// long as no state changes between the two calls.
void GenericGumpElement::WriteSwitches(PacketBuffer& msg) const {
    std::vector<uint32_t> ids;
    CollectSwitches(ids);
    for (uint32_t v : ids) PacketWriteDword(msg, v);
}

int32_t GenericGumpElement::CountEntries() const {
    std::vector<const GenericGumpElement*> entries;
    CollectEntries(entries);
    return int32_t(entries.size());
}

void GenericGumpElement::WriteEntries(PacketBuffer& msg) const {
    std::vector<const GenericGumpElement*> entries;
    CollectEntries(entries);
    for (const GenericGumpElement* e : entries) {
        // HandleKey limits typing, but a text given at construction may be longer, so it is cut
        // here. The same `n` is written as the length and used for the characters, which keeps the
        // two in step.
        const size_t n = std::min(e->text.size(), size_t(kMaxEntryLength));
        PacketWriteWord(msg, uint32_t(e->id));
        PacketWriteWord(msg, uint32_t(n));
        PacketWriteUnicodeBE(msg, e->text.c_str(), n);
    }
}

// ---- HTML -----------------------------------------------------------------------------------

GenericGumpHtmlElement::GenericGumpHtmlElement(GenericGump* gump, const char16_t* t, int32_t px, int32_t py, int32_t w,
                                               int32_t h, int32_t colour, bool background, bool scrollBar)
    : GenericGumpElement(kHtml, t) {
    x = px;
    y = py;
    width = w;
    height = h;
    int32_t baseColour = colour;
    // Colour 0 asks for a default. A scrolling box without background gets 0x7BDE and style
    // 0x2082; a box with background and no scroll bar gets colour 1 and style 0x2006.
    if (baseColour == 0) baseColour = (scrollBar && !background) ? 0x7BDE : 1;
    int32_t style = background ? 0x2002 : 0x2082;
    if (!scrollBar) style |= 4;
    box = new HTMLBox(gump, 0, style, 0, true);
    // The box is given its size before its text: each of the two draws the box, and the text
    // is laid out once, at the width it is shown at, instead of also in a box of one pixel.
    box->SetRect(x, y, std::max(w, 1), std::max(h, 1));
    if (hasText) box->SetHTML(text.c_str(), baseColour);
    char buffer[2048];
    // One byte of the buffer is left for a terminator, and the clamp below keeps a negative result
    // from becoming a huge length.
    const int32_t n = WideToUtf8(buffer, text.c_str(), 2047);
    utf8.assign(buffer, size_t(std::clamp(n, 0, 2047)));
}

GenericGumpHtmlElement::~GenericGumpHtmlElement() {
    // The box is a window of its own and may have been deleted before this element, so the pointer
    // is checked before it is freed.
    if (box != nullptr && CGump::IsValid(box, "generic gump", __LINE__)) delete box;
    box = nullptr;
}

void GenericGumpHtmlElement::ShowBox(bool show) {
    if (box != nullptr) box->visible = show;
}

GenericGumpElement* GenericGumpHtmlElement::HitTest(int32_t px, int32_t py) {
    if (px < x || px >= x + width || py < y || py >= y + height) return nullptr;
    // The box expects coordinates relative to its own corner. Where it refuses the point, the
    // element does too, even inside its rectangle.
    if (box == nullptr || !box->HitTest(px - box->x, py - box->y)) return nullptr;
    return GenericGumpElement::HitTest(px, py);
}

// ---- virtues --------------------------------------------------------------------------------

int32_t VirtueGumpItem::VirtueCliloc() const {
    for (int32_t row = 0; row < 8; ++row) {
        const VirtueRow& r = VirtueTable[row];
        if (r.art == 0) break;
        if (r.art != value1) continue;
        // The row gives the base number and the matching hue moves it by 8, 16 or 24; any other
        // hue adds nothing. Art 110 with hue 1551 is row 1, so 1 + 16 gives 1051017.
        int32_t n = row;
        if (hue == r.levelHue[0]) n += 8;
        if (hue == r.levelHue[1]) n += 16;
        if (hue == r.levelHue[2]) n += 24;
        return 1051000 + n;
    }
    return -1;
}

void VirtueGumpItem::OnHoverEnter(int32_t, int32_t) {
    if (owner == nullptr) return;
    const int32_t number = VirtueCliloc();
    std::u16string shown = u"INVALID";
    if (number >= 0) {
        CWideString localized = LanguageManager::GetClilocString(number, 0, 1);
        // The leading space keeps the text from being empty when no localized string is found, and
        // OnHoverLeave relies on that to know there is something to hide.
        shown = u" ";
        if (localized.GetText() != nullptr) shown += localized.GetText();
    }
    // The hover element is made once and then reused. OnHoverLeave sets its size to zero, so reuse
    // has to place it again for the new text.
    if (hoverText == nullptr) {
        hoverText = owner->AddHoverText(shown.c_str());
        hoverText->boxed = 1;
    } else {
        hoverText->text = shown;
        hoverText->hasText = true;
        GenericGump::PlaceHoverText(hoverText);
    }
    hoverText->value1 = hue;
    owner->Redraw();
}

void VirtueGumpItem::OnHoverLeave(int32_t, int32_t) {
    if (hoverText == nullptr || hoverText->text.empty()) return;
    hoverText->text.clear();
    hoverText->width = hoverText->height = 0;
    if (owner != nullptr) owner->Redraw();
}

int32_t VirtueGumpItem::OnMouseDown(int32_t, int32_t, GenericGump*) {
    const uint32_t now = qxp::TickCount();
    // The unsigned difference stays right when the tick count wraps: a press at 0xFFFFFFF0
    // followed by one at 5 is 21 apart. 0xFFFFFFFF marks that no first press is waiting.
    if (lastPress != 0xFFFFFFFFu && now - lastPress <= GetDoubleClickTime()) {
        PacketBuffer msg;
        PacketBegin(msg, 0xB1);
        CPlayerMobile* player = CObjectManager::GetPlayer();
        PacketWriteDword(msg, player != nullptr ? player->serial : 0);
        PacketWriteDword(msg, kVirtueGumpId);
        PacketWriteDword(msg, uint32_t(value1));
        SendPacket(msg);
        // Forgetting the press makes a quick third one start a new pair instead of sending the
        // packet again.
        lastPress = 0xFFFFFFFFu;
    } else {
        lastPress = now;
    }
    return 0;
}
