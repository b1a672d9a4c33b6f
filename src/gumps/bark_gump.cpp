#include "gumps/bark_gump.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hive_events.h"
#include "gumps/gump_event_value.h"
#include "gumps/text_manager.h"
#include "core/language_manager.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "graphics/back_buffer.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_tables.h"
#include "graphics/hue_manager.h"
#include "graphics/text_record.h"
#include "graphics/pixel_format.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_manager.h"
#include "gumps/map_gump.h"
#include "gumps/mouse_manager.h"
#include "gumps/speech_translation.h"
#include "gumps/window_handles.h"
#include "platform/clock.h"
#include "world/object_handles.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"
#include "graphics/display.h"
#include "gumps/gump_host.h"

namespace {

GumpRef<CBarkGump> g_systemNewest;
GumpRef<CDamageNumbersGump> g_firstNumber;
GumpRef<CDamageNumbersGump> g_lastNumber;
// While a stack is being trimmed its deleted gumps do not lay the stack out again.
bool g_noRelayout = false;

constexpr int32_t kSystemWrap = 320;
constexpr int32_t kSpeakerWrap = 200;
constexpr int32_t kLinePixels = 15;

void CopyLanguage(char (&out)[4], const char* code) {
    std::memset(out, 0, sizeof out);
    const char* from = (code && *code) ? code : "enu";
    for (size_t i = 0; i < 3 && from[i]; ++i) out[i] = from[i];
}

// Gives the gump a cleared frame of w x h. The one-entry frame table is the gump's own slot,
// not a separate allocation; a frame of the same size (a highlight or a hue change) is cleared
// and kept instead of being freed and allocated again.
uint16_t* NewFrame(CGump* g, uint16_t*& slot, int32_t w, int32_t h, const char* tag) {
    if (g->frames != &slot) {
        g->ReleaseFrameTable();
        slot = nullptr;
        g->frames = &slot;
    }
    g->frameCount = 1;
    if (slot != nullptr && PixelBlockWidth(slot) == w && PixelBlockHeight(slot) == h && w >= 0 && h >= 0) {
        const size_t count = size_t(w) * size_t(h);
        // The text record keeps pixel addresses; the old text's runs leave with the old text.
        if (textrec::On()) textrec::ForgetTarget(slot + 2, count);
        std::memset(slot + 2, 0, count * sizeof(uint16_t));
    } else {
        FreePixelBlock(slot, tag);
        slot = AllocPixelBlock(w, h, tag);
    }
    g->width = w;
    g->height = h;
    g->stride = w;
    g->currentFrame = 0;
    return slot ? PixelBlockPixels(slot) : nullptr;
}

// Gives back the frame held in the gump's own slot before the base destructor, which frees
// only a frame table of its own.
void DropFrame(CGump* g, uint16_t*& slot) {
    if (g->frames != &slot) return;
    FreePixelBlock(slot, "bark frame");
    slot = nullptr;
    g->frames = nullptr;
    g->frameCount = 0;
}

// The object's container when it lies in one (or is worn), else null.
CObj* ContainerOfItem(const CObj* o) {
    if (!o || !o->IsDynamic() || o->IsMobile()) return nullptr;
    return o->ContainerOf();
}

// The game area's picture in window coordinates. Texts over the world stay on it: a mobile at
// the edge of the update range may stand beyond the picture, and its text must not land on
// the desk around the game area or on the windows there.
ScreenRect GameAreaOnWindow() {
    const int32_t gx = GameAreaOffsetX(), gy = GameAreaOffsetY();
    return ScreenRect{gx, gy, int32_t(int64_t(gx) + std::max(0, GraphicManager::GetScreenWidth())),
                      int32_t(int64_t(gy) + std::max(0, GraphicManager::GetScreenHeight()))};
}

// The unicode font of speech gumps, set for the time of one measure or draw.
class BarkFont {
public:
    BarkFont() : saved_(UnicodeGetFont()) { UnicodeSetFont(Options().barkFontNumber); }
    ~BarkFont() { UnicodeSetFont(saved_); }
    BarkFont(const BarkFont&) = delete;
    BarkFont& operator=(const BarkFont&) = delete;

private:
    int32_t saved_;
};

}  // namespace

uint16_t BarkHueColour(uint16_t hue) {
    uint16_t c = hue == 0 ? uint16_t(0x7FFF) : HueManager::GetHue(hue).colors[31];
    if (c == 0) c = 1;
    return PixelFormat::ForScreen(c);
}

uint32_t BarkLifetime(int32_t lines) {
    const int64_t modifier = std::max<int64_t>(0, Options().barkTimeModifier);
    int64_t ms = 40 * modifier;
    // A text lower than one line still shows for one line's time.
    if (Options().scaleBarkTimes) ms *= std::max(1, lines);
    return static_cast<uint32_t>(std::min<int64_t>(ms, 0x7FFFFFFF));
}

namespace {

// The outline pixel by pixel, in the order the text record keeps what it added.
void OutlineRecorded(uint16_t* pixels, int32_t width, int32_t height, uint16_t colour) {
    static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    std::vector<std::pair<uint32_t, uint16_t>> added;
    for (int32_t y = 1; y < height - 1; ++y) {
        const uint16_t* row = pixels + size_t(y) * size_t(width);
        for (int32_t x = 1; x < width - 1; ++x) {
            const uint16_t p = row[x];
            if (p == 0 || p == colour) continue;
            for (int k = 0; k < 8; ++k) {
                const size_t at = size_t(y + kDy[k]) * size_t(width) + size_t(x + kDx[k]);
                if (pixels[at] != 0) continue;
                pixels[at] = colour;
                added.emplace_back(uint32_t(at), colour);
            }
        }
    }
    // The outline belongs to the lines it surrounds: they are read against it.
    textrec::OutlinePixels(pixels, width, height, added);
}

}  // namespace

void DrawPixelOutline(uint16_t* pixels, int32_t width, int32_t height, uint16_t colour) {
    if (!pixels || width < 3 || height < 3) return;
    if (textrec::On()) {
        OutlineRecorded(pixels, width, height, colour);
        return;
    }
    // An empty pixel takes the colour when one of its eight neighbours (inside the border) is
    // ink: ink is never written and a written pixel is never ink, so the outline is the ink's
    // neighbourhood, worked out a row of bits at a time instead of eight reads per ink pixel.
    // Three rows of widened bits roll down the block; a text block up to 1024 pixels wide
    // keeps them on the stack.
    const size_t words = (size_t(width) + 63) / 64;
    constexpr size_t kStackWords = 16;
    uint64_t onStack[3 * kStackWords];
    std::vector<uint64_t> onHeap;
    uint64_t* kept = onStack;
    if (words > kStackWords) {
        onHeap.resize(3 * words);
        kept = onHeap.data();
    }
    // After the turn to row y: rows[0] the row above, rows[1] this row, rows[2] the row below.
    uint64_t* rows[3] = {kept, kept + words, kept + 2 * words};
    for (size_t i = 0; i < 2 * words; ++i) kept[words + i] = 0;  // the first row holds no ink
    // The ink of inner row y as bits, widened by a column to each side, into `out`.
    auto widenedInk = [&](int32_t y, uint64_t* out) {
        const uint16_t* row = pixels + size_t(y) * size_t(width);
        uint64_t carry = 0;  // the ink bits of the word before
        for (size_t i = 0; i < words; ++i) {
            const int32_t from = std::max<int32_t>(1, int32_t(i * 64));
            const int32_t to = std::min<int32_t>(width - 1, int32_t(i * 64 + 64));
            uint64_t bits = 0;
            for (int32_t x = from; x < to; ++x) {
                // Most of a text's block is empty: four empty pixels are passed over at once.
                if (x + 4 <= to) {
                    uint64_t four = 0;
                    std::memcpy(&four, row + x, sizeof four);
                    if (four == 0) {
                        x += 3;
                        continue;
                    }
                }
                const uint16_t p = row[x];
                if (p != 0 && p != colour) bits |= uint64_t(1) << (x & 63);
            }
            out[i] = bits | (bits << 1) | (bits >> 1) | (carry >> 63);
            if (i > 0) out[i - 1] |= bits << 63;
            carry = bits;
        }
    };
    for (int32_t y = 0; y < height; ++y) {
        uint64_t* const oldest = rows[0];
        rows[0] = rows[1];
        rows[1] = rows[2];
        rows[2] = oldest;
        if (y + 1 < height - 1) {
            widenedInk(y + 1, rows[2]);
        } else {
            for (size_t i = 0; i < words; ++i) rows[2][i] = 0;
        }
        uint16_t* row = pixels + size_t(y) * size_t(width);
        for (size_t i = 0; i < words; ++i) {
            uint64_t v = rows[0][i] | rows[1][i] | rows[2][i];
            while (v != 0) {
                const size_t x = i * 64 + size_t(__builtin_ctzll(v));
                v &= v - 1;
                if (row[x] == 0) row[x] = colour;
            }
        }
    }
}

CBarkGump* SystemBarkList() { return g_systemNewest; }

CBarkGump* NewestTextOver(const CObj* object) {
    return object != nullptr ? WindowHandles::FindAs<CBarkGump>(object->overheadTexts) : nullptr;
}

void DeleteAllBarkGumps() {
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next())
        if (g->IsBarkGump()) delete g;
}
CDamageNumbersGump* FirstDamageNumber() { return g_firstNumber; }

// ---- CBarkGump -----------------------------------------------------------------------------

namespace {

// What the journal puts before a line, from the speaker state of the text being made.
std::string SpeakerPrefix() {
    if (TextManager::SpeakerMode == TextManager::kSpeech)
        return std::string(TextManager::SpeakerName,
                           strnlen(TextManager::SpeakerName, sizeof TextManager::SpeakerName)) +
               ": ";
    if (TextManager::SpeakerMode == TextManager::kLabel) return "You see: ";
    return {};
}

}  // namespace

CBarkGump::CBarkGump(CObj* who, uint16_t newHue, uint16_t newFont, CGump* anchor, uint32_t newTag, const char16_t* wide)
    // An 8-bit text keeps no UTF-16 buffer (no text reads it as empty): one allocation less
    // for every system line and label.
    : wideText(wide) {
    nameTag = "bark gump";
    speaker = who;
    hue = newHue;
    font = newFont;
    anchorGump = anchor;
    tag = newTag;
    label = TextManager::SpeakerMode == TextManager::kLabel;
    shownAt = qxp::TickCount();
    CopyLanguage(languageCode, LanguageManager::getUserLanguageCodeString());
}

CBarkGump::CBarkGump(CObj* who, const char* value, uint16_t newHue, uint16_t newFont, CGump* anchor, uint32_t newTag)
    : CBarkGump(who, newHue, newFont, anchor, newTag) {
    text = value ? value : "";
    Build();
    // The automation host gets the line as the journal shows it, prefix and all.
    const std::string shown = SpeakerPrefix() + text;
    HiveEvents::Server()->PostEvent(25, "isii", HiveEvents::GumpValue(this), shown.c_str(),
                                    HiveEvents::GumpValue(anchorGump), HiveEvents::ObjectValue(speaker));
}

CBarkGump::~CBarkGump() {
    CObj* who = speaker;
    DropFrame(this, frameSlot_);
    Unstack();
    // No re-layout while a stack is trimmed, while an object's texts all go, or at the end.
    if (!g_noRelayout && !g_deletingTexts && !GetGumpHost().ApplicationClosing()) {
        CBarkGump* head = who ? NewestTextOver(who) : g_systemNewest.Get();
        for (CBarkGump* g = head; g; g = g->older) g->FollowObject();
        if (head) head->Restack();
    }
}

void CBarkGump::Unstack() {
    if (newer)
        newer->older = older;
    else if (speaker && NewestTextOver(speaker) == this)
        speaker->overheadTexts = WindowHandles::Of(older);
    else if (!speaker && g_systemNewest == this)
        g_systemNewest = older;
    if (older) older->newer = newer;
    older = newer = nullptr;
    speaker = nullptr;
}

CBarkGump* CBarkGump::Newest() {
    CBarkGump* g = this;
    while (g->newer) g = g->newer;
    return g;
}

CBarkGump* CBarkGump::Oldest() {
    CBarkGump* g = this;
    while (g->older) g = g->older;
    return g;
}

void CBarkGump::MeasureText(int32_t wrap, int32_t& w, int32_t& h) {
    w = h = 0;
    int32_t top = 0;
    FontManager::CalcInfoWrap(font, text.empty() ? " " : text.c_str(), wrap, &w, &h, &top, 0);
}

bool CBarkGump::SpeakerAnchor(int32_t& ax, int32_t& ay) const {
    if (!speaker) return false;
    const ScreenRect r = speaker->rect;
    ax = r.left + (r.right - r.left) / 2 - GraphicManager::GetViewScrollX();
    ay = r.top + 4 - GraphicManager::GetViewScrollY();
    return true;
}

void CBarkGump::ScreenLimits(int32_t& right, int32_t& bottom) const {
    if (overContainer) {
        right = WindowWidth() - 1;
        bottom = WindowHeight() - 1;
    } else {
        right = GraphicManager::GetScreenWidth() - 1;
        bottom = GraphicManager::GetScreenHeight() - 1;
    }
}

void CBarkGump::Clamp() {
    int32_t right = 0, bottom = 0;
    ScreenLimits(right, bottom);
    x = wantedX;
    if (x + width > right) x = right - width;
    if (x < 0) x = 0;
    y = stackY;
    if (y + height > bottom) y = bottom - height;
    if (y < 0) y = 0;
}

void CBarkGump::Build() {
    // Placement and the stack.
    if (!speaker) {
        wrapWidth_ = kSystemWrap;
        newer = nullptr;
        older = g_systemNewest;
        if (older) older->newer = this;
        g_systemNewest = this;
        anchorX = 0;
        anchorY = std::min(GraphicManager::GetScreenHeight(), WindowHeight()) - (unicode_ ? 48 : 45);
    } else {
        wrapWidth_ = kSpeakerWrap;
        older = NewestTextOver(speaker);
        if (older) older->newer = this;
        speaker->overheadTexts = WindowHandles::Of(this);
        if (ContainerOfItem(speaker)) {
            // The factory made sure the window of the item's holder is open (its container's,
            // or the paperdoll of the mobile wearing it).
            overContainer = true;
            CGump* shown = FindParentGumpOfItem(speaker);
            anchorX = anchorY = 0;
            // The text hangs where the player last clicked in that window: most often the
            // item it names.
            if (shown) {
                anchorX = shown->pressX;
                anchorY = shown->pressY;
                shown->GumpToScreenCoords(anchorX, anchorY);
            }
        } else {
            SpeakerAnchor(anchorX, anchorY);
            // A label on something that is neither a mobile nor a corpse hangs where the player
            // last pressed the left button in the game area: on the thing clicked.
            const CMapGump* area = CMapGump::Instance();
            if (label && area != nullptr && !speaker->IsMobile() && !speaker->IsCorpse()) {
                anchorX = area->pressX;
                anchorY = area->pressY;
            }
        }
    }

    int32_t w = 0, h = 0;
    MeasureText(wrapWidth_, w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);

    width = w;
    height = h;
    wantedX = speaker ? anchorX - w / 2 : anchorX;
    stackY = anchorY - h;
    Clamp();

    RenderText(hue);

    // The older texts move up by this one's height, in the walk that also measures the stack.
    Restack(h);

    lifetime = BarkLifetime(h / kLinePixels);
    if (CGumpManager::IsStarted()) CGumpManager::AddGump(this, nullptr, 1);
}

void CBarkGump::RenderText(uint16_t renderHue) {
    uint16_t* px = NewFrame(this, frameSlot_, width, height, "bark frame");
    if (!px) return;
    FontManager::DrawstringBuf(0, 0, font, renderHue, text.empty() ? " " : text.c_str(), width, px, width,
                               ScreenRect{0, 0, width, height}, 0, 0, TextAlign::Left);
}

void CBarkGump::Restack(int32_t raiseOlder) {
    CBarkGump* newest = Newest();
    int32_t right = 0, bottom = 0;
    ScreenLimits(right, bottom);
    // The stack's texts newest first, each link checked once: the walks below step through
    // this list instead of through the links. Kept between calls so that a new line allocates
    // nothing; a call inside another (a text made while a trimmed one goes) takes its own.
    static std::vector<CBarkGump*> kept;
    static bool keptInUse = false;
    std::vector<CBarkGump*> own;
    std::vector<CBarkGump*>& stack = keptInUse ? own : kept;
    const bool usesKept = !keptInUse;
    keptInUse = true;
    stack.clear();
    for (CBarkGump* g = newest; g; g = g->older) stack.push_back(g);
    // One walk raises the texts older than this one (by a new text's height) and finds the
    // stack's height; trimming then moves up from the oldest, so a full system stack costs one
    // walk per new line rather than three.
    int64_t sum = 0;
    bool pastThis = false;
    for (CBarkGump* g : stack) {
        if (pastThis && raiseOlder != 0) {
            g->stackY -= raiseOlder;
            g->y = std::max(g->stackY, 0);
            if (g->y + g->height > bottom + 1) g->y = bottom + 1 - g->height;
        }
        if (g == this) pastThis = true;
        sum += g->height;
    }
    while (sum > bottom) {
        CBarkGump* oldest = stack.back();
        if (oldest == this || oldest == newest) break;
        sum -= oldest->height;
        stack.pop_back();
        const bool was = g_noRelayout;
        g_noRelayout = true;
        delete oldest;
        g_noRelayout = was;
    }
    CBarkGump* oldest = stack.back();
    if (oldest->stackY < 0) {
        int32_t yy = 0;
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            (*it)->y = yy;
            yy += (*it)->height;
        }
    } else if (newest->stackY + newest->height > bottom + 1) {
        int32_t yy = bottom - newest->height + 1;
        for (size_t i = 0; i < stack.size(); ++i) {
            stack[i]->y = yy;
            if (i + 1 < stack.size()) yy -= stack[i + 1]->height;
        }
    }
    if (usesKept) keptInUse = false;
}

void CBarkGump::FollowObject() {
    if (!speaker || speaker->IsPlayer() || overContainer) return;
    int32_t ax = 0, ay = 0;
    if (!SpeakerAnchor(ax, ay)) return;
    wantedX += ax - anchorX;
    stackY += ay - anchorY;
    anchorX = ax;
    anchorY = ay;
    Clamp();
}

bool CBarkGump::Expired(uint32_t now) const { return dismissed || qxp::TickElapsed(now, shownAt) > lifetime; }

void CBarkGump::HandleMouseMove(int32_t, int32_t) {
    if (CGumpManager::GetFrontGump() != this) BringToFront(true);
    if (IsBarkClickable(this) && !IsOverheadClilocGump() && !highlighted) {
        highlighted = true;
        RenderText(53);
    }
}

void CBarkGump::HandleMouseMoveAway() {
    press.clickState = 0;
    if (highlighted) {
        highlighted = false;
        RenderText(hue);
    }
}

CObj* CBarkGump::ClickableSpeaker() const {
    return speaker != nullptr && (speaker->IsMobile() || speaker->IsCorpse()) ? speaker : nullptr;
}

void CBarkGump::OnLButtonDown(int32_t px, int32_t py) {
    press.pressX = px;
    press.pressY = py;
    press.mouseDown = true;
    if (press.clickState == 1) {
        press.clickState = 2;
    } else {
        press.clickState = 1;
        press.firstPressTick = qxp::TickCount();
    }
}

void CBarkGump::OnLButtonUp(int32_t, int32_t) {
    press.mouseDown = false;
    CObj* doubleClicked = nullptr;
    if (press.dragging) {
        press.dragging = false;
        press.clickState = 0;
    } else if (press.clickState == 2) {
        press.clickState = 0;
        doubleClicked = ClickableSpeaker();
    }
    MouseManager::ReleaseCaptureOf(this);
    // Last: the double click may open or close windows, this one included.
    if (doubleClicked != nullptr) DoubleClickWorldObject(doubleClicked);
}

void CBarkGump::HandleMouseIdle() {
    if (press.clickState != 1) return;
    if (qxp::TickElapsed(qxp::TickCount(), press.firstPressTick) <= GetDoubleClickTime()) return;
    press.clickState = 0;
    if (press.mouseDown)
        press.dragging = true;
    else
        SingleClick();
}

void CBarkGump::SingleClick() {
    CObj* who = ClickableSpeaker();
    if (who == nullptr) return;
    // The game area's world holds the one targeting state and the criminal-action rules.
    GameAreaObjects& areaObjects = GameAreaObjects::Current();
    GameAreaTargeting& areaTargeting = GameAreaTargeting::Current();
    GameAreaSettings& areaSettings = GameAreaSettings::Current();
    GameAreaMessages& areaMessages = GameAreaMessages::Current();
    if (areaTargeting.Targeting() && areaTargeting.HasTargetHandler()) {
        if (areaSettings.NotorietyQuery() && areaSettings.UsesNotorietyQueryHere() && areaObjects.IsMobile(who)) {
            const int32_t mode = areaTargeting.CriminalCheckMode();
            // Harm to an innocent, or help to a criminal, asks first.
            if ((mode == 1 && areaObjects.IsInnocent(who)) || (mode == 2 && areaObjects.IsCriminal(who))) {
                areaTargeting.EndTargeting();
                areaMessages.ConfirmCriminalAction(areaObjects.SerialOf(who));
                return;
            }
        }
        areaTargeting.CallTargetHandler(who);
    }
    // Click-to-translate: without the automatic translation a click asks for the text in the
    // user's language, answered through OnSpeechTranslated.
    if (!Options().translationServerAutomatic && !wideText.isEmpty() && who->IsDynamic())
        RequestSpeechTranslation(wideText.GetText(), static_cast<CDynamicObj*>(who)->serial, languageCode);
}

void CBarkGump::OnRButtonUp(int32_t, int32_t) { dismissed = true; }

// ---- CUnicodeBarkGump ----------------------------------------------------------------------

CUnicodeBarkGump::CUnicodeBarkGump(CObj* who, const char16_t* value, uint16_t newHue, uint16_t newFont,
                                   const char* code, CGump* anchor)
    : CBarkGump(who, newHue, newFont, anchor, 0, value ? value : u"") {
    nameTag = "unicode bark gump";
    unicode_ = true;
    CopyLanguage(languageCode, code);
    Build();
}

void CUnicodeBarkGump::MeasureText(int32_t wrap, int32_t& w, int32_t& h) {
    w = h = 0;
    int32_t third = 0;
    if (!UnicodeFontsLoaded()) return;
    const BarkFont scoped;
    const char16_t* t = wideText.GetText() && wideText.GetText()[0] ? wideText.GetText() : u" ";
    UnicodeCalcInfoWrapped(t, wrap, &w, &h, &third);
    w += 2;
    h += 2;
}

void CUnicodeBarkGump::RenderText(uint16_t renderHue) {
    uint16_t* px = NewFrame(this, frameSlot_, width, height, "bark frame");
    if (!px || !UnicodeFontsLoaded()) return;
    const BarkFont scoped;
    const char16_t* t = wideText.GetText() && wideText.GetText()[0] ? wideText.GetText() : u" ";
    UnicodeDrawTextWrapped(px, wrapWidth_, width, t, 1, 1, BarkHueColour(renderHue), ScreenRect{0, 0, width, height},
                           TextAlign::Left);
    DrawPixelOutline(px, width, height, 1);
}

// ---- factories -----------------------------------------------------------------------------

namespace {

// Journals the line with the speaker state's prefix and resets the state; true when the line
// is to be shown (not over an item inside a closed container).
bool JournalAndCheck(CObj* speaker, const char* narrow, const char16_t* wide, uint16_t hue) {
    const std::string prefix = SpeakerPrefix();
    if (wide && prefix.empty()) {
        // A system line: the journal copies the text itself.
        TextManager::AddJournalLineUnicode(wide, hue);
    } else if (wide) {
        const std::u16string_view text(wide);
        std::u16string line;
        line.reserve(prefix.size() + text.size());
        for (char c : prefix) line += static_cast<char16_t>(static_cast<unsigned char>(c));
        line += text;
        TextManager::AddJournalLineUnicode(line.c_str(), hue);
    } else if (prefix.empty()) {
        // A system line: the journal copies the text itself.
        TextManager::AddJournalLine(narrow ? narrow : "", hue);
    } else {
        const std::string narrowLine = prefix + (narrow ? narrow : "");
        TextManager::AddJournalLine(narrowLine.c_str(), hue);
    }
    if (ContainerOfItem(speaker)) {
        if (!CGumpManager::IsStarted() || !FindParentGumpOfItem(speaker)) {
            TextManager::ResetSpeaker();
            return false;
        }
    }
    // Without the gump layer (tools and tests of other parts) the line is only journaled.
    if (!CGumpManager::IsStarted() && !speaker) {
        TextManager::ResetSpeaker();
        return false;
    }
    return true;
}

}  // namespace

CBarkGump* MakeBarkGump(CObj* speaker, const char* text, uint16_t hue, uint16_t font, CGump* anchorGump, uint32_t tag) {
    if (!JournalAndCheck(speaker, text ? text : "", nullptr, hue)) return nullptr;
    auto* g = new CBarkGump(speaker, text, hue, font, anchorGump, tag);
    TextManager::ResetSpeaker();
    return g;
}

CBarkGump* MakeUnicodeBarkGump(CObj* speaker, const char16_t* text, uint16_t hue, uint16_t font,
                               const char* languageCode, CGump* anchorGump) {
    if (!JournalAndCheck(speaker, nullptr, text ? text : u"", hue)) return nullptr;
    auto* g = new CUnicodeBarkGump(speaker, text, hue, font, languageCode, anchorGump);
    TextManager::ResetSpeaker();
    return g;
}

CBarkGump* MakeSystemLine(const char* text, uint16_t journalHue, uint16_t shownHue, uint16_t font) {
    if (!JournalAndCheck(nullptr, text ? text : "", nullptr, journalHue)) return nullptr;
    auto* g = new CBarkGump(nullptr, text, shownHue, font, nullptr, 0);
    TextManager::ResetSpeaker();
    return g;
}

CBarkGump* MakeUnicodeSystemLine(const char16_t* text, uint16_t journalHue, uint16_t shownHue, uint16_t font,
                                 const char* languageCode) {
    if (!JournalAndCheck(nullptr, nullptr, text ? text : u"", journalHue)) return nullptr;
    auto* g = new CUnicodeBarkGump(nullptr, text, shownHue, font, languageCode, nullptr);
    TextManager::ResetSpeaker();
    return g;
}

// ---- COverheadClilocGump -------------------------------------------------------------------

COverheadClilocGump::COverheadClilocGump(int32_t textNumber, CGump* anchor, CObj* object)
    : CBarkGump(object, 1153, 0, anchor, 0) {
    nameTag = "overhead cliloc gump";
    unicode_ = true;
    number = textNumber;
    firstLine = std::u16string(LanguageManager::GetClilocString(textNumber, 0, 1).GetText()
                                   ? LanguageManager::GetClilocString(textNumber, 0, 1).GetText()
                                   : u"");
    if (speaker) {
        if (ContainerOfItem(speaker)) {
            overContainer = true;
            // As a speech text over such an item: it hangs where the player last pressed in the
            // window that shows the item, and without such a window it is only journaled.
            if (CGump* open = FindParentGumpOfItem(speaker)) {
                anchorX = open->pressX;
                anchorY = open->pressY;
                open->GumpToScreenCoords(anchorX, anchorY);
            } else {
                // Kept out of the item's stack and unbound from it: the item may go before the
                // next update of the speech texts takes this one away.
                journalOnly = true;
                speaker = nullptr;
            }
        } else {
            SpeakerAnchor(anchorX, anchorY);
        }
        if (speaker != nullptr) {
            older = NewestTextOver(speaker);
            if (older) older->newer = this;
            speaker->overheadTexts = WindowHandles::Of(this);
        }
    }
    wantedX = anchorX;
    stackY = anchorY;
    visible = false;  // not drawn until BuildEquipmentText
    for (CBarkGump* g = older; g; g = g->older) g->y = std::max(g->y, 0);
    Restack();
    lifetime = static_cast<uint32_t>(40 * std::max(0, Options().barkTimeModifier));
    CGumpManager::AddGump(this, nullptr, 1);
}

void COverheadClilocGump::AddArgument(int32_t argNumber, int32_t value) {
    if (argumentCount >= kMaxArguments) return;
    argumentNumbers[argumentCount] = argNumber;
    argumentValues[argumentCount] = value;
    ++argumentCount;
}

void COverheadClilocGump::SetExtraText(const char* extra, int32_t length) {
    hasExtraText = true;
    extraText.clear();
    if (extra && length > 0) extraText.assign(extra, strnlen(extra, static_cast<size_t>(length)));
}

void COverheadClilocGump::BuildEquipmentText() {
    auto cliloc = [](int32_t n) {
        const CWideString s = LanguageManager::GetClilocString(n, 0, 1);
        return std::u16string(s.GetText() ? s.GetText() : u"");
    };
    auto widen = [](const std::string& s) {
        std::u16string out;
        for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
        return out;
    };
    secondLine.clear();
    // An empty crafter name is no crafter: it would leave the line's words dangling.
    if (hasExtraText && !extraText.empty()) secondLine = cliloc(kSecondLineText) + u" " + widen(extraText) + u" ";
    if (argumentCount > 0 || !shown) {
        secondLine += u"[";
        if (!shown) {
            secondLine += cliloc(kHiddenText);
        } else {
            for (int32_t i = 0; i < argumentCount; ++i) {
                if (i > 0) secondLine += u"/";
                secondLine += cliloc(argumentNumbers[i]);
                if (argumentValues[i] != -1) secondLine += u": " + widen(std::to_string(argumentValues[i]));
            }
        }
        secondLine += u"]";
    }
    TextManager::AddJournalLineUnicode(firstLine.c_str(), hue);
    if (!secondLine.empty()) TextManager::AddJournalLineUnicode(secondLine.c_str(), hue);
    TextManager::ResetSpeaker();
    if (journalOnly) {
        // Never drawn: the next update of the speech texts takes it away.
        dismissed = true;
        return;
    }

    int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0, third = 0;
    if (UnicodeFontsLoaded()) {
        const BarkFont scoped;
        UnicodeCalcInfo(firstLine.empty() ? u" " : firstLine.c_str(), &w1, &h1, &third);
        if (!secondLine.empty()) UnicodeCalcInfo(secondLine.c_str(), &w2, &h2, &third);
    }
    const int32_t w = std::max(w1, w2) + 4;
    const int32_t h = 36 + h2;
    uint16_t* px = NewFrame(this, frameSlot_, w, h, "bark frame");
    if (px && UnicodeFontsLoaded()) {
        const BarkFont scoped;
        const ScreenRect clip{0, 0, w, h};
        UnicodeDrawText(px, w, firstLine.empty() ? u" " : firstLine.c_str(), (w - w1) / 2, 0, BarkHueColour(hue), clip);
        if (!secondLine.empty())
            UnicodeDrawText(px, w, secondLine.c_str(), (w - w2) / 2, 18, PixelFormat::Is565() ? 0xFFFF : 0x7FFF, clip);
        DrawPixelOutline(px, w, h, 1);
    }
    wantedX = anchorX - w / 2;
    stackY = anchorY - h;
    Clamp();
    visible = true;
}

COverheadClilocGump* MakeOverheadClilocGump(int32_t number, CGump* anchorGump, CObj* object) {
    if (!CGumpManager::IsStarted() || !object) return nullptr;
    for (CBarkGump* g = NewestTextOver(object); g;) {
        CBarkGump* older = g->older;
        if (g->IsOverheadClilocGump()) delete g;
        g = older;
    }
    return new COverheadClilocGump(number, anchorGump, object);
}

// ---- CDamageNumbersGump --------------------------------------------------------------------

CDamageNumbersGump::CDamageNumbersGump(uint32_t mobileSerial, int32_t amount, uint16_t newHue) {
    nameTag = "damage numbers gump";
    serial = mobileSerial;
    shownAt = lastUpdate = qxp::TickCount();
    fadeAt = shownAt + 1000;
    endAt = shownAt + 1500;
    hue = newHue;
    text = std::to_string(amount);
    int32_t w = 0, h = 0, top = 0;
    FontManager::CalcInfoWrap(font, text.c_str(), 200, &w, &h, &top, 0);
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (uint16_t* px = NewFrame(this, frameSlot_, w, h, "damage frame"))
        FontManager::DrawstringBuf(0, 0, font, hue, text.c_str(), w, px, w, ScreenRect{0, 0, w, h}, 0, 0,
                                   TextAlign::Left);
    CGumpManager::AddGump(this, nullptr, 1);
    AnchorToMobile();
    UpdatePosition();
    prevNumber = g_lastNumber;
    if (g_lastNumber)
        g_lastNumber->nextNumber = this;
    else
        g_firstNumber = this;
    g_lastNumber = this;
    // Numbers on one mobile in quick succession start below each other.
    for (CDamageNumbersGump* n = g_firstNumber; n; n = n->nextNumber) {
        if (n->serial != serial) continue;
        if (y < n->y + 20) {
            stackOffset = n->y - y + 20;
            if (stackOffset > 100) stackOffset = 0;
            AnchorToMobile();
            UpdatePosition();
        }
        break;
    }
}

CDamageNumbersGump::~CDamageNumbersGump() {
    DropFrame(this, frameSlot_);
    if (prevNumber)
        prevNumber->nextNumber = nextNumber;
    else if (g_firstNumber == this)
        g_firstNumber = nextNumber;
    if (nextNumber)
        nextNumber->prevNumber = prevNumber;
    else if (g_lastNumber == this)
        g_lastNumber = prevNumber;
    prevNumber = nextNumber = nullptr;
}

void CDamageNumbersGump::AnchorToMobile() {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    if (o) {
        if (o->IsMobile()) {
            anchorX = o->rect.left + (o->rect.right - o->rect.left) / 2;
            anchorY = o->rect.top;
        } else {
            anchorX = 10;
            anchorY = 400;
        }
        anchorX -= width / 2 + 10;
    }
    UpdatePosition();
}

void CDamageNumbersGump::UpdatePosition() {
    const uint32_t now = qxp::TickCount();
    x = anchorX - GraphicManager::GetViewScrollX() + GameAreaOffsetX();
    y = anchorY - GraphicManager::GetViewScrollY() + stackOffset + GameAreaOffsetY();
    risen += static_cast<float>(qxp::TickElapsed(now, lastUpdate)) * speed / 24.0f;
    lastUpdate = now;
    y -= static_cast<int32_t>(risen);
    y -= height;
    // Kept on the game area as speech is: the number of a mobile beyond the picture's edge
    // stands at that edge.
    const ScreenRect area = GameAreaOnWindow();
    x = std::clamp(x, area.left, std::max(area.left, area.right - 1 - width));
    y = std::clamp(y, area.top, std::max(area.top, area.bottom - 1 - height));
}

namespace {

// The gump's frame over the back buffer with its non-zero pixels blended 50% with what lies
// there (speech behind other speech, fading damage numbers). Speech gumps have no children.
void DrawBlended(CGump& g, const ScreenRect& clip) {
    if (!g.visible) return;
    int32_t sx = 0, sy = 0;
    g.GumpToScreenCoords(sx, sy);
    BackBuffer& bb = TheBackBuffer();
    uint16_t* block = g.frames != nullptr && g.currentFrame >= 0 && g.currentFrame < g.frameCount
                          ? g.frames[g.currentFrame]
                          : nullptr;
    if (bb.Pixels() == nullptr || block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block);
    const int32_t w = std::min(g.width, bw), h = std::min(g.height, PixelBlockHeight(block));
    const ScreenRect r{sx, sy, int32_t(int64_t(sx) + w), int32_t(int64_t(sy) + h)};
    const ScreenRect c = clip.Intersect(bb.Bounds());
    if (w <= 0 || h <= 0 || !RectsOverlap(r, c)) return;
    const ScreenRect i = r.Intersect(c);
    // Halves of every channel, in the layout the back buffer holds.
    const uint16_t mask = PixelFormat::Is565() ? 0xf7de : 0x7bde;
    const uint16_t* src = PixelBlockPixels(block);
    for (int32_t row = i.top; row < i.bottom; ++row) {
        const uint16_t* line = src + size_t(row - sy) * size_t(bw) + size_t(i.left - sx);
        bb.ForWindowRowSegment(i.left, row, i.Width(), [&](uint16_t* dst, int32_t offset, int32_t count) {
            const uint16_t* px = line + offset;
            for (int32_t k = 0; k < count; ++k)
                if (px[k] != 0) dst[k] = uint16_t((((dst[k] & mask) + (px[k] & mask)) >> 1) | 1);
        });
    }
}

}  // namespace

bool CBarkGump::IsCovered() {
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    const ScreenRect mine{sx, sy, sx + width, sy + height};
    // The texts of one stack stand one above another, to be read together: where a UTF-16
    // system line, based 3 rows higher than an 8-bit one, reaches into the older line above it,
    // no text is laid over that line.
    auto ownStack = [this](const CGump* g) {
        for (const CBarkGump* n = newer; n != nullptr; n = n->newer)
            if (n == g) return true;
        return false;
    };
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr && g != this; g = g->nextSibling) {
        if (!g->visible || !g->IsBarkGump() || ownStack(g)) continue;
        int32_t gx = 0, gy = 0;
        g->GumpToScreenCoords(gx, gy);
        if (RectsOverlap(mine, ScreenRect{gx, gy, gx + g->width, gy + g->height})) return true;
    }
    return false;
}

void CBarkGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    // A text over the world never reaches past the game area, however long it is; a text over
    // a container's window belongs to that window.
    const ScreenRect c = IsInGameArea() ? clip.Intersect(GameAreaOnWindow()) : clip;
    if (c.IsEmpty()) return;
    if (IsCovered())
        DrawBlended(*this, c);
    else
        CGump::Draw(c);
}

void CDamageNumbersGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    // The game area may be smaller than a number (a tiny window) or dragged partly off it.
    const ScreenRect c = clip.Intersect(GameAreaOnWindow());
    if (c.IsEmpty()) return;
    if (qxp::TickElapsed(qxp::TickCount(), shownAt) > fadeAt - shownAt)
        DrawBlended(*this, c);
    else
        CGump::Draw(c);
}

bool CDamageNumbersGump::Expired(uint32_t now) const { return qxp::TickElapsed(now, shownAt) > 1500; }

CDamageNumbersGump* ShowDamageNumber(uint32_t serial, int32_t amount) {
    if (amount == 0 || !CGumpManager::IsStarted()) return nullptr;
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    const uint16_t hue = player && player->serial == serial ? 52 : 33;
    return new CDamageNumbersGump(serial, amount, hue);
}

CGump* CBarkGump::AnchorOf(CGump* g) {
    const auto* speech = GumpCast<CBarkGump>(g);
    return speech != nullptr ? speech->anchorGump : nullptr;
}
