/*
 * Wraps malloc, calloc and free with size checks and reporting, and tests object pointers before
 * use. The started flag in g_memory only keeps start and shutdown from running twice; the
 * allocation calls do not look at it and work in either state. A block from GetMem or GetZeroedMem
 * goes back through FreeMem, which hands it to free.
 */
#include "core/memory_manager.h"

#include <cstdlib>

#include "core/qx_report.h"
#include "core/running_managers.h"

namespace {

struct MemoryState {
    bool started = false;
    int32_t counter = 0;
};

MemoryState g_memory;

bool IsFreedPattern(const void* pointer) {
    return reinterpret_cast<uintptr_t>(pointer) == MemoryManager::FREED_POINTER_PATTERN;
}

}  // namespace

void MemoryManager::start() {
    QXReport::print("MemoryManager::start\n");
    if (g_memory.started) return;
    g_memory.started = true;
    QXReport::print("MemoryManager::started\n");
    RunningManagers::Mark("MemoryManager");
}

void MemoryManager::shutdown() {
    QXReport::print("MemoryManager::shutdown: stopping...\n");
    if (!g_memory.started) return;
    QXReport::print("MemoryManager::report:\n");
    QXReport::print(" MemoryManager__OVERLOAD_GLOBAL_NEW_AND_DELETE not defined. nothing to report.\n");
    // Resetting the whole state clears the started flag, so a later start runs in full again.
    g_memory = MemoryState();
    QXReport::print("MemoryManager::stopped.\n");
    RunningManagers::Unmark("MemoryManager");
}

bool MemoryManager::isStarted() { return g_memory.started; }

void* MemoryManager::GetMem(int32_t size, const char* tag) {
    (void)tag;
    if (size <= 0) QXReport::error("MemoryManager::GetMem: size <= 0\n");
    // A negative size is asked for as an empty block: passed on as it is it would become
    // a huge unsigned request.
    void* m = std::malloc(size > 0 ? static_cast<size_t>(size) : 0);
    // malloc(0) may return null by the C standard, so null counts as an exhausted heap only when
    // bytes were really asked for.
    if (!m && size > 0) QXReport::fatal("MemoryManager::GetMem: m == 0\n");
    return m;
}

void* MemoryManager::GetZeroedMem(int32_t size, const char* tag) {
    (void)tag;
    if (size <= 0) QXReport::error("MemoryManager::GetZeroedMem: size <= 0\n");
    void* m = std::calloc(size > 0 ? static_cast<size_t>(size) : 0, 1);
    if (!m && size > 0) QXReport::fatal("MemoryManager::GetZeroedMem: m == 0\n");
    return m;
}

void MemoryManager::FreeMem(void* pointer, const char* tag) {
    (void)tag;
    if (!pointer || IsFreedPattern(pointer)) return;
    std::free(pointer);
}

bool MemoryManager::validateRawPointer(const void* pointer, uint32_t validationCode, const char* file, int line) {
    // The name is printed with %s in the warnings below, so null becomes an empty string first.
    if (!file) file = "";
    if (!pointer) {
        QXReport::warning("MemoryManager::validateRawPointer: p == 0, from file '%s', line '%d'\n", file, line);
        return false;
    }
    if (IsFreedPattern(pointer)) {
        QXReport::warning("MemoryManager::validateRawPointer: p == 0xdddddddd, from file '%s', line '%d'\n", file,
                          line);
        return false;
    }
    // Only the code the caller passed in is compared; the object itself is not read here.
    if (validationCode != VALID_OBJECT_BIT_PATTERN) {
        QXReport::warning(
            "MemoryManager::validateRawPointer: validation_code != MemoryManager::VALID_OBJECT_BIT_PATTERN, from "
            "file '%s', line '%d'\n",
            file, line);
        return false;
    }
    return true;
}
