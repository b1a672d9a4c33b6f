// The frame's host in the running client: the gump layer draws over the frame, the main game
// connection carries the death status, the game area tells the mobile under the pointer.
#pragma once

class FrameHost;

FrameHost& ClientFrameHost();
void InstallClientFrameHost();
void UninstallClientFrameHost();
