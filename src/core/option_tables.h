// The user-visible options: six static tables (`OptionTable`) of boolean, hidden boolean,
// colour, numeric, font and choice options. Each row names a key, the variable that holds
// the value (a member of OptionValues) and its default. The options window reads, sets
// and resets options by key; the configuration reader sets the variables directly;
// SaveConfigOptions writes them all back into "qx.cfg" and the character's copy.
//
// Key lookup: a UTF-16 key selects the first row, in table order, whose key begins with
// it (case-sensitive). A key ending in "$" is looked up, without the "$", in the hidden
// table only. "%SpeechHue", "%EmoteHue" and "%PartyMessageColor" are colour keys too.
#pragma once
#include <cstdint>
#include <string>

// Every option variable, in one place so a test can start afresh.
struct OptionValues {
    // boolean table
    uint8_t sound = 1, music = 1, footsteps = 1, allowPathfind = 1, holdTabForCombat = 1, offsetGumps = 1,
            autoArrangeMinimized = 1, assumePlayAsGhost = 0, useCircleTrans = 0, scaleBarkTimes = 1, frameSkipping = 0,
            notorietyQuery = 1, showIntroAnim = 0, orderCacheOnStartup = 0, saveJournal = 0, journalSaveUnicode = 0,
            rememberAcctPW = 0, globalQueue = 0, filterPWOn = 0, obscenityFilter = 1, fullScreen = 0, useToolTips = 1,
            popupHelpEnabled = 1, popupHelpSticky = 0, popupHelpPersistant = 1, translationServer = 1,
            translationServerAutomatic = 1, coloredLighting = 1, showIncomingNames = 1, statReport = 1, darkNights = 0,
            alwaysRun = 0, newbieDesktop = 0, treeCanopies = 0, desolation = 1, combatMusic = 1, shiftForContext = 0,
            disableMenubar = 0, itemPropsIcon = 1;
    // ShadedFonts (FontManager) and ColorOutOfRange (the update range) live with their owners.
    // hidden table: the value read from the configuration (the renderer and the other
    // readers use these); a change made by the options window is kept as an override.
    // Use565 lives with the pixel format (PixelFormat).
    uint8_t sound8Bit = 0, reverseSpeakers = 0, unicodeSpeech = 0, mouseThread = 1, pageFlip = 1, gdiFullScreen = 0,
            enableMessenger = 1, qxMessengerPing = 1;
    static constexpr int32_t kHiddenRows = 9;
    uint8_t hiddenOverridden[kHiddenRows] = {};
    uint8_t hiddenOverride[kHiddenRows] = {};
    // colour table (15-bit colours, or hue numbers in the is-hue rows); the six highlight
    // colours are the notoriety hue table's levels 1 to 6 (mobile drawing).
    int32_t chatColorInput = 0, chatColorMenuOption = 0, chatColorName = 0, chatColorText = 0, chatColorMutedName = 0,
            chatColorMutedText = 0, chatColorOpsName = 0, chatColorOpsText = 0, chatColorSelfName = 0,
            chatColorSelfText = 0, chatColorSystemMessage = 0, chatColorTextBackground = 0,
            chatColorInputBackground = 0, chatColorUserListBackground = 0, chatColorConferenceMenuBackground = 0,
            chatColorCommandMenuBackground = 0, chatColorDialogBackground = 0, toolTipTextColor = 0,
            popupHelpTextColor = 0, partyMessageColor = 368;
    // numeric table; CircleTransRadius is the transparency circle's own radius
    int32_t skillReportDiff = 10, soundVol = 255, musicVol = 255, barkTimeModifier = 100, toolTipPreDelay = 1000,
            popupHelpPreDelay = 1000, questionFlags = 0, houseCacheSize = 300;
    // font table
    int32_t chatFontNumber = 2, barkFontNumber = 0, popupHelpTextFont = 1, toolTipFont = 1;
    // choice table
    static constexpr int32_t kChoiceField = 520;
    char fullScreenRes[kChoiceField] = "640x480";
    char gamePlayWindowSize[kChoiceField] = "640x480";
    char language[kChoiceField] = "English";
    char itemPropsMode[kChoiceField] = "Follow Mouse";
    // set when a hidden option changed: the options window tells the user to restart
    uint8_t restartNotice = 0;

    OptionValues();  // fills the colour defaults
};
OptionValues& Options();
// Back to the values a fresh process starts with, the owners' settings included (tests).
void ResetOptionValues();

// "#rrggbb" written as 0xRRGGBB, as a 15-bit colour.
constexpr int32_t Rgb15(uint32_t rgb) {
    return static_cast<int32_t>((((rgb >> 16) & 0xff) >> 3) << 10 | (((rgb >> 8) & 0xff) >> 3) << 5 |
                                ((rgb & 0xff) >> 3));
}

bool IsBoolOption(const char16_t* key);
int32_t GetBoolOption(const char16_t* key);
int32_t GetBoolOptionDefault(const char16_t* key);
void SetBoolOption(const char16_t* key, int32_t value);

bool IsColourOption(const char16_t* key);
int32_t GetColourOption(const char16_t* key);
int32_t GetColourOptionDefault(const char16_t* key);
void SetColourOption(const char16_t* key, int32_t value);

int32_t GetNumericOption(const char16_t* key);
int32_t GetNumericOptionDefault(const char16_t* key);
void SetNumericOption(const char16_t* key, int32_t value);

int32_t GetFontOption(const char16_t* key);
int32_t GetFontOptionDefault(const char16_t* key);
void SetFontOption(const char16_t* key, int32_t value);

// The 8-bit text; empty for an unknown key.
const char* GetChoiceOption(const char16_t* key);
const char* GetChoiceOptionDefault(const char16_t* key);
void SetSavedRadioConfigOption(const char16_t* key, const char16_t* value);

// Every boolean, colour, numeric and font variable back to its default (hidden and choice
// options are kept).
void ResetConfigOptions();
bool IsConfigOptionLine(const char* line);
void SaveConfigOptions();
void SaveConfigOptionsOldWay();

// The item-property display mode a text selects ("At Icon" 0, "Always Up" 1,
// "Follow Mouse" 2, "Single Click" 3, case-blind over each name's length); -1 for none.
int32_t ItemPropsModeFromText(const char* text);
