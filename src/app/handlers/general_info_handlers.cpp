// The 0xBF handler: one table row per sub-command with its action, which runs only for a
// record that decoded whole.
#include "app/handlers/general_info_handlers.h"

#include <algorithm>
#include <cstring>

#include "gumps/party.h"
#include "app/app.h"
#include "core/byte_reader.h"
#include "core/data_cache.h"
#include "core/file_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "gumps/bark_gump.h"
#include "gumps/context_help_manager.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/party_gump.h"
#include "gumps/status_gump.h"
#include "gumps/popup_menu.h"
#include "gumps/feature_flags.h"
#include "net/client_builders.h"
#include "net/message_length_table.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/session_builders.h"
#include "net/shard_connection.h"
#include "net/world_calls.h"
#include "world/house_design.h"
#include "world/item_property_cache.h"
#include "world/map_manager.h"
#include "world/movement.h"
#include "windows/weapon_ability.h"
#include "world/object_manager.h"
#include "world/multi_cache.h"
#include "world/multis.h"
#include "world/objects.h"
#include "world/spell_table.h"

namespace GeneralInfo {
namespace {

// The general information sub-command that asks for a house's current design.
constexpr uint16_t kRequestHouseDesign = 30;
// The house customisation action that takes the parts at a place out of the house's list.
constexpr uint8_t kHouseComponentsRemovedAt = 3;

// ---- actions -----------------------------------------------------------------------------

// The record of the connection whose message is being handled, and whether that is the main
// connection (no record at all counts as the main one).
ShardConnection* CurrentRecord() { return Net().current; }
bool OnMainConnection() {
    const ShardConnection* record = Net().current;
    return !record || !record->connection || record->connection == Net().mainConnection;
}

void ApplyWalkKeySet(const Record& o) {
    if (OnMainConnection()) {
        // The player's keys; before the player exists there is nowhere to keep them.
        if (!WorldCalls::Player()) return;
        for (int32_t i = 0; i < kWalkKeys; ++i) Movement::Keys().Set(o.walkKeys[i], i);
        return;
    }
    if (ShardConnection* record = CurrentRecord())
        for (int32_t i = 0; i < kWalkKeys; ++i) record->walkKeys[i] = o.walkKeys[i];
}

void ApplyWalkKeyAdd(const Record& o) {
    if (!OnMainConnection()) return;
    if (WorldCalls::Player()) {
        Movement::Keys().Push(o.walkKeys[0]);
        return;
    }
    ShardConnection* record = CurrentRecord();
    if (!record) return;
    for (uint32_t& slot : record->walkKeys) {
        if (slot == 0) {
            slot = o.walkKeys[0];
            return;
        }
    }
}

// A server text fit for the log: printable ASCII only.
std::string Printable(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return out;
}

void ApplyHelpMail(const Record& o) {
    // A mail leaves only when the player sends it: a server cannot make the client mail anyone
    // in the player's name. The request is reported and dropped.
    QXReport::warning("HandleGeneralInfo: the server asked to send a help mail to '%.32s' ('%.32s'); not sent\n",
                      Printable(o.mailAddress).c_str(), Printable(o.mailSubject).c_str());
}

void ApplyCloseGenericGump(const Record& o) {
    CGumpManager::CloseGenericGump(static_cast<int32_t>(o.gumpId), static_cast<int32_t>(o.buttonId));
}

void ApplyFacet(const Record& o) {
    CApp::Session& s = CApp::session();
    if (OnMainConnection())
        s.currentFacet = o.facet;
    else if (ShardConnection* record = CurrentRecord())
        record->facet = o.facet;
    // The map (and with it the world view) follows the application's facet.
    if (MapManager::isStarted() && s.currentFacet >= 0) MapManager::SetFacet(s.currentFacet);
}

// Sessions with newer content (or an unencrypted server) announce property revisions here;
// the others send a localized text to show over the object.
bool UsesPropertyRevisions() { return CharacterListFlags().newerContent != 0 || Net().unencryptedAddress != 0; }

void ApplyObjectProperties(const Record& o) {
    if (UsesPropertyRevisions()) {
        if (!CItemPropertyCache::NeedsProperties(o.serial, o.revisionOrNumber)) return;
        const uint8_t serial[4] = {uint8_t(o.serial >> 24), uint8_t(o.serial >> 16), uint8_t(o.serial >> 8),
                                   uint8_t(o.serial)};
        PacketBuffer msg;
        BuildGeneralInfo(msg, kObjectProperties, serial);
        SendPacket(msg);
        return;
    }
    CDynamicObj* object = CObjectManager::FindObject(o.serial);
    if (!object) return;
    CGump* parent = nullptr;
    if (CObj* container = object->IsMobile() ? nullptr : object->ContainerOf())
        parent = CGumpManager::FindObjectGump(container, false, false, CGumpManager::GetFrontGump(), false);
    COverheadClilocGump* text = MakeOverheadClilocGump(static_cast<int32_t>(o.revisionOrNumber), parent, object);
    if (!text) return;
    for (const ClilocArgument& a : o.arguments)
        text->AddArgument(static_cast<int32_t>(a.number), a.value == 0xFFFF ? -1 : a.value);
    if (o.hasExtraText) text->SetExtraText(o.extraText.c_str(), static_cast<int32_t>(o.extraText.size()));
    if (o.endedByMinusFour) text->shown = false;
    text->BuildEquipmentText();
}

void ApplyMapDiffCounts(const Record& o) {
    const size_t n = std::min<size_t>(o.staticsCounts.size(), 4);
    for (size_t facet = 0; facet < n; ++facet)
        CDHDCache::SetDiffCounts(static_cast<int32_t>(facet), static_cast<int32_t>(o.staticsCounts[facet]),
                                 static_cast<int32_t>(o.mapCounts[facet]));
    CDHDCache::LoadDiffLookups();
}

void ApplyPopupMenu(const Record& o) { HandlePopupMenu(o); }

// The type query that selects the gumps of a close-by-kind request; null outside 1-12.
using GumpQuery = bool (CGump::*)() const;
GumpQuery KindQuery(uint32_t kind) {
    static constexpr GumpQuery kQueries[12] = {
        &CGump::IsPaperdollGump, &CGump::IsStatusGump,  &CGump::IsTextGump,  &CGump::IsSkillGump,
        &CGump::IsSpellbookGump, &CGump::IsOptionsGump, &CGump::IsRadarGump, &CGump::IsProfileGump,
        &CGump::IsPartyGump,     &CGump::IsChatGump,    &CGump::IsShopGump,  &CGump::IsContainerGump,
    };
    return kind >= 1 && kind <= 12 ? kQueries[kind - 1] : nullptr;
}

void ApplyCloseGumpsByKind(const Record& o) {
    const GumpQuery query = KindQuery(o.gumpKind);
    if (!query || !CGumpManager::IsStarted()) return;
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        if (!(g->*query)()) continue;
        // With a serial only that object's gumps count.
        if (o.serial != 0 &&
            (!g->owner || !g->owner->IsDynamic() || static_cast<CDynamicObj*>(g->owner)->serial != o.serial))
            continue;
        delete g;
    }
}

void ApplyContextHelp(const Record& o) {
    ContextHelpManager::HandleHelpMessage(o.helpCommand, o.helpTopic, o.helpValue);
}

void ApplyMobileFlags(const Record& o) {
    CObj* obj = WorldCalls::FindObject(o.serial);
    if (!obj || !obj->IsMobile()) return;
    static_cast<CMobile*>(obj)->SetDeadFlag(o.deadFlag != 0 ? 1 : 0);
    if (o.hasStatLocks)
        CStatusGump::ApplyStatLocks(o.serial, uint8_t((o.statLocks >> 4) & 3), uint8_t((o.statLocks >> 2) & 3),
                                    uint8_t(o.statLocks & 3));
}

void ApplySpellbookContent(const Record& o) { HandleSpellbookContent(o.serial, o.firstSpell, o.spellBits); }

void ApplyHouseRevision(const Record& o) {
    // A cached design of this revision is shown as it is; any other is asked for anew.
    const CMultiCacheEntry* cached = CMultiCache::Find(o.serial);
    if (cached && static_cast<uint32_t>(cached->revision) == o.revisionOrNumber) {
        CMultiCache::Apply(o.serial);
    } else {
        if (cached) CMultiCache::Remove(o.serial);
        const uint8_t serial[4] = {static_cast<uint8_t>(o.serial >> 24), static_cast<uint8_t>(o.serial >> 16),
                                   static_cast<uint8_t>(o.serial >> 8), static_cast<uint8_t>(o.serial)};
        PacketBuffer request;
        BuildGeneralInfo(request, kRequestHouseDesign, serial);
        SendPacket(request);
    }
    HouseDesign::OnRevision(o.serial);
}

void ApplyHouseCustomize(const Record& o) {
    if (o.houseAction == kHouseComponentsRemovedAt) {
        // The parts at those offsets leave the house's own list; the house and what is left of
        // it stand again where the house stands.
        CDynamicObj* house = CObjectManager::FindObject(o.serial);
        if (house == nullptr || house->multiData == nullptr) return;
        house->multiData->RemoveAt(static_cast<int16_t>(o.componentX), static_cast<int16_t>(o.componentY),
                                   o.componentZ);
        house->MoveTo(house->x, house->y, house->z);
        house->PlaceMultiComponents(house->x, house->y, house->z);
        return;
    }
    // Beginning a design loads the six component lists, each looked for on every search path
    // and usually not there: the folders are read once for all of them.
    FileManager::LookupScope lookups;
    HouseDesign::OnCustomizeMessage(o.serial, o.houseAction, o.componentGraphic, static_cast<int16_t>(o.componentX),
                                    static_cast<int16_t>(o.componentY), o.componentZ);
}

void ApplyClearWeaponAbility(const Record&) { WeaponAbility::ClearWeaponAbility(); }

void ApplyDamageNumber(const Record& o) { ShowDamageNumber(o.serial, o.damageAmount); }

struct ActionRow {
    uint16_t subCommand;
    void (*apply)(const Record&);
};

constexpr ActionRow kActions[] = {
    {kWalkKeySet, &ApplyWalkKeySet},
    {kWalkKeyAdd, &ApplyWalkKeyAdd},
    {kHelpMail, &ApplyHelpMail},
    {kCloseGenericGump, &ApplyCloseGenericGump},
    {kParty, &HandlePartyInfo},
    {kFacet, &ApplyFacet},
    {kObjectProperties, &ApplyObjectProperties},
    {kMapDiffCountsOld, &ApplyMapDiffCounts},
    {kPopupMenu, &ApplyPopupMenu},
    {kCloseGumpsByKind, &ApplyCloseGumpsByKind},
    {kContextHelp, &ApplyContextHelp},
    {kMapDiffCounts, &ApplyMapDiffCounts},
    {kMobileFlags, &ApplyMobileFlags},
    {kSpellbookContent, &ApplySpellbookContent},
    {kHouseRevision, &ApplyHouseRevision},
    {kHouseCustomize, &ApplyHouseCustomize},
    {kClearWeaponAbility, &ApplyClearWeaponAbility},
    {kDamageNumber, &ApplyDamageNumber},
};

const ActionRow* FindAction(uint16_t subCommand) {
    for (const ActionRow& row : kActions)
        if (row.subCommand == subCommand) return &row;
    return nullptr;
}

}  // namespace
}  // namespace GeneralInfo

namespace {

// Fills the member records in order; each member's status is asked for (0x34 type 4). With
// `plates`, a member's open status bar becomes a party plate: a party slot, the spell buttons,
// shown.
void FillPartyMembers(const std::vector<uint32_t>& serials, bool plates) {
    Party& party = Party::Get();
    for (size_t i = 0; i < serials.size() && i < size_t(Party::kMembers); ++i) {
        party.members[i].serial = serials[i];
        if (!CObjectManager::FindObject(serials[i])) std::strcpy(party.members[i].name, "<Not Online>");
        if (plates) {
            if (CStatusGump* bar = CStatusGump::FindBySerial(serials[i])) {
                bar->MoveToPartySlot();
                bar->AddPartySpellButtons();
                bar->visible = true;
                // A plate at the window's edge comes fully back onto the screen.
                bar->ClampToScreen();
            }
        }
        PacketBuffer msg;
        BuildStatusRequest(msg, 4, serials[i]);
        SendPacket(msg);
    }
}

// Every status window of the serial closes.
void CloseStatusBars(uint32_t serial) {
    if (serial == 0) return;
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next())
        if (g->IsStatusGump() && g->ownerSerial == serial) delete g;
}

uint32_t PlayerSerialNow() {
    const CPlayerMobile* p = CObjectManager::GetPlayer();
    return p ? p->serial : 0;
}

// The open party window's buttons follow the leader flag.
void ApplyLeaderButtons() {
    PartyGump* window = PartyGump::Instance();
    if (!window) return;
    if (Party::Get().leader) {
        window->AddKickButtons();
        window->AddAddMemberButton();
    } else {
        window->RemoveKickButtons();
        window->RemoveAddMemberButton();
    }
    window->RedrawBackground();
}

}  // namespace

void HandlePartyInfo(const GeneralInfo::Record& o) {
    Party& party = Party::Get();
    switch (o.partyAction) {
    case 1:
        Party::Clear();
        FillPartyMembers(o.partyMembers, true);
        party.leader = !o.partyMembers.empty() && o.partyMembers[0] == PlayerSerialNow();
        ApplyLeaderButtons();
        return;
    case 2: {
        const bool ended = o.partySerial == PlayerSerialNow() || o.partySerial == party.members[0].serial;
        Party::Clear();
        if (ended) {
            for (uint32_t serial : o.partyMembers) CloseStatusBars(serial);
            party.leader = 1;
            ApplyLeaderButtons();
            return;
        }
        CloseStatusBars(o.partySerial);
        FillPartyMembers(o.partyMembers, false);
        party.leader = !o.partyMembers.empty() && o.partyMembers[0] == PlayerSerialNow();
        ApplyLeaderButtons();
        return;
    }
    case 3:
    case 4:
    case 5: {
        // A line from someone outside the table is shown as it is: its name is unknown.
        std::u16string line;
        if (const PartyMember* sender = Party::Find(o.partySerial)) {
            std::u16string name;
            for (const char* c = sender->name; *c; ++c)
                name.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
            line = u"[" + name + u"]: " + o.partyText;
        } else {
            line = o.partyText;
        }
        if (CPartyChatGump* chat = CPartyChatGump::Instance()) chat->AddMessage(line);
        MakeUnicodeBarkGump(nullptr, line.c_str(), static_cast<uint16_t>(Options().partyMessageColor), 3, "ENU",
                            nullptr);
        return;
    }
    case 7:
        party.inviteLeader = o.partySerial;
        party.invitePending = 1;
        return;
    default: return;
    }
}

void HandleGeneralInfo(const uint8_t* msg) {
    GeneralInfo::Record record;
    switch (GeneralInfo::Decode(msg, record)) {
    case GeneralInfo::DecodeResult::Ignored: return;
    case GeneralInfo::DecodeResult::Malformed: {
        const char* name = GeneralInfo::SubCommandName(record.subCommand);
        QXReport::warning("HandleGeneralInfo: malformed sub-command %u (%s, %u bytes); dropped\n", record.subCommand,
                          name ? name : "too short", GetPacketLength(msg));
        return;
    }
    case GeneralInfo::DecodeResult::Ok: break;
    }
    // Every sub-command that decodes has an action.
    if (const GeneralInfo::ActionRow* row = GeneralInfo::FindAction(record.subCommand)) row->apply(record);
}
