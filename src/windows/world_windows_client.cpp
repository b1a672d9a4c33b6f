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
#include "windows/house_components_gump.h"
#include "windows/item_props.h"
#include "windows/spellbook_gump.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/world_windows.h"

namespace {

// Children too: a window's parts may name the object as well.
void ForgetOwner(CGump* first, const CObj* object) {
    for (CGump* g = first; g != nullptr; g = g->nextSibling) {
        if (g->owner == object) g->owner = nullptr;
        ForgetOwner(g->firstChild, object);
    }
}

class ClientWindows final : public WorldWindows {
public:
    void DeleteGumpsOwnedBy(CObj* object) override {
        if (object == nullptr || !CGumpManager::IsStarted()) return;
        // The walk steps past each deleted window, so every match goes in one pass.
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next())
            if (g->owner == object) delete g;
    }
    void ObjectGone(CObj* object) override {
        if (object == nullptr || !CGumpManager::IsStarted()) return;
        // A window the object never heard of (a sign, a server window) may still name it; the
        // slot the object leaves is reused, so the name must not outlive it.
        ForgetOwner(CGumpManager::GetFrontGump(), object);
    }
    void VendorStockChanged(CObj* stock, uint32_t serial) override {
        if (CGumpManager::IsStarted()) NotifyShopGumps(stock, serial);
    }

    void DeleteWindowOf(CGump* window, CObj* object) override { DeleteGumpOfObject(window, object); }
    void TradePartnerLeaving(CGump* window) override {
        if (auto* trade = CGump::IsAlive(window) ? GumpCast<CTradeGump>(window) : nullptr) trade->CancelTrade();
    }
    void DeleteWindowIfLive(CGump* window) override {
        if (CGump::IsAlive(window)) delete window;
    }
    bool RaiseWindowIfLive(CGump* window) override {
        if (!CGump::IsAlive(window)) return false;
        window->BringToFront(false);
        return true;
    }
    void BoardObjectLeaving(CObj* object, bool gone) override {
        BulletinBoardObjectLeaving(object, gone ? BoardLeaving::Gone : BoardLeaving::Unlinked);
    }
    void OpenContainerGained(CObj* container, CObj* item) override {
        if (!BulletinBoardItemAdded(container, item))
            ContainerGumpAddItem(static_cast<CContainerObj*>(container), item);
    }
    void OpenStockGained(CObj* container, CObj* item) override {
        ContainerGumpAddItem(static_cast<CContainerObj*>(container), item);
    }
    void ContainerItemLeft(CObj* container, CObj* item) override { ContainerGumpItemLeft(container, item); }
    void RedrawSpellbook(CGump* window) override { RedrawSpellbookOf(window); }
    void RefreshSpellbooks() override { RefreshOpenSpellbooks(); }
    void PaperdollsChanged(const CMobile* mobile) override { InvalidatePaperdollsOf(mobile); }
    void RadarChanged() override { CRadarGump::RebuildOpen(); }
    bool MobileLeftWorld(const CMobile* mobile) override {
        // A dying mobile carries the dead mark on its serial; its bars know it by the old one.
        const uint32_t serial = mobile->serial & ~CObjectManager::kDeadMarkBit;
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        if (mobile->IsPlayer() || mobile == player || (player != nullptr && serial == player->serial) ||
            Party::IsMember(serial))
            return true;
        if (!CGumpManager::IsStarted()) return false;
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next())
            if (g->IsStatusGump() && g->ownerSerial == serial) delete g;
        return false;
    }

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

    bool OpenAmountWindow(CObj* pile) override { return OpenAmountGump(pile) != nullptr; }
    void CreateDragWindow() override { CDragGump::Create(); }
    bool DragWindowOpen() override { return CDragGump::Current() != nullptr; }
    void DeleteDragWindow() override { CDragGump::DeleteCurrent(); }

    void CollectShownSerials(std::set<uint32_t>& out) override {
        if (const uint32_t shown = ItemProps::ShownSerial()) out.insert(shown);
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
            const CShopGump* shop = GumpCast<CShopGump>(g);
            if (shop == nullptr) continue;
            for (int32_t row = 0, rows = shop->RowCount(); row < rows; ++row) out.insert(shop->RowSerial(row));
        }
    }
    void PropertiesChanged(uint32_t serial) override {
        if (serial != 0 && serial == ItemProps::ShownSerial()) ItemProps::Relayout(true);
        RedrawAllShops();
    }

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

WorldWindows& ClientWorldWindows() {
    static ClientWindows windows;
    return windows;
}

void InstallClientWorldWindows() { SetWorldWindows(&ClientWorldWindows()); }
