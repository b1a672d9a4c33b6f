// Quitting from inside the world: the internet-game-room sessions are stopped; with
// server-stored settings on and a connection, the settings are uploaded and the logout
// request waits for the server's answer before the window goes; otherwise the window goes
// at once.
#pragma once

void QuitWithSettingsUpload();
