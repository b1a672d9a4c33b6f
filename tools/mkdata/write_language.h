// The localized text files: "language\langcode.iff" (the known language codes), the
// language sections ("language\<section>.<code>") and the cliloc files ("cliloc.<code>").
// The texts come from the tables in language_tables.cpp; tests build their own files
// through the same builders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/mkdata_writers.h"

namespace mkdata {

// Writes nested FORM / CHUNK blocks: sizes and tags big-endian, an odd chunk padded.
class IffWriter {
public:
    void beginForm(const char* type);  // four characters
    void endForm();
    void beginChunk(const char* tag);  // four characters
    void endChunk();
    void putString(const std::string& text);         // 8-bit text and its terminator
    void putWideString(const std::u16string& text);  // UTF-16LE and its terminator
    void putI32(int32_t value);                      // little-endian
    void putBytes(const std::vector<uint8_t>& bytes);
    const std::vector<uint8_t>& bytes() const { return out_; }

private:
    struct Open {
        size_t start;
        bool form;
    };
    void putTag(const char* tag);
    std::vector<uint8_t> out_;
    std::vector<Open> open_;
};

struct LanguageCodeRow {
    std::string code;
    int32_t id;
    std::string name;
    std::string country;
};

struct LanguageSectionData {
    std::string code = "enu";
    std::string name;      // the section name in INFO (also its file base name)
    int32_t charSize = 2;  // 1: 8-bit strings, 2: UTF-16
    int32_t infoValue1 = 0;
    int32_t infoValue2 = 0;
    std::vector<std::u16string> strings;
    // Optional per-string extras; a chunk is written only when its table is not empty.
    std::vector<int32_t> colors;  // r, g, b per string
    std::vector<int32_t> fonts;
    std::vector<int32_t> positions;   // x, y per string
    std::vector<int32_t> frameTimes;  // first, last per string
    struct Keys {
        int32_t stringIndex;
        std::vector<int32_t> keys;
    };
    std::vector<Keys> keys;
};

struct ClilocRow {
    int32_t number;
    std::string utf8;
};

std::vector<uint8_t> BuildLanguageCodes(const std::vector<LanguageCodeRow>& rows);
std::vector<uint8_t> BuildLanguageSection(const LanguageSectionData& section);
std::vector<uint8_t> BuildCliloc(const std::vector<ClilocRow>& rows);

// The tables the install is written from (language_tables.cpp).
const std::vector<LanguageCodeRow>& LanguageCodeTable();
const std::vector<LanguageSectionData>& LanguageSectionTable();
const std::vector<ClilocRow>& EnglishClilocTable();
// The texts of the test shard's speech (speech_clilocs.cpp).
constexpr int32_t kGreetingCliloc = 1070001;  // two arguments: a name and a place
constexpr int32_t kWarningCliloc = 1070002;   // one argument: a name
void AddSpeechClilocs(std::vector<ClilocRow>& rows);
// The texts of item properties and spells (property_clilocs.cpp).
constexpr int32_t kPropertyNameCliloc = 1070101;        // one argument: the name
constexpr int32_t kPropertyWeightCliloc = 1070102;      // one argument: stones
constexpr int32_t kPropertyDurabilityCliloc = 1070103;  // two arguments: now and most
void AddPropertyClilocs(std::vector<ClilocRow>& rows);

// WriteLanguage (mkdata_writers.h) writes "language/langcode.iff", every section of the
// table as "language/<name>.<code>" and "cliloc.enu" under the install folder.

}  // namespace mkdata
