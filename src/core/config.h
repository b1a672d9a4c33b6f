// The configuration files: "qx.cfg", the login file ("login.cfg" unless `LoginServerFile`
// names another), the per-character copy "Desktop/<account>/<shard>/<character>/qx.cfg"
// and, while the server stores the settings, the shared copy "Desktop/common/qx.cfg".
// Each is 8-bit text of lines "key=value"; a fixed table of directives (`ConfigDirective`)
// maps each key (case-blind) to a directive id, and the reader applies each known line to
// the session state or the option tables (option_tables.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/app.h"

enum class DirectiveId : int32_t {
    CdRomDataPath,
    CacheSize,
    HdUsage,
    PlayerName,
    Password,
    Sound,
    SoundVol,
    Music,
    MusicVol,
    ObscenityFilter,
    ObsceneWord,
    FilterPassword,
    PageFlip,
    GDIFullScreen,
    FrameCounter,
    SavePassword,
    FullScreen,
    FullScreenRes,
    GamePlayWindowSize,
    UserLanguageCodeString,
    EditServer,
    UserCentral,
    ShowIntroAnim,
    use565,
    EnableMessenger,
    QXMessengerPing,
    autoLogIn,
    OrderCache,
    OrderCacheOnStartup,
    RememberAcctPW,
    GlobalQueue,
    LoginServerFile,
    LoginServer,
    BackupLoginServer,
    AcctID,
    AcctLastName,
    AcctPassword,
    NextLoginKey,
    DefaultChar,
    Mouse,
    MouseThread,
    UseVerData,
    SaveJournal,
    JournalSaveFile,
    JournalSaveUnicode,
    NotorietyQuery,
    UseCircleTrans,
    CircleTransRadius,
    CircleTransPos,
    FilterPWOn,
    Footsteps,
    ShowTips,
    LastTip,
    CurrentVer,
    BarkTimeModifier,
    ScaleBarkTimes,
    CombatHueColor,
    FrameSkipping,
    AllowPathfind,
    HoldTabForCombat,
    OffsetGumps,
    AutoArrangeMinimized,
    UnicodeSpeech,
    AltKeyModNum,
    Sound8Bit,
    ReverseSpeakers,
    ChatColorSelfText,
    ChatColorSelfName,
    ChatColorOpsText,
    ChatColorOpsName,
    ChatColorMutedText,
    ChatColorMutedName,
    ChatColorText,
    ChatColorName,
    ChatColorMenuOption,
    ChatColorInput,
    ChatColorSystemMessage,
    ChatColorConferenceMenuBackground,
    ChatColorCommandMenuBackground,
    ChatColorUserListBackground,
    ChatColorTextBackground,
    ChatColorInputBackground,
    ChatColorDialogBackground,
    ChatFontNumber,
    ChatSpaceWidth,
    ChatAntiAlias,
    BarkFontNumber,
    ProfileColor1,
    ProfileColor2,
    HighlightColorInnocent,
    HighlightColorFriend,
    HighlightColorCanAttack,
    HighlightColorCriminal,
    HighlightColorEnemy,
    HighlightColorMurderer,
    AssumePlayAsGhost,
    UseToolTips,
    ToolTipPreDelay,
    ToolTipFont,
    ToolTipTextColor,
    PopupHelpEnabled,
    PopupHelpPreDelay,
    PopupHelpTextColor,
    PopupHelpTextFont,
    PopupHelpSticky,
    PopupHelpPersistant,
    PartyMessageColor,
    CensorFlesh,
    CensorBlood,
    CensoredBloodColor,
    TranslationServer,
    TranslationServerIPAddress,
    TranslationServerTranslatorName,
    TranslationServerSystranNFWMarker,
    TranslationServerSystranTopicalGlossaries,
    TranslationServerSystranDocumentType,
    TranslationServerAutomatic,
    AllowWindowResize,
    SpamLimit,
    FileManagerAddSearchPath,
    GMHelpQueueLinesPerRequest,
    GMHelpQueueMaxCharactersPerLine,
    ColoredLighting,
    ShadedFonts,
    ClientFirstLaunch,
    SkillReportDiff,
    ShowIncomingNames,
    StatReport,
    LastServerID,
    DarkNights,
    AlwaysRun,
    NewbieDesktop,
    SaveDesktop,
    CancelGumpOpen,
    FilterWeather,
    Season,
    NumPassTries,
    TreeCanopies,
    Desolation,
    CombatMusic,
    ClientLogin,
    ColorOutOfRange,
    RuntimeDebugMsg,
    ShiftForContext,
    QuestionFlags,
    DisableMenubar,
    ItemPropsMode,
    ItemPropsIcon,
    HouseCacheSize,
    CipherSeedMixA,
    CipherSeedMixB,
    CipherSeedMixC,
    CipherSeedMixD,
    CipherStep1,
    CipherStep2,
    CipherStep3,
    CipherLoginMix,
    MessengerPort,
    WindowScale,
    Count
};

// Who may set a directive. A settings file the server stores for the player only carries
// display and interface settings: the directives that choose servers, ciphers, search
// paths, file paths, accounts and passwords are taken from the player's own files only.
enum class DirectiveScope : uint8_t { Interface, LocalOnly };

struct ConfigDirective {
    const char* key;
    DirectiveId id;
    DirectiveScope scope;
};
inline constexpr int32_t kDirectiveCount = static_cast<int32_t>(DirectiveId::Count);
const ConfigDirective* DirectiveTable();  // kDirectiveCount rows in file order
// Case-blind; null for an unknown key.
const ConfigDirective* FindDirective(const char* key);
const char* DirectiveKey(DirectiveId id);

// Session values the directives set that live neither in CAppCore::State nor in the options.
struct ConfigValues {
    // (UseVerData is the version patches' own switch, core/verdata.h.)
    uint8_t autoLogIn = 0, showTips = 1, censorFlesh = 0, censorBlood = 0, chatAntiAlias = 0, filterWeather = 0,
            frameCounter = 0;
    int32_t chatSpaceWidth = 0, lastTip = 0, currentVer = 0, lastServerID = 0, clientLogin = 0, altKeyModNum = 0;
    // (CensoredBloodColor is the blood span operation's own colour, graphics/span_ops.h.)
    int32_t combatHueColor = 0, profileColor1 = 0, profileColor2 = 0;
    LoginServerEntry editServer;
    bool haveEditServer = false;
    std::string userCentral;
    std::string loginServerFile;
    std::string journalSaveFile;
    int32_t circleTransX = 0, circleTransY = 0;
    std::string translationServerAddress = "127.0.0.1";
    uint16_t translationServerPort = 28888;
    uint16_t messengerPort = 5300;  // the messenger service's port on the game server's host
    std::string translatorName, systranNFWMarker, systranTopicalGlossaries, systranDocumentType;
    uint8_t allowWindowResize = 0, clientFirstLaunch = 0, runtimeDebugMsg = 0;
    uint8_t popupHelpActive = 0, popupHelpSuppressed = 0;
    bool gdiFullScreenRead = false;  // `GDIFullScreen` was read in this process
    bool forgetPassword = false;     // the login screen's "do not remember the password"
    bool firstLoginsRuleDone = false;
};
ConfigValues& Config();
// Back to a fresh process (tests).
void ResetConfigValues();

inline constexpr const char* kMainConfigFile = "qx.cfg";
inline constexpr const char* kDefaultLoginFile = "login.cfg";
inline constexpr size_t kMaxConfigLineLength = 256;

// The lines of a configuration file as the line reader sees them: a line ends at a CR or
// an LF, an end byte of the other kind right after it belongs to the same line end, a
// second of the same kind ends a further, empty line; a last line without an end counts.
// `end` - `start` is the whole line; readers keep at most kMaxConfigLineLength bytes of it.
struct ConfigLine {
    size_t start;
    size_t end;   // the line's bytes stop here
    size_t next;  // the next line starts here (after the line end)
};
std::vector<ConfigLine> SplitConfigLines(const std::vector<uint8_t>& bytes);
// The kept text of one line (cut to kMaxConfigLineLength bytes).
std::string ConfigLineText(const std::vector<uint8_t>& bytes, const ConfigLine& line);

// Splits one line into key and value by the file's syntax; false for a line without a key
// or with an empty value. `valueEndsAtBlank` is the getQXCfgDirective form.
bool ParseConfigLine(const std::string& line, std::string& key, std::string& value, bool valueEndsAtBlank = false);

// Where a file read comes from, which decides the directives it may set.
enum class ConfigSource {
    MainFile,       // qx.cfg or the login file: every directive
    CharacterCopy,  // the player's own per-character copy
    ServerCopy,     // the shared copy the server stores: display and interface only
};
// Applies one directive value as read from a file of that source; false when the
// source may not set it.
bool ApplyDirective(const ConfigDirective& d, const std::string& value, ConfigSource source, bool perCharacter);

// Rewrites the directive's line in the per-character (or shared) copy, else the main file,
// or appends it. Writes go aside and are renamed; a failed write is reported.
void saveConfigDirective(DirectiveId id, const char* value);
void saveMainConfigDirective(DirectiveId id, const char* value);
// Several saves in turn, each starting from what the one before left: the files end exactly
// as that many single saves would leave them (their bytes, their reports, a file readable by
// its owner alone once a secret was written into it), each read once and written at most once.
struct DirectiveValue {
    DirectiveId id;
    const char* value;
};
void saveConfigDirectives(std::initializer_list<DirectiveValue> values);
void saveMainConfigDirectives(std::initializer_list<DirectiveValue> values);
// Reads the directive's value from the per-character copy or the main file into `out`
// (at most outSize - 1 bytes); 1 when found, else 0.
int32_t getQXCfgDirective(DirectiveId id, char* out, size_t outSize);

// "a.b.c.d,port": four groups of 1-3 digits, a comma and a port of 4 or 5 digits.
bool IsNumericAddress(const char* text);
