#include "core/hive_events.h"

namespace {

IHiveServer* NullServer() {
    static CNullHiveServer server;
    return &server;
}

HiveEvents::ServerSource g_source = &NullServer;

}  // namespace

namespace HiveEvents {

void InstallServerSource(ServerSource source) { g_source = source ? source : &NullServer; }
bool ServerSourceInstalled() { return g_source != &NullServer; }

IHiveServer* Server() {
    IHiveServer* server = g_source();
    return server ? server : NullServer();
}

std::string JoinEntries(const std::vector<std::string>& entries) {
    std::string joined;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i != 0) joined.push_back('\n');
        for (char c : entries[i])
            if (c != '\r' && c != '\n' && c != '\0') joined.push_back(c);
    }
    return joined;
}

}  // namespace HiveEvents
