// The texts of the synthetic install's language files. Add a section to
// LanguageSectionTable and numbered texts to EnglishClilocTable as screens need them.
#include <cstdio>
#include <string>
#include <utility>

#include "mkdata/mkdata_writers.h"
#include "mkdata/creation_data.h"
#include "mkdata/help_data.h"
#include "mkdata/paperdoll_art.h"
#include "mkdata/write_language.h"
#include "mkdata/options_data.h"

namespace mkdata {

namespace {

constexpr int kGumpTextsPerSection = 8;
// The menu bar's buttons take their tooltips from the texts of their arts, 2443 and 2445.
constexpr int kMenuBarButtonTexts = 46;
constexpr int32_t kItemNameBase = 1020000;

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The words of the chat window: menus and dialogs (0-20), the lines of server events 1 to 41
// (21-61, "%1" and "%2" stand for the event's two arguments), the command words the typed
// line is matched against (65-93, each ending in the blank that follows it), the message
// pane's first lines (94, 95) and the prompts of the command dialogs (96 on).
LanguageSectionData ChatSection() {
    LanguageSectionData chat;
    chat.name = "chat";
    chat.strings.resize(107);
    const std::pair<int, const char16_t*> named[] = {
        {0, u"Join a conference..."},
        {1, u"Conferences"},
        {2, u"Commands"},
        {3, u"Leave the conference"},
        {4, u"Whisper..."},
        {5, u"Ignore someone..."},
        {6, u"Stop ignoring someone..."},
        {7, u"Show who is here"},
        {8, u""},
        {9, u"Kick someone..."},
        {10, u"Give a voice..."},
        {11, u"Take a voice..."},
        {12, u"Make a moderator..."},
        {13, u""},
        {14, u"Change the password..."},
        {15, u""},
        {16, u"Choose a name for the chat:"},
        {17, u"Name"},
        {18, u"Join which conference?"},
        {19, u"Conference"},
        {20, u"Password"},
        {94, u"Welcome to the chat."},
        {95, u"You are now in the conference %1."},
    };
    for (const auto& [index, text] : named) chat.strings[static_cast<size_t>(index)] = text;
    for (int event = 1; event <= 41; ++event) {
        // Events 37 and 38 are a user's line: the name, then the text.
        const bool userLine = event == 37 || event == 38;
        const std::string line = userLine ? "%1: %2" : "Chat event " + std::to_string(event) + ": %1 %2";
        chat.strings[static_cast<size_t>(event + 20)] = Widen(line);
    }
    // "/b " to "/z " for the words sent with the letters b to z, then four more.
    for (int word = 65; word <= 93; ++word) {
        const std::string letters = word <= 89 ? std::string(1, static_cast<char>('b' + word - 65))
                                               : "s" + std::string(1, static_cast<char>('a' + word - 90));
        chat.strings[static_cast<size_t>(word)] = Widen("/" + letters + " ");
    }
    for (int prompt = 96; prompt < 107; ++prompt) {
        const std::string text = "Enter the name for command " + std::to_string(prompt - 95) + ":";
        chat.strings[static_cast<size_t>(prompt)] = Widen(text);
    }
    return chat;
}

}  // namespace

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

        // Gump texts by number range: "gt_<base>" holds the texts numbered base and up.
        // The synthetic texts name their own number, so a screen shows which one it asked for.
        for (int base : {0, 1010, 2000, 2310, 2400, 4000, 5000, 5400}) {
            char name[16];
            std::snprintf(name, sizeof name, "gt_%04d", base);
            LanguageSectionData gumpTexts;
            gumpTexts.name = name;
            const int count = base == 2400 ? kMenuBarButtonTexts : kGumpTextsPerSection;
            for (int entry = 0; entry < count; ++entry)
                gumpTexts.strings.push_back(Widen("Gump text " + std::to_string(base + entry)));
            all.push_back(gumpTexts);
        }

        // Subtitles of the intro video, each shown while the frame time lies in its range.
        LanguageSectionData intro;
        intro.name = "intro";
        intro.strings = {
            u"Long ago the land was whole.",
            u"Then the shards fell, and every one became a world.",
            u"Now a traveller wakes in one of them.",
        };
        intro.frameTimes = {681, 760, 761, 840, 841, 920};
        all.push_back(intro);

        all.push_back(ChatSection());

        LanguageSectionData optionsOfTheDay;
        optionsOfTheDay.name = "optnuotd";
        optionsOfTheDay.strings = {u"Options"};
        all.push_back(optionsOfTheDay);
        for (const LanguageSectionData& s : CreationSections()) all.push_back(s);
        all.push_back(OptionsSection());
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
            // The captions of the menu bar's buttons.
            {3000129, "Journal"},
            {3000130, "Skills"},
            {3000134, "Help"},
            {3000430, "Map"},
            {3000431, "Backpack"},
            {3001020, "Paperdoll"},
            // The test shard's context menu entries.
            {3006100, "Talk"},
            {3006101, "Hire"},
            {3006102, "Bank"},
            {3006103, "Buy"},
            {3006104, "Sell"},
            {3006105, "Train"},
        };
        // The 52 skill names that preload copies from 1044060 onwards.
        for (int32_t i = 0; i < 52; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Skill %d", i + 1);
            r.push_back({1044060 + i, name});
        }
        AddPaperdollClilocs(r);
        // Item names, shown by name labels.
        for (const auto& [graphic, name] : ItemTileNames()) r.push_back({kItemNameBase + graphic, name});
        AddSpeechClilocs(r);
        AddPropertyClilocs(r);
        AddHelpClilocs(r);
        AddCreationClilocs(r);
        return r;
    }();
    return rows;
}

}  // namespace mkdata
