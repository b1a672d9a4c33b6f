// OptionsGump: the player's settings window. Its tabs and rows are not compiled in: the window
// reads the "options" language section when it is made (ReadOptionsSection) and builds up to
// ten tabs, each a titled page of option rows (option_items.h) bound by key to the option
// tables. Tab 9 is a page of controls instead of rows: the ignore list, the obscenity filter,
// the obscene-word list and the filter password. Four buttons at the bottom cancel, apply,
// put the current tab back to its defaults, or apply and close.
//
// Every child carries its page in `group`; the window draws and hit-tests a child only when
// its page is 0 or the window's current page. Pages: 0 always, 4 the macro page, 9 the filter
// page, 50 the password change, 60 the password entry, 99 never (parked controls).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/macros.h"
#include "gumps/gump.h"

class OptionItem;
class OptScrollBar;
class CButtonGump;
class CToggleControlGump;
class CInputControlGump;
class CDumbGump;
class CEditListGump;
class CUnicodeEditListGump;
class CMacroListGump;
class CMacroKeyInputGump;

// ---- the "options" section -------------------------------------------------------------

enum class OptionDirectiveKind { Checkbox, Colour, Hue, Radio, Unifont, Slider, Dummy, Unknown };

// The kind a directive's prefix names (exact, case-sensitive prefixes).
OptionDirectiveKind ClassifyOptionDirective(const std::u16string& directive);
// The configuration key: the text after the first '%' (empty without one).
std::u16string OptionDirectiveKey(const std::u16string& directive);
// A slider's bounds from "[min-max]": the decimal digits after the first '[' up to the next
// '-', and from there up to the next ']'; 0 for a missing part. Values are capped at 1e9.
void OptionSliderBounds(const std::u16string& directive, int32_t& minimum, int32_t& maximum);

struct OptionsSectionContent {
    static constexpr int32_t kTabCount = 10;
    // Longer entries are cut to this many units; more item records than kMaxItems stop the
    // reading, so a hostile section cannot make the window huge.
    static constexpr size_t kMaxEntryUnits = 1024;
    static constexpr size_t kMaxItems = 512;

    struct Item {
        int32_t tab = 0;
        std::u16string label;  // the entry as written ("#<number>" names a localized message)
        std::u16string directive;
        OptionDirectiveKind kind = OptionDirectiveKind::Unknown;
    };
    enum class Stop {
        NoEntry,           // an entry was missing where a record starts
        EndMark,           // "#END"
        BadTabDirective,   // a tab record whose directive does not begin with "#TAB"
        TabOutOfRange,     // a tab digit outside 0..9
        CutTabRecord,      // a tab record without its directive, title or description
        ItemBeforeTab,     // an item record before any tab record
        CutItemRecord,     // an item record without its directive
        UnknownDirective,  // a directive of no known kind
        TooManyItems,
    };

    std::u16string restartMessage;
    std::array<std::u16string, kTabCount> tabTitle;
    std::array<std::u16string, kTabCount> tabText;
    std::vector<Item> items;
    Stop stop = Stop::NoEntry;
};

// The entry of a number, or null when there is none.
using OptionsEntrySource = std::function<const char16_t*(int32_t number)>;
OptionsSectionContent ReadOptionsSection(const OptionsEntrySource& entry);

// ---- the window ------------------------------------------------------------------------

class OptionsGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Options;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kHeight = 480;
    static constexpr int32_t kListTop = 104;
    static constexpr int32_t kListBottom = 400;
    static constexpr int32_t kButtonY = 405;
    static constexpr int32_t kMacroTab = 4, kFilterTab = 9;
    static constexpr int32_t kMacroPage = 4, kFilterPage = 9, kChangePasswordPage = 50, kEnterPasswordPage = 60,
                             kParkedPage = 99;
    static constexpr int32_t kMaxIgnoreLines = 20, kMaxObsceneLines = 80, kObsceneWordLength = 29;

    // Reads the "options" section of the user's language.
    OptionsGump();
    // Built from content already read.
    explicit OptionsGump(const OptionsSectionContent& content);
    ~OptionsGump() override;

    // The "options" section as read (empty content when there is none).
    static OptionsSectionContent LoadOptionsSection();
    void SelectTab(int32_t tab);
    void Redraw();
    void SetScrollPosition(int32_t position, int32_t range);
    enum class ScrollDirection { Up, Down };
    void ScrollOneItem(ScrollDirection direction);
    void Apply();
    void ResetTabToDefaults();
    // The page shown: 0, or one of the special pages.
    int32_t Page() const { return group; }
    int32_t ItemCountOfTab(int32_t tab) const;
    // The row under a window y on the current tab, and its top (null when none).
    OptionItem* ItemAt(int32_t y, int32_t& top) const;
    // Where tab k's art sits in the window.
    void TabPlace(int32_t k, int32_t& tx, int32_t& ty) const;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleChildChanged(CGump* child) override;
    void HandleButtonPress(int32_t param) override;

    std::vector<std::unique_ptr<OptionItem>> items;
    std::array<std::u16string, OptionsSectionContent::kTabCount> tabTitle;
    std::array<std::u16string, OptionsSectionContent::kTabCount> tabText;
    std::u16string restartMessage;
    int32_t currentTab = -1;
    int32_t firstVisible = 0;
    int32_t maxScroll = 0;
    int32_t pressed = 0;
    int32_t pressX = 0, pressY = 0;
    OptionItem* dragItem = nullptr;
    int32_t dragItemTop = 0;
    GumpRef<OptScrollBar> scrollBar;

    GumpRef<CInputControlGump> passwordInput;
    GumpRef<CInputControlGump> newPasswordInput;
    GumpRef<CInputControlGump> confirmPasswordInput;
    GumpRef<CButtonGump> passwordOkButton;
    GumpRef<CButtonGump> profanityHotArea;
    GumpRef<CButtonGump> changePasswordButton;
    GumpRef<CButtonGump> cancelChangeButton;
    GumpRef<CButtonGump> okChangeButton;
    GumpRef<CEditListGump> ignoreListEditor;
    GumpRef<CToggleControlGump> obscenityBox;
    GumpRef<CToggleControlGump> passwordRequiredBox;
    GumpRef<CUnicodeEditListGump> profanityEditor;
    GumpRef<CDumbGump> profanityCaption;
    // Whether the filter password was required when the window was made.
    bool passwordAsked = false;

    // The macro page: the window's own copy of the macro list and the macro shown.
    MacroList macros;
    int32_t currentMacro = -1;
    GumpRef<CMacroListGump> commandList;
    GumpRef<CToggleControlGump> ctrlBox;
    GumpRef<CToggleControlGump> altBox;
    GumpRef<CToggleControlGump> shiftBox;
    GumpRef<CMacroKeyInputGump> keyInput;
    // The last key the key field took (the window procedure's record of it).
    uint32_t lastKeyVirtualCode = 0;
    int64_t lastKeyData = 0;

    // Shows the current macro: its key's name, its modifiers and one row per command.
    void RefreshMacroPage();
    // The window procedure hands the key field every key press while it has the focus.
    void MacroKeyTaken(uint32_t virtualKey, int64_t keyData);

    uint8_t changed = 0;

private:
    void BuildItems(const OptionsSectionContent& content);
    void CreateButtons();
    void BuildFilterPage();
    void BuildMacroPage();
    // A push button on a page whose release calls HandleButtonPress(param).
    CButtonGump* AddPageButton(int32_t bx, int32_t by, int32_t normal, int32_t pressedArt, int32_t hover, int32_t param,
                               int32_t page);
    CInputControlGump* AddPasswordInput(int32_t ix, int32_t iy, int32_t page);
    // Labels of a special page: the labels of its tab's "#DUMMY" rows at the given places.
    // Returns the label pictures in the order of the places.
    std::vector<CGump*> AddPageLabels(int32_t tab, int32_t page, const int32_t (*places)[2], int32_t placeCount);
    void ChangeFilterPassword();
};

OptionsGump* CreateOptionsGump();

// A key press while `focus` holds the keyboard focus: true when it is an options window's macro
// key field, which then records the key.
bool IsMacroKeyField(CGump* focus);
void MacroKeyFieldTookKey(CGump* focus, uint32_t virtualKey, int64_t keyData);
