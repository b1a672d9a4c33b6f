// CStatusGump: a mobile's status. Two forms: the full statistics sheet (the player's) and the
// small bar (the player's compact bar, another mobile's health bar, a party member's plate).
// The small form is the window's minimised state. Small bars snap to each other's edges and
// then move and close as a group. The sheet lets the player lock stats and shows region
// tooltips; a bar answers a pending target with its mobile.
//
// Twenty slots (`StatusBarSlots`) record which mobiles have a bar: 0-9 party members, 10-19 the
// others. The player's own bar takes a slot only while the player is in a party.
//
// A window keeps its mobile's serial and finds the mobile again by it whenever it needs it: the
// window may exist before the mobile does, and outlive it.
#pragma once
#include <cstdint>

#include "gumps/gump.h"
#include "gumps/gump_press.h"
#include "net/status_messages.h"

class CMobile;
class CButtonGump;
class CInputControlGump;

namespace StatusBarSlots {
constexpr int32_t kCount = 20;
constexpr int32_t kFirstOther = 10;
// The serial in each slot (0 = free).
uint32_t* Table();
void Reset();
// Frees every slot holding the serial.
void Free(uint32_t serial);
}  // namespace StatusBarSlots

// Whether a target gump shows the serial (windows/target_gump.cpp).
bool FindTargetGump(uint32_t serial);
// 0xBF sub-command 0x0C: the server stops sending this mobile's status.
void SendStatusBarClosed(uint32_t serial);
// 0xBF sub-command 0x1A: a stat lock (0 strength, 1 dexterity, 2 intelligence) changed.
void SendStatLock(uint8_t stat, uint8_t state);

// Snap sides of a dropped small bar against a candidate.
enum StatusSnapSide : int32_t { kSnapNone = 0, kSnapRight = 1, kSnapLeft = 2, kSnapBelow = 4, kSnapAbove = 8 };

// Why a status window is being opened.
enum class StatusOpen { FromGumpManager, FromPaperdoll };

// The pairs of numbers a window keeps beside the status record, which the hits, mana and
// stamina messages bring between two full status messages.
enum class StatusPair { Hits, Mana, Stamina };
// What a stored pair's update changed.
struct StatusPairChange {
    bool maximum = false;
    bool current = false;
};

class CStatusGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Status;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kFullArt = 10860;
    static constexpr int32_t kLockArts[3] = {2435, 2437, 2092};
    // The tooltip of the sheet's minimise corner.
    static constexpr int32_t kMinimizeTooltip = 100083;

    // Builds the window at the mouse; `small` starts it in the small form. The creator adds it.
    CStatusGump(CMobile* mobile, bool small);
    // A window for a serial whose mobile may not be known yet.
    CStatusGump(uint32_t serial, bool small);
    ~CStatusGump() override;

    // The first top-level status window of the serial, or null.
    static CStatusGump* FindBySerial(uint32_t serial);
    // Opens the mobile's status window or brings up the one it has (the gump manager's id 8 and
    // the paperdoll's status button).
    static CStatusGump* OpenFor(CMobile* mobile, StatusOpen how);
    // Every top-level status window repaints (the end of every frame).
    static void RefreshAll();
    // The windows of a serial repaint (the status handlers).
    static void RefreshSerial(uint32_t serial, bool anyMax, bool hits, bool mana, bool stamina);
    static bool HasWindow(uint32_t serial) { return FindBySerial(serial) != nullptr; }
    // The status record of a mobile reaches every window of it; `beginRename` when the server
    // lets the player rename it.
    static void CopyRecord(uint32_t serial, const MobileStatusRecord& record, bool beginRename);
    // The extended statistics: the three lock states for the windows of the serial.
    static void ApplyStatLocks(uint32_t serial, uint8_t strength, uint8_t dexterity, uint8_t intelligence);
    // A pair from the hits, mana, stamina or attributes messages: every window of the serial
    // stores it, so the sheet and the bars show it until the next full status; what changed
    // against the first window's stored pair (nothing when the serial has no window).
    static StatusPairChange StorePair(uint32_t serial, StatusPair which, uint16_t maximum, uint16_t current);

    void Refresh(bool anyMax, bool hits, bool mana, bool stamina);
    void UpdateStatLockButtons();
    void AddPartySpellButtons();
    bool MoveToPartySlot();
    void BeginRename();
    void LeaveGroup();
    int32_t SnapSide(CStatusGump* candidate);
    // A lock button's press: the next state, the buttons' art and the message to the server.
    void CycleLock(int32_t stat);
    // The mobile, found again by its serial (and attached when found); null when unknown.
    CMobile* Mobile();
    // The positions of the group's outermost members (the bar alone when ungrouped): left and
    // right are the left-most and right-most members' x, top and bottom the top-most and
    // bottom-most members' y.
    ScreenRect GroupExtremes();
    bool Grouped() const { return leader != nullptr; }

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleEnter() override;
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override;
    void HandleButtonPress(int32_t parameter) override;

    // The region tooltip's text number at a point of the full sheet, or 0.
    static int32_t TooltipNumberAt(int32_t x, int32_t y);
    // The filled width of a bar.
    static int32_t BarFill(int32_t width, uint32_t current, uint32_t maximum);
    // Where the sheet's lock button of a stat stands: x 40, and its art centred on the ink of
    // the stat's number.
    static int32_t LockButtonY(int32_t stat, int32_t artHeight);
    // The line the sheet draws the numbers of a stat row on (strength, dexterity, intelligence).
    static constexpr int32_t kStatRowY[3] = {87, 115, 143};

    MobileStatusRecord record;
    uint8_t locks[3] = {};
    GumpRef<CButtonGump> lockButtons[3] = {};
    GumpRef<CButtonGump> spellButtons[2] = {};
    bool partySpellPending = false;
    GumpRef<CInputControlGump> renameControl;
    bool renaming = false;
    // Group links.
    GumpRef<CStatusGump> leader;
    GumpRef<CStatusGump> nextMember;
    GumpRef<CStatusGump> left;
    GumpRef<CStatusGump> right;
    GumpRef<CStatusGump> upper;
    GumpRef<CStatusGump> lower;
    GumpRef<CStatusGump> snapCandidate;
    int32_t snapSide = kSnapNone;
    GumpPressRecord press;
    // Whether the mobile was known when the window was built (its opener asks for the status),
    // and whether the window has seen it since.
    bool askedOnOpen = false;
    bool attached = false;

private:
    void Build(bool small);
    void TakeSlot();
    bool IsPartyMember() const;
    bool IsPlayerBar() const;
    void RepaintSmallFrame(CMobile* m);
    void DrawBars(CMobile* m);
    void DrawTexts();
    void DrawSmallName(CMobile* m);
    void JoinGroup(CStatusGump* candidate, int32_t side);
    void DeleteGroup();
};
