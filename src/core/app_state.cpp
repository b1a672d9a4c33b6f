/*
 * Holds the session state shared by the floors below the application, and derives install paths,
 * CD paths and the map file mask from the file manager's folders. Before the file manager starts,
 * the mask is 0 and install paths are relative to the current folder. It also supplies the client
 * information used when no application has overridden the port.
 */
#include "core/app.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/file_manager.h"
#include "core/qx_report.h"
#include "platform/files.h"

// The session state and the install paths: what every floor reads of the session. Start-up
// and shutdown, which reach the managers above, live with the application.
namespace {

CAppCore::State g_state;

constexpr int32_t kMapFiles = 16;
constexpr size_t kPathBuffer = 1100;  // the file manager's folders are at most 1024 bytes

void SetDefaults(CAppCore::State& s) {
    // Assigning a fresh State also drops the strings and server lists, so the non-zero defaults
    // must be set after it.
    s = CAppCore::State{};
    std::snprintf(s.characterName, sizeof s.characterName, "%s", CAppCore::kDefaultCharacterName);
    for (int32_t i = 0; i < CAppCore::kCharacterSlots; ++i) {
        s.slotSpeechHues[i] = 690;
        s.slotEmoteHues[i] = 549;
    }
}

}  // namespace

CAppCore::State& CAppCore::state() { return g_state; }

void CAppCore::resetState() { SetDefaults(g_state); }

uint32_t CAppCore::ComputeMapFileMask() {
    if (!FileManager::isStarted()) return 0;
    const std::string folder = FileManager::getHDPath();
    uint32_t mask = 0;
    for (int32_t i = 0; i < kMapFiles; ++i) {
        // A map1.mul on disk is never looked for; this bit depends on bit 0 alone.
        if (i == 1) {
            // The second facet uses the first facet's map file.
            if (mask & 1u) mask |= 2u;
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "map%d.mul", i);
        if (qxp::FileExists(qxp::JoinPath(folder, name))) mask |= 1u << i;
    }
    return mask;
}

const char* CAppCore::MakeInstallPath(const char* file) {
    // This buffer is separate from get_CDpath's, so one result of each can be held together, but
    // not two of the same.
    static char buffer[kPathBuffer];
    const char* name = file ? file : "";
    const char* folder = FileManager::isStarted() ? FileManager::getHDPath() : "";
    if (!folder[0]) {
        std::snprintf(buffer, sizeof buffer, "./%s", name);
        return buffer;
    }
    size_t n = std::strlen(folder);
    const bool hasSeparator = folder[n - 1] == '/' || folder[n - 1] == '\\';
    // A null file has become an empty name, giving the folder with its trailing separator.
    std::snprintf(buffer, sizeof buffer, "%s%s%s", folder, hasSeparator ? "" : "/", name);
    return buffer;
}

const char* CAppCore::get_CDpath(const char* file) {
    static char buffer[kPathBuffer];
    const char* folder = FileManager::isStarted() ? FileManager::getCDPath() : "";
    if (!folder[0])
        QXReport::fatal("CApp::get_CDpath: currently no code support for this hardware version of the client.\n");
    size_t n = std::strlen(folder);
    const bool hasSeparator = folder[n - 1] == '/' || folder[n - 1] == '\\';
    std::snprintf(buffer, sizeof buffer, "%s%s%s", folder, hasSeparator ? "" : "/", file ? file : "");
    return buffer;
}

// ---- the application's port --------------------------------------------------------------
void AppPort::MakeClientInformation(uint8_t out[30], uint8_t /*profession*/) { std::memset(out, 0, 30); }
