#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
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

// The entry of a listing whose name equals `name` ignoring case: the exact spelling when it is
// there, the first in name order otherwise, so the result does not depend on the order the
// disk lists entries in.
bool FindInListing(const std::string& names, std::string_view name, std::string& found) {
    bool any = false;
    std::string_view best;
    for (size_t at = 0; at < names.size();) {
        const char* entry = names.data() + at;
        const size_t length = std::strlen(entry);
        at += length + 1;
        if (length != name.size() || ::strncasecmp(entry, name.data(), length) != 0) continue;
        const std::string_view candidate(entry, length);
        if (candidate == name) {
            found.assign(candidate);
            return true;
        }
        if (!any || candidate < best) best = candidate;
        any = true;
    }
    if (any) found.assign(best);
    return any;
}

// True when a listing holds `name` spelled exactly so.
bool ListingHolds(const std::string& names, std::string_view name) {
    for (size_t at = 0; at < names.size();) {
        const char* entry = names.data() + at;
        const size_t length = std::strlen(entry);
        at += length + 1;
        if (std::string_view(entry, length) == name) return true;
    }
    return false;
}

std::string ChildPath(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out = folder;
    if (out != "/") out += '/';
    out += name;
    return out;
}

// Finds an entry of `folder` whose name equals `name` ignoring case (see FindInListing).
// `exactMissing`: the caller already knows the exact spelling is not there.
bool FindEntryCaseBlind(const std::string& folder, std::string_view name, std::string& found, bool exactMissing,
                        FolderListings& listings) {
    const std::string* names = listings.Known(folder);
    if (!names && !exactMissing && Exists(ChildPath(folder, name))) {
        found.assign(name);
        return true;
    }
    int error = 0;
    if (!names) names = listings.Names(folder, error);
    return names && FindInListing(*names, name, found);
}

bool IsReadMode(const char* mode) { return mode && mode[0] == 'r'; }

}  // namespace

std::string NormalizeSeparators(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

namespace {

// `path` with "/" separators: itself when it has no "\" (the usual case, and no copy is
// made), else a normalised copy held in `copy`.
const std::string& Normalized(const std::string& path, std::string& copy) {
    if (path.find('\\') == std::string::npos) return path;
    copy = NormalizeSeparators(path);
    return copy;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& relative) {
    std::string rel = NormalizeSeparators(relative);
    if (folder.empty()) return rel;
    std::string out = NormalizeSeparators(folder);
    if (out.back() != '/') out += '/';
    return out + rel;
}

void FolderListings::Clear() {
    for (size_t i = 0; i < std::min(count_, kHeld); ++i) held_[i] = Listing{};
    more_.clear();
    count_ = 0;
}

namespace {
uint64_t g_folderChanges = 0;
uint64_t g_folderReads = 0;
}  // namespace

uint64_t FolderChanges() { return g_folderChanges; }

uint64_t FolderReads() { return g_folderReads; }

void NoteFolderChange() { ++g_folderChanges; }

const FolderListings::Listing* FolderListings::Find(std::string_view folder) const {
    const size_t held = std::min(count_, kHeld);
    for (size_t i = 0; i < held; ++i)
        if (held_[i].folder == folder) return &held_[i];
    for (const auto& l : more_)
        if (l->folder == folder) return l.get();
    return nullptr;
}

bool FolderListings::NoteMade(std::string_view folder, std::string_view name) {
    Listing* l = const_cast<Listing*>(Find(folder));
    if (!l || !l->readable || name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return false;
    if (!ListingHolds(l->names, name)) {
        l->names.append(name);
        l->names.push_back('\0');
    }
    return true;
}

const std::string* FolderListings::Known(std::string_view folder) const {
    const Listing* l = Find(folder);
    return l && l->readable ? &l->names : nullptr;
}

const std::string* FolderListings::Names(std::string_view folder, int& error) {
    if (const Listing* l = Find(folder)) {
        error = l->error;
        return l->readable ? &l->names : nullptr;
    }
    ++reads_;
    ++g_folderReads;
    Listing* slot = count_ < kHeld ? &held_[count_] : more_.emplace_back(std::make_unique<Listing>()).get();
    ++count_;
    Listing& l = *slot;
    l.folder = folder;
    // The entries are read into a block on the stack: a directory stream allocates a 32 KiB
    // buffer for every look, and a settings file a character does not have yet is looked for
    // in its folder at every world entry.
    const int fd = ::open(folder.empty() ? "." : l.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        l.error = error = errno;
        return nullptr;
    }
    alignas(dirent64) char block[8192];
    for (;;) {
        const ssize_t n = ::getdents64(fd, block, sizeof block);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(block + at);
            at += e->d_reclen;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            l.names.append(e->d_name, std::strlen(e->d_name) + 1);
        }
    }
    ::close(fd);
    l.readable = true;
    error = 0;
    return &l.names;
}

namespace {

// ResolveCaseBlind for a normalised path known to be missing as spelled.
bool ResolveMissing(const std::string& p, std::string& resolved, FolderListings& listings) {
    // The components, as views into `p`: a settings file a character does not have yet is
    // looked for at every world entry, and a string per component was most of that cost.
    // Held on the stack for any path of ordinary depth: the look happens on every search path
    // for every name that is missing.
    constexpr size_t kOnStack = 32;
    size_t count = 0;
    for (size_t start = 0; start <= p.size();) {
        size_t slash = p.find('/', start);
        if (slash == std::string::npos) slash = p.size();
        const std::string_view part(p.data() + start, slash - start);
        if (!part.empty() && part != ".") ++count;
        start = slash + 1;
    }
    std::string_view partsOnStack[kOnStack];
    size_t endsOnStack[kOnStack + 1];
    std::vector<std::string_view> partsOnHeap;
    std::vector<size_t> endsOnHeap;
    std::string_view* parts = partsOnStack;
    size_t* ends = endsOnStack;
    if (count > kOnStack) {
        partsOnHeap.resize(count);
        endsOnHeap.resize(count + 1);
        parts = partsOnHeap.data();
        ends = endsOnHeap.data();
    }
    count = 0;
    for (size_t start = 0; start <= p.size();) {
        size_t slash = p.find('/', start);
        if (slash == std::string::npos) slash = p.size();
        const std::string_view part(p.data() + start, slash - start);
        if (!part.empty() && part != ".") parts[count++] = part;
        start = slash + 1;
    }
    // The folders as spelled, shortest first. Every component of the longest one that exists
    // is its own exact spelling, so the case-blind search starts below it: a missing file in
    // an existing folder costs one read of the folder, not one look per component from the
    // root. The component just below it is known to be missing as spelled (the whole path is,
    // or the next longer folder was looked for). All of them are held in one string: folder
    // k is its first ends[k] bytes.
    std::string cur = (!p.empty() && p[0] == '/') ? "/" : "";
    cur.reserve(p.size() + 1);
    ends[0] = cur.size();
    for (size_t i = 0; i < count; ++i) {
        if (!cur.empty() && cur != "/") cur += '/';
        cur += parts[i];
        ends[i + 1] = cur.size();
    }
    size_t exact = 0;
    // Spelled with "." or a doubled or trailing "/", the whole path has not been looked for.
    const size_t longest = cur == p ? count : count + 1;
    for (size_t k = longest; k-- > 1;) {
        const std::string_view folder(cur.data(), ends[k]);
        // A listing of the folder above, read for another path of this search, tells whether
        // this one is there as spelled without asking the disk.
        if (parts[k - 1] != "..") {
            const std::string* above = listings.Known(std::string_view(cur.data(), ends[k - 1]));
            if (above && !ListingHolds(*above, parts[k - 1])) continue;
        }
        // The longest folder that is there is read next anyway: reading it is the look.
        int error = 0;
        if (listings.Names(folder, error)) {
            exact = k;
            break;
        }
        if (error == ENOENT) continue;
        // There but not readable as a folder (a file, say): the look below it fails as before.
        struct stat st {};
        if (::stat(std::string(folder).c_str(), &st) == 0) {
            exact = k;
            break;
        }
    }
    cur.resize(ends[exact]);
    for (size_t i = exact; i < count; ++i) {
        std::string next;
        if (parts[i] == "..") {
            next = "..";
        } else if (!FindEntryCaseBlind(cur, parts[i], next, i == exact, listings)) {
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
    FolderListings listings;
    return ResolveCaseBlind(path, resolved, listings);
}

bool ResolveCaseBlind(const std::string& path, std::string& resolved, FolderListings& listings) {
    std::string copy;
    const std::string& p = Normalized(path, copy);
    if (p.empty()) return false;
    // A folder this search has read is there as spelled (the folder a new settings file is made
    // in was read to find that the file is not there).
    if (listings.Known(p) || Exists(p)) {
        resolved = p;
        return true;
    }
    return ResolveMissing(p, resolved, listings);
}

bool ResolveMissingCaseBlind(const std::string& path, std::string& resolved, FolderListings& listings) {
    std::string copy;
    return !path.empty() && ResolveMissing(Normalized(path, copy), resolved, listings);
}

FILE* OpenFile(const std::string& path, const char* mode, CaseLookup lookup) {
    if (path.empty() || !mode) {
        errno = ENOENT;
        return nullptr;
    }
    std::string copy;
    const std::string& p = Normalized(path, copy);
    if (!IsReadMode(mode)) NoteFolderChange();
    if (FILE* f = std::fopen(p.c_str(), mode)) return f;
    int firstError = errno;
    if (lookup == CaseLookup::Exact) return nullptr;
    std::string resolved;
    FolderListings listings;
    if (IsReadMode(mode)) {
        const bool found = firstError == ENOENT ? ResolveMissingCaseBlind(p, resolved, listings)
                                                : ResolveCaseBlind(p, resolved, listings);
        if (found) return std::fopen(resolved.c_str(), mode);
        errno = firstError;
        return nullptr;
    }
    // Writing: an existing file spelled differently is reused; otherwise the file is made
    // in the folder as it is spelled on disk.
    if (ResolveCaseBlind(p, resolved, listings)) return std::fopen(resolved.c_str(), mode);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        errno = firstError;
        return nullptr;
    }
    std::string folder;
    if (!ResolveCaseBlind(p.substr(0, slash), folder, listings)) {
        errno = firstError;
        return nullptr;
    }
    return std::fopen((folder + p.substr(slash)).c_str(), mode);
}

namespace {

// True when a listing this search has read already says `p` is not there as spelled: the
// nearest folder above it that was read does not hold the next component exactly. A name
// looked for along the search paths is missing from the install folder's listing and from the
// folder below it that the listing shows is not there, without asking the disk again.
bool ListedAsMissing(const std::string& p, const FolderListings& listings) {
    for (size_t slash = p.rfind('/'); slash != std::string::npos && slash > 0; slash = p.rfind('/', slash - 1)) {
        const std::string* names = listings.Known(std::string_view(p.data(), slash));
        if (!names) continue;
        size_t end = p.find('/', slash + 1);
        if (end == std::string::npos) end = p.size();
        const std::string_view next(p.data() + slash + 1, end - slash - 1);
        // "." and ".." are in no listing, and an empty component is not a name.
        if (next.empty() || next == "." || next == "..") return false;
        return !ListingHolds(*names, next);
    }
    return false;
}

// `resolved`, when given, is set to the file's path as spelled on disk when it is found.
bool FileExistsIn(const std::string& path, CaseLookup lookup, FolderListings* listings, std::string* resolved) {
    std::string copy;
    const std::string& p = Normalized(path, copy);
    struct stat st {};
    const bool listedMissing = lookup == CaseLookup::CaseBlind && listings && ListedAsMissing(p, *listings);
    if (!listedMissing && ::stat(p.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        if (resolved) *resolved = p;
        return true;
    }
    if (lookup == CaseLookup::Exact || p.empty()) return false;
    std::string found;
    FolderListings own;
    if (!ResolveMissing(p, found, listings ? *listings : own) || ::stat(found.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    if (resolved) *resolved = std::move(found);
    return true;
}

}  // namespace

bool FileExists(const std::string& path, CaseLookup lookup) { return FileExistsIn(path, lookup, nullptr, nullptr); }

bool FileExists(const std::string& path, FolderListings& listings) {
    return FileExistsIn(path, CaseLookup::CaseBlind, &listings, nullptr);
}

bool FindFile(const std::string& path, std::string& resolved, FolderListings& listings) {
    return FileExistsIn(path, CaseLookup::CaseBlind, &listings, &resolved);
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
    NoteFolderChange();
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

bool RemoveFile(const std::string& path) {
    NoteFolderChange();
    return ::unlink(NormalizeSeparators(path).c_str()) == 0;
}

bool MakeFolders(const std::string& path) {
    std::string p = NormalizeSeparators(path);
    if (p.empty()) return false;
    // The folder is usually there already (every save of the settings store asks for it): one
    // look then, and with nothing made, the listings read before stay good.
    if (IsDir(p)) return true;
    NoteFolderChange();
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
