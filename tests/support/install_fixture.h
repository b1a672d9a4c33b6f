// A temporary install for the core tests: the settings store points into it, an optional
// CD folder lies beside it, and FileManager and CDHDCache are started and stopped with
// the fixture so no test leaves a manager running.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/data_cache.h"
#include "core/file_manager.h"
#include "core/verdata.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "support/generated_install.h"
#include "platform/settings_store.h"
#include "support/temp_install.h"

namespace qxtest {

class CoreInstall {
public:
    CoreInstall() {
        // The instance count (and so the cache file's name) comes from the per-user lock
        // folder; test processes running side by side must not count each other.
        if (!std::getenv("QX_LOCK_DIR")) {
            setenv("QX_LOCK_DIR", (install.str() + "/.locks").c_str(), 1);
            setLockDir_ = true;
        }
        qxp::SettingsStore::SetFolderOverride(install.str() + "/.cfg");
        VersionPatches::SetUseVerData(true);
    }
    ~CoreInstall() {
        stop();
        qxp::SettingsStore::SetFolderOverride("");
        CDHDCache::setConfig(CDHDCache::Config{});
        if (setLockDir_) unsetenv("QX_LOCK_DIR");
    }
    CoreInstall(const CoreInstall&) = delete;
    CoreInstall& operator=(const CoreInstall&) = delete;

    std::string hd() const { return install.str() + "/"; }
    // The CD folder's "client/" folder, where its data files live.
    std::string cdClient() const { return install.str() + "/cd/client/"; }
    void useCD() { qxp::SettingsStore::Set("InstCDPath", install.str() + "/cd/"); }

    // A small cache so tests stay quick; the workload tests set their own.
    void smallCache(int64_t bytes = 4 * 1024 * 1024, int32_t headers = 1000) {
        CDHDCache::Config c;
        c.cacheBytesOverride = bytes;
        c.blockHeadersOverride = headers;
        CDHDCache::setConfig(c);
    }

    void start() {
        FileManager::startup();
        CDHDCache::startup();
        CDHDCache::Init();
        started_ = true;
    }
    void stop() {
        if (!started_) return;
        CDHDCache::shutdown();
        FileManager::shutdown();
        started_ = false;
    }

    TempInstall install;

private:
    bool started_ = false;
    bool setLockDir_ = false;
};

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace qxtest
