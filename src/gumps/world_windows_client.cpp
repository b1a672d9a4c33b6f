/*
 * Lets the world close the windows of an object that goes and tell shops of changed stock, doing
 * nothing until the gump manager has started.
 */
#include "gumps/world_windows_client.h"

#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/shop_gump.h"
#include "world/world_windows.h"

namespace {

class ClientWindows final : public WorldWindows {
public:
    void DeleteGumpsOwnedBy(CObj* object) override {
        // Without the null test, a null object would match each window that has no owner and
        // delete them all.
        if (object == nullptr || !CGumpManager::IsStarted()) return;
        // The walk steps past each deleted window, so every match goes in one pass.
        GumpWalk walk(CGumpManager::GetFrontGump());
        while (CGump* g = walk.Next())
            if (g->owner == object) delete g;
    }
    void VendorStockChanged(CObj* stock, uint32_t serial) override {
        if (CGumpManager::IsStarted()) NotifyShopGumps(stock, serial);
    }
};

}  // namespace

WorldWindows& ClientWorldWindows() {
    static ClientWindows windows;
    return windows;
}

void InstallClientWorldWindows() { SetWorldWindows(&ClientWorldWindows()); }
