/*
 * Loads a whole file into memory with one read, sized by the file manager's record of the open
 * file.
 */
#include "world/world_files.h"

#include "core/file_manager.h"

std::optional<std::vector<uint8_t>> ReadWorldFile(const char* name) {
    FILE* file = FileManager::open(name, "rb");
    if (!file) return std::nullopt;
    const OpenFileRecord* row = FileManager::findOpenFile(file);
    const int32_t size = row ? row->size : 0;
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    bool ok = true;
    // Read as one element of the full size, so a partial read fails the call.
    if (!bytes.empty()) ok = FileManager::read(bytes.data(), bytes.size(), 1, file) == 1;
    FileManager::close(file);
    if (!ok) return std::nullopt;
    return bytes;
}
