/*
 * Builds and runs the dialogs in which the server asks the player to pick an entry or type a text,
 * and sends back the reply. Each constructor allocates one pixel block, draws the fixed parts into
 * it and attaches child controls; later input changes the children or, in the object picker, the
 * picture strip. Button actions are static functions that get the parent gump and cast it back.
 * The object picker replies from its destructor, while the other two reply first and then delete
 * themselves, so code after either step must not touch the gump.
 */
#include "gumps/picker_gumps.h"

#include <cstring>
#include <algorithm>
#include <cstdio>

#include "core/main_window_ops.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "graphics/text_align.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "world/art_table.h"
#include "world/tile_data.h"

namespace {

constexpr int32_t kTextFont = 1;
constexpr int32_t kTextHue = 902;
constexpr int32_t kTitleFont = 3;  // outlined
// The text query's entry field, and the room between it and the description below it.
constexpr int32_t kFieldArt = 1141, kFieldY = 130, kDescriptionGap = 4;

// The index counts from 1, so the first entry goes out as 1, and 0 says that nothing was chosen.
// Graphic and hue are then 0 as well.
void SendPickerAnswer(uint32_t serial, uint16_t menuId, uint16_t index, uint16_t graphic, uint16_t hue) {
    PacketBuffer msg;
    BuildPickerResponse(msg, serial, menuId, index, graphic, hue);
    SendPacket(msg);
}

// A gump's own pixel block of the given size, or null.
uint16_t* NewFrame(CGump* g, int32_t w, int32_t h, const char* tag) {
    // The clamped size is stored in the gump before the block is allocated from it, because the
    // callers pass width as the row length of this block. A requested height of 40000 becomes
    // 32767 in both places.
    g->width = std::clamp(w, 0, 0x7fff);
    g->height = std::clamp(h, 0, 0x7fff);
    g->stride = g->width;
    return AllocPixelBlock(g->width, g->height, tag);
}

// Measures the text as wrapped at the given width, so that rows can be laid out before anything is
// drawn. The width must be the one used for drawing later. A negative total counts as 0 and cannot
// shrink a sum of heights.
int32_t WrappedHeight(int32_t font, const std::string& text, int32_t width) {
    int32_t widest = 0, total = 0, top = 0;
    FontManager::CalcInfoWrap(font, text.c_str(), width, &widest, &total, &top, 0);
    return std::max(total, 0);
}

}  // namespace

// =============================================================================================
// CObjPickerGump

CObjPickerGump::CObjPickerGump(int32_t px, int32_t py, const std::string& t, uint32_t s, uint16_t id,
                               const std::vector<uint16_t>& g, const std::vector<uint16_t>& h,
                               const std::vector<std::string>& n)
    : serial(s), menuId(id), title(t.substr(0, 79)), graphics(g), hues(h), names(n) {
    nameTag = "objpicker gump";
    // From here on the three lists run parallel, and one entry index fits them all. With three
    // graphics and one hue the other two hues become 0; surplus hues or names are dropped.
    hues.resize(graphics.size(), 0);
    names.resize(graphics.size());
    // An entry sent without a name is called by its graphic's tile data name, with its article.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].empty()) names[i] = FormatTileName(graphics[i], false);
    x = normalX = px;
    y = normalY = py;
    int32_t w = 0, hh = 0;
    GetGumpArtSize(kBackgroundArt, w, hh);
    // Without its art the picker still holds the strip, the label and the arrows.
    if (w <= kStripRight + 20 || hh <= 120) {
        // The minimum of 280 by 125 takes in the right arrow, which ends at x 274, and the label,
        // which ends at y 119.
        w = std::max(w, kStripRight + 23);
        hh = std::max(hh, 125);
    }
    AllocFrameTable(1);
    frames[0] = NewFrame(this, w, hh, "objpicker frame");
    // A null block only skips the drawing here. The controls are still made, and DrawStrip has its
    // own null check.
    if (uint16_t* block = frames[0]) {
        DrawGumpArt(&SpanCopy, kBackgroundArt, 0, 0, PixelBlockPixels(block), width, height);
        // The title stands on the panel's mid-toned body, where neither a dark nor a light
        // fill alone reads: it takes the outlined font, a light fill inside a black outline.
        int32_t tw = 0, th = 0, top = 0;
        FontManager::GetStringExtent(kTitleFont, title.c_str(), &tw, &th, &top);
        FontManager::DrawString(39, 18 + top, kTitleFont, 0, title.c_str(), PixelBlockPixels(block), width,
                                ScreenRect{0, 0, width, height});
    }
    // Holds the name of the hovered entry, filled in by HandleMouseMove. Its width of 218 is that
    // of the strip, 257 - 40 + 1.
    label = new CInputControlGump(39, 103, this, 218, 16, kInputText, 30, kTextFont, kTextHue, false, false, false);
    CGumpManager::AddGump(label, this, 1);
    label->Redraw();
    DrawStrip();
    // The arrows are given as rectangles on either side of the strip. The scroll functions ignore
    // calls that arrive during a slide, so a repeating button cannot start a second one on top of
    // the first.
    CGumpManager::AddGump(new CButtonGump(22, 61, 35, 79, this, kRepeatButton, 0, &ScrollLeft, false), this, 1);
    CGumpManager::AddGump(new CButtonGump(261, 61, 274, 79, this, kRepeatButton, 0, &ScrollRight, false), this, 1);
}

CObjPickerGump::~CObjPickerGump() {
    // Every way of closing answers, with index 0 when nothing was chosen.
    if (Net().mainConnection != nullptr) {
        // A choice counts from 1, so a value of 3 reads element 2 of both lists. The upper check
        // keeps that index inside them.
        const bool choice = chosen > 0 && size_t(chosen) <= graphics.size();
        SendPickerAnswer(serial, menuId, static_cast<uint16_t>(choice ? chosen : 0),
                         choice ? graphics[size_t(chosen - 1)] : 0, choice ? hues[size_t(chosen - 1)] : 0);
    }
    label = nullptr;
}

// Tries the same fallback image as DrawStrip, 0x4000, before giving up with -1. Each caller
// decides how wide a missing picture counts: EntryAt takes 0 or 44, the scroll functions use a
// fixed step.
int32_t CObjPickerGump::PictureWidth(int32_t i) const {
    const RleImage* image = GetArtImage(0x4000 + graphics[size_t(i)]);
    if (image == nullptr) image = GetArtImage(0x4000);
    return image ? image->Width() : -1;
}

// Repaints the strip area alone and leaves the background and title as the constructor drew them.
// The pictures are laid out anew from firstVisible each time, so a caller only has to change the
// scroll fields and call this.
void CObjPickerGump::DrawStrip() {
    uint16_t* block = frames ? frames[0] : nullptr;
    if (block == nullptr) return;
    uint16_t* px = PixelBlockPixels(block);
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    const uint16_t dark = GraphicManager::RGBToPixel(8, 8, 8);
    // These bounds are inclusive and cut to the block. In a block smaller than the strip they may
    // leave nothing, which the test below catches before the fill.
    const int32_t right = std::min(kStripRight, bw - 1), bottom = std::min(kStripBottom, bh - 1);
    // One row filled, then copied: a pixel loop over the whole strip is checked store by store
    // in the instrumented builds.
    if (kStripTop <= bottom && kStripLeft <= right) {
        uint16_t* first = px + size_t(kStripTop) * size_t(bw) + size_t(kStripLeft);
        const size_t rowPixels = size_t(right - kStripLeft + 1);
        std::fill_n(first, rowPixels, dark);
        for (int32_t yy = kStripTop + 1; yy <= bottom; ++yy)
            std::memcpy(px + size_t(yy) * size_t(bw) + size_t(kStripLeft), first, rowPixels * sizeof(uint16_t));
    }
    // The clip ends one past the last pixel, unlike the inclusive strip bounds: in a full-sized
    // block it ends at 258 and 92.
    const ScreenRect clip{kStripLeft, kStripTop, right + 1, bottom + 1};
    SetBlitTarget(px, bw, bh);
    // SpanHueIndex outlives this call, so the value found here is put back after the loop.
    const int32_t savedHue = SpanHueIndex;
    // During a slide the first picture starts left of the strip and the clip hides the overhang:
    // an offset of 10 starts it at 30, hiding ten columns. At rest a leftover offset is ignored.
    int32_t at = kStripLeft - (animating ? scrollOffset : 0);
    for (int32_t i = firstVisible; i < int32_t(graphics.size()) && at <= kStripRight; ++i) {
        int32_t graphic = graphics[size_t(i)];
        uint16_t hue = hues[size_t(i)];
        // An install that lacks the art may name a substitute (and its hue).
        const ArtTable* art = GetArtTable(ArtTableId::Art);
        if (art != nullptr && graphic <= 0x4000 && art->Has(uint16_t(0x4000 + graphic))) {
            const uint16_t id = uint16_t(0x4000 + graphic);
            // The table works on ids that include the 0x4000 base, while graphic leaves it out, so
            // the base is added before the lookup and taken off after. A substitute below 0x4000
            // turns negative and is skipped by the range check that follows.
            graphic = int32_t(art->Remap(id, 0)) - 0x4000;
            // The table's hue only fills in for an entry whose own hue is 0.
            if (hue == 0) hue = static_cast<uint16_t>(art->GetHue(id));
        }
        if (graphic < 0 || graphic > 0x4000) continue;
        const RleImage* image = GetArtImage(0x4000 + graphic);
        if (image == nullptr) image = GetArtImage(0x4000);
        // With neither its own art nor the fallback an entry takes no room, since the drawing
        // position stays where it was.
        if (image == nullptr) continue;
        int32_t top = kStripTop;
        // Centres a picture that is lower than the strip. One 20 high moves down by (91 - 47 - 20)
        // / 2 = 12 and starts at 59; one of 44 or more starts at the top and is clipped.
        if (top + image->Height() < kStripBottom) top += (kStripBottom - kStripTop - image->Height()) / 2;
        // Entry hues count from 1, with 0 for none, while the index counts from 0: hue 1 selects
        // index 0.
        if (hue != 0) SpanHueIndex = hue - 1;
        BlitRleClipped(hue != 0 ? &SpanHue : &SpanCopy, image, clip, at, top);
        at += image->Width();
    }
    SpanHueIndex = savedHue;
    // The conversion works in place. The fill above has replaced the pixels of the previous call,
    // so those are not converted a second time.
    if (PixelFormat::Is565())
        for (int32_t yy = kStripTop; yy <= bottom; ++yy)
            for (int32_t xx = kStripLeft; xx <= right; ++xx) {
                uint16_t& p = px[size_t(yy) * size_t(bw) + size_t(xx)];
                p = PixelFormat::To565(p);
            }
}

// Subtracts picture widths from the distance to the strip's left edge until it is used up; a
// negative rest means the point fell inside the picture just subtracted. With widths 44 and 30, x
// 100 gives 60, then 16, then -14, which is the second visible entry. During a slide there is no
// entry, because the pictures are not at their resting places.
int32_t CObjPickerGump::EntryAt(int32_t px, int32_t py, bool forChoice) const {
    if (animating || px < kStripLeft || px > kStripRight || py < kStripTop || py > kStripBottom) return -1;
    int32_t d = px - kStripLeft;
    int32_t i = firstVisible;
    while (i < int32_t(graphics.size()) && d > 0) {
        const int32_t w = PictureWidth(i);
        d -= w >= 0 ? w : (forChoice ? 0 : kMissingWidth);
        ++i;
    }
    return d < 0 ? i - 1 : -1;
}

bool CObjPickerGump::HitTest(int32_t px, int32_t py) { return SharedPixelHitTest(this, px, py); }

void CObjPickerGump::OnLButtonDown(int32_t px, int32_t py) { SharedPressDown(this, press, px, py); }

void CObjPickerGump::OnLButtonUp(int32_t px, int32_t py) {
    press.mouseDown = false;
    if (press.dragging) {
        press.Clear();
    } else if (press.clickState == 2) {
        // The double press is used up here, so a release that hits no entry leaves nothing
        // pending.
        press.clickState = 0;
        const int32_t entry = EntryAt(px, py, true);
        if (entry >= 0) {
            // Must be set before the delete, because the destructor sends it. The capture is
            // released while the gump still exists.
            chosen = entry + 1;
            MouseManager::SetCapture(nullptr);
            delete this;
            return;
        }
    }
    MouseManager::SetCapture(nullptr);
}

// Closes with chosen still 0, so the destructor replies that nothing was picked.
void CObjPickerGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    delete this;
}

void CObjPickerGump::HandleMouseMove(int32_t px, int32_t py) {
    ResetGameCursor(0);
    // EntryAt finds nothing during a slide, so going on would blank the label until the pictures
    // came to rest.
    if (animating) return;
    const int32_t entry = EntryAt(px, py, false);
    if (entry == hovered) return;
    // This is an entry number and not a place in the strip, so after a scroll the next mouse move
    // sees a different entry and renews the label.
    hovered = entry;
    if (label != nullptr) {
        label->SetText(entry >= 0 ? names[size_t(entry)].c_str() : "");
        label->Redraw();
    }
}

void CObjPickerGump::HandleMouseDrag(int32_t px, int32_t py) { SharedPressDrag(this, press, px, py); }

void CObjPickerGump::HandleMouseIdle() { SharedPressIdle(press); }

void CObjPickerGump::ScrollLeft(CGump* g) {
    auto* p = GumpCast<CObjPickerGump>(g);
    if (p == nullptr) return;
    if (p->animating || p->firstVisible <= 0) return;
    // The entry coming in becomes the first one at once, and the slide then uncovers it.
    // ScrollRight moves firstVisible only at the end, so in both directions firstVisible is the
    // picture cut by the left edge.
    --p->firstVisible;
    p->animating = true;
    const int32_t w = p->PictureWidth(p->firstVisible);
    if (w < 0) {
        p->scrollOffset = 43;
        p->scrollStep = -9;
    } else {
        // Starts with just the last column of the picture in view. A width of 44 gives offset 43
        // and step 38 / -4 = -9.
        p->scrollOffset = w - 1;
        // A narrow picture would give a step of 0, which never reaches the end: at least one
        // pixel a tick.
        p->scrollStep = std::min((w - 6) / -4, -1);
    }
    p->DrawStrip();
}

void CObjPickerGump::ScrollRight(CGump* g) {
    auto* p = GumpCast<CObjPickerGump>(g);
    if (p == nullptr) return;
    // The last entry can become the first visible one, but the strip does not scroll past it.
    if (p->animating || p->firstVisible + 1 >= int32_t(p->graphics.size())) return;
    p->animating = true;
    p->scrollOffset = 1;
    const int32_t w = p->PictureWidth(p->firstVisible);
    // A step of 0 would read as a leftward scroll and never end: at least one pixel a tick.
    p->scrollStep = w < 0 ? 9 : std::max((w - 6) / 4, 1);
    p->DrawStrip();
}

// Advances a running slide by one tick; the sign of scrollStep gives the direction. A picture 44
// wide going out to the right-hand scroll has offsets 1, 10, 19, 28, 37 and 46, and 46 reaches the
// end at 43. A missing picture ends its slide at the first tick.
void CObjPickerGump::Update() {
    if (!animating) return;
    const int32_t w = PictureWidth(firstVisible);
    const bool missing = w < 0;
    int32_t step = scrollStep;
    // Close to the end the step changes to 3 pixels. A width of 50 goes 1, 12, 23, 34, 45 in steps
    // of 11, then 48 and 51.
    if (scrollStep > 0 && scrollOffset >= (missing ? 38 : w - 6))
        step = 3;
    else if (scrollStep <= 0 && scrollOffset <= 6)
        step = -3;
    scrollOffset += step;
    if (scrollStep > 0) {
        if (missing || scrollOffset >= w - 1) {
            // The flag is cleared before the redraw, so DrawStrip ignores the overshot offset and
            // puts the new first picture exactly at the edge.
            animating = false;
            ++firstVisible;
        }
    } else if (missing || scrollOffset <= 0) {
        animating = false;
    }
    DrawStrip();
}

// =============================================================================================
// CStringPickerGump

CStringPickerGump::CStringPickerGump(const std::string& title, uint32_t s, uint16_t id, const std::vector<uint16_t>& g,
                                     const std::vector<std::string>& names)
    : serial(s), menuId(id), graphics(g) {
    nameTag = "stringpicker gump";
    const int32_t titleHeight = WrappedHeight(kTextFont, title, 360);
    // The 106 covers the 36 above the first row and 70 below the last. With a title 18 high and
    // two entries of 18 the height is 18 + 106 + 24 + 24 = 172, the rows start at 54 and 78, and
    // the buttons stand at 128.
    int32_t h = titleHeight + 106;
    std::vector<int32_t> entryHeights;
    for (const std::string& n : names) {
        entryHeights.push_back(WrappedHeight(kTextFont, n, kWidth - 70));
        h += entryHeights.back() + 6;
    }
    x = normalX = (WindowWidth() - kWidth) / 2;
    y = normalY = (WindowHeight() - h) / 2;
    AllocFrameTable(1);
    frames[0] = NewFrame(this, kWidth, h, "stringpicker frame");
    uint16_t* block = frames[0];
    const ScreenRect clip{0, 0, width, height};
    if (block) {
        DrawResizeFrameSurface(5100, block, FrameOrnaments::None);
        FontManager::DrawstringBuf(20, 16, kTextFont, kTextHue, title.c_str(), 360, PixelBlockPixels(block), width,
                                   clip, 0, 0, TextAlign::Left);
    }
    int32_t rowY = titleHeight + 36;
    for (size_t i = 0; i < names.size(); ++i) {
        auto* box = new CToggleControlGump(20, rowY, this, 5002, 5003, kTextFont, kTextHue, "", false, 0, 0);
        CGumpManager::AddGump(box, this, 1);
        // One box is made per name and in the same order, so Accept can turn a box's position into
        // the answer index.
        boxes.push_back(box);
        if (block)
            FontManager::DrawstringBuf(50, rowY + 2, kTextFont, kTextHue, names[i].c_str(), kWidth - 70,
                                       PixelBlockPixels(block), width, clip, 0, 0, TextAlign::Left);
        rowY += entryHeights[i] + 6;
    }
    CGumpManager::AddGump(new CButtonGump(40, height - 44, this, kPushButton, 0, &Cancel, 5200, 5201, false), this, 1);
    CGumpManager::AddGump(new CButtonGump(160, height - 44, this, kPushButton, 0, &Accept, 5042, 5043, false), this, 1);
}

// Sends nothing, unlike the object picker: the reply has already gone out in Accept or Cancel. The
// modal slot is given up only if this gump holds it.
CStringPickerGump::~CStringPickerGump() {
    if (CGumpManager::GetModalGump() == this) CGumpManager::SetModalGump(nullptr);
    boxes.clear();
}

bool CStringPickerGump::HitTest(int32_t px, int32_t py) { return SharedPixelHitTest(this, px, py); }
void CStringPickerGump::OnLButtonDown(int32_t px, int32_t py) { SharedPressDown(this, press, px, py); }
void CStringPickerGump::HandleMouseIdle() { SharedPressIdle(press); }

void CStringPickerGump::OnLButtonUp(int32_t, int32_t) {
    // It cannot be dragged: a held press only ends.
    press.Clear();
    MouseManager::SetCapture(nullptr);
}

void CStringPickerGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    // Deletes this gump, so the capture is released first and nothing may follow.
    Cancel(this);
}

// Makes the check boxes act as one group. The box has already changed when this is called: one
// that is now off is switched on again, and one that is now on switches off the others. Before the
// first choice none needs to be checked, which Accept allows for.
void CStringPickerGump::HandleChildChanged(CGump* child) {
    if (child == nullptr || !child->IsToggleControlGump()) return;
    auto* box = GumpAs<CToggleControlGump>(child);
    if (!box->checked) {
        // A choice cannot be withdrawn, only moved.
        box->checked = true;
        box->Redraw();
        return;
    }
    for (CToggleControlGump* other : boxes) {
        if (other != box && other->checked) {
            other->checked = false;
            other->Redraw();
        }
    }
}

// Answers with the first checked box and closes. With none checked it shows a message and the
// picker stays open.
void CStringPickerGump::Accept(CGump* g) {
    auto* p = GumpCast<CStringPickerGump>(g);
    if (p == nullptr) return;
    for (size_t i = 0; i < p->boxes.size(); ++i) {
        if (!p->boxes[i]->checked) continue;
        // The graphics are not resized to match the names here, so an entry beyond their end is
        // sent with graphic 0.
        SendPickerAnswer(p->serial, p->menuId, static_cast<uint16_t>(i + 1),
                         i < p->graphics.size() ? p->graphics[i] : 0, 0);
        delete p;
        return;
    }
    CGumpManager::MessageBox("Must choose one to continue.", p, false, false, false);
}

void CStringPickerGump::Cancel(CGump* g) {
    auto* p = GumpCast<CStringPickerGump>(g);
    if (p == nullptr) return;
    SendPickerAnswer(p->serial, p->menuId, 0, 0, 0);
    delete p;
}

// =============================================================================================
// CStringQueryGump

CStringQueryGump::CStringQueryGump(uint32_t s, uint16_t id, const std::string& prompt, uint8_t cancel, uint8_t st,
                                   uint32_t limit, const std::string& description)
    : serial(s), parentId(id), style(st), cancelFlag(cancel) {
    nameTag = "Stringquery gump";
    x = normalX = 121;
    y = normalY = 102;
    int32_t w = 0, h = 0;
    GetGumpArtSize(kBackgroundArt, w, h);
    // Without its art the query still holds its field and buttons.
    w = std::max(w, 290);
    h = std::max(h, 230);
    AllocFrameTable(1);
    frames[0] = NewFrame(this, w, h, "stringquery frame");
    if (uint16_t* block = frames[0]) {
        const ScreenRect clip{0, 0, width, height};
        DrawGumpArt(&SpanCopy, kBackgroundArt, 0, 0, PixelBlockPixels(block), width, height);
        FontManager::DrawstringBuf(60, 50, 2, kTextHue, prompt.c_str(), std::max(width - 120, 1),
                                   PixelBlockPixels(block), width, clip, 0, 0, TextAlign::Left);
        // With an entry field the description goes below it, where the field does not cover it.
        int32_t fieldW = 0, fieldH = 0, dw = 0, dh = 0, top = 0;
        // Style 1 asks for text and style 2 for a number. Other styles get no field, and Answer
        // then sends an empty text.
        const bool field = style == 1 || style == 2;
        if (field) GetGumpArtSize(kFieldArt, fieldW, fieldH);
        FontManager::GetStringExtent(2, description.c_str(), &dw, &dh, &top);
        // A field 30 high puts the description at 130 + 30 + 4, plus the font's top offset;
        // without a field it stands at 125.
        const int32_t descriptionY = field ? kFieldY + fieldH + kDescriptionGap + top : 125;
        FontManager::DrawString(60, descriptionY, 2, kTextHue, description.c_str(), PixelBlockPixels(block), width,
                                clip);
    }
    if (style == 1 || style == 2) {
        // The field's buffer bounds what the server may ask for.
        const int32_t maximum = style == 1
                                    ? static_cast<int32_t>(std::min<uint32_t>(limit, CInputControlGump::kMaxText))
                                    : static_cast<int32_t>(std::min<uint32_t>(limit, 0x7fffffff));
        // The limit arrives unsigned and is cut before the cast, so for a number 0xFFFFFFFF
        // becomes 2147483647 and not a negative maximum.
        input = new CInputControlGump(60, kFieldY, this, kFieldArt, 1143, style == 1 ? kInputText : kInputNumber,
                                      maximum, kTextFont, kTextHue, true, false, 0);
        input->hoverArt = 1142;
        input->leftMargin = 12;
        input->topMargin = 5;
        CGumpManager::AddGump(input, this, 1);
        input->Redraw();
    }
    // Bit 0 decides whether the player may cancel. Without it there is only the OK button, and
    // HandleEscape does nothing.
    if (cancelFlag & 1) {
        auto* ok = new CButtonGump(117, 190, this, kPushButton, 0, &Accept, 1147, 1148, false);
        ok->hoverArt = 1149;
        CGumpManager::AddGump(ok, this, 1);
        auto* no = new CButtonGump(204, 190, this, kPushButton, 0, &Cancel, 1144, 1145, false);
        no->hoverArt = 1146;
        CGumpManager::AddGump(no, this, 1);
    } else {
        auto* ok = new CButtonGump(161, 190, this, kPushButton, 0, &Accept, 1147, 1148, false);
        ok->hoverArt = 1149;
        CGumpManager::AddGump(ok, this, 1);
    }
}

CStringQueryGump::~CStringQueryGump() {
    if (CGumpManager::GetModalGump() == this) CGumpManager::SetModalGump(nullptr);
    input = nullptr;  // a child: deleted with the gump
}

void CStringQueryGump::TakeFocus() {
    CGumpManager::SetModalGump(this);
    if (input) CGumpManager::SetFocus(input);
}

bool CStringQueryGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }
void CStringQueryGump::OnLButtonDown(int32_t, int32_t) { BringToFront(true); }
void CStringQueryGump::OnLButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CStringQueryGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CStringQueryGump::HandleEnter() { Answer(1); }
void CStringQueryGump::HandleEscape() {
    if (cancelFlag & 1) Answer(0);
}

void CStringQueryGump::Accept(CGump* g) {
    if (auto* w = GumpCast<CStringQueryGump>(g)) w->Answer(1);
}
void CStringQueryGump::Cancel(CGump* g) {
    if (auto* w = GumpCast<CStringQueryGump>(g)) w->Answer(0);
}

// Every answer ends here, from the buttons or the keys. The field's content is sent for Cancel
// too. Callers must return at once, since the gump is gone afterwards.
void CStringQueryGump::Answer(uint8_t button) {
    std::string text;
    if (input != nullptr) {
        if (input->mode == kInputNumber) {
            // The longest value, -2147483648, needs 11 characters and the terminator, so 16 are
            // enough.
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", static_cast<int32_t>(input->numberValue));
            text = digits;
        } else {
            text = input->GetText();
        }
    }
    PacketBuffer msg;
    BuildStringQueryResponse(msg, serial, parentId, button, text);
    SendPacket(msg);
    delete this;
}
