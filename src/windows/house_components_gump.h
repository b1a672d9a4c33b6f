// The house design tool bar: category buttons, a field of piece pictures with page arrows,
// the floor and floor-view buttons, the counters and cost, and the six design commands.
// Only one exists; closing it ends the design on the client's side (command 12).
#pragma once
#include <array>
#include <cstdint>

#include "gumps/gump.h"

class CButtonGump;
class CTextButtonGump;
class CToggleControlGump;
class HTMLBox;

class CHouseComponentsGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::HouseComponents;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kWidth = 640;
    static constexpr int32_t kHeight = 172;
    static constexpr int32_t kSlotLeft = 132;
    static constexpr int32_t kSlotWidth = 47;

    // Modes of the picture field.
    enum Mode : int32_t {
        kCommands = -1,
        kWallGroups = 0,
        kWallPages = 1,
        kFloors = 2,
        kDoors = 3,
        kStairs = 4,
        kMiscGroups = 5,
        kMiscPages = 6,
        kTeleporters = 7
    };

    CHouseComponentsGump(int32_t x, int32_t y);
    ~CHouseComponentsGump() override;

    // The open tool bar, or null.
    static CHouseComponentsGump* Instance();
    // Creates the tool bar and adds it to the gump layer.
    static CHouseComponentsGump* Open(int32_t x, int32_t y);
    // Deletes the open tool bar without ending the design (a new design replaces it).
    static void CloseQuietly();
    // The slot index (0..15) of a point of the picture field, or -1 outside it.
    static int32_t SlotAt(int32_t x, int32_t y, bool twoRows);
    // The counters' row: y 152, raised as far as the counter font's digits would otherwise
    // reach below the bar.
    static int32_t CounterY();

    void Rebuild();
    void ClickSlot(int32_t x, int32_t y);
    void SelectFromPick(int32_t graphic, int32_t category, int32_t group, int32_t page, bool alternate);
    void CancelSelection();
    void UpdateFloorButtons();
    void UpdateLevelButtons();

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleChildChanged(CGump* child) override;
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override;

    void HouseCmdNextPage() override;
    void HouseCmdPrevPage() override;
    void HouseCmdFloor1() override;
    void HouseCmdFloor2() override;
    void HouseCmdFloor3() override;
    void HouseCmdFloor4() override;
    void HouseCmdCategory0() override { ShowCategory(kWallGroups); }
    void HouseCmdCategory2() override { ShowCategory(kFloors); }
    void HouseCmdCategory3() override { ShowCategory(kDoors); }
    void HouseCmdCategory4() override { ShowCategory(kStairs); }
    void HouseCmdCategory5() override { ShowCategory(kMiscGroups); }
    void HouseCmdCategory7() override { ShowCategory(kTeleporters); }
    void HouseCmdToolMode5() override;
    void HouseCmdNoCategory() override { ShowCategory(kCommands); }
    void HouseCmdToggleCategory() override;
    void HouseCmdLevel4() override;
    void HouseCmdLevel3() override;
    void HouseCmdLevel2() override;
    void HouseCmdLevel1() override;
    void HouseCmdHelp() override;
    void HouseCmdBackup() override;
    void HouseCmdCommit() override;
    void HouseCmdRestore() override;
    void HouseCmdSynch() override;
    void HouseCmdClear() override;
    void HouseCmdRevert() override;

    // ---- state (tests read it) ----
    int32_t group = 0;
    int32_t mode = kCommands;
    std::array<int32_t, 16> slots{};
    // Pages of walls (within the group), floors, doors, stairs, misc (within the group),
    // teleporters.
    std::array<int32_t, 6> pages{};
    int32_t pageCount = 0;
    bool twoRows = false;
    bool dragging = false;

    GumpRef<CToggleControlGump> eraseToggle;
    GumpRef<CToggleControlGump> alternatesToggle;
    GumpRef<CButtonGump> backButton;
    GumpRef<CButtonGump> prevPageButton;
    GumpRef<CButtonGump> nextPageButton;
    std::array<GumpRef<CButtonGump>, 4> viewButtons{};         // floors 4, 3, 2, 1
    std::array<GumpRef<CButtonGump>, 8> floorButtons{};        // first set 4..1, second set 4..1
    std::array<GumpRef<CTextButtonGump>, 6> commandButtons{};  // Backup, Commit, Restore, Synch, Clear, Revert
    std::array<GumpRef<HTMLBox>, 2> labels{};

private:
    void ShowCategory(int32_t newMode);
    void ShowCommandButtons(bool shown);
    void ReleaseEraseToggle();
    int32_t* PageOfMode();
    void CountPagesIfNeeded();
    void FillSlots();
    void DrawFrame();
    void DrawComponentSlots(uint16_t* block);
    bool quiet_ = false;
};
