/*
 * Chooses the user's language and keeps the texts that depend on it, all in one file-wide state
 * plus a cliloc table that outlives it. Startup builds the list of known codes, settles the user
 * code against that list, and only then loads texts, since file names are made from the code.
 * Sections are loaded on demand, kept on an owned list and handed out as plain pointers; failed
 * requests are remembered so that they are not searched for again. There is no locking around this
 * shared state.
 */
#include "core/language_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <strings.h>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/iff.h"
#include "core/language_section.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/translation_server.h"
#include "platform/system_language.h"

namespace {

constexpr IffTag kData = MakeIffTag("DATA");
constexpr IffTag kLang = MakeIffTag("LANG");
constexpr IffTag kWin3 = MakeIffTag("WIN3");
constexpr IffTag kCode = MakeIffTag("CODE");

// preLoad uses each entry both as the file name and as the section name.
const char* const kSectionsToPreload[] = {"intro",   "gt_0000", "gt_1010", "gt_2000", "gt_2310",
                                          "gt_2400", "gt_5000", "gt_5400", "chat",    "optnuotd"};

// Everything the manager holds between startup and shutdown, in one place so a test can
// shut it down and start it afresh.
struct LanguageState {
    bool started = false;
    LanguageCode* codes = nullptr;        // owned list, newest first
    LanguageCode* defaultCode = nullptr;  // also on the list
    LanguageCode* current = nullptr;      // list entry of the user code, or null
    // An empty string means that no language is chosen yet; setLanguageDefaults fills it only in
    // that case.
    char userCode[4] = {};
    LanguageSection* sections = nullptr;  // owned list of loaded sections
    // Requests that found no file, so that a window asking again each time it opens gets its
    // null without another search and another report.
    std::vector<std::string> missingSections;
    char16_t preloaded[LanguageManager::kPreloadedTextCount][LanguageManager::kPreloadedTextUnits] = {};
};

LanguageState g_state;
// The configured language outlives a restart of the manager: the configuration reader sets
// it once before startup.
// The cliloc table stays until the process ends; preLoad fills it afresh.
MegaCliloc g_cliloc;

// A null code matches nothing, not even another null.
bool SameCode(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// A language code names files ("cliloc.<code>", "<section>.<code>"), so only three ASCII
// letters are accepted; they are kept in lower case.
bool MakeUserCode(const char* text, char out[4]) {
    if (!text) return false;
    // The test stops at the first character that is not a letter, so a shorter text is not read
    // past its terminator: "en" fails at its third position. Longer text is cut, so "ENU-x" gives
    // "enu". The output is not touched unless all three characters pass.
    for (int i = 0; i < 3; ++i)
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) return false;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    out[3] = 0;
    return true;
}

// New entries go to the front, so when a code is listed twice the later one is found. An "enu"
// entry from the file therefore hides the built-in one here, while defaultCode still points to the
// built-in entry.
LanguageCode* FindCode(const char* code) {
    for (LanguageCode* c = g_state.codes; c; c = c->next)
        if (SameCode(c->code, code)) return c;
    return nullptr;
}

void SetCodeText(LanguageCode& entry, const char* code) {
    size_t i = 0;
    // Unlike MakeUserCode, this also takes codes shorter than three characters, and characters
    // that are not letters. At most three are copied, which leaves room for the terminator in the
    // four-character field.
    for (; i < 3 && code[i]; ++i) entry.code[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    entry.code[i] = 0;
}

void FreeSections() {
    while (g_state.sections) {
        LanguageSection* s = g_state.sections;
        // The head moves on before the delete, because the next pointer lies inside the section
        // being freed.
        g_state.sections = s->next;
        delete s;
    }
}

void FreeCodes() {
    while (g_state.codes) {
        LanguageCode* c = g_state.codes;
        g_state.codes = c->next;
        delete c;
    }
    // Both pointers refer to entries of the list just freed, so they must not outlive it.
    g_state.defaultCode = nullptr;
    g_state.current = nullptr;
}

LanguageSection* FindSection(const char* file, const char* code, const char* name) {
    // An absent code matches no section, so FindLoadedSection goes straight on to the user and
    // default codes when it is allowed to.
    if (!code || !*code) return nullptr;
    for (LanguageSection* s = g_state.sections; s; s = s->next) {
        if (strcasecmp(s->getFileName().c_str(), file) == 0 && SameCode(s->getCode().c_str(), code) &&
            strcasecmp(s->getName().c_str(), name) == 0)
            return s;
    }
    return nullptr;
}

// Looks under the requested code, then the user code, then the default code. Unless onlyThisCode
// is set, the hit may thus be in another language than the one asked for: a request for "deu" can
// be answered by a loaded "enu" section.
LanguageSection* FindLoadedSection(const char* file, const char* code, const char* name, bool onlyThisCode) {
    if (LanguageSection* s = FindSection(file, code, name)) return s;
    if (onlyThisCode) return nullptr;
    if (LanguageSection* s = FindSection(file, g_state.userCode, name)) return s;
    return FindSection(file, LanguageManager::getDefaultCodeOrNull(), name);
}

void Unlink(LanguageSection* section) {
    // Walking the links rather than the sections lets the list head be changed like any other
    // link. The section is only taken off the list; deleting it is left to the caller.
    for (LanguageSection** p = &g_state.sections; *p; p = &(*p)->next) {
        if (*p == section) {
            *p = section->next;
            return;
        }
    }
}

}  // namespace

bool LanguageManager::isStarted() { return g_state.started; }

void LanguageManager::startup() {
    if (g_state.started) return;
    // The language files are looked for under several names on every search path, and most of
    // those names are not there: each folder is read once for all of the looks.
    FileManager::LookupScope lookups;
    // A startup that a fatal report cut short (tests only) may have left lists behind.
    FreeSections();
    FreeCodes();
    // The lists must be freed before this assignment, which merely overwrites the raw pointers to
    // them.
    g_state = LanguageState{};
    auto* entry = new LanguageCode;
    SetCodeText(*entry, "enu");
    entry->id = kDefaultLanguageId;
    entry->name = "English";
    entry->country = "United States";
    g_state.defaultCode = entry;
    // The built-in entry is listed before the file is read, so that "enu" can be found even when
    // langcode.iff is missing.
    g_state.codes = entry;

    loadLanguageCodes();
    // The codes must be loaded by now, since this looks the user code up in the list. This first
    // call settles on the system language or the default; a valid configured code replaces that
    // choice below.
    setLanguageDefaults();

    // The configuration's `UserLanguageCodeString`: only its first three characters count,
    // and only when they are letters (they become part of file names).
    char configured[32] = {};
    if (getQXCfgDirective(DirectiveId::UserLanguageCodeString, configured, sizeof configured) && configured[0]) {
        char code[4];
        if (MakeUserCode(configured, code)) {
            std::memcpy(g_state.userCode, code, sizeof code);
            QXReport::print("LanguageManager::setUserLanguageCodeString: userLanguageCodeString='%s'.\n",
                            g_state.userCode);
            // The second call finds the user code already set, so it only looks up the list entry
            // again, and falls back to "enu" when the configured code is not listed.
            setLanguageDefaults();
        } else {
            QXReport::warning("LanguageManager::startup: ignoring UserLanguageCodeString '%s': not three letters.\n",
                              configured);
        }
    }

    QXReport::print("LanguageManager::findSupportedLanguages.\n");
    // This must follow the last change of the user code, which decides the cliloc and section
    // files that are read.
    preLoad();
    QXReport::print("LanguageManager::startup: user language set to '%s'.\n", g_state.userCode);
    // Set last, so isStarted answers false while the loading above is still running.
    g_state.started = true;
    RunningManagers::Mark("LanguageManager");
}

void LanguageManager::shutdown() {
    if (!g_state.started) return;
    LanguageTranslationServer::shutdown();
    // Section pointers handed out by loadSection end here. The cliloc table is left alone, and the
    // next preLoad clears it.
    FreeSections();
    FreeCodes();
    g_state = LanguageState{};
    RunningManagers::Unmark("LanguageManager");
}

bool LanguageManager::loadFile(const char* name, std::vector<uint8_t>& out) {
    out.clear();
    // Callers try several names for one file and report a miss themselves, once; an absent
    // candidate is no news worth a report of its own.
    if (!name || !FileManager::exists(name)) return false;
    uint8_t* buffer = nullptr;
    const int32_t loaded = FileManager::load(name, &buffer);
    // The bytes are copied into the vector, so the loader's buffer can be freed at once. A file
    // with no bytes leaves the vector empty and counts as a failure.
    if (loaded > 0 && buffer) out.assign(buffer, buffer + loaded);
    delete[] buffer;
    return !out.empty();
}

bool LanguageManager::loadLanguageCodes() {
    std::vector<uint8_t> image;
    // The copy in the language folder is preferred; the plain name is tried only when that one
    // gives no bytes.
    if (!loadFile("language\\langcode.iff", image) && !loadFile("langcode.iff", image)) {
        QXReport::warning("LanguageManager::loadLanguageCodes: file 'langcode.iff'. no bytes read.\n");
        return false;
    }
    QXReport::print("LanguageManager::loadLanguageCodes: loaded %d bytes from file 'langcode.iff'.\n",
                    static_cast<int>(image.size()));
    Iff iff(image.data(), image.size());
    iff.setName("langcode.iff");
    iff.enterForm(kData);
    iff.enterForm(kLang);
    iff.enterForm(kWin3);
    while (!iff.atEndOfChunk()) {
        const IffTag tag = iff.peekTag();
        if (tag == 0) {
            iff.error("LanguageManager::loadLanguageCodes:", "Very Strange Error. Maybe Premature EOF?", false);
            // A zero tag names no chunk that could be entered and left, so the loop has to end
            // here to avoid standing still.
            break;
        }
        if (iff.isForm(0)) {
            iff.error("LanguageManager::loadLanguageCodes:", "Ignoring Unexpected FORM or CHUNK.", false);
            // Entering the form and leaving it at once steps over its contents, and reading goes
            // on with the next item.
            iff.enterForm(0);
            iff.exitForm(0);
            continue;
        }
        // The chunk is entered whatever its tag, and left at the end of the loop body, so unknown
        // and oversized chunks are stepped over by the same two calls.
        iff.enterChunk(tag);
        if (tag != kCode) {
            iff.error("LanguageManager::loadLanguageCodes:", "Ignoring Unexpected FORM or CHUNK.", false);
        } else if (iff.getLastChunkSize() > static_cast<uint32_t>(kMaxCodeChunk)) {
            iff.error("LanguageManager::loadLanguageCodes:", "Ignoring Unusually large CHUNK CODE.", false);
        } else {
            // An accepted chunk has at most kMaxCodeChunk bytes, so no string in it has more bytes
            // than one of these buffers.
            char code[kMaxCodeChunk], name[kMaxCodeChunk], country[kMaxCodeChunk];
            iff.readString(code, sizeof code);
            // The fields follow one another without names in the chunk, so the reads must stay in
            // this order: code, id, name, country.
            const int32_t id = iff.readInt32(false);
            iff.readString(name, sizeof name);
            iff.readString(country, sizeof country);
            auto* entry = new LanguageCode;
            SetCodeText(*entry, code);
            // An id whose low byte is '?' marks a language without an id of its own.
            entry->id = (id & 0xff) == '?' ? 0 : id;
            entry->name = name;
            entry->country = country;
            entry->next = g_state.codes;
            g_state.codes = entry;
        }
        iff.exitChunk(tag, false);
    }
    iff.exitForm(kWin3);
    iff.exitForm(kLang);
    iff.exitForm(kData);
    QXReport::print("LanguageManager::loadLanguageCodes: loaded language codes.\n");
    return true;
}

void LanguageManager::setLanguageDefaults() {
    QXReport::print("LanguageManager::setLanguageDefaults: start...\n");
    // A code that is already set is kept. Otherwise the system language is tried, and the default
    // entry's code is taken when the system gives no three letters.
    if (!g_state.userCode[0]) {
        // The system locale stands in for the Windows profile value.
        char code[4];
        const std::string system = qxp::SystemLanguageCode();
        if (MakeUserCode(system.c_str(), code)) {
            std::memcpy(g_state.userCode, code, sizeof code);
        } else {
            if (!g_state.defaultCode)
                QXReport::fatal(
                    "LanguageManager::setLanguageDefaults: shouldn't really be here. perhaps "
                    "'defaultLanguageCode' was not set?\n");
            std::memcpy(g_state.userCode, g_state.defaultCode->code, sizeof g_state.userCode);
        }
        QXReport::print("LanguageManager::setUserLanguageCodeString: userLanguageCodeString='%s'.\n", g_state.userCode);
    }
    g_state.current = FindCode(g_state.userCode);
    if (!g_state.current) {
        QXReport::warning(
            "LanguageManager::setLanguageDefaults: Your O.S. is currently running in a language not "
            "supported by the Translation Server. Text may not be translated for you.\n");
        // The user code is rewritten along with the list entry, so that files chosen by either of
        // them are in the same language. The count of 4 includes the terminator.
        std::memcpy(g_state.userCode, "enu", 4);
        QXReport::print("LanguageManager::setUserLanguageCodeString: userLanguageCodeString='%s'.\n", g_state.userCode);
        g_state.current = FindCode(g_state.userCode);
    }
    QXReport::print("LanguageManager::setLanguageDefaults: stop...\n");
}

void LanguageManager::preLoad() {
    QXReport::print("LanguageManager::preLoad.\n");
    g_cliloc.clear();
    char name[32];
    std::snprintf(name, sizeof name, "%s.enu", "cliloc");
    // English goes in first and the user's language over it. Texts with the same number are
    // replaced, so a text the second file lacks stays in English.
    Preload(name);
    if (g_state.current && std::strcmp(g_state.current->code, "enu") != 0) {
        std::snprintf(name, sizeof name, "%s.%s", "cliloc", g_state.current->code);
        Preload(name);
    }
    QXReport::print("LanguageManager::preLoad: user language set to '%s'.\n", g_state.userCode);
    // The flags ask for no reload, do not insist on the file and allow other languages, so a
    // missing section does not stop startup.
    for (const char* section : kSectionsToPreload) loadSection(section, g_state.userCode, section, false, false, false);
    for (int32_t i = 0; i < kPreloadedTextCount; ++i) {
        // Covers numbers 1044060 to 1044111. The quiet flag is false, so a missing number leaves
        // the table's error text in the slot rather than an empty one.
        const std::u16string text = g_cliloc.getString(kFirstPreloadedCliloc + i, false);
        // One unit is kept for the terminator: a text of 100 units is cut to 79 with the zero at
        // index 79, and one of 5 units has its zero at index 5.
        const size_t n = text.size() < kPreloadedTextUnits - 1 ? text.size() : kPreloadedTextUnits - 1;
        std::memcpy(g_state.preloaded[i], text.data(), n * sizeof(char16_t));
        g_state.preloaded[i][n] = 0;
    }
}

const char* LanguageManager::getUserLanguageCodeString() { return g_state.userCode; }

const char* LanguageManager::getLanguageCode() { return g_state.current ? g_state.current->code : nullptr; }

// Only the low byte of an id is returned: 101 stays 101, while 1033 (0x409) becomes 9. A code that
// is not listed gives the default id, but a null argument asks for the current entry and gives 0
// when there is none.
uint8_t LanguageManager::getLanguageId(const char* code) {
    if (code) {
        if (const LanguageCode* c = FindCode(code)) return static_cast<uint8_t>(c->id);
        return static_cast<uint8_t>(g_state.defaultCode ? g_state.defaultCode->id : kDefaultLanguageId);
    }
    return static_cast<uint8_t>(g_state.current ? g_state.current->id : 0);
}

// The lookup goes by the user code, not by the current entry, and the default entry's name stands
// in for an unlisted code. With neither, as before startup, the call ends in the fatal report.
const char* LanguageManager::getLanguageName() {
    if (const LanguageCode* c = FindCode(g_state.userCode)) return c->name.c_str();
    if (g_state.defaultCode) return g_state.defaultCode->name.c_str();
    QXReport::fatal("LanguageManager::getLanguageName: cannot get language name. would be returning NULL.\n");
}

const char* LanguageManager::getDefaultFileExtension() {
    if (!g_state.defaultCode)
        QXReport::fatal(
            "LanguageManager::getDefaultFileExtension: shouldn't really be here. perhaps "
            "'defaultLanguageCode' was not set?\n");
    return g_state.defaultCode->code;
}

const char* LanguageManager::getDefaultCodeOrNull() {
    return g_state.defaultCode ? g_state.defaultCode->code : nullptr;
}

namespace {

std::string MissKey(const char* file, const char* code, const char* name, bool onlyThisCode) {
    // The line breaks keep the parts from running together, so "ab" and "c" differ from "a" and
    // "bc". The last part is needed because a search in one language can miss where the wider
    // search would find a file. Lower case matches the case-blind section search.
    std::string key = std::string(file) + '\n' + (code ? code : "") + '\n' + name + (onlyThisCode ? "\n1" : "\n0");
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

// Asks the list of misses first, then the loaded sections, and only then the files. The returned
// section belongs to the manager's list: the caller must not delete it, and must not keep it
// beyond a forced reload or shutdown.
LanguageSection* LanguageManager::loadSection(const char* file, const char* code, const char* name, bool forceReload,
                                              bool mustExist, bool onlyThisCode) {
    if (!file || !name) return nullptr;
    const std::string missKey = MissKey(file, code, name, onlyThisCode);
    std::vector<std::string>& misses = g_state.missingSections;
    const auto missed = std::find(misses.begin(), misses.end(), missKey);
    if (forceReload) {
        // Forgetting the miss lets a forced reload search again, for instance after the file has
        // been added.
        if (missed != misses.end()) misses.erase(missed);
    } else if (missed != misses.end() && !mustExist) {
        return nullptr;  // reported when it was first looked for
    }
    if (forceReload) {
        QXReport::warning("LanguageManager::loadSection: forcing load of section '%s' from file '%s'\n", name, file);
        // The old section is searched for in the fallback languages too, even when onlyThisCode is
        // set. It is deleted before the new one is read, so pointers to it end here, whether or
        // not the load succeeds.
        if (LanguageSection* old = FindLoadedSection(file, code, name, false)) {
            Unlink(old);
            delete old;
        }
    } else if (LanguageSection* hit = FindLoadedSection(file, code, name, onlyThisCode)) {
        return hit;
    }
    auto section = std::make_unique<LanguageSection>();
    if (!section->load(file, code, onlyThisCode)) {
        // The key can be listed already, because a request with mustExist searches again despite
        // an earlier miss.
        if (std::find(misses.begin(), misses.end(), missKey) == misses.end()) misses.push_back(missKey);
        if (mustExist) {
            char text[512];
            std::snprintf(text, sizeof text, "no section <%s> found for language <%s> in file <%s>.\n", name,
                          g_state.userCode, file);
            QXReport::fatal("LanguageManager::loadSection: %s\n", text);
        }
        return nullptr;
    }
    section->next = g_state.sections;
    // Ownership passes from the smart pointer to the list; until then an early return frees the
    // new section.
    g_state.sections = section.release();
    return g_state.sections;
}

MegaCliloc& LanguageManager::clilocTable() { return g_cliloc; }

void LanguageManager::Preload(const char* fileName) {
    std::vector<uint8_t> image;
    if (!loadFile(fileName, image)) {
        QXReport::error("LanguageManager::Preload() Error: Couldn't open data file (%s)!", fileName ? fileName : "");
        return;
    }
    g_cliloc.load(image.data(), image.size(), fileName);
}

CWideString LanguageManager::GetClilocString(int32_t number, int32_t /*unused*/, int32_t quiet) {
    // Only the value 1 is quiet; any other number, 2 included, asks for the error text.
    const std::u16string text = g_cliloc.getString(number, quiet == 1);
    return CWideString(text.c_str());
}

void LanguageManager::FormatCliloc(CWideString& target, const char16_t* arguments, int32_t number) {
    if (!arguments || !*arguments) return;
    const char16_t* t = target.GetText();
    // The template is copied because the formatted result goes back into the same object. A target
    // without text counts as an empty template.
    std::u16string text = t ? std::u16string(t) : std::u16string();
    g_cliloc.format(text, arguments, number);
    target.assign(text.c_str());
}

const char16_t* LanguageManager::getPreloadedText(int32_t index) {
    // The pointer returned below leads into the shared state: the next preLoad rewrites the text,
    // and shutdown clears it.
    if (index < 0 || index >= kPreloadedTextCount) return u"";
    return g_state.preloaded[index];
}
