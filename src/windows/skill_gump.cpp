/*
 * Shows the skill list window with its groups, and a small window for renaming or deleting one
 * group. The lines on screen come from one flat list that Rows rebuilds on each call from the
 * shared SkillTable and SkillGroups; drawing, line buttons, scrolling and mouse tests index that
 * same list, so they agree on what stands where. A press is recorded first, and mouse movement,
 * idle time or the release then decides whether it was a click, a double click, a skill drag or a
 * window drag. Changes to groups go straight into the shared SkillGroups data, followed by a save
 * and a redraw. Incoming skill lists either refresh the player's one window or open a separate
 * window with values of its own.
 */
#include "windows/skill_gump.h"

#include "gumps/resize_gump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gumps/text_manager.h"
#include "core/memory_manager.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_input.h"
#include "gumps/desktop_state.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/gump_host.h"
#include "gumps/mouse_manager.h"
#include "gumps/resize_gump.h"
#include "gumps/feature_flags.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "platform/clock.h"
#include "windows/icon_gump.h"
#include "gumps/skill_table.h"

namespace {

// The constructor and Redraw use this art when it has a width; otherwise kOldScrollArt and the
// fixed kOldScrollWidth stand in.
constexpr int32_t kScrollArt = 8000;
constexpr int32_t kOldScrollArt = 2080;
constexpr int32_t kOldScrollWidth = 345;
constexpr int32_t kDefaultHeight = 420;
constexpr int32_t kMinimiseBarArt = 2093;
constexpr int32_t kResizeArt = 2094;
constexpr int32_t kMinimisedArt = 2105;
constexpr int32_t kGroupFont = 6, kSkillFont = 9, kTotalFont = 3;
constexpr int32_t kSkillHue = 648, kTotalHue = 101;
constexpr int32_t kScrollButtonX = 290;
constexpr int32_t kTotalGap = 2;
// Measured up from the bottom edge, so a window 420 high has the "- Show Real" box at 360.
constexpr int32_t kToggleY(int32_t height) { return height - 60; }
constexpr uint8_t kUseSkillCommand = 0x24;
constexpr uint32_t kDeleteKey = 0xE02E;
// The pointer must move more than this in x or y: 4 pixels is still a click, 5 starts a drag.
constexpr int32_t kDragThreshold = 4;
// A dragged skill becomes a desktop icon once the pointer is more than this far past the left or
// right edge.
constexpr int32_t kIconMargin = 20;

// Set when the player asks for the window and consumed by OnSkillList, which then shows or opens
// it.
bool g_requested = false;
int32_t g_lastSkill = -1;
// The player's own window. Windows opened for another character's list are not stored here, so
// Player does not find them.
GumpRef<CSkillGump> g_player;

void Art(uint16_t* block, int32_t art, int32_t x, int32_t y) {
    DrawGumpArt(&SpanCopyTransparent, art, x, y, PixelBlockPixels(block), PixelBlockWidth(block),
                PixelBlockHeight(block));
}

void Text(uint16_t* block, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text, int32_t clipRight) {
    // The clip ends at the smaller of the caller's limit and the block's width, so a limit beyond
    // the block cannot let glyphs run outside it.
    const ScreenRect clip{0, 0, std::min(clipRight, PixelBlockWidth(block)), PixelBlockHeight(block)};
    FontManager::DrawString(x, y, font, hue, text, PixelBlockPixels(block), PixelBlockWidth(block), clip);
}

int32_t Width(int32_t font, const char* text) {
    return FontManager::GetStringWidth(font, int32_t(std::strlen(text)), text);
}

// A text cut with an ellipsis to fit the width.
std::string Fit(int32_t font, const char* text, int32_t width) {
    if (Width(font, text) <= width) return text;
    // Characters go from the end until the text and its dots fit. If even the dots are too wide,
    // the loop stops at the empty string and "..." is returned all the same.
    std::string s(text);
    while (!s.empty() && Width(font, (s + "...").c_str()) > width) s.pop_back();
    return s + "...";
}

// Packs red, green and blue into 15 bits, five each: 169, 152 and 99 become 21, 19 and 12, which
// gives 0x566C.
uint16_t HighlightColour() { return uint16_t(((169 >> 3) << 10) | ((152 >> 3) << 5) | (99 >> 3)); }

// A group's name, cut to 16 characters.
void SetGroupName(int32_t group, const char* text) {
    if (group < 0 || group >= SkillGroups::kMaxGroups) return;
    char* out = SkillGroups::Get().name[group];
    // The length stops one byte short of the slot, which leaves room for the terminator written at
    // out[n] when the text is longer.
    const size_t n = strnlen(text, SkillGroups::kNameBytes - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Turns a callback's gump into the skill window, or null when it is dead or of another kind. The
// life check comes first because IsSkillGump is called on the object itself.
CSkillGump* Owner(CGump* g) { return CGump::IsAlive(g) && g->IsSkillGump() ? GumpAs<CSkillGump>(g) : nullptr; }

void OnScrollUp(CGump* g) {
    if (CSkillGump* s = Owner(g)) s->ScrollUp();
}
void OnScrollDown(CGump* g) {
    if (CSkillGump* s = Owner(g)) s->ScrollDown();
}
void OnNewGroup(CGump* g) {
    if (CSkillGump* s = Owner(g)) s->NewGroup();
}
void OnUseButton(CGump* g) {
    // The skill number is read from lastButtonParam; RebuildLineButtons gives each use button its
    // skill as the parameter to store.
    if (g != nullptr) UseSkill(g->lastButtonParam);
}
void OnMinimise(CGump* g) {
    if (g == nullptr) return;
    g->Minimize();
    // Frame 1 holds the small picture; the code that restores the window sets currentFrame back to
    // 0.
    g->currentFrame = 1;
}
void OnResizeCorner(CGump* g) { ResizeCallbacks::OnResizeSkills(g); }

}  // namespace

void SetSkillGumpRequested(bool requested) { g_requested = requested; }
bool IsSkillGumpRequested() { return g_requested; }

// Sends the skill number followed by a zero as text, so skill 21 goes out as "21 0". A number out
// of range sends nothing and leaves the last used skill as it was.
void UseSkill(int32_t skill) {
    if (skill < 0 || skill >= SkillTable::kSkills) return;
    char text[24];
    std::snprintf(text, sizeof text, "%d %d", skill, 0);
    PacketBuffer msg;
    BuildTextCommand(msg, kUseSkillCommand, text);
    SendPacket(msg);
    g_lastSkill = skill;
}

int32_t LastUsedSkill() { return g_lastSkill; }

void SendSkillLock(int32_t skill, uint8_t lock) {
    // The range is checked before the cast to 16 bits, where a negative number would turn into a
    // large valid-looking one.
    if (skill < 0 || skill >= SkillTable::kSkills) return;
    PacketBuffer msg;
    BuildSkillLock(msg, uint16_t(skill), lock);
    SendPacket(msg);
}

// ---------------------------------------------------------------------------------------------
// CSkillStateButton

int32_t CSkillStateButton::ArtFor(uint8_t lock) { return lock == 0 ? 2436 : lock == 1 ? 2438 : 2092; }

CSkillStateButton::CSkillStateButton(int32_t px, int32_t py, CGump* parentGump, int32_t skillNumber, uint8_t state,
                                     bool another)
    : CButtonGump(px, py, parentGump, kPushButton, 0, nullptr, ArtFor(state), ArtFor(state), false) {
    nameTag = "skill state button";
    skill = skillNumber;
    lock = state;
    anotherList = another;
}

void CSkillStateButton::OnLButtonUp(int32_t, int32_t) {
    held = false;
    // The capture is released before any early return, so a button with a skill out of range does
    // not keep the mouse.
    MouseManager::SetCapture(nullptr);
    if (skill < 0 || skill >= SkillTable::kSkills) return;
    SkillTable::Data& t = SkillTable::Get();
    if (anotherList) {
        // Another character's list changes nothing; the player's own state is told again.
        SendSkillLock(skill, t.lock[skill]);
        return;
    }
    // The state runs 0, 1, 2 and back to 0. The shared table is changed at once, without waiting
    // for an answer from the server.
    t.lock[skill] = uint8_t((t.lock[skill] + 1) % 3);
    lock = t.lock[skill];
    // Both pictures change together, so the button looks the same held or released. It updates
    // itself here instead of through the window's Redraw, which would delete this button.
    artId = pressedArt = ArtFor(lock);
    SendSkillLock(skill, lock);
}

// ---------------------------------------------------------------------------------------------
// CSkillGump

CSkillGump* CSkillGump::Player() { return CGump::IsAlive(g_player) ? g_player : nullptr; }

// Builds the window at its default size first, then applies a saved size and minimised state,
// because Resize works by shifting children that already exist.
CSkillGump::CSkillGump(int32_t px, int32_t py) {
    nameTag = "skill gump";
    // Names the server sent stay; only the data files' names are read again.
    if (!SkillTable::Get().namesFromServer) LoadSkillNames();
    artId = -1;
    const bool newArt = GumpArtSize(kScrollArt).w > 0;
    width = newArt ? GumpArtSize(kScrollArt).w : kOldScrollWidth;
    height = kDefaultHeight;
    stride = width;
    x = normalX = px;
    y = normalY = py;
    // A skill window record of the saved layout gives the place, size and minimised state.
    DesktopLayout::Placement saved;
    const bool placed = DesktopLayout::TakePlacement(DesktopLayout::kSkills, saved, this);
    if (placed) {
        x = normalX = saved.x;
        y = normalY = saved.y;
    }
    // At least one pixel each way, so that missing art still gives a block that can be allocated.
    minimizedWidth = std::max(1, GumpArtSize(kMinimisedArt).w);
    minimizedHeight = std::max(1, GumpArtSize(kMinimisedArt).h);
    minimizedX = px;
    minimizedY = py;
    AllocFrameTable(2);
    frames[0] = AllocPixelBlock(width, height, "skill frame0");
    // Tells Redraw that the block was just allocated and needs no clearing.
    blockIsNew_ = true;
    frames[1] = AllocPixelBlock(minimizedWidth, minimizedHeight, "skill frame1");
    if (frames[1] != nullptr) Art(frames[1], kMinimisedArt, 0, 0);
    // Must be set before the first Redraw, which derives the number of visible rows from it. With
    // resize art 20 high, a window of 420 ends its list at 330.
    listBottom = height - GumpArtSize(kResizeArt).h - 70;
    BuildChildren();
    Redraw(-1);
    if (placed) {
        if (saved.width > 0 && saved.height > 0) Resize(saved.width, saved.height, 0);
        if (saved.minimized) {
            // The saved position is written again after Minimize, since minimizedX and minimizedY
            // were filled from px and py and not from the saved record.
            Minimize();
            x = saved.x;
            y = saved.y;
        }
        ClampSizeToScreen();
    }
}

CSkillGump::~CSkillGump() {
    // A name still being typed is stored before the window goes, while the input and the selected
    // group are still known.
    if (renaming) EndGroupNameEdit();
    // Cleared just for the player's window; closing another character's list must leave the
    // player's pointer alone.
    if (g_player == this) g_player = nullptr;
}

// Creates the controls that live as long as the window. The use and lock buttons of the lines are
// not made here, since RebuildLineButtons replaces them at each Redraw.
void CSkillGump::BuildChildren() {
    const int32_t h94 = GumpArtSize(kResizeArt).h;
    auto button = [this](int32_t bx, int32_t by, ButtonType type, ButtonCallback cb, int32_t art, int32_t pressedArt) {
        auto* b = new CButtonGump(bx, by, this, type, 0, cb, art, pressedArt, false);
        CGumpManager::AddGump(b, this, 1);
        return b;
    };
    button(170, 0, kPushButton, &OnMinimise, kMinimiseBarArt, kMinimiseBarArt);
    button(kScrollButtonX, 56, kRepeatButton, &OnScrollUp, 2084, 2084);
    // Redraw looks this button up by its name tag to place the total beside it, so the tag must
    // stay the same in both places.
    button(kScrollButtonX, height - h94 - 66, kRepeatButton, &OnScrollDown, 2085, 2085)->nameTag = "skill scroll down";
    button(170, height - h94 - 3, kPushButton, &OnResizeCorner, kResizeArt, 2095)->nameTag = "skill resize";
    auto* newGroup = new CTextButtonGump(56, height - 59, this, kPushButton, 0, &OnNewGroup, 2445, 2445, false);
    newGroup->SetText(CWideString(u"New Group"));
    newGroup->SetTextColor(7);
    newGroup->nameTag = "skill new group";
    CGumpManager::AddGump(newGroup, this, 1);
    // The height passed here, height - h94 - 70, equals listBottom, so the thumb's range ends
    // level with the list.
    thumb = new CThumbGump(width - 50, 72, true, height - h94 - 70, this, 2088);
    CGumpManager::AddGump(thumb, this, 1);
    realBox = new CToggleControlGump(width - 150, kToggleY(height), this, 2360, 2361, 1, 902, "- Show Real", false,
                                     2360, 2361);
    CGumpManager::AddGump(realBox, this, 1);
    capsBox =
        new CToggleControlGump(width - 150, height - 48, this, 2360, 2361, 1, 902, "- Show Caps", false, 2360, 2361);
    CGumpManager::AddGump(capsBox, this, 1);
}

// Skills 49 and 51 need both the feature flag and the newer content, skill 50 just the newer
// content. Any other number is listed when it is within the table.
bool CSkillGump::IsSkillListed(int32_t skill) {
    if (skill == 49 || skill == 51) return HasFeature(0x10) && IsNewerContent();
    if (skill == 50) return IsNewerContent();
    return skill >= 0 && skill < SkillTable::kSkills;
}

// Counts the listed skills of a group, whether or not it is expanded. DrawRows shows the expand
// arrow when the count is above zero.
int32_t CSkillGump::GroupSkillCount(int32_t group) const {
    const SkillTable::Data& t = SkillTable::Get();
    const SkillGroups::Data& g = SkillGroups::Get();
    int32_t n = 0;
    for (int32_t k = 0; k < std::clamp(t.count, 0, SkillTable::kSkills); ++k) {
        const int32_t s = t.order[k];
        if (g.groupOf[s] == group && IsSkillListed(s)) ++n;
    }
    return n;
}

// Flattens groups and skills into display lines: each group gives a header, and an expanded one
// adds its listed skills in table order. With two skills in an expanded group 0 and a collapsed
// group 1, the result is header, skill, skill, header. A skill row's position is its index in the
// order table, not the skill number.
std::vector<CSkillGump::Row> CSkillGump::Rows() const {
    std::vector<Row> rows;
    const SkillTable::Data& t = SkillTable::Get();
    const SkillGroups::Data& g = SkillGroups::Get();
    const int32_t count = std::clamp(t.count, 0, SkillTable::kSkills);
    // The skill under the mouse during a drag, or -1, which matches no skill and so adds no
    // landing line.
    const int32_t dragged =
        skillDrag && draggedPosition >= 0 && draggedPosition < count ? t.order[draggedPosition] : -1;
    // The lower bound of 1 keeps at least one header, so the list is not empty even when the
    // stored count is zero.
    for (int32_t group = 0; group < std::clamp(g.count, 1, SkillGroups::kMaxGroups); ++group) {
        rows.push_back(Row{true, group, -1, false, false});
        if (!expanded[group]) continue;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t s = t.order[k];
            if (!IsSkillListed(s)) continue;
            const bool own = g.groupOf[s] == group;
            const bool landing = s == dragged && dropGroup == group;
            // A dragged skill appears in the group it would land in as well as at home; the line
            // outside its home group is marked as a copy. Over its home group there is one line,
            // marked as landing but not as a copy.
            if (own || landing) rows.push_back(Row{false, group, k, landing, !own});
        }
    }
    return rows;
}

// The top line is remembered by what it is, a group header or an order position, and turned into
// an index here. Expanding or collapsing a group above it therefore does not make the list jump.
int32_t CSkillGump::ScrollPosition() const {
    const std::vector<Row> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (topIsHeader && rows[i].header && rows[i].group == topGroup) return int32_t(i);
        // Copies are skipped because a dragged skill can appear twice with the same position, and
        // the home line is the one meant.
        if (!topIsHeader && !rows[i].header && rows[i].position == topPosition && !rows[i].copy) return int32_t(i);
    }
    // The top line went (its group collapsed, or it moved): its group's header stands in.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].header && rows[i].group == topGroup) return int32_t(i);
    return 0;
}

void CSkillGump::SetTopRow(int32_t index) {
    const std::vector<Row> rows = Rows();
    if (rows.empty()) return;
    // Callers may pass an index past either end; it is moved to the nearest existing line. For a
    // header, topPosition becomes -1.
    index = std::clamp(index, 0, int32_t(rows.size()) - 1);
    topIsHeader = rows[size_t(index)].header;
    topGroup = rows[size_t(index)].group;
    topPosition = rows[size_t(index)].position;
}

int32_t CSkillGump::VisibleRowCount() const {
    // The list area less a margin of 2 at both ends. A row that would fit just partly is not
    // counted, and a window too low for the list gives 0.
    const int32_t room = (listBottom - 2) - (kListTop + 2);
    return room > 0 ? room / kRowHeight : 0;
}

int32_t CSkillGump::ShownValue(int32_t skill) const {
    if (skill < 0 || skill >= SkillTable::kSkills) return 0;
    const SkillTable::Data& t = SkillTable::Get();
    // Real values win over caps if both flags are set; HandleChildChanged keeps the two boxes from
    // being checked together. Another character's window reads its own arrays, the player's window
    // the shared table.
    if (showReal) return anotherList ? ownBase[skill] : t.base[skill];
    if (showCaps) return anotherList ? ownCap[skill] : t.cap[skill];
    return anotherList ? ownValue[skill] : t.value[skill];
}

int32_t CSkillGump::Total() const {
    const SkillTable::Data& t = SkillTable::Get();
    int32_t sum = 0;
    for (int32_t s = 0; s < SkillTable::kSkills; ++s)
        sum += anotherList ? ownBase[s] : showReal ? t.base[s] : t.value[s];
    return sum;
}

void CSkillGump::FormatTenths(int32_t tenths, char* out, size_t size) {
    // Values are held in tenths: 1005 is written as "100.5" and 50 as "5.0".
    std::snprintf(out, size, "%d.%d", tenths / 10, tenths % 10);
}

// Fills this window's own arrays and leaves SkillTable alone. ShownValue and the lock buttons read
// these arrays when anotherList is set. The caller redraws, so a whole list can be stored before
// one Redraw.
void CSkillGump::SetSkill(int32_t skill, uint16_t value, uint16_t base, uint16_t lock, uint16_t cap) {
    if (skill < 0 || skill >= SkillTable::kSkills) return;
    ownValue[skill] = value;
    ownBase[skill] = base;
    ownLock[skill] = lock;
    ownCap[skill] = cap;
}

// Repaints the open form from back to front, then replaces the line buttons and moves the thumb.
// Call it after any change to groups, scroll position, selection or values, as nothing else brings
// picture and controls back in step.
void CSkillGump::Redraw(int32_t) {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    if (!blockIsNew_) ClearPixelBlock(block);
    blockIsNew_ = false;
    const int32_t h93 = GumpArtSize(kMinimiseBarArt).h, h94 = GumpArtSize(kResizeArt).h;
    if (GumpArtSize(kScrollArt).w > 0)
        DrawTiledScroll(kScrollArt, 2, block, h93 - 1, h94);
    else
        Art(block, kOldScrollArt, 0, 0);
    Art(block, 2100, 150, h93 + 10);
    Art(block, 2102, 30, height - h94 - 56);
    Art(block, 2091, 65, h93 + 36);
    Art(block, 2091, 65, height - h94 - 70);
    DrawRows(block);
    char total[24];
    FormatTenths(Total(), total, sizeof total);
    // The total stands above the "- Show Real" box and left of the scroll-down button, with a
    // gap to each: a font taller or wider than the rows it is placed between would otherwise
    // run into the box's label or under the button.
    int32_t tw = 0, th = 0, ttop = 0;
    FontManager::GetStringExtent(kTotalFont, total, &tw, &th, &ttop);
    const int32_t lowestRow = th - ttop - 1;  // the lowest glyph row below the drawing y
    int32_t toggleY = kToggleY(height), buttonX = kScrollButtonX;
    if (realBox != nullptr) toggleY = realBox->y;
    // The button's current x is read from the child because Resize may have moved it from
    // kScrollButtonX.
    for (CGump* c = firstChild; c != nullptr; c = c->nextSibling)
        if (std::strcmp(c->nameTag, "skill scroll down") == 0) buttonX = c->x;
    // With the box at 360 and a lowest glyph row of 15, the second limit is 360 - 2 - 1 - 15 =
    // 342. The glyphs then end at row 357, which leaves rows 358 and 359 free. The smaller limit
    // wins, so the total can move up but not down.
    const int32_t ty = std::min(height - 72, toggleY - kTotalGap - 1 - lowestRow);
    // The same choice sideways: for a button at 290 and a text 40 wide the limit is 248, but a
    // window 345 wide gives 245, which is used.
    const int32_t tx = std::min(width - 100, buttonX - kTotalGap - tw);
    Text(block, tx, ty, kTotalFont, kTotalHue, total, width);
    // This deletes the use and lock buttons of all lines, so code running inside one of them must
    // not touch it after a Redraw.
    RebuildLineButtons();
    UpdateThumb();
}

void CSkillGump::DrawRows(uint16_t* block) {
    const std::vector<Row> rows = Rows();
    const SkillTable::Data& t = SkillTable::Get();
    const SkillGroups::Data& g = SkillGroups::Get();
    const int32_t first = ScrollPosition();
    for (int32_t v = 0; v < VisibleRowCount() && first + v < int32_t(rows.size()); ++v) {
        const Row& row = rows[size_t(first + v)];
        const int32_t ry = RowY(v);
        if (row.header) {
            const char* name = g.name[row.group];
            const std::string shown = Fit(kGroupFont, name, kListRight - kListLeft - 16);
            const int32_t nameW = Width(kGroupFont, shown.c_str());
            // A collapsed group has no skill lines to show a landing place, so its header is
            // highlighted instead.
            const bool dropHere = skillDrag && dropGroup == row.group && !expanded[row.group];
            // The name is not drawn under the rename input, where it could show beside the text
            // being typed.
            if (renaming && row.group == selectedGroup) {
                FillRect16(kListLeft + 16, ry, kListRight, ry + kRowHeight - 1, HighlightColour(), block);
                continue;  // the input shows the name
            }
            if (row.group == selectedGroup || dropHere)
                FillRect16(kListLeft + 16, ry, kListLeft + 16 + nameW, ry + kRowHeight - 1, HighlightColour(), block);
            if (GroupSkillCount(row.group) > 0) Art(block, expanded[row.group] ? 2086 : 2087, kListLeft, ry - 1);
            Text(block, kListLeft + 16, ry, kGroupFont, 0, shown.c_str(), kListRight);
            // At least 1, because the loop below advances by this width and would not end if the
            // dot art were missing.
            const int32_t dotW = std::max(1, GumpArtSize(2101).w);
            for (int32_t dx = kListLeft + 20 + nameW; dx + dotW <= kListRight - 12; dx += dotW)
                Art(block, 2101, dx, ry + 4);
            continue;
        }
        const int32_t skill = t.order[row.position];
        if (row.landing) {
            int32_t end = width - 50;
            // The highlight ends on an even column: a window 345 wide gives 295, which becomes
            // 294.
            if (end & 1) --end;
            FillRect16(kListLeft + 22, ry, end, ry + kRowHeight - 1, HighlightColour(), block);
        }
        const std::string name = Fit(kSkillFont, t.name[skill], width - 90 - (kListLeft + 22));
        Text(block, kListLeft + 22, ry, kSkillFont, kSkillHue, name.c_str(), width);
        char number[24];
        FormatTenths(ShownValue(skill), number, sizeof number);
        // The text's width is subtracted so that numbers are right-aligned: in a window 345 wide
        // they all end at 271, whether "5.0" or "100.0".
        Text(block, width - 74 - Width(kSkillFont, number), ry, kSkillFont, kSkillHue, number, width);
    }
}

void CSkillGump::RebuildLineButtons() {
    // Every line button goes and the visible lines get new ones.
    GumpWalk walk(firstChild);
    // Children are deleted during the walk, which is why it goes through GumpWalk; a plain loop
    // would read nextSibling from a deleted child.
    while (CGump* c = walk.Next())
        if (c->IsSkillStateButton() || std::strcmp(c->nameTag, "skill use button") == 0) delete c;
    const std::vector<Row> rows = Rows();
    const SkillTable::Data& t = SkillTable::Get();
    const int32_t first = ScrollPosition();
    for (int32_t v = 0; v < VisibleRowCount() && first + v < int32_t(rows.size()); ++v) {
        const Row& row = rows[size_t(first + v)];
        // Headers have no skill, and the copy of a dragged skill gets no second set of buttons.
        if (row.header || row.copy) continue;
        const int32_t skill = t.order[row.position];
        const uint8_t lock = uint8_t(anotherList ? ownLock[skill] : t.lock[skill]);
        auto* state = new CSkillStateButton(kListRight + 24, RowY(v), this, skill, lock, anotherList);
        CGumpManager::AddGump(state, this, 1);
        if (SkillTable::IsUsable(skill)) {
            auto* use =
                new CButtonGump(kListLeft + 8, RowY(v) + 1, this, kPushButton, 0, &OnUseButton, 2103, 2104, false);
            use->nameTag = "skill use button";
            use->storeParameter = true;
            use->parameter = skill;
            CGumpManager::AddGump(use, this, 1);
        }
    }
}

void CSkillGump::UpdateThumb() {
    if (thumb == nullptr || !CGump::IsAlive(thumb)) return;
    const int32_t total = TotalRows();
    // The range is at least 1, so the thumb is not given an empty one. HandleThumbMove later turns
    // position and range back into a row.
    thumb->SetPosition(ScrollPosition(), std::max(1, total));
}

void CSkillGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    // The small form is the one picture; the list's controls belong to the open window.
    if (minimized) {
        if (frames != nullptr) DrawFrameBlock(this, frames[1], clip);
        return;
    }
    CGump::Draw(clip);
}

bool CSkillGump::HitTest(int32_t px, int32_t py) {
    // The small form takes the mouse anywhere in its rectangle, whatever the picture shows at that
    // point.
    if (minimized) return px >= 0 && py >= 0 && px < minimizedWidth && py < minimizedHeight;
    return CGump::HitTest(px, py);
}

// Finds the line under a point in window coordinates, using the same scroll index as DrawRows. It
// is false beside the text as well as outside the list, and out is then left unchanged.
bool CSkillGump::RowAt(int32_t px, int32_t py, Row& out) const {
    if (px < kListLeft + 2 || px > kListRight - 2 || py < kListTop + 2 || py > listBottom - 2) return false;
    const int32_t v = (py - (kListTop + 2)) / kRowHeight;
    if (v >= VisibleRowCount()) return false;
    const std::vector<Row> rows = Rows();
    const int32_t index = ScrollPosition() + v;
    if (index >= int32_t(rows.size())) return false;
    const Row& row = rows[size_t(index)];
    if (row.header) {
        // A header reacts over its name and 50 pixels beyond it; the dotted line further right
        // does not count.
        const int32_t w = Width(kGroupFont, SkillGroups::Get().name[row.group]);
        if (px < kListLeft + 2 || px >= kListLeft + 2 + w + 50) return false;
    } else {
        const SkillTable::Data& t = SkillTable::Get();
        const int32_t skill = t.order[row.position];
        char text[128];
        // This text is built just to measure how far a skill line reacts to the mouse; DrawRows
        // draws name and number separately.
        std::snprintf(text, sizeof text, "%s - %d%%", t.name[skill], ShownValue(skill));
        int32_t end = kListLeft + 22 + Width(kSkillFont, text);
        if (t.usable[skill] & 2) end += 30;
        if (px < kListLeft + 22 || px > end) return false;
    }
    out = row;
    return true;
}

// Records where and on what the press fell, and leaves the action to the later events. clickState
// is 1 while a first press waits for a possible second one and 2 once that came.
void CSkillGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(true);
    pressed = true;
    pressPointX = px;
    pressPointY = py;
    const uint32_t now = qxp::TickCount();
    // HandleMouseIdle ends the state 1 after the double-click time, so finding it here means the
    // second press came soon enough.
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstPressTime = now;
    }
    Row row;
    pressOnHeader = pressOnSkill = false;
    if (!minimized && RowAt(px, py, row)) {
        pressedRow = row;
        pressOnHeader = row.header;
        pressOnSkill = !row.header;
    }
    // A header does not wait for a double click: with state 0 the release acts at once. It also
    // means that a press on a header cannot start a drag, which needs state 1.
    if (pressOnHeader) clickState = 0;
}

void CSkillGump::StartDrag() {
    // Must come before selectedGroup is cleared, because the edit uses it to know which group gets
    // the typed name.
    if (renaming) EndGroupNameEdit();
    selectedGroup = -1;
    clickState = 0;
    // A press on a skill line drags that skill; a press elsewhere, or on the small form, moves the
    // window.
    if (pressOnSkill && !minimized) {
        skillDrag = true;
        draggedPosition = pressedRow.position;
        // Starts at the skill's home group, so releasing it without moving to another group
        // changes nothing.
        dropGroup = SkillGroups::Get().groupOf[SkillTable::Get().order[draggedPosition]];
        Redraw(-1);
    } else {
        windowDrag = true;
    }
}

void CSkillGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!pressed) return;
    if (!skillDrag && !windowDrag) {
        if (clickState == 1 &&
            (std::abs(px - pressPointX) > kDragThreshold || std::abs(py - pressPointY) > kDragThreshold))
            StartDrag();
        else
            return;
    }
    if (windowDrag) {
        // The pointer is given relative to the window, so its distance from the press point is
        // exactly the step still to move.
        MoveBy(px - pressPointX, py - pressPointY, true, true);
        return;
    }
    const int32_t skill = SkillTable::Get().order[draggedPosition];
    // Leaving by the sides turns a usable skill into an icon; leaving above or below scrolls the
    // list instead, see HandleMouseIdle.
    if (SkillTable::IsUsable(skill) && (px < -kIconMargin || px > width + kIconMargin)) {
        // Out of the window: the skill becomes an icon on the desktop.
        skillDrag = false;
        // The drag is ended completely before the icon is made, so the Redraw below shows no
        // landing line and a later release moves no skill.
        draggedPosition = -1;
        dropGroup = -2;
        pressed = false;
        int32_t sx = px, sy = py;
        GumpToScreenCoords(sx, sy);
        Redraw(-1);
        DragOutIcon(IconKind::Skill, skill, sx, sy);
        return;
    }
    Row row;
    // Away from any line the target falls back to the home group, so a release there leaves the
    // skill where it was.
    int32_t target = SkillGroups::Get().groupOf[skill];
    if (RowAt(px, py, row))
        target = row.header ? row.group : SkillGroups::Get().groupOf[SkillTable::Get().order[row.position]];
    // Redrawing rebuilds every line button, so it is done when the target group changes and not at
    // each mouse move.
    if (target != dropGroup) {
        dropGroup = target;
        Redraw(-1);
    }
}

void CSkillGump::HandleMouseIdle() {
    if (skillDrag) {
        int32_t mx = 0, my = 0;
        MouseManager::GetPosition(mx, my);
        ScreenToGumpCoords(mx, my);
        // A drag held above or below the list scrolls it one line per idle call, so groups out of
        // view can be reached.
        if (my < kListTop)
            ScrollUp();
        else if (my > listBottom)
            ScrollDown();
        return;
    }
    if (clickState != 1 || qxp::TickCount() - firstPressTime <= GetDoubleClickTime()) return;
    // The time for a second press has passed. If the button is still down, the press becomes a
    // drag even without movement; otherwise it was a single click.
    if (pressed && MouseManager::IsLeftDown()) {
        StartDrag();
        return;
    }
    clickState = 0;
    SingleClick();
}

void CSkillGump::EndSkillDrag() {
    SkillTable::Data& t = SkillTable::Get();
    SkillGroups::Data& g = SkillGroups::Get();
    const int32_t skill = t.order[draggedPosition];
    // Dropping outside a valid group or on the home group is no move, and then nothing is saved.
    const bool moved = dropGroup >= 0 && dropGroup < g.count && g.groupOf[skill] != dropGroup;
    if (moved) g.groupOf[skill] = dropGroup;
    skillDrag = false;
    draggedPosition = -1;
    dropGroup = -2;
    if (moved) SaveSkillGroups();
    Redraw(-1);
}

void CSkillGump::OnLButtonUp(int32_t, int32_t) {
    const bool wasPressed = pressed;
    pressed = false;
    MouseManager::SetCapture(nullptr);
    if (skillDrag) {
        EndSkillDrag();
        return;
    }
    if (windowDrag) {
        windowDrag = false;
        return;
    }
    // The second release of a double click restores the small form. On an open window it just ends
    // the click.
    if (clickState == 2) {
        clickState = 0;
        if (minimized) {
            Restore();
            currentFrame = 0;
        }
        return;
    }
    // Reached at once for header presses. After a press elsewhere clickState is still 1, and
    // HandleMouseIdle makes the click once no second press has followed.
    if (wasPressed && clickState == 0) SingleClick();
}

// Acts on the row stored at the press, not on the pointer's present place. A click off the headers
// ends a rename and clears the selection.
void CSkillGump::SingleClick() {
    if (!pressOnHeader) {
        if (renaming) EndGroupNameEdit();
        if (selectedGroup != -1) {
            selectedGroup = -1;
            Redraw(-1);
        }
        return;
    }
    pressOnHeader = false;
    const int32_t group = pressedRow.group;
    // The arrow at the left of a header, with a little room beside it, expands or collapses the
    // group without selecting it.
    if (pressPointX <= kListLeft + 20) {
        if (renaming) EndGroupNameEdit();
        expanded[group] = expanded[group] ? 0 : 1;
        Redraw(-1);
        return;
    }
    if (selectedGroup == group && !renaming && !anotherList) {
        // A click on the selected group starts the rename in place.
        renaming = true;
        // Counts the visible lines from the top to this header, so that the input can be placed
        // over it.
        const std::vector<Row> rows = Rows();
        int32_t v = 0;
        for (int32_t i = ScrollPosition(); i < int32_t(rows.size()); ++i, ++v)
            if (rows[size_t(i)].header && rows[size_t(i)].group == group) break;
        int32_t top = 0, glyphH = 0, w = 0;
        // "Aq" has both a tall letter and one reaching below the line, so its height suits the
        // names that may be typed.
        FontManager::GetStringExtent(kGroupFont, "Aq", &w, &glyphH, &top);
        renameInput = new CInputControlGump(kListLeft + 13, RowY(v) - 8, this, kListRight - kListLeft, glyphH + 4,
                                            kInputText, SkillGroups::kNameBytes - 1, kGroupFont, 0, true, false, false);
        renameInput->SetText(SkillGroups::Get().name[group]);
        renameInput->Redraw();
        CGumpManager::AddGump(renameInput, this, 1);
        CGumpManager::SetFocus(renameInput);
        Redraw(-1);
        return;
    }
    if (renaming) EndGroupNameEdit();
    selectedGroup = group;
    // The window takes the focus so that a delete key press reaches HandleKey for the selected
    // group.
    CGumpManager::SetFocus(this);
    Redraw(-1);
}

void CSkillGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    // The destructor still stores an unfinished rename. No member may be used after this line.
    delete this;
}

void CSkillGump::EndGroupNameEdit() {
    if (!renaming) {
        selectedGroup = -1;
        return;
    }
    // Cleared before the focus is touched: should losing the focus call CommitRenameOnFocusLoss,
    // it finds no rename and returns.
    renaming = false;
    CInputControlGump* input = renameInput;
    renameInput = nullptr;
    if (CGump::IsAlive(input)) {
        const char* text = input->GetText();
        // An empty text keeps the old name, and so does group 0, whose input can be opened but
        // whose name is not replaced.
        if (text != nullptr && text[0] != 0 && selectedGroup > 0 && selectedGroup < SkillGroups::Get().count) {
            SetGroupName(selectedGroup, text);
            SaveSkillGroups();
        }
        // The input may be the one reporting Enter: it goes at the next tick.
        input->visible = false;
        if (CGumpManager::GetFocusGump() == input) CGumpManager::KillFocus();
        // There is one place for an input waiting to be deleted, so an older one still there is
        // deleted now.
        if (staleInput != nullptr && staleInput != input && CGump::IsAlive(staleInput)) delete staleInput;
        staleInput = input;
    }
    selectedGroup = -1;
    // No drawing when the application is closing or when this call comes from a window already
    // counted as dead.
    if (!GetGumpHost().ApplicationClosing() && CGump::IsAlive(this)) Redraw(-1);
}

void CSkillGump::HandleEnter() { EndGroupNameEdit(); }

// Stores the name like EndGroupNameEdit but leaves the focus alone, as it is already going
// elsewhere. Calls for any gump other than the current rename input are ignored.
void CSkillGump::CommitRenameOnFocusLoss(CGump* input) {
    if (!renaming || input != renameInput || renameInput == nullptr) return;
    const char* text = renameInput->GetText();
    if (text != nullptr && text[0] != 0 && selectedGroup > 0 && selectedGroup < SkillGroups::Get().count) {
        SetGroupName(selectedGroup, text);
        SaveSkillGroups();
    }
    renaming = false;
    renameInput = nullptr;
    // Hidden now and deleted by Update, because the input may still be running the code that led
    // here.
    input->visible = false;
    if (staleInput != nullptr && staleInput != input && CGump::IsAlive(staleInput)) delete staleInput;
    staleInput = input;
    selectedGroup = -1;
    Redraw(-1);
}

void CSkillGump::Update() {
    if (staleInput == nullptr) return;
    CGump* input = staleInput;
    // Cleared before the delete, so the member does not point at a deleted input meanwhile.
    staleInput = nullptr;
    if (CGump::IsAlive(input)) delete input;
}

void CSkillGump::NewGroup() {
    if (renaming) EndGroupNameEdit();
    SkillGroups::Data& g = SkillGroups::Get();
    if (g.count >= SkillGroups::kMaxGroups) {
        CGumpManager::MessageBox("Too many skill groups.", nullptr, false, false, false);
        return;
    }
    // The old count is the new group's index: with three groups, 0 to 2, the new one is 3 and the
    // count becomes 4.
    const int32_t group = g.count++;
    std::snprintf(g.name[group], SkillGroups::kNameBytes, "%s", "New Group");
    expanded[group] = 0;
    // The new header becomes the top line. As the last group it would otherwise often lie below
    // the visible rows.
    topIsHeader = true;
    topGroup = group;
    Redraw(-1);
    SaveSkillGroups();
}

// Removes a group, moves its skills to group 0 and returns how many moved, or -1 for group 0 and
// numbers out of range. The caller must save and redraw.
int32_t CSkillGump::DeleteGroup(int32_t group) {
    SkillGroups::Data& g = SkillGroups::Get();
    if (group <= 0 || group >= g.count) return -1;
    int32_t moved = 0;
    for (int32_t s = 0; s < SkillTable::kSkills; ++s) {
        if (g.groupOf[s] == group) {
            g.groupOf[s] = 0;
            ++moved;
        } else if (g.groupOf[s] > group) {
            // Groups after the deleted one shift down: when group 2 goes, skills of group 3 now
            // belong to 2, and the loop below moves name 3 to slot 2 to match. The expanded flags
            // must shift with them.
            --g.groupOf[s];
        }
    }
    for (int32_t k = group; k + 1 < g.count; ++k) {
        std::memcpy(g.name[k], g.name[k + 1], SkillGroups::kNameBytes);
        expanded[k] = expanded[k + 1];
    }
    --g.count;
    std::memset(g.name[g.count], 0, SkillGroups::kNameBytes);
    expanded[g.count] = 0;
    if (topGroup >= group) {
        topIsHeader = true;
        // The top line follows its group: after deleting group 2, a top group of 3 becomes 2,
        // while the deleted group itself gives way to group 0.
        topGroup = topGroup == group ? 0 : topGroup - 1;
    }
    selectedGroup = -1;
    return moved;
}

void CSkillGump::HandleKey(uint32_t key) {
    // During a rename the key belongs to the text being edited, not to the group.
    if (key != kDeleteKey || selectedGroup < 0 || renaming) return;
    if (selectedGroup == 0) {
        CGumpManager::MessageBox("Cannot delete this group.", nullptr, false, false, false);
        return;
    }
    const int32_t moved = DeleteGroup(selectedGroup);
    SaveSkillGroups();
    Redraw(-1);
    if (moved > 0) TextManager::SystemMessage(0, 3, "Skills moved to Miscellaneous.");
}

void CSkillGump::HandleChildChanged(CGump* child) {
    if (child == realBox && realBox != nullptr) {
        showReal = realBox->checked;
        // The two boxes exclude each other. The other box is unchecked through its field and
        // redrawn by hand, and its flag is then read back from it.
        if (showReal && capsBox != nullptr && capsBox->checked) {
            capsBox->checked = false;
            capsBox->Redraw();
        }
        showCaps = capsBox != nullptr && capsBox->checked;
    } else if (child == capsBox && capsBox != nullptr) {
        showCaps = capsBox->checked;
        if (showCaps && realBox != nullptr && realBox->checked) {
            realBox->checked = false;
            realBox->Redraw();
        }
        showReal = realBox != nullptr && realBox->checked;
    } else {
        return;
    }
    Redraw(-1);
}

void CSkillGump::ScrollUp() {
    // The input stands at a fixed place over its line, so the rename ends before the lines move
    // beneath it.
    if (renaming) EndGroupNameEdit();
    const int32_t at = ScrollPosition();
    if (at <= 0) return;
    SetTopRow(at - 1);
    Redraw(-1);
}

void CSkillGump::ScrollDown() {
    if (renaming) EndGroupNameEdit();
    const int32_t at = ScrollPosition();
    // Scrolling goes on until the last line is at the top, not just until it becomes visible.
    if (at + 1 >= TotalRows()) return;
    SetTopRow(at + 1);
    Redraw(-1);
}

void CSkillGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (renaming) EndGroupNameEdit();
    if (range <= 0) return;
    SetTopRow(int32_t(int64_t(position) * TotalRows() / range));
    Redraw(-1);
}

void CSkillGump::Resize(int32_t newWidth, int32_t newHeight, int32_t) {
    // The width is rounded up to a multiple of 8: 345 becomes 352.
    newWidth = std::max(8, (newWidth + 7) / 8 * 8);
    newHeight = std::max(kListTop + 100, newHeight);
    const int32_t dx = newWidth - width, dy = newHeight - height;
    // The middle of the old size decides which children follow the right or bottom edge. Growing
    // from 420 to 520 moves the "New Group" button from 361 to 461, while the scroll-up button at
    // 56 stays.
    const int32_t midX = width / 2, midY = height / 2;
    for (CGump* c = firstChild; c != nullptr; c = c->nextSibling) {
        if (c->x > midX) c->x += dx;
        if (c->y > midY) c->y += dy;
    }
    if (thumb != nullptr) {
        // The track's end follows the bottom edge, and both x ends follow the thumb, which the
        // loop above may have moved sideways.
        thumb->trackEndY += dy;
        thumb->trackStartX = thumb->trackEndX = thumb->x;
    }
    width = newWidth;
    height = newHeight;
    stride = width;
    FreePixelBlock(frames[0], "skill frame0");
    frames[0] = AllocPixelBlock(width, height, "skill frame0");
    blockIsNew_ = true;
    // Must be renewed before Redraw, which takes the number of rows from it.
    listBottom = height - GumpArtSize(kResizeArt).h - 70;
    Redraw(-1);
}

void CSkillGump::OnSingleSkill(const SkillLine& line) {
    CSkillGump* g = Player();
    if (g == nullptr) return;
    g->SetOwnValues(false);
    g->SetSkill(line.skill, line.value, line.base, line.lock, line.cap);
    g->Redraw(-1);
}

// First answers a pending request for the player's window, then puts the entries where the form
// says: 1 and 3 open a new window with its own values, 0 and 2 go to the player's window if there
// is one.
void CSkillGump::OnSkillList(uint8_t form, const std::vector<SkillLine>& lines) {
    if (IsSkillGumpRequested()) {
        if (CSkillGump* g = Player()) {
            if (g->minimized) {
                g->Restore();
                g->currentFrame = 0;
            }
            g->BringToFront(false);
            // A window left partly off the screen comes back whole when the player asks for it.
            g->ClampToScreen();
        } else {
            g_player = new CSkillGump(100, 100);
            CGumpManager::AddGump(g_player, nullptr, 0);
        }
        // Cleared so that one request shows the window once; later lists then just update it.
        SetSkillGumpRequested(false);
    }
    // Only forms 0-3 carry a list the client keeps; the entries of later forms are read and
    // dropped, so they can neither open a window nor change the one shown.
    if (form > 3) return;
    CSkillGump* target = nullptr;
    if (form == 1 || form == 3) {
        target = new CSkillGump(100, 100);
        // Marked before the values are stored, so that the final Redraw reads this window's own
        // arrays and not the player's table.
        target->SetOwnValues(true);
        CGumpManager::AddGump(target, nullptr, 0);
    } else {
        target = Player();
        if (target != nullptr) target->SetOwnValues(false);
    }
    if (target == nullptr) return;
    for (const SkillLine& l : lines) target->SetSkill(l.skill, l.value, l.base, l.lock, l.cap);
    target->Redraw(-1);
}

// ---------------------------------------------------------------------------------------------
// CEditGroupGump

namespace {
void OnEditRename(CGump* g) {
    // The life check comes before the cast, and a gump of another kind gives null, so the click
    // does nothing.
    if (auto* w = CGump::IsAlive(g) ? GumpCast<CEditGroupGump>(g) : nullptr) w->Rename();
}
void OnEditDelete(CGump* g) {
    if (auto* w = CGump::IsAlive(g) ? GumpCast<CEditGroupGump>(g) : nullptr) w->Delete();
}
void OnEditCancel(CGump* g) {
    if (CGump::IsAlive(g)) delete g;
}
}  // namespace

// A small fixed-size window centred on the screen: at a window width of 640 its x is (640 - 200) /
// 2 = 220.
CEditGroupGump::CEditGroupGump(int32_t groupNumber) {
    nameTag = "edit group gump";
    group = groupNumber;
    width = 200;
    height = 120;
    stride = width;
    x = normalX = (WindowWidth() - width) / 2;
    y = normalY = (WindowHeight() - height) / 2;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "edit group frame0");
    if (frames[0] != nullptr) {
        DrawResizeFrameSurface(5100, frames[0], FrameOrnaments::None);
        Text(frames[0], 20, 20, 1, 902, "Group Name:", width);
        Text(frames[0], 28, 64, 1, 902, "Rename", width);
        Text(frames[0], 92, 64, 1, 902, "Delete", width);
        Text(frames[0], 150, 64, 1, 902, "Cancel", width);
    }
    input = new CInputControlGump(20, 28, this, 5210, 5210, kInputText, SkillGroups::kNameBytes - 1, 1, 902, true,
                                  false, 160);
    // For group 0 or a number that does not exist the field stays empty; Rename changes nothing
    // for such a number either.
    if (group > 0 && group < SkillGroups::Get().count) input->SetText(SkillGroups::Get().name[group]);
    input->Redraw();
    CGumpManager::AddGump(input, this, 1);
    CGumpManager::AddGump(new CButtonGump(20, 80, this, kPushButton, 0, &OnEditRename, 5050, 5051, false), this, 1);
    CGumpManager::AddGump(new CButtonGump(84, 80, this, kPushButton, 0, &OnEditDelete, 5052, 5053, false), this, 1);
    CGumpManager::AddGump(new CButtonGump(144, 80, this, kPushButton, 0, &OnEditCancel, 5052, 5053, false), this, 1);
    CGumpManager::SetFocus(input);
}

bool CEditGroupGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CEditGroupGump::OnLButtonDown(int32_t px, int32_t py) {
    dragging = true;
    pressX = px;
    pressY = py;
}

void CEditGroupGump::OnLButtonUp(int32_t, int32_t) {
    dragging = false;
    MouseManager::SetCapture(nullptr);
}

void CEditGroupGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    delete this;
}

void CEditGroupGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (dragging) MoveBy(px - pressX, py - pressY, true, true);
}

// Stores a name that is not empty for an existing group other than 0. The window closes in any
// case, also when nothing was changed.
void CEditGroupGump::Rename() {
    SkillGroups::Data& g = SkillGroups::Get();
    const char* text = CGump::IsAlive(input) ? input->GetText() : nullptr;
    if (text != nullptr && text[0] != 0 && group > 0 && group < g.count) {
        SetGroupName(group, text);
        if (CSkillGump* s = CSkillGump::Player()) s->Redraw(-1);
        SaveSkillGroups();
    }
    delete this;
}

// With the player's window open, its DeleteGroup does the work, because that also shifts the
// expanded flags and the top line kept there.
void CEditGroupGump::Delete() {
    CSkillGump* s = CSkillGump::Player();
    if (s != nullptr) {
        s->DeleteGroup(group);
        s->Redraw(-1);
    } else if (group > 0 && group < SkillGroups::Get().count) {
        // No window to keep in step: the groups change alone.
        SkillGroups::Data& g = SkillGroups::Get();
        // Deleting group 2 sends its skills to 0 and turns 3 into 2, while 1 stays. The names
        // below are shifted the same way.
        for (int32_t& n : g.groupOf) n = n == group ? 0 : n > group ? n - 1 : n;
        for (int32_t k = group; k + 1 < g.count; ++k) std::memcpy(g.name[k], g.name[k + 1], SkillGroups::kNameBytes);
        --g.count;
    }
    delete this;
    // Allowed after the delete because it is a free function working on the shared groups; a
    // member used here would belong to a deleted object.
    SaveSkillGroups();
}
