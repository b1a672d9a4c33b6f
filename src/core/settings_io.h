// Reading and writing the user's settings files (the configuration file and its copies,
// the word lists, the character data, the server-stored files). Names are relative to the
// install folder, written with "/" or "\", and found the way FileManager finds them.
//
// Every write goes to a file aside and is renamed over the old one, so a failed or
// interrupted write leaves the earlier file whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qxp {
class FolderListings;
}

namespace settings_io {

// Whether a file may hold a secret: a secret file is created readable by its owner alone.
enum class FileAccess { Normal, OwnerOnly };

// What a read of a settings file found. A file that is there but cannot be read (left
// readable by another user only, an unreadable disk block) is not the same as no file: its
// writers must not replace it with what they would write into a fresh one.
enum class ReadResult { Read, Absent, Unreadable };
// The whole file through FileManager's search paths. An absent file is Absent without a
// report; `out` is empty unless the result is Read.
ReadResult LoadFile(const std::string& relative, std::vector<uint8_t>& out);
// The same, giving the path the file was read from in `foundAt` (what WritePath gives for
// it) and keeping the folders it read in `listings` for the further looks of one save.
ReadResult LoadFile(const std::string& relative, std::vector<uint8_t>& out, std::string& foundAt,
                    qxp::FolderListings& listings);
// LoadFile() == Read.
bool Load(const std::string& relative, std::vector<uint8_t>& out);
// True when the file can be found.
bool Exists(const std::string& relative);
// Where a write of `relative` goes: the file where it is found, else the name under the
// install folder (folders matched case-blind where they exist).
std::string WritePath(const std::string& relative);
std::string WritePath(const std::string& relative, qxp::FolderListings& listings);
// True when the folder holding `relative` exists (a write there can succeed).
bool FolderOfExists(const std::string& relative);
bool FolderOfExists(const std::string& relative, qxp::FolderListings& listings);
// Writes the bytes aside and renames them over the file; false (and the old file kept)
// when anything fails. OwnerOnly makes the file mode 0600. A file that is there but cannot
// be read is never replaced: the write is refused with a report, whatever the caller read.
bool WriteAtomic(const std::string& relative, const void* data, size_t size, FileAccess access = FileAccess::Normal);
// What a writer found of the file a moment ago, so that it is not asked again: nothing (it did
// not look), the whole file read (what it writes was made from it: the file is readable), or no
// file (a search found none on any search path, and the write makes it).
enum class LookedJustNow { No, ReadWhole, Absent };
// WriteAtomic to `path`, which is what WritePath (or a load that found the file) gave for
// `relative`.
bool WriteAtomicAt(const std::string& path, const std::string& relative, const void* data, size_t size,
                   FileAccess access = FileAccess::Normal, LookedJustNow looked = LookedJustNow::No);

}  // namespace settings_io
