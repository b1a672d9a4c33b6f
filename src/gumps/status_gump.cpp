/*
 * Keeps and paints the status windows of mobiles, as a full sheet or a small bar, and the table of
 * serials that limits how many bars are open. A window holds a serial and looks its mobile up when
 * needed; the numbers sent for it are kept in its record. Refresh paints three off-screen frames
 * from the record and the live mobile, and Draw lays the background frame down first and the frame
 * of bars and text over it. Small bars snap into groups: a chain through nextMember from a common
 * leader, plus links to the neighbours on four sides.
 */
#include "gumps/party.h"
#include "gumps/text_manager.h"
#include "gumps/status_gump.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/app.h"
#include "core/main_window_ops.h"
#include "core/qx_report.h"
#include "world/draw_item.h"
#include "platform/clock.h"
#include "core/memory_manager.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "world/mobile_draw.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/map_gump.h"
#include "gumps/mouse_manager.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/session_builders.h"
#include "platform/keys.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"
#include "world/targeting.h"

// ---------------------------------------------------------------------------------------------
// Slots and messages

namespace StatusBarSlots {
namespace {
// Serials that hold a bar slot, with 0 for an empty entry. Entries below kFirstOther are for party
// members and the rest for other mobiles; TakeSlot and MoveToPartySlot keep that split.
uint32_t g_slots[kCount] = {};
}
uint32_t* Table() { return g_slots; }
void Reset() { std::fill(std::begin(g_slots), std::end(g_slots), 0u); }
void Free(uint32_t serial) {
    // Zero marks an empty entry, so it is no serial to look for.
    if (serial == 0) return;
    for (uint32_t& s : g_slots)
        if (s == serial) s = 0;
}
}  // namespace StatusBarSlots

void SendStatusBarClosed(uint32_t serial) {
    // High byte first: serial 0x00012345 goes out as 00 01 23 45.
    const uint8_t payload[4] = {uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial)};
    PacketBuffer msg;
    BuildGeneralInfo(msg, 0x0C, payload);
    SendPacket(msg);
}

// The stat is 0 for strength, 1 for dexterity and 2 for intelligence, the order of the locks
// array; the state runs from 0 to 2 as CycleLock steps it.
void SendStatLock(uint8_t stat, uint8_t state) {
    const uint8_t payload[2] = {stat, state};
    PacketBuffer msg;
    BuildGeneralInfo(msg, 0x1A, payload);
    SendPacket(msg);
}

namespace {

constexpr int32_t kPlayerSmallArt = 2051;
constexpr int32_t kPlayerWarSmallArt = 2055;
constexpr int32_t kOtherSmallArt = 2052;
constexpr int32_t kBarBackArt = 2053;
constexpr int32_t kBarArt = 2054;
constexpr int32_t kPartyBarBackArt = 40;
constexpr int32_t kPartyBarArt = 41;
constexpr uint16_t kTextHue = 902;
constexpr int32_t kLockX = 40;

// Hues count from 1 here and 0 means the art's own colours, so hue 902 sets the span index to 901.
// The index is a global that the hueing span operation reads, which is why it is set before the
// draw call.
void DrawArt(uint16_t* block, int32_t art, int32_t x, int32_t y, int32_t hue) {
    if (block == nullptr) return;
    SpanOp op = &SpanCopyTransparent;
    if (hue > 0) {
        SpanHueIndex = (hue - 1) & 0x3FFF;
        op = &SpanHueTransparent;
    }
    DrawGumpArt(op, art, x, y, PixelBlockPixels(block), PixelBlockWidth(block), PixelBlockHeight(block));
}

// Cuts the art off at the right instead of squeezing it, which is how a bar shows its filled part.
// A fill of zero or less returns early and leaves just the bar's back visible.
void DrawArtClipped(uint16_t* block, int32_t art, int32_t x, int32_t y, int32_t clipWidth, int32_t hue) {
    if (block == nullptr || clipWidth <= 0) return;
    SpanOp op = &SpanCopyTransparent;
    if (hue > 0) {
        SpanHueIndex = (hue - 1) & 0x3FFF;
        op = &SpanHueTransparent;
    }
    const ScreenRect clip{x, y, x + clipWidth, PixelBlockHeight(block)};
    DrawGumpArtClipped(op, art, clip, x, y, PixelBlockPixels(block), PixelBlockWidth(block), PixelBlockHeight(block));
}

void Text(uint16_t* block, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text) {
    if (block == nullptr) return;
    const ScreenRect clip{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    FontManager::DrawString(x, y, font, hue, text, PixelBlockPixels(block), PixelBlockWidth(block), clip);
}

// Centres the text in a column thirty pixels wide that starts at x. A number 18 pixels wide at x
// 150 begins at 156; one wider than the column sticks out on both sides, since the offset turns
// negative.
void CentredText(uint16_t* block, int32_t x, int32_t y, const char* text) {
    const int32_t w = FontManager::GetStringWidth(1, int32_t(std::strlen(text)), text);
    Text(block, x + (30 - w) / 2, y, 1, kTextHue, text);
}

// The rows a glyph of font 1 inks when its line is drawn at y 0: [top, bottom].
bool InkRows(int32_t c, int32_t& top, int32_t& bottom) {
    const CFont* f = FontManager::GetFont(1);
    const CFont::Glyph* g = f != nullptr ? f->GetGlyph(c) : nullptr;
    if (g == nullptr || g->width == 0 || g->height == 0) return false;
    // The glyph's last row sits on the baseline: with a baseline of 12 and a height of 10 the cell
    // covers rows 3 to 12.
    const int32_t cellTop = f->Baseline(c) - int32_t(g->height) + 1;
    top = INT32_MAX;
    bottom = INT32_MIN;
    for (int32_t r = 0; r < int32_t(g->height); ++r)
        for (int32_t i = 0; i < int32_t(g->width); ++i)
            if (g->pixels[size_t(r) * g->width + size_t(i)] != 0) {
                top = std::min(top, cellTop + r);
                bottom = std::max(bottom, cellTop + r);
            }
    // A glyph without a single inked pixel leaves the extremes as they were set, top above bottom
    // in value, and so reports no ink.
    return top <= bottom;
}

// The line the fraction bar of underscores is drawn on, between a number drawn at `valueY` and
// its maximum at `maximumY`. The font sets its underscore at the foot of its cell, so drawn on
// the maximum's own line it would run through the foot of the maximum's digits; it is moved up
// into the gap between the two numbers, a row clear of each where the gap allows.
// The rows the ten digits of font 1 ink together when their line is drawn at y 0.
bool DigitInk(int32_t& top, int32_t& bottom) {
    top = INT32_MAX;
    bottom = INT32_MIN;
    for (int32_t c = '0'; c <= '9'; ++c) {
        int32_t t = 0, b = 0;
        // A digit the font lacks or leaves blank is passed over, so the result is false only when
        // none of the ten has ink.
        if (!InkRows(c, t, b)) continue;
        top = std::min(top, t);
        bottom = std::max(bottom, b);
    }
    return top <= bottom;
}

int32_t FractionLineY(int32_t valueY, int32_t maximumY) {
    int32_t digitTop = 0, digitBottom = 0, barTop = 0, barBottom = 0;
    if (!DigitInk(digitTop, digitBottom) || !InkRows('_', barTop, barBottom)) return maximumY;
    // The free rows between the foot of the upper digits and the head of the lower ones. With
    // digits inking rows 3 to 10, a value at 70 and a maximum at 83, the gap runs from 81 to 85.
    const int32_t gapTop = valueY + digitBottom + 1, gapBottom = maximumY + digitTop - 1;
    const int32_t room = gapBottom - gapTop + 1, bar = barBottom - barTop + 1;
    // Where the bar does not fit between the numbers, it goes on the maximum's own line.
    if (room < bar) return maximumY;
    // Centres the bar's ink in the gap, then takes off barTop to turn an ink row into the y a line
    // is drawn at. In a gap of 81 to 85, a bar inking row 12 alone gives 81 + 2 - 12 = 71, which
    // puts its ink on row 83.
    return gapTop + (room - bar) / 2 - barTop;
}

// The fraction bar: four underscores and three more two pixels on, which close the gaps the
// glyphs leave between them.
void FractionBar(uint16_t* block, int32_t x, int32_t valueY, int32_t maximumY) {
    const int32_t y = FractionLineY(valueY, maximumY);
    Text(block, x, y, 1, kTextHue, "____");
    Text(block, x + 2, y, 1, kTextHue, "___");
}

// A number over the separators and its maximum below them, as the sheet shows a pair.
void Pair(uint16_t* block, int32_t x, int32_t y, uint32_t current, uint32_t maximum, int32_t sepX) {
    // Sixteen bytes hold the ten digits of the largest 32-bit number and the closing zero.
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%u", current);
    std::snprintf(b, sizeof b, "%u", maximum);
    CentredText(block, x, y, a);
    FractionBar(block, sepX, y, y + 13);
    CentredText(block, x, y + 13, b);
}

void OnMinimize(CGump* g) {
    if (g == nullptr || !g->IsStatusGump()) return;
    // Draw lays frame 2 over the small bar as well as over the sheet, so the sheet's text is wiped
    // here; left in place, it would show across the bar until the next repaint.
    if (g->frames != nullptr && g->frameCount > 2) ClearPixelBlock(g->frames[2]);
    g->Minimize();
}

// A button callback receives the window and nothing else, so the stat is fixed in the function
// itself: one instance for each of the three lock buttons.
template <int Stat>
void OnLock(CGump* g) {
    if (g != nullptr && g->IsStatusGump()) GumpAs<CStatusGump>(g)->CycleLock(Stat);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CStatusGump::CStatusGump(CMobile* mobile, bool small) {
    // The window keeps the serial only: the object manager frees mobiles without telling
    // the windows that show them.
    owner = nullptr;
    ownerSerial = mobile != nullptr ? mobile->serial : 0;
    Build(small);
}

// Opens a window for a serial whose mobile need not be known yet. Refresh notices when the mobile
// turns up and asks for its status then.
CStatusGump::CStatusGump(uint32_t serial, bool small) {
    ownerSerial = serial;
    owner = nullptr;
    Build(small);
}

void CStatusGump::Build(bool small) {
    // Both flags record whether the mobile is known at this moment. If it is not, the first
    // Refresh that finds it sets attached and sends the status request, once.
    askedOnOpen = attached = Mobile() != nullptr;
    // Needs ownerSerial, which both constructors set before calling Build.
    TakeSlot();
    nameTag = "status gump";

    // The width is rounded up to a multiple of eight, so 413 becomes 416. Art that reports no size
    // still gives at least one pixel, which keeps the pixel blocks from being empty.
    const int32_t fullW = (std::max(GumpArtSize(kFullArt).w, 1) + 7) & ~7;
    const int32_t fullH = std::max(GumpArtSize(kFullArt).h, 1);
    const int32_t smallArt = IsPlayerBar() ? kPlayerSmallArt : kOtherSmallArt;
    const int32_t smallW = std::max(GumpArtSize(smallArt).w, 1);
    const int32_t smallH = std::max(GumpArtSize(smallArt).h, 1);
    width = fullW;
    height = fullH;
    stride = fullW;
    minimizedWidth = smallW;
    minimizedHeight = smallH;

    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    // Opens with the small bar's middle under the pointer, then is pushed back inside the game
    // window, measured by the size it opens in.
    int32_t px = std::max(0, mx - smallW / 2);
    int32_t py = std::max(0, my - smallH / 2);
    const int32_t W = WindowWidth(), H = WindowHeight();
    const int32_t keepW = small ? smallW : fullW, keepH = small ? smallH : fullH;
    // The outer max wins over the min: a window larger than the screen gives a negative limit and
    // ends up at 0, with its left edge in view.
    px = std::max(0, std::min(px, W - keepW));
    py = std::max(0, std::min(py, H - keepH));
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    minimized = small;

    // Frame 0 holds the sheet's background, frame 1 the small bar's, and frame 2 what changes on
    // top of either. Frame 2 has the sheet's size in both states, so minimizing and restoring need
    // no new blocks.
    AllocFrameTable(3);
    frames[0] = AllocPixelBlock(fullW, fullH, "status frame0");
    frames[1] = AllocPixelBlock(smallW, smallH, "status frame1");
    frames[2] = AllocPixelBlock(fullW, fullH, "status frame2");

    AddPartySpellButtons();
    static constexpr ButtonCallback kLockCallbacks[3] = {&OnLock<0>, &OnLock<1>, &OnLock<2>};
    for (int32_t i = 0; i < 3; ++i) {
        auto* b = new CButtonGump(kLockX, LockButtonY(i, GumpArtSize(kLockArts[0]).h), this, kPushButton, 0,
                                  kLockCallbacks[i], kLockArts[0], kLockArts[0], false);
        // Hidden until ApplyStatLocks brings the three states; before that there is nothing true
        // to show.
        b->visible = false;
        lockButtons[i] = b;
        CGumpManager::AddGump(b, this, 1);
    }
    Refresh(true, true, true, true);
    auto* minimize = new CButtonGump(385, 146, 408, 168, this, kPushButton, 0, &OnMinimize, false);
    // A corner of the sheet's art, too small for a word.
    minimize->tooltipTextNumber = kMinimizeTooltip;
    CGumpManager::AddGump(minimize, this, 1);
}

CStatusGump::~CStatusGump() {
    // Comes first, while the links are still valid: bars left in the group would otherwise keep
    // pointers to a deleted window.
    LeaveGroup();
    bool shownElsewhere = FindTargetGump(ownerSerial);
    // The server is told and the slot given back only with the last window of this serial. This
    // window may still be in the list, hence the test against itself; a hit from FindTargetGump
    // counts as still shown.
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr && !shownElsewhere; g = g->nextSibling)
        if (g != this && g->IsStatusGump() && g->ownerSerial == ownerSerial) shownElsewhere = true;
    if (!shownElsewhere && ownerSerial != 0) {
        SendStatusBarClosed(ownerSerial);
        StatusBarSlots::Free(ownerSerial);
    }
    static constexpr const char* kTags[3] = {"status frame0 pBMP", "status frame1 pBMP", "status frame2 pBMP"};
    if (frames != nullptr) {
        for (int32_t i = 0; i < frameCount && i < 3; ++i) {
            FreePixelBlock(frames[i], kTags[i]);
            frames[i] = nullptr;
        }
    }
}

bool CStatusGump::IsPartyMember() const { return ownerSerial != 0 && Party::IsMember(ownerSerial); }

bool CStatusGump::IsPlayerBar() const {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player != nullptr && ownerSerial == player->serial;
}

// Finds an entry for the window's serial. A party member looks below kFirstOther, any other mobile
// from there on, and each takes the first entry that is empty or already its own. When the entries
// for others are full, the code below takes one over and closes the windows of its former serial.
void CStatusGump::TakeSlot() {
    uint32_t* slots = StatusBarSlots::Table();
    const uint32_t serial = ownerSerial;
    if (serial == 0) return;
    const bool party = IsPartyMember();
    if (party || IsPlayerBar()) {
        // The player's own bar takes a slot only as a party member: the slots count the bars
        // of others, and the player in a party is listed among them.
        if (!party) return;
        // A mobile that had a bar before it joined the party moves its old entry over instead of
        // taking a second one.
        if (MoveToPartySlot()) return;
        for (int32_t i = 0; i < StatusBarSlots::kFirstOther; ++i) {
            if (slots[i] == 0 || slots[i] == serial) {
                slots[i] = serial;
                return;
            }
        }
        // With every party entry taken by someone else the window still opens, just without a
        // slot.
        return;
    }
    for (int32_t i = StatusBarSlots::kFirstOther; i < StatusBarSlots::kCount; ++i) {
        if (slots[i] == 0 || slots[i] == serial) {
            slots[i] = serial;
            return;
        }
    }
    for (int32_t i = StatusBarSlots::kFirstOther; i < StatusBarSlots::kCount; ++i) {
        const uint32_t old = slots[i];
        // A serial for which FindTargetGump finds something keeps its slot, and the next entry is
        // tried.
        if (FindTargetGump(old)) continue;
        // Written before the old windows are deleted. Their destructor calls Free with the old
        // serial, which no longer matches this entry, so the new serial stays in it.
        slots[i] = serial;
        int32_t closed = 0;
        // The body deletes windows, so the loop cannot step on through g->nextSibling: it would be
        // reading from a window already freed.
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next()) {
            if (g->IsStatusGump() && g->ownerSerial == old) {
                delete g;
                ++closed;
            }
        }
        // A closing window tells the server itself; a slot left without a window does not.
        if (closed == 0) SendStatusBarClosed(old);
        TextManager::SystemMessage(0, 3,
                                   "You have too many non-party status bars open, reusing old status bar for new one.");
        return;
    }
}

// Moves a party member's serial from the entries for others to a free party entry, which opens the
// old one to another mobile. True means that a move took place; false also covers a serial that
// had no entry among the others, or a party section with no room, where the old entry is kept.
bool CStatusGump::MoveToPartySlot() {
    if (!IsPartyMember()) return false;
    uint32_t* slots = StatusBarSlots::Table();
    int32_t held = -1;
    for (int32_t i = StatusBarSlots::kFirstOther; i < StatusBarSlots::kCount; ++i)
        if (slots[i] == ownerSerial) held = i;
    if (held < 0) return false;
    for (int32_t i = 0; i < StatusBarSlots::kFirstOther; ++i) {
        if (slots[i] == 0) {
            slots[i] = ownerSerial;
            slots[held] = 0;
            return true;
        }
    }
    return false;
}

// Creates just the buttons that are missing, so Refresh can call it on each repaint. Nothing
// happens for a mobile outside the party.
void CStatusGump::AddPartySpellButtons() {
    if (!IsPartyMember() || (spellButtons[0] != nullptr && spellButtons[1] != nullptr)) return;
    static constexpr int32_t kArts[2] = {2360, 2361};
    static constexpr int32_t kY[2] = {20, 33};
    for (int32_t i = 0; i < 2; ++i) {
        if (spellButtons[i] != nullptr) continue;
        auto* b = new CButtonGump(16, kY[i], this, kPushButton, 0, &CallHandleButtonPress, kArts[i], 2362, true);
        // The index is what HandleButtonPress tells the two buttons apart by: 0 is the upper one,
        // level with the hits bar at y 20, and 1 the lower one, level with the mana bar at y 33.
        b->parameter = i;
        b->storeParameter = true;
        spellButtons[i] = b;
        CGumpManager::AddGump(b, this, 1);
    }
}

// Puts an entry field over the name, filled with the name on record. A second call while the field
// exists does nothing, so text being typed is not lost when another status record comes in.
void CStatusGump::BeginRename() {
    if (renameControl != nullptr) return;
    renameControl = new CInputControlGump(13, 12, this, std::max(minimizedWidth - 32, 8), 16, kInputText, 29, 1,
                                          kTextHue, true, false, false);
    renameControl->SetText(record.name);
    renameControl->Redraw();
    CGumpManager::AddGump(renameControl, this, 1);
    // Tells DrawSmallName to leave the name's place to the field, and lets Refresh paint the bars
    // even while the record has no name.
    renaming = true;
}

// Looks the mobile up afresh on each call, so the pointer is good for the moment and must not be
// stored. Null means a serial of 0, an object that is gone, or one that is not a mobile; callers
// have to handle it.
CMobile* CStatusGump::Mobile() {
    CDynamicObj* o = ownerSerial != 0 ? CObjectManager::FindObject(ownerSerial) : nullptr;
    return o != nullptr && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// Returns the match nearest the front when several windows show the same serial.
CStatusGump* CStatusGump::FindBySerial(uint32_t serial) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsStatusGump() && g->ownerSerial == serial) return GumpAs<CStatusGump>(g);
    return nullptr;
}

// Opens a window for the mobile or brings back the one it has. A new window for the player starts
// as the full sheet, for anyone else as a small bar. The result is null only when the mobile is
// null.
CStatusGump* CStatusGump::OpenFor(CMobile* mobile, StatusOpen how) {
    if (mobile == nullptr) return nullptr;
    CStatusGump* g = FindBySerial(mobile->serial);
    if (g == nullptr) {
        g = new CStatusGump(mobile, !mobile->IsPlayer());
        CGumpManager::AddGump(g, nullptr, 1);
        return g;
    }
    // From the paperdoll the player wants the sheet, so a minimized bar of their own is opened up;
    // other bars keep their size.
    if (how == StatusOpen::FromPaperdoll && g->minimized && g->IsPlayerBar()) g->Restore();
    // The mobile may have joined the party since the window took its slot.
    g->MoveToPartySlot();
    g->visible = true;
    g->ClampToScreen();
    if (how == StatusOpen::FromPaperdoll) {
        g->BringToFront(false);
        // The window was called for by itself, so it no longer moves or closes along with the bars
        // it was attached to.
        g->LeaveGroup();
    }
    return g;
}

void CStatusGump::RefreshAll() {
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next())
        if (g->IsStatusGump()) GumpAs<CStatusGump>(g)->Refresh(true, true, true, true);
}

void CStatusGump::RefreshSerial(uint32_t serial, bool anyMax, bool hits, bool mana, bool stamina) {
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next())
        if (g->IsStatusGump() && g->ownerSerial == serial) GumpAs<CStatusGump>(g)->Refresh(anyMax, hits, mana, stamina);
}

// Stores a full status record in every window of the serial. The frames are not repainted here, so
// the new numbers show after the next Refresh.
void CStatusGump::CopyRecord(uint32_t serial, const MobileStatusRecord& r, bool beginRename) {
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        if (!g->IsStatusGump() || g->ownerSerial != serial) continue;
        auto* s = GumpAs<CStatusGump>(g);
        s->record = r;
        // The name is drawn as a zero-terminated string, so its last byte is forced to zero in
        // case the record filled the whole array.
        s->record.name[sizeof s->record.name - 1] = 0;
        if (beginRename) s->BeginRename();
    }
}

void CStatusGump::ApplyStatLocks(uint32_t serial, uint8_t strength, uint8_t dexterity, uint8_t intelligence) {
    // One state out of range rejects all three, because the states index the lock art and a partly
    // applied set would not match what was sent.
    if (strength > 2 || dexterity > 2 || intelligence > 2) return;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (!g->IsStatusGump() || g->ownerSerial != serial) continue;
        auto* s = GumpAs<CStatusGump>(g);
        s->locks[0] = strength;
        s->locks[1] = dexterity;
        s->locks[2] = intelligence;
        s->UpdateStatLockButtons();
        for (CButtonGump* b : s->lockButtons)
            if (b != nullptr) b->visible = true;
    }
}

// Writes one pair of numbers into every window of the serial and reports which half changed. The
// comparison uses the first window found: if that one holds 80 of 100 and 75 of 100 comes in,
// current is flagged and maximum is not. With no such window, the change is returned as it was
// constructed.
StatusPairChange CStatusGump::StorePair(uint32_t serial, StatusPair which, uint16_t maximum, uint16_t current) {
    StatusPairChange change;
    bool first = true;
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        if (!g->IsStatusGump() || g->ownerSerial != serial) continue;
        MobileStatusRecord& r = GumpAs<CStatusGump>(g)->record;
        // References into the record, so the assignments at the end of the loop store straight
        // into the window.
        uint16_t& storedMaximum = which == StatusPair::Hits   ? r.maxHits
                                  : which == StatusPair::Mana ? r.maxMana
                                                              : r.maxStamina;
        uint16_t& storedCurrent = which == StatusPair::Hits ? r.hits : which == StatusPair::Mana ? r.mana : r.stamina;
        if (first) {
            change.maximum = storedMaximum != maximum;
            change.current = storedCurrent != current;
            first = false;
        }
        // Every window of the mobile, not only the first: a sheet and a bar pulled off the
        // same mobile show the same numbers.
        storedMaximum = maximum;
        storedCurrent = current;
    }
    return change;
}

// Gives each lock button the art of its state. Pressed and normal art are the same picture, and
// the size is read again on each change because the arts differ in height, which also moves the
// button.
void CStatusGump::UpdateStatLockButtons() {
    for (int32_t i = 0; i < 3; ++i) {
        CButtonGump* b = lockButtons[i];
        if (b == nullptr || !CGump::IsAlive(b)) continue;
        const int32_t art = kLockArts[locks[i] <= 2 ? locks[i] : 0];
        b->artId = art;
        b->pressedArt = art;
        b->hoverArt = 0;
        GetGumpArtSize(art, b->width, b->height);
        b->stride = b->width;
        // The locked art is not as tall as the arrows: each stays centred on its row.
        b->y = LockButtonY(i, b->height);
    }
}

int32_t CStatusGump::LockButtonY(int32_t stat, int32_t artHeight) {
    // The sheet's art puts a stat's number and its lock on one row; the buttons are placed by
    // the ink of the numbers as this install's font draws them, so the arrows stand level with
    // the values whatever the font's cell and the art's size.
    const int32_t row = kStatRowY[std::clamp(stat, 0, 2)];
    const int32_t h = std::max(artHeight, 1);
    // With digits inking rows 3 to 10 and art ten pixels tall, the offset is (3 + 10 - 9) / 2 = 2:
    // the art covers rows 2 to 11 and shares its middle, 6.5, with the digits.
    int32_t top = 0, bottom = 0;
    // Without digits to measure, the art is centred on the row's own y.
    if (!DigitInk(top, bottom)) return row - h / 2;
    // The middle row of the art on the middle row of the digits' ink.
    return row + (top + bottom - (h - 1)) / 2;
}

void CStatusGump::CycleLock(int32_t stat) {
    if (stat < 0 || stat > 2) return;
    // Steps 0, 1, 2 and back to 0. The button changes at once and the server is told afterwards;
    // nothing here waits for an answer.
    locks[stat] = uint8_t((locks[stat] + 1) % 3);
    UpdateStatLockButtons();
    SendStatLock(uint8_t(stat), locks[stat]);
}

// ---------------------------------------------------------------------------------------------
// Painting

int32_t CStatusGump::BarFill(int32_t barWidth, uint32_t current, uint32_t maximum) {
    // A maximum of zero or a value above its maximum fills the whole bar, which avoids dividing by
    // zero and drawing past the end.
    if (maximum == 0 || current > maximum) return barWidth;
    // Multiplies before dividing, in 64 bits so that large values do not overflow: 45 of 60 on a
    // bar of 109 gives 4905 / 60, cut down to 81 pixels.
    return int32_t(int64_t(barWidth) * current / maximum);
}

void CStatusGump::Refresh(bool, bool, bool, bool) {
    // A hidden window is not painted, so whoever shows it again has to call Refresh for current
    // numbers.
    if (!visible || frames == nullptr) return;
    CMobile* m = Mobile();
    if (m != nullptr && !attached) {
        // The mobile arrived after the window: ask for its status.
        attached = true;
        if (!askedOnOpen) {
            PacketBuffer msg;
            BuildStatusRequest(msg, 4, ownerSerial);
            SendPacket(msg);
        }
    }
    // A press on a party spell button has cast a spell and left this flag; once the target cursor
    // is up, the first Refresh that finds the mobile answers it with the bar's owner. The flag is
    // then dropped, so that one press chooses one target.
    if (partySpellPending && m != nullptr && Targeting::Active()) {
        Targeting::Pick(m);
        partySpellPending = false;
    }
    ClearPixelBlock(frames[0]);
    // The sheet's background is painted even while minimized, so it is ready when the window is
    // restored.
    DrawArt(frames[0], kFullArt, 0, 0, 0);
    RepaintSmallFrame(m);
    ClearPixelBlock(frames[2]);
    // Without a name no status has been stored yet, so the window stays at its bare background.
    // During a rename the bars go on being painted.
    if (record.name[0] == 0 && !renaming) return;
    // Bars belong to the small form; the sheet prints the numbers instead.
    if (minimized) DrawBars(m);
    if (IsPartyMember()) {
        if (m == nullptr) {
            // A party member out of sight cannot be targeted, so its spell buttons go. The
            // references are cleared as well, since AddPartySpellButtons creates a button only
            // where it finds null, and does so when the member is back.
            for (GumpRef<CButtonGump>& b : spellButtons) {
                if (CGump::IsAlive(b)) delete b;
                b = nullptr;
            }
        } else {
            AddPartySpellButtons();
        }
    }
    if (!minimized)
        DrawTexts();
    else
        DrawSmallName(m);
}

void CStatusGump::RepaintSmallFrame(CMobile* m) {
    // A party bar has no background art: frame 1 holds its name, which DrawSmallName clears and
    // writes.
    if (IsPartyMember()) return;
    ClearPixelBlock(frames[1]);
    if (IsPlayerBar()) {
        DrawArt(frames[1], m != nullptr && m->warMode != 0 ? kPlayerWarSmallArt : kPlayerSmallArt, 0, 0, 0);
        return;
    }
    int32_t hue = kTextHue;
    if (m != nullptr) {
        const int32_t noto = m->GetNotoriety();
        // Notoriety 3 and 4 leave the art in its own colours, and other values tint it with their
        // notoriety hue. A mobile that is not found keeps the text hue set above.
        hue = (noto == 3 || noto == 4) ? 0 : GetNotorietyHue(noto);
    }
    DrawArt(frames[1], kOtherSmallArt, 0, 0, hue);
}

void CStatusGump::DrawBars(CMobile* m) {
    uint16_t* block = frames[2];
    const uint8_t flags = m != nullptr ? m->statusFlags : 0;
    // Bit 0x04 is tested first, so it decides when 0x08 is set too. Outside a party the state
    // changes the art of the hits bar; in a party the art stays and partyHue colours it.
    const int32_t healthArt = (flags & 0x04) ? 2056 : (flags & 0x08) ? 2057 : kBarArt;
    const int32_t partyHue = (flags & 0x04) ? 368 : (flags & 0x08) ? 53 : 0;
    const bool party = IsPartyMember();
    // Draws the back at full width and the filled part over it. The hue counts for party bars
    // alone; the others get their colour from the art they pass.
    auto bar = [&](int32_t bx, int32_t by, int32_t w, uint32_t cur, uint32_t max, int32_t art, int32_t hue) {
        const int32_t fill = BarFill(w, cur, max);
        if (party) {
            DrawArt(block, kPartyBarBackArt, bx, by, 0);
            DrawArtClipped(block, art, bx, by, fill, hue);
        } else {
            DrawArt(block, kBarBackArt, bx, by, 0);
            DrawArtClipped(block, art, bx, by, fill, 0);
        }
    };
    // The live mobile's numbers win over the record, which serves when the mobile cannot be found.
    const uint32_t hits = m ? m->hits : record.hits, maxHits = m ? m->maxHits : record.maxHits;
    const uint32_t mana = m ? m->mana : record.mana, maxMana = m ? m->maxMana : record.maxMana;
    const uint32_t stam = m ? m->stamina : record.stamina, maxStam = m ? m->maxStamina : record.maxStamina;
    if (party) {
        if (m == nullptr) {
            // Three full bars, 1 of 1, in the text hue stand for a member out of sight, whatever
            // numbers were last known.
            bar(34, 20, 109, 1, 1, kPartyBarArt, kTextHue);
            bar(34, 33, 109, 1, 1, kPartyBarArt, kTextHue);
            bar(34, 46, 109, 1, 1, kPartyBarArt, kTextHue);
            return;
        }
        bar(34, 20, 109, hits, maxHits, kPartyBarArt, partyHue);
        bar(34, 33, 109, mana, maxMana, kPartyBarArt, 1153);
        bar(34, 46, 109, stam, maxStam, kPartyBarArt, 16);
    } else if (IsPlayerBar()) {
        bar(34, 12, 109, hits, maxHits, healthArt, 0);
        bar(34, 38, 109, stam, maxStam, kBarArt, 0);
        bar(34, 25, 109, mana, maxMana, kBarArt, 0);
    } else if (m != nullptr) {
        // For mobiles outside the party hits are the only bar, placed on the lowest of the three
        // rows.
        bar(34, 38, 109, hits, maxHits, healthArt, 0);
    } else {
        // When the mobile is not found, the back alone is shown, without any fill.
        DrawArt(block, kBarBackArt, 34, 38, 0);
        (void)kBarArt;  // an empty bar of width 114
    }
}

void CStatusGump::DrawTexts() {
    uint16_t* b = frames[2];
    const MobileStatusRecord& r = record;
    const ScreenRect clip{0, 0, PixelBlockWidth(b), PixelBlockHeight(b)};
    FontManager::DrawstringBuf(40, 50, 1, kTextHue, r.name, 350, PixelBlockPixels(b), PixelBlockWidth(b), clip, 0, 0,
                               TextAlign::Left);
    // One buffer serves all the numbers below; each is drawn before the next is written over it.
    char t[32];
    auto num = [&](int32_t px, int32_t py, uint32_t v) {
        std::snprintf(t, sizeof t, "%u", v);
        Text(b, px, py, 1, kTextHue, t);
    };
    auto signedNum = [&](int32_t px, int32_t py, int16_t v) {
        std::snprintf(t, sizeof t, "%d", v);
        Text(b, px, py, 1, kTextHue, t);
    };
    // Drawn at the same kStatRowY values that LockButtonY starts from, so a change to those rows
    // moves number and lock together.
    num(88, kStatRowY[0], r.strength);
    num(88, kStatRowY[1], r.dexterity);
    num(88, kStatRowY[2], r.intelligence);
    // Two pixels right of where the design has them: the names the art writes left of the
    // pairs ("Mana" is twenty pixels wide) would otherwise run into the separators.
    Pair(b, 150, 70, r.hits, r.maxHits, 147);
    Pair(b, 150, 98, r.stamina, r.maxStamina, 147);
    Pair(b, 150, 126, r.mana, r.maxMana, 147);
    num(220, 87, r.statCap);
    signedNum(220, 115, int16_t(r.luck));
    std::snprintf(t, sizeof t, "%u", r.weight);
    CentredText(b, 219, 126, t);
    FractionBar(b, 215, 126, 139);
    // The figure under the weight is worked out from strength and not taken from the record. The
    // halving drops the remainder: strength 85 gives 595 / 2 = 297, plus 40 makes 337.
    std::snprintf(t, sizeof t, "%u", uint32_t(r.strength) * 7 / 2 + 40);
    CentredText(b, 219, 139, t);
    // Three pixels right of the design's places, for the same reason: "Pets" takes all but two
    // of the pixels between the column's rule and these numbers.
    std::snprintf(t, sizeof t, "%u-%u", r.damageB, r.damageA);
    Text(b, 283, 87, 1, kTextHue, t);
    num(283, 115, r.gold);
    std::snprintf(t, sizeof t, "%u/%u", r.followers, r.maxFollowers);
    Text(b, 288, 143, 1, kTextHue, t);
    // Resistances can be negative, so the stored sixteen bits are read as signed: 0xFFFB shows as
    // -5.
    const int16_t resist[5] = {int16_t(r.armor), int16_t(r.fireResist), int16_t(r.coldResist), int16_t(r.poisonResist),
                               int16_t(r.energyResist)};
    static constexpr int32_t kResistY[5] = {84, 101, 116, 129, 143};
    // A negative number starts seven pixels further left, which makes room for its minus sign.
    for (int32_t i = 0; i < 5; ++i) signedNum(resist[i] < 0 ? 348 : 355, kResistY[i], resist[i]);
}

void CStatusGump::DrawSmallName(CMobile* m) {
    if (renaming) return;
    const bool party = IsPartyMember();
    const bool player = IsPlayerBar();
    // The player's own bar carries no name unless they are in a party, where it reads as the
    // player's own entry.
    if (player && !party) return;
    int32_t font = 1, hue = kTextHue;
    if (party && m != nullptr) {
        font = 3;
        hue = GetNotorietyHue(m->GetNotoriety());
    }
    // A party name goes into frame 1, which has no art to spoil, and any other name into frame 2,
    // over the bar's background.
    uint16_t* block = party ? frames[1] : frames[2];
    // RepaintSmallFrame skips party members, so the former name is still in the frame and would
    // show through a new one.
    if (party && !player) ClearPixelBlock(frames[1]);
    // The name starts at x 16 and may use 138 pixels, so a long one is cut at 154, or at the
    // block's edge if that comes first.
    const ScreenRect clip{0, 0, std::min(16 + 138, PixelBlockWidth(block)), PixelBlockHeight(block)};
    const char* text = player ? "[* SELF *]" : record.name;
    if (player) hue = 1153;
    FontManager::DrawString(16, party ? 4 : 14, font, hue, text, PixelBlockPixels(block), PixelBlockWidth(block), clip);
}

// ---------------------------------------------------------------------------------------------
// Drawing and hit test

void CStatusGump::Draw(const ScreenRect& clip) {
    if (!visible || frames == nullptr) return;
    // The order matters: frame 2 is transparent where nothing was painted and has to lie over the
    // background.
    DrawFrameBlock(this, frames[minimized ? 1 : 0], clip);
    DrawFrameBlock(this, frames[2], clip);
    // From back to front, so that the foremost child is painted last and ends up on top.
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!CGump::IsAlive(child)) break;
        // A button is drawn when its shownWhileMinimized flag agrees with the window's state.
        // Other children, such as the rename field, appear on the small bar alone.
        if (child->IsButtonGump() ? child->shownWhileMinimized != minimized : !minimized) continue;
        child->Draw(clip);
    }
}

bool CStatusGump::HitTest(int32_t px, int32_t py) {
    const int32_t w = minimized ? minimizedWidth : width, h = minimized ? minimizedHeight : height;
    if (px < 0 || py < 0 || px >= w || py >= h) return false;
    // The whole rectangle counts here. A party bar has no background art, so a test by pixel would
    // miss most of it.
    if (IsPartyMember() || Mobile() == nullptr) return true;
    uint16_t* block = frames != nullptr ? frames[minimized ? 1 : 0] : nullptr;
    if (block == nullptr || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block)) return false;
    // Elsewhere the background's shape decides: a pixel of zero is see-through, and the pointer
    // passes on to what lies beneath.
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

// ---------------------------------------------------------------------------------------------
// Groups

int32_t CStatusGump::SnapSide(CStatusGump* c) {
    // Tells on which side of c this bar would attach, or kSnapNone. The two must overlap, and the
    // greater offset chooses the axis: 60 pixels right and 10 down means c's right side, while
    // equal offsets count as vertical. If c already has a neighbour on that side the answer is
    // none; the other axis is not tried.
    if (c == nullptr) return kSnapNone;
    const int32_t dx = x - c->x, dy = y - c->y;
    const int32_t w = minimizedWidth, h = minimizedHeight;
    if (!(-w < dx && dx < w && -h < dy && dy < h)) return kSnapNone;
    if (std::abs(dx) > std::abs(dy)) {
        if (dx >= 0 && c->right == nullptr) return kSnapRight;
        if (dx < 0 && c->left == nullptr) return kSnapLeft;
    } else {
        if (dy >= 0 && c->lower == nullptr) return kSnapBelow;
        if (dy < 0 && c->upper == nullptr) return kSnapAbove;
    }
    return kSnapNone;
}

void CStatusGump::JoinGroup(CStatusGump* c, int32_t side) {
    // Ties two bars both ways, so that neither link is left one-sided. A null neighbour simply
    // empties this bar's side.
    auto link = [](CStatusGump* from, GumpRef<CStatusGump> CStatusGump::*there, GumpRef<CStatusGump> CStatusGump::*back,
                   CStatusGump* other) {
        from->*there = other;
        if (other != nullptr) other->*back = from;
    };
    // Besides c itself, the bars diagonal to c become neighbours. If c has A above it and A has B
    // on its right, a bar joining at c's right gets B as its upper neighbour, and B gets it as its
    // lower one. The joining bar must not be in a group already; HandleMouseDrag sees to that by
    // looking for a candidate only when leader is null.
    switch (side) {
    case kSnapRight:
        c->right = this;
        left = c;
        link(this, &CStatusGump::upper, &CStatusGump::lower, c->upper ? c->upper->right : nullptr);
        link(this, &CStatusGump::lower, &CStatusGump::upper, c->lower ? c->lower->right : nullptr);
        break;
    case kSnapLeft:
        c->left = this;
        right = c;
        link(this, &CStatusGump::upper, &CStatusGump::lower, c->upper ? c->upper->left : nullptr);
        link(this, &CStatusGump::lower, &CStatusGump::upper, c->lower ? c->lower->left : nullptr);
        break;
    case kSnapBelow:
        c->lower = this;
        upper = c;
        link(this, &CStatusGump::left, &CStatusGump::right, c->left ? c->left->lower : nullptr);
        link(this, &CStatusGump::right, &CStatusGump::left, c->right ? c->right->lower : nullptr);
        break;
    case kSnapAbove:
        c->upper = this;
        lower = c;
        link(this, &CStatusGump::left, &CStatusGump::right, c->left ? c->left->upper : nullptr);
        link(this, &CStatusGump::right, &CStatusGump::left, c->right ? c->right->upper : nullptr);
        break;
    default: return;
    }
    // A bar on its own has no leader; with its first partner it becomes the leader and heads the
    // chain.
    if (c->leader == nullptr) {
        c->leader = c;
        c->nextMember = this;
        leader = c;
    } else {
        CStatusGump* tail = c->leader;
        // The guard ends the walk after 64 steps, so a chain that ran in a circle could not hang
        // the client; the other group loops use the same limit.
        for (int guard = 0; tail->nextMember != nullptr && guard < 64; ++guard) tail = tail->nextMember;
        tail->nextMember = this;
        leader = c->leader;
    }
    nextMember = nullptr;
}

// Takes this bar out of the chain and cuts its side links. A bar in no group goes through it too
// and merely has its fields reset.
void CStatusGump::LeaveGroup() {
    if (leader != nullptr) {
        CStatusGump* head = leader;
        if (head == this) {
            // The next member takes over, and each remaining leader pointer has to follow. When A
            // leaves the chain A, B, C, B leads and C points to B.
            head = nextMember;
            for (CStatusGump* g = head; g != nullptr; g = g->nextMember) g->leader = head;
        } else {
            for (CStatusGump* g = head; g != nullptr; g = g->nextMember) {
                if (g->nextMember == this) {
                    g->nextMember = nextMember;
                    break;
                }
            }
        }
        if (head != nullptr && head->nextMember == nullptr) {
            head->leader = nullptr;  // a single bar is no group
        }
    }
    // A neighbour's link is cleared only if it still points here, so a link that has since gone to
    // another bar is kept.
    if (left != nullptr && left->right == this) left->right = nullptr;
    if (right != nullptr && right->left == this) right->left = nullptr;
    if (upper != nullptr && upper->lower == this) upper->lower = nullptr;
    if (lower != nullptr && lower->upper == this) lower->upper = nullptr;
    leader = nextMember = left = right = upper = lower = nullptr;
    snapCandidate = nullptr;
    snapSide = kSnapNone;
}

ScreenRect CStatusGump::GroupExtremes() {
    // The rectangle spans the members' top left corners, not their outer edges: bars at (10, 20)
    // and (160, 20) give 10, 20, 160, 20. A bar without a group returns its own position twice.
    if (leader == nullptr) return ScreenRect{x, y, x, y};
    ScreenRect r{leader->x, leader->y, leader->x, leader->y};
    int guard = 0;
    for (CStatusGump* g = leader->nextMember; g != nullptr && guard < 64; g = g->nextMember, ++guard)
        r = ScreenRect{std::min(r.left, g->x), std::min(r.top, g->y), std::max(r.right, g->x),
                       std::max(r.bottom, g->y)};
    return r;
}

void CStatusGump::DeleteGroup() {
    // The members are gathered before any is deleted, because each destructor calls LeaveGroup,
    // which rewrites the leader and nextMember pointers such a walk relies on.
    std::vector<CStatusGump*> members;
    int guard = 0;
    for (CStatusGump* g = leader; g != nullptr && guard < 64; g = g->nextMember, ++guard) members.push_back(g);
    for (CStatusGump* g : members)
        if (g != this && CGump::IsAlive(g)) delete g;
    // This window goes last, as the loop above still compares against it. Callers must not touch
    // the window after this.
    delete this;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CStatusGump::OnLButtonDown(int32_t px, int32_t py) {
    press.mouseDown = true;
    press.pressX = px;
    press.pressY = py;
    // While a target is being asked for, a press on the bar chooses its mobile, just as a press on
    // the mobile would.
    if (Targeting::Active() && Targeting::Receiver() != nullptr) {
        // Harm to an innocent, or help to a criminal, asks first (the game area's rule).
        GameAreaObjects& areaObjects = GameAreaObjects::Current();
        GameAreaTargeting& areaTargeting = GameAreaTargeting::Current();
        GameAreaSettings& areaSettings = GameAreaSettings::Current();
        GameAreaMessages& areaMessages = GameAreaMessages::Current();
        CMobile* m = Mobile();
        const int32_t mode = Targeting::CriminalCheckMode();
        if (m != nullptr && areaSettings.NotorietyQuery() && areaSettings.UsesNotorietyQueryHere() &&
            ((mode == 1 && areaObjects.IsInnocent(m)) || (mode == 2 && areaObjects.IsCriminal(m)))) {
            areaTargeting.EndTargeting();
            areaMessages.ConfirmCriminalAction(m->serial);
        } else if (m != nullptr) {
            Targeting::Pick(m);
        }
        // Choosing a target can lead to this window being deleted, and its members must not be
        // read after that.
        if (!CGump::IsAlive(this)) return;
    }
    if (leader != nullptr) {
        // The others are raised first and this bar after them, so the group comes forward together
        // with the pressed bar on top.
        int guard = 0;
        for (CStatusGump* g = leader; g != nullptr && guard < 64; g = g->nextMember, ++guard)
            if (g != this) g->BringToFront(false);
    }
    BringToFront(false);
    // The first press sets state 1 and the second state 2, which OnLButtonUp takes as a double
    // click. A drag in between puts it back to 0.
    if (press.clickState == 1) {
        press.clickState = 2;
    } else {
        press.clickState = 1;
        press.firstPressTick = qxp::TickCount();
    }
}

void CStatusGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!press.mouseDown) return;
    // More than four pixels on either axis turns a press into a drag, so a slightly shaky double
    // click still counts. The window follows the pointer even below that; the limit only settles
    // what the release means.
    if (press.clickState == 1 && (std::abs(px - press.pressX) > 4 || std::abs(py - press.pressY) > 4)) {
        press.dragging = true;
        press.clickState = 0;
    }
    const int32_t dx = px - press.pressX, dy = py - press.pressY;
    if (leader != nullptr) {
        // The group moves as one; the keep-on-screen rule holds for the group's extremes.
        const int32_t oldX = x, oldY = y;
        MoveBy(dx, dy, true, true);
        // The others move by the distance this bar really went. If ten pixels were asked for and
        // the screen's edge allowed four, all go four and the group keeps its shape.
        const int32_t mx = x - oldX, my = y - oldY;
        int guard = 0;
        for (CStatusGump* g = leader; g != nullptr && guard < 64; g = g->nextMember, ++guard)
            if (g != this) g->MoveBy(mx, my, true, false);
        return;
    }
    MoveBy(dx, dy, true, true);
    if (!minimized) return;
    // The candidate is looked for anew on each drag step, so pulling the bar away again drops it.
    snapCandidate = nullptr;
    snapSide = kSnapNone;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (g == this || !g->IsStatusGump() || !g->visible || !g->minimized) continue;
        auto* c = GumpAs<CStatusGump>(g);
        const int32_t side = SnapSide(c);
        if (side == kSnapNone) continue;
        snapCandidate = c;
        snapSide = side;
        int32_t nx = x, ny = y;
        switch (side) {
        // Places the bar flush against its neighbour: beside one at x 100 and 150 wide it lands at
        // 250. The bars are joined only on release, in OnLButtonUp.
        case kSnapRight: nx = c->x + c->minimizedWidth, ny = c->y; break;
        case kSnapLeft: nx = c->x - minimizedWidth, ny = c->y; break;
        case kSnapBelow: nx = c->x, ny = c->y + c->minimizedHeight; break;
        default: nx = c->x, ny = c->y - minimizedHeight; break;
        }
        MoveTo(nx, ny, true, false);
        break;
    }
}

void CStatusGump::OnLButtonUp(int32_t, int32_t) {
    // Releasing with Alt held takes the bar out of its group. LeaveGroup also clears the snap
    // candidate, so such a release cannot join another bar below.
    if ((qxp::KeyState(qxp::VK_MENU) & qxp::kKeyDownBit) != 0) LeaveGroup();
    if (CGump::IsAlive(snapCandidate) && snapCandidate->IsStatusGump()) {
        JoinGroup(snapCandidate, snapSide);
    }
    snapCandidate = nullptr;
    snapSide = kSnapNone;
    MouseManager::SetCapture(nullptr);
    press.mouseDown = false;
    // The end of a drag is not a click, so the click count starts over.
    if (press.dragging) {
        press.dragging = false;
        press.clickState = 0;
        return;
    }
    if (press.clickState != 2) return;
    press.clickState = 0;
    // A double click on the full sheet just detaches it from its group.
    if (!minimized) {
        LeaveGroup();
        return;
    }
    if (IsPlayerBar()) {
        Restore();
        // Frame 2 still holds the small bars, which would lie across the sheet if they were not
        // wiped before it is shown and repainted.
        if (frames != nullptr) ClearPixelBlock(frames[2]);
        LeaveGroup();
        Refresh(true, true, true, true);
    } else if (CMobile* m = Mobile()) {
        // As a double click on the mobile in the game area: use, or attack at war.
        DoubleClickWorldObject(m);
    }
}

void CStatusGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    // A group closes as a whole. Both branches delete this window, so nothing may follow them.
    if (leader != nullptr)
        DeleteGroup();
    else
        delete this;
}

void CStatusGump::HandleMouseIdle() { SharedPressIdle(press); }

void CStatusGump::HandleMouseMove(int32_t, int32_t) {
    if (Targeting::Active())
        MouseManager::SetCursor(19);
    else
        ::ResetGameCursor(0);
    if (CMobile* m = Mobile()) InvalidateDrawItem(m);
}

void CStatusGump::HandleEnter() {
    if (renameControl == nullptr || !CGump::IsAlive(renameControl)) return;
    const char* text = renameControl->GetText();
    // Zero means the name is accepted. On a refusal the field stays open with its text, so the
    // name can be corrected.
    if (CAppCore::ValidateCharacterName(text) != 0) {
        CGumpManager::MessageBox("Unacceptable name.", nullptr, false, false, false);
        return;
    }
    PacketBuffer msg;
    // This only asks the server; the name on record stays as it is until a new status record is
    // copied in.
    BuildRenameRequest(msg, ownerSerial, text);
    SendPacket(msg);
    CGumpManager::KillFocus();
}

void CStatusGump::HandleButtonPress(int32_t parameter) {
    if (!IsPartyMember() || spellButtons[0] == nullptr || spellButtons[1] == nullptr) {
        partySpellPending = false;
        return;
    }
    if (parameter == 0 || parameter == 1) {
        // The target cursor comes up only after the cast, so the choice is left to Refresh, which
        // gives the spell this bar's mobile.
        partySpellPending = true;
        CastSpell(parameter == 0 ? 29 : 11, 0, 0);
    } else {
        partySpellPending = false;
    }
}

int32_t CStatusGump::TooltipNumberAt(int32_t px, int32_t py) {
    static constexpr int32_t kColumns[4][2] = {{56, 121}, {123, 185}, {187, 256}, {258, 330}};
    static constexpr int32_t kRows[3][2] = {{69, 95}, {97, 123}, {125, 151}};
    for (int32_t c = 0; c < 4; ++c) {
        if (px < kColumns[c][0] || px > kColumns[c][1]) continue;
        // Numbers run down each column and then on to the next: x 130, y 100 is column 1, row 1,
        // and gives 1061146 + 3 + 1 = 1061150. The bounds are inclusive.
        for (int32_t r = 0; r < 3; ++r)
            if (py >= kRows[r][0] && py <= kRows[r][1]) return 1061146 + c * 3 + r;
        // Inside a column but between two rows, such as y 96, there is no tooltip.
        return 0;
    }
    // The resistances have five narrower rows, and their numbers follow straight on from the
    // twelve cells before: y 110 is row 2 and gives 1061160.
    if (px >= 332 && px <= 382) {
        static constexpr int32_t kResist[5][2] = {{69, 89}, {91, 104}, {106, 118}, {120, 132}, {134, 151}};
        for (int32_t r = 0; r < 5; ++r)
            if (py >= kResist[r][0] && py <= kResist[r][1]) return 1061158 + r;
    }
    return 0;
}

void CStatusGump::GetTooltipText(CWideString& result, int32_t px, int32_t py) {
    // The pointer comes in screen coordinates; the sheet's places are its own.
    int32_t gx = px, gy = py;
    ScreenToGumpCoords(gx, gy);
    // The places describe the sheet, so a small bar has no number and takes the base class's
    // tooltip.
    const int32_t number = minimized ? 0 : TooltipNumberAt(gx, gy);
    const CWideString* text = number != 0 ? GetGumpText(number) : nullptr;
    if (text == nullptr || text->GetText() == nullptr) {
        // The base class gets the original screen coordinates, not the converted ones.
        CGump::GetTooltipText(result, px, py);
        return;
    }
    result = *text;
}
