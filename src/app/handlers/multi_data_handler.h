// The multi data update (0x92): a privileged editing client stores the multi a server sends
// into the install's multi data files; every other client reads the message and changes
// nothing.
#pragma once
#include <cstdint>

void HandleMultiDataUpdate(const uint8_t* msg);
void RegisterMultiDataHandler();
