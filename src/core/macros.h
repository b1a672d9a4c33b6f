// Keyboard macros: a key with a fixed Ctrl/Alt/Shift state bound to up to ten actions.
//
// The macros of a character live in "macros.txt" (key lines in 8-bit text, action lines as
// "+" and UTF-16 little-endian text, blocks ended by "########"); key names come from
// "keynames.txt", one line per keyboard scan code 0..88, and a macro is always written under
// the name of its scan code there so that it reads back. Playback runs one action per world
// step of the session tick, with delays, a wait for the server's target cursor and a bounded
// number of retries. Everything here runs on the main thread.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/key_routing.h"
#include "core/port_slot.h"

// ---- key names --------------------------------------------------------------------------

inline constexpr int32_t kKeyNameCount = 89;  // scan codes 0..88
inline constexpr const char* kKeyNamesFile = "keynames.txt";
inline constexpr const char* kMacrosFile = "macros.txt";

// One optional name per scan code; an absent entry matches nothing.
using KeyNameTable = std::array<std::optional<std::string>, kKeyNameCount>;

// Reads "keynames.txt" (all absent when the file is missing).
KeyNameTable LoadKeyNames();
// The table read by the last CAppCore::LoadMacros.
const KeyNameTable& KeyNames();
// The first scan code whose name equals `name`, or -1.
int32_t ScanCodeOfKeyName(const KeyNameTable& names, std::string_view name);

// ---- the macro records ---------------------------------------------------------------

inline constexpr int32_t kMaxMacroActions = 10;

// Action codes (index into the action table; 0 does nothing).
enum MacroActionCode : int32_t {
    kMacroNull = 0,
    kMacroSay = 1,
    kMacroEmote = 2,
    kMacroWhisper = 3,
    kMacroYell = 4,
    kMacroWalk = 5,
    kMacroWarPeace = 6,
    kMacroPaste = 7,
    kMacroOpen = 8,
    kMacroClose = 9,
    kMacroMinimize = 10,
    kMacroMaximize = 11,
    kMacroOpenDoor = 12,
    kMacroUseSkill = 13,
    kMacroLastSkill = 14,
    kMacroCastSpell = 15,
    kMacroLastSpell = 16,
    kMacroLastObject = 17,
    kMacroBow = 18,
    kMacroSalute = 19,
    kMacroQuitGame = 20,
    kMacroAllNames = 21,
    kMacroLastTarget = 22,
    kMacroTargetSelf = 23,
    kMacroArmDisarm = 24,
    kMacroWaitForTarget = 25,
    kMacroTargetNext = 26,
    kMacroAttackLast = 27,
    kMacroDelay = 28,
    kMacroCircleTrans = 29,
    kMacroCommand = 30,
    kMacroCloseGumps = 31,
    kMacroAlwaysRun = 32,
    kMacroSaveDesktop = 33,
    kMacroKillGumpOpen = 34,
    kMacroPrimaryAbility = 35,
    kMacroSecondaryAbility = 36,
    kMacroSetUpdateRange = 37,
    kMacroModifyUpdateRange = 38,
    kMacroIncreaseUpdateRange = 39,
    kMacroDecreaseUpdateRange = 40,
    kMacroMaxUpdateRange = 41,
    kMacroMinUpdateRange = 42,
    kMacroDefaultUpdateRange = 43,
    kMacroUpdateRangeInfo = 44,
    kMacroEnableRangeColor = 45,
    kMacroDisableRangeColor = 46,
    kMacroToggleRangeColor = 47,
};
inline constexpr int32_t kMacroActionNames = 48;  // codes 0..47

// The windows of "Open", "Close", "Minimize" and "Maximize" (0..14).
inline constexpr int32_t kMacroWindowCount = 15;
// The windows by number.
enum MacroWindow : int32_t {
    kWinConfiguration = 0,
    kWinPaperdoll = 1,
    kWinStatus = 2,
    kWinJournal = 3,
    kWinSkills = 4,
    kWinMageSpellbook = 5,
    kWinChat = 6,
    kWinBackpack = 7,
    kWinOverview = 8,
    kWinMail = 9,
    kWinPartyManifest = 10,
    kWinPartyChat = 11,
    kWinNecroSpellbook = 12,
    kWinPaladinSpellbook = 13,
    kWinCombatBook = 14,
};

// The kind of argument an action takes.
enum class MacroArgKind { None, Text, Direction, Window, Skill, Spell, Hand };

// The action's name ("NULL" for 0; "" outside 0..47).
const char* MacroActionName(int32_t code);
MacroArgKind MacroActionArgKind(int32_t code);
// Whether the action does anything only with a player in the world.
bool MacroActionNeedsWorld(int32_t code);
// The window names ("Configuration" .. "CombatBook"); "" outside 0..14.
const char* MacroWindowName(int32_t window);
// The walk directions ("NW" .. "W"); "" outside 0..7.
const char* MacroDirectionName(int32_t direction);

struct MacroAction {
    int32_t code = kMacroNull;
    int32_t number = 0;
    std::u16string text;  // speech text, delay, update range or command text (empty: none)
    int32_t extra1 = 0;   // kept and exported as they are
    int32_t extra2 = 0;
};

struct Macro {
    int32_t virtualKey = 0;  // from the scan code
    int32_t keyData = 0;     // scan code << 16, as in a key message's lParam
    int32_t ctrl = 0;        // 0 or 1
    int32_t alt = 0;
    int32_t shift = 0;
    int32_t actionCount = 0;  // 0..kMaxMacroActions
    std::array<MacroAction, kMaxMacroActions> actions{};

    int32_t ScanCode() const { return (keyData >> 16) & 0xff; }
};

// The macro list; a macro's index is its position. The options window edits it in place and
// then calls CAppCore::SaveMacros.
using MacroList = std::vector<Macro>;
MacroList& Macros();
// Releases the macro list and the key names (shutdown).
void FreeMacros();

// A macro for a scan code: the virtual key and key data filled in from the code.
Macro MakeMacroForScanCode(int32_t scanCode, bool ctrl, bool alt, bool shift);
// The name a macro is written under (its scan code's key name), "" when the table has none.
std::string MacroKeyName(const Macro& macro, const KeyNameTable& names);

// ---- the file format -------------------------------------------------------------------

// One action text ("Walk SW", "Say hello") in; false when the name matches no action.
bool ParseMacroAction(std::u16string_view line, MacroAction& action);
// One action text out: the name, one blank, the argument.
std::u16string FormatMacroAction(const MacroAction& action);

// A whole "macros.txt" in and out. Blocks whose key name is not in the table are skipped;
// a macro whose scan code has no name cannot be written and is left out (counted in *skipped).
MacroList ParseMacrosFile(std::span<const uint8_t> bytes, const KeyNameTable& names);
std::vector<uint8_t> FormatMacrosFile(const MacroList& macros, const KeyNameTable& names, int32_t* skipped = nullptr);

// The path macros are read from and written to for the current character ("" when a name is
// missing), before the plain "macros.txt" fallback.
std::string MacrosFilePath();

// The list's load and save for the current character: LoadMacroList reads "keynames.txt"
// and the macros (the character's copy, else the plain file), false when there is none;
// SaveMacroList writes them back (false when no file could be written; the old file is
// kept). CAppCore::LoadMacros and CAppCore::SaveMacros run them.
bool LoadMacroList();
bool SaveMacroList();

// ---- the key bindings ------------------------------------------------------------------

// The first macro bound to the key with these modifiers, or -1.
int32_t FindMacroForKey(int32_t virtualKey, bool ctrl, bool alt, bool shift);
// The key bindings of the list, for the key routing (in list order).
std::span<const MacroKeyBinding> MacroKeyBindings();

// ---- the names of skills and spells ----------------------------------------------------

// The "UseSkill" and "CastSpell" actions are written with the skill's and the spell's name.
// Those tables live in the floors above; the application installs its source at start-up
// (InstallClientMacroNames, app/macro_playback.h). Until then no skill or spell has a name.
class MacroNameSource : public PortSlot<MacroNameSource> {
public:
    virtual ~MacroNameSource() = default;
    virtual int32_t SkillCount() { return 0; }
    virtual std::string SkillName(int32_t /*skill*/) { return {}; }
    virtual int32_t SpellCount() { return 0; }
    virtual int32_t SpellIdByIndex(int32_t /*n*/) { return 0; }
    virtual std::string SpellName(int32_t /*id*/) { return {}; }
};
