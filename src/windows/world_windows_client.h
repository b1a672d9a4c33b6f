// The window layer's answers to what the world asks of it (world/world_windows.h), one per
// concern.
#pragma once
#include "world/world_windows.h"

ObjectWindows& ClientObjectWindows();
ContainerWindows& ClientContainerWindows();
WorldViews& ClientWorldViews();
WorldTexts& ClientWorldTexts();
HandWindows& ClientHandWindows();
HouseBarWindows& ClientHouseBarWindows();

// Installs every one of them (tests that want the real windows; the program installs them one
// by one through the port map), and puts the do-nothing answers back.
void InstallClientWorldWindows();
void UninstallWorldWindows();
