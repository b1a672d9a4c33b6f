/*
 * Finds files by name on an ordered list of search paths, opens them through stdio and keeps a
 * table row for each handle it gives out. A start reads the install and CD folders from the
 * settings and builds the search list; the open, exists and find calls start the manager
 * themselves when that has not happened. An open first tries a closed row of the same name, then
 * the exact spelling on the paths, then a case-blind look, and records the result through addFile.
 * Reads, seeks and closes later find the row again by its FILE pointer. A lookup scope, held apart
 * from the manager's state, lets several looks share folder listings until this process changes a
 * folder.
 */
#include "core/file_manager.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/qx_report.h"
#include "core/running_managers.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace {

// The table comes from calloc, so it has to go back through free; the default delete[] would not
// match that allocation.
struct FreeRecords {
    void operator()(OpenFileRecord* records) const { std::free(records); }
};

// Everything the manager holds, in one place so shutdown can drop it and a test can start
// the manager afresh.
struct FileManagerState {
    // Set at the very end of startup. While startup runs, `starting` is true instead, which keeps
    // the calls it makes from starting the manager a second time.
    bool started = false;
    bool starting = false;
    char pathSeparator[16] = "NOT SET!";
    std::string hdPath;
    bool hdPathSet = false;
    // Null until SetCDPath has run. After that it holds a string, empty when there is no CD
    // folder, and getCDPath relies on this difference.
    std::unique_ptr<char[]> cdPath;
    SearchPathInfo searchPaths[FileManager::MAX_SEARCH_PATHS] = {};
    int numSearchPaths = 0;
    std::unique_ptr<OpenFileRecord[], FreeRecords> openFiles;
    // Rows used so far, closed ones included. Closing a file does not lower it, so it bounds every
    // scan of the table.
    int numOpenFiles = 0;
};

// Assigning a fresh state frees the table and the paths but does not close the FILE handles noted
// in the rows.
FileManagerState g;
// Kept outside the state, which every start clears.
uint32_t g_startCount = 0;

// The listings a LookupScope shares, and the count of the process's own folder changes they
// were read after.
struct ScopedLookups {
    // Number of live scopes, nested ones included. The listings exist while it is above 0.
    int depth = 0;
    std::unique_ptr<qxp::FolderListings> listings;
    // The value of qxp::FolderChanges() for which the listings hold good; a different value now
    // means they are stale.
    uint64_t changes = 0;
};
ScopedLookups g_scope;

// Longest name open() accepts; with a search path in front it still fits a table row.
constexpr size_t kMaxOpenName = SearchPathInfo::MAX_PATH_LENGTH - 1;

// Fits a 64-bit file size into the row's 32-bit field. A size of 3000000000 is stored as
// 2147483647, and a negative one as 0, which load treats like an empty file.
int32_t ClampSize(int64_t size) {
    if (size < 0) return 0;
    return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// Testing `starting` as well stops a call made during startup from entering it again. If a start
// fails for lack of memory, `started` stays false and the next call tries once more.
void EnsureStarted(const char* warning) {
    if (g.started || g.starting) return;
    QXReport::warning("%s", warning);
    FileManager::startup();
}

void LogSearchPaths(const char* header) {
    QXReport::print("%s", header);
    for (int i = 0; i < g.numSearchPaths; ++i) QXReport::print(" %s\n", g.searchPaths[i].path);
}

void SetPathSeparator() {
    std::strcpy(g.pathSeparator, "/");
    if (std::strcmp(g.pathSeparator, "NOT SET!") == 0)
        QXReport::fatal("FileManager::setPathSeparator: pathSeparator NOT SET!\n");
}

// A missing install folder is fatal, as the other paths build on it. No separator is added here,
// while startup and open append names directly to the path, so the stored value must already end
// in one.
void SetHDPath() {
    std::string install = qxp::SettingsStore::InstallPath();
    if (install.empty() || !qxp::FolderExists(install))
        QXReport::fatal(
            "%s",
            "Tessaly does not appear to be installed correctly on your system. Please re-install QX by running the setup.exe program located on your QX CD-ROM\n");
    g.hdPath = install;
    g.hdPathSet = true;
    QXReport::print("FileManager::setHDPath: set HDPath to '%s'\n", g.hdPath.c_str());
}

void SetCDPath() {
    // The buffer is allocated even when no CD folder is configured, so that getCDPath can return
    // an empty string instead of stopping the program.
    g.cdPath.reset(new char[FileManager::MAX_CD_PATH_LENGTH]);
    g.cdPath[0] = 0;
    std::string cd = qxp::SettingsStore::CDPath();
    if (!cd.empty()) {
        std::string client = qxp::JoinPath(cd, "client/");
        // The margin of 16 leaves room for the "tutorial/" that startup appends later. The longest
        // accepted path has 495 characters, and 495 + 9 = 504 stays below the 512 at which
        // addSearchPath is fatal.
        if (client.size() >= static_cast<size_t>(SearchPathInfo::MAX_PATH_LENGTH - 16)) {
            // An over-long stored value is ignored: the program runs from the install folder.
            QXReport::error("FileManager::setCDPath: temp >= MAX_CD_PATH_LENGTH.\n");
        } else {
            std::snprintf(g.cdPath.get(), FileManager::MAX_CD_PATH_LENGTH, "%s", client.c_str());
        }
    }
    // Reached with an empty string both when nothing is configured and when the value was too
    // long.
    if (g.cdPath[0] == 0) {
        // Running without a CD folder is the normal case here: no CD search path.
        QXReport::message("FileManager::setCDPath: CDPath not set\n");
        return;
    }
    QXReport::print("FileManager::setCDPath: set CDPath to '%s'\n", g.cdPath.get());
    FileManager::addSearchPath(g.cdPath.get(), 1, 0);
}

// Ignores letter case but not the kind of separator: "a\b" and "a/b" count as different names and
// get separate rows.
bool SameName(const char* a, const char* b) { return ::strcasecmp(a, b) == 0; }

// Starts the row's life over, counts included, which is also right for a reused row. The copies
// would cut long strings silently, so addFile checks the lengths first.
void FillRow(OpenFileRecord& row, const char* given, const char* actual, const char* mode, FILE* file) {
    std::snprintf(row.givenName, sizeof row.givenName, "%s", given);
    std::snprintf(row.actualName, sizeof row.actualName, "%s", actual);
    std::snprintf(row.accessMode, sizeof row.accessMode, "%s", mode);
    row.file = file;
    row.isOpen = 1;
    row.timesOpened = 1;
    row.size = ClampSize(qxp::FileSize(file));
    row.numReads = 0;
}

// Reopens the first closed row of the same given name. Rows that are open are left
// alone: their handles belong to other callers.
FILE* ReopenClosedRow(const char* name, const char* mode, const char* who) {
    // The given name alone decides the match, whatever mode the row had before and whether open or
    // openAbsolute made it.
    for (int i = 0; i < g.numOpenFiles; ++i) {
        OpenFileRecord& row = g.openFiles[i];
        if (row.isOpen || !SameName(row.givenName, name)) continue;
        // The row remembers the path that worked last time, so neither the search paths nor a
        // case-blind look is needed.
        FILE* f = qxp::OpenFile(row.actualName, mode, qxp::CaseLookup::Exact);
        if (!f) {
            QXReport::error(
                "%s: file '%s' was opened before, but cannot be opened again. check for illegal access mode.\n", who,
                row.givenName);
            // A later closed row may carry the same name and still open. If none does, the caller
            // goes on to its normal search.
            continue;
        }
        row.file = f;
        row.isOpen = 1;
        // The file may have changed while it was closed, so its size is taken again; the read
        // count carries on from earlier.
        row.size = ClampSize(qxp::FileSize(f));
        row.timesOpened += 1;
        std::snprintf(row.accessMode, sizeof row.accessMode, "%s", mode);
        QXReport::print("%s: file '%s' now open %d times.\n", who, row.givenName, row.timesOpened);
        return f;
    }
    return nullptr;
}

// Null or empty arguments are refused without a report, overlong ones with a warning. An empty
// name has to be stopped here, since appending it to a search path would yield the folder itself.
bool NameAndModeUsable(const char* name, const char* mode, const char* who) {
    if (!name || !mode || !name[0]) return false;
    // A name may have 511 characters. Behind a search path of at most 511 that makes 1022, which
    // fits the 1024-byte name fields with the terminator.
    if (std::strlen(name) > kMaxOpenName || std::strlen(mode) >= OpenFileRecord::MAX_ACCESS_MODE_LENGTH) {
        QXReport::warning("%s: name or access mode too long, not opened.\n", who);
        return false;
    }
    return true;
}

}  // namespace

void FileManager::startup() {
    QXReport::print("FileManager::startup: starting...\n");
    if (g.started || g.starting) return;
    // Drops whatever an earlier failed start left behind, and also any search path added before
    // the start.
    g = FileManagerState{};
    // The table is 2 MB of zeros of which a session uses a few rows: calloc hands back fresh
    // zero pages that become resident only when a row is written.
    g.openFiles.reset(static_cast<OpenFileRecord*>(std::calloc(MAX_OPEN_FILES, sizeof(OpenFileRecord))));
    if (!g.openFiles) {
        QXReport::error("FileManager::startup: out of memory for the open file table.\n");
        // Both flags are still false here, so a later call that needs the manager will try the
        // start again.
        return;
    }
    g.starting = true;
    // The order matters: the tutorial paths need the separator and both folders. It also sets the
    // search priority, which is install folder, CD client folder, install tutorial folder, CD
    // tutorial folder.
    SetPathSeparator();
    SetHDPath();
    addSearchPath(g.hdPath.c_str(), 1, 1);
    SetCDPath();
    addSearchPath((g.hdPath + "tutorial" + g.pathSeparator).c_str(), 1, 1);
    // SetCDPath has allocated the buffer by now, so its first character can be read even when no
    // CD folder is set.
    if (g.cdPath[0]) addSearchPath((std::string(g.cdPath.get()) + "tutorial" + g.pathSeparator).c_str(), 1, 1);
    LogSearchPaths("FileManager::startup: search paths are:\n");
    g.starting = false;
    g.started = true;
    // Counted after a completed start, so callers comparing the number see a change when the paths
    // may have changed.
    ++g_startCount;
    RunningManagers::Mark("FileManager");
}

void FileManager::shutdown() {
    QXReport::print("FileManager::shutdown: stopping...\n");
    // A start that did not complete was not marked as running, so there is nothing to report or
    // unmark, just the state to clear.
    if (!g.started) {
        g = FileManagerState{};
        return;
    }
    // Has to come before the reset, which frees the table the report reads.
    reportOpenFiles();
    g = FileManagerState{};
    RunningManagers::Unmark("FileManager");
    QXReport::print("FileManager::shutdown: stopped.\n");
}

bool FileManager::isStarted() { return g.started; }

uint32_t FileManager::startCount() { return g_startCount; }

// The path is copied and goes to the end of the list, so it is searched last. Duplicates are not
// filtered and take up a slot.
void FileManager::addSearchPath(const char* path, uint8_t flagA, uint8_t flagB) {
    if (!path) return;
    if (std::strlen(path) >= static_cast<size_t>(SearchPathInfo::MAX_PATH_LENGTH))
        QXReport::fatal(
            "FileManager::addSearchPath: strlen(new_path) >= SearchPathInfo::MAX_PATH_LENGTH. QX startup code needs to be re-designed so we can allocate memory here!\n");
    // Nine rows can be used. Startup fills two without a CD folder and four with one, which leaves
    // seven or five for other callers.
    if (g.numSearchPaths >= MAX_SEARCH_PATHS - 1)
        QXReport::fatal(
            "FileManager::addSearchPath: numSearchPaths >= MAX_SEARCH_PATHS. QX startup code needs to be re-designed so we can allocate memory here!\n");
    SearchPathInfo& row = g.searchPaths[g.numSearchPaths++];
    std::snprintf(row.path, sizeof row.path, "%s", path);
    row.flagA = flagA;
    row.flagB = flagB;
    LogSearchPaths("FileManager::addSearchPath: search paths are:\n");
}

int FileManager::getNumSearchPaths() { return g.numSearchPaths; }

const char* FileManager::getSearchPath(int i) {
    return (i >= 0 && i < g.numSearchPaths) ? g.searchPaths[i].path : nullptr;
}

// The pointer leads into the manager's own string, not a copy, so it is good until the next
// shutdown or start. During startup it can be called once SetHDPath has run; earlier it is fatal.
char* FileManager::getHDPath() {
    if (!g.started && !g.starting) {
        QXReport::warning(
            "FileManager::getHDPath: had to startup FileManager. QX startup code needs to be re-designed!\n");
        startup();
    }
    if (!g.hdPathSet)
        QXReport::fatal("FileManager::getHDPath: HDPath is not set. maybe you have not called FileManager::startup?\n");
    return g.hdPath.data();
}

char* FileManager::getCDPath() {
    if (!g.started && !g.starting) {
        QXReport::warning(
            "FileManager::getCDPath: had to startup FileManager. QX startup code needs to be re-designed!\n");
        startup();
    }
    // Null means SetCDPath has not run. An empty string is a valid answer and passes this test.
    if (!g.cdPath)
        QXReport::fatal("FileManager::getCDPath: CDPath is not set. maybe you have not called FileManager::startup?\n");
    return g.cdPath.get();
}

const char* FileManager::getPathSeparator() { return g.pathSeparator; }

// Works in three stages: a closed row of the same name, the exact spelling on every path, then a
// case-blind look on every path. An exact match on a later path therefore wins over a case-blind
// match on an earlier one.
FILE* FileManager::open(const char* name, const char* mode) {
    QXReport::print("FileManager::open: begin. filename='%s'\n", name ? name : "");
    EnsureStarted("FileManager::open: had to startup FileManager. QX startup code needs to be re-designed!\n");
    if (!NameAndModeUsable(name, mode, "FileManager::open")) return nullptr;

    FILE* f = ReopenClosedRow(name, mode, "FileManager::open");
    QXReport::print("FileManager::open: finished searching list of opened files.\n");
    if (f) {
        QXReport::print("FileManager::open: seeking to start of file.\n");
        return f;
    }

    QXReport::print("FileManager::open: looking for file with name 'as-is' on all search paths.\n");
    // Which paths were just found not to hold the name as spelled: their case-blind look below
    // need not ask again.
    bool missing[MAX_SEARCH_PATHS] = {};
    // Keeps the joined paths of the first pass, which the case-blind pass uses again under the
    // same index.
    std::string built[MAX_SEARCH_PATHS];
    for (int i = 0; i < g.numSearchPaths && !f; ++i) {
        built[i] = std::string(g.searchPaths[i].path) + name;
        QXReport::print("FileManager::open: trying to open '%s' with mode '%s'.\n", built[i].c_str(), mode);
        f = qxp::OpenFile(built[i], mode, qxp::CaseLookup::Exact);
        // errno has to be read directly after the failed open, before a report or other call can
        // overwrite it. Errors other than ENOENT, such as a refused permission, leave the flag
        // false and get the full look below.
        missing[i] = !f && errno == ENOENT;
        if (f) {
            if (!addFile(name, qxp::NormalizeSeparators(built[i]).c_str(), mode, f)) {
                // Without a row the handle could not be used with seek or close, so it is closed
                // here and the search ends.
                std::fclose(f);
                return nullptr;
            }
            QXReport::print("FileManager::open: opened '%s' with mode '%s'.\n", built[i].c_str(), mode);
        }
    }
    if (!f) {
        QXReport::warning(
            "FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths.\n", name,
            mode);
        QXReport::warning("FileManager::open ('fuzzy find'): looking for '%s' on searchPaths, but ignoring case.\n",
                          name);
        // The disk is case-sensitive: look for a name that matches ignoring case, component
        // by component, on each search path in order.
        // One listing of a folder serves every path that passes through it (and every look of
        // a live LookupScope).
        qxp::FolderListings own;
        // Inside a live scope the shared listings are used and filled further; otherwise the local
        // ones serve this call and go away with it.
        qxp::FolderListings* shared = scopedListings();
        qxp::FolderListings& listings = shared ? *shared : own;
        for (int i = 0; i < g.numSearchPaths && !f; ++i) {
            std::string resolved;
            if (!(missing[i] ? qxp::ResolveMissingCaseBlind(built[i], resolved, listings)
                             : qxp::ResolveCaseBlind(built[i], resolved, listings)))
                continue;
            f = qxp::OpenFile(resolved, mode, qxp::CaseLookup::Exact);
            if (f) {
                if (!addFile(name, resolved.c_str(), mode, f)) {
                    std::fclose(f);
                    return nullptr;
                }
                QXReport::print("FileManager::open: opened '%s' with mode '%s'.\n", resolved.c_str(), mode);
            }
        }
        if (!f) {
            QXReport::warning(
                "FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths, even by ignoring case.\n",
                name, mode);
            return nullptr;
        }
    }
    QXReport::print("FileManager::open: seeking to start of file.\n");
    return f;
}

// Just the outermost scope creates listings. With two nested scopes the depth goes 0, 1, 2 and the
// second constructor returns at once, sharing what the first one made.
FileManager::LookupScope::LookupScope() {
    if (g_scope.depth++ > 0) return;
    g_scope.listings = std::make_unique<qxp::FolderListings>();
    g_scope.changes = qxp::FolderChanges();
}

// Leaving an inner scope takes the depth from 2 to 1 and keeps the listings; they are dropped when
// it reaches 0.
FileManager::LookupScope::~LookupScope() {
    if (--g_scope.depth == 0) g_scope.listings.reset();
}

// Staleness is checked here and nowhere during use, so fetch the pointer anew for each look
// instead of keeping it. It dangles once the outermost scope has ended.
qxp::FolderListings* FileManager::scopedListings() {
    if (!g_scope.listings) return nullptr;
    if (g_scope.changes != qxp::FolderChanges()) {
        g_scope.listings->Clear();
        g_scope.changes = qxp::FolderChanges();
    }
    return g_scope.listings.get();
}

// Tries the cheap way first, adding one name to a listing already read. For "/a/b/x.cfg" the last
// slash is at 4, giving folder "/a/b" and name "x.cfg". If that is not possible, the change is
// noted globally and the next scopedListings call clears everything.
void FileManager::noteFileMade(const std::string& path) {
    // Adding a name to listings that are already stale would gain nothing, as the next look clears
    // them anyway.
    const bool upToDate = g_scope.listings && g_scope.changes == qxp::FolderChanges();
    const size_t slash = path.rfind('/');
    // A path without a slash, or with its single slash at the front, has no folder part to look up
    // and takes the general way.
    if (upToDate && slash != std::string::npos && slash > 0 &&
        g_scope.listings->NoteMade(std::string_view(path).substr(0, slash), std::string_view(path).substr(slash + 1)))
        return;
    qxp::NoteFolderChange();
}

// Answers from folder listings without opening the file or touching the table. It applies the same
// name length limit as open, so a name that open refuses as too long is not reported as present.
bool FileManager::exists(const char* name) {
    EnsureStarted("FileManager::exists: had to startup FileManager. QX startup code needs to be re-designed!\n");
    if (!name || !name[0] || std::strlen(name) > kMaxOpenName) return false;
    qxp::FolderListings own;
    qxp::FolderListings* shared = scopedListings();
    qxp::FolderListings& listings = shared ? *shared : own;
    for (int i = 0; i < g.numSearchPaths; ++i)
        if (qxp::FileExists(std::string(g.searchPaths[i].path) + name, listings)) return true;
    return false;
}

// Uses the caller's listings and not those of a live scope, so keeping them current is up to the
// caller. The first search path with a match ends the look.
bool FileManager::find(const char* name, std::string& resolved, qxp::FolderListings& listings) {
    EnsureStarted("FileManager::find: had to startup FileManager. QX startup code needs to be re-designed!\n");
    if (!name || !name[0] || std::strlen(name) > kMaxOpenName) return false;
    for (int i = 0; i < g.numSearchPaths; ++i)
        if (qxp::FindFile(std::string(g.searchPaths[i].path) + name, resolved, listings)) return true;
    return false;
}

// Shares the table and the reuse of closed rows with open, but has no case-blind second try. The
// name as written serves as both the given and the actual name.
FILE* FileManager::openAbsolute(const char* name, const char* mode) {
    EnsureStarted("FileManager::openAbsolute: had to startup FileManager. QX startup code needs to be re-designed!\n");
    if (!NameAndModeUsable(name, mode, "FileManager::openAbsolute")) return nullptr;
    FILE* f = ReopenClosedRow(name, mode, "FileManager::openAbsolute");
    QXReport::print("FileManager::openAbsolute: finished searching list of opened files.\n");
    if (f) return f;
    QXReport::print("FileManager::openAbsolute: looking for file with name 'as-is'.\n");
    QXReport::print("FileManager::openAbsolute: trying to open '%s' with mode '%s'.\n", name, mode);
    f = qxp::OpenFile(name, mode, qxp::CaseLookup::Exact);
    if (!f) {
        QXReport::warning("FileManager::openAbsolute: failed to open '%s'.\n", name);
        return nullptr;
    }
    if (!addFile(name, name, mode, f)) {
        std::fclose(f);
        return nullptr;
    }
    QXReport::print("FileManager::openAbsolute: opened '%s' with mode '%s'.\n", name, mode);
    return f;
}

// Returns whole items, not bytes. A handle without a row is still read, just not counted, and a
// short read is a warning even when it merely reached the end of the file.
size_t FileManager::read(void* buffer, size_t size, size_t count, FILE* file) {
    if (!file) return 0;
    for (int i = 0; i < g.numOpenFiles; ++i)
        if (g.openFiles[i].file == file) g.openFiles[i].numReads += 1;
    size_t items = std::fread(buffer, size, count, file);
    if (items != count)
        QXReport::warning("FileManager::read: items_read(%d) != count(%d)\n", static_cast<int>(items),
                          static_cast<int>(count));
    return items;
}

// Does not touch the row, whose size stays the one measured when the file was opened.
size_t FileManager::write(const void* buffer, size_t size, size_t count, FILE* file) {
    if (!file) return 0;
    return std::fwrite(buffer, size, count, file);
}

int FileManager::seek(FILE* file, long offset, int whence) {
    if (!file || !findOpenFile(file))
        QXReport::fatal("FileManager::seek: trying to seek into unopened or unknown file!\n");
    return std::fseek(file, offset, whence);
}

// The row stays in the table with its names and counts so that ReopenClosedRow can find it. A
// handle without an open row is reported and left as it is.
void FileManager::close(FILE* file) {
    if (!file) return;
    for (int i = 0; i < g.numOpenFiles; ++i) {
        OpenFileRecord& row = g.openFiles[i];
        if (!row.isOpen || row.file != file) continue;
        QXReport::print("FileManager::close: closing file '%s'.\n", row.actualName);
        std::fclose(file);
        row.isOpen = 0;
        // stdio may hand out the same FILE address again later. Clearing the pointer keeps read,
        // which compares nothing but the pointer, from counting on this old row.
        row.file = nullptr;
        return;
    }
    QXReport::warning("FileManager::close: trying to close unopened or unknown file!\n");
}

// When *buffer is not null it must have room for the whole file, as no capacity is passed in. With
// a null `buffer` nothing is read and the result is 0.
int32_t FileManager::load(const char* name, uint8_t** buffer) {
    FILE* f = open(name, "rb");
    if (!f) {
        QXReport::warning("FileManager::load: failed to load '%s'.\n", name ? name : "");
        return 0;
    }
    const OpenFileRecord* row = findOpenFile(f);
    if (!row) QXReport::fatal("FileManager::getOpenFileSize: file not found.\n");
    // The size was measured when the handle was opened and decides both the allocation and the
    // number of bytes asked for.
    int32_t size = row->size;
    int32_t loaded = 0;
    if (size > 0 && buffer) {
        bool allocated = false;
        if (!*buffer) {
            QXReport::print("FileManager::load: file '%s'. allocating %d bytes of memory\n", name, size);
            *buffer = new uint8_t[static_cast<size_t>(size)];
            allocated = true;
        }
        // Reading items of one byte makes the returned count a number of bytes, comparable with
        // the size.
        loaded = static_cast<int32_t>(read(*buffer, 1, static_cast<size_t>(size), f));
        if (loaded != size) {
            // The file changed under us; the caller gets nothing rather than half a file.
            QXReport::error("FileManager::load: file '%s'. loaded(%d) != len(%d)\n", name, loaded, size);
            // Memory from this call is released and the pointer reset to null. A buffer the caller
            // brought stays theirs, possibly with part of the file in it.
            if (allocated) {
                delete[] * buffer;
                *buffer = nullptr;
            }
            loaded = 0;
        }
    }
    close(f);
    if (loaded == 0) QXReport::warning("FileManager::load: failed to load '%s'.\n", name);
    return loaded;
}

// On false the handle is still open and remains the caller's to close, as open and openAbsolute
// do. All checks come before a row is taken, so a refusal leaves the table unchanged.
bool FileManager::addFile(const char* givenName, const char* actualName, const char* mode, FILE* file) {
    if (!g.openFiles) startup();
    if (std::strlen(givenName) >= static_cast<size_t>(OpenFileRecord::MAX_NAME_LENGTH)) {
        QXReport::error(
            "FileManager::addFile: strlen(given_filename) > SearchPathInfo::MAX_PATH_LENGTH. QX startup code needs to be re-designed so we can allocate memory here!\n");
        return false;
    }
    if (std::strlen(actualName) >= static_cast<size_t>(OpenFileRecord::MAX_NAME_LENGTH)) {
        QXReport::error(
            "FileManager::addFile: strlen(actual_filename) > SearchPathInfo::MAX_PATH_LENGTH. QX startup code needs to be re-designed so we can allocate memory here!\n");
        return false;
    }
    if (std::strlen(mode) >= static_cast<size_t>(OpenFileRecord::MAX_ACCESS_MODE_LENGTH)) {
        QXReport::error(
            "FileManager::addFile: strlen(access_mode) > SearchPathInfo::MAX_ACCESS_MODE_LENGTH. QX startup code needs to be re-designed so we can allocate memory here!\n");
        return false;
    }
    OpenFileRecord* row = nullptr;
    // New rows are appended until 999 are in use, even if closed ones exist, which keeps the
    // history of other names for as long as possible.
    if (g.numOpenFiles < MAX_OPEN_FILES - 1) {
        row = &g.openFiles[g.numOpenFiles++];
    } else {
        // The table is full: a closed row of any name is reused, losing its counts.
        for (int i = 0; i < g.numOpenFiles && !row; ++i)
            if (!g.openFiles[i].isOpen) row = &g.openFiles[i];
        if (!row) {
            QXReport::error(
                "FileManager::addOpenFile: numOpenFiles >= MAX_OPEN_FILES. every row holds an open file; '%s' not opened.\n",
                givenName);
            return false;
        }
    }
    FillRow(*row, givenName, actualName, mode, file);
    QXReport::print("FileManager::addOpenFile: file '%s' added to list. size is %d.\n", row->actualName, row->size);
    return true;
}

// Lists closed rows too, so it shows every file recorded since the start except those whose rows
// were reused.
void FileManager::reportOpenFiles() {
    QXReport::print("FileManager::reportOpenFiles:\n");
    QXReport::print(" open timesOpened         size numreads            givenName actualName\n");
    for (int i = 0; i < g.numOpenFiles; ++i) {
        const OpenFileRecord& row = g.openFiles[i];
        QXReport::print(row.isOpen ? "  yes %11d %12d %8d %20s %s\n" : "   no %11d %12d %8d %20s %s\n", row.timesOpened,
                        row.size, row.numReads, row.givenName, row.actualName);
    }
}

int FileManager::getNumOpenFiles() { return g.numOpenFiles; }

// Returns the live row, not a copy: its contents change with later calls, and the pointer ends
// with the table at shutdown.
const OpenFileRecord* FileManager::getOpenFileRecord(int i) {
    return (i >= 0 && i < g.numOpenFiles) ? &g.openFiles[i] : nullptr;
}

// Scans from the last row back, so a handle in a freshly appended row is found at once. Closed
// rows are skipped, and null gives null.
const OpenFileRecord* FileManager::findOpenFile(FILE* file) {
    if (!file) return nullptr;
    for (int i = g.numOpenFiles - 1; i >= 0; --i)
        if (g.openFiles[i].isOpen && g.openFiles[i].file == file) return &g.openFiles[i];
    return nullptr;
}
