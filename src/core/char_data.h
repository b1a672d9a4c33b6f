// The per-character and shared settings paths, and the character data file
// ("chardata.mul": the speech and emote hues of the five character slots).
//
// Every component of a "Desktop/..." path is made safe: the account, the shard and the
// file name through SafePathComponent, the character through SanitizeFolderName and then
// SafePathComponent, so no name from the user or a server can lead the path out of
// "Desktop" (see word_lists.h).
#pragma once
#include <cstdint>
#include <string>

inline constexpr const char* kCharDataFile = "chardata.mul";
inline constexpr uint16_t kDefaultSlotSpeechHue = 690;
inline constexpr uint16_t kDefaultSlotEmoteHue = 549;

// True when both the shard name and the character name are set.
bool HaveCharacterNames();
// "Desktop/<account>/<shard>/<character folder>/<file>".
std::string CharacterFilePath(const std::string& file);
// "Desktop/common/<file>".
std::string CommonFilePath(const std::string& file);
// The copy a per-character setting is read from and written to: the common copy while the
// server stores the settings, else the character's own; empty without character names.
std::string CharacterCopyPath(const std::string& file);
