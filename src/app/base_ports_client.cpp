#include "app/base_ports_client.h"

#include "chat/text_manager.h"
#include "core/settings_files.h"
#include "core/speech_budget.h"
#include "core/system_messages.h"
#include "net/speech_senders.h"
#include "windows/skill_table.h"

namespace {

void JournalMessage(uint16_t hue, uint16_t font, const char* text) { TextManager::SystemMessage(hue, font, text); }

void JournalMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text, const char* language) {
    TextManager::SystemMessageUnicode(hue, font, text, language);
}

void ReloadSkillGroups() { LoadSkillGroups(); }

}  // namespace

void InstallClientBasePorts() {
    InstallSystemMessageSink({&JournalMessage, &JournalMessageUnicode});
    InstallSpeechLineSenders({&SendSpeech, &SendUnicodeSpeech});
    CServerConfigFiles::SetSkillGroupsLoader(&ReloadSkillGroups);
}
