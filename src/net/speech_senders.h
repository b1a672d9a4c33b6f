// What the player says and asks: the speech request 0xAD in its plain and its keyword form,
// sent through the spam budget (CAppCore, speech_budget.h) or at once, the help request 0x9B and
// the party messages of 0xBF sub-command 6.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PacketBuffer;

// Speech types the player's own lines use.
enum SpeechType : uint8_t { kSpeechNormal = 0, kSpeechEmote = 2, kSpeechWhisper = 8, kSpeechYell = 9 };

// Through the spam budget: sent at once while the budget is under the limit, else queued.
void SendSpeech(const char* text, int32_t length, int32_t type);
void SendUnicodeSpeech(const char16_t* text, int32_t length, int32_t type);
// The budget's released lines leave through these two (core/speech_budget.h).
void InstallClientSpeechLineSenders();
// At once, outside the budget (widened first).
void SendSpeechNow(const char* text, int32_t length, int32_t type);
// Builds and sends one 0xAD: the keyword form when keywords match (never for emotes).
void BuildUnicodeSpeech(const char16_t* text, int32_t length, int32_t type);
// Sends the keyword form when the text holds keywords; returns how many (0: nothing sent).
int32_t BuildKeywordSpeech(const char16_t* text, int32_t length, int32_t type);
void SendHelpRequest();

// The message builders behind the senders (tests read them).
// The keyword ids a text matches (lower-cased UTF-8), ascending and without repeats.
std::vector<uint16_t> MatchSpeechKeywords(const std::string& lowerUtf8);
// Whether `word` occurs in `text` between the text's ends, white space or punctuation.
bool MatchWholeWord(std::string_view text, std::string_view word);
void BuildPlainSpeechMessage(PacketBuffer& msg, std::u16string_view text, uint8_t type);
void BuildKeywordSpeechMessage(PacketBuffer& msg, std::u16string_view text, uint8_t type,
                               const std::vector<uint16_t>& ids);

// Party senders (0xBF sub-command 6).
void SendPartyAddMember(uint32_t serial);
void SendPartyRemoveMember(uint32_t serial);
void SendPartyPrivateMessage(const char16_t* text, uint32_t serial);
void SendPartyMessage(const char16_t* text);
void SendPartyLootPermission();
void SendPartyAccept();
void SendPartyDecline();
