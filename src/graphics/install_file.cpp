/*
 * Copies a file loaded by the file manager into the caller's vector, which stays unchanged on
 * failure.
 */
#include "graphics/install_file.h"

#include <memory>

#include "core/file_manager.h"

namespace qxgfx {

bool ReadInstallFile(const char* name, std::vector<uint8_t>* bytes, std::string* path) {
    if (path) *path = name;
    uint8_t* buffer = nullptr;
    int32_t size = FileManager::load(name, &buffer);
    // Takes ownership before the size check, so the early return frees the buffer too.
    std::unique_ptr<uint8_t[]> owned(buffer);
    if (size <= 0 || !buffer) return false;
    bytes->assign(buffer, buffer + size);
    return true;
}

}  // namespace qxgfx
