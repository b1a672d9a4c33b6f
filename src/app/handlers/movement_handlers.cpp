// The movement and player handlers: decode, then feed the walk queue and the world.
#include "app/handlers/movement_handlers.h"

#include "core/hive_events.h"
#include "app/app.h"
#include "core/qx_report.h"
#include "gumps/status_gump.h"
#include "net/dropped_message.h"
#include "net/message_length_table.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/text_manager.h"
#include "net/world_calls.h"
#include "gumps/weather.h"
#include "world/movement.h"
#include "world/objects.h"

namespace {

// The speaker the next text's journal line is headed with: the follow texts are spoken by
// "YOU" (no longer following) and by "???" (the one followed).
void SetLastSpeakerName(const char* name) { TextManager::SetSpeaker(TextManager::kSpeech, name); }

// The old flags are read before the new ones are stored, so the comparison below can tell whether
// the status bars need a redraw. Called only for the player; MobileMoving sends the flags of other
// mobiles on with their step.
void ApplyFlagsToPlayer(uint8_t flags) {
    const uint8_t old = WorldCalls::PlayerFlags();
    WorldCalls::SetPlayerFlags(flags);
    // Called on its own line so that it runs every time; inside the condition below, the || would
    // skip it whenever the flags differ.
    const bool statusChanged = WorldCalls::SetStatusFlags(WorldCalls::PlayerSerial(), flags);
    if (old != flags || statusChanged) CStatusGump::RefreshSerial(WorldCalls::PlayerSerial(), true, true, true, true);
}

// Shared by the two mobile moving messages; name serves only the report of a dropped message.
void MobileMoving(const uint8_t* msg, const char* name) {
    MoveMsg::MobileMoving m;
    if (!MoveMsg::DecodeMobileMoving(msg, m)) return ReportDroppedMessage(name, msg);
    CObj* obj = WorldCalls::FindObject(m.serial);
    // A mobile moves only after it was introduced.
    if (!obj) return;
    if (obj->IsMobile()) WorldCalls::SetNotoriety(static_cast<CMobile*>(obj), m.notoriety);
    // For the player only notoriety and flags are taken: the position, body, hue and direction in
    // this message are left unused, and no step is queued.
    if (obj->IsPlayer()) {
        ApplyFlagsToPlayer(m.flags);
        return;
    }
    // The status bits show on the bars at once; the rest of the flags go with the step.
    if (WorldCalls::SetStatusFlags(m.serial, m.flags)) CStatusGump::RefreshSerial(m.serial, true, true, true, true);
    WorldCalls::HandleMove(m.serial, m.body, 0, 0, m.x, m.y, m.z, m.direction, m.hue, m.flags);
}

}  // namespace

// Places the player outright instead of walking there. A serial other than the player's changes
// nothing, not even the resync marks.
void ApplyPlayerUpdate(const MoveMsg::PlayerUpdate& u) {
    if (u.serial != WorldCalls::PlayerSerial()) return;
    CloseLayer29ContainerGump();
    Movement::Queue().resyncPending = false;
    WorldCalls::SetMapCenter(u.x, u.y, u.z, u.facet);
    // Must be read before ApplyPlayerLook is handed the new flags, or the comparison that decides
    // on the redraw would lose the old value.
    const uint8_t oldFlags = WorldCalls::PlayerFlags();
    WorldCalls::PlacePlayer(u.x, u.y, u.z);
    WorldCalls::ApplyPlayerLook(u.body, u.hue, u.flags, u.direction);
    const bool statusChanged = WorldCalls::SetStatusFlags(u.serial, u.flags);
    // The player was already placed above, so -1 goes in for each coordinate, where
    // HandleMoveReject passes the server's position.
    Movement::ResyncPosition(-1, -1, -1);
    WeatherManager::Clear();
    if (oldFlags != u.flags || statusChanged) CStatusGump::RefreshSerial(u.serial, true, true, true, true);
    // Cleared last, after the resync above has run, while resyncPending is cleared before it.
    Movement::Queue().resyncRequested = false;
}

void HandlePlayerUpdate(const uint8_t* msg) {
    MoveMsg::PlayerUpdate u;
    if (!MoveMsg::DecodePlayerUpdate(msg, u)) return ReportDroppedMessage("HandlePlayerUpdate", msg);
    ApplyPlayerUpdate(u);
}

void HandleMoveReject(const uint8_t* msg) {
    MoveMsg::MoveReject r;
    if (!MoveMsg::DecodeMoveReject(msg, r)) return ReportDroppedMessage("HandleMoveReject", msg);
    Movement::ResyncPosition(r.x, r.y, r.z);
    // The mask keeps the low three bits, one of eight facings: a direction byte of 0x83 gives 3.
    Movement::PlayerObject::Current().SetPlayerFacing(r.direction & 7);
}

void HandleMoveAck(const uint8_t* msg) {
    MoveMsg::MoveAck a;
    if (!MoveMsg::DecodeMoveAck(msg, a)) return ReportDroppedMessage("HandleMoveAck", msg);
    // Without a player object only the notoriety is skipped; the sequence still reaches the walk
    // queue and the event is still posted.
    if (CPlayerMobile* player = WorldCalls::Player()) WorldCalls::SetNotoriety(player, a.notoriety);
    Movement::OnMoveAck(a.sequence);
    // The notoriety byte goes sign-extended.
    HiveEvents::Server()->PostEvent(10, "ii", int32_t(a.sequence), int32_t(static_cast<int8_t>(a.notoriety)));
}

void HandleMobileMoving(const uint8_t* msg) { MobileMoving(msg, "HandleMobileMoving"); }
void HandleMobileMovingExtended(const uint8_t* msg) { MobileMoving(msg, "HandleMobileMovingExtended"); }

void HandleServerStep(const uint8_t* msg) {
    uint8_t direction = 0;
    if (!MoveMsg::DecodeServerStep(msg, direction)) return ReportDroppedMessage("HandleServerStep", msg);
    Movement::OnServerStep(direction);
}

void HandlePathfind(const uint8_t* msg) {
    MoveMsg::Pathfind p;
    if (!MoveMsg::DecodePathfind(msg, p)) return ReportDroppedMessage("HandlePathfind", msg);
    Movement::PathfindTo(p.x, p.y, p.z);
}

void HandleFollow(const uint8_t* msg) {
    MoveMsg::Follow f;
    if (!MoveMsg::DecodeFollow(msg, f)) return ReportDroppedMessage("HandleFollow", msg);
    CPlayerMobile* player = WorldCalls::Player();
    if (f.first == 0 || f.followed == 0) {
        // Set before TextOver, because the speaker heads the journal line of the text that comes
        // next.
        SetLastSpeakerName("YOU");
        if (player) {
            WorldCalls::TextOver(player, "No longer following.", 0, 3);
            player->followMode = 0;
            player->followedSerial = 0;
        }
        // Stands outside the player check, so the walk queue leaves this mode even when there is
        // no player object.
        Movement::Queue().acknowledgedOnly = false;
    }
    CObj* followed = WorldCalls::FindObject(f.followed);
    // An object not known here leaves the follow mode, the followed serial and the queue's mark as
    // they stand at this point.
    if (!followed) return;
    SetLastSpeakerName("???");
    WorldCalls::TextOver(followed, "Now following.", 0, 3);
    if (player) {
        player->followMode = 1;
        player->followedSerial = f.followed;
    }
    Movement::Queue().acknowledgedOnly = true;
}

void HandleAttackAccepted(const uint8_t* msg) {
    uint32_t serial = 0;
    if (!MoveMsg::DecodeSerial(msg, serial)) return ReportDroppedMessage("HandleAttackAccepted", msg);
    // Keeps the serial only if the object is known at this moment, and 0 otherwise. A serial is
    // stored rather than a pointer, so it has to be looked up again before use.
    if (CPlayerMobile* player = WorldCalls::Player())
        player->currentOpponent = WorldCalls::FindObject(serial) ? serial : 0;
}

// The parameter has no name because nothing is read from the message: its arrival alone clears the
// opponent.
void HandleAttackEnded(const uint8_t*) {
    if (CPlayerMobile* player = WorldCalls::Player()) player->currentOpponent = 0;
}

void HandleAnimation(const uint8_t* msg) {
    MoveMsg::Animation a;
    if (!MoveMsg::DecodeAnimation(msg, a)) return ReportDroppedMessage("HandleAnimation", msg);
    CObj* obj = WorldCalls::FindObject(a.serial);
    if (!obj || !obj->IsMobile()) return;
    // The order of the arguments differs from the order of the names: valueC goes before valueB.
    WorldCalls::PlayServerAnimation(static_cast<CMobile*>(obj), a.action, a.valueA, a.valueC, a.valueB, a.flagA,
                                    a.flagB);
}

void HandleWarMode(const uint8_t* msg) {
    MoveMsg::WarMode w;
    if (!MoveMsg::DecodeWarMode(msg, w)) return ReportDroppedMessage("HandleWarMode", msg);
    // The session's style record is filled before ApplyWarMode runs, so that code called from
    // there finds the new bytes. Any nonzero war byte counts as 1.
    FightingStyle& style = CApp::session().fightingStyle;
    style.style = w.status[0];
    style.first = w.status[1];
    style.second = w.status[2];
    CApp::ApplyWarMode(w.war != 0 ? 1 : 0);
}
