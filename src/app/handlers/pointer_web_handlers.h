// Two small window-opening messages: the pointer 0xBA (the arrow that points the player toward
// a world place) and the web page 0xA5 (an address for the desktop's browser).
#pragma once
#include <cstdint>

#include "gumps/pointer_gump.h"
#include "net/pointer_web_messages.h"

// `HandlePointer`: 0xBA.
void HandlePointer(const uint8_t* msg);
// `HandleOpenWebPage`: 0xA5. Only http and https addresses open, as one argument to the
// desktop's opener; nothing goes through a shell.
void HandleOpenWebPage(const uint8_t* msg);
