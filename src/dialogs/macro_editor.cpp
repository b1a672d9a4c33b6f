/*
 * Shows and edits a macro as a scrolling column of command rows. Pressing a selector runs the
 * row's HandleChildSelect, which opens a captured drop-down aimed at that selector; a changed
 * control comes back through the row's HandleChildChanged, which rebuilds the parameter control
 * and passes the news to the list, and the list adds a blank row if needed and tells its own
 * parent. A selector's numberValue holds the action or argument, and its text is only the label.
 * Scrolling has no offset of its own: it rewrites the y of the rows, and the sign of y tells which
 * are above.
 */
#include "dialogs/macro_editor.h"

#include <algorithm>
#include <cstdio>

#include "core/macros.h"
#include "core/memory_manager.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_lists.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/unicode_input.h"
#include "platform/clock.h"
#include "gumps/skill_table.h"
#include "world/spell_table.h"

namespace {

constexpr int32_t kSelectorArt = 2445, kParamArt = 2446, kDropDownArt = 2485;
constexpr int32_t kDropDownArrowArt = 2437;  // the list's down arrow, as wide as its up arrow
constexpr int32_t kDropDownGap = 4;          // room between a name's end and what follows it
constexpr int32_t kFont = 1;
constexpr uint16_t kHue = 902;
constexpr int32_t kTextLength = 80;
constexpr int32_t kSelectorLength = 16;

// The index is the argument that a row stores, so reordering the names would change the meaning of
// arguments already stored: 0 is "NW (top)", 7 is "W (topleft)".
constexpr const char* kDirectionNames[8] = {"NW (top)",    "N (topright)",   "NE (right)", "E (bottomright)",
                                            "SE (bottom)", "S (bottomleft)", "SW (left)",  "W (topleft)"};
// Also indexed by the stored argument. Entries 8 to 11, "Overview" to "PartyChat", are kept out of
// the minimize and maximize drop-down by HandleChildSelect, which relies on these positions.
constexpr const char* kWindowNames[15] = {
    "Configuration", "Paperdoll", "Status",         "Journal",          "Skills",
    "MageSpellbook", "Chat",      "Backpack",       "Overview",         "Mail",
    "PartyManifest", "PartyChat", "NecroSpellbook", "PaladinSpellbook", "CombatBook"};

// What the row shows beside the action selector.
enum class Param { None, Text, Direction, Window, SmallWindow, Skill, Spell, Hand };

// Decides which control BuildParamControls creates, how FillParameter labels it and which entries
// HandleChildSelect offers. A new action that takes a parameter needs a case here, since the
// default gives the row no second control.
Param ParamOf(int32_t action) {
    switch (action) {
    case kMacroSay:
    case kMacroEmote:
    case kMacroWhisper:
    case kMacroYell:
    case kMacroDelay:
    case kMacroCommand:
    case kMacroSetUpdateRange:
    case kMacroModifyUpdateRange: return Param::Text;
    case kMacroWalk: return Param::Direction;
    case kMacroOpen:
    case kMacroClose: return Param::Window;
    case kMacroMinimize:
    case kMacroMaximize: return Param::SmallWindow;
    case kMacroUseSkill: return Param::Skill;
    case kMacroCastSpell: return Param::Spell;
    case kMacroArmDisarm: return Param::Hand;
    default: return Param::None;
    }
}

// The first usable skill whose id is at least `from`, or -1.
int32_t FirstUsableSkill(int32_t from) {
    // A negative start counts as 0, so the table is not asked about ids below its range.
    for (int32_t s = std::max(from, 0); s < SkillTable::kSkills; ++s)
        if (SkillTable::IsUsable(s)) return s;
    return -1;
}

// Hands count from 1. The 0 that a fresh row gets therefore shows as an empty label until a hand
// is chosen.
const char* HandName(int32_t hand) { return hand == 1 ? "Left Hand" : hand == 2 ? "Right Hand" : ""; }

// The rows' drop-down. It opens under the pressed selector and chooses the entry under the
// pointer when the button comes up. A plain click (press and release on the selector, no entry
// lit in between) would close it before the user saw it, so such a release keeps the list open
// with the mouse captured, and the next click chooses (or, off the entries, closes it).
class MacroDropDownGump : public CListBoxControlGump {
public:
    using CListBoxControlGump::CListBoxControlGump;

    void HandleMouseDrag(int32_t px, int32_t py) override {
        CListBoxControlGump::HandleMouseDrag(px, py);
        // This is never cleared, so it remembers that some entry was lit even after the pointer
        // has moved off again.
        if (hovered >= 0) entryLit = true;
    }
    void OnLButtonUp(int32_t px, int32_t py) override {
        // The entry under the release is the choice, whether or not a mouse tick saw the
        // pointer there first.
        HandleMouseDrag(px, py);
        // Only the release of the opening press can be swallowed, and only if no entry was ever
        // lit. Dragging onto an entry and off again sets entryLit, so that release goes on to the
        // base class instead of leaving the list open.
        if (openingPress && hovered < 0 && !entryLit) {
            openingPress = false;
            return;  // stays open, keeping the capture
        }
        openingPress = false;
        CListBoxControlGump::OnLButtonUp(px, py);
    }

    // Idle ticks come with every frame: a list that moved one entry per tick while the pointer
    // rests above or below it would run past in well under a second. It moves one entry per
    // step time instead, the first at once, so that each name can be read as it passes.
    void HandleMouseIdle() override {
        if (!scrolling) return;
        int32_t px = 0, py = 0;
        MouseManager::GetPosition(px, py);
        ScreenToGumpCoords(px, py);
        // Each direction stops at its end. With 12 entries and 10 visible rows, moving down is
        // possible while firstShown is 0 or 1, because 2 + 10 is no longer below 12.
        const bool up = py < 0 && firstShown > 0;
        const bool down = py > height && firstShown + visibleRows < count;
        if (!up && !down) {
            // Back inside the list, or at its end, the count starts over, so the next time the
            // pointer leaves, the first step comes without a wait.
            stepsMade = 0;
            return;
        }
        const uint32_t now = qxp::TickCount();
        // lastStep means something only after a first step, hence the test of stepsMade before it.
        // With steps of 120 ms, an idle tick 50 ms after the last move returns here and leaves
        // lastStep alone, so the wait is not prolonged.
        if (stepsMade > 0 && qxp::TickElapsed(now, lastStep) < kMacroListStepMs) return;
        lastStep = now;
        ++stepsMade;
        Scroll(down ? 1 : -1);
    }

private:
    bool openingPress = true;  // the press that opened the list is still down
    bool entryLit = false;
    uint32_t lastStep = 0;
    int32_t stepsMade = 0;  // entries moved since the pointer left the list
};

// The drop-down's width: the selector's, or wider, so that the widest name fits between the
// text's left edge (6 pixels in) and the scroll arrows at the right (a list with more entries
// than rows shows them 12 pixels from its right edge), each with a few pixels to spare, while
// it stays on its paper (as wide as the list's art).
int32_t DropDownWidth(int32_t selectorWidth, const std::vector<std::pair<int32_t, std::string>>& entries,
                      int32_t rows) {
    int32_t widest = 0;
    for (const auto& entry : entries) {
        int32_t w = 0, h = 0, top = 0;
        FontManager::GetStringExtent(kFont, entry.second.c_str(), &w, &h, &top);
        widest = std::max(widest, w);
    }
    int32_t arrowW = 0, arrowH = 0;
    // A row count of 0 means that no arrows are reckoned with. Otherwise they take room only when
    // the entries outnumber the rows: 11 entries in 10 rows do, 10 entries do not.
    if (rows > 0 && int32_t(entries.size()) > rows) GetGumpArtSize(kDropDownArrowArt, arrowW, arrowH);
    int32_t paperW = 0, paperH = 0;
    GetGumpArtSize(kDropDownArt, paperW, paperH);
    // For a widest name of 100 pixels without arrows this is 6 + 100 + 4 + 6 = 116. If the arrow
    // were 10 pixels wide, it would be 6 + 100 + 4 + 22 = 132.
    const int32_t needed = 6 + widest + kDropDownGap + (arrowW > 0 ? arrowW + 12 : 6);
    const int32_t wanted = std::max(selectorWidth, needed);
    // The paper's width wins even over the selector's, but is ignored when it comes back as 0; the
    // lower bound of 1 keeps the list from having no width.
    return std::clamp(paperW > 0 ? std::min(wanted, paperW) : wanted, 1, 0x7fff);
}

}  // namespace

// The result may point into the caller's buffer, so it holds only while that buffer lives and
// until the next call with it. Callers that keep several names must copy them, as the drop-down's
// std::string entries do.
const char* MacroEditorActionName(int32_t action, char (&buffer)[32]) {
    const char* name = MacroActionName(action);
    if (name[0] != '\0') return name;
    std::snprintf(buffer, sizeof buffer, "%d missing name", action);
    return buffer;
}

// An out-of-range argument gives an empty label rather than a read past the table.
const char* MacroEditorDirectionName(int32_t direction) {
    return direction >= 0 && direction < 8 ? kDirectionNames[direction] : "";
}

const char* MacroEditorWindowName(int32_t window) { return window >= 0 && window < 15 ? kWindowNames[window] : ""; }

// =============================================================================================
// CMacroListGump

namespace {
// The arrow buttons take plain function pointers and hand over a CGump, so these two cast it to
// the list and do nothing if it is another kind.
void ListUp(CGump* g) {
    if (auto* w = GumpCast<CMacroListGump>(g)) w->ScrollUp();
}
void ListDown(CGump* g) {
    if (auto* w = GumpCast<CMacroListGump>(g)) w->ScrollDown();
}
}  // namespace

// The list starts without any row. Even the blank one has to come from a later AddRow.
CMacroListGump::CMacroListGump(int32_t px, int32_t py, int32_t w, int32_t h, int32_t, int32_t limit) : rowLimit(limit) {
    nameTag = "macro list gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    width = std::clamp(w, 0, 0x7fff);
    height = std::clamp(h, 0, 0x7fff);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "macro list frame0");
    MakeArrows(width - 8, 4, width - 8, height - 14, &ListUp, &ListDown);
}

// Compares positions rather than trusting the vector's order. Returns null for an empty list.
CMacroCmdGump* CMacroListGump::LowestRow() const {
    CMacroCmdGump* lowest = nullptr;
    for (CMacroCmdGump* r : rows)
        if (lowest == nullptr || r->y > lowest->y) lowest = r;
    return lowest;
}

// Returns null at ten rows, so callers must be ready for no row. The list owns the placement: the
// caller gives only the content, and action 0 makes a blank row.
CMacroCmdGump* CMacroListGump::AddRow(int32_t action, int32_t argument, const char16_t* text) {
    if (int32_t(rows.size()) >= kMaxRows) return nullptr;
    int32_t ry = 14;
    bool above = false;
    // Finds the bottom of the rows at positive y. Rows start at 14 and move in steps of 26, so y
    // runs ..., -12, 14, 40, ... and is never 0. With rows at 14 and 40 the new one goes to 66.
    for (CMacroCmdGump* r : rows)
        if (r->y > 0) {
            ry = above ? std::max(ry, r->y + kRowHeight) : r->y + kRowHeight;
            above = true;
        }
    if (!above && !rows.empty()) {
        // Every row is scrolled away above: the new one goes under the lowest.
        ry = LowestRow()->y + kRowHeight;
    }
    auto* row = new CMacroCmdGump(10, ry, kRowWidth, kRowHeight, action, argument, text);
    // A row is shown only when it fits whole: in a list 100 high, one at y 66 ends at 92 and
    // shows, while the next at 92 would end at 118 and stays hidden.
    row->visible = !(ry < 8 || ry + kRowHeight > height);
    CGumpManager::AddGump(row, this, 0);
    rows.push_back(row);
    // Here at least one older row has a positive y, and with the new one that makes the two that
    // ScrollDown needs.
    if (above && downArrow != nullptr) downArrow->visible = true;
    return row;
}

void CMacroListGump::RemoveRow(CMacroCmdGump* row) {
    const auto it = std::find(rows.begin(), rows.end(), row);
    if (it == rows.end()) return;
    // Both facts must be taken before the row leaves the vector and is deleted, since the closing
    // of the gap and the blank-row test below depend on them.
    const bool wasLowest = row == LowestRow();
    const int32_t removedY = row->y;
    rows.erase(it);
    for (CMacroCmdGump* r : rows)
        if (r->y > removedY) {
            // Rows under the gap move up by one height: after removing the row at 40, the one at
            // 66 lands on 40. Rows above it stay where they are.
            r->y = r->normalY = r->y - kRowHeight;
            r->visible = r->y >= 8 && r->y + kRowHeight <= height;
        }
    // The keyboard focus sits on a control inside the row, not on the row itself, so the parent is
    // compared. It must be dropped before the delete takes that control away.
    if (CGumpManager::GetFocusGump() != nullptr && CGumpManager::GetFocusGump()->parent == row)
        CGumpManager::KillFocus();
    delete row;
    // The list keeps a blank row at its end while it has room.
    CMacroCmdGump* lowest = LowestRow();
    // The erase has left at most nine rows, so AddRow has room here.
    if (wasLowest || lowest == nullptr || lowest->Action() != 0) AddRow(0, 0, nullptr);
}

// Unlike RemoveRow, this leaves no blank row behind. A caller that wants the list editable again
// must add one.
void CMacroListGump::RemoveAllRows() {
    for (CMacroCmdGump* r : rows) {
        if (CGumpManager::GetFocusGump() != nullptr && CGumpManager::GetFocusGump()->parent == r)
            CGumpManager::KillFocus();
        delete r;
    }
    rows.clear();
    if (upArrow != nullptr) upArrow->visible = false;
    if (downArrow != nullptr) downArrow->visible = false;
}

// Moves the whole column down by one row, and does nothing when no row lies above the top. With
// rows at -12, 14 and 40 they go to 14, 40 and 66, and the up arrow disappears because the only
// row above has come back.
void CMacroListGump::ScrollUp() {
    int32_t aboveCount = 0;
    for (CMacroCmdGump* r : rows) aboveCount += r->y < 0 ? 1 : 0;
    if (aboveCount == 0) return;
    for (CMacroCmdGump* r : rows) {
        r->y = r->normalY = r->y + kRowHeight;
        r->visible = r->y > 0 && r->y + kRowHeight < height;
    }
    if (aboveCount == 1 && upArrow != nullptr) upArrow->visible = false;
    if (downArrow != nullptr) downArrow->visible = true;
}

// Moves the column up, but always leaves a row at positive y. Rows at 14, 40 and 66 become -12,
// 14, 40 and then -38, -12, 14; the second step hides the down arrow, and a third would find a
// single row below and return.
void CMacroListGump::ScrollDown() {
    int32_t belowCount = 0;
    for (CMacroCmdGump* r : rows) belowCount += r->y > 0 ? 1 : 0;
    if (belowCount < 2) return;
    for (CMacroCmdGump* r : rows) {
        r->y = r->normalY = r->y - kRowHeight;
        r->visible = r->y > 0 && r->y + kRowHeight < height;
    }
    if (belowCount == 2 && downArrow != nullptr) downArrow->visible = false;
    if (upArrow != nullptr) upArrow->visible = true;
}

void CMacroListGump::OnLButtonDown(int32_t px, int32_t py) {
    CListMouseGump::OnLButtonDown(px, py);
    // The macro list raises the window it belongs to.
    if (parent != nullptr && IsValid(parent, __FILE__, __LINE__)) parent->BringToFront(false);
}

void CMacroListGump::HandleChildChanged(CGump* child) {
    // Only a lowest row that has got an action calls for a new blank one; editing a row further up
    // adds nothing. A null child, sent after a row was removed, skips this and just passes the
    // change on to the parent.
    if (child != nullptr && child == LowestRow() && int32_t(rows.size()) <= kMaxRows - 1 &&
        GumpAs<CMacroCmdGump>(child)->Action() != 0)
        AddRow(0, 0, nullptr);
    if (parent != nullptr && IsValid(parent, __FILE__, __LINE__)) parent->HandleChildChanged(this);
}

// =============================================================================================
// CMacroCmdGump

CMacroCmdGump::CMacroCmdGump(int32_t px, int32_t py, int32_t w, int32_t h, int32_t action, int32_t argument,
                             const char16_t* text) {
    nameTag = "macro cmd gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    width = std::clamp(w, 0, 0x7fff);
    height = std::clamp(h, 0, 0x7fff);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "macro cmd frame0");
    actionSelector =
        new CInputControlGump(4, 4, this, kSelectorArt, 0, kInputSelect, kSelectorLength, kFont, kHue, false, false, 0);
    actionSelector->topMargin = 4;
    // The number must be set before BuildParamControls runs, because Action() reads it to choose
    // the parameter control. A blank row keeps number 0 and an empty label.
    actionSelector->numberValue = uint32_t(std::max(action, 0));
    if (action != 0) {
        char name[32];
        actionSelector->SetText(MacroEditorActionName(action, name));
    }
    actionSelector->Redraw();
    CGumpManager::AddGump(actionSelector, this, 0);
    BuildParamControls();
    // Passing false keeps the stored argument; true would replace it with the default for a newly
    // chosen action.
    FillParameter(argument, false);
    if (textInput != nullptr && text != nullptr) {
        textInput->SetText(text);
        textInput->Redraw();
    }
}

int32_t CMacroCmdGump::Action() const { return actionSelector != nullptr ? int32_t(actionSelector->numberValue) : 0; }

// Reads 0 both for a real argument of 0 and for a row without a parameter selector, so the action
// is needed to tell them apart.
int32_t CMacroCmdGump::Argument() const { return paramSelector != nullptr ? int32_t(paramSelector->numberValue) : 0; }

const char16_t* CMacroCmdGump::Text() const { return textInput != nullptr ? textInput->GetText() : nullptr; }

// Leaves at most one of the two parameter controls alive, and it comes back unfilled:
// FillParameter has to follow for a selector. The action selector must already exist, since its
// number picks the control and its right edge places it.
void CMacroCmdGump::BuildParamControls() {
    CGump* focus = CGumpManager::GetFocusGump();
    // The focus must leave the old control before it is deleted, or the manager would be left with
    // a focus gump that no longer exists.
    if (focus != nullptr && (focus == paramSelector || focus == textInput)) CGumpManager::KillFocus();
    delete paramSelector;
    paramSelector = nullptr;
    delete textInput;
    textInput = nullptr;
    const int32_t px = actionSelector->x + actionSelector->width + 4;
    switch (ParamOf(Action())) {
    case Param::None: return;
    case Param::Text:
        textInput = new CUnicodeInputControlGump(px, 4, this, kParamArt, 0, kTextLength, kHue, true);
        textInput->leftMargin = 10;
        textInput->topMargin = 4;
        textInput->Redraw();
        CGumpManager::AddGump(textInput, this, 0);
        return;
    default:
        paramSelector = new CInputControlGump(px, 4, this, kParamArt, 0, kInputSelect, kSelectorLength, kFont, kHue,
                                              false, false, 0);
        paramSelector->topMargin = 4;
        paramSelector->Redraw();
        CGumpManager::AddGump(paramSelector, this, 0);
        return;
    }
}

void CMacroCmdGump::FillParameter(int32_t argument, bool fresh) {
    // Rows with a text field or no parameter have nothing to fill.
    if (paramSelector == nullptr) return;
    const char* name = "";
    switch (ParamOf(Action())) {
    case Param::Direction:
        if (fresh) argument = 0;
        name = MacroEditorDirectionName(argument);
        break;
    case Param::Window:
    case Param::SmallWindow:
        if (fresh) argument = 0;
        name = MacroEditorWindowName(argument);
        break;
    case Param::Skill: {
        const int32_t skill = FirstUsableSkill(fresh ? 0 : argument);
        if (fresh) argument = std::max(skill, 0);
        name = skill >= 0 ? SkillTable::Name(skill) : "";
        break;
    }
    case Param::Spell: {
        // name points into this string until SetText after the switch, so the string must outlive
        // the case block; static storage sees to that.
        static std::string spell;
        if (fresh) {
            spell = GetSpellName(1);
            argument = 0;
        } else {
            spell = GetSpellName(argument);
        }
        name = spell.c_str();
        break;
    }
    case Param::Hand:
        if (fresh) argument = 0;
        name = HandName(argument);
        break;
    default: break;
    }
    // The number is unsigned, so a negative argument is stored as 0 instead of turning into a huge
    // value.
    paramSelector->numberValue = uint32_t(std::max(argument, 0));
    paramSelector->SetText(name);
    paramSelector->Redraw();
}

CMacroListGump* CMacroCmdGump::List() const {
    return parent != nullptr && CGump::IsValid(parent, __FILE__, __LINE__) ? GumpAs<CMacroListGump>(parent) : nullptr;
}

void CMacroCmdGump::HandleChildSelect(CGump* selector) {
    if (selector != actionSelector && selector != paramSelector) return;
    auto* target = GumpAs<CInputControlGump>(selector);
    int32_t sx = 0, sy = 0;
    // Starting from 0, 0 gives the row's own origin on the screen. The drop-down is added without
    // a parent, so it needs screen coordinates, here just below the selector's bottom edge.
    GumpToScreenCoords(sx, sy);
    const int32_t lx = sx + target->x - 2, ly = sy + target->y + target->height + 1;
    uint8_t rows = 0;
    std::vector<std::pair<int32_t, std::string>> entries;
    if (selector == actionSelector) {
        rows = 10;
        char name[32];
        for (int32_t a = 1; a <= kMacroToggleRangeColor; ++a)
            if (a != kMacroCommand) entries.emplace_back(a, MacroEditorActionName(a, name));
        entries.emplace_back(kNone, "(NONE)");
    } else {
        switch (ParamOf(Action())) {
        case Param::Direction:
            for (int32_t d = 0; d < 8; ++d) entries.emplace_back(d, kDirectionNames[d]);
            break;
        case Param::Window:
            for (int32_t w = 0; w < 15; ++w) entries.emplace_back(w, kWindowNames[w]);
            break;
        case Param::SmallWindow:
            for (int32_t w = 0; w < 15; ++w)
                if (w < 8 || w > 11) entries.emplace_back(w, kWindowNames[w]);
            break;
        case Param::Skill: {
            rows = 10;
            const SkillTable::Data& skills = SkillTable::Get();
            for (int32_t i = 0; i < SkillTable::kSkills; ++i) {
                const int32_t s = skills.order[i];
                // The table's order, not the id, decides the sequence. Values at or past kSkills
                // are skipped before they can be used as a skill id.
                if (s < SkillTable::kSkills && SkillTable::IsUsable(s)) entries.emplace_back(s, SkillTable::Name(s));
            }
            break;
        }
        case Param::Spell:
            rows = 10;
            for (int32_t i = 0; i < GetSpellCount(); ++i) {
                const int32_t id = GetSpellIdByIndex(i);
                entries.emplace_back(id, GetSpellName(id));
            }
            break;
        case Param::Hand:
            rows = 10;
            entries.emplace_back(1, "Left Hand");
            entries.emplace_back(2, "Right Hand");
            break;
        default: return;
        }
    }
    auto* list = new MacroDropDownGump(lx, ly, kDropDownArt, 0, 0, kFont, kHue, rows);
    // The width has to be known before Redraw below, and stride follows it, as the two are kept
    // equal for these gumps.
    list->width = list->stride = DropDownWidth(target->width + 4, entries, rows);
    for (const auto& [id, name] : entries) list->AddEntry(id, name.c_str());
    list->target = target;
    list->visible = true;
    list->Redraw(-1);
    CGumpManager::AddGump(list, nullptr, 0);
    // The button is still down on the selector. The capture sends the coming release to the list,
    // whose OnLButtonUp then decides between choosing and staying open.
    MouseManager::SetCapture(list);
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    list->ScreenToGumpCoords(mx, my);
    // Sets the lit entry from where the pointer is now, without waiting for it to move.
    list->HandleMouseDrag(mx, my);
}

void CMacroCmdGump::HandleChildChanged(CGump* control) {
    // Fetched before anything else because RemoveRow may delete this row. After that call only
    // this local may be used, no member of the row.
    CMacroListGump* list = List();
    if (control == actionSelector) {
        if (Action() == kNone) {
            if (list != nullptr) {
                list->RemoveRow(this);  // deletes this row
                list->HandleChildChanged(nullptr);
            }
            return;
        }
        // A new action drops the old parameter and starts from its default. A change in the
        // parameter selector or the text field skips this and is only reported to the list.
        BuildParamControls();
        FillParameter(0, true);
    }
    if (list != nullptr) list->HandleChildChanged(this);
}

// Paints the row's own frame first so that its controls lie on top, and stops the walk at the
// first child that is no longer valid.
void CMacroCmdGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    DrawFrameZero(this, clip);
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!IsValid(child, __FILE__, __LINE__)) break;
        child->Draw(clip);
    }
}

// The whole rectangle counts, without a look at the pixels. Left and top edges are inside, right
// and bottom edges outside.
bool CMacroCmdGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CMacroCmdGump::OnLButtonDown(int32_t, int32_t) {
    pressed = 1;
    if (CMacroListGump* list = List()) list->BringToFront(false);
}

void CMacroCmdGump::OnLButtonUp(int32_t, int32_t) {
    pressed = 0;
    MouseManager::SetCapture(nullptr);
}

void CMacroCmdGump::OnRButtonUp(int32_t px, int32_t py) {
    MouseManager::SetCapture(nullptr);
    CMacroListGump* list = List();
    // Without a list the click ends here, with the capture already released.
    if (list == nullptr) return;
    // The list expects coordinates relative to itself, so the row's position is added: a click at
    // 5, 5 in the row at 10, 40 arrives as 15, 45.
    list->OnRButtonUp(px + x, py + y);
}

// =============================================================================================
// CMacroKeyInputGump

CMacroKeyInputGump::CMacroKeyInputGump(int32_t px, int32_t py, CGump* owner)
    : CInputControlGump(px, py, owner, 2443, 0, kInputText, 20, kFont, kHue, false, false, 0) {
    nameTag = "macro key input";
    leftMargin = 7;
    topMargin = 5;
    Redraw();
}

void CMacroKeyInputGump::OnLButtonDown(int32_t px, int32_t py) {
    CInputControlGump::OnLButtonDown(px, py);
    // The base handler may have led to this field being deleted, so nothing of it is touched until
    // it is known to be alive.
    if (!CGump::IsAlive(this)) return;
    // The next key pressed is recorded here.
    CGumpManager::KillFocus();
    // Set after KillFocus, which would otherwise take the focus away from this field again.
    CGumpManager::SetFocus(this);
    Redraw();
}
