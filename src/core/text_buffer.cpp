/*
 * Keeps a zero-terminated text in one heap block owned by its object, with the length and capacity
 * beside it. The text constructors and copies go through assign, while append and appendInt extend
 * what is there; both ways of growing leave spare room so that short additions need no new block.
 * Moves hand the block over and leave the source empty. A pointer from GetText dies when the block
 * is replaced.
 */
#include "core/text_buffer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

CTextBuffer::CTextBuffer(const char* text) {
    if (text) assign(text);
}

CTextBuffer::CTextBuffer(const CTextBuffer& other) : CTextBuffer(other.buffer) {}

CTextBuffer::CTextBuffer(CTextBuffer&& other) noexcept
    : buffer(std::exchange(other.buffer, nullptr)),
      length(std::exchange(other.length, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

CTextBuffer& CTextBuffer::operator=(const CTextBuffer& other) {
    if (this == &other) return *this;
    if (other.buffer) {
        assign(other.buffer);
    } else {
        // Copying an empty source frees the block, whereas assign with null would keep it.
        delete[] buffer;
        buffer = nullptr;
        length = 0;
        capacity = 0;
    }
    return *this;
}

CTextBuffer& CTextBuffer::operator=(CTextBuffer&& other) noexcept {
    if (this != &other) {
        delete[] buffer;
        buffer = std::exchange(other.buffer, nullptr);
        length = std::exchange(other.length, 0);
        capacity = std::exchange(other.capacity, 0);
    }
    return *this;
}

CTextBuffer::~CTextBuffer() { delete[] buffer; }

void CTextBuffer::assign(const char* text) {
    if (!text) {
        if (buffer) buffer[0] = 0;
        length = 0;
        return;
    }
    if (text == buffer) return;
    const size_t n = std::strlen(text);
    // Source and target overlap here, hence memmove; the text can only get shorter, so the
    // capacity is enough.
    if (buffer && text > buffer && text < buffer + capacity) {
        // A piece of our own text: move it down in place.
        std::memmove(buffer, text, n + 1);
    } else {
        if (static_cast<size_t>(capacity) < n + 1) {
            char* fresh = new char[n + size_t(growStep)];
            // The old block can go before the copy, because the branch above has ruled out that
            // text lies in it.
            delete[] buffer;
            buffer = fresh;
            capacity = static_cast<int32_t>(n) + growStep;
        }
        std::memcpy(buffer, text, n + 1);
    }
    length = static_cast<int32_t>(std::strlen(buffer));
}

const char* CTextBuffer::append(const char* text) {
    if (!text || !*text) return buffer;
    if (buffer && text >= buffer && text < buffer + capacity) {
        // Appending (part of) our own text: copy it first, the buffer may move.
        const std::string copy(text);
        // The copy lies outside the buffer, so this second call takes the ordinary path.
        return append(copy.c_str());
    }
    const size_t added = std::strlen(text);
    if (static_cast<size_t>(capacity) < added + size_t(length) + 1) {
        // Length 70 in 74 bytes plus 10 more needs 81, so the new block has 10 + 64 + 70 = 144.
        const size_t newCapacity = added + size_t(growStep) + size_t(length);
        char* fresh = new char[newCapacity];
        if (buffer) std::memcpy(fresh, buffer, size_t(length));
        fresh[length] = 0;
        delete[] buffer;
        buffer = fresh;
        capacity = static_cast<int32_t>(newCapacity);
    }
    std::memcpy(buffer + length, text, added + 1);
    length = static_cast<int32_t>(std::strlen(buffer));
    return buffer;
}

void CTextBuffer::appendInt(int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the zero.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", value);
    append(digits);
}
