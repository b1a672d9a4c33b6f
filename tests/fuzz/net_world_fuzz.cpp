// The receive path of the game connection into the client's message handlers (see
// net_world_input.h for the world it runs over and what one input is).
#include "net_world_input.h"

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    networld::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    networld::RunInput(data, size);
    return 0;
}
