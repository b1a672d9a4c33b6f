#include "core/version_manager.h"

#include <cstdio>

#include "core/qx_report.h"
#include "core/running_managers.h"

namespace {

constexpr int kMajor = 3;
constexpr int kMinor = 0;
constexpr int kBuild = 8;
constexpr const char* kSuffix = "Z";

// The sizes of the kinds' ranges, in table order; the last runs to the end of the space.
constexpr int32_t kFirstBase = 299592;
constexpr int32_t kSizes[CVersionManager::KindCount - 1] = {65536, 1024, 2048, 128, 8192, 52, 8182};

struct VersionState {
    int32_t bases[CVersionManager::KindCount] = {};
    // Two further values of the table, never used beyond being set.
    int32_t extra[2] = {};
    bool started = false;
};

VersionState g_versions;

}  // namespace

void CVersionManager::startup() {
    QXReport::message("CVersionManager::startup: begin.\n");
    int32_t base = kFirstBase;
    for (int k = 0; k < KindCount; ++k) {
        g_versions.bases[k] = base;
        if (k < KindCount - 1) base += kSizes[k];
    }
    g_versions.extra[0] = g_versions.extra[1] = 0;
    g_versions.started = true;
    RunningManagers::Mark("CVersionManager");
}

void CVersionManager::shutdown() {
    g_versions = VersionState();
    RunningManagers::Unmark("CVersionManager");
}

int32_t CVersionManager::GetBase(Kind kind) {
    if (kind < 0 || kind >= KindCount) return -1;
    return g_versions.bases[kind];
}

const char* CVersionManager::GetVersionString() {
    static char text[40] = {};
    if (!text[0]) std::snprintf(text, sizeof(text), "%d.%d.%d%s", kMajor, kMinor, kBuild, kSuffix);
    return text;
}

uint32_t TickDelta(uint32_t now, uint32_t earlier) {
    if (earlier > now) return (0xFFFFFFFFu - earlier) + now;
    return now - earlier;
}
