/*
 * Picks the server a posting goes to, with a shared do-nothing one as fallback, and joins entries
 * into one text.
 */
#include "core/hive_events.h"

namespace {

// A static, so its count must not reach 0: Release would delete it.
IHiveServer* NullServer() {
    static CNullHiveServer server;
    return &server;
}

}  // namespace

namespace HiveEvents {

IHiveServer* Server() {
    IHiveServer* server = ServerSource::Current().Server();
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
