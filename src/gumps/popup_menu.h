// The context menu of one world object, whose entries the game server chooses. The game area
// (or a window showing objects) asks for it with RequestPopupMenu; the server's answer opens a
// CPopupMenuMgr where the player last pressed the left button; a row click sends the row's tag
// back. At most one menu exists at a time, and any button pressed or released outside it
// closes it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/gump.h"

namespace GeneralInfo {
struct Record;
}

struct PopupMenuEntry {
    int32_t textNumber = 0;  // localized text number: 3000000 + the wire number
    uint16_t tag = 0;
    uint16_t colour = 0;  // valid with flag 0x20
    uint16_t flags = 0;   // 0x01 disabled, 0x02 hidden in the short menu, 0x20 coloured
    uint16_t fieldA = 0;  // announced by 0x04 or 0x80, read by nothing
    uint16_t fieldB = 0;  // announced by 0x40, read by nothing
};

enum class PopupMenuMode : int32_t { Short = 1, Full = 2 };

class CPopupMenuMgr;

// Outlives the menus: the "more" button reopens from these entries without a new request.
struct PopupMenuDataRecord {
    std::vector<PopupMenuEntry> entries;
    int32_t menuX = 0, menuY = 0;
    uint32_t serial = 0;
    GumpRef<CPopupMenuMgr> menu;
    uint8_t open = 0;
};
PopupMenuDataRecord& PopupMenuData();

class CPopupMenuMgr : public CGump {
public:
    static constexpr int32_t kMargin = 12;
    static constexpr uint16_t kDisabledColour = 0xCA52;
    static constexpr uint16_t kTextColour = 0xFFFF;
    static constexpr uint16_t kHighlightColour = 0xB18C;
    static constexpr int32_t kFrameArt = 2620;
    static constexpr int32_t kMoreArt = 5602;
    static constexpr int32_t kMorePressedArt = 5606;

    explicit CPopupMenuMgr(PopupMenuMode mode);
    ~CPopupMenuMgr() override;

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    void Update() override;

    // The shown row under a point in gump coordinates, or -1.
    int32_t RowAt(int32_t x, int32_t y) const;

    PopupMenuMode mode;
    uint32_t serial = 0;
    std::vector<uint16_t> tags;  // one per shown row, in row order
    // The texts of the shown rows drawn greyed: entries that cannot be chosen now.
    std::vector<std::u16string> disabledTexts;
    int32_t rowCount = 0;
    int32_t maxTextWidth = 0;
    int32_t totalTextHeight = 0;
    int32_t rowHeight = 18;
    std::vector<uint16_t> normal, highlighted;  // width x height pixels each
    int32_t highlightedRow = -1;
    bool moreButton = false;
    // Set by the "more" button: the full menu replaces this one at the next GUI tick, since the
    // button's own action must not delete the button it runs from.
    bool fullMenuWanted = false;

private:
    void ComposeFrame();
};

// Asks the server for the menu of an object; 0 when context menus are off.
int32_t RequestPopupMenu(uint32_t serial);
// The handler of 0xBF sub-command 0x14, given the decoded sub-command.
void HandlePopupMenu(const GeneralInfo::Record& record);
CPopupMenuMgr* OpenPopupMenu(PopupMenuMode mode);
void ClosePopupMenu();
bool IsPopupMenuOpen();
// Screen coordinates; false without an open menu.
bool PopupMenuHitTest(int32_t x, int32_t y);
