#include "core/hive_events.h"

namespace {

IHiveServer* NullServer() {
    static CNullHiveServer server;
    return &server;
}

HiveEvents::ServerSource g_nullSource;
HiveEvents::ServerSource* g_source = &g_nullSource;

}  // namespace

namespace HiveEvents {

void ServerSource::Install(ServerSource& source) { g_source = &source; }
void ServerSource::Uninstall() { g_source = &g_nullSource; }
bool ServerSource::Installed() { return g_source != &g_nullSource; }

IHiveServer* Server() {
    IHiveServer* server = g_source->Server();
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
