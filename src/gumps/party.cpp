/*
 * Keeps one process-wide party table in fixed slots, where serial 0 marks an empty slot, and
 * answers lookups by scanning them.
 */
#include "gumps/party.h"

#include <cstring>

namespace {
Party g_party;
}

Party& Party::Get() { return g_party; }

void Party::Clear() {
    for (PartyMember& m : g_party.members) m = PartyMember{};
}

bool Party::IsMember(uint32_t serial) {
    if (serial == 0) return false;
    for (const PartyMember& m : g_party.members)
        if (m.serial == serial) return true;
    return false;
}

PartyMember* Party::Find(uint32_t serial) {
    if (serial == 0) return nullptr;
    for (PartyMember& m : g_party.members)
        if (m.serial == serial) return &m;
    return nullptr;
}

void Party::SetMemberName(uint32_t serial, const char* name) {
    PartyMember* m = Find(serial);
    if (!m) return;
    // strncpy writes no terminator when the name fills all 30 copied characters, hence the zero
    // stored next; a null name empties the field.
    std::strncpy(m->name, name ? name : "", sizeof m->name - 1);
    m->name[sizeof m->name - 1] = 0;
}

bool Party::InParty() {
    for (const PartyMember& m : g_party.members)
        if (m.serial != 0) return true;
    return false;
}
