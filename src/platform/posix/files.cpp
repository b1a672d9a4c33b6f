#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

namespace qxp {

namespace {

bool IsDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.empty() ? "." : p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// Finds an entry of `folder` whose name equals `name` ignoring case; prefers the exact
// spelling; the first in name order otherwise so the result does not depend on the
// order the disk lists entries in. `exactMissing`: the caller already knows the exact
// spelling is not there.
bool FindEntryCaseBlind(const std::string& folder, const std::string& name, std::string& found,
                        bool exactMissing = false) {
    if (!exactMissing) {
        std::string exact = folder.empty() ? name : folder + "/" + name;
        if (folder == "/") exact = "/" + name;
        if (Exists(exact)) {
            found = name;
            return true;
        }
    }
    // The entries are read into a block on the stack: a directory stream allocates a 32 KiB
    // buffer for every look, and a settings file a character does not have yet is looked for
    // in its folder at every world entry.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(dirent64) char block[8192];
    bool any = false;
    for (;;) {
        const ssize_t n = ::getdents64(fd, block, sizeof block);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(block + at);
            at += e->d_reclen;
            if (::strcasecmp(e->d_name, name.c_str()) != 0) continue;
            if (!any || found > e->d_name) found = e->d_name;
            any = true;
        }
    }
    ::close(fd);
    return any;
}

bool IsReadMode(const char* mode) { return mode && mode[0] == 'r'; }

}  // namespace

std::string NormalizeSeparators(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string JoinPath(const std::string& folder, const std::string& relative) {
    std::string rel = NormalizeSeparators(relative);
    if (folder.empty()) return rel;
    std::string out = NormalizeSeparators(folder);
    if (out.back() != '/') out += '/';
    return out + rel;
}

namespace {

// ResolveCaseBlind for a normalised path known to be missing as spelled.
bool ResolveMissingCaseBlind(const std::string& p, std::string& resolved) {
    // The components, as views into `p`: a settings file a character does not have yet is
    // looked for at every world entry, and a string per component was most of that cost.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        if (slash == std::string::npos) slash = p.size();
        const std::string_view part(p.data() + start, slash - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    // The folders as spelled, shortest first. Every component of the longest one that exists
    // is its own exact spelling, so the case-blind search starts below it: a missing file in
    // an existing folder costs one look at the folder, not one per component from the root.
    // The component just below it is known to be missing as spelled (the whole path is, or
    // the next longer folder was looked for). All of them are held in one string: folder k
    // is its first ends[k] bytes.
    std::string cur = (!p.empty() && p[0] == '/') ? "/" : "";
    std::vector<size_t> ends(parts.size() + 1);
    ends[0] = cur.size();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!cur.empty() && cur != "/") cur += '/';
        cur += parts[i];
        ends[i + 1] = cur.size();
    }
    size_t exact = 0;
    // Spelled with "." or a doubled or trailing "/", the whole path has not been looked for.
    const size_t longest = cur == p ? parts.size() : parts.size() + 1;
    for (size_t k = longest; k-- > 1;) {
        // Folder k is looked for in place: cut at its end for the call, then made whole.
        const char kept = cur[ends[k]];
        cur[ends[k]] = '\0';
        struct stat st {};
        const bool found = ::stat(cur.c_str(), &st) == 0;
        cur[ends[k]] = kept;
        if (found) {
            exact = k;
            break;
        }
    }
    cur.resize(ends[exact]);
    for (size_t i = exact; i < parts.size(); ++i) {
        std::string next;
        if (parts[i] == "..") {
            next = "..";
        } else if (!FindEntryCaseBlind(cur, std::string(parts[i]), next, i == exact)) {
            return false;
        }
        if (!cur.empty() && cur != "/") cur += '/';
        cur += next;
    }
    if (cur.empty() || !Exists(cur)) return false;
    resolved = cur;
    return true;
}

}  // namespace

bool ResolveCaseBlind(const std::string& path, std::string& resolved) {
    std::string p = NormalizeSeparators(path);
    if (p.empty()) return false;
    if (Exists(p)) {
        resolved = p;
        return true;
    }
    return ResolveMissingCaseBlind(p, resolved);
}

FILE* OpenFile(const std::string& path, const char* mode, CaseLookup lookup) {
    if (path.empty() || !mode) {
        errno = ENOENT;
        return nullptr;
    }
    std::string p = NormalizeSeparators(path);
    if (FILE* f = std::fopen(p.c_str(), mode)) return f;
    int firstError = errno;
    if (lookup == CaseLookup::Exact) return nullptr;
    std::string resolved;
    if (IsReadMode(mode)) {
        if (ResolveCaseBlind(p, resolved)) return std::fopen(resolved.c_str(), mode);
        errno = firstError;
        return nullptr;
    }
    // Writing: an existing file spelled differently is reused; otherwise the file is made
    // in the folder as it is spelled on disk.
    if (ResolveCaseBlind(p, resolved)) return std::fopen(resolved.c_str(), mode);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        errno = firstError;
        return nullptr;
    }
    std::string folder;
    if (!ResolveCaseBlind(p.substr(0, slash), folder)) {
        errno = firstError;
        return nullptr;
    }
    return std::fopen((folder + p.substr(slash)).c_str(), mode);
}

bool FileExists(const std::string& path, CaseLookup lookup) {
    std::string p = NormalizeSeparators(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    if (lookup == CaseLookup::Exact) return false;
    std::string resolved;
    return !p.empty() && ResolveMissingCaseBlind(p, resolved) && ::stat(resolved.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) { return IsDir(NormalizeSeparators(path)); }

int64_t FileSize(FILE* file) {
    if (!file) return -1;
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t FileSizeOf(const std::string& path, CaseLookup lookup) {
    std::string p = NormalizeSeparators(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) return static_cast<int64_t>(st.st_size);
    if (lookup == CaseLookup::Exact) return -1;
    std::string resolved;
    if (ResolveCaseBlind(p, resolved) && ::stat(resolved.c_str(), &st) == 0) return static_cast<int64_t>(st.st_size);
    return -1;
}

bool CreateZeroFile(const std::string& path, int64_t size) {
    if (size < 0) return false;
    int fd = ::open(NormalizeSeparators(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool ResizeFile(const std::string& path, int64_t size) {
    if (size < 0) return false;
    return ::truncate(NormalizeSeparators(path).c_str(), static_cast<off_t>(size)) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(NormalizeSeparators(path).c_str()) == 0; }

bool MakeFolders(const std::string& path) {
    std::string p = NormalizeSeparators(path);
    if (p.empty()) return false;
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (!IsDir(part) && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return IsDir(p);
}

bool WriteTextCRLF(FILE* file, const std::string& text) {
    if (!file) return false;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

std::string ExecutableFolder() {
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string();
    buf[n] = 0;
    std::string p(buf);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return std::string();
    return p.substr(0, slash + 1);
}

}  // namespace qxp
