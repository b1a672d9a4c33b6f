#include "core/settings_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "core/file_manager.h"
#include "core/qx_report.h"
#include "platform/files.h"

namespace settings_io {

namespace {

// The whole file at `path`, as big as it was when it was opened. Read without a stream or a
// row in the file manager's table: the file is read once, whole, and closed again at once.
ReadResult ReadWhole(const std::string& path, const std::string& relative, std::vector<uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    const size_t size = st.st_size <= 0 ? 0 : static_cast<size_t>(st.st_size > INT32_MAX ? INT32_MAX : st.st_size);
    out.resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != size) {
        // Part of a file is not the file: a writer working from it would drop the rest.
        QXReport::warning("settings_io::LoadFile: '%s' gave %zu of its %zu bytes.\n", relative.c_str(), got, size);
        out.clear();
        return ReadResult::Unreadable;
    }
    return ReadResult::Read;
}

}  // namespace

ReadResult LoadFile(const std::string& relative, std::vector<uint8_t>& out, std::string& foundAt,
                    qxp::FolderListings& listings) {
    out.clear();
    // Settings files are the user's own: one that is absent (a character's first play, no
    // word list saved yet) is normal, so it is looked for without a report and the caller
    // says what it does instead.
    if (!FileManager::find(relative.c_str(), foundAt, listings)) return ReadResult::Absent;
    return ReadWhole(foundAt, relative, out);
}

ReadResult LoadFile(const std::string& relative, std::vector<uint8_t>& out) {
    qxp::FolderListings own;
    qxp::FolderListings* shared = FileManager::scopedListings();
    std::string foundAt;
    return LoadFile(relative, out, foundAt, shared ? *shared : own);
}

bool Load(const std::string& relative, std::vector<uint8_t>& out) {
    return LoadFile(relative, out) == ReadResult::Read;
}

bool Exists(const std::string& relative) {
    // One listing of a folder serves every search path that passes through it.
    qxp::FolderListings own;
    qxp::FolderListings* shared = FileManager::scopedListings();
    qxp::FolderListings& listings = shared ? *shared : own;
    for (int i = 0; i < FileManager::getNumSearchPaths(); ++i) {
        if (qxp::FileExists(std::string(FileManager::getSearchPath(i)) + relative, listings)) return true;
    }
    return false;
}

std::string WritePath(const std::string& relative) {
    // One listing of a folder serves every search path that passes through it, and the
    // folder a new file is made in.
    qxp::FolderListings own;
    qxp::FolderListings* shared = FileManager::scopedListings();
    return WritePath(relative, shared ? *shared : own);
}

std::string WritePath(const std::string& relative, qxp::FolderListings& listings) {
    const std::string rel = qxp::NormalizeSeparators(relative);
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
    qxp::FolderListings own;
    qxp::FolderListings* shared = FileManager::scopedListings();
    return FolderOfExists(relative, shared ? *shared : own);
}

bool FolderOfExists(const std::string& relative, qxp::FolderListings& listings) {
    std::string full = WritePath(relative, listings);
    size_t slash = full.rfind('/');
    return slash == std::string::npos || qxp::FolderExists(full.substr(0, slash));
}

bool WriteAtomic(const std::string& relative, const void* data, size_t size, FileAccess access) {
    return WriteAtomicAt(WritePath(relative), relative, data, size, access);
}

bool WriteAtomicAt(const std::string& path, const std::string& relative, const void* data, size_t size,
                   FileAccess access, LookedJustNow looked) {
    const std::string aside = path + ".qxnew";
    mode_t mode = 0644;
    struct stat st;
    if (looked != LookedJustNow::Absent && ::stat(path.c_str(), &st) == 0) {
        // Whatever the caller holds was not read from this file, so writing it would lose
        // the file's own content: it stays as it is until the user can read it again.
        if (looked != LookedJustNow::ReadWhole) {
            const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (probe < 0) {
                QXReport::error("settings_io::WriteAtomic: '%s' cannot be read; it is left as it is.\n",
                                relative.c_str());
                return false;
            }
            ::close(probe);
        }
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
    // Written, the folder holds the file's name and nothing else new: looks sharing listings
    // need not read it again. Anything else may have left the file aside behind.
    if (ok)
        FileManager::noteFileMade(path);
    else
        qxp::NoteFolderChange();
    return ok;
}

}  // namespace settings_io
