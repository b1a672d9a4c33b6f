/*
 * Connects the world's objects to the windows that show them. The world code calls abstract
 * interfaces, and the classes here answer by finding the windows concerned, through a handle, a
 * walk over the window list or a window's single instance, and passing the call on. They hold no
 * state of their own, so each call works on the windows open at that moment.
 * InstallClientWorldWindows must run before the world can reach these answers, and
 * UninstallWorldWindows detaches them again.
 */
#include "windows/world_windows_client.h"

#include "gumps/text_manager.h"
#include "core/memory_manager.h"
#include "gumps/bulletin_board.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/overhead_text.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/party.h"
#include "gumps/radar_gump.h"
#include "gumps/shop_gump.h"
#include "gumps/trade_gump.h"
#include "gumps/window_handles.h"
#include "windows/house_components_gump.h"
#include "windows/item_props.h"
#include "windows/spellbook_gump.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/world_windows.h"

namespace {

// Children too: a window's parts may name the object as well.
void ForgetOwner(CGump* first, const CObj* object) {
    // Goes through the siblings and, by recursion, through all their children. The object's
    // address is only compared, never followed.
    for (CGump* g = first; g != nullptr; g = g->nextSibling) {
        if (g->owner == object) g->owner = nullptr;
        ForgetOwner(g->firstChild, object);
    }
}

// Answers for windows tied to a world object. The walks over the window list are guarded by
// IsStarted, as events can arrive while there is no window manager.
class ObjectWindowsAnswer final : public ObjectWindows {
public:
    // Tests top-level windows only; a child that names the object does not cause a deletion.
    void DeleteGumpsOwnedBy(CObj* object) override {
        if (object == nullptr || !CGumpManager::IsStarted()) return;
        // The walk steps past each deleted window, so every match goes in one pass.
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next())
            if (g->owner == object) delete g;
    }
    // Works in two steps: windows that cannot exist without the object are deleted, then every
    // remaining window that names it loses its owner but stays open.
    void ObjectGone(CObj* object) override {
        if (object == nullptr || !CGumpManager::IsStarted()) return;
        // A map's window is the map's: it goes with it.
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next())
            if (g->owner == object && g->IsCourseGump()) delete g;
        // A window the object never heard of (a sign, a server window) may still name it; the
        // slot the object leaves is reused, so the name must not outlive it.
        ForgetOwner(CGumpManager::GetFrontGump(), object);
    }
    // A handle whose window is already closed finds nothing, and the call has no effect.
    void DeleteWindowOf(WindowHandle window, CObj* object) override {
        if (CGump* g = WindowHandles::Find(window)) DeleteGumpOfObject(g, object);
    }
    // The typed lookup yields null for a window of another kind, so only a trade can be cancelled
    // here.
    void TradePartnerLeaving(WindowHandle window) override {
        if (auto* trade = WindowHandles::FindAs<CTradeGump>(window)) trade->CancelTrade();
    }
    // False tells the caller that the handle no longer leads to a window, so nothing was raised.
    bool RaiseWindowIfLive(WindowHandle window) override {
        CGump* g = WindowHandles::Find(window);
        if (g == nullptr) return false;
        g->BringToFront(false);
        return true;
    }
    // True means the mobile is the player or a party member, whose status bars stay. For others
    // the bars are deleted and the result is false.
    bool MobileLeftWorld(const CMobile* mobile) override {
        // A dying mobile carries the dead mark on its serial; its bars know it by the old one.
        const uint32_t serial = mobile->serial & ~CObjectManager::kDeadMarkBit;
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        // The serial is compared as well as the pointer, so a different object carrying the
        // player's serial is also recognised. This comes before the IsStarted test because the
        // answer does not depend on open windows.
        if (mobile->IsPlayer() || mobile == player || (player != nullptr && serial == player->serial) ||
            Party::IsMember(serial))
            return true;
        if (!CGumpManager::IsStarted()) return false;
        GumpWalk walk(CGumpManager::GetFrontGump());
        // Deleting inside the loop relies on GumpWalk stepping past the deleted window; a plain
        // nextSibling loop would read from freed memory.
        while (CGump* g = walk.Next())
            if (g->IsStatusGump() && g->ownerSerial == serial) delete g;
        return false;
    }
};

// Answers for windows that show the contents of a container: bulletin boards, container windows,
// shops and spellbooks.
class ContainerWindowsAnswer final : public ContainerWindows {
public:
    void BoardObjectLeaving(CObj* object, bool gone) override {
        BulletinBoardObjectLeaving(object, gone ? BoardLeaving::Gone : BoardLeaving::Unlinked);
    }
    void OpenContainerGained(CObj* container, CObj* item) override {
        // The bulletin board is asked first, and only an item it does not take goes to the
        // container window. The cast is unchecked, so `container` must really be a CContainerObj.
        if (!BulletinBoardItemAdded(container, item))
            ContainerGumpAddItem(static_cast<CContainerObj*>(container), item);
    }
    // Skips the bulletin board question and goes straight to the container window, with the same
    // demand on the type of `container`.
    void OpenStockGained(CObj* container, CObj* item) override {
        ContainerGumpAddItem(static_cast<CContainerObj*>(container), item);
    }
    void ContainerItemLeft(CObj* container, CObj* item) override { ContainerGumpItemLeft(container, item); }
    void VendorStockChanged(CObj* stock, uint32_t serial) override {
        if (CGumpManager::IsStarted()) NotifyShopGumps(stock, serial);
    }
    void RedrawSpellbook(WindowHandle window) override {
        if (CGump* g = WindowHandles::Find(window)) RedrawSpellbookOf(g);
    }
    void RefreshSpellbooks() override { RefreshOpenSpellbooks(); }
};

// Answers for views that repeat world data: paperdolls, the radar, shop rows and the item
// properties.
class WorldViewsAnswer final : public WorldViews {
public:
    void PaperdollsChanged(const CMobile* mobile) override { InvalidatePaperdollsOf(mobile); }
    void RadarChanged() override { CRadarGump::RebuildOpen(); }
    // Adds to `out` without clearing it, and the set merges an item that is both in the properties
    // view and in a shop. A shown serial of 0 means none and is left out.
    void CollectShownSerials(std::set<uint32_t>& out) override {
        if (const uint32_t shown = ItemProps::ShownSerial()) out.insert(shown);
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
            const CShopGump* shop = GumpCast<CShopGump>(g);
            // GumpCast gives null for any window that is not a shop.
            if (shop == nullptr) continue;
            for (int32_t row = 0, rows = shop->RowCount(); row < rows; ++row) out.insert(shop->RowSerial(row));
        }
    }
    void PropertiesChanged(uint32_t serial) override {
        // The test for 0 matters: with nothing shown, ShownSerial is 0 too and would match. The
        // shops are redrawn whatever the serial, without checking whether they list it.
        if (serial != 0 && serial == ItemProps::ShownSerial()) ItemProps::Relayout(true);
        RedrawAllShops();
    }
};

// Forwards to the free text functions. Where a method shares its name with the function, the
// leading :: is essential: without it the name finds the method itself, which would call itself
// endlessly or not compile.
class WorldTextsAnswer final : public WorldTexts {
public:
    void DeleteOverheadTexts(CObj* object) override { ::DeleteOverheadTexts(object); }
    void OverheadTextsFollow(CObj* object) override { ::FollowOverheadTexts(object); }
    void KeepOverheadTexts(const CObj* object) override { ::KeepOverheadTexts(object); }
    void RestoreOverheadTexts(CObj* object) override { ::RestoreOverheadTexts(object); }
    void ShowOverheadText(CObj* object, const char16_t* text, uint16_t hue, uint16_t font,
                          const char* languageCode) override {
        ::ShowOverheadText(object, text, hue, font, languageCode, nullptr);
    }
    void SystemMessage(uint16_t hue, uint16_t font, const char* text) override {
        TextManager::SystemMessage(hue, font, text);
    }
};

// Turns the pointers returned by the amount and drag windows into plain yes or no answers, so the
// world code needs no window types.
class HandWindowsAnswer final : public HandWindows {
public:
    bool OpenAmountWindow(CObj* pile) override { return OpenAmountGump(pile) != nullptr; }
    void CreateDragWindow() override { CDragGump::Create(); }
    bool DragWindowOpen() override { return CDragGump::Current() != nullptr; }
    void DeleteDragWindow() override { CDragGump::DeleteCurrent(); }
};

// The house bar is a single window that may be closed at any time, so its instance is fetched anew
// on each call. Deleting, rebuilding and selecting do nothing when there is none.
class HouseBarWindowsAnswer final : public HouseBarWindows {
public:
    bool HouseBarOpen() override { return CHouseComponentsGump::Instance() != nullptr; }
    void OpenHouseBar(int32_t x, int32_t y) override { CHouseComponentsGump::Open(x, y); }
    void CloseHouseBarQuietly() override { CHouseComponentsGump::CloseQuietly(); }
    void DeleteHouseBar() override {
        if (CHouseComponentsGump* bar = CHouseComponentsGump::Instance()) delete bar;
    }
    void RebuildHouseBar() override {
        if (CHouseComponentsGump* bar = CHouseComponentsGump::Instance()) bar->Rebuild();
    }
    void SelectHouseBarPiece(int32_t graphic, int32_t category, int32_t group, int32_t page, bool alternate) override {
        if (CHouseComponentsGump* bar = CHouseComponentsGump::Instance())
            bar->SelectFromPick(graphic, category, group, page, alternate);
    }
    void MousePosition(int32_t& x, int32_t& y) override { MouseManager::GetPosition(x, y); }
    void WorldTileAt(int32_t px, int32_t py, int32_t& x, int32_t& y) override {
        MouseManager::GetWorldPositionAt(px, py, x, y);
    }
};

}  // namespace

// Each of these six functions builds its object on the first call and keeps it until the program
// ends, so the installed references stay valid.
ObjectWindows& ClientObjectWindows() {
    static ObjectWindowsAnswer windows;
    return windows;
}
ContainerWindows& ClientContainerWindows() {
    static ContainerWindowsAnswer windows;
    return windows;
}
WorldViews& ClientWorldViews() {
    static WorldViewsAnswer views;
    return views;
}
WorldTexts& ClientWorldTexts() {
    static WorldTextsAnswer texts;
    return texts;
}
HandWindows& ClientHandWindows() {
    static HandWindowsAnswer windows;
    return windows;
}
HouseBarWindows& ClientHouseBarWindows() {
    static HouseBarWindowsAnswer windows;
    return windows;
}

// Installs all six interfaces. A new one has to be added here and in UninstallWorldWindows, or it
// would stay attached after the others are gone.
void InstallClientWorldWindows() {
    ObjectWindows::Install(ClientObjectWindows());
    ContainerWindows::Install(ClientContainerWindows());
    WorldViews::Install(ClientWorldViews());
    WorldTexts::Install(ClientWorldTexts());
    HandWindows::Install(ClientHandWindows());
    HouseBarWindows::Install(ClientHouseBarWindows());
}

void UninstallWorldWindows() {
    ObjectWindows::Uninstall();
    ContainerWindows::Uninstall();
    WorldViews::Uninstall();
    WorldTexts::Uninstall();
    HandWindows::Uninstall();
    HouseBarWindows::Uninstall();
}
