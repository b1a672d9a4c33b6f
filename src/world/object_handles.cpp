#include "world/object_handles.h"

namespace {
ObjectHandlesForget g_forget = nullptr;
}  // namespace

void SetObjectHandlesForget(ObjectHandlesForget forget) { g_forget = forget; }
bool ObjectHandlesForgetInstalled() { return g_forget != nullptr; }

void ForgetObjectHandles(const void* object) {
    if (g_forget != nullptr) g_forget(object);
}
