// FIXME: stand-ins for services of parts not built yet; see pending_objmgr_services.h.
#include "world/pending_objmgr_services.h"

#include "net/client_builders.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace pendingobj {

namespace {
Services g_services;
}

Services& Get() { return g_services; }
void Reset() { g_services = Services{}; }

void ClearGameAreaHighlight() { ++g_services.highlightClears; }
void DeleteGumpsOf(CObj*) { ++g_services.openGumpsDeleted; }

void StartTextTarget(const char* command, int32_t type, uint32_t serial) {
    g_services.textTargetCommand = command ? command : "";
    g_services.textTargetType = type;
    g_services.textTargetSerial = serial;
}


}  // namespace pendingobj
