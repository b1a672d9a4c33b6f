/*
 * Implements the rows of the options window: each one reads its option when built, paints itself
 * at a given top, edits its own copy on a press and stores that copy in Apply. Draw and
 * HandleClick get the same top and both derive the row's inner parts from GetHeight, so a change
 * to one must be matched in the other. The colour row gets its new value later, from a hue picker,
 * through two variables shared by the whole file. The font state is global, so text is measured
 * and drawn under a scoped setting.
 */
#include "dialogs/option_items.h"

#include <algorithm>
#include <cstdio>

#include "core/option_tables.h"
#include "core/qx_report.h"
#include "dialogs/options_gump.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_manager.h"
#include "gumps/hue_gump.h"

namespace {

// The item the options' colour picker shows in the hue being chosen (a tub of dye).
constexpr uint16_t kPreviewItem = 4011;

// The colour row waiting for the picker and the picker it opened (at most one at a time).
OptionItemColor* g_pendingItem = nullptr;
GumpRef<CHueGump> g_openPicker;

// Unicode font 0, space width 6, no soft edges while it lives; the former state after.
class RowFont {
public:
    // The initialisers read the current state before the body changes it. A nested RowFont
    // therefore saves the outer one's settings and puts those back, as long as the scopes end in
    // reverse order.
    explicit RowFont(int32_t font = 0)
        : font_(UnicodeGetFont()), space_(UnicodeGetSpaceWidth()), soft_(UnicodeGetShadow()) {
        UnicodeSetFont(font);
        UnicodeSetSpaceWidth(6);
        UnicodeSetAntiAlias(false);
    }
    ~RowFont() {
        UnicodeSetFont(font_);
        UnicodeSetSpaceWidth(space_);
        UnicodeSetAntiAlias(soft_);
    }
    // A copy would restore the saved state a second time, at a moment when other text may be using
    // another font.
    RowFont(const RowFont&) = delete;
    RowFont& operator=(const RowFont&) = delete;

private:
    int32_t font_, space_;
    bool soft_;
};

void DrawArt(SpanOp op, int32_t art, int32_t ax, int32_t ay, uint16_t* frame, const ScreenRect& clip) {
    if (frame == nullptr) return;
    DrawGumpArtClipped(op, art, clip, ax, ay, PixelBlockPixels(frame), PixelBlockWidth(frame), PixelBlockHeight(frame));
}

// Uses whatever font is set, so the caller must hold a RowFont. The clip is cut to the frame's own
// size first, since the text routine gets only the pixels and their width, with the height known
// through the clip alone.
void DrawText(uint16_t* frame, const char16_t* text, int32_t tx, int32_t ty, const ScreenRect& clip) {
    if (frame == nullptr) return;
    ScreenRect c = clip.Intersect(ScreenRect{0, 0, PixelBlockWidth(frame), PixelBlockHeight(frame)});
    UnicodeDrawText(PixelBlockPixels(frame), PixelBlockWidth(frame), text, tx, ty, OptionItem::kTextColour, c);
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool EqualCaseBlind(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::u16string Widen(const char* text) {
    std::u16string out;
    // Going through uint8_t keeps bytes from 0x80 up positive: 0xE9 becomes 0x00E9, where a signed
    // char would be extended to 0xFFE9. A null text gives an empty string.
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) out.push_back(char16_t(uint8_t(*p)));
    return out;
}

}  // namespace

// =============================================================================================
// OptionItem

OptionItem::OptionItem(int32_t t, std::u16string l, std::u16string k, OptionsGump* o)
    : tab(t), label(std::move(l)), key(std::move(k)), owner(o) {}

OptionItem::~OptionItem() = default;

// Measured at the narrower of the two wraps for every row. Rows that draw their label at
// kWideLabelWrap still reserve this height, which keeps their controls at one fixed offset from
// the row's end.
int32_t OptionItem::LabelHeight() const {
    RowFont font;
    int32_t widest = 0, h = 0, third = 0;
    UnicodeCalcInfoWrapped(label.c_str(), kLabelWrap, &widest, &h, &third);
    return h;
}

void OptionItem::DrawLabel(uint16_t* frame, int32_t lx, int32_t top, int32_t wrap, const ScreenRect& clip) const {
    if (frame == nullptr) return;
    RowFont font;
    ScreenRect c = clip.Intersect(ScreenRect{0, 0, PixelBlockWidth(frame), PixelBlockHeight(frame)});
    UnicodeDrawTextWrapped(PixelBlockPixels(frame), wrap, PixelBlockWidth(frame), label.c_str(), lx, top, kTextColour,
                           c, TextAlign::Left);
}

void OptionItem::RedrawOwner() const {
    if (owner != nullptr) owner->Redraw();
}

void OptionItem::MarkOwnerChanged() const {
    if (owner != nullptr) owner->changed = 1;
}

// =============================================================================================
// Check box

OptionItemCheckbox::OptionItemCheckbox(int32_t t, std::u16string l, std::u16string k, OptionsGump* o)
    : OptionItem(t, std::move(l), std::move(k), o) {
    // Brought to exactly 0 or 1, because ResetToDefault compares it with a default reduced in the
    // same way; another nonzero value would look like a change.
    checked = GetBoolOption(key.c_str()) != 0 ? 1 : 0;
}

int32_t OptionItemCheckbox::GetHeight() { return LabelHeight() + 1; }

void OptionItemCheckbox::Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) {
    DrawArt(&SpanCopy, checked ? kCheckedArt : kUncheckedArt, kControlX, top, frame, clip);
    DrawLabel(frame, 96, top, kLabelWrap, clip);
}

// Only the box itself toggles, measured by the unchecked picture in both states; the label does
// not react. The answer is false, so holding the button and moving cannot flip the box again.
bool OptionItemCheckbox::HandleClick(int32_t cx, int32_t cy, int32_t top) {
    if (cx >= kControlX && cx < kControlX + GumpArtSize(kUncheckedArt).w && cy >= top &&
        cy < top + GumpArtSize(kUncheckedArt).h)
        checked = checked ? 0 : 1;
    RedrawOwner();
    return false;
}

void OptionItemCheckbox::Apply() {
    QXReport::print("OptionItemCheckbox::Apply: begin.\n");
    SetBoolOption(key.c_str(), checked);
}

// Compares before it assigns and only flags the window, which then repaints once for all its rows.
// The option table keeps the old value until Apply.
void OptionItemCheckbox::ResetToDefault() {
    const uint8_t d = GetBoolOptionDefault(key.c_str()) != 0 ? 1 : 0;
    if (d != checked) MarkOwnerChanged();
    checked = d;
}

// =============================================================================================
// Colour or hue swatch

OptionItemColor::OptionItemColor(int32_t t, std::u16string l, std::u16string k, OptionsGump* o, bool hue)
    : OptionItem(t, std::move(l), std::move(k), o), hueMode(hue ? 1 : 0) {
    value = GetColourOption(key.c_str());
}

// The picker can outlive the row, so the waiting entry must go with it; otherwise the next pick
// would be delivered to a deleted object.
OptionItemColor::~OptionItemColor() {
    if (g_pendingItem == this) g_pendingItem = nullptr;
}

int32_t OptionItemColor::GetHeight() { return LabelHeight() + 1; }

uint16_t OptionItemColor::SwatchColour() const {
    // A hue is shown by entry 16 of its colour table; a plain colour is cut to its 15 bits.
    uint16_t c = hueMode ? HueManager::GetHue(value).colors[16] : uint16_t(value & 0x7fff);
    // Widens 5-5-5 to 5-6-5 by moving red and green up one bit and leaving blue in place: 0x7c00,
    // full red, becomes 0xf800.
    if (PixelFormat::Is565()) c = uint16_t(((c & 0x7fe0) << 1) | (c & 0x1f));
    // The lowest blue bit is forced on so that black does not become 0, the value Draw takes for
    // an unfilled hole.
    return uint16_t(c | 1);
}

// The order matters: SpanCopy has to put the picture's zero pixels into the frame first, replacing
// the background there, and only then can the fill tell the holes from the border.
void OptionItemColor::Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) {
    if (frame != nullptr) {
        DrawArt(&SpanCopy, kSwatchArt, kControlX, top, frame, clip);
        // The art's holes (0 after the plain copy) take the colour.
        const uint16_t colour = SwatchColour();
        const int32_t fw = PixelBlockWidth(frame), fh = PixelBlockHeight(frame);
        const ScreenRect art{kControlX, top, kControlX + GumpArtSize(kSwatchArt).w, top + GumpArtSize(kSwatchArt).h};
        // The loop below writes pixels directly, so its rectangle is cut to both the clip and the
        // frame; a row partly outside gives a smaller or empty range.
        const ScreenRect r = art.Intersect(clip).Intersect(ScreenRect{0, 0, fw, fh});
        uint16_t* px = PixelBlockPixels(frame);
        for (int32_t yy = r.top; yy < r.bottom; ++yy)
            for (int32_t xx = r.left; xx < r.right; ++xx) {
                uint16_t& p = px[size_t(yy) * size_t(fw) + size_t(xx)];
                if (p == 0) p = colour;
            }
    }
    DrawLabel(frame, 96, top, kLabelWrap, clip);
}

// While a picker is still open, any press on a colour row only brings that picker back onto the
// screen, even when another row was pressed. The first row stays the waiting one.
bool OptionItemColor::HandleClick(int32_t cx, int32_t cy, int32_t top) {
    if (g_openPicker != nullptr && CGump::IsValid(g_openPicker, __FILE__, __LINE__)) {
        g_openPicker->ClampToScreen();
        return false;
    }
    // Reached when no picker was open or the remembered one is gone, so a stale reference is
    // dropped before the swatch is tested.
    g_openPicker = nullptr;
    if (cx < kControlX || cx >= kControlX + GumpArtSize(kSwatchArt).w || cy < top ||
        cy >= top + GumpArtSize(kSwatchArt).h)
        return false;
    auto* picker = new CHueGump(100, 100, CHueGump::kArt, false, std::string(), 3);
    // The options' picker shows the dye tub in the hue being chosen, and tells the options.
    picker->itemPreview = true;
    picker->itemGraphic = kPreviewItem;
    picker->options = true;
    CGumpManager::AddGump(picker, nullptr, 1);
    picker->DrawSwatches();
    g_openPicker = picker;
    // Set together with g_openPicker once the picker is in place; OnOptionColorPicked delivers the
    // chosen hue to this row.
    g_pendingItem = this;
    return false;
}

// A hue row keeps the number itself, a colour row the picked hue's entry 16, the same entry
// SwatchColour shows for hues. An unchanged result costs no repaint.
void OptionItemColor::TakePick(int32_t hue) {
    const int32_t picked = hueMode ? hue : int32_t(HueManager::GetHue(hue).colors[16]);
    if (picked == value) return;
    value = picked;
    RedrawOwner();
}

void OptionItemColor::Apply() {
    QXReport::print("OptionItemColor::Apply: begin.\n");
    SetColourOption(key.c_str(), value);
}

void OptionItemColor::ResetToDefault() {
    const int32_t d = GetColourOptionDefault(key.c_str());
    if (d != value) MarkOwnerChanged();
    value = d;
}

OptionItemColor* PendingColourItem() { return g_pendingItem; }

// Both variables are emptied before the delete, so a report arriving while the picker is being
// destroyed finds no row to change.
void CloseOptionsColourPicker() {
    g_pendingItem = nullptr;
    CHueGump* picker = g_openPicker;
    g_openPicker = nullptr;
    if (picker != nullptr && CGump::IsValid(picker, __FILE__, __LINE__)) delete picker;
}

// A hue of -1 means nothing was picked: the row keeps its value, but the wait ends all the same,
// so the next press can open a new picker.
void OnOptionColorPicked(int32_t hue) {
    OptionItemColor* item = g_pendingItem;
    g_pendingItem = nullptr;
    g_openPicker = nullptr;
    if (item != nullptr && hue != -1) item->TakePick(hue);
}

// =============================================================================================
// Slider

OptionItemSlider::OptionItemSlider(int32_t t, std::u16string l, std::u16string k, OptionsGump* o, int32_t lo,
                                   int32_t hi)
    : OptionItem(t, std::move(l), std::move(k), o), minimum(std::min(lo, hi)), maximum(std::max(lo, hi)) {
    // Kept as the table gives it, even outside the bounds. ThumbX limits it for drawing only, so
    // Apply does not alter a value the user never touched.
    value = GetNumericOption(key.c_str());
}

int32_t OptionItemSlider::TrackLength() {
    return GumpArtSize(kLeftArt).w + 3 * GumpArtSize(kMiddleArt).w + GumpArtSize(kRightArt).w;
}

int32_t OptionItemSlider::ThumbX() const {
    // Equal bounds leave no room to move: the thumb stays at the start of the bar.
    if (maximum == minimum) return kControlX;
    // The thumb's left edge can travel the bar less the thumb's own width, so at the maximum its
    // right edge meets the bar's end.
    const int64_t room = int64_t(TrackLength()) - GumpArtSize(kThumbArt).w;
    const int64_t v = std::clamp<int64_t>(value, minimum, maximum);
    // With bounds 10 to 110, a bar of 200 and a thumb of 20, the value 60 gives 50 * 180 / 100 =
    // 90, so x is 160. The products are 64-bit because wide bounds would overflow 32 bits.
    return kControlX + int32_t((v - minimum) * room / (int64_t(maximum) - minimum));
}

int32_t OptionItemSlider::GetHeight() { return LabelHeight() + 21; }

void OptionItemSlider::Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) {
    DrawLabel(frame, kControlX, top, kWideLabelWrap, clip);
    // The last 21 pixels of the row hold the bar, so this is the line just below the label's
    // reserved height.
    const int32_t bar = top + GetHeight() - 21;
    int32_t bx = kControlX;
    DrawArt(&SpanCopyTransparent, kLeftArt, bx, bar, frame, clip);
    bx += GumpArtSize(kLeftArt).w;
    for (int i = 0; i < 3; ++i) {
        DrawArt(&SpanCopyTransparent, kMiddleArt, bx, bar, frame, clip);
        bx += GumpArtSize(kMiddleArt).w;
    }
    DrawArt(&SpanCopyTransparent, kRightArt, bx, bar, frame, clip);
    bx += GumpArtSize(kRightArt).w;
    char digits[16];
    // The longest value, -2147483648, needs 12 characters with its end mark, so 16 suffice.
    std::snprintf(digits, sizeof digits, "%d", value);
    {
        RowFont font;
        DrawText(frame, Widen(digits).c_str(), bx + 6, bar, clip);
    }
    DrawArt(&SpanCopyTransparent, kThumbArt, ThumbX(), bar, frame, clip);
}

// Only x counts, so a drag may leave the row up or down and still move the value. Positions at or
// beyond the ends give the exact bounds; between them, bounds 0 to 100 on a bar of 200 turn x 120
// into 100 * 50 / 200 = 25. The length test also keeps the division away from 0.
bool OptionItemSlider::HandleClick(int32_t cx, int32_t, int32_t) {
    const int32_t length = TrackLength();
    int32_t v;
    if (cx <= kControlX || length <= 0)
        v = minimum;
    else if (cx >= kControlX + length)
        v = maximum;
    else
        v = minimum + int32_t((int64_t(maximum) - minimum) * (cx - kControlX) / length);
    if (v != value) {
        value = v;
        RedrawOwner();
    }
    // True makes the window send every drag here until the button is released.
    return true;
}

void OptionItemSlider::Apply() {
    QXReport::print("OptionItemSlider::Apply: begin.\n");
    SetNumericOption(key.c_str(), value);
}

void OptionItemSlider::ResetToDefault() {
    const int32_t d = GetNumericOptionDefault(key.c_str());
    if (d != value) MarkOwnerChanged();
    value = d;
}

// =============================================================================================
// Unicode font choice

OptionItemUnifont::OptionItemUnifont(int32_t t, std::u16string l, std::u16string k, OptionsGump* o)
    : OptionItem(t, std::move(l), std::move(k), o) {
    font = GetFontOption(key.c_str());
}

// The 76 pixels are three sample lines of 25 and one spare; Draw and HandleClick subtract the same
// number to find the first line.
int32_t OptionItemUnifont::GetHeight() { return LabelHeight() + 76; }

void OptionItemUnifont::Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) {
    DrawLabel(frame, kControlX, top, kWideLabelWrap, clip);
    const int32_t rows = top + GetHeight() - 76;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t ry = rows + 25 * i;
        DrawArt(&SpanCopyTransparent, i == font ? kOnArt : kOffArt, kControlX, ry, frame, clip);
        // Made anew for each line, so every sample is written in the font it stands for, and the
        // former font returns before the next one.
        RowFont sample(i);
        DrawText(frame, u"This Font", 76 + GumpArtSize(kOffArt).w, ry, clip);
    }
}

bool OptionItemUnifont::HandleClick(int32_t, int32_t cy, int32_t top) {
    const int32_t row = std::clamp((cy - top - GetHeight() + 76) / 25, 0, 2);
    if (row != font) {
        font = row;
        RedrawOwner();
    }
    return true;
}

void OptionItemUnifont::Apply() {
    QXReport::print("OptionItemUnifont::Apply: begin.\n");
    SetFontOption(key.c_str(), font);
}

void OptionItemUnifont::ResetToDefault() {
    const int32_t d = GetFontOptionDefault(key.c_str());
    if (d != font) MarkOwnerChanged();
    font = d;
}

// =============================================================================================
// Radio choice

OptionItemRadio::OptionItemRadio(int32_t t, std::u16string l, std::u16string k, OptionsGump* o,
                                 const std::u16string& directive)
    : OptionItem(t, std::move(l), std::move(k), o) {
    value = Widen(GetChoiceOption(key.c_str()));
    const size_t open = directive.find(u'[');
    if (open != std::u16string::npos) {
        std::u16string current;
        bool any = false;  // characters or a separator since the last choice was stored
        auto store = [&] {
            // Choices beyond kMaxChoices are dropped, but the text is cleared either way so that
            // the next one starts empty.
            if (choiceCount < kMaxChoices) choices[choiceCount++] = current;
            current.clear();
        };
        // "[Off|On|]" gives Off and On, while "[Off||On]" keeps an empty choice in the middle.
        for (size_t i = open + 1; i < directive.size() && directive[i] != u']'; ++i) {
            if (directive[i] == u'|') {
                store();
                any = false;
            } else {
                current.push_back(directive[i]);
                any = true;
            }
        }
        // The last choice: text after the last '|' (a '|' right before ']' adds none).
        if (any) store();
    }
    bool known = false;
    for (int32_t c = 0; c < choiceCount; ++c)
        if (EqualCaseBlind(choices[c], value)) known = true;
    // A stored value that matches no choice, letter case aside, is replaced by the first, so one
    // line is always lit when there are choices. Apply then saves that replacement.
    if (!known) value = choiceCount > 0 ? choices[0] : std::u16string();
}

int32_t OptionItemRadio::GetHeight() { return LabelHeight() + 25 * choiceCount + 1; }

void OptionItemRadio::Draw(uint16_t* frame, int32_t top, const ScreenRect& clip) {
    DrawLabel(frame, kControlX, top, kWideLabelWrap, clip);
    const int32_t rows = top + GetHeight() - 25 * choiceCount - 1;
    RowFont font;
    for (int32_t i = 0; i < choiceCount; ++i) {
        const int32_t ry = rows + 25 * i;
        DrawArt(&SpanCopyTransparent, EqualCaseBlind(choices[i], value) ? kOnArt : kOffArt, kControlX, ry, frame, clip);
        DrawText(frame, choices[i].c_str(), 76 + GumpArtSize(kOffArt).w, ry, clip);
    }
}

bool OptionItemRadio::HandleClick(int32_t, int32_t cy, int32_t top) {
    // Without choices the upper limit of the clamp below would be -1, under its lower limit, which
    // std::clamp does not allow.
    if (choiceCount == 0) return true;
    // The same sum as in Draw, solved for the line: y less the first line's top, divided by 25,
    // with presses above or below taken to the nearest choice.
    const int32_t row = std::clamp((25 * choiceCount + cy - top - GetHeight() + 1) / 25, 0, choiceCount - 1);
    if (!EqualCaseBlind(choices[row], value)) {
        value = choices[row];
        RedrawOwner();
    }
    return true;
}

void OptionItemRadio::Apply() {
    QXReport::print("OptionItemRadio::Apply: begin.\n");
    SetSavedRadioConfigOption(key.c_str(), value.c_str());
}

void OptionItemRadio::ResetToDefault() {
    const std::u16string d = Widen(GetChoiceOptionDefault(key.c_str()));
    if (d != value) MarkOwnerChanged();
    value = d;
}

// =============================================================================================
// Label only

OptionItemDummy::OptionItemDummy(int32_t t, std::u16string l, OptionsGump* o)
    : OptionItem(t, std::move(l), std::u16string(), o) {}
