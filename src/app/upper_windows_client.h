// The client's answers to what the window layer's base asks of the windows built on it
// (gumps/upper_windows.h), one per concern; the port map installs each of them.
#pragma once
#include "gumps/upper_windows.h"

SessionWindows& ClientSessionWindows();
ChatWindows& ClientChatWindows();
GMToolWindows& ClientGMToolWindows();
OptionsWindows& ClientOptionsWindows();
PlayWindows& ClientPlayWindows();
FocusLossEdits& ClientFocusLossEdits();
ItemPropertiesDisplay& ClientItemPropertiesDisplay();
