/*
 * Holds the pointer behind CurrentSession; it starts at a default SessionView and returns there on
 * Uninstall, so it is never null.
 */
#include "core/session_view.h"

namespace {

SessionView g_freshSession;
SessionView* g_session = &g_freshSession;

}  // namespace

void SessionView::Install(SessionView& view) { g_session = &view; }
void SessionView::Uninstall() { g_session = &g_freshSession; }
bool SessionView::Installed() { return g_session != &g_freshSession; }

SessionView& CurrentSession() { return *g_session; }
