// The texts of the synthetic install's language files. Add a section to
// LanguageSectionTable and numbered texts to EnglishClilocTable as screens need them.
#include <cstdio>

#include "mkdata/write_language.h"

namespace mkdata {

const std::vector<LanguageCodeRow>& LanguageCodeTable() {
    static const std::vector<LanguageCodeRow> rows = {
        {"enu", 101, "English", "United States"},
        {"eng", 102, "English", "United Kingdom"},
        {"fra", 103, "French", "France"},
        {"deu", 104, "German", "Germany"},
        {"esn", 105, "Spanish", "Spain"},
        {"ita", 106, "Italian", "Italy"},
        {"ptb", 107, "Portuguese", "Brazil"},
        {"jpn", 108, "Japanese", "Japan"},
        {"kor", 109, "Korean", "Korea"},
        {"chs", 110, "Chinese", "People's Republic of China"},
        {"cht", 111, "Chinese", "Taiwan"},
        {"rus", 112, "Russian", "Russia"},
    };
    return rows;
}

const std::vector<LanguageSectionData>& LanguageSectionTable() {
    static const std::vector<LanguageSectionData> sections = [] {
        std::vector<LanguageSectionData> all;

        // Tooltips of the login screens: gump text 100000 + entry.
        LanguageSectionData tooltips;
        tooltips.name = "tooltips";
        tooltips.strings = {
            u"Manage your account on the web",          // 100000 main menu: account page
            u"Create a new account on the web",         // 100001 main menu: registration
            u"Get help on the web",                     // 100002 main menu: support
            u"",                                        // 100003
            u"",                                        // 100004
            u"Play the introduction again",             // 100005 main menu: intro
            u"Show who made this game",                 // 100006 main menu: credits
            u"",                                        // 100007
            u"Log in",                                  // 100008 account login: OK
            u"Type your account name here",             // 100009 account login: account field
            u"Type your password here",                 // 100010 account login: password field
            u"Quit",                                    // 100011 main menu: quit
            u"",                                        // 100012
            u"",                                        // 100013
            u"",                                        // 100014
            u"Play on the server you chose last time",  // 100015 server list: last server
            u"",                                        // 100016
            u"",                                        // 100017
            u"Back to the main menu",                   // 100018 server list: back
            u"Connect to the chosen server",            // 100019 server list: OK
            u"",                                        // 100020
            u"",                                        // 100021
            u"",                                        // 100022
            u"Choose this character",                   // 100023 character list: slot
            u"Delete the chosen character",             // 100024 character list: delete
            u"Make a new character",                    // 100025 character list: new
            u"Back to the server list",                 // 100026 character list: back
            u"Enter the world with the chosen character",  // 100027 character list: play
        };
        all.push_back(tooltips);
        return all;
    }();
    return sections;
}

const std::vector<ClilocRow>& EnglishClilocTable() {
    static const std::vector<ClilocRow> rows = [] {
        std::vector<ClilocRow> r = {
            {1043323, "Keep my settings on the server"},
            {1043327, "Saving your settings. Please wait..."},
            {1044577, "Ping"},
            {1044578, "Loss"},
            {1044579, "Server"},
            {1044580, "Sort by:"},
        };
        // The 52 skill names that preload copies from 1044060 onwards.
        for (int32_t i = 0; i < 52; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Skill %d", i + 1);
            r.push_back({1044060 + i, name});
        }
        return r;
    }();
    return rows;
}

}  // namespace mkdata
