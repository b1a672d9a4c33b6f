// The login road and the fighting style as the floors below the application see them. The
// application keeps the values (CApp::Session, app/app.h) and installs its answer with the other
// ports (InstallClientPorts, app/client_ports.h); until then a lower floor sees a fresh process:
// out of the world, no login connection, not closing, no login key, the default fighting style.
//
// A lower floor reads through the view and changes a value only through one of the few
// operations below, each named for what happened there.
#pragma once
#include <cstdint>

#include "core/port_slot.h"

// The client's fighting style: the style (1 the one with the two values; the server's byte is
// kept as it comes, 4 until it sends one) and two values 0..100.
struct FightingStyle {
    int32_t style = 4;
    int32_t first = 0;
    int32_t second = 0;
};

class SessionView : public PortSlot<SessionView> {
public:
    virtual ~SessionView() = default;

    // ---- what the floors below read ----
    // The player is in the world: from the server's login confirmation (or the world screen's
    // switch) to the way out.
    virtual bool InWorld() const { return false; }
    // The world screen is up: the login completion has switched to it (the character's
    // settings and the layout are read), which may come a while after the confirmation. Until
    // the way out.
    virtual bool WorldShown() const { return false; }
    // A login connection record was made and still stands.
    virtual bool LoginConnection() const { return false; }
    // The client is closing: closed sockets are not reported, nothing more is sent.
    virtual bool QuitPending() const { return false; }
    // The key the next account login carries.
    virtual uint8_t NextLoginKey() const { return 0; }
    virtual FightingStyle Fighting() const { return {}; }

    // ---- what they change ----
    // The world screen is up (the screen mode switch), or the way out of the world is taken.
    virtual void SetInWorld(bool /*inWorld*/) {}
    // The login connection is gone (a connect that failed, a fresh main menu); `gameLoginToo`:
    // the game login request sent on it no longer stands either.
    virtual void DropLoginConnection(bool /*gameLoginToo*/) {}
    // Back to the login screens: out of the world, no login connection, no game login.
    virtual void BackToLoginScreens() {}
    // The configuration's next login key.
    virtual void SetNextLoginKey(uint8_t /*key*/) {}
    // The fighting style the player chose in its window.
    virtual void SetFighting(const FightingStyle& /*style*/) {}
};

// The installed view (the fresh process's until the application installs its own).
inline SessionView& CurrentSession() { return SessionView::Current(); }
