/*
 * Passes requests about the main window to the platform layer or the installed host, and keeps the
 * stored resize setting and the live window in step.
 */
#include "core/main_window_ops.h"

#include "core/config.h"

void RequestScreenModeToggle() { CurrentMainWindowHost().ToggleScreenMode(); }

void SetMainWindowRect(int x, int y, int width, int height) {
    qxp::SetWindowPosition(x, y);
    qxp::SetClientSize(width, height);
}

void GetMainWindowPos(int& x, int& y) { qxp::WindowPosition(x, y); }

int32_t GameCursorForType(int32_t type) {
    if ((type >= 1 && type <= 8) || (type >= 31 && type <= 38)) return 0;
    return 17;
}

void ResetGameCursor(int32_t type) { CurrentMainWindowHost().SetCursor(GameCursorForType(type)); }

bool WindowResizeAllowed() { return Config().allowWindowResize != 0; }

void SetWindowResizeAllowed(bool allowed) {
    Config().allowWindowResize = allowed ? 1 : 0;
    // The setting is stored before this test, so a call made before the window exists still counts
    // for WindowResizeAllowed.
    if (!qxp::WindowExists()) return;
    qxp::SetResizing(allowed ? qxp::Resizing::Resizable : qxp::Resizing::Fixed);
    const qxp::WindowSize layout = CurrentMainWindowHost().LayoutScreenSize();
    qxp::SetMinimumClientSize(allowed ? layout.width : 0, allowed ? layout.height : 0);
}
