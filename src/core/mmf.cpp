/*
 * Maps files into memory through qxp::MappedFile and owns a private copy of each file's name. Open
 * drops any earlier mapping first, so a base pointer from a previous Open must not be used after
 * the next Open or Close. Running out of memory is fatal, while other failures give null, so
 * callers have to test the result. The writable mapping is flushed before it is unmapped.
 */
#include "core/mmf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/qx_report.h"
#include "platform/message_box.h"

namespace {

// The caller owns the returned array and releases it with delete[]; n + 1 takes the terminating
// zero along.
char* CopyName(const char* name, const char* who) {
    if (!name) QXReport::fatal("%s: new_name == NULL\n", who);
    size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    return copy;
}

// Running out of address space or memory while mapping stops the program, as any other
// out-of-memory condition does.
[[noreturn]] void OutOfMemory(const char* who, const char* name) {
    QXReport::fatal("%s: Out of memory mapping '%s'.\n", who, name);
}

// The failure goes to the report channel and to a box titled "MMF Error".
void ShowMmfError(const char* text) {
    QXReport::error("MMF Error: %s\n", text);
    qxp::ShowMessageBox(text, "MMF Error", qxp::MessageBoxIcon::Error);
}

}  // namespace

CMMF::CMMF(const char* name) {
    QXReport::message("CMMF::CMMF: begin. file '%s'\n", name ? name : "(null)");
    setName(name);
}

CMMF::~CMMF() {
    Close();
    delete[] name_;
}

// The copy is made before the old name is freed, so passing in the object's own name() still
// works.
void CMMF::setName(const char* newName) {
    char* copy = CopyName(newName, "CMMF::setName");
    delete[] name_;
    name_ = copy;
}

const uint8_t* CMMF::Open(bool showErrors) {
    if (!name_ || !name_[0]) return nullptr;
    Close();
    int err = 0;
    if (!map_.openReadOnly(name_, err)) {
        if (err == ENOMEM) OutOfMemory("CMMF::Open", name_);
        if (showErrors) {
            char text[1400];
            // An empty file exists but cannot be mapped: that is the mapping step failing.
            if (err == EINVAL)
                std::snprintf(text, sizeof text, "Failed to create mapping for mmf %s: Error %d.", name_, err);
            else
                std::snprintf(text, sizeof text, "Failed to open mmf %s: Error %d.", name_, err);
            ShowMmfError(text);
        }
        return nullptr;
    }
    return map_.data();
}

int32_t CMMF::read(int64_t offset, int32_t count, void* destination) const {
    if (count <= 0 || !destination || !contains(offset, count)) return 0;
    std::memcpy(destination, map_.data() + offset, static_cast<size_t>(count));
    return count;
}

bool CMMF::contains(int64_t offset, int64_t length) const {
    if (!map_.isOpen() || offset < 0 || length < 0) return false;
    int64_t size = static_cast<int64_t>(map_.size());
    // Subtracting avoids the overflow that offset + length could give. With a size of 100 and an
    // offset of 90, a length of 10 fits and 11 does not; an empty range at the very end counts as
    // inside.
    return offset <= size && length <= size - offset;
}

void CMMF::Close() { map_.close(); }

CMMF_Wr::CMMF_Wr(const char* theName, int64_t theSize) : size_(theSize) {
    QXReport::message("CMMF_Wr::CMMF_Wr(const char *theName, int theSize): begin.\n");
    name_ = CopyName(theName, "CMMF::setName");
}

CMMF_Wr::~CMMF_Wr() {
    Close();
    delete[] name_;
}

uint8_t* CMMF_Wr::Open() {
    Close();
    // Tested before the cast to size_t below, where a negative size would become a huge one.
    if (size_ <= 0) {
        QXReport::error("CMMF_Wr::Open: %s\n", "Failed to create mapping for mmf_wr: size is 0.");
        return nullptr;
    }
    int err = 0;
    if (!map_.openReadWrite(name_, static_cast<size_t>(size_), err)) {
        if (err == ENOMEM) OutOfMemory("CMMF_Wr::Open", name_);
        char text[1400];
        std::snprintf(text, sizeof text, "Failed to open mmf_wr %s: Error %d.", name_, err);
        ShowMmfError(text);
        return nullptr;
    }
    return map_.data();
}

void CMMF_Wr::Close() {
    if (map_.isOpen()) map_.flush();
    map_.close();
}
