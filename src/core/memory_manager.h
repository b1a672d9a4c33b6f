// MemoryManager: a thin front to the C heap for pixel blocks, frame tables and other raw
// buffers, and the checker of the validity word that live gumps and draw items carry.
#pragma once
#include <cstdint>

class MemoryManager {
public:
    // Live objects whose pointers are checked before use keep this in their validity field.
    static constexpr uint32_t VALID_OBJECT_BIT_PATTERN = 0xfeedbeef;

    // Overwrites an object's validity word from its destructor. The store goes through a
    // volatile pointer: an optimiser may otherwise drop it as a dead store to an object whose
    // lifetime is ending, and a stale pointer would still read as valid.
    static void ClearValidityWord(uint32_t& word) { *static_cast<volatile uint32_t*>(&word) = 0; }
    // The heap's fill of freed memory, as a pointer value read from a freed block.
    static constexpr uintptr_t FREED_POINTER_PATTERN = 0xdddddddd;

    static void start();
    static void shutdown();
    static bool isStarted();

    // A block of `size` bytes (not cleared), from malloc. A size <= 0 is reported and still
    // asked for; an exhausted heap is fatal. `tag` names the owner.
    static void* GetMem(int32_t size, const char* tag);
    // GetMem's block with every byte zero. A large block comes zeroed from the system, so only
    // the pages later written are touched.
    static void* GetZeroedMem(int32_t size, const char* tag);
    // Releases a block; null and the freed-memory pattern are ignored.
    static void FreeMem(void* pointer, const char* tag);

    // True when the pointer is neither null nor the freed-memory pattern and the validity
    // code read from the object is VALID_OBJECT_BIT_PATTERN; each failing check warns with
    // the caller's file and line. For a null pointer callers pass the pattern as the code.
    static bool validateRawPointer(const void* pointer, uint32_t validationCode, const char* file, int line);
};
