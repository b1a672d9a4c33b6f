// Handles: the 32-bit names by which the automation server refers to client objects (world
// objects, gumps, gump elements, macro records, memory blocks, the main window). A handle is
// never an address: it is an entry of this registry with a kind and a generation, so a handle
// of a deleted object, or one used as another kind, resolves to null.
//
// Every class whose objects are handed out leaves the registry in its destructor
// (HiveHandles::Forget(this)). Main thread only.
//
// Handle layout: bits 0-19 the slot, bits 20-23 the kind, bits 24-31 the slot's generation.
#pragma once
#include <cstdint>

enum class HiveHandleKind : uint8_t { Object = 1, Gump, Element, Macro, Action, Block, Window, HtmlBox, Text };

namespace HiveHandles {
// The handle of an object, given one the first time; 0 for null (or when the registry is full).
// The same object and kind give the same handle for as long as the object stays registered.
// Register an object through the pointer type that its class's destructor forgets (CObj*,
// CGump*, GenericGumpElement*), so that the addresses agree; an HTMLBox is a gump, so its
// HtmlBox handle is registered through its CGump* as well.
uint32_t Of(const void* object, HiveHandleKind kind);
// The object of a handle; null when 0, stale, or of another kind.
void* Resolve(uint32_t handle, HiveHandleKind kind);
template <class T>
T* As(uint32_t handle, HiveHandleKind kind) {
    return static_cast<T*>(Resolve(handle, kind));
}
// Every handle of the object becomes stale (all kinds). Cheap when it has none.
void Forget(const void* object);
// Forgets everything (tests).
void Reset();
// The number of live handles (tests).
uint32_t Count();
}  // namespace HiveHandles
