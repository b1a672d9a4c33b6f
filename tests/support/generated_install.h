// The install the data maker writes, made once by the build (tests/CMakeLists.txt runs the
// mkdata tool into the build folder) and copied into each test's install folder. Writing it
// takes seconds in the sanitizer build and nearly every suite that runs the program needs
// it; the copy takes milliseconds and holds the same bytes (InstallCopy checks that against
// a fresh write).
#pragma once
#include <string>

namespace qxtest {

// Fills `folder` with the data maker's install, as mkdata::WriteInstall(folder) would for the
// current QX_MKDATA_VIDEOS switch: copied from the build's install when the switch leaves the
// videos out, as the suites do unless a test asks for them; written afresh otherwise. False
// when either way fails.
bool WriteGeneratedInstall(const std::string& folder);

// The build's install folder, or "" when the switch asks for the videos or the build wrote none.
std::string GeneratedInstallTemplate();

}  // namespace qxtest
