// Placeholders for the rows of the data-file table that no family writer has made, so
// that every install mkdata writes opens completely. Facet files (maps and statics
// indexes) get their full size, written sparse: their zeros mean "no statics" and flat
// blocks. Other index files get one absent record and their data files a few zero bytes
// (an empty file cannot be mapped).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/data_file_table.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

bool WriteSparseFile(const std::string& path, int64_t size) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "mkdata: cannot write '%s'\n", path.c_str());
        return false;
    }
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

FacetSize FacetOfFile(int32_t id) {
    switch (id) {
    case DF_MAP0:
    case DF_STAIDX0:
    case DF_STATICS0: return {6144, 4096};
    case DF_MAP2:
    case DF_STAIDX2:
    case DF_STATICS2: return {2304, 1600};
    case DF_MAP3:
    case DF_STAIDX3:
    case DF_STATICS3: return {2560, 2048};
    default: return {0, 0};
    }
}

bool WritePlaceholders(const std::string& folder) {
    for (const DataFileEntry& row : g_DataFileTable) {
        const std::string path = folder + "/" + row.name;
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) continue;  // a family writer made it
        const FacetSize facet = FacetOfFile(row.fileId);
        bool ok = true;
        if (facet.width > 0 && row.recordSize > 0) {
            ok = WriteSparseFile(path, facet.blocks() * row.recordSize);
        } else if (row.recordSize == kIndexRecordSize) {
            ok = WriteFile(path, IdxMulWriter(1).indexBytes());
        } else if (row.recordSize > 0) {
            ok = WriteSparseFile(path, row.recordSize);
        } else {
            ok = WriteFile(path, std::vector<uint8_t>(4, 0));
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace mkdata
