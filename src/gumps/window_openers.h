// What the window base (the gump itself, the gump manager, the frame's gump pass and the mouse)
// asks of the concrete windows built on it: making the windows the manager opens by gump id,
// and the few things only a window's own class knows (a text's speaker and expiry, a status
// bar's group, a shop's bill, the menu bar and its tooltip, a container's item under a point).
// The base lies below the windows, which include it, so it names none of them and asks here;
// the windows' answer (ClientWindowOpeners, gumps/window_openers_client.h) is installed with
// the client's ports. Where only a window's type matters the base asks its kind instead.
//
// While none is installed the base stands alone: nothing of a concrete class opens, no text
// expires or follows anything, and there is no menu bar, tooltip or popup menu.
#pragma once
#include <cstdint>

#include "core/port_slot.h"
#include "graphics/screen_rect.h"

class CGump;
class CMobile;
class CObj;

class WindowOpeners : public PortSlot<WindowOpeners> {
public:
    virtual ~WindowOpeners() = default;

    // Opening (each returns the window made, not yet added, or the open one it found; null
    // when none). The status window of a mobile, opened or brought up (and added).
    virtual CGump* OpenStatusBar(CMobile* /*mobile*/) { return nullptr; }
    // The open paperdoll of a serial, and a new one for a mobile.
    virtual CGump* FindPaperdoll(uint32_t /*serial*/) { return nullptr; }
    virtual CGump* NewPaperdoll(CGump* /*parent*/, CMobile* /*mobile*/) { return nullptr; }
    // A vendor's shop (which adds its bill itself once added).
    virtual CGump* NewShop(CMobile* /*vendor*/) { return nullptr; }
    // The amount window for a pile, its top-left corner at x, y.
    virtual CGump* NewAmountWindow(int32_t /*x*/, int32_t /*y*/, CObj* /*pile*/) { return nullptr; }
    // The one journal window, open or new.
    virtual CGump* OpenJournal() { return nullptr; }
    virtual CGump* NewJournal() { return nullptr; }
    // A radar of gump art `art`; an open radar makes way for one of the other size at its place.
    virtual CGump* NewRadar(int32_t /*art*/) { return nullptr; }
    // A container window of gump art `art` (width and height its art's).
    virtual CGump* NewContainer(int32_t /*x*/, int32_t /*y*/, CGump* /*parent*/, CObj* /*container*/, int32_t /*width*/,
                                int32_t /*height*/, int32_t /*art*/) {
        return nullptr;
    }

    // Focus and going away: what a window commits when the keyboard focus leaves it, and a
    // window's going that message boxes must hear of.
    virtual void CommitFocusLoss(CGump* /*former*/) {}
    virtual void ForgetWindow(CGump* /*gump*/) {}
    // A restored desktop layout's window, added only now, goes behind the ones opened since.
    virtual void PlaceRestoredWindow(CGump* /*gump*/) {}

    // The texts over the world: the speaker of a speech text (null for others), whether a
    // speech text or damage number has had its time, a speech text following its speaker, the
    // damage numbers' step and anchoring, the window a text is anchored to, and whether texts
    // closing now close together (nothing is laid out again); the former setting is returned.
    virtual CObj* SpeakerOf(CGump* /*text*/) { return nullptr; }
    virtual bool TextExpired(CGump* /*text*/, uint32_t /*now*/) { return false; }
    virtual void FollowSpeaker(CGump* /*text*/) {}
    virtual void UpdateDamageNumbers() {}
    virtual void AnchorDamageNumbers() {}
    virtual CGump* TextAnchor(CGump* /*text*/) { return nullptr; }
    virtual bool SetTextsClosingTogether(bool /*together*/) { return false; }

    // Window-kind details: the outermost members of a status bar's snapped group (false when
    // it is alone), a shop's bill, a container window's item under a window point, whether a
    // help text stays open over `gump`, a server dialog answering a close request, and a
    // journal window's view for its scroll thumb (false when `parent` is no journal).
    virtual bool StatusGroupExtremes(CGump* /*bar*/, ScreenRect& /*out*/) { return false; }
    virtual CGump* ShopBill(CGump* /*shop*/) { return nullptr; }
    virtual CObj* ContainerItemAt(CGump* /*container*/, int32_t /*x*/, int32_t /*y*/) { return nullptr; }
    virtual bool HelpTextKeepsOpen(CGump* /*gump*/) { return false; }
    virtual void CloseGenericWithButton(CGump* /*dialog*/, int32_t /*gumpId*/, int32_t /*button*/) {}
    virtual bool JournalViewOf(CGump* /*parent*/, int64_t& /*above*/, int64_t& /*total*/) { return false; }

    // Each tick and each frame: the radar's step, the menu bar kept as the options ask and
    // the one on screen (null without), the tooltip's steps, and the status bars' repaint.
    virtual void TickRadar() {}
    virtual void KeepMenuBar() {}
    virtual CGump* MenuBar() { return nullptr; }
    virtual void KeepTooltip() {}
    virtual void DismissTooltip() {}
    virtual void ResetTooltip() {}
    virtual void RefreshStatusBars() {}
    // A press outside the popup menu closes it.
    virtual void ClosePopupMenuOutside(int32_t /*x*/, int32_t /*y*/) {}
};

// The installed answer (a stand-alone one while none is installed).
inline WindowOpeners& GetWindowOpeners() { return WindowOpeners::Current(); }
