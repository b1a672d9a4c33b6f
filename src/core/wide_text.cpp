#include "core/wide_text.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace {

inline char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c; }

inline int32_t Sign(int32_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Letters of the old PC code page mapped to their Latin-1 forms before lower-casing.
struct FoldPair {
    char16_t from;
    char16_t to;
};
constexpr FoldPair kFoldTable[] = {
    {0x80, 0xC7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x83, 0xE3}, {0x84, 0xE4}, {0x85, 0xE0}, {0x87, 0xE7},
    {0x88, 0xEA}, {0x89, 0xEB}, {0x8A, 0xE8}, {0x8B, 0xEF}, {0x8C, 0xEE}, {0x8E, 0xC4}, {0x90, 0xEB},
    {0x93, 0xF4}, {0x94, 0xF6}, {0x96, 0xFB}, {0x97, 0xF9}, {0x99, 0xD6}, {0x9A, 0xDC},
};

// A set of UTF-16 units, one bit each, made from one of the lists below: line breaking asks
// about every character of a text, and a bit test is cheaper than a search of the list.
class UnitSet {
public:
    template <size_t N>
    constexpr explicit UnitSet(const char16_t (&list)[N]) {
        for (char16_t c : list) words_[c >> 6] |= uint64_t{1} << (c & 63);
    }
    constexpr bool Has(char16_t c) const { return ((words_[c >> 6] >> (c & 63)) & 1) != 0; }

private:
    std::array<uint64_t, 65536 / 64> words_{};
};

bool IsIdeographic(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF);
}

// Opening quotes and brackets and currency signs: a line may not end after them.
constexpr char16_t kNoLineEnd[] = {
    0x22,   0x24,   0x27,   0x28,   0x5B,   0x5C,   0x7B,   0xA3,   0xA5,   0x3008, 0x300A,
    0x300C, 0x300E, 0x3010, 0x3014, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFF62, 0xFFE1, 0xFFE5,
};
constexpr UnitSet kNoLineEndSet(kNoLineEnd);

// Closing punctuation, marks and units: a line may not start with them.
bool MayNotStartLine(char16_t c) {
    static constexpr char16_t kList[] = {
        0x21,   0x22,   0x25,   0x27,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3F,   0x5D,   0x7D,
        0xA2,   0xB0,   0x2030, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D,
        0x300F, 0x3011, 0x3015, 0x30FB, 0x30FD, 0x30FE, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A,
        0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF9E, 0xFF9F, 0xFFE0,
    };
    static constexpr UnitSet kSet(kList);
    if (c >= 0x309B && c <= 0x309E) return true;
    return kSet.Has(c);
}

constexpr char16_t kReplacement = 0xFFFD;

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one character starting at src[i] (i < len, src[i] != 0). Never looks at a byte
// at or past `len`, and a 0 byte always ends a sequence (it is the end of the input).
// Returns the unit and advances i past what was consumed.
char16_t DecodeOne(const unsigned char* src, size_t len, size_t& i) {
    const unsigned char lead = src[i++];
    if (lead < 0x80) return lead;
    int need;
    uint32_t value;
    uint32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return kReplacement;  // stray continuation, overlong lead 0xC0/0xC1, or 0xF5-0xFF
    }
    for (int k = 0; k < need; ++k) {
        if (i >= len || !IsContinuation(src[i])) return kReplacement;  // cut short: resume here
        // Reject overlong three- and four-byte forms and four-byte forms beyond U+10FFFF as
        // soon as the second byte shows them, so the bytes after are decoded afresh.
        if (k == 0) {
            const unsigned char b = src[i];
            if ((lead == 0xE0 && b < 0xA0) || (lead == 0xF0 && b < 0x90) || (lead == 0xF4 && b > 0x8F))
                return kReplacement;
        }
        value = (value << 6) | (src[i++] & 0x3F);
    }
    if (value < minimum) return kReplacement;
    // A character beyond the 16-bit range has no single code unit.
    if (value > 0xFFFF) return kReplacement;
    return static_cast<char16_t>(value);
}

int32_t DecodeUtf8(char16_t* dst, int32_t n, const unsigned char* src, size_t len) {
    if (!dst || n <= 0) return 0;
    int32_t out = 0;
    if (src) {
        size_t i = 0;
        while (out < n - 1 && i < len && src[i] != 0) dst[out++] = DecodeOne(src, len, i);
    }
    dst[out] = 0;
    return out;
}

// Boyer-Moore tables, shared by every search (main thread only). The bad-character table holds
// a distance only for the units of the search's pattern and 0 for every other unit (which is a
// whole pattern length away); each search clears the entries it set, so a search costs the
// pattern's length instead of a pass over all 65,536 entries.
std::array<int32_t, 65536> g_badChar;
std::vector<int32_t> g_goodSuffix;
std::vector<int32_t> g_suffix;
std::vector<char16_t> g_folded;

}  // namespace

int32_t WideStrLen(const char16_t* text) {
    if (!text) return 0;
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
}

int32_t WideStrCmp(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return Sign(int32_t(*a) - int32_t(*b));
        if (!*a) return 0;
    }
}

int32_t WideStrICmp(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        const char16_t x = AsciiLower(*a), y = AsciiLower(*b);
        if (x != y) return Sign(int32_t(x) - int32_t(y));
        if (!x) return 0;
    }
}

int32_t WideStrNICmp(const char16_t* a, const char16_t* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const char16_t x = AsciiLower(a[i]), y = AsciiLower(b[i]);
        if (x != y) return Sign(int32_t(x) - int32_t(y));
        if (!x) return 0;
    }
    return 0;
}

void WideStrCopy(char16_t* dst, const char16_t* src) {
    while ((*dst++ = *src++) != 0) {}
}

void WideStrNCopy(char16_t* dst, const char16_t* src, int32_t n) {
    if (!dst || !src) return;
    int32_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
}

char16_t* WideStrDup(const char16_t* text) {
    if (!text) return nullptr;
    const int32_t n = WideStrLen(text);
    char16_t* copy = new char16_t[size_t(n) + 1];
    std::copy(text, text + n + 1, copy);
    return copy;
}

void WideStrCat(char16_t* dst, const char16_t* src) { WideStrCopy(dst + WideStrLen(dst), src); }

void WideStrNCat(char16_t* dst, const char16_t* src, int32_t size) {
    if (!dst || size <= 0) return;
    int32_t len = 0;
    while (len < size - 1 && dst[len]) ++len;
    if (src)
        for (int32_t i = 0; len < size - 1 && src[i]; ++i) dst[len++] = src[i];
    dst[len] = 0;
}

void NarrowToWide(char16_t* dst, const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while ((*dst++ = *s++) != 0) {}
}

void NarrowToWideN(char16_t* dst, const char* text, int32_t n) {
    if (!dst || !text) return;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    int32_t i = 0;
    for (; i < n && s[i]; ++i) dst[i] = s[i];
    dst[i] = 0;
}

void NarrowToWideSigned(char16_t* dst, const char* text) {
    const auto* s = reinterpret_cast<const signed char*>(text);
    while ((*dst++ = static_cast<char16_t>(static_cast<int16_t>(*s++))) != 0) {}
}

void WideStrCatNarrow(char16_t* dst, const char* text) { NarrowToWide(dst + WideStrLen(dst), text); }

void WideToNarrow(char* dst, const char16_t* text) {
    while ((*dst++ = static_cast<char>(*text++ & 0xFF)) != 0) {}
}

void WideToAscii(char* dst, const char16_t* text) {
    for (; *text; ++text)
        if (*text < 0x80) *dst++ = static_cast<char>(*text);
    *dst = 0;
}

char16_t CharToWide(int ch) { return static_cast<char16_t>(ch & 0xFF); }
bool IsWideSpace(char16_t ch) { return ch == 0x20; }
bool IsWideDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
char16_t WideCharToUpper(char16_t ch) { return (ch >= u'a' && ch <= u'z') ? char16_t(ch - 0x20) : ch; }

char16_t WideCharFold(char16_t ch) {
    for (const FoldPair& p : kFoldTable) {
        if (p.from == ch) {
            ch = p.to;
            break;
        }
    }
    if ((ch >= 0x41 && ch <= 0x5A) || (ch >= 0xC0 && ch <= 0xDD)) return char16_t(ch + 0x20);
    if (ch >= 0x100 && ch <= 0x176) return char16_t(ch | 1);
    if (ch >= 0x179 && ch <= 0x17D) return char16_t((ch + 1) & ~1);
    return ch;
}

int32_t WideStrFind(const char16_t* pattern, const char16_t* text) {
    const int32_t m = WideStrLen(pattern);
    const int32_t n = WideStrLen(text);
    if (m == 0) return 0;
    if (m > n) return -1;

    // The tables are sized by the pattern, so any pattern length works.
    g_folded.resize(size_t(m));
    for (int32_t k = 0; k < m; ++k) g_folded[size_t(k)] = WideCharFold(pattern[k]);
    const char16_t* p = g_folded.data();

    // Bad character: distance from a unit's last place in the pattern to the pattern's end
    // (at least 1; 0 for a unit not in the pattern before its last place).
    for (int32_t k = 0; k < m - 1; ++k) g_badChar[p[k]] = m - 1 - k;

    // Good suffix by the standard rule; suffix[k] is the length of the longest common
    // suffix of the pattern and its prefix ending at k.
    g_suffix.assign(size_t(m), 0);
    g_suffix[size_t(m - 1)] = m;
    for (int32_t k = m - 2, g = m - 1, f = 0; k >= 0; --k) {
        if (k > g && g_suffix[size_t(k + m - 1 - f)] < k - g) {
            g_suffix[size_t(k)] = g_suffix[size_t(k + m - 1 - f)];
        } else {
            if (k < g) g = k;
            f = k;
            while (g >= 0 && p[g] == p[g + m - 1 - f]) --g;
            g_suffix[size_t(k)] = f - g;
        }
    }
    g_goodSuffix.assign(size_t(m), m);
    for (int32_t k = m - 1, j = 0; k >= 0; --k)
        if (g_suffix[size_t(k)] == k + 1)
            for (; j < m - 1 - k; ++j)
                if (g_goodSuffix[size_t(j)] == m) g_goodSuffix[size_t(j)] = m - 1 - k;
    for (int32_t k = 0; k <= m - 2; ++k) g_goodSuffix[size_t(m - 1 - g_suffix[size_t(k)])] = m - 1 - k;

    int32_t found = -1;
    for (int32_t start = 0; start <= n - m;) {
        int32_t k = m - 1;
        while (k >= 0 && p[k] == WideCharFold(text[start + k])) --k;
        if (k < 0) {
            found = start;
            break;
        }
        const int32_t distance = g_badChar[WideCharFold(text[start + k])];
        const int32_t bad = (distance ? distance : m) - (m - 1 - k);
        start += std::max(g_goodSuffix[size_t(k)], bad);
    }
    for (int32_t k = 0; k < m - 1; ++k) g_badChar[p[k]] = 0;
    return found;
}

int32_t Utf8ToWide(char16_t* dst, const char* utf8, int32_t n) {
    return DecodeUtf8(dst, n, reinterpret_cast<const unsigned char*>(utf8), SIZE_MAX);
}

int32_t Utf8ToWideBounded(char16_t* dst, int32_t n, const char* utf8, size_t utf8Length) {
    return DecodeUtf8(dst, n, reinterpret_cast<const unsigned char*>(utf8), utf8Length);
}

int32_t WideToUtf8(char* dst, const char16_t* text, int32_t n) {
    int32_t out = 0;
    auto* d = reinterpret_cast<unsigned char*>(dst);
    for (const char16_t* t = text; out < n; ++t) {
        const char16_t c = *t;
        if (c < 0x80) {
            d[out++] = static_cast<unsigned char>(c);
            if (c == 0) break;
        } else if (c <= 0x7FF) {
            if (n - out < 2) break;
            d[out++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            d[out++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            if (n - out < 3) break;
            d[out++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            d[out++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            d[out++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {
// Digits accumulate in unsigned 32-bit arithmetic, so a long digit run from outside text
// wraps instead of overflowing.
int32_t ParseWide(const char16_t* text, uint32_t base) {
    uint32_t sign = 1, value = 0;
    for (; text && *text; ++text) {
        const char16_t c = *text;
        uint32_t digit;
        if (c == u'-') {
            sign = 0u - sign;
            continue;
        }
        if (c == u'+') continue;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = value * base + digit;
    }
    return static_cast<int32_t>(sign * value);
}
}  // namespace

int32_t WideToInt(const char16_t* text) { return ParseWide(text, 10); }
int32_t WideHexToInt(const char16_t* text) { return ParseWide(text, 16); }

void IntToWide(int32_t value, char16_t* dst, int32_t base) {
    // The letters in alphabetical order, so a base above 23 writes its n and o digits as
    // themselves (every caller passes 10).
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (base < 2 || base > 36) base = 10;
    // The magnitude as unsigned, so the most negative value has one too.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        *dst++ = u'-';
        magnitude = 0u - magnitude;
    }
    char16_t digits[32];
    int32_t count = 0;
    do {
        digits[count++] = static_cast<char16_t>(kDigits[magnitude % uint32_t(base)]);
        magnitude /= uint32_t(base);
    } while (magnitude);
    while (count) *dst++ = digits[--count];
    *dst = 0;
}

bool CanBreakBetween(char16_t before, char16_t after) {
    if (before == 0x20) return true;
    if (!IsIdeographic(before) && !IsIdeographic(after)) return false;
    if (before == 0 || after == 0) return true;
    if (kNoLineEndSet.Has(before)) return false;
    if (MayNotStartLine(after)) return false;
    return true;
}
