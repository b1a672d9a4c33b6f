// What the desktop layout remembers while the client runs: the placements read from a layout
// that windows take when they are built later, the containers and spellbooks still to be
// reopened, and the remembered geometry of the GM chat, messenger and message list windows.
// Reading and writing the layout file (windows/desktop_layout.h) fills and reads it. Main
// thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "gumps/gump.h"

class CGump;

namespace DesktopLayout {

enum Tag : uint8_t {
    kPaperdoll = 0,
    kStatus = 1,
    kText = 2,
    kContainer = 3,
    kSkills = 4,
    kSpellbook = 5,
    kClientCfg = 6,
    kFighting = 7,
    kSpellIcon = 8,
    kHelpPopup = 9,
    kChat = 10,
    kWindowShort = 11,
    kGMChat = 12,
    kMessenger = 13,
    kMessageList = 14,
    kRadar = 15,
    kWindow = 16,
    kSkillIcon = 20,
    kAbilityIcon = 21,
    kAbilityBook = 22,
    kItemProps = 23,
};

inline constexpr const char* kCharacterFile = "desktop.qxs";
inline constexpr const char* kDefaultFile = "desktop.nwb";
inline constexpr int32_t kMaxPlacements = 50;
inline constexpr uint32_t kReopenInterval = 3;  // seconds between reopen requests

// A record a window applies when it is built later.
struct Placement {
    uint8_t tag = 0;
    uint32_t serial = 0;
    bool minimized = false;
    uint8_t openPage = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Geometry of the chat window as the layout file holds it (x = -1: none); the chat window's own
// record (ChatSavedLayout) is what it reopens at. The GM chat and messenger windows' remembered
// geometry (x = -1: none) is kept here.
struct ChatGeometry {
    int32_t x = -1, y = 0, width = 0, height = 0, listWidth = 0, inputHeight = 0, minimized = 0;
};
struct WindowGeometry {
    int32_t x = -1, y = 0, width = 0, height = 0, minimized = 0;
};

// The order of the restored windows. A window the layout asks the server for (a container, a
// spellbook, the paperdoll, the skill window) arrives after windows that opened since the
// layout was read (the tip of the day, a dialog of the shard's): it belongs to the desktop the
// player left, so it takes its place behind them instead of covering them.
struct RestoreOrder {
    bool marked = false;
    uint32_t loadMark = 0;             // the newest window's number once the layout had been read
    std::vector<GumpRef<CGump>> late;  // windows placed from the layout after it was read
    // Windows built from a placement of the layout, not yet handed to the gump manager.
    std::vector<GumpRef<CGump>> awaiting;
};

struct State {
    std::vector<Placement> placements;  // at most kMaxPlacements
    bool placementPending = false;
    std::vector<uint32_t> reopen;  // containers and spellbooks still to be reopened, in order
    bool reopenDone = true;
    uint32_t lastReopenRequest = 0;  // seconds clock
    bool defaultDesktop = false;
    bool nextGumpAtEdge = false;
    GumpRef<CGump> desktopRadar;
    GumpRef<CGump> desktopStatusBar;
    bool loading = true;
    WindowGeometry gmChat, messenger, messageList;
    int32_t helpPopupX = 0, helpPopupY = 0;
    bool windowPlaced = false;  // the last layout placed the main window
    RestoreOrder order;
};
State& Get();

// While placements are pending: the first stored placement of this tag (0 paperdoll, 4 skill
// window), used up. False when there is none. The window taking it (`taker`, being built) is
// restored by the layout: once the gump manager takes it at the top level, it stands behind
// the windows opened since the layout was read (PlaceRestoredWindow).
bool TakePlacement(uint8_t tag, Placement& out, CGump* taker = nullptr);

// The layout has been read: windows opened from now on stand in front of the windows it still
// restores.
void MarkLayoutRead();
// Sends a top-level window the layout restores behind every window opened since the layout was
// read (those it restored itself excepted). Nothing before a layout was read.
void SendBehindNewerWindows(CGump* restored);
// The gump manager has linked a new top-level window at the front: a window built from a
// placement of the layout goes behind the newer ones.
void PlaceRestoredWindow(CGump* added);

}  // namespace DesktopLayout
