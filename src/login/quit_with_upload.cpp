#include "login/quit_with_upload.h"

#include "login/igr_sessions.h"
#include "platform/window.h"

void QuitWithSettingsUpload() {
    StopAllIGRSessions();
    // FIXME: with server-stored settings on and a connection, upload them and send the
    // logout request first (the server's answer then closes the window), once the session
    // core and the network layer are in.
    qxp::DestroyWindow();
}
