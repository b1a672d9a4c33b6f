// The world object handlers: decode the whole message, then hand it to the world model.
#include "app/handlers/world_object_handlers.h"

#include "core/hive_events.h"
#include "gumps/text_manager.h"
#include "core/qx_report.h"
#include "gumps/shop_gump.h"
#include "gumps/status_gump.h"
#include "net/app_hooks.h"
#include "net/dropped_message.h"
#include "net/message_length_table.h"
#include "net/network.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "core/option_tables.h"
#include "net/world_calls.h"
#include "net/world_object_messages.h"
#include "world/last_fight.h"
#include "world/object_handles.h"
#include "world/objects.h"
#include "app/app.h"
#include "windows/target_gump.h"
#include "world/targeting.h"

namespace {

// This is an index into a mobile's layers array.
constexpr int32_t kMountLayer = 25;

// The equipment of an incoming mobile, or of 0x2E: an unknown item is made by class.
CDynamicObj* WornItem(uint32_t serial, uint16_t graphic, uint16_t amount) {
    // A known item is unlinked from where it is now before the caller equips it, so it is not left
    // in its old place as well. Callers must handle null, which is returned for a static.
    CObj* known = WorldCalls::FindObject(serial);
    if (known && known->IsDynamic()) {
        known->Unlink();
        return static_cast<CDynamicObj*>(known);
    }
    if (known) return nullptr;  // a static can never be worn
    return WorldCalls::CreateByClass(serial, graphic, amount);
}

// The mobile is moved or made first, then dressed, then freed from a stale holder, and last its
// status and name are asked for. Later steps rely on the mobile that the move may have created.
void MobileIncoming(const uint8_t* msg, const char* name) {
    WorldMsg::MobileIncoming in;
    if (!WorldMsg::DecodeMobileIncoming(msg, in)) return ReportDroppedMessage(name, msg);
    // This must be asked before HandleMove, which can create the mobile; afterwards a newcomer
    // could not be told from an old acquaintance, and the name request at the end would never be
    // sent.
    const bool wasKnown = WorldCalls::FindObject(in.serial) != nullptr;
    const bool isPlayer = WorldCalls::Player() && in.serial == WorldCalls::PlayerSerial();
    // For the player only the flags are taken here: the position, body and hue in the message are
    // not applied.
    if (isPlayer) {
        // The old flags are kept for the comparison, since the next call overwrites them.
        const uint8_t old = WorldCalls::PlayerFlags();
        WorldCalls::SetPlayerFlags(in.flags);
        const bool statusChanged = WorldCalls::SetStatusFlags(in.serial, in.flags);
        if (old != in.flags || statusChanged) CStatusGump::RefreshSerial(in.serial, true, true, true, true);
    } else {
        WorldCalls::HandleMove(in.serial, in.body, 0, 0, in.x, in.y, in.z, in.direction, in.hue, in.flags);
        // A mobile met for the first time is made by the move; its status bits show at once.
        if (WorldCalls::SetStatusFlags(in.serial, in.flags))
            CStatusGump::RefreshSerial(in.serial, true, true, true, true);
    }
    // The lookup comes after the move so that it finds a mobile made just now.
    CMobile* mobile = WorldCalls::FindMobile(in.serial);
    if (mobile) {
        // The mobile is off the draw list while its notoriety and equipment change and goes back
        // on after the loop. A return between the two would leave it undrawn.
        mobile->RemoveFromDrawList();
        WorldCalls::SetNotoriety(mobile, in.notoriety);
        for (const WorldMsg::MobileEquipment& e : in.equipment) {
            CDynamicObj* item = WornItem(e.serial, e.graphic, 0);
            // A serial that belongs to a static is skipped, and the rest of the equipment is still
            // put on.
            if (!item) continue;
            WorldCalls::SetWornLook(item, e.graphic, e.hue, false);
            WorldCalls::Equip(item, mobile, e.layer);
        }
        mobile->AddToDrawList();
        // A mobile still held by another object (a rider's, a container's) that is not worn
        // there stands in the world again, at its own place.
        if (CObj* holder = mobile->container; holder != nullptr && mobile->layer == 0) {
            // A rider's mounted flag is cleared along with the link, or it would still count as
            // riding a mobile that now stands by itself.
            if (holder->IsMobile()) static_cast<CMobile*>(holder)->mounted = 0;
            mobile->Unlink();
            mobile->PlaceInWorld(mobile->x, mobile->y, mobile->z);
        }
        // An open status window gets fresh numbers, as this message carries none.
        if (CStatusGump::HasWindow(in.serial)) WorldCalls::SendStatusRequest(in.serial);
    }
    // The player rides only while something is on its mount layer.
    if (CPlayerMobile* player = WorldCalls::Player(); player && player->layers[kMountLayer] == nullptr)
        player->mounted = 0;
    // The click asks for the name of a mobile met for the first time. The player, a body of 0 and
    // flags with 0x80 set are left out.
    if (Options().showIncomingNames && mobile && !wasKnown && !(in.flags & 0x80) && in.body != 0 && !isPlayer)
        WorldCalls::SendSingleClick(in.serial);
}

}  // namespace

void HandleWorldItem(const uint8_t* msg) {
    WorldMsg::WorldItem item;
    if (!WorldMsg::DecodeWorldItem(msg, item)) return ReportDroppedMessage("HandleWorldItem", msg);
    // The player is never moved or changed by an item message.
    if (WorldCalls::Player() && item.serial == WorldCalls::PlayerSerial()) return;
    WorldCalls::HandleMove(item.serial, item.graphic, item.increment, item.amount, item.x, item.y, item.z,
                           item.direction, item.hue, item.flags);
}

void HandleDeleteObject(const uint8_t* msg) {
    uint32_t serial = 0;
    if (!WorldMsg::DecodeDeleteObject(msg, serial)) return ReportDroppedMessage("HandleDeleteObject", msg);
    CObj* obj = WorldCalls::FindObject(serial);
    // An unknown serial is ignored, and the player's own object is never released here.
    if (!obj || obj->IsPlayer()) return;
    // A dying mobile stays until its corpse arrives.
    if (obj->IsMobile() && WorldCalls::HasCorpseLink(0, serial)) return;
    if (WorldCalls::IsItemInHand(obj)) WorldCalls::ClearDragInProgress();
    // If the deleted object was the last target, its bars of kinds 1 to 3 close with it.
    if (serial == Targeting::LastTarget().serial)
        for (int32_t kind = 1; kind <= 3; ++kind) CloseTargetGump(kind);
    // The texts are taken over while the object still exists. It must not be used after the
    // release that follows.
    WorldCalls::KeepOverheadTexts(obj);
    WorldCalls::ReleaseObject(obj);
}

void HandleAddToContainer(const uint8_t* msg) {
    WorldMsg::ContainerItem item;
    if (!WorldMsg::DecodeAddToContainer(msg, item)) return ReportDroppedMessage("HandleAddToContainer", msg);
    // Cleared here to mark a single item, as opposed to the list that HandleContainerContents adds
    // with the flag set.
    WorldCalls::SetContainerContentsFlag(false);
    WorldCalls::AddToContainer(item.serial, item.graphic, item.increment, item.amount, item.x, item.y, item.container,
                               item.hue);
}

void HandleContainerContents(const uint8_t* msg) {
    std::vector<WorldMsg::ContainerItem> items;
    if (!WorldMsg::DecodeContainerContents(msg, items)) return ReportDroppedMessage("HandleContainerContents", msg);
    // The flag stays set for the whole refill and is cleared before the redraw. A return added in
    // between would leave it set for later messages.
    WorldCalls::SetContainerContentsFlag(true);
    // The first item names the container to empty. Three items for one container release its old
    // contents once and then add three. An empty list names none, so nothing is emptied or
    // redrawn.
    if (!items.empty()) {
        CObj* container = WorldCalls::FindObject(items.front().container);
        // The container is refilled from the message; a vendor's shop of it closes first.
        if (container && container->IsContainer()) {
            // The shop closes before the stock it shows is released.
            CloseShopOfStock(container);
            WorldCalls::ReleaseContents(container);
        }
    }
    for (const WorldMsg::ContainerItem& i : items)
        WorldCalls::AddToContainer(i.serial, i.graphic, i.increment, i.amount, i.x, i.y, i.container, i.hue);
    WorldCalls::SetContainerContentsFlag(false);
    if (!items.empty()) {
        // The container is looked up afresh, this time by the last item, and redrawn once after
        // all the items are in.
        CObj* container = WorldCalls::FindObject(items.back().container);
        if (container && container->IsContainer()) ContainerGumpRedraw(container);
    }
}

void HandlePickUpRefused(const uint8_t* msg) {
    uint8_t reason = 0;
    if (!WorldMsg::DecodePickUpRefused(msg, reason)) return ReportDroppedMessage("HandlePickUpRefused", msg);
    // Reason 5 leaves the dragged object unrestored; any other reason puts it back before the drag
    // gump goes.
    if (reason != 5) WorldCalls::RestoreDraggedObject();
    CDragGump::DeleteCurrent();
    WorldCalls::ClearDragInProgress();
    static const char* const kReasons[5] = {
        "You can not pick that up.", "That is too far away.", "That is out of sight.",
        "That item does not belong to you.  You'll have to steal it.", "You are already holding an item."};
    // The test keeps the index inside the five texts: reason 1 shows "That is too far away.",
    // while 5 and above show nothing.
    if (reason < 5) TextManager::SystemMessage(0, 3, kReasons[reason]);
}

// The message's bytes are not read. Both drag endings post event 14 and differ only in its value,
// 0 here and 1 for the acknowledged drop.
void HandleDragEnd(const uint8_t*) {
    WorldCalls::ClearDragInProgress();
    HiveEvents::Server()->PostEvent(14, "i", int32_t(0));
}

void HandleDragEndAck(const uint8_t*) {
    WorldCalls::ClearDragInProgress();
    HiveEvents::Server()->PostEvent(14, "i", int32_t(1));
}

void HandleEquipItem(const uint8_t* msg) {
    WorldMsg::EquipItem e;
    if (!WorldMsg::DecodeEquipItem(msg, e)) return ReportDroppedMessage("HandleEquipItem", msg);
    const bool onPlayer = WorldCalls::Player() && e.mobile == WorldCalls::PlayerSerial();
    CMobile* mobile = WorldCalls::FindMobile(e.mobile);
    if (!mobile) return;
    // Whether the item was known is settled before WornItem, which creates an unknown one and
    // would hide the difference.
    CObj* known = WorldCalls::FindObject(e.serial);
    if (known && !known->IsDynamic()) return;
    CDynamicObj* item = WornItem(e.serial, e.graphic, e.increment);
    if (!item) return;
    // Only the player's own items take the new graphic when already known.
    WorldCalls::SetWornLook(item, e.graphic, e.hue, onPlayer || !known);
    // Only a known item on the player needs this, as a new one was created with the increment. The
    // cast makes it signed, so 255 becomes -1.
    if (onPlayer && known) item->graphicIncrement = static_cast<int8_t>(e.increment);
    // The item is equipped while the mobile is off the draw list, and the mobile is then added
    // again with its new look.
    mobile->RemoveFromDrawList();
    WorldCalls::Equip(item, mobile, e.layer);
    mobile->AddToDrawList();
}

// The two messages share one body and differ only in the name used for the report.
void HandleMobileIncoming(const uint8_t* msg) { MobileIncoming(msg, "HandleMobileIncoming"); }
void HandleMobileIncomingExtended(const uint8_t* msg) { MobileIncoming(msg, "HandleMobileIncomingExtended"); }

void HandleCorpseEquipment(const uint8_t* msg) {
    WorldMsg::CorpseEquipment c;
    if (!WorldMsg::DecodeCorpseEquipment(msg, c)) return ReportDroppedMessage("HandleCorpseEquipment", msg);
    CObj* obj = WorldCalls::FindObject(c.corpse);
    // Only serials are stored by layer, so the items themselves need not be known yet.
    if (obj && obj->IsCorpse())
        for (const auto& e : c.entries) WorldCalls::StoreCorpseLayer(obj, e.layer, e.serial);
    // The object found for the serial goes with it, corpse or not (0 when there is none).
    HiveEvents::Server()->PostEvent(18, "ii", int32_t(c.corpse), HiveEvents::ObjectValue(obj));
}

void HandleSemiVisible(const uint8_t* msg) {
    uint32_t serial = 0;
    uint8_t flag = 0;
    if (!WorldMsg::DecodeSemiVisible(msg, serial, flag)) return ReportDroppedMessage("HandleSemiVisible", msg);
    // The set of semi-visible serials belongs to the current connection; without one there is
    // nowhere to keep it.
    ShardConnection* record = Net().current;
    if (!record) return;
    // This serial resets everything. The objects are redrawn before the set is cleared, because
    // the set is what names them.
    if (serial == 0xFFFFFFFFu) {
        for (uint32_t s : record->semiVisible)
            if (CObj* obj = WorldCalls::FindObject(s)) WorldCalls::Invalidate(obj);
        record->semiVisible.clear();
        return;
    }
    // A serial with no known object is not recorded, whichever way the flag points.
    CObj* obj = WorldCalls::FindObject(serial);
    if (!obj) return;
    if (flag)
        record->semiVisible.insert(serial);
    else
        record->semiVisible.erase(serial);
    // The redraw follows the change to the set, whether the serial was added or taken out.
    WorldCalls::Invalidate(obj);
}

void HandleDeathAnimation(const uint8_t* msg) {
    WorldMsg::DeathAnimation d;
    if (!WorldMsg::DecodeDeathAnimation(msg, d)) return ReportDroppedMessage("HandleDeathAnimation", msg);
    CMobile* mobile = WorldCalls::FindMobile(d.mobile);
    // A value of 0 reaches PlayDeath as true, any other as false. An unknown mobile plays nothing.
    if (mobile) WorldCalls::PlayDeath(mobile, d.corpse, d.value == 0);
}

void HandleFightReport(const uint8_t* msg) {
    WorldMsg::FightReport f;
    if (!WorldMsg::DecodeFightReport(msg, f)) return ReportDroppedMessage("HandleFightReport", msg);
    // LastFightSerial() gives a reference, so this assignment changes the stored serial. Of the
    // message's three numbers only the second is kept; the event carries all of them.
    LastFightSerial() = f.second;
    HiveEvents::Server()->PostEvent(19, "iii", int32_t(f.first), int32_t(f.second), int32_t(f.value));
}
