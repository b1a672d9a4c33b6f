// The skill window: the player's skills on a paper scroll, arranged in the player's own groups
// (SkillGroups), each group a header that expands and collapses, each skill a line with its
// name, its value (or base value, or cap), a lock button and, for skills used actively, a use
// button. Groups are created, renamed, deleted; skills are dragged between groups and a usable
// one out of the window to become a desktop icon. The same class shows another character's
// skills in a separate window with its own values.
#pragma once
#include <cstdint>
#include <vector>

#include "gumps/gump.h"
#include "gumps/gump_buttons.h"

class CInputControlGump;
class CThumbGump;
class CToggleControlGump;

// The request flag: set by whoever asks the server for the skill list so that the list opens
// the window when it arrives.
void SetSkillGumpRequested(bool requested);
bool IsSkillGumpRequested();

// The use-skill command (0x12, type 0x24, "N 0"); the skill is remembered as the last one used.
void UseSkill(int32_t skill);
int32_t LastUsedSkill();
// The skill lock message (0x3A) with the skill number and the lock state.
void SendSkillLock(int32_t skill, uint8_t lock);

// One skill's numbers as the skills message carries them (skill 0..51).
struct SkillLine {
    int32_t skill = 0;
    uint16_t value = 0;
    uint16_t base = 0;
    uint8_t lock = 0;
    uint16_t cap = 1000;
};

// A skill's lock state shown and cycled (up, down, locked).
class CSkillStateButton : public CButtonGump {
public:
    static constexpr GumpKind kKind = GumpKind::SkillStateButton;
    const GumpKindMark<kKind> kindMark_{this};
    CSkillStateButton(int32_t x, int32_t y, CGump* parent, int32_t skill, uint8_t lock, bool anotherList);
    void OnLButtonUp(int32_t x, int32_t y) override;
    static int32_t ArtFor(uint8_t lock);

    int32_t skill = 0;
    uint8_t lock = 0;
    bool anotherList = false;
};

class CSkillGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Skill;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kRowHeight = 17;
    static constexpr int32_t kListLeft = 28;
    static constexpr int32_t kListTop = 74;
    static constexpr int32_t kListRight = 255;

    CSkillGump(int32_t x, int32_t y);
    ~CSkillGump() override;

    // The player's window, or null.
    static CSkillGump* Player();

    // The skills message: one skill changed (after SkillTable took it), or a full list arrived
    // (forms 0 and 2 the player's, 1 and 3 another character's).
    static void OnSingleSkill(const SkillLine& line);
    static void OnSkillList(uint8_t form, const std::vector<SkillLine>& lines);

    void SetSkill(int32_t skill, uint16_t value, uint16_t base, uint16_t lock, uint16_t cap);
    void SetOwnValues(bool another) { anotherList = another; }
    // -1 redraws everything; a display position redraws that line (the whole list here).
    void Redraw(int32_t row);
    void EndGroupNameEdit();
    // The keyboard focus left the rename input: the name is kept and the input goes at the next
    // tick (the focus change may be deleting it already).
    void CommitRenameOnFocusLoss(CGump* input);
    void NewGroup();
    void ScrollDown();
    void ScrollUp();
    // Gives the group's skills to group 0 and moves the later groups down; the number of skills
    // moved. Group 0 is never deleted (-1).
    int32_t DeleteGroup(int32_t group);

    // The rows in order: a header per group, then its listed skills when expanded (and the
    // dragged skill at its landing place in the drop-target group).
    struct Row {
        bool header = false;
        int32_t group = 0;
        int32_t position = -1;  // display position of a skill line
        bool landing = false;   // the dragged skill's landing place (highlighted)
        bool copy = false;      // the dragged skill shown in a group not yet its own
    };
    std::vector<Row> Rows() const;
    int32_t TotalRows() const { return int32_t(Rows().size()); }
    int32_t ScrollPosition() const;
    int32_t VisibleRowCount() const;
    int32_t ListBottom() const { return listBottom; }
    // The group's listed skills.
    int32_t GroupSkillCount(int32_t group) const;
    // Whether the skill is listed at all (some skills depend on the server's features).
    static bool IsSkillListed(int32_t skill);
    // The number shown for a skill and the total, in tenths.
    int32_t ShownValue(int32_t skill) const;
    int32_t Total() const;
    // "%d.%d" of tenths.
    static void FormatTenths(int32_t tenths, char* out, size_t size);
    // What a window point hits: true with the row.
    bool RowAt(int32_t x, int32_t y, Row& row) const;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
    void Resize(int32_t width, int32_t height, int32_t) override;
    void HandleKey(uint32_t key) override;
    void HandleChildChanged(CGump* child) override;
    void HandleEnter() override;
    void Update() override;
    bool IsDropTarget() override { return true; }

    bool anotherList = false;
    uint16_t ownValue[52] = {}, ownBase[52] = {}, ownLock[52] = {}, ownCap[52] = {};
    bool showReal = false;
    bool showCaps = false;
    int32_t expanded[12] = {};
    // The top row: a group header or a skill line (display position).
    bool topIsHeader = true;
    int32_t topGroup = 0;
    int32_t topPosition = -1;
    int32_t selectedGroup = -1;
    bool renaming = false;
    GumpRef<CInputControlGump> renameInput;
    GumpRef<CGump> staleInput;
    bool pressed = false;
    int32_t pressPointX = 0, pressPointY = 0;
    bool pressOnHeader = false, pressOnSkill = false;
    Row pressedRow;
    int32_t clickState = 0;
    uint32_t firstPressTime = 0;
    bool windowDrag = false;
    bool skillDrag = false;
    int32_t draggedPosition = -1;
    int32_t dropGroup = -2;
    int32_t listBottom = 0;
    GumpRef<CThumbGump> thumb;
    GumpRef<CToggleControlGump> realBox;
    GumpRef<CToggleControlGump> capsBox;

private:
    // The first drawing after a block is made skips its clear: a new block is all zero.
    bool blockIsNew_ = false;
    void BuildChildren();
    void PlaceChildren();
    void RebuildLineButtons();
    void DrawRows(uint16_t* block);
    void UpdateThumb();
    void SetTopRow(int32_t index);
    void SingleClick();
    void StartDrag();
    void EndSkillDrag();
    int32_t RowY(int32_t visibleIndex) const { return kListTop + 2 + visibleIndex * kRowHeight; }
};

// A dialog over one skill group above 0: rename it, delete it, or cancel.
class CEditGroupGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::EditGroup;
    const GumpKindMark<kKind> kindMark_{this};
    explicit CEditGroupGump(int32_t group);
    bool IsClosable() override { return false; }
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleEnter() override { Rename(); }
    void HandleEscape() override { delete this; }

    void Rename();
    void Delete();

    int32_t group = 0;
    GumpRef<CInputControlGump> input;
    bool dragging = false;
};
