/*
 * Passes the news that an object is going to the current ObjectHandlesForget.
 */
#include "world/object_handles.h"

void ForgetObjectHandles(const void* object) { ObjectHandlesForget::Current().Forget(object); }
