// SDL key codes to the client's virtual-key codes and scan codes. The numbers are SDL's
// key code (layout dependent) and scan code (position on the board); the header stays free of
// SDL so the table can be tested and used without SDL's headers leaking out.
#pragma once
#include <cstdint>

#include "platform/events_translate.h"

namespace qxp::sdl {

// Num Lock decides what the keypad's digit keys are, as on a PC: digits when on, cursor keys
// when off. A key with no code gives vk 0.
KeyMapping MapKey(int32_t sdlKeycode, int32_t sdlScancode, bool numLock);

}  // namespace qxp::sdl
