// What the world objects ask of the windows drawn over them (and of the texts, the object in
// hand and the pointer those windows show). The world lies below the window layer, so it only
// declares what it needs here; the window layer installs its answer at start-up
// (InstallClientWorldWindows, gumps/world_windows_client.h). Until one is installed the world
// asks nothing of anyone and runs on by itself.
#pragma once
#include <cstdint>
#include <set>

class CObj;
class CGump;
class CMobile;

class WorldWindows {
public:
    virtual ~WorldWindows() = default;

    // Every top-level window that shows the object (its owner) is deleted: a mobile that turns
    // hidden takes its status bar, paperdoll and the like with it.
    virtual void DeleteGumpsOwnedBy(CObj* /*object*/) {}
    // An object is going: windows that name it as their owner stop pointing at it.
    virtual void ObjectGone(CObj* /*object*/) {}
    // An item left (or changed in) a vendor's stock container: the vendor's buy lists forget
    // or shorten the ware.
    virtual void VendorStockChanged(CObj* /*stock*/, uint32_t /*serial*/) {}

    // ---- the windows an object holds ----
    // The object's window goes (a pile's amount window, a container's or trade's window).
    virtual void DeleteWindowOf(CGump* /*window*/, CObj* /*object*/) {}
    // The window goes if it is still a live window (a map object's map window).
    virtual void DeleteWindowIfLive(CGump* /*window*/) {}
    // The trade window's partner is leaving the world: the server is told the trade is off
    // (before the window goes with the partner).
    virtual void TradePartnerLeaving(CGump* /*window*/) {}
    // The window comes to the front if it is still a live window; false when it is not.
    virtual bool RaiseWindowIfLive(CGump* /*window*/) { return false; }
    // The board windows let go of a message or board: it is gone (destroyed) or only left its
    // board.
    virtual void BoardObjectLeaving(CObj* /*object*/, bool /*gone*/) {}
    // An item came into an open container (a board asks for its subject line, any other
    // container's window shows it).
    virtual void OpenContainerGained(CObj* /*container*/, CObj* /*item*/) {}
    // An item came into a vendor's stock container whose window is open.
    virtual void OpenStockGained(CObj* /*container*/, CObj* /*item*/) {}
    // The container's window repaints where the item lay.
    virtual void ContainerItemLeft(CObj* /*container*/, CObj* /*item*/) {}
    // The spellbook window is drawn again (its contents changed); every open spellbook.
    virtual void RedrawSpellbook(CGump* /*window*/) {}
    virtual void RefreshSpellbooks() {}
    // The mobile's worn items changed: its paperdolls are drawn again.
    virtual void PaperdollsChanged(const CMobile* /*mobile*/) {}
    // The mobile left the world: its status bars close, unless it is the player or a party
    // member (their bars stay, showing the last numbers). True when its bars are kept.
    virtual bool MobileLeftWorld(const CMobile* /*mobile*/) { return false; }
    // The radar's picture changed (the player's light, the facet).
    virtual void RadarChanged() {}

    // ---- texts over objects ----
    virtual void DeleteOverheadTexts(CObj* /*object*/) {}
    // The object moved on the screen (a mobile took a step): its texts follow it and stack
    // again.
    virtual void OverheadTextsFollow(CObj* /*object*/) {}
    virtual void KeepOverheadTexts(const CObj* /*object*/) {}
    virtual void RestoreOverheadTexts(CObj* /*object*/) {}
    // A UTF-16 text over the object, the language code may be null.
    virtual void ShowOverheadText(CObj* /*object*/, const char16_t* /*text*/, uint16_t /*hue*/, uint16_t /*font*/,
                                  const char* /*languageCode*/) {}
    // A line in the system message list.
    virtual void SystemMessage(uint16_t /*hue*/, uint16_t /*font*/, const char* /*text*/) {}

    // ---- the object in hand ----
    // The amount window of a pile; false when it could not be made.
    virtual bool OpenAmountWindow(CObj* /*pile*/) { return true; }
    virtual void CreateDragWindow() {}
    virtual bool DragWindowOpen() { return false; }
    virtual void DeleteDragWindow() {}

    // ---- item properties ----
    // The serials the open windows show (the properties display, the shop lists): their
    // property entries are kept.
    virtual void CollectShownSerials(std::set<uint32_t>& /*out*/) {}
    // An object's properties changed: the views showing them are laid out again.
    virtual void PropertiesChanged(uint32_t /*serial*/) {}

    // ---- the house design tool bar ----
    virtual bool HouseBarOpen() { return false; }
    virtual void OpenHouseBar(int32_t /*x*/, int32_t /*y*/) {}
    // Closes the bar without ending the design.
    virtual void CloseHouseBarQuietly() {}
    virtual void DeleteHouseBar() {}
    virtual void RebuildHouseBar() {}
    virtual void SelectHouseBarPiece(int32_t /*graphic*/, int32_t /*category*/, int32_t /*group*/, int32_t /*page*/,
                                     bool /*alternate*/) {}
    // The pointer in window pixels, and the world tile under a game-area pixel (-1 for none).
    virtual void MousePosition(int32_t& x, int32_t& y) { x = y = 0; }
    virtual void WorldTileAt(int32_t /*px*/, int32_t /*py*/, int32_t& x, int32_t& y) { x = y = -1; }
};

// The installed windows (a do-nothing answer while none is installed). The caller keeps the
// object alive while it is installed; null uninstalls.
void SetWorldWindows(WorldWindows* windows);
bool WorldWindowsInstalled();
WorldWindows& GetWorldWindows();
