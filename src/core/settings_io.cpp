#include "core/settings_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/file_manager.h"
#include "core/qx_report.h"
#include "platform/files.h"

namespace settings_io {

ReadResult LoadFile(const std::string& relative, std::vector<uint8_t>& out) {
    out.clear();
    // Settings files are the user's own: one that is absent (a character's first play, no
    // word list saved yet) is normal, so it is looked for without a report and the caller
    // says what it does instead.
    if (!FileManager::exists(relative.c_str())) return ReadResult::Absent;
    FILE* f = FileManager::open(relative.c_str(), "rb");
    if (!f) return ReadResult::Unreadable;
    // Exactly the size the file had when it was opened: asking for more is a short read,
    // which FileManager::read reports.
    // Read straight into `out` in one read: a stream buffer would cost a look at the file's
    // size and a block of memory of its own, for a file read once, whole.
    std::setvbuf(f, nullptr, _IONBF, 0);
    const OpenFileRecord* row = FileManager::findOpenFile(f);
    const size_t size = row ? static_cast<size_t>(row->size) : 0;
    out.resize(size);
    const size_t got = size > 0 ? FileManager::read(out.data(), 1, size, f) : 0;
    FileManager::close(f);
    if (got != size) {
        // Part of a file is not the file: a writer working from it would drop the rest.
        out.clear();
        return ReadResult::Unreadable;
    }
    return ReadResult::Read;
}

bool Load(const std::string& relative, std::vector<uint8_t>& out) {
    return LoadFile(relative, out) == ReadResult::Read;
}

bool Exists(const std::string& relative) {
    // One listing of a folder serves every search path that passes through it.
    qxp::FolderListings listings;
    for (int i = 0; i < FileManager::getNumSearchPaths(); ++i) {
        if (qxp::FileExists(std::string(FileManager::getSearchPath(i)) + relative, listings)) return true;
    }
    return false;
}

std::string WritePath(const std::string& relative) {
    const std::string rel = qxp::NormalizeSeparators(relative);
    // One listing of a folder serves every search path that passes through it, and the
    // folder a new file is made in.
    qxp::FolderListings listings;
    for (int i = 0; i < FileManager::getNumSearchPaths(); ++i) {
        std::string resolved;
        std::string candidate = std::string(FileManager::getSearchPath(i)) + rel;
        if (qxp::FindFile(candidate, resolved, listings)) return resolved;
    }
    std::string full = qxp::JoinPath(FileManager::getHDPath(), rel);
    size_t slash = full.rfind('/');
    if (slash == std::string::npos) return full;
    std::string folder;
    if (qxp::ResolveCaseBlind(full.substr(0, slash), folder, listings)) return folder + full.substr(slash);
    return full;
}

bool FolderOfExists(const std::string& relative) {
    std::string full = WritePath(relative);
    size_t slash = full.rfind('/');
    return slash == std::string::npos || qxp::FolderExists(full.substr(0, slash));
}

bool WriteAtomic(const std::string& relative, const void* data, size_t size, FileAccess access) {
    const std::string path = WritePath(relative);
    const std::string aside = path + ".qxnew";
    mode_t mode = 0644;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        // Whatever the caller holds was not read from this file, so writing it would lose
        // the file's own content: it stays as it is until the user can read it again.
        const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (probe < 0) {
            QXReport::error("settings_io::WriteAtomic: '%s' cannot be read; it is left as it is.\n", relative.c_str());
            return false;
        }
        ::close(probe);
        mode = st.st_mode & 0777;
    }
    if (access == FileAccess::OwnerOnly) mode = 0600;

    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;  // the process umask must not widen or narrow it
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(aside.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(aside.c_str());
    return ok;
}

}  // namespace settings_io
