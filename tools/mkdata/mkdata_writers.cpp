#include "mkdata/mkdata_writers.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {

bool WriteInstall(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "mkdata: cannot create '%s': %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    // Each data-file writer is called here in a fixed order as it is added.
    return true;
}

}  // namespace mkdata
