// The party table: ten members (serial and name), an invitation (the inviting leader and a
// pending flag), whether the player leads and whether members may loot the player's corpse.
// The party messages (0xBF sub-command 6) fill it; the input line's party commands, the party
// window and the status bars read it. The first record is the leader.
#pragma once
#include <cstdint>

struct PartyMember {
    uint32_t serial = 0;
    char name[31] = {};
};

class Party {
public:
    static constexpr int32_t kMembers = 10;

    // Ten empty records, may loot, leading (no party yet), no invitation.
    Party() = default;

    static Party& Get();
    // Empties the member records; the flags stay.
    static void Clear();
    static bool IsMember(uint32_t serial);
    // The player is in a party: some member record is filled.
    static bool InParty();
    // The member record of a serial, or null.
    static PartyMember* Find(uint32_t serial);
    // Sets a member's name (status messages tell it), cut to 30 characters.
    static void SetMemberName(uint32_t serial, const char* name);

    PartyMember members[kMembers];
    uint32_t inviteLeader = 0;
    uint8_t invitePending = 0;
    uint8_t leader = 1;
    uint8_t lootPermission = 1;
};
