// The macro page's controls: CMacroListGump, a scrolling column of at most ten command rows
// that ends with a blank row while it has room; CMacroCmdGump, one row (an action selector
// and, by action, a parameter selector or a UTF-16 text field); and CMacroKeyInputGump, the
// key field that records the next key pressed instead of taking text.
#pragma once
#include <cstdint>
#include <vector>

#include "dialogs/edit_lists.h"
#include "gumps/gump_input.h"

class CUnicodeInputControlGump;
class CMacroCmdGump;

class CMacroListGump : public CListMouseGump {
public:
    static constexpr GumpKind kKind = GumpKind::MacroList;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kRowHeight = 26, kRowWidth = 270, kMaxRows = 10;

    CMacroListGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t art, int32_t rowLimit);

    // A row below the lowest one (y 14 for the first).
    CMacroCmdGump* AddRow(int32_t action, int32_t argument, const char16_t* text);
    void RemoveRow(CMacroCmdGump* row);
    void RemoveAllRows();
    void ScrollUp();
    void ScrollDown();
    // The rows in the order they were added (top to bottom).
    const std::vector<GumpRef<CMacroCmdGump>>& Rows() const { return rows; }
    CMacroCmdGump* LowestRow() const;

    void OnLButtonDown(int32_t x, int32_t y) override;
    void HandleChildChanged(CGump* row) override;

    int32_t rowLimit = 0;

private:
    std::vector<GumpRef<CMacroCmdGump>> rows;
};

class CMacroCmdGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::MacroCmd;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kNone = 99;  // the "(NONE)" entry: the row goes

    CMacroCmdGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t action, int32_t argument,
                  const char16_t* text);

    int32_t Action() const;
    int32_t Argument() const;
    // The row's text, or null when it has no text field.
    const char16_t* Text() const;
    // Builds the parameter controls for the current action (the old ones go first).
    void BuildParamControls();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleChildSelect(CGump* selector) override;
    void HandleChildChanged(CGump* control) override;

    int32_t pressed = 0;
    GumpRef<CInputControlGump> actionSelector;
    GumpRef<CInputControlGump> paramSelector;
    GumpRef<CUnicodeInputControlGump> textInput;

private:
    // Fills the parameter controls from an argument (for a new action: its first entry).
    void FillParameter(int32_t argument, bool fresh);
    CMacroListGump* List() const;
};

// The key field: it takes the keyboard focus when clicked and shows a key's name; typed
// characters are not taken (the window procedure hands the key presses to the options window).
class CMacroKeyInputGump : public CInputControlGump {
public:
    static constexpr GumpKind kKind = GumpKind::MacroKeyInput;
    const GumpKindMark<kKind> kindMark_{this};
    CMacroKeyInputGump(int32_t x, int32_t y, CGump* parent);
    void OnLButtonDown(int32_t x, int32_t y) override;
    void HandleKey(uint32_t) override {}
};

// While the pointer rests above or below a row's drop-down, the list moves one entry per this
// many milliseconds.
constexpr uint32_t kMacroListStepMs = 120;

// The names the drop-downs and rows show (tests read them).
const char* MacroEditorActionName(int32_t action, char (&buffer)[32]);
const char* MacroEditorDirectionName(int32_t direction);
const char* MacroEditorWindowName(int32_t window);
