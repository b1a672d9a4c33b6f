// What the world objects ask of the windows: the windows that show an object or that it holds,
// the container windows, the views of what the world shows, the texts over objects, the object
// in hand and the house design's tool bar. The world lies below the window layer, so it only
// declares what it needs here, one small port per concern, and names windows by weak handle
// (core/window_handle.h); the window layer installs its answers at start-up
// (windows/world_windows_client.h). Until one is installed the world asks nothing of anyone
// there and runs on by itself.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <set>

#include "core/port_slot.h"
#include "core/window_handle.h"

class CObj;
class CMobile;

// The windows that show an object or that it holds, as the object changes or goes.
class ObjectWindows : public PortSlot<ObjectWindows> {
public:
    virtual ~ObjectWindows() = default;
    // Every top-level window that shows the object (its owner) is deleted: a mobile that turns
    // hidden takes its status bar, paperdoll and the like with it.
    virtual void DeleteGumpsOwnedBy(CObj* /*object*/) {}
    // An object is going: windows that name it as their owner stop pointing at it, and the
    // windows it owns outright (a map's window) close.
    virtual void ObjectGone(CObj* /*object*/) {}
    // The object's window goes (a pile's amount window, a container's or trade's window); a
    // window already closed is left alone.
    virtual void DeleteWindowOf(WindowHandle /*window*/, CObj* /*object*/) {}
    // The trade window's partner is leaving the world: the server is told the trade is off
    // (before the window goes with the partner).
    virtual void TradePartnerLeaving(WindowHandle /*window*/) {}
    // The window comes to the front if it is still open; false when it is not.
    virtual bool RaiseWindowIfLive(WindowHandle /*window*/) { return false; }
    // The mobile left the world: its status bars close, unless it is the player or a party
    // member (their bars stay, showing the last numbers). True when its bars are kept.
    virtual bool MobileLeftWorld(const CMobile* /*mobile*/) { return false; }
};

// The windows of containers: bulletin boards, vendors' stock, spellbooks and the rest.
class ContainerWindows : public PortSlot<ContainerWindows> {
public:
    virtual ~ContainerWindows() = default;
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
    // An item left (or changed in) a vendor's stock container: the vendor's buy lists forget
    // or shorten the ware.
    virtual void VendorStockChanged(CObj* /*stock*/, uint32_t /*serial*/) {}
    // The spellbook window is drawn again (its contents changed); every open spellbook.
    virtual void RedrawSpellbook(WindowHandle /*window*/) {}
    virtual void RefreshSpellbooks() {}
};

// The windows that show what the world holds, told when it changes.
class WorldViews : public PortSlot<WorldViews> {
public:
    virtual ~WorldViews() = default;
    // The mobile's worn items changed: its paperdolls are drawn again.
    virtual void PaperdollsChanged(const CMobile* /*mobile*/) {}
    // The radar's picture changed (the player's light, the facet).
    virtual void RadarChanged() {}
    // The serials the open windows show (the properties display, the shop lists): their
    // property entries are kept.
    virtual void CollectShownSerials(std::set<uint32_t>& /*out*/) {}
    // An object's properties changed: the views showing them are laid out again.
    virtual void PropertiesChanged(uint32_t /*serial*/) {}
};

// The texts over objects and the system message lines.
class WorldTexts : public PortSlot<WorldTexts> {
public:
    virtual ~WorldTexts() = default;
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
};

// The windows of the object in hand.
class HandWindows : public PortSlot<HandWindows> {
public:
    virtual ~HandWindows() = default;
    // The amount window of a pile; false when it could not be made.
    virtual bool OpenAmountWindow(CObj* /*pile*/) { return true; }
    virtual void CreateDragWindow() {}
    virtual bool DragWindowOpen() { return false; }
    virtual void DeleteDragWindow() {}
};

// The house design's tool bar, and the pointer its tools follow.
class HouseBarWindows : public PortSlot<HouseBarWindows> {
public:
    virtual ~HouseBarWindows() = default;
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
