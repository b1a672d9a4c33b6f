// What the event postings share: the host and server they post to, handles as the 32-bit
// values events carry, and the one text a picker's entries travel in.
//
// Postings call HiveEvents::Server()->PostEvent(...) (or PostValueList) at the point where the
// event happens; the server is never null, so no poster checks for a library. The automation
// host, which loads the library, installs the source of that server at start-up
// (InstallHiveEventServer, automation/hive_host.h); until then events go to a null server.
// Objects travel as handles, never as addresses; texts travel under the letter 's' and live
// only for the call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/hive_handles.h"
#include "core/hive_server.h"
#include "core/port_slot.h"

namespace HiveEvents {

// Where the server that events are posted to comes from; asked at every posting, so a server
// installed later (or swapped by a test) takes the next event.
class ServerSource : public PortSlot<ServerSource> {
public:
    virtual ~ServerSource() = default;

    // The server to post to now; null for the null server.
    virtual IHiveServer* Server() { return nullptr; }
};
// The server to post to. Never null.
IHiveServer* Server();

// An object's handle as an event's 'i' value (0 for null). A window's is GumpValue
// (gumps/gump_event_value.h), a world object's ObjectValue (world/object_handles.h): each is
// named by its base class's address, which only its own floor knows.
inline int32_t Value(const void* object, HiveHandleKind kind) {
    return static_cast<int32_t>(HiveHandles::Of(object, kind));
}

// The entries as one text, one line each, joined by "\n"; an entry's own CR, LF and zero
// bytes are dropped, so the text always holds exactly as many lines as there are entries and
// no entry cuts the text short.
std::string JoinEntries(const std::vector<std::string>& entries);

}  // namespace HiveEvents
