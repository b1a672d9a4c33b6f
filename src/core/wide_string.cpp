#include "core/wide_string.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "core/wide_text.h"

namespace {

const char16_t kSharedZero = 0;

int32_t NarrowLen(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

// Widens each byte as unsigned into a new terminated array of length + 1 units.
char16_t* WidenCopy(const char* text, int32_t n) {
    char16_t* out = new char16_t[size_t(n) + 1];
    NarrowToWideN(out, text, n);
    return out;
}

}  // namespace

CWideString::CWideString() : buffer(new char16_t[1]{0}), capacity(1) {}

CWideString::CWideString(const CWideString& other) : CWideString(other.buffer) {}

CWideString::CWideString(CWideString&& other) noexcept
    : buffer(std::exchange(other.buffer, nullptr)),
      length(std::exchange(other.length, 0)),
      growStep(other.growStep),
      capacity(std::exchange(other.capacity, 0)) {}

CWideString::CWideString(const char16_t* text) {
    if (!text) return;
    length = WideStrLen(text);
    capacity = length + growStep;
    buffer = new char16_t[size_t(capacity)];
    std::copy(text, text + length + 1, buffer);
}

CWideString::CWideString(const char* text) {
    if (!text) return;
    length = NarrowLen(text);
    capacity = length + 1;
    buffer = WidenCopy(text, length);
}

CWideString::~CWideString() { delete[] buffer; }

CWideString& CWideString::operator=(const CWideString& other) {
    if (this != &other) assign(other);
    return *this;
}

CWideString& CWideString::operator=(CWideString&& other) noexcept {
    if (this != &other) {
        delete[] buffer;
        buffer = std::exchange(other.buffer, nullptr);
        length = std::exchange(other.length, 0);
        capacity = std::exchange(other.capacity, 0);
    }
    return *this;
}

void CWideString::reserveFor(int32_t newLength, bool keepText) {
    if (capacity >= newLength + 1) return;
    const int32_t newCapacity = newLength + growStep;
    char16_t* fresh = new char16_t[size_t(newCapacity)];
    fresh[0] = 0;
    if (keepText && buffer) std::copy(buffer, buffer + length + 1, fresh);
    delete[] buffer;
    buffer = fresh;
    capacity = newCapacity;
}

void CWideString::recomputeLength() { length = WideStrLen(buffer); }

void CWideString::assign(const char16_t* text) {
    if (!text) {
        if (buffer) buffer[0] = 0;
        length = 0;
        return;
    }
    if (text == buffer) return;
    const int32_t n = WideStrLen(text);
    if (buffer && text >= buffer && text < buffer + capacity) {
        // Assigning a piece of our own text: move it down in place.
        std::memmove(buffer, text, (size_t(n) + 1) * sizeof(char16_t));
    } else {
        reserveFor(n, false);
        std::copy(text, text + n + 1, buffer);
    }
    recomputeLength();
}

void CWideString::assign(const CWideString& other) {
    if (this == &other) return;
    assign(other.buffer);
}

void CWideString::assign(const char* text) {
    if (!text) {
        assign(static_cast<const char16_t*>(nullptr));
        return;
    }
    const int32_t n = NarrowLen(text);
    char16_t* wide = WidenCopy(text, n);
    assign(wide);
    delete[] wide;
}

void CWideString::append(const char16_t* text) {
    if (!text || !*text) return;
    const int32_t n = WideStrLen(text);
    if (buffer && text >= buffer && text < buffer + capacity) {
        // Appending (part of) our own text: copy it out first, the buffer may move.
        CWideString copy(text);
        append(copy.buffer);
        return;
    }
    reserveFor(length + n, true);
    std::copy(text, text + n + 1, buffer + length);
    recomputeLength();
}

void CWideString::append(const CWideString& other) { append(other.buffer); }

CWideString& CWideString::operator+=(const char16_t* text) {
    append(text);
    return *this;
}

CWideString& CWideString::operator+=(const CWideString& other) {
    append(other.buffer);
    return *this;
}

void CWideString::appendInt(int32_t value) {
    char16_t digits[16];
    IntToWide(value, digits, 10);
    append(digits);
}

void CWideString::appendChar(char16_t ch) {
    if (length + 2 > capacity) {
        char16_t* fresh = new char16_t[size_t(length) + 2];
        if (buffer) std::copy(buffer, buffer + length, fresh);
        delete[] buffer;
        buffer = fresh;
        capacity = length + 2;
    }
    buffer[length] = ch;
    buffer[length + 1] = 0;
    recomputeLength();
}

void CWideString::prepend(const CWideString& other) {
    const int32_t otherLength = other.length;
    const int32_t total = otherLength + length;
    char16_t* fresh = new char16_t[size_t(total) + 1];
    if (other.buffer) std::copy(other.buffer, other.buffer + otherLength, fresh);
    if (buffer) std::copy(buffer, buffer + length, fresh + otherLength);
    fresh[total] = 0;
    delete[] buffer;
    buffer = fresh;
    capacity = total + 1;
    recomputeLength();
}

CWideString CWideString::operator+(const CWideString& other) const {
    CWideString result(*this);
    result.append(other);
    return result;
}

bool CWideString::operator==(const CWideString& other) const {
    const char16_t* a = buffer ? buffer : &kSharedZero;
    const char16_t* b = other.buffer ? other.buffer : &kSharedZero;
    return WideStrICmp(a, b) == 0;
}

bool CWideString::isPrefixOf(const char* text) const {
    if (!buffer || !text) return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    for (int32_t i = 0; i < length; ++i) {
        if (t[i] == 0 || buffer[i] != t[i]) return false;
    }
    return true;
}

bool CWideString::startsWith(const char* text) const {
    if (!buffer || !text) return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    for (int32_t i = 0; t[i]; ++i) {
        if (i >= length || buffer[i] != t[i]) return false;
    }
    return true;
}

const char16_t* CWideString::at(int32_t index) const {
    if (buffer && static_cast<uint32_t>(index) < static_cast<uint32_t>(length)) return buffer + index;
    return &kSharedZero;
}

bool CWideString::isEmpty() const { return !buffer || buffer[0] == 0; }

void CWideString::toUpper() {
    for (int32_t i = 0; i < length; ++i)
        if (buffer[i] >= u'a' && buffer[i] <= u'z') buffer[i] = char16_t(buffer[i] - 0x20);
}

void CWideString::toLower() {
    for (int32_t i = 0; i < length; ++i)
        if (buffer[i] >= u'A' && buffer[i] <= u'Z') buffer[i] = char16_t(buffer[i] + 0x20);
}

void CWideString::capitalizeWords() {
    for (int32_t i = 0; i < length; ++i) {
        if ((i == 0 || buffer[i - 1] == u' ') && buffer[i] >= u'a' && buffer[i] <= u'z')
            buffer[i] = char16_t(buffer[i] - 0x20);
    }
}

void CWideString::tailAfter(CWideString& out, char16_t key) const {
    if (&out == this) {
        CWideString copy(*this);
        copy.tailAfter(out, key);
        return;
    }
    if (buffer) {
        for (int32_t i = 0; i < length; ++i) {
            if (buffer[i] == key) {
                out.assign(buffer + i + 1);
                return;
            }
        }
    }
    out.assign(u"");
}

void CWideString::parseRange(int32_t& first, int32_t& second) const {
    first = 0;
    second = 0;
    if (!buffer) return;
    int32_t i = 0;
    while (i < length && buffer[i] != u'[') ++i;
    if (i >= length) return;
    // Values accumulate in unsigned arithmetic: any unit counts as a digit, so outside text
    // must not be able to overflow a signed value.
    uint32_t a = 0, b = 0;
    for (++i; i < length && buffer[i] != u'-'; ++i) a = a * 10u + uint32_t(buffer[i] - u'0');
    if (i < length)
        for (++i; i < length && buffer[i] != u']'; ++i) b = b * 10u + uint32_t(buffer[i] - u'0');
    first = static_cast<int32_t>(a);
    second = static_cast<int32_t>(b);
}

bool CWideString::removeTrailing(char16_t ch) {
    if (!buffer || length == 0 || buffer[length - 1] != ch) return false;
    buffer[--length] = 0;
    return true;
}
