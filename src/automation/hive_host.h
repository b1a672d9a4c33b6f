// CHiveHost: the client's end of the automation link. It loads the optional automation library
// at start-up, holds the server object the library creates (or the null server), and is what
// the main loop polls and every event poster posts to:
//   HiveEvents::Server()->PostEvent(7, "i", HiveHandles::Of(gump, HiveHandleKind::Gump));
//
// The library is "hive_server.so" with the export "HIVE_CreateInstance". It is looked for in
// the folder of the executable, in "../Hive_Server/release/" beside it and in "../lib/qx/",
// where an installed program keeps it (never the current folder, which anyone starting the
// client can choose), unless the settings store's value
// "HiveServerPath" names the library file by an absolute path; then only that file is tried.
// The library writes its server into the host (a HiveServerHolder, core/hive_server.h), so the
// class keeps a standard layout with the holder's `server` its only field.
#pragma once
#include <optional>
#include <string>

#include "core/hive_server.h"

class CHiveHost : public HiveServerHolder {
public:
    static constexpr const char* kLibraryName = "hive_server.so";
    static constexpr const char* kExportName = "HIVE_CreateInstance";
    static constexpr const char* kPathSetting = "HiveServerPath";

    static CHiveHost& Instance();

    // Looks the library up (settings store value, then the executable's folders), loads it and
    // lets it create its server; the null server stands in when there is none, it lacks the
    // export, or the export fails (then false). Load runs once per run; later calls do nothing.
    bool Load();
    // The same with the executable's folder and the configured path given (tests).
    bool LoadFrom(const std::string& executableFolder, const std::optional<std::string>& configuredPath);
    // The server in use: the null server until a library's server is installed. Never null.
    IHiveServer* GetServer();
    // Back to the state before Load; the library stays loaded (tests).
    void ResetForTests();
    // The path of the library loaded ("" when none).
    const std::string& LibraryPath() const;
    // The loaded library's handle (never unloaded); null when none.
    void* Library() const;

private:
    CHiveHost() = default;
};

// Makes the host's server the one the windows and the wire post their events to
// (HiveEvents::Server, core/hive_events.h). Loading installs it; tests that watch events
// without loading install it themselves.
void InstallHiveEventServer();
