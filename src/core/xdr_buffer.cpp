/*
 * Keeps a growable block of bytes that is written at the end and read from the front. Every push
 * goes through Append and every pop through Extract, so the growth limit, the zero filling and the
 * short mark are handled in those two. The unread bytes start at data_[0], because Extract moves
 * the remainder down after each partial read. The short mark survives later pushes and pops, so a
 * caller can run several pops and test it once at the end.
 */
#include "core/xdr_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/xdr_types.h"

namespace {

const uint8_t kZeros[4] = {0, 0, 0, 0};

// The outer % 4 turns a full 4 into 0: n = 5 needs 3 bytes, n = 8 needs none. The result is at
// most 3, so kZeros is long enough.
uint32_t PaddingOf(uint32_t n) { return (4 - n % 4) % 4; }

}  // namespace

CXDRBuffer::CXDRBuffer() = default;

// A copy holds what the original holds, in a block of just that size.
CXDRBuffer::CXDRBuffer(const CXDRBuffer& other) : length_(other.length_), short_(other.short_) {
    if (length_ > 0) {
        data_ = new uint8_t[static_cast<uint32_t>(length_)];
        capacity_ = static_cast<uint32_t>(length_);
        std::memcpy(data_, other.data_, static_cast<size_t>(length_));
    }
}

CXDRBuffer& CXDRBuffer::operator=(const CXDRBuffer& other) {
    if (this == &other) return *this;
    // Copying before the swap leaves this buffer untouched if the allocation throws; the old block
    // is freed with `copy`.
    CXDRBuffer copy(other);
    std::swap(data_, copy.data_);
    std::swap(length_, copy.length_);
    std::swap(capacity_, copy.capacity_);
    std::swap(short_, copy.short_);
    return *this;
}

CXDRBuffer::CXDRBuffer(CXDRBuffer&& other) noexcept
    : data_(other.data_), length_(other.length_), capacity_(other.capacity_), short_(other.short_) {
    other.data_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
    other.short_ = false;
}

CXDRBuffer& CXDRBuffer::operator=(CXDRBuffer&& other) noexcept {
    if (this == &other) return *this;
    delete[] data_;
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0u);
    short_ = std::exchange(other.short_, false);
    return *this;
}

CXDRBuffer::~CXDRBuffer() { delete[] data_; }

void CXDRBuffer::Append(const void* bytes, uint32_t count) {
    if (count == 0) return;
    // The 64-bit sum keeps a huge count from wrapping to a small one. `bytes` must not point into
    // this buffer, as growing frees the old block before the new bytes are copied.
    const uint64_t needed = static_cast<uint64_t>(static_cast<uint32_t>(length_)) + count;
    // The held length is a signed count; a buffer never grows past what it can state.
    if (needed > 0x7fffffffu) {
        MarkShort();
        return;
    }
    if (needed > capacity_) {
        // With capacity 16 and 22 bytes needed, the steps are 16, 20, 25.
        uint64_t capacity = std::max<uint64_t>(capacity_, kInitialCapacity);
        while (capacity < needed) capacity += std::max<uint64_t>(capacity / 4, 1);
        capacity = std::min<uint64_t>(capacity, 0x7fffffffu);
        uint8_t* grown = new uint8_t[capacity];
        if (length_ > 0) std::memcpy(grown, data_, static_cast<size_t>(length_));
        delete[] data_;
        data_ = grown;
        capacity_ = static_cast<uint32_t>(capacity);
    }
    std::memcpy(data_ + length_, bytes, count);
    length_ += static_cast<int32_t>(count);
}

int32_t CXDRBuffer::Extract(void* destination, uint32_t count) {
    const uint32_t held = static_cast<uint32_t>(length_);
    const uint32_t taken = std::min(count, held);
    if (destination) {
        if (taken > 0) std::memcpy(destination, data_, taken);
        if (taken < count) std::memset(static_cast<uint8_t*>(destination) + taken, 0, count - taken);
    }
    if (taken < count) MarkShort();
    // The two ranges can overlap, which memcpy does not allow.
    if (taken > 0 && held > taken) std::memmove(data_, data_ + taken, held - taken);
    length_ = static_cast<int32_t>(held - taken);
    return length_;
}

void CXDRBuffer::Truncate(int32_t length) {
    if (length >= 0 && length < length_) length_ = length;
}

CXDRBuffer& CXDRBuffer::PushInt(int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
                              static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
    Append(bytes, 4);
    return *this;
}

CXDRBuffer& CXDRBuffer::PopInt(int32_t* value) {
    uint8_t bytes[4];
    // Extract zero-fills what is missing, so a buffer holding only 01 02 yields 0x01020000 and the
    // short mark.
    Extract(bytes, 4);
    const uint32_t u = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                       (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
    if (value) *value = static_cast<int32_t>(u);
    return *this;
}

CXDRBuffer& CXDRBuffer::PushString(const char* text) {
    if (!text) return PushInt(-1);
    // "abc" takes 8 bytes: the length word 3, three characters and one zero.
    return PushBytes(text, static_cast<int32_t>(std::strlen(text)));
}

CXDRBuffer& CXDRBuffer::PushBytes(const void* bytes, int32_t count) {
    if (count < 0) count = 0;
    PushInt(count);
    Append(bytes, static_cast<uint32_t>(count));
    Append(kZeros, PaddingOf(static_cast<uint32_t>(count)));
    return *this;
}

CXDRBuffer& CXDRBuffer::PushObject(XDRType* value) {
    const int32_t size = value->Size();
    Append(value->Value(), static_cast<uint32_t>(size));
    Append(kZeros, PaddingOf(static_cast<uint32_t>(value->Size())));
    return *this;
}

CXDRBuffer& CXDRBuffer::PopObject(XDRType* value) {
    // On an empty buffer the kind reads as 0 and Set still runs, so only the short mark tells of
    // the failure.
    int32_t kind = 0;
    PopInt(&kind);
    value->Set(this, kind);
    return *this;
}
