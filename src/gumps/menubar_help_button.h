// The menu bar's "< ? >" button, which the context help makes flash; null without a bar. The
// bar sets it (gump_menubar.cpp); it has a header of its own so that the help reaches the
// button without the bar, which opens the help.
#pragma once
#include "gumps/gump.h"

class CTextButtonGump;

extern GumpRef<CTextButtonGump> MenuBarHelpButton;
