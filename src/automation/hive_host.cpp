#include "automation/hive_host.h"

#include <type_traits>
#include <vector>

#include "automation/hive_table.h"
#include "core/hive_events.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/settings_store.h"

namespace {

// The stand-in when no library serves; one for the whole run, never released.
CNullHiveServer& NullServer() {
    static CNullHiveServer* server = new CNullHiveServer;
    return *server;
}

// Every library loaded stays open (and reachable) for the rest of the run.
// (The list itself is never destroyed either: no exit-time step may close them.)
std::vector<qxp::SharedLibrary*>& Libraries() {
    static auto* libraries = new std::vector<qxp::SharedLibrary*>;
    return *libraries;
}

// Load's own state (outside the class, which keeps the library's layout).
bool gLoaded = false;
std::string gLibraryPath;
void* gLibrary = nullptr;

void Report(const std::string& text) { qxp::DebugOutput(("automation: " + text + "\n").c_str()); }

}  // namespace

static_assert(std::is_standard_layout_v<CHiveHost>, "the library writes the holder's server through the host");

CHiveHost& CHiveHost::Instance() {
    static CHiveHost host;
    return host;
}

bool CHiveHost::Load() {
    if (gLoaded) return true;
    return LoadFrom(qxp::ExecutableFolder(), qxp::SettingsStore::Get(kPathSetting));
}

bool CHiveHost::LoadFrom(const std::string& executableFolder, const std::optional<std::string>& configuredPath) {
    gLoaded = true;
    InstallHiveEventServer();
    server = nullptr;
    gLibrary = nullptr;
    gLibraryPath.clear();

    std::vector<std::string> candidates;
    if (configuredPath && !configuredPath->empty()) {
        // Only an absolute path: a relative one would depend on the current folder.
        if ((*configuredPath)[0] == '/') {
            candidates.push_back(*configuredPath);
        } else {
            Report("the configured library path is not absolute; ignored: " + *configuredPath);
        }
    }
    if (candidates.empty() && !executableFolder.empty()) {
        std::string folder = executableFolder;
        if (folder.back() != '/') folder += '/';
        candidates.push_back(folder + kLibraryName);
        candidates.push_back(folder + "../Hive_Server/release/" + kLibraryName);
        // An installed program keeps its helpers in ../lib/qx/ beside its bin folder.
        candidates.push_back(folder + "../lib/qx/" + kLibraryName);
    }

    // Kept open for the rest of the run: the server's code lives in it.
    auto* loaded = new qxp::SharedLibrary;
    for (const std::string& path : candidates) {
        if (!qxp::FileExists(path, qxp::CaseLookup::Exact)) continue;
        if (loaded->open(path)) {
            gLibraryPath = path;
            break;
        }
        Report("cannot load " + path + ": " + loaded->lastError());
    }
    if (!loaded->isOpen()) {
        delete loaded;
        server = &NullServer();
        return true;
    }
    Libraries().push_back(loaded);
    gLibrary = loaded;

    auto create = reinterpret_cast<HiveCreateInstanceFn>(loaded->symbol(kExportName));
    if (!create) {
        Report(gLibraryPath + " has no " + kExportName);
        server = &NullServer();
        return true;
    }
    if (create(this) != 0 && server != nullptr) {
        server->SetStubTable(HiveStubTable());
        return true;
    }
    Report(gLibraryPath + ": " + kExportName + " failed");
    server = &NullServer();
    return false;
}

IHiveServer* CHiveHost::GetServer() { return server ? server : &NullServer(); }

namespace {

// Events go to the server of the library the host loaded, asked at every posting.
class HostServerSource final : public HiveEvents::ServerSource {
public:
    IHiveServer* Server() override { return CHiveHost::Instance().GetServer(); }
};

HostServerSource g_serverSource;

}  // namespace

void InstallHiveEventServer() { HiveEvents::ServerSource::Install(g_serverSource); }

void CHiveHost::ResetForTests() {
    gLoaded = false;
    server = nullptr;
    gLibrary = nullptr;
    gLibraryPath.clear();
}

const std::string& CHiveHost::LibraryPath() const { return gLibraryPath; }
void* CHiveHost::Library() const { return gLibrary; }
