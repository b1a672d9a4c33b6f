// CHiveHost: the automation host, holding the automation server interface. Without the
// automation library a do-nothing server stands in, so callers poll and post events
// unconditionally.
// FIXME: only the host, the interface and the do-nothing server exist so far; loading the
// library and the operation stubs come with the automation work.
#pragma once

class IHiveServer {
public:
    virtual ~IHiveServer() = default;
    // Serves the automation server's waiting requests; once per main-loop pass.
    virtual void Poll() = 0;
};

class CHiveHost {
public:
    static CHiveHost& Instance();

    // Loads the automation library or installs the do-nothing server (the session core's
    // start-up calls it once the install folder is known).
    void Load();
    // The server interface; the do-nothing server until a library is loaded. Never null.
    IHiveServer* GetServer();

private:
    CHiveHost() = default;
    IHiveServer* server_ = nullptr;
};
