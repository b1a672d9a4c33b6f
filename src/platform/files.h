// Files as the client sees them: names written with "\" or "/" relative to a folder, found
// case-blind on a case-sensitive disk, and text written with explicit CR LF line ends
// where the files are meant to look like text-mode files of the original platform.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qxp {

// The folder listings read while one name is looked for along several search paths, so that a
// folder more than one of the paths passes through (the install folder, for itself and for the
// folder below it) is read once, and a single read answers both whether a name is there as
// spelled and whether it is there spelled differently. Meant to live for one search only: a
// listing holds what the folder held when it was read, and the next search reads it again, so
// a file made after a search that missed it is found by the next one.
class FolderListings {
public:
    FolderListings() = default;
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    // Every name in `folder` but "." and "..", each ended by a zero byte; null when the folder
    // cannot be read (`error` then holds why). `folder` is as spelled on disk; "" is the
    // current folder.
    const std::string* Names(std::string_view folder, int& error);
    // The listing of `folder` when this search has read it already; null otherwise.
    const std::string* Known(std::string_view folder) const;
    // How many folders were read from the disk (for tests).
    int ReadCount() const { return reads_; }
    // Forgets every listing: the next look reads the folders again.
    void Clear();
    // This process made (or rewrote) the file `name` in `folder`: a listing of the folder read
    // before takes the name, and stays as the folder now is. False when no readable listing of
    // `folder`, spelled so, is held: the caller cannot keep the listings up to date then.
    bool NoteMade(std::string_view folder, std::string_view name);

private:
    struct Listing {
        std::string folder;
        bool readable = false;
        int error = 0;
        std::string names;
    };
    const Listing* Find(std::string_view folder) const;
    // A search passes through a few folders: those are held here, without allocating, and any
    // beyond them one by one, so a listing handed out stays where it is as others are added.
    static constexpr size_t kHeld = 4;
    Listing held_[kHeld];
    std::vector<std::unique_ptr<Listing>> more_;
    size_t count_ = 0;
    int reads_ = 0;
};

// A count that grows whenever this process makes, renames or removes a file or folder through
// this layer (or says it did, NoteFolderChange): listings read before it grew may be out of date.
uint64_t FolderChanges();
void NoteFolderChange();
// How many folders this process has read through listings (for tests: the looks of one step
// should read each folder once).
uint64_t FolderReads();

// Turns every "\" into "/".
std::string NormalizeSeparators(const std::string& path);

// Joins a folder and a relative name written with either separator. A folder that
// does not end in "/" gets one; an empty folder leaves the name as it is.
std::string JoinPath(const std::string& folder, const std::string& relative);

// Finds an existing file or folder whose name matches `path` with every component
// compared case-blind (the exact spelling is preferred when it exists). On success
// `resolved` holds the path as it is spelled on disk. Separators may be "\" or "/".
bool ResolveCaseBlind(const std::string& path, std::string& resolved);
// The same, reading each folder at most once for all the lookups that share `listings`.
bool ResolveCaseBlind(const std::string& path, std::string& resolved, FolderListings& listings);
// The same for a path that was just found missing as spelled (an exact open of it failed for
// want of the file): the exact spelling is not looked for again on its own, though a listing
// that holds it still finds it.
bool ResolveMissingCaseBlind(const std::string& path, std::string& resolved, FolderListings& listings);

// Opens a file with a stdio mode. `path` is used with its separators normalised; when
// the exact name is missing, a read mode ("r...") resolves it case-blind, and a write
// mode resolves the folder case-blind and reuses an existing file of the same name
// spelled differently. Returns null (errno set) on failure.
enum class CaseLookup { Exact, CaseBlind };
FILE* OpenFile(const std::string& path, const char* mode, CaseLookup lookup = CaseLookup::CaseBlind);

// True when a regular file exists at `path` (case-blind when asked).
bool FileExists(const std::string& path, CaseLookup lookup = CaseLookup::CaseBlind);
// The same case-blind, sharing folder listings with other lookups of one search.
bool FileExists(const std::string& path, FolderListings& listings);
// FileExists with listings that also gives the file's path as spelled on disk (what
// ResolveCaseBlind gives for it), from the same looks.
bool FindFile(const std::string& path, std::string& resolved, FolderListings& listings);
// True when a folder exists at `path` (exact spelling).
bool FolderExists(const std::string& path);

// Size in bytes of an open file, or -1 when the system gives none.
int64_t FileSize(FILE* file);
// Size in bytes of a file by name, or -1 when it cannot be measured.
int64_t FileSizeOf(const std::string& path, CaseLookup lookup = CaseLookup::CaseBlind);

// Makes `path` a file of exactly `size` bytes of zeros without writing them (the file
// is sparse where the disk allows). Any earlier content is dropped. False on failure.
bool CreateZeroFile(const std::string& path, int64_t size);
// Grows or shrinks an existing file to `size` bytes (new bytes read as zeros).
bool ResizeFile(const std::string& path, int64_t size);

bool RemoveFile(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

// Writes `text` with every "\n" written as CR LF ("\r\n" in the text stays as it is).
// Returns false when the write fails.
bool WriteTextCRLF(FILE* file, const std::string& text);

// The folder that holds the running program, ending in "/"; empty when unknown.
std::string ExecutableFolder();

}  // namespace qxp
