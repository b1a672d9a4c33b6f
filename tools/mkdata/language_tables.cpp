// The texts of the synthetic install's language files. Add a section to
// LanguageSectionTable and numbered texts to EnglishClilocTable as screens need them.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "mkdata/mkdata_writers.h"
#include "mkdata/creation_data.h"
#include "mkdata/help_data.h"
#include "mkdata/paperdoll_art.h"
#include "mkdata/skill_data.h"
#include "mkdata/write_language.h"
#include "mkdata/options_data.h"
#include "windows/weapon_ability.h"

namespace mkdata {

namespace {

constexpr int32_t kItemNameBase = 1020000;

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The tooltips past the login screens' own: the appearance screen of character creation, the
// server list's sort buttons, the menu bar's buttons, and the buttons of the windows in the
// world whose faces are too small for a word.
const std::vector<std::pair<int32_t, std::u16string>>& MoreTooltips() {
    static const std::vector<std::pair<int32_t, std::u16string>> rows = {
        {100035, u"Choose the colour of your hair"},
        {100036, u"Choose your hair style"},
        {100037, u"Choose your facial hair and its colour"},
        {100038, u"Switch between a male and a female character"},
        {100039, u"Choose the colour of your skin"},
        {100040, u"Choose the colour of your shirt"},
        {100041, u"Choose the colour of your pants"},
        {100042, u"Choose the colour of your skirt"},
        {100043, u"Type the name of your character here"},
        {100044, u"Back to the choice of profession"},
        {100045, u"Go on to choose the town you start in"},
        {100058, u"Sort the servers by round-trip time"},
        {100059, u"Sort the servers by how full they are"},
        {100060, u"Sort the servers by time zone"},
        {100070, u"Open the map of the land around you"},
        {100071, u"Open the paperdoll of your character"},
        {100072, u"Open your backpack"},
        {100073, u"Open the journal of what was said"},
        {100074, u"Open the list of your skills"},
        {100075, u"Ask the game masters for help"},
        {100076, u"Open the help window"},
        {100077, u"Fold or unfold the menu bar"},
        // The paperdoll's gems and the status sheet's minimise corner.
        {100080, u"Double-click to see this character's virtues"},
        {100081, u"Double-click to see this character's profile"},
        {100082, u"Double-click to open the party window"},
        {100083, u"Make the status window small"},
        // The item properties display in its small form.
        {100084,
         u"Item properties: rest the pointer on an object to read its properties here. "
         u"Double-click to change where they show; drag to move."},
        // The trade window's two boxes.
        {100086, u"Accept this trade: it is made when both sides have accepted"},
        {100087, u"Ticked when the other side has accepted"},
        // The messenger's command buttons by kind (100100 + kind), and its send button.
        {100103, u"Accept"},
        {100104, u"Cancel"},
        {100105, u"Back to the address you saw before"},
        {100106, u"Write a message to this address"},
        {100107, u"Reply to this message"},
        {100108, u"Delete the chosen message"},
        {100109, u"Delete the chosen greeting card"},
        {100110, u"Forward this message"},
        {100111, u"Change the description"},
        {100112, u"Write a new message"},
        {100113, u"Open the address book"},
        {100114, u"Include the original message"},
        {100115, u"Send the message"},
    };
    return rows;
}

// The house tool bar's tooltips and labels, and the context help window's words.
const std::vector<ClilocRow>& ToolClilocs() {
    static const std::vector<ClilocRow> rows = {
        {1061016, "Show the walls"},
        {1061017, "Show the doors"},
        {1061018, "Show the floors"},
        {1061019, "Show the stairs"},
        {1061020, "Show the teleporters"},
        {1061021, "Show the other pieces"},
        {1061022, "Erase: click a piece to take it away"},
        {1061023, "Pick: click a piece of the house to take up the same"},
        {1061024, "Show the design commands"},
        {1061025, "Back to the list of pieces"},
        {1061026, "Show the other forms of this piece"},
        {1061027, "Next page of pieces"},
        {1061028, "Previous page of pieces"},
        {1061029, "Show or hide the first floor"},
        {1061030, "Show or hide the second floor"},
        {1061031, "Show or hide the third floor"},
        {1061032, "Show or hide the roof"},
        {1061033, "Work on the first floor"},
        {1061034, "Work on the second floor"},
        {1061035, "Work on the third floor"},
        {1061036, "Work on the roof"},
        {1061037, "Help on designing a house"},
        {1061038, "What the changes cost"},
        {1061039, "Pieces in the house, at most ~1_MAX~; doors, at most ~2_MAX~"},
        {1061041, "Keep a copy of this design"},
        {1061042, "Build this design"},
        {1061043, "Go back to the kept copy"},
        {1061044, "Bring the design in line with the server"},
        {1061045, "Take every piece away"},
        {1061047, "Go back to the house as it stands"},
        {1062113, "Pieces"},
        {1062114, "Doors"},
    };
    return rows;
}

// The gump texts the client shows: tooltips of buttons that have none of their own (the
// number is then the button's art) and of the hue picker.
const std::vector<std::pair<int32_t, std::u16string>>& GumpTextRows() {
    static const std::vector<std::pair<int32_t, std::u16string>> rows = {
        // The options window's bottom row (their normal arts).
        {239, u"Save your changes and keep the window open"},
        {243, u"Close the window without saving your changes"},
        {246, u"Set this page back to its defaults"},
        {249, u"Save your changes and close the window"},
        // The paperdoll's buttons.
        {2006, u"Open the options window"},
        {2009, u"Log out of the game"},
        {2012, u"Open the journal of what was said"},
        {2015, u"Open the list of your skills"},
        {2018, u"Open the chat"},
        {2021, u"Switch to war mode"},
        {2024, u"Switch to peace mode"},
        {2027, u"Open your status"},
        {2031, u"Ask the game masters for help"},
        // The hue picker.
        {2310, u"Click a colour to choose it"},
        // The options window's filter and macro pages.
        {2450, u"Accept the password"},
        {2455, u"Keep the old password"},
        {2460, u"Make a new macro"},
        {2463, u"Delete this macro"},
        {2466, u"Show the previous macro"},
        {2469, u"Show the next macro"},
        {2472, u"Change the filter password"},
    };
    return rows;
}

// The section "gt_<base>": the rows from base up to the next section's base, empty between
// them; at least one (empty) text, as a section must hold one.
LanguageSectionData GumpTextSection(const char* name, int32_t base) {
    static constexpr int32_t kBases[] = {0, 1010, 2000, 2310, 2400, 4000, 5000, 5400, 100000};
    int32_t next = 100000;
    for (int32_t b : kBases)
        if (b > base) {
            next = b;
            break;
        }
    LanguageSectionData section;
    section.name = name;
    section.strings.resize(1);
    for (const auto& [number, text] : GumpTextRows()) {
        if (number < base || number >= next) continue;
        const size_t entry = size_t(number - base);
        if (section.strings.size() <= entry) section.strings.resize(entry + 1);
        section.strings[entry] = text;
    }
    return section;
}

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
    // The service's event lines, chat text 20 + the event number: what the conference
    // service tells the user about the commands of the menus and about the others in the
    // conference. Events 37 and 38 are a user's line: the name, then the text; event 39 only
    // marks the minimized window.
    static constexpr const char16_t* kEvents[41] = {
        u"You are already ignoring %1.",                       // 1
        u"You are no longer ignoring %1.",                     // 2
        u"%1 has left the conference.",                        // 3
        u"You are now ignoring %1.",                           // 4
        u"There is no one named %1 in the chat.",              // 5
        u"Only a moderator can do that.",                      // 6
        u"There is no conference named %1.",                   // 7
        u"The conference %1 needs a password.",                // 8
        u"That password is not right.",                        // 9
        u"%1 has joined the conference.",                      // 10
        u"%1 has been removed from the conference.",           // 11
        u"%1 has removed you from the conference.",            // 12
        u"%1 may speak now.",                                  // 13
        u"%1 may no longer speak.",                            // 14
        u"You may speak now.",                                 // 15
        u"You may no longer speak in this conference.",        // 16
        u"%1 is now a moderator.",                             // 17
        u"You are now a moderator.",                           // 18
        u"%1 is no longer a moderator.",                       // 19
        u"You are no longer a moderator.",                     // 20
        u"The conference's password is now %1.",               // 21
        u"The conference no longer has a password.",           // 22
        u"%1 is ignoring you.",                                // 23
        u"You cannot whisper to yourself.",                    // 24
        u"%1 does not take private messages.",                 // 25
        u"%1 takes private messages again.",                   // 26
        u"You no longer take private messages.",               // 27
        u"You take private messages again.",                   // 28
        u"The name %1 is already taken.",                      // 29
        u"The name %1 cannot be used in the chat.",            // 30
        u"Your chat name is %1.",                              // 31
        u"A conference named %1 already exists.",              // 32
        u"You are already in the conference %1.",              // 33
        u"The chat does not know that command.",               // 34
        u"Only moderators may speak in this conference now.",  // 35
        u"Everyone may speak in this conference now.",         // 36
        u"%1: %2",                                             // 37
        u"%1: %2",                                             // 38
        u"New messages have come in.",                         // 39
        u"%1 is in the conference %2.",                        // 40
        u"The chat service is closing.",                       // 41
    };
    for (int event = 1; event <= 41; ++event) chat.strings[static_cast<size_t>(event + 20)] = kEvents[event - 1];
    // "/b " to "/z " for the words sent with the letters b to z, then four more.
    for (int word = 65; word <= 93; ++word) {
        const std::string letters = word <= 89 ? std::string(1, static_cast<char>('b' + word - 65))
                                               : "s" + std::string(1, static_cast<char>('a' + word - 90));
        chat.strings[static_cast<size_t>(word)] = Widen("/" + letters + " ");
    }
    for (int prompt = 96; prompt < 107; ++prompt) {
        chat.strings[static_cast<size_t>(prompt)] = u"Type the name or the words for this command:";
    }
    return chat;
}

}  // namespace

const std::vector<LanguageCodeRow>& LanguageCodeTable() {
    static const std::vector<LanguageCodeRow> rows = {
        {"enu", 101, "English", "United States"}, {"eng", 102, "English", "United Kingdom"},
        {"fra", 103, "French", "France"},         {"deu", 104, "German", "Germany"},
        {"esn", 105, "Spanish", "Spain"},         {"ita", 106, "Italian", "Italy"},
        {"ptb", 107, "Portuguese", "Brazil"},     {"jpn", 108, "Japanese", "Japan"},
        {"kor", 109, "Korean", "Korea"},          {"chs", 110, "Chinese", "People's Republic of China"},
        {"cht", 111, "Chinese", "Taiwan"},        {"rus", 112, "Russian", "Russia"},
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
            u"Manage your account on the web",             // 100000 main menu: account page
            u"Create a new account on the web",            // 100001 main menu: registration
            u"Get help on the web",                        // 100002 main menu: support
            u"",                                           // 100003
            u"",                                           // 100004
            u"Play the introduction again",                // 100005 main menu: intro
            u"Show who made this game",                    // 100006 main menu: credits
            u"",                                           // 100007
            u"Log in",                                     // 100008 account login: OK
            u"Type your account name here",                // 100009 account login: account field
            u"Type your password here",                    // 100010 account login: password field
            u"Quit",                                       // 100011 main menu: quit
            u"",                                           // 100012
            u"",                                           // 100013
            u"",                                           // 100014
            u"Play on the server you chose last time",     // 100015 server list: last server
            u"",                                           // 100016
            u"",                                           // 100017
            u"Back to the main menu",                      // 100018 server list: back
            u"Connect to the chosen server",               // 100019 server list: OK
            u"",                                           // 100020
            u"",                                           // 100021
            u"Choose this character",                      // 100022 character list: a character
            u"An empty place for a new character",         // 100023 character list: empty slot
            u"Delete the chosen character",                // 100024 character list: delete
            u"Make a new character",                       // 100025 character list: new
            u"Back to the server list",                    // 100026 character list: back
            u"Enter the world with the chosen character",  // 100027 character list: play
        };
        for (const auto& [number, text] : MoreTooltips()) {
            const size_t entry = size_t(number - 100000);
            if (tooltips.strings.size() <= entry) tooltips.strings.resize(entry + 1);
            tooltips.strings[entry] = text;
        }
        all.push_back(tooltips);

        // Gump texts by number range: "gt_<base>" holds the texts numbered base and up. A
        // number the client never shows a text for stays empty, so it shows nothing.
        for (int base : {0, 1010, 2000, 2310, 2400, 4000, 5000, 5400}) {
            char name[16];
            std::snprintf(name, sizeof name, "gt_%04d", base);
            all.push_back(GumpTextSection(name, base));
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
        // The 52 skill names that preload copies from 1044060 onwards: the skills' own names.
        for (int32_t i = 0; i < kSkillRecordCount; ++i) r.push_back({1044060 + i, SkillRecords()[i].name});
        AddPaperdollClilocs(r);
        // Item names, shown by name labels.
        for (const auto& [graphic, name] : ItemTileNames()) r.push_back({kItemNameBase + graphic, name});
        AddSpeechClilocs(r);
        AddPropertyClilocs(r);
        AddHelpClilocs(r);
        AddCreationClilocs(r);
        // The weapon abilities: the name, and the ability book page's tooltip.
        for (int32_t n = 1; n <= 13; ++n) {
            const std::string name = WeaponAbility::GetAbilityName(n);
            r.push_back({1028837 + n, name});
            r.push_back({1061692 + n, name + ": a special move of the weapon in your hands"});
        }
        // Texts another table already gives keep their words.
        for (const ClilocRow& row : ToolClilocs()) {
            const bool given =
                std::any_of(r.begin(), r.end(), [&](const ClilocRow& x) { return x.number == row.number; });
            if (!given) r.push_back(row);
        }
        return r;
    }();
    return rows;
}

}  // namespace mkdata
