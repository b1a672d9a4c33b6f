// The line reading shared by the house piece lists and the support table: lines of at most
// 254 characters (a longer one is taken in pieces, each parsed on its own), the first two
// skipped as headings, numbers read as whitespace-separated decimal integers.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace HouseText {

// Calls `line` for every line (or piece) after the first two, without its line end.
void ForEachDataLine(std::string_view text, const std::function<void(std::string_view)>& line);

// Reads the next whitespace-separated decimal integer; false (nothing consumed) when there
// is none. Values beyond 32 bits are clamped rather than wrapped.
bool ReadInt(std::string_view& rest, int32_t& out);
// Reads the next whitespace-separated word; false when there is none.
bool ReadWord(std::string_view& rest, std::string_view& out);

}  // namespace HouseText
