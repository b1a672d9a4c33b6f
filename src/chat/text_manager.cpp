/*
 * Keeps the text manager's started flag in step with the running-manager marks, and moves the
 * window between full screen and windowed mode.
 */
#include "chat/text_manager.h"

#include "core/main_window.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "graphics/dirty_rects.h"
#include "graphics/display.h"
#include "platform/window.h"

namespace {
bool gStarted = false;
}  // namespace

void TextManager::startup() {
    QXReport::print("TextManager::startup(): begin.\n");
    if (gStarted) return;
    gStarted = true;
    RunningManagers::Mark("TextManager");
}

void TextManager::shutdown() {
    if (!gStarted) return;
    gStarted = false;
    RunningManagers::Unmark("TextManager");
}

bool TextManager::isStarted() { return gStarted; }

void TextManager::CloseJournalFile() {
    // FIXME: no journal file is written yet.
}

void SetFullScreen(bool on) {
    const bool fullScreen = qxp::CurrentScreenMode() == qxp::ScreenMode::FullScreen;
    // What follows is a toggle, not a set, so asking for it when the mode already matches would
    // switch to the wrong one.
    if (on == fullScreen) return;
    RequestScreenModeToggle();
    SetGameAreaOffset(0, 0);
    InvalidateScreen();
}

void LeaveFullScreen() { SetFullScreen(false); }
