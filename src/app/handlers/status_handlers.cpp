// The status, skill and death handlers: decode, then update the mobiles' numbers and tell
// the windows that show them.
#include "app/handlers/status_handlers.h"

#include <cstdio>

#include "audio/music_manager.h"
#include "core/hive_events.h"
#include "gumps/party.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "core/qx_report.h"
#include "gumps/bark_gump.h"
#include "gumps/shop_gump.h"
#include "gumps/status_gump.h"
#include "net/dropped_message.h"
#include "net/message_length_table.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_manager.h"
#include "core/option_tables.h"
#include "windows/skill_gump.h"
#include "gumps/skill_table.h"
#include "windows/spellbook_gump.h"
#include "windows/target_gump.h"
#include "net/status_messages.h"
#include "net/world_calls.h"
#include "world/objects.h"

namespace {

void ReportStatChange(const char* what, int32_t before, int32_t now) {
    // A before of -1 counts as no earlier value and writes nothing, or a first strength of 60
    // would be announced as a change of 61. Going from 50 to 47 writes "changed by -3" and "It is
    // now 47".
    if (before == -1 || before == now || !Options().statReport) return;
    char text[128];
    std::snprintf(text, sizeof text, "Your %s has changed by %d.  It is now %d.", what, now - before, now);
    TextManager::SystemMessage(368, 3, text);
}

// The modal gump goes, and the manager forgets it (deleting a gump clears every pointer the
// manager keeps to it).
void DeleteModalGump() {
    // GetModalGump() may give null, and then only the reset below runs.
    if (CGump* modal = CGumpManager::GetModalGump()) delete modal;
    CGumpManager::SetModalGump(nullptr);
}

}  // namespace

// The work runs from the shared status record to the player, then to the mobile, then to the
// windows. The windows come last because they are handed the record's numbers. The mobile may be
// unknown, and the party name and the status windows are still brought up to date.
void HandleMobileStatus(const uint8_t* msg) {
    StatusMsg::MobileStatus s;
    if (!StatusMsg::DecodeMobileStatus(msg, s)) return ReportDroppedMessage("HandleMobileStatus", msg);
    MobileStatusRecord& record = StatusRecord();
    // The assignment below replaces the whole shared record, so its two reserved values are saved
    // first and put back after it. Without this each status message would overwrite them with the
    // decoded record's.
    const uint32_t reserved[2] = {record.reserved[0], record.reserved[1]};
    record = s.record;
    record.reserved[0] = reserved[0];
    record.reserved[1] = reserved[1];
    CPlayerMobile* player = WorldCalls::Player();
    const bool isPlayer = player && s.serial == WorldCalls::PlayerSerial();
    // The three reports take the difference from the player's old stats, so they must run before
    // the assignments that follow them. Once the new values were stored, before and now would be
    // equal and nothing would be written.
    if (s.form >= 1 && isPlayer) {
        ReportStatChange("strength", player->strength, record.strength);
        ReportStatChange("dexterity", player->dexterity, record.dexterity);
        ReportStatChange("intelligence", player->intelligence, record.intelligence);
        player->strength = record.strength;
        player->dexterity = record.dexterity;
        player->intelligence = record.intelligence;
    }
    // Only form 4 and up touches the tithing points. The spellbooks are redrawn after the store,
    // even when the number is the same as before.
    if (s.form >= 4 && isPlayer) {
        player->tithingPoints = static_cast<int32_t>(record.tithingPoints);
        RedrawTithingSpellbooks();
    }
    CMobile* mobile = WorldCalls::FindMobile(s.serial);
    if (mobile) {
        // Every form carries the hits: the short one that servers send for other mobiles too,
        // and the health bars draw them from the mobile.
        mobile->maxHits = record.maxHits;
        mobile->hits = record.hits;
    }
    // Form 0 stops at the hits: stamina, mana and the body's sex keep what an earlier message
    // stored.
    if (mobile && s.form >= 1) {
        mobile->maxStamina = record.maxStamina;
        mobile->stamina = record.stamina;
        mobile->maxMana = record.maxMana;
        mobile->mana = record.mana;
        // The low bit of the sex and race byte: the paperdoll's female body.
        mobile->female = record.sex & 1;
    }
    // Membership goes by serial alone, so a party member who is not in the world gets the name
    // too.
    if (Party::IsMember(s.serial)) Party::SetMemberName(s.serial, record.name);
    // The loop in the else branch ends only because a deleted bar is no longer found by its
    // serial. Keep that true if the way bars are looked up changes.
    if (mobile) {
        SetTargetGumpHits(s.serial, record.maxHits, record.hits);
    } else {
        // A bar for a mobile this client no longer knows has nothing to show.
        while (CTargetGump* bar = FindTargetGumpOf(s.serial)) delete bar;
    }
    // The windows' copy of the record is written before the refresh that redraws from it, and all
    // four parts are refreshed without comparing old and new.
    CStatusGump::CopyRecord(s.serial, record, s.renameAllowed != 0);
    CStatusGump::RefreshSerial(s.serial, true, true, true, true);
    // The record holds whichever mobile the message named, so without this test another mobile's
    // gold would reach the shop.
    if (isPlayer) SetShopGold(record.gold);
}

// Differences are gathered from two places, the mobile and the status windows, and joined into
// four flags, so that the refresh covers just what changed in either.
void HandleMobileAttributes(const uint8_t* msg) {
    StatusMsg::Attributes a;
    if (!StatusMsg::DecodeAttributes(msg, a)) return ReportDroppedMessage("HandleMobileAttributes", msg);
    // These stay false when the mobile is not known, and then the numbers stored by the windows
    // alone decide the refresh.
    bool anyMax = false, hits = false, mana = false, stamina = false;
    if (CMobile* m = WorldCalls::FindMobile(a.serial)) {
        // Each comparison has to come before the stores below it. If hits go from 40 to 35 and all
        // else is equal, only the hits flag is set.
        anyMax = m->maxHits != a.maxHits || m->maxMana != a.maxMana || m->maxStamina != a.maxStamina;
        hits = m->hits != a.hits;
        mana = m->mana != a.mana;
        stamina = m->stamina != a.stamina;
        m->maxHits = a.maxHits;
        m->hits = a.hits;
        m->maxMana = a.maxMana;
        m->mana = a.mana;
        m->maxStamina = a.maxStamina;
        m->stamina = a.stamina;
        SetTargetGumpHits(a.serial, a.maxHits, a.hits);
    }
    // The status windows keep their own numbers: a bar may stand for a mobile not in the world.
    const StatusPairChange h = CStatusGump::StorePair(a.serial, StatusPair::Hits, a.maxHits, a.hits);
    const StatusPairChange n = CStatusGump::StorePair(a.serial, StatusPair::Mana, a.maxMana, a.mana);
    const StatusPairChange s = CStatusGump::StorePair(a.serial, StatusPair::Stamina, a.maxStamina, a.stamina);
    // Either side is enough. If the mobile already had a maximum of 80 but a window still held 75,
    // the window's change sets the flag though the mobile's did not.
    anyMax = anyMax || h.maximum || n.maximum || s.maximum;
    CStatusGump::RefreshSerial(a.serial, anyMax, hits || h.current, mana || n.current, stamina || s.current);
}

namespace {

// One body serves the hits, mana and stamina messages: which picks the pair of fields, and name is
// used only in the report of a malformed message.
void StatPair(const uint8_t* msg, StatusPair which, const char* name) {
    StatusMsg::StatPair p;
    if (!StatusMsg::DecodeStatPair(msg, p)) return ReportDroppedMessage(name, msg);
    bool maxChanged = false, changed = false;
    if (CMobile* m = WorldCalls::FindMobile(p.serial)) {
        // Any value other than Hits and Mana falls through to stamina, here and for the current
        // value below, so a new kind of pair needs its own case in both.
        uint32_t* maximum = which == StatusPair::Hits   ? &m->maxHits
                            : which == StatusPair::Mana ? &m->maxMana
                                                        : &m->maxStamina;
        uint32_t* current = which == StatusPair::Hits ? &m->hits : which == StatusPair::Mana ? &m->mana : &m->stamina;
        // Both comparisons read through the pointers before the new numbers are written through
        // them.
        maxChanged = *maximum != p.maximum;
        changed = *current != p.current;
        *maximum = p.maximum;
        *current = p.current;
        // The target bar takes hits only, so mana and stamina skip it.
        if (which == StatusPair::Hits) SetTargetGumpHits(p.serial, p.maximum, p.current);
    }
    const StatusPairChange stored = CStatusGump::StorePair(p.serial, which, p.maximum, p.current);
    CStatusGump::RefreshSerial(p.serial, maxChanged || stored.maximum, changed || stored.current, false, false);
}

}  // namespace

void HandleHits(const uint8_t* msg) { StatPair(msg, StatusPair::Hits, "HandleHits"); }
void HandleMana(const uint8_t* msg) { StatPair(msg, StatusPair::Mana, "HandleMana"); }
void HandleStamina(const uint8_t* msg) { StatPair(msg, StatusPair::Stamina, "HandleStamina"); }

// The form byte selects one of three paths: one skill (0xFF and 0xDF), new skill names (0xFE), or
// a list of skills for any other value. The first two return early.
void HandleSkills(const uint8_t* msg) {
    StatusMsg::Skills s;
    if (!StatusMsg::DecodeSkills(msg, s)) return ReportDroppedMessage("HandleSkills", msg);
    auto line = [](const StatusMsg::SkillEntry& e) { return SkillLine{e.index, e.value, e.base, e.lock, e.cap}; };
    if (s.form == 0xFF || s.form == 0xDF) {
        // front() needs at least one entry. This path relies on DecodeSkills to refuse a
        // single-skill message that has none.
        const StatusMsg::SkillEntry& e = s.entries.front();
        // The report is made while the table still holds the skill's old value, so it must stay
        // ahead of SetSkill.
        ReportSkillChange(e.index, e.value);
        SkillTable::SetSkill(e.index, e.value, e.base, e.lock, e.cap);
        CSkillGump::OnSingleSkill(line(e));
        // The casts match the five "i" letters of the format, one 32-bit integer each.
        HiveEvents::Server()->PostEvent(17, "iiiii", int32_t(e.index), int32_t(e.value), int32_t(e.base),
                                        int32_t(e.lock), int32_t(e.cap));
        return;
    }
    if (s.form == 0xFE) {
        std::vector<SkillTable::NameEntry> names;
        for (const StatusMsg::SkillName& n : s.names) names.push_back({n.usable, n.name});
        SkillTable::ReplaceNames(names);
        return;
    }
    std::vector<SkillLine> lines;
    for (const StatusMsg::SkillEntry& e : s.entries) lines.push_back(line(e));
    // Forms 0 and 2 are whole lists: the table is cleared first, so a skill left out of the
    // message does not keep its old value. Any other form leaves the table alone and goes only to
    // the skill window.
    if (s.form == 0 || s.form == 2) {
        SkillTable::ClearValues();
        for (const SkillLine& l : lines) SkillTable::SetSkill(l.skill, l.value, l.base, l.lock, l.cap);
    }
    CSkillGump::OnSkillList(s.form, lines);
}

// Action 1 only closes windows. Any other action is the full death: the drag ends, the player is
// flagged dead, overhead texts go, the death song starts and war mode is switched off.
void HandleDeath(const uint8_t* msg) {
    uint8_t action = 0;
    if (!StatusMsg::DecodeDeath(msg, action)) return ReportDroppedMessage("HandleDeath", msg);
    CGumpManager::CloseGumpsOnDeath();
    if (action == 1) {
        DeleteModalGump();
        return;
    }
    CDragGump::DeleteCurrent();
    DeleteModalGump();
    CPlayerMobile* player = WorldCalls::Player();
    // Without a player the flag is skipped, but the bark gumps and the music are still handled.
    if (player) player->SetDeadFlag(1);
    DeleteAllBarkGumps();
    MusicManager::PlaySong(42, 1, 1);
    if (player && player->warMode) CAppCore::SetWarMode(0);
}

void HandleGroupText(const uint8_t* msg) {
    StatusMsg::GroupText g;
    if (!StatusMsg::DecodeGroupText(msg, g)) return ReportDroppedMessage("HandleGroupText", msg);
    CPlayerMobile* player = WorldCalls::Player();
    if (!player) return;
    // The pair (0, 0) is a refusal and (0, 1) a removal, both shown over the player. If the first
    // number is the player's own serial, the second names the object that gets the text. Any other
    // pair shows nothing.
    if (g.a == 0 && g.b == 0) {
        WorldCalls::TextOver(player, "Illegal group.", 0, 3);
    } else if (g.a == 0 && g.b == 1) {
        WorldCalls::TextOver(player, "Removed from group.", 0, 3);
    } else if (g.a == WorldCalls::PlayerSerial()) {
        if (CObj* other = WorldCalls::FindObject(g.b)) WorldCalls::TextOver(other, "Now grouped.", 0, 3);
    }
}

void HandleCurrentOpponent(const uint8_t* msg) {
    uint32_t serial = 0;
    if (!StatusMsg::DecodeCurrentOpponent(msg, serial)) return ReportDroppedMessage("HandleCurrentOpponent", msg);
    CPlayerMobile* player = WorldCalls::Player();
    if (!player) return;
    // The former opponent is redrawn through the stored serial, so this must come before that
    // serial is overwritten.
    if (CObj* previous = WorldCalls::FindObject(player->currentOpponent)) WorldCalls::Invalidate(previous);
    player->currentOpponent = serial;
    // Serial 0 means no opponent: it is stored, the former one has been redrawn, and no bar opens.
    if (serial == 0) return;
    if (CObj* now = WorldCalls::FindObject(serial)) {
        WorldCalls::Invalidate(now);
        OpenAttackTargetGump(now);
    }
}
