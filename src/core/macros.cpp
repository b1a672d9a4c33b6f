/*
 * Keeps the player's keyboard macros in memory and converts them to and from a text file of
 * blocks, where a key line is followed by action lines and an end line. Loading reads the key
 * names first, because key lines refer to keys by name and a name's position in its table is the
 * scan code. Parsing then builds Macro records, and formatting turns them back into lines. One
 * shared state holds the macro list, the key names and a binding table derived from the list.
 * Load, save and MacroKeyBindings rebuild that table, while key lookup searches the list itself.
 */
#include "core/macros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/char_data.h"
#include "core/qx_report.h"
#include "core/settings_io.h"
#include "core/wide_text.h"
#include "platform/keys.h"

namespace {

// ---- tables ----

struct ActionInfo {
    const char* name;
    MacroArgKind arg;
    bool needsWorld;
};

// The row position is the action code held in MacroAction, so rows must stay in step with the code
// constants. Inserting or moving a row changes what existing codes mean. Files store the name
// instead, so a renamed row no longer matches macros saved earlier.
constexpr ActionInfo kActions[kMacroActionNames] = {
    {"NULL", MacroArgKind::None, false},
    {"Say", MacroArgKind::Text, true},
    {"Emote", MacroArgKind::Text, true},
    {"Whisper", MacroArgKind::Text, true},
    {"Yell", MacroArgKind::Text, true},
    {"Walk", MacroArgKind::Direction, true},
    {"War/Peace", MacroArgKind::None, true},
    {"Paste", MacroArgKind::None, false},
    {"Open", MacroArgKind::Window, true},
    {"Close", MacroArgKind::Window, true},
    {"Minimize", MacroArgKind::Window, true},
    {"Maximize", MacroArgKind::Window, true},
    {"OpenDoor", MacroArgKind::None, true},
    {"UseSkill", MacroArgKind::Skill, true},
    {"LastSkill", MacroArgKind::None, true},
    {"CastSpell", MacroArgKind::Spell, true},
    {"LastSpell", MacroArgKind::None, true},
    {"LastObject", MacroArgKind::None, true},
    {"Bow", MacroArgKind::None, true},
    {"Salute", MacroArgKind::None, true},
    {"QuitGame", MacroArgKind::None, true},
    {"AllNames", MacroArgKind::None, true},
    {"LastTarget", MacroArgKind::None, true},
    {"TargetSelf", MacroArgKind::None, true},
    {"Arm/Disarm", MacroArgKind::Hand, true},
    {"WaitForTarg", MacroArgKind::None, false},
    {"TargetNext", MacroArgKind::None, false},
    {"AttackLast", MacroArgKind::None, false},
    {"Delay", MacroArgKind::Text, false},
    {"CircleTrans", MacroArgKind::None, false},
    {"Command", MacroArgKind::Text, false},
    {"CloseGumps", MacroArgKind::None, false},
    {"AlwaysRun", MacroArgKind::None, false},
    {"SaveDesktop", MacroArgKind::None, false},
    {"KillGumpOpen", MacroArgKind::None, false},
    {"PrimaryAbility", MacroArgKind::None, false},
    {"SecondaryAbility", MacroArgKind::None, false},
    {"SetUpdateRange", MacroArgKind::Text, true},
    {"ModifyUpdateRange", MacroArgKind::Text, true},
    {"IncreaseUpdateRange", MacroArgKind::None, true},
    {"DecreaseUpdateRange", MacroArgKind::None, true},
    {"MaxUpdateRange", MacroArgKind::None, true},
    {"MinUpdateRange", MacroArgKind::None, true},
    {"DefaultUpdateRange", MacroArgKind::None, true},
    {"UpdateRangeInfo", MacroArgKind::None, true},
    {"EnableRangeColor", MacroArgKind::None, true},
    {"DisableRangeColor", MacroArgKind::None, true},
    {"ToggleRangeColor", MacroArgKind::None, true},
};

// The position is the window number kept in MacroAction::number, and the text is the word written
// after Open, Close, Minimize or Maximize.
constexpr const char* kWindowNames[kMacroWindowCount] = {
    "Configuration", "Paperdoll", "Status",         "Journal",          "Skills",
    "MageSpellbook", "Chat",      "Backpack",       "Overview",         "Mail",
    "PartyManifest", "PartyChat", "NecroSpellbook", "PaladinSpellbook", "CombatBook"};

// Clockwise from north-west: 0 is NW, 1 is N, 7 is W.
constexpr const char* kDirectionNames[8] = {"NW", "N", "NE", "E", "SE", "S", "SW", "W"};

constexpr size_t kLineBuffer = 256;
// Two less than kLineBuffer, so a line padded to the full buffer always ends in at least two zero
// bytes.
constexpr size_t kLineCarried = 254;

// ---- module state ----

struct MacroState {
    MacroList macros;
    KeyNameTable keyNames;
    // Derived from macros, one entry per macro in the same order; stale after an edit of the list
    // until RebuildBindings runs.
    std::vector<MacroKeyBinding> bindings;
};

// A function-local static is built on first use, so callers do not depend on the initialisation
// order of other source files.
MacroState& M() {
    static MacroState state;
    return state;
}

std::u16string Widen(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // The step through uint8_t prevents sign extension where char is signed: byte 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return out;
}

// Undoes Widen for units up to 0xFF; of a higher unit just the low byte remains.
std::string Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(static_cast<char>(c & 0xff));
    return out;
}

// The parts are views into `text`, so its storage must outlive them. Runs of blanks give no empty
// parts, and a text of blanks alone gives an empty vector. Tabs do not separate.
std::vector<std::u16string_view> SplitAtBlanks(std::u16string_view text) {
    std::vector<std::u16string_view> parts;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == u' ') ++i;
        size_t start = i;
        while (i < text.size() && text[i] != u' ') ++i;
        if (i > start) parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

// Rejoins with single blanks, so the spacing of the source line is not kept: "Say  hi   there"
// joined from part 1 gives "hi there". A `first` past the last part gives an empty text.
std::u16string JoinFrom(const std::vector<std::u16string_view>& parts, size_t first) {
    std::u16string out;
    for (size_t i = first; i < parts.size(); ++i) {
        if (i > first) out.push_back(u' ');
        out.append(parts[i]);
    }
    return out;
}

// One line of a text file: ends at a CR or LF byte, a CR LF or LF CR pair counting as one end.
// At most kLineCarried bytes are kept; the rest of a longer line is passed over.
class LineReader {
public:
    explicit LineReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::vector<uint8_t> Next() {
        std::vector<uint8_t> line;
        while (pos_ < bytes_.size()) {
            const uint8_t b = bytes_[pos_++];
            if (b == '\r' || b == '\n') {
                // The second byte is swallowed just when it differs from the first. "\r\n" is thus
                // one end, while "\n\n" is two and yields an empty line.
                if (pos_ < bytes_.size()) {
                    const uint8_t n = bytes_[pos_];
                    if ((n == '\r' || n == '\n') && n != b) ++pos_;
                }
                break;
            }
            // Bytes beyond the limit are still consumed, so the next call starts at a true line
            // start and not in the middle of a long line.
            if (line.size() < kLineCarried) line.push_back(b);
        }
        return line;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// Only the first eight bytes count; a longer line that starts with them ends a block too.
bool IsEndLine(const std::vector<uint8_t>& line) {
    return line.size() >= 8 && std::memcmp(line.data(), "########", 8) == 0;
}

// The action text of an action line: "+" and UTF-16 little-endian, or 8-bit text widened.
std::u16string ActionTextOfLine(std::vector<uint8_t> line) {
    std::u16string text;
    if (!line.empty() && line[0] == '+') {
        // Padding to the full buffer makes line[2] and the pair reads below valid even for a lone
        // "+". Characters start at index 1, so the even indexes from 2 on hold the high bytes. A
        // blank at index 2 therefore marks damaged high bytes, and all of them are set back to
        // zero.
        line.resize(kLineBuffer, 0);
        // A line whose zero bytes were replaced by blanks is mended first.
        if (line[2] == ' ')
            for (size_t i = 2; i < kLineBuffer; i += 2) line[i] = 0;
        // Low byte first: '+', 0x53, 0x00 gives U+0053 at i = 1. A zero unit, at the latest one
        // from the padding, ends the text.
        for (size_t i = 1; i + 1 < kLineBuffer; i += 2) {
            const char16_t c = static_cast<char16_t>(line[i] | (line[i + 1] << 8));
            if (c == 0) break;
            text.push_back(c);
        }
        return text;
    }
    for (uint8_t b : line) {
        if (b == 0) break;
        text.push_back(static_cast<char16_t>(b));
    }
    return text;
}

// A key line: the name, then three flags. The flags are found by scanning back from the end
// of the line for three "0" or "1" characters, never before the line's start.
struct KeyLine {
    std::string name;
    bool flags[3] = {false, false, false};
};

bool ParseKeyLine(const std::vector<uint8_t>& raw, KeyLine& out) {
    std::string line(raw.begin(), raw.end());
    // Text after a zero byte is dropped, so the scan for flags starts at the visible end of the
    // line.
    if (const size_t zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
    int found = 0;
    size_t third = std::string::npos;
    // Scanning from the end lets key names contain digits and blanks. In "F1 1 0 0" the third hit
    // is the "1" at index 3, so the "1" of "F1" stays in the name.
    for (size_t i = line.size(); i > 0; --i) {
        const char c = line[i - 1];
        if (c == '0' || c == '1') {
            if (++found == 3) {
                third = i - 1;
                break;
            }
        }
    }
    // With the third flag at index 0 there is no room for a name, and `third - 1` below would wrap
    // around.
    if (found < 3 || third == 0) return false;
    // Drops the one separator before the flags: with third = 3, "F1 1 0 0" gives "F1".
    out.name = line.substr(0, third - 1);
    const char* p = line.c_str() + third;
    for (bool& flag : out.flags) {
        while (*p == ' ') ++p;
        long value = 0;
        bool any = false;
        while (*p >= '0' && *p <= '9') {
            // Stops growing at seven digits, so a long digit run cannot overflow; only zero or
            // nonzero matters afterwards.
            if (value < 1000000) value = value * 10 + (*p - '0');
            ++p;
            any = true;
        }
        // Happens when flags stand together: "100" is read whole as the first flag, which leaves
        // no digits for the second.
        if (!any) return false;
        flag = value != 0;
    }
    return true;
}

// Tries virtual keys in rising order and takes the lowest whose scan code matches. Extended keys
// are passed over because they can share a code with a plain key. 0 means that no key was found.
int32_t VirtualKeyFromScanCode(int32_t scanCode) {
    if (scanCode <= 0) return 0;
    for (int vk = 1; vk < 0xff; ++vk) {
        const qxp::ScanCode sc = qxp::ScanCodeFromVirtualKey(vk);
        if (sc.code == scanCode && !sc.extended) return vk;
    }
    return 0;
}

void RebuildBindings() {
    MacroState& m = M();
    m.bindings.clear();
    for (const Macro& macro : m.macros)
        m.bindings.push_back({macro.virtualKey, macro.ctrl != 0, macro.alt != 0, macro.shift != 0});
}

}  // namespace

// A code outside the table needs no world; the lookups below likewise answer out-of-range numbers
// with an empty name or None.
bool MacroActionNeedsWorld(int32_t code) { return code >= 0 && code < kMacroActionNames && kActions[code].needsWorld; }

// ---- tables and records ------------------------------------------------------------------

const char* MacroActionName(int32_t code) { return code >= 0 && code < kMacroActionNames ? kActions[code].name : ""; }
MacroArgKind MacroActionArgKind(int32_t code) {
    return code >= 0 && code < kMacroActionNames ? kActions[code].arg : MacroArgKind::None;
}
const char* MacroWindowName(int32_t window) {
    return window >= 0 && window < kMacroWindowCount ? kWindowNames[window] : "";
}
const char* MacroDirectionName(int32_t direction) {
    return direction >= 0 && direction < 8 ? kDirectionNames[direction] : "";
}

MacroList& Macros() { return M().macros; }
const KeyNameTable& KeyNames() { return M().keyNames; }

// Saving after this would write an empty list, so any save has to come first.
void FreeMacros() {
    M().macros.clear();
    M().bindings.clear();
    for (auto& name : M().keyNames) name.reset();
}

// The result is the index in the table, which serves as the scan code. If two entries have the
// same name, the lower one wins.
int32_t ScanCodeOfKeyName(const KeyNameTable& names, std::string_view name) {
    // An empty name (a missing line of "keynames.txt") names no key.
    if (name.empty()) return -1;
    for (int32_t i = 0; i < kKeyNameCount; ++i)
        if (names[i] && *names[i] == name) return i;
    return -1;
}

// Line i, counted from 0, names scan code i, so blank lines must stay in the file to keep later
// names in place. Without the file all names are unset, and then no key line of a macros file can
// be resolved.
KeyNameTable LoadKeyNames() {
    KeyNameTable names;
    std::vector<uint8_t> bytes;
    if (!settings_io::Load(kKeyNamesFile, bytes)) return names;
    LineReader reader(bytes);
    for (int32_t i = 0; i < kKeyNameCount && !reader.AtEnd(); ++i) {
        std::vector<uint8_t> line = reader.Next();
        std::string name(line.begin(), line.end());
        if (const size_t zero = name.find('\0'); zero != std::string::npos) name.resize(zero);
        names[i] = name;
    }
    return names;
}

Macro MakeMacroForScanCode(int32_t scanCode, bool ctrl, bool alt, bool shift) {
    Macro m;
    m.virtualKey = VirtualKeyFromScanCode(scanCode);
    // Puts the scan code in bits 16 to 23, as in the lParam of a Windows key message: 0x3B becomes
    // 0x3B0000.
    m.keyData = (scanCode & 0xff) << 16;
    m.ctrl = ctrl ? 1 : 0;
    m.alt = alt ? 1 : 0;
    m.shift = shift ? 1 : 0;
    return m;
}

// Empty both for a code outside the table and for a key without a name; FormatMacrosFile leaves
// such macros out.
std::string MacroKeyName(const Macro& macro, const KeyNameTable& names) {
    const int32_t code = macro.ScanCode();
    if (code < 0 || code >= kKeyNameCount || !names[code]) return {};
    return *names[code];
}

// ---- one action ----------------------------------------------------------------------------

bool ParseMacroAction(std::u16string_view line, MacroAction& action) {
    const std::vector<std::u16string_view> parts = SplitAtBlanks(line);
    if (parts.empty()) return false;
    const std::string name = Narrow(parts[0]);
    int32_t code = -1;
    // Two older spellings are accepted on reading and mapped to codes. The search below starts at
    // 1, so "NULL" is not accepted as an action.
    if (name == "WresDisarm")
        code = kMacroPrimaryAbility;
    else if (name == "WresStun")
        code = kMacroSecondaryAbility;
    else
        for (int32_t i = 1; i < kMacroActionNames; ++i)
            if (name == kActions[i].name) code = i;
    if (code < 0) return false;

    // Built apart and moved out at the end, so `action` is untouched when the name is unknown. An
    // unknown argument is no failure: the number keeps its default and the result is still true.
    MacroAction out;
    out.code = code;
    const std::u16string rest = JoinFrom(parts, 1);
    const std::string next = parts.size() > 1 ? Narrow(parts[1]) : std::string();
    switch (kActions[code].arg) {
    case MacroArgKind::Text: out.text = rest; break;
    case MacroArgKind::Direction:
        for (int32_t i = 0; i < 8; ++i)
            if (next == kDirectionNames[i]) out.number = i;
        break;
    case MacroArgKind::Window:
        if (next == "Spellbook")
            out.number = kWinMageSpellbook;
        else
            for (int32_t i = 0; i < kMacroWindowCount; ++i)
                if (next == kWindowNames[i]) out.number = i;
        break;
    case MacroArgKind::Skill: {
        // Compares the whole rest of the line, since skill and spell names may contain blanks.
        // Case matters.
        const std::string wanted = Narrow(rest);
        MacroNameSource& names = MacroNameSource::Current();
        for (int32_t i = 0; i < names.SkillCount(); ++i)
            if (const std::string skill = names.SkillName(i); !skill.empty() && wanted == skill) out.number = i;
        break;
    }
    case MacroArgKind::Spell: {
        const std::string wanted = Narrow(rest);
        MacroNameSource& names = MacroNameSource::Current();
        for (int32_t n = 0; n < names.SpellCount(); ++n) {
            // The spell's id is stored, not its position n, because FormatMacroAction looks the
            // name up by id.
            const int32_t id = names.SpellIdByIndex(n);
            if (wanted == names.SpellName(id)) out.number = id;
        }
        break;
    }
    case MacroArgKind::Hand: {
        std::string lower = next;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // "LeftHand" in any letter case gives 1; anything else, a missing word included, gives 2.
        out.number = lower == "lefthand" ? 1 : 2;
        break;
    }
    case MacroArgKind::None: break;
    }
    action = std::move(out);
    return true;
}

// Writes the name, a blank and the argument, such as "Walk NE". The blank is there even without an
// argument; ParseMacroAction ignores it when splitting.
std::u16string FormatMacroAction(const MacroAction& action) {
    std::u16string out = Widen(MacroActionName(action.code));
    out.push_back(u' ');
    switch (MacroActionArgKind(action.code)) {
    case MacroArgKind::Text: out += action.text; break;
    case MacroArgKind::Direction: out += Widen(MacroDirectionName(action.number)); break;
    case MacroArgKind::Window: out += Widen(MacroWindowName(action.number)); break;
    case MacroArgKind::Skill: out += Widen(MacroNameSource::Current().SkillName(action.number)); break;
    case MacroArgKind::Spell: out += Widen(MacroNameSource::Current().SpellName(action.number)); break;
    case MacroArgKind::Hand: out += action.number == 1 ? u"LeftHand" : u"RightHand"; break;
    case MacroArgKind::None: break;
    }
    return out;
}

// ---- the whole file --------------------------------------------------------------------------

MacroList ParseMacrosFile(std::span<const uint8_t> bytes, const KeyNameTable& names) {
    MacroList list;
    LineReader reader(bytes);
    while (!reader.AtEnd()) {
        const std::vector<uint8_t> keyLine = reader.Next();
        // Blank lines and stray end lines are tolerated between blocks only. Inside a block a
        // blank line has no action name and so counts as rejected.
        if (keyLine.empty()) continue;
        if (IsEndLine(keyLine)) continue;
        KeyLine key;
        int32_t scanCode = -1;
        if (ParseKeyLine(keyLine, key)) scanCode = ScanCodeOfKeyName(names, key.name);
        Macro* macro = nullptr;
        if (scanCode >= 0) {
            list.push_back(MakeMacroForScanCode(scanCode, key.flags[0], key.flags[1], key.flags[2]));
            // The pointer stays valid because nothing is added to the list until this block has
            // been read.
            macro = &list.back();
        }
        // The block's action lines up to its end line; a rejected line skips the rest.
        bool rejected = macro == nullptr;
        // Lines are read up to the end line even after a rejection, or the remaining action lines
        // would be taken for key lines. Actions accepted before the rejected line stay in the
        // macro.
        while (!reader.AtEnd()) {
            const std::vector<uint8_t> line = reader.Next();
            if (IsEndLine(line)) break;
            if (rejected) continue;
            MacroAction action;
            if (!ParseMacroAction(ActionTextOfLine(line), action)) {
                rejected = true;
                continue;
            }
            // Room for ten: further lines of the block are passed over.
            if (macro->actionCount < kMaxMacroActions) macro->actions[macro->actionCount++] = std::move(action);
        }
    }
    return list;
}

// Macros whose key has no name are left out and counted, as a key line could not identify them.
// `skipped` may be null.
std::vector<uint8_t> FormatMacrosFile(const MacroList& macros, const KeyNameTable& names, int32_t* skipped) {
    std::vector<uint8_t> out;
    int32_t left = 0;
    for (const Macro& macro : macros) {
        const std::string name = MacroKeyName(macro, names);
        if (name.empty()) {
            ++left;
            continue;
        }
        char head[64];
        // Completes the key line in the form ParseKeyLine expects, such as "F1 1 0 0" for Ctrl
        // with F1.
        std::snprintf(head, sizeof head, " %d %d %d\r\n", macro.ctrl ? 1 : 0, macro.alt ? 1 : 0, macro.shift ? 1 : 0);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), head, head + std::strlen(head));
        // Clamped because callers of Macros() can change the records; the loop must not run past
        // the action array.
        const int32_t count = std::min(std::max(macro.actionCount, 0), kMaxMacroActions);
        for (int32_t i = 0; i < count; ++i) {
            out.push_back('+');
            size_t written = 0;
            for (char16_t c : FormatMacroAction(macro.actions[i])) {
                // A line carries 254 bytes; a character with a line-end or zero byte would
                // cut the line short when read back, so it is not written.
                const uint8_t lo = static_cast<uint8_t>(c & 0xff), hi = static_cast<uint8_t>(c >> 8);
                if (lo == '\r' || lo == '\n' || hi == '\r' || hi == '\n' || c == 0) continue;
                // Counts the '+', the pairs written so far and the next pair against 253 bytes. At
                // most 126 characters fit: 1 + 125 * 2 + 2 = 253 still passes. Stopping here keeps
                // a pair from being split by the reader's limit.
                if (1 + written * 2 + 2 > kLineCarried - 1) break;
                out.push_back(lo);
                out.push_back(hi);
                ++written;
            }
            out.push_back('\r');
            out.push_back('\n');
        }
        const char* end = "########\r\n";
        out.insert(out.end(), end, end + std::strlen(end));
    }
    if (skipped) *skipped = left;
    return out;
}

std::string MacrosFilePath() { return CharacterCopyPath(kMacrosFile); }

bool LoadMacroList() {
    MacroState& m = M();
    // Cleared before any reading, so a failed load leaves an empty list and not the previous
    // character's macros.
    m.macros.clear();
    m.bindings.clear();
    // Must come before ParseMacrosFile, which resolves key lines through these names.
    m.keyNames = LoadKeyNames();
    std::vector<uint8_t> bytes;
    bool loaded = false;
    // The character's own copy is preferred; the common file serves when no character is known or
    // the copy does not load.
    if (HaveCharacterNames()) loaded = settings_io::Load(MacrosFilePath(), bytes);
    if (!loaded) loaded = settings_io::Load(kMacrosFile, bytes);
    if (!loaded) return false;
    m.macros = ParseMacrosFile(bytes, m.keyNames);
    RebuildBindings();
    return true;
}

bool SaveMacroList() {
    MacroState& m = M();
    RebuildBindings();
    int32_t skipped = 0;
    const std::vector<uint8_t> bytes = FormatMacrosFile(m.macros, m.keyNames, &skipped);
    if (skipped > 0)
        QXReport::warning("CApp::SaveMacros: %d macro(s) bound to a key without a name in '%s' were not written.\n",
                          skipped, kKeyNamesFile);
    if (HaveCharacterNames()) {
        const std::string copy = MacrosFilePath();
        // Falls through to the common file when the character's folder does not exist or the write
        // fails.
        if (settings_io::FolderOfExists(copy) && settings_io::WriteAtomic(copy, bytes.data(), bytes.size()))
            return true;
    }
    if (settings_io::WriteAtomic(kMacrosFile, bytes.data(), bytes.size())) return true;
    QXReport::warning("CApp::SaveMacros: cannot open file '%s' for writing; the old file is kept.\n", kMacrosFile);
    return false;
}

// Returns the index of the first match, so of two macros on the same key and modifiers the earlier
// one wins. Modifiers must match exactly: a macro on F1 is not found while Ctrl is held. A macro
// whose scan code had no virtual key holds 0 and matches only a search for 0.
int32_t FindMacroForKey(int32_t virtualKey, bool ctrl, bool alt, bool shift) {
    const MacroList& list = M().macros;
    for (size_t i = 0; i < list.size(); ++i) {
        const Macro& m = list[i];
        if (m.virtualKey == virtualKey && (m.ctrl != 0) == ctrl && (m.alt != 0) == alt && (m.shift != 0) == shift)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The span points into the shared vector and is good only until the next rebuild, load or
// FreeMacros; callers should not keep it. Entry i belongs to macro i.
std::span<const MacroKeyBinding> MacroKeyBindings() {
    // The options window edits the list in place: the bindings follow it.
    RebuildBindings();
    return M().bindings;
}
