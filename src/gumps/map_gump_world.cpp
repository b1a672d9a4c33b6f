// The game area's world in the running client: the world objects and the object manager, the
// player, the application's targeting state, the options and the messages the clicks send.
#include "gumps/map_gump_world.h"

#include "core/app.h"
#include "core/option_tables.h"
#include "world/draw_item.h"
#include "world/draw_map.h"
#include "world/mobile_draw.h"
#include "world/picking.h"
#include "gumps/criminal_confirmations.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_host.h"
#include "gumps/mouse_manager.h"
#include "gumps/object_click.h"
#include "gumps/status_gump.h"
#include "gumps/popup_menu.h"
#include "gumps/feature_flags.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/world_calls.h"
#include "platform/keys.h"
#include "world/facet_table.h"
#include "world/map_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"
#include "gumps/party.h"
#include "gumps/upper_windows.h"
#include "world/targeting.h"

namespace {

void Send(const PacketBuffer& msg) { SendPacket(msg); }

// A target pick may land on a land tile, which is no world object: the pick keeps it aside
// for the target handler that follows.
CDrawItem* g_landPick = nullptr;

uint32_t SerialOfObject(CObj* o) { return o->IsDynamic() ? static_cast<CDynamicObj*>(o)->serial : 0; }

// The world objects and the draw list's picks.
class ClientObjects final : public GameAreaObjects {
public:
    CObj* ObjectAt(int32_t x, int32_t y) override {
        CDrawItem* item = PickObjectAtScreenPoint(x, y, PickLand::Ignore);
        return item && item->IsObject() && ValidateDrawItem(item, "CMapGump::ObjectAt") ? static_cast<CObj*>(item)
                                                                                        : nullptr;
    }
    CObj* PickAt(int32_t x, int32_t y, bool) override {
        g_landPick = nullptr;
        CDrawItem* item = PickObjectAtScreenPoint(x, y, PickLand::Include);
        if (!item || !ValidateDrawItem(item, "CMapGump::PickAt")) return nullptr;
        if (item->IsObject()) return static_cast<CObj*>(item);
        if (item->IsLand() || item->IsStretchedLand()) g_landPick = item;
        return nullptr;
    }
    bool SpotAt(int32_t x, int32_t y, int32_t* wx, int32_t* wy, int32_t* wz) override {
        CDrawItem* item = PickObjectAtScreenPoint(x, y, PickLand::Include);
        if (!item || !ValidateDrawItem(item, "CMapGump::PathfindToPoint")) return false;
        *wx = item->x;
        *wy = item->y;
        *wz = item->z;
        return true;
    }
    CObj* FindObject(uint32_t serial) override { return CObjectManager::FindObject(serial); }
    bool IsDynamic(CObj* o) override { return o->IsDynamic(); }
    bool IsMobile(CObj* o) override { return o->IsMobile(); }
    bool IsPlayer(CObj* o) override { return o->IsPlayer(); }
    bool IsMovable(CObj* o) override { return o->IsMovable(); }
    bool IsCorpse(CObj* o) override { return o->IsCorpse(); }
    bool IsInnocent(CObj* o) override { return o->IsMobile() && static_cast<CMobile*>(o)->GetNotoriety() == 1; }
    bool IsCriminal(CObj* o) override {
        if (!o->IsMobile()) return false;
        const int32_t n = static_cast<CMobile*>(o)->GetNotoriety();
        return n >= 4 && n <= 6;
    }
    uint32_t SerialOf(CObj* o) override { return SerialOfObject(o); }
    void PositionOf(CObj* o, int32_t* x, int32_t* y, int32_t* z) override {
        *x = o->x;
        *y = o->y;
        *z = o->z;
    }
    void Redraw(CObj* o) override { InvalidateDrawItem(o); }
    // An innocent's notoriety hue decides whether a double-click attack asks first.
    int32_t NotorietyHue(CObj* o) override {
        return o->IsMobile() ? GetNotorietyHue(static_cast<CMobile*>(o)->GetNotoriety()) : 0;
    }
    bool IsDescribed(CObj* o) override { return IsDescribedObject(o); }
    // The corpses lying at the clicked corpse's place, from the draw-list cell it is drawn in, so
    // that a pile of corpses opens together.
    std::vector<CObj*> CorpsePile(CObj* corpse) override {
        if (corpse == nullptr || !corpse->IsCorpse()) return {corpse};
        const int32_t shift = static_cast<const CContainerObj*>(corpse)->drawCellShift;
        std::vector<CObj*> pile;
        bool clicked = false;
        for (CDrawItem* d = DrawMapThingie::table[(corpse->y - shift) & 63][(corpse->x + shift) & 63]; d; d = d->next) {
            if (!d->IsObject()) continue;
            auto* o = static_cast<CObj*>(d);
            if (!o->IsCorpse() || o->x != corpse->x || o->y != corpse->y || o->z != corpse->z) continue;
            pile.push_back(o);
            clicked = clicked || o == corpse;
        }
        if (!clicked) pile.push_back(corpse);
        return pile;
    }
};

// The player object and the party.
class ClientPlayer final : public GameAreaPlayer {
public:
    CObj* Player() override { return WorldCalls::Player(); }
    bool PlayerWarMode() override { return WorldCalls::Player() && WorldCalls::Player()->warMode != 0; }
    bool PlayerDead() override { return WorldCalls::Player() && WorldCalls::Player()->IsDead(); }
    bool IsPartyMember(uint32_t serial) override { return Party::IsMember(serial); }
    bool PlayerFollowing() override { return WorldCalls::Player() && WorldCalls::Player()->followMode != 0; }
    void SetFollow(CObj* o) override {
        CPlayerMobile* p = WorldCalls::Player();
        if (!p) return;
        p->followMode = o ? 1 : 0;
        p->followedSerial = o ? SerialOfObject(o) : 0;
    }
    void ShowOverPlayer(const char* text) override {
        if (CPlayerMobile* p = WorldCalls::Player()) AddOverheadText(p, text, 0, 3, nullptr, 0);
    }
};

// The application's one targeting state.
class ClientTargeting final : public GameAreaTargeting {
public:
    // The application's one targeting state.
    bool Targeting() override { return ::Targeting::Active(); }
    bool HasTargetHandler() override { return ::Targeting::Receiver() != nullptr; }
    int32_t TargetKind() override { return static_cast<int32_t>(::Targeting::Request().kind); }
    int32_t CriminalCheckMode() override { return ::Targeting::CriminalCheckMode(); }
    void CallTargetHandler(CObj* o) override {
        CDrawItem* picked = o ? static_cast<CDrawItem*>(o) : g_landPick;
        g_landPick = nullptr;
        ::Targeting::Pick(picked);
    }
    void EndTargeting() override {
        // The handler stays: a confirmed criminal action still hands it the object.
        ::Targeting::Finish();
    }
};

// The options and the keyboard.
class ClientSettings final : public GameAreaSettings {
public:
    bool AltDown() override { return (qxp::KeyState(qxp::VK_MENU) & qxp::kKeyDownBit) != 0; }
    bool CtrlDown() override { return (qxp::KeyState(qxp::VK_CONTROL) & qxp::kKeyDownBit) != 0; }
    // The click acts after the release, so the shift state is the release's.
    bool ShiftAtPress() override { return MouseManager::WasShiftAtRelease(); }
    bool ContextMenusAllowed() override { return AreContextMenusOn(); }
    bool NotorietyQuery() override { return Options().notorietyQuery != 0; }
    bool UsesNotorietyQueryHere() override {
        const uint32_t flags = CharacterListFlags().notorietyQueryEverywhere ? 0x4u : 0u;
        return GetUsesNotoQueryByFacetId(MapManager::GetFacet(), flags);
    }
    bool AllowPathfind() override { return Options().allowPathfind != 0; }
    bool ShiftForContext() override { return Options().shiftForContext != 0; }
};

// The messages the clicks send.
class ClientMessages final : public GameAreaMessages {
public:
    void RequestPopupMenu(uint32_t serial) override { ::RequestPopupMenu(serial); }
    void ConfirmCriminalAction(uint32_t serial) override { ::ConfirmCriminalAction(serial); }
    void ConfirmAttack(uint32_t serial) override { ::ConfirmAttack(serial); }
    void SendUse(uint32_t serial) override {
        PacketBuffer msg;
        BuildDoubleClick(msg, serial);
        Send(msg);
    }
    void SendAttack(uint32_t serial) override {
        PacketBuffer msg;
        BuildAttackRequest(msg, serial);
        Send(msg);
    }
    void SendObjectClick(CObj* o) override { ::SendObjectClick(o); }
    void RequestOwnPaperdoll() override { GetGumpHost().RequestOwnPaperdoll(); }
    void SendStatusRequest(uint32_t serial) override { WorldCalls::SendStatusRequest(serial); }
};

// The object manager's use and drag, the status bars and the item properties display.
class ClientWindows final : public GameAreaWindows {
public:
    void HideItemProperties() override { GetGumpHost().ItemPropsHide(); }
    void ShowItemProperties(CObj* o) override {
        ItemPropertiesDisplay::Current().ShowItemProperties(SerialOfObject(o), false, true);
    }
    bool ItemPropertiesShown() override { return ItemPropertiesDisplay::Current().ItemPropertiesShownSerial() != 0; }
    uint32_t ItemPropertiesShownSerial() override {
        return ItemPropertiesDisplay::Current().ItemPropertiesShownSerial();
    }
    uint32_t ItemPropertiesPendingSerial() override {
        return ItemPropertiesDisplay::Current().ItemPropertiesPendingSerial();
    }
    void UseItem(CObj* o) override { CObjectManager::DoubleClick(o); }
    void ShowNameLabel(CObj* o) override { CObjectManager::ShowNameLabel(o); }
    bool Dragging() override { return CObjectManager::GetDragState().active; }
    // The drop is the dragged item's own: the object manager's pick-up makes the CDragGump,
    // whose release decides where the item goes.
    void PickUp(CObj* o) override { CObjectManager::GetObject(o, 0); }
    // The bar hangs centred on the pointer and follows it until the button is released.
    bool PullStatusBar(CObj* o) override {
        if (o == nullptr || !o->IsMobile()) return false;
        auto* mobile = static_cast<CMobile*>(o);
        CStatusGump* bar = CStatusGump::FindBySerial(mobile->serial);
        if (bar == nullptr) {
            bar = new CStatusGump(mobile, true);
            CGumpManager::AddGump(bar, nullptr, 1);
        }
        bar->MoveToPartySlot();
        bar->visible = true;
        bar->ClampToScreen();
        bar->press.mouseDown = true;
        bar->press.dragging = true;
        bar->press.clickState = 0;
        bar->press.pressX = (bar->minimized ? bar->minimizedWidth : bar->width) / 2;
        bar->press.pressY = (bar->minimized ? bar->minimizedHeight : bar->height) / 2;
        MouseManager::SetCapture(bar);
        return true;
    }
};

ClientObjects g_gameAreaObjects;
ClientPlayer g_gameAreaPlayer;
ClientTargeting g_gameAreaTargeting;
ClientSettings g_gameAreaSettings;
ClientMessages g_gameAreaMessages;
ClientWindows g_gameAreaWindows;

}  // namespace

GameAreaObjects& ClientGameAreaObjects() { return g_gameAreaObjects; }
GameAreaPlayer& ClientGameAreaPlayer() { return g_gameAreaPlayer; }

void InstallClientGameArea() {
    GameAreaObjects::Install(g_gameAreaObjects);
    GameAreaPlayer::Install(g_gameAreaPlayer);
    GameAreaTargeting::Install(g_gameAreaTargeting);
    GameAreaSettings::Install(g_gameAreaSettings);
    GameAreaMessages::Install(g_gameAreaMessages);
    GameAreaWindows::Install(g_gameAreaWindows);
}
