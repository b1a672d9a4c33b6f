/*
 * Cuts a text into lines and pulls numbers and words off the front of one. Both readers treat the
 * string_view passed by reference as a cursor: success moves it past the token, failure leaves it
 * alone, so a caller can try ReadInt and then ReadWord at the same spot.
 */
#include "world/house_text_lines.h"

#include <limits>

namespace HouseText {

namespace {
constexpr size_t kMaxLineChars = 254;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void SkipSpace(std::string_view& rest) {
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
}
}  // namespace

void ForEachDataLine(std::string_view text, const std::function<void(std::string_view)>& line) {
    int32_t count = 0;
    while (!text.empty()) {
        // One read: up to the line end (included) or 254 characters, whichever comes first.
        size_t n = 0;
        while (n < text.size() && n < kMaxLineChars) {
            if (text[n++] == '\n') break;
        }
        std::string_view piece = text.substr(0, n);
        text.remove_prefix(n);
        // Pieces are counted, not lines: a 300-character heading uses up both skips, and the line
        // after it is already data.
        if (++count <= 2) continue;
        while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.remove_suffix(1);
        line(piece);
    }
}

bool ReadInt(std::string_view& rest, int32_t& out) {
    std::string_view s = rest;
    SkipSpace(s);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    int64_t value = 0;
    // One above the int32 maximum, so that -2147483648 can still be read; holding the value here
    // inside the loop also keeps a long run of digits from overflowing 64 bits.
    constexpr int64_t kCap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > kCap) value = kCap;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    out = static_cast<int32_t>(value);
    rest = s.substr(i);
    return true;
}

bool ReadWord(std::string_view& rest, std::string_view& out) {
    std::string_view s = rest;
    SkipSpace(s);
    size_t i = 0;
    while (i < s.size() && !IsSpace(s[i])) ++i;
    if (i == 0) return false;
    out = s.substr(0, i);
    rest = s.substr(i);
    return true;
}

}  // namespace HouseText
