// Reads a whole data file found through the file manager's search paths, for the graphics
// start-up steps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qxgfx {

// True when the file was found and read (an empty file counts as missing); `path`
// receives the name that was tried.
bool ReadInstallFile(const char* name, std::vector<uint8_t>* bytes, std::string* path);

}  // namespace qxgfx
