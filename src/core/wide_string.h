// CWideString: the growable UTF-16 string every subsystem uses for text that reaches the
// unicode fonts, the gumps, the journal and the server's unicode messages.
//
// The buffer, when present, is always terminated and `length` equals the terminated
// length. A string can be without buffer (constructed from null or from another string
// without buffer); GetText then returns null and isEmpty is true.
#pragma once
#include <cstdint>

class CWideString {
public:
    CWideString();                          // empty text: buffer of one unit, capacity 1
    CWideString(const CWideString& other);  // a source without buffer gives no buffer
    CWideString(CWideString&& other) noexcept;
    explicit CWideString(const char16_t* text);  // null gives a string without buffer
    explicit CWideString(const char* text);      // widens bytes unsigned; null: no buffer
    ~CWideString();

    CWideString& operator=(const CWideString& other);
    CWideString& operator=(CWideString&& other) noexcept;

    // Null empties the text (the buffer is kept); a string without buffer stays so.
    void assign(const char16_t* text);
    void assign(const CWideString& other);
    // Widens each byte as unsigned, like the constructor.
    void assign(const char* text);

    // Null or empty text changes nothing.
    void append(const char16_t* text);
    void append(const CWideString& other);
    CWideString& operator+=(const char16_t* text);
    CWideString& operator+=(const CWideString& other);
    void appendInt(int32_t value);  // "%d"
    void appendChar(char16_t ch);
    // Puts the other string's text in front of this one's.
    void prepend(const CWideString& other);

    // A new string holding the left text followed by the right one.
    CWideString operator+(const CWideString& other) const;

    // Equality ignores the case of ASCII letters (WideStrICmp). Two strings without text
    // (no buffer or empty) are equal.
    bool operator==(const CWideString& other) const;
    bool operator!=(const CWideString& other) const { return !(*this == other); }

    // True when every code unit of this string equals the corresponding byte of `text`
    // (taken unsigned); this string may be shorter. False without buffer or for null text;
    // an empty string gives true.
    bool isPrefixOf(const char* text) const;
    // True when this string begins with `text` (bytes taken unsigned). False without buffer
    // or for null text.
    bool startsWith(const char* text) const;

    // Pointer to the code unit at index when 0 <= index < length, else to a shared 0 unit.
    const char16_t* at(int32_t index) const;
    bool isEmpty() const;

    void toUpper();          // ASCII letters only
    void toLower();          // ASCII letters only
    void capitalizeWords();  // an ASCII letter at index 0 and after each blank

    // `out` receives the text after the first occurrence of `key`; empty when the key is
    // absent or this string has no buffer.
    void tailAfter(CWideString& out, char16_t key) const;
    // "[first-second]": both outputs start at 0; after the first '[' the units up to the
    // next '-' accumulate into `first` as decimal digits, after that '-' the units up to the
    // next ']' or the end into `second`. Nothing happens without '['.
    void parseRange(int32_t& first, int32_t& second) const;
    // Removes the last code unit when it equals `ch`; true when it did.
    bool removeTrailing(char16_t ch);

    const char16_t* GetText() const { return buffer; }
    int32_t GetLength() const { return length; }
    int32_t GetCapacity() const { return capacity; }

private:
    // Makes room for a text of `newLength` units, keeping the current text when asked.
    void reserveFor(int32_t newLength, bool keepText);
    void recomputeLength();

    char16_t* buffer = nullptr;
    int32_t length = 0;
    int32_t growStep = 1;
    int32_t capacity = 0;
};
