// The writers of the synthetic install folder. Each data-file family has its own writer
// file; WriteInstall calls them all in a fixed order so the output is deterministic.
#pragma once
#include <string>

namespace mkdata {

// Writes every data file into `folder` (created when missing). Returns false on failure
// and prints why to standard error.
bool WriteInstall(const std::string& folder);

}  // namespace mkdata
