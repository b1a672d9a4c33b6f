/*
 * Turns a POSIX locale name into a three-letter language code. SystemLanguageCode picks the name
 * from the environment and passes it to LanguageCodeForLocale, which splits it and searches a
 * fixed table from the top. An empty string means that no code was found.
 */
#include "platform/system_language.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace qxp {

namespace {

// One mapping from language and country to a code. The search compares case-sensitively, so
// languages are stored in lower case and countries in upper case.
struct LocaleRow {
    const char* language;  // ISO 639-1
    const char* country;   // ISO 3166 alpha-2, or "" for the language's default
    const char* code;
};

// The language's default row (country "") comes last in each group.
constexpr LocaleRow kLocales[] = {
    {"en", "US", "enu"}, {"en", "GB", "eng"}, {"en", "AU", "ena"}, {"en", "CA", "enc"}, {"en", "NZ", "enz"},
    {"en", "IE", "eni"}, {"en", "ZA", "ens"}, {"en", "", "enu"},   {"fr", "FR", "fra"}, {"fr", "BE", "frb"},
    {"fr", "CA", "frc"}, {"fr", "CH", "frs"}, {"fr", "LU", "frl"}, {"fr", "", "fra"},   {"de", "DE", "deu"},
    {"de", "AT", "dea"}, {"de", "CH", "des"}, {"de", "LU", "del"}, {"de", "LI", "dec"}, {"de", "", "deu"},
    {"es", "ES", "esn"}, {"es", "MX", "esm"}, {"es", "", "esn"},   {"it", "CH", "its"}, {"it", "", "ita"},
    {"pt", "BR", "ptb"}, {"pt", "", "ptg"},   {"nl", "BE", "nlb"}, {"nl", "", "nld"},   {"zh", "TW", "cht"},
    {"zh", "HK", "zhh"}, {"zh", "SG", "zhi"}, {"zh", "", "chs"},   {"sv", "", "sve"},   {"nb", "", "nor"},
    {"no", "", "nor"},   {"nn", "", "non"},   {"da", "", "dan"},   {"fi", "", "fin"},   {"is", "", "isl"},
    {"ja", "", "jpn"},   {"ko", "", "kor"},   {"ru", "", "rus"},   {"pl", "", "plk"},   {"cs", "", "csy"},
    {"sk", "", "sky"},   {"hu", "", "hun"},   {"tr", "", "trk"},   {"el", "", "ell"},   {"he", "", "heb"},
    {"ar", "", "ara"},   {"th", "", "tha"},   {"uk", "", "ukr"},   {"ro", "", "rom"},   {"hr", "", "hrv"},
    {"sl", "", "slv"},   {"bg", "", "bgr"},   {"ca", "", "cat"},   {"et", "", "eti"},   {"lv", "", "lvi"},
    {"lt", "", "lth"},
};

}  // namespace

// "fr_CA.UTF-8" splits into "fr" and "CA" and gives "frc"; "fr_XX" has no row of its own and falls
// through to the default "fra". Anything after the country is ignored.
std::string LanguageCodeForLocale(const std::string& locale) {
    // language[_COUNTRY][.codeset][@modifier]
    std::string language, country;
    size_t i = 0;
    while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i++])));
    if (i < locale.size() && (locale[i] == '_' || locale[i] == '-')) {
        ++i;
        while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
            country += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i++])));
    }
    // This also turns away "C" (one letter) and "POSIX" (five).
    if (language.size() != 2) return {};
    for (const LocaleRow& row : kLocales) {
        if (language != row.language) continue;
        // The empty country matches anything, so a default row placed before its group's specific
        // rows would hide them.
        if (!*row.country || country == row.country) return row.code;
    }
    return {};
}

std::string SystemLanguageCode() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, but the first one with a value decides alone:
        // LC_ALL=C gives an empty result even when LANG names a known language.
        if (value && *value) return LanguageCodeForLocale(value);
    }
    return {};
}

}  // namespace qxp
