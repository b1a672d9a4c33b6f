/*
 * Holds the one target-cursor state of the program; Begin, Cancel and Finish change the active
 * flag and tell the installed host in the same call, so flag and cursor look stay in step, while
 * Reset drops the whole state without telling the host.
 */
#include "world/targeting.h"

#include "world/multi_preview.h"

namespace {

struct State {
    bool active = false;
    TargetRequest request;
    TargetCallback receiver = nullptr;
    LastTargetRecord lastTarget;
    int32_t criminalCheckMode = 0;
};

State g_state;

}  // namespace

namespace Targeting {

bool Active() { return g_state.active; }

void Begin() {
    g_state.active = true;
    TargetingHost::Current().ShowTargetCursor(true);
}

void Cancel() {
    g_state.active = false;
    TargetingHost::Current().ShowTargetCursor(false);
    // There may be no preview at all. When there is one, a true answer from Clear leaves it
    // standing, and only a false one deletes it.
    if (CMultiPreview* preview = CMultiPreview::Instance()) {
        if (!preview->Clear()) CMultiPreview::DeleteAll();
    }
}

void Finish() {
    g_state.active = false;
    g_state.criminalCheckMode = 0;
    TargetingHost::Current().ShowTargetCursor(false);
}

bool Pick(CDrawItem* picked) {
    // Copied first: the receiver may set another one or clear itself.
    TargetCallback receiver = g_state.receiver;
    // The active flag is not touched here, so taking the cursor down remains a separate call to
    // Finish or Cancel.
    if (!receiver) return false;
    receiver(picked);
    return true;
}

TargetCallback Receiver() { return g_state.receiver; }
void SetReceiver(TargetCallback receiver) { g_state.receiver = receiver; }

TargetRequest& Request() { return g_state.request; }
LastTargetRecord& LastTarget() { return g_state.lastTarget; }
int32_t CriminalCheckMode() { return g_state.criminalCheckMode; }
void SetCriminalCheckMode(int32_t mode) { g_state.criminalCheckMode = mode; }

void Reset() { g_state = State{}; }

}  // namespace Targeting
