// What the windows ask of the program around them: whether it is closing, the cursor options,
// the object the pointer rests on in the game area, the chat input line, the item properties
// display, the menu bar's requests and the quit. The windows lie below the application, so
// they only declare what they need here; the application installs its answer at start-up
// (InstallClientGumpHost, app/client_gump_host.h). While none is installed the windows stand
// alone: nothing is closing, no object is under the pointer and the requests go nowhere.
#pragma once
#include <cstdint>

#include "core/port_slot.h"

class CObj;

class GumpHost : public PortSlot<GumpHost> {
public:
    virtual ~GumpHost() = default;

    // The application is closing (the main window went, or a quit is under way): windows
    // commit nothing and the cursor is no longer drawn.
    virtual bool ApplicationClosing() { return false; }
    // `Mouse`: the cursor is drawn between frames by the mouse timer.
    virtual bool MouseOption() { return false; }
    // `CombatHueColor`: the war cursors' tint (15 bits).
    virtual uint16_t CombatHueColor() { return 0; }
    // The item or mobile drawn under a window point in the game area, or null.
    virtual CObj* HelpCandidateAt(int32_t /*x*/, int32_t /*y*/) { return nullptr; }
    // The chat input line is drawn again, when there is one.
    virtual void RedrawInputLine() {}
    // The pointer left every object: the item properties display hides.
    virtual void ItemPropsHide() {}
    // The menu bar's requests: the player's own paperdoll, the player's backpack and the
    // skill list (the skill window opens when it arrives).
    virtual void RequestOwnPaperdoll() {}
    virtual void OpenBackpack() {}
    virtual void RequestSkills() {}
    // The quit was confirmed: every connection ends and the login menu comes back.
    virtual void DisconnectAll() {}
};

// The installed host (a stand-alone answer while none is installed).
inline GumpHost& GetGumpHost() { return GumpHost::Current(); }
