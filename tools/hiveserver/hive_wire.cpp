/*
 * Turns values into big-endian, zero-padded message bodies and cuts a received byte stream back
 * into bodies and decoded records. The Put functions append to a body that Frame then prefixes
 * with its length. On the receiving side, bytes go through FrameSplitter::Feed, and Next is called
 * until it gives nothing. DecodeRecord then walks one body with a BodyReader, whose sticky failure
 * flag lets several reads share one ok() check.
 */
#include "hiveserver/hive_wire.h"

#include <cstring>

namespace hivewire {

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
    out.push_back(static_cast<uint8_t>(word >> 24));
    out.push_back(static_cast<uint8_t>(word >> 16));
    out.push_back(static_cast<uint8_t>(word >> 8));
    out.push_back(static_cast<uint8_t>(word));
}

// Padding is counted from the start of `out`, so `out` must hold a multiple of four bytes on
// entry. Five bytes give the length word 5, the bytes and three zeros; the length never includes
// the padding.
void PutBlock(std::vector<uint8_t>& out, const uint8_t* bytes, size_t count) {
    PutWord(out, static_cast<uint32_t>(count));
    if (count != 0) out.insert(out.end(), bytes, bytes + count);
    while (out.size() % 4 != 0) out.push_back(0);
}

void PutText(std::vector<uint8_t>& out, const char* text, size_t length) {
    if (text == nullptr) {
        PutWord(out, 0xFFFFFFFFu);
        return;
    }
    // The words before a text are whole, so padding the whole body pads the text.
    PutBlock(out, reinterpret_cast<const uint8_t*>(text), length);
}

// A std::string never has null data, so an empty one is sent as length word 0, not as the null
// text.
void PutText(std::vector<uint8_t>& out, const std::string& text) { PutText(out, text.data(), text.size()); }

std::vector<uint8_t> Frame(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    out.reserve(body.size() + 4);
    PutWord(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void FrameSplitter::Feed(const uint8_t* bytes, size_t count) {
    if (broken_ || count == 0) return;
    // Drop what was already handed out before the buffer grows again.
    if (read_ != 0 && read_ == buffer_.size()) {
        buffer_.clear();
        read_ = 0;
    } else if (read_ > 65536) {
        // Erasing moves the unread tail to the front, so it waits until more than 64 KiB has been
        // read instead of running on every call.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(read_));
        read_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

std::optional<std::vector<uint8_t>> FrameSplitter::Next() {
    if (broken_ || pending() < 4) return std::nullopt;
    const uint8_t* p = buffer_.data() + read_;
    const uint32_t length = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    if (length > kMaxFrame) {
        broken_ = true;
        return std::nullopt;
    }
    // The length word stays unread until its body is complete, so a later call parses it again.
    // With length 8 and 10 bytes pending, 6 < 8 and nothing is consumed.
    if (pending() - 4 < length) return std::nullopt;
    std::vector<uint8_t> body(p + 4, p + 4 + length);
    read_ += 4 + length;
    return body;
}

// Only checks; the caller advances at_ itself. After one failure even a read that would fit is
// refused.
bool BodyReader::Take(size_t count) {
    if (!ok_ || left() < count) {
        ok_ = false;
        return false;
    }
    return true;
}

uint32_t BodyReader::Word() {
    if (!Take(4)) return 0;
    const uint8_t* p = data_ + at_;
    at_ += 4;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

std::vector<uint8_t> BodyReader::Block() {
    const uint32_t count = Word();
    // Widened before rounding up, so where size_t is 64 bits a huge count cannot wrap to a small
    // one. A count of 5 takes 8 bytes.
    const size_t padded = (size_t{count} + 3) / 4 * 4;
    if (!ok_ || !Take(padded)) return {};
    std::vector<uint8_t> out(data_ + at_, data_ + at_ + count);
    at_ += padded;
    return out;
}

std::optional<std::string> BodyReader::Text() {
    if (!Take(4)) return std::nullopt;
    const uint8_t* p = data_ + at_;
    // Peeks without advancing, because Block reads the same length word again. A null text leaves
    // ok() true, which is how callers tell it from a short body.
    if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF) {
        at_ += 4;
        return std::nullopt;
    }
    const std::vector<uint8_t> bytes = Block();
    if (!ok_) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> BodyReader::Rest() {
    std::vector<uint8_t> out(data_ + at_, data_ + size_);
    at_ = size_;
    return out;
}

namespace {

// A leaf also recurses, with count 0 and one level deeper, so nodes fit at depths 0 to 31 only.
// With 40 bytes left, at most 3 nodes are accepted before the resize.
bool ReadNodes(BodyReader& r, uint32_t count, int depth, std::vector<ValueNode>& out) {
    // Each node takes at least three words, so a count larger than the body can hold is a lie.
    if (depth > kMaxValueDepth || count > r.left() / 12) return false;
    out.resize(count);
    for (ValueNode& node : out) {
        node.kind = static_cast<int32_t>(r.Word());
        node.bytes = r.Block();
        const uint32_t children = r.Word();
        if (!r.ok() || !ReadNodes(r, children, depth + 1, node.children)) return false;
    }
    return r.ok();
}

}  // namespace

std::optional<Record> DecodeRecord(const std::vector<uint8_t>& body) {
    BodyReader r(body);
    Record rec;
    rec.kind = r.Word();
    rec.number = r.Word();
    if (!r.ok()) return std::nullopt;
    switch (rec.kind) {
    case kReply: rec.reply = r.Rest(); return rec;
    case kEvent: {
        const std::optional<std::string> signature = r.Text();
        if (!signature) return std::nullopt;
        rec.signature = *signature;
        for (char letter : rec.signature) {
            EventValue v;
            v.letter = letter;
            if (letter == 'i') {
                v.integer = static_cast<int32_t>(r.Word());
            } else if (letter == 's') {
                v.text = r.Text();
            } else {
                return std::nullopt;
            }
            // An empty optional from Text may be a valid null text, so ok() decides whether the
            // record is malformed.
            if (!r.ok()) return std::nullopt;
            rec.values.push_back(std::move(v));
        }
        return r.left() == 0 ? std::optional<Record>(std::move(rec)) : std::nullopt;
    }
    case kValueList: {
        const uint32_t count = r.Word();
        if (!r.ok() || !ReadNodes(r, count, 0, rec.nodes) || r.left() != 0) return std::nullopt;
        return rec;
    }
    default: return std::nullopt;
    }
}

}  // namespace hivewire
