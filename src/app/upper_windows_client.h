// The client's answer to what the window layer's base asks of the windows built on it
// (gumps/upper_windows.h).
#pragma once

class UpperWindows;

UpperWindows& ClientUpperWindows();
// Installs ClientUpperWindows (start-up, through InstallClientPorts; every test starts
// with it).
void InstallClientUpperWindows();
