/*
 * Reads one language section from an IFF image and answers lookups of its strings, colors, fonts,
 * positions and display times. Loading picks a file by language code, takes the header first, and
 * then fills tables that have one slot per string, so one index serves them all. Chunks other than
 * the header are optional and may come in any order. An empty table means that its chunk was
 * absent, and the lookups rely on this. The section owns its strings and hands out plain pointers
 * that end with the next load or with the section.
 */
#include "core/language_section.h"

#include <cstring>
#include <vector>

#include "core/iff.h"
#include "core/language_manager.h"
#include "core/qx_report.h"

namespace {

constexpr IffTag kData = MakeIffTag("DATA");
constexpr IffTag kLang = MakeIffTag("LANG");
constexpr IffTag kInfo = MakeIffTag("INFO");
constexpr IffTag kText = MakeIffTag("TEXT");
constexpr IffTag kColr = MakeIffTag("COLR");
constexpr IffTag kFont = MakeIffTag("FONT");
constexpr IffTag kPosn = MakeIffTag("POSN");
constexpr IffTag kTime = MakeIffTag("TIME");
constexpr IffTag kTkey = MakeIffTag("TKEY");

// Source path named in the lookup errors, as the rest of the log names it.
constexpr const char* kSourcePath = "cshared/src/shared/base/LanguageSection";

}  // namespace

LanguageSection::LanguageSection() = default;
LanguageSection::~LanguageSection() = default;

// Empties the tables as well as the header values, because leftover keys or times from an earlier
// load would change how getStr and getStrForFrame answer.
void LanguageSection::clear() {
    loaded_ = false;
    fileName_.clear();
    code_.clear();
    name_.clear();
    charSize_ = infoValue1_ = infoValue2_ = stringCount_ = 0;
    strings_.clear();
    firstTimes_.clear();
    lastTimes_.clear();
    xs_.clear();
    ys_.clear();
    colors_.clear();
    fonts_.clear();
    keyIndex_.clear();
    keys_.clear();
}

bool LanguageSection::load(const char* file, const char* code, bool onlyThisCode) {
    // Without a base name there is nothing to build candidates from, and the call fails without a
    // report.
    if (!file || !*file) return false;
    std::vector<std::string> candidates;
    auto addCandidates = [&](const char* c) {
        if (!c || !*c) return;
        std::string name = std::string(file) + "." + c;
        // The user and default codes are often the code asked for: each name is tried once.
        for (std::string candidate : {name, "language\\" + name}) {
            bool seen = false;
            for (const std::string& earlier : candidates) seen = seen || earlier == candidate;
            if (!seen) candidates.push_back(std::move(candidate));
        }
    };
    // The order of these calls is the order of preference. For file "chat", code "deu" and "enu"
    // as both user and default code, the list is chat.deu, language\chat.deu, chat.enu,
    // language\chat.enu.
    addCandidates(code);
    if (!onlyThisCode) {
        addCandidates(LanguageManager::getUserLanguageCodeString());
        addCandidates(LanguageManager::getDefaultCodeOrNull());
    }
    std::vector<uint8_t> image;
    for (const std::string& name : candidates) {
        if (!LanguageManager::loadFile(name.c_str(), image)) continue;
        // The first file that can be read decides the result; later candidates are not tried,
        // whatever this call returns.
        return loadFromImage(image.data(), image.size(), name.c_str(), file);
    }
    QXReport::warning("LanguageSection::load: cannot load from file '%s'.\n", file);
    return false;
}

bool LanguageSection::loadFromImage(const uint8_t* data, size_t size, const char* fileName, const char* baseName) {
    clear();
    Iff iff(data, size);
    iff.setName(fileName);
    // The base name is stored, "chat" rather than "chat.enu"; the full name goes only to the
    // reader.
    fileName_ = baseName ? baseName : "";
    iff.enterForm(kData);
    iff.enterForm(kLang);
    // The header has to come first: its string count sizes each table, and its character size
    // decides how the text is split.
    readInfo(iff);
    // Every string needs at least its terminator, so a count beyond the file's size can only
    // be a corrupt header; checked before the per-string tables are made.
    if (static_cast<size_t>(stringCount_) > size)
        iff.error("LanguageSection::load:", "stringCount larger than the file.", true);
    // The slots start out null, so an image without a TEXT chunk loads, and its strings are then
    // reported as missing.
    strings_.resize(static_cast<size_t>(stringCount_));

    while (!iff.atEndOfChunk()) {
        const IffTag tag = iff.peekTag();
        if (tag == 0) {
            iff.error("LanguageSection::load:", "Very Strange Error. Maybe Premature EOF?", false);
            break;
        }
        if (iff.isForm(0)) {
            iff.error("LanguageSection::load:", "Ignoring Unexpected FORM or CHUNK.", false);
            iff.enterForm(0);
            iff.exitForm(0);
            // Skips the switch, which handles plain chunks only; the form has already been stepped
            // over.
            continue;
        }
        switch (tag) {
        case kText: readText(iff); break;
        case kColr: readColors(iff); break;
        case kFont: readInts(iff, kFont, fonts_, nullptr); break;
        // Positions and times come as pairs, x with y and first with last, so two tables are
        // filled in one pass. Fonts have a single value and pass null for the second table.
        case kPosn: readInts(iff, kPosn, xs_, &ys_); break;
        case kTime: readInts(iff, kTime, firstTimes_, &lastTimes_); break;
        case kTkey: readKeys(iff); break;
        default:
            iff.error("LanguageSection::load:", "Ignoring Unexpected FORM or CHUNK.", false);
            iff.enterChunk(tag);
            iff.exitChunk(tag, false);
            break;
        }
    }
    iff.exitForm(kLang);
    iff.exitForm(kData);
    loaded_ = true;
    return true;
}

void LanguageSection::readInfo(Iff& iff) {
    char text[kMaxInfoText];
    iff.enterChunk(kInfo);
    // The fields have no names in the chunk, so the order of the reads is the format: code,
    // character size, a number, name, a second number, string count.
    iff.readString(text, sizeof text);
    code_ = text;
    charSize_ = iff.readInt32(false);
    infoValue1_ = iff.readInt32(false);
    iff.readString(text, sizeof text);
    name_ = text;
    infoValue2_ = iff.readInt32(false);
    stringCount_ = iff.readInt32(false);
    if (!iff.atEndOfChunk()) iff.error("LanguageSection::load:", "Extra data in CHUNK INFO.", true);
    // A size of 1 means one byte for each character and 2 means 16-bit units; readText knows no
    // other form.
    if (charSize_ != 1 && charSize_ != 2) iff.error("LanguageSection::load:", "Illegal character size.", true);
    // The tables are sized by casting this count to an unsigned type, where a negative value would
    // turn into a huge one.
    if (stringCount_ <= 0) iff.error("LanguageSection::load:", "stringCount <= 0.", true);
    iff.exitChunk(kInfo, false);
}

void LanguageSection::readText(Iff& iff) {
    iff.enterChunk(kText);
    const uint8_t* p = iff.getCurrent();
    const size_t left = iff.charsLeft();
    const bool wide = charSize_ == 2;
    size_t pos = 0;
    // Should a second TEXT chunk follow, its strings replace the earlier ones instead of mixing
    // with them.
    for (auto& slot : strings_) slot.reset();
    for (int32_t i = 0; i < stringCount_; ++i) {
        std::u16string s;
        bool terminated = false;
        if (wide) {
            // Both bytes of a unit must lie inside the chunk, so an odd byte at the end is never
            // read as half a unit.
            for (; pos + 1 < left; pos += 2) {
                // The low byte comes first: the bytes 0x41 0x01 give 0x0141.
                const char16_t unit = static_cast<char16_t>(p[pos] | (p[pos + 1] << 8));
                if (unit == 0) {
                    pos += 2;
                    terminated = true;
                    break;
                }
                s += unit;
            }
        } else {
            for (; pos < left; ++pos) {
                if (p[pos] == 0) {
                    ++pos;
                    terminated = true;
                    break;
                }
                // Each byte becomes the code unit of the same number, with no code page applied:
                // 0xE9 becomes U+00E9.
                s += static_cast<char16_t>(p[pos]);
            }
        }
        if (!terminated) {
            // A string cut by the chunk's end is not kept; its slot and the later ones stay empty.
            iff.error("LanguageSection::loadText:", "NOT ENOUGH DATA! Check string count.", wide);
            break;
        }
        // A lone terminator gives an empty string object, not a null slot, so getStr can tell an
        // empty text from a missing one.
        strings_[static_cast<size_t>(i)] = std::make_unique<CWideString>(s.c_str());
    }
    // Bytes left after the last expected string mean that the header's count is too low; the
    // strings already read are kept.
    if (pos < left) iff.error("LanguageSection::loadText:", "TOO MUCH DATA! Check string count.", wide);
    iff.exitChunk(kText, false);
}

void LanguageSection::readInts(Iff& iff, IffTag tag, std::vector<int32_t>& first, std::vector<int32_t>* second) {
    iff.enterChunk(tag);
    // Each table gets its full length before reading, so the lookups can use any index below the
    // string count once the chunk has been seen.
    first.assign(static_cast<size_t>(stringCount_), 0);
    if (second) second->assign(static_cast<size_t>(stringCount_), 0);
    for (int32_t i = 0; i < stringCount_; ++i) {
        first[static_cast<size_t>(i)] = iff.readInt32(false);
        if (second) (*second)[static_cast<size_t>(i)] = iff.readInt32(false);
    }
    iff.exitChunk(tag, true);
}

void LanguageSection::readColors(Iff& iff) {
    iff.enterChunk(kColr);
    colors_.assign(static_cast<size_t>(stringCount_), 0);
    for (int32_t i = 0; i < stringCount_; ++i) {
        const uint32_t r = static_cast<uint32_t>(iff.readInt32(false));
        const uint32_t g = static_cast<uint32_t>(iff.readInt32(false));
        const uint32_t b = static_cast<uint32_t>(iff.readInt32(false));
        // Packs the three values as 0xRRGGBB: 255, 128, 0 gives 0xFF0000 + 0x8000 + 0 = 0xFF8000.
        colors_[static_cast<size_t>(i)] = (r << 16) + (g << 8) + b;
    }
    iff.exitChunk(kColr, true);
}

// Each entry holds a string index, a key count and that many keys, and there are as many entries
// as strings. Once this table is filled, getStr treats its argument as a key and no longer as a
// string index.
void LanguageSection::readKeys(Iff& iff) {
    iff.enterChunk(kTkey);
    keyIndex_.assign(static_cast<size_t>(stringCount_), -1);
    keys_.assign(static_cast<size_t>(stringCount_), {});
    for (int32_t i = 0; i < stringCount_; ++i) {
        int32_t index = iff.readInt32(false);
        // A key takes four bytes, so with 40 bytes left in the chunk a count of 10 can still be
        // met and 11 cannot.
        const int32_t count = iff.readInt32(false);
        // The key count is checked against its limit and against the bytes left before the
        // list is made; a bad entry drops every key list of the section.
        if (count < 0 || count > kMaxKeysPerEntry || static_cast<uint32_t>(count) > iff.charsLeft() / 4) {
            iff.error("LanguageSection::load:", "Bad key count in CHUNK TKEY. Key lists ignored.", false);
            // An empty index table sends getStr back to plain string numbers, so the strings stay
            // reachable after the key lists are dropped.
            keyIndex_.clear();
            keys_.clear();
            iff.exitChunk(kTkey, false);
            return;
        }
        if (index < 0 || index >= stringCount_) {
            iff.error("LanguageSection::load:", "String index out of range in CHUNK TKEY.", false);
            // The entry is kept with an index that matches no string. Its keys must still be read
            // below, or the next entry would start in the middle of this list.
            index = -1;
        }
        keyIndex_[static_cast<size_t>(i)] = index;
        auto& list = keys_[static_cast<size_t>(i)];
        list.reserve(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k) list.push_back(iff.readInt32(false));
    }
    iff.exitChunk(kTkey, true);
}

// With key lists the number is searched for among the keys; without them it is the string's own
// index. Null means that there is no such string, reported unless quiet is set. The section keeps
// ownership of the string it returns.
CWideString* LanguageSection::getStr(int32_t number, bool quiet) {
    if (!keyIndex_.empty()) {
        for (size_t i = 0; i < keys_.size(); ++i) {
            bool found = false;
            for (int32_t key : keys_[i]) {
                if (key == number) {
                    found = true;
                    break;
                }
            }
            if (!found) continue;
            const int32_t index = keyIndex_[i];
            if (index >= 0 && index < stringCount_ && strings_[static_cast<size_t>(index)])
                return strings_[static_cast<size_t>(index)].get();
            // The first entry that holds the key decides. When its index is -1 or its slot is
            // empty, later entries are not asked and the number is not tried as an index.
            break;
        }
        if (!quiet) QXReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
        return nullptr;
    }
    if (number < 0 || number >= stringCount_) {
        if (!quiet) {
            QXReport::error("FILE:%s, Function:LanguageSection::getStr: given string number (%d) out of range (0-%d)\n",
                            kSourcePath, number, stringCount_ - 1);
            QXReport::error("FILE:%s, Function:LanguageSection::getStr: string number (%d) is NULL !\n", kSourcePath,
                            number);
            QXReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
        }
        return nullptr;
    }
    // A number within range can still have a null slot, when the text chunk was absent or ended
    // early.
    CWideString* s = strings_[static_cast<size_t>(number)].get();
    if (!s && !quiet) {
        QXReport::error("FILE:%s, Function:LanguageSection::getStr: string number (%d) is NULL !\n", kSourcePath,
                        number);
        QXReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
    }
    return s;
}

CWideString* LanguageSection::getStrForFrame(int32_t time, int32_t& index) {
    // Set before the first return, so the caller sees -1 whenever no interval matches.
    index = -1;
    if (firstTimes_.empty()) {
        QXReport::error("FILE:%s, Function:LanguageSection::getStrForFrame: no frame timing information\n",
                        kSourcePath);
        return nullptr;
    }
    for (int32_t i = 0; i < stringCount_; ++i) {
        // Both ends belong to the interval and the lowest index wins: with 0-10 and 10-20, time 10
        // gives index 0. The index is set even when that slot has no string, so a null result can
        // come with a valid index.
        if (firstTimes_[static_cast<size_t>(i)] <= time && time <= lastTimes_[static_cast<size_t>(i)]) {
            index = i;
            return strings_[static_cast<size_t>(i)].get();
        }
    }
    return nullptr;
}

uint32_t LanguageSection::getColor(int32_t number) const {
    // The sign is tested before the cast, which would make a negative number huge. A section
    // without colors has an empty table and answers 0, the same value as a stored black.
    if (number < 0 || static_cast<size_t>(number) >= colors_.size()) return 0;
    return colors_[static_cast<size_t>(number)];
}

int32_t LanguageSection::getFont(int32_t number) const {
    // Here too 0 may be a stored value or mean that there is no font entry; the caller cannot tell
    // which.
    if (number < 0 || static_cast<size_t>(number) >= fonts_.size()) return 0;
    return fonts_[static_cast<size_t>(number)];
}

int32_t LanguageSection::getX(int32_t number) const {
    // Both coordinates come from the same chunk, so this table and the one behind getY are either
    // both filled or both empty.
    if (number < 0 || static_cast<size_t>(number) >= xs_.size()) return 0;
    return xs_[static_cast<size_t>(number)];
}

int32_t LanguageSection::getY(int32_t number) const {
    if (number < 0 || static_cast<size_t>(number) >= ys_.size()) return 0;
    return ys_[static_cast<size_t>(number)];
}
