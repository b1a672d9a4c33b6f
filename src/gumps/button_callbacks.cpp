/*
 * Adapts window operations to plain functions of one window argument: closing and minimizing act
 * on that argument, the rest ignore it and pass the request on to other modules.
 */
#include "gumps/button_callbacks.h"

#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_host.h"
#include "gumps/yes_no_gump.h"
#include "net/speech_senders.h"
#include "gumps/upper_windows.h"

namespace ButtonCallbacks {

void CloseAndDeleteGump(CGump* gump) {
    if (!CGump::IsAlive(gump)) return;
    delete gump;
}

void OpenJournal(CGump*) { CGumpManager::OpenGump(nullptr, 7, nullptr, false, false); }

void RequestSkills(CGump*) { GetGumpHost().RequestSkills(); }

void OpenChat(CGump*) { ChatWindows::Current().OpenChat(); }

void OpenOptions(CGump*) { CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false); }

// The leading :: picks the global sender; without it the name would mean this function.
void SendHelpRequest(CGump*) { ::SendHelpRequest(); }

namespace {
void QuitYes(CGump*) { GetGumpHost().DisconnectAll(); }
}  // namespace

void QuitPrompt(CGump*) {
    // Saved before the prompt opens, so the desktop is stored whatever the answer.
    SessionWindows::Current().SaveDesktop();
    auto* box = new CYesNoGump(kQuitPromptText, &QuitYes, &CloseAndDeleteGump);
    CGumpManager::AddGump(box, nullptr, 1);
}

void Minimize(CGump* gump) {
    if (gump != nullptr) gump->Minimize();
}

}  // namespace ButtonCallbacks
