// LanguageSection: one small IFF file of numbered strings in one language, optionally with
// colours, fonts, positions, frame times and key lists. Gump texts ("gt_" sections), chat
// texts and the intro video's frame-timed texts come from sections.
//
// File: FORM "DATA" { FORM "LANG" { CHUNK "INFO", then TEXT, COLR, FONT, POSN, TIME and
// TKEY chunks in any order } }; numbers little-endian.
//   INFO: language code (text), i32 character size (1 or 2), i32 kept, section name (text),
//         i32 kept, i32 string count (at least 1)
//   TEXT: count zero-terminated strings of 8-bit characters or 16-bit code units
//   COLR: per string i32 r, g, b      FONT: per string i32 font
//   POSN: per string i32 x, y         TIME: per string i32 first, last frame time
//   TKEY: per entry i32 string index, i32 key count (at most 1000), key count i32 keys
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/wide_string.h"

class Iff;

class LanguageSection {
public:
    static constexpr int32_t kMaxKeysPerEntry = 1000;
    static constexpr size_t kMaxInfoText = 256;  // INFO code and name are cut to this

    LanguageSection();
    ~LanguageSection();
    LanguageSection(const LanguageSection&) = delete;
    LanguageSection& operator=(const LanguageSection&) = delete;

    // Loads the section from the first candidate file that exists: file.code and
    // "language\" file.code, then (unless onlyThisCode) the same with the user language
    // and with the default language. False when none loads.
    bool load(const char* file, const char* code, bool onlyThisCode);
    // Parses a file image already in memory; `fileName` names it in reports and `baseName`
    // is kept as the section's file base name. Malformed structure is fatal.
    bool loadFromImage(const uint8_t* data, size_t size, const char* fileName, const char* baseName);

    int32_t getStringCount() const { return stringCount_; }
    // The string of a number (through the key lists when the section has them), or null.
    CWideString* getStr(int32_t number, bool quiet);
    // The first string whose frame time range holds `time`; index gets its number or -1.
    CWideString* getStrForFrame(int32_t time, int32_t& index);

    bool isLoaded() const { return loaded_; }
    const std::string& getFileName() const { return fileName_; }
    const std::string& getCode() const { return code_; }
    const std::string& getName() const { return name_; }
    int32_t getCharSize() const { return charSize_; }
    int32_t getInfoValue1() const { return infoValue1_; }
    int32_t getInfoValue2() const { return infoValue2_; }

    // Per-string extras; each is empty when its chunk was absent.
    bool hasColors() const { return !colors_.empty(); }
    uint32_t getColor(int32_t number) const;  // r << 16 | g << 8 | b, 0 when absent
    bool hasFonts() const { return !fonts_.empty(); }
    int32_t getFont(int32_t number) const;  // 0 when absent
    bool hasPositions() const { return !xs_.empty(); }
    int32_t getX(int32_t number) const;
    int32_t getY(int32_t number) const;
    bool hasFrameTimes() const { return !firstTimes_.empty(); }
    bool hasKeys() const { return !keyIndex_.empty(); }

    LanguageSection* next = nullptr;  // link of the manager's list of loaded sections

private:
    void readInfo(Iff& iff);
    void readText(Iff& iff);
    // One (or, with `second`, two) i32 values per string.
    void readInts(Iff& iff, uint32_t tag, std::vector<int32_t>& first, std::vector<int32_t>* second);
    void readColors(Iff& iff);
    void readKeys(Iff& iff);
    void clear();

    bool loaded_ = false;
    std::string fileName_;
    std::string code_;
    std::string name_;
    int32_t charSize_ = 0;
    int32_t infoValue1_ = 0;
    int32_t infoValue2_ = 0;
    int32_t stringCount_ = 0;
    std::vector<std::unique_ptr<CWideString>> strings_;
    std::vector<int32_t> firstTimes_, lastTimes_;
    std::vector<int32_t> xs_, ys_;
    std::vector<uint32_t> colors_;
    std::vector<int32_t> fonts_;
    // Key lists: entry i names string keyIndex_[i] by each of keys_[i].
    std::vector<int32_t> keyIndex_;
    std::vector<std::vector<int32_t>> keys_;
};
