// The world calls over the world model: every lookup, update, containment, equipment, release
// and death goes to the object manager, the containers and the object classes. The player's
// place, look and flags live in the player object alone.
#include "net/world_calls.h"

#include "core/app.h"
#include "world/draw_item.h"
#include "net/client_builders.h"
#include "net/app_hooks.h"
#include "net/network.h"
#include "world/art_table.h"
#include "world/containers.h"
#include "world/map_manager.h"
#include "world/mobile_motion.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/world_windows.h"

namespace WorldCalls {

namespace {

// Takes the object off its draw cell for a change of look or place, and puts it back after.
class Resort {
public:
    // Whether the object was on the list is remembered here, so the destructor puts back only what
    // was taken off; a null or unlisted object passes through untouched. Build it before the first
    // change, and let it go out of scope after the last.
    explicit Resort(CObj* object) : object_(object), linked_(object && object->inList != 0) {
        if (linked_) object_->RemoveFromDrawList();
    }
    ~Resort() {
        if (linked_) object_->AddToDrawList();
    }
    // A copy would put the object back on the list a second time.
    Resort(const Resort&) = delete;
    Resort& operator=(const Resort&) = delete;

private:
    CObj* object_;
    bool linked_;
};

uint16_t RemappedGraphic(uint16_t graphic) {
    const ArtTable* art = GetArtTable(ArtTableId::Art);
    // These graphics sit at 0x4000 and up in the art table: 0x0190 is looked up as 0x4190, and the
    // result is cut back to 14 bits. With no table or no such entry, the masked graphic itself is
    // used.
    const uint16_t id = static_cast<uint16_t>((graphic & 0x3FFF) + 0x4000);
    return art && art->Has(id) ? static_cast<uint16_t>(art->Remap(id, 0) & 0x3FFF) : graphic & 0x3FFF;
}

}  // namespace

CObj* FindObject(uint32_t serial) { return CObjectManager::FindObject(serial); }

// Null both for an unknown serial and for an object that is not a mobile, so one test covers the
// two and the cast holds.
CMobile* FindMobile(uint32_t serial) {
    CObj* o = FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

CPlayerMobile* Player() { return CObjectManager::GetPlayer(); }
uint32_t PlayerSerial() { return NetSession::PlayerSerial(); }

void HandleMove(uint32_t serial, uint16_t graphic, uint8_t increment, uint16_t amount, uint16_t x, uint16_t y, int8_t z,
                uint8_t direction, uint16_t hue, uint8_t flags) {
    // The increment byte is taken as signed: 0xFF becomes -1.
    CObjectManager::HandleMove(serial, graphic, static_cast<int8_t>(increment), amount, x, y, z, direction, hue, flags);
}

void AddToContainer(uint32_t serial, uint16_t graphic, uint8_t increment, uint16_t amount, uint16_t x, uint16_t y,
                    uint32_t container, uint16_t hue) {
    CObjectManager::AddToContainer(serial, graphic, static_cast<int8_t>(increment), amount, static_cast<int16_t>(x),
                                   static_cast<int16_t>(y), container, hue);
}

void SetContainerContentsFlag(bool on) { CObjectManager::SetContainerContentsFlag(on); }

void KeepOverheadTexts(CObj* object) {
    if (object) WorldTexts::Current().KeepOverheadTexts(object);
}

void ReleaseObject(CObj* object) {
    // The player object lives for the whole process; no message releases it.
    if (!object || object == Player()) return;
    // Unlinked first, so that whatever held the object does not keep a pointer to it after the
    // release.
    object->Unlink();
    object->Release();
}

void ReleaseContents(CObj* container) {
    if (!container || !container->IsContainer()) return;
    auto* box = static_cast<CContainerObj*>(container);
    // Reads the head of the contents again on each pass, since Unlink takes the item off it;
    // without Unlink the loop would not end. That is why the player's object is unlinked too,
    // though not released.
    while (CObj* item = box->contents) {
        if (item == Player()) {
            item->Unlink();  // never released; it only leaves the container
            continue;
        }
        item->Unlink();
        item->Release();
    }
}

// Mobile 0x00001234 is looked up as 0x80001234, so callers pass the plain serial.
bool HasCorpseLink(uint32_t corpseSerial, uint32_t mobileSerial) {
    // A dying mobile is recorded under its serial with bit 31 set.
    return ::HasCorpseLink(corpseSerial, mobileSerial | CObjectManager::kDeadMarkBit);
}

bool IsItemInHand(CObj* object) {
    const CPlayerMobile* p = Player();
    // In hand means the first slot of the player's layers; without a player the answer is false.
    return object && p && p->layers[0] == object;
}

void ClearDragInProgress() { CObjectManager::ClearDragState(); }

// Builds the dragged object anew from the drag state and puts it back on its wearer, in its
// container or on the ground. Nothing is done when the serial is already known, which keeps a
// second object from being made under it. The drag state is only read; ClearDragInProgress is the
// call that clears it.
void RestoreDraggedObject() {
    const DragState s = CObjectManager::GetDragState();
    if (!s.active || s.serial == 0 || CObjectManager::FindObject(s.serial)) return;
    CDynamicObj* item = NewItemForGraphic(s.serial, s.graphic, s.increment);
    if (!item) return;
    item->hue = s.hue;
    item->drawHue = s.drawHue;
    item->drawGraphic = s.drawGraphic;
    item->amount = s.amount;
    SetServerFlags(item, s.serverFlags);
    // The stored serials decide where it goes. When a wearer or container is named but gone, or
    // refuses the item, the other places are not tried and the item is released at the end.
    if (s.previousMobile) {
        if (CMobile* wearer = FindMobile(s.previousMobile)) {
            // The destructor puts the wearer back on its draw cell on the early return as well as
            // on a refusal.
            Resort resort(wearer);
            if (::Equip(item, wearer, s.previousLayer)) return;
        }
    } else if (s.previousContainer) {
        CObj* box = FindObject(s.previousContainer);
        if (box && box->IsContainer() && PlaceInContainer(item, static_cast<CContainerObj*>(box), s.x, s.y, s.z))
            return;
    } else {
        item->PlaceInWorld(s.x, s.y, s.z);
        return;
    }
    // Where it came from is gone: the object is not restored.
    item->Release();
}

CDynamicObj* CreateByClass(uint32_t serial, uint16_t graphic, uint16_t amount) {
    CDynamicObj* item = NewItemForGraphic(serial, graphic, 0);
    if (item) item->amount = amount;
    return item;
}

void Equip(CDynamicObj* item, CMobile* mobile, uint8_t layer) {
    // A refused layer leaves the item detached; the movement pass lets it go.
    if (item && mobile) ::Equip(item, mobile, layer);
}

void SetWornLook(CDynamicObj* item, uint16_t graphic, uint16_t hue, bool changeGraphic) {
    if (!item) return;
    if (changeGraphic) {
        item->graphic = graphic & 0x3FFF;
        item->drawGraphic = RemappedGraphic(graphic);
    }
    // hue holds the converted value, while drawHue is worked out from the raw hue and the graphic.
    // The graphic must therefore be set by now; without changeGraphic the present one counts.
    item->hue = MakeHue(hue);
    item->drawHue = ObjectDrawHue(item->graphic, hue);
}

void StoreCorpseLayer(CObj* corpse, uint8_t layer, uint32_t serial) {
    // The test is what makes the cast to CCorpse hold. An unknown serial hands a null object on to
    // SetCorpseLayer.
    if (!corpse || !corpse->IsCorpse()) return;
    SetCorpseLayer(static_cast<CCorpse*>(corpse), layer, FindObject(serial));
}

void PlayDeath(CMobile* mobile, uint32_t corpseSerial, bool flag) {
    // The player's own death is not played from here.
    if (mobile && mobile != Player()) ::PlayDeath(mobile, corpseSerial, flag);
}

// The values come in the order A, C, B: the second is the delay and the third the repeat count.
// All are 16-bit, so the compiler will not notice a swap.
void PlayServerAnimation(CMobile* mobile, uint16_t action, uint16_t valueA, uint16_t valueC, uint16_t valueB,
                         uint8_t flagA, uint8_t flagB) {
    if (!mobile) return;
    MobileMotion::ActionRequest request;
    request.action = action;
    request.frameCount = valueA;
    request.delay = valueC;
    // A repeat count of 0 is passed on as 1.
    request.repeatCount = valueB > 0 ? valueB : 1;
    request.backward = flagA != 0;
    request.repeat = flagB != 0;
    MobileMotion::PlayAction(*mobile, request);
}

void SetNotoriety(CMobile* mobile, int32_t value) {
    if (mobile) mobile->SetNotoriety(value);
}
void Invalidate(CObj* object) { InvalidateDrawItem(object); }
void Redraw(CObj* object) { InvalidateDrawItem(object); }
void TextOver(CObj* object, const char* text, uint16_t hue, uint16_t font) {
    if (object) AppHooks().TextOver(object, text, hue, font);
}

void ApplyPlayerLook(uint16_t body, uint16_t hue, uint8_t flags, uint8_t direction) {
    CPlayerMobile* p = Player();
    if (!p) return;
    // Holds the player off its draw cell until the flags at the end are set as well.
    Resort resort(p);
    p->graphic = body & 0x3FFF;
    // Only the low three bits are kept: 0x85 gives 5.
    p->direction = direction & 7;
    p->hue = MakeHue(hue);
    p->drawGraphic = RemappedGraphic(body);
    p->drawHue = ObjectDrawHue(p->graphic, hue);
    SetServerFlags(p, flags);
}

void SetPlayerFlags(uint8_t flags) {
    CPlayerMobile* p = Player();
    if (!p) return;
    Resort resort(p);
    SetServerFlags(p, flags);
}

uint8_t PlayerFlags() { return Player() ? Player()->serverFlags : 0; }

// True only when the value really changed, so a caller can tell an update from a repeat; an
// unknown mobile also gives false.
bool SetStatusFlags(uint32_t serial, uint8_t flags) {
    CMobile* m = FindMobile(serial);
    if (!m || m->statusFlags == flags) return false;
    m->statusFlags = flags;
    return true;
}

// Until the map manager has started, the centre goes to the movement view instead, and the facet
// is not used.
void SetMapCenter(int32_t x, int32_t y, int32_t z, int32_t facet) {
    if (MapManager::isStarted())
        MapManager::SetCenter(x, y, z, facet);
    else
        Movement::View::Current().SetMapCenter(x, y, z);
}

// z is cut to a signed byte before it is widened: 251 becomes -5.
void PlacePlayer(int32_t x, int32_t y, int32_t z) {
    CPlayerMobile* p = Player();
    if (!p) return;
    // Read before the move, because placing the player can change it.
    const bool wasOutside = p->detached != 0;
    // The update also places a player that a facet change took out of the world; the map
    // window around the centre is then loaded, which the centring could not do without it.
    p->MoveTo(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(static_cast<int8_t>(z)));
    // Comes after the move, so that the window is loaded around the new place.
    if (wasOutside && MapManager::isStarted()) MapManager::RefreshWindow();
    p->UpdateStepZ();
}

void SendSingleClick(uint32_t serial) {
    PacketBuffer msg;
    BuildSingleClick(msg, serial);
    SendPacket(msg);
}

void SendStatusRequest(uint32_t serial) {
    PacketBuffer msg;
    BuildStatusRequest(msg, 4, serial);
    SendPacket(msg);
}

}  // namespace WorldCalls
