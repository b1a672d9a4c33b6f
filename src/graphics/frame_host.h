// What the frame, the display and the mobile drawing ask of the program around them: the
// windows drawn over the world, the game connection, the game area's pointer. Graphics lies
// below all of these, so it only declares what it needs here; the application installs its
// answer at start-up (InstallClientFrameHost, app/client_frame_host.h). While none is
// installed the renderer stands alone: no connection, the world always shown, the back buffer
// presented without windows over it.
#pragma once
#include <cstdint>

#include "graphics/screen_rect.h"

class FrameHost {
public:
    virtual ~FrameHost() = default;

    // The windows are drawn over the composed frame and the result presented.
    virtual void DrawAllGumps(const ScreenRect& rect, int32_t flag);
    // Whether the frame composes the world: on the login screens there is none to compose and
    // the windows are drawn over the cleared back buffer.
    virtual bool WorldShown() { return true; }
    // The back buffer's size or the screen mode changed: the buffer is made again (and, in
    // the client, the game area kept on it).
    virtual void CreateGumpDC();

    // Frames are drawn only while a game connection exists (connected or not).
    virtual bool HaveGameConnection() { return false; }
    // The death fade ended: the server hears the client's death status.
    virtual void SendDeathStatus(int32_t /*value*/) {}

    // The game area's mouse-over mobile, 0 for none.
    virtual uint32_t MouseOverMobileSerial() { return 0; }
    // Whether the serial is in the current game connection's set of semi-visible mobiles.
    virtual bool InConnectionSerialSet(uint32_t /*serial*/) { return false; }

    // The tile the placement preview follows: the one under the pointer while it is over the
    // game area and the house tool shows a piece. False leaves the preview where it was.
    virtual bool PreviewTileUnderMouse(int32_t& /*tx*/, int32_t& /*ty*/) { return false; }
};

// The installed host (a stand-alone answer while none is installed). The caller keeps the
// object alive while it is installed; null uninstalls.
void SetFrameHost(FrameHost* host);
FrameHost& GetFrameHost();
