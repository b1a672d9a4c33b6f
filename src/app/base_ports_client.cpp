/*
 * Connects the lower layers' hooks to the client in a single call. Small adapters give
 * TextManager's journal functions and LoadSkillGroups the signatures those hooks expect, and the
 * remaining ports are installed through their own functions.
 */
#include "app/base_ports_client.h"

#include "app/app.h"
#include "app/upper_windows_client.h"
#include "gumps/text_manager.h"
#include "core/settings_files.h"
#include "core/speech_budget.h"
#include "core/system_messages.h"
#include "net/speech_senders.h"
#include "gumps/skill_table.h"
#include "world/world_ports.h"

namespace {

void JournalMessage(uint16_t hue, uint16_t font, const char* text) { TextManager::SystemMessage(hue, font, text); }

void JournalMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text, const char* language) {
    TextManager::SystemMessageUnicode(hue, font, text, language);
}

void ReloadSkillGroups() { LoadSkillGroups(); }

}  // namespace

void InstallClientBasePorts() {
    InstallClientAppPort();
    InstallClientTargetingHost();
    // The pair is positional: the plain text handler comes first, the Unicode one second.
    InstallSystemMessageSink({&JournalMessage, &JournalMessageUnicode});
    InstallSpeechLineSenders({&SendSpeech, &SendUnicodeSpeech});
    CServerConfigFiles::SetSkillGroupsLoader(&ReloadSkillGroups);
    InstallClientUpperWindows();
    InstallWorldPorts();
}
