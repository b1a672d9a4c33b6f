// The priority of the calling thread, for the background threads that must never take time
// the main thread wants.
#pragma once

namespace qxp {

// Puts the calling thread at the system's lowest priority: it runs only when nothing else
// wants the processor. False when the system refused (the thread then keeps its priority).
bool LowerThisThreadToIdle();

}  // namespace qxp
