// FileManager: the static service through which the program opens its plain files. It
// keeps the install folder (HD path) and the CD folder from the settings store, a short
// list of search paths, and a table of the files it opened with their open counts,
// sizes and read counts. Handles are stdio FILE pointers that callers hand back to
// read, write, seek and close.
//
// Names may be written with "\" or "/"; each search path is tried with the name as
// given, then with the name matched case-blind component by component.
//
// Each call that opens a file gets a handle of its own: opening a name that is already
// open does not close the handle another caller holds. A closed row of the same name is
// reused; when the table is full a closed row of any name is reused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qxp {
class FolderListings;
}

struct SearchPathInfo {
    static constexpr int MAX_PATH_LENGTH = 512;
    char path[MAX_PATH_LENGTH];
    uint8_t flagA;
    uint8_t flagB;
};

struct OpenFileRecord {
    static constexpr int MAX_NAME_LENGTH = 1024;
    static constexpr int MAX_ACCESS_MODE_LENGTH = 8;
    char givenName[MAX_NAME_LENGTH];
    char actualName[MAX_NAME_LENGTH];
    char accessMode[MAX_ACCESS_MODE_LENGTH];
    FILE* file;
    uint8_t isOpen;
    int32_t timesOpened;
    int32_t size;
    int32_t numReads;
};

class FileManager {
public:
    static constexpr int MAX_SEARCH_PATHS = 10;
    static constexpr int MAX_OPEN_FILES = 1000;
    static constexpr int MAX_CD_PATH_LENGTH = 1024;

    static void startup();
    static void shutdown();
    static bool isStarted();
    // How many times the manager has started. A start may bring another install (settings
    // changed, a test's scratch folder), so what a caller read from the install stays good
    // while this number is unchanged.
    static uint32_t startCount();

    // Appends a search path (a path ending in a separator); fatal when too long or when
    // the table is full (nine paths can be held).
    static void addSearchPath(const char* path, uint8_t flagA, uint8_t flagB);
    static int getNumSearchPaths();
    static const char* getSearchPath(int i);  // null outside 0..count-1

    // The install folder ending in "/". Starts the manager when needed.
    static char* getHDPath();
    // The CD "client/" folder ending in "/", or "" when no CD folder is set.
    static char* getCDPath();
    static const char* getPathSeparator();

    // Opens `name` on the search paths in order; null when it is found nowhere.
    static FILE* open(const char* name, const char* mode);
    // True when open(name, ...) would find `name` on the search paths (exact spelling or
    // case-blind). Reports nothing: callers that try several names for one file (language
    // sections, optional settings files) probe with it and report a miss once themselves.
    static bool exists(const char* name);
    // exists() that also gives the file's path as spelled on disk. The folders it reads are
    // kept in `listings`, so further looks of the same search need not read them again.
    static bool find(const char* name, std::string& resolved, qxp::FolderListings& listings);

    // While one lives, the looks for names (exists, find and the settings files' own) share
    // the folder listings they read: a step that looks for many files that are usually not
    // there (entering the world) reads each folder once. Whatever this process makes, renames
    // or removes through the file layer ends what was read; a file another program makes in a
    // folder already read is seen by the looks after the scope ends.
    class LookupScope {
    public:
        LookupScope();
        ~LookupScope();
        LookupScope(const LookupScope&) = delete;
        LookupScope& operator=(const LookupScope&) = delete;
    };
    // The listings of the live scope, up to date with this process's own changes; null outside
    // a scope.
    static qxp::FolderListings* scopedListings();
    // This process made or rewrote the file at `path` (a whole path as the looks spell it): the
    // live scope's listing of its folder takes the name instead of every listing being read
    // again. Outside a scope, or for a folder the scope has not read, it is a change like any
    // other (qxp::NoteFolderChange).
    static void noteFileMade(const std::string& path);
    // Opens `name` exactly as written (no search paths).
    static FILE* openAbsolute(const char* name, const char* mode);
    static size_t read(void* buffer, size_t size, size_t count, FILE* file);
    static size_t write(const void* buffer, size_t size, size_t count, FILE* file);
    // fseek on an open file of the table; seeking in an unknown file is fatal.
    static int seek(FILE* file, long offset, int whence);
    static void close(FILE* file);
    // Reads the whole file into *buffer (allocated with new uint8_t[] when *buffer is
    // null; the caller then owns it). Returns the bytes loaded, 0 when missing or empty.
    static int32_t load(const char* name, uint8_t** buffer);
    // Records an opened file; false (reported) when the name or mode is too long or every
    // row holds an open file.
    static bool addFile(const char* givenName, const char* actualName, const char* mode, FILE* file);
    static void reportOpenFiles();

    // Table access for diagnostics and tests.
    static int getNumOpenFiles();                           // rows in use (open or closed)
    static const OpenFileRecord* getOpenFileRecord(int i);  // null outside the rows
    static const OpenFileRecord* findOpenFile(FILE* file);  // the open row of a handle
};
