// The one main window: its creation, its window procedure (sizing rules, commands, keys,
// characters, mouse buttons), the clipboard paste, the 25 ms mouse timer that moves the
// software cursor between frames, and the small operations other parts call on the window.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/main_window_ops.h"
#include "platform/events.h"
#include "platform/sync.h"
#include "platform/window.h"

inline constexpr const char* kMainWindowTitle = "Tessaly";

// The command table (WM_COMMAND, low word of the word parameter).
enum MainWindowCommand : int32_t {
    kCmdExit = 40001,
    kCmdOptions = 40004,
    kCmdToggleScreenMode = 40043,
    kCmdToggleMusic = 40073,
    kCmdToggleSound = 40074,
    kCmdToggleScreenModeKey = 40089,
    kCmdUndoKey = 40114,  // Control+Z: no handler
    kCmdToggleWar = 40115,
    kCmdOpenSpellbook = 40116,
    kCmdAltZKey = 40117,  // Alt+Z: no handler
    kCmdOpenRadar = 40120,
    kCmdToggleObscenityFilter = 40124,
    kCmdOptionsMenu = 40125,
    kCmdHelpRequest = 40140,
    kCmdToggleFootsteps = 40143,
};

// Creates and shows the main window (client 640 by 480, or the desktop when smaller).
// False when no window could be made.
bool CreateMainWindow();

// The window procedure.
void MainWindowProc(const qxp::Message& msg);

// Turns a key-down message bound in the accelerator table into its command (handled at
// once). True when it did; the key message itself is dispatched as well.
bool TranslateAccelerator(const qxp::Message& msg);

// Runs one command of the command table; false for an id without a handler.
bool HandleMainWindowCommand(int32_t id);

// "Tessaly - <text>", or "Tessaly" alone for a null text.
void SetMainWindowTitle(const char* text);
// The title made from the account name and the account holder's last name: both set gives
// "Tessaly - <account> <last name>", else "Tessaly".
std::string MainWindowTitleFor(std::string_view account, std::string_view lastName);

// A message box with an OK button; with exitAfter set the process then ends with code 1.
void ShowMessageBox(const char* text, const char* caption, int exitAfter);

// Feeds the clipboard's text, as 8-bit characters, into DispatchCharCode.
void PasteClipboardText();
// The single entry for character input and key codes (see key_routing.h).
void DispatchCharCode(int32_t code);

// The 25 ms mouse timer: started on WM_CREATE when the MouseThread option is on, killed
// inside the display lock at shutdown.
bool StartMouseTimer();
void KillMouseTimer();
bool MouseTimerRunning();
// The timer routine: moves the software cursor between frames when the mouse moved or the
// cursor changed. It only tries the sound busy flag and never re-enters itself.
void MouseTimerProc(uint32_t timerId, uint32_t userValue);
uint32_t CurrentMouseTimerId();
// Calls that got past the busy flag and the id check (tests).
uint64_t MouseTimerWorkCount();

// The display lock, the mouse manager's: presentation, screen-mode switches, the timer's
// cursor drawing and killing the timer.
qxp::CriticalSection& MainDisplayLock();

// Set once the window has been destroyed; work during shutdown tests it.
bool IsMainWindowClosing();

// The window-size rules. The back buffer follows the client area when resizing is allowed
// (raised to the layout size, rounded up to a multiple of 4; the game-area offset kept at or
// above 0); otherwise it is the layout size with the game area at (0, 0).
struct BackBufferLayout {
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
    bool operator==(const BackBufferLayout&) const = default;
};
BackBufferLayout SizeBackBufferToClient(int clientWidth, int clientHeight, bool allowResize, int layoutWidth,
                                        int layoutHeight, int offsetX, int offsetY);
// The client size the window may take for a requested one: with resizing allowed at least
// the layout size, rounded up to a multiple of 4 and capped at the desktop; otherwise the
// layout size.
qxp::WindowSize ClampClientSize(int width, int height, bool allowResize, int layoutWidth, int layoutHeight,
                                qxp::WindowSize desktop);
// The start-up rule: resizing is switched off on a 640 by 480 screen, and on an 800 by 600
// screen when GamePlayWindowSize reads "800x600".
bool WindowResizeAllowedOnScreen(bool allow, int screenWidth, int screenHeight, std::string_view gamePlayWindowSize);
// Whether the system cursor should show: hidden while the window has the keyboard focus and
// the display is full screen or the point lies on the game screen.
bool SystemCursorWanted(bool hasFocus, bool fullScreen, int x, int y, int screenWidth, int screenHeight);

// The back buffer size and game-area offset that the last WM_SIZE chose.
BackBufferLayout MainWindowBackBuffer();
// The layout screen size (640 by 480 or 800 by 600).
qxp::WindowSize LayoutScreenSize();
// The system-cursor-shown flag: the window hides it once the software cursor takes over.
void HideSystemCursorOnce();
bool SystemCursorShown();

// Installs the window's answers to the lower floors (the pointer, the screen-mode toggle,
// the layout size); start-up runs it before anything is shown.
void InstallClientMainWindowHost();

// Everything back to the state before the window was made (tests).
void ResetMainWindowForTests();
