// CGumpManager: owns every gump once it is handed over. Keeps the top-level list (front
// first: drawn last, hit-tested first), the keyboard-focus gump, the modal gump, the gump
// under the mouse and the help text popup; opens gumps by gump id, finds the gump under a
// point, runs every gump's per-tick update and closes groups of gumps.
//
// A module singleton: all state lives in one record in gump_manager.cpp, set up by startup
// and emptied by shutdown. Main thread only.
#pragma once
#include <cstdint>

#include "gumps/gump.h"

class CGumpManager {
public:
    static void startup();
    static void shutdown();
    static bool IsStarted();

    // The top-level list keeps three layers, front to back: the windows; what is drawn over
    // the world (speech and names over it, system lines, damage numbers, weather, effects, the
    // pointer arrow, the input line); and the game area itself with its edge strips. A window
    // therefore always stands in front of the world's texts and weather, and a click on it
    // never lands on a text behind it.
    enum class Layer : int32_t { Windows = 0, OverWorld = 1, Ground = 2 };
    static Layer LayerOf(CGump* gump);

    // Links the gump first among the parent's children, or at the front of its layer of the
    // top-level list. The flag is kept for the callers' sake and has no effect.
    static void AddGump(CGump* gump, CGump* parent, int32_t flag);
    // Moves a top-level gump to lie right behind another top-level gump of the same layer
    // (nothing otherwise).
    static void MoveBehind(CGump* gump, CGump* other);

    static CGump* OpenGump(CObj* owner, int32_t id, CGump* parent, bool asContainer, bool wantStatusBar);

    static CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude, bool passBarks);
    static CGump* FindObjectGump(CObj* obj, bool wantPaperdoll, bool wantShop, CGump* first, bool wantStatusBar);
    // Automation: the rearmost top-level gump whose name tag equals `name` (ASCII case ignored).
    static CGump* FindGumpByName(const char* name);

    static void SetFocus(CGump* gump);
    static void KillFocus();
    static CGump* GetFocusGump();

    // While set, only the modal gump takes the mouse (message boxes set it).
    static void SetModalGump(CGump* gump);
    static CGump* GetModalGump();

    // `mouseonGump` and `helpTextGump`.
    static CGump* GetMouseonGump();
    static void SetMouseonGump(CGump* gump);
    static CGump* GetHelpTextGump();
    static void SetHelpTextGump(CGump* gump);

    static CGump* GetFrontGump();
    static CGump* GetBackGump();

    // Per GUI tick.
    static void Update();
    // Every top-level window that has not been drawn yet is moved, where needed, to where its
    // title and close box can be reached: inside the window client area and not under the menu
    // bar. Windows open at places their classes choose (or the desktop layout stored), and some
    // of those lie under the bar or past the edge of a smaller screen; the check runs once per
    // window, so a window the user moves later stays where it is put.
    static void PlaceNewWindows();
    // The move PlaceNewWindows makes for one window (the screen size and the menu bar's
    // rectangle given; an empty bar rectangle when there is none).
    static void KeepWithinReach(CGump* g, int32_t screenWidth, int32_t screenHeight, const ScreenRect& bar);
    static void UpdateBarks();
    static void RepositionBarks();

    static void CloseClosableGumps();
    static void CloseGumpsOnDeath();
    static void CloseItemGumps();
    static void CloseAllGumps();
    static void CloseGenericGump(int32_t gumpId, int32_t button);

    // Each frame, after the world was composed: save what lies under every gump, draw the gumps
    // back to front, present (end of frame), then put the saved pixels back so the back buffer
    // holds the clean world image again.
    static void DrawAllGumps(const ScreenRect& rect, bool endOfFrame);
    static void EndFrame(const ScreenRect& rect);
    // The end of a frame: EndFrame, then the saved pixels go back (last saved first).
    static void FinishFrame(const ScreenRect& rect);
    // Save records kept since the last restore (tests).
    static int32_t GetSaveRecordCount();

    // Opens a message box (CWaitingGump, gump_simple.h) as the modal gump at the front of the
    // top-level list; its button and Enter close it. The text is 8-bit or UTF-16.
    static CGump* MessageBox(const char* text, CGump* owner, bool large, bool closeDisconnects, bool innerFrame);
    static CGump* MessageBox(const char16_t* text, CGump* owner, bool large, bool closeDisconnects, bool innerFrame);

    // The back buffer is made again for the window's size (the display's requested size), and
    // the game area is moved back inside the window when the window became smaller.
    static void CreateGumpDC();

    // The GM chat window: brought to the front when open; opened (with the join line) only
    // while the GM chat socket is connected. Null when nothing is open.
    static CGump* OpenGMChatGump();

    // Next container window position while `OffsetGumps` is on (tests).
    static void GetCascadePosition(int32_t& x, int32_t& y);

    // Called by the gump destructor: clears every reference the manager keeps to the gump
    // and unlinks it from the top-level list ends.
    static void ForgetGump(CGump* gump);
    static void UnlinkTopLevel(CGump* gump);

private:
    // Links an unlinked gump into the top-level list right before `next` (null: at the back).
    static void LinkTopLevelBefore(CGump* gump, CGump* next);
};

// While a window deletes its children, and while the application closes, a window losing the
// focus commits nothing.
class ChildTeardown {
public:
    ChildTeardown();
    ~ChildTeardown();
    ChildTeardown(const ChildTeardown&) = delete;
    ChildTeardown& operator=(const ChildTeardown&) = delete;
};
bool FocusCommitsSuppressed();

// Gump texts by number (`GumpTextNumber`); null when there is none.
const CWideString* GetGumpText(int32_t number);

// Container graphic to container gump art, and the item area of a container gump art.
int32_t GetContainerGumpId(uint16_t graphic);
void GetContainerItemArea(int32_t gumpArtId, ScreenRect& out);

// Whether a left click may land on a speech gump.
bool IsBarkClickable(CGump* bark);
// The open window that shows where an item is held: the paperdoll of the mobile that wears
// it, or the window of the container it lies in; null for anything else (an item in the
// world, a mobile) and while that window is closed.
CGump* FindParentGumpOfItem(CObj* item);
