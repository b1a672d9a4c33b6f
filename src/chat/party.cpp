/*
 * Holds the one party table; a member with serial zero is an empty slot, so zero never matches and
 * a table of zeros is no party.
 */
#include "chat/party.h"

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

bool Party::InParty() {
    for (const PartyMember& m : g_party.members)
        if (m.serial != 0) return true;
    return false;
}
