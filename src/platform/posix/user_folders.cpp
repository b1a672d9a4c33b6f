#include "platform/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace qxp {

namespace {

// Makes every missing folder of `path` (an absolute path); the parents with the usual
// permissions, the last one owner-only.
bool MakePrivateFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // A folder that was already there must be ours and closed to others: the report file in
    // it must not be one another user placed or can read.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

std::string UserStateFolder() {
    std::string folder;
    // Relative values are ignored, as the base-directory convention asks.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/') {
        folder = std::string(xdg) + "/qx";
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        folder = std::string(home) + "/.local/state/qx";
    } else {
        return {};
    }
    return MakePrivateFolders(folder) ? folder : std::string();
}

std::string UserDataFolder() {
    // Relative values are ignored, as the base-directory convention asks.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/qx";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.local/share/qx";
    return {};
}

std::string ProgramLibraryFolder() {
    const std::string bin = ExecutableFolder();
    if (bin.empty()) return {};
    return bin + "../lib/qx/";
}

}  // namespace qxp
