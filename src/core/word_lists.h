// The session core's small word lists and the rules built on them: the ignore list
// (players whose speech is dropped), the user's obscene-word list (words masked in
// incoming speech while the filter is on), the speech keyword table (texts the server
// treats as keywords), the built-in words a new character's name may not contain, and the
// turning of a character name into a folder name for the per-character settings files.
//
// The list files are outside input (two of them can arrive from the server): counts are
// capped to the tables, over-long words and names are dropped with a report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct IgnoreEntry {
    static constexpr int32_t kNameField = 30;  // 29 characters and the terminator
    char name[kNameField];
    uint32_t serial;
};

struct SpeechKeyword {
    std::string text;
    uint16_t id;
};

// Everything the lists keep, in one place so a test can empty it.
struct WordListState {
    static constexpr int32_t kMaxIgnoreEntries = 20;
    static constexpr int32_t kMaxObsceneWords = 80;
    static constexpr int32_t kWordField = 30;  // 29 UTF-16 units and the terminator
    // A keyword record's text is at most 65535 bytes by its length field; the table takes at
    // most this many records, so a huge file cannot exhaust memory.
    static constexpr size_t kMaxSpeechKeywords = 65536;

    IgnoreEntry ignore[kMaxIgnoreEntries] = {};
    int32_t ignoreCount = 0;
    char16_t obscene[kMaxObsceneWords][kWordField] = {};
    int32_t obsceneCount = 0;
    std::vector<SpeechKeyword> keywords;
};
WordListState& WordLists();

// The masking characters: a character of an obscene word becomes kMaskCharacters[code % 7].
inline constexpr char kMaskCharacters[] = "!@#$%&*";
// Every unit of "qxbscene.lst" is stored this much higher than its character.
inline constexpr char16_t kObsceneFileShift = 0x0155;

// Adds one entry to the ignore list; false when it is full or the name is longer than 29.
bool AddIgnoreEntry(const char* name, uint32_t serial);
// Adds one word to the obscene-word list; false when it is full, the word is empty or
// longer than 29 units.
bool AddObsceneWord(const char16_t* word);

// Masks every obscene word of the list in `text`, in place (case-blind, also inside longer
// words). Terminates for any list.
void MaskObsceneWords(char16_t* text);
// Widens an 8-bit text (at most 8191 characters are masked), masks it and narrows it back.
void MaskObsceneWordsNarrow(char* text);

bool IsNamePunctuation(int ch);
bool IsInvalidNameChar(int ch);
// Makes a character name usable as a folder name, in place. `name` holds at most 29
// characters and room for one more and the terminator.
void SanitizeFolderName(char* name);
std::string SanitizeFolderName(const std::string& name);

// Turns any name into one component of a path that stays inside its folder: separators,
// the characters no folder name may hold and control characters become "_", the result is
// cut to kMaxPathComponent bytes, and an empty or dot-only name becomes kFallbackComponent.
inline constexpr size_t kMaxPathComponent = 64;
inline constexpr const char* kFallbackComponent = "_unnamed";
std::string SafePathComponent(const std::string& name);

// The reserved-word tables of the name rules (tests show them).
const std::vector<const char*>& ReservedNamePrefixes();
const std::vector<const char*>& ReservedNameWords();  // titles, staff words, obscene words
