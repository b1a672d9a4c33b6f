// Line splitting shared by the ".def" readers: lines are taken in pieces of at most 254
// characters (the rest of a longer line is read as a line of its own, as the readers
// always did), and a trailing carriage return is dropped.
#pragma once
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace deflines {

constexpr size_t kMaxLine = 254;

template <typename Fn>
void ForEach(std::string_view text, Fn fn) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const size_t pieceEnd = end - start > kMaxLine ? start + kMaxLine : end;
        std::string_view line = text.substr(start, pieceEnd - start);
        start = pieceEnd == end ? end + 1 : pieceEnd;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fn(line);
    }
}

// Reads a whole text file (its name found case-blind); nothing when it cannot be opened.
inline std::optional<std::string> ReadText(const std::string& path) {
    FILE* file = qxp::OpenFile(path, "rb");
    if (!file) return std::nullopt;
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

}  // namespace deflines
