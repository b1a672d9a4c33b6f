// Files as the client sees them: names written with "\" or "/" relative to a folder, found
// case-blind on a case-sensitive disk, and text written with explicit CR LF line ends
// where the files are meant to look like text-mode files of the original platform.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace qxp {

// Turns every "\" into "/".
std::string NormalizeSeparators(const std::string& path);

// Joins a folder and a relative name written with either separator. A folder that
// does not end in "/" gets one; an empty folder leaves the name as it is.
std::string JoinPath(const std::string& folder, const std::string& relative);

// Finds an existing file or folder whose name matches `path` with every component
// compared case-blind (the exact spelling is preferred when it exists). On success
// `resolved` holds the path as it is spelled on disk. Separators may be "\" or "/".
bool ResolveCaseBlind(const std::string& path, std::string& resolved);

// Opens a file with a stdio mode. `path` is used with its separators normalised; when
// the exact name is missing, a read mode ("r...") resolves it case-blind, and a write
// mode resolves the folder case-blind and reuses an existing file of the same name
// spelled differently. Returns null (errno set) on failure.
enum class CaseLookup { Exact, CaseBlind };
FILE* OpenFile(const std::string& path, const char* mode, CaseLookup lookup = CaseLookup::CaseBlind);

// True when a regular file exists at `path` (case-blind when asked).
bool FileExists(const std::string& path, CaseLookup lookup = CaseLookup::CaseBlind);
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
