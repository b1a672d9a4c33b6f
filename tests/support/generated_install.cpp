#include "support/generated_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "mkdata/mkdata_writers.h"
#include "mkdata/video_writers.h"

namespace qxtest {

namespace {

// Reads and writes a whole buffer, retrying short transfers.
bool CopyRange(int from, int to, off_t begin, off_t end, std::vector<char>& buffer) {
    while (begin < end) {
        const size_t want = static_cast<size_t>(std::min<off_t>(end - begin, static_cast<off_t>(buffer.size())));
        const ssize_t got = pread(from, buffer.data(), want, begin);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = pwrite(to, buffer.data() + done, static_cast<size_t>(got - done), begin + done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
        begin += got;
    }
    return true;
}

// Copies one file. The facet files are mostly holes (about 100 MB that take 20 MB of disk):
// only their data is copied and the length is set, so each copy stays as small as the written
// one.
bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, std::vector<char>& buffer) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = false;
    struct stat st {};
    if (fstat(in, &st) == 0) {
        ok = true;
        off_t at = 0;
        while (ok && at < st.st_size) {
            off_t data = lseek(in, at, SEEK_DATA);
            if (data < 0) break;  // only a hole is left (ENXIO)
            off_t hole = lseek(in, data, SEEK_HOLE);
            if (hole < 0) hole = st.st_size;
            ok = CopyRange(in, out, data, hole, buffer);
            at = hole;
        }
        if (ok) ok = ftruncate(out, st.st_size) == 0;
    }
    if (close(out) != 0) ok = false;
    close(in);
    return ok;
}

bool CopyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    if (ec) return false;
    std::vector<char> buffer(1 << 20);
    for (auto it = std::filesystem::recursive_directory_iterator(from, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::filesystem::path target = to / std::filesystem::relative(it->path(), from, ec);
        if (ec) return false;
        if (it->is_directory(ec)) {
            std::filesystem::create_directories(target, ec);
        } else if (!CopyFile(it->path(), target, buffer)) {
            return false;
        }
        if (ec) return false;
    }
    return !ec;
}

}  // namespace

std::string GeneratedInstallTemplate() {
#ifdef QX_GENERATED_INSTALL_DIR
    const std::string folder = QX_GENERATED_INSTALL_DIR;
    // The build writes the stamp after the folder is complete.
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec) && std::filesystem::is_regular_file(folder + ".stamp", ec))
        return folder;
#endif
    return std::string();
}

bool WriteGeneratedInstall(const std::string& folder) {
    const std::string from = GeneratedInstallTemplate();
    if (from.empty()) return mkdata::WriteInstall(folder);
    if (!CopyTree(from, folder)) return false;
    // The videos are the one family the build leaves out; this writes them unless the switch
    // is off (they are encoded once per process).
    return mkdata::WriteVideos(folder);
}

}  // namespace qxtest
