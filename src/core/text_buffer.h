// CTextBuffer: the growable 8-bit text for file and path names, configuration values,
// names and labels. The text pointer is null until the first text is stored.
#pragma once
#include <cstdint>

class CTextBuffer {
public:
    static constexpr int32_t kGrowStep = 64;

    CTextBuffer() = default;
    explicit CTextBuffer(const char* text);  // null gives the empty state (no buffer)
    CTextBuffer(const CTextBuffer& other);
    CTextBuffer(CTextBuffer&& other) noexcept;
    CTextBuffer& operator=(const CTextBuffer& other);
    CTextBuffer& operator=(CTextBuffer&& other) noexcept;
    ~CTextBuffer();

    // Null empties the text (an allocation is kept, first byte 0); otherwise copies,
    // reallocating to length + 64 bytes when the capacity is too small.
    void assign(const char* text);
    // Null or empty text changes nothing. Returns the text pointer.
    const char* append(const char* text);
    const char* operator+=(const char* text) { return append(text); }
    void appendInt(int32_t value);  // "%d"

    const char* GetText() const { return buffer; }
    int32_t GetLength() const { return length; }
    int32_t GetCapacity() const { return capacity; }

private:
    char* buffer = nullptr;
    int32_t length = 0;
    int32_t growStep = kGrowStep;
    int32_t capacity = 0;
};
