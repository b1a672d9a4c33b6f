// An empty install folder for a harness whose inputs make the client write settings (the
// configuration file, character folders, the hardware profile, layouts). Made once, in memory
// where the machine has it; emptied between inputs, so no input reads what another one
// saved; removed when the process ends. The client finds it through QX_INSTALL and
// QX_CONFIG_HOME, so nothing is written beside the harness or in the user's folders.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace qxfuzz {

class ScratchInstall {
public:
    // Makes the folder and points the client at it; call before the client's file layer starts.
    static void Make(const char* name) {
        std::string shm = std::string("/dev/shm/") + name + "-XXXXXX";
        std::string tmp = std::string("/tmp/") + name + "-XXXXXX";
        const char* folder = mkdtemp(shm.data());
        if (!folder) folder = mkdtemp(tmp.data());
        if (!folder) std::abort();
        Path() = folder;
        // Whatever is made in the folder shows on the watch: a file or folder made at its top,
        // or moved or linked there. Anything made deeper is made inside one of those. The
        // folder is empty after every clear, so an input that made none of them left it empty.
        // The folder itself going away (removed or moved) shows too, and ends the watch.
        Watch() = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (Watch() >= 0 &&
            inotify_add_watch(Watch(), folder, IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
            ::close(Watch());
            Watch() = -1;
        }
        std::atexit(&Remove);
        setenv("QX_INSTALL", folder, 1);
        setenv("QX_CONFIG_HOME", folder, 1);
    }

    // Empties the folder, keeping the folder itself.
    static void Clear() {
        // Most inputs write nothing: with the watch, one read that finds no event says so (a
        // full event queue also reads as an event).
        if (Watch() >= 0) {
            alignas(inotify_event) char events[4096];
            ssize_t n = ::read(Watch(), events, sizeof events);
            if (n < 0 && errno == EAGAIN) return;
            // Every entry at the top was made or moved there since the folder was last empty,
            // so its name is among the events: removing those names empties the folder without
            // listing it. A name gone already (a file written aside and renamed) is no matter.
            // The last read finds no event after the last removal, so nothing made before
            // this clear is left, neither in the folder nor for the next one.
            // A watch whose folder went away sees nothing more: the clears go on without it.
            bool lost = false;
            bool complete = true;
            for (; n > 0; n = ::read(Watch(), events, sizeof events)) {
                for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                    inotify_event event;
                    std::memcpy(&event, events + at, sizeof event);
                    const char* name = events + at + sizeof event;
                    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) lost = true;
                    if (event.mask & IN_Q_OVERFLOW) complete = false;
                    // The same name made again within this read (a file saved several times)
                    // is removed once.
                    if (event.len > 0 && name[0] && !lost && complete && !SeenBefore(events, at, name))
                        complete = RemoveEntry(name);
                    at += ssize_t(sizeof event) + event.len;
                }
            }
            if (!lost) {
                if (!complete) RemoveEntries();
                return;
            }
            ::close(Watch());
            Watch() = -1;
        }
        // Without the watch an empty folder is removed and made again, two calls where
        // listing it would allocate a directory stream's buffer.
        if (::rmdir(Path().c_str()) == 0) {
            if (::mkdir(Path().c_str(), 0700) != 0) std::abort();
            return;
        }
        RemoveEntries();
    }

    // Whether a clear can tell from the watch that nothing was made (false where the system
    // gives no watch; clears then remove and make the folder again).
    static bool Watched() { return Watch() >= 0; }

    // Whether the folder holds nothing (listed, for checks).
    static bool IsEmpty() {
        std::error_code ec;
        return std::filesystem::is_empty(Path(), ec) && !ec;
    }

    // The files at the top of the folder, with their bytes: what a harness's fixed set-up
    // writes there, taken once so that later inputs can start from it without redoing it.
    using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
    static Files Take() {
        Files files;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(Path(), ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::vector<uint8_t> bytes;
            if (FILE* f = std::fopen(it->path().c_str(), "rb")) {
                uint8_t block[4096];
                for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
                    bytes.insert(bytes.end(), block, block + n);
                std::fclose(f);
            }
            files.emplace_back(it->path().filename().string(), std::move(bytes));
        }
        return files;
    }

    // Writes files taken with Take back into the (emptied) folder.
    static void Put(const Files& files) {
        for (const auto& [name, bytes] : files) {
            FILE* f = std::fopen((Path() / name).c_str(), "wb");
            if (!f) std::abort();
            if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
            std::fclose(f);
        }
    }

    static std::filesystem::path& Path() {
        static std::filesystem::path folder;
        return folder;
    }

private:
    // Whether an event before `at` in `events` named `name`.
    static bool SeenBefore(const char* events, ssize_t at, const char* name) {
        for (ssize_t before = 0; before < at;) {
            inotify_event event;
            std::memcpy(&event, events + before, sizeof event);
            if (event.len > 0 && std::strcmp(events + before + sizeof event, name) == 0) return true;
            before += ssize_t(sizeof event) + event.len;
        }
        return false;
    }

    // Removes one entry at the top of the folder, a folder with all it holds; false when
    // it could not be told gone (the folder is then listed).
    static bool RemoveEntry(const char* name) {
        char path[4096];
        const int length = std::snprintf(path, sizeof path, "%s/%s", Path().c_str(), name);
        if (length < 0 || size_t(length) >= sizeof path) return false;
        if (::unlink(path) == 0 || errno == ENOENT) return true;
        if (errno != EISDIR && errno != EPERM) return false;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        return !ec;
    }

    static void RemoveEntries() {
        std::error_code ec;
        std::vector<std::filesystem::path> entries;
        for (std::filesystem::directory_iterator it(Path(), ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        for (const auto& entry : entries) std::filesystem::remove_all(entry, ec);
    }

    static int& Watch() {
        static int fd = -1;
        return fd;
    }

    static void Remove() {
        std::error_code ec;
        std::filesystem::remove_all(Path(), ec);
    }
};

}  // namespace qxfuzz
