/*
 * Puts objects into containers, mobile layers and corpse layers, and hands a dying mobile over to
 * its corpse. AddToContainer builds a new object from message data and passes it to
 * PlaceInContainer, which refuses cycles, unlinks the object from its old place, links it into the
 * contents chain and then tells the open windows. Equip does the same for a mobile's layers.
 * Deaths run through the shared g_links list: PlayDeath marks the mobile and adds a link, and
 * ResolveCorpseLinks later turns the corpse and may remove the mobile.
 */
#include "world/containers.h"

#include <vector>

#include "core/qx_report.h"
#include "world/light.h"
#include "world/body_tables.h"
#include "world/map_manager.h"
#include "world/mobile_motion.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "world/world_windows.h"

namespace {

// Pending deaths, oldest first, because new links go to the back. AddCorpseLink keeps at most one
// link per corpse serial and caps the length, so the linear searches below stay short.
std::vector<CorpseLink> g_links;

// Graphics that Equip treats as light sources even when their tile flags lack kTileLightSource.
// Both ranges include their ends: 15883 counts, 15884 does not.
bool IsLightSourceGraphic(uint16_t graphic) {
    return (graphic >= 15874 && graphic <= 15883) || (graphic >= 14612 && graphic <= 14633);
}

// Inserts `object` into the container's contents chain before `before` (null: at the end).
void InsertContentBefore(CContainerObj* container, CObj* object, CObj* before) {
    if (!before) {
        CObj* last = container->contents;
        while (last && last->contentsNext) last = last->contentsNext;
        // In an empty container the walk leaves last null, so the object gets no predecessor and
        // becomes the head of the chain.
        object->contentsPrev = last;
        object->contentsNext = nullptr;
        if (last)
            last->contentsNext = object;
        else
            container->contents = object;
        return;
    }
    object->contentsNext = before;
    object->contentsPrev = before->contentsPrev;
    if (before->contentsPrev)
        before->contentsPrev->contentsNext = object;
    else
        container->contents = object;
    // Changed last, since the lines above still read before->contentsPrev to find the predecessor.
    before->contentsPrev = object;
}

// Null gives false. The pointer comparison also catches the current player object should its own
// IsPlayer say otherwise.
bool IsPlayerObject(const CObj* object) {
    return object && (object->IsPlayer() || object == CObjectManager::GetPlayer());
}

}  // namespace

// Sorting uses the x and y arguments, but for a spellbook the object's own amount, so a caller
// must set the amount first. All refusals come before the first change, which leaves a refused
// object where it was.
bool PlaceInContainer(CObj* object, CContainerObj* container, int16_t x, int16_t y, int16_t z) {
    if (!object || !container || !object->IsDynamic()) return false;
    // A container never holds itself, the player, or anything it lies in.
    if (object == container || IsPlayerObject(object) || container->IsInside(object)) {
        QXReport::warning("PlaceInContainer: refused a placement that would make a cycle or hold the player.\n");
        return false;
    }
    auto* item = static_cast<CDynamicObj*>(object);
    // An object still linked elsewhere has to leave that place first, or two chains would share
    // its link fields. A ware returning to the same vendor stock takes the restock path.
    if (!item->detached) {
        if (item->container == container && static_cast<CObj*>(container)->graphic == kVendorStockGraphic)
            UnlinkForRestock(item);
        else
            item->Unlink();
    }

    // Read only after the unlinking, as the object may itself have been the head of this chain.
    // Without a sorting rule before stays at the head, so the newest object comes first.
    CObj* before = container->contents;
    // The graphic the server gave (the object's own, not the container record's copy).
    const uint16_t boxGraphic = static_cast<CObj*>(container)->graphic;
    // The walk stops at the first entry not below x, so equal keys put the newcomer in front:
    // placing x = 3 into 1, 3, 5 lands before the old 3.
    if (boxGraphic == kVendorStockGraphic) {
        while (before && before->x < x) before = before->contentsNext;
    } else if (container->graphic == kYSortedGraphic) {
        while (before && before->y > y) before = before->contentsNext;
    } else if (container->HasSpellbookGraphic()) {
        while (before && before->amount < object->amount) before = before->contentsNext;
    }
    InsertContentBefore(container, object, before);
    item->container = container;
    item->x = x;
    item->y = y;
    item->z = z;
    item->placedNext = nullptr;
    item->placedPrev = nullptr;
    item->detached = 0;

    // Stock and spellbooks return early and never reach the general container notice.
    // VendorStockChanged is sent even when no window is open.
    if (boxGraphic == kVendorStockGraphic) {
        if (container->openGump) ContainerWindows::Current().OpenStockGained(container, object);
        ContainerWindows::Current().VendorStockChanged(container, item->serial);
        return true;
    }
    if (container->HasSpellbookGraphic()) {
        if (container->openGump) ContainerWindows::Current().RedrawSpellbook(container->openGump);
        return true;
    }
    // An open board asks the shard for the new message's subject line.
    if (container->openGump) ContainerWindows::Current().OpenContainerGained(container, object);
    // A corpse lying in the world shows what it holds: it is redrawn.
    if (container->IsCorpse() && !container->container && container->inList) {
        container->RemoveFromDrawList();
        container->AddToDrawList();
    }
    return true;
}

// The slot's previous occupant is unlinked and released, so a caller must not keep using a pointer
// to it. As in PlaceInContainer, refusals come before any change.
bool Equip(CDynamicObj* object, CMobile* mobile, int32_t layer) {
    if (!object || !mobile) return false;
    if (layer < 0 || layer >= CMobile::kLayers) {
        QXReport::warning("Equip: layer %d is outside 0..29; refused.\n", layer);
        return false;
    }
    // The last test refuses an object that already holds the mobile, which would close a cycle of
    // containers.
    if (object->IsMobile() || object == mobile || mobile->IsInside(object)) {
        QXReport::warning("Equip: a mobile cannot wear itself or another mobile; refused.\n");
        return false;
    }
    if (!object->detached) object->Unlink();
    // An object put back into its own slot must not be released here, hence the comparison with
    // worn.
    if (CDynamicObj* worn = mobile->layers[layer]; worn && worn != object) {
        worn->Unlink();
        worn->Release();
    }
    object->layer = static_cast<uint8_t>(layer);
    mobile->layers[layer] = object;
    object->container = mobile;
    object->placedNext = nullptr;
    object->placedPrev = nullptr;
    object->detached = 0;
    if (layer == 1 || layer == 2) mobile->armed = 1;
    if (layer == 25) mobile->mounted = 1;
    // Layer 0 skips both the light list and the paperdoll notice, though the slot and the
    // container pointer are already set.
    if (layer == 0) return true;
    // The inLightList flag keeps an object from being pushed twice, which would corrupt the links
    // of the light list.
    if (((object->GetTileFlags() & kTileLightSource) || IsLightSourceGraphic(object->graphic)) &&
        !object->inLightList) {
        CObj::Lights::PushFront(WorldLists::lights, object);
        object->inLightList = 1;
        InvalidateObjectLight(object);
    }
    WorldViews::Current().PaperdollsChanged(mobile);
    return true;
}

// Without an object or a player the answer is false. The cheap distance test runs before the line
// of sight.
bool IsInRange(const CObj* object) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!object || !player) return false;
    if (!object->IsWithinRange(3)) return false;
    // A contained object's x and y are positions in a container window, so the sight line has to
    // start from the outermost holder, which has map coordinates.
    const CObj* outer = const_cast<CObj*>(object)->GetOutermost();
    if (!outer) outer = object;
    const MapPoint3 from{outer->x, outer->y, outer->z};
    // The line ends 12 above the player's feet: with z = 5 it aims at 17.
    const MapPoint3 to{player->x, player->y, static_cast<int16_t>(player->z + 12)};
    return MapManager::IsPathClear(from, to, kTileBlocking);
}

namespace CObjectManager {
namespace {
bool g_addingContents = false;
}  // namespace
void SetContainerContentsFlag(bool on) { g_addingContents = on; }
bool ContainerContentsFlag() { return g_addingContents; }
}  // namespace CObjectManager

CObj* CObjectManager::AddToContainer(uint32_t serial, uint16_t graphic, int8_t increment, uint16_t amount, int16_t x,
                                     int16_t y, uint32_t containerSerial, uint16_t hue) {
    CDynamicObj* holder = FindObject(containerSerial);
    if (!holder || !holder->IsContainer()) return nullptr;
    auto* container = static_cast<CContainerObj*>(holder);
    if (serial == containerSerial) {
        QXReport::warning("CObjectManager::AddToContainer: 0x%08x cannot hold itself; dropped.\n", serial);
        return nullptr;
    }
    // The old object with this serial is checked before it is touched, so a dropped message leaves
    // it in place. Otherwise it is gone before its successor is made under the same serial.
    if (CDynamicObj* old = FindObject(serial)) {
        if (IsPlayerObject(old) || container->IsInside(old)) {
            QXReport::warning(
                "CObjectManager::AddToContainer: 0x%08x in 0x%08x would hold the player or form a "
                "cycle; dropped.\n",
                serial, containerSerial);
            return nullptr;
        }
        // Contained objects are always made anew, so their class follows their present graphic.
        // A ware coming again into the same stock is no departure from it.
        if (old->container == container && static_cast<CObj*>(container)->graphic == kVendorStockGraphic)
            UnlinkForRestock(old);
        else
            old->Unlink();
        old->Release();
    }
    CDynamicObj* obj = nullptr;
    if (serial & CObjectManager::kItemSerialBit)
        obj = NewItemForGraphic(serial, graphic, increment);
    else
        obj = new CMobile(serial, graphic, increment);
    if (!obj) return nullptr;
    obj->hue = MakeHue(hue);
    obj->drawHue = ObjectDrawHue(graphic, hue);
    // Must be set before the placement, because a spellbook sorts by it.
    obj->amount = amount;
    // A refused object is in no container and nobody else was given it, so it is released here.
    if (!PlaceInContainer(obj, container, x, y, 0)) {
        obj->Release();
        return nullptr;
    }
    return obj;
}

// ---------------------------------------------------------------- corpse links

namespace CorpseLinks {
int32_t Count() { return static_cast<int32_t>(g_links.size()); }
// Null outside the list. The pointer goes into the vector, so adding, resolving or clearing links
// can invalidate it.
const CorpseLink* At(int32_t index) {
    return index >= 0 && index < Count() ? &g_links[static_cast<size_t>(index)] : nullptr;
}
void Clear() { g_links.clear(); }
}  // namespace CorpseLinks

// Only forgets the links; mobiles and corpses are left untouched.
void ResetMarkedMobiles() { CorpseLinks::Clear(); }
void FreeMarkedMobiles() {
    // Each pending death hands over to its corpse now: the corpse (when it has come) is shown
    // lying as the mobile fell. The dying mobile plays on and goes at the end of its action.
    while (!g_links.empty()) {
        const CorpseLink first = g_links.front();
        // Each call erases at least the front link, which matches itself, so the loop ends.
        ResolveCorpseLinks(first.corpseSerial, first.markedSerial, true);
    }
}

int32_t AddCorpseLink(uint32_t corpseSerial, uint32_t markedSerial, uint32_t direction, uint32_t fallVariant) {
    // A known corpse keeps its first link unchanged, and the new direction and variant are
    // ignored.
    for (size_t i = 0; i < g_links.size(); ++i)
        if (g_links[i].corpseSerial == corpseSerial) return static_cast<int32_t>(i);
    if (g_links.size() >= static_cast<size_t>(CorpseLinks::kMaxLinks)) {
        QXReport::warning("AddCorpseLink: %d deaths wait for their corpses; the oldest is forgotten.\n",
                          CorpseLinks::kMaxLinks);
        g_links.erase(g_links.begin());
    }
    g_links.push_back(CorpseLink{corpseSerial, markedSerial, direction, fallVariant});
    // With three links present, a new one returns 4, while a repeat of the first corpse returns 0.
    return static_cast<int32_t>(g_links.size());
}

// A corpse serial of 0 means none and matches no link by corpse; the marked serial is still
// compared.
bool HasCorpseLink(uint32_t corpseSerial, uint32_t markedSerial) {
    for (const CorpseLink& l : g_links)
        if ((corpseSerial != 0 && l.corpseSerial == corpseSerial) || l.markedSerial == markedSerial) return true;
    return false;
}

// Null has two meanings: no link exists, or the linked corpse is not among the known objects.
CObj* FindLinkedCorpse(uint32_t markedSerial) {
    for (const CorpseLink& l : g_links)
        if (l.markedSerial == markedSerial) return CObjectManager::FindObject(l.corpseSerial);
    return nullptr;
}

// A link matches by either serial, so a caller who knows just one of them can still resolve it.
void ResolveCorpseLinks(uint32_t corpseSerial, uint32_t markedSerial, bool keepMobile) {
    uint32_t marked = 0;
    bool any = false;
    for (size_t i = 0; i < g_links.size();) {
        // A copy, because erasing shifts the later links down and a reference would then show the
        // next one. For the same reason i does not advance after an erase.
        const CorpseLink l = g_links[i];
        if (l.corpseSerial != corpseSerial && l.markedSerial != markedSerial) {
            ++i;
            continue;
        }
        any = true;
        marked = l.markedSerial;
        g_links.erase(g_links.begin() + static_cast<std::ptrdiff_t>(i));
        if (CDynamicObj* corpse = CObjectManager::FindObject(l.corpseSerial)) {
            // Bit 7 carries the fall variant and the low three bits the facing: direction 3 gives
            // 0x83 for variant 0 and 0x03 for variant 1.
            corpse->direction = static_cast<uint8_t>((l.fallVariant == 0 ? 0x80 : 0) | (l.direction & 7));
            if (corpse->inList) corpse->AddToDrawList();
        }
    }
    if (!any || keepMobile) return;
    CDynamicObj* mobile = CObjectManager::FindObject(marked);
    if (mobile && !IsPlayerObject(mobile)) {
        mobile->Unlink();
        mobile->Release();
    }
}

void PlayDeath(CMobile* mobile, uint32_t corpseSerial, bool fallVariant) {
    if (!mobile) return;
    if (IsPlayerObject(mobile)) {
        // The player's own death is shown by the death status, never by handing it to a corpse.
        QXReport::warning("PlayDeath: the server announced the player's death as a mobile's; ignored.\n");
        return;
    }
    // Marked before linking, since the link stores mobile->serial and ResolveCorpseLinks later
    // looks the mobile up by that value.
    mobile->SetSerial(mobile->serial | CObjectManager::kDeadMarkBit);
    // Without a corpse serial no link is made, but the death action still plays.
    if (corpseSerial != 0) AddCorpseLink(corpseSerial, mobile->serial, mobile->direction & 7u, fallVariant ? 1u : 0u);
    int32_t action = 0, frames = 5;
    // Sea creatures have one death action for both variants, with 15 frames instead of 5. The
    // default covers humans, equipment and bodies without a table entry.
    switch (BodyTypeTable::GetBodyType(mobile->graphic)) {
    case kBodyMonster: action = fallVariant ? 2 : 3; break;
    case kBodySeaCreature:
        action = 8;
        frames = 15;
        break;
    case kBodyAnimal: action = fallVariant ? 8 : 12; break;
    default: action = fallVariant ? 21 : 22; break;
    }
    MobileMotion::ActionRequest request;
    request.action = static_cast<uint16_t>(action);
    request.frameCount = static_cast<uint16_t>(frames);
    MobileMotion::PlayAction(*mobile, request);
    mobile->dying = 1;
}

// Stores the bare pointer without checking that the item lies in the corpse; CorpseLayerItem makes
// that check on each lookup.
bool SetCorpseLayer(CCorpse* corpse, int32_t layer, CObj* item) {
    if (!corpse || layer < 0 || layer >= CCorpse::kLayers) {
        QXReport::warning("SetCorpseLayer: layer %d is outside 0..25; dropped.\n", layer);
        return false;
    }
    corpse->layers[layer] = item;
    return true;
}

CObj* CorpseLayerItem(const CCorpse* corpse, int32_t layer) {
    if (!corpse || layer < 0 || layer >= CCorpse::kLayers) return nullptr;
    const CObj* wanted = corpse->layers[layer];
    if (!wanted) return nullptr;
    // The slot is only trusted while the item still lies in the corpse (compared, never read).
    for (CObj* c = corpse->contents; c; c = c->contentsNext)
        if (c == wanted) return c;
    return nullptr;
}
