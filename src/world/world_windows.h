// What the world objects ask of the windows drawn over them. The world lies below the window
// layer, so it only declares what it needs here; the window layer installs its answer at
// start-up (InstallClientWorldWindows, gumps/world_windows_client.h). Until one is installed
// the world asks nothing of anyone: the world's own tests run without windows.
#pragma once
#include <cstdint>

class CObj;

class WorldWindows {
public:
    virtual ~WorldWindows() = default;

    // Every top-level window that shows the object (its owner) is deleted: a mobile that turns
    // hidden takes its status bar, paperdoll and the like with it.
    virtual void DeleteGumpsOwnedBy(CObj* /*object*/) {}
    // An item left (or changed in) a vendor's stock container: the vendor's buy lists forget
    // or shorten the ware.
    virtual void VendorStockChanged(CObj* /*stock*/, uint32_t /*serial*/) {}
};

// The installed windows (a do-nothing answer while none is installed). The caller keeps the
// object alive while it is installed; null uninstalls.
void SetWorldWindows(WorldWindows* windows);
WorldWindows& GetWorldWindows();
