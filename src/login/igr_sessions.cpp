#include "login/igr_sessions.h"

#include "platform/sync.h"

namespace {
// The session list's mutex; it lives as long as the process.
qxp::CriticalSection* gListMutex = nullptr;
}  // namespace

void CreateIGRMutex() {
    static qxp::CriticalSection section;
    gListMutex = &section;
}

void StopAllIGRSessions() {
    if (!gListMutex) return;
    qxp::CriticalSectionLock lock(*gListMutex);
    // FIXME: no session runs yet.
}
