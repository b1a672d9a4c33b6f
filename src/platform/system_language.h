// The user's language as the operating system reports it, as a three-letter language code
// of the kind the language files use ("enu" for English as spoken in the United States,
// "fra" for French of France, "deu" for German of Germany).
#pragma once
#include <string>

namespace qxp {

// Reads the POSIX locale (LC_ALL, then LC_MESSAGES, then LANG; the first one set wins) and
// maps its language and country to a three-letter code. Empty for the "C" and "POSIX"
// locales and for a language the table does not know.
std::string SystemLanguageCode();

// The mapping itself, for a locale name such as "fr_CA.UTF-8" or "de".
std::string LanguageCodeForLocale(const std::string& locale);

}  // namespace qxp
