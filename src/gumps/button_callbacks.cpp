#include "gumps/button_callbacks.h"

#include "chat/chat_system.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "gumps/desktop_layout.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_host.h"
#include "login/yes_no_gump.h"
#include "net/speech_senders.h"

namespace ButtonCallbacks {

void CloseAndDeleteGump(CGump* gump) {
    if (!CGump::IsAlive(gump)) return;
    delete gump;
}

void OpenJournal(CGump*) { CGumpManager::OpenGump(nullptr, 7, nullptr, false, false); }

void RequestSkills(CGump*) { GetGumpHost().RequestSkills(); }

void OpenChat(CGump*) {
    // An open chat window comes forward; otherwise the server is asked to open the chat (it
    // answers with the window, or first asks for a chat name).
    if (ChatGump* chat = ChatGump::Instance()) {
        if (chat->minimized) chat->RestoreFromIcon();
        chat->BringToFront(false);
        return;
    }
    ChatSendOpen(u"");
}

void OpenOptions(CGump*) { CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false); }

void SendHelpRequest(CGump*) { ::SendHelpRequest(); }

namespace {
void QuitYes(CGump*) { GetGumpHost().DisconnectAll(); }
}  // namespace

void QuitPrompt(CGump*) {
    DesktopLayout::SaveDesktop();
    auto* box = new CYesNoGump(kQuitPromptText, &QuitYes, &CloseAndDeleteGump);
    CGumpManager::AddGump(box, nullptr, 1);
}

void Minimize(CGump* gump) {
    if (gump != nullptr) gump->Minimize();
}

}  // namespace ButtonCallbacks
