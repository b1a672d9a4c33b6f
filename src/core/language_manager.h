// LanguageManager decides the user's language and serves localized texts: the known
// language codes from "langcode.iff", the user language (configuration, then the system
// locale, then the built-in default "enu"), the cliloc texts of English and of the user
// language, and the language sections, a fixed set preloaded and others on request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/wide_string.h"

class LanguageSection;

// One entry of the list of known language codes.
struct LanguageCode {
    char code[4] = {};  // three lower-case letters and 0
    int32_t id = 0;
    std::string name;
    std::string country;
    LanguageCode* next = nullptr;
};

class LanguageManager {
public:
    static constexpr int32_t kDefaultLanguageId = 101;
    static constexpr int32_t kMaxCodeChunk = 1024;  // larger CODE chunks are skipped
    static constexpr int32_t kPreloadedTextCount = 52;
    static constexpr int32_t kPreloadedTextUnits = 80;  // 79 code units and the terminator
    static constexpr int32_t kFirstPreloadedCliloc = 1044060;

    static void startup();
    static void shutdown();
    static bool isStarted();

    static bool loadLanguageCodes();
    static void setLanguageDefaults();
    static void preLoad();

    // The three-letter user language code (the same buffer every time).
    static const char* getUserLanguageCodeString();
    // The code of the current list entry, or null when the user code is not listed.
    static const char* getLanguageCode();
    // With a code: the id of its list entry (case-blind), else the default id; with null:
    // the current entry's id (0 when none).
    static uint8_t getLanguageId(const char* code = nullptr);
    static const char* getLanguageName();
    static const char* getDefaultFileExtension();
    // The default entry's code, or null before startup (no report).
    static const char* getDefaultCodeOrNull();

    static LanguageSection* loadSection(const char* file, const char* code, const char* name, bool forceReload,
                                        bool mustExist, bool onlyThisCode);

    // Reads one cliloc file into the table; its texts replace those already there.
    static void Preload(const char* fileName);
    // The text of a cliloc number; a missing number gives the empty text when quiet is 1,
    // else "Error (MegaCliloc) : StringId Not Found : " and the number.
    static CWideString GetClilocString(int32_t number, int32_t unused = 0, int32_t quiet = 0);
    // Replaces the template in `target` by the template with its tokens filled from the
    // tab-separated arguments; null or empty arguments leave it unchanged.
    static void FormatCliloc(CWideString& target, const char16_t* arguments, int32_t number);
    // One of the 52 texts filled at preload from cliloc 1044060 onwards; empty text outside.
    static const char16_t* getPreloadedText(int32_t index);
    // The cliloc table (kept from one startup to the next).
    static MegaCliloc& clilocTable();

    // Reads a whole file through the file manager's search paths; false when missing/empty.
    static bool loadFile(const char* name, std::vector<uint8_t>& out);
};
