// The settings store: a small key/value file that holds what the original kept in the
// system registry (install path, CD path, hardware profile and the other values).
//
// The file is "settings" in the folder "qx" under the user's config folder
// ($XDG_CONFIG_HOME, else ~/.config). $QX_CONFIG_HOME, when set, names the folder that
// holds the file directly; tests may also point the store at a folder through
// SetFolderOverride. Writes go to a file aside and are renamed over the old one, so a
// crash never leaves half a file.
//
// The file is outside input: lines longer than kMaxLineLength, keys with odd characters
// and values with control characters are ignored when read.
#pragma once
#include <map>
#include <optional>
#include <string>

namespace qxp {

class SettingsStore {
public:
    static constexpr size_t kMaxKeyLength = 128;
    static constexpr size_t kMaxValueLength = 1024;
    static constexpr size_t kMaxLineLength = kMaxKeyLength + 1 + kMaxValueLength;

    // Known keys.
    static constexpr const char* kInstallPath = "InstallPath";  // folder of the install
    static constexpr const char* kCDPath = "InstCDPath";        // CD folder, may be empty
    static constexpr const char* kHardwareProfile = "HardwareProfile";

    // The folder that holds the settings file (no trailing "/").
    static std::string Folder();
    static std::string FilePath();
    // Points the store at `folder` (empty string: back to the environment's folder).
    static void SetFolderOverride(const std::string& folder);

    // Reads a value; nothing when the key is absent or the file cannot be read.
    static std::optional<std::string> Get(const std::string& key);
    // Sets a value and writes the file; false when the key or value is not storable
    // (empty key, "=", control characters, too long) or the write fails.
    static bool Set(const std::string& key, const std::string& value);
    // Removes a key; true when the file afterwards does not hold it.
    static bool Remove(const std::string& key);
    // Every key and value in the file.
    static std::map<std::string, std::string> All();

    // The install folder, ending in "/": the folder the program settled on at start-up
    // (SetInstallOverride), else $QX_INSTALL when set, else the stored InstallPath, else the
    // folder holding the executable.
    static std::string InstallPath();
    // The folder the program chose among the places an install may be, for the rest of the
    // run (empty string: none chosen, the order above applies).
    static void SetInstallOverride(const std::string& folder);
    // The CD folder as stored (may be empty: no CD).
    static std::string CDPath();
};

}  // namespace qxp
