// FIXME: stand-ins for the services of subsystems that are not in the tree yet (the
// journal and speech senders, sound and music, the renderer, the gump layer, the world
// model, the network builders). Each function has the least body the session core needs;
// the issue that builds the real service replaces the call here with the real one and
// removes the stand-in. Every stand-in notes its call in a log so tests can watch the
// side effects of the configuration and option code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace PendingServices {

// The calls made since the last Reset, as "Name(arguments)" (at most 1000 kept).
const std::vector<std::string>& Calls();
bool WasCalled(const std::string& prefix);
void NoteCall(const std::string& call);
void Reset();

// ---- speech, chat and messaging ----
// `TextManager::SystemMessage`: a system line in the journal.
void SystemMessage(const char* text, int32_t hue, int32_t font);
// `SendSpeech` / `SendUnicodeSpeech`: the budgeted senders. The stand-in follows the send
// path the senders own: under the limit it "sends" (logs) and adds the cost, else it shows
// the delay and queues the line.
void SendSpeech(const char* text, int32_t value1, int32_t value2);
void SendUnicodeSpeech(const char16_t* text, int32_t value1, int32_t value2);
// The journal file name (`JournalSaveFile`).
void SetJournalSaveFile(const char* name);

// ---- audio ----
void SoundSetEnabled(int32_t on);   // SoundManager::SetEnabled
void MusicSetEnabled(int32_t on);   // MusicManager::SetEnabled
void SoundSetVolume(int32_t volume);
void MusicSetVolume(int32_t volume);

// ---- graphics ----
void SetFullScreen(int32_t on);     // screen-mode switch
bool IsFullScreen();
// GraphicManager::SetResolution, then the game-area edges, the gump drawing context and
// the player's screen position follow.
void ApplyGameWindowSize(int32_t width, int32_t height);
void ResetPixelFormat555();         // the 555 constants before `use565` is applied
void TransparencyCircleSetRadius(int32_t radius);
void TransparencyCircleSetCentre(int32_t x, int32_t y);
void SetNotorietyHue(int32_t level, int32_t hue);  // NotorietyHueTable, levels 1..6
// `ParseColour`: a "#" and six hexadecimal digits, or a decimal number, as a 15-bit colour.
int32_t ParseColour(const char* text);

// ---- gump layer ----
void PopupHelpEnabledChanged();           // the popup-help state flags
void SetPopupHelpSticky(int32_t on);
void SetPopupHelpPersistent(int32_t on);
void SetPopupHelpTextColour(int32_t colour);
void SetPopupHelpDelay(int32_t ms);
void SetPopupHelpFont(int32_t font);
void SetToolTipFont(int32_t font);
void LoadMacros();                        // CApp::LoadMacros
void FreeMacros();

// ---- windows and world ----
void ItemPropsSetMode(int32_t mode);      // ItemProps::SetMode
void LoadSkillGroups();
void MultiCacheTrim(int32_t size);        // CMultiCache::Trim
void SetColorOutOfRange(int32_t on);      // the update range's out-of-range colouring
int32_t RandomInt(int32_t n);             // the shared generator, 0..n-1

// ---- network senders (bodies in net_builders_pending.cpp) ----
// `SendConfigFile`: builds the settings-file message {kind, bytes} and sends it; false
// when the server does not store the settings.
bool SendConfigFile(uint8_t kind, uint16_t compressedLength, const uint8_t* compressed);
// What the stand-in would have sent, in order (emptied by Reset).
struct SentConfigFile {
    uint8_t kind;
    std::vector<uint8_t> bytes;
};
std::vector<SentConfigFile>& SentConfigFiles();

}  // namespace PendingServices
