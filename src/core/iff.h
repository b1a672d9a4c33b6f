// Iff: walks a file image of nested blocks held in memory (forms holding chunks and other
// forms). It never reads from disk and never copies the data: it keeps a cursor into the
// caller's buffer and a stack of the blocks entered.
//
// Layout (sizes and tags big-endian):
//   form:  "FORM", u32 size, four-character type, contents   (ends 8 + size after its start)
//   chunk: tag, u32 size, size bytes of data, a pad byte when size is odd
//
// The reader is given the length of its buffer and checks every block header against the
// block that holds it (the buffer itself at the outermost level), so a lying size can never
// move a read past the buffer. Structural errors are reported through Iff::error and end
// the program, as malformed language files have no recovery path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A tag packed in a u32 with the first character in the high byte ("DATA" is 0x44415441).
using IffTag = uint32_t;

constexpr IffTag MakeIffTag(const char (&text)[5]) {
    return (static_cast<IffTag>(static_cast<uint8_t>(text[0])) << 24) |
           (static_cast<IffTag>(static_cast<uint8_t>(text[1])) << 16) |
           (static_cast<IffTag>(static_cast<uint8_t>(text[2])) << 8) |
           static_cast<IffTag>(static_cast<uint8_t>(text[3]));
}

class Iff {
public:
    static constexpr int32_t kInitialStackCapacity = 64;

    Iff(const uint8_t* data, size_t length);
    ~Iff();
    Iff(const Iff&) = delete;
    Iff& operator=(const Iff&) = delete;

    // Keeps a copy of the file name for reports.
    void setName(const char* name);
    const char* getName() const { return name_.c_str(); }

    // The block at the cursor is a form (of type `tag` when tag is not 0).
    bool isForm(IffTag tag);
    // `tag` is not 0 and the four bytes at the cursor equal it (form or chunk).
    bool isChunk(IffTag tag) const;
    // The four bytes at the cursor, big-endian; 0 when fewer than four bytes are left.
    IffTag peekTag() const;

    bool enterForm(IffTag tag);
    bool enterChunk(IffTag tag);
    bool exitForm(IffTag tag);
    bool exitChunk(IffTag tag, bool checkEnd);

    // Depth >= 1 and the cursor stands at the end of the innermost entered block.
    bool atEndOfChunk() const;
    // Bytes from the cursor to the end of the innermost entered block.
    uint32_t charsLeft();

    // Copies the text at the cursor, up to and including its terminating 0, into `buffer`
    // (cut to bufferSize - 1 characters, always terminated) and moves the cursor past it.
    // A text without terminator inside the block is a structural error.
    void readString(char* buffer, size_t bufferSize);
    // Four bytes at the cursor, big-endian when asked, else little-endian.
    int32_t readInt32(bool bigEndian);
    // The cursor, for callers that read raw data in place (at most charsLeft() bytes).
    const uint8_t* getCurrent() const { return cursor_; }

    int32_t getDepth() const { return static_cast<int32_t>(stack_.size()); }
    uint32_t getLastFormSize() const { return lastFormSize_; }
    uint32_t getLastChunkSize() const { return lastChunkSize_; }

    // Reports "File:<name>, Path:/<tags>: <text> Tag at current position = '<tag>'. <where>".
    // Fatal reports end the program (QXReport::fatal does not return).
    void error(const char* where, const char* text, bool fatal);

private:
    struct Entry {
        const uint8_t* start;  // the block's first byte
        uint32_t size;         // as read from the header
        char tag[8];           // form type or chunk tag, then zero bytes
    };

    // End of the innermost entered block, or of the buffer at depth 0.
    const uint8_t* parentEnd() const;
    size_t bytesToParentEnd() const;
    uint32_t readU32BigAt(const uint8_t* p) const;
    void push(const uint8_t* start, uint32_t size, const uint8_t* tagBytes);

    std::vector<Entry> stack_;
    const uint8_t* end_;
    std::string name_;
    const uint8_t* cursor_;
    uint32_t lastFormSize_ = 0;
    uint32_t lastChunkSize_ = 0;
};
