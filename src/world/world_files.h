// Reading the world's small data files through the file manager's search paths.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// The whole file `name`, or nothing when it is found on no search path (or cannot be
// read completely).
std::optional<std::vector<uint8_t>> ReadWorldFile(const char* name);
