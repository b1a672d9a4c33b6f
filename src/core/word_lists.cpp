/*
 * Keeps the ignore list, the obscene words and the speech keywords in one shared state, and checks
 * or rewrites names and text. Loading empties a list before its file is read, so a missing file
 * leaves it empty; the two editable lists go through the same adding functions, which enforce
 * their limits. Saving writes the layout that loading reads, so the two must change together.
 * Masking walks the loaded obscene words, while the character name check uses its own built-in
 * lists and needs no loading first. The folder and path functions depend on no list at all.
 */
#include "core/word_lists.h"

#include <cstring>

#include "core/app.h"
#include "core/file_manager.h"
#include "core/qx_report.h"
#include "core/settings_io.h"
#include "core/wide_text.h"

namespace {

// The counts decide which ignore and obscene slots are in use. Emptying a list resets its count
// alone, so slots past the count can still hold text of an earlier load and must not be read.
WordListState g_lists;

constexpr const char* kIgnoreFile = "ignore.lst";
constexpr const char* kObsceneFile = "qxbscene.lst";
constexpr const char* kKeywordFile = "speech.mul";
// A record is the name field followed by a four-byte serial. The loader takes the serial from
// bytes 30 to 33, so the name field has to fill the 30 bytes before it.
constexpr int32_t kIgnoreRecordSize = 34;
constexpr int32_t kMaxNarrowMask = 8191;

bool IsAsciiLetter(int ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

int LowerAscii(int ch) { return (ch >= 'A' && ch <= 'Z') ? ch + ('a' - 'A') : ch; }

// Index of the first case-blind (ASCII) occurrence of `word` in `text` at or after `from`.
int32_t FindCaseBlind(const std::string& text, const char* word, size_t from) {
    // An empty word gives -1 rather than a match at every position, and a start past the end of
    // the text also gives -1. That lets a caller step on by one after a match without checking the
    // length.
    const size_t n = std::strlen(word);
    if (n == 0 || text.size() < n) return -1;
    for (size_t i = from; i + n <= text.size(); ++i) {
        size_t k = 0;
        while (k < n &&
               LowerAscii(static_cast<unsigned char>(text[i + k])) == LowerAscii(static_cast<unsigned char>(word[k])))
            ++k;
        if (k == n) return static_cast<int32_t>(i);
    }
    return -1;
}

// Tests the opening characters and not a whole word: "Lordan" starts with "Lord". An empty word
// would match every text.
bool StartsWithCaseBlind(const std::string& text, const char* word) {
    const size_t n = std::strlen(word);
    if (text.size() < n) return false;
    for (size_t k = 0; k < n; ++k)
        if (LowerAscii(static_cast<unsigned char>(text[k])) != LowerAscii(static_cast<unsigned char>(word[k])))
            return false;
    return true;
}

// The dot counts as a break here, so "a.b" is split into two pieces, whereas SafePathComponent
// keeps dots.
bool IsFolderBreak(char ch) {
    switch (ch) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '.': return true;
    default: return false;
    }
}

}  // namespace

// Hands out the live state, not a copy: changes made through the reference take effect at once in
// masking, in the ignore check and in the next save.
WordListState& WordLists() { return g_lists; }

// ---- the lists ------------------------------------------------------------------------

bool AddIgnoreEntry(const char* name, uint32_t serial) {
    if (!name || g_lists.ignoreCount >= WordListState::kMaxIgnoreEntries) return false;
    size_t len = std::strlen(name);
    // A name that fills the whole field is refused, because its terminator would have no room.
    // Both tests come before the count is raised, so a refused entry takes no slot. Duplicates are
    // accepted.
    if (len >= static_cast<size_t>(IgnoreEntry::kNameField)) return false;
    IgnoreEntry& e = g_lists.ignore[g_lists.ignoreCount++];
    // The field is cleared first because saving writes it whole; otherwise the bytes after a short
    // name would carry an earlier entry's text into the file.
    std::memset(e.name, 0, sizeof e.name);
    std::memcpy(e.name, name, len);
    e.serial = serial;
    return true;
}

bool AddObsceneWord(const char16_t* word) {
    if (!word || g_lists.obsceneCount >= WordListState::kMaxObsceneWords) return false;
    int32_t len = WideStrLen(word);
    // An empty word is refused, as is one that leaves no room for the terminator. The length
    // counts UTF-16 units, not bytes.
    if (len == 0 || len >= WordListState::kWordField) return false;
    char16_t* slot = g_lists.obscene[g_lists.obsceneCount++];
    // The size is taken from the array element because slot is a pointer, whose own size would
    // clear just the first few bytes.
    std::memset(slot, 0, sizeof g_lists.obscene[0]);
    WideStrNCopy(slot, word, len);
    return true;
}

// The serial alone decides; the stored name is not compared, so an ignored character stays ignored
// under another name.
bool CAppCore::IsIgnored(uint32_t serial) {
    for (int32_t i = 0; i < g_lists.ignoreCount; ++i)
        if (g_lists.ignore[i].serial == serial) return true;
    return false;
}

namespace {

void LoadObsceneList() {
    std::vector<uint8_t> bytes;
    if (!settings_io::Load(kObsceneFile, bytes)) return;
    // An odd last byte is left out, as it cannot form a 16-bit unit.
    const size_t units = bytes.size() / 2;
    // Units are stored low byte first: the bytes 0x41 0x01 give 0x0141, still with the file's
    // shift in it.
    auto rawAt = [&](size_t i) { return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    std::u16string word;
    bool tooLong = false;
    int32_t dropped = 0;
    auto finishWord = [&]() {
        if (!word.empty()) {
            // A word that is too long is dropped whole instead of being cut, since a shortened
            // word would mask text the list never named. Blank lines skip this and are not counted
            // as dropped.
            if (tooLong || !AddObsceneWord(word.c_str())) ++dropped;
        }
        word.clear();
        tooLong = false;
    };
    for (size_t i = 0; i < units; ++i) {
        // The cast keeps the subtraction within 16 bits, so a unit that wrapped past 0xFFFF when
        // the shift was added on saving comes back unchanged.
        char16_t ch = static_cast<char16_t>(rawAt(i) - kObsceneFileShift);
        if (ch == u'\n' || ch == u'\r') {
            finishWord();
            // A raw line end of the other kind right after it belongs to this one.
            if (i + 1 < units) {
                char16_t next = rawAt(i + 1);
                if ((next == u'\n' || next == u'\r') && next != ch) ++i;
            }
            continue;
        }
        if (word.size() >= static_cast<size_t>(WordListState::kWordField - 1))
            tooLong = true;
        else
            word.push_back(ch);
    }
    // The last word may have no line end after it, so it is finished here; after a closing line
    // end the word is empty and nothing happens.
    finishWord();
    if (dropped > 0)
        QXReport::warning(
            "CApp::LoadTextLists: %d words of '%s' were too long or beyond the %d the list holds; dropped.\n", dropped,
            kObsceneFile, WordListState::kMaxObsceneWords);
}

void LoadIgnoreList() {
    std::vector<uint8_t> bytes;
    if (!settings_io::Load(kIgnoreFile, bytes)) return;
    // Whole records are counted and a partial one at the end is ignored: 100 bytes hold two
    // records of 34, and the remaining 32 are skipped.
    size_t records = bytes.size() / kIgnoreRecordSize;
    if (records > static_cast<size_t>(WordListState::kMaxIgnoreEntries)) {
        QXReport::warning("CApp::LoadTextLists: '%s' holds %zu entries; only the first %d are kept.\n", kIgnoreFile,
                          records, WordListState::kMaxIgnoreEntries);
        records = WordListState::kMaxIgnoreEntries;
    }
    for (size_t r = 0; r < records; ++r) {
        const uint8_t* rec = bytes.data() + r * kIgnoreRecordSize;
        // The terminator must lie inside the name field. Without this test the length taken in
        // AddIgnoreEntry would run on into the serial and the next record.
        const void* end = std::memchr(rec, 0, IgnoreEntry::kNameField);
        if (!end) {
            QXReport::warning("CApp::LoadTextLists: entry %zu of '%s' has an unterminated name; dropped.\n", r,
                              kIgnoreFile);
            continue;
        }
        // The top byte is widened to unsigned before its shift, because a value of 0x80 or more
        // moved up 24 bits does not fit a signed int.
        uint32_t serial = rec[30] | (rec[31] << 8) | (rec[32] << 16) | (static_cast<uint32_t>(rec[33]) << 24);
        AddIgnoreEntry(reinterpret_cast<const char*>(rec), serial);
    }
}

}  // namespace

void CAppCore::LoadTextLists() {
    // Both counts are reset before either file is read, because the loaders append. Without this a
    // second load would add its entries after the old ones.
    g_lists.obsceneCount = 0;
    g_lists.ignoreCount = 0;
    LoadObsceneList();
    LoadIgnoreList();
}

// Mode 1 saves the ignore list and mode 0 the obscene words; another value writes nothing. The
// file's bytes are built in memory first and handed over in one write.
void CAppCore::SaveTextLists(int32_t mode) {
    std::vector<uint8_t> bytes;
    const char* file = nullptr;
    if (mode == 1) {
        file = kIgnoreFile;
        for (int32_t i = 0; i < g_lists.ignoreCount; ++i) {
            const IgnoreEntry& e = g_lists.ignore[i];
            bytes.insert(bytes.end(), e.name, e.name + IgnoreEntry::kNameField);
            // The serial goes out lowest byte first, the order LoadIgnoreList puts together again:
            // 0x01020304 is written as 04 03 02 01.
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(e.serial >> (8 * b)));
        }
    } else if (mode == 0) {
        file = kObsceneFile;
        auto put = [&](char16_t ch) {
            char16_t v = static_cast<char16_t>(ch + kObsceneFileShift);
            bytes.push_back(static_cast<uint8_t>(v & 0xff));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        };
        for (int32_t i = 0; i < g_lists.obsceneCount; ++i) {
            for (const char16_t* p = g_lists.obscene[i]; *p; ++p) put(*p);
            // The line end passes through the same shift as the letters; LoadObsceneList looks for
            // it after taking the shift off.
            put(u'\n');
        }
    } else {
        return;
    }
    if (!settings_io::WriteAtomic(file, bytes.data(), bytes.size()))
        QXReport::warning("CApp::SaveTextLists: cannot write '%s'.\n", file);
}

// ---- masking --------------------------------------------------------------------------

void MaskObsceneWords(char16_t* text) {
    if (!text) return;
    // Words are applied in list order to the same buffer, so a later word is searched for in text
    // that earlier ones have already masked. A match inside a longer word is masked too.
    for (int32_t w = 0; w < g_lists.obsceneCount; ++w) {
        const char16_t* word = g_lists.obscene[w];
        const int32_t len = WideStrLen(word);
        if (len == 0) continue;  // an empty word occurs everywhere and masks nothing
        // After a masking that changed the text the search starts again from the start;
        // every change moves characters along a finite chain of masking characters, so
        // that ends. An occurrence the mask leaves as it is (a word made of characters
        // that mask to themselves) is passed over instead of being found for ever.
        int32_t from = 0;
        for (;;) {
            // The search folds case and uses shared tables, so masking belongs on the main thread.
            // Its result counts from the start position it was given, hence the addition below.
            int32_t at = WideStrFind(word, text + from);
            if (at < 0) break;
            at += from;
            bool changed = false;
            for (int32_t k = 0; k < len; ++k) {
                char16_t& c = text[at + k];
                // The replacement depends on the character's own code, not its place in the word:
                // 'a' is 97 and takes entry 6, while 'A' is 65 and takes entry 2. One unit
                // replaces one unit, so the text keeps its length.
                char16_t masked = static_cast<char16_t>(kMaskCharacters[c % 7]);
                if (masked != c) changed = true;
                c = masked;
            }
            from = changed ? 0 : at + 1;
        }
    }
}

void MaskObsceneWordsNarrow(char* text) {
    if (!text) return;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kMaxNarrowMask)) n = kMaxNarrowMask;
    // The string supplies the terminator after its n units that the search needs. Each byte
    // becomes one unit at the same index, which lets the masked text be copied straight back.
    std::u16string wide(n, u'\0');
    for (size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    MaskObsceneWords(wide.data());
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(wide[i] & 0xff);
}

// ---- speech keywords ------------------------------------------------------------------

void CAppCore::LoadSpeechKeywords() {
    // Cleared before the file is opened, so a failed load leaves no keywords instead of old ones.
    // Records read before a damaged one are kept.
    g_lists.keywords.clear();
    std::vector<uint8_t> bytes;
    if (!settings_io::Load(kKeywordFile, bytes)) return;
    size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        // The header is two 16-bit numbers, high byte first, unlike the ignore list. The bytes 00
        // 05 00 03 mean id 5 and three bytes of text, so the next record starts seven bytes after
        // this one.
        uint16_t id = static_cast<uint16_t>((bytes[pos] << 8) | bytes[pos + 1]);
        uint16_t length = static_cast<uint16_t>((bytes[pos + 2] << 8) | bytes[pos + 3]);
        pos += 4;
        // The position is at most the file size here, so the subtraction cannot wrap below zero.
        if (length > bytes.size() - pos) {
            QXReport::warning(
                "CApp::LoadSpeechKeywords: record %zu of '%s' runs past the end of the file; the rest is dropped.\n",
                g_lists.keywords.size(), kKeywordFile);
            return;
        }
        if (g_lists.keywords.size() >= WordListState::kMaxSpeechKeywords) {
            QXReport::warning("CApp::LoadSpeechKeywords: '%s' holds more than %zu records; the rest is dropped.\n",
                              kKeywordFile, WordListState::kMaxSpeechKeywords);
            return;
        }
        // The text is taken by its length, without looking for a terminator. Records stay in file
        // order, and a repeated id gives a further entry.
        g_lists.keywords.push_back({std::string(reinterpret_cast<const char*>(bytes.data() + pos), length), id});
        pos += length;
    }
    // One to three bytes left over are too few for a header, which is what ends the loop with the
    // position short of the size.
    if (pos != bytes.size())
        QXReport::warning("CApp::LoadSpeechKeywords: '%s' ends inside a record header; ignored.\n", kKeywordFile);
}

// ---- character names ------------------------------------------------------------------

bool IsNamePunctuation(int ch) { return ch == ' ' || ch == '-' || ch == '.' || ch == '\''; }

// Digits, underscores and bytes above 127 are refused along with other signs, so accented letters
// cannot appear in a name.
bool IsInvalidNameChar(int ch) { return !(IsAsciiLetter(ch) || IsNamePunctuation(ch)); }

// These are refused at the start of a name even when more letters follow, which is stricter than
// the whole-word test used for ReservedNameWords.
const std::vector<const char*>& ReservedNamePrefixes() {
    static const std::vector<const char*> prefixes = {"Lord", "Lady", "GM", "Counselor", "Seer"};
    return prefixes;
}

const std::vector<const char*>& ReservedNameWords() {
    static const std::vector<const char*> words = {
        // titles
        "Adept",
        "Alchemist",
        "Apprentice",
        "Archer",
        "Assassin",
        "Bard",
        "Beggar",
        "Greywater",
        "Greywatere",
        "Bowyer",
        "Carpenter",
        "Chef",
        "Expert",
        "Fisherman",
        "Grandmaster",
        "Healer",
        "Journeyman",
        "Mage",
        "Master",
        "Medium",
        "Merchant",
        "Neophyte",
        "Novice",
        "Ranger",
        "Rogue",
        "Scholar",
        "Smith",
        "Tailor",
        "Tinker",
        "Warrior",
        "Vaelorn",
        "Ysmeralde",
        // staff words
        "Brenholt",
        "BHS",
        "invulnerable",
        "squelched",
        "frozen",
        "gamemaster",
        // obscene words, first list
        "ass",
        "asshole",
        "bastard",
        "bitch",
        "bollocks",
        "bugger",
        "bullshit",
        "cock",
        "crap",
        "cunt",
        "damn",
        "dick",
        "dickhead",
        "dildo",
        "fag",
        "fuck",
        "fucker",
        "motherfucker",
        "piss",
        "prick",
        "pussy",
        "shit",
        // obscene words, second list
        "slut",
        "twat",
        "wank",
        "wanker",
        "whore",
        "jackass",
        "jerkoff",
        "shithead",
        "fuckface",
        "dumbass",
        "arse",
        "arsehole",
        "bellend",
        "knob",
        "knobhead",
        "tosser",
        "skank",
        "hooker",
        "boner",
        "tits",
        "titties",
        "turd",
        "douche",
    };
    return words;
}

// Returns 0 for an acceptable name and 1 for a refused one, without telling which rule failed.
// Length is not checked here.
int32_t CAppCore::ValidateCharacterName(const char* name) {
    if (!name) return 1;
    const std::string s(name);
    if (s.empty() || !IsAsciiLetter(static_cast<unsigned char>(s[0]))) return 1;
    for (char c : s)
        if (IsInvalidNameChar(static_cast<unsigned char>(c))) return 1;
    // Every pair, the last one included.
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (IsNamePunctuation(static_cast<unsigned char>(s[i])) &&
            IsNamePunctuation(static_cast<unsigned char>(s[i + 1])))
            return 1;
    for (const char* prefix : ReservedNamePrefixes())
        if (StartsWithCaseBlind(s, prefix)) return 1;
    // A reserved word is refused wherever it stands as a whole word, not only at its first
    // occurrence.
    for (const char* word : ReservedNameWords()) {
        const size_t n = std::strlen(word);
        // The search resumes one character after each match. In "Images-Mage" the word "Mage" is
        // first found at 1, where the letter before it rules it out, and then at 7, where it
        // stands alone and the name is refused.
        for (int32_t at = FindCaseBlind(s, word, 0); at >= 0;
             at = FindCaseBlind(s, word, static_cast<size_t>(at) + 1)) {
            if (at > 0 && !IsNamePunctuation(static_cast<unsigned char>(s[at - 1]))) continue;
            size_t end = static_cast<size_t>(at) + n;
            // The word must also end at the end of the name or at punctuation, so "Mages" does not
            // count as "Mage".
            if (end == s.size() || IsNamePunctuation(static_cast<unsigned char>(s[end]))) return 1;
        }
    }
    return 0;
}

// Runs of break characters vanish and every piece between them gets an underscore: "a//b" becomes
// "a_b_". A name without breaks passes unchanged apart from a final blank, and one made of breaks
// alone gives an empty string, which the caller must expect.
std::string SanitizeFolderName(const std::string& name) {
    bool anyBreak = false, allBreak = true;
    for (char c : name) {
        if (IsFolderBreak(c))
            anyBreak = true;
        else
            allBreak = false;
    }
    std::string out;
    if (!anyBreak) {
        out = name;
    } else if (!allBreak) {
        std::string piece;
        for (char c : name) {
            if (IsFolderBreak(c)) {
                if (!piece.empty()) out += piece + "_";
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (!piece.empty()) out += piece + "_";
    }
    if (!out.empty() && out.back() == ' ') out.back() = '_';
    return out;
}

void SanitizeFolderName(char* name) {
    if (!name) return;
    // The caller's buffer holds a name of at most 29 characters and one more.
    std::string clean = SanitizeFolderName(std::string(name, strnlen(name, CAppCore::kNameField - 2)));
    // Splitting can make the name one character longer, as "a.b" becomes "a_b_". At full length
    // that extra character is the closing underscore, and cutting it keeps the result and its
    // terminator within the field.
    if (clean.size() > static_cast<size_t>(CAppCore::kNameField - 2)) clean.resize(CAppCore::kNameField - 2);
    std::memcpy(name, clean.c_str(), clean.size() + 1);
}

// Replaces characters one for one, so "a/../b" becomes "a_.._b", and stops at the length limit.
// Bytes above 127 are kept.
std::string SafePathComponent(const std::string& name) {
    std::string out;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        bool bad = u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                   c == '<' || c == '>' || c == '|';
        out += bad ? '_' : c;
        if (out.size() >= kMaxPathComponent) break;
    }
    // This also holds for an empty string, so "", "." and ".." get the fallback name instead of
    // standing for a folder itself or its parent. It is tested after the cut, on the text that
    // would be returned.
    if (out.find_first_not_of('.') == std::string::npos) return kFallbackComponent;
    return out;
}
