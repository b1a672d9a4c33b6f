/*
 * Walks nested blocks in the caller's buffer by moving one cursor and keeping a stack of the
 * blocks entered. Entering checks a header against the enclosing block, pushes an entry and steps
 * the cursor past the header; reads then take bytes up to the end of the innermost entry. Exiting
 * pops that entry and puts the cursor at the block's end however much was read, so enters and
 * exits must pair up in nested order. Failed checks go through error, which adds the path of
 * entered blocks to the report.
 */
#include "core/iff.h"

#include <cstdio>
#include <cstring>

#include "core/qx_report.h"

namespace {

constexpr IffTag kFormTag = MakeIffTag("FORM");
constexpr size_t kBlockHeaderSize = 8;  // tag + size
constexpr size_t kFormHeaderSize = 12;  // "FORM" + size + type

// Tags and bytes of a file go into report texts: anything that is not printable is shown
// as '?', so a corrupt file cannot put control characters into the log.
char Printable(uint8_t c) { return (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?'; }

// Unpacks from the high byte down, so 0x44415441 gives "DATA" and a terminating 0.
void TagText(IffTag tag, char out[5]) {
    for (int i = 0; i < 4; ++i) out[i] = Printable(static_cast<uint8_t>(tag >> (24 - 8 * i)));
    out[4] = 0;
}

}  // namespace

// Null data makes both pointers null whatever the length, and bytesToParentEnd then gives 0. The
// buffer must outlive the reader, which points into it.
Iff::Iff(const uint8_t* data, size_t length) : end_(data ? data + length : nullptr), cursor_(data) {
    stack_.reserve(kInitialStackCapacity);
}

Iff::~Iff() = default;

void Iff::setName(const char* name) { name_ = name ? name : ""; }

const uint8_t* Iff::parentEnd() const {
    if (stack_.empty()) return end_;
    const Entry& e = stack_.back();
    // The size leaves out the 8 bytes of tag and size, in forms too: a form of size 20 ends 28
    // bytes after its start, with 16 bytes of contents after its 12-byte header.
    return e.start + kBlockHeaderSize + e.size;
}

size_t Iff::bytesToParentEnd() const {
    const uint8_t* end = parentEnd();
    // A cursor at or past the end gives 0; the subtraction below would otherwise wrap to a huge
    // size_t.
    if (!cursor_ || !end || cursor_ >= end) return 0;
    return static_cast<size_t>(end - cursor_);
}

uint32_t Iff::readU32BigAt(const uint8_t* p) const {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

IffTag Iff::peekTag() const {
    if (bytesToParentEnd() < 4) return 0;
    return readU32BigAt(cursor_);
}

bool Iff::isForm(IffTag tag) {
    if (!cursor_) QXReport::fatal("FILE:%s, Function:Iff::isForm: no current data!\n", "src/Iff");
    if (bytesToParentEnd() < kFormHeaderSize) return false;
    if (readU32BigAt(cursor_) != kFormTag) return false;
    return tag == 0 || readU32BigAt(cursor_ + 8) == tag;
}

// peekTag gives 0 on short data, so refusing tag 0 keeps the end of a block from matching as a
// chunk.
bool Iff::isChunk(IffTag tag) const { return tag != 0 && peekTag() == tag; }

void Iff::push(const uint8_t* start, uint32_t size, const uint8_t* tagBytes) {
    // The vector doubles its storage when the capacity is reached; entries are kept.
    Entry e{};
    e.start = start;
    e.size = size;
    std::memcpy(e.tag, tagBytes, 4);
    stack_.push_back(e);
}

bool Iff::enterForm(IffTag tag) {
    static const char* const kWhere = "bool Iff::enterForm (IffTag tag)";
    if (!isForm(tag)) {
        char t[5];
        TagText(tag, t);
        char text[64];
        std::snprintf(text, sizeof text, "Cannot enter FORM '%s'", t);
        error(kWhere, text, true);
        return false;
    }
    // isForm has found at least 12 bytes here, so the size can be read and the subtraction below
    // cannot wrap.
    const uint32_t size = readU32BigAt(cursor_ + 4);
    // The type counts in the size, and the whole form must lie inside the block holding it.
    if (size < 4 || size > bytesToParentEnd() - kBlockHeaderSize) {
        error(kWhere, "FORM size does not fit inside its parent.", true);
        return false;
    }
    // The form's type is stored rather than "FORM", so the path in a report tells forms apart.
    push(cursor_, size, cursor_ + 8);
    lastFormSize_ = size;
    cursor_ += kFormHeaderSize;
    return true;
}

bool Iff::enterChunk(IffTag tag) {
    static const char* const kWhere = "bool Iff::enterChunk (IffTag tag)";
    // isChunk vouches for only four bytes; the second test makes sure the size field is there too
    // and keeps the later subtraction from wrapping.
    if (!isChunk(tag) || bytesToParentEnd() < kBlockHeaderSize) {
        char t[5];
        TagText(tag, t);
        char text[64];
        std::snprintf(text, sizeof text, "Cannot enter CHUNK '%s'", t);
        error(kWhere, text, true);
        return false;
    }
    const uint32_t size = readU32BigAt(cursor_ + 4);
    if (size > bytesToParentEnd() - kBlockHeaderSize) {
        error(kWhere, "CHUNK size does not fit inside its parent.", true);
        return false;
    }
    push(cursor_, size, cursor_);
    lastChunkSize_ = size;
    cursor_ += kBlockHeaderSize;
    return true;
}

bool Iff::exitChunk(IffTag tag, bool checkEnd) {
    if (stack_.empty()) {
        char text[64];
        if (tag) {
            char t[5];
            TagText(tag, t);
            std::snprintf(text, sizeof text, "depth <= 0. Cannot exit CHUNK '%s'", t);
        } else {
            std::snprintf(text, sizeof text, "depth <= 0. Cannot exit CHUNK");
        }
        error("bool Iff::exitChunk (IffTag tag)", text, true);
        return false;
    }
    // Copied because pop_back destroys the entry. The pop must come before the pad test, where
    // parentEnd has to mean the enclosing block. A chunk of size 5 at offset 0 ends at 13, and the
    // cursor goes on to 14 if the parent reaches further.
    const Entry e = stack_.back();
    const uint8_t* end = e.start + kBlockHeaderSize + e.size;
    if (checkEnd && cursor_ != end) error("bool Iff::exitChunk (IffTag tag)", "extra data in CHUNK", true);
    stack_.pop_back();
    cursor_ = end;
    // An odd-sized chunk is followed by a pad byte; a chunk that closes its parent (or the
    // file) may lack it, so the step over it stops at the parent's end.
    if ((e.size & 1) && cursor_ < parentEnd()) ++cursor_;
    return true;
}

bool Iff::exitForm(IffTag tag) {
    if (stack_.empty()) {
        char text[64];
        if (tag) {
            char t[5];
            TagText(tag, t);
            std::snprintf(text, sizeof text, "depth <= 0. Cannot exit FORM '%s'", t);
        } else {
            std::snprintf(text, sizeof text, "depth <= 0. Cannot exit FORM");
        }
        error("bool Iff::exitForm (IffTag tag)", text, true);
        return false;
    }
    const Entry e = stack_.back();
    stack_.pop_back();
    cursor_ = e.start + kBlockHeaderSize + e.size;
    return true;
}

bool Iff::atEndOfChunk() const { return !stack_.empty() && cursor_ == parentEnd(); }

uint32_t Iff::charsLeft() {
    if (stack_.empty()) {
        error("unsigned int Iff::charsLeft (void)", "depth <= 0", true);
        return 0;
    }
    return static_cast<uint32_t>(bytesToParentEnd());
}

void Iff::readString(char* buffer, size_t bufferSize) {
    const uint32_t left = charsLeft();
    // The search stops at the block's end, so a 0 byte in a following block does not count.
    const void* zero = left ? std::memchr(cursor_, 0, left) : nullptr;
    if (!zero) {
        error("void Iff::readString", "At end of CHUNK. Not enough data ?", true);
        return;
    }
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - cursor_);
    if (buffer && bufferSize) {
        const size_t kept = length < bufferSize - 1 ? length : bufferSize - 1;
        std::memcpy(buffer, cursor_, kept);
        buffer[kept] = 0;
    }
    // The cursor passes the whole text even when the copy was cut: "HELLO" into 4 bytes stores
    // "HEL" and moves 6.
    cursor_ += length + 1;
}

// Bytes 00 00 01 02 give 258 big-endian and 33619968 little-endian. Building the value from single
// bytes needs no alignment and does not depend on the host's byte order.
int32_t Iff::readInt32(bool bigEndian) {
    if (charsLeft() < 4) {
        error("int Iff::readInt32", "At end of CHUNK. Not enough data ?", true);
        return 0;
    }
    uint32_t v;
    if (bigEndian) {
        v = readU32BigAt(cursor_);
    } else {
        v = static_cast<uint32_t>(cursor_[0]) | (static_cast<uint32_t>(cursor_[1]) << 8) |
            (static_cast<uint32_t>(cursor_[2]) << 16) | (static_cast<uint32_t>(cursor_[3]) << 24);
    }
    cursor_ += 4;
    return static_cast<int32_t>(v);
}

void Iff::error(const char* where, const char* text, bool fatal) {
    std::string report = "File:";
    report += name_;
    report += ", Path:";
    for (const Entry& e : stack_) {
        report += '/';
        for (int i = 0; i < 4; ++i) report += Printable(static_cast<uint8_t>(e.tag[i]));
    }
    report += ": ";
    report += text ? text : "";
    report += " Tag at current position = '";
    // Measured to the buffer's end, not the block's, so the bytes after a finished block still
    // show; missing ones become '?'.
    const size_t avail = (cursor_ && end_ && cursor_ < end_) ? static_cast<size_t>(end_ - cursor_) : 0;
    for (size_t i = 0; i < 4; ++i) report += i < avail ? Printable(cursor_[i]) : '?';
    report += "'.";
    if (fatal) QXReport::fatal("%s %s\n", report.c_str(), where ? where : "");
    QXReport::warning("%s %s\n", report.c_str(), where ? where : "");
}
