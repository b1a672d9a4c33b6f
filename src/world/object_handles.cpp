#include "world/object_handles.h"

namespace {
ObjectHandlesForget g_nobody;
ObjectHandlesForget* g_forget = &g_nobody;
}  // namespace

void ObjectHandlesForget::Install(ObjectHandlesForget& holder) { g_forget = &holder; }
void ObjectHandlesForget::Uninstall() { g_forget = &g_nobody; }
bool ObjectHandlesForget::Installed() { return g_forget != &g_nobody; }

void ForgetObjectHandles(const void* object) { g_forget->Forget(object); }
