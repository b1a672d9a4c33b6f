/*
 * Keeps settings as key=value lines in one file and works out the folders that hold the settings
 * and the installation. Nothing is cached: a lookup parses the file again, and a change reads the
 * whole map, edits it and writes it all back. One mutex guards the overrides and these steps
 * within the process. Functions ending in Locked expect the caller to hold it, and as it is not
 * recursive, they must not call the public methods.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/files.h"

namespace qxp {

namespace {

std::mutex g_lock;
std::string g_folderOverride;
std::string g_installOverride;

// The first '=' of a line ends the key and a newline ends the entry, so neither may appear in a
// key; spaces and control characters are refused too.
bool ValidKey(const std::string& key) {
    if (key.empty() || key.size() > SettingsStore::kMaxKeyLength) return false;
    for (unsigned char c : key)
        if (c <= ' ' || c == '=' || c == 0x7f) return false;
    return true;
}

// An empty value is allowed, as are spaces, '=' and bytes from 0x80 up; control characters, tab
// and newline among them, are not.
bool ValidValue(const std::string& value) {
    if (value.size() > SettingsStore::kMaxValueLength) return false;
    for (unsigned char c : value)
        if (c < ' ' || c == 0x7f) return false;
    return true;
}

std::map<std::string, std::string> ReadFileLocked(const std::string& path) {
    std::map<std::string, std::string> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    std::string line;
    bool tooLong = false;
    auto take = [&]() {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        // The first '=' splits, so a=b=c gives key a and value b=c. Bad lines are skipped, which
        // means the next write drops them, and for a repeated key the last valid line wins.
        if (!tooLong && eq != std::string::npos) {
            std::string key = line.substr(0, eq);
            std::string value = line.substr(eq + 1);
            if (ValidKey(key) && ValidValue(value)) out[key] = value;
        }
        line.clear();
        tooLong = false;
    };
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            take();
        } else if (line.size() <= SettingsStore::kMaxLineLength) {
            line += static_cast<char>(c);
        } else {
            // Bytes past the limit are not stored, which bounds memory; the flag makes take()
            // discard the whole line.
            tooLong = true;
        }
    }
    if (!line.empty()) take();
    std::fclose(f);
    return out;
}

bool WriteFileLocked(const std::string& folder, const std::string& path,
                     const std::map<std::string, std::string>& values) {
    if (!MakeFolders(folder)) return false;
    // Values go to a side file that replaces the real one by rename, so a reader finds either the
    // old contents or the new. The pid keeps two processes from sharing a side file.
    std::string aside = path + ".tmp" + std::to_string(::getpid());
    // The store keeps per-user secrets (the key of the remembered password): its owner's alone.
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        std::remove(aside.c_str());
        return false;
    }
    bool ok = true;
    for (const auto& [k, v] : values) {
        std::string line = k;
        line += '=';
        line += v;
        line += '\n';
        ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    // The call stands before ok so that it runs even after a failure; fclose has to, or the stream
    // would leak.
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(aside.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(aside.c_str());
    return ok;
}

std::string FolderLocked() {
    if (!g_folderOverride.empty()) return g_folderOverride;
    if (const char* qx = std::getenv("QX_CONFIG_HOME"); qx && *qx) return qx;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/qx";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/qx";
    // With none of the variables set, the folder is relative to the current directory.
    return ".qx";
}

std::string WithSlash(std::string p) {
    p = NormalizeSeparators(p);
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

}  // namespace

std::string SettingsStore::Folder() {
    std::lock_guard<std::mutex> hold(g_lock);
    return FolderLocked();
}

std::string SettingsStore::FilePath() { return Folder() + "/settings"; }

void SettingsStore::SetFolderOverride(const std::string& folder) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_folderOverride = folder;
}

std::optional<std::string> SettingsStore::Get(const std::string& key) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto values = ReadFileLocked(FolderLocked() + "/settings");
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

bool SettingsStore::Set(const std::string& key, const std::string& value) {
    if (!ValidKey(key) || !ValidValue(value)) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    std::string folder = FolderLocked();
    std::string path = folder + "/settings";
    auto values = ReadFileLocked(path);
    values[key] = value;
    return WriteFileLocked(folder, path, values);
}

bool SettingsStore::Remove(const std::string& key) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::string folder = FolderLocked();
    std::string path = folder + "/settings";
    auto values = ReadFileLocked(path);
    // A missing key counts as success and leaves the file untouched.
    if (values.erase(key) == 0) return true;
    return WriteFileLocked(folder, path, values);
}

std::map<std::string, std::string> SettingsStore::All() {
    std::lock_guard<std::mutex> hold(g_lock);
    return ReadFileLocked(FolderLocked() + "/settings");
}

void SettingsStore::SetInstallOverride(const std::string& folder) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_installOverride = folder;
}

// The override comes first, then QX_INSTALL, then the stored value, then the executable's folder.
// The lock is held in an inner block because Get() takes it again.
std::string SettingsStore::InstallPath() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_installOverride.empty()) return WithSlash(g_installOverride);
    }
    if (const char* env = std::getenv("QX_INSTALL"); env && *env) return WithSlash(env);
    if (auto stored = Get(kInstallPath); stored && !stored->empty()) return WithSlash(*stored);
    return ExecutableFolder();
}

std::string SettingsStore::CDPath() {
    auto stored = Get(kCDPath);
    return stored ? NormalizeSeparators(*stored) : std::string();
}

}  // namespace qxp
