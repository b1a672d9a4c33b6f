// The framing between the automation library and its tools, over the library's local socket.
//
// Every message in either direction is one frame: a 32-bit big-endian length, then that many
// bytes of body. Words in a body are 32-bit big-endian; a text is a length word, the bytes and
// zero padding to a multiple of four (a null text is the length word 0xFFFFFFFF alone).
//
// Tool to library, one body per request:
//   entry number, then the request words exactly as the entry's stub takes them (mode, L when
//   the mode is 2, target handle, the arguments with their kind words).
//   The entry number kControlEntry is not a request: its one word switches the event feed of
//   this connection on (1) or off (0). Nothing answers it.
// Library to tool, one body per record:
//   kReply:      the entry number, then the bytes the request buffer held after the stub ran
//                (an entry the library refuses gets the three words 1, 1, 1).
//   kEvent:      the event number, the signature as a text, then per letter: 'i' a word,
//                's' a text.
//   kValueList:  the event number, the node count, then each node: kind word, its value bytes
//                as a counted block (length word, bytes, padding), its child count, its
//                children the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivewire {

// Neither side accepts a frame larger than this: a request is a few words and a text; the
// largest record is a macro export or a value list of a server message.
constexpr uint32_t kMaxFrame = 4u << 20;
constexpr uint32_t kControlEntry = 0xFFFFFFFFu;

enum RecordKind : uint32_t { kReply = 1, kEvent = 2, kValueList = 3 };

void PutWord(std::vector<uint8_t>& out, uint32_t word);
// A text as the wire carries it; null gives the word 0xFFFFFFFF alone.
void PutText(std::vector<uint8_t>& out, const char* text, size_t length);
void PutText(std::vector<uint8_t>& out, const std::string& text);
// A counted block: length word, bytes, zero padding.
void PutBlock(std::vector<uint8_t>& out, const uint8_t* bytes, size_t count);
// Prefixes `body` with its length word.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& body);

// Cuts whole frames out of a byte stream that arrives in pieces.
class FrameSplitter {
public:
    void Feed(const uint8_t* bytes, size_t count);
    // The next whole body, if one is complete. Once a frame announces more than kMaxFrame the
    // stream cannot be trusted any more: broken() stays true and nothing more comes out.
    std::optional<std::vector<uint8_t>> Next();
    bool broken() const { return broken_; }
    size_t pending() const { return buffer_.size() - read_; }

private:
    std::vector<uint8_t> buffer_;
    size_t read_ = 0;
    bool broken_ = false;
};

// Reads words, texts and blocks from one body; a read past the end fails and sets a flag that
// stays set.
class BodyReader {
public:
    BodyReader(const uint8_t* bytes, size_t count) : data_(bytes), size_(count) {}
    explicit BodyReader(const std::vector<uint8_t>& body) : BodyReader(body.data(), body.size()) {}

    uint32_t Word();
    // A text; nullopt for the null text (0xFFFFFFFF) or when the body ends early.
    std::optional<std::string> Text();
    std::vector<uint8_t> Block();
    // The raw bytes left.
    std::vector<uint8_t> Rest();
    size_t left() const { return size_ - at_; }
    bool ok() const { return ok_; }

private:
    bool Take(size_t count);
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

// One decoded record from the library.
struct ValueNode {
    int32_t kind = 0;
    std::vector<uint8_t> bytes;
    std::vector<ValueNode> children;
};
struct EventValue {
    char letter = 'i';
    int32_t integer = 0;
    std::optional<std::string> text;  // 's': nullopt for a null text
};
struct Record {
    uint32_t kind = 0;
    uint32_t number = 0;             // the entry (reply) or the event
    std::vector<uint8_t> reply;      // kReply: the buffer's bytes
    std::string signature;           // kEvent
    std::vector<EventValue> values;  // kEvent
    std::vector<ValueNode> nodes;    // kValueList
};
// Decodes one record body; nullopt when it is malformed.
std::optional<Record> DecodeRecord(const std::vector<uint8_t>& body);

// Value lists nest at most this deep on the wire; deeper children are not sent.
constexpr int kMaxValueDepth = 32;

}  // namespace hivewire
