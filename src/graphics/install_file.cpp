#include "graphics/install_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qxgfx {

// FIXME: read through FileManager (search paths, open-file table) once it is available;
// until then the install folder is $QX_INSTALL or the working folder.
bool ReadInstallFile(const char* name, std::vector<uint8_t>* bytes, std::string* path) {
    const char* root = std::getenv("QX_INSTALL");
    std::string full = root && *root ? std::string(root) + "/" + name : std::string(name);
    if (path) *path = full;
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace qxgfx
