/*
 * Finds the program's options by name in constant tables and reads, writes, resets and saves them.
 * A row ties a key to its default and to a field of g_options, or to the getter and setter of the
 * owner that holds the value. The setters tell the ports of option_owners.h about changes that act
 * at once, and store the value as well. Saving rewrites the main configuration file and then the
 * character's copy: lines that hold no option are kept, and a fresh option block is put after
 * them.
 */
#include "core/option_tables.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/app.h"
#include "core/char_data.h"
#include "core/config.h"
#include "core/option_owners.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "core/settings_io.h"
#include "core/wide_text.h"
#include "platform/window.h"

namespace {

// The constructor reads kColourRows, which is defined further down, so that table must be
// initialised at compile time: keep its rows to constant expressions.
OptionValues g_options;

// A row's value is a member of OptionValues, or, where another part of the program owns the
// setting, that owner's state read and written through `get` and `set` (`var` is then null),
// so the option and what the program does never disagree.
struct BoolRow {
    const char* key;
    uint8_t OptionValues::*var;
    uint8_t def;
    uint8_t second;  // set in some rows; nothing reads it
    bool (*get)() = nullptr;
    void (*set)(bool) = nullptr;
};
// A hidden row is reached only through a key ending in '$'. A value set at run time is kept as an
// override beside the row, not in it.
struct HiddenRow {
    const char* key;
    uint8_t OptionValues::*var;
    uint8_t def;
    bool (*get)() = nullptr;
    void (*set)(bool) = nullptr;
};
struct ColourRow {
    const char* key;
    int32_t OptionValues::*var;
    int32_t def;
    // Chooses the form in the saved file: a decimal hue number when true, a #rrggbb colour when
    // false.
    bool isHue;
    int32_t (*get)() = nullptr;
    void (*set)(int32_t) = nullptr;
};
struct NumberRow {
    const char* key;
    int32_t OptionValues::*var;
    int32_t def;
    int32_t (*get)() = nullptr;
    void (*set)(int32_t) = nullptr;
};

// The rows hold function pointers that have no parameter for the level, so the level is a template
// argument and each instance serves one level.
template <int32_t Level>
int32_t NotorietyHueOf() {
    return WorldOptions::Current().NotorietyHue(Level);
}
template <int32_t Level>
void SetNotorietyHueOf(int32_t hue) {
    WorldOptions::Current().SetNotorietyHue(Level, hue);
}
int32_t CircleRadius() { return WorldOptions::Current().CircleRadius(); }
void SetCircleRadius(int32_t radius) { WorldOptions::Current().SetCircleRadius(radius); }
bool ShadedFonts() { return DrawingOptions::Current().ShadedFonts(); }
void SetShadedFonts(bool on) { DrawingOptions::Current().SetShadedFonts(on); }
bool ColorOutOfRange() { return WorldOptions::Current().ColorOutOfRange(); }
void SetColorOutOfRangeOption(bool on) { WorldOptions::Current().SetColorOutOfRange(on); }
bool Use565() { return DrawingOptions::Current().Use565(); }
void SetUse565(bool on) { DrawingOptions::Current().SetUse565(on); }

struct ChoiceRow {
    const char* key;
    // Pointer to a whole array member, so g_options.*(r.var) is the text itself and can be copied
    // into in place.
    char (OptionValues::*var)[OptionValues::kChoiceField];
    const char* def;
};

using O = OptionValues;

// Order matters, because FindRow takes the first row whose key begins with the text asked for.
// TranslationServer has to stand before TranslationServerAutomatic, or a lookup of the shorter
// name would find the longer one.
const BoolRow kBoolRows[] = {
    {"Sound", &O::sound, 1, 0},
    {"Music", &O::music, 1, 0},
    {"Footsteps", &O::footsteps, 1, 0},
    {"AllowPathfind", &O::allowPathfind, 1, 0},
    {"HoldTabForCombat", &O::holdTabForCombat, 1, 0},
    {"OffsetGumps", &O::offsetGumps, 1, 0},
    {"AutoArrangeMinimized", &O::autoArrangeMinimized, 1, 0},
    {"AssumePlayAsGhost", &O::assumePlayAsGhost, 0, 0},
    {"UseCircleTrans", &O::useCircleTrans, 0, 0},
    {"ScaleBarkTimes", &O::scaleBarkTimes, 1, 0},
    {"FrameSkipping", &O::frameSkipping, 0, 0},
    {"NotorietyQuery", &O::notorietyQuery, 1, 1},
    {"ShowIntroAnim", &O::showIntroAnim, 0, 0},
    {"OrderCacheOnStartup", &O::orderCacheOnStartup, 0, 0},
    {"SaveJournal", &O::saveJournal, 0, 0},
    {"JournalSaveUnicode", &O::journalSaveUnicode, 0, 0},
    {"RememberAcctPW", &O::rememberAcctPW, 0, 0},
    {"GlobalQueue", &O::globalQueue, 0, 1},
    {"FilterPWOn", &O::filterPWOn, 0, 0},
    {"ObscenityFilter", &O::obscenityFilter, 1, 0},
    {"FullScreen", &O::fullScreen, 0, 0},
    {"UseToolTips", &O::useToolTips, 1, 0},
    {"PopupHelpEnabled", &O::popupHelpEnabled, 1, 1},
    {"PopupHelpSticky", &O::popupHelpSticky, 0, 0},
    {"PopupHelpPersistant", &O::popupHelpPersistant, 1, 0},
    {"TranslationServer", &O::translationServer, 0, 1},
    {"TranslationServerAutomatic", &O::translationServerAutomatic, 1, 1},
    {"ColoredLighting", &O::coloredLighting, 1, 1},
    {"ShadedFonts", nullptr, 0, 1, &ShadedFonts, &SetShadedFonts},
    {"ShowIncomingNames", &O::showIncomingNames, 1, 1},
    {"StatReport", &O::statReport, 1, 1},
    {"DarkNights", &O::darkNights, 0, 1},
    {"AlwaysRun", &O::alwaysRun, 0, 1},
    {"NewbieDesktop", &O::newbieDesktop, 0, 1},
    {"TreeCanopies", &O::treeCanopies, 0, 1},
    {"Desolation", &O::desolation, 1, 1},
    {"CombatMusic", &O::combatMusic, 1, 1},
    {"ColorOutOfRange", nullptr, 1, 1, &ColorOutOfRange, &SetColorOutOfRangeOption},
    {"ShiftForContext", &O::shiftForContext, 0, 1},
    {"DisableMenubar", &O::disableMenubar, 0, 1},
    {"ItemPropsIcon", &O::itemPropsIcon, 1, 1},
};
static_assert(std::size(kBoolRows) == 41);

const HiddenRow kHiddenRows[] = {
    {"Sound8Bit", &O::sound8Bit, 0},
    {"ReverseSpeakers", &O::reverseSpeakers, 0},
    {"UnicodeSpeech", &O::unicodeSpeech, 0},
    {"MouseThread", &O::mouseThread, 1},
    {"PageFlip", &O::pageFlip, 1},
    {"GDIFullScreen", &O::gdiFullScreen, 0},
    {"Use565", nullptr, 0, &Use565, &SetUse565},
    {"EnableMessenger", &O::enableMessenger, 1},
    {"QXMessengerPing", &O::qxMessengerPing, 1},
};
// The loops over the hidden rows run to OptionValues::kHiddenRows, so the table must hold exactly
// that many.
static_assert(std::size(kHiddenRows) == OptionValues::kHiddenRows);

// ChatColorInput comes before ChatColorInputBackground, and ChatColorText before
// ChatColorTextBackground, so that the shorter names find their own rows.
const ColourRow kColourRows[] = {
    {"ChatColorInput", &O::chatColorInput, Rgb15(0xf0f0f0), false},
    {"ChatColorMenuOption", &O::chatColorMenuOption, Rgb15(0xf8f800), false},
    {"ChatColorName", &O::chatColorName, Rgb15(0x787800), false},
    {"ChatColorText", &O::chatColorText, Rgb15(0xf8f800), false},
    {"ChatColorMutedName", &O::chatColorMutedName, Rgb15(0x000078), false},
    {"ChatColorMutedText", &O::chatColorMutedText, Rgb15(0x0000f8), false},
    {"ChatColorOpsName", &O::chatColorOpsName, Rgb15(0x780078), false},
    {"ChatColorOpsText", &O::chatColorOpsText, Rgb15(0xf800f8), false},
    {"ChatColorSelfName", &O::chatColorSelfName, Rgb15(0x787878), false},
    {"ChatColorSelfText", &O::chatColorSelfText, Rgb15(0xf8f8f8), false},
    {"ChatColorSystemMessage", &O::chatColorSystemMessage, Rgb15(0x00f800), false},
    {"ChatColorTextBackground", &O::chatColorTextBackground, Rgb15(0x000000), false},
    {"ChatColorInputBackground", &O::chatColorInputBackground, Rgb15(0x000000), false},
    {"ChatColorUserListBackground", &O::chatColorUserListBackground, Rgb15(0x000000), false},
    {"ChatColorConferenceMenuBackground", &O::chatColorConferenceMenuBackground, Rgb15(0x181818), false},
    {"ChatColorCommandMenuBackground", &O::chatColorCommandMenuBackground, Rgb15(0x181818), false},
    {"ChatColorDialogBackground", &O::chatColorDialogBackground, Rgb15(0x000000), false},
    {"ToolTipTextColor", &O::toolTipTextColor, Rgb15(0xf8f8f8), false},
    {"HighlightColorInnocent", nullptr, 89, true, &NotorietyHueOf<1>, &SetNotorietyHueOf<1>},
    {"HighlightColorFriend", nullptr, 63, true, &NotorietyHueOf<2>, &SetNotorietyHueOf<2>},
    {"HighlightColorCanAttack", nullptr, 946, true, &NotorietyHueOf<3>, &SetNotorietyHueOf<3>},
    {"HighlightColorCriminal", nullptr, 946, true, &NotorietyHueOf<4>, &SetNotorietyHueOf<4>},
    {"HighlightColorEnemy", nullptr, 144, true, &NotorietyHueOf<5>, &SetNotorietyHueOf<5>},
    {"HighlightColorMurderer", nullptr, 34, true, &NotorietyHueOf<6>, &SetNotorietyHueOf<6>},
    {"PopupHelpTextColor", &O::popupHelpTextColor, Rgb15(0xf8f8f8), false},
    {"PartyMessageColor", &O::partyMessageColor, 144, true},
};
static_assert(std::size(kColourRows) == 26);

const NumberRow kNumericRows[] = {
    {"SkillReportDiff", &O::skillReportDiff, 10},
    {"SoundVol", &O::soundVol, 255},
    {"MusicVol", &O::musicVol, 255},
    {"BarkTimeModifier", &O::barkTimeModifier, 100},
    {"CircleTransRadius", nullptr, 64, &CircleRadius, &SetCircleRadius},
    {"ToolTipPreDelay", &O::toolTipPreDelay, 1000},
    {"PopupHelpPreDelay", &O::popupHelpPreDelay, 1000},
    {"QuestionFlags", &O::questionFlags, 0},
    {"HouseCacheSize", &O::houseCacheSize, 300},
};

const NumberRow kFontRows[] = {
    {"ChatFontNumber", &O::chatFontNumber, 2},
    {"BarkFontNumber", &O::barkFontNumber, 0},
    {"PopupHelpTextFont", &O::popupHelpTextFont, 1},
    {"ToolTipFont", &O::toolTipFont, 1},
};

const ChoiceRow kChoiceRows[] = {
    {"FullScreenRes", &O::fullScreenRes, "640x480"},
    {"GamePlayWindowSize", &O::gamePlayWindowSize, "640x480"},
    {"Language", &O::language, "English"},
    {"ItemPropsMode", &O::itemPropsMode, "Follow Mouse"},
};

// These three keys are compared whole and lead to the CAppCore state. Without the percent sign,
// PartyMessageColor is an ordinary row of kColourRows.
constexpr const char* kSpeechHueKey = "%SpeechHue";
constexpr const char* kEmoteHueKey = "%EmoteHue";
constexpr const char* kPartyColourKey = "%PartyMessageColor";
constexpr const char* kSeparatorLine = ";------------------------------";

// True when `rowKey` begins with `key` (units compared exactly).
bool BeginsWith(const char* rowKey, const char16_t* key) {
    // The test runs one way: the row key Footsteps matches the key "Foot", but a key longer than
    // the row's name matches nothing. An empty key matches any row.
    if (!key) return false;
    size_t i = 0;
    // Going through unsigned char keeps a byte above 0x7f from being sign-extended when it is
    // widened to 16 bits.
    for (; key[i]; ++i)
        if (rowKey[i] == 0 || static_cast<char16_t>(static_cast<unsigned char>(rowKey[i])) != key[i]) return false;
    return true;
}

// Unlike BeginsWith, both strings must end at the same place.
bool SameKey(const char* a, const char16_t* b) {
    if (!b) return false;
    size_t i = 0;
    for (; a[i] && b[i]; ++i)
        if (static_cast<char16_t>(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return a[i] == 0 && b[i] == 0;
}

// On success `stripped` holds the key without its last unit, so "Use565$" gives "Use565";
// otherwise it is left alone.
bool EndsWithDollar(const char16_t* key, std::u16string& stripped) {
    if (!key) return false;
    int32_t n = WideStrLen(key);
    if (n == 0 || key[n - 1] != u'$') return false;
    stripped.assign(key, static_cast<size_t>(n - 1));
    return true;
}

// Gives the first match in table order, or null. In kBoolRows the key "S" therefore finds Sound,
// although later rows also begin with that letter.
template <typename Row, size_t N>
const Row* FindRow(const Row (&rows)[N], const char16_t* key) {
    for (const Row& r : rows)
        if (BeginsWith(r.key, key)) return &r;
    return nullptr;
}

// Sets `index` only when a row is found; callers use it after a non-null result, to reach the
// override arrays of g_options.
const HiddenRow* FindHidden(const char16_t* key, int32_t& index) {
    std::u16string stripped;
    if (!EndsWithDollar(key, stripped)) return nullptr;
    for (int32_t i = 0; i < OptionValues::kHiddenRows; ++i) {
        if (BeginsWith(kHiddenRows[i].key, stripped.c_str())) {
            index = i;
            return &kHiddenRows[i];
        }
    }
    return nullptr;
}

// Keys ending in '$' are left to FindHidden, so a name is looked up either as a hidden option or
// as a plain one.
const BoolRow* FindBool(const char16_t* key) {
    std::u16string stripped;
    if (EndsWithDollar(key, stripped)) return nullptr;
    return FindRow(kBoolRows, key);
}

template <typename Row>
int32_t Read(const Row& r) {
    return r.var ? g_options.*(r.var) : r.get();
}
template <typename Row>
void Write(const Row& r, int32_t v) {
    if (r.var)
        g_options.*(r.var) = v;
    else
        r.set(v);
}
// For hidden and boolean rows these plain overloads are picked over the templates, and they turn
// an owner's bool into 0 or 1.
uint8_t Read(const HiddenRow& r) { return r.var ? g_options.*(r.var) : (r.get() ? 1 : 0); }
uint8_t Read(const BoolRow& r) { return r.var ? g_options.*(r.var) : (r.get() ? 1 : 0); }
void Write(const BoolRow& r, uint8_t v) {
    if (r.var)
        g_options.*(r.var) = v;
    else
        r.set(v != 0);
}

// An override recorded by SetBoolOption wins over the row's own value, which that call does not
// touch.
uint8_t HiddenEffective(int32_t i) {
    return g_options.hiddenOverridden[i] ? g_options.hiddenOverride[i] : Read(kHiddenRows[i]);
}

// One unit per byte, through unsigned char: 0xe9 becomes 0x00e9 and not 0xffe9.
std::u16string Widen(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
    return out;
}

// Folds only A..Z, so the result does not depend on the locale; both texts must have the same
// length.
bool EqualCaseBlind(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
        int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
        if (ca != cb) return false;
    }
    return *a == 0 && *b == 0;
}

}  // namespace

OptionValues::OptionValues() {
    // Rows with a null `var` have no field to fill here; ResetOptionValues sends those defaults to
    // their owners.
    for (const ColourRow& r : kColourRows)
        if (r.var) this->*(r.var) = r.def;
    // Until this value is changed it counts as differing from the row's default of 144, so
    // OptionBlock writes the line "PartyMessageColor=368".
    partyMessageColor = 368;  // the program's start value differs from the row's default
}

OptionValues& Options() { return g_options; }
void ResetOptionValues() {
    // Replacing g_options does not reach values that other parts own, so the loops below push
    // those defaults through the setters. The font rows all have a field and need no loop.
    g_options = OptionValues{};
    for (const BoolRow& r : kBoolRows)
        if (!r.var) r.set(r.def != 0);
    for (const HiddenRow& r : kHiddenRows)
        if (!r.var) r.set(r.def != 0);
    for (const ColourRow& r : kColourRows)
        if (!r.var) r.set(r.def);
    for (const NumberRow& r : kNumericRows)
        if (!r.var) r.set(r.def);
}

// ---- booleans -------------------------------------------------------------------------

bool IsBoolOption(const char16_t* key) {
    int32_t index;
    return FindBool(key) != nullptr || FindHidden(key, index) != nullptr;
}

int32_t GetBoolOption(const char16_t* key) {
    int32_t index;
    // The hidden lookup comes first and answers only to a key ending in '$'. An unknown key reads
    // 0, just like an option that is off; IsBoolOption tells the two apart.
    if (FindHidden(key, index)) return HiddenEffective(index);
    if (const BoolRow* r = FindBool(key)) return Read(*r);
    return 0;
}

int32_t GetBoolOptionDefault(const char16_t* key) {
    int32_t index;
    if (const HiddenRow* h = FindHidden(key, index)) return h->def;
    if (const BoolRow* r = FindBool(key)) return r->def;
    return 0;
}

void SetBoolOption(const char16_t* key, int32_t value) {
    // Any non-zero value counts as on, so what is compared and stored below is 0 or 1.
    const uint8_t v = value ? 1 : 0;
    int32_t index;
    if (FindHidden(key, index)) {
        // Compared with the effective value before the override is replaced, so setting the same
        // value again does not raise the notice.
        if (v != HiddenEffective(index)) g_options.restartNotice = 1;
        g_options.hiddenOverridden[index] = 1;
        g_options.hiddenOverride[index] = v;
        return;
    }
    const BoolRow* r = FindBool(key);
    if (!r) return;
    // The row's full name is used for the comparisons, since the caller's key may be only the
    // beginning of it.
    const std::string k = r->key;
    // (The popup-help delay and persistence are read from the options by the mouse manager.)
    if (k == "FullScreen") {
        ScreenOptions::Current().SetFullScreen(v != 0);
    } else if (k == "PopupHelpEnabled") {
        // Cleared whether the option is being switched on or off.
        Config().popupHelpActive = 0;
    } else if (k == "PopupHelpSticky") {
        WindowOptions::Current().SetPopupHelpSticky(v != 0);
    } else if (k == "Sound") {
        SoundOptions::Current().SetSoundEnabled(v != 0);
    } else if (k == "Music") {
        SoundOptions::Current().SetMusicEnabled(v != 0);
    }
    // The store follows the port calls, so a port that reads the option back during its call still
    // sees the old value.
    Write(*r, v);
}

// ---- colours --------------------------------------------------------------------------

bool IsColourOption(const char16_t* key) {
    // The percent keys belong to no row, so they are tested separately from the table.
    return SameKey(kSpeechHueKey, key) || SameKey(kEmoteHueKey, key) || SameKey(kPartyColourKey, key) ||
           FindRow(kColourRows, key) != nullptr;
}

int32_t GetColourOption(const char16_t* key) {
    if (SameKey(kSpeechHueKey, key)) return CAppCore::state().speechHue;
    if (SameKey(kEmoteHueKey, key)) return CAppCore::state().emoteHue;
    if (SameKey(kPartyColourKey, key)) return CAppCore::state().partyMessageColor;
    if (const ColourRow* r = FindRow(kColourRows, key)) return Read(*r);
    return 0;
}

int32_t GetColourOptionDefault(const char16_t* key) {
    // Speech and emote hues have no fixed default: each call draws a new number, so two calls in a
    // row can differ.
    if (SameKey(kSpeechHueKey, key) || SameKey(kEmoteHueKey, key)) return RandomInt(1000) + 1;
    if (SameKey(kPartyColourKey, key)) return 0;
    if (const ColourRow* r = FindRow(kColourRows, key)) return r->def;
    return 0;
}

void SetColourOption(const char16_t* key, int32_t value) {
    CAppCore::State& s = CAppCore::state();
    // When currentSlot is outside the character slots, slot 0 takes the hue, which keeps the array
    // index in range.
    auto slot = [&]() { return (s.currentSlot >= 0 && s.currentSlot < CAppCore::kCharacterSlots) ? s.currentSlot : 0; };
    if (SameKey(kSpeechHueKey, key)) {
        s.speechHue = static_cast<uint16_t>(value);
        // The hue is stored twice, as the current one and under the character's slot.
        s.slotSpeechHues[slot()] = s.speechHue;
        return;
    }
    if (SameKey(kEmoteHueKey, key)) {
        s.emoteHue = static_cast<uint16_t>(value);
        s.slotEmoteHues[slot()] = s.emoteHue;
        return;
    }
    if (SameKey(kPartyColourKey, key)) {
        // Both copies are set because GetColourOption answers the percent key from the CAppCore
        // state, while OptionBlock saves the copy in g_options.
        g_options.partyMessageColor = value;
        s.partyMessageColor = static_cast<uint16_t>(value);
        return;
    }
    const ColourRow* r = FindRow(kColourRows, key);
    if (!r) return;
    if (std::string(r->key) == "PopupHelpTextColor") WindowOptions::Current().SetPopupHelpTextColour(value);
    Write(*r, value);
}

// ---- numbers and fonts ----------------------------------------------------------------

int32_t GetNumericOption(const char16_t* key) {
    const NumberRow* r = FindRow(kNumericRows, key);
    return r ? Read(*r) : 0;
}

int32_t GetNumericOptionDefault(const char16_t* key) {
    const NumberRow* r = FindRow(kNumericRows, key);
    return r ? r->def : 0;
}

void SetNumericOption(const char16_t* key, int32_t value) {
    const NumberRow* r = FindRow(kNumericRows, key);
    if (!r) return;
    // CircleTransRadius is the transparency circle's radius itself; the popup-help delay is
    // read from the options by the mouse manager.
    const std::string k = r->key;
    if (k == "SoundVol")
        SoundOptions::Current().SetSoundVolume(value);
    else if (k == "MusicVol")
        SoundOptions::Current().SetMusicVolume(value);
    Write(*r, value);
    // TrimHouseCache is given no size, so the new value has to be stored before it runs.
    if (k == "HouseCacheSize") WorldOptions::Current().TrimHouseCache();
}

int32_t GetFontOption(const char16_t* key) {
    const NumberRow* r = FindRow(kFontRows, key);
    // Each font row has a field in g_options, so `var` is used without the null test that Read
    // makes.
    return r ? g_options.*(r->var) : 0;
}

int32_t GetFontOptionDefault(const char16_t* key) {
    const NumberRow* r = FindRow(kFontRows, key);
    return r ? r->def : 0;
}

void SetFontOption(const char16_t* key, int32_t value) {
    const NumberRow* r = FindRow(kFontRows, key);
    if (!r) return;
    const std::string k = r->key;
    // The tooltip reads its font from the options when it is made.
    if (k == "PopupHelpTextFont") WindowOptions::Current().SetPopupHelpFont(value);
    g_options.*(r->var) = value;
}

// ---- choices --------------------------------------------------------------------------

const char* GetChoiceOption(const char16_t* key) {
    const ChoiceRow* r = FindRow(kChoiceRows, key);
    // The pointer leads into g_options itself, so a later change of the option changes the text
    // behind it. An unknown key gives an empty string, not null.
    return r ? g_options.*(r->var) : "";
}

const char* GetChoiceOptionDefault(const char16_t* key) {
    const ChoiceRow* r = FindRow(kChoiceRows, key);
    return r ? r->def : "";
}

// Only the beginning of the text is compared, without regard to case: "always up now" gives 1.
// Null or unknown text gives -1.
int32_t ItemPropsModeFromText(const char* text) {
    static const char* const kModes[] = {"At Icon", "Always Up", "Follow Mouse", "Single Click"};
    if (!text) return -1;
    for (int32_t i = 0; i < 4; ++i) {
        size_t n = std::strlen(kModes[i]);
        // The string built below takes n characters from the text, so a shorter text must be
        // passed over first.
        if (std::strlen(text) < n) continue;
        std::string head(text, n);
        if (EqualCaseBlind(head.c_str(), kModes[i])) return i;
    }
    return -1;
}

void SetSavedRadioConfigOption(const char16_t* key, const char16_t* value) {
    const ChoiceRow* r = FindRow(kChoiceRows, key);
    if (!r || !value) return;
    // The value narrowed into the row's field, cut to fit.
    char narrow[OptionValues::kChoiceField];
    int32_t n = 0;
    // Keeps the low byte of each unit and leaves one place for the terminating zero.
    for (; value[n] && n < OptionValues::kChoiceField - 1; ++n) narrow[n] = static_cast<char>(value[n] & 0xff);
    narrow[n] = 0;

    const std::string k = r->key;
    bool resolutionChanged = false;
    if (k == "GamePlayWindowSize") {
        int w = 0, h = 0;
        // Both numbers must be read for the size to be applied: "800x600" gives 800 and 600. Text
        // that does not parse is still stored below.
        if (std::sscanf(narrow, "%dx%d", &w, &h) == 2) ScreenOptions::Current().ApplyGamePlayWindowSize(w, h);
    } else if (k == "FullScreenRes") {
        // Has to be worked out before the memcpy below replaces the old text.
        resolutionChanged = !EqualCaseBlind(narrow, g_options.fullScreenRes);
    } else if (k == "ItemPropsMode") {
        int32_t mode = ItemPropsModeFromText(narrow);
        if (mode >= 0) WindowOptions::Current().SetItemPropsMode(mode);
    }
    // n + 1 copies the terminating zero as well; n is at most kChoiceField - 1, so the copy fits
    // the field.
    std::memcpy(g_options.*(r->var), narrow, static_cast<size_t>(n) + 1);
    if (resolutionChanged && qxp::CurrentScreenMode() == qxp::ScreenMode::FullScreen) {
        // Full screen is left and entered again after the new text is stored, so the second call
        // runs with the new resolution in the options.
        ScreenOptions::Current().SetFullScreen(false);
        ScreenOptions::Current().SetFullScreen(true);
    }
    // Checked after each store, since either option can bring about this pair of sizes. The nested
    // call stores 800x600 as the full-screen resolution, so the test fails there and the recursion
    // stops after one level.
    if (EqualCaseBlind(g_options.fullScreenRes, "640x480") && EqualCaseBlind(g_options.gamePlayWindowSize, "800x600")) {
        QXReport::warning(
            "SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless 'FullScreenRes' is at least '800x600'. Setting 'FullScreenRes=800x600'\n");
        SetSavedRadioConfigOption(u"FullScreenRes", u"800x600");
    }
}

// ---- resetting and saving ---------------------------------------------------------------

void ResetConfigOptions() {
    // Hidden and choice rows keep their values. Write goes straight to the field or to the owner's
    // setter, without the extra port calls that SetBoolOption and its siblings make.
    for (const BoolRow& r : kBoolRows) Write(r, r.def);
    for (const ColourRow& r : kColourRows) Write(r, r.def);
    for (const NumberRow& r : kNumericRows) Write(r, r.def);
    for (const NumberRow& r : kFontRows) Write(r, r.def);
}

// Tells RewriteWithOptions which lines to drop from the old file. The separator counts as an
// option line, so it is not kept a second time when a new one is written.
bool IsConfigOptionLine(const char* line) {
    if (!line) return false;
    if (std::strcmp(line, kSeparatorLine) == 0) return true;
    // The key ends at the first blank, line end or '=': "SoundVol=200" gives "SoundVol".
    size_t n = std::strcspn(line, " \t\r\n\f=");
    // An empty key would match the first row of a table, and blank lines or lines that start with
    // a blank would then be taken for options.
    if (n == 0) return false;
    std::u16string key = Widen(std::string(line, n).c_str());
    const char16_t* k = key.c_str();
    if (FindBool(k) || FindRow(kColourRows, k) || FindRow(kNumericRows, k) || FindRow(kFontRows, k) ||
        FindRow(kChoiceRows, k))
        return true;
    if (SameKey(kSpeechHueKey, k) || SameKey(kEmoteHueKey, k) || SameKey(kPartyColourKey, k)) return true;
    int32_t index;
    // Hidden options stand in the file without the '$' that FindHidden asks for, so it is added
    // for the lookup.
    std::u16string hidden = key + u"$";
    return FindHidden(hidden.c_str(), index) != nullptr;
}

namespace {

void AddLine(std::string& out, const std::string& line) { out += line + "\r\n"; }

// Boolean options are written whatever their value, apart from RememberAcctPW when it is to be
// left out. The other kinds are written only when they differ from their defaults, which keeps the
// block short.
std::string OptionBlock(bool leaveOutRememberPassword) {
    std::string out;
    char buf[600];
    for (const BoolRow& r : kBoolRows) {
        if (leaveOutRememberPassword && std::strcmp(r.key, "RememberAcctPW") == 0) continue;
        AddLine(out, std::string(r.key) + "=" + (Read(r) ? "on" : "off"));
    }
    for (int32_t i = 0; i < OptionValues::kHiddenRows; ++i) {
        // The effective value is saved, so an override made in this session reaches the file.
        uint8_t v = HiddenEffective(i);
        if (v != kHiddenRows[i].def) AddLine(out, std::string(kHiddenRows[i].key) + "=" + (v ? "on" : "off"));
    }
    for (const ColourRow& r : kColourRows) {
        int32_t v = Read(r);
        if (v == r.def) continue;
        // For a colour, the five bits of each channel move to the top of a byte: 0x7c1f gives
        // 0xf8, 0x00 and 0xf8, written as #f800f8.
        if (r.isHue)
            std::snprintf(buf, sizeof buf, "%s=%d", r.key, v);
        else
            std::snprintf(buf, sizeof buf, "%s=#%02x%02x%02x", r.key, (v >> 7) & 0xF8, (v >> 2) & 0xF8,
                          (v & 0x1F) << 3);
        AddLine(out, buf);
    }
    for (const NumberRow& r : kNumericRows) {
        if (Read(r) == r.def) continue;
        std::snprintf(buf, sizeof buf, "%s=%d", r.key, Read(r));
        AddLine(out, buf);
    }
    for (const NumberRow& r : kFontRows) {
        if (g_options.*(r.var) == r.def) continue;
        std::snprintf(buf, sizeof buf, "%s=%d", r.key, g_options.*(r.var));
        AddLine(out, buf);
    }
    for (const ChoiceRow& r : kChoiceRows) {
        if (std::strcmp(g_options.*(r.var), r.def) == 0) continue;
        AddLine(out, std::string(r.key) + "=" + g_options.*(r.var));
    }
    return out;
}

// rfind with position 0 tries only the start of the line, so it does not search the rest.
bool BeginsWithText(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// Keeps the file's lines that hold no option, then writes the separator and the option
// block. Nothing happens when the file cannot be read (one that is there is reported).
void RewriteWithOptions(const std::string& path, bool leaveOutPasswords) {
    std::vector<uint8_t> bytes;
    const settings_io::ReadResult read = settings_io::LoadFile(path, bytes);
    if (read == settings_io::ReadResult::Unreadable)
        QXReport::error("SaveConfigOptions: '%s' cannot be read; the options are not saved into it.\n", path.c_str());
    if (read != settings_io::ReadResult::Read) return;
    std::vector<std::string> kept;
    for (const ConfigLine& l : SplitConfigLines(bytes)) {
        std::string text = ConfigLineText(bytes, l);
        if (!IsConfigOptionLine(text.c_str())) kept.push_back(text);
    }
    // Empty lines are taken off the end only, so the separator follows the last line with text;
    // empty lines between kept lines stay.
    QXReport::print("SaveConfigOptions: strip any trailing empty lines.\n");
    while (!kept.empty() && kept.back().empty()) kept.pop_back();
    std::string out;
    // Set only by lines that really go into the new file, so access is narrowed to the owner
    // according to what is written.
    bool holdsSecret = false;
    for (const std::string& line : kept) {
        // Tested by prefix before the line is parsed, so a line left out is neither written nor
        // counted as a secret.
        if (leaveOutPasswords && (BeginsWithText(line, "AcctPassword") || BeginsWithText(line, "RememberAcctPW") ||
                                  BeginsWithText(line, "NumPassTries")))
            continue;
        std::string key, value;
        if (ParseConfigLine(line, key, value)) {
            const ConfigDirective* d = FindDirective(key.c_str());
            if (d && (d->id == DirectiveId::AcctPassword || d->id == DirectiveId::Password ||
                      d->id == DirectiveId::FilterPassword))
                holdsSecret = true;
        }
        AddLine(out, line);
    }
    // The block stands at the end, after the lines that were kept, and the old separator was
    // dropped with the old options.
    AddLine(out, kSeparatorLine);
    out += OptionBlock(leaveOutPasswords);
    if (!settings_io::WriteAtomic(path, out.data(), out.size(),
                                  holdsSecret ? settings_io::FileAccess::OwnerOnly : settings_io::FileAccess::Normal))
        QXReport::error("SaveConfigOptions: cannot write '%s'.\n", path.c_str());
}

}  // namespace

// The main file loses its password lines only when forgetPassword is set, whereas
// SaveConfigOptions leaves them out of the character's copy regardless.
void SaveConfigOptionsOldWay() { RewriteWithOptions(kMainConfigFile, Config().forgetPassword); }

void SaveConfigOptions() {
    QXReport::print("SaveConfigOptionsOldWay Start ---.\n");
    SaveConfigOptionsOldWay();
    QXReport::print("SaveConfigOptionsOldWay End ---.\n");
    QXReport::print("SaveConfigOptions: save character specific info.\n");
    CAppCore::SaveCharData();
    QXReport::print("SaveConfigOptions: saved character specific info.\n");
    // The main file and the character data are saved by now; only the character's own copy of the
    // options needs these names.
    if (!HaveCharacterNames()) {
        QXReport::print("Servername or CApp::name no good, returning.\n");
        return;
    }
    // The character's copy is only rewritten, never created here.
    RewriteWithOptions(CharacterFilePath(kMainConfigFile), true);
}

// ---- stored passwords -------------------------------------------------------------------

namespace {
// How far a printable character moves along blank..tilde. Scrambling keeps a password from
// being read at a glance in the file; the file itself is kept private (mode 0600).
constexpr int kScrambleShift = 29;
// Blank (0x20) to tilde (0x7e) makes 95 characters.
constexpr int kPrintableFirst = 0x20;
constexpr int kPrintableCount = 95;

// Turns each printable character round in place within the 95, so the length stays the same and
// other bytes are left alone. Adding kPrintableCount before the remainder keeps a backward shift
// from going negative: '!' is at place 1, and 1 - 29 + 95 = 67 gives 'c'. Forward, 67 + 29 + 95 =
// 191 leaves 1, which is '!' again.
void Shift(char* text, int by) {
    if (!text) return;
    for (char* p = text; *p; ++p) {
        int c = static_cast<unsigned char>(*p);
        if (c < kPrintableFirst || c >= kPrintableFirst + kPrintableCount) continue;
        *p = static_cast<char>(kPrintableFirst + (c - kPrintableFirst + by + kPrintableCount) % kPrintableCount);
    }
}
}  // namespace

// The two calls shift by the same amount in opposite directions, so one undoes the other. The text
// is changed in the caller's buffer, and null is ignored.
void CAppCore::ScrambleText(char* text) { Shift(text, kScrambleShift); }
void CAppCore::UnscrambleText(char* text) { Shift(text, -kScrambleShift); }
