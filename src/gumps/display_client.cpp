/*
 * Plugs the mouse manager into the two hooks the display module offers: one object hands over its
 * lock, the other forwards cursor drawing and erasing. Both objects have static lifetime, so the
 * references passed to Install outlast the installation.
 */
#include "gumps/display_client.h"

#include "graphics/display.h"
#include "gumps/mouse_manager.h"

namespace {

// The lock the mouse manager's timer thread draws the cursor on the screen under.
class ClientDisplayLock final : public DisplayLock {
public:
    qxp::CriticalSection& Section() override { return MouseManager::DisplayLock(); }
};

class ClientSoftwareCursor final : public SoftwareCursor {
public:
    void DrawCursor() override { MouseManager::DrawCursor(); }
    void EraseCursor() override { MouseManager::EraseCursor(); }
};

ClientDisplayLock g_displayLock;
ClientSoftwareCursor g_softwareCursor;

}  // namespace

void InstallClientDisplayLockAndCursor() {
    DisplayLock::Install(g_displayLock);
    SoftwareCursor::Install(g_softwareCursor);
}

// Undoes the installation in reverse order, so the cursor hook goes while the mouse manager's lock
// is still installed.
void UninstallClientDisplayLockAndCursor() {
    SoftwareCursor::Uninstall();
    DisplayLock::Uninstall();
}
